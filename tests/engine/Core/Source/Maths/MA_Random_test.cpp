#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Maths/MA_Random.h"
#include "Utility/UTL_Random.h"

namespace
{
// A generator made current with a pending seed is seeded at its first use, exactly as
// utlRandom_Seed would; draws through the maths helpers come from it.
TEST(MaRandom, DrawsComeFromTheThreadsCurrentGeneratorSeededOnFirstUse)
{
    utlRandom pending;
    std::memset(&pending, 0, sizeof(pending));
    utlRandom* previous = utlRandom_SetCurrentSeededOnUse(&pending, 1234u);
    utlRandom expected;
    utlRandom_Seed(&expected, 1234u);
    EXPECT_EQ(utlRandom_FloatRange(&expected, -2.0f, 3.0f), maRandom_Uniform(-2.0f, 3.0f));
    EXPECT_EQ(utlRandom_UIntUpTo(&expected, 6), maRandom_UIntUpTo(6));
    // Seeded once: later draws continue the stream.
    EXPECT_EQ(utlRandom_UInt32(&expected), utlRandom_UInt32(utlRandom_GetCurrent()));
    utlRandom_SetCurrent(previous);
    EXPECT_NE(&pending, utlRandom_GetCurrent());
}

TEST(MaRandom, PlainSetCurrentDropsAPendingSeed)
{
    utlRandom a, b;
    utlRandom_Seed(&b, 7u);
    utlRandom copy = b;
    utlRandom* previous = utlRandom_SetCurrentSeededOnUse(&a, 99u);
    utlRandom_SetCurrent(&b);
    EXPECT_EQ(utlRandom_UInt32(&copy), utlRandom_UInt32(utlRandom_GetCurrent()));
    utlRandom_SetCurrent(previous);
}

TEST(MaRandom, ChanceIsANumberBelowP)
{
    utlRandom g;
    utlRandom* previous = utlRandom_SetCurrentSeededOnUse(&g, 5u);
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_FALSE(maRandom_Chance(0.0f));
        EXPECT_TRUE(maRandom_Chance(1.5f));
        hits += maRandom_Chance(0.25f) ? 1 : 0;
    }
    EXPECT_GT(hits, 180);
    EXPECT_LT(hits, 320);
    utlRandom_SetCurrent(previous);
}

// The box draws z first, then y, then x, each uniform within its own half-extent.
TEST(MaRandom, RandomInBoxDrawsZThenYThenXFromTheCurrentGenerator)
{
    utlRandom generator;
    utlRandom_Seed(&generator, 77u);
    utlRandom* previous = utlRandom_SetCurrent(&generator);
    utlRandom expected;
    utlRandom_Seed(&expected, 77u);
    const maVector3D halfExtents(1.0f, 20.0f, 300.0f);
    for (int i = 0; i < 50; ++i)
    {
        const float z = utlRandom_FloatRange(&expected, -300.0f, 300.0f);
        const float y = utlRandom_FloatRange(&expected, -20.0f, 20.0f);
        const float x = utlRandom_FloatRange(&expected, -1.0f, 1.0f);
        const maVector3D v = maVector3_RandomInBox(halfExtents);
        ASSERT_EQ(v.x, x) << i;
        ASSERT_EQ(v.y, y) << i;
        ASSERT_EQ(v.z, z) << i;
        ASSERT_LE(std::fabs(v.x), 1.0f);
        ASSERT_LE(std::fabs(v.y), 20.0f);
        ASSERT_LE(std::fabs(v.z), 300.0f);
    }
    // A zero box gives the origin and still takes three draws.
    const maVector3D zero = maVector3_RandomInBox(maVector3D(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    for (int i = 0; i < 3; ++i)
        utlRandom_UInt32(&expected);
    EXPECT_EQ(utlRandom_UInt32(&expected), utlRandom_UInt32(&generator));
    utlRandom_SetCurrent(previous);
}
} // namespace
