#include "Memory/MEM_ThreadCache.h"

#include <atomic>
#include <thread>

#include "Memory/MEM_Internal.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
constexpr uint32_t kClassCount = uint32_t(memCache_MaxBlock / 16) + 1;  // a class per 16 bytes of block size
// Blocks a bin holds, and bytes a thread holds in all. Generous: a thread that
// churns blocks of many sizes should find its size cached most of the time,
// and a cached block is never lost to the pool (a space flushes the caches
// before it reports a failure).
constexpr uint32_t kBinCount = 16;
constexpr size_t kCacheBytes = size_t(8) << 20;

// Blocks of one size, all of one pool, linked through their first word.
struct memCacheBin
{
    void* head;
    uint32_t count;
    int32_t pool;
};

struct memThreadCache
{
    // Set by the owning thread around each use. A flush from another thread
    // (under the global memory lock, so the owner never waits for it) claims the
    // cache and waits for busy to clear; an owner that finds its cache claimed
    // leaves it and takes the locked path. Without a process barrier both sides
    // take busy by exchange instead, and claimed stays clear.
    std::atomic<uint32_t> busy;
    std::atomic<uint32_t> claimed;
    size_t bytes;
    memThreadCache* next;  // the list of all caches, under the global memory lock
    memThreadCache* previous;
    memCacheBin bins[kClassCount];
};

std::atomic<bool> s_cacheable[mem_MaxPoolCount];
memThreadCache* s_caches = nullptr;

thread_local constinit memThreadCache* t_cache = nullptr;
thread_local constinit bool t_cacheEnded = false;

// Decided under the global lock before the first cache exists, never changed after.
// ThreadSanitizer does not model the process barrier: such builds keep the exchange.
#if defined(__SANITIZE_THREAD__)
constexpr bool kMayUseBarrier = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kMayUseBarrier = false;
#else
constexpr bool kMayUseBarrier = true;
#endif
#else
constexpr bool kMayUseBarrier = true;
#endif
bool s_barrierDecided = false;
std::atomic<bool> s_useBarrier{false};

// The owner's side. With the barrier this is a store and a load with no locked
// instruction (a locked one would wait for every store before it, often misses
// on the blocks just used): the flusher's barrier orders the owner's store of
// busy before its load of claimed, so either the flusher sees busy or the owner
// sees the claim.
inline bool TryEnter(memThreadCache* cache)
{
    if (!s_useBarrier.load(std::memory_order_relaxed))
        return cache->busy.exchange(1, std::memory_order_acquire) == 0;
    if (cache->busy.load(std::memory_order_relaxed) != 0)
        return false;  // a signal handler inside this thread's own use
    cache->busy.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (cache->claimed.load(std::memory_order_acquire) == 0)
        return true;
    cache->busy.store(0, std::memory_order_release);
    return false;
}

inline void Leave(memThreadCache* cache)
{
    cache->busy.store(0, std::memory_order_release);
}

void Pause(int spin)
{
    if (spin < 64)
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    else
    {
        std::this_thread::yield();
    }
}

// The flusher's side (global lock held): claims caches (one barrier for all of
// them), then waits for each owner to leave, which takes a few instructions at most.
void Claim(memThreadCache* first, memThreadCache* onlyThis)
{
    if (first == nullptr || !s_useBarrier.load(std::memory_order_relaxed))
        return;
    for (memThreadCache* cache = first; cache != nullptr; cache = onlyThis != nullptr ? nullptr : cache->next)
        cache->claimed.store(1, std::memory_order_relaxed);
    mem_ProcessBarrier();
}

void Enter(memThreadCache* cache)
{
    if (s_useBarrier.load(std::memory_order_relaxed))
    {
        for (int spin = 0; cache->busy.load(std::memory_order_acquire) != 0; ++spin)
            Pause(spin);
        return;
    }
    for (int spin = 0; cache->busy.exchange(1, std::memory_order_acquire) != 0; ++spin)
        Pause(spin);
}

void Unclaim(memThreadCache* cache)
{
    if (s_useBarrier.load(std::memory_order_relaxed))
        cache->claimed.store(0, std::memory_order_release);
    else
        cache->busy.store(0, std::memory_order_release);
}

inline void Push(memThreadCache* cache, memCacheBin& bin, int32_t pool, void* address, size_t blockSize)
{
    *static_cast<void**>(address) = bin.head;
    bin.head = address;
    bin.pool = pool;
    ++bin.count;
    cache->bytes += blockSize;
}

// Gives count blocks of a bin back to their pool (lock and cache held).
void ReleaseFromBin(memThreadCache* cache, uint32_t blockClass, uint32_t count)
{
    memCacheBin& bin = cache->bins[blockClass];
    for (; count != 0 && bin.head != nullptr; --count)
    {
        void* block = bin.head;
        bin.head = *static_cast<void**>(block);
        --bin.count;
        cache->bytes -= size_t(blockClass) * 16;
        mem_ReleaseCachedBlockLocked(bin.pool, block);
    }
}

// Every block of a cache (of one pool, or of all for -1) back to its pool (lock and cache held).
bool ReleaseCache(memThreadCache* cache, int32_t pool)
{
    bool moved = false;
    if (cache->bytes == 0)
        return false;
    for (uint32_t blockClass = 0; blockClass < kClassCount; ++blockClass)
    {
        memCacheBin& bin = cache->bins[blockClass];
        if (bin.count != 0 && (pool < 0 || bin.pool == pool))
        {
            ReleaseFromBin(cache, blockClass, bin.count);
            moved = true;
        }
    }
    return moved;
}

// Halves every bin: for a cache at its byte limit.
void TrimCache(memThreadCache* cache)
{
    for (uint32_t blockClass = 0; blockClass < kClassCount; ++blockClass)
        ReleaseFromBin(cache, blockClass, (cache->bins[blockClass].count + 1) / 2);
}

// At the end of a thread: its blocks go back to their pools and the cache is unlinked and released.
void EndThreadCache(void* pointer)
{
    memThreadCache* cache = static_cast<memThreadCache*>(pointer);
    t_cacheEnded = true;
    t_cache = nullptr;
    mem_Lock();
    Claim(cache, cache);
    Enter(cache);
    ReleaseCache(cache, -1);
    Unclaim(cache);
    if (cache->previous != nullptr)
        cache->previous->next = cache->next;
    else
        s_caches = cache->next;
    if (cache->next != nullptr)
        cache->next->previous = cache->previous;
    mem_Unlock();
    mem_UnmapSystemMemory(cache, sizeof(memThreadCache));
}

// The calling thread's cache, made on first use (under the lock); null once the thread is ending.
memThreadCache* EnsureCacheLocked()
{
    if (t_cache != nullptr || t_cacheEnded)
        return t_cache;
    if (!s_barrierDecided)
    {
        s_barrierDecided = true;
        s_useBarrier.store(kMayUseBarrier && mem_RegisterProcessBarrier(), std::memory_order_relaxed);
    }
    // Straight from the system: the pools must not serve their own bookkeeping.
    memThreadCache* cache = static_cast<memThreadCache*>(mem_MapSystemMemory(sizeof(memThreadCache)));
    if (cache == nullptr)
        return nullptr;
    if (!mem_CallAtThreadEnd(EndThreadCache, cache))
    {
        mem_UnmapSystemMemory(cache, sizeof(memThreadCache));
        return nullptr;
    }
    cache->next = s_caches;
    if (s_caches != nullptr)
        s_caches->previous = cache;
    s_caches = cache;
    t_cache = cache;
    return cache;
}
}  // namespace

void* memCache_TryTake(int32_t pool, size_t blockSize)
{
    memThreadCache* cache = t_cache;
    if (cache == nullptr || !TryEnter(cache))
        return nullptr;
    memCacheBin& bin = cache->bins[blockSize >> 4];
    void* block = nullptr;
    if (bin.count != 0 && bin.pool == pool && s_cacheable[pool].load(std::memory_order_relaxed))
    {
        block = bin.head;
        bin.head = *static_cast<void**>(block);
        --bin.count;
        cache->bytes -= blockSize;
    }
    Leave(cache);
    return block;
}

bool memCache_TryFile(int32_t pool, void* address, size_t blockSize)
{
    memThreadCache* cache = t_cache;
    if (cache == nullptr || !TryEnter(cache))
        return false;
    memCacheBin& bin = cache->bins[blockSize >> 4];
    const bool fits = s_cacheable[pool].load(std::memory_order_relaxed) && (bin.count == 0 || bin.pool == pool) &&
                      bin.count < kBinCount && cache->bytes + blockSize <= kCacheBytes;
    if (fits)
        Push(cache, bin, pool, address, blockSize);
    Leave(cache);
    return fits;
}

bool memCache_FileLocked(int32_t pool, void* address, size_t blockSize)
{
    if (!s_cacheable[pool].load(std::memory_order_relaxed))
        return false;
    // Only this thread and holders of the global lock take the cache, so it is
    // free here, unless this free interrupts this thread's own use of it (a
    // signal handler): then the block goes straight back to its pool.
    memThreadCache* cache = EnsureCacheLocked();
    if (cache == nullptr || !TryEnter(cache))
        return false;
    const uint32_t blockClass = uint32_t(blockSize >> 4);
    memCacheBin& bin = cache->bins[blockClass];
    if (bin.count != 0 && bin.pool != pool)
        ReleaseFromBin(cache, blockClass, bin.count);
    else if (bin.count >= kBinCount)
        ReleaseFromBin(cache, blockClass, bin.count / 2);
    if (cache->bytes + blockSize > kCacheBytes)
        TrimCache(cache);
    Push(cache, bin, pool, address, blockSize);
    Leave(cache);
    return true;
}

bool memCache_FlushAllLocked(int32_t pool)
{
    bool moved = false;
    Claim(s_caches, nullptr);
    for (memThreadCache* cache = s_caches; cache != nullptr; cache = cache->next)
    {
        Enter(cache);
        moved |= ReleaseCache(cache, pool);
        Unclaim(cache);
    }
    return moved;
}

void memCache_DiscardAllLocked()
{
    Claim(s_caches, nullptr);
    for (memThreadCache* cache = s_caches; cache != nullptr; cache = cache->next)
    {
        Enter(cache);
        for (memCacheBin& bin : cache->bins)
            bin = memCacheBin{};
        cache->bytes = 0;
        Unclaim(cache);
    }
}

bool memCache_SetCacheable(int32_t pool, bool cacheable)
{
    return s_cacheable[pool].exchange(cacheable, std::memory_order_relaxed);
}

bool memCache_IsCacheable(int32_t pool)
{
    return s_cacheable[pool].load(std::memory_order_relaxed);
}
