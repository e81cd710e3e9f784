/*
 * Checks the memory system as a running program meets it: the root pools, the routing of new and
 * of video memory, and the always-on leak tracking. A static object records what it finds before
 * main, and the first test judges those records later. The tracking tests replace the global table
 * with one over a range of their own, so the words can be read directly, and their TearDown hands
 * the root table back. That swap is process-wide state, so a test that leaves it undone would
 * disturb the tests that follow.
 */
#include "Memory/MEM_Root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

#include "MEM_TestSupport.h"
#include "TW_TestSupport.h"

#ifndef TW_POOLS_USE_MALLOC
// A build that does not define the macro is taken to route new into the pools, so kPoolOfNew
// becomes 0 rather than -1.
#define TW_POOLS_USE_MALLOC 0
#endif

// C linkage keeps the symbol name unmangled, so it has to match the library's definition exactly.
extern "C" void* twEarlyLibrary_Block;

namespace
{
// What a static constructor of this program sees.
struct memStaticProbe
{
    bool rootReady = false;
    std::string pool0Name;
    // Starts at -2, which is neither of the two values kPoolOfNew can take, so a lookup that
    // stored nothing cannot pass the comparison.
    int32_t newOwner = -2;
    std::string text;

    memStaticProbe()
    {
        rootReady = mem_AreRootPoolsReady() && memRoot::GetMainPool() != nullptr;
        // A std::string must not be built from a null pointer, so a missing name leaves pool0Name
        // empty and the comparison in the test fails cleanly.
        if (const char* name = mem_GetPoolName(0))
            pool0Name = name;
        int* block = new int[4];
        newOwner = mem_FindPoolOfAddress(block);
        delete[] block;
        // 200 characters are too many for the buffer inside a std::string, so this forces a heap
        // allocation through the standard library as well.
        text.assign(200, 's');
    }
};
// Needs dynamic initialisation at namespace scope: as a local static its constructor would run
// only when a test first reached it, after main had started.
memStaticProbe s_probe;

// The pool a new block lands in where pool allocations are not routed to malloc.
constexpr int32_t kPoolOfNew = TW_POOLS_USE_MALLOC ? -1 : 0;
}  // namespace

TEST(memRoot, TheRootPoolsExistBeforeMain)
{
    // The constructor only recorded values, since no test was running then; they are asserted here
    // so that a failure belongs to a test.
    EXPECT_TRUE(s_probe.rootReady);
    EXPECT_EQ(s_probe.pool0Name, "pool0");
    EXPECT_EQ(s_probe.newOwner, kPoolOfNew);
    EXPECT_EQ(s_probe.text, std::string(200, 's'));

    const memPool* main = memRoot::GetMainPool();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetIndex(), 0);
    // Pool 0 is its own parent, so the root is recognised by an index equal to its parent, not by
    // a negative parent.
    EXPECT_EQ(mem_GetPoolParent(0), 0);
    EXPECT_NE(memRoot::GetDebugPool(), nullptr);
    // There is no separate video pool, which fits the memVram_ calls further down landing in pool
    // 0.
    EXPECT_EQ(memRoot::GetVramPool(), nullptr);
    EXPECT_NE(memRoot::GetTrackingTable(), nullptr);
}

TEST(memRoot, LibrariesThatAllocateInTheirStaticConstructorsStillWork)
{
    // Linked in: its constructor ran before this program's static objects.
    ASSERT_NE(twEarlyLibrary_Block, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(twEarlyLibrary_Block), kPoolOfNew);
    memset(twEarlyLibrary_Block, 1, 100);
    delete[] static_cast<char*>(twEarlyLibrary_Block);
    twEarlyLibrary_Block = nullptr;

    // Loaded at run time.
    void* library = dlopen(TW_LOADED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym yields the address of the library's pointer variable, not the block. Hence the void**
    // and the two null checks: one for the symbol, one for what it holds.
    void** block = static_cast<void**>(dlsym(library, "twLoadedLibrary_Block"));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(*block, nullptr);
    EXPECT_EQ(mem_FindPoolOfAddress(*block), kPoolOfNew);
    // Memory obtained inside the library is released by the program's delete[], so both must
    // resolve to the same allocator. This comes before dlclose because the variable that block
    // points to may be unmapped with the library.
    delete[] static_cast<char*>(*block);
    *block = nullptr;
    dlclose(library);
}

TEST(memRoot, VideoMemoryComesFromPoolZeroOnEveryThread)
{
    memTestRealPools realPools;
    EXPECT_EQ(memVram_GetCurrentPool(), 0);
    // The push is accepted but changes nothing: the current pool stays 0, not 5.
    memVram_PushPool(5);
    EXPECT_EQ(memVram_GetCurrentPool(), 0);
    memVram_PopPool();
    std::thread other([] {
        void* block = memVram_Allocate(100);
        void* aligned = memVram_AllocateAligned(100, 64);
        char* zeroed = static_cast<char*>(memVram_AllocateZeroed(100));
        EXPECT_EQ(mem_FindPoolOfAddress(block), 0);
        EXPECT_EQ(mem_FindPoolOfAddress(aligned), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
        // The explicit length matters: a string made from the pointer alone would stop at the
        // first zero byte and compare nothing.
        EXPECT_EQ(std::string(zeroed, 100), std::string(100, '\0'));
        EXPECT_EQ(memVram_GetAllocationSize(block), 0u);  // not an external heap
        memVram_Free(block);
        memVram_Free(aligned);
        memVram_Free(zeroed);
    });
    // Joining ends the worker's use of the pools before realPools is destroyed; destroying a
    // thread that is still joinable would terminate the program.
    other.join();
}

TEST(memRoot, AShutdownLeakReportNamesTheLeakedBlocks)
{
    memTestRealPools realPools;
    memPool* main = memRoot::GetMainPool();
    memPool* leaky = main->CreateSubPool<memPool>("leaky", 65536, 0, 0);
    ASSERT_NE(leaky, nullptr);
    void* first = leaky->Allocate(100);
    void* second = leaky->Allocate(5464);
    // Allocated and freed at once, so the report has a block it must leave out: two lines are
    // expected, not three.
    void* freed = leaky->Allocate(50);
    leaky->Free(freed);

    twLogCapture capture;
    const size_t total = memAlwaysOnTracking_ReportLeaks(leaky->GetIndex());
    // The tracked sizes are those requested, 100 + 5464 = 5564, without rounding or block
    // overhead.
    EXPECT_EQ(total, 100u + 5464u);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(leaky->GetIndex()), total);
    const std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    char expected[160];
    snprintf(expected, sizeof(expected), "Memory leak of size 100 from pool %d ('leaky') at %p.\n", leaky->GetIndex(),
             first);
    EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
    snprintf(expected, sizeof(expected), "Memory leak of size 5464 from pool %d ('leaky') at %p.\n", leaky->GetIndex(),
             second);
    EXPECT_NE(lines[1].find(expected), std::string::npos) << lines[1];

    // Reporting releases nothing. The blocks are freed here, which clears their entries, and only
    // then is the pool destroyed.
    leaky->Free(first);
    leaky->Free(second);
    EXPECT_EQ(memAlwaysOnTracking_ReportLeaks(leaky->GetIndex()), 0u);
    main->DestroySubPool(leaky);
}

// ---------------------------------------------------------------------------
// Always-on tracking over a table and range of the test's own

namespace
{
// Gives the tracker a private range and table, so the expected word index is simply the offset
// divided by 16.
class memTrackingTest : public memPoolTest
{
protected:
    // A 1 MiB range needs 1048576 / 16 = 65536 words. The non-zero fill makes it visible whether
    // initialisation clears them.
    memTrackingTest() : m_range(1 << 20), m_table(m_range.Size() / 16, 0xDEADBEEF) {}
    void SetUp() override
    {
        // The table size is passed in bytes: 65536 words of 4 bytes make 262144.
        memAlwaysOnTracking_Initialise(m_table.data(), m_table.size() * 4, m_range.Base(), m_range.Size());
    }
    void TearDown() override
    {
        // Back to the root table (it starts empty again).
        memAlwaysOnTracking_Initialise(memRoot::GetTrackingTable(), mem_GetPoolSize(0) / 4, mem_GetPoolBase(0),
                                       mem_GetPoolSize(0));
        memPoolTest::TearDown();
    }
    char* At(size_t offset) const { return m_range.Base() + offset; }

    // Must stay declared before m_table, whose initialiser reads m_range.Size(); members are
    // initialised in declaration order.
    memTestRegion m_range;
    std::vector<uint32_t> m_table;
};
}  // namespace

TEST_F(memTrackingTest, OneWordPerSixteenBytesHoldsPoolAndSize)
{
    // Initialisation clears the table.
    EXPECT_EQ(std::count(m_table.begin(), m_table.end(), 0u), ptrdiff_t(m_table.size()));
    memAlwaysOnTracking_Add(At(32), 3, 100);
    // Offset 32 / 16 gives word 2. The pool index fills the upper 16 bits and the size the lower
    // 16.
    EXPECT_EQ(m_table[2], 3u * 65536 + 100);
    memAlwaysOnTracking_Add(At(160), 4, 70000);
    // 70000 does not fit in 16 bits, so the low half holds 0xFFFF and the next word the full size.
    // A block this large covers that next word's 16 bytes itself, so no other block needs it.
    EXPECT_EQ(m_table[10], 4u * 65536 + 0xFFFF);
    EXPECT_EQ(m_table[11], 70000u);
    EXPECT_EQ(memAlwaysOnTracking_GetTotal(), 70100u);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(4), 70000u);

    memAlwaysOnTracking_Remove(At(32));
    EXPECT_EQ(m_table[2], 0u);
    memAlwaysOnTracking_Remove(At(160));
    EXPECT_EQ(m_table[10], 0u);
    EXPECT_EQ(m_table[11], 0u);
    EXPECT_EQ(memAlwaysOnTracking_GetTotal(), 0u);

    // Outside the range nothing is written.
    memAlwaysOnTracking_Add(At(m_range.Size()), 3, 100);
    memAlwaysOnTracking_Add(m_range.Base() - 16, 3, 100);
    EXPECT_EQ(memAlwaysOnTracking_GetTotal(), 0u);
}

TEST_F(memTrackingTest, ALeakReportListsOnePoolOrAll)
{
    const int32_t named = MakeBarePool("named", 0x3000, 0x100);
    const int32_t gone = MakeBarePool("gone", 0x4000, 0x100);
    // These addresses lie in the fixture's range, not in the two pools; the tracker records
    // whatever pool index it is given.
    memAlwaysOnTracking_Add(At(0), named, 40);
    memAlwaysOnTracking_Add(At(64), gone, 24);
    memAlwaysOnTracking_Add(At(128), named, 8);
    // The entry outlives its pool, so the full report below has to cope with an index that no
    // longer has a name.
    mem_DestroyPool(gone);

    twLogCapture capture;
    EXPECT_EQ(memAlwaysOnTracking_ReportLeaks(named), 48u);
    std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    char expected[160];
    snprintf(expected, sizeof(expected), "INFO \t-\tMemory leak of size 40 from pool %d ('named') at %p.\n", named,
             static_cast<void*>(At(0)));
    EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];

    // 40 + 24 + 8 = 72: the earlier report removed nothing, so the blocks of "named" are counted
    // again.
    EXPECT_EQ(memAlwaysOnTracking_ReportAllLeaks(), 72u);
    lines = capture.Take();
    ASSERT_EQ(lines.size(), 3u);
    snprintf(expected, sizeof(expected), "Memory leak of size 24 from pool %d ('<unnamed pool>') at %p.\n", gone,
             static_cast<void*>(At(64)));
    // Lines come in address order, so the block at offset 64 is second, between those at 0 and
    // 128.
    EXPECT_NE(lines[1].find(expected), std::string::npos) << lines[1];
}

// A reallocation that fails leaves the old block live, so it stays tracked as it was.
TEST_F(memTrackingTest, AFailedReallocationLeavesTheBlockTracked)
{
    const int32_t pool = mem_CreateDlmallocPool("tracked range", m_range.Base(), m_range.Size(), -1);
    Track(pool);
    // With fallback allowed, a request this pool cannot serve might be met elsewhere; here it has
    // to return null.
    mem_SetPoolFallbackAllowed(pool, false);
    void* block = mem_AllocateFromPool(pool, 100, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 100u);
    block = mem_ReallocateFromPool(pool, block, 300, 0);
    ASSERT_NE(block, nullptr);
    // The entry is replaced, not added to: 300, not 400.
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 300u);

    twLogCapture capture;
    // The first request is smaller than the 300 bytes already held, so only its alignment can be
    // the reason for refusal. The second, 2 MiB, exceeds the whole 1 MiB range.
    const struct
    {
        size_t size;
        size_t alignment;
    } failures[] = {{200, 64}, {2 * m_range.Size(), 0}};
    for (const auto& failure : failures)
    {
        EXPECT_EQ(mem_ReallocateFromPool(pool, block, failure.size, failure.alignment), nullptr) << failure.size;
        EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 300u) << failure.size;
    }
    EXPECT_TRUE(mem_HasPoolOverflowed(pool));
    // Drops the messages gathered during the failed requests.
    capture.Take();
    EXPECT_EQ(memAlwaysOnTracking_ReportLeaks(pool), 300u);
    mem_Free(block);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(pool), 0u);
}

TEST_F(memTrackingTest, WithoutATableNothingIsTracked)
{
    // TearDown installs the root table again, so the tracker is without one only during this test.
    memAlwaysOnTracking_Initialise(nullptr, 0, nullptr, 0);
    memAlwaysOnTracking_Add(At(32), 3, 100);
    memAlwaysOnTracking_Remove(At(32));
    EXPECT_EQ(memAlwaysOnTracking_GetTotal(), 0u);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(3), 0u);
    twLogCapture capture;
    EXPECT_EQ(memAlwaysOnTracking_ReportAllLeaks(), 0u);
    EXPECT_TRUE(capture.Take().empty());
}
