#include "SL_TerrainSplatData.h"

#include "Memory/MEM_PoolTable.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_VertexPacking.h"
#include "PM_WriteIterators.h"
#include "SF_Hunk.h"
#include "SL_TerrainCollision.h"
#include "SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The record as hunk images hold it.
struct slSplatDataRecord
{
    uint32_t vertexType;
    uint32_t indexSize;
    uint32_t indexCount;
    uint32_t largestIndex;
    crRelPtr<uint8_t> indexData;
    crRelPtr<uint8_t> vertexData;
    uint32_t vertexBytes;
    uint32_t indexBuffer;
    uint32_t vertexBuffer;
    uint32_t fromImage;
};
static_assert(sizeof(slSplatDataRecord) == 40);

constexpr uint32_t s_slSplatGroupMagic = 0x31475354u;  // "TSG1"
constexpr uint32_t s_slSplatArrayMagic = 0x31415354u;  // "TSA1"
constexpr uint32_t s_slSplatMaxTiles = 256;

int32_t s_slSplatDeclUsers = 0;
pmVertexDecl* s_slSplatDecls[2] = {};

uint32_t slSplatData_HunkCallback(uintptr_t, int32_t)
{
    return 0;
}

uint32_t slSplatData_Read32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void slSplatData_Append32(std::vector<uint8_t>* out, uint32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out->insert(out->end(), bytes, bytes + 4);
}

// Whether [p, p + bytes) lies inside [start, start + size).
bool slSplatData_Inside(const uint8_t* start, size_t size, const uint8_t* p, uint64_t bytes)
{
    return p >= start && p <= start + size && bytes <= uint64_t(start + size - p);
}

pmVertexDecl* slSplatData_MakeDecl(uint32_t quality, uint32_t texDimension)
{
    pmVertexComponent components[3] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, quality, 2),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_High, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, quality, texDimension)};
    return pmVertexDecl_Create(components, 3, false);
}
}  // namespace

void slSplatData::StartupVertexDecls()
{
    if (s_slSplatDeclUsers++ > 0)
        return;
    s_slSplatDecls[0] = slSplatData_MakeDecl(pmVertexQuality_Full, 3);
    s_slSplatDecls[1] = slSplatData_MakeDecl(pmVertexQuality_Medium, 4);
}

void slSplatData::ShutdownVertexDecls()
{
    if (s_slSplatDeclUsers == 0 || --s_slSplatDeclUsers > 0)
        return;
    for (pmVertexDecl*& decl : s_slSplatDecls)
    {
        if (decl != nullptr)
            pmVertexDecl_Destroy(decl);
        decl = nullptr;
    }
}

const pmVertexDecl* slSplatData::GetVertexDecl() const
{
    return vertexType == 1 || vertexType == 2 ? s_slSplatDecls[vertexType - 1] : nullptr;
}

slSplatData::~slSplatData()
{
    Unresolve();
    if (m_image != nullptr)
        sfHunk_Free(m_image);
}

void slSplatData::Destroy(slSplatData* data)
{
    delete data;
}

void slSplatData::Resolve()
{
    if (vertexBuffer == nullptr && vertexBytes != 0)
        vertexBuffer = pmVertexBuffer_CreateFromData(int32_t(vertexBytes), vertexData);
    if (indexBuffer == nullptr && indexCount != 0)
        indexBuffer = pmIndexBuffer_CreateFromData(int32_t(indexCount), indexSize == 1 ? pmIndexType_32Bit : pmIndexType_16Bit,
                                                   indexData);
}

void slSplatData::Unresolve()
{
    if (vertexBuffer != nullptr)
        pmVertexBuffer_Destroy(vertexBuffer);
    if (indexBuffer != nullptr)
        pmIndexBuffer_Destroy(indexBuffer);
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

slSplatData* slSplatData::LoadFromMemory(const void* buffer, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    sfHunkFile header{};
    if (bytes != nullptr && size >= sfHunk_HeaderSize)
        std::memcpy(&header, bytes, sizeof(header));
    uint8_t* image = nullptr;
    // Splat files carry no extra data, and a fix-up table beyond the loader's scratch is fatal
    // there: both are refused here first.
    if (header.m_magic == sfHunk_Magic && header.m_imageSize >= sizeof(slSplatDataRecord) &&
        header.m_imageSize <= size - sfHunk_HeaderSize && header.m_extraSize == 0 && header.m_extraCount == 0 &&
        header.m_fixupSize <= sfHunk_ScratchSize)
        image = sfHunk::LoadCopy(bytes, size, slSplatData_HunkCallback);
    bool sound = image != nullptr;
    const slSplatDataRecord* record = reinterpret_cast<const slSplatDataRecord*>(image);
    if (sound)
    {
        const uint32_t stride = record->vertexType == 1 ? 24u : 16u;
        const uint32_t indexBytes = record->indexSize == 1 ? 4u : 2u;
        sound = (record->vertexType == 1 || record->vertexType == 2) && record->indexSize <= 1 &&
                record->indexCount % 3 == 0 && record->vertexBytes % stride == 0 &&
                (record->indexCount == 0 ||
                 (record->indexData && slSplatData_Inside(image, header.m_imageSize, record->indexData.Get(),
                                                          uint64_t(record->indexCount) * indexBytes))) &&
                (record->vertexBytes == 0 ||
                 (record->vertexData &&
                  slSplatData_Inside(image, header.m_imageSize, record->vertexData.Get(), record->vertexBytes)));
        // Every index names a vertex, and the largest one is what the record says.
        const uint32_t vertexCount = record->vertexBytes / stride;
        uint32_t largest = 0;
        for (uint32_t i = 0; sound && i < record->indexCount; ++i)
        {
            const uint8_t* p = record->indexData.Get() + size_t(i) * indexBytes;
            uint32_t index;
            if (indexBytes == 4)
                std::memcpy(&index, p, 4);
            else
            {
                uint16_t index16;
                std::memcpy(&index16, p, 2);
                index = index16;
            }
            largest = std::max(largest, index);
            sound = index < vertexCount;
        }
        sound = sound && (record->indexCount == 0 || largest == record->largestIndex);
    }
    if (!sound)
    {
        if (image != nullptr)
            sfHunk_Free(image);
        crLog_Warning("slSplatData::LoadFromMemory was unable to serialise memory.");
        return nullptr;
    }
    slSplatData* data = new slSplatData;
    data->vertexType = record->vertexType;
    data->indexSize = record->indexSize;
    data->indexCount = record->indexCount;
    data->largestIndex = record->largestIndex;
    data->indexData = record->indexCount != 0 ? record->indexData.Get() : nullptr;
    data->vertexData = record->vertexBytes != 0 ? record->vertexData.Get() : nullptr;
    data->vertexBytes = record->vertexBytes;
    data->fromImage = 1;
    data->m_image = image;
    data->Resolve();
    return data;
}

slSplatData* slSplatData::Load(const char* fileName)
{
    std::vector<uint8_t> bytes;
    slSplatData* data = nullptr;
    if (fileName != nullptr && slTerrainFileIO_Get()->ReadFile(fileName, &bytes))
        data = LoadFromMemory(bytes.data(), bytes.size());
    if (data == nullptr)
        crLog_Warning("slSplatData::Load was unable to locate '%s'\n", fileName != nullptr ? fileName : "");
    return data;
}

slSplatData* slSplatData::CreatePacked(const std::vector<slSplatPackedVertex>& vertices, const std::vector<uint32_t>& indices)
{
    slSplatData* data = new slSplatData;
    data->vertexType = 2;
    data->indexCount = uint32_t(indices.size());
    for (uint32_t index : indices)
        data->largestIndex = std::max(data->largestIndex, index);
    // 65535 itself needs 32-bit indices.
    data->indexSize = data->largestIndex < 65535 ? 0 : 1;
    const size_t indexBytes = indices.size() * (data->indexSize == 1 ? 4 : 2);
    data->vertexBytes = uint32_t(vertices.size() * sizeof(slSplatPackedVertex));
    data->m_arrays.resize(indexBytes + data->vertexBytes);
    uint8_t* out = data->m_arrays.data();
    for (uint32_t index : indices)
    {
        if (data->indexSize == 1)
        {
            std::memcpy(out, &index, 4);
            out += 4;
        }
        else
        {
            const uint16_t low = uint16_t(index);
            std::memcpy(out, &low, 2);
            out += 2;
        }
    }
    if (!vertices.empty())
        std::memcpy(out, vertices.data(), data->vertexBytes);
    data->indexData = indexBytes != 0 ? data->m_arrays.data() : nullptr;
    data->vertexData = data->vertexBytes != 0 ? data->m_arrays.data() + indexBytes : nullptr;
    return data;
}

slSplatData* slSplatData::Create(const std::vector<slSplatVertex>& vertices, const std::vector<uint32_t>& indices)
{
    std::vector<slSplatPackedVertex> packed;
    packed.reserve(vertices.size());
    for (const slSplatVertex& v : vertices)
        packed.push_back({pmHalf_FromFloat(v.x), pmHalf_FromFloat(v.y), v.colour, pmHalf_FromFloat(v.u),
                          pmHalf_FromFloat(v.v), pmHalf_FromFloat(v.w), pmHalf_FromFloat(1.0f)});
    return CreatePacked(packed, indices);
}

bool slSplatData::Save(slSplatData* data, const char* fileName, bool byteSwap)
{
    if (data == nullptr || fileName == nullptr)
        return false;
    data->Unresolve();
    std::vector<uint8_t> bytes;
    if (!SaveToMemory(data, &bytes, byteSwap))
        return false;
    return slTerrainFile_WriteAtomically(fileName, bytes.data(), bytes.size());
}

void slSplatData::Render(slSplatTarget* target) const
{
    if (target == nullptr || !CanDraw())
        return;
    static const float s_min[2] = {0.0f, 0.0f}, s_max[2] = {1.0f, 1.0f};
    target->SetProjection(s_min, s_max, nullptr, nullptr, nullptr);
    target->DrawSplatData(GetVertexDecl(), vertexBuffer, indexBuffer, indexCount, largestIndex, true);
}

void slSplatData::RenderRegion(slSplatTarget* target, const float min[2], const float max[2], const float* clipMin,
                               const float* clipMax, const float* offset, bool clear) const
{
    if (target == nullptr || !CanDraw())
        return;
    target->SetProjection(min, max, clipMin, clipMax, offset);
    if ((clipMin != nullptr && clipMax != nullptr) || clear)
        target->Clear();
    target->DrawIndexed(GetVertexDecl(), vertexBuffer, indexBuffer, indexCount, largestIndex);
    target->ResetProjection();
}

bool slSplatData::SaveToMemory(const slSplatData* data, std::vector<uint8_t>* out, bool byteSwap)
{
    if (data == nullptr || out == nullptr)
        return false;
    slSplatDataRecord record{};
    record.vertexType = data->vertexType;
    record.indexSize = data->indexSize;
    record.indexCount = data->indexCount;
    record.largestIndex = data->largestIndex;
    record.vertexBytes = data->vertexBytes;
    const uint32_t indexBytes = data->indexCount * (data->indexSize == 1 ? 4u : 2u);
    // Copies, so that the blocks are distinct from anything registered before.
    std::vector<uint8_t> indices(data->indexData, data->indexData + (data->indexData != nullptr ? indexBytes : 0));
    std::vector<uint8_t> vertices(data->vertexData,
                                  data->vertexData + (data->vertexData != nullptr ? data->vertexBytes : 0));
    sfHunk hunk;
    const void* key = hunk.RegisterBlock(&record, sizeof(record));
    hunk.RegisterEndianSwap(4, &record, 4, key);
    hunk.RegisterEndianSwap(4, &record.vertexBytes, 1, key);
    if (!indices.empty())
    {
        const void* indexKey = hunk.RegisterBlock(indices.data(), uint32_t(indices.size()));
        hunk.RegisterPointer(&record.indexData, indices.data(), key);
        hunk.RegisterEndianSwap(data->indexSize == 1 ? 4 : 2, indices.data(), data->indexCount, indexKey);
    }
    if (!vertices.empty())
    {
        const void* vertexKey = hunk.RegisterBlock(vertices.data(), uint32_t(vertices.size()));
        hunk.RegisterPointer(&record.vertexData, vertices.data(), key);
        hunk.RegisterEndianSwap(4, vertices.data(), uint32_t(vertices.size() / 4), vertexKey);
    }
    uint32_t size = 0;
    hunk.SetByteOrderMode(byteSwap ? 1 : 0);
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    if (bytes == nullptr)
        return false;
    out->assign(bytes, bytes + size);
    mem_Free(bytes);
    return true;
}

// ---------------------------------------------------------------------------
void slTerrainTileSplatArray_Free(slTerrainTileSplatArray* array)
{
    if (array == nullptr)
        return;
    for (slSplatData* data : array->tiles)
        slSplatData::Destroy(data);
    delete array;
}

slTerrainTileSplatGroup::~slTerrainTileSplatGroup()
{
    for (slTerrainTileSplatArray* array : blocks)
        slTerrainTileSplatArray_Free(array);
}

void slTerrainTileSplatGroup::Free(slTerrainTileSplatGroup* group, bool freeImage)
{
    if (group == nullptr)
        return;
    uint8_t* image = group->m_image;
    delete group;
    if (freeImage && image != nullptr)
        slTerrainImage_Free(image);
}

void slTerrainTileSplatGroup::ForEachLoadedTile(void (slSplatData::*operation)())
{
    for (slTerrainTileSplatArray* array : blocks)
        if (array != nullptr)
            for (slSplatData* data : array->tiles)
                if (data != nullptr)
                    (data->*operation)();
}

void slTerrainTileSplatGroup::ResolveAll()
{
    ForEachLoadedTile(&slSplatData::Resolve);
}

void slTerrainTileSplatGroup::UnresolveAll()
{
    ForEachLoadedTile(&slSplatData::Unresolve);
}

slTerrainTileSplatGroup* slTerrainTileSplatGroup::LoadFromImage(uint8_t* image, size_t size)
{
    slTerrainTileSplatGroup* group = CreateFromMemory(image, size);
    if (group != nullptr)
        group->m_image = image;
    else if (image != nullptr)
        crLog_Warning("slTerrainTileSplatGroup::Load couldn't resolve to valid slTerrainTileSplatGroup data.\n");
    return group;
}

slTerrainTileSplatGroup* slTerrainTileSplatGroup::CreateFromMemory(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 20 || slSplatData_Read32(data) != s_slSplatGroupMagic)
        return nullptr;
    const uint32_t tilesX = slSplatData_Read32(data + 4), tilesY = slSplatData_Read32(data + 8);
    const uint32_t blockW = slSplatData_Read32(data + 12), blockH = slSplatData_Read32(data + 16);
    if (tilesX == 0 || tilesY == 0 || tilesX > s_slSplatMaxTiles || tilesY > s_slSplatMaxTiles || blockW == 0 ||
        blockH == 0 || blockW > tilesX || blockH > tilesY)
        return nullptr;
    const uint32_t blocksX = (tilesX + blockW - 1) / blockW, blocksY = (tilesY + blockH - 1) / blockH;
    if (size != 20 + size_t(blocksX) * blocksY * 4)
        return nullptr;
    slTerrainTileSplatGroup* group = new slTerrainTileSplatGroup;
    group->tilesX = tilesX;
    group->tilesY = tilesY;
    group->blockW = blockW;
    group->blockH = blockH;
    group->blocksX = blocksX;
    group->blocksY = blocksY;
    group->blocks.assign(size_t(blocksX) * blocksY, nullptr);
    group->blockBytes.resize(group->blocks.size());
    for (size_t i = 0; i < group->blockBytes.size(); ++i)
        group->blockBytes[i] = slSplatData_Read32(data + 20 + i * 4);
    return group;
}

slTerrainTileSplatGroup* slTerrainTileSplatGroup::Load(const char* directory, char letter)
{
    static int32_t s_occurrence = 0;
    const std::string name = slTerrainTileSplatGroup_FileName(directory, letter);
    std::vector<uint8_t> bytes;
    if (!slTerrainFileIO_Get()->ReadFile(name.c_str(), &bytes))
    {
        crLog_WarningRepeated(++s_occurrence, "slTerrainTileSplatGroup::Load couldn't read \"%s\".\n", name.c_str());
        return nullptr;
    }
    uint8_t* image = bytes.empty() ? nullptr : slTerrainImage_Allocate(bytes.size());
    if (image != nullptr)
        std::memcpy(image, bytes.data(), bytes.size());
    slTerrainTileSplatGroup* group = CreateFromMemory(image, bytes.size());
    if (group != nullptr)
        group->m_image = image;
    else if (image != nullptr)
        slTerrainImage_Free(image);
    if (group == nullptr)
        crLog_WarningRepeated(++s_occurrence,
                              "slTerrainTileSplatGroup::Load couldn't resolve \"%s\" to valid slTerrainTileSplatGroup "
                              "data.\n",
                              name.c_str());
    return group;
}

slSplatData* slTerrainTileSplatGroup::GetTile(uint32_t x, uint32_t y) const
{
    if (x >= tilesX || y >= tilesY)
        return nullptr;
    const slTerrainTileSplatArray* array = blocks[BlockIndex({x / blockW, y / blockH})];
    if (array == nullptr)
        return nullptr;
    const size_t index = size_t(y % blockH) * array->tilesX + (x % blockW);
    return index < array->tiles.size() ? array->tiles[index] : nullptr;
}

bool slTerrainTileSplatGroup::IsSplatArrayForTileLoaded(const slTerrainSplatKey& key) const
{
    return ValidKey(key) && blocks[BlockIndex(key)] != nullptr;
}

uint32_t slTerrainTileSplatGroup::BeginStreamingSplatArrayForTile(const char* directory, char letter,
                                                                  const slTerrainSplatKey& key, void* buffer,
                                                                  uint32_t bufferSize)
{
    static int32_t s_occurrence = 0;
    if (!ValidKey(key))
        return 0;
    if (blocks[BlockIndex(key)] != nullptr)
    {
        crLog_Fatal("slTerrainTileSplatGroup::BeginStreamingSplatArrayForTile called to stream splat array that is "
                    "already loaded! Call IsSplatArrayForTileLoaded before calling this function.");
        return 0;
    }
    const std::string name = slTerrainTileSplatGroup_ChunkName(directory, key.blockX, key.blockY, letter);
    const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
    if (size == 0)
        return 0;
    if (size > bufferSize)
    {
        crLog_WarningRepeated(++s_occurrence,
                              "slTerrainTileSplatGroup::BeginStreamingSplatArrayForTile cannot stream splat array file "
                              "\"%s\" because the file size (%d) is larger than the buffer size (%d)",
                              name.c_str(), int(size), int(bufferSize));
        return 0;
    }
    return slTerrainFileIO_Get()->RequestChunk(name.c_str(), buffer);
}

bool slTerrainTileSplatGroup::EndStreamingSplatArrayForTile(const slTerrainSplatKey& key, const void* buffer,
                                                            uint32_t bufferSize)
{
    static int32_t s_occurrence = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    slTerrainTileSplatArray* array = nullptr;
    if (ValidKey(key) && blocks[BlockIndex(key)] == nullptr && bytes != nullptr && bufferSize >= 8 &&
        slSplatData_Read32(bytes) == s_slSplatArrayMagic)
    {
        uint16_t w, h;
        std::memcpy(&w, bytes + 4, 2);
        std::memcpy(&h, bytes + 6, 2);
        const size_t count = size_t(w) * h;
        size_t offset = 8 + count * 4;
        // The array must be the group's block shape.
        bool sound = w == blockW && h == blockH && offset <= bufferSize;
        array = new slTerrainTileSplatArray;
        array->tilesX = w;
        array->tilesY = h;
        array->tiles.assign(sound ? count : 0, nullptr);
        for (size_t i = 0; sound && i < count; ++i)
        {
            const uint32_t tileBytes = slSplatData_Read32(bytes + 8 + i * 4);
            offset = (offset + 15) & ~size_t(15);
            if (tileBytes == 0)
                continue;
            sound = offset <= bufferSize && tileBytes <= bufferSize - offset;
            if (sound)
                array->tiles[i] = slSplatData::LoadFromMemory(bytes + offset, tileBytes);
            sound = sound && array->tiles[i] != nullptr;
            offset += tileBytes;
        }
        if (!sound)
        {
            slTerrainTileSplatArray_Free(array);
            array = nullptr;
        }
    }
    if (array == nullptr)
    {
        crLog_WarningRepeated(++s_occurrence, "slTerrainTileSplatGroup::EndStreamingSplatArrayForTile couldn't resolve "
                                              "to valid slTerrainTileSplatGroup::SplatArray data.");
        return false;
    }
    blocks[BlockIndex(key)] = array;
    return true;
}

slTerrainTileSplatArray* slTerrainTileSplatGroup::DetachSplatArrayForTile(const slTerrainSplatKey& key)
{
    if (!ValidKey(key))
        return nullptr;
    slTerrainTileSplatArray* array = blocks[BlockIndex(key)];
    blocks[BlockIndex(key)] = nullptr;
    return array;
}

bool slTerrainTileSplatGroup::ValidateStreamingBudget(void (*info)(const char*), void (*error)(const char*),
                                                      const char* directory, char letter, uint32_t budget) const
{
    if (directory == nullptr)
        return true;
    char text[1024];
    bool failed = false;
    uint32_t largest = 0;
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            const std::string name = slTerrainTileSplatGroup_ChunkName(directory, bx, by, letter);
            const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
            largest = std::max(largest, size);
            if (size == 0)
                std::snprintf(text, sizeof(text), "[TerrainValidation] Missing file \"%s\"", name.c_str());
            else if (size > budget)
                std::snprintf(text, sizeof(text),
                              "[TerrainValidation] Splats(%c) budget. Region (%i,%i)-(%i,%i). Size %.2fMB, Limit %.2fMB",
                              letter, int(bx * blockW), int(by * blockH), int((bx + 1) * blockW),
                              int((by + 1) * blockH), std::max(0.01, size / 1048576.0),
                              std::max(0.01, budget / 1048576.0));
            else
                continue;
            failed = true;
            if (error != nullptr)
                error(text);
        }
    if (failed)
        return false;
    std::snprintf(text, sizeof(text), "[TerrainValidation] Splats(%c) budget. Maximum Size: %.2fMB", letter,
                  std::max(0.01, largest / 1048576.0));
    if (info != nullptr)
        info(text);
    return true;
}

// ---------------------------------------------------------------------------
std::string slSplatData_TileFileName(const char* directory, uint32_t tileX, uint32_t tileY, char letter)
{
    char name[48];
    std::snprintf(name, sizeof(name), "Tile_%04u_%04u_%c.tsd", tileX, tileY, letter);
    return std::string(directory != nullptr ? directory : "") + name;
}

std::string slTerrainTileSplatGroup_FileName(const char* directory, char letter)
{
    char name[32];
    std::snprintf(name, sizeof(name), "TSG_%c.tsg.w32", letter);
    return std::string(directory != nullptr ? directory : "") + name;
}

std::string slTerrainTileSplatGroup_ChunkName(const char* directory, uint32_t blockX, uint32_t blockY, char letter)
{
    char name[48];
    std::snprintf(name, sizeof(name), "TSG_%04u_%04u_%c.w32.chunk", blockX, blockY, letter);
    return std::string(directory != nullptr ? directory : "") + name;
}

void slTerrainTileSplatGroup_WriteGroup(uint32_t tilesX, uint32_t tilesY, uint32_t blockW, uint32_t blockH,
                                        const std::vector<uint32_t>& blockBytes, std::vector<uint8_t>* out)
{
    out->clear();
    for (uint32_t value : {s_slSplatGroupMagic, tilesX, tilesY, blockW, blockH})
        slSplatData_Append32(out, value);
    for (uint32_t bytes : blockBytes)
        slSplatData_Append32(out, bytes);
}

void slTerrainTileSplatGroup_WriteArray(uint32_t tilesX, uint32_t tilesY, const std::vector<std::vector<uint8_t>>& tiles,
                                        std::vector<uint8_t>* out)
{
    out->clear();
    slSplatData_Append32(out, s_slSplatArrayMagic);
    slSplatData_Append32(out, (tilesX & 0xFFFFu) | (tilesY << 16));
    for (const std::vector<uint8_t>& tile : tiles)
        slSplatData_Append32(out, uint32_t(tile.size()));
    for (const std::vector<uint8_t>& tile : tiles)
    {
        out->resize((out->size() + 15) & ~size_t(15), 0);
        out->insert(out->end(), tile.begin(), tile.end());
    }
}
