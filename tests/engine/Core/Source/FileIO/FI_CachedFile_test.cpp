// Cached files: chunks loaded by the chunk loader and registered as memory files; a cached WAD
// serves its files from memory.

#include "FI_AsyncTestSupport.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Wad.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CachedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A level WAD (compressed chunk) and a texture with a video part (uncompressed chunk).
        for (int i = 0; i < 12; ++i)
        {
            pkFile file;
            file.m_name = "level/file" + std::to_string(i) + (i % 2 ? ".txt" : ".bin");
            file.m_data = i % 2 ? fiTest_TextBytes(1000 + 9000 * i, i) : fiTest_RandomBytes(500 + 7000 * i, i);
            m_files.push_back(file);
        }
        std::string error;
        ASSERT_TRUE(pkBuildWad(m_files, m_wad, error)) << error;
        m_texture = fiTest_RandomBytes(3000, 40);
        m_textureVideo = fiTest_RandomBytes(7000, 41);
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks",
                               {fiTest_Chunk("wads/level.wad.w32.chunk", m_wad),
                                fiTest_Chunk("textures/sky.tex.chunk", m_texture, m_textureVideo, false),
                                fiTest_Chunk("frontend/empty.qla.w32.chunk", {}, {}, false)});
        ASSERT_TRUE(fiTest_Mount("chunks"));
    }

    int32_t WaitForCache(const char* path)
    {
        int32_t status = 0;
        EXPECT_TRUE(fiTest_WaitUntil([&] { return (status = fiCachedFile_GetStatus(path)) != 0; }));
        return status;
    }

    twScopedTempDir m_dir;
    fiTestJobManager m_jobs;
    fiTestSystem m_system{fiChunkSource_BigFiles};
    std::vector<pkFile> m_files;
    pkBytes m_wad;
    fiTestBytes m_texture;
    fiTestBytes m_textureVideo;
};
}

TEST_F(CachedFileTest, ACachedWadServesItsFilesWithoutPlatformReads)
{
    const uint32_t id = fiCachedFile_Request("wads/level.wad.w32", 1);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(fiCachedFile_IsKnown("wads/level.wad.w32"));
    ASSERT_EQ(WaitForCache("wads/level.wad.w32"), 1);
    EXPECT_EQ(fiCachedFile_GetPendingCount(), 0);
    ASSERT_EQ(fiMemoryFile_Find("wads/level.wad.w32"), 0);
    EXPECT_EQ(fiMemoryFile_Find("wads/level.wad.w32VRAM"), -1) << "no video part, no second memory file";
    EXPECT_GT(fiAsync_GetDecompressedBlockCount(), 2u);

    // From here on nothing may reach the platform: the WAD and every file in it are in memory.
    fiCountingOps ops;
    ASSERT_GT(fiOpenWad("wads/level", false), 0u);
    for (const pkFile& file : m_files)
    {
        fiHandle* handle = fiOpen(file.m_name.c_str(), fiOpen_Existing, fiKind_Read);
        ASSERT_NE(handle, nullptr) << file.m_name;
        std::mt19937 random(7);
        EXPECT_TRUE(fiTest_ReadInRandomPieces(handle, random, 5000) == file.m_data) << file.m_name;
        fiClose(handle);
    }
    EXPECT_EQ(ops.m_opens.load(), 0);
    EXPECT_EQ(ops.m_reads.load(), 0);
    EXPECT_EQ(ops.m_seeks.load(), 0);
    fiCloseWad();

    fiCachedFile_Release("wads/level.wad.w32");
    EXPECT_EQ(fiMemoryFile_Find("wads/level.wad.w32"), -1);
    EXPECT_FALSE(fiCachedFile_IsKnown("wads/level.wad.w32"));
    fiCachedFile_Release("wads/level.wad.w32");   // not cached: nothing happens
    fiCachedFile_Release("never/cached");
}

TEST_F(CachedFileTest, AVideoPartBecomesASecondMemoryFile)
{
    fiCachedFile_Request("textures/sky.tex", 0);
    EXPECT_EQ(fiCachedFile_GetStatus("textures/sky.tex"), 0) << "registered only by the update";
    ASSERT_EQ(WaitForCache("textures/sky.tex"), 1);
    const fiMemoryFile* main = fiMemoryFile_Get("textures/sky.tex");
    const fiMemoryFile* video = fiMemoryFile_Get("textures/sky.texVRAM");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(fiTestBytes(main->m_data, main->m_data + main->m_size) == m_texture);
    EXPECT_TRUE(fiTestBytes(video->m_data, video->m_data + video->m_size) == m_textureVideo);
    fiCachedFile_Release("textures/sky.tex");
    EXPECT_EQ(fiMemoryFile_Get("textures/sky.tex"), nullptr);
    EXPECT_EQ(fiMemoryFile_Get("textures/sky.texVRAM"), nullptr);
}

TEST_F(CachedFileTest, LimitsAndUnknownNamesAreFatal)
{
    EXPECT_DEATH(fiCachedFile_Request("wads/none.wad.w32", 1), "Trying to cache a non-existent file - wads/none.wad.w32");
    EXPECT_DEATH(
        {
            fiHoldLoader hold;
            for (int i = 0; i < 5; ++i)
                fiCachedFile_Request("textures/sky.tex", 0);
        },
        "Max cache file load requests reached");
    EXPECT_DEATH(fiCachedFile_GetStatus("textures/other.tex"),
                 "textures/other.tex is not cached, and hasn't been requested to be cached");

    // Once the game has shut itself down the question just answers 1.
    twScopedEnvironment environment({"tarnwing"});
    environment.Get()->SetShuttingDown();
    EXPECT_EQ(fiCachedFile_GetStatus("textures/other.tex"), 1);
}

// A chunk the table lists with both parts empty (damaged data): the request is no fatal error but
// a failed load of that name only; the loader's I/O error stays down and other files still cache.
TEST_F(CachedFileTest, AListedChunkOfLengthZeroFailsItsLoadByName)
{
    twLogCapture log;
    EXPECT_EQ(fiCachedFile_Request("frontend/empty.qla.w32", 1), 0u);
    EXPECT_NE(log.Text().find("frontend/empty.qla.w32: its chunk is empty"), std::string::npos) << log.Text();
    EXPECT_TRUE(fiCachedFile_IsKnown("frontend/empty.qla.w32"));
    fiCachedFile_Update();
    EXPECT_EQ(fiCachedFile_GetStatus("frontend/empty.qla.w32"), -1);
    EXPECT_FALSE(fiAsync_IsIOError());
    EXPECT_EQ(fiMemoryFile_Find("frontend/empty.qla.w32"), -1);

    fiCachedFile_Request("wads/level.wad.w32", 1);
    EXPECT_EQ(WaitForCache("wads/level.wad.w32"), 1);
    EXPECT_EQ(fiCachedFile_GetStatus("frontend/empty.qla.w32"), -1);
    fiCachedFile_Release("wads/level.wad.w32");

    // Released at once (nothing was queued); asked for again it fails the same way.
    fiCachedFile_Release("frontend/empty.qla.w32");
    EXPECT_EQ(fiCachedFile_GetPendingCount(), 0);
    EXPECT_FALSE(fiCachedFile_IsKnown("frontend/empty.qla.w32"));
    EXPECT_EQ(fiCachedFile_Request("frontend/empty.qla.w32", 0), 0u);
    EXPECT_EQ(fiCachedFile_GetStatus("frontend/empty.qla.w32"), -1);
    fiCachedFile_Release("frontend/empty.qla.w32");
    EXPECT_EQ(log.Text().find("FATAL"), std::string::npos) << log.Text();
}

TEST_F(CachedFileTest, AFailedLoadReportsMinusOneAndCanBeReleased)
{
    ASSERT_EQ(truncate((m_dir.Path() + "/chunks.big.w32").c_str(), 200), 0);
    twLogCapture log;
    fiCachedFile_Request("wads/level.wad.w32", 1);
    EXPECT_EQ(WaitForCache("wads/level.wad.w32"), -1);
    EXPECT_EQ(fiCachedFile_GetPendingCount(), 1) << "a failed load stays pending";
    EXPECT_TRUE(fiCachedFile_IsKnown("wads/level.wad.w32"));
    EXPECT_EQ(fiMemoryFile_Find("wads/level.wad.w32"), -1);
    // Releasing it frees its record and buffers once the loader has let go of them.
    ASSERT_TRUE(fiTest_WaitUntil([] {
        fiCachedFile_Release("wads/level.wad.w32");
        return fiCachedFile_GetPendingCount() == 0;
    }));
    EXPECT_FALSE(fiCachedFile_IsKnown("wads/level.wad.w32"));
}

// A loose chunk file that goes away after its table is mounted: the cached load reports -1 (the
// loader's I/O error) instead of staying pending, can be released, and after a reset the other
// files cache again.
TEST_F(CachedFileTest, ALooseChunkFileGoneAfterMountingFailsItsLoad)
{
    const std::string wadChunk = m_dir.Path() + "/chunks/wads/level.wad.w32.chunk";
    struct Case
    {
        const char* m_name;
        bool m_directory;   // a directory left in the file's place
    };
    const Case cases[] = {{"deleted", false}, {"a directory in its place", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_system.Restart(fiChunkSource_LooseFiles);
        rmdir(wadChunk.c_str());
        fiTest_WriteLooseToc(m_dir.Path() + "/chunks/chunks",
                             {fiTest_Chunk("wads/level.wad.w32.chunk", m_wad),
                              fiTest_Chunk("textures/sky.tex.chunk", m_texture, m_textureVideo, false)});
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("final/chunks"));
        ASSERT_EQ(unlink(wadChunk.c_str()), 0);
        if (c.m_directory)
        {
            ASSERT_EQ(mkdir(wadChunk.c_str(), 0755), 0);
        }

        twLogCapture log;
        ASSERT_NE(fiCachedFile_Request("wads/level.wad.w32", 1), 0u);
        EXPECT_EQ(WaitForCache("wads/level.wad.w32"), -1) << log.Text();
        EXPECT_TRUE(fiAsync_IsIOError());
        EXPECT_NE(log.Text().find("Chunk not found ("), std::string::npos) << log.Text();
        EXPECT_EQ(fiMemoryFile_Find("wads/level.wad.w32"), -1);
        ASSERT_TRUE(fiTest_WaitUntil([] {
            fiCachedFile_Release("wads/level.wad.w32");
            return fiCachedFile_GetPendingCount() == 0;
        }));

        fiAsync_Reset();
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("final/chunks"));
        fiCachedFile_Request("textures/sky.tex", 0);
        ASSERT_EQ(WaitForCache("textures/sky.tex"), 1) << log.Text();
        const fiMemoryFile* main = fiMemoryFile_Get("textures/sky.tex");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(fiTestBytes(main->m_data, main->m_data + main->m_size) == m_texture);
        fiCachedFile_Release("textures/sky.tex");
    }
}
