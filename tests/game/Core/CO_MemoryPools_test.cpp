/*
 * Checks the memory pools that the game supplies to the memory core: their layout, the registered
 * create and destroy functions, the tracking of pool 0 and the state after teardown. The first
 * three tests use the root pools already in place. The last one destroys them, which it does in a
 * child process.
 */
#include "Core/CO_MemoryPools.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../../engine/Core/Source/Memory/MEM_TestSupport.h"
#include "Memory/MEM_Memory.h"
#include "TW_CrashDirectory.h"

TEST(coMemoryPools, TheRootPoolsAreTheGamesConfiguration)
{
    const memPool* main = memRoot::GetMainPool();
    const memPool* debug = memRoot::GetDebugPool();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(main->GetIndex(), 0);
    EXPECT_STREQ(mem_GetPoolName(0), "pool0");
    EXPECT_EQ(mem_GetPoolSize(0), coMemoryPools_MainPoolSize);
    // A root pool is its own parent, hence 0 for pool 0; the debug pool is checked the same way
    // below.
    EXPECT_EQ(mem_GetPoolParent(0), 0);
    EXPECT_EQ(main->GetSubPoolCapacity(), coMemoryPools_MainSubPoolSlots);
    EXPECT_STREQ(mem_GetPoolName(debug->GetIndex()), "debug");
    EXPECT_EQ(mem_GetPoolSize(debug->GetIndex()), coMemoryPools_DebugPoolSize);
    EXPECT_EQ(mem_GetPoolParent(debug->GetIndex()), debug->GetIndex());
    // The tracking table lives in the debug pool, outside pool 0.
    EXPECT_EQ(mem_FindPoolOfAddress(memRoot::GetTrackingTable()), debug->GetIndex());
    EXPECT_GE(mem_GetTotalCommit(debug->GetIndex()), coMemoryPools_TrackingTableSize);
}

TEST(coMemoryPools, TheMemoryCoreFindsTheGamesRootPoolFunctions)
{
    // One record in the program, and it is the game's.
    const memRootPoolFunctions* functions = memRoot_GetPoolFunctions();
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->create, &coCreateRootPools);
    EXPECT_EQ(functions->destroy, &coDestroyRootPools);
}

TEST(coMemoryPools, EveryBlockOfPoolZeroIsTracked)
{
    memTestRealPools realPools;
    // Compared as a difference, since pool 0 may already hold other blocks.
    const size_t before = memAlwaysOnTracking_GetPoolTotal(0);
    void* block = mem_AllocateFromPool(0, 12345, 0);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(0), before + 12345);
    mem_Free(block);
    EXPECT_EQ(memAlwaysOnTracking_GetPoolTotal(0), before);
}

TEST(coMemoryPoolsDeathTest, TeardownKeepsPoolZeroAndReleasesTheDebugPool)
{
    twCrashDirectory crashDirectory;
    // The debug index is read before teardown because GetDebugPool returns null afterwards. Pool 0
    // must still serve a 100-byte block, and the exit code carries the result to the parent: 0
    // only if all three flags hold.
    EXPECT_EXIT(
        {
            const int32_t debug = memRoot::GetDebugPool()->GetIndex();
            DestroyRootMemoryPools();
            memTestRealPools realPools;
            void* block = mem_AllocateFromPool(0, 100, 0);
            const bool pool0 = mem_FindPoolOfAddress(block) == 0;
            mem_Free(block);
            const bool released = memRoot::GetDebugPool() == nullptr && !mem_IsPoolInUse(debug);
            const bool untracked = memAlwaysOnTracking_GetTotal() == 0;
            exit(pool0 && released && untracked ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
