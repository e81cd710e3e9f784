/*
 * Hands out equal-sized blocks from one memory range, tracking them in a bitmap and remembering
 * one free block. Allocate takes the block named by nextFree, marks it used, then scans the bitmap
 * for the one to give out next. Free sets the bit again and makes that block the next to go out.
 * Initialise must run first, and callers pass the same base to Allocate and Free because the state
 * does not store it.
 */
#include "Memory/MEM_BlockAllocator.h"

#include <cstddef>

#include "Memory/MEM_Internal.h"

namespace
{
// Taken up to the bitmap, not with sizeof, because the struct already contains one bitmap word. 40
// blocks need two words, so the state is this header plus 8 bytes.
constexpr size_t kHeaderBytes = offsetof(memBlockAllocator, freeBitmap);
}  // namespace

size_t memBlockAllocator_GetStateSize(uint32_t blockCount)
{
    return kHeaderBytes + (size_t(blockCount) + 31) / 32 * sizeof(uint32_t);
}

void memBlockAllocator_Initialise(uint32_t blockCount, size_t totalBytes, memBlockAllocator* state, size_t stateBytes)
{
    const size_t extra = stateBytes > kHeaderBytes ? stateBytes - kHeaderBytes : 0;
    if (extra % sizeof(uint32_t) != 0)
    {
        mem_Report(memReport_Fatal, 0, "Extra space for block allocator must be a multiple of sizeof(crUInt32) (%u)",
                   unsigned(sizeof(uint32_t)));
        return;
    }
    const size_t needed = (size_t(blockCount) + 31) / 32 * sizeof(uint32_t);
    if (extra < needed)
    {
        mem_Report(memReport_Fatal, 0,
                   "Not enough tracking space allocated for block allocator. Requires %zu bytes of extra storage.",
                   needed);
        return;
    }
    state->blockCount = blockCount;
    // The division rounds down, so a remainder of totalBytes is left unused at the end.
    state->blockSize = blockCount != 0 ? uint32_t(totalBytes / blockCount) : 0;
    // Bits past blockCount are set to free as well; Allocate and Free stay below blockCount and so
    // do not reach them.
    for (size_t word = 0; word < extra / sizeof(uint32_t); ++word)
        state->freeBitmap[word] = ~0u;
    state->nextFree = 0;
    state->usedCount = 0;
}

bool memBlockAllocator_IsBlockFree(const memBlockAllocator* state, uint32_t index)
{
    return ((state->freeBitmap[index / 32] >> (index % 32)) & 1u) != 0;
}

// Returns the change in the used count. The old state is not checked, so marking a block twice
// would make usedCount drift; callers test the bit first.
int32_t memBlockAllocator_SetBlockState(memBlockAllocator* state, uint32_t index, bool free)
{
    if (free)
    {
        state->freeBitmap[index / 32] |= 1u << (index % 32);
        --state->usedCount;
        return -1;
    }
    state->freeBitmap[index / 32] &= ~(1u << (index % 32));
    ++state->usedCount;
    return 1;
}

void* memBlockAllocator_Allocate(memBlockAllocator* state, void* base, size_t size, size_t alignment)
{
    if (alignment != 0 && reinterpret_cast<uintptr_t>(base) % alignment != 0)
    {
        mem_Report(memReport_FatalError, 0,
                   "Block allocator can only support alignment that matches the alignment of the base memory pool.");
    }
    else if (size > state->blockSize)
    {
        mem_Report(memReport_Raw, 0, "Failed to allocate from a block allocator. Requested size %zu is too big. Block size is %u\n",
                   size, state->blockSize);
        return nullptr;
    }

    const uint32_t block = state->nextFree;
    if (block >= state->blockCount)
        return nullptr;
    // The hint is always a free block, so marking it used adds one.
    memBlockAllocator_SetBlockState(state, block, false);

    // Searches in a circle from the block after this one. Arriving back at the block just taken
    // means none is free, and nextFree then becomes blockCount, which makes the next Allocate
    // answer null.
    uint32_t next = block + 1 == state->blockCount ? 0 : block + 1;
    while (!memBlockAllocator_IsBlockFree(state, next) && next != block)
        next = next + 1 == state->blockCount ? 0 : next + 1;
    state->nextFree = next == block ? state->blockCount : next;
    return static_cast<char*>(base) + size_t(block) * state->blockSize;
}

void memBlockAllocator_Free(memBlockAllocator* state, void* base, void* address)
{
    if (address == nullptr || base == nullptr || state->blockSize == 0)
        return;
    // An address that is not at a block's start, or whose block is already free, is ignored
    // without a report.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
    if (offset % state->blockSize != 0)
        return;
    const uint32_t block = uint32_t(offset / state->blockSize);
    if (block >= state->blockCount || memBlockAllocator_IsBlockFree(state, block))
        return;
    memBlockAllocator_SetBlockState(state, block, true);
    state->nextFree = block;
}

size_t memBlockAllocator_GetUsedBytes(const memBlockAllocator* state)
{
    return size_t(state->usedCount) * state->blockSize;
}
