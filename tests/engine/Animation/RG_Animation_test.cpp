/*
 * Builds animation images in memory, loads them in place with rgAnimation::FixUp and checks
 * lookups, sampling, joint binding, refusal of bad input, the shared cache and the way back to an
 * image. Most tests start from the editable animation that rgTest_Animation returns, change its
 * tables, turn it into bytes and hand these to FixedAnimation. FixUp works inside the block it is
 * given, so a test needs a fresh copy for every attempt. The cache test instead goes through
 * registered memory files and measures the cache relative to its size at the start, because the
 * cache outlives a single test.
 */
#include <gtest/gtest.h>

#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_AnimationEdit.h"
#include "Memory/MEM_PoolTable.h"
#include "RG_TestImages.h"

namespace
{
// Keeps a private copy of an image together with the animation found in it. The copy lets callers
// pass a temporary image, and m_animation stays null when FixUp refuses the bytes, so tests assert
// on it before use.
struct FixedAnimation
{
    explicit FixedAnimation(const std::vector<uint8_t>& image) : m_block(rgTest_Copy(image))
    {
        m_animation = rgAnimation::FixUp(m_block.get(), image.size());
    }
    // Has to live as long as m_animation is used, since FixUp works on this memory in place.
    rgTestBlock m_block;
    rgAnimation* m_animation = nullptr;
};

}  // namespace

// The Extra table gets three channels with one name but different kinds, at positions 0, 1 and 2.
// A lookup therefore has to match the kind as well as the name or joint.
TEST(RgAnimation, FixUpFindsChannelsByJointKindAndName)
{
    rgEditAnimationPtr a = rgTest_Animation(2.0f);
    a->m_tables[rgTable_Extra].push_back(rgChannel_CreateScalar(rgChannelType_Scalar, -1, "motion_controller", {0.0f}, {1.0f}));
    a->m_tables[rgTable_Extra].push_back(
        rgChannel_CreateVector(-1, "motion_controller", {0.0f, 1.0f}, {maVector3D(0, 0, 0), maVector3D(4, 0, 0)}));
    a->m_tables[rgTable_Extra].push_back(
        rgChannel_CreateQuaternion(-1, "motion_controller", {0.0f}, {maQuaternion(0, 1, 0, 0)}));
    FixedAnimation f(rgTest_AnimationImage(*a));
    ASSERT_NE(f.m_animation, nullptr);
    rgAnimation* anim = f.m_animation;
    EXPECT_STREQ(anim->GetName(), "test");
    EXPECT_FLOAT_EQ(anim->GetDuration(), 2.0f);
    ASSERT_NE(anim->FindRotationChannel(1), nullptr);
    EXPECT_EQ(anim->FindRotationChannel(0), nullptr);
    EXPECT_NE(anim->FindTranslationChannel(1, rgChannelType_Vector), nullptr);
    EXPECT_EQ(anim->FindTranslationChannel(1, rgChannelType_TranslationX), nullptr);
    EXPECT_EQ(anim->FindRotationChannel(1)->m_operations, uint32_t(rgChannelType_Quaternion));
    // The scalar channel named "motion_controller" is not a motion channel.
    EXPECT_EQ(anim->GetMotionTranslationIndex(), 1);
    // The motion indices are positions in the Extra table: scalar 0, vector 1, quaternion 2.
    EXPECT_EQ(anim->GetMotionRotationIndex(), 2);
    // The motion track runs from x = 0 at 0 s to x = 4 at 1 s, so half a second gives 2.
    EXPECT_NEAR(anim->GetMotionTranslation(0.5f).x, 2.0f, 1e-5f);
    // The delta at 0.1 over 0.5 s compares against time 0.
    EXPECT_NEAR(anim->GetMotionTranslationDelta(0.1f, 0.5f).x, anim->GetMotionTranslation(0.1f).x, 1e-6f);
    EXPECT_NE(anim->FindExtraChannelByName("motion_controller", rgChannelType_Scalar), nullptr);
    EXPECT_EQ(anim->FindExtraChannelByName("Motion_controller", rgChannelType_Scalar), nullptr);
}

// An index of -1 means that there is no motion channel, and sampling the motion then gives the
// identity rotation (w = 1) instead of reading a table.
TEST(RgAnimation, ImagesWithoutMotionChannelsKeepTheStoredIndices)
{
    rgEditAnimationPtr a = rgTest_Animation(1.0f);
    FixedAnimation f(rgTest_AnimationImage(*a));
    ASSERT_NE(f.m_animation, nullptr);
    EXPECT_EQ(f.m_animation->GetMotionRotationIndex(), -1);
    EXPECT_EQ(f.m_animation->GetMotionTranslationIndex(), -1);
    EXPECT_FLOAT_EQ(f.m_animation->GetMotionRotation(0.5f).w, 1.0f);
}

TEST(RgAnimation, BindToSkeletonTakesJointIndicesByName)
{
    rgEditAnimationPtr a = rgTest_Animation(1.0f);
    // Goes in behind the rotation channel that rgTest_Animation already made, so it becomes entry
    // 1. Joint 7 does not exist in the three-joint skeleton below, which makes an index that was
    // kept easy to tell from one that was bound.
    a->m_tables[rgTable_Rotation].push_back(rgChannel_CreateQuaternion(7, "nobody", {0.0f}, {maQuaternion_Identity}));
    FixedAnimation f(rgTest_AnimationImage(*a));
    ASSERT_NE(f.m_animation, nullptr);
    const std::vector<uint8_t> skeletonImage = rgTest_SkeletonImage({"root", "x", "a"});
    rgTestBlock block = rgTest_Copy(skeletonImage);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(block.get(), skeletonImage.size());
    ASSERT_NE(skeleton, nullptr);
    f.m_animation->BindToSkeleton(*skeleton);
    // The channel is named for joint "a", which stands third in this skeleton; it sat on joint 1
    // before the call.
    EXPECT_EQ(f.m_animation->GetTable(rgTable_Rotation).Get(0)->GetJoint(), 2);
    EXPECT_EQ(f.m_animation->GetTable(rgTable_Rotation).Get(1)->GetJoint(), 7) << "unmatched names keep their index";
}

// The static check and the loader have to agree: an image whose version fails IsVersionSupported
// must come back from FixUp as null.
TEST(RgAnimation, VersionCheckPassesThreeAndFourOnly)
{
    for (uint32_t v : {2u, 3u, 4u, 5u})
    {
        const bool supported = v == 3 || v == 4;
        EXPECT_EQ(rgAnimation::IsVersionSupported(v), supported);
        rgEditAnimationPtr a = rgTest_Animation(1.0f);
        a->m_version = v;
        FixedAnimation f(rgTest_AnimationImage(*a));
        EXPECT_EQ(f.m_animation != nullptr, supported) << v;
    }
}

// The refusal is tested on both sides. The writer returns an empty image and an error text, and
// the loader returns null for a descriptor that names such a kind, so neither relies on the other
// having checked.
TEST(RgAnimation, WriterAndLoaderRefuseKindsThatHoldAddresses)
{
    for (uint32_t kind : {0u, 1u, 2u, 10u})
    {
        rgEditAnimationPtr a = rgTest_Animation(1.0f);
        // Kind 10 needs a real compressed channel, so an angle of kind 0 holds its place until the
        // next statement replaces it.
        a->m_tables[rgTable_Extra].push_back(rgChannel_CreateAngle(kind == 10 ? 0 : kind, -1, "e", {0.0f}, {1.0f}));
        if (kind == 10)
            a->m_tables[rgTable_Extra].back() = rgChannel_CompressQuaternions(*a->m_tables[rgTable_Rotation][0]);
        std::string error;
        EXPECT_TRUE(rgEditAnimation_BuildImage(*a, &error).empty()) << kind;
        EXPECT_FALSE(error.empty());
    }
    // The same kinds written by hand into an image's descriptor.
    rgEditAnimationPtr a = rgTest_Animation(1.0f);
    const std::vector<uint8_t> good = rgTest_AnimationImage(*a);
    // Two steps lead to the channel: word 0 of the image is the offset of the rotation table, and
    // the first word of that table is the offset of the channel record.
    const uint32_t channel = rgTest_Word(good, rgTest_Word(good, 0));
    for (uint32_t kind : {0u, 2u, 10u, 11u, 0x7FFFu})
    {
        std::vector<uint8_t> image = good;
        rgTest_PutWord(&image, channel + 16, rgDescriptor_SetKind(rgTest_Word(good, channel + 16), kind));
        FixedAnimation f(image);
        EXPECT_EQ(f.m_animation, nullptr) << kind;
    }
}

// Checks two promises of FixUp: it returns null for a broken image, and it has written nothing by
// then. The second holds only if all validation comes before the first offset is turned into a
// pointer.
TEST(RgAnimation, MalformedImagesAreRefusedAndLeftUnchanged)
{
    rgEditAnimationPtr a = rgTest_Animation(1.0f);
    const std::vector<uint8_t> good = rgTest_AnimationImage(*a);
    const uint32_t rotations = rgTest_Word(good, 0);
    // Within a channel record, +16 is the descriptor, +20 holds the key count in its low half and
    // the search start in its high half, and +24 and +28 are the offsets of the key times and
    // values.
    const uint32_t channel = rgTest_Word(good, rotations);
    const uint32_t times = rgTest_Word(good, channel + 24);
    float nan = NAN;
    uint32_t nanWord;
    // The table below overwrites whole words, so the NaN is carried as its bit pattern.
    std::memcpy(&nanWord, &nan, 4);
    // Some values are chosen to fail one check alone. 0x00010002 is two keys with search start 1,
    // where two keys need 2. 0x40007FFF is 32767 keys with the matching start 16384, so only the
    // table sizes can give it away. 0x00000078 puts tick 120 before tick 0. Offsets just below the
    // image size begin inside it but leave too little room for what they point to.
    const struct
    {
        const char* what;
        uint32_t offset;
        uint32_t value;
    } cases[] = {
        {"table beyond the image", 0, uint32_t(good.size())},
        {"count above capacity", 4, 2},
        {"channel beyond the image", rotations, uint32_t(good.size()) - 8},
        {"channel misaligned", rotations, channel + 2},
        {"channel listed twice", 12, rotations},
        {"negative key count", channel + 20, 0x0000FFFFu},
        {"wrong search start", channel + 20, 0x00010002u},
        {"more keys than the tables hold", channel + 20, 0x40007FFFu},
        {"times beyond the image", channel + 24, uint32_t(good.size()) - 2},
        {"values beyond the image", channel + 28, uint32_t(good.size()) - 16},
        {"times out of order", times, 0x00000078u},
        {"name beyond the image", 56, uint32_t(good.size()) + 4},
        {"duration not a number", 64, nanWord},
        {"key value not a number", rgTest_Word(good, channel + 28) + 4, nanWord},
        {"motion index out of range", 68, 3},
        {"channel over the header", rotations, 0},
    };
    // Every case spoils one word of a new copy, so a refusal can be traced to that word.
    for (const auto& c : cases)
    {
        std::vector<uint8_t> image = good;
        rgTest_PutWord(&image, c.offset, c.value);
        rgTestBlock block = rgTest_Copy(image);
        EXPECT_EQ(rgAnimation::FixUp(block.get(), image.size()), nullptr) << c.what;
        EXPECT_EQ(std::memcmp(block.get(), image.data(), image.size()), 0) << c.what << ": image changed";
    }
    // The block keeps its full length and only the size passed in shrinks, so the refusal must
    // come from the size argument.
    for (size_t cut : {size_t(0), size_t(83), good.size() - 1})
    {
        rgTestBlock block = rgTest_Copy(good);
        EXPECT_EQ(rgAnimation::FixUp(block.get(), cut), nullptr) << cut;
    }
}

// Follows the count through a shared entry: two loads give 2, the first Release returns false and
// keeps the entry, the second returns true and removes it.
TEST(RgAnimation, TheCacheSharesAPathAndCountsItsUsers)
{
    rgTestFiles files;
    rgEditAnimationPtr a = rgTest_Animation(1.0f);
    std::vector<uint8_t> image = rgTest_AnimationImage(*a);
    fiMemoryFile_Register("anims/crew_idle.rga.w32", image.data(), uint32_t(image.size()));
    // Other tests in the same program may have left entries, so the later checks compare with this
    // number rather than with zero.
    const size_t before = rgAnimation::GetCacheSize();

    rgAnimation* first = rgAnimation::Load("anims/crew_idle.rga.w32");
    ASSERT_NE(first, nullptr);
    rgAnimation* second = rgAnimation::Load("anims/crew_idle.rga.w32");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    // A path that differs in case is an entry of its own (memory files are found without case).
    rgAnimation* other = rgAnimation::Load("anims/Crew_idle.rga.w32");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(rgAnimation::GetCacheSize(), before + 2);
    EXPECT_NE(other, first);
    EXPECT_TRUE(rgAnimation::ReleaseAndDestroy(other));
    EXPECT_FALSE(rgAnimation::Release(first));
    EXPECT_EQ(rgAnimation::GetCacheSize(), before + 1);
    // The last Release takes the entry out of the cache but leaves the memory to the caller; the
    // block is freed further down with mem_Free. ReleaseAndDestroy does both in one call.
    EXPECT_TRUE(rgAnimation::Release(first));
    EXPECT_EQ(rgAnimation::GetCacheSize(), before);
    EXPECT_FALSE(rgAnimation::Release(nullptr));
    // Loaded again after the entry went: a new read.
    rgAnimation* again = rgAnimation::Load("anims/crew_idle.rga.w32");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRefCount(), 1);
    EXPECT_TRUE(rgAnimation::ReleaseAndDestroy(again));
    mem_Free(first);
    // A failed load must not leave an entry behind for its path.
    EXPECT_EQ(rgAnimation::Load("anims/missing.rga.w32"), nullptr);
    EXPECT_EQ(rgAnimation::GetCacheSize(), before);
    fiMemoryFile_Unregister("anims/crew_idle.rga.w32");
}

// Goes from editable form to image, to loaded animation, to editable form and to image again.
// Comparing the vectors covers length and every byte, so a lost channel, a changed order or a
// repacked key would show. The auxiliary and packed channels widen the kinds covered.
TEST(RgAnimation, EditableCopiesWriteBackTheSameImage)
{
    rgEditAnimationPtr a = rgTest_Animation(1.5f);
    a->m_tables[rgTable_Auxiliary].push_back(rgChannel_CreateScalar(rgChannelType_Scalar, 0, "aux", {0.0f, 1.0f}, {1, 2}));
    a->m_tables[rgTable_Rotation].push_back(rgChannel_PackQuaternions(*a->m_tables[rgTable_Rotation][0]));
    const std::vector<uint8_t> image = rgTest_AnimationImage(*a);
    FixedAnimation f(image);
    ASSERT_NE(f.m_animation, nullptr);
    rgEditAnimationPtr copy = rgEditAnimation_FromImage(*f.m_animation);
    EXPECT_EQ(rgTest_AnimationImage(*copy), image);
}

TEST(RgSkeletonPrototype, LoadReadsTheImageThroughTheFileSystem)
{
    rgTestFiles files;
    std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a"});
    fiMemoryFile_Register("skel/crew.rgs.w32", image.data(), uint32_t(image.size()));
    rgSkeletonPrototype* p = rgSkeletonPrototype::Load("skel/crew.rgs.w32");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FindJoint("a"), 1);
    p->Destroy();
    fiMemoryFile_Unregister("skel/crew.rgs.w32");
}

// The clone is taken first because PrepareForWrite turns the loaded animation back into plain
// image bytes in place, after which f.m_animation can no longer be used as a loaded one.
TEST(RgAnimation, CloneAndWritePreparationGiveBackTheImage)
{
    rgEditAnimationPtr a = rgTest_Animation(1.5f);
    a->m_tables[rgTable_Rotation].push_back(rgChannel_PackQuaternions(*a->m_tables[rgTable_Rotation][0]));
    a->m_tables[rgTable_Extra].push_back(rgChannel_CreateScalar(rgChannelType_Scalar, -1, "", {0.0f}, {2.0f}));
    const std::vector<uint8_t> image = rgTest_AnimationImage(*a);
    FixedAnimation f(image);
    ASSERT_NE(f.m_animation, nullptr);
    rgAnimation* copy = f.m_animation->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, f.m_animation);
    // The clone starts with no users and belongs to the caller, who frees it with mem_Free.
    EXPECT_EQ(copy->GetRefCount(), 0);
    EXPECT_STREQ(copy->GetName(), "test");
    ASSERT_NE(copy->FindRotationChannel(1), nullptr);
    // Half of the 1.5 s duration; sampling also proves that the clone's key tables can be
    // followed.
    EXPECT_FLOAT_EQ(rgSample_Vector(copy->FindTranslationChannel(1, rgChannelType_Vector)->Keys(), 0.75f).y, 1.0f);
    mem_Free(copy);

    f.m_animation->PrepareForWrite(false);
    EXPECT_EQ(std::memcmp(f.m_block.get(), image.data(), image.size()), 0);

    // A second load is needed, as the block of f is already back in image form.
    FixedAnimation g(image);
    ASSERT_NE(g.m_animation, nullptr);
    g.m_animation->PrepareForWrite(true);
    const uint8_t* swapped = g.m_block.get();
    // Header words, a channel's descriptor and its first key's time and value, byte-swapped.
    for (uint32_t offset : {0u, 4u, 64u, 68u, 76u})
        EXPECT_EQ(rgImage_Word(swapped, offset), __builtin_bswap32(rgTest_Word(image, offset))) << offset;
    const uint32_t channel = rgTest_Word(image, rgTest_Word(image, 0));
    EXPECT_EQ(rgImage_Word(swapped, channel + 16), __builtin_bswap32(rgTest_Word(image, channel + 16)));
    const uint32_t times = rgTest_Word(image, channel + 24), values = rgTest_Word(image, channel + 28);
    // Times are 16-bit, so bytes 2 and 3 trade places. Swapping them as 32-bit words would put
    // byte 1 here instead.
    EXPECT_EQ(swapped[times + 2], image[times + 3]);
    // Values are swapped as 32-bit words, so byte 16 receives byte 19.
    EXPECT_EQ(swapped[values + 16], image[values + 19]);
}
