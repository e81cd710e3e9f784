/*
 * Checks the aiming arithmetic against cases worked out by hand: the quadratic root, the time and
 * point at which a shot meets a moving target, and the angle between two directions. The first two
 * tests walk a table and attach the row's name to a failure, so a new case is one more row. In
 * both tables -1 stands for no usable answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AI/Combat/AI_AimGeometry.h"
#include "Maths/MA_Scalar.h"

namespace
{
struct RootCase
{
    const char* name;
    float a, b, c;
    float expected;
};

TEST(AimGeometry, SmallestNonNegativeRoot)
{
    // Coefficients of a*t*t + b*t + c = 0. For 1, -3, 2 the roots are 1 and 2, so 1 comes back;
    // -1, 3, -2 has the same roots, but dividing by a negative 2a swaps their order. A linear row
    // gives its root even when negative, so callers must test the sign, not compare with -1. With
    // a = 1e-6 the exact root is about 2.000002, outside the tolerance of EXPECT_FLOAT_EQ, so 2
    // shows that a was dropped.
    const RootCase cases[] = {
        {"linear", 0.0f, -2.0f, 4.0f, 2.0f},
        {"linear negative root unchanged", 0.0f, 2.0f, 4.0f, -2.0f},
        {"linear within 1e-5 of zero", 1e-6f, -2.0f, 4.0f, 2.0f},
        {"no real root", 1.0f, 0.0f, 1.0f, -1.0f},
        {"double root", 1.0f, -2.0f, 1.0f, 1.0f},
        {"both roots non-negative: smaller", 1.0f, -3.0f, 2.0f, 1.0f},
        {"one root negative", 1.0f, 1.0f, -2.0f, 1.0f},
        {"negative leading coefficient", -1.0f, 3.0f, -2.0f, 1.0f},
        {"both roots negative", 1.0f, 3.0f, 2.0f, -1.0f},
        {"zero root counts", 1.0f, -1.0f, 0.0f, 0.0f},
        // Neither a quadratic nor a linear term: no time, rather than an infinite one.
        {"a = 0 and b = 0", 0.0f, 0.0f, 4.0f, -1.0f},
        {"a = 0, b = 0, c = 0", 0.0f, 0.0f, 0.0f, -1.0f},
    };
    for (const RootCase& test : cases)
        EXPECT_FLOAT_EQ(test.expected, maSmallestNonNegativeQuadraticRoot(test.a, test.b, test.c)) << test.name;
}

struct InterceptCase
{
    const char* name;
    maVector3D shooter, shooterVelocity, target, targetVelocity;
    float speed;
    float time;          // expected time (-1: none)
    maVector3D point;    // expected point when there is one
};

TEST(AimGeometry, InterceptTimeAndPoint)
{
    const maVector3D zero(0.0f, 0.0f, 0.0f);
    // The crossing row: after t seconds the target is at (30t, 0, 100) and the shot has flown 50t,
    // so 900t² + 10000 = 2500t², t = 2.5 and x = 75.
    const InterceptCase cases[] = {
        {"stationary target ahead", zero, zero, {0, 0, 100}, zero, 50.0f, 2.0f, {0, 0, 100}},
        {"zero speed", zero, zero, {0, 0, 100}, zero, 0.0f, -1.0f, {}},
        {"negative speed", zero, zero, {0, 0, 100}, zero, -5.0f, -1.0f, {}},
        {"NaN speed", zero, zero, {0, 0, 100}, zero, std::numeric_limits<float>::quiet_NaN(), -1.0f, {}},
        {"receding faster than the shot", zero, zero, {0, 0, 100}, {0, 0, 80}, 50.0f, -1.0f, {}},
        // Only relative motion counts for the time; the point follows the target's own velocity.
        {"shooter and target moving together", {0, 0, 0}, {0, 0, 30}, {0, 0, 100}, {0, 0, 30}, 50.0f, 2.0f,
         {0, 0, 160}},
        {"crossing target", zero, zero, {0, 0, 100}, {30, 0, 0}, 50.0f, 2.5f, {75, 0, 100}},
        // Same place: the time is 0, which is no intercept.
        {"target on the shooter", zero, zero, zero, {1, 0, 0}, 50.0f, 0.0f, {}},
    };
    for (const InterceptCase& test : cases)
    {
        const float time = aiAim_InterceptTime(test.shooter, test.shooterVelocity, test.target, test.targetVelocity,
                                               test.speed);
        EXPECT_NEAR(test.time, time, 1e-4f) << test.name;
        // The point is both input and output: it goes in as the target's position and is
        // overwritten by the intercept. Without an intercept it must keep the target's position.
        maVector3D point = test.target;
        const bool found = aiAim_InterceptPoint(test.shooter, test.shooterVelocity, point, test.targetVelocity,
                                                test.speed);
        EXPECT_EQ(test.time > 0.0f, found) << test.name;
        const maVector3D expected = found ? test.point : test.target;
        EXPECT_TRUE(maVector3D::IsEqual(expected, point, 1e-3f))
            << test.name << ": " << point.x << ", " << point.y << ", " << point.z;
    }
}

TEST(AimGeometry, AngleBetweenDirections)
{
    maFastArcCos_Initialise();
    const maVector3D forward(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(0.0f, maAngleBetweenDirections(forward, forward), 1e-3f);
    EXPECT_NEAR(maPi, maAngleBetweenDirections(forward, maVector3D(0.0f, 0.0f, -1.0f)), 1e-3f);
    EXPECT_NEAR(maPi / 2.0f, maAngleBetweenDirections(forward, maVector3D(1.0f, 0.0f, 0.0f)), 1e-3f);
    // A dot product a little above 1 from rounding, and a NaN, count as 1.
    EXPECT_NEAR(0.0f, maAngleBetweenDirections(maVector3D(0.0f, 0.0f, 1.0001f), forward), 1e-3f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NEAR(0.0f, maAngleBetweenDirections(maVector3D(nan, 0.0f, 0.0f), forward), 1e-3f);
    // The lower end is limited too: a dot product below -1 counts as -1 and gives pi, not a NaN.
    EXPECT_NEAR(maPi, maAngleBetweenDirections(maVector3D(0.0f, 0.0f, -1.0001f), forward), 1e-3f);
}
} // namespace
