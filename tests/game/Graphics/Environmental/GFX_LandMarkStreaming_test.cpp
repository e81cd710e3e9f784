// Landmark streaming over chunk files written for the test: the chunk headers' checks, the
// records made per type, the slot block and the slot discipline of the near models.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GFX_LandMarkTestChunks.h"
#include "Graphics/Environmental/GFX_LandMarkStreaming.h"

namespace
{
// Member order matters here: the fixture owns the mounted files, while each test makes its manager
// as a local, so a manager and its records are gone before m_files is destroyed.
class gfxLandMarkStreamingTest : public ::testing::Test
{
protected:
    // Mounts the chunks: "mill" (low, high 300 bytes), "church" (low, high 500), "tower" (low,
    // high 200), "barn" (low only), "ghost" (high 900 only), "broken" (a low chunk too short for
    // its header, a high chunk naming a model past its end).
    void SetUp() override
    {
        std::vector<pkChunk> chunks;
        // The three high sizes differ so that a test can tell which type set the slot size. Only
        // these types get a second, video part: 16 bytes of value 7, which a test reads back
        // through lowVideo.
        for (const auto& [type, high] :
             {std::pair{"mill", size_t(300)}, std::pair{"church", size_t(500)}, std::pair{"tower", size_t(200)}})
        {
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName(type), gfxLandMarkTest_LowChunk(64), fiTestBytes(16, 7), false));
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName(type), gfxLandMarkTest_HighChunk(high), {}, false));
        }
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName("barn"), gfxLandMarkTest_LowChunk(48), {}, false));
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName("ghost"), gfxLandMarkTest_HighChunk(900), {}, false));
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName("broken"), fiTestBytes(20, 0), {}, false));
        // The first pair claims 100 bytes at offset 40, which ends at 140 in a chunk of 64. The
        // chunk is longer than its eight-word header, so only the range check can refuse it.
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName("broken"), gfxLandMarkTest_Words({40, 100, 0, 0, 0, 0, 0, 0}, 64), {}, false));
        m_files.Mount(chunks);
    }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // test is marked failed but its body goes on. The wait covers the low read and, once
    // AcquireHigh has started one, the near read as well.
    static void WaitFor(const gfxStreamedLandmark* record)
    {
        ASSERT_TRUE(fiTest_WaitUntil([record] { return record->AreRequestsFinished(); }));
    }

    gfxLandMarkTestFiles m_files;
};

TEST(gfxLandMarkStreamingHeaders, HeadersAreCheckedBeforeAnyModelResolves)
{
    twLogCapture log;
    // Twelve words make the 48-byte low header: five offset and size pairs, then the texture
    // pack's offset and its presence flag. A range may end exactly at the chunk's end but not
    // beyond: collision at 120 with 9 bytes ends at 129 of 128. In the wrapping case 0xFFFFFFF0 +
    // 0x20 is 0x10 in 32 bits, so a plain 32-bit sum would look in range.
    const struct
    {
        const char* what;
        std::vector<uint32_t> words;
        size_t size;
        bool good;
    } low[] = {
        {"no sections", std::vector<uint32_t>(12, 0), 48, true},
        {"models inside", {48, 16, 64, 16, 80, 8, 88, 8, 96, 4, 100, 1}, 128, true},
        {"shorter than its header", std::vector<uint32_t>(11, 0), 44, false},
        {"LOD1 past the end", {48, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 128, false},
        {"collision past the end", {0, 0, 0, 0, 0, 0, 0, 0, 120, 9, 0, 0}, 128, false},
        {"offset and size wrap", {0xFFFFFFF0u, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 128, false},
        {"texture pack past the end", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 1}, 128, false},
        {"absent texture pack's offset unread", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 999, 0}, 128, true},
    };
    for (const auto& c : low)
    {
        const fiTestBytes bytes = gfxLandMarkTest_Words(c.words, c.size);
        gfxLandMarkLowHeader header = {};
        EXPECT_EQ(gfxLandMarkLowHeader_Read(bytes.data(), uint32_t(bytes.size()), "mill", &header), c.good) << c.what;
        if (c.good && c.words.size() == 12)
        {
            // The offset is handed on as stored even when the flag is 0, so the last case expects
            // 999 back from a 128-byte chunk. A reader of the header has to look at the flag
            // before using it.
            EXPECT_EQ(header.texturePackOffset, c.words[10]) << c.what;
        }
    }
    // The high header is eight words, 32 bytes. The last word is the damage flag, and the skeleton
    // offset in the fifth word counts only when it is set: 96 in a 96-byte chunk fails with
    // damage, while 960 passes without.
    const struct
    {
        const char* what;
        std::vector<uint32_t> words;
        size_t size;
        bool good;
    } high[] = {
        {"no sections", std::vector<uint32_t>(8, 0), 32, true},
        {"models and damage inside", {32, 16, 48, 16, 64, 0, 72, 1}, 96, true},
        {"shorter than its header", std::vector<uint32_t>(7, 0), 28, false},
        {"damaged LOD0 past the end", {0, 0, 48, 60, 0, 0, 0, 0}, 96, false},
        {"skeleton past the end with damage", {0, 0, 0, 0, 96, 0, 40, 1}, 96, false},
        {"skeleton offset unread without damage", {0, 0, 0, 0, 960, 0, 40, 0}, 96, true},
    };
    for (const auto& c : high)
    {
        const fiTestBytes bytes = gfxLandMarkTest_Words(c.words, c.size);
        gfxLandMarkHighHeader header = {};
        EXPECT_EQ(gfxLandMarkHighHeader_Read(bytes.data(), uint32_t(bytes.size()), "mill", &header), c.good)
            << c.what;
    }
    EXPECT_NE(log.Text().find("bad low chunk of landmark mill"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("bad high chunk of landmark mill"), std::string::npos) << log.Text();
}

TEST_F(gfxLandMarkStreamingTest, ATypeGetsOneRecordOnlyWithALowChunk)
{
    gfxLandMarkStreamingManager manager(8, 2);
    EXPECT_EQ(manager.GetOrCreate("ghost", false), nullptr) << "no low chunk";
    EXPECT_EQ(manager.GetCount(), 0u);
    // The high chunk of a type without a low one still sizes the slots.
    EXPECT_EQ(manager.GetLargestHighSize(), 900u);

    gfxStreamedLandmark* mill = manager.GetOrCreate("mill", false);
    ASSERT_NE(mill, nullptr);
    // The second argument plays no part in the lookup: the same record comes back with true as
    // with false.
    EXPECT_EQ(manager.GetOrCreate("mill", true), mill);
    EXPECT_EQ(manager.GetOrCreate("MILL", false), mill) << "names compare without case";
    EXPECT_EQ(manager.GetCount(), 1u);
    EXPECT_STREQ(mill->GetName(), "mill");
    EXPECT_EQ(mill->lowMain.size(), 64u);
    EXPECT_EQ(mill->lowVideo.size(), 16u);
    WaitFor(mill);
    EXPECT_EQ(mill->GetLowRequestStatus(), 1);
    EXPECT_EQ(mill->lowVideo[3], 7) << "the video part is read too";
    ASSERT_TRUE(mill->BuildLowModels());
    EXPECT_TRUE(mill->IsLowResolved());
    EXPECT_FALSE(mill->IsDestructible());
    EXPECT_EQ(mill->GetModel(gfxLandMarkModel_Lod1), nullptr);
    EXPECT_EQ(mill->GetHighRequestStatus(), -1) << "no near read yet";

    // A low chunk too short for its header counts as a failed read.
    twLogCapture log;
    gfxStreamedLandmark* broken = manager.GetOrCreate("broken", false);
    // Creating the record succeeds although the chunk is bad, because the header is not checked
    // until BuildLowModels. A non-null record therefore doesn't mean usable models.
    ASSERT_NE(broken, nullptr);
    WaitFor(broken);
    EXPECT_FALSE(broken->BuildLowModels());
    EXPECT_FALSE(broken->IsLowResolved());
    EXPECT_NE(log.Text().find("bad low chunk of landmark broken"), std::string::npos) << log.Text();
}

TEST_F(gfxLandMarkStreamingTest, PastTheCapacityIsFatal)
{
    // The statement runs in a child process, so the manager is built inside it and the parent's
    // state stays untouched. Two distinct types fill the capacity of 2, the repeated mill takes no
    // place, and tower is the third. A comma outside parentheses in this block would split the
    // macro's arguments.
    EXPECT_DEATH(
        {
            gfxLandMarkStreamingManager manager(2, 2);
            manager.GetOrCreate("mill", false);
            manager.GetOrCreate("church", false);
            manager.GetOrCreate("mill", false); // found: no new record
            manager.GetOrCreate("tower", false);
        },
        "Out of StreamedLandmarks");
}

TEST_F(gfxLandMarkStreamingTest, WithoutHighChunksNoSlotBlockAndNearRequestsSucceed)
{
    gfxLandMarkStreamingManager manager(4, 2);
    gfxStreamedLandmark* barn = manager.GetOrCreate("barn", false);
    ASSERT_NE(barn, nullptr);
    // The ghost chunk of 900 bytes is mounted too but doesn't count, since the largest size covers
    // only the types asked for through GetOrCreate.
    EXPECT_EQ(manager.GetLargestHighSize(), 0u);
    manager.AllocateHighBuffers();
    EXPECT_FALSE(manager.HasSlotBuffers());
    // Three holders against two slots show that a type without a high chunk is merely counted and
    // never occupies a slot.
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(barn->AcquireHigh());
    EXPECT_EQ(barn->referenceCount, 3);
    EXPECT_FALSE(barn->HasHighRequest());
    EXPECT_EQ(manager.GetSlotOwner(0), nullptr);
    EXPECT_EQ(manager.GetSlotOwner(1), nullptr);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(barn->ReleaseHigh());
    EXPECT_EQ(barn->referenceCount, 0);
}

TEST_F(gfxLandMarkStreamingTest, TwoSlotsThreeTypesTheThirdWaitsForARelease)
{
    gfxLandMarkStreamingManager manager(4, 2);
    gfxStreamedLandmark* mill = manager.GetOrCreate("mill", false);
    gfxStreamedLandmark* church = manager.GetOrCreate("church", false);
    gfxStreamedLandmark* tower = manager.GetOrCreate("tower", false);
    ASSERT_TRUE(mill && church && tower);
    // A refused acquire leaves the reference count alone, so the caller owes no release and can
    // simply ask again later.
    EXPECT_FALSE(mill->AcquireHigh()) << "no slot block yet";
    EXPECT_EQ(mill->referenceCount, 0);
    // The block comes after the three GetOrCreate calls, which have by then raised the largest
    // size to church's 500.
    manager.AllocateHighBuffers();
    ASSERT_TRUE(manager.HasSlotBuffers());
    EXPECT_EQ(manager.GetLargestHighSize(), 500u);

    ASSERT_TRUE(mill->AcquireHigh());
    ASSERT_TRUE(church->AcquireHigh());
    EXPECT_FALSE(tower->AcquireHigh());
    EXPECT_EQ(tower->referenceCount, 0);
    EXPECT_EQ(manager.GetSlotOwner(0), mill);
    EXPECT_EQ(manager.GetSlotOwner(1), church);
    // The near read must be over before BuildHighModels, which works on the bytes it delivers.
    WaitFor(mill);
    WaitFor(church);
    ASSERT_EQ(mill->GetHighRequestStatus(), 1);
    ASSERT_TRUE(mill->BuildHighModels());
    EXPECT_TRUE(mill->IsHighResolved());
    EXPECT_EQ(mill->GetModel(gfxLandMarkModel_Lod0), nullptr) << "the test chunk has no model";

    // Released right after resolving: refused twice, then the slot goes.
    EXPECT_FALSE(mill->ReleaseHigh());
    // A refusal keeps both the reference and the slot, so the holder has to call again until it
    // gets true. Until then tower is still turned away.
    EXPECT_FALSE(mill->ReleaseHigh());
    EXPECT_EQ(mill->referenceCount, 1);
    EXPECT_EQ(manager.GetSlotOwner(0), mill);
    EXPECT_FALSE(tower->AcquireHigh());
    ASSERT_TRUE(mill->ReleaseHigh());
    EXPECT_EQ(mill->referenceCount, 0);
    EXPECT_FALSE(mill->IsHighResolved());
    EXPECT_FALSE(mill->HasHighRequest());
    EXPECT_EQ(manager.GetSlotOwner(0), nullptr);

    ASSERT_TRUE(tower->AcquireHigh());
    EXPECT_EQ(manager.GetSlotOwner(0), tower);
    WaitFor(tower);
    EXPECT_EQ(tower->GetHighRequestStatus(), 1);

    // A record that never resolved gives its slot back at once once its read is over.
    ASSERT_TRUE(church->ReleaseHigh());
    EXPECT_EQ(manager.GetSlotOwner(1), nullptr);
}

TEST_F(gfxLandMarkStreamingTest, TwoBuildingsOfOneTypeShareItsSlotUntilBothRelease)
{
    gfxLandMarkStreamingManager manager(4, 1);
    gfxStreamedLandmark* mill = manager.GetOrCreate("mill", false);
    ASSERT_EQ(manager.GetOrCreate("mill", false), mill);
    manager.AllocateHighBuffers();
    ASSERT_TRUE(mill->AcquireHigh());
    ASSERT_TRUE(mill->AcquireHigh()) << "the second holder takes no slot";
    EXPECT_EQ(mill->referenceCount, 2);
    WaitFor(mill);
    ASSERT_TRUE(mill->BuildHighModels());
    // With two holders the first release just lowers the count and is not refused, even though the
    // models are resolved. The refusals are met only by the last holder.
    ASSERT_TRUE(mill->ReleaseHigh());
    EXPECT_EQ(mill->referenceCount, 1);
    EXPECT_EQ(manager.GetSlotOwner(0), mill);
    EXPECT_TRUE(mill->IsHighResolved());
    int32_t refusals = 0;
    // The calls return false, false, true, which leaves refusals at 2. The bound of 10 ends the
    // loop if the release never succeeds.
    while (!mill->ReleaseHigh() && refusals < 10)
        ++refusals;
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(mill->referenceCount, 0);
    EXPECT_EQ(manager.GetSlotOwner(0), nullptr);
}

TEST_F(gfxLandMarkStreamingTest, ABadHighChunkIsAFailedRead)
{
    twLogCapture log;
    gfxLandMarkStreamingManager manager(4, 1);
    gfxStreamedLandmark* broken = manager.GetOrCreate("broken", false);
    ASSERT_NE(broken, nullptr);
    manager.AllocateHighBuffers();
    // Acquiring succeeds and takes the only slot, as the chunk's contents are not looked at before
    // BuildHighModels. The failed build leaves the record unresolved, so the single release below
    // frees the slot without refusals.
    ASSERT_TRUE(broken->AcquireHigh());
    WaitFor(broken);
    EXPECT_FALSE(broken->BuildHighModels());
    EXPECT_FALSE(broken->IsHighResolved());
    EXPECT_NE(log.Text().find("bad high chunk of landmark broken"), std::string::npos) << log.Text();
    ASSERT_TRUE(broken->ReleaseHigh());
    EXPECT_EQ(manager.GetSlotOwner(0), nullptr);
}

TEST(gfxLandMarkStreamingSlots, MoreThanEightSlotsAreCutToEightLogged)
{
    twLogCapture log;
    // The second argument is the wanted slot count. The log names the 9 asked for, not the 8
    // granted, and exactly 8 is the largest count kept as given.
    gfxLandMarkStreamingManager nine(4, 9);
    EXPECT_EQ(nine.GetSlotCount(), 8u);
    EXPECT_NE(log.Text().find("MaxLod0Landmarks 9"), std::string::npos) << log.Text();
    gfxLandMarkStreamingManager eight(4, 8);
    EXPECT_EQ(eight.GetSlotCount(), 8u);
}
} // namespace
