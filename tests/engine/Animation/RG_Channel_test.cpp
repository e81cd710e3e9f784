/*
 * Checks the key search and the samplers for each channel kind against values worked out by hand
 * or taken from an uncompressed source. Tests create an editable channel, change its descriptor
 * where stepping is wanted, and pass the result of Keys() to a sampler; Keys() is called again
 * after a descriptor change so that the sampler sees it. Key times are stored in ticks of 1/120 s,
 * so the tests use times that fall on whole ticks. The arc-cosine table is shared by the whole
 * program and is filled before the tests run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Interpolation/RG_AnimationEdit.h"
#include "SF_Codec.h"

namespace
{
// Slerp and the axis conversions read the arc-cosine table.
class RgArcCosTable : public ::testing::Environment
{
public:
    // GoogleTest calls this ahead of the tests. The registration below happens during static
    // initialisation, before the tests are started, and GoogleTest then owns the object and
    // deletes it.
    void SetUp() override { maFastArcCos_Initialise(); }
};
::testing::Environment* const s_rgArcCosTable = ::testing::AddGlobalTestEnvironment(new RgArcCosTable);

// Turns of 90 and 45 degrees about z, with w first. A quaternion holds half the angle, so the
// quarter turn has w = z = cos 45° = sqrt(0.5). The second is the halfway point between identity
// and the first.
const maQuaternion k_quarterZ(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f));
const maQuaternion k_eighthZ(std::cos(3.14159265f / 8), 0.0f, 0.0f, std::sin(3.14159265f / 8));

// Compares component by component, so q and -q count as different although they are the same
// rotation. A sampler that flips the sign fails here.
void ExpectQuaternion(const maQuaternion& q, const maQuaternion& e, float tolerance, const char* what)
{
    EXPECT_NEAR(q.w, e.w, tolerance) << what;
    EXPECT_NEAR(q.x, e.x, tolerance) << what;
    EXPECT_NEAR(q.y, e.y, tolerance) << what;
    EXPECT_NEAR(q.z, e.z, tolerance) << what;
}

// The angle is in radians and is halved for the quaternion: 1.6 gives w = cos 0.8 and z = sin 0.8.
maQuaternion TurnZ(float angle)
{
    return maQuaternion(std::cos(angle / 2), 0.0f, 0.0f, std::sin(angle / 2));
}
}  // namespace

TEST(RgChannel, TicksRoundToTheNearestHundredTwentiethAndSaturate)
{
    // 1/60 s is exactly 2 ticks. 600 s would be 72000 ticks, more than 16 bits hold, and stops at
    // 65535. Negative and NaN times become 0.
    const struct
    {
        float seconds;
        uint16_t tick;
    } cases[] = {{0.0f, 0}, {0.5f, 60}, {546.0f, 65520}, {1.0f / 60, 2}, {-1.0f, 0}, {600.0f, 65535}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(rgTime_ToTick(c.seconds), c.tick) << c.seconds;
    // The search start is the largest power of two that is not above the key count, so 17 gives 16
    // and 32767 gives 16384; no keys give 0.
    const struct
    {
        int32_t count;
        uint16_t start;
    } starts[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {16, 16}, {17, 16}, {32767, 16384}};
    for (const auto& s : starts)
        EXPECT_EQ(rgChannel_SearchStart(s.count), s.start) << s.count;
    EXPECT_EQ(rgCountLeadingZeros(0), 32u);
    EXPECT_EQ(rgCountLeadingZeros(1), 31u);
}

TEST(RgChannel, BinaryKeySearchEqualsTheLinearWalkOnRandomTables)
{
    // A fixed seed makes each run draw the same tables, so a failure can be repeated.
    std::mt19937 random(82);
    for (int table = 0; table < 200; ++table)
    {
        const int32_t count = int32_t(random() % 40);
        std::vector<float> times;
        float t = float(random() % 10) * rgTick_Seconds;
        for (int32_t i = 0; i < count; ++i)
        {
            times.push_back(t);
            // A step of 0 to 3 ticks makes repeated key times common, where the two searches could
            // easily pick different keys.
            t += float(random() % 4) * rgTick_Seconds;
        }
        rgEditChannelPtr c = rgChannel_CreateScalar(rgChannelType_Scalar, 0, "s", times, std::vector<float>(size_t(count)));
        for (int probe = 0; probe < 50; ++probe)
        {
            // Probes run from 14 ticks before zero to about 125 ticks, and the factor 0.7 puts
            // many of them between ticks. The cast comes before the subtraction because the
            // generator's numbers are unsigned and would wrap below 20.
            const float time = float(int32_t(random() % 200) - 20) * rgTick_Seconds * 0.7f;
            // Fewer than three keys form at most one pair, so the linear walk must answer 0
            // whatever the time; the two searches are compared from three keys up.
            const int32_t linear = rgChannel_FindKeyLinear(c->Keys(), time);
            if (count >= 3)
                EXPECT_EQ(rgChannel_FindKey(c->Keys(), time), linear) << "count " << count << " time " << time;
            else
                EXPECT_EQ(linear, 0);
        }
    }
}

TEST(RgChannel, QuaternionSamplerClampsAndInterpolates)
{
    rgEditChannelPtr c = rgChannel_CreateQuaternion(0, "q", {0.0f, 1.0f}, {maQuaternion_Identity, k_quarterZ});
    // Times outside the keys take the nearest end key. A NaN time must give the last key, unlike
    // rgTime_ToTick, which maps NaN to 0. With interpolation off, 0.99 still gives the first key.
    const struct
    {
        float time;
        bool interpolate;
        maQuaternion expected;
    } cases[] = {
        {-1.0f, true, maQuaternion_Identity}, {0.0f, true, maQuaternion_Identity}, {0.5f, true, k_eighthZ},
        {1.0f, true, k_quarterZ},            {2.0f, true, k_quarterZ},            {NAN, true, k_quarterZ},
        {0.5f, false, maQuaternion_Identity}, {0.99f, false, maQuaternion_Identity},
    };
    for (const auto& k : cases)
    {
        // The channel is reused across the cases, so the flag is written every time rather than
        // only when it is off.
        c->m_descriptor = rgDescriptor_SetInterpolate(c->m_descriptor, k.interpolate);
        ExpectQuaternion(rgSample_Quaternion(c->Keys(), k.time), k.expected, 1e-5f, "quaternion");
    }
}

TEST(RgChannel, PackedQuaternionsKeepFourDigitsAndSampleAsTheirSource)
{
    const struct
    {
        float component;
        int16_t stored;
    } packing[] = {{1.0f, 10000}, {0.5f, 5000}, {-0.25f, -2500}, {0.0f, 0}, {-1.0f, -10000}};
    for (const auto& p : packing)
    {
        const uint64_t key = rgPacked_Pack(maQuaternion(p.component, 0, 0, 0));
        // w sits in the top 16 bits as a signed count of 1/10000, so -0.25 is stored as -2500. The
        // cast to int16_t brings the sign back.
        EXPECT_EQ(int16_t(uint16_t(key >> 48)), p.stored) << p.component;
    }
    ExpectQuaternion(rgPacked_Unpack(uint64_t(10000) << 48), maQuaternion_Identity, 0.0f, "packed identity");

    rgEditChannelPtr source = rgChannel_CreateQuaternion(0, "q", {0.0f, 1.0f}, {maQuaternion_Identity, k_quarterZ});
    rgEditChannelPtr packed = rgChannel_PackQuaternions(*source);
    EXPECT_EQ(packed->GetKind(), uint32_t(rgChannelType_PackedQuaternion));
    // The tolerance is one storage step, 1/10000, and the times include both sides of the key
    // range.
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f})
        ExpectQuaternion(rgSample_PackedQuaternion(packed->Keys(), t), rgSample_Quaternion(source->Keys(), t), 1e-4f,
                         "packed");
}

TEST(RgChannel, VectorAndScalarSamplers)
{
    rgEditChannelPtr v = rgChannel_CreateVector(0, "v", {0.0f, 1.0f}, {maVector3D(0, 0, 0), maVector3D(2, 4, 6)});
    rgEditChannelPtr s = rgChannel_CreateScalar(rgChannelType_TranslationX, 0, "s", {0.0f, 1.0f, 2.0f}, {0.0f, 10.0f, 20.0f});
    // The scalar sampler ignores the interpolate flag: at 0.5 it gives 5 either way, while the
    // vector drops from 2 to 0. Held scalar values need rgSample_ScalarStep, tested after the
    // loop.
    const struct
    {
        float time;
        bool interpolate;
        float vectorY;
        float scalar;
    } cases[] = {
        {-1.0f, true, 0.0f, 0.0f},  {0.0f, true, 0.0f, 0.0f},  {0.5f, true, 2.0f, 5.0f},  {1.0f, true, 4.0f, 10.0f},
        {1.5f, true, 4.0f, 15.0f},  {3.0f, true, 4.0f, 20.0f}, {0.5f, false, 0.0f, 5.0f},
        // Stepping holds the earlier key of the last pair, up to and past the last key.
        {1.5f, false, 0.0f, 15.0f},
    };
    for (const auto& c : cases)
    {
        v->m_descriptor = rgDescriptor_SetInterpolate(v->m_descriptor, c.interpolate);
        s->m_descriptor = rgDescriptor_SetInterpolate(s->m_descriptor, c.interpolate);
        EXPECT_NEAR(rgSample_Vector(v->Keys(), c.time).y, c.vectorY, 1e-5f) << c.time << " " << c.interpolate;
        EXPECT_NEAR(rgSample_Scalar(s->Keys(), c.time), c.scalar, 1e-5f) << c.time << " " << c.interpolate;
    }
    EXPECT_FLOAT_EQ(rgSample_ScalarStep(s->Keys(), 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(rgSample_ScalarStep(s->Keys(), -1.0f), 0.0f);
}

TEST(RgChannel, AngleModesWrapThroughPi)
{
    // Going from 3 to -3 the short way crosses pi and covers 2 pi - 6 = 0.2832, so a quarter of
    // the way is 3 + 0.0708 = 3.0708. A plain blend would pass through 0 instead. With
    // interpolation off, mode 1 gives the later key and mode 2 the earlier one; mode 0 holds the
    // earlier key even with the flag on.
    const struct
    {
        int32_t mode;
        bool interpolate;
        float time;
        float expected;
    } cases[] = {
        {1, true, 0.5f, 3.1415927f}, {2, true, 0.5f, 3.1415927f}, {1, true, 0.25f, 3.0707964f},
        {1, false, 0.5f, -3.0f},     {2, false, 0.5f, 3.0f},      {0, true, 0.5f, 3.0f},
        {1, true, -1.0f, 3.0f},      {2, true, 2.0f, -3.0f},      {5, true, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        rgEditChannelPtr a = rgChannel_CreateAngle(rgChannelType_AngleZ, 0, "a", {0.0f, 1.0f}, {3.0f, -3.0f}, c.mode);
        a->m_descriptor = rgDescriptor_SetInterpolate(a->m_descriptor, c.interpolate);
        EXPECT_NEAR(rgSample_Angle(a->Keys(), c.time), c.expected, 1e-5f) << "mode " << c.mode << " time " << c.time;
    }
    rgEditChannelPtr a = rgChannel_CreateAngle(rgChannelType_AngleX, 0, "a", {0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 2.0f});
    float previous, current, fraction;
    // Three keys are needed to show that the fraction is measured inside the pair: 1.25 lies a
    // quarter of the way from key 1 to key 2, not 0.625 of the whole track.
    rgAngle_GetNeighbourKeys(a->Keys(), 1.25f, &previous, &current, &fraction);
    EXPECT_FLOAT_EQ(previous, 1.0f);
    EXPECT_FLOAT_EQ(current, 2.0f);
    EXPECT_NEAR(fraction, 0.25f, 1e-5f) << "the pair around the time, over its span";
}

// A sampler must not touch the key tables when the count is 0. Rotations then give identity and
// the others 0, and packing or compressing an empty channel still yields a channel that can be
// sampled.
TEST(RgChannel, ChannelsWithoutKeysGiveTheirNeutralValue)
{
    rgEditChannelPtr q = rgChannel_CreateQuaternion(0, "q", {}, {});
    rgEditChannelPtr v = rgChannel_CreateVector(0, "v", {}, {});
    rgEditChannelPtr s = rgChannel_CreateScalar(rgChannelType_Scalar, 0, "s", {}, {});
    rgEditChannelPtr a = rgChannel_CreateAngle(rgChannelType_AngleY, 0, "a", {}, {});
    ExpectQuaternion(rgSample_Quaternion(q->Keys(), 1.0f), maQuaternion_Identity, 0.0f, "quaternion");
    ExpectQuaternion(rgSample_PackedQuaternion(rgChannel_PackQuaternions(*q)->Keys(), 1.0f), maQuaternion_Identity, 0.0f,
                     "packed");
    rgEditChannelPtr compressed = rgChannel_CompressQuaternions(*q);
    ASSERT_NE(compressed, nullptr);
    ExpectQuaternion(rgSample_CompressedQuaternion(compressed->Keys(), 1.0f), maQuaternion_Identity, 0.0f, "compressed");
    EXPECT_EQ(rgSample_Vector(v->Keys(), 1.0f).x, 0.0f);
    EXPECT_EQ(rgSample_Scalar(s->Keys(), 1.0f), 0.0f);
    EXPECT_EQ(rgSample_ScalarStep(s->Keys(), 1.0f), 0.0f);
    EXPECT_EQ(rgSample_Angle(a->Keys(), 1.0f), 0.0f);
}

TEST(RgChannel, SeventeenCompressedKeysMakeTwoBlocksAndSampleCloseToTheirSource)
{
    std::vector<float> times;
    std::vector<maQuaternion> keys;
    for (int k = 0; k < 17; ++k)
    {
        times.push_back(float(k) * 0.1f);
        // Turning at a constant rate makes the exact rotation between two keys known: slerp at
        // time t has to equal TurnZ(t).
        keys.push_back(TurnZ(float(k) * 0.1f));
    }
    rgEditChannelPtr source = rgChannel_CreateQuaternion(0, "q", times, keys);
    rgEditChannelPtr c = rgChannel_CompressQuaternions(*source);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKind(), uint32_t(rgChannelType_CompressedQuaternion));
    // The coded string covers 16 * 17 + 256 bytes: two blocks and filler.
    std::vector<uint8_t> decoded(528);
    EXPECT_EQ(sfHuffman_Decode(c->m_stream.data(), uint32_t(c->m_stream.size()), decoded.data(), 528), 528);
    // One block is 64 floats, that is 16 keys of four components or 256 bytes. The 528 decoded
    // bytes hold two blocks and 16 bytes of filler.
    float block[64];
    EXPECT_TRUE(rgCompressed_DecodeBlock(c->Keys(), 1, block));
    // An index past the blocks is reported by the return value.
    EXPECT_FALSE(rgCompressed_DecodeBlock(c->Keys(), 3, block));
    // Compression loses precision, hence a tolerance thirty times wider than for packed keys.
    for (int k = 0; k < 17; ++k)
        ExpectQuaternion(rgSample_CompressedQuaternion(c->Keys(), times[size_t(k)]), keys[size_t(k)], 3e-3f, "key");
    // Between keys 15 and 16 the pair spans the two blocks.
    ExpectQuaternion(rgSample_CompressedQuaternion(c->Keys(), 1.55f), TurnZ(1.55f), 3e-3f, "across blocks");
    ExpectQuaternion(rgSample_CompressedQuaternion(c->Keys(), 0.05f), TurnZ(0.05f), 3e-3f, "first pair");
    c->m_descriptor = rgDescriptor_SetInterpolate(c->m_descriptor, false);
    // Key 15 is the last one of the first block, so stepping at 1.55 must not move on to the
    // second.
    ExpectQuaternion(rgSample_CompressedQuaternion(c->Keys(), 1.55f), keys[15], 3e-3f, "without interpolation");
}
