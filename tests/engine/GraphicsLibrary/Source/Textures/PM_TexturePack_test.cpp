// Texture packs: binding images to the dictionary's records (filled in place, kept unless
// always fill), shared names, the entry tables and their limits, the poll of asynchronous reads
// and failed reads, iteration order, the plain-file form, and malformed headers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"

namespace
{
class PmTexturePack : public ::testing::Test
{
protected:
    // Both settings outlast a test, and an ASSERT that returns between setting and resetting one
    // would hand it on to the next test.
    void TearDown() override
    {
        pmTexture_SetLoadSuppressed(0);
        pmTexturePack_SetSizeShift(0);
    }

    // Starts the read of a mounted pack chunk and polls until it is done.
    pmTexturePack* LoadAndWait(const char* chunk, pmTestPackBuffers* buffers, uint8_t alwaysFill = 0)
    {
        // The read writes into the caller's buffers after this returns, so they must stay alive at
        // least until the pack is done.
        pmTexturePack* pack = pmTexturePack_LoadAsync(chunk, buffers->header, buffers->data, alwaysFill);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed read is done as well, so callers check HasFailed themselves.
        EXPECT_NE(pack, nullptr);
        EXPECT_TRUE(pmTestPollUntil([&] { return pmTexturePack_IsDone(pack); }));
        return pack;
    }

    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles m_files;
};

// Walks the pack from Begin to End and copies each name, so the result stays usable after the pack
// is destroyed.
std::vector<std::string> NamesInIterationOrder(const pmTexturePack* pack)
{
    std::vector<std::string> names;
    for (pmTexturePackIterator it = pmTexturePackIterator_Begin(pack);
         pmTexturePackIterator_NotEqual(it, pmTexturePackIterator_End()); pmTexturePackIterator_Next(&it))
        names.push_back(pmTexturePackIterator_Get(it)->name);
    return names;
}
}  // namespace

// A record that already holds a device texture keeps it unless the pack asks for always fill;
// a record without one (named while loading was suppressed) is filled in place.
TEST_F(PmTexturePack, ExistingImagesAreKeptUnlessAlwaysFillAndEmptyRecordsAreFilledInPlace)
{
    m_files.AddPack("images/p.texpack.w32.chunk", pmTestBuildPack({{"held", pmTestImage(16)}, {"named", pmTestImage(32)}}));
    m_files.Mount();
    // Both modes run against the same mounted pack. Each round must drop its records at the end,
    // or the next would start with images already in place.
    for (const uint8_t alwaysFill : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(int(alwaysFill));
        // The old image is 4 wide and the pack's is 16, so the width tells which one the record
        // holds.
        const std::vector<uint8_t> old = pmTestImage(4);
        pmTexture* held = pmTexture_CreateFromMemory("held", old.data(), old.size());
        // Loading while suppressed gives a record with a name and no image. Suppression is lifted
        // again before the pack is read, so that only the record is affected by it.
        pmTexture_SetLoadSuppressed(1);
        pmTexture* named = pmTexture_Load("named");
        pmTexture_SetLoadSuppressed(0);
        ASSERT_TRUE(pmTexture_IsGood(held));
        ASSERT_FALSE(pmTexture_IsGood(named));
        pmTestPackBuffers buffers("images/p.texpack.w32.chunk");
        pmTexturePack* pack = LoadAndWait("images/p.texpack.w32.chunk", &buffers, alwaysFill);
        EXPECT_FALSE(pmTexturePack_HasFailed(pack));
        // Asked through the pointer taken before the pack was read: a replaced image arrives in
        // the same record, and holders of the pointer see it.
        EXPECT_EQ(pmTexture_GetWidth(held), alwaysFill ? 16u : 4u);
        EXPECT_TRUE(pmTexture_IsGood(named));
        EXPECT_EQ(pmTexture_GetWidth(named), 32u);
        // The pack holds one reference of each record beside the test's.
        EXPECT_EQ(pmTexture_GetReferenceCount(named), 2);
        EXPECT_EQ(pmTexturePack_GetTextureCount(pack), 2);
        // Only the pack's reference goes; the record lives on through the test's own.
        pmTexturePack_Destroy(pack);
        EXPECT_EQ(pmTexture_GetReferenceCount(named), 1);
        EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
        pmTexture_Destroy(held);
        pmTexture_Destroy(named);
    }
}

TEST_F(PmTexturePack, TwoPacksNamingOneTextureHoldTwoReferencesAndEitherReleasesTheImage)
{
    // The shared picture is 8 wide here and 16 in the second pack, so its width shows whose image
    // was kept.
    pmTestPack first = pmTestBuildPack({{"shared", pmTestImage(8)}, {"a", pmTestImage(8)}});
    pmTestPack second = pmTestBuildPack({{"shared", pmTestImage(16)}});
    pmTexturePack* one = pmTexturePack_CreateFromMemory(first.header.data(), first.images.data(), 0);
    pmTexturePack* two = pmTexturePack_CreateFromMemory(second.header.data(), second.images.data(), 0);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    pmTexture* shared = pmTextureDictionary_Find("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(pmTexture_GetReferenceCount(shared), 2);
    // Each pack has an entry of its own, but both entries lead to the one record in the
    // dictionary.
    EXPECT_EQ(pmTexturePackTexture_GetTexture(pmTexturePackIterator_Get(pmTexturePackIterator_Begin(two))), shared);
    // The second pack found the record holding the first pack's image.
    EXPECT_EQ(pmTexture_GetWidth(shared), 8u);
    // Destroying either pack drops the image even though the other still refers to the record. The
    // record stays findable with one reference and no device texture, so a holder has to ask
    // IsGood before counting on the image.
    pmTexturePack_Destroy(two);
    EXPECT_EQ(pmTextureDictionary_Find("shared"), shared);
    EXPECT_EQ(pmTexture_GetReferenceCount(shared), 1);
    EXPECT_FALSE(pmTexture_IsGood(shared));
    // The last reference takes the record out of the dictionary.
    pmTexturePack_Destroy(one);
    EXPECT_EQ(pmTextureDictionary_Find("shared"), nullptr);
}

TEST_F(PmTexturePack, APackOfNoTexturesIsDoneWithAnEmptyChain)
{
    m_files.AddPack("images/empty.texpack.w32.chunk", pmTestBuildPack({}));
    m_files.Mount();
    pmTestPackBuffers buffers("images/empty.texpack.w32.chunk");
    pmTexturePack* pack = LoadAndWait("images/empty.texpack.w32.chunk", &buffers);
    EXPECT_TRUE(pmTexturePack_IsDone(pack));
    EXPECT_FALSE(pmTexturePack_HasFailed(pack));
    EXPECT_EQ(pmTexturePack_GetTextureCount(pack), 0);
    // With no entries, Begin already equals End, so a loop over the pack runs zero times.
    EXPECT_FALSE(pmTexturePackIterator_NotEqual(pmTexturePackIterator_Begin(pack), pmTexturePackIterator_End()));
    pmTexturePack_Destroy(pack);
}

TEST_F(PmTexturePack, APackOfThreeIteratesFromTheLastImageToTheFirstWithItsInformationWords)
{
    pmTestPack built = pmTestBuildPack({{"t0", pmTestImage(4)}, {"t1", pmTestImage(8)}, {"t2", pmTestImage(16)}});
    pmTexturePack* pack = pmTexturePack_CreateFromMemory(built.header.data(), built.images.data(), 0);
    ASSERT_NE(pack, nullptr);
    // The chain runs backwards from the order in which the pack was built. Code that needs the
    // file's order cannot rely on the iterator for it.
    EXPECT_EQ(NamesInIterationOrder(pack), (std::vector<std::string>{"t2", "t1", "t0"}));
    pmTexturePackIterator it = pmTexturePackIterator_Begin(pack);
    // The iterator starts at t2, so these are the words of the third entry, not the first.
    EXPECT_EQ(pmTexturePackTexture_GetInfo0(pmTexturePackIterator_Get(it)), 16u);
    EXPECT_EQ(pmTexturePackTexture_GetInfo1(pmTexturePackIterator_Get(it)), 102u);
    pmTexturePackIterator end = pmTexturePackIterator_End();
    // Stepping on from the end stays at the end, and the entry found there is null.
    pmTexturePackIterator_Next(&end);
    EXPECT_FALSE(pmTexturePackIterator_NotEqual(end, pmTexturePackIterator_End()));
    EXPECT_EQ(pmTexturePackIterator_Get(end), nullptr);
    pmTexturePack_Destroy(pack);
}

TEST_F(PmTexturePack, EntriesReturnOnDestroySoFullPacksLoadAndDropRepeatedly)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> textures;
    const std::vector<uint8_t> image = pmTestImage(1, 1);
    // 2048 entries fill the table shared by all packs; one more is fatal, as the death test below
    // shows.
    for (int i = 0; i < 2048; ++i)
        textures.emplace_back("full/" + std::to_string(i), image);
    pmTestPack built = pmTestBuildPack(textures);
    // Entries that were not given back would make the second round ask for 4096 in all and stop
    // the program, so three rounds prove the return.
    for (int round = 0; round < 3; ++round)
    {
        pmTexturePack* pack = pmTexturePack_CreateFromMemory(built.header.data(), built.images.data(), 0);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pmTexturePack_GetEntryCount(), 2048);
        pmTexturePack_Destroy(pack);
        EXPECT_EQ(pmTexturePack_GetEntryCount(), 0);
    }
}

using PmTexturePackDeathTest = PmTexturePack;

TEST_F(PmTexturePackDeathTest, TheEntryBeyondTheTableAndThePackBeyondTheRecordsAreFatal)
{
    // The threadsafe style starts the test program afresh for the child process instead of only
    // forking it, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> textures;
    // One texture more than the entry table takes.
    for (int i = 0; i < 2049; ++i)
        textures.emplace_back("over/" + std::to_string(i), pmTestImage(1, 1));
    pmTestPack built = pmTestBuildPack(textures);
    EXPECT_DEATH(pmTexturePack_CreateFromMemory(built.header.data(), built.images.data(), 0),
                 "Max texture pack textures reached.");
    // Packs without textures use no entries, so the loop below runs into the limit on packs and
    // not the one on textures. The packs it makes exist only in the child process and need no
    // cleaning up here.
    pmTestPack empty = pmTestBuildPack({});
    EXPECT_DEATH(
        {
            for (int i = 0; i < 257; ++i)
                pmTexturePack_CreateFromMemory(empty.header.data(), empty.images.data(), 0);
        },
        "Max texture packs reached.");
}

// A read that fails is reported once, flagged, counts as done, creates nothing and is only freed.
TEST_F(PmTexturePack, AFailedReadIsPolledOnceFlaggedAndDone)
{
    m_files.AddPack("images/cut.texpack.w32.chunk", pmTestBuildPack({{"cut", pmTestImage(64, 64)}}));
    m_files.Mount();
    // The table was mounted with the full length, so the request is accepted and it is the read
    // that comes up short.
    pmTestChunkFiles::Cut("images/cut.texpack.w32.chunk", 10);
    twLogCapture log;
    pmTestPackBuffers buffers("images/cut.texpack.w32.chunk");
    pmTexturePack* pack = LoadAndWait("images/cut.texpack.w32.chunk", &buffers);
    // The wait has already polled the failure; these further polls must not report it again, hence
    // the count of exactly one message below.
    for (int i = 0; i < 5; ++i)
        pmTexturePack_UpdateAll();
    EXPECT_TRUE(pmTexturePack_IsDone(pack));
    EXPECT_TRUE(pmTexturePack_HasFailed(pack));
    EXPECT_EQ(twCountOf(log.Text(), "IO Error streaming texture pack ( async ID "), 1) << log.Text();
    EXPECT_EQ(pmTextureDictionary_Find("cut"), nullptr);
    // A failed pack is done, yet it stays in the pending count until it is destroyed. A pack that
    // succeeds leaves the count by itself, as the test of several packs shows.
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 1);
    pmTexturePack_Destroy(pack);
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
}

TEST_F(PmTexturePack, AMissingChunkGivesNoPack)
{
    m_files.Mount();
    twLogCapture log;
    char header[16];
    // No read is started for a chunk the table lacks, so the small array standing in for both
    // buffers is enough.
    EXPECT_EQ(pmTexturePack_LoadAsync("images/none.texpack.w32.chunk", header, header, 0), nullptr);
    EXPECT_NE(log.Text().find("Failed opening texture pack 'images/none.texpack.w32.chunk'"), std::string::npos);
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
}

// Pending packs are polled from the last to the first; several finishing at once all resolve.
TEST_F(PmTexturePack, SeveralPacksFinishingInOnePollAreAllCreated)
{
    for (int i = 0; i < 4; ++i)
        m_files.AddPack("images/m" + std::to_string(i) + ".texpack.w32.chunk",
                        pmTestBuildPack({{"m" + std::to_string(i), pmTestImage(8)}}));
    m_files.Mount();
    // Held by pointer so that the buffers stay at their addresses when the vector grows: reads
    // already started are still writing to them.
    std::vector<std::unique_ptr<pmTestPackBuffers>> buffers;
    std::vector<pmTexturePack*> packs;
    for (int i = 0; i < 4; ++i)
    {
        const std::string chunk = "images/m" + std::to_string(i) + ".texpack.w32.chunk";
        buffers.push_back(std::make_unique<pmTestPackBuffers>(chunk.c_str()));
        packs.push_back(pmTexturePack_LoadAsync(chunk.c_str(), buffers.back()->header, buffers.back()->data, 0));
    }
    // Every read finishes before the one poll.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(fiTest_WaitForRequestOf(packs[i]->request), 0);
    // One poll has to take the count from four to zero. If removing a finished pack made the walk
    // skip its neighbour, some would be left over here.
    pmTexturePack_UpdateAll();
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(pmTexturePack_IsDone(packs[i]));
        EXPECT_TRUE(pmTexture_IsGood(pmTextureDictionary_Find(("m" + std::to_string(i)).c_str())));
    }
    for (pmTexturePack* pack : packs)
        pmTexturePack_Destroy(pack);
}

TEST_F(PmTexturePack, ThePlainFileFormLoadsAtOnceAndFreesItsImagePart)
{
    pmTestPack built = pmTestBuildPack({{"plain/a", pmTestImage(8)}, {"plain/b", pmTestImage(16)}});
    // The plain file is the header part and the image part in one, so a single read brings in
    // both.
    const std::vector<uint8_t> file = pmTexturePack_JoinParts(built.header, built.images);
    std::string error;
    ASSERT_TRUE(tlWriteFile("plain.texpack", file, error)) << error;
    pmTexturePack* pack = pmTexturePack_Load("plain.texpack");
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pmTexturePack_IsDone(pack));
    // The image part is freed once the textures are made, while the header part is kept with the
    // pack.
    EXPECT_EQ(pmTexturePack_GetDataBuffer(pack), nullptr);
    EXPECT_NE(pmTexturePack_GetBuffer(pack), nullptr);
    EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find("plain/b")), 16u);
    // Reloading without the images changes nothing.
    pmTexturePack_ReloadTextures(pack);
    EXPECT_TRUE(pmTexture_IsGood(pmTextureDictionary_Find("plain/a")));
    pmTexturePack_Destroy(pack);
    EXPECT_EQ(pmTextureDictionary_Find("plain/a"), nullptr);

    twLogCapture log;
    EXPECT_EQ(pmTexturePack_Load("missing.texpack"), nullptr);
    EXPECT_NE(log.Text().find("Couldn't load texture pack (missing.texpack)"), std::string::npos);
    // Cut inside the image part: nothing is created and nothing is kept.
    const std::vector<uint8_t> cut(file.begin(), file.end() - 5);
    ASSERT_TRUE(tlWriteFile("cut.texpack", cut, error)) << error;
    EXPECT_EQ(pmTexturePack_Load("cut.texpack"), nullptr);
    EXPECT_EQ(pmTextureDictionary_Find("plain/a"), nullptr);
    EXPECT_EQ(pmTexturePack_GetEntryCount(), 0);
}

// Headers that point outside their parts are refused before anything is created.
TEST_F(PmTexturePack, MalformedHeadersAreRefusedWithAReason)
{
    const pmTestPack good = pmTestBuildPack({{"h0", pmTestImage(4)}, {"h1", pmTestImage(4)}});
    // The unchanged header passes, so each refusal below comes from the one field or size that its
    // case changes.
    ASSERT_EQ(pmTexturePack_CheckHeader(good.header.data(), good.header.size(), good.images.size()), nullptr);
    const uint32_t count = 2;
    // The offset table follows 16 bytes of fixed fields, with two bytes for each name. For two
    // textures the name records begin at 20, and the offsets count from there.
    const size_t nameTable = 16 + 2 * count;
    // One change to the good header, together with the sizes claimed for the two parts. Cases that
    // shorten only a part write the count of 2 back over itself.
    struct Case
    {
        const char* what;
        size_t at;       // byte offset of the field changed
        uint32_t value;  // its new value
        int width;       // 2 or 4 bytes
        size_t headerSize;
        size_t dataSize;
    };
    const size_t H = good.header.size(), V = good.images.size();
    // Several cases are about arithmetic. A stride of 0x80000000 times two entries is 0 in 32
    // bits, and an image size of 0xFFFFFFFF plus the second size comes out one below that second
    // size; both would look small enough if the sums were allowed to wrap. The name at the last
    // byte puts its record four bytes before the end, where the image size fills it and no name
    // fits.
    const Case cases[] = {
        {"short header", 0, 2, 4, 12, V},
        {"count past the header", 0, 0x7FFFFFFF, 4, H, V},
        {"stride below two words", 4, 4, 4, H, V},
        {"info past the header", 8, uint32_t(H - 8), 4, H, V},
        {"huge stride", 4, 0x80000000u, 4, H, V},
        {"image part larger than read", 12, uint32_t(V + 1), 4, H, V},
        {"name offset past the header", 16, 0xFFF0, 2, H, V},
        {"name at the last byte", 18, uint32_t(H - nameTable - 4), 2, H, V},
        {"first image larger than the part", nameTable, uint32_t(V + 1), 4, H, V},
        {"image sizes wrap", nameTable, 0xFFFFFFFFu, 4, H, V},
        {"image part cut", 0, 2, 4, H, V - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copied for each case, so that the changes do not add up.
        std::vector<uint8_t> header = good.header;
        // Copies the low bytes of the value, which come first in memory on this little-endian
        // platform; a width of 2 changes one name offset and leaves its neighbour alone.
        std::memcpy(header.data() + c.at, &c.value, size_t(c.width));
        EXPECT_NE(pmTexturePack_CheckHeader(header.data(), c.headerSize, c.dataSize), nullptr);
        std::vector<uint8_t> images = good.images;
        const int32_t before = pmTextureDictionary_GetCount();
        // The check and the creation are tested separately: the creation must apply the check
        // itself and leave neither records nor entries behind.
        EXPECT_EQ(pmTexturePack_CreateFromMemorySized(header.data(), uint32_t(c.headerSize), images.data(),
                                                      uint32_t(c.dataSize)),
                  nullptr);
        EXPECT_EQ(pmTextureDictionary_GetCount(), before);
        EXPECT_EQ(pmTexturePack_GetEntryCount(), 0);
    }
    // The last name runs to the end of the header part (its records moved to the front).
    std::vector<uint8_t> header = good.header;
    const uint32_t front = 0;
    // With the information words at offset 0, their two strides of 8 bytes still lie inside the
    // shortened header, so that check does not refuse it first.
    std::memcpy(header.data() + 8, &front, 4);
    // Each name record is four bytes of image size and three of name, "h0" or "h1" with its
    // terminator, so the header now ends at 20 + 14 = 34.
    header.resize(nameTable + 2 * (4 + 3));
    // Overwrites the terminator of "h1". A reader looking for the end of the name would run out of
    // the header.
    header.back() = 'x';
    const char* reason = pmTexturePack_CheckHeader(header.data(), header.size(), V);
    ASSERT_NE(reason, nullptr);
    // The wording is checked here because another refusal would also give a reason and hide that
    // this case was never reached.
    EXPECT_NE(std::string(reason).find("not terminated"), std::string::npos) << reason;
}

// A pack whose header does not fit its parts is a failed read: reported, flagged, nothing made.
TEST_F(PmTexturePack, ABadHeaderReadAsynchronouslyIsAFailedRead)
{
    pmTestPack bad = pmTestBuildPack({{"bad", pmTestImage(8)}});
    const uint32_t huge = 0xFFFF;
    // Puts the first name offset far outside the header. The sizes in the table still match, so
    // the bytes arrive in full and only the header check can fail.
    std::memcpy(bad.header.data() + 16, &huge, 2);
    m_files.AddPack("images/bad.texpack.w32.chunk", bad);
    m_files.Mount();
    twLogCapture log;
    pmTestPackBuffers buffers("images/bad.texpack.w32.chunk");
    pmTexturePack* pack = LoadAndWait("images/bad.texpack.w32.chunk", &buffers);
    EXPECT_TRUE(pmTexturePack_HasFailed(pack));
    // The same message as for a read cut short: whoever polls sees one kind of failure.
    EXPECT_NE(log.Text().find("IO Error streaming texture pack ( async ID "), std::string::npos);
    EXPECT_EQ(pmTextureDictionary_Find("bad"), nullptr);
    EXPECT_EQ(pmTexturePack_GetEntryCount(), 0);
    // The pack record exists although nothing was made from it, and it must still be destroyed.
    pmTexturePack_Destroy(pack);
}

// The size shift in force at the request is applied when the pack's textures are created.
TEST_F(PmTexturePack, ThePackKeepsTheSizeShiftOfItsRequest)
{
    // A full chain of five levels, so there is an 8 x 8 level to begin from when the top one is
    // left out.
    const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 16, 16, 5);
    m_files.AddPack("images/s.texpack.w32.chunk", pmTestBuildPack({{"shifted", std::vector<uint8_t>(dds.begin(), dds.end())}}));
    m_files.Mount();
    pmTestPackBuffers buffers("images/s.texpack.w32.chunk");
    pmTexturePack_SetSizeShift(1);
    pmTexturePack* pack = pmTexturePack_LoadAsync("images/s.texpack.w32.chunk", buffers.header, buffers.data, 0);
    // Back to 0 before the first poll. If the shift were looked up when the texture is made, the
    // width would be 16; 16 >> 1 = 8 shows that the pack remembered the 1 from its request.
    pmTexturePack_SetSizeShift(0);
    ASSERT_TRUE(pmTestPollUntil([&] { return pmTexturePack_IsDone(pack); }));
    EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find("shifted")), 8u);
    pmTexturePack_Destroy(pack);
}
