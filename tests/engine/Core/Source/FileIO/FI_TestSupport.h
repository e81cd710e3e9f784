/*
 * Lets a test start the file system with small fixed limits, make repeatable input and compare
 * files on disc with what the engine reads. A fiTestSystem object holds the running file system
 * for its scope, so handles must be closed before it goes. The write and read helpers use plain
 * stdio rather than the engine, which gives the tests an independent view of the disc.
 */
#pragma once
// Helpers of the file-system tests.

#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

typedef std::vector<uint8_t> fiTestBytes;

// Starts the file system for one test and shuts it down afterwards.
class fiTestSystem
{
public:
    explicit fiTestSystem(int32_t chunkSource = fiChunkSource_None, int32_t maxOpenFiles = 64,
                          int32_t tocSizeBytes = 0x200000, uint32_t flags = 0)
    {
        Start(chunkSource, maxOpenFiles, tocSizeBytes, flags);
    }
    ~fiTestSystem() { fiSystem_Shutdown(); }

    // Shuts the file system down and starts it again with other options.
    void Restart(int32_t chunkSource = fiChunkSource_None, int32_t maxOpenFiles = 64, int32_t tocSizeBytes = 0x200000,
                 uint32_t flags = 0)
    {
        fiSystem_Shutdown();
        Start(chunkSource, maxOpenFiles, tocSizeBytes, flags);
    }

    // A copy would call fiSystem_Shutdown a second time when it was destroyed.
    fiTestSystem(const fiTestSystem&) = delete;
    fiTestSystem& operator=(const fiTestSystem&) = delete;

private:
    static void Start(int32_t chunkSource, int32_t maxOpenFiles, int32_t tocSizeBytes, uint32_t flags)
    {
        fiStartupOptions options;
        // Defaults go in first, because filling them in later would overwrite the choices below.
        fiStartupOptions_SetDefaults(&options);
        options.m_flags = flags;
        options.m_chunkSource = chunkSource;
        options.m_maxOpenFiles = maxOpenFiles;
        options.m_maxMemoryFiles = 8;
        options.m_maxCachedFiles = 4;
        options.m_maxAsyncStreams = 8;
        options.m_maxAsyncRequests = 127;
        options.m_tocSizeBytes = tocSizeBytes;
        fiSystem_Startup(&options);
    }
};

inline fiTestBytes fiTest_RandomBytes(size_t count, uint32_t seed)
{
    // The standard fixes the output of mt19937, so one seed gives the same bytes on each platform.
    std::mt19937 random(seed);
    fiTestBytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

inline void fiTest_WriteFile(const std::string& path, const fiTestBytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT leaves only this function, so the calling test carries on after a failure here.
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty())
    {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

inline fiTestBytes fiTest_ReadFile(const std::string& path)
{
    fiTestBytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A missing file and an empty one both give an empty result.
    if (file == nullptr)
        return bytes;
    // An int keeps the byte 0xFF apart from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// Reads the whole of an open handle in pieces of random sizes (1 .. maxPiece bytes).
inline fiTestBytes fiTest_ReadInRandomPieces(fiHandle* handle, std::mt19937& random, size_t maxPiece)
{
    fiTestBytes all;
    std::uniform_int_distribution<size_t> pieceSize(1, maxPiece);
    for (;;)
    {
        size_t want = pieceSize(random);
        fiTestBytes piece(want);
        size_t got = fiRead(handle, piece.data(), want);
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        // A short read marks the end; if the last piece fits exactly, one more read returns 0.
        if (got < want)
            break;
    }
    return all;
}
