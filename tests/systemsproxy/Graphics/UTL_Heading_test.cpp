/*
 * Runs the stepping, angle and XZ-plane helpers on small inputs whose results can be worked out by
 * hand. The rate limiter carries its value and velocity from one update to the next, so its tests
 * depend on the number of steps and start again with Init where a fresh state is needed. The
 * intersection helpers report success through their return value and write points through
 * pointers. Headings and polar values hold an angle as a sine and cosine pair, so many checks turn
 * the pair back into an angle, and tolerances allow for float rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UTL_Heading.h"

namespace
{
constexpr float kPi = 3.14159265f;
}

TEST(UtlApproach, StepsUntilTheTargetIsReached)
{
    // The result is true only while there is still some way to go. Landing exactly on the target
    // (0 to 3 by 3) already counts as arrived, and a step that is too long (0 to 2 by 3) is cut to
    // the target. The step is a positive size in both directions: -1 towards -4 by 1 gives -2.
    const struct
    {
        float current, target, step, out;
        bool moving;
    } cases[] = {{0, 10, 3, 3, true},  {10, 0, 3, 7, true},   {0, 3, 3, 3, false},
                 {0, 2, 3, 2, false},  {-1, -4, 1, -2, true}, {5, 5, 0, 5, false}};
    for (const auto& c : cases)
    {
        // A value that no case expects, so an output that was never written fails the check.
        float out = -99.0f;
        EXPECT_EQ(utlApproach(c.current, c.target, c.step, &out), c.moving) << c.current << "->" << c.target;
        EXPECT_FLOAT_EQ(out, c.out) << c.current << "->" << c.target;
    }
}

TEST(UtlRateLimiter, FollowsWithinItsLimits)
{
    utlRateLimiter limiter;
    // The arguments after the limiter are the starting value, the top speed and the acceleration.
    utlRateLimiter_Init(&limiter, 0.0f, 10.0f, 5.0f);
    // Too small a step moves nothing.
    EXPECT_EQ(utlRateLimiter_Update(&limiter, 100.0f, 0.0001f), 0.0f);
    EXPECT_EQ(limiter.velocity, 0.0f);
    // A far target: full acceleration until full speed, after speed / acceleration seconds.
    for (int i = 0; i < 20; ++i)
        utlRateLimiter_Update(&limiter, 1000.0f, 0.1f);
    // 20 steps of 0.1 s at an acceleration of 5 add up to exactly the top speed of 10.
    EXPECT_FLOAT_EQ(limiter.velocity, 10.0f);
    EXPECT_FLOAT_EQ(limiter.acceleration, 5.0f);
    utlRateLimiter_Init(&limiter, 0.0f, 10.0f, 5.0f);
    // One step fewer gives about 9.5, which shows that the limiter was still accelerating until
    // the last step.
    for (int i = 0; i < 19; ++i)
        utlRateLimiter_Update(&limiter, 1000.0f, 0.1f);
    EXPECT_LT(limiter.velocity, 10.0f);
    // A near target is reached without overshoot when the limits allow it.
    utlRateLimiter_Init(&limiter, 0.0f, 100.0f, 1000.0f);
    // Covering 1 unit in 0.1 s takes a speed of 10 and an acceleration of 100, both within the
    // limits, so a single update lands on the target.
    EXPECT_FLOAT_EQ(utlRateLimiter_Update(&limiter, 1.0f, 0.1f), 1.0f);
    utlRateLimiter_SetLimits(&limiter, 1.0f, 2.0f);
    EXPECT_EQ(limiter.maxSpeed, 1.0f);
    // New limits leave the current value alone.
    EXPECT_EQ(limiter.value, 1.0f);
}

TEST(UtlRateLimiter, AnglesTurnTheShortWay)
{
    utlRateLimiter limiter;
    // From 3.1 to -3.1 the way through pi is about 0.083 rad, against 6.2 rad through 0.
    utlRateLimiter_Init(&limiter, 3.1f, 1.0f, 100.0f);
    const float next = utlRateLimiter_UpdateAngle(&limiter, -3.1f, 0.01f);
    // Through pi, not through 0: the value grows and then wraps to the negative side.
    EXPECT_GT(limiter.velocity, 0.0f);
    // The first step covers at most 0.01, so the value reaches no more than 3.11 and has not
    // wrapped yet.
    EXPECT_GT(next, 3.1f);
    for (int i = 0; i < 20; ++i)
        utlRateLimiter_UpdateAngle(&limiter, -3.1f, 0.01f);
    // At up to 0.01 a step, 20 further steps are enough for the 0.083 rad, and the value has
    // crossed to the negative side.
    EXPECT_LT(limiter.value, -3.0f);
    const struct
    {
        // The last case lies two full turns out, so taking off a single turn would not be enough.
        float in, out;
    } wraps[] = {{0.0f, 0.0f}, {kPi + 0.5f, -kPi + 0.5f}, {-kPi - 0.5f, kPi - 0.5f}, {4 * kPi + 1.0f, 1.0f}};
    for (const auto& w : wraps)
        EXPECT_NEAR(utlWrapAngle(w.in), w.out, 1e-4f) << w.in;
}

TEST(UtlMoveTowards, MovesAlongTheDirectionOrStays)
{
    maVector3D out;
    utlMoveTowards(&out, maVector3D(1, 1, 1), maVector3D(1, 1, 11), 4.0f);
    EXPECT_FLOAT_EQ(out.z, 5.0f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    // Start and target coincide, so there is no direction to normalise; the point has to stay
    // where it is.
    utlMoveTowards(&out, maVector3D(2, 3, 4), maVector3D(2, 3, 4), 4.0f);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 3.0f);
    EXPECT_EQ(out.z, 4.0f);
}

TEST(UtlPlane, LinesAndSegmentsMeetInXZ)
{
    const struct
    {
        // Each row gives the two ends of both lines, whether the endless lines meet, whether the
        // segments do, and the expected meeting point.
        maVector3D p0, p1, q0, q1;
        bool line, segment;
        float x, z;
    } cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 0, -1}, {1, 0, 1}, true, true, 1, 0},
        {{0, 0, 0}, {1, 0, 0}, {3, 0, -1}, {3, 0, 1}, true, false, 3, 0},   // beyond the first segment
        {{0, 0, 0}, {2, 0, 2}, {0, 0, 1}, {2, 0, 3}, false, false, 0, 0},  // parallel
        {{0, 5, 0}, {2, -5, 2}, {0, 9, 2}, {2, 9, 0}, true, true, 1, 1},   // y plays no part
    };
    for (const auto& c : cases)
    {
        maVector3D out(-9, -9, -9);
        EXPECT_EQ(utlLineIntersect(c.p0, c.p1, c.q0, c.q1, &out), c.line);
        // Parallel lines have no meeting point, so there is nothing to compare.
        if (c.line)
        {
            EXPECT_NEAR(out.x, c.x, 1e-5f);
            EXPECT_NEAR(out.z, c.z, 1e-5f);
        }
        EXPECT_EQ(utlSegmentIntersect(c.p0, c.p1, c.q0, c.q1, &out), c.segment);
    }
}

TEST(UtlPlane, CirclesCrossTouchOrMiss)
{
    maVector3D a(0, 7, 0);
    maVector3D b(0, 8, 0);
    // The centres are 2 apart with radii of 2, so the points lie at x = 1 and z = +/-sqrt(4 - 1).
    // The absolute value leaves open which of the two comes first.
    ASSERT_TRUE(utlCircleIntersect(maVector3D(0, 0, 0), maVector3D(2, 0, 0), 2.0f, 2.0f, &a, &b));
    EXPECT_NEAR(a.x, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(a.z), std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(b.z, -a.z, 1e-5f);
    EXPECT_EQ(a.y, 7.0f);  // y left as it was
    EXPECT_EQ(b.y, 8.0f);
    // Touching circles give one point twice.
    ASSERT_TRUE(utlCircleIntersect(maVector3D(0, 0, 0), maVector3D(3, 0, 0), 1.0f, 2.0f, &a, &b));
    EXPECT_NEAR(a.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.x, 1.0f, 1e-5f);
    // The half-chord is the root of a value near 0, which enlarges rounding: an error of 1e-7
    // would become about 3e-4. Hence the wider tolerance, and the check that a slightly negative
    // value does not end as NaN.
    EXPECT_NEAR(a.z, b.z, 1e-3f);
    EXPECT_FALSE(std::isnan(a.z));
    // Apart, one inside the other, and the same circle twice.
    EXPECT_FALSE(utlCircleIntersect(maVector3D(0, 0, 0), maVector3D(10, 0, 0), 1.0f, 2.0f, &a, &b));
    EXPECT_FALSE(utlCircleIntersect(maVector3D(0, 0, 0), maVector3D(0.5f, 0, 0), 5.0f, 1.0f, &a, &b));
    // With a shared centre the distance is 0 and gives no direction to work along.
    EXPECT_FALSE(utlCircleIntersect(maVector3D(1, 0, 1), maVector3D(1, 0, 1), 2.0f, 2.0f, &a, &b));
}

TEST(UtlHeading, Operations)
{
    utlHeading h;
    h.SetAngle(0.5f);
    EXPECT_NEAR(h.GetAngle(), 0.5f, 1e-6f);

    utlHeading zero{0.0f, 0.0f};
    // A zero pair has no direction, so it becomes the heading of angle 0 instead of dividing by 0.
    zero.Normalise();
    EXPECT_EQ(zero.s, 0.0f);
    EXPECT_EQ(zero.c, 1.0f);

    utlHeading a;
    a.SetAngle(1.0f);
    utlHeading b;
    b.SetAngle(0.25f);
    EXPECT_NEAR(a.Subtract(b).GetAngle(), 0.75f, 1e-6f);

    utlHeading scaled = a;
    scaled.ScaleAngle(-2.0f);
    EXPECT_NEAR(scaled.GetAngle(), -2.0f, 1e-6f);

    const struct
    {
        // Beyond pi/2 the cosine is negative, so 2.5 and -2.5 test that halving picks the right
        // quadrant and keeps the sign.
        float angle, half;
    } halves[] = {{1.0f, 0.5f}, {-1.0f, -0.5f}, {2.5f, 1.25f}, {-2.5f, -1.25f}, {kPi / 2, kPi / 4}};
    for (const auto& c : halves)
    {
        utlHeading x;
        x.SetAngle(c.angle);
        x.Halve();
        EXPECT_NEAR(x.GetAngle(), c.half, 1e-5f) << c.angle;
    }

    utlHeading mid;
    // Blends from 0.25 to 1.0, whose middle is 0.625, and the result must still be a unit pair.
    mid.Lerp(0.5f, b, a);
    EXPECT_NEAR(mid.GetAngle(), 0.625f, 1e-3f);
    EXPECT_NEAR(mid.s * mid.s + mid.c * mid.c, 1.0f, 1e-6f);

    // The factor scales the angle and not the radius: 1.0 becomes 0.5.
    EXPECT_NEAR(std::atan2(a.ToPolarScaled(0.5f).s, a.ToPolarScaled(0.5f).c), 0.5f, 1e-6f);
}

TEST(UtlHeading, RotatesVectorsBothWays)
{
    utlHeading h;
    h.SetAngle(0.3f);
    const maVector2D v(3.0f, 4.0f);
    const utlPolar2D r = h.RotateVector(v);
    // Turning keeps the length, 5 for the vector (3, 4), in both directions.
    EXPECT_NEAR(r.r, 5.0f, 1e-5f);
    const utlPolar2D back = h.InverseRotateVector(v);
    EXPECT_NEAR(back.r, 5.0f, 1e-5f);
    EXPECT_NEAR(r.s * r.s + r.c * r.c, 1.0f, 1e-5f);
}

TEST(UtlPolar2D, Operations)
{
    utlPolar2D p;
    EXPECT_EQ(p.s, 0.0f);
    EXPECT_EQ(p.c, 1.0f);
    EXPECT_EQ(p.r, 1.0f);
    // (3, 4) becomes radius 5 with c = 0.6 and s = 0.8. The second coordinate comes back as z in
    // 3D and as y in 2D, and the unit form leaves the radius out.
    p.FromVector(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(p.r, 5.0f);
    EXPECT_FLOAT_EQ(p.ToVector3D().x, 3.0f);
    EXPECT_FLOAT_EQ(p.ToVector3D().z, 4.0f);
    EXPECT_EQ(p.ToVector3D().y, 0.0f);
    EXPECT_FLOAT_EQ(p.ToVector2D().y, 4.0f);
    EXPECT_FLOAT_EQ(p.ToUnit3D().x, 0.6f);

    utlPolar2D q;
    q.SetAngle(0.25f);
    utlPolar2D turn;
    turn.SetAngle(0.5f);
    q.AddAngle(turn);
    EXPECT_NEAR(std::atan2(q.s, q.c), 0.75f, 1e-6f);
    q.SetUnit(0.0f, 1.0f);
    EXPECT_EQ(q.s, 1.0f);
    q.Reset();
    EXPECT_EQ(q.c, 1.0f);
}
