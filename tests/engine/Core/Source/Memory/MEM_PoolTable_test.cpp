/*
 * Checks a table of up to 64 memory pools, from finding the pool that owns an address to
 * allocation, fallback, locking, hooks, reallocation and usage reports. An allocation goes to a
 * named pool or to the pool on top of the calling thread's stack, while mem_Free finds the owner
 * from the address alone. When a pool is full the request moves on to its parent or to global
 * memory, and the pool stays marked as overflowed, which changes the order in which later requests
 * try the pools. Pool 0 lies at the bottom of a new thread's stack and is the parent in many of
 * the fallback cases. Some expectations depend on TW_POOLS_USE_MALLOC, which sends ordinary
 * allocations past the pools.
 */
#include "Memory/MEM_PoolTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MEM_TestSupport.h"
#include "Memory/MEM_BlockAllocator.h"
#include "Memory/MEM_Heap.h"
#include "Memory/MEM_Internal.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

#ifndef TW_POOLS_USE_MALLOC
// Defined as 0 rather than left out, because the tests use it as a value in expressions.
#define TW_POOLS_USE_MALLOC 0
#endif

namespace
{
class memPoolTableTest : public memPoolTest
{
};

const char* const kLockedAllocation = "You cannot allocate into a memory pool while it is locked.";
const char* const kLockedFree = "You cannot free from a memory pool while it is locked.";
}  // namespace

TEST_F(memPoolTableTest, AFreeFindsTheSmallestPoolWhoseRangeHoldsTheAddress)
{
    // The ranges are made-up addresses used just for lookups. B (0x1800 to 0x18FF) lies inside A
    // (0x1000 to 0x1FFF), while C and D cover the same bytes.
    const int32_t a = MakeBarePool("A", 0x1000, 0x1000);
    const int32_t b = MakeBarePool("B", 0x1800, 0x100);
    const int32_t c = MakeBarePool("C", 0x5000, 0x100);
    const int32_t d = MakeBarePool("D", 0x5000, 0x100);
    ASSERT_LT(c, d);
    const struct
    {
        // The end of a range does not belong to it: 0x1900 is one past B and falls to A, and
        // 0x2000 is one past A and has no owner.
        uintptr_t address;
        int32_t owner;
    } cases[] = {
        {0x1850, b}, {0x1900, a}, {0x1000, a}, {0x17FF, a}, {0x1800, b}, {0x18FF, b},
        {0x0FFF, -1}, {0x2000, -1}, {0x5080, c},  // equal sizes: the lower index
    };
    for (const auto& test : cases)
        EXPECT_EQ(mem_FindPoolOfAddress(reinterpret_cast<void*>(test.address)), test.owner) << std::hex << test.address;

    // With B gone, its addresses fall to the next larger pool around them, which is A.
    mem_DestroyPool(b);
    EXPECT_EQ(mem_FindPoolOfAddress(reinterpret_cast<void*>(0x1850)), a);
    EXPECT_EQ(mem_GetPoolName(b), nullptr);
    EXPECT_FALSE(mem_IsPoolInUse(b));
}

// Many nested, overlapping, touching and equal ranges, made and destroyed in
// turn: every address goes to the smallest pool that holds it, as a scan of
// the table decides.
TEST_F(memPoolTableTest, OwnersFollowTheSmallestRangeRuleAsPoolsComeAndGo)
{
    // The reference answer. The strict size comparison keeps the lower index when two pools are
    // equally large, and comparing address - base with the size avoids forming an end address that
    // could overflow.
    const auto byScan = [](uintptr_t address) {
        int32_t best = -1;
        for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
        {
            if (!mem_IsPoolInUse(i))
                continue;
            const uintptr_t base = reinterpret_cast<uintptr_t>(mem_GetPoolBase(i));
            const size_t size = mem_GetPoolSize(i);
            if (address >= base && address - base < size && (best < 0 || size < mem_GetPoolSize(best)))
                best = i;
        }
        return best;
    };
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(5);
    std::vector<int32_t> made;
    for (int round = 0; round < 40; ++round)
    {
        // Below 12 pools a round always adds one; after that about one round in three removes one.
        // Forty rounds can add at most 40 pools.
        if (made.size() < 12 || random() % 3 != 0)
        {
            // Bases and sizes on a coarse grid so that ends often meet or coincide.
            const uintptr_t base = 0x10000 + uintptr_t(random() % 16) * 0x400;
            // Sizes run from 0x400 to 0x2000 and bases from 0x10000 to 0x13C00, so the highest
            // possible end is 0x15C00. The addresses scanned below start before the lowest base
            // and go past that end.
            const size_t size = size_t(1 + random() % 8) * 0x400;
            const int32_t index = MakeBarePool("range", base, size);
            ASSERT_GE(index, 0);
            made.push_back(index);
        }
        else
        {
            const size_t at = random() % made.size();
            mem_DestroyPool(made[at]);
            made.erase(made.begin() + ptrdiff_t(at));
        }
        for (uintptr_t address = 0xFC00; address < 0x16000; address += 0x100)
        {
            // Range ends lie on multiples of 0x400, so offset 0 tests the first byte after an edge
            // and offset 0xFF the last byte before one.
            for (uintptr_t offset : {uintptr_t(0), uintptr_t(1), uintptr_t(0xFF)})
                ASSERT_EQ(mem_FindPoolOfAddress(reinterpret_cast<void*>(address + offset)), byScan(address + offset))
                    << "round " << round << std::hex << " address " << address + offset;
        }
    }
}

TEST_F(memPoolTableTest, ThePoolTableHoldsSixtyFourPools)
{
    // Pools that already exist are counted, not assumed, so the loop below fills exactly the slots
    // that are left.
    int32_t free = 0;
    for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
        free += mem_IsPoolInUse(i) ? 0 : 1;
    twLogCapture capture;
    for (int32_t i = 0; i < free; ++i)
        EXPECT_GE(MakeBarePool("filler", 0x100000 + uintptr_t(i) * 0x100, 0x100), 0);
    EXPECT_EQ(mem_CreatePool("one too many", reinterpret_cast<void*>(0x900000), 0x100, memPoolKind_System, -1), -1);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "Unable to create more than 64 pools."));
    // A kind-specific creator touches nothing when the table is full.
    memTestRegion region(65536);
    EXPECT_EQ(mem_CreateDlmallocPool("no room", region.Base(), region.Size(), -1), -1);
    // The refused creation must not have left its range behind in the address lookup.
    EXPECT_EQ(mem_FindPoolOfAddress(region.Base() + 100), -1);
}

TEST_F(memPoolTableTest, CreationFillsTheRecord)
{
    const int32_t own = MakeSpacePool("own parent", 65536);
    const int32_t child = MakeSpacePool("child of own", 65536, own);
    // A pool made without a parent is its own parent, and that is where the search for a fallback
    // ends.
    EXPECT_EQ(mem_GetPoolParent(own), own);
    EXPECT_EQ(mem_GetPoolParent(child), own);
    EXPECT_EQ(mem_GetPoolType(own), memPoolKind_Space);
    EXPECT_STREQ(mem_GetPoolName(child), "child of own");
    EXPECT_EQ(mem_GetPoolSize(own), 65536u);
    EXPECT_FALSE(mem_IsPoolLocked(own));
    EXPECT_FALSE(mem_HasPoolOverflowed(own));
    EXPECT_TRUE(mem_IsPoolFallbackAllowed(own));
    // Invalid indices answer as nothing.
    for (int32_t index : {-1, 64, 1000})
    {
        EXPECT_EQ(mem_GetPoolName(index), nullptr);
        EXPECT_FALSE(mem_IsPoolInUse(index));
        EXPECT_FALSE(mem_HasPoolOverflowed(index));
        EXPECT_TRUE(mem_IsPoolFallbackAllowed(index));
    }
    // Names keep at most 63 characters.
    const std::string longName(100, 'n');
    // A name of 100 characters is cut to its first 63, and the pool is still created.
    const int32_t named = MakeSpacePool(longName.c_str(), 65536);
    EXPECT_EQ(std::string(mem_GetPoolName(named)), longName.substr(0, 63));
}

TEST(memPoolTableDeathTest, DestroyingPoolZeroIsFatal)
{
    twCrashDirectory crashDirectory;
    EXPECT_DEATH(mem_DestroyPool(0), "Don't destroy pool0");
}

TEST(memPoolTableDeathTest, UsingAPoolNotInUseIsFatal)
{
    twCrashDirectory crashDirectory;
    // This test has no fixture, so it asks for real pools itself. Without that, a build with
    // TW_POOLS_USE_MALLOC set would route the calls to malloc.
    memTestRealPools realPools;
    ASSERT_FALSE(mem_IsPoolInUse(63));
    EXPECT_DEATH(mem_AllocateFromPool(63, 16, 0), "mem_AllocateFromPool - pool 63 is not in use");
    // Also for an aligned reallocation, which no pool would carry out anyway.
    int block = 0;
    // The pool index is checked before the block or the alignment matters, so the address of a
    // local variable will do as the block.
    for (size_t alignment : {size_t(0), size_t(64)})
        EXPECT_DEATH(mem_ReallocateFromPool(63, &block, 64, alignment), "mem_ReallocateFromPool - pool 63 is not in use")
            << alignment;
}

TEST_F(memPoolTableTest, AllocationsComeFromTheTopOfTheThreadsStackAndGoBackByAddress)
{
    const int32_t pool = MakeSpacePool("pushed", 65536);
    // The commit of the new pool is the baseline. The test asks for a return to this figure, not
    // to zero.
    const size_t empty = mem_GetTotalCommit(pool);

    EXPECT_EQ(mem_GetCurrentPool(), 0);
    mem_PushPool(pool);
    EXPECT_EQ(mem_GetCurrentPool(), pool);
    void* block = mem_Allocate(1000);
    void* zeroed = mem_AllocateZeroed(300);
    void* aligned = mem_AllocateAligned(100, 256);
    mem_PopPool();
    EXPECT_EQ(mem_GetCurrentPool(), 0);

    // All three kinds of allocation must follow the pushed pool, although none of the calls names
    // it.
    for (void* b : {block, zeroed, aligned})
        EXPECT_EQ(mem_FindPoolOfAddress(b), pool);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(zeroed)[i], 0);
    EXPECT_GT(mem_GetTotalCommit(pool), empty);

    // Freed on another thread, whose own current pool is pool 0.
    std::thread other([&] {
        // The current pool here is not the one the blocks came from, so a free that went by the
        // thread's stack would pick the wrong pool.
        EXPECT_EQ(mem_GetCurrentPool(), 0);
        mem_Free(block);
        mem_Free(zeroed);
        mem_Free(aligned);
    });
    other.join();
    // Equality also shows that whatever the aligned block took for its alignment has come back.
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

// Threads allocate from one pool and free each other's blocks: every block
// keeps its contents, and the pool ends as it began.
TEST_F(memPoolTableTest, ThreadsSharingAPoolFreeEachOthersBlocks)
{
    // At most 4 * 64 blocks held by the threads and 32 handed over are alive at once. At 12000
    // bytes each that is 3,456,000 bytes, below the 4,194,304 of the pool, so the test expects no
    // overflow.
    const int32_t pool = MakeSpacePool("shared", size_t(4) << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    struct Handed
    {
        unsigned char* block;
        size_t size;
    };
    constexpr size_t kHanded = 32;
    std::mutex handMutex;
    std::vector<Handed> handed;
    handed.reserve(kHanded);  // from pool 0, before the threads start
    std::atomic<int> damaged{0};
    // A block is filled with the low byte of its own size, so it can be checked without a stored
    // copy. A block of 600 bytes holds 88 throughout. A block that overlapped another, or was
    // written after being freed, would tend to show a different byte.
    const auto intact = [](const Handed& h) {
        for (size_t i = 0; i < h.size; ++i)
        {
            if (h.block[i] != static_cast<unsigned char>(h.size))
                return false;
        }
        return true;
    };
    const auto work = [&](uint32_t seed) {
        mem_PushPool(pool);
        std::mt19937 random(seed);
        std::vector<Handed> own;
        // Matches the limit of 64 in the loop, so the vector does not grow while the thread runs.
        own.reserve(64);
        for (int step = 0; step < 20000; ++step)
        {
            if (own.size() < 64 && random() % 2 == 0)
            {
                // Most sizes lie between 1 and 600; about one in eight is drawn from up to 12000,
                // which mixes small and large blocks in the pool.
                const size_t size = 1 + random() % (random() % 8 == 0 ? 12000 : 600);
                unsigned char* block = static_cast<unsigned char*>(mem_Allocate(size));
                memset(block, static_cast<unsigned char>(size), size);
                own.push_back({block, size});
            }
            else if (!own.empty())
            {
                const size_t at = random() % own.size();
                const Handed h = own[at];
                // The last entry fills the gap, so removal moves one element and the order of the
                // blocks is lost, which does not matter here.
                own[at] = own.back();
                own.pop_back();
                if (random() % 2 == 0)
                {
                    // Hand it over, and free one handed over earlier, most likely by another thread.
                    std::lock_guard<std::mutex> hold(handMutex);
                    // The size check keeps the vector within its reserve, so push_back does not
                    // allocate. While the list is filling up, a block is just parked there and
                    // nothing is freed.
                    if (handed.size() < kHanded)
                    {
                        handed.push_back(h);
                        continue;
                    }
                    Handed& slot = handed[random() % handed.size()];
                    // Copied out before the slot is overwritten, because the old block still has
                    // to be checked and freed. The mutex covers the swap, so two threads cannot
                    // take the same block.
                    const Handed other = slot;
                    slot = h;
                    // The check has to come before the free; after it the bytes no longer belong
                    // to the test.
                    damaged += intact(other) ? 0 : 1;
                    mem_Free(other.block);
                }
                else
                {
                    damaged += intact(h) ? 0 : 1;
                    mem_Free(h.block);
                }
            }
        }
        for (const Handed& h : own)
        {
            damaged += intact(h) ? 0 : 1;
            mem_Free(h.block);
        }
        mem_PopPool();
    };
    std::vector<std::thread> threads;
    // Seeds 100 to 103 give the threads different sequences of sizes and frees.
    for (uint32_t i = 0; i < 4; ++i)
        threads.emplace_back(work, 100 + i);
    for (std::thread& thread : threads)
        thread.join();
    // The threads are joined, so the list can be read without the mutex. It may still hold up to
    // 32 blocks, and these must go before the commit is compared.
    for (const Handed& h : handed)
    {
        damaged += intact(h) ? 0 : 1;
        mem_Free(h.block);
    }
    EXPECT_EQ(damaged.load(), 0);
    // Had the pool overflowed, some blocks would have come from elsewhere and the commit
    // comparison would prove less.
    EXPECT_FALSE(mem_HasPoolOverflowed(pool));
    mem_CheckPool(pool);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

TEST_F(memPoolTableTest, ANewThreadStartsOnPoolZero)
{
    std::thread other([] {
        const memThreadPoolStack* stack = mem_GetThreadPoolStack();
        EXPECT_EQ(stack->count, 1);
        EXPECT_EQ(stack->pools[0], 0);
        void* block = mem_Allocate(64);
        EXPECT_EQ(mem_FindPoolOfAddress(block), 0);
        mem_Free(block);
    });
    other.join();
}

TEST_F(memPoolTableTest, AFullPoolFallsBackToItsParentAndIsMarkedOverflowed)
{
    // 8000 bytes cannot fit into 4096, so the request passes to pool 0, the parent.
    const int32_t small = MakeSpacePool("small", 4096, 0);
    twLogCapture capture;
    void* first = mem_AllocateFromPool(small, 8000, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(first), 0);
    EXPECT_TRUE(mem_HasPoolOverflowed(small));

    const std::vector<std::string> lines = capture.Take();
    const int warning = memTest_Find(
        lines, "WARN \t-\tYou have exceeded the size of memory pool small when allocating 8000 bytes. Allocating "
               "from pool 0.\n");
    const int usage = memTest_Find(lines, "INFO \t-\tPool                    small is using");
    const int finished = memTest_Find(lines, "Finished tracing pool statistics.");
    // The first check rules out a missing warning. The next two then also fix the order: warning,
    // usage line, end of the statistics.
    EXPECT_GE(warning, 0);
    EXPECT_GT(usage, warning);
    EXPECT_GT(finished, usage);

    // Later allocations try the parent first, without a new warning.
    void* second = mem_AllocateFromPool(small, 100, 0);
    // The overflowed mark decides this, not the size: 100 bytes go to the parent without another
    // attempt on the small pool first.
    EXPECT_EQ(mem_FindPoolOfAddress(second), 0);
    EXPECT_TRUE(capture.Take().empty());
    mem_Free(first);
    mem_Free(second);
}

TEST_F(memPoolTableTest, AFullPoolThatIsItsOwnParentFallsBackToGlobalMemory)
{
    const int32_t own = MakeSpacePool("own", 4096);
    // The request goes from child to own, and from there to global memory, since own has no other
    // parent to turn to. Both pools end up marked as overflowed.
    const int32_t child = MakeSpacePool("child", 4096, own);
    twLogCapture capture;
    // The child falls back to its parent, which is full too: global memory.
    void* block = mem_AllocateFromPool(child, 8000, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(block), -1);
    EXPECT_TRUE(mem_HasPoolOverflowed(child));
    EXPECT_TRUE(mem_HasPoolOverflowed(own));
    const std::vector<std::string> lines = capture.Take();
    EXPECT_TRUE(memTest_Contains(lines, "You have exceeded the size of memory pool own when allocating 8000 bytes. "
                                        "Allocating from global memory.\n"));
    EXPECT_FALSE(memTest_Contains(lines, "Allocating from pool 0"));  // the later message replaced it

    // An aligned request keeps its alignment in global memory.
    void* aligned = mem_AllocateFromPool(own, 8000, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);

    mem_Free(block);
    mem_Free(aligned);
    // Global memory lies in no pool's range, so the free finds no owner and warns before it goes
    // on. With TW_POOLS_USE_MALLOC set, the test expects no such warning.
    const bool warned = memTest_Contains(capture.Take(), "Cannot find correct pool for freeing an allocation. "
                                                         "Attempting free from global memory.\n");
    EXPECT_EQ(warned, !TW_POOLS_USE_MALLOC);
}

TEST_F(memPoolTableTest, APoolWithoutFallbackAnswersNull)
{
    const int32_t strict = MakeSpacePool("strict", 4096, 0);
    // The pool keeps pool 0 as its parent; the flag just stops a failed allocation from moving
    // there.
    mem_SetPoolFallbackAllowed(strict, false);
    EXPECT_FALSE(mem_IsPoolFallbackAllowed(strict));
    twLogCapture capture;
    EXPECT_EQ(mem_AllocateFromPool(strict, 8000, 0), nullptr);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "Allocation failed on pool strict, when allocating 8000 bytes, cannot "
                                                 "fallback, pool is full.  Allocation is NULL.\n"));
    EXPECT_TRUE(mem_HasPoolOverflowed(strict));

    // Overflowed: the fallback pool is tried first, and it has room.
    void* block = mem_AllocateFromPool(strict, 100, 0);
    // The flag does not keep an overflowed pool out of its parent. The refused request above set
    // the mark, and from then on the parent is tried first.
    EXPECT_EQ(mem_FindPoolOfAddress(block), 0);
    EXPECT_TRUE(capture.Take().empty());
    mem_Free(block);
    mem_SetPoolFallbackAllowed(strict, true);
    EXPECT_TRUE(mem_IsPoolFallbackAllowed(strict));
}

namespace
{
// Runs call on another thread while this thread holds the global memory lock
// and tells whether what observe sees changed before the lock was released.
template <class Call, class Observe>
bool memTest_ChangesWhileTheLockIsHeld(Call call, Observe observe)
{
    // The thread starts before the lock is taken and spins on this flag, so call cannot run before
    // the first value has been read.
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load())
            std::this_thread::yield();
        call();
    });
    mem_Lock();
    const auto before = observe();
    go = true;
    // Gives the other thread time to reach the lock. If it is slow to run, a change may be missed,
    // but none can be reported that did not happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool changed = observe() != before;
    // The lock has to be released before the join, because the other thread may be waiting for it
    // inside call.
    mem_Unlock();
    other.join();
    return changed;
}

// The head of the node pool's free list (read with the lock held).
memHeapBlock* memTest_FirstFreeNode()
{
    // Taking the first node and putting it straight back shows the head of the list and leaves the
    // list as it was. Null means that the pool has no free node.
    memHeapBlock* node = memHeapBlock_Acquire();
    if (node != nullptr)
        memHeapBlock_Release(node);
    return node;
}

memHeapBlock* memTest_FirstFreeNodeUnlocked()
{
    // For callers that do not hold the lock yet; the function above expects it to be held.
    mem_Lock();
    memHeapBlock* node = memTest_FirstFreeNode();
    mem_Unlock();
    return node;
}
}  // namespace

// Allocations set the overflowed flag and take heap records under the lock,
// so the flag setters and the shutdown of an external heap wait for it too.
TEST_F(memPoolTableTest, FlagSettersAndHeapShutdownWaitForTheLock)
{
    const int32_t pool = MakeSpacePool("flags", 65536);
    // The result must be false because the setter waits. The check that follows shows that it did
    // its work once the lock was free.
    EXPECT_FALSE(memTest_ChangesWhileTheLockIsHeld([&] { mem_SetPoolLocked(pool, true); },
                                                   [&] { return mem_IsPoolLocked(pool); }));
    EXPECT_TRUE(mem_IsPoolLocked(pool));
    EXPECT_FALSE(memTest_ChangesWhileTheLockIsHeld([&] { mem_SetPoolFallbackAllowed(pool, false); },
                                                   [&] { return mem_IsPoolFallbackAllowed(pool); }));
    EXPECT_FALSE(mem_IsPoolFallbackAllowed(pool));
    mem_SetPoolLocked(pool, false);
    mem_SetPoolFallbackAllowed(pool, true);

    const int32_t heap = mem_CreateExternalHeapPool("shut down", NewRegion(8192), 8192, -1);
    Track(heap);
    // Creating the heap took a record from the node pool. Shutdown gives it back, so a new head of
    // the free list is the sign that shutdown has run.
    const memHeapBlock* firstFree = memTest_FirstFreeNodeUnlocked();
    EXPECT_FALSE(memTest_ChangesWhileTheLockIsHeld([&] { mem_ShutdownExternalHeapPool(heap); }, memTest_FirstFreeNode));
    EXPECT_NE(memTest_FirstFreeNodeUnlocked(), firstFree);  // its record went back afterwards
}

TEST_F(memPoolTableTest, ALockedPoolStillAllocatesAndFreesButSaysSo)
{
    const int32_t pool = MakeSpacePool("locked", 65536);
    // Locking does not block anything: an allocation succeeds with a warning, and a free succeeds
    // with an error line.
    mem_SetPoolLocked(pool, true);
    EXPECT_TRUE(mem_IsPoolLocked(pool));
    twLogCapture capture;
    void* block = mem_AllocateFromPool(pool, 100, 0);
    EXPECT_EQ(mem_FindPoolOfAddress(block), pool);
    std::vector<std::string> lines = capture.Take();
    const int warning = memTest_Find(lines, kLockedAllocation);
    ASSERT_GE(warning, 0);
    EXPECT_NE(lines[size_t(warning)].find("WARN"), std::string::npos);

    const size_t used = mem_GetTotalCommit(pool);
    mem_Free(block);
    // The falling commit proves that the block really went back to the locked pool.
    EXPECT_LT(mem_GetTotalCommit(pool), used);
    lines = capture.Take();
    const int error = memTest_Find(lines, kLockedFree);
    ASSERT_GE(error, 0);
    EXPECT_NE(lines[size_t(error)].find("ERROR"), std::string::npos);
    mem_SetPoolLocked(pool, false);
}

namespace
{
// Hooks run inside the global memory lock, so they record into fixed storage.
struct memHookLog
{
    // Eight entries are enough for the four calls the test expects; the hooks drop whatever comes
    // after the eighth.
    char calls[8][96];
    int count = 0;
};

void memTest_AllocationHook(void* address, size_t size, void* pointer, uint32_t value)
{
    // The pointer and the value given to mem_SetPoolHooks come back with every call, which is how
    // the hook finds its log without a global.
    memHookLog* log = static_cast<memHookLog*>(pointer);
    if (log->count < 8)
        snprintf(log->calls[log->count++], 96, "alloc %p %zu %u", address, size, value);
}

void memTest_FreeHook(void* address, void* pointer, uint32_t value)
{
    memHookLog* log = static_cast<memHookLog*>(pointer);
    if (log->count < 8)
        snprintf(log->calls[log->count++], 96, "free %p %u", address, value);
}

std::string memTest_Text(const char* format, const void* address, size_t size = 0)
{
    char text[96];
    // The size is passed even for the free format, which does not use it; printf functions ignore
    // surplus arguments.
    snprintf(text, sizeof(text), format, address, size);
    return text;
}
}  // namespace

TEST_F(memPoolTableTest, HooksSeeEveryAllocationFreeAndReallocation)
{
    const int32_t pool = MakeSpacePool("hooked", 65536);
    memHookLog log;
    mem_SetPoolHooks(pool, memTest_AllocationHook, memTest_FreeHook, &log, 7);

    void* block = mem_AllocateFromPool(pool, 100, 0);
    // Growing from 100 to 20000 bytes reaches the hooks as two events, a free of the old address
    // and then an allocation at the new one, with no separate reallocation event.
    void* moved = mem_ReallocateFromPool(pool, block, 20000, 0);
    mem_Free(moved);
    // The log is a local variable, so the hooks are removed before it goes out of scope and while
    // the pool still exists.
    mem_SetPoolHooks(pool, nullptr, nullptr, nullptr, 0);
    const std::vector<std::string> calls(log.calls, log.calls + log.count);
    const std::vector<std::string> expected = {
        memTest_Text("alloc %p %zu 7", block, 100),
        memTest_Text("free %p 7", block),
        memTest_Text("alloc %p %zu 7", moved, 20000),
        memTest_Text("free %p 7", moved),
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(memPoolTableTest, ReallocationKeepsContentsAndFollowsTheFallbackRules)
{
    const int32_t pool = MakeSpacePool("realloc", 8192, 0);
    // Reallocating null works as a plain allocation.
    char* block = static_cast<char*>(mem_Reallocate(nullptr, 10));
    ASSERT_NE(block, nullptr);
    mem_Free(block);

    block = static_cast<char*>(mem_AllocateFromPool(pool, 100, 0));
    memset(block, 'x', 100);
    char* grown = static_cast<char*>(mem_Reallocate(block, 3000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(grown), pool);
    EXPECT_EQ(std::string(grown, 100), std::string(100, 'x'));

    // An overflowed pool reallocates in its fallback first: the block moves to pool 0.
    twLogCapture capture;
    void* overflow = mem_AllocateFromPool(pool, 20000, 0);
    // 20000 bytes cannot fit into a pool of 8192, so this allocation serves to set the overflowed
    // mark.
    EXPECT_TRUE(mem_HasPoolOverflowed(pool));
    const size_t used = mem_GetTotalCommit(pool);
    char* moved = static_cast<char*>(mem_Reallocate(grown, 4000));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(moved), 0);
    EXPECT_EQ(std::string(moved, 100), std::string(100, 'x'));
    // The old block must have gone back to the pool when its contents moved to pool 0.
    EXPECT_LT(mem_GetTotalCommit(pool), used);

    // Aligned reallocation is refused, and marks no pool overflowed.
    capture.Take();
    void* other = mem_AllocateFromPool(pool, 16, 0);
    // The refusal returns null and leaves the old block valid, so it is still freed below.
    EXPECT_EQ(mem_ReallocateFromPool(pool, other, 64, 64), nullptr);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "Aligned realloc is not supported"));
    // The refusal is no lack of space, so it must not mark the fallback pool as full.
    EXPECT_FALSE(mem_HasPoolOverflowed(0));
    mem_Free(other);
    mem_Free(moved);
    mem_Free(overflow);
}

TEST_F(memPoolTableTest, BlockAndExternalHeapPoolsThroughTheTable)
{
    char* memory = NewRegion(4 * 256);
    alignas(8) uint32_t state[8];
    memBlockAllocator* allocator = reinterpret_cast<memBlockAllocator*>(state);
    memBlockAllocator_Initialise(4, 4 * 256, allocator, sizeof(state));
    const int32_t blocks = mem_CreateBlockPool("blocks", memory, 4 * 256, allocator, -1);
    Track(blocks);
    // With fallback on, the fifth request would be served from other memory instead of returning
    // null.
    mem_SetPoolFallbackAllowed(blocks, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mem_AllocateFromPool(blocks, 200, 0), memory + i * 256);
    EXPECT_EQ(mem_GetTotalCommit(blocks), 4u * 256);
    twLogCapture capture;
    EXPECT_EQ(mem_AllocateFromPool(blocks, 200, 0), nullptr);
    // Offset 512 is the start of block 2. Freeing it by address lowers the commit from 1024 to
    // 768.
    mem_Free(memory + 512);
    EXPECT_EQ(mem_GetTotalCommit(blocks), 3u * 256);

    char* heapMemory = NewRegion(8192);
    const int32_t heap = mem_CreateExternalHeapPool("heap", heapMemory, 8192, -1);
    Track(heap);
    void* a = mem_AllocateFromPool(heap, 1, 0);
    void* b = mem_AllocateFromPool(heap, 1025, 0);
    EXPECT_EQ(a, heapMemory);
    // This heap rounds to 1024 bytes as well: requests of 1 and 1025 take 1024 and 2048, together
    // 3072.
    EXPECT_EQ(mem_GetExternalAllocationSize(a), 1024u);
    EXPECT_EQ(mem_GetExternalAllocationSize(b), 2048u);
    EXPECT_EQ(mem_GetTotalCommit(heap), 3072u);
    mem_Free(a);
    mem_Free(b);
    EXPECT_EQ(mem_GetTotalCommit(heap), 0u);
    // Both blocks are back by now, so shutdown must find nothing to report as a leak.
    mem_ShutdownExternalHeapPool(heap);
    EXPECT_FALSE(memTest_Contains(capture.Take(), "detected leaks"));
}

namespace
{
// What the commit callback reports. Setting it lets a test choose the usage figure without
// allocating anything.
size_t s_commit = 0;
void* memTest_NoAllocation(size_t, size_t, void*, uint32_t)
{
    // Always null, so any request to such a pool counts as a full pool and sets the overflowed
    // mark.
    return nullptr;
}
void memTest_NoFree(void*, void*, uint32_t)
{
}
size_t memTest_Commit(void*, uint32_t)
{
    return s_commit;
}
}  // namespace

TEST_F(memPoolTableTest, UsageLinesFollowTheirFormat)
{
    const int32_t pool = mem_CreateCallbackPool("cb", reinterpret_cast<void*>(0x40000000), 0x100000,
                                                memTest_NoAllocation, memTest_NoFree, memTest_Commit, nullptr, 0, -1);
    Track(pool);
    const int32_t big = mem_CreateCallbackPool("big", reinterpret_cast<void*>(0x50000000), 0x300000,
                                               memTest_NoAllocation, memTest_NoFree, memTest_Commit, nullptr, 0, -1);
    Track(big);
    // The 1 MB pool is shown in KB and the 3 MB pool in MB, even with nothing in use. In the
    // smaller pool, use below 1 KB is shown in bytes. 0x180000 is 1,572,864 bytes, which prints as
    // 1.500 MB.
    const struct
    {
        int32_t pool;
        size_t commit;
        const char* line;
    } cases[] = {
        {pool, 2048, "Pool                       cb is using       2 KB out of    1024 KB (      0 KB fragmented) \n"},
        {pool, 512, "Pool                       cb is using     512  B out of    1024 KB (      0 KB fragmented) \n"},
        {big, 0, "Pool                      big is using   0.000 MB out of   3.000 MB (      0 KB fragmented) \n"},
        {big, 0x180000, "Pool                      big is using   1.500 MB out of   3.000 MB (      0 KB fragmented) \n"},
    };
    for (const auto& test : cases)
    {
        s_commit = test.commit;
        char line[256];
        mem_FormatPoolUsage(test.pool, line, sizeof(line));
        EXPECT_STREQ(line, test.line);
    }

    // An overflowed pool shows its tracking total.
    twLogCapture capture;
    void* block = mem_AllocateFromPool(pool, 100, 0);
    // The callback returned null and the pool has no other parent, so the block comes from global
    // memory.
    ASSERT_NE(block, nullptr);
    s_commit = 2048;
    char line[256];
    mem_FormatPoolUsage(pool, line, sizeof(line));
    EXPECT_STREQ(line, "Pool                       cb is using       2 KB out of    1024 KB (      0 KB fragmented)  - "
                       "FULL ( tracking size 0 )\n");
    mem_Free(block);
}

TEST_F(memPoolTableTest, TotalCommitIsNotSupportedWithoutACommitCallback)
{
    const int32_t pool = mem_CreateCallbackPool("nocommit", reinterpret_cast<void*>(0x60000000), 0x1000,
                                                memTest_NoAllocation, memTest_NoFree, nullptr, 0, -1);
    Track(pool);
    twLogCapture capture;
    // Zero stands for unknown here, not for empty; the log line tells the two apart.
    EXPECT_EQ(mem_GetTotalCommit(pool), 0u);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "INFO \t-\tTotal commit not supported for this pool type.\n"));
}

TEST_F(memPoolTableTest, LargestFreeBlockAndFragmentation)
{
    const int32_t pool = MakeSpacePool("fragments", 65536);
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(mem_AllocateFromPool(pool, 4000, 0));
    // Blocks 1 and 3 are not neighbours, so their two holes cannot join and stay apart from the
    // free space at the end.
    mem_Free(blocks[1]);
    mem_Free(blocks[3]);
    const size_t largest = mem_GetLargestFreeBlock(pool);
    ASSERT_GT(largest, 0u);
    // Without this, the request that is one byte too large would succeed from other memory and the
    // limit would not show.
    mem_SetPoolFallbackAllowed(pool, false);
    twLogCapture capture;
    void* fits = mem_AllocateFromPool(pool, largest, 0);
    EXPECT_NE(fits, nullptr);
    // Freed at once so that the commit used in the formula below matches the state in which the
    // largest block was measured.
    mem_Free(fits);
    EXPECT_EQ(mem_AllocateFromPool(pool, largest + 1, 0), nullptr);
    mem_SetPoolFallbackAllowed(pool, true);

    // Fragmentation is the free memory outside the largest free block: the pool size less what is
    // committed and less that block.
    EXPECT_EQ(mem_GetFragmentation(pool), 65536 - mem_GetTotalCommit(pool) - largest);
    EXPECT_GT(mem_GetFragmentation(pool), 7000u);  // the two 4000-byte holes
    mem_CheckPool(pool);
    mem_CheckAllPools();
    for (int i : {0, 2, 4, 5})
        mem_Free(blocks[size_t(i)]);
}

TEST_F(memPoolTableTest, DumpAndPoolList)
{
    const int32_t pool = MakeSpacePool("dumped", 65536);
    void* a = mem_AllocateFromPool(pool, 100, 0);
    void* b = mem_AllocateFromPool(pool, 100, 0);
    mem_Free(a);
    twLogCapture capture;
    mem_DumpPoolContents(pool);
    std::vector<std::string> lines = capture.Take();
    int chunks = 0;
    for (const std::string& line : lines)
        chunks += line.find("Chunk at ") != std::string::npos ? 1 : 0;
    // The freed first block, the second block and the free space at the end. The block in use
    // keeps the two free parts from joining, which also explains the count of two free chunks.
    EXPECT_EQ(chunks, 3);
    // 100 bytes plus 8 bytes of chunk overhead round up to 112, the next multiple of 16.
    EXPECT_TRUE(memTest_Contains(lines, "( used 2, size 112 )"));
    for (const char* text : {"sum: ", "nfree: 2", "m->footprint: 65536", "m->max_footprint: ", "mfree: ", "m->topsize: "})
        EXPECT_TRUE(memTest_Contains(lines, text)) << text;

    const int32_t bare = MakeBarePool("bare", 0x7000, 0x100);
    mem_DumpPoolContents(bare);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "Content dumping not supported for this pool type.\n"));

    char list[4096];
    size_t length = 0;
    const size_t returned = mem_FormatPoolList(list, sizeof(list), &length);
    EXPECT_EQ(returned, strlen(list));
    EXPECT_EQ(length, returned);
    const std::string text = list;
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Config=Release,Platform=Windows\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("POOL,pool0,"), std::string::npos);
    // Base and size are written in hexadecimal without a prefix: 0x7000 and 0x100 appear as 7000
    // and 100.
    EXPECT_NE(text.find("POOL,bare,7000,100\r\n"), std::string::npos);
    mem_Free(b);
}

TEST(memPoolTable, PoolAllocationsGoToMallocOnlyWhenRouted)
{
    void* routed = mem_Allocate(64);
    // The block lies outside every pool exactly when the build routes allocations to malloc.
    EXPECT_EQ(mem_FindPoolOfAddress(routed) == -1, bool(TW_POOLS_USE_MALLOC));
    mem_Free(routed);
    // The pool-named calls take a routed block back as well.
    char* block = static_cast<char*>(mem_ReallocateFromPool(0, nullptr, 16, 0));
    ASSERT_NE(block, nullptr);
    // Four bytes include the terminator, so the string can be compared after the block has grown.
    memcpy(block, "abc", 4);
    block = static_cast<char*>(mem_ReallocateFromPool(0, block, 4096, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    mem_FreeToPool(0, block);
    void* fresh = mem_ReallocateFromPool(0, nullptr, 32, 0);
    ASSERT_NE(fresh, nullptr);
    mem_FreeToPool(0, fresh);
    // From here on allocations use the pools in either build. The routed blocks above are all
    // freed before the switch.
    memTestRealPools realPools;
    void* pooled = mem_Allocate(64);
    EXPECT_EQ(mem_FindPoolOfAddress(pooled), 0);
    mem_Free(pooled);
}

// A system pool's blocks lie in no pool's range on a 64-bit heap: reallocating and
// freeing them must take the global-memory paths, not stop the program.
TEST_F(memPoolTableTest, SystemPoolBlocksReallocateAndFree)
{
    twLogCapture capture;
    const int32_t pool = mem_CreateSystemPool("system", 0);
    ASSERT_GE(pool, 0);
    char* block = static_cast<char*>(mem_AllocateFromPool(pool, 16, 0));
    ASSERT_NE(block, nullptr);
    // Fifteen characters and the terminator fill the 16-byte block exactly, so losing even the
    // last byte in the move could show up in the comparison.
    memcpy(block, "0123456789abcde", 16);
    char* grown = static_cast<char*>(mem_ReallocateFromPool(pool, block, 4096, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "0123456789abcde");
    mem_Free(grown);
    void* aligned = mem_AllocateFromPool(pool, 100, 64);
    ASSERT_NE(aligned, nullptr);
    // The pool has to honour the alignment although the block comes from the system heap, and
    // mem_Free must accept such a block too.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    mem_Free(aligned);
    mem_DestroyPool(pool);
}
