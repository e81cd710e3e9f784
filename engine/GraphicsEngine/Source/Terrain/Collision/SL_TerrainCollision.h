// The terrain collision manager, least form: a grid of collision tiles built in memory from a
// regular height grid, with the shape, height and segment queries that walk the tiles.
#pragma once

#include "Maths/MA_Vector.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_TerrainCollisionTile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class phyShape;
class slCollisionArrayLoader;
class slTerrainFileIO;

// The whole file; false when it cannot be read.
bool slTerrainFile_ReadWhole(const std::string& path, std::vector<uint8_t>* bytes);
// Writes the bytes to "<path>.tmp" and renames that over the path; a failure leaves the old file.
bool slTerrainFile_WriteAtomically(const std::string& path, const void* data, size_t size);

// Where a moving object last found the ground; one per object, fresh as {-1, -1, -1, 1}.
struct slTerrainCollisionCache
{
    int32_t column = -1;
    int32_t row = -1;
    int32_t triangle = -1;
    uint8_t onBaseTile = 1;  // 1: triangle indexes the base tile
};

// An inclusive range of tiles.
struct slTerrainTileRange
{
    int32_t minColumn;
    int32_t minRow;
    int32_t maxColumn;
    int32_t maxRow;
};

class slTerrainCollision
{
public:
    // Largest cells per tile side that keep a tile's counts within 16 bits.
    static constexpr int32_t MaxCellsPerTile = 128;

    slTerrainCollision() = default;
    ~slTerrainCollision();
    slTerrainCollision(const slTerrainCollision&) = delete;
    slTerrainCollision& operator=(const slTerrainCollision&) = delete;

    // heights holds (cellsX + 1) x (cellsZ + 1) samples, x fastest; sample (i, j) lies at
    // (originX + i * cellSize, height, originZ + j * cellSize). False on bad arguments.
    bool BuildFromHeights(const float* heights, int32_t cellsX, int32_t cellsZ, float originX, float originZ,
                          float cellSize, int32_t cellsPerTile);

    // The shape (already in the terrain's frame) against the tiles under its world bounds; the
    // first tile that answers ends the walk. normal (optional) gets the reported triangle's
    // upward unit normal, (0, 1, 0) when the tile names no triangle.
    bool CollideShape(phyShape* shape, bool allHits, float* depth, maVector3D* normal, int32_t* tileColumn = nullptr,
                      int32_t* tileRow = nullptr, int32_t* triangle = nullptr) const;
    // The ground height under (x, z). With a cache: the cached triangle (or the cached tile when
    // it names no triangle) first, then the tiles around the point; a hit updates the cache, a
    // miss resets it. A cached tile that is gone answers false without a search.
    bool GetHeight(float x, float z, float* height, slTerrainCollisionCache* cache = nullptr) const;
    // Grows the box in place by 0.1 on every side and gives the tiles it covers, clamped into the
    // grid; false when it lies wholly outside the grid or has non-finite or huge coordinates.
    bool GetTileRange(maAlignedBox* box, slTerrainTileRange* range) const;
    // The triangle's unit normal with y made positive; (0, 1, 0) for a missing tile or triangle.
    maVector3D GetTriangleNormal(int32_t column, int32_t row, int32_t triangle) const;
    bool IntersectSegment(const maVector3D& start, const maVector3D& end, maVector3D* hit) const;

    // Files. The whole-terrain image is "<prefix>Terrain.tcf.w32" ("<prefix>TerrainTool.tcf.w32"
    // for the tool copy); per-tile files are "<prefix>Tile_CCCC_RRRR.tcf".
    // Load reads the tool copy when asked and present, else the image; without an image the grid
    // is built from tile files of the given size (missing or bad tiles are holes). Null when
    // neither gives a usable grid. The caller owns the result.
    static slTerrainCollision* Load(const char* prefix, uint16_t tilesX, uint16_t tilesZ, float tileSize,
                                    bool useToolFile);
    // An image held in memory; null (with an error) when it is malformed. Bad tiles are holes.
    static slTerrainCollision* CreateFromImage(const void* image, size_t size);
    // One tile file's bytes into the tile; false (tile left a hole) when it is malformed.
    static bool ReadTileFile(const uint8_t* data, size_t size, slTerrainCollisionTile* tile);
    // Recomputes the maximum height and writes the image for the platform (1 to 4) atomically.
    bool Save(const char* prefix, int32_t platform, bool toToolFile);
    // The tile's bytes as a tile file (the platform's byte order).
    static bool WriteTileFile(const slTerrainCollisionTile& tile, int32_t platform, std::vector<uint8_t>* out);
    bool SaveTiles(const char* prefix, int32_t platform) const;
    // The hi-res chunks of a finer collision of the same ground: "<prefix>tcf_CCCC_RRRR.w32.chunk",
    // each the tiles of a 2 x 2 block of this grid's tiles (none past the grid's edges). The finer
    // grid is this one subdivided: the same tile counts, size and origin.
    bool SaveHiResChunks(const char* prefix, int32_t platform) const;

    // Hi-res tiles: a streamer of chunks from the folder (slot count buffers of block size bytes)
    // whose resident tiles answer the queries in place of the base tiles. io null: the terrain's.
    bool EnableHiRes(const char* directory, uint32_t blockSize, uint32_t slotCount, slTerrainFileIO* io);
    // Streams the chunks around two points of the terrain's frame: within firstRadius tiles of the
    // first at priority 2, within secondRadius of the second at 1. The reads are finished before
    // it returns, so the tiles the queries see follow from the points alone. Main thread, while no
    // query runs.
    void UpdateHiRes(const maVector3D& first, int32_t firstRadius, const maVector3D& second, int32_t secondRadius);
    const slCollisionArrayLoader* GetHiResLoader() const { return m_hiRes; }
    // The resident hi-res tile of a grid entry, or null.
    const slTerrainCollisionTile* GetHiResTile(int32_t column, int32_t row) const;

    // The first word of the image the collision came from (2: hi-res chunks go with it); 0 for one
    // built in memory.
    uint32_t GetImageVersion() const { return m_imageVersion; }
    float GetTileSize() const { return m_tileSize; }
    float GetOriginX() const { return m_originX; }
    float GetOriginZ() const { return m_originZ; }
    float GetMaxHeight() const { return m_maxHeight; }
    int32_t GetTileColumns() const { return m_tilesX; }
    int32_t GetTileRows() const { return m_tilesZ; }
    // The hi-res tile where one is resident, else the base tile (null for a hole).
    const slTerrainCollisionTile* GetTile(int32_t column, int32_t row) const;
    // As above; a cache that named a triangle of another kind of tile has its triangle reset.
    const slTerrainCollisionTile* GetTile(int32_t column, int32_t row, slTerrainCollisionCache* cache) const;
    // Tools: the tile at a grid entry to fill (Initialise) or free.
    slTerrainCollisionTile* GetTileSlot(int32_t column, int32_t row);

private:
    bool LoadTiles(const char* prefix);
    // The grid's own tile (never a hi-res one), null for a hole or outside the grid.
    const slTerrainCollisionTile* GetBaseTile(int32_t column, int32_t row) const;
    bool InitialiseGrid(int32_t tilesX, int32_t tilesZ, float originX, float originZ, float tileSize);

    std::vector<slTerrainCollisionTile> m_tiles;  // row-major, m_tilesX per row
    slCollisionArrayLoader* m_hiRes = nullptr;
    std::vector<slTerrainCollisionTile> m_hiResTiles;  // views of the streamer's resident tiles
    float m_hiResMaxHeight = -maFloatMax;              // the highest hi-res tile seen (finer ground may rise above)
    int32_t m_tilesX = 0;
    int32_t m_tilesZ = 0;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_tileSize = 1.0f;
    float m_maxHeight = -maFloatMax;
    uint32_t m_imageVersion = 0;
};
