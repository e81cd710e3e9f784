#include "SL_TerrainGeometry.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_TableOfContents.h"
#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "SL_TerrainCollision.h"
#include "SL_FrustumBox.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr uint32_t slTgeo_Magic = 0x4F454754u;   // "TGEO"
constexpr uint32_t slTgeo_GroupMagic = 0x52474754u;  // "TGGR"
constexpr uint32_t slTgeo_BlockMagic = 0x42474754u;  // "TGGB"
constexpr uint32_t slTgeo_HierarchyMagic = 0x31484254u;  // "TBH1"
constexpr size_t slTgeo_HeaderBytes = 16 + 24;
// Coordinates beyond this are taken as corrupt: no tile is near that large.
constexpr float slTgeo_MaxCoordinate = 1.0e7f;

uint32_t slTgeo_U32(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

void slTgeo_PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), b, b + 4);
}

void slTgeo_PutFloats(std::vector<uint8_t>* out, const float* v, size_t count)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(v);
    out->insert(out->end(), b, b + count * 4);
}

bool slTgeo_Finite(const float* v, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > slTgeo_MaxCoordinate)
            return false;
    return true;
}

class slTerrainDefaultFileIO final : public slTerrainFileIO
{
public:
    uint32_t GetChunkSize(const char* name) override { return fiAsync_GetChunkSize(name); }
    uint32_t RequestChunk(const char* name, void* destination) override
    {
        return fiAsync_RequestChunk(name, destination, nullptr, 0);
    }
    int32_t GetRequestStatus(uint32_t id) override { return fiAsync_GetRequestStatus(id); }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override { return slTerrainFile_ReadWhole(name, bytes); }
};

slTerrainDefaultFileIO s_slTerrainDefaultIO;
slTerrainFileIO* s_slTerrainIO = nullptr;
}  // namespace

slTerrainFileIO* slTerrainFileIO_Get()
{
    return s_slTerrainIO != nullptr ? s_slTerrainIO : &s_slTerrainDefaultIO;
}

void slTerrainFileIO_Set(slTerrainFileIO* io)
{
    s_slTerrainIO = io;
}

// ---------------------------------------------------------------------------
slTerrainTileGeometry::~slTerrainTileGeometry()
{
    if (vertexBuffer != nullptr)
    {
        if (pmVertexBuffer_GetStream(0) == vertexBuffer)
            pmVertexBuffer_Set(nullptr);
        pmVertexBuffer_Destroy(vertexBuffer);
    }
    if (indexBuffer != nullptr)
    {
        if (pmIndexBuffer_GetCurrent() == indexBuffer)
            pmIndexBuffer_Set(nullptr);
        pmIndexBuffer_Destroy(indexBuffer);
    }
}

slTerrainTileGeometry* slTerrainTileGeometry::CreateFromMemory(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < slTgeo_HeaderBytes || slTgeo_U32(data) != slTgeo_Magic)
    {
        crLog_Error("slTerrainTileGeometry: not a tile record (%zu bytes)\n", size);
        return nullptr;
    }
    const uint32_t flags = slTgeo_U32(data + 4), vertexCount = slTgeo_U32(data + 8), indexCount = slTgeo_U32(data + 12);
    const uint64_t need = slTgeo_HeaderBytes + uint64_t(vertexCount) * slTerrainGeometry_VertexFloats * 4 +
                          uint64_t(indexCount) * 2;
    if (vertexCount == 0 || vertexCount > 65536 || indexCount == 0 || indexCount % 3 != 0 || need > size)
    {
        crLog_Error("slTerrainTileGeometry: %u vertices and %u indices do not fit %zu bytes\n", vertexCount,
                    indexCount, size);
        return nullptr;
    }
    float box[6];
    std::memcpy(box, data + 16, sizeof(box));
    std::vector<float> vertices(size_t(vertexCount) * slTerrainGeometry_VertexFloats);
    std::memcpy(vertices.data(), data + slTgeo_HeaderBytes, vertices.size() * 4);
    std::vector<uint16_t> indices(indexCount);
    std::memcpy(indices.data(), data + slTgeo_HeaderBytes + vertices.size() * 4, size_t(indexCount) * 2);
    if (!slTgeo_Finite(box, 6) || box[0] > box[3] || box[1] > box[4] || box[2] > box[5] ||
        !slTgeo_Finite(vertices.data(), vertices.size()))
    {
        crLog_Error("slTerrainTileGeometry: non-finite or huge coordinates\n");
        return nullptr;
    }
    for (uint16_t index : indices)
        if (index >= vertexCount)
        {
            crLog_Error("slTerrainTileGeometry: index %u past %u vertices\n", unsigned(index), vertexCount);
            return nullptr;
        }
    std::unique_ptr<slTerrainTileGeometry, void (*)(slTerrainTileGeometry*)> geometry(new slTerrainTileGeometry(),
                                                                                      slTerrainTileGeometry::Free);
    std::memcpy(geometry->box, box, sizeof(box));
    geometry->flags = flags;
    geometry->vertexCount = vertexCount;
    geometry->primitiveCount = indexCount / 3;
    geometry->vertexBuffer = pmVertexBuffer_CreateFromData(int32_t(vertices.size() * 4), vertices.data());
    geometry->indexBuffer = pmIndexBuffer_CreateFromData(int32_t(indexCount), pmIndexType_16Bit, indices.data());
    if (geometry->vertexBuffer == nullptr || geometry->indexBuffer == nullptr)
        return nullptr;
    return geometry.release();
}

slTerrainTileGeometry* slTerrainTileGeometry::Load(const char* fileName)
{
    std::vector<uint8_t> bytes;
    slTerrainTileGeometry* geometry = nullptr;
    if (fileName != nullptr && slTerrainFileIO_Get()->ReadFile(fileName, &bytes))
        geometry = CreateFromMemory(bytes.data(), bytes.size());
    if (geometry == nullptr)
        crLog_Info("Unable to load slTerrainTileGeometry '%s'.\n", fileName != nullptr ? fileName : "");
    return geometry;
}

void slTerrainTileGeometry::Free(slTerrainTileGeometry* geometry)
{
    delete geometry;
}

void slTerrainTileGeometry::Draw() const
{
    if (!IsReady())
        return;
    pmVertexBuffer_Set(vertexBuffer);
    pmIndexBuffer_Set(indexBuffer);
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, primitiveCount * 3, 0, 0, vertexCount - 1);
}

void slTerrainTileMesh_Write(const slTerrainTileMesh& mesh, std::vector<uint8_t>* out)
{
    const uint32_t vertexCount = uint32_t(mesh.vertices.size() / slTerrainGeometry_VertexFloats);
    float box[6] = {0, 0, 0, 0, 0, 0};
    for (uint32_t v = 0; v < vertexCount; ++v)
        for (int axis = 0; axis < 3; ++axis)
        {
            const float value = mesh.vertices[size_t(v) * slTerrainGeometry_VertexFloats + size_t(axis)];
            box[axis] = v == 0 ? value : std::min(box[axis], value);
            box[axis + 3] = v == 0 ? value : std::max(box[axis + 3], value);
        }
    slTgeo_PutU32(out, slTgeo_Magic);
    slTgeo_PutU32(out, mesh.flags);
    slTgeo_PutU32(out, vertexCount);
    slTgeo_PutU32(out, uint32_t(mesh.indices.size()));
    slTgeo_PutFloats(out, box, 6);
    slTgeo_PutFloats(out, mesh.vertices.data(), size_t(vertexCount) * slTerrainGeometry_VertexFloats);
    const uint8_t* indices = reinterpret_cast<const uint8_t*>(mesh.indices.data());
    out->insert(out->end(), indices, indices + mesh.indices.size() * 2);
    while (out->size() % 4 != 0)
        out->push_back(0);
}

void slTerrainGeometryBlock_Free(slTerrainGeometryBlock* block)
{
    if (block == nullptr)
        return;
    for (slTerrainTileGeometry* tile : block->tiles)
        slTerrainTileGeometry::Free(tile);
    delete block;
}

// ---------------------------------------------------------------------------
std::string slTerrainGeometry_GroupFileName(const char* directory, uint32_t level)
{
    char name[32];
    std::snprintf(name, sizeof(name), "TGG_%02u.tgg.w32", level);
    return std::string(directory != nullptr ? directory : "") + name;
}

std::string slTerrainGeometry_BlockChunkName(const char* directory, uint32_t level, uint32_t blockX, uint32_t blockZ)
{
    char name[48];
    std::snprintf(name, sizeof(name), "TGG_%02u_%04u_%04u%s.chunk", level, blockX, blockZ, ".w32");
    return std::string(directory != nullptr ? directory : "") + name;
}

std::string slTerrainGeometry_TileFileName(const char* directory, uint32_t level, uint32_t tileX, uint32_t tileZ)
{
    char name[48];
    std::snprintf(name, sizeof(name), "Tile_%02u_%04u_%04u.tgfl", level, tileX, tileZ);
    return std::string(directory != nullptr ? directory : "") + name;
}

namespace
{
// A block image: "TGGB", total bytes, blockW, blockH, then blockW x blockH (offset, size) pairs
// of tile records (size 0: no tile).
slTerrainGeometryBlock* slTgeo_ParseBlock(const uint8_t* data, size_t size, uint32_t blockW, uint32_t blockH)
{
    if (size < 16 || slTgeo_U32(data) != slTgeo_BlockMagic)
        return nullptr;
    const uint32_t total = slTgeo_U32(data + 4);
    if (total > size || total < 16 || slTgeo_U32(data + 8) != blockW || slTgeo_U32(data + 12) != blockH)
        return nullptr;
    const uint64_t count = uint64_t(blockW) * blockH;
    if (16 + count * 8 > total)
        return nullptr;
    std::unique_ptr<slTerrainGeometryBlock, void (*)(slTerrainGeometryBlock*)> block(new slTerrainGeometryBlock(),
                                                                                   slTerrainGeometryBlock_Free);
    block->tiles.assign(size_t(count), nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t offset = slTgeo_U32(data + 16 + i * 8), bytes = slTgeo_U32(data + 20 + i * 8);
        if (bytes == 0)
            continue;
        if (offset > total || bytes > total - offset)
            return nullptr;
        // A bad tile is a hole; the rest of the block is kept.
        block->tiles[i] = slTerrainTileGeometry::CreateFromMemory(data + offset, bytes);
        if (block->tiles[i] == nullptr)
            crLog_Error("slTerrainTileGeometryGroup: tile %zu of a block is malformed; left out\n", i);
    }
    return block.release();
}
}  // namespace

void slTerrainGeometry_WriteGroup(uint32_t tilesX, uint32_t tilesZ, uint32_t blockW, uint32_t blockH,
                                  const std::vector<uint32_t>& blockBytes, std::vector<uint8_t>* out)
{
    slTgeo_PutU32(out, slTgeo_GroupMagic);
    for (uint32_t v : {tilesX, tilesZ, blockW, blockH})
        slTgeo_PutU32(out, v);
    for (uint32_t v : blockBytes)
        slTgeo_PutU32(out, v);
}

void slTerrainGeometry_WriteBlock(uint32_t blockW, uint32_t blockH, const std::vector<std::vector<uint8_t>>& records,
                                  std::vector<uint8_t>* out)
{
    const size_t start = out->size();
    slTgeo_PutU32(out, slTgeo_BlockMagic);
    slTgeo_PutU32(out, 0);
    slTgeo_PutU32(out, blockW);
    slTgeo_PutU32(out, blockH);
    const size_t table = out->size();
    out->resize(table + size_t(blockW) * blockH * 8, 0);
    for (size_t i = 0; i < records.size() && i < size_t(blockW) * blockH; ++i)
    {
        if (records[i].empty())
            continue;
        const uint32_t offset = uint32_t(out->size() - start), bytes = uint32_t(records[i].size());
        std::memcpy(out->data() + table + i * 8, &offset, 4);
        std::memcpy(out->data() + table + i * 8 + 4, &bytes, 4);
        out->insert(out->end(), records[i].begin(), records[i].end());
    }
    const uint32_t total = uint32_t(out->size() - start);
    std::memcpy(out->data() + start + 4, &total, 4);
}

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::CreateFromMemory(const uint8_t* data, size_t size,
                                                                         const char* directory, uint32_t level)
{
    if (data == nullptr || size < 20 || slTgeo_U32(data) != slTgeo_GroupMagic)
        return nullptr;
    std::unique_ptr<slTerrainTileGeometryGroup> group(new slTerrainTileGeometryGroup());
    group->tilesX = slTgeo_U32(data + 4);
    group->tilesZ = slTgeo_U32(data + 8);
    group->blockW = slTgeo_U32(data + 12);
    group->blockH = slTgeo_U32(data + 16);
    if (group->tilesX == 0 || group->tilesZ == 0 || group->tilesX > 256 || group->tilesZ > 256 ||
        group->blockW == 0 || group->blockH == 0 || group->blockW > group->tilesX || group->blockH > group->tilesZ)
        return nullptr;
    group->blocksX = (group->tilesX + group->blockW - 1) / group->blockW;
    group->blocksZ = (group->tilesZ + group->blockH - 1) / group->blockH;
    const size_t blockCount = size_t(group->blocksX) * group->blocksZ;
    if (size < 20 + blockCount * 4)
        return nullptr;
    group->blockBytes.resize(blockCount);
    std::memcpy(group->blockBytes.data(), data + 20, blockCount * 4);
    group->blocks.assign(blockCount, nullptr);
    if (group->blocksX == 1 || group->blocksZ == 1)
    {
        // Never streamed: every block is read now.
        std::vector<uint8_t> bytes;
        for (uint32_t bz = 0; bz < group->blocksZ; ++bz)
            for (uint32_t bx = 0; bx < group->blocksX; ++bx)
            {
                const std::string name = slTerrainGeometry_BlockChunkName(directory, level, bx, bz);
                if (!slTerrainFileIO_Get()->ReadFile(name.c_str(), &bytes) ||
                    !group->EndStreamingGeometryArrayForTile({bx, bz}, bytes.data(), uint32_t(bytes.size())))
                    crLog_Error("slTerrainTileGeometryGroup: block %s could not be read\n", name.c_str());
            }
    }
    return group.release();
}

slTerrainTileGeometryGroup* slTerrainTileGeometryGroup::Load(const char* directory, uint32_t level)
{
    const std::string name = slTerrainGeometry_GroupFileName(directory, level);
    std::vector<uint8_t> bytes;
    if (!slTerrainFileIO_Get()->ReadFile(name.c_str(), &bytes))
        return nullptr;
    slTerrainTileGeometryGroup* group = CreateFromMemory(bytes.data(), bytes.size(), directory, level);
    if (group == nullptr)
        crLog_Error("slTerrainTileGeometryGroup: \"%s\" is malformed\n", name.c_str());
    return group;
}

void slTerrainTileGeometryGroup::Free(slTerrainTileGeometryGroup* group)
{
    delete group;
}

slTerrainTileGeometryGroup::~slTerrainTileGeometryGroup()
{
    ReleaseAllBlocks();
}

void slTerrainTileGeometryGroup::ReleaseAllBlocks()
{
    for (slTerrainGeometryBlock*& block : blocks)
    {
        slTerrainGeometryBlock_Free(block);
        block = nullptr;
    }
}

slTerrainTileGeometry* slTerrainTileGeometryGroup::GetItem(uint32_t x, uint32_t z) const
{
    if (x >= tilesX || z >= tilesZ)
        return nullptr;
    const slTerrainGeometryBlock* block = blocks[BlockIndex(x / blockW, z / blockH)];
    if (block == nullptr)
        return nullptr;
    return block->tiles[size_t(z % blockH) * blockW + (x % blockW)];
}

bool slTerrainTileGeometryGroup::IsBlockLoaded(uint32_t blockX, uint32_t blockZ) const
{
    return blockX < blocksX && blockZ < blocksZ && blocks[BlockIndex(blockX, blockZ)] != nullptr;
}

uint32_t slTerrainTileGeometryGroup::BeginStreamingGeometryArrayForTile(const char* directory, uint32_t level,
                                                                        const slTerrainBlockSlot& slot, void* buffer,
                                                                        uint32_t bufferSize)
{
    if (slot.blockX >= blocksX || slot.blockZ >= blocksZ)
        return 0;
    if (IsBlockLoaded(slot.blockX, slot.blockZ))
    {
        crLog_Fatal("slTerrainTileGeometryGroup: block %u, %u is already loaded\n", slot.blockX, slot.blockZ);
        return 0;
    }
    const std::string name = slTerrainGeometry_BlockChunkName(directory, level, slot.blockX, slot.blockZ);
    const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
    if (size == 0)
        return 0;
    if (size > bufferSize)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "Geometry block %s (%u bytes) is bigger than the buffer (%u bytes)\n",
                              name.c_str(), size, bufferSize);
        return 0;
    }
    return slTerrainFileIO_Get()->RequestChunk(name.c_str(), buffer);
}

bool slTerrainTileGeometryGroup::EndStreamingGeometryArrayForTile(const slTerrainBlockSlot& slot, const void* buffer,
                                                                  uint32_t bufferSize)
{
    slTerrainGeometryBlock* block =
        slot.blockX < blocksX && slot.blockZ < blocksZ && buffer != nullptr
            ? slTgeo_ParseBlock(static_cast<const uint8_t*>(buffer), bufferSize, blockW, blockH)
            : nullptr;
    if (block == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_ErrorRepeated(++s_occurrence, "Geometry block %u, %u does not resolve\n", slot.blockX, slot.blockZ);
        return false;
    }
    slTerrainGeometryBlock*& entry = blocks[BlockIndex(slot.blockX, slot.blockZ)];
    slTerrainGeometryBlock_Free(entry);
    entry = block;
    return true;
}

slTerrainGeometryBlock* slTerrainTileGeometryGroup::ReleaseBlock(const slTerrainBlockSlot& slot)
{
    if (slot.blockX >= blocksX || slot.blockZ >= blocksZ)
        return nullptr;
    slTerrainGeometryBlock* block = blocks[BlockIndex(slot.blockX, slot.blockZ)];
    blocks[BlockIndex(slot.blockX, slot.blockZ)] = nullptr;
    return block;
}

bool slTerrainTileGeometryGroup::ValidateBlockSizes(uint32_t bufferSize, slTerrainReporter error,
                                                    slTerrainReporter warning) const
{
    bool fits = true;
    for (size_t i = 0; i < blockBytes.size(); ++i)
    {
        char text[160];
        if (blockBytes[i] > bufferSize)
        {
            fits = false;
            std::snprintf(text, sizeof(text), "Geometry block %zu, %zu needs %u bytes; the streaming block holds %u",
                          i % blocksX, i / blocksX, blockBytes[i], bufferSize);
            if (error != nullptr)
                error(text);
        }
        else if (blockBytes[i] > bufferSize - bufferSize / 8 && warning != nullptr)
        {
            std::snprintf(text, sizeof(text), "Geometry block %zu, %zu fills %u of %u bytes", i % blocksX,
                          i / blocksX, blockBytes[i], bufferSize);
            warning(text);
        }
    }
    return fits;
}

// ---------------------------------------------------------------------------
slTerrainBoundingHierarchy* slTerrainBoundingHierarchy::CreateFromMemory(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 8 || slTgeo_U32(data) != slTgeo_HierarchyMagic)
        return nullptr;
    const uint32_t count = slTgeo_U32(data + 4);
    if (uint64_t(count) * sizeof(slTerrainBoundingNode) > size - 8)
        return nullptr;
    std::unique_ptr<slTerrainBoundingHierarchy> hierarchy(new slTerrainBoundingHierarchy());
    hierarchy->nodes.resize(count);
    if (count > 0)
        std::memcpy(hierarchy->nodes.data(), data + 8, size_t(count) * sizeof(slTerrainBoundingNode));
    for (const slTerrainBoundingNode& node : hierarchy->nodes)
        if (!slTgeo_Finite(node.box, 6) || uint32_t(node.firstX) + node.width > 256 ||
            uint32_t(node.firstZ) + node.height > 256)
            return nullptr;
    return hierarchy.release();
}

slTerrainBoundingHierarchy* slTerrainBoundingHierarchy::Load(const char* fileName)
{
    const std::string name = std::string(fileName != nullptr ? fileName : "") + ".w32";
    std::vector<uint8_t> bytes;
    slTerrainBoundingHierarchy* hierarchy = nullptr;
    if (slTerrainFileIO_Get()->ReadFile(name.c_str(), &bytes))
        hierarchy = CreateFromMemory(bytes.data(), bytes.size());
    if (hierarchy == nullptr)
        crLog_Warning("slTerrainBoundingHierarchy: \"%s\" could not be read\n", name.c_str());
    return hierarchy;
}

void slTerrainBoundingHierarchy::Write(const std::vector<slTerrainBoundingNode>& nodes, std::vector<uint8_t>* out)
{
    slTgeo_PutU32(out, slTgeo_HierarchyMagic);
    slTgeo_PutU32(out, uint32_t(nodes.size()));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(nodes.data());
    out->insert(out->end(), b, b + nodes.size() * sizeof(slTerrainBoundingNode));
}

uint32_t slTerrainBoundingHierarchy::Cull(uint16_t* indices, uint32_t arraySize, const maPlane planes[6]) const
{
    if (indices == nullptr)
    {
        crLog_Error("slTerrainBoundingHierarchy::Cull has been passed a NULL index array\n");
        return 0;
    }
    if (arraySize == 0)
    {
        crLog_Warning("slTerrainBoundingHierarchy::Cull has been passed an array of size 0\n");
        return 0;
    }
    slFrustumPlaneVertexIndices vertices[6];
    slFrustum_SelectBoxVertices(planes, vertices);
    uint32_t count = 0;
    for (size_t i = 0; i < nodes.size() && i <= 0xFFFF && count < arraySize; ++i)
        if (slFrustum_ClassifyBox(nodes[i].box, planes, vertices) != slFrustumBox_Outside)
            indices[count++] = uint16_t(i);
    return count;
}
