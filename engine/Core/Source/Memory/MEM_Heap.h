#pragma once
// The external block heap: first-fit allocation of few, large blocks whose
// bookkeeping lives outside the memory it manages (block records come from a
// process-wide node pool), with coalescing of free neighbours.

#include <cstddef>
#include <cstdint>

struct memHeapBlock
{
    memHeapBlock* previous;
    memHeapBlock* next;
    size_t size;       // bytes, a multiple of 4
    uint32_t flags;    // memHeapBlock_FromNodePool, memHeapBlock_Allocated
    char* start;
};

constexpr uint32_t memHeapBlock_FromNodePool = 1;
constexpr uint32_t memHeapBlock_Split = 2;
constexpr uint32_t memHeapBlock_Allocated = 4;

struct memHeap
{
    char* base;
    size_t size;
    size_t granularity;
    memHeapBlock* firstBlock;
    const char* name;
};

constexpr int32_t memHeap_DefaultNodeCount = 10240;

void memHeap_Initialise(memHeap* heap, void* base, size_t size, size_t granularity, const char* name);
void* memHeap_Allocate(memHeap* heap, size_t size, size_t alignment);
void memHeap_Free(memHeap* heap, void* address);
size_t memHeap_GetSizeOfAllocation(const memHeap* heap, const void* address);
size_t memHeap_GetUsedBytes(const memHeap* heap);
void memHeap_Shutdown(memHeap* heap);

memHeapBlock* memHeapBlock_Acquire();
void memHeapBlock_Release(memHeapBlock* block);
void memHeap_CreateNodePool(int32_t count);
void memHeap_DestroyNodePool();
bool memHeap_HasNodePool();
