#pragma once
// Internals shared by the memory module's files: the global memory lock,
// reports raised while it is held, and the root-pool state.

#include <atomic>
#include <cstddef>
#include <cstdint>

// Report levels: the log's levels, plus a direct fatal error and raw output.
constexpr int32_t memReport_Fatal = 0;
constexpr int32_t memReport_Error = 1;
constexpr int32_t memReport_Warning = 2;
constexpr int32_t memReport_Info = 3;
constexpr int32_t memReport_FatalError = 4;  // crDebug_FatalError without a log line
constexpr int32_t memReport_Raw = 5;         // the text as it is to the log output

// Reports a message. While the calling thread holds the global memory lock the
// message is kept and logged when the lock is released (the log's sinks may
// allocate, and the lock is not recursive).
void mem_Report(int32_t level, int32_t occurrence, const char* format, ...) __attribute__((format(printf, 3, 4)));
void mem_FlushReports();
// Reports waiting on the calling thread (checked on every unlock without a call).
extern thread_local constinit int32_t t_memPendingReports;

void mem_Lock();
void mem_Unlock();
bool mem_HoldsLock();
// After a change that may stop pools being plain spaces (a trace starting):
// tells the thread caches, flushing what they may no longer hold. Under the lock.
void mem_RefreshThreadCachesLocked();

// 0 before the root pools, 1 while the root pools are made, 2 afterwards.
extern std::atomic<int32_t> g_memRootState;
// True on the thread that is making the root pools.
bool mem_IsBuildingRoot();

// Memory straight from the system (anonymous mappings, zero-filled, committed on use).
void* mem_MapSystemMemory(size_t size);
void mem_UnmapSystemMemory(void* address, size_t size);
// Zero-fills memory; large spans get fresh zero pages instead of being written.
void mem_ZeroFill(void* address, size_t size);
// The system's page size in bytes.
size_t mem_SystemPageSize();
// The memory trace's output file: a descriptor, or -1 when it cannot be created.
int mem_CreateTraceFile(const char* name);
// Writes all the bytes, retrying interrupted writes; stops at the first failure.
void mem_WriteTraceFile(int file, const char* text, size_t length);
void mem_CloseTraceFile(int file);
// Has end(value) called when the calling thread ends. The callers serialise their calls and
// always pass the same function. False when the system refuses.
bool mem_CallAtThreadEnd(void (*end)(void*), void* value);

// The always-on tracking's table and range, set by memAlwaysOnTracking_Initialise.
// The words are written under the global memory lock; the fields are atomic
// (relaxed) because initialisation may meet a late free on another thread.
struct memTrackingState
{
    std::atomic<uint32_t*> table;
    std::atomic<uintptr_t> start;
    std::atomic<uintptr_t> span;   // bytes tracked from start: the range, cut to the table
    std::atomic<size_t> words;     // words in the table
    std::atomic<size_t> highWater;  // one past the highest word ever written (raised under the lock)
};
extern memTrackingState g_memTracking;

// The tracking word of a block start, or null outside the tracked range.
inline uint32_t* mem_TrackingWord(const void* address)
{
    uint32_t* table = g_memTracking.table.load(std::memory_order_relaxed);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - g_memTracking.start.load(std::memory_order_relaxed);
    if (table == nullptr || offset >= g_memTracking.span.load(std::memory_order_relaxed))
        return nullptr;
    return table + (offset >> 4);
}

// memAlwaysOnTracking_Add and _Remove for the pool table's own paths.
inline void mem_TrackAdd(const void* address, int32_t pool, size_t size)
{
    uint32_t* word = mem_TrackingWord(address);
    if (word == nullptr)
        return;
    const uint32_t poolBits = uint32_t(pool) << 16;
    uint32_t* const table = g_memTracking.table.load(std::memory_order_relaxed);
    size_t end = size_t(word - table) + 1;
    if (size < 0xFFFF)
    {
        __atomic_store_n(word, poolBits | uint32_t(size), __ATOMIC_RELAXED);
    }
    else
    {
        __atomic_store_n(word, poolBits | 0xFFFF, __ATOMIC_RELAXED);
        if (end < g_memTracking.words.load(std::memory_order_relaxed))
        {
            __atomic_store_n(&word[1], size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size), __ATOMIC_RELAXED);
            ++end;
        }
    }
    if (end > g_memTracking.highWater.load(std::memory_order_relaxed))
        g_memTracking.highWater.store(end, std::memory_order_relaxed);
}

// mem_TrackAdd of a small block outside the lock (one taken back from a thread
// cache); false when the high-water mark would have to rise, which needs the lock.
inline bool mem_TrackAddSmall(const void* address, int32_t pool, size_t size)
{
    uint32_t* word = mem_TrackingWord(address);
    if (word == nullptr)
        return true;
    const size_t end = size_t(word - g_memTracking.table.load(std::memory_order_relaxed)) + 1;
    if (end > g_memTracking.highWater.load(std::memory_order_relaxed))
        return false;
    __atomic_store_n(word, (uint32_t(pool) << 16) | uint32_t(size), __ATOMIC_RELAXED);
    return true;
}

// The size the tracking holds for a live block of pool at address (below
// 0xFFFF), or SIZE_MAX when it holds none there.
inline size_t mem_TrackedSmallSize(const void* address, int32_t pool)
{
    const uint32_t* word = mem_TrackingWord(address);
    if (word == nullptr)
        return SIZE_MAX;
    const uint32_t value = __atomic_load_n(word, __ATOMIC_RELAXED);
    if (value == 0 || (value >> 16) != uint32_t(pool) || (value & 0xFFFF) == 0xFFFF)
        return SIZE_MAX;
    return value & 0xFFFF;
}

inline void mem_TrackRemove(const void* address)
{
    uint32_t* word = mem_TrackingWord(address);
    if (word == nullptr)
        return;
    uint32_t* const table = g_memTracking.table.load(std::memory_order_relaxed);
    if ((__atomic_load_n(word, __ATOMIC_RELAXED) & 0xFFFF) == 0xFFFF &&
        size_t(word - table) + 1 < g_memTracking.words.load(std::memory_order_relaxed))
        __atomic_store_n(&word[1], 0u, __ATOMIC_RELAXED);
    __atomic_store_n(word, 0u, __ATOMIC_RELAXED);
}
