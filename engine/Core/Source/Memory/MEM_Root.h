#pragma once
// The root pools, made before the program entry (and on the first allocation,
// whichever comes first): the pool table, the game's main pool "pool0" and
// debug pool, and the always-on tracking of every live block in pool 0's range.
// Also the per-thread video-memory pool stack, which on this platform is never
// pushed, so video-memory allocations come from pool 0.

#include <cstddef>
#include <cstdint>

class memPool;
class memExternalSubPool;

struct memRoot
{
    memPool* mainPool;
    memPool* debugPool;
    void* trackingTable;
    memExternalSubPool* vramPool;

    static memPool* GetMainPool();
    static memPool* GetDebugPool();
    static memExternalSubPool* GetVramPool();
    static void* GetTrackingTable();
};

// The program's root-pool functions. They run before any hook could be registered, so the
// program hands them over as data: one record in the linker section "tw_rootpools"
// (MEM_ROOT_POOL_FUNCTIONS, in an object every program links), which the memory core finds by
// the section's bounds. Without a record no root pool is made, and CreateRootMemoryPools reports it.
struct memRootPoolFunctions
{
    void (*create)(memRoot* root);
    void (*destroy)(memRoot* root);
};
#define MEM_ROOT_POOL_FUNCTIONS(create, destroy)                                                    \
    __attribute__((used, section("tw_rootpools"))) constinit const memRootPoolFunctions            \
        g_memRootPoolFunctions_##create = {&create, &destroy}
// The record in use, null when the program links none.
const memRootPoolFunctions* memRoot_GetPoolFunctions();

// Sets up the memory core and the root pools once; later calls return at once.
void CreateRootMemoryPools();
// Undoes CreateRootMemoryPools at process exit (pool 0 stays usable).
void DestroyRootMemoryPools();
bool mem_AreRootPoolsReady();

int32_t memRoot_CreateVramPool(void* memory, size_t size);

// ---------------------------------------------------------------------------
// Video-memory allocation on the calling thread's VRAM pool.
void* memVram_Allocate(size_t size);
void* memVram_AllocateAligned(size_t size, size_t alignment);
void* memVram_AllocateZeroed(size_t size);
void memVram_Free(void* address);
size_t memVram_GetAllocationSize(void* address);
void memVram_PushPool(int32_t index);
void memVram_PopPool();
int32_t memVram_GetCurrentPool();

// ---------------------------------------------------------------------------
// Always-on tracking: one 32-bit word per 16 bytes of the tracked range holds
// (pool << 16) + size of the block that starts there, or (pool << 16) + 0xFFFF
// with the size in the next word for blocks of 65535 bytes or more.
void memAlwaysOnTracking_Initialise(void* table, size_t tableBytes, void* rangeStart, size_t rangeSize);
void memAlwaysOnTracking_Add(const void* address, int32_t pool, size_t size);
void memAlwaysOnTracking_Remove(const void* address);
size_t memAlwaysOnTracking_GetTotal();
size_t memAlwaysOnTracking_GetPoolTotal(int32_t pool);
// Lists the blocks of one pool (-1: of all) and returns their byte total.
size_t memAlwaysOnTracking_ReportLeaks(int32_t pool);
size_t memAlwaysOnTracking_ReportAllLeaks();
