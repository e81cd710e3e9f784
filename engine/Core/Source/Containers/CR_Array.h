#pragma once
// crArray: a small growable array of fixed-size elements with a plain function
// interface. Elements are raw bytes (copied, compared and moved with byte
// copies; no constructors or destructors run). Each array carries a byte copy
// of the allocator record it was created with, so one array can take storage
// from the current pool and another from 16-byte aligned blocks. No locking.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

struct crArrayAllocator;
typedef void* (*crArrayAllocateFunction)(crArrayAllocator* record, size_t bytes);
typedef void (*crArrayReleaseFunction)(crArrayAllocator* record, void* block); // must accept null

// Allocator record: the two functions, then any state of the allocator's own.
// Both functions receive the address of the array's copy of the record.
struct crArrayAllocator
{
    crArrayAllocateFunction allocate;
    crArrayReleaseFunction release;
};

// An allocator record with an alignment word.
struct crArrayAlignedAllocator
{
    crArrayAllocator functions;
    size_t alignment;
};

inline void* crArrayAllocator_DefaultAllocate(crArrayAllocator*, size_t bytes)
{
    return mem_Allocate(bytes);
}

inline void crArrayAllocator_Free(crArrayAllocator*, void* block)
{
    mem_Free(block);
}

inline void* crArrayAllocator_AlignedAllocate(crArrayAllocator* record, size_t bytes)
{
    return mem_AllocateAligned(bytes, reinterpret_cast<crArrayAlignedAllocator*>(record)->alignment);
}

// Storage from the calling thread's current pool.
inline constexpr crArrayAllocator crArrayAllocator_Default = {crArrayAllocator_DefaultAllocate, crArrayAllocator_Free};
// 16-byte aligned storage.
inline constexpr crArrayAlignedAllocator crArrayAllocator_Aligned16 = {
    {crArrayAllocator_AlignedAllocate, crArrayAllocator_Free}, 16};

struct crArray
{
    uint32_t count;
    uint32_t elementSize;
    uint32_t capacity;
    void* storage;
    // followed by the copy of the allocator record

    crArrayAllocator* GetAllocator() { return reinterpret_cast<crArrayAllocator*>(this + 1); }
};
static_assert(sizeof(crArray) % alignof(size_t) == 0, "the allocator copy follows the record aligned");

inline constexpr uint32_t crArray_NotFound = 0xFFFFFFFFu;

inline void* crArray_AllocateStorage(crArray* array, size_t bytes)
{
    void* block = array->GetAllocator()->allocate(array->GetAllocator(), bytes);
    if (block == nullptr)
        crLog_Fatal("crArray - out of memory allocating %zu bytes of storage\n", bytes);
    return block;
}

// Creates an array; recordLength bytes of the allocator record are copied behind it.
inline crArray* crArray_Create(uint32_t elementSize, uint32_t capacity, const void* allocatorRecord,
                               size_t recordLength)
{
    if (recordLength < sizeof(crArrayAllocator))
    {
        crLog_Fatal("crArray_Create - an allocator record of %zu bytes is too short\n", recordLength);
        return nullptr;
    }
    crArray* array = static_cast<crArray*>(mem_Allocate(sizeof(crArray) + recordLength));
    if (array == nullptr)
    {
        crLog_Fatal("crArray_Create - out of memory\n");
        return nullptr;
    }
    array->count = 0;
    array->elementSize = elementSize;
    array->capacity = capacity;
    array->storage = nullptr;
    std::memcpy(static_cast<void*>(array->GetAllocator()), allocatorRecord, recordLength);
    if (capacity > 0)
        array->storage = crArray_AllocateStorage(array, size_t(elementSize) * capacity);
    return array;
}

inline crArray* crArray_CreateDefault(uint32_t elementSize, uint32_t capacity)
{
    return crArray_Create(elementSize, capacity, &crArrayAllocator_Default, sizeof(crArrayAllocator_Default));
}

inline void crArray_Destroy(crArray* array)
{
    if (array == nullptr)
        return;
    if (array->storage != nullptr)
        array->GetAllocator()->release(array->GetAllocator(), array->storage);
    mem_Free(array);
}

inline uint32_t crArray_GetCount(const crArray* array) { return array->count; }
inline uint32_t crArray_GetCapacity(const crArray* array) { return array->capacity; }

// Address of element index (no bounds check).
inline void* crArray_GetAt(crArray* array, uint32_t index)
{
    return static_cast<char*>(array->storage) + size_t(index) * array->elementSize;
}

// Makes room for at least n elements; the storage never shrinks.
inline void crArray_Reserve(crArray* array, uint32_t n)
{
    if (n <= array->capacity)
        return;
    void* fresh = crArray_AllocateStorage(array, size_t(n) * array->elementSize);
    if (array->count > 0)
        std::memcpy(fresh, array->storage, size_t(array->count) * array->elementSize);
    array->GetAllocator()->release(array->GetAllocator(), array->storage);
    array->storage = fresh;
    array->capacity = n;
}

inline void crArray_Resize(crArray* array, uint32_t n)
{
    crArray_Reserve(array, n);
    array->count = n;
}

inline void crArray_Clear(crArray* array) { array->count = 0; }

// Index of the first element equal (byte for byte) to the one at element, or crArray_NotFound.
inline uint32_t crArray_Find(const crArray* array, const void* element)
{
    const char* p = static_cast<const char*>(array->storage);
    for (uint32_t i = 0; i < array->count; ++i, p += array->elementSize)
    {
        if (std::memcmp(p, element, array->elementSize) == 0)
            return i;
    }
    return crArray_NotFound;
}

// Removes n elements from index first; the rest keep their order.
inline void crArray_RemoveRange(crArray* array, uint32_t first, uint32_t n)
{
    if (n == 0)
        return;
    if (uint64_t(first) + n < array->count)
    {
        char* base = static_cast<char*>(array->storage);
        std::memmove(base + size_t(first) * array->elementSize, base + (size_t(first) + n) * array->elementSize,
                     size_t(array->count - first - n) * array->elementSize);
    }
    array->count -= n;
}

// Appends a copy of the element; answers the stored copy's address. Grows by
// half: 1, 2, 3, 4, 6, 9, 13, 19, 28, ...
inline void* crArray_Push(crArray* array, const void* element)
{
    if (array->count == array->capacity)
    {
        // The element may be one of this array's own: find it again in the new storage.
        const uintptr_t base = reinterpret_cast<uintptr_t>(array->storage);
        const uintptr_t source = reinterpret_cast<uintptr_t>(element);
        const size_t used = size_t(array->count) * array->elementSize;
        const bool inside = base != 0 && source >= base && source - base < used;
        const size_t offset = inside ? size_t(source - base) : 0;
        const uint32_t half = array->capacity + array->capacity / 2;
        crArray_Reserve(array, half > array->capacity ? half : array->capacity + 1);
        if (inside)
            element = static_cast<const char*>(array->storage) + offset;
    }
    void* slot = crArray_GetAt(array, array->count);
    std::memcpy(slot, element, array->elementSize);
    ++array->count;
    return slot;
}
