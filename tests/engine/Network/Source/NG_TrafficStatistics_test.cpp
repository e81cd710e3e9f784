// Traffic windows: owner-closed packet windows feed the timed windows, -1 stays "no value".

#include "Network/NG_TrafficStatistics.h"

#include <gtest/gtest.h>

namespace
{
float s_now = 100.0f;
float TestClock()
{
    return s_now;
}

class ngTrafficStatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_now = 100.0f;
        // Set before a test builds its statistics, so that their windows start at 100.
        ngTrafficStatistics::SetClock(TestClock);
    }
    void TearDown() override { ngTrafficStatistics::SetClock(nullptr); }

    // A counter at -1 has recorded nothing, which is not the same as a recorded zero.
    static void ExpectUnset(const ngTrafficRow& row)
    {
        for (int32_t c : row.m_counters)
            EXPECT_EQ(c, -1);
    }
};
}  // namespace

TEST_F(ngTrafficStatisticsTest, AnIdleSecondLeavesNoValues)
{
    ngTrafficStatistics statistics;
    s_now = 101.5f;
    statistics.Tick();
    ExpectUnset(statistics.Last(3));
    ExpectUnset(statistics.Total());
    // The new window starts at the time of the Tick, 101.5, and not at 101.0, where the second ran
    // out.
    EXPECT_EQ(statistics.GetStartTime(3), 101.5f);
    EXPECT_EQ(statistics.GetStartTime(4), 100.0f);  // ten seconds not passed
}

TEST_F(ngTrafficStatisticsTest, PacketWindowsFoldIntoTheTimedOnes)
{
    ngTrafficStatistics statistics;
    // Three packets of 2, 5 and 3 chunks at 4 bytes each: 10 chunks in all, with 8 bytes in the
    // smallest packet and 20 in the largest.
    for (int32_t chunks : {2, 5, 3})
    {
        for (int32_t i = 0; i < chunks; ++i)
        {
            ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Count, 1);
            ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Bytes, 4);
        }
        // Closing moves the row to Last(0), folds it into the one-second window and leaves
        // Current(0) unset for the next packet.
        statistics.CloseWindow(0);
    }
    const int32_t* second = statistics.Current(3).m_counters;
    EXPECT_EQ(second[ngTraffic_Count], 10);
    EXPECT_EQ(second[ngTraffic_MinCount], 2);
    EXPECT_EQ(second[ngTraffic_MaxCount], 5);
    EXPECT_EQ(second[ngTraffic_MinBytes], 8);
    EXPECT_EQ(second[ngTraffic_MaxBytes], 20);
    EXPECT_EQ(statistics.Last(0).m_counters[ngTraffic_Count], 3);
    ExpectUnset(statistics.Current(0));

    // Closing the second feeds the total and the ten-second window, which feeds the minute.
    s_now = 101.1f;
    statistics.Tick();
    EXPECT_EQ(statistics.Last(3).m_counters[ngTraffic_Count], 10);
    EXPECT_EQ(statistics.Total().m_counters[ngTraffic_Count], 10);
    EXPECT_EQ(statistics.Current(4).m_counters[ngTraffic_Count], 10);
    // Eleven seconds after the start both the second and the ten-second window close. The second
    // was idle, and its -1 values leave the count of 10 as it was.
    s_now = 111.0f;
    statistics.Tick();
    EXPECT_EQ(statistics.Last(4).m_counters[ngTraffic_Count], 10);
    EXPECT_EQ(statistics.Current(5).m_counters[ngTraffic_Count], 10);
    ExpectUnset(statistics.Current(4));
}

TEST_F(ngTrafficStatisticsTest, CountersAfterReset)
{
    ngTrafficStatistics statistics;
    ngTrafficRow& row = statistics.Current(1);
    // An unset minimum of -1 must not win as the smaller number, so the first value replaces it.
    ngTrafficStatistics_Min(row, ngTraffic_MinValue, 5000);  // first value, however large
    EXPECT_EQ(row.m_counters[ngTraffic_MinValue], 5000);
    ngTrafficStatistics_Min(row, ngTraffic_MinValue, -1);  // -1 changes nothing
    ngTrafficStatistics_Min(row, ngTraffic_MinValue, 7);
    ngTrafficStatistics_Max(row, ngTraffic_MaxValue, 7);
    ngTrafficStatistics_Max(row, ngTraffic_MaxValue, 3);
    // Adding -1 to an unset counter leaves it unset; it does not become -2.
    ngTrafficStatistics_Add(row, ngTraffic_Bytes, -1);
    EXPECT_EQ(row.m_counters[ngTraffic_MinValue], 7);
    EXPECT_EQ(row.m_counters[ngTraffic_MaxValue], 7);
    EXPECT_EQ(row.m_counters[ngTraffic_Bytes], -1);

    s_now = 130.0f;
    statistics.ResetWindow(1);
    ExpectUnset(statistics.Current(1));
    EXPECT_EQ(statistics.GetStartTime(1), 130.0f);
    statistics.Reset();
    // 900 is accepted as a first value, so Reset leaves the counters at -1; a counter set to zero
    // would have stayed the minimum.
    ngTrafficStatistics_Min(statistics.Current(1), ngTraffic_MinValue, 900);
    EXPECT_EQ(statistics.Current(1).m_counters[ngTraffic_MinValue], 900);
}
