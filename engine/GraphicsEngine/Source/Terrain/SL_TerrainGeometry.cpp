/*
 * Builds, loads, saves and draws the terrain's tile meshes, singly and in groups. A tile record
 * comes from a source mesh, a hunk or a group image and keeps its index and vertex data in memory;
 * Resolve makes device buffers from that data, and Draw does nothing until both exist. Records
 * name their buffers by ids into one table shared by the whole process, and saving a tile first
 * releases them. Group functions hand their work to a shared template, set up by a traits type
 * that tells it how to treat a tile.
 */
#include "SL_TerrainGeometry.h"

#include "Clouds/SL_CloudMemory.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_TerrainArrayGroup.h"
#include "SL_TerrainGroupImage.h"
#include "Maths/MA_Matrix.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "SF_Hunk.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// SaveToHunkFile writes this as the content version and LoadFromMemory refuses any other, so a
// change to the record's layout needs a new value here.
constexpr uint32_t slTgeo_HunkTag = 1;

// Device buffers by 32-bit id (0: none), so records keep their layout on 64-bit. The tables live
// as long as the process: they grow in the base pool, never in a level's.
std::vector<void*> s_slTgeoBuffers;
// Ids given back by slTerrainBuffer_Remove, reused last in, first out. Neither table is locked, so
// calls that add or remove must not overlap.
std::vector<uint32_t> s_slTgeoFreeIds;

// Makes pool 0 current for the length of a scope, so that a table growing inside it does not
// allocate from whichever pool the caller had pushed.
class slTgeo_BasePool
{
public:
    slTgeo_BasePool() { mem_PushPool(0); }
    ~slTgeo_BasePool() { mem_PopPool(); }
    slTgeo_BasePool(const slTgeo_BasePool&) = delete;
    slTgeo_BasePool& operator=(const slTgeo_BasePool&) = delete;
};
}  // namespace

uint32_t slTerrainBuffer_Add(void* buffer)
{
    if (buffer == nullptr)
        return 0;
    if (!s_slTgeoFreeIds.empty())
    {
        // Id n names slot n - 1, which keeps 0 free to mean no buffer. If id 3 was removed last,
        // the new buffer goes into slot 2 and is called 3 again.
        const uint32_t id = s_slTgeoFreeIds.back();
        s_slTgeoFreeIds.pop_back();
        s_slTgeoBuffers[id - 1] = buffer;
        return id;
    }
    // Only this path can make the vector grow, so only this path needs the base pool.
    slTgeo_BasePool pool;
    s_slTgeoBuffers.push_back(buffer);
    return uint32_t(s_slTgeoBuffers.size());
}

void* slTerrainBuffer_Get(uint32_t id)
{
    // A removed id still lies within the table, but its slot was set to null, so it answers null
    // until the id is given out again.
    return id != 0 && id <= s_slTgeoBuffers.size() ? s_slTgeoBuffers[id - 1] : nullptr;
}

void slTerrainBuffer_Remove(uint32_t id)
{
    // An id that is 0, out of range or already removed stops here. Without this test a second
    // removal would put the id on the free list twice, and two later buffers would share it.
    if (slTerrainBuffer_Get(id) == nullptr)
        return;
    s_slTgeoBuffers[id - 1] = nullptr;
    slTgeo_BasePool pool;
    s_slTgeoFreeIds.push_back(id);
}

void slTerrainBuffer_MakeBoth(uint32_t* vertexBuffer, uint32_t vertexBytes, const void* vertices, uint32_t* indexBuffer,
                              uint32_t indexCount, bool wide, const void* indices)
{
    // A field that already holds an id is left alone, so calling this again makes no second buffer
    // and loses no first one. The vertex buffer is sized in bytes, the index buffer in indices. If
    // creation returns null, the id stays 0 and a later call tries again.
    if (*vertexBuffer == 0 && vertexBytes != 0)
        *vertexBuffer = slTerrainBuffer_Add(pmVertexBuffer_CreateFromData(int32_t(vertexBytes), vertices));
    if (*indexBuffer == 0 && indexCount != 0)
        *indexBuffer = slTerrainBuffer_Add(
            pmIndexBuffer_CreateFromData(int32_t(indexCount), wide ? pmIndexType_32Bit : pmIndexType_16Bit, indices));
}

void slTerrainBuffer_DestroyBoth(uint32_t* vertexBuffer, uint32_t* indexBuffer)
{
    // The table stores untyped pointers, so the cast is right only while each id stays in the
    // field it was made for.
    if (auto* buffer = static_cast<pmVertexBuffer*>(slTerrainBuffer_Get(*vertexBuffer)))
    {
        // A buffer that is still bound is unbound before it is destroyed, otherwise the current
        // binding would point at a dead object.
        if (pmVertexBuffer_GetStream(0) == buffer)
            pmVertexBuffer_Set(nullptr);
        pmVertexBuffer_Destroy(buffer);
    }
    if (auto* buffer = static_cast<pmIndexBuffer*>(slTerrainBuffer_Get(*indexBuffer)))
    {
        if (pmIndexBuffer_GetCurrent() == buffer)
            pmIndexBuffer_Set(nullptr);
        pmIndexBuffer_Destroy(buffer);
    }
    // The ids leave the table after the destruction, as the pointers were looked up through them.
    // Ids of 0 are ignored, so a pair of which only one was made is handled too.
    slTerrainBuffer_Remove(*vertexBuffer);
    slTerrainBuffer_Remove(*indexBuffer);
    *vertexBuffer = 0;
    *indexBuffer = 0;
}

bool slTerrainImage_Inside(const void* at, uint64_t bytes, const uint8_t* begin, const uint8_t* end, uintptr_t alignment)
{
    // The size is compared with the space left after the pointer, not added to it, so a huge count
    // from a file cannot wrap around. With 100 bytes left, 100 pass and 101 fail. A pointer equal
    // to the end passes only with zero bytes.
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return p != nullptr && p >= begin && p <= end && bytes <= uint64_t(end - p) &&
           reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

uint32_t slTerrainTileGeometry::GetIndex(uint32_t i) const
{
    // Width 0 means 16-bit indices, anything else 32-bit. There is no range check: i must be below
    // m_indexCount and the data must be present.
    const uint8_t* data = m_indexData.Get();
    if (m_indexWidth == 0)
    {
        uint16_t v;
        std::memcpy(&v, data + size_t(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, data + size_t(i) * 4, 4);
    return v;
}

uint8_t* slTerrainImage_Allocate(size_t size)
{
    return static_cast<uint8_t*>(slCloudMemory_Allocate(size));
}

void slTerrainImage_Free(void* block)
{
    if (block == nullptr)
        return;
    // Blocks can come from two allocators, and each must go back to its own. Asking the record
    // memory whether it holds the block decides which, so callers need not remember.
    if (slCloudMemory_Contains(block))
        slCloudMemory_Free(block);
    else
        mem_Free(block);
}

uint8_t* slTerrainFile_ReadAligned(const char* name, size_t* size)
{
    std::vector<uint8_t> bytes;
    // An empty file counts as a failure, like a missing one.
    if (name == nullptr || !slTerrainFileIO_Get()->ReadFile(name, &bytes) || bytes.empty())
        return nullptr;
    uint8_t* block = slTerrainImage_Allocate(bytes.size());
    if (block == nullptr)
        return nullptr;
    // The bytes go through a temporary vector and end up in a block of the record memory. The
    // caller owns that block and releases it with slTerrainImage_Free; size is written only on
    // success.
    std::memcpy(block, bytes.data(), bytes.size());
    *size = bytes.size();
    return block;
}

double slTerrainGeometry_Megabytes(uint64_t bytes)
{
    // 1048576 bytes make one megabyte, and the result never falls below 0.01: 524288 bytes give
    // 0.5, while 0 bytes give 0.01.
    return std::max(double(bytes) / 1048576.0, 0.01);
}

// ---------------------------------------------------------------------------
// Tiles

pmVertexBuffer* slTerrainTileGeometry::GetVertexBuffer() const
{
    return static_cast<pmVertexBuffer*>(slTerrainBuffer_Get(m_vertexBuffer));
}

pmIndexBuffer* slTerrainTileGeometry::GetIndexBuffer() const
{
    return static_cast<pmIndexBuffer*>(slTerrainBuffer_Get(m_indexBuffer));
}

void slTerrainTileGeometry::Resolve()
{
    // The data stays in the record after the upload, so Unresolve followed by Resolve can rebuild
    // the buffers without reading a file.
    slTerrainBuffer_MakeBoth(&m_vertexBuffer, m_vertexDataSize, m_vertexData.Get(), &m_indexBuffer, m_indexCount,
                             m_indexWidth == 1, m_indexData.Get());
}

void slTerrainTileGeometry::Unresolve()
{
    slTerrainBuffer_DestroyBoth(&m_vertexBuffer, &m_indexBuffer);
}

void slTerrainTileGeometry::Free(slTerrainTileGeometry* tile)
{
    if (tile == nullptr)
        return;
    // The device buffers go first, because their ids are stored in the record that is about to be
    // freed.
    tile->Unresolve();
    // Hunk-owned tiles lie behind their 32-byte hunk header; built ones start their block.
    if (tile->m_hunkOwned != 0)
        slCloudMemory_Free(reinterpret_cast<uint8_t*>(tile) - sfHunk_HeaderSize);
    else if (slCloudMemory_Contains(tile))
        slCloudMemory_Free(tile);
    else
        crLog_Error("slTerrainTileGeometry::Free: %p belongs to an image and is freed with it\n",
                    static_cast<void*>(tile));
}

void slTerrainTileGeometry::Draw() const
{
    pmVertexBuffer* vertices = GetVertexBuffer();
    pmIndexBuffer* indices = GetIndexBuffer();
    // A tile that is empty or not resolved is skipped silently, and the buffers bound before the
    // call stay bound.
    if (vertices == nullptr || indices == nullptr || m_vertexDataSize == 0 || m_indexCount == 0)
        return;
    pmVertexBuffer_Set(vertices);
    pmIndexBuffer_Set(indices);
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, m_indexCount, 0, 0, m_largestIndex);
}

bool slTerrainTileGeometry::IsVisible() const
{
    pmViewport* viewport = pmViewportStack_GetTop();
    const pmVisibilityVolume* volume = viewport != nullptr ? pmViewport_GetVisibilityVolume(viewport) : nullptr;
    // With no viewport or no volume there is nothing to test against, so the tile counts as
    // visible.
    if (volume == nullptr)
        return true;
    const maMatrix4x4& model = pmMatrixStack_GetTop();
    maVector3D a, b;
    maMatrix4x4_TransformPoint(&a, model, maVector3D(m_box[0], m_box[1], m_box[2]));
    maMatrix4x4_TransformPoint(&b, model, maVector3D(m_box[3], m_box[4], m_box[5]));
    // The transform can reverse the order of the two corners on an axis, for instance under a
    // negative scale, so the minimum and maximum are taken again for each axis.
    const maAlignedBox box = {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                              {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
    return pmVisibilityVolume_TestBox(volume, box);
}

bool slTerrainTileGeometry::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    // The record's own position is tested first, since the tests after it read the record's
    // fields. The format is limited before GetVertexStride is used as a divisor, and the index
    // count must form whole triangles.
    if (!slTerrainImage_Inside(this, sizeof(*this), begin, end, 4) || m_indexWidth > 1 || m_vertexFormat > 1 ||
        m_indexCount % 3 != 0 || m_vertexDataSize % GetVertexStride() != 0)
        return false;
    const uint32_t indexBytes = m_indexWidth == 1 ? 4u : 2u;
    // The product is made in 64 bits, so a large index count cannot wrap to a small size and slip
    // through. The data must also be aligned to the width of its indices.
    if (m_indexCount != 0 && !slTerrainImage_Inside(m_indexData.Get(), uint64_t(m_indexCount) * indexBytes, begin, end, indexBytes))
        return false;
    if (m_vertexDataSize != 0 && !slTerrainImage_Inside(m_vertexData.Get(), m_vertexDataSize, begin, end, 4))
        return false;
    // With no indices nothing is drawn, so m_largestIndex is left unchecked for such a tile.
    if (m_indexCount == 0)
        return true;
    const uint32_t vertexCount = m_vertexDataSize / GetVertexStride();
    // The largest index must name an existing vertex: 96 bytes at a stride of 24 hold 4 vertices,
    // so 3 is accepted and 4 is refused.
    if (m_largestIndex >= vertexCount)
        return false;
    // m_largestIndex is itself read from the data, and Draw passes it on as the limit of the
    // indices used, so each index is held against it.
    for (uint32_t i = 0; i < m_indexCount; ++i)
        if (GetIndex(i) > m_largestIndex)
            return false;
    return true;
}

slTerrainTileGeometry* slTerrainTileGeometry::LoadFromMemory(const void* hunk, size_t size)
{
    // The hunk is resolved in a block of the record memory, where every record can reach it.
    sfHunkFile header{};
    slTerrainTileGeometry* tile = nullptr;
    // For null or short input the header stays zeroed, so the magic test below fails and the
    // common failure path is taken.
    if (hunk != nullptr && size >= sfHunk_HeaderSize)
        std::memcpy(&header, hunk, sizeof(header));
    if (header.m_magic == sfHunk_Magic && header.m_contentVersion == slTgeo_HunkTag &&
        header.m_imageSize >= sizeof(slTerrainTileGeometry) && header.m_alignment <= 16)
    {
        uint8_t* block = static_cast<uint8_t*>(slCloudMemory_Allocate(size));
        if (block != nullptr)
        {
            std::memcpy(block, hunk, size);
            uint8_t* image = sfHunk::LoadInPlace(block, size, nullptr);
            tile = reinterpret_cast<slTerrainTileGeometry*>(image);
            // The image must start right behind the hunk header, because Free steps back by
            // exactly that distance to find the block. This test comes first, so a null or
            // displaced image is never read through tile.
            if (image != block + sfHunk_HeaderSize || !tile->CheckInImage(image, image + header.m_imageSize))
            {
                slCloudMemory_Free(block);
                tile = nullptr;
            }
        }
    }
    if (tile == nullptr)
    {
        crLog_Info("Unable to load from memory slTerrainTileGeometry.\n");
        return nullptr;
    }
    // From here on Free treats the tile as lying behind a hunk header.
    tile->m_hunkOwned = 1;
    // Ids stored in a file mean nothing in this process. They are cleared before Resolve, which
    // would take any other value for an existing buffer and make none.
    tile->m_indexBuffer = tile->m_vertexBuffer = 0;
    tile->Resolve();
    return tile;
}

slTerrainTileGeometry* slTerrainTileGeometry::LoadFromFile(const char* path)
{
    std::vector<uint8_t> bytes;
    slTerrainTileGeometry* tile = nullptr;
    // LoadFromMemory copies the hunk into a block of its own, so the vector can go when this
    // function returns.
    if (path != nullptr && slTerrainFileIO_Get()->ReadFile(path, &bytes))
        tile = LoadFromMemory(bytes.data(), bytes.size());
    if (tile == nullptr)
        crLog_Info("Unable to load slTerrainTileGeometry '%s'.\n", path != nullptr ? path : "");
    return tile;
}

bool slTerrainTileGeometry::SaveToHunkFile(slTerrainTileGeometry* tile, const char* path, bool byteSwap)
{
    if (tile == nullptr || path == nullptr)
        return false;
    // Saving drops the tile's device buffers, so that no live id is written. They are not made
    // again here: the caller must call Resolve before drawing the tile again.
    tile->Unresolve();
    sfHunk hunk;
    hunk.PushAlignment(4);
    hunk.SetByteOrderMode(byteSwap ? 1u : 0u);
    const void* key = hunk.RegisterBlock(tile, sizeof(*tile));
    // Fields are registered one by one so that their bytes can be swapped. The buffer ids and
    // m_hunkOwned are left out, because LoadFromMemory overwrites them.
    for (uint32_t* field : {&tile->m_kind, &tile->m_indexWidth, &tile->m_indexCount, &tile->m_largestIndex,
                            &tile->m_vertexDataSize, &tile->m_vertexFormat})
        hunk.RegisterEndianSwap(4, field, 1, key);
    hunk.RegisterEndianSwap(4, tile->m_box, 6, key);
    hunk.RegisterEndianSwap(4, tile->m_extraBounds, 4, key);
    const uint32_t indexBytes = tile->m_indexWidth == 1 ? 4u : 2u;
    // Empty data gets neither a block nor a pointer entry.
    if (tile->m_indexCount != 0 && !tile->m_indexData.IsNull())
    {
        const void* dataKey = hunk.RegisterBlock(tile->m_indexData.Get(), tile->m_indexCount * indexBytes);
        hunk.RegisterPointer(&tile->m_indexData, tile->m_indexData.Get(), key);
        // The swap unit follows the index width, as swapping 16-bit indices in groups of four
        // bytes would also exchange neighbours.
        hunk.RegisterEndianSwap(indexBytes, tile->m_indexData.Get(), tile->m_indexCount, dataKey);
    }
    if (tile->m_vertexDataSize != 0 && !tile->m_vertexData.IsNull())
    {
        const void* dataKey = hunk.RegisterBlock(tile->m_vertexData.Get(), tile->m_vertexDataSize);
        hunk.RegisterPointer(&tile->m_vertexData, tile->m_vertexData.Get(), key);
        // Vertex data is swapped as plain 32-bit words, whatever the vertex format, hence the
        // division by 4.
        hunk.RegisterEndianSwap(4, tile->m_vertexData.Get(), tile->m_vertexDataSize / 4, dataKey);
    }
    hunk.PopAlignment();
    uint32_t size = 0;
    uint8_t* file = hunk.SaveToMemory(&size, slTgeo_HunkTag);
    const bool written = file != nullptr && slTerrainFile_WriteAtomically(path, file, size);
    // The saved copy is released whether or not the write succeeded.
    mem_Free(file);
    return written;
}

namespace
{
// The vertex the two edges share: e's first when f has it, else e's second when f has it.
int64_t slTgeo_SharedVertex(const slTerrainSourceMesh& mesh, uint32_t e, uint32_t f)
{
    // Each edge is a pair of vertex numbers. The caller must have checked e and f against the edge
    // count. The 64-bit result keeps -1 distinct from every 32-bit vertex number.
    const uint32_t e0 = mesh.edges[size_t(e) * 2], e1 = mesh.edges[size_t(e) * 2 + 1];
    const uint32_t f0 = mesh.edges[size_t(f) * 2], f1 = mesh.edges[size_t(f) * 2 + 1];
    if (e0 == f0 || e0 == f1)
        return e0;
    if (e1 == f0 || e1 == f1)
        return e1;
    return -1;
}

// Makes the record, its indices and its vertices in a single block, so one free releases them all.
// No device buffers are made: the caller has to call Resolve before the tile can be drawn. Null
// means a bad triangle or no memory.
slTerrainTileGeometry* slTgeo_Build(const slTerrainSourceMesh& mesh, uint32_t format)
{
    // Source vertices of the 44-byte format keep their size; those of the other format take 60
    // bytes, of which only the first 24 are stored.
    const uint32_t sourceStride = format == slTerrainVertexFormat_44 ? 44u : 60u;
    const uint32_t stride = format == slTerrainVertexFormat_44 ? 44u : 24u;
    // The divisions round down, so a partial vertex or a lone edge entry at the end is ignored.
    const size_t vertexCount = mesh.vertices.size() / sourceStride;
    const size_t edgeCount = mesh.edges.size() / 2;
    std::vector<uint32_t> indices;
    indices.reserve(mesh.triangles.size() * 3);
    uint32_t largest = 0;
    for (const slTerrainSourceTriangle& triangle : mesh.triangles)
    {
        const uint32_t* e = triangle.edges;
        // The edge numbers are checked before slTgeo_SharedVertex uses them to index the edge
        // list.
        if (e[0] >= edgeCount || e[1] >= edgeCount || e[2] >= edgeCount)
        {
            crLog_Error("slTerrainTileGeometry: a triangle names an edge past the %zu edges\n", edgeCount);
            return nullptr;
        }
        // The order of the three pairs fixes the winding. Edges (0,1), (1,2) and (2,0) meet at 0,
        // then 1, then 2, so the triangle becomes 0, 1, 2.
        for (int64_t corner : {slTgeo_SharedVertex(mesh, e[0], e[2]), slTgeo_SharedVertex(mesh, e[1], e[0]),
                               slTgeo_SharedVertex(mesh, e[1], e[2])})
        {
            // A corner the edges do not share, or past the vertices, would draw outside the buffer.
            if (corner < 0 || size_t(corner) >= vertexCount)
            {
                crLog_Error("slTerrainTileGeometry: a triangle's edges do not meet at a vertex of the mesh\n");
                return nullptr;
            }
            indices.push_back(uint32_t(corner));
            largest = std::max(largest, uint32_t(corner));
        }
    }
    const uint32_t width = indices.empty() ? 0u : slTerrainTileGeometry_IndexWidthFor(largest);
    const size_t indexBytes = indices.size() * (width == 1 ? 4u : 2u);
    const size_t vertexBytes = indices.empty() ? 0 : vertexCount * stride;
    // The vertex data starts at the next multiple of 4 after the indices. Three 16-bit indices
    // take 6 bytes, so 2 bytes of padding follow them; 32-bit indices need none.
    const size_t indexOffset = sizeof(slTerrainTileGeometry), vertexOffset = (indexOffset + indexBytes + 3) & ~size_t(3);
    uint8_t* block = static_cast<uint8_t*>(slCloudMemory_Allocate(vertexOffset + vertexBytes));
    if (block == nullptr)
        return nullptr;
    slTerrainTileGeometry* tile = reinterpret_cast<slTerrainTileGeometry*>(block);
    tile->m_kind = 1;
    tile->m_vertexFormat = format;
    // A mesh without triangles gives a record with no index or vertex data, even when the mesh has
    // vertices.
    if (indices.empty())
        return tile;
    tile->m_indexWidth = width;
    tile->m_indexCount = uint32_t(indices.size());
    tile->m_largestIndex = largest;
    uint8_t* indexData = block + indexOffset;
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (width == 1)
            std::memcpy(indexData + i * 4, &indices[i], 4);
        else
        {
            // The width was chosen from the largest index of the mesh, so one choice covers every
            // index narrowed here.
            const uint16_t narrow = uint16_t(indices[i]);
            std::memcpy(indexData + i * 2, &narrow, 2);
        }
    }
    uint8_t* vertexData = block + vertexOffset;
    for (size_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* source = mesh.vertices.data() + v * sourceStride;
        uint8_t* target = vertexData + v * stride;
        if (format == slTerrainVertexFormat_44)
        {
            std::memcpy(target, source, 36);
            int32_t layer;
            std::memcpy(&layer, source + 36, 4);
            // The integer at byte 36 is stored as a float half a unit higher, so layer 3 becomes
            // 3.5. The 36 bytes before it and the 4 after it are copied as they are.
            const float value = float(layer) + 0.5f;
            std::memcpy(target + 36, &value, 4);
            std::memcpy(target + 40, source + 40, 4);
        }
        else
            std::memcpy(target, source, 24);
    }
    tile->m_indexData.Set(indexData);
    tile->m_vertexData.Set(vertexData);
    tile->m_vertexDataSize = uint32_t(vertexBytes);
    return tile;
}
}  // namespace

slTerrainTileGeometry* slTerrainTileGeometry::BuildFromMesh24(const slTerrainSourceMesh& mesh)
{
    return slTgeo_Build(mesh, slTerrainVertexFormat_24);
}

slTerrainTileGeometry* slTerrainTileGeometry::BuildFromMesh44(const slTerrainSourceMesh& mesh)
{
    return slTgeo_Build(mesh, slTerrainVertexFormat_44);
}

// ---------------------------------------------------------------------------
// Names

std::string slTerrainGeometry_GroupFileName(const char* prefix, uint32_t lod)
{
    char name[48];
    // The number is padded to at least two digits: prefix "a/" and lod 2 give "a/TGG_02.tgg.w32".
    std::snprintf(name, sizeof(name), "TGG_%02u.tgg%s", lod, ".w32");
    return std::string(prefix != nullptr ? prefix : "") + name;
}

std::string slTerrainGeometry_ArrayChunkName(const char* prefix, uint32_t lod, uint32_t column, uint32_t row)
{
    char name[64];
    // Column and row are those of an array key, not of a tile. Lod 1, column 3, row 12 gives
    // "TGG_01_0003_0012.w32.chunk".
    std::snprintf(name, sizeof(name), "TGG_%02u_%04u_%04u%s.chunk", lod, column, row, ".w32");
    return std::string(prefix != nullptr ? prefix : "") + name;
}

std::string slTerrainGeometry_TileFileName(const char* prefix, uint32_t lod, uint32_t column, uint32_t row)
{
    char name[64];
    // Unlike the group and chunk names, this one carries no platform suffix: lod 1, column 3, row
    // 12 gives "Tile_01_0003_0012.tgfl".
    std::snprintf(name, sizeof(name), "Tile_%02u_%04u_%04u.tgfl", lod, column, row);
    return std::string(prefix != nullptr ? prefix : "") + name;
}

// ---------------------------------------------------------------------------
// Groups

namespace
{
// Tells the shared group template which types to work on, how to see whether a tile holds device
// buffers, and which words to use in its messages.
struct slTgeo_GroupTraits
    : slTerrainArrayGroupTypes<slTerrainTileGeometryGroup, slTerrainTileGeometryGroup::GeometryArray,
                               slTerrainTileGeometry, &slTerrainTileGeometryGroup::GeometryArray::m_tiles>
{
    // One buffer is enough to count, since either of the two can exist without the other.
    static bool HasBuffers(const Record& tile) { return tile.m_indexBuffer != 0 || tile.m_vertexBuffer != 0; }
    // Only forgets the ids and destroys nothing. For a tile whose buffers are live, Unresolve is
    // the call that releases them.
    static void ClearBuffers(Record& tile) { tile.m_indexBuffer = tile.m_vertexBuffer = 0; }
    static constexpr uint32_t CreatedReserved = 0;
    static constexpr const char* GroupName = "slTerrainTileGeometryGroup";
    static constexpr const char* ArrayName = "GeometryArray";
    static constexpr const char* Kind = "Geometry";
    static constexpr const char* kind = "geometry";
    static constexpr bool ReportKeyOutside = true;
};
using slTgeo_Group = slTerrainArrayGroup<slTgeo_GroupTraits>;
}  // namespace

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::Create(uint32_t tilesAcross, uint32_t tilesDown,
                                                               uint32_t tilesPerArrayAcross, uint32_t tilesPerArrayDown,
                                                               slTerrainTileGeometry* const* tiles)
{
    return slTgeo_Group::Create(tilesAcross, tilesDown, tilesPerArrayAcross, tilesPerArrayDown, tiles);
}

bool slTerrainTileGeometryGroup::CheckArrayInImage(const GeometryArray* array, const uint8_t* begin,
                                                   const uint8_t* end) const
{
    return slTgeo_Group::CheckArrayInImage(*this, array, begin, end);
}

bool slTerrainTileGeometryGroup::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    return slTgeo_Group::CheckInImage(*this, begin, end);
}

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::LoadFromImage(void* image, size_t size)
{
    return slTgeo_Group::LoadFromImage(image, size);
}

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::Load(const char* prefix, uint32_t lod)
{
    return slTgeo_Group::Load(slTerrainGeometry_GroupFileName(prefix, lod));
}

void slTerrainTileGeometryGroup::Free(slTerrainTileGeometryGroup* group)
{
    slTgeo_Group::Free(group, true);
}

slTerrainTileGeometryGroup::GeometryArray* slTerrainTileGeometryGroup::GetArray(const slTerrainArrayKey& key) const
{
    return slTgeo_Group::GetArray(*this, key);
}

slTerrainTileGeometry* slTerrainTileGeometryGroup::GetTile(uint32_t column, uint32_t row) const
{
    return slTgeo_Group::GetTile(*this, column, row);
}

bool slTerrainTileGeometryGroup::IsGeometryArrayForTileLoaded(const slTerrainArrayKey& key) const
{
    return GetArray(key) != nullptr;
}

uint32_t slTerrainTileGeometryGroup::BeginStreamingGeometryArrayForTile(const char* prefix, uint32_t lod,
                                                                        const slTerrainArrayKey& key, void* buffer,
                                                                        uint32_t bufferSize)
{
    // The key serves both as the array's address in the group and as the numbers in the chunk's
    // file name, so the two cannot drift apart.
    return slTgeo_Group::BeginStreaming(*this, slTerrainGeometry_ArrayChunkName(prefix, lod, key.column, key.row),
                                        key, buffer, bufferSize);
}

bool slTerrainTileGeometryGroup::EndStreamingGeometryArrayForTile(const slTerrainArrayKey& key, void* buffer,
                                                                  uint32_t bufferSize)
{
    return slTgeo_Group::EndStreaming(*this, key, buffer, bufferSize);
}

slTerrainTileGeometryGroup::GeometryArray* slTerrainTileGeometryGroup::DetachGeometryArrayForTile(
    const slTerrainArrayKey& key)
{
    return slTgeo_Group::Detach(*this, key);
}

void slTerrainTileGeometryGroup::ReleaseGeometryArray(GeometryArray* array)
{
    slTgeo_Group::Release(array);
}

void slTerrainTileGeometryGroup::ResolveAll()
{
    slTgeo_Group::ResolveAll(*this);
}

void slTerrainTileGeometryGroup::UnresolveAll()
{
    slTgeo_Group::UnresolveAll(*this);
}

bool slTerrainTileGeometryGroup::ValidateStreamingBudget(const char* prefix, uint32_t lod, uint32_t budget,
                                                         slTerrainReporter info, slTerrainReporter error) const
{
    char label[32];
    std::snprintf(label, sizeof(label), "Geometry Lod(%i)", int(lod));
    return slTgeo_Group::ValidateStreamingBudget(
        *this, label,
        [&](uint32_t column, uint32_t row) { return slTerrainGeometry_ArrayChunkName(prefix, lod, column, row); },
        budget, info, error);
}

// ---------------------------------------------------------------------------
// Images

namespace
{
// Describes one tile to the image builder. The tile should be unresolved first: a live buffer id
// is only logged as an error, and the serialising goes on.
void slTgeo_SerialiseTile(crInPlaceDataBuilder& b, slTerrainTileGeometry& tile)
{
    if (tile.m_indexBuffer != 0)
        crLog_Error("slTerrainTileGeometry serialiser for crInPlaceDataBuilder has detected object.m_indexBuffer "
                    "isn't NULL. Ensure the geometry is Unresolved.");
    if (tile.m_vertexBuffer != 0)
        crLog_Error("slTerrainTileGeometry serialiser for crInPlaceDataBuilder has detected object.m_vertexBuffer "
                    "isn't NULL. Ensure the geometry is Unresolved.");
    // One call covers four consecutive 32-bit fields starting at m_kind, so moving or inserting a
    // field there changes what is written.
    b.AddMembers32(&tile.m_kind, 4);
    // Indices are registered at their own width, 16-bit ones singly and 32-bit ones in one run.
    if (tile.m_indexWidth == 0)
        b.SerialisePointer(
            &tile.m_indexData, tile.m_indexData.Get(), tile.m_indexCount, 2,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                for (uint32_t i = 0; i < count; ++i)
                    inner.AddMember16(static_cast<uint8_t*>(elements) + size_t(i) * 2);
            },
            nullptr);
    else
        b.SerialisePointer(
            &tile.m_indexData, tile.m_indexData.Get(), tile.m_indexCount, 4,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                inner.AddMembers32(elements, count);
            },
            nullptr);
    // The count is in 32-bit words, not bytes: 96 bytes of vertex data are registered as 24
    // elements.
    b.SerialisePointer(
        &tile.m_vertexData, tile.m_vertexData.Get(), tile.m_vertexDataSize / 4, 4,
        [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
            inner.AddMembers32(elements, count);
        },
        nullptr);
    b.AddMember32(&tile.m_vertexDataSize);
    b.AddMember32(&tile.m_vertexFormat);
    b.AddMembers32(tile.m_box, 6);
    b.AddMembers32(tile.m_extraBounds, 4);
    b.AddMember32(&tile.m_hunkOwned);
}
}  // namespace

uint8_t* slTerrainGeometry_BuildGroupImage(slTerrainTileGeometryGroup* group, bool withArrays, uint32_t* size)
{
    // The same array serialiser serves here and in slTerrainGeometry_BuildArrayImage, so a change
    // to it affects arrays inside a group image and those in separate chunks alike.
    return slTerrainGroup_BuildImage<slTerrainTileGeometryGroup, slTerrainTileGeometryGroup::GeometryArray,
                                     slTerrainGroup_SerialiseArray<slTgeo_GroupTraits, slTgeo_SerialiseTile>>(
        group, withArrays, size);
}

uint8_t* slTerrainGeometry_BuildArrayImage(slTerrainTileGeometryGroup::GeometryArray* array, uint32_t* size)
{
    return slTerrainGroup_BuildArrayImage<slTerrainTileGeometryGroup::GeometryArray,
                                          slTerrainGroup_SerialiseArray<slTgeo_GroupTraits, slTgeo_SerialiseTile>>(
        array, size);
}

// ---------------------------------------------------------------------------
// A group with all its arrays

bool slTerrainTileGeometryGroupInMemory::Load(const char* groupPrefix, const char* chunkPrefix, uint32_t lod)
{
    m_group = slTerrainTileGeometryGroup::Load(groupPrefix, lod);
    if (m_group == nullptr)
        return false;
    // A group that is not streamed needs no chunk files, so loading ends here.
    if (!m_group->IsStreamed())
        return true;
    for (uint32_t row = 0; row < m_group->m_tilesDown; ++row)
        for (uint32_t column = 0; column < m_group->m_tilesAcross; ++column)
        {
            const slTerrainArrayKey key = m_group->KeyOfTile(column, row);
            // The loop runs over tiles, and tiles of one array lead to the same array. Once the
            // first has brought it in, the others are skipped here: with 4 by 4 tiles per array,
            // one read serves 16 tiles.
            if (m_group->IsGeometryArrayForTileLoaded(key))
                continue;
            const std::string name =
                "chunks/" + slTerrainGeometry_ArrayChunkName(chunkPrefix, lod, key.column, key.row);
            size_t size = 0;
            uint8_t* buffer = slTerrainFile_ReadAligned(name.c_str(), &size);
            // A chunk that cannot be read leaves its array unloaded, and Load still returns true,
            // so a true result does not promise that every tile is present.
            if (buffer == nullptr)
                continue;
            // The buffer is noted before it is handed to the group, whose answer is not looked at.
            // The destructor therefore frees it even if the group refuses the array.
            m_buffers.push_back(buffer);
            m_group->EndStreamingGeometryArrayForTile(key, buffer, uint32_t(size));
        }
    return true;
}

slTerrainTileGeometryGroupInMemory::~slTerrainTileGeometryGroupInMemory()
{
    // The order matters: arrays are detached and released while the buffers they were loaded into
    // still exist, then the group goes, and the buffers come last. Freeing a buffer earlier would
    // leave the release working on freed memory.
    if (m_group != nullptr)
    {
        for (uint32_t row = 0; row < m_group->m_tilesDown; ++row)
            for (uint32_t column = 0; column < m_group->m_tilesAcross; ++column)
                slTerrainTileGeometryGroup::ReleaseGeometryArray(
                    m_group->DetachGeometryArrayForTile(m_group->KeyOfTile(column, row)));
        slTerrainTileGeometryGroup::Free(m_group);
    }
    for (uint8_t* buffer : m_buffers)
        slTerrainImage_Free(buffer);
}
