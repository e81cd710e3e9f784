/*
 * Runs first-fit heaps over memory ranges supplied by the caller, keeping the bookkeeping outside
 * those ranges in linked records. Initialise covers a range with one free record; Allocate splits
 * records and Free merges free neighbours, so the list stays in address order without gaps. The
 * records come from one pool shared by the heaps, so memHeap_CreateNodePool has to run before
 * memHeap_Initialise. Nothing here takes a lock.
 */
#include "Memory/MEM_Heap.h"

#include <cstring>

#include "Memory/MEM_Internal.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
memHeapBlock* s_nodes = nullptr;     // the node pool's records
memHeapBlock* s_freeNodes = nullptr; // its free list, linked through next

inline uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    // Uses division rather than a mask, so alignments that are not powers of two work: 100 aligned
    // to 24 gives 120. The alignment must not be 0.
    return (value + alignment - 1) / alignment * alignment;
}

// Matches addresses anywhere inside a block, not just its start. Free depends on this, because an
// aligned allocation is handed out at start plus padding.
memHeapBlock* FindBlock(const memHeap* heap, const void* address)
{
    const char* at = static_cast<const char*>(address);
    for (memHeapBlock* block = heap->firstBlock; block != nullptr; block = block->next)
    {
        if (at >= block->start && at < block->start + block->size)
            return block;
    }
    return nullptr;
}
}  // namespace

void memHeap_CreateNodePool(int32_t count)
{
    if (s_nodes != nullptr || count <= 0)
        return;
    s_nodes = static_cast<memHeapBlock*>(mem_AllocateZeroed(sizeof(memHeapBlock) * size_t(count)));
    if (s_nodes == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        s_nodes[i].flags = memHeapBlock_FromNodePool;
        s_nodes[i].next = i + 1 < count ? &s_nodes[i + 1] : nullptr;
    }
    s_freeNodes = s_nodes;
}

// The records go in one piece, so heaps that still link to them must be finished with first.
void memHeap_DestroyNodePool()
{
    if (s_nodes == nullptr)
        return;
    mem_Free(s_nodes);
    s_nodes = nullptr;
    s_freeNodes = nullptr;
}

bool memHeap_HasNodePool()
{
    return s_nodes != nullptr;
}

memHeapBlock* memHeapBlock_Acquire()
{
    memHeapBlock* block = s_freeNodes;
    if (block == nullptr)
    {
        mem_Report(memReport_Warning, 0, "memHeapBlock_Acquire() detected that the node pool was exhausted");
        return nullptr;
    }
    s_freeNodes = block->next;
    block->previous = nullptr;
    block->next = nullptr;
    block->size = 0;
    block->flags = memHeapBlock_FromNodePool;
    block->start = nullptr;
    return block;
}

// Clears the old links and flags, so a caller must read next before releasing. A record without
// the pool flag goes back through mem_Free.
void memHeapBlock_Release(memHeapBlock* block)
{
    if (block->flags & memHeapBlock_FromNodePool)
    {
        block->previous = nullptr;
        block->flags = memHeapBlock_FromNodePool;
        block->next = s_freeNodes;
        s_freeNodes = block;
    }
    else
    {
        mem_Free(block);
    }
}

void memHeap_Initialise(memHeap* heap, void* base, size_t size, size_t granularity, const char* name)
{
    heap->base = static_cast<char*>(base);
    // Rounded down to a multiple of 4, so 1003 becomes 1000. If no record is left, firstBlock
    // stays null and later allocations find nothing.
    heap->size = size & ~size_t(3);
    heap->granularity = granularity != 0 ? granularity : 4;
    heap->name = name;
    heap->firstBlock = memHeapBlock_Acquire();
    if (heap->firstBlock != nullptr)
    {
        heap->firstBlock->start = heap->base;
        heap->firstBlock->size = heap->size;
    }
}

void* memHeap_Allocate(memHeap* heap, size_t size, size_t alignment)
{
    if (size == 0)
    {
        mem_Report(memReport_Warning, 0, "Attempting to allocation 0 bytes from heap. Allocating 1 byte instead");
        size = 1;
    }
    const size_t request = (size + heap->granularity - 1) / heap->granularity * heap->granularity;
    if (alignment < heap->granularity)
        alignment = heap->granularity;

    for (memHeapBlock* block = heap->firstBlock; block != nullptr; block = block->next)
    {
        if (block->flags & memHeapBlock_Allocated)
            continue;
        const uintptr_t start = reinterpret_cast<uintptr_t>(block->start);
        // Padding stays part of the block. For a start of 0x1010 and alignment 64 the padding is
        // 0x30; a request of 16 then uses 0x40 bytes and the caller gets 0x1040.
        const size_t padding = size_t(AlignUp(start, alignment) - start);
        // The padding is compared first because the unsigned subtraction would wrap if it were
        // larger than the block.
        if (block->size < padding || block->size - padding < request)
            continue;

        const size_t used = padding + request;
        if (block->size > used)
        {
            // Taken before the list is changed, so running out of records leaves the heap as it
            // was.
            memHeapBlock* rest = memHeapBlock_Acquire();
            if (rest == nullptr)
                return nullptr;  // the split needs a record: no block without one
            rest->previous = block;
            rest->next = block->next;
            if (block->next != nullptr)
                block->next->previous = rest;
            block->next = rest;
            rest->start = block->start + used;
            // Must come before block->size is cut to used, as it needs the old size.
            rest->size = block->size - used;
            block->size = used;
            block->flags |= memHeapBlock_Split;
        }
        block->flags |= memHeapBlock_Allocated;
        return block->start + padding;
    }
    mem_Report(memReport_Warning, 0, "memHeap_Allocate() was unable to allocate %zu bytes.", request);
    return nullptr;
}

void memHeap_Free(memHeap* heap, void* address)
{
    memHeapBlock* block = FindBlock(heap, address);
    if (block == nullptr || (block->flags & memHeapBlock_Allocated) == 0)
    {
        mem_Report(memReport_Warning, 0,
                   "memHeap_Free() couldn't locate heap block for freed memory. Was memory freed more than once?");
        return;
    }
    block->flags &= ~memHeapBlock_Allocated;
    // Steps back to the first block of the free run, then absorbs forward from there, so one pass
    // joins both sides. Freeing 64 bytes between free blocks of 32 and 128 leaves one block of
    // 224. Blocks adjoin in memory, which is why adding sizes is enough.
    while (block->previous != nullptr && (block->previous->flags & memHeapBlock_Allocated) == 0)
        block = block->previous;
    while (block->next != nullptr && (block->next->flags & memHeapBlock_Allocated) == 0)
    {
        memHeapBlock* absorbed = block->next;
        block->size += absorbed->size;
        block->next = absorbed->next;
        if (absorbed->next != nullptr)
            absorbed->next->previous = block;
        // Comes after the links are changed, since releasing the record overwrites its next.
        memHeapBlock_Release(absorbed);
    }
}

size_t memHeap_GetSizeOfAllocation(const memHeap* heap, const void* address)
{
    const memHeapBlock* block = FindBlock(heap, address);
    if (block == nullptr)
    {
        mem_Report(memReport_Warning, 0, "memHeap_GetSizeOfAllocation() couldn't locate heap block for given memory");
        return 0;
    }
    // The whole block, including alignment padding and rounding, so it can exceed the size asked
    // for.
    return block->size;
}

size_t memHeap_GetUsedBytes(const memHeap* heap)
{
    size_t used = 0;
    for (const memHeapBlock* block = heap->firstBlock; block != nullptr; block = block->next)
    {
        if (block->flags & memHeapBlock_Allocated)
            used += block->size;
    }
    return used;
}

void memHeap_Shutdown(memHeap* heap)
{
    memHeapBlock* first = heap->firstBlock;
    if (first == nullptr)
        return;
    // Free merges neighbours, so a heap with nothing allocated is a single free block; a second
    // record or an allocated first one means a leak. In that case the list is left in place and
    // firstBlock stays set.
    if ((first->flags & memHeapBlock_Allocated) || first->next != nullptr)
    {
        mem_Report(memReport_Warning, 0, "memHeap_Shutdown() detected leaks. Details follow in warning messages.");
        for (const memHeapBlock* block = first; block != nullptr; block = block->next)
        {
            if (block->flags & memHeapBlock_Allocated)
                mem_Report(memReport_Warning, 0, "Allocation: (%p), size in bytes (%8zu)",
                           static_cast<const void*>(block->start), block->size);
        }
        return;
    }
    // The sizes of the list should still add up to the heap's size once merged. A mismatch is
    // reported, and the record is released all the same.
    if (first->size != heap->size)
        mem_Report(memReport_Error, 0,
                   "memHeap_Shutdown() detected a free heap size (%zu) that doesn't match the expected heap size (%zu).",
                   first->size, heap->size);
    memHeapBlock_Release(first);
    heap->firstBlock = nullptr;
}
