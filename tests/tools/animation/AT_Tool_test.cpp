/*
 * Builds skeleton and animation images from text, copies each into an aligned block, lets FixUp
 * turn it into a runtime object and checks the result. Malformed texts must fail with a telling
 * message. The last test takes ready-built files from the binary directory instead and follows
 * them through player, pose and model matrices.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AT_Tool.h"
#include "Character/RG_SkeletonInstance.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "TW_TestSupport.h"

namespace
{
// The order of the lines gives the joint indices the tests use: root 0, arm_L 1, arm_R 2, prop_01
// 3. A dash marks the root; the three angles after the position are degrees and may be left out.
// The _L and _R arms are expected to become each other's mirror.
const char* const k_atSkeleton = "joint root - 0 0 0\n"
                                 "joint arm_L root 1 0 0 0 0 90\n"
                                 "joint arm_R root -1 0 0\n"
                                 "joint prop_01 root 0 1 0 0 0 0 excluded\n";

// A file that cannot be opened gives an empty string, so callers must check for that.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns an aligned copy of an image. Keep it alive as long as anything FixUp returned from its
// block is in use.
struct AtImage
{
    explicit AtImage(const std::vector<uint8_t>& bytes) : m_size(bytes.size())
    {
        // aligned_alloc wants a multiple of the alignment, so 20 bytes round up to 32. The 16
        // added on top keep the request above zero for an empty image.
        m_block = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) / 16 * 16 + 16));
        std::memcpy(m_block, bytes.data(), bytes.size());
    }
    ~AtImage() { std::free(m_block); }
    // A copy would free the same block twice.
    AtImage(const AtImage&) = delete;
    AtImage& operator=(const AtImage&) = delete;
    // The size of the image itself, without the padding.
    size_t m_size;
    uint8_t* m_block;
};

class AtToolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { maFastArcCos_Initialise(); }
};
}  // namespace

TEST_F(AtToolTest, SkeletonTextBuildsALoadableImageWithBindsAndMirrors)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(atTool_BuildSkeleton(k_atSkeleton, &bytes, &error)) << error;
    AtImage image(bytes);
    rgSkeletonPrototype* p = rgSkeletonPrototype::FixUp(image.m_block, image.m_size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetJointCount(), 4u);
    EXPECT_EQ(p->GetJoint(1)->m_mirror, 2);
    EXPECT_EQ(p->GetJoint(2)->m_mirror, 1);
    EXPECT_EQ(p->GetJoint(3)->m_excluded, 1);
    EXPECT_NEAR(p->GetJoint(1)->m_modelBind.m[0][1], 1.0f, 1e-5f) << "a quarter turn about z";
    // Translation sits in row 3. The inverse must bring the joint's bind position (1, 0, 0) to the
    // origin: the turn back sends it to (0, -1, 0), so the row has to add (0, 1, 0).
    EXPECT_NEAR(p->GetJoint(1)->m_inverseModelBind.m[3][0], 0.0f, 1e-5f);
    EXPECT_NEAR(p->GetJoint(1)->m_inverseModelBind.m[3][1], 1.0f, 1e-5f);
}

TEST_F(AtToolTest, MalformedTextsAreRefusedWithTheLine)
{
    const struct
    {
        const char* skeleton;
        // Null builds the skeleton text alone; otherwise the skeleton is good and the fault lies
        // in the animation.
        const char* animation;
        const char* message;
    } cases[] = {
        {"joint root - 0 0\n", nullptr, "line 1"},
        {"joint root - 0 0 0\njoint a nobody 0 0 0\n", nullptr, "not an earlier joint"},
        {"joint root - 0 0 0\njoint root root 0 0 0\n", nullptr, "given twice"},
        {"joint root - 0 0 0\njoint a - 0 0 0\n", nullptr, "only the first joint"},
        {"joint root - 0 0 x\n", nullptr, "not a number"},
        {"# nothing\n", nullptr, "no joints"},
        {k_atSkeleton, "animation a 1\neuler nobody\n", "not a joint"},
        {k_atSkeleton, "animation a 1\nkey 0 0 0 0\n", "after euler"},
        {k_atSkeleton, "animation a 1\neuler arm_L\nkey 2 0 0 0\n", "in order"},
        {k_atSkeleton, "animation a 1\neuler arm_L\nkey 0.5 0 0 0\nkey 0.25 0 0 0\n", "in order"},
        {k_atSkeleton, "animation a 0\n", "duration"},
        {k_atSkeleton, "euler arm_L\nkey 0 0 0 0\n", "no animation line"},
        {k_atSkeleton, "animation a 1\nwobble\n", "unknown line"},
    };
    // A key beyond the duration, 2 in an animation of 1, gets the same "in order" message as one
    // that steps back, 0.25 after 0.5. Bytes and error are fresh each round, so no earlier message
    // can satisfy a later case.
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        const bool ok = c.animation == nullptr ? atTool_BuildSkeleton(c.skeleton, &bytes, &error)
                                               : atTool_BuildAnimation(c.animation, c.skeleton, &bytes, &error);
        EXPECT_FALSE(ok) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(AtToolTest, AnimationTextMergesEulerKeysReducesAndPacks)
{
    const char* text = "animation wave 1\n"
                       "euler arm_L\nkey 0 0 0 0\nkey 0.5 0 0 45\nkey 1 0 0 90\n"
                       "position arm_R\nkey 0 0 0 0\nkey 1 0 1 0\n"
                       "tolerance 0.001\npack\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(atTool_BuildAnimation(text, k_atSkeleton, &bytes, &error)) << error;
    AtImage image(bytes);
    rgAnimation* a = rgAnimation::FixUp(image.m_block, image.m_size);
    ASSERT_NE(a, nullptr);
    const rgChannel* r = a->FindRotationChannel(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetKind(), uint32_t(rgChannelType_PackedQuaternion));
    EXPECT_EQ(r->m_keyCount, 2) << "the even turn's middle key is predicted";
    // Halfway is 45 degrees about z, and a quaternion holds the sine of half the angle: sin(22.5
    // degrees), or pi / 8. The tolerance leaves room for the packing.
    const maQuaternion half = rgSample_PackedQuaternion(r->Keys(), 0.5f);
    EXPECT_NEAR(half.z, std::sin(3.14159265f / 8), 2e-4f);
    const rgChannel* t = a->FindTranslationChannel(2, rgChannelType_Vector);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(rgSample_Vector(t->Keys(), 0.25f).y, 0.25f, 1e-5f);
}

TEST_F(AtToolTest, TheDemoCrewAnimatesItsSkeleton)
{
    const std::string data = twBinaryDir() + "/data/animation/";
    const std::string skeleton = ReadText(data + "crew.rgs.w32"), idle = ReadText(data + "crew_idle.rga.w32");
    ASSERT_FALSE(skeleton.empty());
    ASSERT_FALSE(idle.empty());
    AtImage s(std::vector<uint8_t>(skeleton.begin(), skeleton.end()));
    AtImage i(std::vector<uint8_t>(idle.begin(), idle.end()));
    rgSkeletonPrototype* p = rgSkeletonPrototype::FixUp(s.m_block, s.m_size);
    rgAnimation* a = rgAnimation::FixUp(i.m_block, i.m_size);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(p->FindJoint("arm_R"), p->GetJoint(uint32_t(p->FindJoint("arm_L")))->m_mirror);
    rgSkeletonInstance* instance = p->CreateInstance();
    {
        // The inner scope ends the player before the instance it was given is destroyed.
        rgAnimationPlayer player(instance);
        player.SetAnimation(a);
        player.SetTime(0.0f);
        player.Sample();
        instance->ComputeMatrices(*player.GetPose());
        // Taken by value, because the next ComputeMatrices replaces the instance's matrices. A new
        // time shows up there only after Sample and ComputeMatrices, in that order.
        const maMatrix4x4 headAtStart = instance->GetModelMatrix(uint32_t(p->FindJoint("head")));
        player.SetTime(1.0f);
        player.Sample();
        instance->ComputeMatrices(*player.GetPose());
        const maMatrix4x4 headLater = instance->GetModelMatrix(uint32_t(p->FindJoint("head")));
        // Row 2 is the head's z axis; its x part changes when the head turns about the vertical.
        EXPECT_GT(std::fabs(headLater.m[2][0] - headAtStart.m[2][0]), 0.1f) << "the head turns";
        // The offsets up to the head add to a height of 0.77.
        EXPECT_NEAR(headAtStart.m[3][1], 0.1f + 0.15f + 0.2f + 0.2f + 0.12f, 1e-3f) << "seated: the hips just above the seat";
    }
    p->DestroyInstance(instance);
}
