#pragma once
// Splat data and splat groups: one tile's splats (textured, coloured quads in the tile's 0..1 space,
// as an indexed triangle list) and a channel's splat data of every tile, grouped in splat arrays
// like the geometry groups.
//
// The record is ten 32-bit words, the same in memory, in its files and in group images: pointers
// are self-relative words (crRelPtr), device buffers 32-bit ids (slTerrainBuffer_*).
// Files:
// - a tile's splat data, "<dir>Tile_XXXX_YYYY_<c>.tsd": a memory hunk (tag 1) whose root is the record;
// - a group, "<dir>TSG_<c>.tsg.w32": an in-place image of the 36-byte group with the arrays it holds
//   (a streamed group holds none);
// - an array chunk, "<dir>TSG_CCCC_RRRR_<c>.w32.chunk": an in-place image of one 12-byte array with
//   its splat table and records.

#include "InPlaceData/CR_RelPtr.h"
#include "SL_TerrainGeometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pmIndexBuffer;
struct pmVertexBuffer;
struct pmVertexDecl;

struct slSplatVertex
{
    float x, y;
    uint32_t colour;  // 0xAABBGGRR as the vertex colour attribute reads it
    float u, v, w;
};
static_assert(sizeof(slSplatVertex) == 24);

struct slSplatPackedVertex
{
    uint16_t x, y;
    uint32_t colour;
    uint16_t u, v, w, one;
};
static_assert(sizeof(slSplatPackedVertex) == 16);

class slSplatData
{
public:
    // The two shared vertex declarations (counted; the first start-up creates them).
    static void StartupVertexDecls();
    static void ShutdownVertexDecls();

    // A ".tsd" file or its bytes in memory; null with a warning when it is missing or malformed
    // (a record whose arrays lie outside the image, an index past the vertices, an unknown type).
    // The record is resolved (device buffers made) and its from-image flag is 1.
    static slSplatData* Load(const char* fileName);
    static slSplatData* LoadFromMemory(const void* buffer, size_t size);
    // A record of packed vertices from full ones (unresolved); null when the memory is spent.
    static slSplatData* Create(const std::vector<slSplatVertex>& vertices, const std::vector<uint32_t>& indices);
    // A record of packed vertices as they are (unresolved).
    static slSplatData* CreatePacked(const std::vector<slSplatPackedVertex>& vertices, const std::vector<uint32_t>& indices);
    // Unresolves and frees a loaded or created record; one inside a group image is freed with it.
    static void Destroy(slSplatData* data);
    // The hunk file's bytes (the device buffers are not stored).
    static bool SaveToMemory(const slSplatData* data, std::vector<uint8_t>* out, bool byteSwap = false);
    // Unresolves the record and writes its hunk file (byte-swapped on request); false for a null
    // record or a failed write.
    static bool Save(slSplatData* data, const char* fileName, bool byteSwap);

    // Draws into a splat target over the whole of it, cleared first.
    void Render(class slSplatTarget* target) const;
    // Draws into a begun target on the projection rectangle (min, max), clipped and moved when
    // given; clears the target first when clipped or asked to.
    void RenderRegion(class slSplatTarget* target, const float min[2], const float max[2], const float* clipMin,
                      const float* clipMax, const float* offset, bool clear) const;

    void Resolve();
    void Unresolve();
    // True when every field is sound for a record whose data lie in [begin, end): types known,
    // data inside, whole triangles, the largest index right and no index past the vertices.
    bool CheckInImage(const uint8_t* begin, const uint8_t* end) const;
    const pmVertexDecl* GetVertexDecl() const;
    uint32_t GetVertexStride() const { return vertexType == 1 ? 24u : 16u; }
    uint32_t GetVertexCount() const { return vertexBytes / GetVertexStride(); }
    const uint8_t* GetIndexData() const { return indexData.Get(); }
    const uint8_t* GetVertexData() const { return vertexData.Get(); }
    pmVertexBuffer* GetVertexBuffer() const;
    pmIndexBuffer* GetIndexBuffer() const;
    bool IsResolved() const { return indexBuffer != 0 || vertexBuffer != 0; }
    bool CanDraw() const { return vertexBuffer != 0 && indexBuffer != 0 && vertexBytes != 0 && indexCount != 0; }

    uint32_t vertexType;  // 1: 24-byte vertices, 2: 16-byte packed ones
    uint32_t indexSize;   // 0: 16-bit, 1: 32-bit
    uint32_t indexCount;
    uint32_t largestIndex;
    crRelPtr<uint8_t> indexData;
    crRelPtr<uint8_t> vertexData;
    uint32_t vertexBytes;
    uint32_t indexBuffer;   // buffer id, 0: none
    uint32_t vertexBuffer;  // buffer id, 0: none
    uint32_t fromImage;     // 1: the record lies in a loaded hunk
};
static_assert(sizeof(slSplatData) == 40);
static_assert(offsetof(slSplatData, indexData) == 16);
static_assert(offsetof(slSplatData, fromImage) == 36);

// The array key: the array column and row.
using slTerrainSplatKey = slTerrainArrayKey;

// A channel's splat data of every tile, in splat arrays; an array is loaded when its grid entry is set.
class slTerrainTileSplatGroup
{
public:
    struct SplatArray
    {
        uint16_t m_tilesAcross;
        uint16_t m_tilesDown;
        crRelPtr<crRelPtr<slSplatData>> m_splats;
        crRelPtr<uint8_t> m_image;  // an image of its own, freed with the array
    };

    // A group in memory from a row-major grid of splat pointers (which stay the caller's); null
    // when a dimension is 0.
    static slTerrainTileSplatGroup* Create(uint32_t tilesAcross, uint32_t tilesDown, uint32_t tilesPerArrayAcross,
                                           uint32_t tilesPerArrayDown, slSplatData* const* splats);
    // "<directory>TSG_<c>.tsg.w32"; null (a rate-limited warning) when unreadable or malformed.
    static slTerrainTileSplatGroup* Load(const char* directory, char letter);
    // A group resolved from an image (a block of slTerrainImage_Allocate) that stays the caller's
    // unless Free is told to free it; null for a null or malformed image.
    static slTerrainTileSplatGroup* LoadFromImage(void* image, size_t size);
    // A group of Create frees its arrays, grid and itself; one of an image unresolves every loaded
    // array (freeing arrays' own images) and frees the image only with freeImage (true for a group
    // of Load, false for one of a caller's image).
    static void Free(slTerrainTileSplatGroup* group, bool freeImage = true);
    void ResolveAll();
    void UnresolveAll();
    const uint8_t* GetImage() const { return m_image.Get(); }

    // Null when the tile is outside the grid or its array is not loaded.
    slSplatData* GetTile(uint32_t column, uint32_t row) const;
    bool IsSplatArrayForTileLoaded(const slTerrainSplatKey& key) const;
    // Starts the read of an array's chunk into buffer: the request id, 0 when the chunk is missing
    // (silently), larger than the buffer (rate-limited warning) or already loaded (fatal message).
    uint32_t BeginStreamingSplatArrayForTile(const char* directory, char letter, const slTerrainSplatKey& key,
                                             void* buffer, uint32_t bufferSize);
    // Resolves the filled buffer (a block of slTerrainImage_Allocate) as the key's array; false (a
    // rate-limited warning, the entry stays empty) when it is not a sound array of this group.
    bool EndStreamingSplatArrayForTile(const slTerrainSplatKey& key, void* buffer, uint32_t bufferSize);
    // Takes the array out of the grid and hands it over (null when none was loaded).
    SplatArray* DetachSplatArrayForTile(const slTerrainSplatKey& key);
    // Unresolves the array's splats and frees its own image; null is ignored.
    static void ReleaseSplatArray(SplatArray* array);
    // True when every array fits the budget; reports missing and oversized chunks.
    bool ValidateStreamingBudget(void (*info)(const char*), void (*error)(const char*), const char* directory,
                                 char letter, uint32_t budget) const;
    bool IsStreamed() const { return m_arraysAcross > 1 && m_arraysDown > 1; }
    slTerrainSplatKey KeyOfTile(uint32_t column, uint32_t row) const
    {
        return {column / m_tilesPerArrayAcross, row / m_tilesPerArrayDown};
    }
    SplatArray* GetArray(const slTerrainSplatKey& key) const;

    // Checks a resolved group (or one of its arrays) lying in [begin, end).
    bool CheckInImage(const uint8_t* begin, const uint8_t* end) const;
    bool CheckArrayInImage(const SplatArray* array, const uint8_t* begin, const uint8_t* end) const;

    uint32_t m_reserved;  // 1 for a group of Create, carried unchanged otherwise
    uint32_t m_tilesAcross;
    uint32_t m_tilesDown;
    uint32_t m_tilesPerArrayAcross;
    uint32_t m_tilesPerArrayDown;
    uint32_t m_arraysAcross;
    uint32_t m_arraysDown;
    crRelPtr<crRelPtr<SplatArray>> m_arrays;
    crRelPtr<uint8_t> m_image;
};
static_assert(sizeof(slTerrainTileSplatGroup::SplatArray) == 12);
static_assert(sizeof(slTerrainTileSplatGroup) == 36);

// Names of the files.
std::string slSplatData_TileFileName(const char* directory, uint32_t tileX, uint32_t tileY, char letter);
std::string slTerrainTileSplatGroup_FileName(const char* directory, char letter);
std::string slTerrainTileSplatGroup_ChunkName(const char* directory, uint32_t column, uint32_t row, char letter);
// In-place images (little-endian): a group with the arrays it holds (none with withArrays false),
// and one array. The splats must be unresolved (reported otherwise). A block of
// mem_AllocateAligned (free with mem_Free), null when nothing was built.
uint8_t* slTerrainTileSplatGroup_BuildGroupImage(slTerrainTileSplatGroup* group, bool withArrays, uint32_t* size);
uint8_t* slTerrainTileSplatGroup_BuildArrayImage(slTerrainTileSplatGroup::SplatArray* array, uint32_t* size);
// The files of a streamed group of a row-major grid of unresolved records, by name under
// directory: the group file with an empty grid, then each array's chunk (row by row). False when
// the group cannot be made.
struct slTerrainSplatGroupFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};
bool slTerrainTileSplatGroup_BuildFiles(uint32_t tilesAcross, uint32_t tilesDown, uint32_t tilesPerArrayAcross,
                                        uint32_t tilesPerArrayDown, slSplatData* const* splats, const char* directory,
                                        char letter, std::vector<slTerrainSplatGroupFile>* files);
