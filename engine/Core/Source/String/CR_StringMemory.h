// Memory calls of the string types, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Memory/MEM_Pool.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"

// Current pool of the calling thread.
inline int32_t crStringMemory_GetCurrentPool()
{
    return mem_GetCurrentPool();
}

inline void* crStringMemory_AllocateFromPool(int32_t pool, size_t bytes)
{
    return mem_AllocateFromPool(pool, bytes, 0);
}

inline void* crStringMemory_Allocate(size_t bytes)
{
    return mem_Allocate(bytes);
}

// Reallocates in the pool that owns the block.
inline void* crStringMemory_Reallocate(void* block, size_t /*oldBytes*/, size_t bytes)
{
    return mem_Reallocate(block, bytes);
}

inline void crStringMemory_Free(void* block)
{
    mem_Free(block);
}

// Frees a string buffer even while the main pool is locked against
// allocations: the lock is lifted for the free and put back afterwards.
inline void crStringMemory_FreeUnlocked(void* block)
{
    memPool* mainPool = memRoot::GetMainPool();
    const bool wasLocked = mainPool != nullptr && mainPool->IsLocked();
    if (wasLocked)
        mainPool->SetLocked(false);
    mem_Free(block);
    if (wasLocked)
        mainPool->SetLocked(true);
}
