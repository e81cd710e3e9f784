#pragma once
// Memory of cloud records built at run time. Cloud records keep their pointers as self-relative
// 32-bit words (crRelPtr), exactly as a streamed cloud image holds them, so every record built in
// code comes from one reserved address range where each word reaches every other record.

#include <cstddef>
#include <cstdint>
#include <new>

#include "InPlaceData/CR_RelPtr.h"

// A zeroed block of at least bytes (16-byte aligned); null (logged) when the range is spent.
void* slCloudMemory_Allocate(size_t bytes);
void slCloudMemory_Free(void* block);
// True when the block lies in the range.
bool slCloudMemory_Contains(const void* block);

void slCloudMemory_ReportUnreachable(const void* word, const void* target);

// Points the word at target; a target the word cannot reach is a fault of the caller (logged,
// the word becomes null).
template <typename T>
inline void slCloudMemory_Link(crRelPtr<T>* word, const T* target)
{
    if (!word->Set(target))
    {
        slCloudMemory_ReportUnreachable(word, target);
        word->Set(nullptr);
    }
}

// Typed arrays of count default-initialised records.
template <typename T>
inline T* slCloudMemory_AllocateArray(uint32_t count)
{
    return static_cast<T*>(slCloudMemory_Allocate(sizeof(T) * size_t(count)));
}

// A new record of T in the cloud memory, made empty by its Construct; null when the memory is spent.
template <typename T>
inline T* slCloudMemory_New()
{
    void* memory = slCloudMemory_Allocate(sizeof(T));
    if (memory == nullptr)
        return nullptr;
    T* record = new (memory) T;
    record->Construct();
    return record;
}
