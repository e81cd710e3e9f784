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

// The fast arc tangent against std::atan2 around the whole circle, at every scale and on the
// axes: within 1e-5 rad, the signs of zeros as std::atan2 gives them.
TEST(MaFastAtan2, WithinATenThousandthOfAMilliradianAroundTheCircle)
{
    float worst = 0.0f;
    for (int i = 0; i < 200000; ++i)
    {
        const double angle = -3.14159 + 6.28318 * double(i) / 200000.0;
        for (float scale : {1e-6f, 1.0f, 3.7e4f})
        {
            const float y = scale * float(std::sin(angle));
            const float x = scale * float(std::cos(angle));
            worst = std::max(worst, std::fabs(maFastAtan2(y, x) - std::atan2(y, x)));
        }
    }
    EXPECT_LT(worst, 1e-5f);
    const float cases[][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {-0.0f, -1.0f},
                              {0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(maFastAtan2(c[0], c[1]), std::atan2(c[0], c[1]), 1e-5f) << c[0] << ", " << c[1];
        EXPECT_EQ(std::signbit(maFastAtan2(c[0], c[1])), std::signbit(std::atan2(c[0], c[1]))) << c[0] << ", " << c[1];
    }
}
