/*
 * Lists one directory into a caller's vector, without "." and "..", sorted by name because readdir
 * returns entries in no fixed order.
 */
#include "FileIO/FI_DirectoryList.h"

#include "FileIO/FI_FileSystem.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

bool fiListDirectory(const char* path, std::vector<fiDirectoryEntry>* entries)
{
    // Cleared before any check, so a failed call leaves an empty list.
    entries->clear();
    char platform[fiMaxPath];
    if (path == nullptr || !fiMakePlatformPath(path, platform))
        return false;
    DIR* directory = opendir(platform[0] != '\0' ? platform : ".");
    if (directory == nullptr)
        return false;
    while (const dirent* entry = readdir(directory))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Some file systems report no type, and a link reports itself; stat follows the link, so a
        // link to a directory counts as one.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
        {
            struct stat info;
            std::string full = std::string(platform) + "/" + entry->d_name;
            isDirectory = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries->push_back({entry->d_name, isDirectory});
    }
    closedir(directory);
    std::sort(entries->begin(), entries->end(),
              [](const fiDirectoryEntry& a, const fiDirectoryEntry& b) { return a.name < b.name; });
    return true;
}
