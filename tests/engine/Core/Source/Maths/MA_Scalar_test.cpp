#include <gtest/gtest.h>

#include <cmath>

#include "Maths/MA_Scalar.h"

namespace
{
constexpr float k_twoPi = 6.2831853f;

// Every angle from -1000 to 1000 radians lands in [-pi, pi] and differs from the input by a
// whole number of turns (up to the float precision of the input).
TEST(MaWrapAngle, KeepsAnglesFromMinusToPlusThousandWithinPlusMinusPi)
{
    for (int i = -100000; i <= 100000; ++i)
    {
        const float angle = float(i) * 0.01f;
        const float wrapped = maWrapAngle(angle);
        ASSERT_GE(wrapped, -maPi) << angle;
        ASSERT_LE(wrapped, maPi) << angle;
        const double turns = (double(angle) - double(wrapped)) / double(k_twoPi);
        ASSERT_NEAR(turns, std::round(turns), 2e-4) << angle;
    }
}

TEST(MaWrapAngle, TableOfValues)
{
    struct Case
    {
        float angle;
        float wrapped;
    };
    const Case cases[] = {{0.0f, 0.0f},           {1.0f, 1.0f},         {-1.0f, -1.0f},
                          {3.0f, 3.0f},           {4.0f, 4.0f - k_twoPi}, {-4.0f, k_twoPi - 4.0f},
                          {k_twoPi, 0.0f},        {10.0f, 10.0f - 2.0f * k_twoPi},
                          {-700.0f, -700.0f + 111.0f * k_twoPi}, {1000.0f, 1000.0f - 159.0f * k_twoPi}};
    for (const Case& c : cases)
        EXPECT_NEAR(maWrapAngle(c.angle), c.wrapped, 5e-4f) << c.angle;
}
} // namespace
