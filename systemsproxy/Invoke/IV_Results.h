#pragma once
// Job results: a job asks the main thread for something by allocating a slot in its
// results buffer and sending a request tagged with the slot's handle; the main thread
// answers into the slot and a later run of the job reads it.
//
// A results buffer is one block: a header of five 32-bit words, then fixed-size slots.
// Slot i starts at byte 20 + i * slotSize and is a header of three 32-bit words (offset
// and flags, data size, request code) followed by the data area. Slot sizes need not be
// multiples of 4, so slot words are read and written byte-wise.

#include <cstdint>

// Handle of a result slot: registry ID in bits 20-31, the slot's byte offset in bits 0-19. (Eight
// bits of ID were too few: 4,096 aircraft take 512 buffers, and a handle of buffer 256 named
// buffer 0.)
typedef uint32_t ivResult;
constexpr ivResult ivResult_None = 0;

constexpr uint32_t ivResultsBuffer_HeaderSize = 20;
constexpr uint32_t ivResultSlot_HeaderSize = 12;
constexpr uint32_t ivResultsBuffer_Unregistered = 0x7FFFFFFF;
constexpr uint32_t ivResultSlot_ReadyBit = 0x40000000;
constexpr uint32_t ivResultSlot_OffsetMask = 0xFFFFF;
constexpr uint32_t ivResult_IdShift = 20;
// IDs a handle can name.
constexpr uint32_t ivResult_MaxBuffers = 1u << (32 - ivResult_IdShift);
constexpr uint32_t ivResultSlot_FreeCode = 0xFFFFFFFF;
// Past this a buffer is reported as too big for a job's local memory (a warning only).
constexpr uint32_t ivResultsBuffer_WarnSize = 0x3B400;
// Offsets must fit in a handle's 20 bits.
constexpr uint32_t ivResultsBuffer_MaxSize = ivResultSlot_OffsetMask + 1;
// Consecutive failed allocations after which the buffer reports it is full.
constexpr uint32_t ivResultsBuffer_FullReportCount = 600;

struct ivResultsBuffer
{
    uint32_t id;        // index in the registry; ivResultsBuffer_Unregistered until registered
    uint32_t slotCount;
    uint32_t slotSize;  // data size + 12
    uint32_t fullCount; // failed allocations since the last success or report
    uint32_t lastSlot;  // index of the most recent allocation

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint32_t GetTotalSize() const { return slotCount * slotSize + ivResultsBuffer_HeaderSize; }
};
static_assert(sizeof(ivResultsBuffer) == ivResultsBuffer_HeaderSize);

// A slot inside a buffer (only ever used through a pointer).
struct ivResultSlot;

struct ivResultDatabase
{
    ivResultsBuffer** buffers;
    uint32_t count;
    uint32_t capacity;
    uint32_t totalSize; // bytes of all registered buffers
};

// ---------------------------------------------------------------------------
// Registry
void ivResultDatabase_Initialise(ivResultDatabase* registry, uint32_t capacity);
void ivResultDatabase_Free(ivResultDatabase* registry);
// The buffer's ID, or ivResultsBuffer_Unregistered (fatal) when it already has one or the
// registry is full.
uint32_t ivResultDatabase_Register(ivResultDatabase* registry, ivResultsBuffer* buffer);
// Copies every registered buffer, in ID order, back to back (totalSize bytes).
void ivResultDatabase_SaveAll(const ivResultDatabase* registry, void* destination);
void ivResultDatabase_RestoreAll(ivResultDatabase* registry, const void* source);
// The registered buffer with that ID, null when there is none.
ivResultsBuffer* ivResultDatabase_GetBuffer(const ivResultDatabase* registry, uint32_t id);

// ---------------------------------------------------------------------------
// Buffers
ivResultsBuffer* ivResultsBuffer_Create(ivResultDatabase* registry, uint32_t slotCount, uint32_t dataSize);
// Frees the buffer and takes it out of the game's registry when it is registered there (its ID is
// then given to the next buffer registered), so that no handle reaches freed memory and a
// mission's restart does not use up the registry.
void ivResultsBuffer_Free(ivResultsBuffer* buffer);
// Takes the buffer out of the registry (nothing when it is not registered there).
void ivResultDatabase_Unregister(ivResultDatabase* registry, ivResultsBuffer* buffer);
// Byte offset of the slot taken, 0 when none was free.
uint32_t ivResultsBuffer_AllocateSlot(ivResultsBuffer* buffer, uint32_t requestCode);
// The slot at a byte offset after checking the handle's ID against the buffer's.
ivResultSlot* ivResultsBuffer_GetSlot(ivResultsBuffer* buffer, uint32_t offset, uint32_t id);
ivResultSlot* ivResultsBuffer_GetSlotByIndex(ivResultsBuffer* buffer, uint32_t index);

// ---------------------------------------------------------------------------
// Slots
void ivResultSlot_Init(ivResultSlot* slot, uint32_t requestCode, const ivResultsBuffer* buffer);
void ivResultSlot_Clear(ivResultSlot* slot);
// Copies data into a slot in use and marks it ready; a free slot takes nothing.
void ivResultSlot_SetData(ivResultSlot* slot, const void* data, uint32_t size);
// The data area once the answer has arrived, else null.
uint8_t* ivResultSlot_GetData(ivResultSlot* slot);
uint32_t ivResultSlot_GetOffsetWord(const ivResultSlot* slot);
uint32_t ivResultSlot_GetDataSize(const ivResultSlot* slot);
uint32_t ivResultSlot_GetRequestCode(const ivResultSlot* slot);
void ivResultSlot_Dump(const ivResultSlot* slot, int32_t label);

// ---------------------------------------------------------------------------
// The calling thread's current buffer (each job kernel that uses results sets it first).
void ivResults_SetCurrentBuffer(ivResultsBuffer* buffer);
ivResultsBuffer* ivResults_GetCurrentBuffer();
// Remembers the current buffer (one level) and makes the registered buffer with the ID current.
void ivResults_PushCurrentBuffer(const ivResultDatabase* registry, uint32_t id);
void ivResults_PopCurrentBuffer();

// ---------------------------------------------------------------------------
// Handles
inline ivResult ivResult_Make(uint32_t id, uint32_t offset)
{
    return (id << ivResult_IdShift) | offset;
}
inline uint32_t ivResult_GetBufferID(ivResult handle)
{
    return handle >> ivResult_IdShift;
}
inline uint32_t ivResult_GetOffset(ivResult handle)
{
    return handle & ivResultSlot_OffsetMask;
}
// A slot of the current buffer; ivResult_None when none was free.
ivResult ivResult_Allocate(uint32_t requestCode);
// The answer's data in the current buffer, null until it has arrived.
uint8_t* ivResult_GetData(ivResult handle);
// Frees the slot and clears the handle.
void ivResult_Release(ivResult* handle);
// The main thread's answer into the slot the handle names (through the registry).
void ivResult_Send(const ivResultDatabase* registry, ivResult handle, const void* data, uint32_t size);
