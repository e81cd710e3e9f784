/*
 * Checks the access statistics from two sides: the platform read and seek operations they replace,
 * and the hooks that follow a request from queued through started and finished to retired. One
 * test does real file access on its own thread and reads the other-thread totals, while the next
 * calls the hooks by hand with made-up ids. Each test builds its own fiTestSystem, whose startup
 * flags decide whether statistics are installed.
 */
#include "FileIO/FI_AccessStats.h"

#include "FI_TestSupport.h"
#include "FileIO/Linux/FI_PlatformLinux.h"
#include "SY_Thread.h"

TEST(AccessStats, WrapsReadAndSeekAndCountsOtherThreadAccess)
{
    twScopedTempDir dir;
    fiTestSystem system(fiChunkSource_None, 64, 0x200000, fiStartupFlag_AccessStats);
    ASSERT_TRUE(fiAccessStats_IsInstalled());
    EXPECT_NE(fiSystem_GetPlatformOps()->m_read, fiPlatform_GetNativeOps()->m_read);
    EXPECT_NE(fiSystem_GetPlatformOps()->m_seek, fiPlatform_GetNativeOps()->m_seek);
    EXPECT_EQ(fiSystem_GetPlatformOps()->m_open, fiPlatform_GetNativeOps()->m_open);

    fiTest_WriteFile(dir.Path() + "/data.bin", fiTest_RandomBytes(100000, 1));
    fiHandle* handle = fiOpen("data.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    fiTestBytes buffer(100000);
    ASSERT_EQ(fiRead(handle, buffer.data(), 50000), 50000u);   // one direct read
    ASSERT_EQ(fiSeek(handle, 10, 0), 0);
    ASSERT_EQ(fiRead(handle, buffer.data(), 10), 10u);          // a seek and a read-ahead fill
    fiClose(handle);

    fiAccessOtherTotals other;
    fiAccessStats_GetOtherThreadTotals(&other);
    // The wrapper sits below the handle's buffering, so the 10-byte read counts as the whole
    // read-ahead fill it triggers.
    EXPECT_EQ(other.m_bytesRequested, 50000u + fiReadAheadSize);
    EXPECT_GE(other.m_totalReadTime, other.m_longestRead);
    EXPECT_GT(other.m_longestRead, 0u);

    fiAccessStats_Remove();
    EXPECT_FALSE(fiAccessStats_IsInstalled());
    EXPECT_EQ(fiSystem_GetPlatformOps()->m_read, fiPlatform_GetNativeOps()->m_read);
    EXPECT_EQ(fiSystem_GetPlatformOps()->m_seek, fiPlatform_GetNativeOps()->m_seek);
}

TEST(AccessStats, RetiredRequestsFillTheTotalsAndARingOfTheLastTen)
{
    fiTestSystem system(fiChunkSource_None, 64, 0x200000, fiStartupFlag_AccessStats);
    // Ids carry the slot (1 ... 127) in their low 8 bits and a serial above.
    auto id = [](uint32_t slot) { return slot | ((slot + 40) << 8); };
    // All twelve are queued before the first starts, so request 12 also waits through the sleeps
    // of the eleven before it. Slot 1 gets id 1 | (41 << 8) = 10497.
    for (uint32_t slot = 1; slot <= 12; ++slot)
        fiAccessStats_Queued(id(slot));
    for (uint32_t slot = 1; slot <= 12; ++slot)
    {
        fiAccessStats_Started(id(slot));
        fiAccessStats_Finished(id(slot));
        syThread_Sleep(1);   // later requests wait longer in total
        fiAccessStats_Retired(id(slot));
    }
    fiAccessStats_Queued(0);     // slot 0 is no request
    fiAccessStats_Retired(200);  // slot 200 is beyond the 127 records

    fiAccessTotals totals;
    fiAccessStats_GetTotals(&totals);
    EXPECT_EQ(totals.m_requestsQueued, 12u);
    EXPECT_EQ(totals.m_requestsRetired, 12u);
    EXPECT_GE(totals.m_totalRequestTime, totals.m_longestRequest);
    // A request's time includes its wait in the queue.
    EXPECT_GE(totals.m_longestRequest, totals.m_longestQueue);

    fiAccessRecent recent[16];
    // The count goes in as the room available and comes back as the number of records delivered.
    int32_t count = 4;
    EXPECT_EQ(fiAccessStats_DrainRecent(recent, &count), 4);
    EXPECT_EQ(count, 4);
    count = 16;
    // Twelve retired into a ring of ten leaves slots 3 to 12; four are already drained, so six
    // remain and land right behind them.
    EXPECT_EQ(fiAccessStats_DrainRecent(recent + 4, &count), 6);
    for (int i = 1; i < 10; ++i)
        EXPECT_GT(recent[i].m_requestTime, recent[i - 1].m_requestTime) << i;   // oldest first
    count = 16;
    EXPECT_EQ(fiAccessStats_DrainRecent(recent, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(AccessStats, HooksDoNothingWithoutStatistics)
{
    fiTestSystem system;
    EXPECT_FALSE(fiAccessStats_IsInstalled());
    // Slot 1 is a valid slot, so only the absent statistics can keep the count at zero.
    fiAccessStats_Queued(1);
    fiAccessStats_Retired(1);
    fiAccessTotals totals;
    fiAccessStats_GetTotals(&totals);
    EXPECT_EQ(totals.m_requestsQueued, 0u);
    fiAccessRecent recent[2];
    int32_t count = 2;
    EXPECT_EQ(fiAccessStats_DrainRecent(recent, &count), 0);
}
