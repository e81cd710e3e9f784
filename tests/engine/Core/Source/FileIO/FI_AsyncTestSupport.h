#pragma once
// Helpers of the chunk-loader tests: a running job manager, tables of contents written with the
// packer, bounded waits and a platform-operations wrapper that counts calls.

#include "FI_TestSupport.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_AsyncInternal.h"
#include "FileIO/FI_TableOfContents.h"
#include "Job/JOB_Manager.h"
#include "PK_Packer.h"
#include "SY_EventQueue.h"
#include "SY_Mutex.h"
#include "SY_Thread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The job manager with its scheduler and workers, for the decompression jobs.
class fiTestJobManager
{
public:
    explicit fiTestJobManager(int32_t workers = 2)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        jobManager::CreateInstance(settings)->Start();
    }
    ~fiTestJobManager() { jobManager::DestroyInstance(); }
    fiTestJobManager(const fiTestJobManager&) = delete;
    fiTestJobManager& operator=(const fiTestJobManager&) = delete;
};

// Waits (updating the file system) until the request is no longer pending, at most timeoutMs.
// Returns its last status: 0 means the wait timed out.
inline int32_t fiTest_WaitForRequest(uint32_t id, int timeoutMs = 20000, bool update = true)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (update)
            fiSystem_Update();
        const int32_t status = fiAsync_GetRequestStatus(id);
        if (status != 0 || std::chrono::steady_clock::now() > deadline)
            return status;
        syThread_Sleep(1);
    }
}

// Waits until condition() holds, updating the file system before each look; false after 20 s.
inline bool fiTest_WaitUntil(const std::function<bool()>& condition)
{
    return twWaitUntil(
        [&] {
            fiSystem_Update();
            return condition();
        },
        nullptr, {.seconds = 20});
}

// Writes "<base>.toc.w32" and its big files (disc layout).
inline void fiTest_WriteBigFileToc(const std::string& base, const std::vector<pkChunk>& chunks, uint32_t seed = 0x35,
                                   uint64_t bigFileLimit = 0)
{
    pkTocOptions options;
    options.m_seed = seed;
    options.m_bigFileLimit = bigFileLimit;
    options.m_bigFileName = base.substr(base.find_last_of('/') + 1);
    pkBytes toc;
    std::vector<pkBytes> bigFiles;
    std::string error;
    ASSERT_TRUE(pkBuildBigFileToc(chunks, options, toc, bigFiles, error)) << error;
    ASSERT_TRUE(tlWriteFile(base + ".toc.w32", toc, error)) << error;
    for (size_t k = 0; k < bigFiles.size(); ++k)
    {
        char name[512];
        ASSERT_TRUE(fiToc_MakeBigFileName(name, sizeof(name), base.c_str(), static_cast<int32_t>(k)));
        ASSERT_TRUE(tlWriteFile(name, bigFiles[k], error)) << error;
    }
}

// Writes "<base>.toc.w32" and the loose chunk files beside it (development layout).
inline void fiTest_WriteLooseToc(const std::string& base, const std::vector<pkChunk>& chunks, uint32_t seed = 0x35)
{
    pkTocOptions options;
    options.m_seed = seed;
    options.m_bigFileName = base.substr(base.find_last_of('/') + 1);
    pkBytes toc;
    std::vector<pkBytes> files;
    std::string error;
    ASSERT_TRUE(pkBuildLooseToc(chunks, options, toc, error, &files)) << error;
    ASSERT_TRUE(tlWriteFile(base + ".toc.w32", toc, error)) << error;
    for (size_t k = 0; k < chunks.size(); ++k)
        ASSERT_TRUE(tlWriteFile(pkLooseChunkDirectory(base) + "/" + chunks[k].m_name, files[k], error)) << error;
}

// Loads a table written under the working directory: "<name>" with its big files, or with loose
// chunk files when the loader reads those.
inline bool fiTest_Mount(const char* name)
{
    return fiAsync_LoadTableOfContents(name) && fiAsync_OpenBigFiles(name);
}

// Bytes that deflate to about a third: words from a small vocabulary with random numbers.
inline fiTestBytes fiTest_TextBytes(size_t count, uint32_t seed)
{
    static const char* const words[] = {"spitfire ", "hurricane ", "messerschmitt ", "squadron ", "altitude ",
                                        "heading ",  "flak ",      "bomber ",        "escort ",   "\n"};
    std::mt19937 random(seed);
    fiTestBytes bytes;
    bytes.reserve(count);
    while (bytes.size() < count)
    {
        const char* word = words[random() % 10];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
        if (random() % 4 == 0)
        {
            const std::string number = std::to_string(random() % 100000) + " ";
            bytes.insert(bytes.end(), number.begin(), number.end());
        }
    }
    bytes.resize(count);
    return bytes;
}

inline pkChunk fiTest_Chunk(const std::string& name, fiTestBytes main, fiTestBytes video = {}, bool compress = true)
{
    pkChunk chunk;
    chunk.m_name = name;
    chunk.m_main = std::move(main);
    chunk.m_video = std::move(video);
    chunk.m_compress = compress;
    return chunk;
}

// Replaces the platform operations with wrappers that count (and may cut) the calls; restores
// them when it goes.
class fiCountingOps
{
public:
    fiCountingOps()
    {
        s_self = this;
        fiPlatformOps* ops = fiSystem_GetPlatformOps();
        m_saved = *ops;
        ops->m_open = Open;
        ops->m_read = Read;
        ops->m_seek = Seek;
        ops->m_readAt = nullptr; // every read is a counted seek and read
    }
    ~fiCountingOps()
    {
        *fiSystem_GetPlatformOps() = m_saved;
        s_self = nullptr;
    }
    fiCountingOps(const fiCountingOps&) = delete;
    fiCountingOps& operator=(const fiCountingOps&) = delete;

    std::atomic<int32_t> m_opens{0};
    std::atomic<int32_t> m_reads{0};
    std::atomic<int32_t> m_seeks{0};
    // Lengths of the reads and relative seeks made on the loader thread, in order.
    std::vector<size_t> m_loaderReads;
    std::vector<int64_t> m_loaderRelativeSeeks;

private:
    static void* Open(const char* path, int32_t mode, int32_t kind)
    {
        ++s_self->m_opens;
        return s_self->m_saved.m_open(path, mode, kind);
    }
    static size_t Read(void* handle, void* buffer, size_t length)
    {
        ++s_self->m_reads;
        if (fiAsync_IsLoaderThread())
            s_self->m_loaderReads.push_back(length);
        return s_self->m_saved.m_read(handle, buffer, length);
    }
    static int32_t Seek(void* handle, int64_t offset, int32_t whence)
    {
        ++s_self->m_seeks;
        if (fiAsync_IsLoaderThread() && whence == 1)
            s_self->m_loaderRelativeSeeks.push_back(offset);
        return s_self->m_saved.m_seek(handle, offset, whence);
    }

    fiPlatformOps m_saved;
    static inline fiCountingOps* s_self = nullptr;
};

// Holds the loader's file lock, so that queued requests stay queued.
class fiHoldLoader
{
public:
    fiHoldLoader() { syMutex_Lock(g_fiAsync.m_fileLock); }
    ~fiHoldLoader() { Release(); }
    void Release()
    {
        if (m_held)
            syMutex_Unlock(g_fiAsync.m_fileLock);
        m_held = false;
    }
    fiHoldLoader(const fiHoldLoader&) = delete;
    fiHoldLoader& operator=(const fiHoldLoader&) = delete;

private:
    bool m_held = true;
};
