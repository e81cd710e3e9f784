/*
 * Manages the geometry payload of a model stream, from the check of a loaded file through GPU
 * buffer creation and release to byte-swapping for a save. Resolve builds the vertex declaration,
 * vertex buffer and index buffer from the payload and stores them in its header as 32-bit handles
 * into a shared static table; the getters used for drawing turn the handles back into pointers.
 * Tables and lists are reached by byte offsets from the header, which are not bounded when read,
 * so the check has to pass before the lookups are used on file data. Release destroys the objects
 * and zeroes the handles.
 */
#include "PM_ModelGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "PM_WriteIterators.h"
#include "SF_Hunk.h"
#include "Tracing/CR_Log.h"

namespace
{
// Slot i holds the object of handle i + 1, so that 0 can mean no object. A removed slot is null
// and its handle waits in s_modelFreeHandles for reuse.
std::vector<void*> s_modelHandles;
std::vector<uint32_t> s_modelFreeHandles;
// Chooses how Resolve creates buffers; streams already resolved are not affected.
bool s_geometryPooled = false;

pmModelGeometryHeader* pmGeometryHeader(const pmModelStream* stream)
{
    return static_cast<pmModelGeometryHeader*>(pmModelStream_GetPayload(stream));
}

uint32_t pmGeometryWord(const pmModelGeometryHeader* g, uint32_t offset)
{
    uint32_t word;
    // The offset counts bytes from the header and is not bounded here. The memcpy lets it be
    // unaligned.
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(g) + offset, 4);
    return word;
}

pmVertexComponent* pmGeometryComponents(pmModelGeometryHeader* g)
{
    return reinterpret_cast<pmVertexComponent*>(g + 1);
}

// The payload begins with a 48-byte header and 40 bytes per component, and the node table follows:
// with 3 components it starts at byte 168.
uint32_t pmGeometryNodeTable(const pmModelGeometryHeader* g) { return 48 + 40 * g->m_componentCount; }

// The batch's indices (from its first, count of them) all lie in its vertex range.
template <typename T>
bool pmGeometryIndicesInRange(const uint8_t* data, const pmModelGeometryBatch& batch, uint64_t count)
{
    // Starting from the extremes lets the first index set both bounds. With no indices they would
    // stay inverted, which is why a count of 0 is accepted separately below.
    uint32_t low = 0xFFFFFFFFu, high = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        T index;
        std::memcpy(&index, data + (batch.m_startIndex + i) * sizeof(T), sizeof(T));
        low = std::min<uint32_t>(low, index);
        high = std::max<uint32_t>(high, index);
    }
    // With m_minIndex 4 and m_vertexCount 3 the indices 4, 5 and 6 pass. The 64-bit sum keeps a
    // range near the top of 32 bits from wrapping.
    return count == 0 || (low >= batch.m_minIndex && uint64_t(high) < uint64_t(batch.m_minIndex) + batch.m_vertexCount);
}

bool pmGeometryIndicesInRange(const uint8_t* data, bool wide, const pmModelGeometryBatch& batch, uint64_t count)
{
    return wide ? pmGeometryIndicesInRange<uint32_t>(data, batch, count)
                : pmGeometryIndicesInRange<uint16_t>(data, batch, count);
}

// Payload check of a loaded file: tables, lists and batches inside the payload; batches inside
// the vertex and index counts; components valid.
bool pmGeometryCheck(const pmModelStream* stream, uint32_t)
{
    const pmModelGeometryHeader* g = pmGeometryHeader(stream);
    const uint64_t size = pmModelStream_GetPayloadSize(stream);
    if (g == nullptr)
        return true;
    // The size is tested first because the component count is itself read from the header. Its
    // limit also keeps the 32-bit node table offset computed below from overflowing.
    if (size < sizeof(pmModelGeometryHeader) || g->m_componentCount > pmModelGeometry_MaxComponents)
        return false;
    // Handles are filled in by resolve only.
    if (g->m_vertexBuffer != 0 || g->m_indexBuffer != 0 || g->m_vertexDecl != 0)
        return false;
    const uint64_t table = pmGeometryNodeTable(g);
    if (table + 4ull * g->m_nodeCount > size)
        return false;
    const pmVertexComponent* components = reinterpret_cast<const pmVertexComponent*>(g + 1);
    for (uint32_t c = 0; c < g->m_componentCount; ++c)
        if (components[c].usage >= 23 || components[c].rangeType > 3 || components[c].stream >= 16)
            return false;
    // Comparing with what is left after the offset avoids a 32-bit sum that could wrap: 0xFFFFFFF0
    // + 0x20 would come out as 0x10 and pass.
    if (g->m_vertexOffset > size || g->m_vertexSize > size - g->m_vertexOffset)
        return false;
    const uint64_t indexBytes = uint64_t(g->m_indexCount) * (g->m_indexType == 1 ? 4 : 2);
    if (g->m_indexOffset > size || indexBytes > size - g->m_indexOffset)
        return false;
    // Vertices in the vertex data, by the stride of the components.
    uint64_t vertexTotal = 0;
    if (g->m_componentCount > 0)
    {
        // The declaration is initialised on a copy, as the check must leave the stream as it was
        // read.
        std::vector<pmVertexComponent> copy(components, components + g->m_componentCount);
        pmVertexComponent_InitialiseDecl(copy.data(), int32_t(copy.size()));
        const uint32_t stride = pmVertexComponent_GetStreamStride(copy.data(), int32_t(copy.size()), 0);
        // Counts whole vertices only: 1000 bytes at a stride of 32 give 31. Without components the
        // total stays 0, and a batch that names vertices is refused.
        vertexTotal = stride > 0 ? g->m_vertexSize / stride : 0;
    }
    const uint8_t* indexData = reinterpret_cast<const uint8_t*>(g) + g->m_indexOffset;
    for (uint32_t n = 0; n < g->m_nodeCount; ++n)
    {
        // The entry is the byte offset of the node's batch-list table, or a marker for a node
        // without geometry. Several nodes may hold the same offset.
        const uint32_t lists = pmGeometryWord(g, uint32_t(table + 4 * n));
        if (lists == pmModelGeometry_NoNode)
            continue;
        // Tables and lists lie behind the node table, away from what resolve writes.
        if (lists % 4 != 0 || lists < table + 4ull * g->m_nodeCount || uint64_t(lists) + 4 > size)
            return false;
        const uint32_t count = pmGeometryWord(g, lists);
        // A table at 200 with 3 lists takes 4 + 12 bytes and needs a payload of at least 216.
        if (uint64_t(lists) + 4 + 4ull * count > size)
            return false;
        for (uint32_t l = 0; l < count; ++l)
        {
            // The alignment to 4 matters because drawing reads tables and lists through uint32_t
            // pointers.
            const uint32_t list = pmGeometryWord(g, lists + 4 + 4 * l);
            if (list % 4 != 0 || list < table + 4ull * g->m_nodeCount || uint64_t(list) + 4 > size)
                return false;
            const uint32_t batches = pmGeometryWord(g, list);
            if (uint64_t(list) + 4 + 24ull * batches > size)
                return false;
            for (uint32_t b = 0; b < batches; ++b)
            {
                pmModelGeometryBatch batch;
                // Each list is a count word followed by 24-byte batches, so batch 1 of a list at
                // 300 is read from 328.
                std::memcpy(&batch, reinterpret_cast<const uint8_t*>(g) + list + 4 + 24 * b, sizeof(batch));
                // Every primitive takes an index at least: a larger count cannot fit.
                if (batch.m_kind > 5 || batch.m_primitiveCount > g->m_indexCount ||
                    batch.m_primitiveCount > uint32_t(INT32_MAX / 3))
                    return false;
                // The INT32_MAX / 3 limit above keeps even three indices per primitive within the
                // 32-bit result.
                const uint64_t indices =
                    pmPrimitive_GetVertexCountFromPrimitiveCount(int32_t(batch.m_kind), int32_t(batch.m_primitiveCount));
                // Base 100, minimum 5 and count 20 need 125 vertices. The base is taken as
                // unsigned here. This test comes before the index scan below, which would
                // otherwise read beyond the index data.
                if (uint64_t(batch.m_startIndex) + indices > g->m_indexCount ||
                    uint64_t(batch.m_baseVertex) + batch.m_minIndex + batch.m_vertexCount > vertexTotal)
                    return false;
                // Every index of the batch names a vertex of its range.
                if (!pmGeometryIndicesInRange(indexData, g->m_indexType == 1, batch, indices))
                    return false;
            }
        }
    }
    return true;
}

void pmGeometryClearResolved(pmModelStream* stream)
{
    // Handles mean something only in the running process, and pmGeometryCheck refuses a file in
    // which they are not zero.
    if (pmModelGeometryHeader* g = pmGeometryHeader(stream))
        g->m_vertexBuffer = g->m_indexBuffer = g->m_vertexDecl = 0;
}

void pmGeometrySwap(sfHunk* hunk, const void* key, void* data, uint32_t)
{
    pmModelGeometryHeader* g = static_cast<pmModelGeometryHeader*>(data);
    uint8_t* base = static_cast<uint8_t*>(data);
    // The three handle words are left out, as they are zero in the saved copy. Counts and offsets
    // are read again after being registered, so the data must keep this machine's byte order until
    // the function has finished.
    for (uint32_t* word : {&g->m_version, &g->m_nodeCount, &g->m_vertexOffset, &g->m_vertexSize, &g->m_indexType,
                           &g->m_indexOffset, &g->m_indexCount, &g->m_componentCount, &g->m_platform})
        hunk->RegisterEndianSwap(4, word, 1, key);
    // Ten 32-bit words make up one 40-byte component.
    if (g->m_componentCount > 0)
        hunk->RegisterEndianSwap(4, g + 1, 10 * g->m_componentCount, key);
    const uint32_t table = pmGeometryNodeTable(g);
    if (g->m_nodeCount > 0)
        hunk->RegisterEndianSwap(4, base + table, g->m_nodeCount, key);
    // Nodes may share a batch-list table as well as a batch list: each is swapped once.
    std::set<uint32_t> tables;
    std::set<uint32_t> lists;
    for (uint32_t n = 0; n < g->m_nodeCount; ++n)
    {
        const uint32_t entry = pmGeometryWord(g, table + 4 * n);
        // Swapping a shared table twice would bring back the old byte order. A second node with
        // the same entry is therefore skipped, its lists being collected already.
        if (entry == pmModelGeometry_NoNode || !tables.insert(entry).second)
            continue;
        const uint32_t count = pmGeometryWord(g, entry);
        // The count word and the list offsets behind it are swapped as one run.
        hunk->RegisterEndianSwap(4, base + entry, count + 1, key);
        for (uint32_t l = 0; l < count; ++l)
            lists.insert(pmGeometryWord(g, entry + 4 + 4 * l));
    }
    for (uint32_t list : lists)
        hunk->RegisterEndianSwap(4, base + list, 1 + 6 * pmGeometryWord(g, list), key);
    if (g->m_indexCount > 0)
        hunk->RegisterEndianSwap(g->m_indexType == 1 ? 4 : 2, base + g->m_indexOffset, g->m_indexCount, key);
    // Vertex data: each vertex by the swap layout of its packed components.
    if (g->m_vertexSize == 0 || g->m_componentCount == 0)
        return;
    // Works on a copy so that the components being saved are not touched by the initialisation.
    std::vector<pmVertexComponent> components(pmGeometryComponents(g), pmGeometryComponents(g) + g->m_componentCount);
    pmVertexComponent_InitialiseDecl(components.data(), int32_t(components.size()));
    pmSwapRun runs[64];
    const int32_t runCount = pmSmartWriteVI_BuildSwapLayout(components.data(), int32_t(components.size()),
                                                            int32_t(pmModelGeometryStream_GetVertexPlatform(g->m_platform)),
                                                            runs, 64);
    uint32_t vertexSize = 0;
    // The run sizes add up to one packed vertex: 3 values of 4 bytes and 4 of 1 byte make 16.
    for (int32_t r = 0; r < runCount && r < 64; ++r)
        vertexSize += runs[r].width * runs[r].count;
    // A vertex size of 0 would keep the loop below from advancing.
    if (vertexSize == 0 || runCount > 64)
        return;
    // Only whole vertices are visited: 100 bytes at 16 per vertex give 6, and the last 4 bytes
    // stay as they are.
    for (uint32_t at = 0; at + vertexSize <= g->m_vertexSize; at += vertexSize)
    {
        uint8_t* vertex = base + g->m_vertexOffset + at;
        for (int32_t r = 0; r < runCount; ++r)
        {
            // Single bytes and runs marked as not swapped are passed over, but the pointer still
            // moves past them.
            if (runs[r].swap && runs[r].width > 1)
                hunk->RegisterEndianSwap(runs[r].width, vertex, runs[r].count, key);
            vertex += runs[r].width * runs[r].count;
        }
    }
}
}  // namespace

uint32_t pmModelHandle_Add(void* object)
{
    // A failed creation can be passed straight in: null gives handle 0, which reads back as null.
    if (object == nullptr)
        return 0;
    if (!s_modelFreeHandles.empty())
    {
        // The handle freed last is given out first, so whoever removes a handle must also forget
        // it; Release does so by zeroing the header fields.
        const uint32_t handle = s_modelFreeHandles.back();
        s_modelFreeHandles.pop_back();
        s_modelHandles[handle - 1] = object;
        return handle;
    }
    // The table outlives every pool that resolves models: it grows in the root pool.
    memRootPoolScope root;
    s_modelHandles.push_back(object);
    return uint32_t(s_modelHandles.size());
}

void* pmModelHandle_Get(uint32_t handle)
{
    // Gives null for 0, for a handle beyond the table and for one that was removed.
    return handle != 0 && handle <= s_modelHandles.size() ? s_modelHandles[handle - 1] : nullptr;
}

void pmModelHandle_Remove(uint32_t handle)
{
    // An empty slot is ignored: putting its handle on the free list twice would later give the
    // same handle to two objects.
    if (handle == 0 || handle > s_modelHandles.size() || s_modelHandles[handle - 1] == nullptr)
        return;
    s_modelHandles[handle - 1] = nullptr;
    // The free list is shared and long-lived like the table, so it grows in the root pool too.
    memRootPoolScope root;
    s_modelFreeHandles.push_back(handle);
}

void pmModelGeometryStream_RegisterType()
{
    pmModelStream_RegisterType(pmModelStreamType_Geometry, pmModelGeometryStream_Resolve,
                               pmModelGeometryStream_Release, nullptr, pmGeometrySwap,
                               [] { return int32_t(pmModelGeometry_Version); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_Geometry, pmGeometryCheck);
    pmModelStream_SetTypeClearResolved(pmModelStreamType_Geometry, pmGeometryClearResolved);
}

void pmModelGeometryStream_Resolve(pmModelStream* stream)
{
    // Existing handles are overwritten without being looked at, so a stream that was resolved
    // needs a Release before the next Resolve.
    pmModelGeometryHeader* g = pmGeometryHeader(stream);
    if (g == nullptr)
        return;
    // On a mismatch the function returns before anything is created, so the handles stay 0 and the
    // getters answer null.
    if (g->m_version != pmModelGeometry_Version)
    {
        crLog_Error("pmModelGeometryStream version mismatch, %d != %d", int32_t(g->m_version),
                    int32_t(pmModelGeometry_Version));
        return;
    }
    if (g->m_platform != 0 && g->m_platform != 3)
    {
        crLog_Error("pmModelGeometryStream is built for a different platform than the platform it is currently "
                    "running on! ");
        return;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(g);
    if (g->m_componentCount > 0)
    {
        // Initialises the components in the payload itself, unlike the check, and does so before
        // the declaration is created from them.
        pmVertexComponent_InitialiseDecl(pmGeometryComponents(g), int32_t(g->m_componentCount));
        g->m_vertexDecl = pmModelHandle_Add(pmVertexDecl_Create(pmGeometryComponents(g), int32_t(g->m_componentCount), true));
    }
    if (g->m_vertexSize > 0)
    {
        pmVertexBuffer* buffer = nullptr;
        // The pooled path hands the payload data to the creation call; the other creates a buffer
        // and fills it through a lock.
        if (s_geometryPooled)
            buffer = pmVertexBuffer_CreateFromData(int32_t(g->m_vertexSize), base + g->m_vertexOffset);
        else if ((buffer = pmVertexBuffer_Create(int32_t(g->m_vertexSize))) != nullptr)
        {
            void* bytes = pmVertexBuffer_Lock(buffer, 0, g->m_vertexSize);
            if (bytes != nullptr)
                std::memcpy(bytes, base + g->m_vertexOffset, g->m_vertexSize);
            pmVertexBuffer_Unlock(buffer);
        }
        g->m_vertexBuffer = pmModelHandle_Add(buffer);
    }
    if (g->m_indexCount > 0)
    {
        const int32_t type = g->m_indexType == 1 ? pmIndexType_32Bit : pmIndexType_16Bit;
        pmIndexBuffer* buffer = nullptr;
        if (s_geometryPooled)
            buffer = pmIndexBuffer_CreateFromData(int32_t(g->m_indexCount), type, base + g->m_indexOffset);
        else if ((buffer = pmIndexBuffer_Create(int32_t(g->m_indexCount), type)) != nullptr)
        {
            void* bytes = pmIndexBuffer_Lock(buffer, 0, g->m_indexCount);
            // The buffer is created by index count while the copy is in bytes: 1000 indices of 16
            // bits are 2000 bytes.
            if (bytes != nullptr)
                std::memcpy(bytes, base + g->m_indexOffset, size_t(g->m_indexCount) * pmIndexType_GetSize(type));
            pmIndexBuffer_Unlock(buffer);
        }
        g->m_indexBuffer = pmModelHandle_Add(buffer);
    }
}

void pmModelGeometryStream_Release(pmModelStream* stream)
{
    pmModelGeometryHeader* g = pmGeometryHeader(stream);
    // Skips the versions that Resolve refused, whose header fields were never filled in.
    if (g == nullptr || g->m_version != pmModelGeometry_Version)
        return;
    // Objects are looked up and destroyed before their handles are removed, because removal
    // empties the slot. A stream without objects has handles of 0 and passes through untouched.
    if (pmVertexDecl* decl = static_cast<pmVertexDecl*>(pmModelHandle_Get(g->m_vertexDecl)))
        pmVertexDecl_Destroy(decl);
    if (pmVertexBuffer* buffer = static_cast<pmVertexBuffer*>(pmModelHandle_Get(g->m_vertexBuffer)))
        pmVertexBuffer_Destroy(buffer);
    if (pmIndexBuffer* buffer = static_cast<pmIndexBuffer*>(pmModelHandle_Get(g->m_indexBuffer)))
        pmIndexBuffer_Destroy(buffer);
    pmModelHandle_Remove(g->m_vertexDecl);
    pmModelHandle_Remove(g->m_vertexBuffer);
    pmModelHandle_Remove(g->m_indexBuffer);
    // Makes a repeated Release harmless and stops the getters from finding an object that later
    // reuses the handle.
    g->m_vertexDecl = g->m_vertexBuffer = g->m_indexBuffer = 0;
}

pmModelStream* pmModel_GetBoundGeometryStream() { return pmModelStream_GetBound(pmModelStreamType_Geometry); }

uint32_t pmModelGeometryStream_GetNodexCount(const pmModelStream* stream)
{
    const pmModelGeometryHeader* g = pmGeometryHeader(stream);
    return g != nullptr ? g->m_nodeCount : 0;
}

const uint32_t* pmModelGeometryStream_GetNodeLists(const pmModelStream* stream, uint16_t nodex)
{
    const pmModelGeometryHeader* g = pmGeometryHeader(stream);
    // Nodes outside the table are treated like nodes without geometry.
    if (g == nullptr || nodex == pmModel_NoNodex || nodex >= g->m_nodeCount)
        return nullptr;
    const uint32_t entry = pmGeometryWord(g, pmGeometryNodeTable(g) + 4u * nodex);
    if (entry == pmModelGeometry_NoNode)
        return nullptr;
    // Points into the payload, so it lives as long as the stream does. Word 0 is the number of
    // lists, followed by their byte offsets from the header.
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(g) + entry);
}

bool pmModelGeometryStream_HasNodex(const pmModelStream* stream, uint16_t nodex)
{
    // Also true for a node whose table exists but holds no lists.
    return pmModelGeometryStream_GetNodeLists(stream, nodex) != nullptr;
}

// Platform 3 uses the vertex swap layout of platform 0; other values pass through unchanged.
uint32_t pmModelGeometryStream_GetVertexPlatform(uint32_t platform) { return platform == 3 ? 0 : platform; }

bool pmModelGeometryStream_SetUsePooledBuffers(bool flag)
{
    // The old setting is returned so that a caller can restore it after resolving its models.
    const bool previous = s_geometryPooled;
    s_geometryPooled = flag;
    return previous;
}

pmVertexDecl* pmModelGeometryStream_GetDecl(const pmModelStream* stream)
{
    const pmModelGeometryHeader* g = pmGeometryHeader(stream);
    // Null before Resolve and after Release, when the handle is 0; the two buffer getters below
    // behave the same way.
    return g != nullptr ? static_cast<pmVertexDecl*>(pmModelHandle_Get(g->m_vertexDecl)) : nullptr;
}

pmVertexBuffer* pmModelGeometryStream_GetVertexBuffer(const pmModelStream* stream)
{
    const pmModelGeometryHeader* g = pmGeometryHeader(stream);
    return g != nullptr ? static_cast<pmVertexBuffer*>(pmModelHandle_Get(g->m_vertexBuffer)) : nullptr;
}

pmIndexBuffer* pmModelGeometryStream_GetIndexBuffer(const pmModelStream* stream)
{
    const pmModelGeometryHeader* g = pmGeometryHeader(stream);
    return g != nullptr ? static_cast<pmIndexBuffer*>(pmModelHandle_Get(g->m_indexBuffer)) : nullptr;
}
