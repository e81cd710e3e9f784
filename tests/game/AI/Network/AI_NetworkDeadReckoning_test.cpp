// The timing of dead reckoning: prediction lengths, leads, snaps, the blend time, the first
// receipt's interval, and the replay's sanity comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Network/AI_NetworkDeadReckoning.h"
#include "TW_TestSupport.h"

namespace
{
// The nearest float to 1/30 lies slightly above it, so a time divided by this step can fall just
// under a whole count.
constexpr float k_step = 1.0f / 30.0f;
} // namespace

TEST(aiNetworkDeadReckoning, PredictionStepsCoverTheHistoryAndTheLead)
{
    struct Case
    {
        const char* name;
        // Index of the last sample, counted from 0, so the history takes lastSample + 1 steps: 0
        // gives 1 and 20 gives 21.
        uint32_t lastSample;
        float stepNow;
        float chunkTime;
        float meanLatency;
        uint32_t steps;
    };
    // Snapped to a whole number of steps, so the expected counts depend only on the differences
    // between the times below.
    const float now = aiNetworkPhysics_Snap(100.0f, k_step);
    // 0.333 s is 9.99 steps: 9 whole ones.
    const uint32_t leadSteps = 9;
    // The span from the chunk to now plus the lead is added to the history. With a history of 150
    // steps, a 5 s lead adds 150 and lands exactly on the 300 cap. A chunk 60 s old would add 1950
    // and is cut to the same 300.
    const Case cases[] = {
        // No latency sample: the 0.333 s lead past a chunk taken now.
        {"history at 0, no latency", 0, now, now, 0.0f, 1 + leadSteps},
        {"a longer history adds its samples", 20, now, now, 0.0f, 21 + leadSteps},
        // A chunk far ahead of the clock: nothing added past the history.
        {"chunk ahead of the lead", 3, now, now + 10.0f, 0.0f, 4},
        // Mean 3 s: the lead is 5 s, not 6 (150 steps).
        {"3 s interval: 5 s lead", 0, now, now, 3.0f, 1 + 150},
        // Never beyond 10 s of simulation: 300 steps at 1/30 s.
        {"an old chunk is capped", 149, now, now - 60.0f, 3.0f, 300},
        {"a long history with the longest lead", 149, now, now, 3.0f, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiNetworkPhysics_PredictionSteps(c.lastSample, k_step, c.stepNow, c.chunkTime, c.meanLatency), c.steps)
            << c.name;
    // A whole number of steps counts whole although 1/30 s is not exact in single precision.
    EXPECT_EQ(aiNetworkPhysics_PredictionSteps(0, k_step, now, now - 9.0f, 0.0f), 1u + 279u);
}

TEST(aiNetworkDeadReckoning, LeadAndMeanLatencyKeepTheirBounds)
{
    struct Case
    {
        // Entries of 0.001 or less are left out of both the sum and the count: {2.5, 0, 0, 0, 0}
        // has mean 2.5, not 0.5, and no usable entry gives 0.
        float samples[5];
        float mean;
        float lead;
    };
    // The lead is twice the mean, held between 0.333 and 5: a mean of 0.2 gives 0.4, 0.05 gives
    // 0.1 and is raised to 0.333, and 3 gives 6 and is cut to 5.
    for (const Case& c : {Case{{0, 0, 0, 0, 0}, 0.0f, 0.333f}, Case{{0.0005f, 0.001f, 0, 0, 0}, 0.0f, 0.333f},
                          Case{{0.1f, 0.3f, 0, 0, 0.0009f}, 0.2f, 0.4f}, Case{{3.0f, 3.0f, 3.0f, 3.0f, 3.0f}, 3.0f, 5.0f},
                          Case{{2.5f, 0, 0, 0, 0}, 2.5f, 5.0f}, Case{{0.05f, 0.05f, 0, 0, 0}, 0.05f, 0.333f}})
    {
        EXPECT_FLOAT_EQ(aiNetworkPhysics_GetMeanLatency(c.samples), c.mean);
        EXPECT_FLOAT_EQ(aiNetworkPhysics_Lead(aiNetworkPhysics_GetMeanLatency(c.samples)), c.lead);
    }
    // Comparisons with NaN are false, so the order of the clamp's tests decides the result; it has
    // to end at the upper bound and not pass NaN on.
    EXPECT_EQ(aiNetworkPhysics_Lead(std::numeric_limits<float>::quiet_NaN()), 5.0f);
}

TEST(aiNetworkDeadReckoning, OnlyAFreshFarStateSnaps)
{
    struct Case
    {
        float d2;
        float baseTime;
        float chunkTime;
        bool snaps;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both conditions must hold. The limit 62500 (250 squared) has to be exceeded, and the two
    // times must nearly agree: 0.009 apart snaps, 0.02 does not, however large the first value.
    // NaN counts as beyond the limit.
    for (const Case& c : {Case{62500.0f, 10.0f, 10.0f, false}, Case{62500.5f, 10.0f, 10.0f, true},
                          Case{1.0e9f, 10.0f, 10.009f, true}, Case{1.0e9f, 10.0f, 10.02f, false},
                          Case{1.0e9f, 5.0f, 10.0f, false}, Case{nan, 10.0f, 10.0f, true}, Case{100.0f, 10.0f, 10.0f, false}})
        EXPECT_EQ(aiNetworkPhysics_ShouldSnap(c.d2, c.baseTime, c.chunkTime), c.snaps) << c.d2 << " " << c.chunkTime;
}

TEST(aiNetworkDeadReckoning, TheBlendTimeStepsOnWithinItsSlack)
{
    // The square of the step, about 0.0011 s, is the most the blend time may gain or lose against
    // a plain step.
    const float slack = k_step * k_step;
    struct Case
    {
        // The result is now, clamped to current + step plus or minus the slack. From 10 it stays
        // between about 10.0322 and 10.0344, so it moves forward even when now is 9.
        float current;
        float now;
        float blend;
    };
    // Behind now: one step and the slack; level with now: held to now; ahead: still one step less slack.
    for (const Case& c : {Case{10.0f, 20.0f, 10.0f + k_step + slack}, Case{10.0f, 10.0f + k_step, 10.0f + k_step},
                          Case{10.0f, 9.0f, 10.0f + k_step - slack}})
        EXPECT_FLOAT_EQ(aiNetworkPhysics_BlendTime(c.current, k_step, c.now), c.blend) << c.current << " " << c.now;
}

TEST(aiNetworkDeadReckoning, TheFirstReceiptIsHalfARoundTripPerHop)
{
    // 200 is in milliseconds: one hop takes off 200 / 2 / 1000 = 0.1 s. Floats near 50 are about
    // 4e-6 apart, so the difference needs this wider tolerance.
    EXPECT_NEAR(50.0f - aiNetworkPhysics_FirstReceiptTime(50.0f, 1, 200.0f), 0.1f, 1e-5f) << "direct: half";
    EXPECT_NEAR(50.0f - aiNetworkPhysics_FirstReceiptTime(50.0f, 2, 200.0f), 0.2f, 1e-5f) << "through the host: whole";
    EXPECT_FLOAT_EQ(aiNetworkPhysics_FirstReceiptTime(50.0f, 2, 0.0f), 50.0f) << "no transport peer";
}

TEST(aiNetworkDeadReckoning, SnapTruncatesToWholeSteps)
{
    EXPECT_FLOAT_EQ(aiNetworkPhysics_Snap(1.0f, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(aiNetworkPhysics_Snap(1.2f, 0.25f), 1.0f);
    // 1.49 / 0.25 is 5.96, which truncates to 5 steps; rounding to nearest would give 1.5.
    EXPECT_FLOAT_EQ(aiNetworkPhysics_Snap(1.49f, 0.25f), 1.25f);
    EXPECT_FLOAT_EQ(aiNetworkPhysics_Snap(0.2f, 0.25f), 0.0f);
    // The exact quotient is just under 300, so plain truncation could yield 299 steps, about
    // 9.967.
    EXPECT_FLOAT_EQ(aiNetworkPhysics_Snap(10.0f, k_step), 10.0f) << "300 steps of 1/30 s";
}

TEST(aiNetworkDeadReckoning, SanityCompareAllowsSmallDifferencesAndLogsLargeOnes)
{
    aiFlightPhysics a{};
    a.m_common.m_trajectory = aiPhysicsState_Make(maVector3D(10.0f, 20.0f, 30.0f), maQuaternion_Identity, 100.0f);
    struct Case
    {
        const char* name;
        maVector3D position;
        float speed;
        maQuaternion orientation;
        bool same;
        // Text that must occur somewhere in the log, with the value from a before the one from b;
        // empty where nothing may be logged.
        const char* line;
    };
    // The components differ from identity by at most 0.0998 in the first and by 0.199 in the
    // second, on either side of the 0.1 tolerance.
    const maQuaternion slightly(0.995f, 0.0998f, 0.0f, 0.0f), turned(0.98f, 0.199f, 0.0f, 0.0f);
    const Case cases[] = {
        {"the same", maVector3D(10.0f, 20.0f, 30.0f), 100.0f, maQuaternion_Identity, true, ""},
        {"within 1.0 and 0.1", maVector3D(11.0f, 19.0f, 30.5f), 99.0f, slightly, true, ""},
        {"y off by 1.5", maVector3D(10.0f, 21.5f, 30.0f), 100.0f, maQuaternion_Identity, false,
         "Sanity Comparison (phy1 -> phy2): position.y 20.000000 21.500000"},
        {"speed off by 2", maVector3D(10.0f, 20.0f, 30.0f), 102.0f, maQuaternion_Identity, false,
         "Sanity Comparison (phy1 -> phy2): m_speed    100.000000 102.000000"},
        {"turned", maVector3D(10.0f, 20.0f, 30.0f), 100.0f, turned, false,
         "Sanity Comparison (quat1 -> quat2):          false"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, started before the comparison, keeps lines logged by an
        // earlier mismatch out of this check.
        twLogCapture log;
        aiFlightPhysics b{};
        b.m_common.m_trajectory = aiPhysicsState_Make(c.position, c.orientation, c.speed);
        EXPECT_EQ(aiNetworkPhysics_SanityCompare(a, b), c.same) << c.name;
        if (c.same)
            EXPECT_EQ(log.Text(), "") << c.name;
        else
            EXPECT_NE(log.Text().find(c.line), std::string::npos) << c.name << ": " << log.Text();
    }
}
