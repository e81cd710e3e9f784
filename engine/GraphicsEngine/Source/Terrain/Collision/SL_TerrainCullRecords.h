#pragma once
// The records the terrain renderer shares with its per-view cull-and-sort jobs and its
// level-of-detail grid job. Tiles are square; tile (column, row) has index row * width + column
// in the box and height arrays, and its 16-bit id is column << 8 | row, so a terrain holds at most
// 256 columns and 256 rows.

#include <cstdint>

struct slTerrainHeader
{
    uint16_t width; // tile columns
    uint16_t originColumn;
    uint16_t height; // tile rows
    uint16_t originRow;
    int32_t lodCount;
    float tileSize; // world units
};
static_assert(sizeof(slTerrainHeader) == 16);

constexpr uint32_t slTerrain_MaxTilesPerAxis = 256;
constexpr uint32_t slTerrainCull_MaxTiles = 1024;
constexpr uint32_t slTerrainCull_ViewSlots = 5; // 0 the camera view, 1-4 the shadow cascades
// Pushes the near plane of a shadow slot back, so that casters behind a cascade still count.
constexpr float slTerrainCull_ShadowNearPullBack = 15000.0f;

inline uint16_t slTerrain_TileId(uint32_t column, uint32_t row)
{
    return static_cast<uint16_t>(((column & 0xFFu) << 8) | (row & 0xFFu));
}

// One per view slot, written when the slot's job is queued.
struct slTerrainCullPassParams
{
    uint32_t width;
    uint32_t height;
    uint32_t depthRangeFlag; // bit 0: compute the depth range (slot 0)
    uint8_t shadowFlag;      // 1 for the shadow slots
    uint8_t pad[3];
};
static_assert(sizeof(slTerrainCullPassParams) == 16);

struct slTerrainCullOutput
{
    uint16_t tileIds[slTerrainCull_MaxTiles]; // draw order, nearest first
    uint32_t count;
    // A box of which only minimum z (2) and maximum z (5) are computed: the view-depth range
    // of the listed tiles.
    float depthRange[6];
};

// A sort entry in the job's scratch memory.
struct slTerrainSortEntry
{
    uint16_t tileId;
    float depth;
};
static_assert(sizeof(slTerrainSortEntry) == 8);
constexpr uint32_t slTerrainCull_ScratchSize = slTerrainCull_MaxTiles * sizeof(slTerrainSortEntry); // 8192

struct slTerrainLodGridParams
{
    int32_t width;
    int32_t height;
    float cameraX; // grid space: world x + origin column * tile size
    float cameraY;
    float cameraZ; // grid space: world z + origin row * tile size
    int32_t lookAheadColumn;
    int32_t lookAheadRow;
    uint32_t lodCount;
    float tileSize;
};
static_assert(sizeof(slTerrainLodGridParams) == 36);

// A level-of-detail transition: distances and their squares.
struct slTerrainLodTransition
{
    float start;
    float end;
    float startSquared;
    float endSquared;
};

inline constexpr slTerrainLodTransition slTerrainLodDistances[3] = {
    {2560.0f, 2760.0f, 6553600.0f, 7617600.0f},
    {3584.0f, 3784.0f, 12845056.0f, 14318656.0f},
    {4608.0f, 4808.0f, 21233664.0f, 23116864.0f},
};
constexpr uint32_t slTerrainLod_MaxLevels = 4;
constexpr int32_t slTerrainLod_WindowHalf = 8; // the grid job computes 16 x 16 tiles around the look-ahead tile
