#include "SL_TerrainGeometry.h"

#include "Clouds/SL_CloudMemory.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_TerrainGroupImage.h"
#include "Maths/MA_Matrix.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "SF_Hunk.h"
#include "SL_TerrainCollision.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t slTgeo_HunkTag = 1;

// Device buffers by 32-bit id (0: none), so records keep their layout on 64-bit.
std::vector<void*> s_slTgeoBuffers;
std::vector<uint32_t> s_slTgeoFreeIds;
}  // namespace

uint32_t slTerrainBuffer_Add(void* buffer)
{
    if (buffer == nullptr)
        return 0;
    if (!s_slTgeoFreeIds.empty())
    {
        const uint32_t id = s_slTgeoFreeIds.back();
        s_slTgeoFreeIds.pop_back();
        s_slTgeoBuffers[id - 1] = buffer;
        return id;
    }
    s_slTgeoBuffers.push_back(buffer);
    return uint32_t(s_slTgeoBuffers.size());
}

void* slTerrainBuffer_Get(uint32_t id)
{
    return id != 0 && id <= s_slTgeoBuffers.size() ? s_slTgeoBuffers[id - 1] : nullptr;
}

void slTerrainBuffer_Remove(uint32_t id)
{
    if (slTerrainBuffer_Get(id) == nullptr)
        return;
    s_slTgeoBuffers[id - 1] = nullptr;
    s_slTgeoFreeIds.push_back(id);
}

bool slTerrainImage_Inside(const void* at, uint64_t bytes, const uint8_t* begin, const uint8_t* end, uintptr_t alignment)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return p != nullptr && p >= begin && p <= end && bytes <= uint64_t(end - p) &&
           reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

namespace
{
uint32_t slTgeo_IndexAt(const slTerrainTileGeometry& tile, uint32_t i)
{
    const uint8_t* data = tile.m_indexData.Get();
    if (tile.m_indexWidth == 0)
    {
        uint16_t v;
        std::memcpy(&v, data + size_t(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, data + size_t(i) * 4, 4);
    return v;
}

// The records of every tile of an array reached once each, in slot order.
template <typename F>
void slTgeo_ForEachTile(slTerrainTileGeometryGroup::GeometryArray* array, F&& function)
{
    if (array == nullptr || array->m_tiles.IsNull())
        return;
    const uint32_t count = uint32_t(array->m_tilesAcross) * array->m_tilesDown;
    for (uint32_t i = 0; i < count; ++i)
        if (slTerrainTileGeometry* tile = array->m_tiles[i].Get())
            function(tile);
}

// Tiles of a file come Unresolved; ids left in one mean nothing here.
void slTgeo_ResolveArrayFromImage(slTerrainTileGeometryGroup::GeometryArray* array)
{
    slTgeo_ForEachTile(array, [](slTerrainTileGeometry* tile) { tile->m_indexBuffer = tile->m_vertexBuffer = 0; });
    slTgeo_ForEachTile(array, [](slTerrainTileGeometry* tile) { tile->Resolve(); });
}

void slTgeo_UnresolveArray(slTerrainTileGeometryGroup::GeometryArray* array)
{
    slTgeo_ForEachTile(array, [](slTerrainTileGeometry* tile) { tile->Unresolve(); });
}

// Resolves an in-place image lying in a block of this program.
template <typename T>
T* slTgeo_ResolveImage(void* image, size_t size)
{
    return static_cast<T*>(slTerrainImage_Resolve(image, size));
}
}  // namespace

uint8_t* slTerrainImage_Allocate(size_t size)
{
    return static_cast<uint8_t*>(slCloudMemory_Allocate(size));
}

void slTerrainImage_Free(void* block)
{
    if (block == nullptr)
        return;
    if (slCloudMemory_Contains(block))
        slCloudMemory_Free(block);
    else
        mem_Free(block);
}

uint8_t* slTerrainFile_ReadAligned(const char* name, size_t* size)
{
    std::vector<uint8_t> bytes;
    if (name == nullptr || !slTerrainFileIO_Get()->ReadFile(name, &bytes) || bytes.empty())
        return nullptr;
    uint8_t* block = slTerrainImage_Allocate(bytes.size());
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    *size = bytes.size();
    return block;
}

double slTerrainGeometry_Megabytes(uint64_t bytes)
{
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
    if (m_vertexBuffer == 0 && m_vertexDataSize != 0)
        m_vertexBuffer = slTerrainBuffer_Add(pmVertexBuffer_CreateFromData(int32_t(m_vertexDataSize), m_vertexData.Get()));
    if (m_indexBuffer == 0 && m_indexCount != 0)
        m_indexBuffer = slTerrainBuffer_Add(pmIndexBuffer_CreateFromData(
            int32_t(m_indexCount), m_indexWidth == 1 ? pmIndexType_32Bit : pmIndexType_16Bit, m_indexData.Get()));
}

void slTerrainTileGeometry::Unresolve()
{
    if (pmVertexBuffer* buffer = GetVertexBuffer())
    {
        if (pmVertexBuffer_GetStream(0) == buffer)
            pmVertexBuffer_Set(nullptr);
        pmVertexBuffer_Destroy(buffer);
    }
    if (pmIndexBuffer* buffer = GetIndexBuffer())
    {
        if (pmIndexBuffer_GetCurrent() == buffer)
            pmIndexBuffer_Set(nullptr);
        pmIndexBuffer_Destroy(buffer);
    }
    slTerrainBuffer_Remove(m_vertexBuffer);
    slTerrainBuffer_Remove(m_indexBuffer);
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
}

void slTerrainTileGeometry::Free(slTerrainTileGeometry* tile)
{
    if (tile == nullptr)
        return;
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
    if (volume == nullptr)
        return true;
    const maMatrix4x4& model = pmMatrixStack_GetTop();
    maVector3D a, b;
    maMatrix4x4_TransformPoint(&a, model, maVector3D(m_box[0], m_box[1], m_box[2]));
    maMatrix4x4_TransformPoint(&b, model, maVector3D(m_box[3], m_box[4], m_box[5]));
    const maAlignedBox box = {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                              {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
    return pmVisibilityVolume_TestBox(volume, box);
}

bool slTerrainTileGeometry::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    if (!slTerrainImage_Inside(this, sizeof(*this), begin, end, 4) || m_indexWidth > 1 || m_vertexFormat > 1 ||
        m_indexCount % 3 != 0 || m_vertexDataSize % GetVertexStride() != 0)
        return false;
    const uint32_t indexBytes = m_indexWidth == 1 ? 4u : 2u;
    if (m_indexCount != 0 && !slTerrainImage_Inside(m_indexData.Get(), uint64_t(m_indexCount) * indexBytes, begin, end, indexBytes))
        return false;
    if (m_vertexDataSize != 0 && !slTerrainImage_Inside(m_vertexData.Get(), m_vertexDataSize, begin, end, 4))
        return false;
    if (m_indexCount == 0)
        return true;
    const uint32_t vertexCount = m_vertexDataSize / GetVertexStride();
    if (m_largestIndex >= vertexCount)
        return false;
    for (uint32_t i = 0; i < m_indexCount; ++i)
        if (slTgeo_IndexAt(*this, i) > m_largestIndex)
            return false;
    return true;
}

slTerrainTileGeometry* slTerrainTileGeometry::LoadFromMemory(const void* hunk, size_t size)
{
    // The hunk is resolved in a block of the record memory, where every record can reach it.
    sfHunkFile header{};
    slTerrainTileGeometry* tile = nullptr;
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
    tile->m_hunkOwned = 1;
    tile->m_indexBuffer = tile->m_vertexBuffer = 0;
    tile->Resolve();
    return tile;
}

slTerrainTileGeometry* slTerrainTileGeometry::LoadFromFile(const char* path)
{
    std::vector<uint8_t> bytes;
    slTerrainTileGeometry* tile = nullptr;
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
    tile->Unresolve();
    sfHunk hunk;
    hunk.PushAlignment(4);
    hunk.SetByteOrderMode(byteSwap ? 1u : 0u);
    const void* key = hunk.RegisterBlock(tile, sizeof(*tile));
    for (uint32_t* field : {&tile->m_kind, &tile->m_indexWidth, &tile->m_indexCount, &tile->m_largestIndex,
                            &tile->m_vertexDataSize, &tile->m_vertexFormat})
        hunk.RegisterEndianSwap(4, field, 1, key);
    hunk.RegisterEndianSwap(4, tile->m_box, 6, key);
    hunk.RegisterEndianSwap(4, tile->m_extraBounds, 4, key);
    const uint32_t indexBytes = tile->m_indexWidth == 1 ? 4u : 2u;
    if (tile->m_indexCount != 0 && !tile->m_indexData.IsNull())
    {
        const void* dataKey = hunk.RegisterBlock(tile->m_indexData.Get(), tile->m_indexCount * indexBytes);
        hunk.RegisterPointer(&tile->m_indexData, tile->m_indexData.Get(), key);
        hunk.RegisterEndianSwap(indexBytes, tile->m_indexData.Get(), tile->m_indexCount, dataKey);
    }
    if (tile->m_vertexDataSize != 0 && !tile->m_vertexData.IsNull())
    {
        const void* dataKey = hunk.RegisterBlock(tile->m_vertexData.Get(), tile->m_vertexDataSize);
        hunk.RegisterPointer(&tile->m_vertexData, tile->m_vertexData.Get(), key);
        hunk.RegisterEndianSwap(4, tile->m_vertexData.Get(), tile->m_vertexDataSize / 4, dataKey);
    }
    hunk.PopAlignment();
    uint32_t size = 0;
    uint8_t* file = hunk.SaveToMemory(&size, slTgeo_HunkTag);
    const bool written = file != nullptr && slTerrainFile_WriteAtomically(path, file, size);
    mem_Free(file);
    return written;
}

namespace
{
// The vertex the two edges share: e's first when f has it, else e's second when f has it.
int64_t slTgeo_SharedVertex(const slTerrainSourceMesh& mesh, uint32_t e, uint32_t f)
{
    const uint32_t e0 = mesh.edges[size_t(e) * 2], e1 = mesh.edges[size_t(e) * 2 + 1];
    const uint32_t f0 = mesh.edges[size_t(f) * 2], f1 = mesh.edges[size_t(f) * 2 + 1];
    if (e0 == f0 || e0 == f1)
        return e0;
    if (e1 == f0 || e1 == f1)
        return e1;
    return -1;
}

slTerrainTileGeometry* slTgeo_Build(const slTerrainSourceMesh& mesh, uint32_t format)
{
    const uint32_t sourceStride = format == slTerrainVertexFormat_44 ? 44u : 60u;
    const uint32_t stride = format == slTerrainVertexFormat_44 ? 44u : 24u;
    const size_t vertexCount = mesh.vertices.size() / sourceStride;
    const size_t edgeCount = mesh.edges.size() / 2;
    std::vector<uint32_t> indices;
    indices.reserve(mesh.triangles.size() * 3);
    uint32_t largest = 0;
    for (const slTerrainSourceTriangle& triangle : mesh.triangles)
    {
        const uint32_t* e = triangle.edges;
        if (e[0] >= edgeCount || e[1] >= edgeCount || e[2] >= edgeCount)
        {
            crLog_Error("slTerrainTileGeometry: a triangle names an edge past the %zu edges\n", edgeCount);
            return nullptr;
        }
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
    const size_t indexOffset = sizeof(slTerrainTileGeometry), vertexOffset = (indexOffset + indexBytes + 3) & ~size_t(3);
    uint8_t* block = static_cast<uint8_t*>(slCloudMemory_Allocate(vertexOffset + vertexBytes));
    if (block == nullptr)
        return nullptr;
    slTerrainTileGeometry* tile = reinterpret_cast<slTerrainTileGeometry*>(block);
    tile->m_kind = 1;
    tile->m_vertexFormat = format;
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
    std::snprintf(name, sizeof(name), "TGG_%02u.tgg%s", lod, ".w32");
    return std::string(prefix != nullptr ? prefix : "") + name;
}

std::string slTerrainGeometry_ArrayChunkName(const char* prefix, uint32_t lod, uint32_t column, uint32_t row)
{
    char name[64];
    std::snprintf(name, sizeof(name), "TGG_%02u_%04u_%04u%s.chunk", lod, column, row, ".w32");
    return std::string(prefix != nullptr ? prefix : "") + name;
}

std::string slTerrainGeometry_TileFileName(const char* prefix, uint32_t lod, uint32_t column, uint32_t row)
{
    char name[64];
    std::snprintf(name, sizeof(name), "Tile_%02u_%04u_%04u.tgfl", lod, column, row);
    return std::string(prefix != nullptr ? prefix : "") + name;
}

// ---------------------------------------------------------------------------
// Groups

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::Create(uint32_t tilesAcross, uint32_t tilesDown,
                                                               uint32_t tilesPerArrayAcross, uint32_t tilesPerArrayDown,
                                                               slTerrainTileGeometry* const* tiles)
{
    if (tilesAcross == 0 || tilesDown == 0 || tilesPerArrayAcross == 0 || tilesPerArrayDown == 0 ||
        tilesPerArrayAcross > 0xFFFF || tilesPerArrayDown > 0xFFFF)
    {
        crLog_Error("slTerrainTileGeometryGroup::Create: %u x %u tiles in arrays of %u x %u cannot be made\n",
                    tilesAcross, tilesDown, tilesPerArrayAcross, tilesPerArrayDown);
        return nullptr;
    }
    auto* group = static_cast<slTerrainTileGeometryGroup*>(slCloudMemory_Allocate(sizeof(slTerrainTileGeometryGroup)));
    if (group == nullptr)
        return nullptr;
    group->m_tilesAcross = tilesAcross;
    group->m_tilesDown = tilesDown;
    group->m_tilesPerArrayAcross = tilesPerArrayAcross;
    group->m_tilesPerArrayDown = tilesPerArrayDown;
    group->m_arraysAcross = (tilesPerArrayAcross + tilesAcross - 1) / tilesPerArrayAcross;
    group->m_arraysDown = (tilesPerArrayDown + tilesDown - 1) / tilesPerArrayDown;
    const uint32_t arrayCount = group->m_arraysAcross * group->m_arraysDown;
    auto* grid = slCloudMemory_AllocateArray<crRelPtr<GeometryArray>>(arrayCount);
    if (grid == nullptr)
    {
        slCloudMemory_Free(group);
        return nullptr;
    }
    slCloudMemory_Link(&group->m_arrays, grid);
    const uint32_t slots = tilesPerArrayAcross * tilesPerArrayDown;
    for (uint32_t row = 0; row < tilesDown; ++row)
        for (uint32_t column = 0; column < tilesAcross; ++column)
        {
            crRelPtr<GeometryArray>& entry =
                grid[column / tilesPerArrayAcross + group->m_arraysAcross * (row / tilesPerArrayDown)];
            if (entry.IsNull())
            {
                auto* array = slCloudMemory_AllocateArray<GeometryArray>(1);
                auto* table = slCloudMemory_AllocateArray<crRelPtr<slTerrainTileGeometry>>(slots);
                if (array == nullptr || table == nullptr)
                {
                    slCloudMemory_Free(array);
                    slCloudMemory_Free(table);
                    Free(group);
                    return nullptr;
                }
                array->m_tilesAcross = uint16_t(tilesPerArrayAcross);
                array->m_tilesDown = uint16_t(tilesPerArrayDown);
                slCloudMemory_Link(&array->m_tiles, table);
                slCloudMemory_Link(&entry, array);
            }
            slTerrainTileGeometry* tile = tiles != nullptr ? tiles[size_t(row) * tilesAcross + column] : nullptr;
            if (tile != nullptr && (tile->m_indexBuffer != 0 || tile->m_vertexBuffer != 0))
                crLog_Error("slTerrainTileGeometryGroup::Create has been passed geometryPtrArray with Resolved geometry "
                            "at %d %d. The geometry must be Unresolved before calling Create.",
                            int(column), int(row));
            slCloudMemory_Link(&entry->m_tiles[(column % tilesPerArrayAcross) +
                                               tilesPerArrayAcross * (row % tilesPerArrayDown)],
                               tile);
        }
    return group;
}

bool slTerrainTileGeometryGroup::CheckArrayInImage(const GeometryArray* array, const uint8_t* begin,
                                                   const uint8_t* end) const
{
    if (!slTerrainImage_Inside(array, sizeof(*array), begin, end, 4) || array->m_tilesAcross != m_tilesPerArrayAcross ||
        array->m_tilesDown != m_tilesPerArrayDown || !array->m_image.IsNull())
        return false;
    const uint32_t slots = uint32_t(array->m_tilesAcross) * array->m_tilesDown;
    const crRelPtr<slTerrainTileGeometry>* table = array->m_tiles.Get();
    if (!slTerrainImage_Inside(table, uint64_t(slots) * 4, begin, end, 4))
        return false;
    for (uint32_t i = 0; i < slots; ++i)
        if (const slTerrainTileGeometry* tile = table[i].Get())
            if (!slTerrainImage_Inside(tile, sizeof(*tile), begin, end, 4) || !tile->CheckInImage(begin, end))
                return false;
    return true;
}

bool slTerrainTileGeometryGroup::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    if (!slTerrainImage_Inside(this, sizeof(*this), begin, end, 4) || m_tilesAcross == 0 || m_tilesDown == 0 ||
        m_tilesPerArrayAcross == 0 || m_tilesPerArrayDown == 0 || m_tilesPerArrayAcross > 0xFFFF ||
        m_tilesPerArrayDown > 0xFFFF ||
        m_arraysAcross != (uint64_t(m_tilesAcross) + m_tilesPerArrayAcross - 1) / m_tilesPerArrayAcross ||
        m_arraysDown != (uint64_t(m_tilesDown) + m_tilesPerArrayDown - 1) / m_tilesPerArrayDown)
        return false;
    const uint64_t arrayCount = uint64_t(m_arraysAcross) * m_arraysDown;
    const crRelPtr<GeometryArray>* grid = m_arrays.Get();
    if (!slTerrainImage_Inside(grid, arrayCount * 4, begin, end, 4))
        return false;
    for (uint64_t i = 0; i < arrayCount; ++i)
        if (const GeometryArray* array = grid[i].Get())
            if (!CheckArrayInImage(array, begin, end))
                return false;
    return true;
}

namespace
{
// The group of a whole image, resolved, checked and with its tiles Resolved; null when unsound.
slTerrainTileGeometryGroup* slTgeo_AdoptGroupImage(uint8_t* image, size_t size)
{
    auto* group = slTgeo_ResolveImage<slTerrainTileGeometryGroup>(image, size);
    if (group == nullptr || !slTerrainImage_Inside(group, sizeof(*group), image, image + size, 4) ||
        !group->CheckInImage(image, image + size))
        return nullptr;
    group->m_image.Set(image);
    const uint32_t arrayCount = group->m_arraysAcross * group->m_arraysDown;
    for (uint32_t i = 0; i < arrayCount; ++i)
        slTgeo_ResolveArrayFromImage(group->m_arrays[i].Get());
    return group;
}
}  // namespace

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::LoadFromImage(void* image, size_t size)
{
    if (image == nullptr)
        return nullptr;
    slTerrainTileGeometryGroup* group = slTgeo_AdoptGroupImage(static_cast<uint8_t*>(image), size);
    if (group == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence,
                              "slTerrainTileGeometryGroup::Load couldn't resolve to valid slTerrainTileGeometryGroup "
                              "data.\n");
    }
    return group;
}

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::Load(const char* prefix, uint32_t lod)
{
    const std::string name = slTerrainGeometry_GroupFileName(prefix, lod);
    size_t size = 0;
    uint8_t* image = slTerrainFile_ReadAligned(name.c_str(), &size);
    if (image == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "slTerrainTileGeometryGroup::Load couldn't read \"%s\".\n", name.c_str());
        return nullptr;
    }
    slTerrainTileGeometryGroup* group = slTgeo_AdoptGroupImage(image, size);
    if (group == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence,
                              "slTerrainTileGeometryGroup::Load couldn't resolve \"%s\" to valid "
                              "slTerrainTileGeometryGroup data.\n",
                              name.c_str());
        slTerrainImage_Free(image);
    }
    return group;
}

void slTerrainTileGeometryGroup::Free(slTerrainTileGeometryGroup* group)
{
    if (group == nullptr)
        return;
    const uint32_t arrayCount = group->m_arraysAcross * group->m_arraysDown;
    if (uint8_t* image = group->m_image.Get())
    {
        group->UnresolveAll();
        slTerrainImage_Free(image);
        return;
    }
    for (uint32_t i = 0; i < arrayCount; ++i)
        if (GeometryArray* array = group->m_arrays[i].Get())
        {
            slCloudMemory_Free(array->m_tiles.Get());
            slCloudMemory_Free(array);
        }
    slCloudMemory_Free(group->m_arrays.Get());
    slCloudMemory_Free(group);
}

slTerrainTileGeometryGroup::GeometryArray* slTerrainTileGeometryGroup::GetArray(const slTerrainArrayKey& key) const
{
    if (key.column >= m_arraysAcross || key.row >= m_arraysDown || m_arrays.IsNull())
        return nullptr;
    return m_arrays[size_t(key.column) + size_t(m_arraysAcross) * key.row].Get();
}

slTerrainTileGeometry* slTerrainTileGeometryGroup::GetTile(uint32_t column, uint32_t row) const
{
    if (column >= m_tilesAcross || row >= m_tilesDown)
        return nullptr;
    const GeometryArray* array = GetArray(KeyOfTile(column, row));
    if (array == nullptr || array->m_tiles.IsNull())
        return nullptr;
    return array->m_tiles[(column % m_tilesPerArrayAcross) + size_t(array->m_tilesAcross) * (row % m_tilesPerArrayDown)]
        .Get();
}

bool slTerrainTileGeometryGroup::IsGeometryArrayForTileLoaded(const slTerrainArrayKey& key) const
{
    return GetArray(key) != nullptr;
}

uint32_t slTerrainTileGeometryGroup::BeginStreamingGeometryArrayForTile(const char* prefix, uint32_t lod,
                                                                        const slTerrainArrayKey& key, void* buffer,
                                                                        uint32_t bufferSize)
{
    if (key.column >= m_arraysAcross || key.row >= m_arraysDown)
    {
        crLog_Error("slTerrainTileGeometryGroup: array %u, %u lies outside the %u x %u arrays\n", key.column, key.row,
                    m_arraysAcross, m_arraysDown);
        return 0;
    }
    if (IsGeometryArrayForTileLoaded(key))
    {
        crLog_Fatal("slTerrainTileGeometryGroup::BeginStreamingGeometryArrayForTile called to stream geometry array "
                    "that is already loaded! Call IsGeometryArrayForTileLoaded before calling this function.");
        return 0;
    }
    const std::string name = slTerrainGeometry_ArrayChunkName(prefix, lod, key.column, key.row);
    const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
    if (size == 0)
        return 0;
    if (size > bufferSize)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence,
                              "slTerrainTileGeometryGroup::BeginStreamingGeometryArrayForTile cannot stream geometry "
                              "array file \"%s\" because the file size (%d) is larger than the buffer size (%i)",
                              name.c_str(), int(size), int(bufferSize));
        return 0;
    }
    return slTerrainFileIO_Get()->RequestChunk(name.c_str(), buffer);
}

bool slTerrainTileGeometryGroup::EndStreamingGeometryArrayForTile(const slTerrainArrayKey& key, void* buffer,
                                                                  uint32_t bufferSize)
{
    GeometryArray* array = nullptr;
    if (key.column < m_arraysAcross && key.row < m_arraysDown && GetArray(key) == nullptr)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(buffer);
        array = slTgeo_ResolveImage<GeometryArray>(buffer, bufferSize);
        if (array != nullptr && !CheckArrayInImage(array, begin, begin + bufferSize))
            array = nullptr;
    }
    if (array == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence,
                              "slTerrainTileGeometryGroup::EndStreamingGeometryArrayForTile couldn't resolve to valid "
                              "slTerrainTileGeometryGroup::GeometryArray data.");
        return false;
    }
    array->m_image.Set(nullptr);
    // The grid's 32-bit words reach arrays in buffers of the terrain image memory only.
    if (!m_arrays[size_t(key.column) + size_t(m_arraysAcross) * key.row].Set(array))
    {
        crLog_Error("slTerrainTileGeometryGroup: the buffer at %p lies beyond the reach of the group's array grid; "
                    "stream into blocks from slTerrainImage_Allocate\n",
                    buffer);
        return false;
    }
    slTgeo_ResolveArrayFromImage(array);
    return true;
}

slTerrainTileGeometryGroup::GeometryArray* slTerrainTileGeometryGroup::DetachGeometryArrayForTile(
    const slTerrainArrayKey& key)
{
    GeometryArray* array = GetArray(key);
    if (array != nullptr)
        m_arrays[size_t(key.column) + size_t(m_arraysAcross) * key.row].Set(nullptr);
    return array;
}

void slTerrainTileGeometryGroup::ReleaseGeometryArray(GeometryArray* array)
{
    if (array == nullptr)
        return;
    slTgeo_UnresolveArray(array);
    if (uint8_t* image = array->m_image.Get())
        slTerrainImage_Free(image);
}

void slTerrainTileGeometryGroup::ResolveAll()
{
    const uint32_t arrayCount = m_arraysAcross * m_arraysDown;
    for (uint32_t i = 0; i < arrayCount; ++i)
        slTgeo_ForEachTile(m_arrays[i].Get(), [](slTerrainTileGeometry* tile) { tile->Resolve(); });
}

void slTerrainTileGeometryGroup::UnresolveAll()
{
    const uint32_t arrayCount = m_arraysAcross * m_arraysDown;
    for (uint32_t i = 0; i < arrayCount; ++i)
        if (GeometryArray* array = m_arrays[i].Get())
        {
            slTgeo_UnresolveArray(array);
            if (uint8_t* image = array->m_image.Get())
            {
                array->m_image.Set(nullptr);
                slTerrainImage_Free(image);
            }
        }
}

bool slTerrainTileGeometryGroup::ValidateStreamingBudget(const char* prefix, uint32_t lod, uint32_t budget,
                                                         slTerrainReporter info, slTerrainReporter error) const
{
    bool failed = false;
    uint32_t largest = 0;
    char text[1024];
    for (uint32_t row = 0; row < m_arraysDown; ++row)
        for (uint32_t column = 0; column < m_arraysAcross; ++column)
        {
            const std::string name = slTerrainGeometry_ArrayChunkName(prefix, lod, column, row);
            const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
            if (size == 0)
            {
                std::snprintf(text, sizeof(text), "[TerrainValidation] Missing file \"%s\"", name.c_str());
                if (error != nullptr)
                    error(text);
                failed = true;
                continue;
            }
            largest = std::max(largest, size);
            if (size > budget)
            {
                std::snprintf(text, sizeof(text),
                              "[TerrainValidation] Geometry Lod(%i) budget. Region (%i,%i)-(%i,%i). Size %.2fMB, "
                              "Limit %.2fMB",
                              int(lod), int(column * m_tilesPerArrayAcross), int(row * m_tilesPerArrayDown),
                              int((column + 1) * m_tilesPerArrayAcross), int((row + 1) * m_tilesPerArrayDown),
                              slTerrainGeometry_Megabytes(size), slTerrainGeometry_Megabytes(budget));
                if (error != nullptr)
                    error(text);
                failed = true;
            }
        }
    if (failed)
        return false;
    std::snprintf(text, sizeof(text), "[TerrainValidation] Geometry Lod(%i) budget. Maximum Size: %.2fMB", int(lod),
                  slTerrainGeometry_Megabytes(largest));
    if (info != nullptr)
        info(text);
    return true;
}

// ---------------------------------------------------------------------------
// Images

namespace
{
void slTgeo_SerialiseTile(crInPlaceDataBuilder& b, slTerrainTileGeometry& tile)
{
    if (tile.m_indexBuffer != 0)
        crLog_Error("slTerrainTileGeometry serialiser for crInPlaceDataBuilder has detected object.m_indexBuffer "
                    "isn't NULL. Ensure the geometry is Unresolved.");
    if (tile.m_vertexBuffer != 0)
        crLog_Error("slTerrainTileGeometry serialiser for crInPlaceDataBuilder has detected object.m_vertexBuffer "
                    "isn't NULL. Ensure the geometry is Unresolved.");
    b.AddMembers32(&tile.m_kind, 4);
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

void slTgeo_SerialiseArray(crInPlaceDataBuilder& b, slTerrainTileGeometryGroup::GeometryArray& array)
{
    b.AddMember16(&array.m_tilesAcross);
    b.AddMember16(&array.m_tilesDown);
    b.SerialisePointer(
        &array.m_tiles, array.m_tiles.Get(), uint32_t(array.m_tilesAcross) * array.m_tilesDown, 4,
        [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
            auto* words = static_cast<crRelPtr<slTerrainTileGeometry>*>(elements);
            for (uint32_t i = 0; i < count; ++i)
            {
                slTerrainTileGeometry* tile = words[i].Get();
                inner.SerialisePointer(
                    &words[i], tile, tile != nullptr ? 1u : 0u, sizeof(slTerrainTileGeometry),
                    [](crInPlaceDataBuilder& t, void* e, uint32_t, uint32_t, void*) {
                        slTgeo_SerialiseTile(t, *static_cast<slTerrainTileGeometry*>(e));
                    },
                    nullptr);
            }
        },
        nullptr);
}
}  // namespace

uint8_t* slTerrainGeometry_BuildGroupImage(slTerrainTileGeometryGroup* group, bool withArrays, uint32_t* size)
{
    return slTerrainGroup_BuildImage<slTerrainTileGeometryGroup, slTerrainTileGeometryGroup::GeometryArray,
                                     slTgeo_SerialiseArray>(group, withArrays, size);
}

uint8_t* slTerrainGeometry_BuildArrayImage(slTerrainTileGeometryGroup::GeometryArray* array, uint32_t* size)
{
    return slTerrainGroup_BuildArrayImage<slTerrainTileGeometryGroup::GeometryArray, slTgeo_SerialiseArray>(array,
                                                                                                          size);
}

// ---------------------------------------------------------------------------
// A group with all its arrays

bool slTerrainTileGeometryGroupInMemory::Load(const char* groupPrefix, const char* chunkPrefix, uint32_t lod)
{
    m_group = slTerrainTileGeometryGroup::Load(groupPrefix, lod);
    if (m_group == nullptr)
        return false;
    if (!m_group->IsStreamed())
        return true;
    for (uint32_t row = 0; row < m_group->m_tilesDown; ++row)
        for (uint32_t column = 0; column < m_group->m_tilesAcross; ++column)
        {
            const slTerrainArrayKey key = m_group->KeyOfTile(column, row);
            if (m_group->IsGeometryArrayForTileLoaded(key))
                continue;
            const std::string name =
                "chunks/" + slTerrainGeometry_ArrayChunkName(chunkPrefix, lod, key.column, key.row);
            size_t size = 0;
            uint8_t* buffer = slTerrainFile_ReadAligned(name.c_str(), &size);
            if (buffer == nullptr)
                continue;
            m_buffers.push_back(buffer);
            m_group->EndStreamingGeometryArrayForTile(key, buffer, uint32_t(size));
        }
    return true;
}

slTerrainTileGeometryGroupInMemory::~slTerrainTileGeometryGroupInMemory()
{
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
