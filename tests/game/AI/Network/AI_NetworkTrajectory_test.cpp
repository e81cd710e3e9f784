// The curves remote aircraft are shown along: a trajectory's ends, what it gives before its start
// and past its end, its weight over time, and the ring of five blended each frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "AI/Network/AI_NetworkTrajectory.h"
#include "TW_TestSupport.h"

namespace
{
// A unit quaternion holds the cosine and sine of half its angle. For a 90 degree turn both are
// those of 45 degrees, 0.7071, so (k, 0, k, 0) in w, x, y, z order is a quarter turn about Y.
constexpr float k_quarterTurn = 0.70710678f;

aiNetworkTrajectoryState State(float x, float y, float z, float speed, const maQuaternion& q = maQuaternion_Identity)
{
    return aiNetworkTrajectoryState{maVector3D(x, y, z), speed, q};
}

// A trajectory that holds one position and orientation from start for duration seconds.
aiNetworkTrajectory Still(const aiNetworkTrajectoryState& state, float start, float duration)
{
    // Equal ends with zero velocities give zero slopes, so the curve is constant and time changes
    // only its weight. The ring tests rely on this: what a blend gives then depends on the weights
    // alone.
    return aiNetworkTrajectory_Build(state, start, maVector3D(0.0f, 0.0f, 0.0f), state, start + duration,
                                     maVector3D(0.0f, 0.0f, 0.0f));
}

aiNetworkTrajectoryRing EmptyRing()
{
    aiNetworkTrajectoryRing ring{};
    return ring;
}

void ExpectVector(const maVector3D& v, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}
} // namespace

TEST(aiNetworkTrajectory, AxisEndsAreExactAndTheMiddleFollowsTheCurve)
{
    struct Case
    {
        float a, b, c, d;
    };
    // The ends are compared with EXPECT_EQ, not within a tolerance. The large values and the
    // inexact ones (0.1, 0.3, 0.7, 0.9) are those where cubic terms summed at t = 1 could be off
    // in the last digit.
    for (const Case& k : {Case{0.0f, 0.0f, 0.0f, 0.0f}, Case{1.5f, -2.25f, 1000.125f, 7.0f},
                          Case{-3.0e4f, 1.0e3f, 3.0e4f, -1.0e3f}, Case{0.1f, 0.3f, 0.7f, 0.9f}})
    {
        float value = 0.0f, slope = 0.0f;
        ASSERT_TRUE(aiNetworkTrajectory_EvaluateAxis(k.a, k.b, k.c, k.d, 0.0f, &value, &slope));
        EXPECT_EQ(value, k.a);
        EXPECT_EQ(slope, k.b);
        ASSERT_TRUE(aiNetworkTrajectory_EvaluateAxis(k.a, k.b, k.c, k.d, 1.0f, &value, &slope));
        EXPECT_EQ(value, k.c);
        EXPECT_EQ(slope, k.d);
    }
    // A straight line at constant velocity stays on it: value a + b t, slope b.
    float value = 0.0f, slope = 0.0f;
    // Time here is a fraction of the duration and slopes are per whole duration, so a straight
    // line needs c = a + b: 10 + 4 = 14. A quarter of the way along, that gives 10 + 4 * 0.25 =
    // 11.
    ASSERT_TRUE(aiNetworkTrajectory_EvaluateAxis(10.0f, 4.0f, 14.0f, 4.0f, 0.25f, &value, &slope));
    EXPECT_FLOAT_EQ(value, 11.0f);
    EXPECT_FLOAT_EQ(slope, 4.0f);

    twLogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A bad start value spoils the value alone; a bad end slope both.
    EXPECT_FALSE(aiNetworkTrajectory_EvaluateAxis(nan, 0.0f, 1.0f, 0.0f, 0.5f, &value, &slope));
    EXPECT_NE(log.Text().find("MA_BREAK_IF_NAN(*a_Resultx) failed"), std::string::npos) << log.Text();
    // This absence must be checked before the next evaluation, which logs the same text into the
    // same capture.
    EXPECT_EQ(log.Text().find("MA_BREAK_IF_NAN(*a_Result_dxdt) failed"), std::string::npos) << log.Text();
    EXPECT_FALSE(aiNetworkTrajectory_EvaluateAxis(0.0f, 0.0f, 1.0f, nan, 0.5f, &value, &slope));
    EXPECT_NE(log.Text().find("MA_BREAK_IF_NAN(*a_Result_dxdt) failed"), std::string::npos) << log.Text();
}

TEST(aiNetworkTrajectory, BuildsSlopesFromVelocitiesTimesDuration)
{
    // Nose along Z at 100 units/s, ending nose along X (a quarter turn about Y) at 50 units/s.
    const maQuaternion turned(k_quarterTurn, 0.0f, k_quarterTurn, 0.0f);
    // Each slope is the nose direction times speed times duration. With 2 seconds between the
    // ends, the start gives 100 * 2 = 200 along Z and the end 50 * 2 = 100 along X.
    const aiNetworkTrajectory t =
        aiNetworkTrajectory_BuildBetween(State(1.0f, 2.0f, 3.0f, 100.0f), 10.0f, State(60.0f, 2.0f, 103.0f, 50.0f, turned), 12.0f);
    EXPECT_FLOAT_EQ(t.m_duration, 2.0f);
    EXPECT_FLOAT_EQ(t.m_startTime, 10.0f);
    EXPECT_EQ(t.m_axes[0].m_startValue, 1.0f);
    EXPECT_NEAR(t.m_axes[0].m_startSlope, 0.0f, 1e-4f);
    EXPECT_NEAR(t.m_axes[2].m_startSlope, 200.0f, 1e-3f);
    EXPECT_NEAR(t.m_axes[0].m_endSlope, 100.0f, 1e-3f);
    // The turned nose has a tiny Z part left, because 0.70710678 is rounded; hence a tolerance
    // instead of zero.
    EXPECT_NEAR(t.m_axes[2].m_endSlope, 0.0f, 1e-3f);
    EXPECT_EQ(t.m_axes[2].m_endValue, 103.0f);
    EXPECT_EQ(t.m_endOrientation.y, turned.y);
}

TEST(aiNetworkTrajectory, BeforeTheStartHoldsTheStartAndPastTheEndFliesOnStraight)
{
    // Length 2 on purpose: the cases below expect the identity back, so the orientation has to be
    // normalised even where the start is merely held.
    const maQuaternion unnormalisedStart(2.0f, 0.0f, 0.0f, 0.0f);
    const maQuaternion end(k_quarterTurn, 0.0f, k_quarterTurn, 0.0f);
    aiNetworkTrajectoryState start = State(0.0f, 100.0f, 0.0f, 0.0f, unnormalisedStart);
    // Both states carry speed 0, yet speeds of 5 and 20 are expected: the speed must come from the
    // slopes. The start velocity (0, 3, 4) over 2 seconds gives the slope (0, 6, 8), of length 10,
    // and 10 / 2 = 5.
    const aiNetworkTrajectory t = aiNetworkTrajectory_Build(start, 5.0f, maVector3D(0.0f, 3.0f, 4.0f),
                                                            State(40.0f, 100.0f, 40.0f, 0.0f, end), 7.0f,
                                                            maVector3D(20.0f, 0.0f, 0.0f));
    struct Case
    {
        float time;
        maVector3D position;
        float speed;
        maQuaternion orientation;
    };
    const Case cases[] = {
        // Before the start (and at it): the start state, |start slope| / duration = 5.
        {1.0f, maVector3D(0.0f, 100.0f, 0.0f), 5.0f, maQuaternion_Identity},
        {5.0f, maVector3D(0.0f, 100.0f, 0.0f), 5.0f, maQuaternion_Identity},
        // At the end exactly.
        {7.0f, maVector3D(40.0f, 100.0f, 40.0f), 20.0f, end},
        // 1.5 durations on: half a duration (1 s) more along the end velocity.
        {8.0f, maVector3D(60.0f, 100.0f, 40.0f), 20.0f, end},
    };
    // At time 8 the fraction is (8 - 5) / 2 = 1.5. The end slope is 20 * 2 = 40 along X, and half
    // of it added to 40 gives 60.
    for (const Case& c : cases)
    {
        aiNetworkTrajectoryState r{};
        ASSERT_TRUE(aiNetworkTrajectory_Evaluate(t, c.time, &r)) << c.time;
        ExpectVector(r.m_position, c.position.x, c.position.y, c.position.z, 1e-3f);
        EXPECT_NEAR(r.m_speed, c.speed, 1e-4f) << c.time;
        // Both orientations turn about Y only, so w and y are the parts that can differ.
        EXPECT_NEAR(r.m_orientation.w, c.orientation.w, 1e-6f) << c.time;
        EXPECT_NEAR(r.m_orientation.y, c.orientation.y, 1e-6f) << c.time;
    }
    // Half way from upright the orientation is half the turn, of unit length.
    start.m_orientation = maQuaternion_Identity;
    const aiNetworkTrajectory turn = aiNetworkTrajectory_Build(start, 5.0f, maVector3D(0.0f, 3.0f, 4.0f),
                                                               State(40.0f, 100.0f, 40.0f, 0.0f, end), 7.0f,
                                                               maVector3D(20.0f, 0.0f, 0.0f));
    aiNetworkTrajectoryState r{};
    ASSERT_TRUE(aiNetworkTrajectory_Evaluate(turn, 6.0f, &r));
    // The plain mean of the two end quaternions is only about 0.924 long, so this fails if the mix
    // is not normalised.
    EXPECT_NEAR(maQuaternion_Dot(r.m_orientation, r.m_orientation), 1.0f, 1e-6f);
    // Half of the quarter turn is 45 degrees, and the quaternion holds the sine of half of that:
    // 22.5 degrees, or 0.3926991 radians.
    EXPECT_NEAR(r.m_orientation.y, std::sin(0.3926991f), 1e-4f);
}

TEST(aiNetworkTrajectory, WeightFadesInToFortyPercentAndOutByOneAndAHalf)
{
    const aiNetworkTrajectory t = Still(State(0.0f, 0.0f, 0.0f, 0.0f), 10.0f, 2.0f);
    struct Case
    {
        float time;
        float weight;
    };
    // Fractions count from start 10 over duration 2. Time 10.4 is 0.2, half way up to the peak at
    // 0.4; 11.9 is 0.95, and (1.5 - 0.95) / (1.5 - 0.4) = 0.5. At the end itself (fraction 1) a
    // trajectory therefore still weighs about 0.45 and goes on counting while it flies straight
    // on.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{9.0f, 0.0f}, Case{10.0f, 0.0f}, Case{10.4f, 0.5f}, Case{10.8f, 1.0f},
                          Case{11.9f, 0.5f}, Case{13.0f, 0.0f}, Case{20.0f, 0.0f}})
        EXPECT_NEAR(aiNetworkTrajectory_Weight(t, c.time), c.weight, 1e-5f) << c.time;
    EXPECT_EQ(aiNetworkTrajectory_Weight(t, 10.8f), 1.0f);
    EXPECT_EQ(aiNetworkTrajectory_Weight(t, 13.0f), 0.0f);
}

TEST(aiNetworkTrajectoryRing, PushesOverwriteTheOldestAndClearingEmptiesAll)
{
    aiNetworkTrajectoryRing ring = EmptyRing();
    // The start time doubles as a mark of which push an entry came from. Push i lands in entry (i
    // - 1) % 5, so the sixth lands in entry 0 and leaves the write index at 1.
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(float(i), 0.0f, 0.0f, 0.0f), float(i), 1.0f)));
    EXPECT_EQ(ring.m_writeIndex, 1);
    EXPECT_EQ(ring.m_entries[0].m_startTime, 6.0f) << "the sixth push overwrites the first";
    EXPECT_EQ(ring.m_entries[1].m_startTime, 2.0f);

    // A zero or negative duration would divide by zero: refused, the ring unchanged.
    aiNetworkTrajectory zero = Still(State(0.0f, 0.0f, 0.0f, 0.0f), 3.0f, 0.0f);
    EXPECT_FALSE(aiNetworkPhysics_PushTrajectory(&ring, zero));
    zero.m_duration = -1.0f;
    EXPECT_FALSE(aiNetworkPhysics_PushTrajectory(&ring, zero));
    // NaN compares false with everything, so a check for "duration <= 0" would let it in; the push
    // has to accept only what is greater than 0.
    zero.m_duration = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(aiNetworkPhysics_PushTrajectory(&ring, zero));
    EXPECT_EQ(ring.m_writeIndex, 1);

    aiNetworkPhysics_ClearTrajectories(&ring);
    // Clearing empties the entries but leaves the write index where it was; the next push simply
    // goes on from there.
    EXPECT_EQ(ring.m_writeIndex, 1);
    for (const aiNetworkTrajectory& entry : ring.m_entries)
    {
        EXPECT_EQ(entry.m_startTime, 0.0f);
        EXPECT_EQ(entry.m_duration, 0.0f);
    }
    // The 7s are marks: a blend that fails must leave the caller's state untouched.
    aiNetworkTrajectoryState r = State(7.0f, 7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(aiNetworkPhysics_Blend(ring, 3.0f, &r)) << "an empty ring gives nothing";
    EXPECT_EQ(r.m_position.x, 7.0f);
}

TEST(aiNetworkTrajectoryRing, OneWeightedOrNoneGivesTheNewestEntryUnchanged)
{
    const maQuaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        float olderStart; // 0: no older entry
        float newerStart;
        float time;
    };
    // The older weighs at 1.5 (t = 0.5) while the newer has not started; or the only entry weighs 0.
    for (const Case& c : {Case{"only entry, weight 0", 0.0f, 2.0f, 1.0f}, Case{"only entry, past its fade", 0.0f, 2.0f, 9.0f},
                          Case{"only the older weighs", 1.0f, 2.0f, 1.5f}})
    {
        aiNetworkTrajectoryRing ring = EmptyRing();
        if (c.olderStart > 0.0f)
        {
            ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(-50.0f, 0.0f, 0.0f, 1.0f), c.olderStart, 1.0f)));
        }
        // Unlike the older entry, this one has real speed and slopes, so holding its start and
        // flying on past its end give different states. In the last case the older entry weighs
        // (1.5 - 0.5) / 1.1, about 0.91, and the newest, at weight 0, is still the one returned.
        const aiNetworkTrajectory newest = aiNetworkTrajectory_BuildBetween(State(10.0f, 20.0f, 30.0f, 40.0f, q), c.newerStart,
                                                                            State(10.0f, 20.0f, 70.0f, 40.0f, q), c.newerStart + 1.0f);
        ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, newest));
        aiNetworkTrajectoryState expected{}, r{};
        ASSERT_TRUE(aiNetworkTrajectory_Evaluate(newest, c.time, &expected));
        ASSERT_TRUE(aiNetworkPhysics_Blend(ring, c.time, &r)) << c.name;
        // Compared byte for byte: with fewer than two weighted entries the result must be the
        // plain evaluation, since a blend or a rebuilt orientation could change the last digits.
        EXPECT_EQ(std::memcmp(&r, &expected, sizeof(r)), 0) << c.name;
    }
}

TEST(aiNetworkTrajectoryRing, EqualWeightsBlendHalfAndHalfWithAveragedAxes)
{
    // Nose along Z, and nose along X (a quarter turn about Y), both upright, weighing the same.
    const maQuaternion alongX(k_quarterTurn, 0.0f, k_quarterTurn, 0.0f);
    aiNetworkTrajectoryRing ring = EmptyRing();
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(0.0f, 100.0f, 0.0f, 0.0f), 1.0f, 1.0f)));
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(100.0f, 300.0f, -40.0f, 0.0f, alongX), 1.0f, 1.0f)));
    aiNetworkTrajectoryState r{};
    // Time 1.4 is fraction 0.4 of both entries, the peak of the weight, so each counts for half.
    ASSERT_TRUE(aiNetworkPhysics_Blend(ring, 1.4f, &r));
    ExpectVector(r.m_position, 50.0f, 200.0f, -20.0f, 1e-3f);
    EXPECT_NEAR(r.m_speed, 0.0f, 1e-6f);
    // The forward axis half way between Z and X, still upright.
    ExpectVector(aiNetworkTrajectory_Forward(r.m_orientation), k_quarterTurn, 0.0f, k_quarterTurn, 1e-5f);
    ExpectVector(aiNetworkTrajectory_Up(r.m_orientation), 0.0f, 1.0f, 0.0f, 1e-5f);

    // The forward axis wins over an up axis that is not square to it.
    const maQuaternion pitched(0.9238795f, -0.3826834f, 0.0f, 0.0f); // nose 45 degrees up
    ring = EmptyRing();
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f)));
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(0.0f, 0.0f, 0.0f, 0.0f, pitched), 1.0f, 1.0f)));
    ASSERT_TRUE(aiNetworkPhysics_Blend(ring, 1.4f, &r));
    const maVector3D forward = aiNetworkTrajectory_Forward(r.m_orientation);
    const maVector3D up = aiNetworkTrajectory_Up(r.m_orientation);
    EXPECT_NEAR(maVector3D::Dot(forward, up), 0.0f, 1e-5f);
    // The mean of a level nose (0, 0, 1) and one 45 degrees up (0, 0.707, 0.707) is (0, 0.354,
    // 0.854), which points 22.5 degrees up.
    EXPECT_NEAR(std::atan2(forward.y, forward.z), 0.3926991f, 1e-4f) << "22.5 degrees up";
}

TEST(aiNetworkTrajectoryRing, ABlendOverAValueThatIsNotANumberIsDropped)
{
    twLogCapture log;
    aiNetworkTrajectoryRing ring = EmptyRing();
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The push takes this entry, as its duration is good; the bad orientation only shows up when
    // blending. The sound entry beside it has the same weight, so the two really are mixed.
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(
        &ring, Still(State(0.0f, 0.0f, 0.0f, 0.0f, maQuaternion(nan, 0.0f, 0.0f, 0.0f)), 1.0f, 1.0f)));
    aiNetworkTrajectoryState r = State(5.0f, 6.0f, 7.0f, 8.0f);
    EXPECT_FALSE(aiNetworkPhysics_Blend(ring, 1.4f, &r));
    EXPECT_EQ(r.m_position.x, 5.0f) << "the shown state is kept";
    EXPECT_NE(log.Text().find("MA_BREAK_IF_NAN(finalTrajectory.m_orientation.a) failed"), std::string::npos) << log.Text();

    // A single entry goes the other way, through the evaluation of the newest one, and here the
    // failure comes from the axis check instead of the check on the finished blend.
    ring = EmptyRing();
    ASSERT_TRUE(aiNetworkPhysics_PushTrajectory(&ring, Still(State(nan, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f)));
    EXPECT_FALSE(aiNetworkPhysics_Blend(ring, 1.4f, &r));
    EXPECT_NE(log.Text().find("MA_BREAK_IF_NAN(*a_Resultx) failed"), std::string::npos);
}
