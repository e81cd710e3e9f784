/*
 * Checks tick arithmetic and conversions on fixed numbers, then the running clocks against
 * CLOCK_MONOTONIC and a stretch of work. A tick is one nanosecond, as the expected frequency
 * shows.
 */
#include "Utility/CR_Time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "SY_Thread.h"

TEST(CrTime, TicksBetween)
{
    EXPECT_EQ(crTime_TicksBetween(5, 5), 0u);
    EXPECT_EQ(crTime_TicksBetween(5, 6), 1u);
    EXPECT_EQ(crTime_TicksBetween(0, UINT64_MAX), UINT64_MAX);
    // A wrapped counter: the difference less one.
    EXPECT_EQ(crTime_TicksBetween(UINT64_MAX - 1, 2), 3u);
}

TEST(CrTime, Conversions)
{
    const uint64_t frequency = crTime_GetFrequency();
    EXPECT_EQ(frequency, 1000000000u);
    EXPECT_FLOAT_EQ(crTime_TicksToMilliseconds(frequency), 1000.0f);
    EXPECT_FLOAT_EQ(crTime_TicksToSeconds(frequency), 1.0f);
    EXPECT_FLOAT_EQ(crTime_TicksToSeconds(frequency / 4), 0.25f);
    EXPECT_FLOAT_EQ(crTime_TicksToSeconds(0), 0.0f);
    // Large counts keep their precision until the final rounding.
    EXPECT_FLOAT_EQ(crTime_TicksToSeconds(UINT64_MAX), 18446744073.709551615f);
}

TEST(CrTime, FollowsTheMonotonicClock)
{
    crTime_Init();
    EXPECT_LT(crTime_GetSeconds(), 0.5f);
    timespec before;
    // The system clock is read outside both tick readings, so its span can't be the shorter one;
    // the half millisecond below is slack for rounding.
    clock_gettime(CLOCK_MONOTONIC, &before);
    const uint64_t start = crTime_GetTicks();
    syThread_Sleep(20);
    const uint64_t end = crTime_GetTicks();
    timespec after;
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double clockMs = double(after.tv_sec - before.tv_sec) * 1000.0 + double(after.tv_nsec - before.tv_nsec) / 1e6;
    const float ms = crTime_TicksToMilliseconds(crTime_TicksBetween(start, end));
    EXPECT_GE(ms, 19.5f);
    EXPECT_LE(ms, clockMs + 0.5);
    EXPECT_GE(end, start);
    crTime_Shutdown();
}

// The thread's CPU clock, in milliseconds: a few milliseconds of work show as such.
TEST(CrTime, TheThreadsCpuTimeGrowsWithItsWork)
{
    const double start = crTime_GetThreadMilliseconds();
    // Being volatile keeps the compiler from removing the loop's work.
    volatile double sink = 0.0;
    // The round limit ends the loop even if the thread clock stands still.
    for (int i = 0; i < 20000000 && crTime_GetThreadMilliseconds() - start < 5.0; ++i)
        sink = sink + double(i) * 0.5;
    const double spent = crTime_GetThreadMilliseconds() - start;
    EXPECT_GE(spent, 1.0);
    EXPECT_LT(spent, 10000.0);
}
