/*
 * Registers, checks, byte swaps, reads and builds the small per-node tables of a model.
 * pmModelNodeStreams_RegisterTypes hands each type's swap and check functions to the model stream
 * layer. The accessors then follow offsets in place without testing them again, so they rely on a
 * block that has passed its check. Locators and keyed lists keep one payload that starts with a
 * version, a count and a table of offsets, while the other types are reached node by node. The two
 * BuildPayload functions write that payload form, so a layout change touches builder, check, swap
 * and readers together.
 */
#include "PM_ModelNodeStreams.h"

#include <cstring>
#include <strings.h>

#include "Memory/MEM_PoolTable.h"
#include "SF_Hunk.h"

namespace
{
constexpr uint16_t pmNodeNone = pmModel_NoNodex;

// The offset counts bytes, not words, and has to be a multiple of 4 because the result is read as
// 32-bit words in place.
const uint32_t* pmNodeWords(const void* base, uint32_t offset)
{
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(base) + offset);
}

// Registers count 32-bit words per item.
template <uint32_t Words>
void pmNodeSwapWords(sfHunk* hunk, const void* key, void* data, uint32_t)
{
    hunk->RegisterEndianSwap(4, data, Words, key);
}

// One record is four 16-bit node numbers, so it swaps as four 2-byte units; swapping it as two
// words would exchange neighbouring fields.
void pmNodeSwapHierarchy(sfHunk* hunk, const void* key, void* data, uint32_t)
{
    hunk->RegisterEndianSwap(2, data, 4, key);
}

// Takes whole words only: 10 bytes register 2 words and leave the last 2 bytes alone, and fewer
// than 4 bytes register nothing.
void pmNodeSwapPayloadWords(sfHunk* hunk, const void* key, void* data, uint32_t byteSize)
{
    if (byteSize >= 4)
        hunk->RegisterEndianSwap(4, data, byteSize / 4, key);
}

// Walks the payload by its own counts and offsets, and still reads them after they have been
// registered. The data must therefore be in native order on entry, and registering must leave the
// bytes as they are.
void pmNodeSwapLocators(sfHunk* hunk, const void* key, void* data, uint32_t)
{
    const uint32_t rows = pmNodeWords(data, 0)[1];
    hunk->RegisterEndianSwap(4, data, 2 + rows, key);
    for (uint32_t r = 0; r < rows; ++r)
    {
        const uint32_t rowOffset = pmNodeWords(data, 8)[r];
        const uint32_t n = *pmNodeWords(data, rowOffset);
        // A row is its count n, n types, n ordinals and one matrix offset, which makes 2 + 2n
        // words. With n = 2 that is 6 words, and the matrix offset is word 5.
        hunk->RegisterEndianSwap(4, static_cast<uint8_t*>(data) + rowOffset, 2 + 2 * n, key);
        const uint32_t matrices = pmNodeWords(data, rowOffset)[1 + 2 * n];
        // An empty row still has a matrix offset, but no matrices lie behind it to swap.
        if (n > 0)
            hunk->RegisterEndianSwap(4, static_cast<uint8_t*>(data) + matrices, 16 * n, key);
    }
}

// Entry offsets count from byte 8, the start of the offset table, unlike locator row offsets,
// which count from the start of the payload.
void pmNodeSwapKeyedLists(sfHunk* hunk, const void* key, void* data, uint32_t)
{
    const uint32_t n = pmNodeWords(data, 0)[1];
    hunk->RegisterEndianSwap(4, data, 2 + n, key);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint8_t* entry = static_cast<uint8_t*>(data) + 8 + pmNodeWords(data, 8)[i];
        // An entry is a key, a count and that many values, so one with 3 values swaps 5 words.
        hunk->RegisterEndianSwap(4, entry, 2 + pmNodeWords(entry, 0)[1], key);
    }
}

// Load-time checks.
template <uint32_t Size>
bool pmNodeCheckItems(const pmModelStream* stream, uint32_t blockSize)
{
    // The layout check bounds the walk: at most 65,535 nodes, and list entries at most the block's bytes.
    for (uint32_t n = 0; n < stream->m_nodexCount; ++n)
    {
        const uint32_t count = pmModelStream_GetNodexDataCount(stream, uint16_t(n));
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t* item = static_cast<const uint8_t*>(pmModelStream_GetNodexItem(stream, uint16_t(n), i));
            if (item == nullptr)
                continue;
            // The sum is taken in 64 bits so that an item near the top of the 32-bit range can't
            // wrap round and pass.
            const uint64_t at = uint64_t(item - reinterpret_cast<const uint8_t*>(stream));
            if (at + Size > blockSize)
                return false;
        }
    }
    return true;
}

// The accessors use the links as node numbers to fetch further records, so each must be a node of
// this stream or the none value. With 10 nodes, links 0 to 9 pass and 10 fails. The item check
// runs first, because the fields are read from those items.
bool pmNodeCheckHierarchy(const pmModelStream* stream, uint32_t blockSize)
{
    if (!pmNodeCheckItems<sizeof(pmNodeHierarchyNode)>(stream, blockSize))
        return false;
    for (uint32_t n = 0; n < stream->m_nodexCount; ++n)
    {
        const uint16_t* fields = static_cast<const uint16_t*>(pmModelStream_GetNodexData(stream, uint16_t(n)));
        if (fields == nullptr)
            continue;
        for (int f = 0; f < 4; ++f)
            if (fields[f] != pmNodeNone && fields[f] >= stream->m_nodexCount)
                return false;
    }
    return true;
}

// Finds the last zero byte of the block once and compares each name's start with it, instead of
// scanning every name. Names may share a terminator or overlap; only running off the end is
// refused.
bool pmNodeCheckNames(const pmModelStream* stream, uint32_t blockSize)
{
    // A name ends inside the block when a zero byte lies at or after its start.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(stream);
    const uint8_t* lastZero = static_cast<const uint8_t*>(memrchr(base, 0, blockSize));
    for (uint32_t n = 0; n < stream->m_nodexCount; ++n)
    {
        const uint8_t* name = static_cast<const uint8_t*>(pmModelStream_GetNodexData(stream, uint16_t(n)));
        if (name != nullptr && (lastZero == nullptr || name > lastZero))
            return false;
    }
    return true;
}

// The payloads of locators and keyed lists begin {version, count, count offsets}: answers
// whether that table lies inside the payload (true without a payload, count 0).
bool pmNodeCheckPayloadTable(const pmModelStream* stream, const uint8_t** payload, uint64_t* size, uint64_t* count)
{
    *payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(stream));
    *size = pmModelStream_GetPayloadSize(stream);
    *count = 0;
    if (*payload == nullptr)
        return true;
    // The version and count words must be present before the count is read.
    if (*size < 8)
        return false;
    *count = pmNodeWords(*payload, 0)[1];
    // The count was widened to 64 bits, so multiplying it by 4 can't wrap. A count of 3 needs 8 +
    // 12 = 20 bytes.
    return 8 + *count * 4 <= *size;
}

// Each test covers the bytes that the next read needs: first the row's count word, then the whole
// row, then the matrices named by its last word. Changing the order would read outside the
// payload.
bool pmNodeCheckLocators(const pmModelStream* stream, uint32_t)
{
    const uint8_t* payload;
    uint64_t size, rows;
    if (!pmNodeCheckPayloadTable(stream, &payload, &size, &rows))
        return false;
    for (uint32_t r = 0; r < rows; ++r)
    {
        const uint64_t row = pmNodeWords(payload, 8)[r];
        if (row % 4 != 0 || row + 4 > size)
            return false;
        const uint64_t n = *pmNodeWords(payload, uint32_t(row));
        // The row takes 8 + 8n bytes, so one with 2 locators at offset 16 ends at byte 40, and its
        // matrices take another 128 bytes elsewhere.
        if (row + 8 + 8 * n > size)
            return false;
        const uint64_t matrices = pmNodeWords(payload, uint32_t(row))[1 + 2 * n];
        // The matrix offset of an empty row is not tested, since no reader follows it when the
        // count is 0.
        if (n > 0 && (matrices % 4 != 0 || matrices + 64 * n > size))
            return false;
    }
    return true;
}

bool pmNodeCheckKeyedLists(const pmModelStream* stream, uint32_t)
{
    const uint8_t* payload;
    uint64_t size, n;
    if (!pmNodeCheckPayloadTable(stream, &payload, &size, &n))
        return false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint64_t entry = 8 + uint64_t(pmNodeWords(payload, 8)[i]);
        // The tests run left to right: the count in the entry's second word is read only once the
        // entry is known to be aligned and its 8-byte head to lie inside the payload.
        if (entry % 4 != 0 || entry + 8 > size || entry + 8 + 4 * uint64_t(pmNodeWords(payload, uint32_t(entry))[1]) > size)
            return false;
    }
    return true;
}

const pmNodeHierarchyNode* pmNodeRecord(const pmModelStream* stream, uint16_t node)
{
    return static_cast<const pmNodeHierarchyNode*>(pmModelStream_GetNodexData(stream, node));
}

// The locator row of a node: its words, null when the stream has no such row.
const uint32_t* pmNodeLocatorRow(const pmModelStream* stream, uint16_t nodex)
{
    const uint8_t* payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(stream));
    // Rows are indexed directly by node number, and there may be fewer rows than nodes; a node
    // past the last row simply has no locators.
    if (payload == nullptr || nodex >= pmNodeWords(payload, 0)[1])
        return nullptr;
    return pmNodeWords(payload, pmNodeWords(payload, 8)[nodex]);
}
}  // namespace

void pmNodeHierarchyStream_RegisterType()
{
    pmModelStream_RegisterType(pmModelStreamType_Hierarchy, nullptr, nullptr, pmNodeSwapHierarchy, nullptr,
                               [] { return int32_t(2); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_Hierarchy, pmNodeCheckHierarchy);
}

// Each type gets a swap function, either per item or for the whole payload, and a load check. The
// numbers given for locators and keyed lists, 2 and 1, equal the version words their BuildPayload
// functions write, so the two places must change together.
void pmModelNodeStreams_RegisterTypes()
{
    pmModelStream_RegisterType(pmModelStreamType_Transforms, nullptr, nullptr, pmNodeSwapWords<16>, nullptr,
                               [] { return int32_t(2); }, [] { return uint32_t(16); });
    pmModelStream_SetTypeCheck(pmModelStreamType_Transforms, pmNodeCheckItems<64>);
    pmModelStream_RegisterType(pmModelStreamType_NodeFlags, nullptr, nullptr, pmNodeSwapWords<1>, nullptr,
                               [] { return int32_t(2); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_NodeFlags, pmNodeCheckItems<4>);
    pmNodeHierarchyStream_RegisterType();
    pmModelStream_RegisterType(pmModelStreamType_Bounds, nullptr, nullptr, pmNodeSwapWords<6>, nullptr,
                               [] { return int32_t(3); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_Bounds, pmNodeCheckItems<24>);
    // Names are single bytes and need no swapping, so an empty function is registered.
    pmModelStream_RegisterType(pmModelStreamType_NodeNames, nullptr, nullptr, [](sfHunk*, const void*, void*, uint32_t) {},
                               nullptr, [] { return int32_t(2); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_NodeNames, pmNodeCheckNames);
    pmModelStream_RegisterType(pmModelStreamType_Locators, nullptr, nullptr, nullptr, pmNodeSwapLocators,
                               [] { return int32_t(2); }, [] { return uint32_t(16); });
    pmModelStream_SetTypeCheck(pmModelStreamType_Locators, pmNodeCheckLocators);
    pmModelStream_RegisterType(pmModelStreamType_Boxes, nullptr, nullptr, pmNodeSwapWords<6>, nullptr,
                               [] { return int32_t(2); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_Boxes, pmNodeCheckItems<24>);
    pmModelStream_RegisterType(pmModelStreamType_KeyedLists, nullptr, nullptr, nullptr, pmNodeSwapKeyedLists,
                               [] { return int32_t(1); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_KeyedLists, pmNodeCheckKeyedLists);
}

// Command-stream payloads are swapped as plain words.
void pmModelNodeStreams_SwapPayloadWords(sfHunk* hunk, const void* key, void* data, uint32_t byteSize)
{
    pmNodeSwapPayloadWords(hunk, key, data, byteSize);
}

// ---------------------------------------------------------------------------

pmModelStream* pmModelTransformStream_GetBound() { return pmModelStream_GetBound(pmModelStreamType_Transforms); }
uint32_t pmModelTransformStream_GetNodexCount(const pmModelStream* stream) { return pmModelStream_GetNodexCount(stream); }
float* pmModelTransformStream_GetMatrix(const pmModelStream* stream, uint16_t nodex)
{
    return static_cast<float*>(pmModelStream_GetNodexData(stream, nodex));
}

pmModelStream* pmModel_GetBoundNodeFlagsStream() { return pmModelStream_GetBound(pmModelStreamType_NodeFlags); }
uint32_t* pmNodeFlagsStream_GetFlags(const pmModelStream* stream, uint16_t nodex)
{
    return static_cast<uint32_t*>(pmModelStream_GetNodexData(stream, nodex));
}
uint32_t pmNodeFlagsStream_GetNodexCount(const pmModelStream* stream) { return pmModelStream_GetNodexCount(stream); }

uint16_t pmNodeHierarchyStream_GetParent(const pmModelStream* stream, uint16_t node)
{
    const pmNodeHierarchyNode* record = pmNodeRecord(stream, node);
    return record != nullptr ? record->m_parent : pmNodeNone;
}

uint16_t pmNodeHierarchyStream_GetNextInOrder(const pmModelStream* stream, uint16_t node)
{
    const pmNodeHierarchyNode* record = pmNodeRecord(stream, node);
    return record != nullptr ? record->m_nextInOrder : pmNodeNone;
}

// Nodes are linked in depth-first order, parent before children, so a first child can only be the
// node that follows directly. Take node 0 with children 1 and 3, and node 2 under 1. The node
// after 0 is 1, whose parent is 0, so 1 is the answer. The node after 2 is 3, whose parent isn't
// 2, so 2 has no child.
uint16_t pmNodeHierarchyStream_GetFirstChild(const pmModelStream* stream, uint16_t node)
{
    const uint16_t next = pmNodeHierarchyStream_GetNextInOrder(stream, node);
    return next != pmNodeNone && pmNodeHierarchyStream_GetParent(stream, next) == node ? next : pmNodeNone;
}

// The sibling links run in a ring: the first child's previous sibling is the last child. In the
// example tree above, node 1 holds 3 there, so the last child of 0 is found without a walk. A node
// without children depends on the none value giving no record.
uint16_t pmNodeHierarchyStream_GetLastChild(const pmModelStream* stream, uint16_t node)
{
    const pmNodeHierarchyNode* first = pmNodeRecord(stream, pmNodeHierarchyStream_GetFirstChild(stream, node));
    return first != nullptr ? first->m_previousSibling : pmNodeNone;
}

// Steps past the node's whole subtree and accepts the node found there only if it has the same
// parent. In the same tree, the subtree of 1 ends at 2 and 3 follows, also under 0, so 3 is the
// next sibling of 1. From node 2 the same step reaches 3, whose parent differs, so the answer is
// none.
uint16_t pmNodeHierarchyStream_GetNextSibling(const pmModelStream* stream, uint16_t node)
{
    const pmNodeHierarchyNode* record = pmNodeRecord(stream, node);
    if (record == nullptr)
        return pmNodeNone;
    const uint16_t after = pmNodeHierarchyStream_GetNextInOrder(stream, record->m_lastOfSubtree);
    return after != pmNodeNone && pmNodeHierarchyStream_GetParent(stream, after) == record->m_parent ? after : pmNodeNone;
}

uint16_t pmNodeHierarchyStream_GetPreviousSibling(const pmModelStream* stream, uint16_t node)
{
    const pmNodeHierarchyNode* record = pmNodeRecord(stream, node);
    // A first child is caught here because its stored link points round the ring to the last
    // child, which is not a sibling before it.
    if (record == nullptr || record->m_parent == pmNodeNone ||
        pmNodeHierarchyStream_GetNextInOrder(stream, record->m_parent) == node)
        return pmNodeNone;
    return record->m_previousSibling;
}

// No backward link is stored, so it is worked out: a first child is preceded by its parent, any
// other child by the last node of its previous sibling's subtree. In the tree above, 3 has
// previous sibling 1, whose subtree ends at 2, so 2 precedes 3.
uint16_t pmNodeHierarchyStream_GetPreviousInOrder(const pmModelStream* stream, uint16_t node)
{
    const pmNodeHierarchyNode* record = pmNodeRecord(stream, node);
    if (record == nullptr || record->m_parent == pmNodeNone)
        return pmNodeNone;
    if (pmNodeHierarchyStream_GetNextInOrder(stream, record->m_parent) == node)
        return record->m_parent;
    const pmNodeHierarchyNode* previous = pmNodeRecord(stream, record->m_previousSibling);
    return previous != nullptr ? previous->m_lastOfSubtree : pmNodeNone;
}

const pmNodeHierarchyNode* pmNodeHierarchyStream_GetNodes(const pmModelStream* stream) { return pmNodeRecord(stream, 0); }
uint32_t pmNodeHierarchyStream_GetNodeCount(const pmModelStream* stream) { return pmModelStream_GetNodexCount(stream); }

float* pmModelBoundsStream_GetBox(const pmModelStream* stream, uint16_t nodex)
{
    return static_cast<float*>(pmModelStream_GetNodexData(stream, nodex));
}

uint32_t pmModelNodeNameStream_GetNodexCount(const pmModelStream* stream) { return pmModelStream_GetNodexCount(stream); }
const char* pmModelNodeNameStream_GetName(const pmModelStream* stream, uint16_t nodex)
{
    return static_cast<const char*>(pmModelStream_GetNodexData(stream, nodex));
}

// Linear search that ignores letter case; the lowest node with the name wins and unnamed nodes are
// passed over. The loop stops short of the none value so that a found node can't be mistaken for a
// miss.
uint16_t pmModelNodeNameStream_FindNode(const pmModelStream* stream, const char* name)
{
    if (stream == nullptr || name == nullptr)
        return pmNodeNone;
    for (uint32_t n = 0; n < stream->m_nodexCount && n < pmNodeNone; ++n)
    {
        const char* node = pmModelNodeNameStream_GetName(stream, uint16_t(n));
        if (node != nullptr && strcasecmp(node, name) == 0)
            return uint16_t(n);
    }
    return pmNodeNone;
}

uint32_t pmModelLocatorStream_GetRowCount(const pmModelStream* stream)
{
    const void* payload = pmModelStream_GetPayload(stream);
    return payload != nullptr ? pmNodeWords(payload, 0)[1] : 0;
}

uint32_t pmModelLocatorStream_GetLocatorCount(const pmModelStream* stream, uint16_t nodex)
{
    const uint32_t* row = pmNodeLocatorRow(stream, nodex);
    return row != nullptr ? row[0] : 0;
}

// Answers 0 both for a missing locator and for a stored type of 0; compare i with the locator
// count to tell them apart.
uint32_t pmModelLocatorStream_GetLocatorType(const pmModelStream* stream, uint16_t nodex, uint32_t i)
{
    const uint32_t* row = pmNodeLocatorRow(stream, nodex);
    return row != nullptr && i < row[0] ? row[1 + i] : 0;
}

uint32_t pmModelLocatorStream_GetLocatorOrdinal(const pmModelStream* stream, uint16_t nodex, uint32_t i)
{
    const uint32_t* row = pmNodeLocatorRow(stream, nodex);
    // Ordinals follow all the types: in a row of 2 locators, ordinal 1 is word 1 + 2 + 1 = 4.
    return row != nullptr && i < row[0] ? row[1 + row[0] + i] : 0;
}

const float* pmModelLocatorStream_GetMatrix(const pmModelStream* stream, uint16_t nodex, uint32_t i)
{
    const uint32_t* row = pmNodeLocatorRow(stream, nodex);
    if (row == nullptr || i >= row[0])
        return nullptr;
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(pmModelStream_GetPayload(stream)) +
                                          row[1 + 2 * row[0]] + 64 * i);
}

pmModelStream* pmModelLocatorStream_GetBound() { return pmModelStream_GetBound(pmModelStreamType_Locators); }

// Lays out the head, the row offsets, the rows and then all matrices from a 16-byte boundary. For
// two rows with 1 and 2 locators, the rows start at 16 and 32 and end at 56, the matrices start at
// 64 and the size is 64 + 192 = 256. The row pointers must not be null.
uint8_t* pmModelLocatorStream_BuildPayload(const pmModelLocatorRow* const* rows, uint32_t count, uint32_t* sizeOut)
{
    uint32_t rowsEnd = 8 + 4 * count;
    uint32_t matrixCount = 0;
    for (uint32_t r = 0; r < count; ++r)
    {
        rowsEnd += 8 + 8 * rows[r]->m_count;
        matrixCount += rows[r]->m_count;
    }
    const uint32_t matrixArea = (rowsEnd + 15) & ~15u;
    const uint32_t size = matrixArea + 64 * matrixCount;
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(size, 16));
    // Clears the gap between the last row and the matrices, which nothing below writes.
    std::memset(block, 0, size);
    uint32_t* words = reinterpret_cast<uint32_t*>(block);
    words[0] = 2;
    words[1] = count;
    uint32_t at = 8 + 4 * count;
    uint32_t matrices = matrixArea;
    for (uint32_t r = 0; r < count; ++r)
    {
        const pmModelLocatorRow& row = *rows[r];
        words[2 + r] = at;
        uint32_t* out = reinterpret_cast<uint32_t*>(block + at);
        out[0] = row.m_count;
        // An empty row may have null arrays, and memcpy must not be given null even for 0 bytes.
        if (row.m_count > 0)
        {
            std::memcpy(out + 1, row.m_types, 4 * row.m_count);
            std::memcpy(out + 1 + row.m_count, row.m_ordinals, 4 * row.m_count);
            std::memcpy(block + matrices, row.m_matrices, 64 * row.m_count);
        }
        out[1 + 2 * row.m_count] = matrices;
        matrices += 64 * row.m_count;
        at += 8 + 8 * row.m_count;
    }
    if (sizeOut != nullptr)
        *sizeOut = size;
    return block;
}

// The first entry with the key wins. The result points into the payload, and a key with an empty
// list gives a non-null pointer with count 0, while a miss gives null.
const uint32_t* pmModelKeyedListStream_Find(const pmModelStream* stream, uint16_t key, uint32_t* countOut)
{
    if (countOut != nullptr)
        *countOut = 0;
    const uint8_t* payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(stream));
    if (payload == nullptr)
        return nullptr;
    const uint32_t n = pmNodeWords(payload, 0)[1];
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t* entry = pmNodeWords(payload, 8 + pmNodeWords(payload, 8)[i]);
        if (entry[0] != key)
            continue;
        if (countOut != nullptr)
            *countOut = entry[1];
        return entry + 2;
    }
    return nullptr;
}

// Two entries with 3 and 1 values take 8 + 24 + 16 = 48 bytes, with the entries at bytes 16 and
// 36. The sizes leave no gaps, so the block needs no clearing first.
uint8_t* pmModelKeyedListStream_BuildPayload(const pmModelKeyedListEntry* entries, uint32_t n, uint32_t* sizeOut)
{
    uint32_t values = 0;
    for (uint32_t i = 0; i < n; ++i)
        values += entries[i].m_count;
    const uint32_t size = 8 + 12 * n + 4 * values;
    uint8_t* block = static_cast<uint8_t*>(
        mem_AllocateAligned(size, pmModelStream_GetTypeAlignment(pmModelStreamType_KeyedLists)));
    uint32_t* words = reinterpret_cast<uint32_t*>(block);
    words[0] = 1;
    words[1] = n;
    // Offsets count from byte 8, so the first entry's offset is just the length of the table, 4n.
    uint32_t at = 4 * n;
    for (uint32_t i = 0; i < n; ++i)
    {
        words[2 + i] = at;
        uint32_t* entry = reinterpret_cast<uint32_t*>(block + 8 + at);
        entry[0] = entries[i].m_key;
        entry[1] = entries[i].m_count;
        if (entries[i].m_count > 0)
            std::memcpy(entry + 2, entries[i].m_values, 4 * entries[i].m_count);
        at += 8 + 4 * entries[i].m_count;
    }
    if (sizeOut != nullptr)
        *sizeOut = size;
    return block;
}

uint32_t pmModelKeyedListStream_GetVersion(const pmModelStream* stream)
{
    const void* payload = pmModelStream_GetPayload(stream);
    return payload != nullptr ? pmNodeWords(payload, 0)[0] : 0;
}

uint32_t pmModelKeyedListStream_GetEntryCount(const pmModelStream* stream)
{
    const void* payload = pmModelStream_GetPayload(stream);
    return payload != nullptr ? pmNodeWords(payload, 0)[1] : 0;
}
