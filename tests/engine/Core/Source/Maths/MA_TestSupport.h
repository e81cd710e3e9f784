// Helpers shared by the maths tests: random rotations, comparisons, table set-up.
#pragma once

#include "Maths/MA_Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The arc-cosine tables are filled before any test of this program runs.
inline const bool g_maTestTablesReady = (maFastArcCos_Initialise(), true);

// Four independent normal samples scaled to length 1 give a direction spread evenly over the
// four-dimensional unit sphere, so no rotation axis or angle is favoured. Both q and -q can come
// out.
inline maQuaternion RandomUnitQuaternion(std::mt19937& rng)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    double w, x, y, z, n;
    // Draws shorter than 1e-3 are thrown away and all four samples taken again, which keeps n = 0
    // out of the division below.
    do
    {
        w = normal(rng);
        x = normal(rng);
        y = normal(rng);
        z = normal(rng);
        n = std::sqrt(w * w + x * x + y * y + z * z);
    } while (n < 1e-3);
    return maQuaternion(float(w / n), float(x / n), float(y / n), float(z / n));
}

// The distribution is built afresh on each call, so the engine is the only state carried between
// draws. low must not exceed high.
inline float Uniform(std::mt19937& rng, float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(rng);
}

// Fills a cube, not a ball: extent 50 allows lengths up to about 86.6. The three draws are
// arguments of one call, so the language leaves open which component takes the first.
inline maVector3D RandomVector(std::mt19937& rng, float extent)
{
    return maVector3D(Uniform(rng, -extent, extent), Uniform(rng, -extent, extent), Uniform(rng, -extent, extent));
}

// Rotation entries and translations are weighed alike, so a tolerance has to suit the largest
// values in the matrices.
inline float MaxDifference(const maMatrix4x4& a, const maMatrix4x4& b)
{
    float worst = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            worst = std::fmax(worst, std::abs(a.m[i][j] - b.m[i][j]));
    return worst;
}

// This is the largest single component, not the distance: a difference of (3, 4, 0) gives 4, not
// 5.
inline float MaxDifference(const maVector3D& a, const maVector3D& b)
{
    return std::fmax(std::abs(a.x - b.x), std::fmax(std::abs(a.y - b.y), std::abs(a.z - b.z)));
}

// Largest component difference of a and b, or of a and -b when that is smaller.
inline float QuaternionDifferenceUpToSign(const maQuaternion& a, const maQuaternion& b)
{
    auto diff = [](const maQuaternion& p, const maQuaternion& q) {
        return std::fmax(std::fmax(std::abs(p.w - q.w), std::abs(p.x - q.x)),
                         std::fmax(std::abs(p.y - q.y), std::abs(p.z - q.z)));
    };
    // q and -q describe the same rotation, so the closer sign counts: (1, 0, 0, 0) against (-1, 0,
    // 0, 0) gives min(2, 0) = 0.
    return std::fmin(diff(a, b), diff(a, maQuaternion(-b.w, -b.x, -b.y, -b.z)));
}

// The vectors are copied first, so each argument expression runs once, while tol is pasted into
// three checks. The do/while wrapper makes the whole a single statement, usable in an unbraced if.
#define EXPECT_VEC3_NEAR(a, b, tol)                                                                                \
    do                                                                                                             \
    {                                                                                                              \
        const maVector3D ea_ = (a), eb_ = (b);                                                                     \
        EXPECT_NEAR(ea_.x, eb_.x, tol);                                                                            \
        EXPECT_NEAR(ea_.y, eb_.y, tol);                                                                            \
        EXPECT_NEAR(ea_.z, eb_.z, tol);                                                                            \
    } while (0)

// Compares with ==, without tolerance: 0 and -0 count as equal, and a NaN component fails.
#define EXPECT_VEC3_EQ(a, b)                                                                                       \
    do                                                                                                             \
    {                                                                                                              \
        const maVector3D ea_ = (a), eb_ = (b);                                                                     \
        EXPECT_EQ(ea_.x, eb_.x);                                                                                   \
        EXPECT_EQ(ea_.y, eb_.y);                                                                                   \
        EXPECT_EQ(ea_.z, eb_.z);                                                                                   \
    } while (0)
