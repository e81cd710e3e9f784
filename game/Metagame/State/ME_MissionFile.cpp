#include "Metagame/State/ME_MissionFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_TableOfContents.h"

namespace
{
struct MissionFile
{
    std::string path;
    bool cached = false; // a chunk of the table of contents; else read from a loose file
    bool failed = false;
    bool missing = false; // no chunk and no file of that name
    void* data = nullptr;
};

std::vector<MissionFile>& Files()
{
    static std::vector<MissionFile> files;
    return files;
}

MissionFile* Find(const char* path)
{
    for (MissionFile& file : Files())
        if (file.path == path)
            return &file;
    return nullptr;
}

// A loose file read whole and registered as a memory file, as a cached file would be.
void ReadLoose(MissionFile& file)
{
    char platformPath[fiMaxPath];
    std::FILE* stream = fiMakePlatformPath(file.path.c_str(), platformPath) ? std::fopen(platformPath, "rb") : nullptr;
    if (stream == nullptr)
    {
        file.missing = errno == ENOENT || errno == ENOTDIR;
        file.failed = true;
        return;
    }
    std::vector<char> bytes;
    char buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), stream)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    const bool error = std::ferror(stream) != 0;
    std::fclose(stream);
    if (error || bytes.empty() || bytes.size() > UINT32_MAX)
    {
        file.failed = true;
        return;
    }
    file.data = ::operator new[](bytes.size(), std::align_val_t(16));
    std::memcpy(file.data, bytes.data(), bytes.size());
    fiMemoryFile_Register(file.path.c_str(), file.data, uint32_t(bytes.size()));
}
} // namespace

void meMissionFile_Request(const char* path)
{
    if (Find(path) != nullptr)
        return;
    MissionFile file;
    file.path = path;
    const std::string chunk = file.path + ".chunk";
    // A file the table does not list is read loose, without the lookup's miss warning.
    const fiTocEntry* entry = fiAsync_LookUpChunk(chunk.c_str());
    file.cached = entry != nullptr && (entry->m_size0 != 0 || entry->m_size1 != 0);
    if (file.cached)
        fiCachedFile_Request(path, 0);
    else
        ReadLoose(file);
    Files().push_back(std::move(file));
}

int32_t meMissionFile_GetStatus(const char* path)
{
    const MissionFile* file = Find(path);
    if (file == nullptr)
        return -1;
    if (file->cached)
    {
        const int32_t status = fiCachedFile_GetStatus(path);
        return status < 0 ? -1 : status;
    }
    return file->failed ? -1 : 1;
}

bool meMissionFile_IsMissing(const char* path)
{
    const MissionFile* file = Find(path);
    return file != nullptr && file->missing;
}

void meMissionFile_Release(const char* path)
{
    std::vector<MissionFile>& files = Files();
    for (size_t i = 0; i < files.size(); ++i)
    {
        MissionFile& file = files[i];
        if (file.path != path)
            continue;
        if (file.cached)
            fiCachedFile_Release(path);
        else if (file.data != nullptr)
        {
            fiMemoryFile_Unregister(path);
            ::operator delete[](file.data, std::align_val_t(16));
        }
        files.erase(files.begin() + std::ptrdiff_t(i));
        // The list's storage comes from a pool of the load: the last release gives it back.
        if (files.empty())
            std::vector<MissionFile>().swap(files);
        return;
    }
}

