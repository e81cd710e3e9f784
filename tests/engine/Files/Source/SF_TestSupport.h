/*
 * Runs the file system with small limits for the lifetime of one object and gives tests absolute
 * paths in a temporary folder, with Write and Read to prepare and inspect the files there.
 */
#pragma once
// Helpers of the file-layer tests: a running file system in a temporary folder.

#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class sfTestFiles
{
public:
    sfTestFiles()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        options.m_maxOpenFiles = 64;
        options.m_maxMemoryFiles = 4;
        options.m_maxCachedFiles = 4;
        options.m_maxAsyncStreams = 4;
        options.m_maxAsyncRequests = 16;
        fiSystem_Startup(&options);
    }
    ~sfTestFiles() { fiSystem_Shutdown(); }
    sfTestFiles(const sfTestFiles&) = delete;
    sfTestFiles& operator=(const sfTestFiles&) = delete;

    // Absolute path of a file in the temporary folder.
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::FILE* file = std::fopen(Path(name).c_str(), "wb");
        // A failed ASSERT returns from Write alone; the calling test goes on.
        ASSERT_NE(file, nullptr);
        if (!bytes.empty())
        {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        std::fclose(file);
    }

    std::vector<uint8_t> Read(const std::string& name) const
    {
        const std::string text = twReadFile(Path(name));
        return std::vector<uint8_t>(text.begin(), text.end());
    }

private:
    // Built before the constructor's body and destroyed after the destructor's, so the folder
    // exists for as long as the file system runs.
    twScopedTempDir m_dir;
};
