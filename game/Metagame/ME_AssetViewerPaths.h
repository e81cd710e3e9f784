#pragma once
// What the asset viewer makes of an asset's path, and the rules of its level-of-detail and state
// keys, apart from anything that loads or draws.
//
// A path is an engine-relative name under the data root, with '/' or '\\' between its folders:
// "swarms/planes/spitfire.plane", "levels/demo/chunks/cityscape/cities/demo". Its kind is the first
// of these that it contains (letters compared in lower case): ".landmark", ".plane",
// "/chunks/cityscape/cities" (a whole city), "/chunks/cityscape" (one building), ".ship",
// ".vehicle", ".trains", ".weapons" with "spotlight", ".weapons" (a flak gun).

#include <cstdint>
#include <string>

enum meAssetKind : int32_t
{
    meAssetKind_CityscapeBuilding = 0,
    meAssetKind_Landmark = 1,
    meAssetKind_EntireCity = 2,
    meAssetKind_Ship = 3,
    meAssetKind_Vehicle = 4,
    meAssetKind_Train = 5,
    meAssetKind_Spotlight = 6,
    meAssetKind_FlakGun = 7,
    meAssetKind_Plane = 8,
    meAssetKind_None = 9,
};

// Levels of detail of a kind: 4 for the cityscape kinds, 5 for a plane, 3 for the rest, 0 for none.
int32_t meAssetViewer_GetLodCount(int32_t kind);

struct meAssetViewerAsset
{
    int32_t kind = meAssetKind_None;
    // The asset's name: the last component up to its first '.'; for the cityscape kinds the text
    // after the marker (a building keeps its leading '/', a city's name is its first folder).
    std::string name;
    // "Showing Plane %s" with the name, "" for none.
    std::string message;
    // The memory pool the asset is made in (-1: the one its own loader names).
    int32_t pool = -1;
};

// The kind and name of a path; a kind whose name comes out empty does not match and the next test
// is tried. Nothing matches: kind none.
meAssetViewerAsset meAssetViewer_Classify(const char* path);

// A path the viewer takes: relative, under the data root. Empty is taken (it shows nothing);
// an absolute path ("/...", "\\...", "C:...") or one with a ".." component is refused, with the
// reason in error.
bool meAssetViewer_IsPathAllowed(const char* path, std::string* error);

// The forced level after "PageRight" (step +1) or "PageLeft" (step -1): -1 is the engine's
// choice; past the last level comes -1, before -1 the last level. Unchanged without levels.
int32_t meAssetViewer_StepLod(int32_t forcedLod, int32_t lodCount, int32_t step);
// "Engine selects LOD" for -1, else "Forcing LOD %i".
std::string meAssetViewer_LodMessage(int32_t forcedLod);

// A cityscape's damage state by counter 0..3: "Main State", "Minor Damage State",
// "Major Damage State", "Dead State".
const char* meAssetViewer_CityStateName(int32_t counter);

// One "Activate" step of a plane's hit-location counter: while the counter is below the count it
// damages that location ("Set hit location %i to Damaged"), else every location is reset
// ("Reseting hit location damage"); the counter then advances and wraps to 0 past the count.
struct meAssetViewerHitStep
{
    bool reset = false;
    int32_t location = -1;
    int32_t nextCounter = 0;
    std::string message;
};
meAssetViewerHitStep meAssetViewer_StepHitLocation(int32_t counter, int32_t hitLocationCount);

// The settings object of an actor: "<folder>/<name>" when the database has it, else
// "<defaultFolder>/default"; null when neither exists.
class dbNamedObject;
dbNamedObject* meAssetViewer_FindSettings(const char* folder, const char* name, const char* defaultFolder);
