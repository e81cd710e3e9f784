/*
 * Tests playback of an animation on a skeleton: time keeping, wrap callbacks, sampled poses, joint
 * matrices, skinning palettes, and blending and mirroring. The fixture builds both images in
 * memory, fixes them up and joins them through a skeleton instance and a player. Tests call Make
 * first and then, where they need a pose, set the time, sample, and derive matrices from the
 * result. The pose follows the time only through Sample, so that order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Interpolation/RG_AnimationPlayer.h"
#include "Memory/MEM_PoolTable.h"
#include "RG_TestImages.h"

namespace
{
// A skeleton of joints in a chain and an animation of a given duration on it.
class RgPlayerTest : public ::testing::Test
{
protected:
    void Make(float duration, uint32_t joints = 3)
    {
        std::vector<std::string> names;
        // Three joints are named j0, a and j2; joint 1 is the one whose pose most checks read.
        for (uint32_t i = 0; i < joints; ++i)
            names.push_back(i == 1 ? "a" : "j" + std::to_string(i));
        const std::vector<uint8_t> skeleton = rgTest_SkeletonImage(names);
        // The bytes are held in a member because FixUp works on the block itself and the skeleton
        // is used until TearDown.
        m_skeletonBlock = rgTest_Copy(skeleton);
        m_skeleton = rgSkeletonPrototype::FixUp(m_skeletonBlock.get(), skeleton.size());
        ASSERT_NE(m_skeleton, nullptr);
        m_skeleton->ComputeModelBindMatrices();
        m_instance = m_skeleton->CreateInstance();
        const std::vector<uint8_t> animation = rgTest_AnimationImage(*rgTest_Animation(duration));
        m_animationBlock = rgTest_Copy(animation);
        m_animation = rgAnimation::FixUp(m_animationBlock.get(), animation.size());
        ASSERT_NE(m_animation, nullptr);
        m_player = std::make_unique<rgAnimationPlayer>(m_instance);
        m_player->SetAnimation(m_animation);
    }
    void TearDown() override
    {
        // The player was built on the instance, so it goes first; the instance then returns to the
        // skeleton that made it. The null check covers a Make that stopped early.
        m_player.reset();
        if (m_instance != nullptr)
            m_skeleton->DestroyInstance(m_instance);
    }

    rgTestBlock m_skeletonBlock, m_animationBlock;
    rgSkeletonPrototype* m_skeleton = nullptr;
    rgSkeletonInstance* m_instance = nullptr;
    rgAnimation* m_animation = nullptr;
    std::unique_ptr<rgAnimationPlayer> m_player;
};

int s_wraps = 0;
// 255 is neither of the directions the tests expect, 1 for forward and 0 for backward, so a
// callback that never ran cannot pass for one.
uint8_t s_direction = 255;
void CountWraps(void*, uint8_t direction, int32_t)
{
    ++s_wraps;
    s_direction = direction;
}
}  // namespace

TEST_F(RgPlayerTest, SetTimeAndStepInLoopAndClampModes)
{
    Make(2.0f);
    // The duration is 2, so in loop mode 5 becomes 5 - 2 x 2 = 1, and 0.25 - 1000.5 = -1000.25
    // becomes 1.75 after adding 501 durations. A step that lands exactly on the end stays there:
    // 1.5 + 0.5 gives 2, and 0.5 + 3.5 = 4 also gives 2, not 0.
    const struct
    {
        int32_t mode;
        float start;  // SetTime
        float step;   // then Step, unless 0
        float time;
        // The plain sum of start and step, which neither looping nor clamping shortens.
        float total;
    } cases[] = {
        {rgPlayMode_Loop, 5.0f, 0.0f, 1.0f, 5.0f},    {rgPlayMode_Loop, -3.0f, 0.0f, 1.0f, -3.0f},
        {rgPlayMode_Loop, 1.5f, 0.5f, 2.0f, 2.0f},    {rgPlayMode_Loop, 1.5f, 1.0f, 0.5f, 2.5f},
        {rgPlayMode_Loop, 0.5f, -1.0f, 1.5f, -0.5f},  {rgPlayMode_Loop, 0.25f, 1001.5f, 1.75f, 1001.75f},
        {rgPlayMode_Loop, 0.25f, -1000.5f, 1.75f, -1000.25f}, {rgPlayMode_Loop, 0.5f, 3.5f, 2.0f, 4.0f},
        {rgPlayMode_Clamp, 1.5f, 1.0f, 2.0f, 2.5f},   {rgPlayMode_Clamp, 0.5f, -1.0f, 0.0f, -0.5f},
        {rgPlayMode_Clamp, 7.0f, 0.0f, 2.0f, 7.0f},
    };
    for (const auto& c : cases)
    {
        m_player->SetPlayMode(c.mode);
        m_player->SetTime(c.start);
        if (c.step != 0.0f)
            m_player->Step(c.step);
        EXPECT_NEAR(m_player->GetTime(), c.time, 1e-4f) << c.start << " + " << c.step;
        EXPECT_NEAR(m_player->GetTotalTime(), c.total, 1e-3f) << c.start << " + " << c.step;
    }
}

TEST_F(RgPlayerTest, NonFiniteStepsAndTimesLeaveTheTimeUnchanged)
{
    Make(2.0f);
    m_player->SetTime(0.75f);
    // Both clocks must hold their value: a NaN let into the total once would stay in every later
    // sum.
    for (float bad : {NAN, INFINITY, -INFINITY})
    {
        m_player->Step(bad);
        m_player->SetTime(bad);
        EXPECT_FLOAT_EQ(m_player->GetTime(), 0.75f);
        EXPECT_FLOAT_EQ(m_player->GetTotalTime(), 0.75f);
    }
}

TEST_F(RgPlayerTest, AdvanceAcrossTheEndCallsTheCallbackOnce)
{
    Make(2.0f);
    s_wraps = 0;
    m_player->SetWrapCallback(CountWraps, 7);
    m_player->SetTime(1.5f);
    // 1.75 is still inside the duration of 2. The next step reaches 2.25 and wraps forward to
    // 0.25, and the step back by 0.5 passes 0 and wraps the other way.
    m_player->Advance(0.25f);
    EXPECT_EQ(s_wraps, 0);
    m_player->Advance(0.5f);
    EXPECT_EQ(s_wraps, 1);
    EXPECT_EQ(s_direction, 1);
    m_player->Advance(-0.5f);
    EXPECT_EQ(s_wraps, 2);
    EXPECT_EQ(s_direction, 0);
    m_player->ClearWrapCallback();
    // This step is longer than the whole animation and must wrap, yet the count stays at 2 as the
    // callback is gone.
    m_player->Advance(2.5f);
    EXPECT_EQ(s_wraps, 2);
}

TEST_F(RgPlayerTest, ModelMatricesChainLocalOnesAndTheFastFormAgrees)
{
    Make(2.0f);
    m_player->SetTime(1.0f);
    m_player->Sample();
    const rgPose& pose = *m_player->GetPose();
    EXPECT_NEAR(pose.m_translations[1].y, 1.0f, 1e-5f);
    m_instance->ComputeMatrices(pose);
    maMatrix4x4 expected;
    // The root has no parent, so joint 1's model matrix is the product of just these two local
    // matrices.
    maMatrix4x4_Multiply(&expected, m_instance->GetLocalMatrix(0), m_instance->GetLocalMatrix(1));
    // The matrices are copied out because ComputeModelMatrices below writes the instance's model
    // matrices again, and the two results are to be compared.
    std::vector<maMatrix4x4> general(3);
    for (uint32_t i = 0; i < 3; ++i)
        general[i] = m_instance->GetModelMatrix(i);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(general[1].m[r][c], expected.m[r][c], 1e-6f);
    // Joint 1 sits one unit up on the root, plus the pose's half-way lift of 1.
    EXPECT_NEAR(general[1].m[3][1], 2.0f, 1e-5f);
    m_instance->ComputeModelMatrices(pose);
    maMatrix4x4 single;
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_instance->ComputeJointModelMatrix(i, pose, &single);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(m_instance->GetModelMatrix(i).m[r][c], general[i].m[r][c], 1e-5f);
                EXPECT_NEAR(single.m[r][c], general[i].m[r][c], 1e-5f);
            }
    }
}

TEST_F(RgPlayerTest, PalettesHoldThreeEntriesPerJointThatFit)
{
    Make(2.0f, 16);
    m_player->SetTime(0.0f);
    m_player->Sample();
    m_instance->ComputeMatrices(*m_player->GetPose());
    for (uint32_t capacity : {47u, 48u})
    {
        // One entry more than the larger capacity, filled with a value the palette does not
        // produce here, so that a write past the end shows.
        std::vector<maVector4D> palette(49, maVector4D(9, 9, 9, 9));
        m_instance->BuildSkinningPalette(palette.data(), capacity);
        // A joint is written whole or not at all: 47 entries hold 15 joints, and entries 45 and 46
        // keep their 9s, while 48 hold 16.
        const uint32_t joints = capacity / 3;
        EXPECT_EQ(joints, capacity == 47 ? 15u : 16u);
        for (uint32_t e = 0; e < 49; ++e)
            EXPECT_EQ(palette[e].x == 9.0f, e >= 3 * joints) << "capacity " << capacity << " entry " << e;
    }
    // At the bind pose every bone is the identity: columns (1,0,0,0), (0,1,0,0), (0,0,1,0).
    std::vector<maVector4D> palette(48);
    m_instance->BuildSkinningPalette(palette.data(), 48);
    EXPECT_NEAR(palette[3 * 5 + 1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(palette[3 * 5 + 0].w, 0.0f, 1e-5f);
}

TEST_F(RgPlayerTest, InterpolationIsSharedByThePlayersOfAnAnimation)
{
    Make(2.0f);
    rgAnimationPlayer other(m_instance);
    other.SetAnimation(m_animation);
    // Only this player switches interpolation off, yet both must sample stepped. At 1 s, half-way
    // through, an interpolated lift would be 1 instead of the first key's 0.
    other.SetInterpolation(false);
    for (rgAnimationPlayer* p : {m_player.get(), &other})
    {
        p->SetTime(1.0f);
        p->Sample();
        EXPECT_FLOAT_EQ(p->GetPose()->m_rotations[1].w, 1.0f) << "stepped: the first key";
        EXPECT_FLOAT_EQ(p->GetPose()->m_translations[1].y, 0.0f);
    }
}

TEST_F(RgPlayerTest, BlendingAndMirroringPoses)
{
    Make(2.0f, 250);
    rgPose a(250), b(250), out(250);
    b.m_translations[3] = maVector3D(2, 4, 6);
    b.m_rotations[3] = maQuaternion(0, 1, 0, 0);
    rgPose_Blend(&out, a, b, 0.5f);
    EXPECT_NEAR(out.m_translations[3].y, 2.0f, 1e-6f);
    // Half-way between the identity and a half turn about x is a quarter turn, whose w is the
    // cosine of 45 degrees.
    EXPECT_NEAR(out.m_rotations[3].w, std::sqrt(0.5f), 1e-3f);
    // Only joint 3 differs: its squared translation differences are 4, 16 and 36, and w and x of
    // the rotation add 1 each, so half of 58 gives 29.
    EXPECT_NEAR(rgPose_Distance(a, b), 0.5f * (4 + 16 + 36 + 2), 1e-4f);
    // Pair joints 240 and 245 past the 200 joints the table used to hold.
    m_skeleton->GetJoint(240)->m_mirror = 245;
    m_skeleton->GetJoint(245)->m_mirror = 240;
    b.m_translations[240] = maVector3D(1, 1, 1);
    // The two partners trade values, so both have to be read before either is written; otherwise
    // 240 and 245 would end up with the same translation.
    b.Mirror(*m_instance);
    EXPECT_FLOAT_EQ(b.m_translations[245].x, 1.0f);
    EXPECT_FLOAT_EQ(b.m_translations[240].x, 0.0f);
    EXPECT_FLOAT_EQ(b.m_translations[3].y, -4.0f) << "unpaired joints reflect across y = 0";
}
