#pragma once
// Terrain tile geometry: one tile's indexed triangle list at one level of detail, a level's group
// of tiles cut into geometry arrays, their in-place images ("TGG_LL.tgg.w32" with array chunks
// "TGG_LL_CCCC_RRRR.w32.chunk"), single tiles as memory hunks, and the tool's builders.
//
// Records keep their pointers as self-relative 32-bit words (crRelPtr) and their device buffers as
// 32-bit buffer ids, so a record has the same 84, 36 and 12 bytes in memory and in its files.

#include "InPlaceData/CR_RelPtr.h"
#include "Terrain/Collision/SL_TerrainFileIO.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pmVertexBuffer;
struct pmIndexBuffer;

typedef void (*slTerrainReporter)(const char* text);

// Blocks for terrain images and streaming buffers (16-byte aligned), from the one address range
// where every record's 32-bit self-relative words reach every other: a group's array grid points
// into the buffers its arrays are streamed into. Free frees these and mem_Allocate blocks alike.
uint8_t* slTerrainImage_Allocate(size_t size);
void slTerrainImage_Free(void* block);
// A whole file in a block of slTerrainImage_Allocate; null when it cannot be read. size gets its
// bytes.
uint8_t* slTerrainFile_ReadAligned(const char* name, size_t* size);
// True when [at, at + bytes) lies in [begin, end) and at is a multiple of alignment.
bool slTerrainImage_Inside(const void* at, uint64_t bytes, const uint8_t* begin, const uint8_t* end, uintptr_t alignment);

// Device buffers of terrain records by 32-bit id (0: none), so that the records keep their
// layout on 64-bit: Add gives the id of a buffer (0 for null), Get the buffer of an id (null when
// none), Remove frees the id (not the buffer).
uint32_t slTerrainBuffer_Add(void* buffer);
void* slTerrainBuffer_Get(uint32_t id);
void slTerrainBuffer_Remove(uint32_t id);
// A record's device buffers from its data: each id still 0 gets a buffer when there is data for it
// (indices 32-bit when wide).
void slTerrainBuffer_MakeBoth(uint32_t* vertexBuffer, uint32_t vertexBytes, const void* vertices, uint32_t* indexBuffer,
                              uint32_t indexCount, bool wide, const void* indices);
// Destroys a record's device buffers (unbound first when current) and clears both ids.
void slTerrainBuffer_DestroyBoth(uint32_t* vertexBuffer, uint32_t* indexBuffer);

enum : uint32_t
{
    slTerrainVertexFormat_24 = 0,  // position, normal
    slTerrainVertexFormat_44 = 1,  // position, normal, texture coordinates 0 (3), 1 (2)
};

// The builders' source mesh: vertices (60-byte records for BuildFromMesh24, 44-byte records
// whose tenth word is an integer for BuildFromMesh44), edges as vertex pairs, and triangles of
// four words whose second, third and fourth name the triangle's edges.
struct slTerrainSourceTriangle
{
    uint32_t flags;
    uint32_t edges[3];
};
static_assert(sizeof(slTerrainSourceTriangle) == 16);

struct slTerrainSourceMesh
{
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> edges;  // two vertex indices an edge
    std::vector<slTerrainSourceTriangle> triangles;
};

// The mesh of one tile at one level, with its device buffers when Resolved.
class slTerrainTileGeometry
{
public:
    // A memory-hunk file (tag 1): hunk owned and Resolved, or null with "Unable to load
    // slTerrainTileGeometry '%s'.".
    static slTerrainTileGeometry* LoadFromFile(const char* path);
    static slTerrainTileGeometry* LoadFromMemory(const void* hunk, size_t size);
    // Unresolves the tile and writes it as a hunk file; false for a null tile or a failed write.
    static bool SaveToHunkFile(slTerrainTileGeometry* tile, const char* path, bool byteSwap);
    static slTerrainTileGeometry* BuildFromMesh24(const slTerrainSourceMesh& mesh);
    static slTerrainTileGeometry* BuildFromMesh44(const slTerrainSourceMesh& mesh);
    static void Free(slTerrainTileGeometry* tile);

    void Resolve();
    void Unresolve();
    // Draws the triangle list once both buffers exist and there is something to draw.
    void Draw() const;
    // The box under the current model matrix against the top viewport's visibility volume.
    bool IsVisible() const;
    // True when every field is sound for a record whose data lie in [begin, end): widths and
    // formats known, data inside, whole triangles, no index past the vertices.
    bool CheckInImage(const uint8_t* begin, const uint8_t* end) const;

    bool IsResolved() const { return m_indexBuffer != 0 && m_vertexBuffer != 0; }
    uint32_t GetVertexStride() const { return m_vertexFormat == slTerrainVertexFormat_44 ? 44u : 24u; }
    // Index i of the tile's indices (16 or 32 bits wide); i below the index count.
    uint32_t GetIndex(uint32_t i) const;
    pmVertexBuffer* GetVertexBuffer() const;
    pmIndexBuffer* GetIndexBuffer() const;
    const float* GetBox() const { return m_box; }

    uint32_t m_kind;
    uint32_t m_indexWidth;  // 0: 16-bit, 1: 32-bit
    uint32_t m_indexCount;
    uint32_t m_largestIndex;
    crRelPtr<uint8_t> m_indexData;
    crRelPtr<uint8_t> m_vertexData;
    uint32_t m_vertexDataSize;
    uint32_t m_indexBuffer;   // buffer id, 0: none
    uint32_t m_vertexBuffer;  // buffer id, 0: none
    uint32_t m_vertexFormat;
    float m_box[6];  // tile-local: minimum x, y, z, maximum x, y, z
    float m_extraBounds[4];
    uint32_t m_hunkOwned;
};
static_assert(sizeof(slTerrainTileGeometry) == 84);
static_assert(offsetof(slTerrainTileGeometry, m_indexData) == 16);
static_assert(offsetof(slTerrainTileGeometry, m_vertexFormat) == 36);
static_assert(offsetof(slTerrainTileGeometry, m_hunkOwned) == 80);

// The index width the builders give a largest index: 16-bit below 65534.
inline uint32_t slTerrainTileGeometry_IndexWidthFor(uint32_t largestIndex)
{
    return largestIndex < 0xFFFEu ? 0u : 1u;
}

// The array key: the array column and row.
struct slTerrainArrayKey
{
    uint32_t column;
    uint32_t row;
};

// One level's tiles in geometry arrays; an array is loaded when its grid entry is set.
class slTerrainTileGeometryGroup
{
public:
    struct GeometryArray
    {
        uint16_t m_tilesAcross;
        uint16_t m_tilesDown;
        crRelPtr<crRelPtr<slTerrainTileGeometry>> m_tiles;
        crRelPtr<uint8_t> m_image;  // an image of its own, freed with the array
    };

    // A group in memory from a row-major grid of tile pointers (which stay the caller's); null
    // when a dimension is 0.
    static slTerrainTileGeometryGroup* Create(uint32_t tilesAcross, uint32_t tilesDown, uint32_t tilesPerArrayAcross,
                                              uint32_t tilesPerArrayDown, slTerrainTileGeometry* const* tiles);
    // "<prefix>TGG_LL.tgg.w32"; null (repeat-limited warnings) when missing or not sound.
    static slTerrainTileGeometryGroup* Load(const char* prefix, uint32_t lod);
    // An image the caller read (16-byte aligned, from slTerrainImage_Allocate); the group owns it
    // on success, the caller keeps it on failure.
    static slTerrainTileGeometryGroup* LoadFromImage(void* image, size_t size);
    static void Free(slTerrainTileGeometryGroup* group);

    // Null when the tile is outside the grid or its array is not loaded.
    slTerrainTileGeometry* GetTile(uint32_t column, uint32_t row) const;
    bool IsGeometryArrayForTileLoaded(const slTerrainArrayKey& key) const;
    // The read request of the key's chunk into buffer; 0 when the chunk is absent (silently),
    // larger than the buffer (a repeat-limited warning) or the array already loaded (fatal).
    uint32_t BeginStreamingGeometryArrayForTile(const char* prefix, uint32_t lod, const slTerrainArrayKey& key,
                                                void* buffer, uint32_t bufferSize);
    // Resolves the filled buffer (a block of slTerrainImage_Allocate) as the key's array; false (the
    // entry stays empty) when it is not a sound array of this group.
    bool EndStreamingGeometryArrayForTile(const slTerrainArrayKey& key, void* buffer, uint32_t bufferSize);
    GeometryArray* DetachGeometryArrayForTile(const slTerrainArrayKey& key);
    static void ReleaseGeometryArray(GeometryArray* array);
    void ResolveAll();
    void UnresolveAll();
    // The terrain tools' check of every array chunk against a budget in bytes.
    bool ValidateStreamingBudget(const char* prefix, uint32_t lod, uint32_t budget, slTerrainReporter info,
                                 slTerrainReporter error) const;
    // True when the arrays are streamed (more than one array both ways).
    bool IsStreamed() const { return m_arraysAcross > 1 && m_arraysDown > 1; }
    slTerrainArrayKey KeyOfTile(uint32_t column, uint32_t row) const
    {
        return {column / m_tilesPerArrayAcross, row / m_tilesPerArrayDown};
    }
    GeometryArray* GetArray(const slTerrainArrayKey& key) const;

    // Checks a resolved group (or one of its arrays) lying in [begin, end).
    bool CheckInImage(const uint8_t* begin, const uint8_t* end) const;
    bool CheckArrayInImage(const GeometryArray* array, const uint8_t* begin, const uint8_t* end) const;

    uint32_t m_reserved;
    uint32_t m_tilesAcross;
    uint32_t m_tilesDown;
    uint32_t m_tilesPerArrayAcross;
    uint32_t m_tilesPerArrayDown;
    uint32_t m_arraysAcross;
    uint32_t m_arraysDown;
    crRelPtr<crRelPtr<GeometryArray>> m_arrays;
    crRelPtr<uint8_t> m_image;
};
static_assert(sizeof(slTerrainTileGeometryGroup::GeometryArray) == 12);
static_assert(sizeof(slTerrainTileGeometryGroup) == 36);

// A group and every one of its arrays read at once (tools).
class slTerrainTileGeometryGroupInMemory
{
public:
    slTerrainTileGeometryGroupInMemory() = default;
    ~slTerrainTileGeometryGroupInMemory();
    slTerrainTileGeometryGroupInMemory(const slTerrainTileGeometryGroupInMemory&) = delete;
    slTerrainTileGeometryGroupInMemory& operator=(const slTerrainTileGeometryGroupInMemory&) = delete;

    // Chunks are read from "chunks/<chunkPrefix>TGG_...". False when the group is absent.
    bool Load(const char* groupPrefix, const char* chunkPrefix, uint32_t lod);
    slTerrainTileGeometryGroup* GetGroup() const { return m_group; }

private:
    slTerrainTileGeometryGroup* m_group = nullptr;
    std::vector<uint8_t*> m_buffers;
};

// Names of the files.
std::string slTerrainGeometry_GroupFileName(const char* prefix, uint32_t lod);
std::string slTerrainGeometry_ArrayChunkName(const char* prefix, uint32_t lod, uint32_t column, uint32_t row);
std::string slTerrainGeometry_TileFileName(const char* prefix, uint32_t lod, uint32_t column, uint32_t row);

// In-place images (little-endian unless byte swapped): a group with the arrays it holds, and one
// array. A block of mem_AllocateAligned (free with mem_Free), null when nothing was built.
uint8_t* slTerrainGeometry_BuildGroupImage(slTerrainTileGeometryGroup* group, bool withArrays, uint32_t* size);
uint8_t* slTerrainGeometry_BuildArrayImage(slTerrainTileGeometryGroup::GeometryArray* array, uint32_t* size);

// Megabytes for the validation texts: bytes / 1048576, at least 0.01.
double slTerrainGeometry_Megabytes(uint64_t bytes);

// The terrain tool's geometry from a height grid: for each level every tile's hunk file, a group
// ("TGG_LL.tgg.w32") in arrays of arrayTiles a side (the coarsest level one array), streamed
// levels with their array chunks, and the bounding hierarchy of the coarsest tiles. Level 0 has
// 8 x 8 quads a tile, each coarser level half as many a side (at least 1); levels that morph have
// 44-byte vertices whose first texture coordinate is the coarser level's height. False (logged)
// when the grid does not divide into tiles or a file cannot be written.
struct slTerrainHeightGrid;
bool slTerrainGeometry_WriteFromGrid(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t levels,
                                     uint32_t arrayTiles, const char* folder);
// The source mesh of one tile at a level, local to the tile's corner: 44-byte vertices when the
// level morphs, else 60-byte ones.
slTerrainSourceMesh slTerrainGeometry_MakeTileMesh(const slTerrainHeightGrid& grid, int32_t cellsPerTile,
                                                   uint32_t level, uint32_t levels, uint32_t tileX, uint32_t tileZ);
// The tile of such a mesh with its box from the vertices.
slTerrainTileGeometry* slTerrainGeometry_BuildTile(const slTerrainSourceMesh& mesh, bool morphs);
