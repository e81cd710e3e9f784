/*
 * Runs pool objects over blocks of real memory and checks them from two sides: through the
 * object's own methods and through the global mem_ functions, which know a pool only by its index.
 * The tests go from a plain pool to sub pools, double-ended pools, tracked pools and an STL
 * allocator tied to a pool. Lifetimes nest: the backing region is declared before the pool built
 * on it, and sub pools are destroyed before their owner goes. Pushing a pool makes it the target
 * of allocations that name no pool, so pushes and pops are paired around exactly the code meant to
 * use it.
 */
#include "Memory/MEM_Pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MEM_TestSupport.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

namespace
{
// The member is built before a test body starts and torn down after it ends, so a test's local
// regions and pools live entirely inside it. The death tests use plain TEST and declare the same
// object themselves, ahead of their region.
class memPoolObjectTest : public ::testing::Test
{
protected:
    memTestRealPools m_realPools;
};
}  // namespace

TEST_F(memPoolObjectTest, APoolObjectOwnsOneSlotOfTheTable)
{
    memTestRegion region(1 << 20);
    // Kept outside the inner scope so that the index can still be queried once the pool's
    // destructor has run.
    int32_t index;
    {
        memPool pool("object", region.Base(), region.Size(), -1);
        index = pool.GetIndex();
        ASSERT_GE(index, 0);
        EXPECT_STREQ(mem_GetPoolName(index), "object");
        EXPECT_EQ(pool.GetBase(), region.Base());
        EXPECT_EQ(pool.GetSize(), region.Size());

        // The baseline is measured, not assumed to be zero; the final check compares against it
        // after the three blocks are freed.
        const size_t empty = pool.GetTotalCommit();
        void* block = pool.Allocate(1000);
        void* aligned = pool.AllocateAligned(100, 128);
        EXPECT_EQ(mem_FindPoolOfAddress(block), index);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 128, 0u);
        EXPECT_GT(pool.GetTotalCommit(), empty);

        // mem_Allocate takes no pool, so only the push steers this block into the pool; the pop
        // restores the previous current pool before anything else allocates.
        pool.Push();
        void* current = mem_Allocate(10);
        pool.Pop();
        EXPECT_EQ(mem_FindPoolOfAddress(current), index);

        pool.SetLocked(true);
        EXPECT_TRUE(pool.IsLocked());
        pool.SetLocked(false);
        pool.Free(block);
        pool.Free(aligned);
        pool.Free(current);
        EXPECT_EQ(pool.GetTotalCommit(), empty);
        EXPECT_LE(pool.GetFragmentation(), 16u);  // one free block: only its own overhead
    }
    EXPECT_FALSE(mem_IsPoolInUse(index));
}

TEST_F(memPoolObjectTest, SubPoolsLieInsideTheirOwnerAndFallBackWhereItDoes)
{
    memTestRegion region(1 << 20);
    memPool owner("owner", region.Base(), region.Size(), 0);
    // The caller supplies the array for the sub pool pointers, and its length is the hard limit on
    // live sub pools.
    memPool* slots[4];
    owner.SetSubPoolStorage(slots, 4);

    // Arguments are the name, the size in bytes, the number of slots for its own sub pools, and
    // the alignment, where 0 asks for none in particular.
    memPool* sub = owner.CreateSubPool<memPool>("sub", 65536, 3, 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(owner.GetSubPoolCount(), 1);
    EXPECT_EQ(owner.GetSubPool(0), sub);
    EXPECT_EQ(mem_GetPoolParent(sub->GetIndex()), 0);  // the owner's parent
    // The object belongs to the owner, the sub pool's memory to the sub pool.
    EXPECT_EQ(mem_FindPoolOfAddress(sub), owner.GetIndex());
    // A block from the sub pool resolves to the sub pool, although its address also lies in the
    // owner's region. It sits above the object because the object comes first and its memory
    // follows.
    void* block = sub->Allocate(100);
    EXPECT_EQ(mem_FindPoolOfAddress(block), sub->GetIndex());
    EXPECT_GT(static_cast<char*>(block), reinterpret_cast<char*>(sub));

    // A sub pool's own slots hold pointers: fill them and the memory around stays sound.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(sub->CreateSubPool<memPool>("nested", 4096, 0, 0), nullptr) << i;
    // Both heaps are checked, since slot pointers written outside their place could damage the sub
    // pool's heap or the owner's around it.
    mem_CheckPool(owner.GetIndex());
    mem_CheckPool(sub->GetIndex());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mem_GetPoolSize(sub->GetSubPool(i)->GetIndex()), 4096u);

    // Sub pool memory aligned as asked.
    memPool* aligned = owner.CreateSubPool<memPool>("aligned", 8192, 0, 4096);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned->GetBase()) % 4096, 0u);

    // Taken while both sub pools are live, so destroying them has to bring the figure down.
    const size_t used = owner.GetTotalCommit();
    // Teardown runs from the inside out: nested pools, then the block, then the sub pool. Index 0
    // is destroyed repeatedly, which works because each call lowers the count and moves a
    // remaining pool into that place.
    while (sub->GetSubPoolCount() > 0)
        sub->DestroySubPool(sub->GetSubPool(0));
    sub->Free(block);
    owner.DestroySubPool(sub);
    owner.DestroySubPool(aligned);
    EXPECT_LT(owner.GetTotalCommit(), used);
    EXPECT_EQ(owner.GetSubPoolCount(), 0);
}

TEST_F(memPoolObjectTest, ExternalSubPoolsKeepTheirBookkeepingOutside)
{
    memTestRegion region(1 << 20);
    memPool owner("owner", region.Base(), region.Size(), -1);
    memPool* slots[2];
    owner.SetSubPoolStorage(slots, 2);
    const size_t ownerEmpty = owner.GetTotalCommit();

    memExternalSubPool* external = owner.CreateExternalSubPool<memExternalSubPool>("external", 16384, 0, 1024);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(mem_GetPoolType(external->GetIndex()), memPoolKind_ExternalHeap);
    EXPECT_EQ(mem_FindPoolOfAddress(external->GetBase()), external->GetIndex());
    EXPECT_NE(mem_FindPoolOfAddress(external), owner.GetIndex());  // the object comes from the current pool
    EXPECT_EQ(reinterpret_cast<uintptr_t>(external->GetBase()) % 1024, 0u);

    // The block starts exactly at the base, so no header lies in front of it. The 1500 bytes asked
    // for are reported as 2048: both size queries give the rounded size, not the requested one.
    void* block = external->Allocate(1500);
    EXPECT_EQ(block, external->GetBase());
    EXPECT_EQ(mem_GetExternalAllocationSize(block), 2048u);
    EXPECT_EQ(memVram_GetAllocationSize(block), 2048u);
    external->Free(block);
    // Exactly zero, not a measured baseline as for the ordinary pools: the external pool keeps no
    // bookkeeping in its own memory.
    EXPECT_EQ(external->GetTotalCommit(), 0u);
    // Destroying a sub pool gives its memory back to the owner, whichever way it was made.
    owner.DestroySubPool(external);
    EXPECT_EQ(owner.GetTotalCommit(), ownerEmpty);

    memDoubleEndedPool34* stacked = owner.CreateExternalSubPool<memDoubleEndedPool34>("external double", 4096, 0, 0);
    ASSERT_NE(stacked, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(stacked->GetBase()), stacked->GetIndex());
    // Strictly more than 4096 above the baseline: the sub pool costs its owner more than the bytes
    // it manages.
    EXPECT_GT(owner.GetTotalCommit(), ownerEmpty + 4096);
    owner.DestroySubPool(stacked);
    EXPECT_EQ(owner.GetTotalCommit(), ownerEmpty);
    EXPECT_EQ(owner.GetSubPoolCount(), 0);
}

TEST(memPoolObjectDeathTest, TooManySubPoolsIsFatal)
{
    twCrashDirectory crashDirectory;
    memTestRealPools realPools;
    memTestRegion region(1 << 20);
    memPool owner("owner", region.Base(), region.Size(), -1);
    memPool* slots[2];
    owner.SetSubPoolStorage(slots, 2);
    // These two fill both slots while nearly the whole 1 MiB stays free, so the failures below
    // come from the slot count and not from lack of memory.
    owner.CreateSubPool<memPool>("a", 4096, 0, 0);
    owner.CreateSubPool<memPool>("b", 4096, 0, 0);
    EXPECT_DEATH(owner.CreateSubPool<memPool>("third", 4096, 0, 0),
                 "memPool::CreateSubPool exceeded the max sub pool count \\(2\\) for sub pool third");
    // External sub pools draw on the same slots as ordinary ones, so this call hits the same limit
    // but reports its own method name.
    EXPECT_DEATH(owner.CreateExternalSubPool<memExternalSubPool>("fourth", 4096, 0, 0),
                 "memPool::CreateExternalSubPool exceeded the max sub pool count \\(2\\) for sub pool fourth");
    // The fatal calls ran in child processes, so this process still holds the two sub pools made
    // above and has to destroy them.
    while (owner.GetSubPoolCount() > 0)
        owner.DestroySubPool(owner.GetSubPool(0));
}

// ---------------------------------------------------------------------------
// Double-ended pools

namespace
{
// The pool gets only 100 bytes of its region, so the offsets the tests expect can be worked out by
// hand.
class memDoubleEndedTest : public ::testing::Test
{
protected:
    memDoubleEndedTest() : m_region(4096), m_pool("double", m_region.Base(), 100, -1)
    {
        // With fallback off, an allocation that does not fit returns null, which the tests can
        // check, instead of being served from another pool.
        mem_SetPoolFallbackAllowed(m_pool.GetIndex(), false);
    }
    ~memDoubleEndedTest() override
    {
        // The destructor body runs before the members are destroyed, so the pool's index is still
        // valid here.
        mem_SetPoolFallbackAllowed(m_pool.GetIndex(), true);
    }
    char* Base() const { return m_region.Base(); }

    // Declaration order matters: m_pool is built on m_region.Base(), so the region must come
    // first, and destruction then runs in reverse.
    memTestRealPools m_realPools;
    memTestRegion m_region;
    memDoubleEndedPool34 m_pool;
};
}  // namespace

TEST_F(memDoubleEndedTest, BothEndsShareTheMemory)
{
    EXPECT_EQ(mem_GetPoolType(m_pool.GetIndex()), memPoolKind_Callbacks);
    char* bottom = static_cast<char*>(m_pool.Allocate(30));
    m_pool.SetAllocationEnd(memDoubleEndedPool34::kTop);
    // The top end grows downwards: 100 - 30 = 70. The first block went to the bottom because that
    // is the end in use until another is set.
    char* top = static_cast<char*>(m_pool.Allocate(30));
    EXPECT_EQ(bottom, Base());
    EXPECT_EQ(top, Base() + 70);
    EXPECT_EQ(m_pool.GetTotalCommit(), 60u);
    EXPECT_EQ(mem_GetTotalCommit(m_pool.GetIndex()), 60u);

    twLogCapture capture;
    // The used ranges are 0 to 30 and 70 to 100, which leaves 40 bytes between them for a request
    // of 50.
    EXPECT_EQ(m_pool.Allocate(50), nullptr);  // the ends would cross
    // The allocation end is still set to top, yet this resets the bottom offset: a free finds its
    // end from the block, not from the current setting.
    m_pool.Free(bottom);
    EXPECT_EQ(m_pool.GetBottomOffset(), 0u);
    m_pool.Free(top);
    EXPECT_EQ(m_pool.GetTopOffset(), 100u);
    EXPECT_EQ(m_pool.GetTotalCommit(), 0u);
}

TEST_F(memDoubleEndedTest, AlignmentAppliesToTheOffset)
{
    // The rows share one pool and build on each other. Top: 100 - 10 = 90, rounded down to 80 for
    // alignment 16; then 80 - 10 = 70. Bottom: 3 bytes at 0, so the next free offset is 3, rounded
    // up to 8.
    const struct
    {
        int32_t end;
        size_t size;
        size_t alignment;
        size_t offset;
    } cases[] = {
        {memDoubleEndedPool34::kTop, 10, 16, 80},
        {memDoubleEndedPool34::kTop, 10, 0, 70},
        {memDoubleEndedPool34::kBottom, 3, 0, 0},
        {memDoubleEndedPool34::kBottom, 5, 8, 8},
    };
    std::vector<void*> blocks;
    for (const auto& test : cases)
    {
        m_pool.SetAllocationEnd(test.end);
        void* block = m_pool.AllocateAligned(test.size, test.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(static_cast<char*>(block) - Base(), ptrdiff_t(test.offset)) << test.size << " " << test.alignment;
        blocks.push_back(block);
    }
    // Each end accepts frees only newest first, so the blocks go back in reverse.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        m_pool.Free(*it);
    EXPECT_EQ(m_pool.GetTotalCommit(), 0u);
}

TEST_F(memDoubleEndedTest, EachEndHoldsAtMost34Allocations)
{
    twLogCapture capture;
    std::vector<void*> blocks;
    // One byte each uses 34 of the 100 bytes, so the next request can fail only for want of a
    // slot.
    for (int i = 0; i < 34; ++i)
        blocks.push_back(m_pool.Allocate(1));
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
    EXPECT_EQ(m_pool.Allocate(1), nullptr);  // room left, but no slot
    EXPECT_TRUE(memTest_Contains(capture.Take(), "cannot fallback, pool is full"));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        m_pool.Free(*it);
    EXPECT_EQ(m_pool.GetBottomCount(), 0);
}

TEST_F(memDoubleEndedTest, FreeingOutOfOrderIsFatalUnlessShuttingDown)
{
    twCrashDirectory crashDirectory;
    void* first = m_pool.Allocate(10);
    void* second = m_pool.Allocate(10);
    // The death happens in a child process, so both blocks are still allocated here for the second
    // half of the test.
    EXPECT_DEATH(m_pool.Free(first), "Trying to free allocation 0x[0-9a-f]+ out of order in double-ended pool");
    {
        // While the environment is shutting down, the same mistake is logged as an error and the
        // free is skipped. The inner scope ends that state before the normal frees below.
        twScopedEnvironment environment({"tarnwing"});
        environment.Get()->SetShuttingDown();
        twLogCapture capture;
        m_pool.Free(first);
        const std::vector<std::string> lines = capture.Take();
        const int line = memTest_Find(lines, "out of order in double-ended pool");
        ASSERT_GE(line, 0);
        EXPECT_NE(lines[size_t(line)].find("ERROR"), std::string::npos);
        EXPECT_EQ(m_pool.GetBottomCount(), 2);  // the block stays allocated
    }
    // Newest first this time, which also shows that the refused free left the pool's order intact.
    m_pool.Free(second);
    m_pool.Free(first);
    EXPECT_EQ(m_pool.GetBottomCount(), 0);
}

// A block freed after the sub pool it came from was destroyed lands in the double-ended pool
// that held the sub pool, out of order there; the report names the sub pool it came from, and
// only then.
TEST(memDoubleEndedDeathTest, AFreeOutOfOrderNamesTheDestroyedSubPoolItCameFrom)
{
    twCrashDirectory crashDirectory;
    memTestRealPools realPools;
    memTestRegion region(1 << 20);
    memDoubleEndedPool34 owner("stacked owner", region.Base(), 1 << 19, -1);
    memPool* slots[2];
    owner.SetSubPoolStorage(slots, 2);
    // Sub pools are taken from the top, so mission lies below front and is the newest block there;
    // it can be destroyed in order while front stays.
    owner.SetAllocationEnd(memDoubleEndedPool34::kTop);
    memPool* front = owner.CreateSubPool<memPool>("front sub", 65536, 0, 16);
    memPool* mission = owner.CreateSubPool<memPool>("mission sub", 65536, 0, 16);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(mission, nullptr);
    void* kept = front->Allocate(64);
    void* left = mission->Allocate(64);
    ASSERT_EQ(mem_FindPoolOfAddress(left), mission->GetIndex());
    owner.DestroySubPool(mission);  // while its block is live
    // With the sub pool gone, the address resolves to the owner, so a later mem_Free is handed to
    // the double-ended pool, which holds no block starting there.
    ASSERT_EQ(mem_FindPoolOfAddress(left), owner.GetIndex());
    // The new block goes to the bottom end, far from the memory mission left near the top, so that
    // memory is not reused before the cases run.
    owner.SetAllocationEnd(memDoubleEndedPool34::kBottom);
    char* newer = static_cast<char*>(owner.Allocate(32));
    ASSERT_NE(newer, nullptr);

    // The first report also contains the text expected of the second, so matching that text alone
    // would not show that the second lacks a cause. The cause field drives the explicit check for
    // its absence.
    const struct
    {
        const char* what;
        void* address;
        const char* expected;  // the report's end
        const char* cause;     // a part of it only that report has, or null
    } cases[] = {
        {"a block of the destroyed sub pool", left,
         "out of order in double-ended pool \\(a block of pool mission sub, destroyed before it was freed\\)",
         "a block of pool mission sub"},
        {"inside the owner's newest block", newer + 16, "out of order in double-ended pool", nullptr},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_DEATH(mem_Free(test.address), test.expected);
        // Lives for one pass only. If the shutdown state lasted into the next pass, its free would
        // be logged instead of fatal and the death check would fail.
        twScopedEnvironment environment({"tarnwing"});
        environment.Get()->SetShuttingDown();
        twLogCapture capture;
        mem_Free(test.address);
        const std::vector<std::string> lines = capture.Take();
        const int line = memTest_Find(lines, "out of order in double-ended pool");
        ASSERT_GE(line, 0);
        EXPECT_NE(lines[size_t(line)].find("ERROR"), std::string::npos);
        EXPECT_EQ(lines[size_t(line)].find("destroyed before") != std::string::npos, test.cause != nullptr);
        if (test.cause != nullptr)
        {
            EXPECT_NE(lines[size_t(line)].find(test.cause), std::string::npos);
        }
    }
    // A sub pool made where the destroyed one was owns its memory again: no old name for it.
    owner.SetAllocationEnd(memDoubleEndedPool34::kTop);
    // Same end, size and alignment as mission, so it takes the memory mission gave back.
    memPool* again = owner.CreateSubPool<memPool>("mission again", 65536, 0, 16);
    ASSERT_NE(again, nullptr);
    char name[mem_PoolNameSize];
    EXPECT_FALSE(mem_FindDestroyedPoolOfAddress(again->GetBase(), name, sizeof(name)));
    owner.DestroySubPool(again);
    // The address once belonged to mission, but the pool destroyed there last gives the name.
    EXPECT_TRUE(mem_FindDestroyedPoolOfAddress(left, name, sizeof(name)));
    EXPECT_STREQ(name, "mission again");

    owner.Free(newer);
    front->Free(kept);
    owner.DestroySubPool(front);
    EXPECT_EQ(owner.GetBottomCount(), 0);
    EXPECT_EQ(owner.GetTopCount(), 0);
}

// ---------------------------------------------------------------------------
// Tracked pools

TEST_F(memPoolObjectTest, ATrackedPoolRecordsLiveAllocationsAndReportsLeaks)
{
    memTestRegion region(1 << 20);
    memPool_Tracked<memPool> pool("tracked", region.Base(), region.Size(), -1);
    void* untracked = pool.Allocate(10);  // before tracking starts
    // Room for 4 records. Ids count from 0 at the first tracked allocation, so the earlier block
    // has neither record nor id.
    pool.StartTracking(4);
    std::vector<void*> blocks;
    for (size_t size : {100u, 200u, 300u})
        blocks.push_back(pool.Allocate(size));
    EXPECT_EQ(pool.GetRecordCount(), 3u);
    // Removing id 1 closes the gap: ids 0 and 2 end up at indexes 0 and 1. Freeing the untracked
    // block changes no record.
    pool.Free(blocks[1]);
    pool.Free(untracked);
    ASSERT_EQ(pool.GetRecordCount(), 2u);
    EXPECT_EQ(pool.GetRecord(0).id, 0);
    EXPECT_EQ(pool.GetRecord(1).id, 2);

    twLogCapture capture;
    pool.ReportLeaks();
    const std::vector<std::string> lines = capture.Take();
    // One note followed by one line for each of the two live records.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Note : Cannot track file and line numbers in release. Switch to debug if you want to "
                            "find the source of memory leaks.\n"),
              std::string::npos);
    char expected[96];
    snprintf(expected, sizeof(expected), "\tAllocation %p of size 100 (id 0).\n", blocks[0]);
    EXPECT_NE(lines[1].find(expected), std::string::npos);
    snprintf(expected, sizeof(expected), "\tAllocation %p of size 300 (id 2).\n", blocks[2]);
    EXPECT_NE(lines[2].find(expected), std::string::npos);

    // The record list never grows: once full it records nothing, and the ids stop.
    void* fourth = pool.Allocate(1);
    // The two records left plus ids 3 and 4 fill the list. The sixth block is still allocated but
    // gets no record, so the counter stays at 5.
    void* fifth = pool.Allocate(1);
    EXPECT_EQ(pool.GetRecordCount(), 4u);
    void* sixth = pool.Allocate(1);
    EXPECT_EQ(pool.GetRecordCount(), 4u);
    EXPECT_EQ(pool.GetAllocationCounter(), 5);
    pool.Free(sixth);
    for (void* block : {blocks[0], blocks[2], fourth, fifth})
        pool.Free(block);
    EXPECT_EQ(pool.GetRecordCount(), 0u);
    // Drops earlier output so that the last check sees only this report, which is empty, without
    // even the note, when nothing is live.
    capture.Take();
    pool.ReportLeaks();
    EXPECT_TRUE(capture.Take().empty());
}

// A free the hooks missed leaves its record; the block's address, given out again, is live as
// its newest record, and freeing it drops that one, in any order of frees.
TEST_F(memPoolObjectTest, ATrackedPoolDropsTheNewestRecordOfAnAddress)
{
    memTestRegion region(1 << 20);
    memPool_Tracked<memPool> pool("tracked reuse", region.Base(), region.Size(), -1);
    pool.StartTracking(8);
    void* kept = pool.Allocate(64);
    void* missed = pool.Allocate(64);
    // Clearing the hooks hides the next free from the tracker, so the record with id 1 stays
    // behind for a block that is gone.
    mem_SetPoolHooks(pool.GetIndex(), nullptr, nullptr, nullptr, 0);
    pool.Free(missed);
    // Starting again puts the hooks back but keeps the records and the id count: the next block
    // gets id 2 and becomes the third record.
    pool.StartTracking(8);
    void* again = pool.Allocate(64);
    // The rest of the test depends on the heap giving out the same address again, so it stops here
    // if that does not happen.
    ASSERT_EQ(again, missed);
    ASSERT_EQ(pool.GetRecordCount(), 3u);
    EXPECT_EQ(pool.GetRecord(2).address, again);
    // Ids 1 and 2 now share one address. The newer record goes, and the stale id 1 remains.
    pool.Free(again);
    ASSERT_EQ(pool.GetRecordCount(), 2u);
    EXPECT_EQ(pool.GetRecord(0).id, 0);
    EXPECT_EQ(pool.GetRecord(1).id, 1);
    // Frees in allocation order find their records too.
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.push_back(pool.Allocate(32));
    for (void* block : blocks)
        pool.Free(block);
    pool.Free(kept);
    // Only the stale record is left, as no later free removed it by mistake.
    ASSERT_EQ(pool.GetRecordCount(), 1u);
    EXPECT_EQ(pool.GetRecord(0).id, 1);
}

TEST_F(memPoolObjectTest, ATrackedPoolBreaksOnItsChosenAllocation)
{
    memTestRegion region(1 << 20);
    memPool_Tracked<memDoubleEndedPool34> pool("tracked double", region.Base(), 4096, -1);
    pool.StartTracking(8);
    // Ids start at 0, so the fourth allocation is the one that breaks.
    pool.SetBreakId(3);
    twLogCapture capture;
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
    {
        blocks.push_back(pool.Allocate(16));
        // Take empties the capture, so each pass sees only the messages of its own allocation.
        EXPECT_EQ(memTest_Contains(capture.Take(), "Breaking on allocation id 3.\n"), i == 3) << i;
    }
    // The chosen id breaks on its free as well as on its allocation. It is the newest block, so
    // the double-ended pool accepts it first.
    pool.Free(blocks[3]);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "Breaking on allocation id 3.\n"));
    for (int i = 2; i >= 0; --i)
        pool.Free(blocks[size_t(i)]);
    EXPECT_TRUE(capture.Take().empty());
}

TEST_F(memPoolObjectTest, ScopeUsageReportsWhatAStretchAllocated)
{
    memTestRegion region(1 << 20);
    memPool pool("scoped", region.Base(), region.Size(), -1);
    pool.Push();
    // The report notes the current pool when it is built, so it has to come after the push, and
    // Report has to run before the pop.
    memScopeUsageReport report("loading");
    void* block = mem_Allocate(1000);
    twLogCapture capture;
    report.Report();
    pool.Pop();
    std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    // The 1000 bytes asked for show up as 1008, because the report gives what the pool committed,
    // not what was requested.
    EXPECT_NE(lines[0].find("[loading] Mem used in scoped: 1008\n"), std::string::npos);
    EXPECT_NE(lines[1].find("[loading] VRAM used in pool0: "), std::string::npos);

    // Built while pool0 is current and reported with scoped pushed, so the start and end pools
    // differ and the change is logged first.
    memScopeUsageReport changed("changed");
    pool.Push();
    changed.Report();
    pool.Pop();
    lines = capture.Take();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[changed] Mem pool changed from pool0 to scoped\n"), std::string::npos);
    pool.Free(block);
}

// ---------------------------------------------------------------------------
// The pool-bound allocator

namespace
{
// An element that allocates in its constructor.
struct memTestElement
{
    memTestElement() : buffer(new char[64]) {}
    // A copy gets a fresh buffer without the contents. Sharing the pointer would make two
    // destructors delete it, and a buffer of its own also shows which pool was current when the
    // copy was made.
    memTestElement(const memTestElement&) : buffer(new char[64]) {}
    ~memTestElement() { delete[] buffer; }
    char* buffer;
};
}  // namespace

TEST_F(memPoolObjectTest, AnAllocatorKeepsItsPoolForStorageAndElements)
{
    memTestRegion region(1 << 20);
    memPool pool("stl", region.Base(), region.Size(), -1);
    pool.Push();
    // The allocator takes the pool that is current when it is built, so the push has to surround
    // only this declaration. Declared after the pool, the vector is destroyed before it.
    std::vector<memTestElement, memPoolSTLAllocator<memTestElement>> elements;
    pool.Pop();
    EXPECT_EQ(elements.get_allocator().GetPool(), pool.GetIndex());

    // Built while another pool is current: everything still lands in the vector's pool.
    elements.resize(10);
    EXPECT_EQ(mem_FindPoolOfAddress(elements.data()), pool.GetIndex());
    for (const memTestElement& element : elements)
        EXPECT_EQ(mem_FindPoolOfAddress(element.buffer), pool.GetIndex());
    EXPECT_EQ(mem_GetCurrentPool(), 0);

    // Copying the container carries the pool along instead of picking up pool 0, which is current
    // here.
    auto copy = elements;
    EXPECT_EQ(copy.get_allocator().GetPool(), pool.GetIndex());
    EXPECT_EQ(mem_FindPoolOfAddress(copy.data()), pool.GetIndex());
}
