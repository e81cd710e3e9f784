#pragma once
// The fixed-size block allocator of block-allocator pools: a count of equal
// blocks over the pool's memory and a bitmap of the free ones. Its state lives
// in storage that the creator gives.

#include <cstddef>
#include <cstdint>

struct memBlockAllocator
{
    uint32_t blockCount;
    uint32_t blockSize;
    uint32_t nextFree;   // equal to blockCount when none is free
    uint32_t usedCount;
    uint32_t freeBitmap[1];  // one bit per block, 1 = free; (blockCount + 31) / 32 words
};

// Bytes of state needed for blockCount blocks.
size_t memBlockAllocator_GetStateSize(uint32_t blockCount);
void memBlockAllocator_Initialise(uint32_t blockCount, size_t totalBytes, memBlockAllocator* state, size_t stateBytes);
void* memBlockAllocator_Allocate(memBlockAllocator* state, void* base, size_t size, size_t alignment);
void memBlockAllocator_Free(memBlockAllocator* state, void* base, void* address);
size_t memBlockAllocator_GetUsedBytes(const memBlockAllocator* state);
int32_t memBlockAllocator_SetBlockState(memBlockAllocator* state, uint32_t index, bool free);
bool memBlockAllocator_IsBlockFree(const memBlockAllocator* state, uint32_t index);
