#include "Utility/UTL_Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

namespace
{
uint32_t UndoXorShiftRight(uint32_t y, int shift)
{
    uint32_t x = y;
    for (int i = 0; i < 32; i += shift)
        x = y ^ (x >> shift);
    return x;
}

uint32_t UndoXorShiftLeftMasked(uint32_t y, int shift, uint32_t mask)
{
    uint32_t x = y;
    for (int i = 0; i < 32; i += shift)
        x = y ^ ((x << shift) & mask);
    return x;
}

// The state word that tempers to the given output.
uint32_t Untemper(uint32_t y)
{
    y = UndoXorShiftRight(y, 18);
    y = UndoXorShiftLeftMasked(y, 15, 0xefc60000u);
    y = UndoXorShiftLeftMasked(y, 7, 0x9d2c5680u);
    return UndoXorShiftRight(y, 11);
}

// Makes the next draw of a seeded generator return u.
void ForceNextOutput(utlRandom* g, uint32_t u)
{
    if (g->left == 0)
        utlRandom_Reload(g);
    g->state[g->next] = Untemper(u);
}

utlRandom Seeded(uint32_t seed)
{
    utlRandom g;
    utlRandom_Seed(&g, seed);
    return g;
}
} // namespace

TEST(utlRandom, BitEqualWithStdMt19937)
{
    for (uint32_t seed : {5489u, 0u, 0xdeadbeefu})
    {
        utlRandom g = Seeded(seed);
        std::mt19937 reference(seed);
        int mismatches = 0;
        for (int i = 0; i < 1000000; ++i)
            mismatches += utlRandom_UInt32(&g) != reference();
        EXPECT_EQ(mismatches, 0) << seed;
    }
}

TEST(utlRandom, ReferenceSequences)
{
    utlRandom g = Seeded(5489);
    EXPECT_EQ(utlRandom_UInt32(&g), 3499211612u);
    EXPECT_EQ(utlRandom_UInt32(&g), 581869302u);
    EXPECT_EQ(utlRandom_UInt32(&g), 3890346734u);

    const uint32_t keys[4] = {0x123, 0x234, 0x345, 0x456};
    utlRandom_SeedByArray(&g, keys, 4);
    EXPECT_EQ(utlRandom_UInt32(&g), 1067595299u);
    EXPECT_EQ(utlRandom_UInt32(&g), 955945823u);
    EXPECT_EQ(utlRandom_UInt32(&g), 477289528u);
    EXPECT_EQ(utlRandom_UInt32(&g), 4107218783u);
    EXPECT_EQ(utlRandom_UInt32(&g), 4228976476u);

    // An empty key array is never read.
    utlRandom_SeedByArray(&g, nullptr, 0);
    EXPECT_EQ(g.left, 624);

    // Initialising without the reload still gives the seeded sequence.
    utlRandom_Initialise(&g, 5489);
    EXPECT_EQ(utlRandom_UInt32(&g), 3499211612u);
}

TEST(utlRandom, RegeneratesOnThe625thDraw)
{
    utlRandom g = Seeded(42);
    EXPECT_EQ(g.left, 624);
    EXPECT_EQ(g.next, 0);
    uint32_t snapshot[624];
    std::memcpy(snapshot, g.state, sizeof(snapshot));
    for (int i = 0; i < 624; ++i)
        utlRandom_UInt32(&g);
    EXPECT_EQ(std::memcmp(snapshot, g.state, sizeof(snapshot)), 0);
    EXPECT_EQ(g.left, 0);
    utlRandom_UInt32(&g);
    EXPECT_NE(std::memcmp(snapshot, g.state, sizeof(snapshot)), 0);
    EXPECT_EQ(g.left, 623);
}

TEST(utlRandom, CopiesContinueIndependently)
{
    utlRandom g = Seeded(7);
    for (int i = 0; i < 100; ++i)
        utlRandom_UInt32(&g);
    utlRandom copy;
    std::memcpy(&copy, &g, sizeof(copy));
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(utlRandom_UInt32(&copy), utlRandom_UInt32(&g));
}

TEST(utlRandom, UIntUpToMasksAndRejects)
{
    // n = 0xffffffff accepts every draw.
    utlRandom g = Seeded(3), twin = Seeded(3);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(utlRandom_UIntUpTo(&g, 0xffffffffu), utlRandom_UInt32(&twin));

    // n = 5 masks with 7 and rejects 6 and 7.
    g = Seeded(4);
    twin = Seeded(4);
    int histogram[6] = {};
    for (int i = 0; i < 6000; ++i)
    {
        const uint32_t r = utlRandom_UIntUpTo(&g, 5);
        uint32_t expected;
        do
            expected = utlRandom_UInt32(&twin) & 7u;
        while (expected > 5);
        ASSERT_EQ(r, expected);
        ++histogram[r];
    }
    for (int count : histogram)
        EXPECT_GT(count, 800);
    EXPECT_EQ(std::memcmp(&g, &twin, sizeof(g)), 0);

    // n = 0: one draw, 0.
    g = Seeded(5);
    EXPECT_EQ(utlRandom_UIntUpTo(&g, 0), 0u);
    EXPECT_EQ(g.left, 623);

    // Forced rejections: 6, 7, then 13 (& 7 = 5).
    utlRandom h = Seeded(6);
    ForceNextOutput(&h, 6);
    h.state[1] = Untemper(7);
    h.state[2] = Untemper(13);
    EXPECT_EQ(utlRandom_UIntUpTo(&h, 5), 5u);
    EXPECT_EQ(h.left, 621);
}

TEST(utlRandom, FloatsRoundToNearest)
{
    struct Case { uint32_t u; float value; float open; };
    const Case cases[] = {
        {0u, 0.0f, 0x1p-33f},
        {0xffffffffu, 1.0f, 1.0f},
        {0xffffff80u, 1.0f, 1.0f},             // 2^32 - 128: the smallest u that rounds to 1
        {0xffffff7fu, 0.99999994f, 0.99999994f}, // one less stays below 1
        {0x80000000u, 0.5f, 0.5f},
        {1u, 0x1p-32f, 0x1.8p-32f},
    };
    for (const Case& c : cases)
    {
        utlRandom g = Seeded(9);
        ForceNextOutput(&g, c.u);
        EXPECT_EQ(utlRandom_Float(&g), c.value) << c.u;
        g = Seeded(9);
        ForceNextOutput(&g, c.u);
        EXPECT_EQ(utlRandom_FloatOpen(&g), c.open) << c.u;
    }

    utlRandom g = Seeded(11);
    for (int i = 0; i < 100000; ++i)
    {
        const float f = utlRandom_Float(&g);
        ASSERT_TRUE(f >= 0.0f && f <= 1.0f);
        const float open = utlRandom_FloatOpen(&g);
        ASSERT_TRUE(open > 0.0f && open <= 1.0f);
    }
}

TEST(utlRandom, RangeHelpers)
{
    utlRandom g = Seeded(12), twin = Seeded(12);
    // Each helper draws once and scales the rounded float.
    float t = utlRandom_Float(&twin);
    EXPECT_EQ(utlRandom_FloatTimes(&g, 3.0f), 3.0f * t);
    t = utlRandom_Float(&twin);
    EXPECT_EQ(utlRandom_FloatRange(&g, 2.0f, -6.0f), 2.0f + t * (-6.0f - 2.0f));
    t = utlRandom_Float(&twin);
    EXPECT_EQ(utlRandomRange(&g, 10.0f, 20.0f), 10.0f + t * 10.0f);
    t = utlRandom_FloatOpen(&twin);
    EXPECT_EQ(utlRandom_FloatOpenTimes(&g, 5.0f), 5.0f * t);
    t = utlRandom_FloatOpen(&twin);
    EXPECT_EQ(utlRandom_FloatOpenRange(&g, -1.0f, 1.0f), -1.0f + t * 2.0f);

    // A range of one value returns it and still consumes a draw.
    EXPECT_EQ(utlRandom_FloatRange(&g, 3.0f, 3.0f), 3.0f);
    utlRandom_UInt32(&twin);
    EXPECT_EQ(utlRandom_UInt32(&g), utlRandom_UInt32(&twin));

    // Vectors: one draw per component, x first; low = high returns that vector.
    maVector3D v;
    utlRandom_Vector3Range(&g, &v, maVector3D(1, 2, 3), maVector3D(1, 2, 3));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    for (int i = 0; i < 3; ++i)
        utlRandom_UInt32(&twin);
    maVector4D v4;
    utlRandom_Vector4OpenRange(&g, &v4, maVector4D(0, 0, 0, 0), maVector4D(1, 10, 100, 1000));
    const float x = utlRandom_FloatOpen(&twin), y = utlRandom_FloatOpen(&twin) * 10.0f;
    EXPECT_EQ(v4.x, x);
    EXPECT_EQ(v4.y, y);
    utlRandom_UInt32(&twin);
    utlRandom_UInt32(&twin);
    maVector2D v2;
    utlRandom_Vector2Range(&g, &v2, maVector2D(0, 0), maVector2D(2, 2));
    utlRandom_Vector2OpenRange(&g, &v2, maVector2D(0, 0), maVector2D(2, 2));
    utlRandom_Vector3OpenRange(&g, &v, maVector3D(0, 0, 0), maVector3D(2, 2, 2));
    utlRandom_Vector4Range(&g, &v4, maVector4D(0, 0, 0, 0), maVector4D(2, 2, 2, 2));
    for (int i = 0; i < 2 + 2 + 3 + 4; ++i)
        utlRandom_UInt32(&twin);
    EXPECT_EQ(utlRandom_UInt32(&g), utlRandom_UInt32(&twin));
}

TEST(UtlRandomCurrent, TheThreadsCurrentGeneratorIsSetRestoredAndNeverNull)
{
    utlRandom* own = utlRandom_GetCurrent();
    ASSERT_NE(own, nullptr);
    utlRandom mine;
    utlRandom_Seed(&mine, 42);
    utlRandom* previous = utlRandom_SetCurrent(&mine);
    EXPECT_EQ(utlRandom_GetCurrent(), &mine);
    utlRandom reference;
    utlRandom_Seed(&reference, 42);
    EXPECT_EQ(utlRandom_UInt32(utlRandom_GetCurrent()), utlRandom_UInt32(&reference));
    // Another thread has a current generator of its own.
    utlRandom* other = nullptr;
    std::thread([&] { other = utlRandom_GetCurrent(); }).join();
    EXPECT_NE(other, &mine);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(utlRandom_SetCurrent(previous), &mine);
    EXPECT_EQ(utlRandom_GetCurrent(), own);
    // Null goes back to the thread's own generator.
    utlRandom_SetCurrent(&mine);
    utlRandom_SetCurrent(nullptr);
    EXPECT_EQ(utlRandom_GetCurrent(), own);
}

// A keyed generator: SplitMix64 outputs of the mixed key and a counter, the same sequence for
// the same key (whatever the generator held before), different sequences for neighbouring
// keys, and the float and range helpers drawing from it as from the twister.
TEST(utlRandom, CounterKeyedSequences)
{
    auto reference = [](uint64_t key, uint32_t n)
    {
        auto mix = [](uint64_t z)
        {
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        const uint64_t start = mix(key + 0x9E3779B97F4A7C15ull);
        return uint32_t(mix(start + uint64_t(n + 1) * 0x9E3779B97F4A7C15ull) >> 32);
    };
    utlRandom a;
    utlRandom_Seed(&a, 77); // a twister first: keying replaces it
    utlRandom_UInt32(&a);
    utlRandom_SetCounterKey(&a, 12345);
    utlRandom b;
    utlRandom_SetCounterKey(&b, 12345);
    utlRandom neighbour;
    utlRandom_SetCounterKey(&neighbour, 12346);
    int same = 0;
    for (uint32_t n = 0; n < 1000; ++n)
    {
        const uint32_t x = utlRandom_UInt32(&a);
        ASSERT_EQ(x, reference(12345, n)) << n;
        ASSERT_EQ(x, utlRandom_UInt32(&b)) << n;
        same += x == utlRandom_UInt32(&neighbour) ? 1 : 0;
    }
    EXPECT_EQ(same, 0);
    // Keying again starts the sequence over; the helpers read the same numbers.
    utlRandom_SetCounterKey(&a, 12345);
    const float f = utlRandom_Float(&a);
    EXPECT_EQ(f, static_cast<float>(static_cast<double>(reference(12345, 0)) * 0x1p-32));
    EXPECT_LE(utlRandom_UIntUpTo(&a, 5), 5u);
}

TEST(utlRandom, SeededOnFirstDrawDrawsAsSeededNow)
{
    // Through the first regeneration too, and with the helpers that draw.
    for (const uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu})
    {
        utlRandom now = Seeded(seed);
        utlRandom later;
        std::memset(&later, 0xA5, sizeof(later)); // stale words of an earlier use
        utlRandom_SeedOnFirstDraw(&later, seed);
        EXPECT_EQ(utlRandom_Float(&later), utlRandom_Float(&now)) << seed;
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(utlRandom_UInt32(&later), utlRandom_UInt32(&now)) << seed << " draw " << i;
    }
    // Seeding again before any draw takes the newer seed.
    utlRandom g;
    utlRandom_SeedOnFirstDraw(&g, 3);
    utlRandom_SeedOnFirstDraw(&g, 4);
    utlRandom four = Seeded(4);
    EXPECT_EQ(utlRandom_UInt32(&g), utlRandom_UInt32(&four));
}
