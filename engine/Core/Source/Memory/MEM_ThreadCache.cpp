#include "Memory/MEM_ThreadCache.h"

#include <atomic>
#include <thread>

#include "Memory/MEM_Internal.h"
#include "Memory/MEM_PoolTable.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Under AddressSanitizer a cached block is poisoned, its link word too (the block's usable bytes:
// its size less the space's 8 bytes of bookkeeping): a write into a freed block that waits in a
// cache is reported where it happens, not found later as a broken link.
inline void PoisonCached(void* block, size_t blockSize)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(block, blockSize - 8);
#else
    (void)block;
    (void)blockSize;
#endif
}

inline void UnpoisonCached(void* block, size_t blockSize)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, blockSize - 8);
#else
    (void)block;
    (void)blockSize;
#endif
}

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
    // Taken by the owning thread around each use, and by a flush from another
    // thread (which holds the global memory lock, so the owner never waits here).
    std::atomic<uint32_t> busy;
    size_t bytes;
    memThreadCache* next;  // the list of all caches, under the global memory lock
    memThreadCache* previous;
    memCacheBin bins[kClassCount];
};

std::atomic<bool> s_cacheable[mem_MaxPoolCount];
memThreadCache* s_caches = nullptr;

thread_local constinit memThreadCache* t_cache = nullptr;
thread_local constinit bool t_cacheEnded = false;

inline bool TryEnter(memThreadCache* cache)
{
    return cache->busy.exchange(1, std::memory_order_acquire) == 0;
}

inline void Leave(memThreadCache* cache)
{
    cache->busy.store(0, std::memory_order_release);
}

// For a flush from another thread: the owner holds its cache for a few instructions at most.
void Enter(memThreadCache* cache)
{
    for (int spin = 0; !TryEnter(cache); ++spin)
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
}

inline void Push(memThreadCache* cache, memCacheBin& bin, int32_t pool, void* address, size_t blockSize)
{
    *static_cast<void**>(address) = bin.head;
    bin.head = address;
    bin.pool = pool;
    ++bin.count;
    cache->bytes += blockSize;
    PoisonCached(address, blockSize);
}

// Gives count blocks of a bin back to their pool (lock and cache held).
void ReleaseFromBin(memThreadCache* cache, uint32_t blockClass, uint32_t count)
{
    memCacheBin& bin = cache->bins[blockClass];
    for (; count != 0 && bin.head != nullptr; --count)
    {
        void* block = bin.head;
        UnpoisonCached(block, size_t(blockClass) * 16);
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
    Enter(cache);
    ReleaseCache(cache, -1);
    Leave(cache);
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
        UnpoisonCached(block, blockSize);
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
    for (memThreadCache* cache = s_caches; cache != nullptr; cache = cache->next)
    {
        Enter(cache);
        moved |= ReleaseCache(cache, pool);
        Leave(cache);
    }
    return moved;
}

void memCache_DiscardAllLocked()
{
    for (memThreadCache* cache = s_caches; cache != nullptr; cache = cache->next)
    {
        Enter(cache);
#if defined(__SANITIZE_ADDRESS__)
        // The forgotten blocks are plain memory of their pools again.
        for (uint32_t blockClass = 0; blockClass < kClassCount; ++blockClass)
            for (void* block = cache->bins[blockClass].head; block != nullptr;)
            {
                UnpoisonCached(block, size_t(blockClass) * 16);
                block = *static_cast<void**>(block);
            }
#endif
        for (memCacheBin& bin : cache->bins)
            bin = memCacheBin{};
        cache->bytes = 0;
        Leave(cache);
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
