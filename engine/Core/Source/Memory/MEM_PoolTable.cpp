#include "Memory/MEM_PoolTable.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Debugging/CR_Debug.h"
#include "Memory/MEM_BlockAllocator.h"
#include "Memory/MEM_Heap.h"
#include "Memory/MEM_Internal.h"
#include "Memory/MEM_Root.h"
#include "Memory/MEM_Space.h"
#include "Memory/MEM_ThreadCache.h"
#include "SY_Mutex.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#ifndef TW_POOLS_USE_MALLOC
#define TW_POOLS_USE_MALLOC 0
#endif

// Set while the memory trace is on (read by the trace's own file).
extern bool g_memTraceOn;
extern int32_t g_memTraceFilter;
void mem_RecordTraceLocked(int32_t event, const void* address, int32_t pool, size_t size);
void mem_FlushTraceAfterWarning();

namespace
{
constexpr size_t kMessageSize = 2048;

// What every allocation and free reads comes first, in one cache line.
struct alignas(64) memPoolRecord
{
    bool inUse;
    uint8_t flags;
    int32_t kind;
    void* state;
    memPoolAllocationHook allocationHook;
    memPoolFreeHook freeHook;
    void* hookPointer;
    uint32_t hookValue;
    int32_t parent;
    char* base;
    size_t size;
    memPoolAllocateCallback allocate;
    memPoolFreeCallback free;
    uint32_t userValue;
    memPoolCommitCallback commit;
    char name[mem_PoolNameSize];
};

// The address ranges of the pools in use, in index order, for the owner lookup of every free.
struct memPoolRange
{
    uintptr_t base;
    uintptr_t end;
    int32_t index;
};

memPoolRecord s_pools[mem_MaxPoolCount];
memPoolRange s_ranges[mem_MaxPoolCount];
int32_t s_rangeCount = 0;

// The ranges of the pools destroyed last, newest at s_goneNext - 1: a block freed after its pool
// went lands in the pool around it, and its report names the pool it came from.
struct memGonePool
{
    uintptr_t base;
    uintptr_t end;
    char name[mem_PoolNameSize];
};
constexpr int32_t kGonePoolCount = 16;
memGonePool s_gone[kGonePoolCount];
int32_t s_goneNext = 0;

syMutex s_lock;  // all-zero is a valid, free mutex: usable before mem_InitCore
thread_local bool t_holdsLock = false;
thread_local memThreadPoolStack t_poolStack;  // a count of 0 stands for the initial stack {0}

bool s_routeToMalloc = TW_POOLS_USE_MALLOC != 0;
[[maybe_unused]] int32_t s_unownedFreeCounter = 0;
int32_t s_reallocWarningCounter = 0;

void RefreshCacheableLocked();

inline bool IsValidIndex(int32_t index)
{
    return uint32_t(index) < uint32_t(mem_MaxPoolCount) && s_pools[index].inUse;
}

inline void EnsureRoot()
{
    if (__builtin_expect(g_memRootState.load(std::memory_order_acquire) != 2, 0))
        CreateRootMemoryPools();
}

void SetMessage(char* message, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetMessage(char* message, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(message, kMessageSize, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// Memory outside every pool: the global space, or malloc in builds that route to it.

void* GlobalAllocate(size_t size, size_t alignment)
{
#if TW_POOLS_USE_MALLOC
    if (alignment > 16)
    {
        void* block = nullptr;
        return posix_memalign(&block, alignment, size != 0 ? size : 1) == 0 ? block : nullptr;
    }
    return malloc(size != 0 ? size : 1);
#else
    return alignment > 16 ? memGlobal_AllocateAligned(size, alignment) : memGlobal_Allocate(size);
#endif
}

void* GlobalReallocate(void* address, size_t size)
{
#if TW_POOLS_USE_MALLOC
    return realloc(address, size != 0 ? size : 1);
#else
    return memGlobal_Reallocate(address, size);
#endif
}

void GlobalFree(void* address)
{
#if TW_POOLS_USE_MALLOC
    free(address);
#else
    memGlobal_Free(address);
#endif
}

size_t GlobalUsableSize(const void* address)
{
#if TW_POOLS_USE_MALLOC
    return malloc_usable_size(const_cast<void*>(address));
#else
    return memGlobal_GetUsableSize(address);
#endif
}

// ---------------------------------------------------------------------------
// The table

// The owner of every address, precomputed when a pool comes or goes: the
// ranges' ends cut the address space into pieces, and piece i, from cut i up
// to cut i + 1, belongs to one pool (or to none).
// Frees look owners up without the global lock: the cuts are published under a
// sequence count (odd while they change), and a reader that sees it change
// takes the locked path instead.
uintptr_t s_cuts[2 * mem_MaxPoolCount];
int32_t s_cutOwners[2 * mem_MaxPoolCount];
int32_t s_cutCount = 0;
std::atomic<uint32_t> s_cutsVersion{0};

inline bool RangeHolds(const memPoolRange& range, uintptr_t at)
{
    return at >= range.base && at < range.end;
}

// The owner rule itself: the smallest range that holds the address, the lower index on equal sizes.
int32_t OwnerByScan(uintptr_t at)
{
    int32_t best = -1;
    uintptr_t bestSize = 0;
    for (int32_t i = 0; i < s_rangeCount; ++i)
    {
        const memPoolRange& range = s_ranges[i];
        if (RangeHolds(range, at))
        {
            const uintptr_t size = range.end - range.base;
            if (best < 0 || size < bestSize)
            {
                best = range.index;
                bestSize = size;
            }
        }
    }
    return best;
}

void RebuildCuts()
{
    uintptr_t cuts[2 * mem_MaxPoolCount];
    int32_t count = 0;
    for (int32_t i = 0; i < s_rangeCount; ++i)
    {
        if (s_ranges[i].end <= s_ranges[i].base)
            continue;  // holds no address
        cuts[count++] = s_ranges[i].base;
        cuts[count++] = s_ranges[i].end;
    }
    // Sorted, without repeats (insertion sort: at most 128 values, and only when pools change).
    for (int32_t i = 1; i < count; ++i)
    {
        const uintptr_t value = cuts[i];
        int32_t at = i;
        while (at > 0 && cuts[at - 1] > value)
        {
            cuts[at] = cuts[at - 1];
            --at;
        }
        cuts[at] = value;
    }
    int32_t unique = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (unique == 0 || cuts[unique - 1] != cuts[i])
            cuts[unique++] = cuts[i];
    }
    // Release stores: a reader that sees any new value also sees the odd count before it.
    s_cutsVersion.fetch_add(1, std::memory_order_relaxed);
    // A piece lies wholly inside or wholly outside each range, so its first address decides.
    for (int32_t i = 0; i < unique; ++i)
    {
        __atomic_store_n(&s_cuts[i], cuts[i], __ATOMIC_RELEASE);
        __atomic_store_n(&s_cutOwners[i], OwnerByScan(cuts[i]), __ATOMIC_RELEASE);
    }
    __atomic_store_n(&s_cutCount, unique, __ATOMIC_RELEASE);
    s_cutsVersion.fetch_add(1, std::memory_order_release);
}

inline int32_t FindPoolInCuts(uintptr_t at)
{
    // The first cut above the address; the piece before it holds the address.
    int32_t low = 0;
    int32_t high = __atomic_load_n(&s_cutCount, __ATOMIC_ACQUIRE);
    while (low < high)
    {
        const int32_t middle = (low + high) >> 1;
        if (__atomic_load_n(&s_cuts[middle], __ATOMIC_ACQUIRE) <= at)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? -1 : __atomic_load_n(&s_cutOwners[low - 1], __ATOMIC_ACQUIRE);
}

int32_t FindPoolLocked(const void* address)
{
    return FindPoolInCuts(reinterpret_cast<uintptr_t>(address));
}

// The owner without the lock; false when the pools changed meanwhile.
inline bool FindPoolUnlocked(const void* address, int32_t* owner)
{
    const uint32_t version = s_cutsVersion.load(std::memory_order_acquire);
    if (version & 1)
        return false;
    // Acquire loads of the cuts keep this read after them.
    *owner = FindPoolInCuts(reinterpret_cast<uintptr_t>(address));
    return s_cutsVersion.load(std::memory_order_relaxed) == version;
}

void AddRange(int32_t index)
{
    const memPoolRecord& record = s_pools[index];
    memPoolRange range = {reinterpret_cast<uintptr_t>(record.base), reinterpret_cast<uintptr_t>(record.base) + record.size,
                          index};
    int32_t at = s_rangeCount;
    while (at > 0 && s_ranges[at - 1].index > index)
    {
        s_ranges[at] = s_ranges[at - 1];
        --at;
    }
    s_ranges[at] = range;
    ++s_rangeCount;
    RebuildCuts();
    // Memory a new pool takes over is no longer that of a pool destroyed before.
    for (memGonePool& gone : s_gone)
        if (gone.base < range.end && range.base < gone.end)
            gone.base = gone.end = 0;
}

void RemoveRange(int32_t index)
{
    for (int32_t i = 0; i < s_rangeCount; ++i)
    {
        if (s_ranges[i].index == index)
        {
            memmove(&s_ranges[i], &s_ranges[i + 1], sizeof(memPoolRange) * size_t(s_rangeCount - i - 1));
            --s_rangeCount;
            RebuildCuts();
            return;
        }
    }
}

// Makes a record in the first free slot; -1 (after the error) when the table is full.
int32_t CreateRecord(const memPoolRecord& model)
{
    mem_Lock();
    int32_t index = -1;
    for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
    {
        if (!s_pools[i].inUse)
        {
            index = i;
            break;
        }
    }
    if (index >= 0)
    {
        memPoolRecord& record = s_pools[index];
        record = model;
        record.inUse = true;
        record.flags = 0;
        if (record.parent == -1)
            record.parent = index;
        AddRange(index);
        RefreshCacheableLocked();
    }
    mem_Unlock();
    if (index < 0)
        crLog_Error("Unable to create more than " MEM_MAXPOOLCOUNTSTRING " pools.");
    return index;
}

memPoolRecord MakeModel(const char* name, void* base, size_t size, int32_t kind, int32_t parent)
{
    memPoolRecord model;
    memset(&model, 0, sizeof(model));
    model.kind = kind;
    model.base = static_cast<char*>(base);
    model.size = size;
    model.parent = parent;
    crCStr_Copy(model.name, name != nullptr ? name : "", sizeof(model.name));
    return model;
}

// ---------------------------------------------------------------------------
// Allocation by kind (under the lock)

void* AllocateByKind(memPoolRecord& record, size_t size, size_t alignment, char* message)
{
    switch (record.kind)
    {
    case memPoolKind_System:
        // Global memory: no pool's range holds a system block (its range of 2 GiB from address 0
        // covers none of a 64-bit heap), so frees and reallocations find it as unowned global memory.
        return GlobalAllocate(size, alignment);
    case memPoolKind_Space:
    {
        memSpace* space = static_cast<memSpace*>(record.state);
        // Blocks held in thread caches count as free: the space fails only once they are back.
        for (bool flushed = false;; flushed = true)
        {
            void* block = alignment > 16 ? memSpace_AllocateAligned(space, size, alignment) : memSpace_Allocate(space, size);
            if (block != nullptr || flushed || !memCache_FlushAllLocked(int32_t(&record - s_pools)))
                return block;
        }
    }
    case memPoolKind_Block:
        return memBlockAllocator_Allocate(static_cast<memBlockAllocator*>(record.state), record.base, size, alignment);
    case memPoolKind_ExternalHeap:
        return memHeap_Allocate(static_cast<memHeap*>(record.state), size, alignment);
    case memPoolKind_Callbacks:
        return record.allocate(size, alignment, record.state, record.userValue);
    default:
        SetMessage(message, "There is no support for the specified allocation type.");
        return nullptr;
    }
}

void FreeByKind(int32_t index, void* address)
{
    memPoolRecord& record = s_pools[index];
    switch (record.kind)
    {
    case memPoolKind_System:
        GlobalFree(address);
        break;
    case memPoolKind_Space:
        memSpace_Free(static_cast<memSpace*>(record.state), address);
        break;
    case memPoolKind_Block:
        memBlockAllocator_Free(static_cast<memBlockAllocator*>(record.state), record.base, address);
        break;
    case memPoolKind_ExternalHeap:
        memHeap_Free(static_cast<memHeap*>(record.state), address);
        break;
    case memPoolKind_Callbacks:
        record.free(address, record.state, record.userValue);
        break;
    default:
        mem_Report(memReport_FatalError, 0,
                   "There is no support for freeing an allocation of the specified allocation type.");
        break;
    }
}

// Bytes of a live block that a move must keep (at most up to the end of its pool).
size_t BlockUsableSize(int32_t owner, const void* address)
{
    if (owner < 0)
        return GlobalUsableSize(address);
    const memPoolRecord& record = s_pools[owner];
    const size_t toEnd = size_t(record.base + record.size - static_cast<const char*>(address));
    size_t usable = toEnd;
    switch (record.kind)
    {
    case memPoolKind_System:
        usable = GlobalUsableSize(address);
        break;
    case memPoolKind_Space:
        usable = memSpace_GetUsableSize(address);
        break;
    case memPoolKind_Block:
        usable = static_cast<const memBlockAllocator*>(record.state)->blockSize;
        break;
    default:
        break;
    }
    return usable < toEnd ? usable : toEnd;
}

void* AllocateInPool(int32_t index, int32_t fallback, size_t size, size_t alignment, char* message)
{
    memPoolRecord& record = s_pools[index];
    if (record.flags != 0)
    {
        if (record.flags & memPoolFlag_Locked)
        {
            SetMessage(message, "You cannot allocate into a memory pool while it is locked. This is probably due to a run "
                                "time allocation. If that's the case you will need to consider using a sub pool.\n");
        }
        else if (record.flags & memPoolFlag_Overflowed)
        {
            void* block = index != fallback ? AllocateInPool(fallback, fallback, size, alignment, message)
                                            : GlobalAllocate(size, alignment);
            if (block != nullptr)
            {
                if (record.allocationHook != nullptr)
                    record.allocationHook(block, size, record.hookPointer, record.hookValue);
                return block;
            }
        }
    }

    void* block = AllocateByKind(record, size, alignment, message);
    if (block != nullptr)
    {
        if (record.allocationHook != nullptr)
            record.allocationHook(block, size, record.hookPointer, record.hookValue);
        return block;
    }

    if (record.flags & memPoolFlag_NoFallback)
    {
        SetMessage(message,
                   "Allocation failed on pool %s, when allocating %zu bytes, cannot fallback, pool is full.  Allocation "
                   "is NULL.\n",
                   record.name, size);
        record.flags |= memPoolFlag_Overflowed;
        return nullptr;
    }
    if (index == fallback)
    {
        SetMessage(message,
                   "You have exceeded the size of memory pool %s when allocating %zu bytes. Allocating from global "
                   "memory.\n",
                   record.name, size);
        // The alignment is kept: an aligned request must not get an unaligned block.
        block = GlobalAllocate(size, alignment);
        record.flags |= memPoolFlag_Overflowed;
        return block;
    }
    SetMessage(message,
               "You have exceeded the size of memory pool %s when allocating %zu bytes. Allocating from pool 0.\n",
               record.name, size);
    block = AllocateInPool(fallback, fallback, size, alignment, message);
    record.flags |= memPoolFlag_Overflowed;
    return block;
}

// A block of owner (a pool, or -1 for memory outside the pools) moved into a
// new block; the old one is freed in its owner. Null when the new block failed.
void* MoveBlock(void* address, size_t size, int32_t owner, void* block)
{
    if (block == nullptr)
        return nullptr;
    const size_t keep = BlockUsableSize(owner, address);
    memcpy(block, address, keep < size ? keep : size);
    if (owner >= 0)
        FreeByKind(owner, address);
    else
        GlobalFree(address);
    return block;
}

void* ReallocateInGlobal(void* address, size_t size, int32_t owner)
{
    if (owner < 0)
        return GlobalReallocate(address, size);
    return MoveBlock(address, size, owner, GlobalAllocate(size, 0));
}

void* ReallocateInPool(int32_t index, int32_t fallback, void* address, size_t size, size_t alignment, char* message,
                       int32_t owner)
{
    memPoolRecord& record = s_pools[index];
    void* block = nullptr;
    if (record.flags != 0)
    {
        if (record.flags & memPoolFlag_Locked)
        {
            SetMessage(message, "You cannot reallocate into a memory pool while it is locked. This is probably due to a "
                                "run time allocation. If that's the case you will need to consider using a sub pool.\n");
        }
        else if (record.flags & memPoolFlag_Overflowed)
        {
            if (index != fallback)
                block = ReallocateInPool(fallback, fallback, address, size, alignment, message, owner);
            else if (alignment != 0)
                SetMessage(message, "Aligned realloc is not supported\n");
            else
                block = ReallocateInGlobal(address, size, owner);
        }
    }

    if (block == nullptr)
    {
        if (record.kind != memPoolKind_Space)
        {
            SetMessage(message, "There is no support for reallocing within the specified pool type.");
        }
        else if (alignment != 0)
        {
            SetMessage(message, "Aligned realloc is not supported\n");
        }
        else
        {
            memSpace* space = static_cast<memSpace*>(record.state);
            for (bool flushed = false;; flushed = true)
            {
                block = owner == index ? memSpace_Reallocate(space, address, size)
                                       : MoveBlock(address, size, owner, memSpace_Allocate(space, size));
                if (block != nullptr || flushed || !memCache_FlushAllLocked(index))
                    break;
            }
        }
    }

    if (block != nullptr)
    {
        if (record.allocationHook != nullptr)
        {
            if (record.freeHook != nullptr)
                record.freeHook(address, record.hookPointer, record.hookValue);
            record.allocationHook(block, size, record.hookPointer, record.hookValue);
        }
        return block;
    }

    record.flags |= memPoolFlag_Overflowed;
    if (record.flags & memPoolFlag_NoFallback)
        return nullptr;
    if (index == fallback)
        return alignment != 0 ? nullptr : ReallocateInGlobal(address, size, owner);
    return ReallocateInPool(fallback, fallback, address, size, alignment, message, owner);
}

// A pool that the common paths serve directly: an allocator space, neither
// locked nor overflowed, without hooks, while no trace runs. Anything else
// takes the general paths, which follow every rule of the table.
inline bool IsPlainSpace(const memPoolRecord& record)
{
    return record.inUse && (record.flags & (memPoolFlag_Locked | memPoolFlag_Overflowed)) == 0 &&
           record.kind == memPoolKind_Space && record.allocationHook == nullptr && record.freeHook == nullptr &&
           !g_memTraceOn;
}

// A pool whose freed small blocks the thread caches may hold: a plain space.
void RefreshCacheableLocked()
{
    for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
    {
        const bool cacheable = IsPlainSpace(s_pools[i]);
        if (memCache_SetCacheable(i, cacheable) && !cacheable)
            memCache_FlushAllLocked(i);
    }
}

inline bool TraceApplies(int32_t index)
{
    return g_memTraceOn && (g_memTraceFilter == -1 || g_memTraceFilter == index);
}

void FreeInPoolLocked(int32_t index, void* address)
{
    memPoolRecord& record = s_pools[index];
    mem_TrackRemove(address);
    if (TraceApplies(index))
        mem_RecordTraceLocked(memTraceEvent_Free, address, index, 0);
    if (record.flags & memPoolFlag_Locked)
        mem_Report(memReport_Error, 0, "You cannot free from a memory pool while it is locked.");
    FreeByKind(index, address);
    if (record.freeHook != nullptr)
        record.freeHook(address, record.hookPointer, record.hookValue);
}

void FreeUnownedLocked(void* address)
{
#if !TW_POOLS_USE_MALLOC
    ++s_unownedFreeCounter;
    if (crLog_ShouldReportRepeat(crLog_LevelWarning, s_unownedFreeCounter))
        mem_Report(memReport_Warning, s_unownedFreeCounter,
                   "Cannot find correct pool for freeing an allocation. Attempting free from global memory.\n");
#endif
    GlobalFree(address);
}

void* RoutedAllocate(size_t size, size_t alignment)
{
    if (alignment > 16)
    {
        void* block = nullptr;
        return posix_memalign(&block, alignment, size != 0 ? size : 1) == 0 ? block : nullptr;
    }
    return malloc(size != 0 ? size : 1);
}

// A build that routes the pools to malloc keeps the pools themselves when "TW_REAL_POOLS" is set:
// a sanitizer run with a release run's heap (the pools' thread caches are poisoned for it).
bool RealPoolsAsked()
{
    static const bool s_asked = TW_POOLS_USE_MALLOC && std::getenv("TW_REAL_POOLS") != nullptr;
    return s_asked;
}

inline bool IsRouted()
{
    return TW_POOLS_USE_MALLOC && s_routeToMalloc && !RealPoolsAsked() && !mem_IsBuildingRoot();
}

void ReportInvalidPool(const char* function, int32_t index)
{
    crLog_Fatal("%s - pool %d is not in use\n", function, index);
}

// Statistics of one pool under the lock.
size_t TotalCommitLocked(const memPoolRecord& record, bool* supported)
{
    *supported = true;
    switch (record.kind)
    {
    case memPoolKind_Space:
    {
        memCache_FlushAllLocked(int32_t(&record - s_pools));
        memSpaceInfo info;
        memSpace_GetInfo(static_cast<memSpace*>(record.state), &info);
        return info.inUse;
    }
    case memPoolKind_Block:
        return memBlockAllocator_GetUsedBytes(static_cast<const memBlockAllocator*>(record.state));
    case memPoolKind_ExternalHeap:
        return memHeap_GetUsedBytes(static_cast<const memHeap*>(record.state));
    case memPoolKind_Callbacks:
        if (record.commit != nullptr)
            return record.commit(record.state, record.userValue);
        break;
    default:
        break;
    }
    *supported = false;
    return 0;
}

size_t LargestFreeBlockLocked(const memPoolRecord& record)
{
    if (record.kind != memPoolKind_Space)
        return 0;
    memCache_FlushAllLocked(int32_t(&record - s_pools));
    memSpace* space = static_cast<memSpace*>(record.state);
    memSpaceInfo info;
    memSpace_GetInfo(space, &info);
    size_t high = record.size > info.inUse ? record.size - info.inUse : 0;
    size_t low = 0;
    size_t best = 0;
    size_t attempt = high;
    while (attempt != best)
    {
        if (void* block = memSpace_Allocate(space, attempt))
        {
            memSpace_Free(space, block);
            low = attempt;
            if (attempt > best)
                best = attempt;
            attempt = attempt + (high - attempt) / 2;
        }
        else
        {
            if (attempt < high)
                high = attempt;
            attempt = low + (attempt - low) / 2;
        }
    }
    return best;
}
}  // namespace

// ---------------------------------------------------------------------------
// The lock

void mem_Lock()
{
    syMutex_Lock(&s_lock);
    t_holdsLock = true;
}

void mem_Unlock()
{
    t_holdsLock = false;
    syMutex_Unlock(&s_lock);
    if (__builtin_expect(t_memPendingReports != 0, 0))
        mem_FlushReports();
}

bool mem_HoldsLock()
{
    return t_holdsLock;
}

// ---------------------------------------------------------------------------
// Start and end

void mem_InitCore()
{
    mem_Lock();
    for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
    {
        if (s_pools[i].inUse)
            RemoveRange(i);
        memset(&s_pools[i], 0, sizeof(s_pools[i]));
        memCache_SetCacheable(i, false);
    }
    memCache_DiscardAllLocked();
    mem_Unlock();
    mem_SetTraceFileName("memorytrace.txt");
}

void mem_InitTls()
{
    // The pool stacks are thread_local records, zero-filled by the system for each thread.
}

void mem_FreeTls()
{
}

void mem_CloseCore()
{
    // The lock stays usable: libraries' exit code and late threads may still free.
}

void mem_SetRouteToMalloc(bool on)
{
    s_routeToMalloc = TW_POOLS_USE_MALLOC && on;
}

bool mem_GetRouteToMalloc()
{
    return TW_POOLS_USE_MALLOC && s_routeToMalloc && !RealPoolsAsked();
}

// ---------------------------------------------------------------------------
// The pool stack

memThreadPoolStack* mem_GetThreadPoolStack()
{
    memThreadPoolStack* stack = &t_poolStack;
    if (stack->count == 0)
    {
        stack->pools[0] = 0;
        stack->count = 1;
    }
    return stack;
}

void mem_PushPool(int32_t index)
{
    memThreadPoolStack* stack = mem_GetThreadPoolStack();
    if (stack->count >= mem_PoolStackSize)
    {
        crLog_Fatal("mem_PushPool - the pool stack of this thread is full (%d entries)\n", mem_PoolStackSize);
        return;
    }
    stack->pools[stack->count++] = index;
}

void mem_PopPool()
{
    memThreadPoolStack* stack = mem_GetThreadPoolStack();
    if (stack->count <= 1)
    {
        crLog_Fatal("mem_PopPool - pop without a matching push\n");
        return;
    }
    --stack->count;
}

int32_t mem_GetCurrentPool()
{
    const int32_t count = t_poolStack.count;
    return count > 0 ? t_poolStack.pools[count - 1] : 0;
}

// ---------------------------------------------------------------------------
// Allocation on the current pool

void* mem_Allocate(size_t size)
{
    const int32_t count = t_poolStack.count;
    return mem_AllocateFromPool(count > 0 ? t_poolStack.pools[count - 1] : 0, size, 0);
}

void* mem_AllocateAligned(size_t size, size_t alignment)
{
    return mem_AllocateFromPool(mem_GetCurrentPool(), size, alignment);
}

void* mem_AllocateZeroed(size_t size)
{
    void* block = mem_AllocateFromPool(mem_GetCurrentPool(), size, 0);
    if (block != nullptr)
        memset(block, 0, size);
    return block;
}

void* mem_Reallocate(void* address, size_t size)
{
    if (address == nullptr)
        return mem_Allocate(size);
    mem_Lock();
    const int32_t owner = FindPoolLocked(address);
    if (owner >= 0)
    {
        mem_Unlock();
        return mem_ReallocateFromPool(owner, address, size, 0);
    }
#if !TW_POOLS_USE_MALLOC
    ++s_unownedFreeCounter;
    if (crLog_ShouldReportRepeat(crLog_LevelWarning, s_unownedFreeCounter))
        mem_Report(memReport_Warning, s_unownedFreeCounter,
                   "Cannot find correct pool for reallocating an allocation. Attempting realloc from global memory.\n");
#endif
    void* block = GlobalReallocate(address, size);
    mem_Unlock();
    return block;
}

namespace
{
void FreeOwnedLocked(int32_t owner, void* address)
{
    // A tracked address without a live block may be one freed before and now
    // held in a thread cache (its space still sees it used): the caches give
    // their blocks back first, so that the space reports the second free.
    const uint32_t* word = mem_TrackingWord(address);
    if (owner >= 0 && word != nullptr && __atomic_load_n(word, __ATOMIC_RELAXED) == 0)
        memCache_FlushAllLocked(owner);
    if (owner >= 0 && IsPlainSpace(s_pools[owner]))
    {
        mem_TrackRemove(address);
        memSpace_Free(static_cast<memSpace*>(s_pools[owner].state), address);
    }
    else if (owner >= 0)
    {
        FreeInPoolLocked(owner, address);
    }
    else
    {
        FreeUnownedLocked(address);
    }
}
}  // namespace

void mem_Free(void* address)
{
    if (address == nullptr)
        return;
    // A live small block of a plain space goes to this thread's cache. The
    // tracking is checked first (a block freed twice is no longer tracked and
    // takes the general path, which reports it) and cleared before the block is
    // filed: once filed, a flush may hand it to another thread at once. The
    // block is filed by the size it was asked for, which its space's block
    // size never falls short of; the block itself is not read.
    int32_t owner = -1;
    // The cache links the block through its first word: its line is fetched
    // while the pool and the tracking are looked up.
    __builtin_prefetch(address, 1);
    if (FindPoolUnlocked(address, &owner) && owner >= 0 && memCache_IsCacheable(owner))
    {
        const size_t tracked = mem_TrackedSmallSize(address, owner);
        const size_t blockSize = tracked < memCache_MaxBlock ? memCache_BlockOfRequest(tracked) : SIZE_MAX;
        if (blockSize <= memCache_MaxBlock)
        {
            mem_TrackRemove(address);
            if (memCache_TryFile(owner, address, blockSize))
                return;
            mem_Lock();
            owner = FindPoolLocked(address);
            if (owner < 0 || !memCache_FileLocked(owner, address, blockSize))
                FreeOwnedLocked(owner, address);
            mem_Unlock();
            return;
        }
    }
    mem_Lock();
    FreeOwnedLocked(FindPoolLocked(address), address);
    mem_Unlock();
}

// ---------------------------------------------------------------------------
// Locked operations

namespace
{
// The general allocation path: entered with the lock held, releases it.
__attribute__((noinline)) void* AllocateFromPoolLocked(int32_t index, size_t size, size_t alignment)
{
    char message[kMessageSize];
    message[0] = '\0';
    if (!IsValidIndex(index))
    {
        if (mem_IsBuildingRoot())
        {
            // Before pool 0 exists, the root set-up's own allocations come from global memory.
            void* block = GlobalAllocate(size, alignment);
            mem_Unlock();
            return block;
        }
        mem_Unlock();
        ReportInvalidPool("mem_AllocateFromPool", index);
        return nullptr;
    }
    void* block = AllocateInPool(index, s_pools[index].parent, size, alignment, message);
    if (block != nullptr)
    {
        mem_TrackAdd(block, index, size);
        if (TraceApplies(index))
            mem_RecordTraceLocked(memTraceEvent_Alloc, block, index, size);
    }
    if (message[0] != '\0')
        RefreshCacheableLocked();  // a pool may have overflowed
    mem_Unlock();

    if (message[0] != '\0')
    {
        crLog_Warning("%s", message);
        mem_LogAllPoolUsage();
        mem_FlushTraceAfterWarning();
    }
    return block;
}
}  // namespace

void* mem_AllocateFromPool(int32_t index, size_t size, size_t alignment)
{
    EnsureRoot();
    if (IsRouted())
        return RoutedAllocate(size, alignment);

    if (alignment <= 16 && size <= memCache_MaxBlock && uint32_t(index) < uint32_t(mem_MaxPoolCount))
    {
        const size_t blockSize = memCache_BlockOfRequest(size);
        if (blockSize <= memCache_MaxBlock)
        {
            if (void* block = memCache_TryTake(index, blockSize))
            {
                if (mem_TrackAddSmall(block, index, size))
                    return block;
                mem_Lock();
                mem_TrackAdd(block, index, size);
                mem_Unlock();
                return block;
            }
        }
    }

    mem_Lock();
    if (uint32_t(index) < uint32_t(mem_MaxPoolCount) && alignment <= 16 && IsPlainSpace(s_pools[index]))
    {
        // A failure here changes nothing the pool shows; the general path retries and falls back.
        if (void* block = memSpace_Allocate(static_cast<memSpace*>(s_pools[index].state), size))
        {
            mem_TrackAdd(block, index, size);
            mem_Unlock();
            return block;
        }
    }
    return AllocateFromPoolLocked(index, size, alignment);
}

void* mem_ReallocateFromPool(int32_t index, void* address, size_t size, size_t alignment)
{
    if (address == nullptr)
        return mem_AllocateFromPool(index, size, alignment);
    if (IsRouted() && alignment == 0)
    {
        // Routed to malloc: a block of none of the pools stays with malloc.
        mem_Lock();
        const bool unowned = FindPoolLocked(address) < 0;
        mem_Unlock();
        if (unowned)
            return GlobalReallocate(address, size);
    }

    char message[kMessageSize];
    message[0] = '\0';
    int32_t occurrence = 0;
    void* block = nullptr;
    mem_Lock();
    if (!IsValidIndex(index))
    {
        mem_Unlock();
        ReportInvalidPool("mem_ReallocateFromPool", index);
        return nullptr;
    }
    if (alignment != 0)
    {
        // No pool kind reallocates aligned: refused before any pool is tried.
        // No pool is marked overflowed either, since that would send every later
        // allocation of the pool to its fallback (for pool 0, global memory) first.
        SetMessage(message, "Aligned realloc is not supported\n");
    }
    else
    {
        block = ReallocateInPool(index, s_pools[index].parent, address, size, 0, message, FindPoolLocked(address));
        if (block != nullptr)
        {
            // The old block leaves the tracking and the trace only now: when the
            // reallocation fails it is still live where it was.
            mem_TrackRemove(address);
            if (TraceApplies(index))
                mem_RecordTraceLocked(memTraceEvent_Free, address, index, 0);
            mem_TrackAdd(block, index, size);
            if (TraceApplies(index))
                mem_RecordTraceLocked(memTraceEvent_Alloc, block, index, size);
        }
    }
    if (message[0] != '\0')
    {
        occurrence = ++s_reallocWarningCounter;
        RefreshCacheableLocked();  // a pool may have overflowed
    }
    mem_Unlock();

    if (message[0] != '\0')
    {
        if (crLog_ShouldReportRepeat(crLog_LevelWarning, occurrence))
            crLog_WarningRepeated(occurrence, "%s", message);
        mem_LogAllPoolUsage();
        mem_FlushTraceAfterWarning();
    }
    return block;
}

void mem_FreeToPool(int32_t index, void* address)
{
    mem_Lock();
    if (!IsValidIndex(index))
    {
        mem_Unlock();
        ReportInvalidPool("mem_FreeToPool", index);
        return;
    }
    // A block handed out by malloc while pools were routed there lies in no pool's range.
    if (TW_POOLS_USE_MALLOC && FindPoolLocked(address) < 0)
        FreeUnownedLocked(address);
    else
        FreeInPoolLocked(index, address);
    mem_Unlock();
}

// ---------------------------------------------------------------------------
// Creation and destruction

int32_t mem_CreatePool(const char* name, void* base, size_t size, int32_t kind, int32_t parent)
{
    return CreateRecord(MakeModel(name, base, size, kind, parent));
}

int32_t mem_CreateDlmallocPool(const char* name, void* base, size_t size, int32_t parent)
{
    size &= ~size_t(3);
    memSpace* space = memSpace_Create(base, size);
    if (space == nullptr)
    {
        crLog_Error("mem_CreateDlmallocPool - %zu bytes at %p are too little for pool %s\n", size, base,
                    name != nullptr ? name : "");
        return -1;
    }
    memPoolRecord model = MakeModel(name, base, size, memPoolKind_Space, parent);
    model.state = space;
    return CreateRecord(model);
}

int32_t mem_CreateBlockPool(const char* name, void* base, size_t size, memBlockAllocator* allocator, int32_t parent)
{
    memPoolRecord model = MakeModel(name, base, size, memPoolKind_Block, parent);
    model.state = allocator;
    return CreateRecord(model);
}

int32_t mem_CreateExternalHeapPool(const char* name, void* base, size_t size, int32_t parent)
{
    memHeap* heap = static_cast<memHeap*>(mem_Allocate(sizeof(memHeap)));
    if (heap == nullptr)
        return -1;
    if (!memHeap_HasNodePool())
        memHeap_CreateNodePool(memHeap_DefaultNodeCount);
    memPoolRecord model = MakeModel(name, base, size, memPoolKind_ExternalHeap, parent);
    const int32_t index = CreateRecord(model);
    if (index < 0)
    {
        mem_Free(heap);
        return -1;
    }
    mem_Lock();
    memHeap_Initialise(heap, base, size, 1024, s_pools[index].name);
    s_pools[index].state = heap;
    mem_Unlock();
    return index;
}

int32_t mem_CreateCallbackPool(const char* name, void* base, size_t size, memPoolAllocateCallback allocate,
                               memPoolFreeCallback free, memPoolCommitCallback commit, void* user, uint32_t userValue,
                               int32_t parent)
{
    memPoolRecord model = MakeModel(name, base, size, memPoolKind_Callbacks, parent);
    model.allocate = allocate;
    model.free = free;
    model.commit = commit;
    model.state = user;
    model.userValue = userValue;
    return CreateRecord(model);
}

int32_t mem_CreateCallbackPool(const char* name, void* base, size_t size, memPoolAllocateCallback allocate,
                               memPoolFreeCallback free, void* user, uint32_t userValue, int32_t parent)
{
    return mem_CreateCallbackPool(name, base, size, allocate, free, nullptr, user, userValue, parent);
}

int32_t mem_CreateSystemPool(const char* name, int32_t parent)
{
    return mem_CreatePool(name, nullptr, 0x80000000u, memPoolKind_System, parent);
}

void mem_DestroyPool(int32_t index)
{
    if (index == 0)
    {
        crLog_Fatal("Don't destroy pool0\n");
        return;
    }
    mem_Lock();
    if (IsValidIndex(index))
    {
        if (memCache_SetCacheable(index, false))
            memCache_FlushAllLocked(index);
        RemoveRange(index);
        memGonePool& gone = s_gone[s_goneNext];
        gone.base = reinterpret_cast<uintptr_t>(s_pools[index].base);
        gone.end = gone.base + s_pools[index].size;
        memcpy(gone.name, s_pools[index].name, sizeof(gone.name));
        s_goneNext = (s_goneNext + 1) % kGonePoolCount;
        memset(&s_pools[index], 0, sizeof(s_pools[index]));
    }
    mem_Unlock();
}

bool mem_FindDestroyedPoolOfAddress(const void* address, char* name, size_t nameSize)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool found = false;
    // Also asked from a pool's free callback, which runs under the lock.
    const bool lock = !mem_HoldsLock();
    if (lock)
        mem_Lock();
    for (int32_t i = 1; i <= kGonePoolCount && !found; ++i)
    {
        const memGonePool& gone = s_gone[(s_goneNext - i + kGonePoolCount) % kGonePoolCount];
        if (at >= gone.base && at < gone.end)
        {
            found = true;
            if (name != nullptr && nameSize > 0)
                crCStr_Copy(name, gone.name, nameSize);
        }
    }
    if (lock)
        mem_Unlock();
    return found;
}

void mem_ShutdownExternalHeapPool(int32_t index)
{
    // Under the lock: the heap's records go back to the node pool that every external heap shares.
    mem_Lock();
    if (!IsValidIndex(index) || s_pools[index].kind != memPoolKind_ExternalHeap || s_pools[index].state == nullptr)
    {
        mem_Unlock();
        return;
    }
    memHeap* heap = static_cast<memHeap*>(s_pools[index].state);
    memHeap_Shutdown(heap);
    s_pools[index].state = nullptr;
    mem_Unlock();
    mem_Free(heap);
}

// ---------------------------------------------------------------------------
// Queries and flags

int32_t mem_GetPoolType(int32_t index)
{
    return IsValidIndex(index) ? s_pools[index].kind : -1;
}

void* mem_GetPoolBase(int32_t index)
{
    return IsValidIndex(index) ? s_pools[index].base : nullptr;
}

size_t mem_GetPoolSize(int32_t index)
{
    return IsValidIndex(index) ? s_pools[index].size : 0;
}

int32_t mem_GetPoolParent(int32_t index)
{
    return IsValidIndex(index) ? s_pools[index].parent : -1;
}

const char* mem_GetPoolName(int32_t index)
{
    return IsValidIndex(index) ? s_pools[index].name : nullptr;
}

bool mem_IsPoolInUse(int32_t index)
{
    return IsValidIndex(index);
}

bool mem_HasPoolOverflowed(int32_t index)
{
    return IsValidIndex(index) && (s_pools[index].flags & memPoolFlag_Overflowed) != 0;
}

size_t mem_GetExternalAllocationSize(void* address)
{
    mem_Lock();
    const int32_t owner = FindPoolLocked(address);
    size_t size = 0;
    if (owner >= 0 && s_pools[owner].kind == memPoolKind_ExternalHeap && s_pools[owner].state != nullptr)
        size = memHeap_GetSizeOfAllocation(static_cast<const memHeap*>(s_pools[owner].state), address);
    mem_Unlock();
    return size;
}

// The flag setters take the lock: allocations set the overflowed bit of the same byte under it.
void mem_SetPoolLocked(int32_t index, bool locked)
{
    mem_Lock();
    if (IsValidIndex(index))
    {
        if (locked)
            s_pools[index].flags |= memPoolFlag_Locked;
        else
            s_pools[index].flags &= uint8_t(~memPoolFlag_Locked);
        RefreshCacheableLocked();
    }
    mem_Unlock();
}

bool mem_IsPoolLocked(int32_t index)
{
    return IsValidIndex(index) && (s_pools[index].flags & memPoolFlag_Locked) != 0;
}

void mem_SetPoolFallbackAllowed(int32_t index, bool allowed)
{
    mem_Lock();
    if (IsValidIndex(index))
    {
        if (allowed)
            s_pools[index].flags &= uint8_t(~memPoolFlag_NoFallback);
        else
            s_pools[index].flags |= memPoolFlag_NoFallback;
    }
    mem_Unlock();
}

bool mem_IsPoolFallbackAllowed(int32_t index)
{
    return !IsValidIndex(index) || (s_pools[index].flags & memPoolFlag_NoFallback) == 0;
}

void mem_SetPoolHooks(int32_t index, memPoolAllocationHook allocationHook, memPoolFreeHook freeHook, void* hookPointer,
                      uint32_t hookValue)
{
    mem_Lock();
    if (IsValidIndex(index))
    {
        memPoolRecord& record = s_pools[index];
        record.allocationHook = allocationHook;
        record.freeHook = freeHook;
        record.hookPointer = hookPointer;
        record.hookValue = hookValue;
        RefreshCacheableLocked();
    }
    mem_Unlock();
}

int32_t mem_FindPoolOfAddress(const void* address)
{
    mem_Lock();
    const int32_t index = FindPoolLocked(address);
    mem_Unlock();
    return index;
}

// ---------------------------------------------------------------------------
// Statistics and checks

size_t mem_GetTotalCommit(int32_t index)
{
    mem_Lock();
    if (!IsValidIndex(index))
    {
        mem_Unlock();
        return 0;
    }
    bool supported = false;
    const size_t total = TotalCommitLocked(s_pools[index], &supported);
    mem_Unlock();
    if (!supported)
        crLog_Info("Total commit not supported for this pool type.\n");
    return total;
}

size_t mem_GetLargestFreeBlock(int32_t index)
{
    mem_Lock();
    const size_t largest = IsValidIndex(index) ? LargestFreeBlockLocked(s_pools[index]) : 0;
    mem_Unlock();
    return largest;
}

size_t mem_GetFragmentation(int32_t index)
{
    if (!IsValidIndex(index) || s_pools[index].kind != memPoolKind_Space)
        return 0;
    const size_t used = mem_GetTotalCommit(index);
    const size_t size = s_pools[index].size;
    if (used == size)
        return 0;
    return size - used - mem_GetLargestFreeBlock(index);
}

void mem_CheckPool(int32_t index)
{
    if (!IsValidIndex(index))
        return;
    const memPoolRecord& record = s_pools[index];
    if (record.kind == memPoolKind_Space)
    {
        mem_Lock();
        memCache_FlushAllLocked(index);
        memSpace_Check(static_cast<const memSpace*>(record.state));
        mem_Unlock();
    }
    if (record.kind == memPoolKind_Space || record.kind == memPoolKind_System)
    {
        const size_t used = mem_GetTotalCommit(index);
        if (used > record.size)
        {
            crDebug_FatalError("Pool <%s> claims to be used %zu when it is size %zu\n", record.name, used, record.size);
            return;
        }
        const size_t largest = mem_GetLargestFreeBlock(index);
        if (used != record.size && largest > record.size - used)
            crDebug_FatalError("Pool <%s> claims to be fragmented %lld when it is size %zu\n", record.name,
                               static_cast<long long>(record.size - used) - static_cast<long long>(largest), record.size);
    }
}

void mem_CheckAllPools()
{
    for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
    {
        if (IsValidIndex(i))
            mem_CheckPool(i);
    }
}

void mem_FormatPoolUsage(int32_t index, char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return;
    buffer[0] = '\0';
    if (!IsValidIndex(index))
        return;
    const memPoolRecord& record = s_pools[index];
    const size_t used = mem_GetTotalCommit(index);
    const size_t size = record.size;
    const size_t fragmented =
        record.kind == memPoolKind_Space || record.kind == memPoolKind_System ? mem_GetFragmentation(index) : 0;

    char usedText[32];
    const size_t measure = used != 0 ? used : size;
    if (measure <= 1024)
        crCStr_Format(usedText, sizeof(usedText), "   %4zu  B", used);
    else if (measure <= 1048576)
        crCStr_Format(usedText, sizeof(usedText), " %6zu KB", used / 1024);
    else
        crCStr_Format(usedText, sizeof(usedText), "%7.3f MB", double(used) / 1048576.0);

    char sizeText[32];
    if (size > 1048576)
        crCStr_Format(sizeText, sizeof(sizeText), "%7.3f MB", double(size) / 1048576.0);
    else
        crCStr_Format(sizeText, sizeof(sizeText), " %6zu KB", size / 1024);

    char fragmentedText[32];
    if (fragmented <= 1048576)
        crCStr_Format(fragmentedText, sizeof(fragmentedText), " %6zu KB", fragmented / 1024);
    else
        crCStr_Format(fragmentedText, sizeof(fragmentedText), "%7.3f MB", double(fragmented) / 1048576.0);

    char suffix[64] = "";
    if (record.flags & memPoolFlag_Overflowed)
        crCStr_Format(suffix, sizeof(suffix), " - FULL ( tracking size %zu )", memAlwaysOnTracking_GetPoolTotal(index));

    crCStr_Format(buffer, bufferSize, "Pool %24s is using %s out of %s (%s fragmented) %s\n", record.name, usedText,
                  sizeText, fragmentedText, suffix);
}

void mem_LogPoolUsage(int32_t index)
{
    char line[256];
    mem_FormatPoolUsage(index, line, sizeof(line));
    if (line[0] != '\0')
        crLog_Info("%s", line);
}

void mem_LogAllPoolUsage()
{
    for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
    {
        if (IsValidIndex(i))
            mem_LogPoolUsage(i);
    }
    crLog_Info("Finished tracing pool statistics.\n");
}

namespace
{
struct memDumpState
{
    char* text;
    size_t capacity;
    size_t length;
    size_t blocks;
    size_t walked;
    size_t freeWalked;
    size_t freeCount;
    size_t topSize;
};

void DumpBlock(const void* block, size_t size, bool used, void* user)
{
    memDumpState* state = static_cast<memDumpState*>(user);
    ++state->blocks;
    if (state->topSize != 0)
    {
        // The previous block was free but not the last one: an ordinary free block.
        state->walked += state->topSize;
        state->freeWalked += state->topSize;
        ++state->freeCount;
        state->topSize = 0;
    }
    if (!used)
    {
        // A free block stands for the space's top until another block follows it.
        state->topSize = size;
    }
    else
    {
        state->walked += size;
    }
    if (state->text != nullptr && state->length < state->capacity)
    {
        const int written = snprintf(state->text + state->length, state->capacity - state->length,
                                     "Chunk at %p ( used %i, size %zu )\n", block, used ? 2 : 0, size);
        if (written > 0)
            state->length += size_t(written);
    }
}
}  // namespace

void mem_DumpPoolContents(int32_t index)
{
    if (!IsValidIndex(index) || s_pools[index].kind != memPoolKind_Space)
    {
        crLog_Info("Content dumping not supported for this pool type.\n");
        return;
    }
    memSpace* space = static_cast<memSpace*>(s_pools[index].state);

    // Count the blocks, make room for their lines outside the lock, then walk again.
    memDumpState state = {};
    mem_Lock();
    memCache_FlushAllLocked(index);
    memSpace_Walk(space, DumpBlock, &state);
    mem_Unlock();
    state.capacity = (state.blocks + 16) * 64;
    state.text = static_cast<char*>(mem_AllocateFromPool(0, state.capacity, 0));
    const size_t capacity = state.capacity;
    char* text = state.text;
    state = {};
    state.text = text;
    state.capacity = text != nullptr ? capacity : 0;

    memSpaceInfo info;
    mem_Lock();
    memCache_FlushAllLocked(index);
    memSpace_Walk(space, DumpBlock, &state);
    memSpace_GetInfo(space, &info);
    mem_Unlock();

    constexpr size_t kTopOverhead = 16;
    if (state.blocks != 0 && text != nullptr)
    {
        // One line at a time: the lines are longer together than a log message.
        for (char* line = text; line < text + state.length;)
        {
            char* end = strchr(line, '\n');
            if (end == nullptr)
                break;
            *end = '\0';
            crLog_Info("%s\n", line);
            line = end + 1;
        }
        crLog_Info("sum: %zu\n", state.walked + state.topSize + kTopOverhead);
        crLog_Info("nfree: %zu\n", state.freeCount + 1);
        crLog_Info("m->footprint: %zu\n", info.footprint);
        crLog_Info("m->max_footprint: %zu\n", info.maxFootprint);
        crLog_Info("mfree: %zu\n", state.topSize + kTopOverhead + state.freeWalked);
        crLog_Info("m->topsize: %zu\n", state.topSize);
    }
    mem_Free(text);
}

size_t mem_FormatPoolList(char* buffer, size_t bufferSize, size_t* outLength)
{
    size_t length = 0;
    auto append = [&](const char* format, auto... arguments) {
        if (length >= bufferSize)
            return;
        const int written = snprintf(buffer + length, bufferSize - length, format, arguments...);
        if (written > 0)
            length = length + size_t(written) < bufferSize ? length + size_t(written) : bufferSize - 1;
    };
    if (buffer != nullptr && bufferSize != 0)
    {
        buffer[0] = '\0';
        append("%s", "Config=Release");
        append("%s", ",Platform=Windows");
        append("%s", "\r\n");
        for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
        {
            if (s_pools[i].inUse)
                append("POOL,%s,%" PRIXPTR ",%zX\r\n", s_pools[i].name, reinterpret_cast<uintptr_t>(s_pools[i].base),
                       s_pools[i].size);
        }
    }
    if (outLength != nullptr)
        *outLength = length;
    return length;
}

void mem_ReleaseCachedBlockLocked(int32_t pool, void* address)
{
    memSpace_Free(static_cast<memSpace*>(s_pools[pool].state), address);
}

void mem_RefreshThreadCachesLocked()
{
    RefreshCacheableLocked();
}

void* crMem_ResizeArray(void* array, size_t elementSize, size_t oldCount, size_t newCount)
{
    void* result = nullptr;
    size_t bytes = 0;
    // A size that does not fit in size_t fails like an allocation that fails.
    if (newCount != 0 && !__builtin_mul_overflow(newCount, elementSize, &bytes))
    {
        result = mem_Allocate(bytes);
        if (result != nullptr && array != nullptr)
            memcpy(result, array, (oldCount < newCount ? oldCount : newCount) * elementSize);
    }
    mem_Free(array);
    return result;
}

// ---------------------------------------------------------------------------
// The fatal path and the exception filter sit below the pools and reach them through hooks.
namespace
{
void mem_PushDefaultPool()
{
    mem_PushPool(0);
}

[[maybe_unused]] const bool s_debugHooksRegistered = [] {
    crDebug_SetMemoryHooks({mem_FlushTrace, mem_PushDefaultPool, mem_PopPool});
    return true;
}();
}  // namespace
