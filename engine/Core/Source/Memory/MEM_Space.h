#pragma once
// Allocator spaces: a two-level segregated-fit allocator over caller memory
// (allocation and free in constant time, aligned allocation, reallocation and
// a usage summary), and the global space over system memory that every pool
// chain falls back to. Blocks start at multiples of 16 bytes; a block costs 8
// bytes of overhead and at least 32 bytes in all. Spaces of 1 MiB and more
// hold a few recently freed small blocks back for reuse before merging them;
// the usage summary, the largest free block and the walk merge them first, so
// they see every freed block as free. No locking of its own: the pool table's
// global memory lock serialises every call.

#include <cstddef>
#include <cstdint>

struct memSpace;

struct memSpaceInfo
{
    size_t footprint;     // bytes of memory the space spans
    size_t maxFootprint;  // the largest footprint so far
    size_t inUse;         // bytes of the footprint not in free blocks (bookkeeping included)
    size_t freeBytes;     // bytes in free blocks
    size_t freeBlocks;    // number of free blocks
};

// One block as the space walks it: its start, its size (bookkeeping included) and state.
typedef void (*memSpaceWalker)(const void* block, size_t size, bool used, void* user);

// Bytes of bookkeeping that a space over size bytes keeps at its start.
size_t memSpace_GetOverhead(size_t size);
// A space over [base, base + size); null when the memory is too small.
memSpace* memSpace_Create(void* base, size_t size);
void* memSpace_Allocate(memSpace* space, size_t size);
void* memSpace_AllocateAligned(memSpace* space, size_t size, size_t alignment);
// A null address allocates; on failure the old block stays as it was and null is returned.
void* memSpace_Reallocate(memSpace* space, void* address, size_t size);
void memSpace_Free(memSpace* space, void* address);
// Bytes the caller may use in a live block.
size_t memSpace_GetUsableSize(const void* address);
void memSpace_GetInfo(memSpace* space, memSpaceInfo* info);
// Usable bytes of the largest free block.
size_t memSpace_GetLargestFree(memSpace* space);
// Walks every block of every segment in address order.
void memSpace_Walk(memSpace* space, memSpaceWalker walker, void* user);
// Checks the block chains and free lists; reports corruption (fatal) and returns false.
bool memSpace_Check(const memSpace* space);
bool memSpace_Contains(const memSpace* space, const void* address);

// ---------------------------------------------------------------------------
// The global space over system memory: segments of at least 4 MiB, requests of
// 256 KiB and more mapped directly, fully free segments returned to the system
// while another segment remains.
constexpr size_t memGlobal_DirectThreshold = 0x40000;
void* memGlobal_Allocate(size_t size);
void* memGlobal_AllocateAligned(size_t size, size_t alignment);
void* memGlobal_Reallocate(void* address, size_t size);
void memGlobal_Free(void* address);
size_t memGlobal_GetUsableSize(const void* address);
void memGlobal_GetInfo(memSpaceInfo* info);
bool memGlobal_Check();

// Error reports of the spaces (fatal).
void memSpace_ReportCorruption(const void* address);
void memSpace_ReportUsageError(const void* space, const void* address);
void memSpace_ReportInternalError();
