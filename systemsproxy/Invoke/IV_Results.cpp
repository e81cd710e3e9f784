/*
 * Carries results of deferred calls back to the code that asked for them, through buffers of
 * equal-sized slots. A thread takes a slot from its current buffer and gets a handle made of
 * buffer ID and byte offset; the handle travels with the call, ivResult_Send finds the buffer by
 * ID in a registry and fills the slot, and the asker polls with ivResult_GetData and then releases
 * it. A slot's offset word is its whole state: 0 when free, its own offset while pending, and the
 * offset with the ready bit once data is in.
 */
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <atomic>
#include <cstring>

namespace
{
// Slot header words, by byte offset inside the slot.
constexpr uint32_t k_offsetWord = 0;
constexpr uint32_t k_sizeWord = 4;
constexpr uint32_t k_codeWord = 8;

thread_local ivResultsBuffer* t_currentBuffer = nullptr;
// Room for one saved buffer, used by ivResults_PushCurrentBuffer and ivResults_PopCurrentBuffer.
thread_local ivResultsBuffer* t_savedBuffer = nullptr;

// Counts of dropped sends, used only to thin out repeated log lines, so relaxed ordering is
// enough.
std::atomic<int32_t> s_nullSends{0};
std::atomic<int32_t> s_freeSlotSends{0};

uint8_t* SlotBytes(ivResultSlot* slot)
{
    return reinterpret_cast<uint8_t*>(slot);
}
const uint8_t* SlotBytes(const ivResultSlot* slot)
{
    return reinterpret_cast<const uint8_t*>(slot);
}
uint32_t LoadWord(const ivResultSlot* slot, uint32_t at)
{
    uint32_t value;
    // Copied rather than read through a pointer: slot sizes are not rounded up, so a slot may
    // start off a 4-byte boundary.
    std::memcpy(&value, SlotBytes(slot) + at, sizeof(value));
    return value;
}
void StoreWord(ivResultSlot* slot, uint32_t at, uint32_t value)
{
    std::memcpy(SlotBytes(slot) + at, &value, sizeof(value));
}

// The check every handle-based access makes: the handle must belong to this buffer.
void CheckID(const ivResultsBuffer* buffer, uint32_t id)
{
    if (id != buffer->id)
        crLog_Fatal("Trying to get ivResult(buffer %d) when current buffer is %d (passing ivResult between jobs with "
                    "differing result buffers?)\n",
                    int(id), int(buffer->id));
}

// The slot at a byte offset, null (fatal) when the offset is not the start of one of its slots:
// handles travel through pipes and component data, and a stale or corrupt one must not reach
// memory outside the buffer.
ivResultSlot* SlotAtOffset(ivResultsBuffer* buffer, uint32_t offset)
{
    // Wraps when the offset is below the header size, but the first test below rejects that case
    // before the value is used. The zero test on slotSize likewise comes before the division. With
    // 48-byte slots, a relative offset of 96 is slot 2 and 50 is refused for its remainder.
    const uint32_t relative = offset - ivResultsBuffer_HeaderSize;
    if (offset < ivResultsBuffer_HeaderSize || buffer->slotSize == 0 || relative % buffer->slotSize != 0 ||
        relative / buffer->slotSize >= buffer->slotCount)
    {
        crLog_Fatal("ivResult - offset 0x%X names no slot of buffer %d (%d slots of %d bytes)\n", offset,
                    int(buffer->id), int(buffer->slotCount), int(buffer->slotSize));
        return nullptr;
    }
    return reinterpret_cast<ivResultSlot*>(buffer->Bytes() + offset);
}

// The calling thread's buffer; a job that uses results without setting one is a fault.
ivResultsBuffer* CurrentBuffer(const char* caller)
{
    if (t_currentBuffer == nullptr)
        crLog_Fatal("%s - no current results buffer on this thread\n", caller);
    return t_currentBuffer;
}
}  // namespace

// ---------------------------------------------------------------------------
void ivResultDatabase_Initialise(ivResultDatabase* registry, uint32_t capacity)
{
    registry->buffers = static_cast<ivResultsBuffer**>(mem_Allocate(capacity * sizeof(ivResultsBuffer*)));
    // A null entry means a free ID, so the table must start zeroed.
    if (registry->buffers != nullptr)
        std::memset(registry->buffers, 0, capacity * sizeof(ivResultsBuffer*));
    // After a failed allocation the capacity is 0, and ivResultDatabase_Register then refuses
    // every buffer.
    registry->capacity = registry->buffers != nullptr ? capacity : 0;
    registry->count = 0;
    registry->totalSize = 0;
}

void ivResultDatabase_Free(ivResultDatabase* registry)
{
    mem_Free(registry->buffers);
    registry->buffers = nullptr;
    registry->capacity = 0;
    registry->count = 0;
    registry->totalSize = 0;
}

uint32_t ivResultDatabase_Register(ivResultDatabase* registry, ivResultsBuffer* buffer)
{
    if (buffer->id != ivResultsBuffer_Unregistered)
    {
        crLog_Fatal("Buffer is already registered, or has an otherwise invalid ID (%d)", int(buffer->id));
        return ivResultsBuffer_Unregistered;
    }
    // The first ID a freed buffer gave back, else the next one.
    uint32_t id = 0;
    // The count is one past the highest ID in use, not the number of buffers. With IDs 0, 1 and 2
    // given and 1 freed, the next buffer gets 1 and the count stays 3.
    while (id < registry->count && registry->buffers[id] != nullptr)
        ++id;
    if (id == registry->capacity || id >= ivResult_MaxBuffers)
    {
        crLog_Fatal("Too many registered buffers");
        return ivResultsBuffer_Unregistered;
    }
    registry->buffers[id] = buffer;
    // ivResultDatabase_Unregister takes the same figure off again, so a buffer's size must not
    // change while it is registered.
    registry->totalSize += buffer->GetTotalSize();
    if (id == registry->count)
        ++registry->count;
    // The ID is returned but not stored in the buffer; ivResultsBuffer_Create does that, and
    // unregistering relies on it.
    return id;
}

void ivResultDatabase_Unregister(ivResultDatabase* registry, ivResultsBuffer* buffer)
{
    // The entry must point at this very buffer, so an unregistered one, or a second call, changes
    // nothing.
    if (registry == nullptr || buffer == nullptr || buffer->id >= registry->count ||
        registry->buffers[buffer->id] != buffer)
        return;
    registry->buffers[buffer->id] = nullptr;
    registry->totalSize -= buffer->GetTotalSize();
    // Drops free IDs from the end: with 0 and 2 in use, removing 2 takes the count from 3 to 1.
    while (registry->count > 0 && registry->buffers[registry->count - 1] == nullptr)
        --registry->count;
    buffer->id = ivResultsBuffer_Unregistered;
}

void ivResultDatabase_SaveAll(const ivResultDatabase* registry, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < registry->count; ++i)
    {
        const ivResultsBuffer* buffer = registry->buffers[i];
        if (buffer == nullptr)
            continue;
        // Whole buffers, headers included, go back to back in ID order with no IDs or gaps marked.
        // The destination needs room for the registry's totalSize.
        std::memcpy(out, buffer, buffer->GetTotalSize());
        out += buffer->GetTotalSize();
    }
}

void ivResultDatabase_RestoreAll(ivResultDatabase* registry, const void* source)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    // Walks the IDs as ivResultDatabase_SaveAll did, so the same buffers, with the same sizes and
    // order, must be registered. Slots hold offsets and not pointers, so copied contents remain
    // usable.
    for (uint32_t i = 0; i < registry->count; ++i)
    {
        ivResultsBuffer* buffer = registry->buffers[i];
        if (buffer == nullptr)
            continue;
        // Read before the copy, which overwrites the header the size comes from.
        const uint32_t size = buffer->GetTotalSize();
        std::memcpy(buffer, in, size);
        in += size;
    }
}

ivResultsBuffer* ivResultDatabase_GetBuffer(const ivResultDatabase* registry, uint32_t id)
{
    // Null for a null registry, an ID past the count or one whose buffer has gone.
    return registry != nullptr && id < registry->count ? registry->buffers[id] : nullptr;
}

// ---------------------------------------------------------------------------
ivResultsBuffer* ivResultsBuffer_Create(ivResultDatabase* registry, uint32_t slotCount, uint32_t dataSize)
{
    const uint64_t slotSize = uint64_t(dataSize) + ivResultSlot_HeaderSize;
    // Worked out in 64 bits: 70,000 slots of 70,000 bytes come to 4.9 billion, which 32 bits
    // cannot hold.
    const uint64_t total = uint64_t(slotCount) * slotSize + ivResultsBuffer_HeaderSize;
    if (total > ivResultsBuffer_WarnSize)
    {
        // Only a warning at this size; the buffer is refused from ivResultsBuffer_MaxSize on. The
        // figure is capped so that it does not print as negative.
        crLog_Warning("Result buffer is %d bytes in size, this won't fit in SPU memory",
                      int(total > 0x7FFFFFFF ? 0x7FFFFFFF : total));
        if (total >= ivResultsBuffer_MaxSize)
        {
            crLog_Fatal("Result buffer is %d bytes in size, not supported (max is %d bytes)",
                        int(total > 0x7FFFFFFF ? 0x7FFFFFFF : total), int(ivResultsBuffer_MaxSize));
            return nullptr;
        }
    }
    ivResultsBuffer* buffer = static_cast<ivResultsBuffer*>(mem_AllocateAligned(size_t(total), 16));
    if (buffer == nullptr)
    {
        crLog_Error("ivResultsBuffer_Create - could not allocate %u bytes\n", uint32_t(total));
        return nullptr;
    }
    // Registration accepts only a buffer with this ID, and the new memory holds no set value.
    buffer->id = ivResultsBuffer_Unregistered;
    buffer->slotCount = slotCount;
    buffer->slotSize = uint32_t(slotSize);
    buffer->fullCount = 0;
    // The search starts after this slot, so four fresh slots are handed out in the order 1, 2, 3,
    // 0.
    buffer->lastSlot = 0;
    // Needs slotSize set already, since a slot's address is worked out from it.
    for (uint32_t i = 0; i < slotCount; ++i)
        ivResultSlot_Clear(ivResultsBuffer_GetSlotByIndex(buffer, i));
    buffer->id = ivResultDatabase_Register(registry, buffer);
    return buffer;
}

void ivResultsBuffer_Free(ivResultsBuffer* buffer)
{
    // Looks only in the game's registry, whichever one the buffer was created with. Free buffers
    // before ivResults_ResetGameRegistry, as this call would otherwise make the table again.
    ivResultDatabase_Unregister(ivResults_GetGameRegistry(), buffer);
    mem_Free(buffer);
}

uint32_t ivResultsBuffer_AllocateSlot(ivResultsBuffer* buffer, uint32_t requestCode)
{
    const uint32_t count = buffer->slotCount;
    // Starts after the last slot given out, so a slot just released is not reused at once while
    // others are free. With four slots, lastSlot 2 and slot 3 taken, it tries 3 and then 0.
    uint32_t index = count != 0 ? (buffer->lastSlot + 1) % count : 0;
    for (uint32_t tried = 0; tried < count; ++tried)
    {
        ivResultSlot* slot = ivResultsBuffer_GetSlotByIndex(buffer, index);
        if (LoadWord(slot, k_offsetWord) == 0)
        {
            ivResultSlot_Init(slot, requestCode, buffer);
            buffer->fullCount = 0;
            buffer->lastSlot = index;
            return ivResultsBuffer_HeaderSize + index * buffer->slotSize;
        }
        if (++index == count)
            index = 0;
    }
    // Counts failed calls in a row; any success sets it back to 0, and so does the report.
    if (++buffer->fullCount >= ivResultsBuffer_FullReportCount)
    {
        crLog_Error("Buffer ID %d has had no free result slots for %d frames", int(buffer->id),
                    int(ivResultsBuffer_FullReportCount));
        buffer->fullCount = 0;
    }
    // Zero can mean "no slot" because the buffer header comes first, so no slot has offset 0.
    return 0;
}

ivResultSlot* ivResultsBuffer_GetSlot(ivResultsBuffer* buffer, uint32_t offset, uint32_t id)
{
    CheckID(buffer, id);
    return SlotAtOffset(buffer, offset);
}

ivResultSlot* ivResultsBuffer_GetSlotByIndex(ivResultsBuffer* buffer, uint32_t index)
{
    // The index is not checked here; callers keep it below slotCount.
    return reinterpret_cast<ivResultSlot*>(buffer->Bytes() + ivResultsBuffer_HeaderSize + index * buffer->slotSize);
}

// ---------------------------------------------------------------------------
void ivResultSlot_Init(ivResultSlot* slot, uint32_t requestCode, const ivResultsBuffer* buffer)
{
    // Never 0, because of the buffer header, so storing it marks the slot as taken. The ready bit
    // stays clear until data arrives.
    StoreWord(slot, k_offsetWord, uint32_t(SlotBytes(slot) - buffer->Bytes()));
    StoreWord(slot, k_sizeWord, 0);
    StoreWord(slot, k_codeWord, requestCode);
}

void ivResultSlot_Clear(ivResultSlot* slot)
{
    // A zero here frees the slot for ivResultsBuffer_AllocateSlot and makes later sends to it do
    // nothing. The data bytes are left as they were.
    StoreWord(slot, k_offsetWord, 0);
    StoreWord(slot, k_sizeWord, 0);
    StoreWord(slot, k_codeWord, ivResultSlot_FreeCode);
}

void ivResultSlot_SetData(ivResultSlot* slot, const void* data, uint32_t size)
{
    const uint32_t offsetWord = LoadWord(slot, k_offsetWord);
    if (offsetWord == 0)
    {
        // The asker may release its slot before the answer comes, so this is a normal event. The
        // added 1 makes the first occurrence number 1.
        const int32_t occurrence = s_freeSlotSends.fetch_add(1, std::memory_order_relaxed) + 1;
        if (crLog_ShouldReportRepeat(crLog_LevelInfo, occurrence))
            crLog_InfoRepeated(occurrence,
                               "Tried to set data (%d bytes at %p) to an empty ivResultSlot (may have already been "
                               "freed, which is OK)",
                               int(size), data);
        return;
    }
    // The size is not checked against the slot here; ivResult_Send does that first. A result of 0
    // bytes still becomes ready, so it can serve as a plain "done".
    if (size != 0)
        std::memcpy(SlotBytes(slot) + ivResultSlot_HeaderSize, data, size);
    StoreWord(slot, k_sizeWord, size);
    // Set after the data and size, as this is the bit ivResultSlot_GetData tests. The offset is
    // kept beside it for ivResultSlot_Dump.
    StoreWord(slot, k_offsetWord, offsetWord | ivResultSlot_ReadyBit);
}

uint8_t* ivResultSlot_GetData(ivResultSlot* slot)
{
    // Points into the slot itself, so it must not be used after the release. Free and pending
    // slots both give null.
    return (LoadWord(slot, k_offsetWord) & ivResultSlot_ReadyBit) != 0 ? SlotBytes(slot) + ivResultSlot_HeaderSize
                                                                       : nullptr;
}

uint32_t ivResultSlot_GetOffsetWord(const ivResultSlot* slot)
{
    // Includes the ready bit; mask it off to get the plain offset.
    return LoadWord(slot, k_offsetWord);
}

uint32_t ivResultSlot_GetDataSize(const ivResultSlot* slot)
{
    // Also 0 while pending, so it does not tell whether a result has arrived.
    return LoadWord(slot, k_sizeWord);
}

uint32_t ivResultSlot_GetRequestCode(const ivResultSlot* slot)
{
    return LoadWord(slot, k_codeWord);
}

void ivResultSlot_Dump(const ivResultSlot* slot, int32_t label)
{
    const uint32_t offsetWord = LoadWord(slot, k_offsetWord);
    const uint32_t size = LoadWord(slot, k_sizeWord);
    const uint32_t code = LoadWord(slot, k_codeWord);
    // A free slot has no ready bit either and is printed as pending, with offset 0.
    if ((offsetWord & ivResultSlot_ReadyBit) == 0)
    {
        crLog_Info("%d [proc=0x%X, size=%d, offset=0x%X (data pending)]\n", int(label), code, int(size), offsetWord);
        return;
    }
    // The slot's data area size comes from its buffer's header, which lies offset bytes before it:
    // a dump never reads past the data area.
    const uint8_t* base = SlotBytes(slot) - (offsetWord & ivResultSlot_OffsetMask);
    const uint32_t area = reinterpret_cast<const ivResultsBuffer*>(base)->slotSize - ivResultSlot_HeaderSize;
    // Whole words only, eight at most: 14 bytes show 3 words and 40 show 8. Sizes under 4 also
    // show 8, so the words may include bytes the result did not write.
    uint32_t words = size >= 4 && size < 32 ? size / 4 : 8;
    if (words > area / 4)
        words = area / 4;
    char line[256];
    int used = crCStr_Format(line, sizeof(line), "%d [proc=0x%X, size=%d, data = ", int(label), code, int(size));
    // Stops when a format call returns a negative count or the text has filled the line, before
    // the count is used as an offset.
    for (uint32_t i = 0; i < words && used > 0 && size_t(used) < sizeof(line); ++i)
    {
        uint32_t value;
        std::memcpy(&value, SlotBytes(slot) + ivResultSlot_HeaderSize + 4 * i, sizeof(value));
        used += crCStr_Format(line + used, sizeof(line) - size_t(used), i == 0 ? "0x%08X " : "%08X ", value);
    }
    // 36 bytes is the first size with a whole word beyond the eight shown.
    if (size >= 36 && used > 0 && size_t(used) < sizeof(line))
        used += crCStr_Format(line + used, sizeof(line) - size_t(used), "... ");
    crLog_Info("%s]", line);
}

// ---------------------------------------------------------------------------
void ivResults_SetCurrentBuffer(ivResultsBuffer* buffer)
{
    t_currentBuffer = buffer;
}

ivResultsBuffer* ivResults_GetCurrentBuffer()
{
    return t_currentBuffer;
}

void ivResults_PushCurrentBuffer(const ivResultDatabase* registry, uint32_t id)
{
    // One level deep: a second push before the pop replaces the saved buffer. An unknown ID leaves
    // the thread with no current buffer.
    t_savedBuffer = t_currentBuffer;
    t_currentBuffer = ivResultDatabase_GetBuffer(registry, id);
}

void ivResults_PopCurrentBuffer()
{
    t_currentBuffer = t_savedBuffer;
    // Popping twice therefore leaves no current buffer.
    t_savedBuffer = nullptr;
}

// ---------------------------------------------------------------------------
ivResult ivResult_Allocate(uint32_t requestCode)
{
    ivResultsBuffer* buffer = CurrentBuffer("ivResult_Allocate");
    if (buffer == nullptr)
        return ivResult_None;
    const uint32_t offset = ivResultsBuffer_AllocateSlot(buffer, requestCode);
    // A full buffer gives ivResult_None without a fatal error, so callers must expect it.
    return offset != 0 ? ivResult_Make(buffer->id, offset) : ivResult_None;
}

uint8_t* ivResult_GetData(ivResult handle)
{
    // Null here looks the same as a result still pending, so a caller that polls should check the
    // handle itself.
    if (handle == ivResult_None)
        return nullptr;
    ivResultsBuffer* buffer = CurrentBuffer("ivResult_GetData");
    if (buffer == nullptr)
        return nullptr;
    ivResultSlot* slot = ivResultsBuffer_GetSlot(buffer, ivResult_GetOffset(handle), ivResult_GetBufferID(handle));
    return slot != nullptr ? ivResultSlot_GetData(slot) : nullptr;
}

void ivResult_Release(ivResult* handle)
{
    // Releasing an empty handle does nothing. Otherwise the handle is emptied even if no slot was
    // found, so a second release through the same variable has no effect.
    if (*handle == ivResult_None)
        return;
    ivResultsBuffer* buffer = CurrentBuffer("ivResult_Release");
    ivResultSlot* slot = buffer != nullptr ? ivResultsBuffer_GetSlot(buffer, ivResult_GetOffset(*handle),
                                                                     ivResult_GetBufferID(*handle))
                                           : nullptr;
    if (slot != nullptr)
        ivResultSlot_Clear(slot);
    *handle = ivResult_None;
}

void ivResult_Send(const ivResultDatabase* registry, ivResult handle, const void* data, uint32_t size)
{
    if (handle == ivResult_None)
    {
        const int32_t occurrence = s_nullSends.fetch_add(1, std::memory_order_relaxed) + 1;
        if (crLog_ShouldReportRepeat(crLog_LevelWarning, occurrence))
            crLog_WarningRepeated(occurrence, "Couldn't send result data, result handle is null (ivResult_None)");
        return;
    }
    const uint32_t id = ivResult_GetBufferID(handle);
    // Found by ID and not through the thread's current buffer, so the sender needs none set.
    ivResultsBuffer* buffer = ivResultDatabase_GetBuffer(registry, id);
    if (buffer == nullptr)
    {
        crLog_Fatal("ivResult_Send - handle 0x%X names buffer %d, which is not registered\n", handle, int(id));
        return;
    }
    const uint32_t capacity = buffer->slotSize - ivResultSlot_HeaderSize;
    // Guards the unchecked copy in ivResultSlot_SetData: a slot made for 32 bytes takes 32 and
    // refuses 33.
    if (size > capacity)
    {
        crLog_Fatal("Tried to copy %d bytes into buffer (ID=%d) of max slot size %d bytes", int(size), int(id),
                    int(capacity));
        return;
    }
    if (ivResultSlot* slot = SlotAtOffset(buffer, ivResult_GetOffset(handle)))
        ivResultSlot_SetData(slot, data, size);
}
