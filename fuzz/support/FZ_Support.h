#pragma once
// What the fuzz targets share: a work folder in memory (tmpfs when there is one, so that writing
// each input costs no disc I/O), writing an input to a file in it, and the engine's services
// started once for every input.

#include "FileIO/FI_FileSystem.h"
#include "Job/JOB_Manager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Makes a fresh folder named after the target; its files and the folder go at exit.
inline std::string fzMakeWorkDirectory(const char* target, std::vector<std::string> files)
{
    static std::string s_directory;
    static std::vector<std::string> s_files;
    struct stat st;
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/tw_" + target + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    s_directory = pattern + "/";
    s_files = std::move(files);
    std::atexit([] {
        for (const std::string& name : s_files)
            std::remove((s_directory + name).c_str());
        rmdir(s_directory.c_str());
    });
    return s_directory;
}

inline void fzWriteFile(const std::string& path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// Starts the file system reading big files from root (room for a table of tocBytes, with
// requests request slots) and, with jobs, a job manager of two workers for decompression.
inline void fzStartEngine(const std::string& root, int32_t tocBytes, int32_t requests, bool jobs)
{
    if (jobs)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = 2;
        jobManager::CreateInstance(settings)->Start();
    }
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_BigFiles;
    options.m_maxAsyncRequests = requests;
    options.m_maxMemoryFiles = 4;
    options.m_tocSizeBytes = tocBytes;
    fiSystem_Startup(&options);
    fiSetRootPath(root.c_str());
}
