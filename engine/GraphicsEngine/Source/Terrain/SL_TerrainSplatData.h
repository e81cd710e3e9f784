#pragma once
// Splat data and splat groups: one tile's splats (textured, coloured quads in the tile's 0..1 space,
// as an indexed triangle list) and a channel's splat data of every tile, grouped in blocks of
// blockW x blockH tiles like the geometry groups.
//
// Files (little-endian):
// - a tile's splat data, "<dir>Tile_XXXX_YYYY_<c>.tsd": a memory hunk whose root is the 40-byte
//   record {vertex type (1: 24-byte vertices, 2: 16-byte packed), index size (0: 16-bit, 1: 32-bit),
//   index count, largest index, index data, vertex data, vertex bytes, 0, 0, 0};
// - a group, "<dir>TSG_<c>.tsg.w32": "TSG1", tiles along x and y, blockW, blockH, then each block
//   chunk's size (blocksX x blocksY, row by row);
// - a block chunk, "<dir>TSG_XXXX_YYYY_<c>.w32.chunk": "TSA1", 16-bit tiles along x and y, each tile's
//   byte count (0: no splats), then each tile's hunk starting on a 16-byte boundary.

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
    // The record is resolved (device buffers made).
    static slSplatData* Load(const char* fileName);
    static slSplatData* LoadFromMemory(const void* buffer, size_t size);
    // A record of packed vertices from full ones (unresolved).
    static slSplatData* Create(const std::vector<slSplatVertex>& vertices, const std::vector<uint32_t>& indices);
    static void Destroy(slSplatData* data);
    // A record of packed vertices as they are (unresolved).
    static slSplatData* CreatePacked(const std::vector<slSplatPackedVertex>& vertices, const std::vector<uint32_t>& indices);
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
    const pmVertexDecl* GetVertexDecl() const;
    uint32_t GetVertexStride() const { return vertexType == 1 ? 24u : 16u; }
    uint32_t GetVertexCount() const { return vertexBytes / GetVertexStride(); }
    bool CanDraw() const { return vertexBuffer != nullptr && indexBuffer != nullptr && vertexBytes != 0 && indexCount != 0; }

    uint32_t vertexType = 2;
    uint32_t indexSize = 0;
    uint32_t indexCount = 0;
    uint32_t largestIndex = 0;
    const uint8_t* indexData = nullptr;
    const uint8_t* vertexData = nullptr;
    uint32_t vertexBytes = 0;
    pmIndexBuffer* indexBuffer = nullptr;
    pmVertexBuffer* vertexBuffer = nullptr;
    uint32_t fromImage = 0;

private:
    slSplatData() = default;
    ~slSplatData();
    uint8_t* m_image = nullptr;  // the loaded hunk, or the two arrays of a created record
    std::vector<uint8_t> m_arrays;
};

// The splat data of one block.
struct slTerrainTileSplatArray
{
    uint16_t tilesX = 0, tilesY = 0;
    std::vector<slSplatData*> tiles;  // tilesX x tilesY, null where a tile has no splats
};
void slTerrainTileSplatArray_Free(slTerrainTileSplatArray* array);

// Block coordinates of a streaming slot.
struct slTerrainSplatKey
{
    uint32_t blockX;
    uint32_t blockY;
};

class slTerrainTileSplatGroup
{
public:
    // "<directory>TSG_<c>.tsg.w32"; null (a rate-limited warning) when unreadable or malformed.
    static slTerrainTileSplatGroup* Load(const char* directory, char letter);
    static slTerrainTileSplatGroup* CreateFromMemory(const uint8_t* data, size_t size);
    // A group resolved from an image (a block of slTerrainImage_Allocate) that stays the caller's
    // unless Free is told to free it; null for a null or malformed image.
    static slTerrainTileSplatGroup* LoadFromImage(uint8_t* image, size_t size);
    // Frees every loaded block (their splats unresolved) and the group; the image it was resolved
    // from only with freeImage (true for a group of Load, false for one of a caller's image).
    static void Free(slTerrainTileSplatGroup* group, bool freeImage = true);
    void ResolveAll();
    void UnresolveAll();
    const uint8_t* GetImage() const { return m_image; }

    slSplatData* GetTile(uint32_t x, uint32_t y) const;
    bool IsSplatArrayForTileLoaded(const slTerrainSplatKey& key) const;
    // Starts the read of a block's chunk into buffer: the request id, 0 when the chunk is missing
    // (silently), larger than the buffer (rate-limited warning) or already loaded (fatal message).
    uint32_t BeginStreamingSplatArrayForTile(const char* directory, char letter, const slTerrainSplatKey& key,
                                             void* buffer, uint32_t bufferSize);
    // Enters the block read into buffer; false (a rate-limited warning) when it does not parse.
    bool EndStreamingSplatArrayForTile(const slTerrainSplatKey& key, const void* buffer, uint32_t bufferSize);
    // Takes the block out of the table and hands it over (null when none was loaded).
    slTerrainTileSplatArray* DetachSplatArrayForTile(const slTerrainSplatKey& key);
    static void ReleaseSplatArray(slTerrainTileSplatArray* array) { slTerrainTileSplatArray_Free(array); }
    // True when every block fits the budget; reports missing and oversized chunks.
    bool ValidateStreamingBudget(void (*info)(const char*), void (*error)(const char*), const char* directory,
                                 char letter, uint32_t budget) const;

    uint32_t tilesX = 0, tilesY = 0;
    uint32_t blockW = 0, blockH = 0;
    uint32_t blocksX = 0, blocksY = 0;
    std::vector<slTerrainTileSplatArray*> blocks;  // blocksX x blocksY, row by row
    std::vector<uint32_t> blockBytes;

private:
    slTerrainTileSplatGroup() = default;
    ~slTerrainTileSplatGroup();
    void ForEachLoadedTile(void (slSplatData::*operation)());
    uint8_t* m_image = nullptr;
    bool ValidKey(const slTerrainSplatKey& key) const { return key.blockX < blocksX && key.blockY < blocksY; }
    size_t BlockIndex(const slTerrainSplatKey& key) const { return size_t(key.blockY) * blocksX + key.blockX; }
};

// Names of the files.
std::string slSplatData_TileFileName(const char* directory, uint32_t tileX, uint32_t tileY, char letter);
std::string slTerrainTileSplatGroup_FileName(const char* directory, char letter);
std::string slTerrainTileSplatGroup_ChunkName(const char* directory, uint32_t blockX, uint32_t blockY, char letter);
// The tool's writers: a group header, and a block chunk from each tile's hunk bytes (empty: none).
void slTerrainTileSplatGroup_WriteGroup(uint32_t tilesX, uint32_t tilesY, uint32_t blockW, uint32_t blockH,
                                        const std::vector<uint32_t>& blockBytes, std::vector<uint8_t>* out);
void slTerrainTileSplatGroup_WriteArray(uint32_t tilesX, uint32_t tilesY, const std::vector<std::vector<uint8_t>>& tiles,
                                        std::vector<uint8_t>* out);
