#pragma once
// Texture packs for the pack, model-handle and streaming tests: the two parts built in memory,
// and a loose table of contents (under a fresh working folder) whose chunks the asynchronous
// file thread reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PK_Packer.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackBuild.h"
#include "PM_TextureTestSupport.h"
#include "SF_FilenameArchive.h"
#include "SY_Thread.h"
#include "TW_TestSupport.h"

// A pack of (name, image file) pairs; word 0 of each is the image width, word 1 its index + 100.
struct pmTestPack
{
    std::vector<uint8_t> header;
    std::vector<uint8_t> images;
};

inline std::vector<uint8_t> pmTestImage(uint32_t width, uint32_t height = 4)
{
    const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, width, height, 1);
    return std::vector<uint8_t>(dds.begin(), dds.end());
}

inline pmTestPack pmTestBuildPack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& textures)
{
    std::vector<pmTexturePackSource> sources;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        pmTexturePackSource source;
        source.name = textures[i].first;
        source.image = textures[i].second;
        uint32_t height = 0;
        pmTexturePack_ImageSize(source.image, &source.info[0], &height);
        source.info[1] = uint32_t(100 + i);
        sources.push_back(std::move(source));
    }
    pmTestPack pack;
    std::string error;
    EXPECT_TRUE(pmTexturePack_BuildParts(sources, &pack.header, &pack.images, &error)) << error;
    return pack;
}

// The file system reading chunks of a loose table of contents in a temporary working folder,
// and the texture-pack tables.
class pmTestChunkFiles
{
public:
    explicit pmTestChunkFiles(int32_t maxPacks = 256, int32_t maxEntries = 2048)
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        // WADs read as cached chunks (registered as memory files when they arrive).
        options.m_maxCachedFiles = 8;
        options.m_maxMemoryFiles += 16;
        fiSystem_Startup(&options);
        fiSetRootPath(m_dir.Path().c_str());
        sfFileManager_InitFilenameArchive(32, 8);
        pmTexturePack_Startup(maxPacks, maxEntries);
    }
    ~pmTestChunkFiles()
    {
        pmTexturePack_Shutdown();
        sfFileManager_FreeFilenameArchive();
        fiSystem_Shutdown();
    }
    pmTestChunkFiles(const pmTestChunkFiles&) = delete;
    pmTestChunkFiles& operator=(const pmTestChunkFiles&) = delete;

    void Add(const std::string& name, std::vector<uint8_t> main, std::vector<uint8_t> video = {})
    {
        pkChunk chunk;
        chunk.m_name = name;
        chunk.m_main = std::move(main);
        chunk.m_video = std::move(video);
        chunk.m_compress = false;
        m_chunks.push_back(std::move(chunk));
    }
    void AddPack(const std::string& name, const pmTestPack& pack) { Add(name, pack.header, pack.images); }

    // Writes the table and its chunk files and mounts it.
    void Mount()
    {
        pkTocOptions options;
        options.m_seed = 0x35;
        options.m_bigFileName = "chunks";
        pkBytes toc;
        std::vector<pkBytes> files;
        std::string error;
        ASSERT_TRUE(pkBuildLooseToc(m_chunks, options, toc, error, &files)) << error;
        ASSERT_TRUE(tlWriteFile("chunks/chunks.toc.w32", toc, error)) << error;
        for (size_t k = 0; k < m_chunks.size(); ++k)
            ASSERT_TRUE(tlWriteFile("chunks/" + m_chunks[k].m_name, files[k], error)) << error;
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"));
    }

    // Replaces a chunk file under the mounted table (a later read of it fails when shorter).
    static void Cut(const std::string& name, size_t keep)
    {
        const std::string bytes = twReadFile("chunks/" + name);
        std::FILE* file = std::fopen(("chunks/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, std::min(keep, bytes.size()), file);
        std::fclose(file);
    }

    const std::string& Path() const { return m_dir.Path(); }

private:
    twScopedTempDir m_dir;
    std::vector<pkChunk> m_chunks;
};

// Buffers of a chunk's two sizes, as the game allocates them; freed when the object goes.
class pmTestPackBuffers
{
public:
    explicit pmTestPackBuffers(const char* chunk)
    {
        const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(chunk);
        header = mem_Allocate(sizes.first > 0 ? sizes.first : 1);
        data = memVram_AllocateAligned(sizes.second > 0 ? sizes.second : 1, 1);
    }
    ~pmTestPackBuffers()
    {
        mem_Free(header);
        memVram_Free(data);
    }
    pmTestPackBuffers(const pmTestPackBuffers&) = delete;
    pmTestPackBuffers& operator=(const pmTestPackBuffers&) = delete;

    void* header = nullptr;
    void* data = nullptr;
};

// Waits (updating the file system, not the packs) until a request is no longer pending; its status.
inline int32_t fiTest_WaitForRequestOf(uint32_t request)
{
    int32_t status = 0;
    twWaitUntil([&] { return (status = fiAsync_GetRequestStatus(request)) != 0; }, fiSystem_Update, {.seconds = 20});
    return status;
}

// Polls (with the file system) until the condition holds, at most 20 s.
template <typename Condition>
bool pmTestPollUntil(Condition condition)
{
    return twWaitUntil(
        condition,
        [] {
            fiSystem_Update();
            pmTexturePack_UpdateAll();
        },
        {.seconds = 20});
}
