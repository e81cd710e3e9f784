#include "String/CR_String.h"

#include "String/CR_StringMemory.h"
#include "String/CR_StringTemplate.inl"

// ---------------------------------------------------------------------------
// Allocator

void* crStringAllocator::Allocate(size_t bytes, int32_t pool)
{
    return crStringMemory_AllocateFromPool(pool, bytes);
}

void crStringAllocator::Free(void* block)
{
    crStringMemory_FreeUnlocked(block);
}

int32_t crStringAllocator::GetCurrentPool()
{
    return crStringMemory_GetCurrentPool();
}


template class crStringTemplate<char, crStringAllocator, std::char_traits<char>>;
