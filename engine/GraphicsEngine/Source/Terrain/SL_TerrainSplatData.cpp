/*
 * Turns one tile's splats into a 40-byte record with index and vertex arrays, moves such records
 * to and from files, and draws them. A record is either built in one block by CreatePacked or
 * copied from a hunk by LoadFromMemory, which checks it before making device buffers; a created
 * one must be resolved before it can draw. The vertex declarations are shared and counted, so
 * their start-up must come before drawing. Groups arrange records by tile and pass their work to a
 * common template through slSplatGroup_Traits. The image builders at the end expect unresolved
 * records.
 */
#include "SL_TerrainSplatData.h"

#include "Clouds/SL_CloudMemory.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_TerrainArrayGroup.h"
#include "SL_TerrainGroupImage.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_VertexPacking.h"
#include "PM_WriteIterators.h"
#include "SF_Hunk.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "SL_TerrainSplatTarget.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t s_slSplatHunkTag = 1;

// Number of start-ups not yet matched by a shutdown; the declarations below exist while it is
// above 0.
int32_t s_slSplatDeclUsers = 0;
pmVertexDecl* s_slSplatDecls[2] = {};

// Component order matches the vertex structs: two position values, a four-part colour, then the
// texture coordinates. Full vertices carry u, v, w; packed ones carry a fourth value as well,
// hence the texDimension of 3 or 4.
pmVertexDecl* slSplatData_MakeDecl(uint32_t quality, uint32_t texDimension)
{
    pmVertexComponent components[3] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, quality, 2),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_High, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, quality, texDimension)};
    return pmVertexDecl_Create(components, 3, false);
}

// Widens either index size to 32 bits. The bytes are copied out with memcpy because the array is
// only known as a byte pointer.
uint32_t slSplatData_IndexAt(const slSplatData& data, uint32_t i)
{
    const uint8_t* p = data.GetIndexData();
    if (data.indexSize == 1)
    {
        uint32_t index;
        std::memcpy(&index, p + size_t(i) * 4, 4);
        return index;
    }
    uint16_t index;
    std::memcpy(&index, p + size_t(i) * 2, 2);
    return index;
}

// Records of a file come unresolved; ids left in one mean nothing here.
void slSplatData_ResolveFromImage(slSplatData* data)
{
    data->indexBuffer = data->vertexBuffer = 0;
    data->Resolve();
}
}  // namespace

void slSplatData::StartupVertexDecls()
{
    // The count is raised before the return, so each call needs its own shutdown even when it
    // creates nothing.
    if (s_slSplatDeclUsers++ > 0)
        return;
    s_slSplatDecls[0] = slSplatData_MakeDecl(pmVertexQuality_Full, 3);
    s_slSplatDecls[1] = slSplatData_MakeDecl(pmVertexQuality_Medium, 4);
}

void slSplatData::ShutdownVertexDecls()
{
    // A shutdown without a start-up is ignored, and testing for 0 first keeps the count from going
    // negative. Only the call that brings it from 1 to 0 goes on to destroy.
    if (s_slSplatDeclUsers == 0 || --s_slSplatDeclUsers > 0)
        return;
    // The loop variable is a reference so that the null lands in the array itself; GetVertexDecl
    // then returns null until the next start-up.
    for (pmVertexDecl*& decl : s_slSplatDecls)
    {
        if (decl != nullptr)
            pmVertexDecl_Destroy(decl);
        decl = nullptr;
    }
}

const pmVertexDecl* slSplatData::GetVertexDecl() const
{
    // Types 1 and 2 map to entries 0 and 1; the range test keeps another type from indexing
    // outside the array.
    return vertexType == 1 || vertexType == 2 ? s_slSplatDecls[vertexType - 1] : nullptr;
}

pmVertexBuffer* slSplatData::GetVertexBuffer() const
{
    return static_cast<pmVertexBuffer*>(slTerrainBuffer_Get(vertexBuffer));
}

pmIndexBuffer* slSplatData::GetIndexBuffer() const
{
    return static_cast<pmIndexBuffer*>(slTerrainBuffer_Get(indexBuffer));
}

void slSplatData::Resolve()
{
    slTerrainBuffer_MakeBoth(&vertexBuffer, vertexBytes, vertexData.Get(), &indexBuffer, indexCount, indexSize == 1,
                             indexData.Get());
}

void slSplatData::Unresolve()
{
    slTerrainBuffer_DestroyBoth(&vertexBuffer, &indexBuffer);
}

// The tests run in an order that matters: the record must lie inside the image before its fields
// are read, and each array must lie inside before its contents are. GetVertexStride treats every
// type but 1 as 16 bytes, so the type is tested before the stride is used. With 96 vertex bytes,
// type 1 means four vertices and type 2 means six.
bool slSplatData::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    if (!slTerrainImage_Inside(this, sizeof(*this), begin, end, 4) || (vertexType != 1 && vertexType != 2) ||
        indexSize > 1 || indexCount % 3 != 0 || vertexBytes % GetVertexStride() != 0)
        return false;
    const uint32_t indexBytes = indexSize == 1 ? 4u : 2u;
    // The size is computed in 64 bits because the count comes from the file: 1073741826 four-byte
    // indices are 4294967304 bytes, which would wrap to 8 in 32 bits and pass. An empty array may
    // have any pointer, as it is not followed.
    if (indexCount != 0 && !slTerrainImage_Inside(indexData.Get(), uint64_t(indexCount) * indexBytes, begin, end, indexBytes))
        return false;
    if (vertexBytes != 0 && !slTerrainImage_Inside(vertexData.Get(), vertexBytes, begin, end, 4))
        return false;
    // Every index names a vertex, and the largest one is what the record says.
    const uint32_t vertexCount = GetVertexCount();
    uint32_t largest = 0;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        const uint32_t index = slSplatData_IndexAt(*this, i);
        if (index >= vertexCount)
            return false;
        largest = std::max(largest, index);
    }
    // The stored largest index is handed to the draw calls, so it has to be exact. Without indices
    // it is not compared.
    return indexCount == 0 || largest == largestIndex;
}

void slSplatData::Destroy(slSplatData* data)
{
    if (data == nullptr)
        return;
    // Device buffers go first, while the ids in the record can still be read. Then the block is
    // freed according to where the record came from; a record that is neither marked as loaded nor
    // found in the record memory belongs to another block and is left there.
    data->Unresolve();
    // Loaded records lie behind their 32-byte hunk header; created ones start their block.
    if (data->fromImage != 0)
        slCloudMemory_Free(reinterpret_cast<uint8_t*>(data) - sfHunk_HeaderSize);
    else if (slCloudMemory_Contains(data))
        slCloudMemory_Free(data);
}

slSplatData* slSplatData::LoadFromMemory(const void* buffer, size_t size)
{
    // A null or short buffer leaves the header zeroed. Its image size of 0 then fails the minimum
    // of one record below, and the short-circuit keeps size - sfHunk_HeaderSize from being
    // evaluated, where it would wrap.
    sfHunkFile header{};
    if (buffer != nullptr && size >= sfHunk_HeaderSize)
        std::memcpy(&header, buffer, sizeof(header));
    slSplatData* data = nullptr;
    // Splat files carry no extra data, and a fix-up table beyond the loader's scratch is fatal
    // there: both are refused here first. The image is resolved in a block of the record memory,
    // where its self-relative words reach everything.
    if (header.m_magic == sfHunk_Magic && header.m_imageSize >= sizeof(slSplatData) &&
        header.m_imageSize <= size - sfHunk_HeaderSize && header.m_extraSize == 0 && header.m_extraCount == 0 &&
        header.m_fixupSize <= sfHunk_ScratchSize && header.m_alignment <= 16)
    {
        // The whole file is copied, header included, so the record owns its block and the caller's
        // buffer can go away after the call.
        uint8_t* block = static_cast<uint8_t*>(slCloudMemory_Allocate(size));
        if (block != nullptr)
        {
            std::memcpy(block, buffer, size);
            uint8_t* image = sfHunk::LoadInPlace(block, size, nullptr);
            data = reinterpret_cast<slSplatData*>(image);
            // The image must start right behind the header, because Destroy subtracts that header
            // size to find the block again. A null image fails this first test, so CheckInImage is
            // not called on it.
            if (image != block + sfHunk_HeaderSize || !data->CheckInImage(image, image + header.m_imageSize))
            {
                slCloudMemory_Free(block);
                data = nullptr;
            }
        }
    }
    if (data == nullptr)
    {
        crLog_Warning("slSplatData::LoadFromMemory was unable to serialise memory.");
        return nullptr;
    }
    // Set here whatever the file holds, since Destroy relies on it to pick the block's start. It
    // comes after the checks; a rejected block was already freed directly.
    data->fromImage = 1;
    slSplatData_ResolveFromImage(data);
    return data;
}

slSplatData* slSplatData::Load(const char* fileName)
{
    std::vector<uint8_t> bytes;
    slSplatData* data = nullptr;
    // The bytes live only for this call, which is enough because LoadFromMemory works on its own
    // copy.
    if (fileName != nullptr && slTerrainFileIO_Get()->ReadFile(fileName, &bytes))
        data = LoadFromMemory(bytes.data(), bytes.size());
    // The same message covers a missing file and a malformed one; for the latter LoadFromMemory
    // has already logged its own warning.
    if (data == nullptr)
        crLog_Warning("slSplatData::Load was unable to locate '%s'\n", fileName != nullptr ? fileName : "");
    return data;
}

// Lays everything out in a single allocation, so that one free in Destroy releases record and
// arrays together. The indices are not checked against the vertex count here; CheckInImage does
// that when a saved record is loaded.
slSplatData* slSplatData::CreatePacked(const std::vector<slSplatPackedVertex>& vertices, const std::vector<uint32_t>& indices)
{
    uint32_t largest = 0;
    for (uint32_t index : indices)
        largest = std::max(largest, index);
    // 65535 itself needs 32-bit indices.
    const uint32_t indexSize = largest < 65535 ? 0u : 1u;
    const size_t indexBytes = indices.size() * (indexSize == 1 ? 4 : 2);
    const size_t vertexBytes = vertices.size() * sizeof(slSplatPackedVertex);
    // The record, its indices and its vertices in one block.
    const size_t indexOffset = sizeof(slSplatData), vertexOffset = (indexOffset + indexBytes + 3) & ~size_t(3);
    // Three 16-bit indices and three vertices: the indices end at 40 + 6 = 46, the vertices start
    // at 48 after rounding up to a multiple of four, and the block is 48 + 48 = 96 bytes.
    uint8_t* block = static_cast<uint8_t*>(slCloudMemory_Allocate(vertexOffset + vertexBytes));
    if (block == nullptr)
        return nullptr;
    slSplatData* data = reinterpret_cast<slSplatData*>(block);
    data->vertexType = 2;
    data->indexSize = indexSize;
    data->indexCount = uint32_t(indices.size());
    data->largestIndex = largest;
    data->vertexBytes = uint32_t(vertexBytes);
    uint8_t* out = block + indexOffset;
    for (uint32_t index : indices)
    {
        if (indexSize == 1)
        {
            std::memcpy(out, &index, 4);
            out += 4;
        }
        else
        {
            // The narrowing loses nothing, since 16-bit storage is chosen only when the largest
            // index is below 65535.
            const uint16_t low = uint16_t(index);
            std::memcpy(out, &low, 2);
            out += 2;
        }
    }
    if (!vertices.empty())
        std::memcpy(block + vertexOffset, vertices.data(), vertexBytes);
    // The pointers are self-relative, so they are set on the record where it finally lies. Empty
    // arrays get null and not an address with nothing behind it.
    data->indexData.Set(indexBytes != 0 ? block + indexOffset : nullptr);
    data->vertexData.Set(vertexBytes != 0 ? block + vertexOffset : nullptr);
    return data;
}

slSplatData* slSplatData::Create(const std::vector<slSplatVertex>& vertices, const std::vector<uint32_t>& indices)
{
    std::vector<slSplatPackedVertex> packed;
    packed.reserve(vertices.size());
    // Positions and texture coordinates are rounded to half floats, while the colour is kept bit
    // for bit. The last half has no source field and is set to 1.
    for (const slSplatVertex& v : vertices)
        packed.push_back({pmHalf_FromFloat(v.x), pmHalf_FromFloat(v.y), v.colour, pmHalf_FromFloat(v.u),
                          pmHalf_FromFloat(v.v), pmHalf_FromFloat(v.w), pmHalf_FromFloat(1.0f)});
    return CreatePacked(packed, indices);
}

bool slSplatData::Save(slSplatData* data, const char* fileName, bool byteSwap)
{
    if (data == nullptr || fileName == nullptr)
        return false;
    // The record stays unresolved afterwards, also when the save fails, so it needs Resolve before
    // it can draw again.
    data->Unresolve();
    std::vector<uint8_t> bytes;
    if (!SaveToMemory(data, &bytes, byteSwap))
        return false;
    return slTerrainFile_WriteAtomically(fileName, bytes.data(), bytes.size());
}

void slSplatData::Render(slSplatTarget* target) const
{
    // CanDraw wants both buffers and both arrays non-empty, so an unresolved or empty record
    // returns here without touching the target, which then keeps its old contents.
    if (target == nullptr || !CanDraw())
        return;
    static const float s_min[2] = {0.0f, 0.0f}, s_max[2] = {1.0f, 1.0f};
    target->SetProjection(s_min, s_max, nullptr, nullptr, nullptr);
    target->DrawSplatData(GetVertexDecl(), GetVertexBuffer(), GetIndexBuffer(), indexCount, largestIndex, true);
}

void slSplatData::RenderRegion(slSplatTarget* target, const float min[2], const float max[2], const float* clipMin,
                               const float* clipMax, const float* offset, bool clear) const
{
    if (target == nullptr || !CanDraw())
        return;
    target->SetProjection(min, max, clipMin, clipMax, offset);
    // Clip corners cause a clear only as a pair; with just one of them given, the clear flag
    // decides.
    if ((clipMin != nullptr && clipMax != nullptr) || clear)
        target->Clear();
    target->DrawIndexed(GetVertexDecl(), GetVertexBuffer(), GetIndexBuffer(), indexCount, largestIndex);
    // Puts the projection back so that a later draw into this target does not inherit the region.
    target->ResetProjection();
}

bool slSplatData::SaveToMemory(const slSplatData* data, std::vector<uint8_t>* out, bool byteSwap)
{
    if (data == nullptr || out == nullptr)
        return false;
    // A copy of the record and its arrays, so that the blocks are distinct from anything
    // registered before and the device ids stay out of the file.
    slSplatData record{};
    // Both buffer ids and fromImage are not copied and stay 0 from the initialisation;
    // LoadFromMemory sets fromImage itself when the file is read.
    record.vertexType = data->vertexType;
    record.indexSize = data->indexSize;
    record.indexCount = data->indexCount;
    record.largestIndex = data->largestIndex;
    record.vertexBytes = data->vertexBytes;
    const uint32_t indexBytes = data->indexCount * (data->indexSize == 1 ? 4u : 2u);
    const uint8_t* indexSource = data->GetIndexData();
    const uint8_t* vertexSource = data->GetVertexData();
    // A null source gives an empty vector, and then no block or pointer is registered for that
    // array below.
    std::vector<uint8_t> indices(indexSource, indexSource + (indexSource != nullptr ? indexBytes : 0));
    std::vector<uint8_t> vertices(vertexSource, vertexSource + (vertexSource != nullptr ? data->vertexBytes : 0));
    sfHunk hunk;
    hunk.PushAlignment(4);
    const void* key = hunk.RegisterBlock(&record, sizeof(record));
    // The first call covers the four words from vertexType to largestIndex and the next one
    // vertexBytes. The two pointer words between them are registered with RegisterPointer instead,
    // and the remaining three words are 0, which reads the same in either byte order.
    hunk.RegisterEndianSwap(4, &record, 4, key);
    hunk.RegisterEndianSwap(4, &record.vertexBytes, 1, key);
    if (!indices.empty())
    {
        const void* indexKey = hunk.RegisterBlock(indices.data(), uint32_t(indices.size()));
        hunk.RegisterPointer(&record.indexData, indices.data(), key);
        // The swap unit follows the index width, as swapping 16-bit indices in fours would also
        // exchange neighbours.
        hunk.RegisterEndianSwap(data->indexSize == 1 ? 4 : 2, indices.data(), data->indexCount, indexKey);
    }
    if (!vertices.empty())
    {
        const void* vertexKey = hunk.RegisterBlock(vertices.data(), uint32_t(vertices.size()));
        hunk.RegisterPointer(&record.vertexData, vertices.data(), key);
        hunk.RegisterEndianSwap(4, vertices.data(), uint32_t(vertices.size() / 4), vertexKey);
    }
    hunk.PopAlignment();
    uint32_t size = 0;
    hunk.SetByteOrderMode(byteSwap ? 1 : 0);
    uint8_t* bytes = hunk.SaveToMemory(&size, s_slSplatHunkTag);
    if (bytes == nullptr)
        return false;
    // The result is copied into the caller's vector and the hunk's block is freed at once, so
    // nothing is left for the caller to release.
    out->assign(bytes, bytes + size);
    mem_Free(bytes);
    return true;
}

// ---------------------------------------------------------------------------
// Groups

namespace
{
// Tells the shared group template which types it handles and how to treat a splat record: how to
// see that it holds buffers, how to drop its ids, and what to call things in messages.
struct slSplatGroup_Traits
    : slTerrainArrayGroupTypes<slTerrainTileSplatGroup, slTerrainTileSplatGroup::SplatArray, slSplatData,
                               &slTerrainTileSplatGroup::SplatArray::m_splats>
{
    static bool HasBuffers(const Record& data) { return data.IsResolved(); }
    // Only forgets the ids, without destroying any buffers; Unresolve is the call that releases
    // them.
    static void ClearBuffers(Record& data) { data.indexBuffer = data.vertexBuffer = 0; }
    static constexpr uint32_t CreatedReserved = 1;
    static constexpr const char* GroupName = "slTerrainTileSplatGroup";
    static constexpr const char* ArrayName = "SplatArray";
    static constexpr const char* Kind = "Splat";
    static constexpr const char* kind = "splat";
    static constexpr bool ReportKeyOutside = false;
};
using slSplatGroup_Ops = slTerrainArrayGroup<slSplatGroup_Traits>;
}  // namespace

slTerrainTileSplatGroup* slTerrainTileSplatGroup::Create(uint32_t tilesAcross, uint32_t tilesDown,
                                                         uint32_t tilesPerArrayAcross, uint32_t tilesPerArrayDown,
                                                         slSplatData* const* splats)
{
    return slSplatGroup_Ops::Create(tilesAcross, tilesDown, tilesPerArrayAcross, tilesPerArrayDown, splats);
}

void slTerrainTileSplatGroup::Free(slTerrainTileSplatGroup* group, bool freeImage)
{
    slSplatGroup_Ops::Free(group, freeImage);
}

bool slTerrainTileSplatGroup::CheckArrayInImage(const SplatArray* array, const uint8_t* begin, const uint8_t* end) const
{
    return slSplatGroup_Ops::CheckArrayInImage(*this, array, begin, end);
}

bool slTerrainTileSplatGroup::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    return slSplatGroup_Ops::CheckInImage(*this, begin, end);
}

slTerrainTileSplatGroup* slTerrainTileSplatGroup::LoadFromImage(void* image, size_t size)
{
    return slSplatGroup_Ops::LoadFromImage(image, size);
}

slTerrainTileSplatGroup* slTerrainTileSplatGroup::Load(const char* directory, char letter)
{
    return slSplatGroup_Ops::Load(slTerrainTileSplatGroup_FileName(directory, letter));
}

slTerrainTileSplatGroup::SplatArray* slTerrainTileSplatGroup::GetArray(const slTerrainSplatKey& key) const
{
    return slSplatGroup_Ops::GetArray(*this, key);
}

slSplatData* slTerrainTileSplatGroup::GetTile(uint32_t column, uint32_t row) const
{
    return slSplatGroup_Ops::GetTile(*this, column, row);
}

bool slTerrainTileSplatGroup::IsSplatArrayForTileLoaded(const slTerrainSplatKey& key) const
{
    return GetArray(key) != nullptr;
}

// The key counts arrays, not tiles, and KeyOfTile converts. With 8 by 8 tiles per array, tile (19,
// 5) has key (2, 0), and for letter 'a' the chunk is "TSG_0002_0000_a.w32.chunk".
// EndStreamingSplatArrayForTile takes the same key and buffer once the read has finished.
uint32_t slTerrainTileSplatGroup::BeginStreamingSplatArrayForTile(const char* directory, char letter,
                                                                  const slTerrainSplatKey& key, void* buffer,
                                                                  uint32_t bufferSize)
{
    return slSplatGroup_Ops::BeginStreaming(
        *this, slTerrainTileSplatGroup_ChunkName(directory, key.column, key.row, letter), key, buffer, bufferSize);
}

bool slTerrainTileSplatGroup::EndStreamingSplatArrayForTile(const slTerrainSplatKey& key, void* buffer,
                                                            uint32_t bufferSize)
{
    return slSplatGroup_Ops::EndStreaming(*this, key, buffer, bufferSize);
}

// After this the group no longer reaches the array, so the caller has to pass it to
// ReleaseSplatArray to get its buffers and image released.
slTerrainTileSplatGroup::SplatArray* slTerrainTileSplatGroup::DetachSplatArrayForTile(const slTerrainSplatKey& key)
{
    return slSplatGroup_Ops::Detach(*this, key);
}

void slTerrainTileSplatGroup::ReleaseSplatArray(SplatArray* array)
{
    slSplatGroup_Ops::Release(array);
}

void slTerrainTileSplatGroup::ResolveAll()
{
    slSplatGroup_Ops::ResolveAll(*this);
}

void slTerrainTileSplatGroup::UnresolveAll()
{
    slSplatGroup_Ops::UnresolveAll(*this);
}

bool slTerrainTileSplatGroup::ValidateStreamingBudget(void (*info)(const char*), void (*error)(const char*),
                                                      const char* directory, char letter, uint32_t budget) const
{
    // Without a directory no chunk is looked at and the answer is true, so true does not prove
    // that the chunks exist.
    if (directory == nullptr)
        return true;
    char label[16];
    std::snprintf(label, sizeof(label), "Splats(%c)", letter);
    return slSplatGroup_Ops::ValidateStreamingBudget(
        *this, label,
        [&](uint32_t column, uint32_t row) { return slTerrainTileSplatGroup_ChunkName(directory, column, row, letter); },
        budget, info, error);
}

// ---------------------------------------------------------------------------
// Images

namespace
{
// Describes the record to the image builder in memory order: four words, the two arrays,
// vertexBytes, then fromImage. Each element is added at its own width, 16 or 32 bits. The buffer
// ids are not added at all. A new field in slSplatData needs its entry here as well as in
// SaveToMemory.
bool slSplatData_Serialise(crInPlaceDataBuilder& b, slSplatData& data)
{
    b.AddMembers32(&data.vertexType, 4);
    if (data.indexSize == 1)
        b.SerialisePointer(
            &data.indexData, data.indexData.Get(), data.indexCount, 4,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                inner.AddMembers32(elements, count);
            },
            nullptr);
    else
        b.SerialisePointer(
            &data.indexData, data.indexData.Get(), data.indexCount, 2,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                for (uint32_t i = 0; i < count; ++i)
                    inner.AddMember16(static_cast<uint8_t*>(elements) + size_t(i) * 2);
            },
            nullptr);
    // A full vertex is six 32-bit fields, so its array can be added as plain words: 96 bytes are 4
    // vertices and 24 words.
    if (data.vertexType == 1)
        b.SerialisePointer(
            &data.vertexData, data.vertexData.Get(), data.vertexBytes / 24, 24,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                inner.AddMembers32(elements, count * 6);
            },
            nullptr);
    else if (data.vertexType == 2)
        b.SerialisePointer(
            &data.vertexData, data.vertexData.Get(), data.vertexBytes / 16, 16,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                // Packed vertices mix 16-bit halves with a 32-bit colour, so they are added field
                // by field and not as one run of words.
                for (uint32_t i = 0; i < count; ++i)
                {
                    auto* vertex = static_cast<slSplatPackedVertex*>(elements) + i;
                    inner.AddMember16(&vertex->x);
                    inner.AddMember16(&vertex->y);
                    inner.AddMember32(&vertex->colour);
                    for (uint16_t* half : {&vertex->u, &vertex->v, &vertex->w, &vertex->one})
                        inner.AddMember16(half);
                }
            },
            nullptr);
    else
    {
        crLog_Fatal("slSplatData serialization failed, dont know how to handle this vertex decl!");
        return false;
    }
    b.AddMember32(&data.vertexBytes);
    // Device ids mean nothing in a file; a loaded record starts without them.
    if (data.indexBuffer != 0)
        crLog_Error("slSplatData serialiser for crInPlaceDataBuilder has detected object.m_indexBuffer isn't NULL. "
                    "Ensure the splat data is Unresolved.");
    // A leftover id is reported but does not stop the build; the function still returns true.
    if (data.vertexBuffer != 0)
        crLog_Error("slSplatData serialiser for crInPlaceDataBuilder has detected object.m_vertexBuffer isn't NULL. "
                    "Ensure the splat data is Unresolved.");
    b.AddMember32(&data.fromImage);
    return true;
}
}  // namespace

// The template arguments join the generic group walk to slSplatData_Serialise. The array image
// below uses the same pair, so records come out alike in a whole group and in a chunk.
uint8_t* slTerrainTileSplatGroup_BuildGroupImage(slTerrainTileSplatGroup* group, bool withArrays, uint32_t* size)
{
    return slTerrainGroup_BuildImage<slTerrainTileSplatGroup, slTerrainTileSplatGroup::SplatArray,
                                     slTerrainGroup_SerialiseArray<slSplatGroup_Traits, slSplatData_Serialise>>(
        group, withArrays, size);
}

uint8_t* slTerrainTileSplatGroup_BuildArrayImage(slTerrainTileSplatGroup::SplatArray* array, uint32_t* size)
{
    return slTerrainGroup_BuildArrayImage<slTerrainTileSplatGroup::SplatArray,
                                          slTerrainGroup_SerialiseArray<slSplatGroup_Traits, slSplatData_Serialise>>(
        array, size);
}

namespace
{
// Takes over the image: its bytes are copied into the list and the block is freed, so callers must
// not use the pointer again. A null image adds no entry and returns false.
bool slSplatGroup_AddFile(std::string name, uint8_t* image, uint32_t size, std::vector<slTerrainSplatGroupFile>* files)
{
    if (image == nullptr)
        return false;
    files->push_back({std::move(name), std::vector<uint8_t>(image, image + size)});
    mem_Free(image);
    return true;
}
}  // namespace

bool slTerrainTileSplatGroup_BuildFiles(uint32_t tilesAcross, uint32_t tilesDown, uint32_t tilesPerArrayAcross,
                                        uint32_t tilesPerArrayDown, slSplatData* const* splats, const char* directory,
                                        char letter, std::vector<slTerrainSplatGroupFile>* files)
{
    slTerrainTileSplatGroup* group =
        slTerrainTileSplatGroup::Create(tilesAcross, tilesDown, tilesPerArrayAcross, tilesPerArrayDown, splats);
    if (group == nullptr)
        return false;
    // Cleared only once the group exists; when Create fails, the caller's list is left as it was.
    files->clear();
    uint32_t size = 0;
    // Built without arrays, so the group file carries the dimensions and an empty grid, and the
    // splats themselves go into the chunks that follow.
    uint8_t* image = slTerrainTileSplatGroup_BuildGroupImage(group, false, &size);
    bool built = slSplatGroup_AddFile(slTerrainTileSplatGroup_FileName(directory, letter), image, size, files);
    // Both loops also test built, so the first image that cannot be made ends the work. The list
    // then still holds the files added before it, and only the return value tells that it is
    // incomplete.
    for (uint32_t row = 0; built && row < group->m_arraysDown; ++row)
        for (uint32_t column = 0; built && column < group->m_arraysAcross; ++column)
        {
            // The image is built in a statement of its own because the call sets size, which the
            // next one passes by value; inside one argument list the order would not be fixed.
            image = slTerrainTileSplatGroup_BuildArrayImage(group->GetArray({column, row}), &size);
            built = slSplatGroup_AddFile(slTerrainTileSplatGroup_ChunkName(directory, column, row, letter), image, size,
                                         files);
        }
    slTerrainTileSplatGroup::Free(group);
    return built;
}

// ---------------------------------------------------------------------------
// Names

std::string slSplatData_TileFileName(const char* directory, uint32_t tileX, uint32_t tileY, char letter)
{
    // Numbers are padded to four digits and grow beyond that without being cut: tile (7, 12) with
    // letter 'a' gives "Tile_0007_0012_a.tsd". Even two ten-digit numbers fit the buffer.
    char name[48];
    std::snprintf(name, sizeof(name), "Tile_%04u_%04u_%c.tsd", tileX, tileY, letter);
    // The directory is put in front as it is, so it has to end with its own separator; null means
    // no prefix.
    return std::string(directory != nullptr ? directory : "") + name;
}

std::string slTerrainTileSplatGroup_FileName(const char* directory, char letter)
{
    char name[32];
    std::snprintf(name, sizeof(name), "TSG_%c.tsg%s", letter, ".w32");
    return std::string(directory != nullptr ? directory : "") + name;
}

std::string slTerrainTileSplatGroup_ChunkName(const char* directory, uint32_t column, uint32_t row, char letter)
{
    // Column comes before row in the name, the same order as in the key, and the loader and
    // BuildFiles both use this function so that their names agree.
    char name[48];
    std::snprintf(name, sizeof(name), "TSG_%04u_%04u_%c%s.chunk", column, row, letter, ".w32");
    return std::string(directory != nullptr ? directory : "") + name;
}
