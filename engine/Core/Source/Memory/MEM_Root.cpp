/*
 * Builds the root pools once per process, takes them down at exit, and reads back the table that
 * tracks live blocks. g_memRootState goes from 0 (not made) through 1 (being made) to 2 (ready),
 * and whichever thread moves it to 1 does the set-up while others wait. The pools themselves come
 * from the program's linked record, which fills s_root. Video-memory calls are routed to pool 0,
 * and the tracking totals and leak lists all go through WalkTracking.
 */
#include "Memory/MEM_Root.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "Memory/MEM_Heap.h"
#include "Memory/MEM_Internal.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

std::atomic<int32_t> g_memRootState{0};
memTrackingState g_memTracking = {};

// The bounds of the root-pool section (the linker makes them when an object fills it).
extern "C" const memRootPoolFunctions __start_tw_rootpools[] __attribute__((weak, visibility("hidden")));
extern "C" const memRootPoolFunctions __stop_tw_rootpools[] __attribute__((weak, visibility("hidden")));

const memRootPoolFunctions* memRoot_GetPoolFunctions()
{
    const memRootPoolFunctions* first = __start_tw_rootpools;
    const memRootPoolFunctions* end = __stop_tw_rootpools;
    // The bounds are weak, so both are null when no object fills the section. Only the first
    // record is used.
    return first != nullptr && first != end ? first : nullptr;
}

namespace
{
memRoot s_root;  // constant-initialised: valid before any constructor runs
thread_local bool t_buildingRoot = false;

// A size field with this value means that the real size is in the next word.
constexpr uint32_t kLargeMark = 0xFFFF;

// Makes the root pools during static initialisation, before the program's
// own static objects (earlier allocations already made them), and takes them
// down at exit after those objects are gone.
struct memRootLifetime
{
    memRootLifetime() { CreateRootMemoryPools(); }
    ~memRootLifetime() { DestroyRootMemoryPools(); }
};
// Priorities up to 100 are reserved, so 101 is the earliest a program may use; destruction runs in
// reverse order, which puts the teardown late.
__attribute__((init_priority(101))) memRootLifetime s_rootLifetime;

// Calls walker(word index, pool, size) for every tracked block.
template <class Walker>
void WalkTracking(Walker walker)
{
    const uint32_t* table = g_memTracking.table.load(std::memory_order_relaxed);
    if (table == nullptr)
        return;
    const size_t tableWords = g_memTracking.words.load(std::memory_order_relaxed);
    const size_t highWater = g_memTracking.highWater.load(std::memory_order_relaxed);
    // The walk takes no lock, so a total is not an exact snapshot if blocks come and go meanwhile.
    const size_t words = highWater < tableWords ? highWater : tableWords;
    for (size_t i = 0; i < words; ++i)
    {
        const uint32_t word = __atomic_load_n(&table[i], __ATOMIC_RELAXED);
        if (word == 0)
            continue;
        // Kept before i moves on, because the block's address follows from its first word.
        const size_t index = i;
        size_t size = word & 0xFFFF;
        // Word 0x00020040 is a 64-byte block of pool 2; 0x0003FFFF is a block of pool 3 with its
        // size in the next word, which is skipped so that it is not taken for an entry. The bound
        // is the whole table, as that size word may lie past the high-water mark.
        if (size == kLargeMark && i + 1 < tableWords)
        {
            size = __atomic_load_n(&table[i + 1], __ATOMIC_RELAXED);
            ++i;
        }
        walker(index, int32_t(word >> 16), size);
    }
}
}  // namespace

bool mem_IsBuildingRoot()
{
    return t_buildingRoot;
}

bool mem_AreRootPoolsReady()
{
    return g_memRootState.load(std::memory_order_acquire) == 2;
}

void CreateRootMemoryPools()
{
    int32_t expected = 0;
    if (!g_memRootState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        // Made already, or being made: by this thread (an allocation inside the set-up) or by another.
        if (expected == 1 && !t_buildingRoot)
        {
            while (g_memRootState.load(std::memory_order_acquire) != 2)
                std::this_thread::yield();
        }
        return;
    }

    t_buildingRoot = true;
    // Clears the pool pointers, so that a missing record leaves mainPool null and is caught by the
    // check below.
    memset(&s_root, 0, sizeof(s_root));
    mem_InitCore();
    mem_InitTls();
    crTime_Init();
    if (const memRootPoolFunctions* functions = memRoot_GetPoolFunctions())
        functions->create(&s_root);
    if (s_root.mainPool == nullptr || s_root.mainPool->GetBase() == nullptr || s_root.mainPool->GetIndex() != 0)
        crLog_Fatal("CreateRootMemoryPools has constructed pool 0 with NULL allocatedSpace. Pool 0 must be passed "
                    "valid memory.");
    else
        s_root.mainPool->Push();
    t_buildingRoot = false;
    // Published last: the release pairs with the acquire loads, so a thread that sees 2 also sees
    // the finished s_root.
    g_memRootState.store(2, std::memory_order_release);
}

void DestroyRootMemoryPools()
{
    // The state stays at 2 afterwards, so a later CreateRootMemoryPools call does not build the
    // pools again.
    if (g_memRootState.load(std::memory_order_acquire) != 2)
        return;
    memHeap_DestroyNodePool();
    if (const memRootPoolFunctions* functions = memRoot_GetPoolFunctions())
        functions->destroy(&s_root);
    mem_FreeTls();
    mem_CloseCore();
}

memPool* memRoot::GetMainPool()
{
    return s_root.mainPool;
}

memPool* memRoot::GetDebugPool()
{
    return s_root.debugPool;
}

memExternalSubPool* memRoot::GetVramPool()
{
    return s_root.vramPool;
}

void* memRoot::GetTrackingTable()
{
    return s_root.trackingTable;
}

int32_t memRoot_CreateVramPool(void* memory, size_t size)
{
    constexpr int32_t kSlots = 16;
    // One malloc block holds the pool object and, behind it, its array of 16 sub-pool slots. The
    // object's size is rounded up to pointer alignment: 100 bytes would put the array at offset
    // 104.
    const size_t header = (sizeof(memExternalSubPool) + alignof(memPool*) - 1) & ~(alignof(memPool*) - 1);
    void* block = malloc(header + kSlots * sizeof(memPool*));
    if (block == nullptr)
        return -1;
    memExternalSubPool* pool = ::new (block) memExternalSubPool("vram", memory, size, -1);
    pool->SetSubPoolStorage(reinterpret_cast<memPool**>(static_cast<char*>(block) + header), kSlots);
    s_root.vramPool = pool;
    memVram_PushPool(pool->GetIndex());
    return pool->GetIndex();
}

// ---------------------------------------------------------------------------
// Video memory: the stack is never pushed on this platform, so pool 0 serves.

void* memVram_Allocate(size_t size)
{
    return mem_AllocateFromPool(memVram_GetCurrentPool(), size, 0);
}

void* memVram_AllocateAligned(size_t size, size_t alignment)
{
    return mem_AllocateFromPool(memVram_GetCurrentPool(), size, alignment);
}

void* memVram_AllocateZeroed(size_t size)
{
    void* block = memVram_Allocate(size);
    if (block != nullptr)
        memset(block, 0, size);
    return block;
}

void memVram_Free(void* address)
{
    mem_Free(address);
}

size_t memVram_GetAllocationSize(void* address)
{
    return mem_GetExternalAllocationSize(address);
}

// Push and pop do nothing and the current pool is fixed at 0, so even the push in
// memRoot_CreateVramPool does not redirect allocations.
void memVram_PushPool(int32_t)
{
}

void memVram_PopPool()
{
}

int32_t memVram_GetCurrentPool()
{
    return 0;
}

// ---------------------------------------------------------------------------
// Always-on tracking

void memAlwaysOnTracking_Initialise(void* table, size_t tableBytes, void* rangeStart, size_t rangeSize)
{
    // Everything is reset first, so a null table leaves tracking off and WalkTracking finds
    // nothing.
    g_memTracking.table.store(nullptr, std::memory_order_relaxed);
    g_memTracking.start.store(0, std::memory_order_relaxed);
    g_memTracking.span.store(0, std::memory_order_relaxed);
    g_memTracking.words.store(0, std::memory_order_relaxed);
    g_memTracking.highWater.store(0, std::memory_order_relaxed);
    if (table == nullptr)
        return;
    // A zero word means that no block starts there, so old contents would show up as blocks.
    mem_ZeroFill(table, tableBytes);
    const size_t words = tableBytes / sizeof(uint32_t);
    // Each word covers 16 bytes, and the product is capped instead of overflowing. A 4096-byte
    // table has 1024 words and covers 16 KiB, so of a 64 KiB range only the first 16 KiB is
    // tracked.
    const size_t tableSpan = words > SIZE_MAX / 16 ? SIZE_MAX : words * 16;
    g_memTracking.start.store(reinterpret_cast<uintptr_t>(rangeStart), std::memory_order_relaxed);
    g_memTracking.span.store(rangeSize < tableSpan ? rangeSize : tableSpan, std::memory_order_relaxed);
    g_memTracking.words.store(words, std::memory_order_relaxed);
    g_memTracking.table.store(static_cast<uint32_t*>(table), std::memory_order_relaxed);
}

void memAlwaysOnTracking_Add(const void* address, int32_t pool, size_t size)
{
    mem_TrackAdd(address, pool, size);
}

void memAlwaysOnTracking_Remove(const void* address)
{
    mem_TrackRemove(address);
}

size_t memAlwaysOnTracking_GetTotal()
{
    size_t total = 0;
    WalkTracking([&](size_t, int32_t, size_t size) { total += size; });
    return total;
}

size_t memAlwaysOnTracking_GetPoolTotal(int32_t pool)
{
    size_t total = 0;
    WalkTracking([&](size_t, int32_t blockPool, size_t size) {
        if (blockPool == pool)
            total += size;
    });
    return total;
}

// Whatever is still tracked counts as a leak, so the result means something only once the pool's
// users have freed their blocks. The address is rebuilt from the word index: word 5 stands for
// start + 80.
size_t memAlwaysOnTracking_ReportLeaks(int32_t pool)
{
    size_t total = 0;
    WalkTracking([&](size_t word, int32_t blockPool, size_t size) {
        if (pool != -1 && blockPool != pool)
            return;
        const char* name = mem_GetPoolName(blockPool);
        const uintptr_t start = g_memTracking.start.load(std::memory_order_relaxed);
        crLog_Info("Memory leak of size %zu from pool %d ('%s') at %p.\n", size, blockPool,
                   name != nullptr ? name : "<unnamed pool>", reinterpret_cast<void*>(start + word * 16));
        total += size;
    });
    return total;
}

size_t memAlwaysOnTracking_ReportAllLeaks()
{
    return memAlwaysOnTracking_ReportLeaks(-1);
}
