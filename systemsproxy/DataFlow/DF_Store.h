#pragma once
// Dataflow stores: plain arrays of fixed-stride elements that jobs read, the lockable
// buffer form, the 32-byte descriptors that carry a store through an instruction stream,
// and run lists (one byte per run of elements: bits 0-6 the run length, bit 7 set when the
// run's elements are processed).

#include <cstdint>

// What an instruction stream holds for one bound store. The pointers fill the spare words
// that follow them, so the descriptor keeps its 32 bytes on 64-bit.
struct dfStoreDescriptor
{
    uint8_t* data;      // words 0-1
    int32_t* lockCount; // words 2-3: the buffer's lock count, null for a plain store
    uint32_t stride;    // word 4
    uint32_t count;     // word 5
    uint32_t access;    // word 6: the binding's mode, given by the caller
    uint32_t spare;     // word 7, 0
};
static_assert(sizeof(dfStoreDescriptor) == 32);

class dfStore
{
public:
    // Wraps memory when it is given; otherwise owns room for the count rounded up to a
    // multiple of 4 elements.
    dfStore(uint32_t count, uint32_t stride, void* memory = nullptr);
    ~dfStore();
    dfStore(const dfStore&) = delete;
    dfStore& operator=(const dfStore&) = delete;

    // Element address; an index not below the count is fatal.
    void* GetObject(uint32_t index) const;
    dfStoreDescriptor GetDescriptor(uint32_t access) const;

    uint32_t GetCount() const { return m_count; }
    uint32_t GetStride() const { return m_stride; }
    uint8_t* GetData() const { return m_data; }
    bool WrapsMemory() const { return m_wrapsMemory; }

protected:
    void ReportOverrun(uint32_t index) const;

    uint32_t m_count;
    uint32_t m_stride;
    uint8_t* m_data;
    bool m_wrapsMemory;
};

// A store that jobs may be reading: element access while it is locked is fatal.
class dfBuffer : public dfStore
{
public:
    using dfStore::dfStore;

    void* GetObject(uint32_t index) const;
    dfStoreDescriptor GetDescriptor(uint32_t access) const;

    void Lock() { ++m_lockCount; }
    void Unlock() { --m_lockCount; }
    int32_t GetLockCount() const { return m_lockCount; }

private:
    mutable int32_t m_lockCount = 0;
};

// The descriptor of an unbound input: only the access word is set.
dfStoreDescriptor dfStoreDescriptor_Unbound(uint32_t access);

// ---------------------------------------------------------------------------
// Run lists: a 32-bit byte count L, L bytes, zero padding to a multiple of 4.
struct dfRunList
{
    uint32_t length;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

constexpr uint8_t dfRunList_ProcessBit = 0x80;
constexpr uint8_t dfRunList_LengthMask = 0x7F;

// Bytes a run list of length bytes occupies: the count word, the bytes and the padding.
inline uint32_t dfRunList_GetSize(uint32_t length)
{
    return ((length + 3) & ~3u) + 4;
}
inline uint32_t dfRunList_GetSize(const dfRunList* list)
{
    return dfRunList_GetSize(list->length);
}
// Every byte holds the run length, with bit 7 set when process is true.
dfRunList* dfRunList_Create(uint32_t length, uint8_t runLength, bool process);
void dfRunList_Free(dfRunList* list);
inline uint32_t dfRunList_GetRunLength(const dfRunList* list, uint32_t index)
{
    return list->Bytes()[index] & dfRunList_LengthMask;
}
inline uint8_t* dfRunList_GetByte(dfRunList* list, uint32_t index)
{
    return list->Bytes() + index;
}
// For an operation that may have no list: 0 without elements, 1 without a list.
uint32_t dfRunList_GetRunLengthOrOne(const dfRunList* list, uint32_t elementCount, uint32_t index);
