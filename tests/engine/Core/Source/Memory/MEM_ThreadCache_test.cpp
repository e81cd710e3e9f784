// The per-thread caches of freed blocks: invisible in statistics, tracking and
// overflow, and never losing a block (frees on other threads, threads that end).
#include "Memory/MEM_ThreadCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MEM_TestSupport.h"
#include "Memory/MEM_Internal.h"
#include "Memory/MEM_Root.h"
#include "TW_TestSupport.h"

namespace
{
// Pools carved out of pool 0, so that their blocks are tracked and cached.
class memThreadCacheTest : public memPoolTest
{
protected:
    void TearDown() override
    {
        memPoolTest::TearDown();
        for (void* memory : m_memory)
            mem_FreeToPool(0, memory);
        m_memory.clear();
    }

    int32_t MakeCachedPool(const char* name, size_t size)
    {
        void* memory = mem_AllocateFromPool(0, size, 0);
        EXPECT_NE(memory, nullptr);
        m_memory.push_back(memory);
        EXPECT_NE(mem_TrackingWord(memory), nullptr) << "pool 0 is not tracked";
        const int32_t index = mem_CreateDlmallocPool(name, memory, size, -1);
        EXPECT_GE(index, 0);
        Track(index);
        return index;
    }

    std::vector<void*> m_memory;
};

// A thread that runs one step at a time when told, and stays alive between steps.
class memTestWorker
{
public:
    memTestWorker() : m_thread([this] { Run(); }) {}
    ~memTestWorker()
    {
        Do(nullptr);
        m_thread.join();
    }
    void Do(std::function<void()> step)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_step = step ? std::move(step) : [this] { m_stop = true; };
        m_pending = true;
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return !m_pending; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        while (!m_stop)
        {
            m_changed.wait(hold, [this] { return m_pending; });
            m_step();
            m_pending = false;
            m_changed.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_step;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};
}  // namespace

TEST_F(memThreadCacheTest, AFreedBlockIsReusedYetStatisticsAndTrackingSeeItFree)
{
    const int32_t pool = MakeCachedPool("cached", size_t(1) << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    const size_t largest = mem_GetLargestFreeBlock(pool);

    void* block = mem_AllocateFromPool(pool, 200, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(mem_GetTotalCommit(pool), empty);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 200u);
    mem_Free(block);
    // Out of the tracking at once, and back in the space before any statistic is read.
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 0u);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
    EXPECT_EQ(mem_GetLargestFreeBlock(pool), largest);
    mem_CheckPool(pool);

    // Freed and taken again without a statistic between: the same block, tracked again.
    void* first = mem_AllocateFromPool(pool, 200, 0);
    mem_Free(first);
    void* again = mem_AllocateFromPool(pool, 190, 0);  // the same block size
    EXPECT_EQ(again, first);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 190u);
    EXPECT_EQ(memAlwaysOnTracking_ReportLeaks(pool), 190u);
    mem_Free(again);
    EXPECT_EQ(memAlwaysOnTracking_ReportLeaks(pool), 0u);
}

TEST_F(memThreadCacheTest, BlocksFreedOnAnotherThreadAreNeitherLostNorCountedUsed)
{
    const int32_t pool = MakeCachedPool("crossing", size_t(1) << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(mem_AllocateFromPool(pool, 16 + 24 * size_t(i % 40), 0));

    memTestWorker other;
    other.Do([&] {
        for (void* block : blocks)
            mem_Free(block);
    });
    // The other thread is still alive and holds the blocks in its cache.
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 0u);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
    mem_CheckPool(pool);

    // Its cache keeps serving it; what it frees again the statistics see again.
    other.Do([&] {
        for (int i = 0; i < 200; ++i)
            blocks[size_t(i)] = mem_AllocateFromPool(pool, 16 + 24 * size_t(i % 40), 0);
    });
    EXPECT_GT(mem_GetTotalCommit(pool), empty);
    for (void* block : blocks)
        mem_Free(block);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

TEST_F(memThreadCacheTest, AThreadThatEndsGivesItsCachedBlocksBack)
{
    const int32_t pool = MakeCachedPool("ending", size_t(1) << 20);
    const size_t largest = mem_GetLargestFreeBlock(pool);
    for (int round = 0; round < 3; ++round)
    {
        std::thread([&] {
            std::vector<void*> blocks;
            for (int i = 0; i < 300; ++i)
                blocks.push_back(mem_AllocateFromPool(pool, 32 + 16 * size_t(i % 60), 0));
            for (void* block : blocks)
                mem_Free(block);
        }).join();
    }
    // Lost blocks would split the space; the ended caches are gone, so nothing can flush them later.
    EXPECT_EQ(mem_GetLargestFreeBlock(pool), largest);
    mem_CheckPool(pool);
}

TEST_F(memThreadCacheTest, AFullPoolTakesBackCachedBlocksBeforeItOverflows)
{
    const int32_t pool = MakeCachedPool("tight", 64 * 1024);
    mem_SetPoolFallbackAllowed(pool, false);
    memTestWorker other;
    other.Do([&] {
        // Fill most of the pool with small blocks and free them all into this thread's cache.
        std::vector<void*> blocks;
        while (mem_GetLargestFreeBlock(pool) > 4096)
            blocks.push_back(mem_AllocateFromPool(pool, 16 + 16 * (blocks.size() % 40), 0));
        for (void* block : blocks)
            mem_Free(block);
    });
    twLogCapture capture;
    void* big = mem_AllocateFromPool(pool, 32 * 1024, 0);
    EXPECT_NE(big, nullptr);
    EXPECT_FALSE(mem_HasPoolOverflowed(pool));
    EXPECT_FALSE(memTest_Contains(capture.Take(), "Allocation failed on pool tight"));
    mem_Free(big);
}

TEST_F(memThreadCacheTest, CachedBlocksLeaveWhenThePoolStopsBeingPlain)
{
    const int32_t pool = MakeCachedPool("plain", size_t(1) << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    void* block = mem_AllocateFromPool(pool, 64, 0);
    mem_Free(block);
    // A locked pool refuses allocations with its message: a cached block must not bypass it.
    mem_SetPoolLocked(pool, true);
    twLogCapture capture;
    void* locked = mem_AllocateFromPool(pool, 64, 0);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "You cannot allocate into a memory pool while it is locked."));
    mem_SetPoolLocked(pool, false);
    mem_Free(locked);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

TEST_F(memThreadCacheTest, ManyThreadsChurningKeepEveryBlockIntact)
{
    const int32_t pool = MakeCachedPool("churn", size_t(8) << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    struct Held
    {
        unsigned char* block;
        size_t size;
    };
    std::mutex handMutex;
    std::vector<Held> handed;
    handed.reserve(64);
    std::atomic<int> damaged{0};
    const auto release = [&](const Held& held) {
        for (size_t i = 0; i < held.size; ++i)
            damaged += held.block[i] == static_cast<unsigned char>(held.size) ? 0 : 1;
        mem_Free(held.block);
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            uint32_t seed = 1234 + t;
            std::vector<Held> own;
            own.reserve(100);
            for (int step = 0; step < 20000; ++step)
            {
                seed = seed * 1664525u + 1013904223u;
                if (own.size() < 100 && (seed >> 28) < 9)
                {
                    const size_t size = 1 + (seed >> 8) % 3000;
                    unsigned char* block = static_cast<unsigned char*>(mem_AllocateFromPool(pool, size, 0));
                    memset(block, static_cast<unsigned char>(size), size);
                    own.push_back({block, size});
                }
                else if (!own.empty())
                {
                    const Held held = own.back();
                    own.pop_back();
                    if (t == 0 && step % 1000 == 0)
                        mem_GetTotalCommit(pool);  // flushes every thread's cache meanwhile
                    // Every other block is freed by whichever thread comes next.
                    if ((seed & 1) == 0)
                    {
                        release(held);
                        continue;
                    }
                    std::lock_guard<std::mutex> hold(handMutex);
                    handed.push_back(held);
                    if (handed.size() > 50)
                    {
                        release(handed.front());
                        handed.erase(handed.begin());
                    }
                }
            }
            for (const Held& held : own)
                release(held);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const Held& held : handed)
        release(held);
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_FALSE(mem_HasPoolOverflowed(pool));
    mem_CheckPool(pool);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

// Owners take and file blocks on their caches without a locked instruction; a
// flush from another thread must never take a block an owner is taking too.
TEST_F(memThreadCacheTest, FlushesRacingTheOwnersNeitherLoseNorShareABlock)
{
    const int32_t pool = MakeCachedPool("raced", size_t(8) << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    std::atomic<int> owners{3};
    std::atomic<int> damaged{0};
    std::atomic<uint64_t> flushes{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Flushes every thread's cache over and over while the owners run.
        while (owners.load() != 0 && flushes.load() < 200000)
        {
            mem_GetTotalCommit(pool);
            flushes.fetch_add(1);
        }
    });
    for (uint32_t t = 0; t < 3; ++t)
    {
        threads.emplace_back([&, t] {
            uint32_t seed = 99 + t;
            unsigned char* held[16] = {};
            size_t sizes[16] = {};
            for (int step = 0; step < 60000; ++step)
            {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t slot = seed >> 28;
                if (held[slot] != nullptr)
                {
                    for (size_t i = 0; i < sizes[slot]; ++i)
                        damaged += held[slot][i] == static_cast<unsigned char>(t * 16 + slot) ? 0 : 1;
                    mem_Free(held[slot]);
                }
                // Few sizes, so that the same bins are taken from and filed on all the time.
                sizes[slot] = 16 + (seed >> 8) % 4 * 48;
                held[slot] = static_cast<unsigned char*>(mem_AllocateFromPool(pool, sizes[slot], 0));
                memset(held[slot], static_cast<int>(t * 16 + slot), sizes[slot]);
            }
            for (unsigned char* block : held)
                mem_Free(block);
            owners.fetch_sub(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_GT(flushes.load(), 0u);
    mem_CheckPool(pool);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

TEST_F(memThreadCacheTest, FreeingACachedBlockAgainIsReported)
{
    const int32_t pool = MakeCachedPool("twice", size_t(1) << 20);
    void* block = mem_AllocateFromPool(pool, 48, 0);
    mem_Free(block);
    EXPECT_DEATH(mem_Free(block), "Malloc encountered a usage error");
    void* again = mem_AllocateFromPool(pool, 48, 0);
    mem_Free(again);
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>

namespace
{
// Whether every byte of [address, address + size) is poisoned.
bool memTestAllPoisoned(const void* address, size_t size)
{
    const char* at = static_cast<const char*>(address);
    for (size_t i = 0; i < size; ++i)
        if (__asan_address_is_poisoned(at + i) == 0)
            return false;
    return true;
}
}  // namespace

// Under AddressSanitizer a block waiting in a thread cache is poisoned, its link word too, so a
// write into it after its free is reported at the write; taken again, or given back to its pool
// by a flush, it is plain memory.
TEST_F(memThreadCacheTest, ACachedBlockIsPoisonedUntilItIsTakenAgain)
{
    const memTestRealPools realPools;
    const int32_t pool = MakeCachedPool("poisoned", size_t(1) << 20);
    for (const size_t size : {size_t(8), size_t(100), size_t(4000)})
    {
        void* block = mem_AllocateFromPool(pool, size, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(__asan_region_is_poisoned(block, size), nullptr) << size;
        mem_Free(block);
        EXPECT_TRUE(memTestAllPoisoned(block, size)) << size;
        void* again = mem_AllocateFromPool(pool, size, 0);
        EXPECT_EQ(again, block) << size;
        EXPECT_EQ(__asan_region_is_poisoned(again, size), nullptr) << size;
        std::memset(again, 0xA5, size);
        mem_Free(again);
    }
    void* block = mem_AllocateFromPool(pool, 64, 0);
    mem_Free(block);
    mem_Lock();
    memCache_FlushAllLocked(-1);
    mem_Unlock();
    EXPECT_EQ(__asan_region_is_poisoned(block, 64), nullptr);
    void* reused = mem_AllocateFromPool(pool, 64, 0);
    std::memset(reused, 0, 64);
    mem_Free(reused);
}
#endif
