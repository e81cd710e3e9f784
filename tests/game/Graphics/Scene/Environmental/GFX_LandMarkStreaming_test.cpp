// Landmark streaming over chunk files written for the test: the chunk headers' checks, the
// records made per type, their texture packs, the pools they use, the slot block and the slot
// discipline of the near models.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GFX_LandMarkTestChunks.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"

namespace
{
// Exercises landmark streaming from mounted chunk files down to the slots that hold near models. A
// test asks the manager for a type and gets a shared record whose low chunk is read in the
// background; after the wait, BuildLowModels checks and resolves it. Near models follow a second
// path: AllocateHighBuffers sizes the slots from the types asked for so far, AcquireHigh takes a
// slot and starts the read, BuildHighModels resolves, and ReleaseHigh is repeated until it returns
// true. The slots are the state the records compete for, so most tests watch reference counts and
// slot owners together.
class gfxLandMarkStreamingTest : public ::testing::Test
{
protected:
    // Mounts the chunks: "mill" (low, high 300 bytes), "church" (low, high 500), "tower" (low,
    // high 200), "barn" (low only), "ghost" (high 900 only), "broken" (a low chunk too short for
    // its header, a high chunk naming a model past its end), "packed" (a low chunk carrying a pack
    // of two 16 x 16 textures of five levels) and "badpack" (a pack header naming more images than
    // the video part holds).
    void SetUp() override
    {
        std::vector<pkChunk> chunks;
        const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 16, 16, 5);
        const std::vector<uint8_t> image(dds.begin(), dds.end());
        const pmTestPack pack = pmTestBuildPack({{"packed_brick", image}, {"packed_wood", image}});
        // The bad pack keeps its whole header but just the first 40 bytes of its images, while the
        // top level of one texture alone takes 16 x 16 x 4 = 1024 bytes.
        for (const auto& [type, video] : {std::pair{"packed", pack.images},
                                          std::pair{"badpack", std::vector<uint8_t>(pack.images.begin(),
                                                                                    pack.images.begin() + 40)}})
        {
            // Twelve header words fill 48 bytes, so the pack header appended next starts at byte
            // 48. Word 10 holds that offset and word 11 marks the pack as present.
            fiTestBytes low = gfxLandMarkTest_Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48, 1}, 48);
            low.insert(low.end(), pack.header.begin(), pack.header.end());
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName(type), low, fiTestBytes(video.begin(), video.end()),
                                          false));
        }
        for (const auto& [type, high] :
             {std::pair{"mill", size_t(300)}, std::pair{"church", size_t(500)}, std::pair{"tower", size_t(200)}})
        {
            // The video part is sixteen bytes of value 7, a pattern a test can look for to tell
            // read data from an untouched buffer.
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName(type), gfxLandMarkTest_LowChunk(64), fiTestBytes(16, 7), false));
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName(type), gfxLandMarkTest_HighChunk(high), {}, false));
        }
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName("barn"), gfxLandMarkTest_LowChunk(48), {}, false));
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName("ghost"), gfxLandMarkTest_HighChunk(900), {}, false));
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName("broken"), fiTestBytes(20, 0), {}, false));
        // The first model claims bytes 40 to 140 of a 64-byte chunk. The header itself is
        // complete, so it is the range check that must refuse it.
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName("broken"), gfxLandMarkTest_Words({40, 100, 0, 0, 0, 0, 0, 0}, 64), {}, false));
        m_files.Mount(chunks);
    }

    // Builds must come after this wait, because the reads run in the background. A timeout fails
    // the test, but ASSERT_TRUE returns from this helper alone and the caller carries on.
    static void WaitFor(const gfxStreamedLandmark* record)
    {
        ASSERT_TRUE(fiTest_WaitUntil([record] { return record->AreRequestsFinished(); }));
    }

    // Being a fixture member, it outlives the managers, which are locals of the test bodies, so
    // the chunks stay mounted while a manager exists.
    gfxLandMarkTestFiles m_files;
};

TEST(gfxLandMarkStreamingHeaders, HeadersAreCheckedBeforeAnyModelResolves)
{
    twLogCapture log;
    // A low header is five offset and size pairs, then the texture pack's offset and its presence
    // flag. A range may end exactly at the chunk's end but not beyond: collision at 120 with size
    // 9 ends at 129 of 128. In the wrapping case 0xFFFFFFF0 + 0x20 becomes 0x10 in 32 bits, which
    // would pass a plain comparison of the sum.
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
        // The word count guards the index below. The offset is handed over as stored even when the
        // pack is absent, so 999 comes back unchanged and callers must look at the flag first.
        if (c.good && c.words.size() == 12)
        {
            EXPECT_EQ(header.texturePackOffset, c.words[10]) << c.what;
        }
    }
    // A high header has eight words: two model ranges, the skeleton offset in word 4, and the
    // damage flag in word 7. The flag decides whether word 4 is checked: with it set, 96 in a
    // 96-byte chunk is refused since nothing can start there; with it clear, even 960 passes.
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
    // The log gathers the messages of the whole table, so these two checks prove one message of
    // each kind, not one per bad case.
    EXPECT_NE(log.Text().find("bad low chunk of landmark mill"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("bad high chunk of landmark mill"), std::string::npos) << log.Text();
}

TEST_F(gfxLandMarkStreamingTest, ATypeGetsOneRecordOnlyWithALowChunk)
{
    gfxLandMarkStreamingManager manager(8, 2);
    // The failed request leaves no record behind, yet it has an effect: the size of the type's
    // high chunk is noted.
    EXPECT_EQ(manager.GetOrCreate("ghost", false), nullptr) << "no low chunk";
    EXPECT_EQ(manager.GetCount(), 0u);
    // The high chunk of a type without a low one still sizes the slots.
    EXPECT_EQ(manager.GetLargestHighSize(), 900u);

    gfxStreamedLandmark* mill = manager.GetOrCreate("mill", false);
    ASSERT_NE(mill, nullptr);
    // The second argument differs from the first call's, and the existing record is still returned
    // rather than a new one.
    EXPECT_EQ(manager.GetOrCreate("mill", true), mill);
    EXPECT_EQ(manager.GetOrCreate("MILL", false), mill) << "names compare without case";
    EXPECT_EQ(manager.GetCount(), 1u);
    EXPECT_STREQ(mill->GetName(), "mill");
    // Both buffers have their full size as soon as the record exists. Their contents may be read
    // after the wait.
    EXPECT_EQ(mill->lowMain.size(), 64u);
    EXPECT_EQ(mill->lowVideo.size(), 16u);
    WaitFor(mill);
    EXPECT_EQ(mill->GetLowRequestStatus(), 1);
    EXPECT_EQ(mill->lowVideo[3], 7) << "the video part is read too";
    ASSERT_TRUE(mill->BuildLowModels());
    EXPECT_TRUE(mill->IsLowResolved());
    EXPECT_FALSE(mill->IsDestructible());
    EXPECT_EQ(mill->GetModel(gfxLandMarkModel_Lod1), nullptr);
    // Request status is -1 when nothing was asked for and 1 after a successful read, as the low
    // request shows above.
    EXPECT_EQ(mill->GetHighRequestStatus(), -1) << "no near read yet";

    // A low chunk too short for its header counts as a failed read.
    twLogCapture log;
    // Making a record needs the low chunk to exist, not to be valid. The bad header shows up when
    // the models are built, so callers must check that result too.
    gfxStreamedLandmark* broken = manager.GetOrCreate("broken", false);
    ASSERT_NE(broken, nullptr);
    WaitFor(broken);
    EXPECT_FALSE(broken->BuildLowModels());
    EXPECT_FALSE(broken->IsLowResolved());
    EXPECT_NE(log.Text().find("bad low chunk of landmark broken"), std::string::npos) << log.Text();
}

TEST_F(gfxLandMarkStreamingTest, PastTheCapacityIsFatal)
{
    // The statement runs in a child process, so the manager has to be made inside it. Mill and
    // church fill the capacity of 2, and tower needs a third record.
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
    EXPECT_EQ(manager.GetLargestHighSize(), 0u);
    // With a largest size of 0 there is nothing to allocate, and the call leaves the manager
    // without slots. AcquireHigh then counts holders alone, so three succeed where two slots were
    // configured.
    manager.AllocateHighBuffers();
    EXPECT_FALSE(manager.HasSlotBuffers());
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
    // Acquiring before AllocateHighBuffers fails and leaves the count at 0, so a caller that was
    // refused has nothing to release.
    EXPECT_FALSE(mill->AcquireHigh()) << "no slot block yet";
    EXPECT_EQ(mill->referenceCount, 0);
    manager.AllocateHighBuffers();
    ASSERT_TRUE(manager.HasSlotBuffers());
    // The church's 500 bytes win. The mounted 900-byte ghost chunk does not count, because this
    // manager was not asked for that type.
    EXPECT_EQ(manager.GetLargestHighSize(), 500u);

    ASSERT_TRUE(mill->AcquireHigh());
    ASSERT_TRUE(church->AcquireHigh());
    EXPECT_FALSE(tower->AcquireHigh());
    EXPECT_EQ(tower->referenceCount, 0);
    // Slots are handed out from the lowest free index, in the order of the successful requests.
    EXPECT_EQ(manager.GetSlotOwner(0), mill);
    EXPECT_EQ(manager.GetSlotOwner(1), church);
    WaitFor(mill);
    WaitFor(church);
    ASSERT_EQ(mill->GetHighRequestStatus(), 1);
    ASSERT_TRUE(mill->BuildHighModels());
    EXPECT_TRUE(mill->IsHighResolved());
    EXPECT_EQ(mill->GetModel(gfxLandMarkModel_Lod0), nullptr) << "the test chunk has no model";

    // Released right after resolving: refused twice, then the slot goes.
    EXPECT_FALSE(mill->ReleaseHigh());
    EXPECT_FALSE(mill->ReleaseHigh());
    // A refused release changes nothing: the reference and the slot are both kept, so tower still
    // finds no room. The caller has to try again until it gets true, here on the third call.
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
    // The church was read but its high models were not built, so its first release succeeds
    // without the two refusals the mill went through.
    EXPECT_EQ(manager.GetSlotOwner(1), nullptr);
}

TEST_F(gfxLandMarkStreamingTest, TwoBuildingsOfOneTypeShareItsSlotUntilBothRelease)
{
    gfxLandMarkStreamingManager manager(4, 1);
    gfxStreamedLandmark* mill = manager.GetOrCreate("mill", false);
    ASSERT_EQ(manager.GetOrCreate("mill", false), mill);
    manager.AllocateHighBuffers();
    ASSERT_TRUE(mill->AcquireHigh());
    // The only slot is already taken, by this same record, so the second request just raises the
    // count.
    ASSERT_TRUE(mill->AcquireHigh()) << "the second holder takes no slot";
    EXPECT_EQ(mill->referenceCount, 2);
    WaitFor(mill);
    ASSERT_TRUE(mill->BuildHighModels());
    // With another holder left, the release lowers the count from 2 to 1 at once. The refusals
    // apply to the last holder of a resolved record.
    ASSERT_TRUE(mill->ReleaseHigh());
    EXPECT_EQ(mill->referenceCount, 1);
    EXPECT_EQ(manager.GetSlotOwner(0), mill);
    EXPECT_TRUE(mill->IsHighResolved());
    int32_t refusals = 0;
    // The limit of 10 turns a record that would not let go into a failed test instead of an
    // endless loop. The third call returns true and ends the loop with refusals at 2.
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
    // Acquiring succeeds because the chunk's contents are not known yet. The bad range is found
    // when the models are built.
    ASSERT_TRUE(broken->AcquireHigh());
    WaitFor(broken);
    EXPECT_FALSE(broken->BuildHighModels());
    EXPECT_FALSE(broken->IsHighResolved());
    EXPECT_NE(log.Text().find("bad high chunk of landmark broken"), std::string::npos) << log.Text();
    // A failed build leaves the record unresolved, so the slot comes back on the first call and a
    // bad chunk does not block it.
    ASSERT_TRUE(broken->ReleaseHigh());
    EXPECT_EQ(manager.GetSlotOwner(0), nullptr);
}

TEST_F(gfxLandMarkStreamingTest, TheLowChunksPackBindsItsImagesSkippingTheDroppedMipLevels)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    pmTexturePack_Startup(8, 32);
    twLogCapture log;
    {
        // The inner scope destroys the manager, and with it any packs still held, before the
        // texture pack system is shut down.
        gfxLandMarkStreamingManager manager(4, 1);
        // The setting is global, not the manager's. It must be in place when BuildLowModels runs,
        // and it is set back to 0 afterwards so that later packs and tests are not affected.
        gfxLandMarkStreaming_SetDroppedMipMaps(1);
        gfxStreamedLandmark* packed = manager.GetOrCreate("packed", false);
        gfxStreamedLandmark* bad = manager.GetOrCreate("badpack", false);
        ASSERT_TRUE(packed && bad);
        WaitFor(packed);
        WaitFor(bad);
        ASSERT_TRUE(packed->BuildLowModels());
        gfxLandMarkStreaming_SetDroppedMipMaps(0);
        ASSERT_NE(packed->GetTexturePack(), nullptr);
        EXPECT_EQ(pmTexturePack_GetTextureCount(packed->GetTexturePack()), 2);
        // Since the pack points into lowVideo, that buffer must not be freed or resized while the
        // pack lives.
        EXPECT_EQ(pmTexturePack_GetDataBuffer(packed->GetTexturePack()), packed->lowVideo.data())
            << "the images are the chunk's video part, in place";
        // The textures are looked up by name in the shared dictionary. Dropping one level of a
        // 16-wide image leaves its 8-wide level on top.
        for (const char* name : {"packed_brick", "packed_wood"})
            EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find(name)), 8u) << name << ": one level dropped";
        // The shift ends with the build: a pack made afterwards keeps its top level.
        const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 16, 16, 5);
        pmTestPack after = pmTestBuildPack({{"after_build", std::vector<uint8_t>(dds.begin(), dds.end())}});
        pmTexturePack* plain = pmTexturePack_CreateFromMemorySized(after.header.data(), uint32_t(after.header.size()),
                                                                   after.images.data(), uint32_t(after.images.size()));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find("after_build")), 16u);
        // This pack belongs to the test, not to a record. Left alive, it would keep the entry
        // count checked below above 0.
        pmTexturePack_Destroy(plain);

        // A pack whose images overrun the video part: a bad chunk, no model, no pack.
        EXPECT_FALSE(bad->BuildLowModels());
        EXPECT_FALSE(bad->IsLowResolved());
        EXPECT_EQ(bad->GetTexturePack(), nullptr);
        EXPECT_NE(log.Text().find("bad texture pack in the low chunk of landmark badpack"), std::string::npos)
            << log.Text();
        manager.Destroy();
        EXPECT_EQ(packed->GetTexturePack(), nullptr);
        EXPECT_EQ(pmTexturePack_GetEntryCount(), 0) << "the record's pack went with it";
    }
    pmTexturePack_Shutdown();
}

TEST_F(gfxLandMarkStreamingTest, RecordsAndTheSlotBlockComeFromThePoolOfTheManagersMaking)
{
    // Static storage keeps the 256 KB off the stack, and it remains valid for as long as the pool
    // uses it.
    alignas(16) static char memory[256 * 1024];
    const int32_t pool = mem_CreateDlmallocPool("landmark streaming test", memory, sizeof(memory), 0);
    ASSERT_GE(pool, 0);
    // Where a block lands with the pool pushed (the pool itself, unless a sanitizer build routes
    // every allocation to its own allocator), and where it lands without.
    mem_PushPool(pool);
    void* reference = mem_Allocate(16);
    // The manager picks up the pool that is pushed while it is constructed. The pop that follows
    // makes sure later allocations find that pool through the manager and not through the current
    // one.
    auto manager = std::make_unique<gfxLandMarkStreamingManager>(4, 2);
    mem_PopPool();
    // The address is looked up before the block is freed, while it still belongs to an allocation.
    const int32_t expected = mem_FindPoolOfAddress(reference);
    mem_Free(reference);
    EXPECT_EQ(manager->GetMemoryPool(), pool);
    // Made and sized later, under the caller's pool: still the manager's.
    gfxStreamedLandmark* mill = manager->GetOrCreate("mill", false);
    ASSERT_NE(mill, nullptr);
    EXPECT_EQ(mill->memoryPool, pool);
    EXPECT_EQ(mem_FindPoolOfAddress(mill->lowMain.data()), expected);
    manager->AllocateHighBuffers();
    ASSERT_TRUE(manager->HasSlotBuffers());
    EXPECT_EQ(mem_FindPoolOfAddress(manager->GetSlotBuffer(0)), expected);
    // Models resolve in place: the buffers start on 16 bytes, every slot too (the mill's 300-byte
    // high chunk gives slots of 304).
    EXPECT_EQ(manager->GetSlotSize(), 304u);
    // The slots lie back to back in one block, so rounding the slot size up to a multiple of 16 is
    // what keeps the second slot aligned.
    EXPECT_EQ(manager->GetSlotBuffer(1), manager->GetSlotBuffer(0) + manager->GetSlotSize());
    const uint8_t* const buffers[] = {mill->lowMain.data(), mill->lowVideo.data(), manager->GetSlotBuffer(0),
                                      manager->GetSlotBuffer(1)};
    for (const uint8_t* buffer : buffers)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
    WaitFor(mill);
    // The order matters: the read has ended, then the manager gives back its record and slots, and
    // then the pool they came from is destroyed.
    manager.reset();
    mem_DestroyPool(pool);
}

TEST_F(gfxLandMarkStreamingTest, AHighChunkLargerThanTheSlotsIsRefused)
{
    // A type made after the slots were sized (by the mill's 300 bytes) cannot overrun one.
    twLogCapture log;
    gfxLandMarkStreamingManager manager(4, 2);
    gfxStreamedLandmark* mill = manager.GetOrCreate("mill", false);
    manager.AllocateHighBuffers();
    EXPECT_EQ(manager.GetSlotSize(), 304u);
    // The record is still made, since its low chunk does not need a slot. The church's 500 bytes
    // are compared with the 304-byte slots when it asks for one.
    gfxStreamedLandmark* church = manager.GetOrCreate("church", false);
    ASSERT_TRUE(mill && church);
    EXPECT_FALSE(church->AcquireHigh());
    EXPECT_EQ(church->referenceCount, 0);
    EXPECT_EQ(manager.GetSlotOwner(0), nullptr);
    EXPECT_NE(log.Text().find("larger than a landmark slot"), std::string::npos) << log.Text();
    // The refusal used up no slot, so the mill gets the first one.
    ASSERT_TRUE(mill->AcquireHigh());
    EXPECT_EQ(manager.GetSlotOwner(0), mill);
    WaitFor(mill);
    WaitFor(church);
}

TEST(gfxLandMarkStreamingSlots, MoreThanEightSlotsAreCutToEightLogged)
{
    twLogCapture log;
    // The first argument is the record capacity, the second the slot count. The message carries
    // the 9 that was asked for, while the manager goes on with 8.
    gfxLandMarkStreamingManager nine(4, 9);
    EXPECT_EQ(nine.GetSlotCount(), 8u);
    EXPECT_NE(log.Text().find("MaxLod0Landmarks 9"), std::string::npos) << log.Text();
    // Exactly eight is the upper limit and is kept as given.
    gfxLandMarkStreamingManager eight(4, 8);
    EXPECT_EQ(eight.GetSlotCount(), 8u);
}
} // namespace
