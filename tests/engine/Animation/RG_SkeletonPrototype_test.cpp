/*
 * Builds skeleton images from joint names and parents, loads them in place with
 * rgSkeletonPrototype::FixUp and checks the joint tree, name lookup, mirror pairing, instance
 * counting, bind matrices and the way back to an image. LoadedSkeleton holds the block and the
 * prototype inside it. Several tests first overwrite a word or byte of the image, which must
 * happen before loading, while links are still offsets from the start of the image. Pairing
 * mirrors and computing model matrices are separate calls made on a loaded prototype.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Character/RG_SkeletonInstance.h"
#include "RG_TestImages.h"

namespace
{
// Owns the bytes that m_prototype points into, so the prototype and its joints are valid only
// while this object lives. m_prototype is null if the image was refused.
struct LoadedSkeleton
{
    explicit LoadedSkeleton(const std::vector<uint8_t>& image) : m_size(image.size()), m_block(rgTest_Copy(image))
    {
        m_prototype = rgSkeletonPrototype::FixUp(m_block.get(), m_size);
    }
    // Kept because PrepareForWrite has to be told the size of the block.
    size_t m_size;
    rgTestBlock m_block;
    rgSkeletonPrototype* m_prototype = nullptr;
};

// Word 0 of the image is the offset of the joint table, and its entries are 4-byte offsets of the
// joint records. This works on image bytes only, not on a block that FixUp has already changed.
uint32_t JointOffset(const std::vector<uint8_t>& image, uint32_t position)
{
    return rgTest_Word(image, rgTest_Word(image, 0) + 4 * position);
}
}  // namespace

// Two arms under one spine cover a root without a parent, a joint with two children in table
// order, and leaves.
TEST(RgSkeletonPrototype, FixUpGivesTheJointsTheirParentsChildrenAndNames)
{
    LoadedSkeleton s(rgTest_SkeletonImage({"root", "spine", "arm_L", "arm_R"}, {-1, 0, 1, 1}));
    ASSERT_NE(s.m_prototype, nullptr);
    rgSkeletonPrototype* p = s.m_prototype;
    ASSERT_EQ(p->GetJointCount(), 4u);
    EXPECT_EQ(p->GetRoot(), p->GetJoint(0));
    EXPECT_EQ(p->GetJoint(0)->m_parent.Get(), nullptr);
    EXPECT_EQ(p->GetJoint(2)->m_parent.Get(), p->GetJoint(1));
    ASSERT_EQ(p->GetJoint(1)->m_childCount, 2u);
    EXPECT_EQ(p->GetJoint(1)->GetChild(0), p->GetJoint(2));
    EXPECT_EQ(p->GetJoint(1)->GetChild(1), p->GetJoint(3));
    EXPECT_EQ(p->GetJoint(3)->m_children.Get(), nullptr) << "a leaf's child table is null";
    EXPECT_STREQ(p->GetJoint(2)->GetName(), "arm_L");
    // The stored length leaves out the terminating zero: "arm_L" is 5.
    EXPECT_EQ(p->GetJoint(2)->m_name.Length(), 5u);
}

TEST(RgSkeletonPrototype, RootOffsetNoneGivesANullRootAndAUsableTable)
{
    std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a"});
    // Word 12 is the root's offset. The none marker is accepted there, whereas naming a joint
    // other than the first is refused in the malformed cases. Lookup by name goes through the
    // joint table and does not need the root.
    rgTest_PutWord(&image, 12, rgImage_None);
    LoadedSkeleton s(image);
    ASSERT_NE(s.m_prototype, nullptr);
    EXPECT_EQ(s.m_prototype->GetRoot(), nullptr);
    EXPECT_EQ(s.m_prototype->FindJoint("a"), 1);
}

TEST(RgSkeletonPrototype, FindJointIsExactAndCaseSensitive)
{
    LoadedSkeleton s(rgTest_SkeletonImage({"Root", "Spine", "Head"}));
    ASSERT_NE(s.m_prototype, nullptr);
    EXPECT_EQ(s.m_prototype->FindJoint("Spine"), 1);
    EXPECT_EQ(s.m_prototype->FindJoint("spine"), -1);
    // A prefix of a joint's name must not match, and a null name gives -1 like an unknown one.
    EXPECT_EQ(s.m_prototype->FindJoint("Spin"), -1);
    EXPECT_EQ(s.m_prototype->FindJoint(nullptr), -1);
}

TEST(RgSkeletonPrototype, MirrorPairingFollowsTheLeftSuffix)
{
    struct Case
    {
        std::vector<std::string> names;
        std::vector<int32_t> expected;  // mirror index per joint
        int32_t excluded;               // position with the exclusion flag, or -1
    };
    // Only a final _L is swapped for _R: "a_L_L" pairs with "a_L_R", while "a_R_L" would need
    // "a_R_R" and stays at -1. Longer endings such as "_Left" and names that are nothing but the
    // suffix do not pair. A right joint listed before its left one still does, and excluding the
    // left joint leaves both unpaired.
    const Case cases[] = {
        {{"root", "arm_L", "arm_R"}, {-1, 2, 1}, -1},
        {{"root", "arm_Left", "arm_Right", "_L", "_R"}, {-1, -1, -1, -1, -1}, -1},
        {{"root", "leg_L", "leg_R"}, {-1, -1, -1}, 1},
        {{"root", "a_L_L", "a_L_R", "a_R_L"}, {-1, 2, 1, -1}, -1},
        {{"root", "hand_R", "hand_L"}, {-1, 2, 1}, -1},
    };
    for (const Case& c : cases)
    {
        // All joints hang directly under the first, which has parent -1; the pairing is judged by
        // name alone.
        std::vector<int32_t> parents(c.names.size(), 0);
        parents[0] = -1;
        std::vector<uint8_t> image = rgTest_SkeletonImage(c.names, parents);
        // Byte 337 of a joint record is the exclusion flag. It is set in the image, so it reaches
        // the prototype through FixUp.
        if (c.excluded >= 0)
            image[JointOffset(image, uint32_t(c.excluded)) + 337] = 1;
        LoadedSkeleton s(image);
        ASSERT_NE(s.m_prototype, nullptr);
        s.m_prototype->PairMirrorJoints();
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(s.m_prototype->GetJoint(uint32_t(i))->m_mirror, c.expected[i]) << c.names[i];
    }
}

TEST(RgSkeletonPrototype, InstancesAreCountedAndDestroyingNullStillLowersTheCount)
{
    LoadedSkeleton s(rgTest_SkeletonImage({"root", "a"}));
    ASSERT_NE(s.m_prototype, nullptr);
    rgSkeletonInstance* instances[3];
    // The loop variable is a reference to the pointer; a plain copy would leave the array unset.
    for (rgSkeletonInstance*& i : instances)
        i = s.m_prototype->CreateInstance();
    EXPECT_EQ(s.m_prototype->GetRefCount(), 3);
    EXPECT_EQ(instances[0]->GetJointCount(), 2u);
    for (rgSkeletonInstance* i : instances)
        s.m_prototype->DestroyInstance(i);
    EXPECT_EQ(s.m_prototype->GetRefCount(), 0);
    s.m_prototype->DestroyInstance(nullptr);
    EXPECT_EQ(s.m_prototype->GetRefCount(), -1);
}

// The image's count of instances is the writer's: a loaded prototype counts its own from 0, whatever
// the file holds (a count at the top of int32_t's range overflowed at the first instance).
TEST(RgSkeletonPrototype, ALoadedPrototypeCountsItsInstancesFromNoneWhateverTheImageHolds)
{
    for (const uint32_t stored : {0u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        // Word 16 is the stored count. The values include the largest int32_t and the pattern of
        // -1, and every one must load as 0.
        std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a"});
        std::memcpy(image.data() + 16, &stored, 4);
        LoadedSkeleton s(image);
        ASSERT_NE(s.m_prototype, nullptr) << stored;
        EXPECT_EQ(s.m_prototype->GetRefCount(), 0) << stored;
        rgSkeletonInstance* instance = s.m_prototype->CreateInstance();
        EXPECT_EQ(s.m_prototype->GetRefCount(), 1) << stored;
        s.m_prototype->DestroyInstance(instance);
    }
}

TEST(RgSkeletonPrototype, VersionCheckPassesOneAndThreeOnly)
{
    for (uint32_t v : {0u, 1u, 2u, 3u, 4u})
    {
        const bool supported = v == 1 || v == 3;
        EXPECT_EQ(rgSkeletonPrototype::IsVersionSupported(v), supported) << v;
        std::vector<uint8_t> image = rgTest_SkeletonImage({"root"});
        // Word 20 of the header is the version.
        rgTest_PutWord(&image, 20, v);
        LoadedSkeleton s(image);
        EXPECT_EQ(s.m_prototype != nullptr, supported) << v;
    }
}

// As with animations, a refused image must come back byte for byte as it was, so FixUp may write
// nothing until all checks have passed.
TEST(RgSkeletonPrototype, MalformedImagesAreRefusedAndLeftUnchanged)
{
    const std::vector<uint8_t> good = rgTest_SkeletonImage({"root", "a", "b"});
    const uint32_t table = rgTest_Word(good, 0);
    // Fields used below, from the start of a joint record: +324 name, +328 name length and flags,
    // +332 index, +340 mirror, +344 parent, +348 child table, +352 child count.
    const uint32_t j1 = JointOffset(good, 1), j2 = JointOffset(good, 2);
    struct Case
    {
        const char* what;
        uint32_t offset;  // word to overwrite
        uint32_t value;
    };
    // 0x40000000 entries of 4 bytes make 2^32, which wraps to 0 in 32-bit arithmetic, so the size
    // check must not be fooled by the product. Offsets near 0xFFFFFFFF test sums in the same way.
    // j2 + 4 is a multiple of 4 and still refused, so records need a coarser alignment. Valid
    // indices here are 0 to 2. A parent must come earlier in the table than its child, and only
    // the first joint may lack one.
    const Case cases[] = {
        {"joint table beyond the image", 0, 0xFFFFFF00u},
        {"count above capacity", 4, 4},
        {"huge count", 4, 0x40000000u},
        {"joint record beyond the image", table + 8, uint32_t(good.size()) - 16},
        {"joint record misaligned", table + 8, j2 + 4},
        {"joint listed twice", table + 8, j1},
        {"root not the first joint", 12, j1},
        {"index out of range", j2 + 332, 3},
        {"index negative", j2 + 332, 0xFFFFFFFFu},
        {"mirror out of range", j2 + 340, 7},
        {"parent after the child", j1 + 344, j2},
        {"second root", j1 + 344, rgImage_None},
        {"parent not a joint", j1 + 344, 24},
        {"name beyond the image", j1 + 324, uint32_t(good.size())},
        {"name length disagrees", j1 + 328, rgStoredString_Flags(9)},
        {"child table beyond the image", rgTest_Word(good, j1 + 348) == rgImage_None ? 0 : j1 + 348, 0xFFFFFFF0u},
        {"child count beyond the capacity", j1 + 352, 2},
        {"children without a table", j2 + 352, 1},
        {"record overlapping the header", table + 4, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> image = good;
        rgTest_PutWord(&image, c.offset, c.value);
        rgTestBlock block = rgTest_Copy(image);
        EXPECT_EQ(rgSkeletonPrototype::FixUp(block.get(), image.size()), nullptr) << c.what;
        EXPECT_EQ(std::memcmp(block.get(), image.data(), image.size()), 0) << c.what << ": image changed";
    }
    // The block is complete and just the stated size is cut, down to nothing, to 23 bytes and to
    // one byte less than the image.
    for (size_t cut : {size_t(0), size_t(23), good.size() - 1})
    {
        rgTestBlock block = rgTest_Copy(good);
        EXPECT_EQ(rgSkeletonPrototype::FixUp(block.get(), cut), nullptr) << cut;
    }
}

// Matrices act on row vectors, with the offset in row 3, so a joint's model matrix is its local
// one times its parent's. For b this gives (1, 2, 3); multiplying in the opposite order would give
// (0, 3, 3), because the turn of a would then also act on the root's offset.
TEST(RgSkeletonPrototype, ModelBindMatricesChainTheLocalOnes)
{
    std::vector<rgJointDesc> joints = {rgTest_Joint("root", -1, 1, 0, 0), rgTest_Joint("a", 0, 0, 2, 0),
                                       rgTest_Joint("b", 1, 0, 0, 3)};
    // a turns a quarter about z: its child's offset (0, 0, 3) is unchanged, x maps to y.
    joints[1].m_localBind.m[0][0] = 0;
    joints[1].m_localBind.m[0][1] = 1;
    joints[1].m_localBind.m[1][0] = -1;
    joints[1].m_localBind.m[1][1] = 0;
    // These joints go straight to BuildImage, so their indices are set here to match their
    // positions.
    for (size_t i = 0; i < joints.size(); ++i)
        joints[i].m_index = int32_t(i);
    LoadedSkeleton s(rgSkeletonPrototype::BuildImage(joints));
    ASSERT_NE(s.m_prototype, nullptr);
    s.m_prototype->ComputeModelBindMatrices();
    const rgJoint* b = s.m_prototype->GetJoint(2);
    EXPECT_FLOAT_EQ(b->m_modelBind.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(b->m_modelBind.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(b->m_modelBind.m[3][2], 3.0f);
    // b has no turn of its own, so this 1 can only have come from a.
    EXPECT_FLOAT_EQ(b->m_modelBind.m[0][1], 1.0f) << "the parent's turn reaches the child";
    maMatrix4x4 product;
    // The inverse is tested by its effect: multiplied with the model matrix it must give identity
    // within rounding.
    maMatrix4x4_Multiply(&product, b->m_inverseModelBind, b->m_modelBind);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
}

// PairMirrorJoints is left out on purpose of the comparison: it would store mirror indices in the
// joints, and the block would no longer equal the image.
TEST(RgSkeletonPrototype, CloneAndWritePreparationGiveBackTheImage)
{
    const std::vector<uint8_t> image = rgTest_SkeletonImage({"root", "a_L", "a_R"}, {-1, 0, 0});
    LoadedSkeleton s(image);
    ASSERT_NE(s.m_prototype, nullptr);
    rgSkeletonPrototype* copy = s.m_prototype->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetJointCount(), 3u);
    EXPECT_EQ(copy->FindJoint("a_R"), 2);
    // The clone has joint records of its own. It is made before PrepareForWrite, which turns the
    // source's pointers back into offsets and ends its use as a loaded prototype.
    EXPECT_NE(copy->GetJoint(1), s.m_prototype->GetJoint(1));
    copy->Destroy();

    s.m_prototype->PrepareForWrite(s.m_size, false);
    EXPECT_EQ(std::memcmp(s.m_block.get(), image.data(), image.size()), 0);
    // Swapped twice by hand: the swapped image's words are the plain ones reversed.
    LoadedSkeleton t(image);
    ASSERT_NE(t.m_prototype, nullptr);
    t.m_prototype->PrepareForWrite(t.m_size, true);
    // The joint count, 3, with its four bytes reversed.
    EXPECT_EQ(rgImage_Word(t.m_block.get(), 4), __builtin_bswap32(3u));
    EXPECT_EQ(rgImage_Word(t.m_block.get(), 0), __builtin_bswap32(rgTest_Word(image, 0)));
}

// Covers the missing path alone; a successful read is tested in
// LoadReadsTheImageThroughTheFileSystem, next to the animation tests.
TEST(RgSkeletonPrototype, LoadReadsAFileAndMissingFilesGiveNull)
{
    EXPECT_EQ(rgSkeletonPrototype::Load("no/such/skeleton.rgs.w32"), nullptr);
}
