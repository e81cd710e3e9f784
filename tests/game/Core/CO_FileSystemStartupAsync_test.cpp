// The game's start-up WAD: a compressed chunk of the demo data, loaded by the chunk loader and
// decompression jobs into a memory file, from which the WAD's files are served.

#include "Core/CO_FileSystemStartup.h"

#include "FI_AsyncTestSupport.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Wad.h"

#include <cstdlib>
#include <sys/stat.h>

TEST(FileSystemStartupAsync, TheStartupWadLoadsCompressedIntoMemoryInBothLayouts)
{
    const char* binary = std::getenv("TW_BINARY_DIR");
    const std::string root = std::string(binary != nullptr ? binary : ".") + "/data";
    struct stat st;
    if (stat((root + "/final/chunks.toc.w32").c_str(), &st) != 0)
        GTEST_SKIP() << "no demo data at " << root;

    // Loose chunk files (development), then big files (disc).
    for (bool disc : {false, true})
    {
        SCOPED_TRACE(disc);
        std::vector<std::string> arguments = {"tarnwing", "-dataroot", root};
        if (disc)
            arguments.push_back("-forceretail");
        twScopedEnvironment environment(arguments);
        twLogCapture log;
        ASSERT_TRUE(coFileSystem_Startup()) << log.Text();
        const fiTocEntry* entry = fiAsync_FindChunk("wads/startup.wad.w32.chunk");
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->m_firstPiece0, 0u) << "stored compressed";
        const fiMemoryFile* memory = fiMemoryFile_Get("wads/startup.wad.w32");
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->m_size, entry->m_size0);
        EXPECT_EQ(memory->m_openCount, 1) << "the open WAD";
        const std::string text = log.Text();
        EXPECT_NE(text.find("stored compressed"), std::string::npos) << text;
        EXPECT_NE(text.find("block(s) inflated by decompression jobs"), std::string::npos) << text;
        EXPECT_NE(text.find("start-up WAD open from memory"), std::string::npos) << text;

        // The files come from memory: no platform call at all.
        {
            fiCountingOps ops;
            EXPECT_TRUE(coFileSystem_ReadStartupFiles()) << log.Text();
            EXPECT_EQ(ops.m_opens.load() + ops.m_reads.load() + ops.m_seeks.load(), 0);
        }
        coFileSystem_Shutdown();
        EXPECT_FALSE(fiSystem_IsStarted());
        EXPECT_EQ(jobManager::GetInstance(), nullptr) << "the job manager started for the load is gone again";
    }
}
