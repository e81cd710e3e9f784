#pragma once
// Terrain tile geometry and its files: one tile's mesh at one level of detail (".tgfl" per-tile
// files, or an entry of a block), a level's geometry group of blocks of blockW x blockH tiles
// ("TGG_LL.tgg.w32" with block chunks "TGG_LL_XXXX_ZZZZ.w32.chunk"), and the bounding hierarchy
// of tile rectangles ("TerrainBoundingHierarchy.tbh.w32"). All files are little-endian.
//
// A tile record: "TGEO", flags (bit 0: the mesh morphs towards the next coarser level), vertex
// count, index count, the local box (min x, y, z, max x, y, z), then per vertex x, y, z and the
// height of the coarser level there (four floats), then 16-bit indices of a triangle list.

#include "Maths/MA_Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pmVertexBuffer;
struct pmIndexBuffer;

constexpr uint32_t slTerrainGeometry_VertexFloats = 4;
constexpr uint32_t slTerrainGeometry_FlagMorphs = 1u;

// The files the terrain reads, through an interface a test can replace. Chunk reads are
// asynchronous: polled once a frame, 1 done, 0 pending, -1 failed.
class slTerrainFileIO
{
public:
    virtual ~slTerrainFileIO() = default;
    // Bytes of a chunk, 0 when there is none.
    virtual uint32_t GetChunkSize(const char* name) = 0;
    // The id of a read of the whole chunk into destination, 0 when it cannot be made.
    virtual uint32_t RequestChunk(const char* name, void* destination) = 0;
    virtual int32_t GetRequestStatus(uint32_t id) = 0;
    // A whole file at once; false when it cannot be read.
    virtual bool ReadFile(const char* name, std::vector<uint8_t>* bytes) = 0;
};
// The file system's asynchronous chunks and plain reads unless a test set another (null: back).
slTerrainFileIO* slTerrainFileIO_Get();
void slTerrainFileIO_Set(slTerrainFileIO* io);

// The mesh of one tile at one level, with its device buffers.
class slTerrainTileGeometry
{
public:
    // Null (logged) when the record is malformed: counts beyond the bytes, an index past the
    // vertices, a count not of whole triangles, non-finite or huge coordinates.
    static slTerrainTileGeometry* CreateFromMemory(const uint8_t* data, size_t size);
    // A per-tile file; null with "Unable to load slTerrainTileGeometry '%s'." when it fails.
    static slTerrainTileGeometry* Load(const char* fileName);
    static void Free(slTerrainTileGeometry* geometry);

    // Makes its buffers current and draws its triangles.
    void Draw() const;
    bool IsReady() const { return vertexBuffer != nullptr && indexBuffer != nullptr; }
    bool Morphs() const { return (flags & slTerrainGeometry_FlagMorphs) != 0; }

    float box[6] = {};  // local: minimum x, y, z, maximum x, y, z
    uint32_t flags = 0;
    pmVertexBuffer* vertexBuffer = nullptr;
    pmIndexBuffer* indexBuffer = nullptr;
    uint32_t vertexCount = 0;
    uint32_t primitiveCount = 0;

private:
    slTerrainTileGeometry() = default;
    ~slTerrainTileGeometry();
};

// A tile mesh as the terrain tool writes it.
struct slTerrainTileMesh
{
    uint32_t flags = 0;
    std::vector<float> vertices;  // four floats a vertex
    std::vector<uint16_t> indices;
};
// Appends the tile record (its box computed from the vertices).
void slTerrainTileMesh_Write(const slTerrainTileMesh& mesh, std::vector<uint8_t>* out);

// The tiles of one loaded block, blockW x blockH entries (null where a tile has no mesh).
struct slTerrainGeometryBlock
{
    std::vector<slTerrainTileGeometry*> tiles;
};
void slTerrainGeometryBlock_Free(slTerrainGeometryBlock* block);

// Block coordinates of a streaming slot.
struct slTerrainBlockSlot
{
    uint32_t blockX;
    uint32_t blockZ;
};

typedef void (*slTerrainReporter)(const char* text);

// One level's tile geometry in blocks; a block is loaded when its table entry is set.
class slTerrainTileGeometryGroup
{
public:
    // "<directory>TGG_LL.tgg.w32"; null (logged) when missing or malformed. A group with one
    // block along an axis loads its blocks at once (such a level is never streamed).
    static slTerrainTileGeometryGroup* Load(const char* directory, uint32_t level);
    static slTerrainTileGeometryGroup* CreateFromMemory(const uint8_t* data, size_t size, const char* directory,
                                                        uint32_t level);
    static void Free(slTerrainTileGeometryGroup* group);
    ~slTerrainTileGeometryGroup();

    // The mesh of a tile in a loaded block, else null.
    slTerrainTileGeometry* GetItem(uint32_t x, uint32_t z) const;
    bool IsBlockLoaded(uint32_t blockX, uint32_t blockZ) const;
    // Starts the read of a block's chunk into buffer: the request id, 0 when the file is
    // missing or larger than the buffer (a repeat-limited warning).
    uint32_t BeginStreamingGeometryArrayForTile(const char* directory, uint32_t level, const slTerrainBlockSlot& slot,
                                                void* buffer, uint32_t bufferSize);
    // Enters the block read into buffer; false (a repeat-limited error) when it does not resolve.
    bool EndStreamingGeometryArrayForTile(const slTerrainBlockSlot& slot, const void* buffer, uint32_t bufferSize);
    // Takes the block out of the table and hands it over (null when none was loaded).
    slTerrainGeometryBlock* ReleaseBlock(const slTerrainBlockSlot& slot);
    // Frees every loaded block.
    void ReleaseAllBlocks();
    // True when every block fits bufferSize; reports the ones that do not.
    bool ValidateBlockSizes(uint32_t bufferSize, slTerrainReporter error, slTerrainReporter warning) const;

    uint32_t tilesX = 0, tilesZ = 0;
    uint32_t blockW = 0, blockH = 0;
    uint32_t blocksX = 0, blocksZ = 0;
    std::vector<slTerrainGeometryBlock*> blocks;  // blocksX x blocksZ, row by row
    std::vector<uint32_t> blockBytes;             // each block chunk's size

private:
    slTerrainTileGeometryGroup() = default;
    size_t BlockIndex(uint32_t blockX, uint32_t blockZ) const { return size_t(blockZ) * blocksX + blockX; }
};

// Names of the files.
std::string slTerrainGeometry_GroupFileName(const char* directory, uint32_t level);
std::string slTerrainGeometry_BlockChunkName(const char* directory, uint32_t level, uint32_t blockX, uint32_t blockZ);
std::string slTerrainGeometry_TileFileName(const char* directory, uint32_t level, uint32_t tileX, uint32_t tileZ);

// The tool's writers: a group header, and a block of blockW x blockH tile records (empty
// records leave holes).
void slTerrainGeometry_WriteGroup(uint32_t tilesX, uint32_t tilesZ, uint32_t blockW, uint32_t blockH,
                                  const std::vector<uint32_t>& blockBytes, std::vector<uint8_t>* out);
void slTerrainGeometry_WriteBlock(uint32_t blockW, uint32_t blockH, const std::vector<std::vector<uint8_t>>& records,
                                  std::vector<uint8_t>* out);

// Rectangles of tiles with world boxes; culled against a view's six planes.
struct slTerrainBoundingNode
{
    uint16_t firstX, firstZ, width, height;
    float box[6];
};
static_assert(sizeof(slTerrainBoundingNode) == 32);

class slTerrainBoundingHierarchy
{
public:
    // "<name>.w32"; null with a warning when it cannot be read or is malformed.
    static slTerrainBoundingHierarchy* Load(const char* fileName);
    static slTerrainBoundingHierarchy* CreateFromMemory(const uint8_t* data, size_t size);
    static void Free(slTerrainBoundingHierarchy* hierarchy) { delete hierarchy; }
    static void Write(const std::vector<slTerrainBoundingNode>& nodes, std::vector<uint8_t>* out);

    // Indices of the nodes that meet the volume, at most arraySize; their number.
    uint32_t Cull(uint16_t* indices, uint32_t arraySize, const maPlane planes[6]) const;

    std::vector<slTerrainBoundingNode> nodes;
};

// The terrain tool's geometry from a height grid: for each level a group ("TGG_LL.tgg.w32", blocks
// of blockTiles x blockTiles tiles; the coarsest level one block), its block chunks, every tile's
// per-tile file and the bounding hierarchy of blockTiles x blockTiles rectangles. Level 0 has 8 x 8
// quads a tile, each coarser level half as many a side (at least 1). False (logged) when the grid
// does not divide into tiles or a file cannot be written.
struct slTerrainHeightGrid;
bool slTerrainGeometry_WriteFromGrid(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t levels,
                                     uint32_t blockTiles, const char* folder);
// The mesh of one tile at a level (quads a side as above), local to the tile's corner.
slTerrainTileMesh slTerrainGeometry_MakeTileMesh(const slTerrainHeightGrid& grid, int32_t cellsPerTile,
                                                 uint32_t level, uint32_t levels, uint32_t tileX, uint32_t tileZ);
