/*
 * Exercises the editing operations on animation channels: dropping keys, merging components,
 * making values relative, converting rotations, moving channels between tables and handling root
 * motion. Each test builds small channels in memory or takes a ready test animation, runs an
 * operation and checks key times and the flat m_values array. In that array the components of a
 * key lie together, three floats for a vector and four for a quaternion in w, x, y, z order. Index
 * 4 is therefore the second key's y in a vector channel and its w in a quaternion channel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_AnimationEdit.h"
#include "RG_TestImages.h"

namespace
{
std::vector<float> Seconds(const rgEditChannel& c)
{
    std::vector<float> out;
    for (int32_t k = 0; k < c.GetKeyCount(); ++k)
        out.push_back(c.GetKeyTime(k));
    return out;
}

// The sizes are asserted first so that the loop cannot index past the shorter list. A failed
// assertion leaves only this helper, and the calling test goes on.
void ExpectTimes(const rgEditChannel& c, const std::vector<float>& expected)
{
    const std::vector<float> times = Seconds(c);
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-4f) << i;
}
}  // namespace

// The keys at 1 and 2 equal the one before them and go, while the key at 3 differs and stays at
// its own time. The same pattern runs through a quaternion, a vector and a scalar channel, so the
// comparison has to cover whole keys of four, three and one floats.
TEST(RgAuthoring, RemoveRepeatedKeysKeepsTheFirstOfEachRun)
{
    const maQuaternion a = maQuaternion_Identity, b(0, 1, 0, 0);
    rgEditChannelPtr q = rgChannel_CreateQuaternion(1, "q", {0, 1, 2, 3}, {a, a, a, b});
    rgEditChannelPtr v = rgChannel_CreateVector(1, "v", {0, 1, 2, 3}, {maVector3D(1, 1, 1), maVector3D(1, 1, 1),
                                                                       maVector3D(1, 1, 1), maVector3D(2, 1, 1)});
    rgEditChannelPtr s = rgChannel_CreateScalar(rgChannelType_Scalar, 1, "s", {0, 1, 2, 3}, {5, 5, 5, 6});
    for (rgEditChannel* c : {q.get(), v.get(), s.get()})
    {
        c->RemoveRepeatedKeys();
        ExpectTimes(*c, {0.0f, 3.0f});
    }
    // Two quaternion keys are left, so floats 4 and 5 are the w and x of b, which is (0, 1, 0, 0):
    // the values were closed up together with the times.
    EXPECT_EQ(q->m_values[4], 0.0f);
    EXPECT_EQ(q->m_values[5], 1.0f);
    EXPECT_EQ(s->m_values[1], 6.0f);
}

TEST(RgAuthoring, ReduceKeysDropsPredictableMiddleKeys)
{
    // Half-way between (0,0,0) and (2,2,2) lies (1,1,1). The first middle key matches it and is
    // dropped, the second is off by 1 in y and stays, and the third is off by 0.0005 in x, within
    // the tolerance of 0.001, and is dropped.
    const struct
    {
        maVector3D middle;
        size_t kept;
    } cases[] = {{maVector3D(1, 1, 1), 2}, {maVector3D(1, 2, 1), 3}, {maVector3D(1.0005f, 1, 1), 2}};
    for (const auto& c : cases)
    {
        rgEditChannelPtr v = rgChannel_CreateVector(1, "v", {0.0f, 0.5f, 1.0f},
                                                    {maVector3D(0, 0, 0), c.middle, maVector3D(2, 2, 2)});
        v->ReduceKeys(0.001f);
        EXPECT_EQ(size_t(v->GetKeyCount()), c.kept) << c.middle.y;
    }
    rgEditChannelPtr s = rgChannel_CreateScalar(rgChannelType_Scalar, 1, "s", {0.0f, 0.5f, 1.0f}, {0, 1, 2});
    s->ReduceKeys(0.001f);
    EXPECT_EQ(s->GetKeyCount(), 2);
    // A quaternion holds the cosine and sine of half the angle, so these are turns of 0, 0.5 and 1
    // radian about z, evenly spaced in time.
    rgEditChannelPtr q = rgChannel_CreateQuaternion(
        1, "q", {0.0f, 0.5f, 1.0f},
        {maQuaternion_Identity, maQuaternion(std::cos(0.25f), 0, 0, std::sin(0.25f)), maQuaternion(std::cos(0.5f), 0, 0, std::sin(0.5f))});
    q->ReduceKeys(0.001f);
    EXPECT_EQ(q->GetKeyCount(), 2) << "a slerp predicts the middle key";

    // Per animation the root joint and joints past the count keep their keys.
    rgEditAnimation a;
    // The three channels hold the same straight line, so only the joint number can make their
    // results differ: 0 is the root, 1 is reduced, and 5 lies past the count of 3 passed below.
    for (int32_t joint : {0, 1, 5})
        a.m_tables[rgTable_Translation].push_back(rgChannel_CreateScalar(
            rgChannelType_TranslationX, joint, "t", {0.0f, 0.5f, 1.0f}, {0, 1, 2}));
    const float tolerances[3] = {1, 1, 1};
    rgAnimation_ReduceKeys(&a, nullptr, tolerances, nullptr, 3);
    EXPECT_EQ(a.m_tables[rgTable_Translation][0]->GetKeyCount(), 3);
    EXPECT_EQ(a.m_tables[rgTable_Translation][1]->GetKeyCount(), 2);
    EXPECT_EQ(a.m_tables[rgTable_Translation][2]->GetKeyCount(), 3);
}

// Channels whose keys fall at different times are combined by taking every time that occurs in any
// of them and sampling the others there. Here x adds 0.5 to the 0 and 1 that all three share, so
// the result has three keys.
TEST(RgAuthoring, MergingEulerChannelsWalksTheUnionOfTheirKeys)
{
    rgEditChannelPtr x = rgChannel_CreateAngle(rgChannelType_AngleX, 2, "j", {0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f});
    rgEditChannelPtr y = rgChannel_CreateAngle(rgChannelType_AngleY, 2, "j", {0.0f, 1.0f}, {0.0f, 0.0f});
    rgEditChannelPtr z = rgChannel_CreateAngle(rgChannelType_AngleZ, 2, "j", {0.0f, 1.0f}, {0.0f, 1.0f});
    rgEditChannelPtr q = rgChannel_MergeEulerAngles(*x, *y, *z);
    ASSERT_EQ(q->GetKind(), uint32_t(rgChannelType_Quaternion));
    EXPECT_EQ(q->GetJoint(), 2);
    ExpectTimes(*q, {0.0f, 0.5f, 1.0f});
    // At 0.5 s: x's key (0.5) and z sampled half-way (0.5).
    maQuaternion qx(std::cos(0.25f), std::sin(0.25f), 0, 0), qz(std::cos(0.25f), 0, 0, std::sin(0.25f)), e;
    // The y angle is 0 throughout, so the x and z turns alone give the expected key. Both are 0.5
    // radian, hence the half angle of 0.25 above.
    maQuaternion_Multiply(&e, qx, qz);
    EXPECT_NEAR(q->m_values[4], e.w, 1e-5f);
    EXPECT_NEAR(q->m_values[5], e.x, 1e-5f);
    EXPECT_NEAR(q->m_values[7], e.z, 1e-5f);

    // Resampling places keys by step instead of by the channels' own times: a step of 0.25 from 0
    // to 1 gives five keys, both ends included.
    rgEditChannelPtr r = rgChannel_ResampleEulerAngles(*x, *y, *z, 0.25f, 0.0f, 1.0f);
    ExpectTimes(*r, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});

    // A component without a channel is passed as null. The temporary channels live until the end
    // of the full expression, so the raw pointers stay valid during the call.
    rgEditChannelPtr v = rgChannel_MergeVectorComponents(
        rgChannel_CreateScalar(rgChannelType_TranslationX, 3, "p", {0.0f, 1.0f}, {0, 2}).get(), nullptr,
        rgChannel_CreateScalar(rgChannelType_TranslationZ, 3, "p", {0.5f}, {7}).get());
    ExpectTimes(*v, {0.0f, 0.5f, 1.0f});
    // Floats 3 to 5 are the key at 0.5 s: x is half-way from 0 to 2, which is 1, and z is its only
    // key, 7.
    EXPECT_FLOAT_EQ(v->m_values[3], 1.0f);
    EXPECT_FLOAT_EQ(v->m_values[5], 7.0f);
}

// The two conversions run one after the other on the same animation, so the later numbers build on
// the earlier ones. Joint a's bind offset of (0, 1, 0) first turns the vector keys (1,2,3) and
// (2,4,6) into (1,1,3) and (2,3,6).
TEST(RgAuthoring, RelativeKeysAndBindConversions)
{
    rgEditAnimation a;
    a.m_tables[rgTable_Translation].push_back(
        rgChannel_CreateVector(1, "a", {0.0f, 1.0f}, {maVector3D(1, 2, 3), maVector3D(2, 4, 6)}));
    a.m_tables[rgTable_Translation].push_back(rgChannel_CreateScalar(rgChannelType_TranslationY, 1, "a", {0.0f}, {5}));
    a.m_tables[rgTable_Rotation].push_back(rgChannel_CreateQuaternion(
        1, "a", {0.0f, 1.0f}, {maQuaternion(0, 0, 0, 1), maQuaternion(0, 0, 0, 1)}));
    const std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a"});
    rgTestBlock block = rgTest_Copy(image);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(block.get(), image.size());
    ASSERT_NE(skeleton, nullptr);
    rgAnimation_MakeTranslationsBindRelative(&a, *skeleton, true);
    EXPECT_FLOAT_EQ(a.m_tables[rgTable_Translation][0]->m_values[1], 1.0f) << "joint a sits one unit up";
    // A single-axis channel loses just its own component of the bind offset: 5 - 1 is 4.
    EXPECT_FLOAT_EQ(a.m_tables[rgTable_Translation][1]->m_values[0], 4.0f);
    rgAnimation_MakeRelativeToFirstKey(&a);
    const std::vector<float>& v = a.m_tables[rgTable_Translation][0]->m_values;
    // Subtracting the first key (1,1,3) from (2,3,6) gives (1,2,3). The bind offset cancels out,
    // as it was taken from both keys alike.
    EXPECT_EQ(std::vector<float>(v.begin(), v.end()), (std::vector<float>{0, 0, 0, 1, 2, 3}));
    const std::vector<float>& q = a.m_tables[rgTable_Rotation][0]->m_values;
    EXPECT_EQ(std::vector<float>(q.begin(), q.begin() + 4), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_NEAR(q[4], 1.0f, 1e-6f) << "the same turn relative to itself is the identity";
}

// The copies are chained: angles become quaternions, the trimmed copy is made from those, and the
// packed and compressed copies both start from the trimmed one. The source has five rotation
// channels, of which the three angles of joint 3 merge into one, leaving three.
TEST(RgAuthoring, CopiesConvertRotationsAndDropConstantChannels)
{
    rgEditAnimation a;
    a.m_name = "walk";
    a.m_duration = 1.0f;
    a.m_tables[rgTable_Rotation].push_back(
        rgChannel_CreateQuaternion(1, "a", {0.0f, 1.0f}, {maQuaternion_Identity, maQuaternion(0, 0, 0, 1)}));
    a.m_tables[rgTable_Rotation].push_back(rgChannel_CreateQuaternion(2, "b", {0.0f}, {maQuaternion_Identity}));
    a.m_tables[rgTable_Rotation].push_back(rgChannel_CreateAngle(rgChannelType_AngleX, 3, "c", {0.0f}, {1.0f}));
    a.m_tables[rgTable_Rotation].push_back(rgChannel_CreateAngle(rgChannelType_AngleY, 3, "c", {0.0f}, {0.0f}));
    a.m_tables[rgTable_Rotation].push_back(rgChannel_CreateAngle(rgChannelType_AngleZ, 3, "c", {0.0f}, {0.0f}));
    a.m_tables[rgTable_Translation].push_back(rgChannel_CreateVector(1, "a", {0.0f}, {maVector3D(0, 0, 0)}));

    rgEditAnimationPtr quaternions = rgAnimation_CopyWithQuaternionRotations(a);
    ASSERT_EQ(quaternions->m_tables[rgTable_Rotation].size(), 3u);
    EXPECT_EQ(quaternions->m_tables[rgTable_Rotation][2]->GetKind(), uint32_t(rgChannelType_Quaternion));
    EXPECT_EQ(quaternions->m_name, "walk");

    rgEditAnimationPtr trimmed = rgAnimation_CopyWithoutConstantChannels(*quaternions);
    // One rotation channel goes. Joints 2 and 3 both have a single key, so a single key alone is
    // not enough for removal: joint 2 holds the identity, joint 3 a turn of 1 radian.
    EXPECT_EQ(trimmed->m_tables[rgTable_Rotation].size(), 2u);
    EXPECT_EQ(trimmed->m_tables[rgTable_Translation].size(), 0u);

    rgEditAnimationPtr packed = rgAnimation_CopyWithPackedRotations(*trimmed);
    EXPECT_EQ(packed->m_tables[rgTable_Rotation][0]->GetKind(), uint32_t(rgChannelType_PackedQuaternion));
    // An empty image means that the build was refused, so packed rotations must give bytes, and
    // the compressed ones below must not.
    std::string error;
    EXPECT_FALSE(rgEditAnimation_BuildImage(*packed, &error).empty()) << error;
    rgEditAnimationPtr compressed = rgAnimation_CopyWithCompressedRotations(*trimmed);
    EXPECT_EQ(compressed->m_tables[rgTable_Rotation][0]->GetKind(), uint32_t(rgChannelType_CompressedQuaternion));
    EXPECT_TRUE(rgEditAnimation_BuildImage(*compressed, &error).empty()) << "compressed channels stay in memory";
}

// Merging works per joint even when the channels are not neighbours: joint 1's x and y stand on
// either side of joint 2's z. The results keep the order in which the joints first appear, and
// components without a channel become 0.
TEST(RgAuthoring, MergeTranslationComponentsAndMoveChannels)
{
    rgEditAnimation a;
    a.m_tables[rgTable_Translation].push_back(rgChannel_CreateScalar(rgChannelType_TranslationX, 1, "a", {0.0f}, {1}));
    a.m_tables[rgTable_Translation].push_back(rgChannel_CreateScalar(rgChannelType_TranslationZ, 2, "b", {0.0f}, {3}));
    a.m_tables[rgTable_Translation].push_back(rgChannel_CreateScalar(rgChannelType_TranslationY, 1, "a", {0.0f}, {2}));
    rgAnimation_MergeTranslationComponents(&a);
    ASSERT_EQ(a.m_tables[rgTable_Translation].size(), 2u);
    EXPECT_EQ(a.m_tables[rgTable_Translation][0]->m_values, (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(a.m_tables[rgTable_Translation][1]->m_values, (std::vector<float>{0, 0, 3}));

    // The channel carries joint number 0, which the skeleton below also has, so it is the name
    // that moves it.
    a.m_tables[rgTable_Rotation].push_back(rgChannel_CreateQuaternion(0, "prop", {0.0f}, {maQuaternion_Identity}));
    rgAnimation_MoveChannelsNamed(&a, "prop");
    EXPECT_TRUE(a.m_tables[rgTable_Rotation].empty());
    ASSERT_EQ(a.m_tables[rgTable_Extra].size(), 1u);
    const std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a"});
    rgTestBlock block = rgTest_Copy(image);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(block.get(), image.size());
    ASSERT_NE(skeleton, nullptr);
    // The skeleton has only root and a. Channel b goes behind prop in the extra table, while a's
    // translation stays, which the size of 2 confirms.
    rgAnimation_MoveNonJointChannels(&a, *skeleton);
    EXPECT_EQ(a.m_tables[rgTable_Extra].size(), 2u) << "b is not a joint";
    EXPECT_EQ(a.m_tables[rgTable_Extra][1]->m_name, "b");
}

TEST(RgAuthoring, RootMotionExtractionSamplesEverySixtiethUpToTheEnd)
{
    // The parent list makes both a and b children of the root instead of a chain; they are the
    // joints 1 and 2 passed to the extraction.
    const std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a", "b"}, {-1, 0, 0});
    rgTestBlock block = rgTest_Copy(image);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(block.get(), image.size());
    ASSERT_NE(skeleton, nullptr);
    rgEditAnimationPtr a = rgTest_Animation(0.1f);
    ASSERT_TRUE(rgAnimation_ExtractRootMotion(a.get(), skeleton, 1, 2));
    // The skeleton's reference count has to be back at 0, so whatever the extraction takes hold of
    // it must release.
    EXPECT_EQ(skeleton->GetRefCount(), 0);
    ASSERT_EQ(a->m_tables[rgTable_Extra].size(), 2u);
    const rgEditChannel& offset = *a->m_tables[rgTable_Extra][0];
    EXPECT_EQ(offset.m_name, "motionOffset");
    EXPECT_EQ(offset.GetKind(), uint32_t(rgChannelType_Vector));
    // Joint -1 marks a channel that belongs to no joint of the skeleton.
    EXPECT_EQ(offset.GetJoint(), -1);
    EXPECT_EQ(a->m_tables[rgTable_Extra][1]->m_name, "motionRotation");
    // A tenth of a second holds six steps of 1/60 s: six keys from 0 to 5/60, then one at the end.
    // Rounding must not add an eighth key beside 0.1.
    ExpectTimes(offset, {0.0f, 1.0f / 60, 2.0f / 60, 3.0f / 60, 4.0f / 60, 5.0f / 60, 0.1f});
    // Extraction refuses an animation of zero length and, below, a joint index of 9 on a skeleton
    // of three joints.
    EXPECT_FALSE(rgAnimation_ExtractRootMotion(rgTest_Animation(0.0f).get(), skeleton, 1, 2));
    EXPECT_FALSE(rgAnimation_ExtractRootMotion(a.get(), skeleton, 1, 9));
}

TEST(RgAuthoring, RootMotionRemovalTakesTheMotionOutOfAJoint)
{
    const std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a"});
    rgTestBlock block = rgTest_Copy(image);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(block.get(), image.size());
    ASSERT_NE(skeleton, nullptr);
    skeleton->ComputeModelBindMatrices();
    rgEditAnimationPtr a = rgTest_Animation(1.0f);
    // Over one second the motion rises by 2 along y and makes a quarter turn about z, whose half
    // angle of 45 degrees gives the two square roots of 0.5.
    a->m_tables[rgTable_Extra].push_back(
        rgChannel_CreateVector(-1, "motion", {0.0f, 1.0f}, {maVector3D(0, 0, 0), maVector3D(0, 2, 0)}));
    a->m_tables[rgTable_Extra].push_back(rgChannel_CreateQuaternion(
        -1, "motion", {0.0f, 1.0f}, {maQuaternion_Identity, maQuaternion(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f))}));
    // These are positions in the extra table, naming the two channels just added as the motion's
    // translation and rotation.
    a->m_motionTranslation = 0;
    a->m_motionRotation = 1;
    rgAnimation_RemoveRootMotionByName(*skeleton, a.get(), "a");
    const rgEditChannel& t = *a->m_tables[rgTable_Translation][0];
    // Float 4 is the y of the second translation key, where the motion has reached its full lift
    // of 2.
    EXPECT_NEAR(t.m_values[4], 0.0f, 1e-5f) << "the motion's lift is gone from the last key";
    const rgEditChannel& r = *a->m_tables[rgTable_Rotation][0];
    // Float 4 is the w of the second rotation key; a w of 1 means that no turn is left.
    EXPECT_NEAR(r.m_values[4], 1.0f, 1e-5f) << "and so is its turn";
}
