/*
 * Turns an asset's path into what the viewer needs to show it: a kind, a name, a message and a
 * pool, taken from the first matching row of a marker table. The level-of-detail and state helpers
 * keep nothing between calls: the caller holds the forced level or counter, passes it in and
 * stores what comes back. The settings lookup is the one function here that reaches outside its
 * arguments, through the object manager.
 */
#include "Metagame/ME_AssetViewerPaths.h"

#include <cctype>
#include <cstdio>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"

int32_t meAssetViewer_GetLodCount(int32_t kind)
{
    switch (kind)
    {
    case meAssetKind_CityscapeBuilding:
    case meAssetKind_EntireCity:
        return 4;
    case meAssetKind_Plane:
        return 5;
    case meAssetKind_Landmark:
    case meAssetKind_Ship:
    case meAssetKind_Vehicle:
    case meAssetKind_Train:
    case meAssetKind_Spotlight:
    case meAssetKind_FlakGun:
        return 3;
    default:
        return 0;
    }
}

namespace
{
// Pools by index (the game's pool types): 8 "SwarmsPlanes", 9 "SwarmsOthers".
constexpr int32_t kPoolSwarmsPlanes = 8;
constexpr int32_t kPoolSwarmsOthers = 9;

struct AvTest
{
    // Written in lower case, because it is searched for in the lowered path.
    const char* marker;
    const char* also; // a second text the path must contain, or null
    int32_t kind;
    const char* message;
    int32_t pool;
    // True takes the name from the text after the marker, false from the file's stem.
    bool cityscape;
};

// The order decides: a city's path contains the plain cityscape marker too, and a spotlight's also
// matches the last row, so the narrower row of each pair stands first.
const AvTest k_avTests[] = {
    {".landmark", nullptr, meAssetKind_Landmark, "Showing Landmark %s", kPoolSwarmsOthers, false},
    {".plane", nullptr, meAssetKind_Plane, "Showing Plane %s", kPoolSwarmsPlanes, false},
    {"/chunks/cityscape/cities", nullptr, meAssetKind_EntireCity, "Showing Entire City %s", -1, true},
    {"/chunks/cityscape", nullptr, meAssetKind_CityscapeBuilding, "Showing Cityscape Building %s", -1, true},
    {".ship", nullptr, meAssetKind_Ship, "Showing Ship %s", kPoolSwarmsOthers, false},
    {".vehicle", nullptr, meAssetKind_Vehicle, "Showing Vehicle %s", kPoolSwarmsOthers, false},
    {".trains", nullptr, meAssetKind_Train, "Showing Train %s", kPoolSwarmsOthers, false},
    {".weapons", "spotlight", meAssetKind_Spotlight, "Showing Spotlight %s", kPoolSwarmsOthers, false},
    {".weapons", nullptr, meAssetKind_FlakGun, "Showing Weapon %s", kPoolSwarmsOthers, false},
};

// The format must hold exactly one %s; text past 511 characters is cut.
std::string AvFormat(const char* format, const std::string& name)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, name.c_str());
    return text;
}
} // namespace

meAssetViewerAsset meAssetViewer_Classify(const char* path)
{
    meAssetViewerAsset asset;
    if (path == nullptr || path[0] == '\0')
        return asset;
    // Both spellings of the separator; a leading '/' so that a path that starts with "chunks/"
    // has the cityscape markers too.
    std::string slashed = "/";
    for (const char* c = path; *c != '\0'; ++c)
        slashed += *c == '\\' ? '/' : *c;
    // Lowering keeps the length, so a position found here also fits slashed, from which the name
    // is cut with its own letter case.
    std::string lowered = slashed;
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));

    // Always found, since slashed starts with '/'.
    const size_t lastSlash = slashed.rfind('/');
    std::string fileName = slashed.substr(lastSlash + 1);
    const std::string fileStem = fileName.substr(0, fileName.find('.'));

    for (const AvTest& test : k_avTests)
    {
        const size_t at = lowered.find(test.marker);
        if (at == std::string::npos || (test.also != nullptr && lowered.find(test.also) == std::string::npos))
            continue;
        std::string name;
        if (test.cityscape)
        {
            std::string rest = slashed.substr(at + std::char_traits<char>::length(test.marker));
            if (test.kind == meAssetKind_EntireCity)
            {
                if (!rest.empty() && rest[0] == '/')
                    rest.erase(0, 1);
                name = rest.substr(0, rest.find_first_of("/."));
            }
            else
            {
                name = rest.substr(0, rest.find('.'));
                if (name == "/")
                    name.clear();
            }
        }
        else
            name = fileStem;
        // With "chunks/cityscape/cities" the city row leaves no name, and the building row then
        // matches with "/cities".
        if (name.empty())
            continue;
        asset.kind = test.kind;
        asset.name = name;
        asset.message = AvFormat(test.message, name);
        asset.pool = test.pool;
        return asset;
    }
    return asset;
}

bool meAssetViewer_IsPathAllowed(const char* path, std::string* error)
{
    if (path == nullptr || path[0] == '\0')
        return true;
    auto refuse = [&](const char* why) {
        if (error != nullptr)
            *error = AvFormat(why, path);
        return false;
    };
    if (path[0] == '/' || path[0] == '\\')
        return refuse("The asset path \"%s\" is absolute: give a name under the data root");
    // path[1] can be read, being at worst the terminator after a first letter.
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return refuse("The asset path \"%s\" names a drive: give a name under the data root");
    // ".." as a whole component, between separators or at either end.
    const std::string text(path);
    // Each component is compared whole: "a/.." is refused at its second one, while "a/..b" passes.
    // The bound includes text.size() so that the piece after a trailing separator is looked at as
    // well, and start = end + 1 then ends the loop.
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return refuse("The asset path \"%s\" leaves the data root (\"..\")");
        start = end + 1;
    }
    return true;
}

// With 3 levels, stepping up runs -1, 0, 1, 2, -1 and stepping down runs the same ring backwards.
// Just the sign of step counts, and 0 goes down.
int32_t meAssetViewer_StepLod(int32_t forcedLod, int32_t lodCount, int32_t step)
{
    if (lodCount <= 0)
        return forcedLod;
    if (step > 0)
        return forcedLod + 1 >= lodCount ? -1 : forcedLod + 1;
    return forcedLod <= -1 ? lodCount - 1 : forcedLod - 1;
}

std::string meAssetViewer_LodMessage(int32_t forcedLod)
{
    if (forcedLod < 0)
        return "Engine selects LOD";
    char text[32];
    std::snprintf(text, sizeof(text), "Forcing LOD %i", int(forcedLod));
    return text;
}

const char* meAssetViewer_CityStateName(int32_t counter)
{
    static const char* const kNames[4] = {"Main State", "Minor Damage State", "Major Damage State", "Dead State"};
    // A counter outside the table gives an empty text, not null.
    return counter >= 0 && counter < 4 ? kNames[counter] : "";
}

meAssetViewerHitStep meAssetViewer_StepHitLocation(int32_t counter, int32_t hitLocationCount)
{
    meAssetViewerHitStep step;
    if (counter >= 0 && counter < hitLocationCount)
    {
        step.location = counter;
        char text[64];
        std::snprintf(text, sizeof(text), "Set hit location %i to Damaged", int(counter));
        step.message = text;
    }
    else
    {
        step.reset = true;
        step.message = "Reseting hit location damage";
    }
    // With 2 locations the counter runs 0, 1 (damage), 2 (reset), then 3 > 2 brings it back to 0;
    // with no locations each call from 0 is a reset.
    step.nextCounter = counter + 1 > hitLocationCount ? 0 : counter + 1;
    return step;
}

dbNamedObject* meAssetViewer_FindSettings(const char* folder, const char* name, const char* defaultFolder)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr)
        return nullptr;
    char path[512];
    std::snprintf(path, sizeof(path), "%s/%s", folder, name);
    if (dbNamedObject* found = objects->FindObjectByPath(path))
        return found;
    std::snprintf(path, sizeof(path), "%s/default", defaultFolder);
    return objects->FindObjectByPath(path);
}
