#pragma once
// Per-frame culling of the city: the pre-cull kick, the cull jobs of the view and of the shadow
// splits, and the gathering of their results into the render bins. The cull state (chunk list,
// placement caches, the two cull batches) is made with the pre-cull state of a loaded city.

#include <cstdint>
#include <string>
#include <vector>

#include "Cityscape/SL_CityScapeCullRecords.h"
#include "Maths/MA_Vector.h"

class JobBatch;
struct pmViewport;
struct slCityScapeCell;
struct slCityScapePlacement;

constexpr uint32_t slCityScapeCull_MaxChunks = 1152;
constexpr uint32_t slCityScapeCull_MaxJobs = 192;
constexpr uint32_t slCityScapeCull_MaxCachedCells = 2048;
constexpr uint32_t slCityScapeCull_SortedCacheSize = 6144;
constexpr uint32_t slCityScapeCull_UnsortedCacheSize = 16384;

// Chunk and cached-cell kinds.
enum : uint16_t
{
    slCityScapeCullKind_Far = 0,    // cached cell drawn whole at level 3
    slCityScapeCullKind_Test = 1,   // every placement is tested
    slCityScapeCullKind_Inside = 2, // the cell lies wholly inside the view
};

// What a caller asks of one cull (batch 0 the view, 1 the shadow splits).
struct slCityScapeCullRequest
{
    uint32_t batch = 0;
    uint32_t flags = slCityScapeCullView_TestFrustum; // the shadow request passes 2
    float maxDrawDistance = 4000.0f;                  // upper end of the impostor fade band
    uint32_t frustumMask = 1;                         // bit 0 view, bits 1..4 shadow splits
    pmViewport* viewport = nullptr;
    float fieldOfView = 0.7853982f; // input of the LOD scale (view only)
    JobBatch* jobBatch = nullptr;   // receives the cull jobs
    const slCityScapeCullView* frustumData = nullptr;
};

// A run of at most 64 placements of one cell.
struct slCityScapeCullChunk
{
    uint32_t start;
    uint16_t count;
    uint16_t kind;
    slCityScapeCell* cell;
};

struct slCityScapeCachedCell
{
    slCityScapeCell* cell;
    uint16_t level;
    uint16_t kind;
};

struct slCityScapePlacementCacheEntry
{
    slCityScapePlacement* placement;
    uint16_t level;
    uint16_t code; // level in bits 14-15, fade fraction in bits 0-13
};

struct slCityScapeCullBatch
{
    uint32_t jobCount = 0;
    JobBatch* jobBatch = nullptr;
    std::vector<slCityScapeCullChunk> jobChunks; // six per job slot
    std::vector<slCityScapeDepthRange> bounds;
    std::vector<slCityScapeCullCounters> stats;
    std::vector<slCityScapeCullOutput> outputs;
    slCityScapeCullViewParams params{};
    const slCityScapeCullView* frustumData = nullptr;
    std::vector<slCityScapeCachedCell> cached;
    uint32_t cachedCount = 0;
};

struct slCityScapeCullState
{
    slCityScapeCullState();
    std::vector<slCityScapeCullChunk> chunks;
    uint32_t chunkCount = 0;
    std::vector<slCityScapePlacementCacheEntry> sorted;
    std::vector<slCityScapePlacementCacheEntry> sortScratch;
    uint32_t sortedCount = 0;
    std::vector<slCityScapePlacementCacheEntry> unsorted;
    uint32_t unsortedCount = 0;
    slCityScapeCullBatch batches[2];
};

// Module-wide values the environment sets each frame, and the switches (all on at start).
struct slCityScapeCullSettings
{
    float nearCellDistance = 1225.0f;
    float shadowDistance = 1225.0f; // farthest a placement casts or counts in the job bounds
    float secondDistance = 1225.0f;
    maVector3D extrusionDirection = maVector3D(0.0f, 0.0f, 0.0f);
    float extrusionLength = 0.0f;
    bool nearCells = true;     // near cells are tested even when far
    bool cacheFarCells = true; // far cells are drawn whole at level 3
    bool useJobs = true;
    bool mirrorFades = true; // cross-fading placements are drawn far to near
    // The developer page's switches: models only sends far cells to the placement tests too (no
    // impostors); the pre-cull in the shadow pass keeps near cells out of the impostors (with
    // nearCells); the expanded frustum widens the pre-cull towards the shadows (off: reach 0).
    uint8_t modelsOnly = 0;
    uint8_t precullInShadowPass = 1;
    uint8_t precullExpandedFrustum = 1;
    // Added to the shadow view's shadow range: casters this far past the shadow distance still
    // cast (their shadows fall inside it); the camera view's job bounds keep the distance.
    float shadowBias = 0.0f;
};
slCityScapeCullSettings& slCityScape_GetCullSettings();
// One entry (0..3) of the level-of-detail coverage table, the tuning values every cull block
// carries (entry 3: the smallest projected size of a shadow caster); 0 outside it, a write
// outside it does nothing.
float slCityScape_GetLodCoverage(int32_t index);
void slCityScape_SetLodCoverage(int32_t index, float value);

// The counters of the last passes (the three statistics lines read them).
struct slCityScapeCullStats
{
    uint32_t impostors, lowLod, highLod, highLodImp;
    uint32_t levels[4];
    uint32_t casters[5];
    uint32_t casterLevels[5][4];
    uint32_t jobs[5][4]; // per frustum: tested, left 0, accepted, too small
    uint32_t jobCount[2];
    uint32_t preCells, preInside, jobCells, cacheCells, prePlacementsTested, prePlacementsFar;
};
slCityScapeCullStats& slCityScape_GetCullStats();

void slCityScape_GetCullStatsText(std::string& text);
void slCityScape_GetLodStatsText(std::string& text);
void slCityScape_GetJobStatsText(std::string& text);

// Frustum data of a view: its visibility volume's planes and its view and projection matrices.
void slCityScape_MakeCullViewRecord(pmViewport* viewport, slCityScapeCullViewRecord* record);

// Draws a debug box (min, max) under a matrix in a colour; set by the debug drawing layer.
inline void (*slCityScape_DebugBoxHook)(const maMatrix4x4& matrix, const maVector3D& minimum,
                                        const maVector3D& maximum, uint32_t colour) = nullptr;
