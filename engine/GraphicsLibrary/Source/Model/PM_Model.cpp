/*
 * Builds, loads, checks, saves and queries models, where a model is a list of typed stream blocks
 * addressed by byte offsets from their own headers. A table of per-type callbacks supplies
 * version, alignment, checks, byte swapping, resolve and release, so types have to be registered
 * before streams are created, loaded or saved. Loading relocates a hunk image, validates it as
 * untrusted offsets, wraps it in a model record and then resolves the streams. Saving works on
 * copies with their resolved state cleared, so the live model is left alone. The type table, the
 * bound streams and the current node are shared by the whole program.
 */
#include "PM_Model.h"

#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "SF_FileFunctionTable.h"
#include "SF_Hunk.h"
#include "Tracing/CR_Log.h"

namespace
{
// Static storage starts zero-filled, which is not the same as marked free, so s_modelTypesReady
// keeps lookups out until pmModelStream_ResetTypes has written pmModelStream_FreeType into the
// records.
pmModelStreamType s_modelTypes[pmModelStream_MaxTypes];
bool s_modelTypesReady = false;
// Indexed directly by stream type. The pointers are borrowed from whoever bound them, and nothing
// is freed through this table.
pmModelStream* s_modelBound[pmModelStream_BindSlots];
uint16_t s_modelCurrentNodex = pmModel_NoNodex;

// One counter per warning site, raised just before the message is logged, so repeats of one misuse
// are counted apart from the others.
int32_t s_nullNodexCount, s_nullItemCount, s_nullDataCount, s_nullByIndex, s_badByIndex, s_nullClone;
int32_t s_nullGetOfType, s_nullNextOfTypeModel, s_nullNextOfTypeStream, s_nullFirst, s_nullNextModel,
    s_nullNextStream, s_nullAddModel, s_nullAddStream, s_nullRemoveModel, s_nullRemoveStream;

// Linear search of the registry. It gives null before the table is set up and for the free marker
// itself; without that second test, asking for the marker would return an empty slot as if it were
// a registered type.
const pmModelStreamType* pmModelFindType(uint8_t type)
{
    if (!s_modelTypesReady || type == pmModelStream_FreeType)
        return nullptr;
    for (const pmModelStreamType& record : s_modelTypes)
        if (record.m_type == type)
            return &record;
    return nullptr;
}

const uint8_t* pmModelBytes(const pmModelStream* stream) { return reinterpret_cast<const uint8_t*>(stream); }
// The offset is in bytes from the start of the stream header, not from the payload, and has to be
// a multiple of 4 because the word is read directly.
const uint32_t* pmModelWord(const pmModelStream* stream, uint32_t offset)
{
    return reinterpret_cast<const uint32_t*>(pmModelBytes(stream) + offset);
}

// Works for power-of-two alignments only, since it masks off the low bits. With alignment 16, 37
// becomes 52 and then 48, while 48 stays 48.
uint32_t pmModelRoundUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// The length counts the bytes behind the header, so the block is pmModelStream_HeaderSize larger.
// An unregistered type still gets a stream, with 4-byte alignment and a version of -1 stored as
// 0xFFFFFFFF.
pmModelStream* pmModelAllocateStream(uint8_t type, uint32_t length)
{
    const uint32_t alignment = std::max<uint32_t>(pmModelStream_GetTypeAlignment(type), 4);
    pmModelStream* stream =
        static_cast<pmModelStream*>(mem_AllocateAligned(pmModelStream_HeaderSize + length, alignment));
    // Zeroing the whole block matters to the builders below: an offset they leave unset reads as
    // absent, a node word they skip reads as no data, and padding between items is zero rather
    // than leftover memory.
    std::memset(stream, 0, pmModelStream_HeaderSize + length);
    stream->m_header = 2;
    stream->m_type = type;
    stream->m_length = length;
    // 0xFFFFFFFF marks a stream without an index; pmModel_RemoveStream leaves such streams out of
    // its renumbering.
    stream->m_index = 0xFFFFFFFFu;
    stream->m_version = uint32_t(pmModelStream_GetTypeVersion(type));
    return stream;
}

// The slots a model record was allocated with (they follow the record).
pmModelStream** pmModelInlineSlots(pmModel* model) { return reinterpret_cast<pmModelStream**>(model + 1); }

// A model record with room for count slots behind it.
pmModel* pmModelAllocate(uint32_t count)
{
    // Record and slots share one allocation, so freeing the record frees these slots too. With a
    // count of 0 the slot pointer is null rather than pointing past the record.
    pmModel* model = static_cast<pmModel*>(mem_AllocateAligned(sizeof(pmModel) + sizeof(pmModelStream*) * count, 16));
    model->m_streams = count > 0 ? pmModelInlineSlots(model) : nullptr;
    model->m_streamCount = count;
    model->m_ownsImage = false;
    model->m_image = nullptr;
    return model;
}

// Slots that sit behind the record belong to the record's own allocation and must not be freed
// alone. Only an array made by pmModelSetStreams is released here, which the address comparison
// tells apart.
void pmModelFreeSlots(pmModel* model)
{
    if (model->m_streams != nullptr && model->m_streams != pmModelInlineSlots(model))
        mem_Free(model->m_streams);
}

// Replaces the model's stream slots with the given list.
void pmModelSetStreams(pmModel* model, const std::vector<pmModelStream*>& streams)
{
    // The new array is filled before the old one goes. Inline slots that are replaced simply stay
    // unused until the record is freed. An empty list leaves a null pointer and a count of 0.
    pmModelStream** slots = nullptr;
    if (!streams.empty())
    {
        slots = static_cast<pmModelStream**>(mem_Allocate(sizeof(pmModelStream*) * streams.size()));
        std::copy(streams.begin(), streams.end(), slots);
    }
    pmModelFreeSlots(model);
    model->m_streams = slots;
    model->m_streamCount = uint32_t(streams.size());
}

// Gives an independent copy of the list, so callers can edit it and hand it to pmModelSetStreams,
// which frees the array it was read from.
std::vector<pmModelStream*> pmModelStreamList(const pmModel* model)
{
    std::vector<pmModelStream*> list;
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
        list.push_back(model->m_streams[i]);
    return list;
}

// ---------------------------------------------------------------------------
// Load-time checks

bool pmModelInBlock(uint64_t offset, uint64_t size, uint32_t blockSize)
{
    // The sum is done in 64 bits so that large 32-bit offsets cannot wrap. Offset 0xFFFFFFF0 with
    // size 0x20 gives 0x100000010 and is refused, where a 32-bit sum would give 0x10. Ranges that
    // reach into the header are refused as well.
    return offset >= pmModelStream_HeaderSize && offset + size <= blockSize;
}

// The per-node layout: tables, lists and items inside the block.
bool pmModelCheckLayout(const pmModelStream* stream, uint32_t blockSize)
{
    // Layout 0 means the stream has no per-node tables, only a payload at most. A value outside
    // the four accepted here is refused, since the lookups would not know how to read it.
    const uint32_t layout = stream->m_layout;
    if (layout != 0 && layout != pmModelStreamLayout_FixedStride && layout != pmModelStreamLayout_OffsetTable &&
        layout != pmModelStreamLayout_OffsetLists)
        return false;
    // An offset of 0 means no payload. An offset equal to blockSize is accepted and gives a
    // payload of 0 bytes, and the upper limit keeps the subtraction in
    // pmModelStream_GetPayloadSize from going below zero.
    if (stream->m_payloadOffset != 0 && (stream->m_payloadOffset < pmModelStream_HeaderSize ||
                                         stream->m_payloadOffset > blockSize || stream->m_payloadOffset % 4 != 0))
        return false;
    // Nodes are named by 16-bit indices, whatever the layout.
    if (stream->m_nodexCount > 0xFFFFu)
        return false;
    if (layout == 0)
        return true;
    const uint64_t items = stream->m_itemCount;
    // The size table has to be proven inside the block before the loop below reads it. This also
    // limits the item count to what the block can hold, so the loop is bounded by the file size.
    if (items > 0 && (stream->m_sizeTableOffset % 4 != 0 || !pmModelInBlock(stream->m_sizeTableOffset, items * 4, blockSize)))
        return false;
    if (items > 0 && stream->m_firstItemOffset > blockSize)
        return false;
    // Items are whole words apart, so that every field in them is aligned.
    if (items > 0 && stream->m_firstItemOffset % 4 != 0)
        return false;
    // Items lie back to back, so the end of the last one is the first offset plus the sum of the
    // sizes. pmModelStream_GetNodexDataByIndex walks the same sum, and the 64-bit total cannot
    // wrap to a small value here.
    uint64_t end = stream->m_firstItemOffset;
    for (uint32_t i = 0; i < items; ++i)
    {
        const uint32_t size = *pmModelWord(stream, stream->m_sizeTableOffset + 4 * i);
        if (size % 4 != 0)
            return false;
        end += size;
    }
    if (items > 0 && (stream->m_firstItemOffset < pmModelStream_HeaderSize || end > blockSize))
        return false;
    if (layout == pmModelStreamLayout_FixedStride)
    {
        // A fixed-stride lookup reads size entry 0 as the stride for every node, so at least one
        // item is needed once there are nodes. With a stride of 12 and 5 nodes, 60 bytes from the
        // first item must lie in the block.
        if (stream->m_nodexCount == 0)
            return true;
        if (items == 0)
            return false;
        const uint64_t stride = *pmModelWord(stream, stream->m_sizeTableOffset);
        return pmModelInBlock(stream->m_firstItemOffset, stride * stream->m_nodexCount, blockSize);
    }
    const uint64_t nodes = stream->m_nodexCount;
    // The other two layouts hold one word per node, and the table must be inside the block before
    // it is read.
    if (nodes > 0 && (stream->m_nodeTableOffset % 4 != 0 || !pmModelInBlock(stream->m_nodeTableOffset, nodes * 4, blockSize)))
        return false;
    // Nodes may share a list, but all lists together walk at most one entry per byte of the block.
    uint64_t listed = 0;
    for (uint32_t n = 0; n < nodes; ++n)
    {
        const uint32_t word = *pmModelWord(stream, stream->m_nodeTableOffset + 4 * n);
        // A zero word is legal and means that the node has no data; the lookups return null or a
        // count of 0 for it.
        if (word == 0)
            continue;
        if (layout == pmModelStreamLayout_OffsetTable)
        {
            // In this layout the word is the byte offset of the node's single item.
            if (word % 4 != 0 || !pmModelInBlock(word, 1, blockSize))
                return false;
            continue;
        }
        // In the list layout the word leads to a count followed by that many item offsets. The
        // count itself must be inside the block before it may be read.
        if (word % 4 != 0 || !pmModelInBlock(word, 4, blockSize))
            return false;
        const uint32_t count = *pmModelWord(stream, word);
        listed += count;
        // The running total is tested along with the range of this list. A list of 3 entries needs
        // 4 + 12 = 16 bytes, computed in 64 bits so that a huge count cannot wrap to a small size.
        if (listed > blockSize || !pmModelInBlock(word, 4 + uint64_t(count) * 4, blockSize))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t item = *pmModelWord(stream, word + 4 + 4 * i);
            if (item % 4 != 0 || !pmModelInBlock(item, 1, blockSize))
                return false;
        }
    }
    return true;
}

// Takes the bytes left from the stream start to the end of the image. The room is compared with
// the header size first, because the subtraction after it would wrap otherwise. The type's own
// check runs last, so it can count on a layout that has already passed.
bool pmModelCheckStream(const pmModelStream* stream, uint32_t room)
{
    if (room < pmModelStream_HeaderSize || stream->m_length > room - pmModelStream_HeaderSize)
        return false;
    const uint32_t blockSize = pmModelStream_HeaderSize + stream->m_length;
    if (!pmModelCheckLayout(stream, blockSize))
        return false;
    const pmModelStreamType* type = pmModelFindType(stream->m_type);
    if (type != nullptr && type->m_check != nullptr)
        return type->m_check(stream, blockSize);
    // A type that is unknown or has no check of its own passes on the layout test alone.
    return true;
}

// The relocated image of imageSize bytes holds a model whose array and streams all lie inside.
bool pmModelCheckImage(const uint8_t* image, uint32_t imageSize)
{
    if (imageSize < sizeof(pmModelImage))
        return false;
    const pmModelImage* model = reinterpret_cast<const pmModelImage*>(image);
    const uint8_t* end = image + imageSize;
    const uint8_t* array = reinterpret_cast<const uint8_t*>(model->m_streams.Get());
    // With no streams the array pointer is never followed, so its value does not matter.
    if (model->m_streamCount == 0)
        return true;
    // Array entries are 4-byte relative pointers. Dividing the remaining bytes by 4, instead of
    // multiplying the count, keeps a huge count from overflowing the comparison.
    if (array == nullptr || array < image || array > end || size_t(end - array) / 4 < model->m_streamCount ||
        (array - image) % 4 != 0)
        return false;
    // Record, array and stream blocks may not overlap: resolve writes into the streams.
    std::vector<std::pair<const uint8_t*, const uint8_t*>> blocks = {{image, image + sizeof(pmModelImage)},
                                                                     {array, array + 4 * size_t(model->m_streamCount)}};
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
    {
        const uint8_t* stream = reinterpret_cast<const uint8_t*>(model->m_streams[i].Get());
        if (stream == nullptr || stream < image || stream >= end || (stream - image) % 4 != 0)
            return false;
        const pmModelStream* header = reinterpret_cast<const pmModelStream*>(stream);
        // The header has to fit before the next tests read its type and length.
        if (size_t(end - stream) < pmModelStream_HeaderSize)
            return false;
        // This tests the real address in memory, not the offset in the image. A model loaded in
        // place therefore needs a buffer whose own alignment suits its streams.
        if (reinterpret_cast<uintptr_t>(stream) % std::max<uint32_t>(pmModelStream_GetTypeAlignment(header->m_type), 4) != 0)
            return false;
        if (header->m_length > size_t(end - stream) - pmModelStream_HeaderSize)
            return false;
        blocks.push_back({stream, stream + pmModelStream_HeaderSize + header->m_length});
    }
    // Overlaps first: many streams naming one block would otherwise have that block walked once each.
    std::sort(blocks.begin(), blocks.end());
    // After sorting by start address, comparing neighbours is enough to find any overlap. Blocks
    // may touch, as with 0 to 8 followed by 8 to 40, but two array entries naming the same stream
    // have equal starts and are refused.
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].first < blocks[i - 1].second)
            return false;
    // The contents are examined in a second pass, once the blocks are known to be inside the image
    // and apart from each other.
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
    {
        const uint8_t* stream = reinterpret_cast<const uint8_t*>(model->m_streams[i].Get());
        if (!pmModelCheckStream(reinterpret_cast<const pmModelStream*>(stream), uint32_t(end - stream)))
            return false;
    }
    // Set-node commands name nodes of the model.
    uint32_t nodes = 0;
    // The node count of the model is the largest one any stream reports. Streams of layout 0 do
    // not count through m_nodexCount, and geometry streams report theirs through their own
    // function.
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
    {
        const pmModelStream* stream = model->m_streams[i].Get();
        if (stream->m_layout != 0)
            nodes = std::max(nodes, stream->m_nodexCount);
        if (stream->m_type == pmModelStreamType_Geometry)
            nodes = std::max(nodes, pmModelGeometryStream_GetNodexCount(stream));
    }
    // Needs its own loop because a command stream may come before the stream that sets the largest
    // node count.
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
    {
        const pmModelStream* stream = model->m_streams[i].Get();
        if (stream->m_type == pmModelStreamType_Command && !pmModelCommandStream_CheckNodes(stream, nodes))
            return false;
    }
    return true;
}

// Passed to the hunk loader. A version mismatch is logged here and nothing more; the result is 0
// whatever the version.
uint32_t pmModelVersionCallback(uintptr_t value, int32_t type)
{
    if (type == -1 && value != pmModel_Version)
        crLog_Error("In pmModel_Load() an invalid version number found (%d). Expected version %d.", int32_t(value),
                    int32_t(pmModel_Version));
    return 0;
}

// Loads hunk file bytes (copied, or in place) and checks the model inside.
pmModel* pmModelLoadBytes(uint8_t* bytes, size_t size, bool inPlace)
{
    // The file header is copied out instead of read in place, because the bytes may have any
    // alignment. The copy also stays at hand for the clean-up below, whatever the loader does to
    // the buffer.
    if (size < sizeof(sfHunkFile))
        return nullptr;
    sfHunkFile header;
    std::memcpy(&header, bytes, sizeof(header));
    // Models carry no extra data, and the hunk loader ends the program on a fix-up table or
    // extra data above its scratch size: such a file is refused here.
    if (header.m_extraSize != 0 || header.m_extraCount != 0 || header.m_fixupSize > sfHunk_ScratchSize)
        return nullptr;
    uint8_t* image = inPlace ? sfHunk::LoadInPlace(bytes, size, pmModelVersionCallback)
                             : sfHunk::LoadCopy(bytes, size, pmModelVersionCallback);
    if (image == nullptr)
        return nullptr;
    // The checks follow pointers, so they can run only on an image that has already been
    // relocated.
    if (!pmModelCheckImage(image, header.m_imageSize))
    {
        if (!inPlace)
        {
            sfHunk_Free(image);
            return nullptr;
        }
        // The caller's buffer goes back to its file bytes: the loader checked the table.
        const uint8_t* table = bytes + sizeof(sfHunkFile) + header.m_imageSize;
        // Table entries are word numbers, so entry 5 stands for the pointer at byte 20 of the
        // image. The table sits right behind the image in the file, and undoing runs from the last
        // entry to the first.
        for (uint32_t i = header.m_fixupSize / 4; i-- > 0;)
        {
            uint32_t entry;
            std::memcpy(&entry, table + 4 * i, 4);
            crRelPtr_UnresolveWord(image, entry * 4);
        }
        return nullptr;
    }
    const pmModelImage* stored = reinterpret_cast<const pmModelImage*>(image);
    // The stored relative pointers are turned into plain pointers in the inline slots. The streams
    // themselves are not copied: they stay in the image, which must live as long as the model.
    pmModel* model = pmModelAllocate(stored->m_streamCount);
    for (uint32_t i = 0; i < stored->m_streamCount; ++i)
        model->m_streams[i] = stored->m_streams[i].Get();
    // A copied image is freed by pmModel_Destroy. An image loaded in place belongs to the caller,
    // who has to keep the buffer until the model is gone.
    model->m_ownsImage = !inPlace;
    model->m_image = image;
    return model;
}

// ---------------------------------------------------------------------------
// Saving

void pmModelRegisterStreamSwaps(sfHunk* hunk, const void* key, pmModelStream* stream)
{
    // Tells the hunk which words of a stream need their byte order changed when the target
    // differs: the header fields, the tables, and then the items and payload through the type's
    // callbacks. A word that is not registered here or by a callback would keep the byte order of
    // this machine, so a new header field needs its own line.
    uint8_t* base = reinterpret_cast<uint8_t*>(stream);
    const pmModelStreamType* type = pmModelFindType(stream->m_type);
    hunk->RegisterEndianSwap(4, &stream->m_header, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_length, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_index, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_layout, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_itemCount, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_nodexCount, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_version, 1, key);
    hunk->RegisterEndianSwap(4, &stream->m_sizeTableOffset, 1, key);
    if (stream->m_itemCount > 0 && stream->m_sizeTableOffset != 0)
        hunk->RegisterEndianSwap(4, base + stream->m_sizeTableOffset, stream->m_itemCount, key);
    hunk->RegisterEndianSwap(4, &stream->m_nodeTableOffset, 1, key);
    if (stream->m_nodexCount > 0 && stream->m_nodeTableOffset != 0)
    {
        hunk->RegisterEndianSwap(4, base + stream->m_nodeTableOffset, stream->m_nodexCount, key);
        if (stream->m_layout == pmModelStreamLayout_OffsetLists)
        {
            // The lists are made of words throughout, both counts and offsets, so the gap between
            // node table and first item is registered as one run. With a table at 100, 3 nodes and
            // the first item at 144, the run starts at 112 and holds 8 words. This depends on the
            // lists lying between the two, as pmModelStream_CreateOffsetLists places them.
            const uint32_t listStart = stream->m_nodeTableOffset + 4 * stream->m_nodexCount;
            if (stream->m_firstItemOffset > listStart)
                hunk->RegisterEndianSwap(4, base + listStart, (stream->m_firstItemOffset - listStart) / 4, key);
        }
    }
    hunk->RegisterEndianSwap(4, &stream->m_firstItemOffset, 1, key);
    if (type != nullptr && type->m_swapItem != nullptr && stream->m_layout != 0)
    {
        // Goes by item and not by node, so an item shared by several nodes is handed to the
        // callback once. Swapping it twice would undo the swap.
        for (uint32_t i = 0; i < stream->m_itemCount; ++i)
        {
            void* item = pmModelStream_GetNodexDataByIndex(stream, i);
            const uint32_t size = *pmModelWord(stream, stream->m_sizeTableOffset + 4 * i);
            if (item != nullptr)
                type->m_swapItem(hunk, key, item, size);
        }
    }
    hunk->RegisterEndianSwap(4, &stream->m_payloadOffset, 1, key);
    if (type != nullptr && type->m_swapPayload != nullptr && stream->m_payloadOffset != 0)
        type->m_swapPayload(hunk, key, pmModelStream_GetPayload(stream), pmModelStream_GetPayloadSize(stream));
}

// The stored record and stream array a hunk is written from; they live as long as the hunk.
struct pmModelSaveRecord
{
    pmModelImage record{};
    std::vector<uint32_t> array;
    // Copies of the streams without what resolve filled in.
    std::vector<pmModelStream*> copies;
    // Frees the copies without calling the type's release, as they were never resolved themselves.
    ~pmModelSaveRecord()
    {
        for (pmModelStream* copy : copies)
            mem_Free(copy);
    }
};

// Target 1 selects byte order mode 0 and any other value selects mode 1. The blocks are registered
// by address, so the saved record has to stay in place until the hunk has been written.
bool pmModelBuildHunk(const pmModel* model, int32_t target, sfHunk* hunk, pmModelSaveRecord* saved)
{
    hunk->SetByteOrderMode(target == 1 ? 0 : 1);
    const uint32_t count = model->m_streamCount;
    saved->record.m_streamCount = count;
    // The array gets its final size before addresses inside it are registered; growing it later
    // could move it and leave those addresses stale.
    saved->array.assign(count, 0);
    // The record is the first block because the loader expects the pmModelImage at the very start
    // of the image.
    const void* recordKey = hunk->RegisterBlock(&saved->record, sizeof(pmModelImage));
    if (recordKey == nullptr)
        return false;
    if (count > 0)
    {
        const void* arrayKey = hunk->RegisterBlock(saved->array.data(), count * 4);
        hunk->RegisterPointer(&saved->record.m_streams, saved->array.data(), recordKey);
        for (uint32_t i = 0; i < count; ++i)
        {
            const pmModelStream* original = model->m_streams[i];
            const uint32_t alignment = std::max<uint32_t>(pmModelStream_GetTypeAlignment(original->m_type), 4);
            const uint32_t size = pmModelStream_HeaderSize + original->m_length;
            // The copy uses the alignment of the type, since callbacks may work on it as they
            // would on a real stream. It goes into the saved record at once, so the destructor
            // frees it on every path.
            pmModelStream* stream = static_cast<pmModelStream*>(mem_AllocateAligned(size, alignment));
            std::memcpy(stream, original, size);
            saved->copies.push_back(stream);
            const pmModelStreamType* type = pmModelFindType(stream->m_type);
            // Runs on the copy, which still carries whatever resolve wrote into the original. The
            // model being saved stays resolved and usable.
            if (type != nullptr && type->m_clearResolved != nullptr)
                type->m_clearResolved(stream);
            // The alignment applies to the block registered next and is popped straight after, so
            // one stream's needs do not carry over to the next. On load, pmModelCheckImage tests
            // for the same alignment.
            hunk->PushAlignment(alignment);
            hunk->RegisterPointer(&saved->array[i], stream, arrayKey);
            const void* key = hunk->RegisterBlock(stream, size);
            if (key != nullptr)
                pmModelRegisterStreamSwaps(hunk, key, stream);
            hunk->PopAlignment();
        }
    }
    hunk->RegisterEndianSwap(4, &saved->record.m_streamCount, 1, recordKey);
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// Registry

void pmModelStream_ResetTypes()
{
    for (pmModelStreamType& record : s_modelTypes)
        record = pmModelStreamType{pmModelStream_FreeType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    s_modelTypesReady = true;
}

// The first registration sets the table up if nobody has. A type that is already known keeps its
// first callbacks and the new ones are ignored, so repeated registration does no harm. The check
// and clear callbacks start out null and are added afterwards through their own setters. A full
// table is a fatal error.
void pmModelStream_RegisterType(uint8_t type, pmModelStreamFunc resolve, pmModelStreamFunc release,
                                pmModelStreamSwapFunc swapItem, pmModelStreamSwapFunc swapPayload,
                                pmModelStreamVersionFunc getVersion, pmModelStreamAlignmentFunc getAlignment)
{
    if (!s_modelTypesReady)
        pmModelStream_ResetTypes();
    if (pmModelFindType(type) != nullptr)
        return;
    for (pmModelStreamType& record : s_modelTypes)
    {
        if (record.m_type != pmModelStream_FreeType)
            continue;
        record = pmModelStreamType{type, resolve, release, swapItem, swapPayload, getVersion, getAlignment, nullptr, nullptr};
        return;
    }
    crLog_Fatal(" failed to register callbacks for model stream! ");
}

// Run this before making, loading or saving streams. A type missing from the table gets alignment
// 4, version -1 and no check, swap or resolve.
void pmModelStream_RegisterTypes()
{
    pmModelCommandStream_RegisterType();
    pmModelNodeStreams_RegisterTypes();
    pmModelGeometryStream_RegisterType();
    pmModelRenderStateStream_RegisterType();
    pmModelStream_RegisterType(pmModelStreamType_Edge, nullptr, nullptr, nullptr, nullptr, [] { return int32_t(1); },
                               nullptr);
}

// Has an effect only once the type is registered; before that the call is dropped without a
// message. The cast is legal because the table itself is not const, only the lookup's result.
void pmModelStream_SetTypeCheck(uint8_t type, pmModelStreamCheckFunc check)
{
    pmModelStreamType* record = const_cast<pmModelStreamType*>(pmModelFindType(type));
    if (record != nullptr)
        record->m_check = check;
}

// Follows the same rule as the check setter: register the type first. The function is called on
// the copies made for saving, never on the streams of the live model.
void pmModelStream_SetTypeClearResolved(uint8_t type, pmModelStreamClearFunc clear)
{
    pmModelStreamType* record = const_cast<pmModelStreamType*>(pmModelFindType(type));
    if (record != nullptr)
        record->m_clearResolved = clear;
}

// Null streams, unknown types and types without a resolve callback are passed over silently, so
// callers can run this over a mixed list.
void pmModelStream_Resolve(pmModelStream* stream)
{
    const pmModelStreamType* type = stream != nullptr ? pmModelFindType(stream->m_type) : nullptr;
    if (type != nullptr && type->m_resolve != nullptr)
        type->m_resolve(stream);
}

void pmModelStream_Release(pmModelStream* stream)
{
    const pmModelStreamType* type = stream != nullptr ? pmModelFindType(stream->m_type) : nullptr;
    if (type != nullptr && type->m_release != nullptr)
        type->m_release(stream);
}

// The -1 stands both for an unknown type and for one without a version callback.
int32_t pmModelStream_GetTypeVersion(uint8_t type)
{
    const pmModelStreamType* record = pmModelFindType(type);
    return record != nullptr && record->m_getVersion != nullptr ? record->m_getVersion() : -1;
}

uint32_t pmModelStream_GetTypeAlignment(uint8_t type)
{
    const pmModelStreamType* record = pmModelFindType(type);
    return record != nullptr && record->m_getAlignment != nullptr ? record->m_getAlignment() : 4;
}

// ---------------------------------------------------------------------------
// Streams

pmModelStream* pmModelStream_Create(uint8_t type, const void* data, uint32_t length)
{
    pmModelStream* stream = pmModelAllocateStream(type, length);
    // The payload starts right behind the header and the layout stays 0, so the per-node lookups
    // find nothing in such a stream. With null data the payload is left zeroed for the caller to
    // fill.
    stream->m_payloadOffset = pmModelStream_HeaderSize;
    if (data != nullptr && length > 0)
        std::memcpy(stream + 1, data, length);
    return stream;
}

// Lays out the header, a size table with one word per node, padding up to the type's alignment,
// and then the items. Three nodes with a stride of 24 take 12 bytes of table and 72 bytes of
// items. The load check refuses sizes that are not whole words, so the stride should be a multiple
// of 4 if the stream is to be saved and loaded.
pmModelStream* pmModelStream_CreateFixedStride(uint8_t type, const void* items, uint32_t nodeCount, uint32_t stride)
{
    const uint32_t alignment = std::max<uint32_t>(pmModelStream_GetTypeAlignment(type), 4);
    const uint32_t first = pmModelRoundUp(pmModelStream_HeaderSize + 4 * nodeCount, alignment);
    pmModelStream* stream = pmModelAllocateStream(type, first + nodeCount * stride - pmModelStream_HeaderSize);
    stream->m_layout = pmModelStreamLayout_FixedStride;
    stream->m_nodexCount = nodeCount;
    stream->m_itemCount = nodeCount;
    stream->m_sizeTableOffset = pmModelStream_HeaderSize;
    stream->m_firstItemOffset = first;
    uint8_t* base = reinterpret_cast<uint8_t*>(stream);
    // Node lookups read the first entry alone, but pmModelStream_GetNodexDataByIndex adds up the
    // entries before an item, so each one must hold the stride.
    for (uint32_t n = 0; n < nodeCount; ++n)
        std::memcpy(base + pmModelStream_HeaderSize + 4 * n, &stride, 4);
    if (items != nullptr && nodeCount > 0)
        std::memcpy(base + first, items, size_t(nodeCount) * stride);
    return stream;
}

// A null entry in items gives a node without data: it takes no size entry and no item bytes, and
// its table word stays 0. The item number therefore differs from the node number as soon as one
// node is skipped.
pmModelStream* pmModelStream_CreateOffsetTable(uint8_t type, const void* const* items, const uint32_t* sizes,
                                               uint32_t nodeCount)
{
    const uint32_t alignment = std::max<uint32_t>(pmModelStream_GetTypeAlignment(type), 4);
    uint32_t itemCount = 0;
    uint32_t itemBytes = 0;
    for (uint32_t n = 0; n < nodeCount; ++n)
        if (items[n] != nullptr)
        {
            ++itemCount;
            // Sizes are padded so that the next item starts aligned. With alignment 16, sizes 20
            // and 8 become 32 and 16, which makes 48 bytes in all and puts the second item 32
            // bytes after the first.
            itemBytes += pmModelRoundUp(sizes[n], alignment);
        }
    const uint32_t sizeTable = pmModelStream_HeaderSize + 4 * nodeCount;
    const uint32_t first = pmModelRoundUp(sizeTable + 4 * itemCount, alignment);
    pmModelStream* stream = pmModelAllocateStream(type, first + itemBytes - pmModelStream_HeaderSize);
    stream->m_layout = pmModelStreamLayout_OffsetTable;
    stream->m_nodexCount = nodeCount;
    stream->m_nodeTableOffset = pmModelStream_HeaderSize;
    stream->m_itemCount = itemCount;
    stream->m_sizeTableOffset = sizeTable;
    stream->m_firstItemOffset = first;
    uint8_t* base = reinterpret_cast<uint8_t*>(stream);
    uint32_t at = first;
    uint32_t item = 0;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        if (items[n] == nullptr)
            continue;
        const uint32_t size = pmModelRoundUp(sizes[n], alignment);
        std::memcpy(base + pmModelStream_HeaderSize + 4 * n, &at, 4);
        // The padded size is stored, not the caller's, because walking the size table has to land
        // exactly on the next item. Only the caller's bytes are copied and the rest stays zero.
        std::memcpy(base + sizeTable + 4 * item++, &size, 4);
        std::memcpy(base + at, items[n], sizes[n]);
        at += size;
    }
    return stream;
}

// Nodes take items in order, as many as nodeItemCounts says. With counts 2, 0 and 1, node 0 lists
// items 0 and 1, node 1 has no list and node 2 lists item 2. The counts are expected to add up to
// itemCount.
pmModelStream* pmModelStream_CreateOffsetLists(uint8_t type, const void* const* items, const uint32_t* sizes,
                                               uint32_t itemCount, const uint32_t* nodeItemCounts, uint32_t nodeCount)
{
    const uint32_t alignment = std::max<uint32_t>(pmModelStream_GetTypeAlignment(type), 4);
    // Size table, node table, the lists, then the items.
    const uint32_t sizeTable = pmModelStream_HeaderSize;
    const uint32_t nodeTable = sizeTable + 4 * itemCount;
    uint32_t lists = nodeTable + 4 * nodeCount;
    uint32_t listBytes = 0;
    // A list costs one word for its count and one per entry, and a node without items costs
    // nothing. Counts 2, 0 and 1 need 12 + 0 + 8 = 20 bytes.
    for (uint32_t n = 0; n < nodeCount; ++n)
        listBytes += nodeItemCounts[n] > 0 ? 4 + 4 * nodeItemCounts[n] : 0;
    const uint32_t first = pmModelRoundUp(lists + listBytes, alignment);
    uint32_t itemBytes = 0;
    for (uint32_t i = 0; i < itemCount; ++i)
        itemBytes += pmModelRoundUp(sizes[i], alignment);
    pmModelStream* stream = pmModelAllocateStream(type, first + itemBytes - pmModelStream_HeaderSize);
    stream->m_layout = pmModelStreamLayout_OffsetLists;
    stream->m_nodexCount = nodeCount;
    stream->m_nodeTableOffset = nodeTable;
    stream->m_itemCount = itemCount;
    stream->m_sizeTableOffset = sizeTable;
    stream->m_firstItemOffset = first;
    uint8_t* base = reinterpret_cast<uint8_t*>(stream);
    std::vector<uint32_t> itemOffsets(itemCount);
    uint32_t at = first;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const uint32_t size = pmModelRoundUp(sizes[i], alignment);
        // The offsets are remembered here because the lists written below name items by their byte
        // offset in the block, not by number.
        itemOffsets[i] = at;
        std::memcpy(base + sizeTable + 4 * i, &size, 4);
        std::memcpy(base + at, items[i], sizes[i]);
        at += size;
    }
    uint32_t item = 0;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const uint32_t count = nodeItemCounts[n];
        if (count == 0)
            continue;
        // From here on lists serves as a cursor: it is the offset of the list being written and
        // moves past it at the end of the step.
        std::memcpy(base + nodeTable + 4 * n, &lists, 4);
        std::memcpy(base + lists, &count, 4);
        for (uint32_t i = 0; i < count && item < itemCount; ++i, ++item)
            std::memcpy(base + lists + 4 + 4 * i, &itemOffsets[item], 4);
        lists += 4 + 4 * count;
    }
    return stream;
}

// Only for streams with an allocation of their own, such as those from the create functions or
// pmModelStream_Clone. A stream inside a loaded image is part of that image and must not be freed
// this way. Release comes first, while the block can still be read.
void pmModelStream_Destroy(pmModelStream* stream)
{
    if (stream == nullptr)
        return;
    pmModelStream_Release(stream);
    mem_Free(stream);
}

pmModelStream* pmModelStream_Clone(const pmModelStream* stream)
{
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullClone, "pmModelStream_Clone() tried to clone a NULL stream. Returning NULL.");
        return nullptr;
    }
    if (stream->m_type == pmModelStreamType_Geometry)
    {
        crLog_Fatal("unable to currently clone geometry streams \n");
        return nullptr;
    }
    const uint32_t size = pmModelStream_HeaderSize + stream->m_length;
    pmModelStream* copy = static_cast<pmModelStream*>(
        mem_AllocateAligned(size, std::max<uint32_t>(pmModelStream_GetTypeAlignment(stream->m_type), 4)));
    // The copy is byte for byte, including anything resolve wrote into the source, so the type's
    // resolve runs again to set up the copy for itself. The index is carried over too.
    std::memcpy(copy, stream, size);
    pmModelStream_Resolve(copy);
    return copy;
}

uint8_t pmModelStream_GetType(const pmModelStream* stream) { return stream != nullptr ? stream->m_type : 255; }
uint32_t pmModelStream_GetLength(const pmModelStream* stream) { return stream != nullptr ? stream->m_length : 0; }

void* pmModelStream_GetPayload(const pmModelStream* stream)
{
    if (stream == nullptr || stream->m_payloadOffset == 0)
        return nullptr;
    return const_cast<uint8_t*>(pmModelBytes(stream) + stream->m_payloadOffset);
}

// The payload runs from its offset to the end of the block. A stream made by pmModelStream_Create
// with 40 bytes gives header + 40 - header = 40.
uint32_t pmModelStream_GetPayloadSize(const pmModelStream* stream)
{
    if (stream == nullptr || stream->m_payloadOffset == 0)
        return 0;
    return pmModelStream_HeaderSize + stream->m_length - stream->m_payloadOffset;
}

uint32_t pmModelStream_GetNodexCount(const pmModelStream* stream)
{
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullNodexCount, "pmModelStream_GetNodexCount() was called with a NULL stream. Returning 0.");
        return 0;
    }
    return stream->m_nodexCount;
}

// Counts stored items, which can differ from the number of nodes: some nodes may have none, and in
// the list layout several nodes may share one.
uint32_t pmModelStream_GetStreamNodexDataCount(const pmModelStream* stream)
{
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullItemCount,
                              "pmModelStream_GetStreamNodexDataCount() was called with a NULL stream. Returning 0.");
        return 0;
    }
    return stream->m_itemCount;
}

uint32_t pmModelStream_GetNodexDataCount(const pmModelStream* stream, uint16_t nodex)
{
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullDataCount, "pmModelStream_GetNodexDataCount() was called with a NULL stream. Returning 0.");
        return 0;
    }
    if (stream->m_itemCount == 0 || nodex == pmModel_NoNodex)
        return 0;
    // These two layouts can leave a node without data, so the node table decides. For a list the
    // count is the first word of the list itself.
    if (stream->m_layout == pmModelStreamLayout_OffsetTable || stream->m_layout == pmModelStreamLayout_OffsetLists)
    {
        if (nodex >= stream->m_nodexCount)
            return 0;
        const uint32_t word = *pmModelWord(stream, stream->m_nodeTableOffset + 4u * nodex);
        if (word == 0)
            return 0;
        return stream->m_layout == pmModelStreamLayout_OffsetTable ? 1 : *pmModelWord(stream, word);
    }
    return 1;
}

// The index matters only for the list layout; the other layouts hold one item per node and return
// it for any index. Loops should therefore take their limit from pmModelStream_GetNodexDataCount
// and not wait for null.
void* pmModelStream_GetNodexItem(const pmModelStream* stream, uint16_t nodex, uint32_t index)
{
    if (stream == nullptr || nodex == pmModel_NoNodex || nodex >= stream->m_nodexCount)
        return nullptr;
    uint8_t* base = const_cast<uint8_t*>(pmModelBytes(stream));
    switch (stream->m_layout)
    {
    case pmModelStreamLayout_FixedStride:
        if (stream->m_itemCount == 0)
            return nullptr;
        // With a stride of 24, node 3 lies 72 bytes after the first item. The product is formed in
        // size_t so that it does not wrap at 32 bits on a 64-bit build.
        return base + stream->m_firstItemOffset + size_t(nodex) * *pmModelWord(stream, stream->m_sizeTableOffset);
    case pmModelStreamLayout_OffsetTable:
    {
        const uint32_t word = *pmModelWord(stream, stream->m_nodeTableOffset + 4u * nodex);
        return word != 0 ? base + word : nullptr;
    }
    case pmModelStreamLayout_OffsetLists:
    {
        const uint32_t word = *pmModelWord(stream, stream->m_nodeTableOffset + 4u * nodex);
        if (word == 0 || index >= *pmModelWord(stream, word))
            return nullptr;
        // The entries follow the count word. For a list at 200, index 2 is read from 200 + 4 + 8 =
        // 212, and the value there is the item's offset from the stream header.
        return base + *pmModelWord(stream, word + 4 + 4 * index);
    }
    default:
        return nullptr;
    }
}

void* pmModelStream_GetNodexData(const pmModelStream* stream, uint16_t nodex)
{
    return pmModelStream_GetNodexItem(stream, nodex, 0);
}

// Takes an item number, not a node number. Items have no offset table of their own, so the offset
// is summed from the sizes before it: with sizes 32, 16 and 8, item 2 starts 48 bytes after the
// first. The cost grows with the index, which matters in loops over large streams.
void* pmModelStream_GetNodexDataByIndex(const pmModelStream* stream, uint32_t index)
{
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullByIndex, "pmModelStream_GetNodexDataByIndex() was called with a NULL stream. Returning NULL.");
        return nullptr;
    }
    if (index >= stream->m_itemCount)
    {
        crLog_WarningRepeated(++s_badByIndex,
                              "pmModelStream_GetNodexDataByIndex() was called with an invalid nodexDataIndex. Returning NULL.");
        return nullptr;
    }
    uint32_t offset = stream->m_firstItemOffset;
    for (uint32_t i = 0; i < index; ++i)
        offset += *pmModelWord(stream, stream->m_sizeTableOffset + 4 * i);
    return const_cast<uint8_t*>(pmModelBytes(stream)) + offset;
}

void pmModelStream_SetCurrentNodex(uint16_t nodex) { s_modelCurrentNodex = nodex; }
uint16_t pmModelStream_GetCurrentNodex() { return s_modelCurrentNodex; }

// One stream per type is kept, so binding a second one of the same type replaces the first. Null
// streams and types beyond the slot range are ignored.
void pmModelStream_Bind(pmModelStream* stream)
{
    if (stream != nullptr && stream->m_type < pmModelStream_BindSlots)
        s_modelBound[stream->m_type] = stream;
}

pmModelStream* pmModelStream_GetBound(uint8_t type)
{
    return type < pmModelStream_BindSlots ? s_modelBound[type] : nullptr;
}

// ---------------------------------------------------------------------------
// Models

pmModel* pmModel_Create() { return pmModelAllocate(0); }

uint32_t pmModel_GetStreamCount(const pmModel* model) { return model != nullptr ? model->m_streamCount : 0; }

pmModelStream* pmModel_GetStreamOfType(const pmModel* model, uint8_t type)
{
    if (model == nullptr)
    {
        crLog_WarningRepeated(++s_nullGetOfType, "pmModel_GetStreamOfType() was called with a NULL model. Returning NULL.");
        return nullptr;
    }
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
        if (model->m_streams[i]->m_type == type)
            return model->m_streams[i];
    return nullptr;
}

// Returns the next stream after the given one that has the same type, in slot order. A stream that
// is not in the model gives null.
pmModelStream* pmModel_GetNextStreamOfType(const pmModel* model, const pmModelStream* stream)
{
    if (model == nullptr)
    {
        crLog_WarningRepeated(++s_nullNextOfTypeModel, "pmModel_GetNextStreamOfType() was called with a NULL model. Returning NULL.");
        return nullptr;
    }
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullNextOfTypeStream, "pmModel_GetNextStreamOfType() was called with a NULL stream. Returning NULL.");
        return nullptr;
    }
    bool after = false;
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
    {
        pmModelStream* s = model->m_streams[i];
        if (after && s->m_type == stream->m_type)
            return s;
        // Set only after the type test, so the given stream is not returned as its own successor.
        after = after || s == stream;
    }
    return nullptr;
}

pmModelStream* pmModel_GetFirstStream(const pmModel* model)
{
    if (model == nullptr)
    {
        crLog_WarningRepeated(++s_nullFirst, "pmModel_GetFirstStream() was called with a NULL model. Returning NULL.");
        return nullptr;
    }
    return model->m_streamCount > 0 ? model->m_streams[0] : nullptr;
}

pmModelStream* pmModel_GetNextStream(const pmModel* model, const pmModelStream* stream)
{
    if (model == nullptr)
    {
        crLog_WarningRepeated(++s_nullNextModel, "pmModel_GetNextStream() was called with a NULL model. Returning NULL.");
        return nullptr;
    }
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullNextStream, "pmModel_GetNextStream() was called with a NULL stream. Returning NULL.");
        return nullptr;
    }
    // Written as i + 1 < count because count - 1 would wrap to a huge number for a model without
    // streams. The last stream, or one not found, gives null.
    for (uint32_t i = 0; i + 1 < model->m_streamCount; ++i)
        if (model->m_streams[i] == stream)
            return model->m_streams[i + 1];
    return nullptr;
}

// A stream can be in the model once; adding it again changes nothing. The slot array is rebuilt,
// so pointers into the old one become invalid. The model takes no ownership of the block:
// pmModel_Destroy releases the stream but does not free its memory.
void pmModel_AddStream(pmModel* model, pmModelStream* stream)
{
    if (model == nullptr)
    {
        crLog_WarningRepeated(++s_nullAddModel, "pmModel_AddStream() was called with a NULL model. Doing nothing.");
        return;
    }
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullAddStream, "pmModel_AddStream() was called with a NULL stream. Doing nothing.");
        return;
    }
    std::vector<pmModelStream*> list = pmModelStreamList(model);
    if (std::find(list.begin(), list.end(), stream) != list.end())
        return;
    list.push_back(stream);
    pmModelSetStreams(model, list);
}

// Takes the stream out of the list without releasing or freeing it, so the caller still has it to
// deal with.
void pmModel_RemoveStream(pmModel* model, pmModelStream* stream)
{
    if (model == nullptr)
    {
        crLog_WarningRepeated(++s_nullRemoveModel, "pmModel_RemoveStream() was called with a NULL model. Doing nothing.");
        return;
    }
    if (stream == nullptr)
    {
        crLog_WarningRepeated(++s_nullRemoveStream, "pmModel_RemoveStream() was called with a NULL stream. Doing nothing.");
        return;
    }
    std::vector<pmModelStream*> list = pmModelStreamList(model);
    auto found = std::find(list.begin(), list.end(), stream);
    if (found == list.end())
        return;
    list.erase(found);
    pmModelSetStreams(model, list);
    // Closes the gap in the indices of the remaining streams of this type. Removing index 1 from
    // 0, 1 and 2 leaves 0 and 1. Streams without an index are left alone, and nothing moves if the
    // removed one had none.
    for (pmModelStream* other : list)
        if (other->m_type == stream->m_type && other->m_index != 0xFFFFFFFFu && stream->m_index != 0xFFFFFFFFu &&
            other->m_index > stream->m_index)
            --other->m_index;
}

void pmModel_BindStreams(const pmModel* model)
{
    // Emptying the slots first keeps streams of the previous model from staying bound when the new
    // model lacks a type. A null model is thus a way to unbind everything. If a model has several
    // streams of one type, the last one ends up bound.
    std::fill(std::begin(s_modelBound), std::end(s_modelBound), nullptr);
    if (model == nullptr)
        return;
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
        pmModelStream_Bind(model->m_streams[i]);
}

// Runs the type callbacks in slot order. The result is true in every case, including for a null
// model.
bool pmModel_Resolve(pmModel* model)
{
    if (model == nullptr)
    {
        crLog_Warning("pmModel_Resolve() called with a NULL model. Returning true.");
        return true;
    }
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
        pmModelStream_Resolve(model->m_streams[i]);
    return true;
}

void pmModel_ReleaseStreams(pmModel* model)
{
    if (model == nullptr)
        return;
    for (uint32_t i = 0; i < model->m_streamCount; ++i)
        pmModelStream_Release(model->m_streams[i]);
}

// The order matters: the release callbacks need the streams, which may lie in the image, so the
// image goes after them. The record goes last because its fields are still read to decide what to
// free.
void pmModel_Destroy(pmModel* model)
{
    if (model == nullptr)
        return;
    pmModel_ReleaseStreams(model);
    pmModelFreeSlots(model);
    if (model->m_ownsImage)
        sfHunk_Free(model->m_image);
    mem_Free(model);
}

pmModel* pmModel_LoadUnresolved(const char* name, bool appendExtension)
{
    if (name == nullptr)
        return nullptr;
    std::string path = name;
    // The extension is compared without regard to case, so "ship" becomes "ship.msf" while
    // "ship.MSF" is kept. The length test comes first so that the pointer to the last four
    // characters stays inside the string.
    if (appendExtension && (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".msf") != 0))
        path += ".msf";
    pmModel* model = nullptr;
    sfFile* file = sfFile_Open(path.c_str(), "rb");
    if (file != nullptr)
    {
        const int32_t size = sfFile_Size(file);
        std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
        // An empty file or a short read leaves the model null and ends in the warning below. The
        // bytes are a local buffer that is gone after this block, so the loader has to copy the
        // image instead of using it in place.
        if (!bytes.empty() && sfFile_Read(bytes.data(), 1, bytes.size(), file) == bytes.size())
            model = pmModelLoadBytes(bytes.data(), bytes.size(), false);
        sfFile_Close(file);
    }
    if (model == nullptr)
        crLog_Warning("Unable to load model '%s'\n", path.c_str());
    return model;
}

pmModel* pmModel_Load(const char* name, bool appendExtension)
{
    return pmModel_ResolveOrFree(pmModel_LoadUnresolved(name, appendExtension));
}

// Works directly in the caller's buffer, relocating pointers there, so the buffer must be writable
// and outlive the model. The model has to be resolved separately before its streams are used.
pmModel* pmModel_LoadUnresolvedFromMemory(void* image, size_t size)
{
    pmModel* model = image != nullptr ? pmModelLoadBytes(static_cast<uint8_t*>(image), size, true) : nullptr;
    if (model == nullptr)
    {
        crLog_Warning("Unable to load model '%s'\n", "MEMORY READ");
        return nullptr;
    }
    return model;
}

pmModel* pmModel_LoadFromMemory(void* image, size_t size)
{
    return pmModel_ResolveOrFree(pmModel_LoadUnresolvedFromMemory(image, size));
}

// Null passes straight through, which lets the load functions wrap a failed load without testing
// it. Otherwise the same model comes back with its streams resolved.
pmModel* pmModel_ResolveOrFree(pmModel* model)
{
    if (model != nullptr)
        pmModel_Resolve(model);
    return model;
}

bool pmModel_Save(const pmModel* model, const char* path, int32_t target)
{
    if (model == nullptr || path == nullptr)
        return false;
    sfHunk hunk;
    // Holds the record, the array and the stream copies that the hunk refers to by address, so it
    // must still be alive when the hunk is written on the next line.
    pmModelSaveRecord saved;
    return pmModelBuildHunk(model, target, &hunk, &saved) && hunk.Save(path, pmModel_Version);
}

// The size is set to 0 before anything can fail, so an early null result comes with a size of 0.
// The pointer to it must not be null.
uint8_t* pmModel_SaveToMemory(const pmModel* model, int32_t target, uint32_t* size)
{
    *size = 0;
    if (model == nullptr)
        return nullptr;
    sfHunk hunk;
    pmModelSaveRecord saved;
    if (!pmModelBuildHunk(model, target, &hunk, &saved))
        return nullptr;
    return hunk.SaveToMemory(size, pmModel_Version);
}
