#pragma once
// Listing of one directory on the platform.

#include <string>
#include <vector>

struct fiDirectoryEntry
{
    std::string name;
    bool isDirectory;
};

// The entries of a directory (without "." and ".."), sorted by name so that every run sees
// them in the same order. False when the directory cannot be read.
bool fiListDirectory(const char* path, std::vector<fiDirectoryEntry>* entries);
