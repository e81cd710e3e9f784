// Texture packs read from a chunk of the table of contents: buffers sized from the table, a
// chunk the table lacks, a read that fails, and letting a pack go (also by reading another).
#include <gtest/gtest.h>

#include <string>

#include "PM_TestSupport.h"
#include "PM_TexturePackChunk.h"
#include "PM_TexturePackTestSupport.h"

namespace
{
// Each test gets its own control and files. The control is declared first, so it is up before the
// files are and outlives them.
class PmTexturePackChunk : public ::testing::Test
{
protected:
    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles m_files;
};

TEST_F(PmTexturePackChunk, APackArrivesAndIsLetGoWithItsBuffers)
{
    m_files.AddPack("images/one.texpack.w32.chunk", pmTestBuildPack({{"one", pmTestImage(32, 32)}}));
    m_files.AddPack("images/two.texpack.w32.chunk", pmTestBuildPack({{"two", pmTestImage(16, 16)}}));
    m_files.Mount();
    pmTexturePackChunk chunk;
    // Done means that no read is outstanding, which is also true before the first Load. Success
    // has to be asked of IsLoaded.
    EXPECT_TRUE(chunk.IsDone()) << "nothing read";
    EXPECT_FALSE(chunk.IsLoaded());
    ASSERT_TRUE(chunk.Load("images/one.texpack.w32.chunk"));
    // The pack and both buffers are there as soon as Load returns; the read fills them later, so
    // the dictionary is looked at only after the poll.
    ASSERT_NE(chunk.pack, nullptr);
    EXPECT_NE(chunk.header, nullptr);
    EXPECT_NE(chunk.data, nullptr);
    ASSERT_TRUE(pmTestPollUntil([&] { return chunk.IsDone(); }));
    EXPECT_TRUE(chunk.IsLoaded());
    EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find("one")), 32u);
    // A second read lets the first pack go.
    ASSERT_TRUE(chunk.Load("images/two.texpack.w32.chunk"));
    ASSERT_TRUE(pmTestPollUntil([&] { return chunk.IsDone(); }));
    EXPECT_TRUE(chunk.IsLoaded());
    // The first pack held the only reference to this record, so letting the pack go removes it
    // from the dictionary.
    EXPECT_EQ(pmTextureDictionary_Find("one"), nullptr);
    chunk.Release();
    EXPECT_EQ(chunk.pack, nullptr);
    EXPECT_EQ(chunk.header, nullptr);
    EXPECT_EQ(chunk.data, nullptr);
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
}

TEST_F(PmTexturePackChunk, AChunkTheTableLacksReadsNothingAndAFailedReadIsDoneButNotLoaded)
{
    m_files.AddPack("images/cut.texpack.w32.chunk", pmTestBuildPack({{"cut", pmTestImage(64, 64)}}));
    m_files.Mount();
    // Cut after mounting, so the table still lists the chunk: Load succeeds and the failure shows
    // only once the read is polled.
    pmTestChunkFiles::Cut("images/cut.texpack.w32.chunk", 10);
    twLogCapture log;
    pmTexturePackChunk missing;
    EXPECT_FALSE(missing.Load("images/none.texpack.w32.chunk"));
    EXPECT_EQ(missing.pack, nullptr);
    EXPECT_EQ(missing.header, nullptr);
    // A refused Load leaves nothing to wait for, so a caller polling IsDone does not hang.
    EXPECT_TRUE(missing.IsDone());
    pmTexturePackChunk cut;
    ASSERT_TRUE(cut.Load("images/cut.texpack.w32.chunk"));
    ASSERT_TRUE(pmTestPollUntil([&] { return cut.IsDone(); }));
    EXPECT_FALSE(cut.IsLoaded());
    EXPECT_EQ(pmTextureDictionary_Find("cut"), nullptr);
    // A failed pack still has to be released; the pending count returns to zero only then.
    cut.Release();
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
}
} // namespace
