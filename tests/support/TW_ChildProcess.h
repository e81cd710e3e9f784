#pragma once
// Tests that run part of themselves in a process of its own (a writer killed mid-save, a second
// run of the game) and look at what it left in a folder.

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

// The entries of a folder, "." and ".." and other dot files left out; 0 when it cannot be read.
inline int twCountEntries(const std::string& path)
{
    int entries = 0;
    if (DIR* folder = opendir(path.c_str()))
    {
        while (const dirent* entry = readdir(folder))
            entries += entry->d_name[0] != '.';
        closedir(folder);
    }
    return entries;
}

// Whether an environment entry is one of GoogleTest's shard variables: a child test process runs
// its tests alone, not the shard a sanitizer run gave its parent.
inline bool twIsShardVariable(const char* entry)
{
    return std::strncmp(entry, "GTEST_SHARD", 11) == 0 || std::strncmp(entry, "GTEST_TOTAL_SHARDS=", 19) == 0;
}

// Starts this test program again with only the tests the filter names, its standard output to
// /dev/null, with the variables ("NAME=value") set over the test's own environment. The child runs
// alone: no sharding of its tests (a sanitizer run shards the programs). Its pid, -1 on failure.
inline pid_t twStartSelf(const std::string& filter, const std::vector<std::string>& variables)
{
    std::vector<std::string> owned = variables;
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        bool replaced = twIsShardVariable(*entry);
        for (const std::string& v : owned)
            replaced = replaced || std::strncmp(*entry, v.c_str(), v.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(*entry);
    }
    for (std::string& v : owned)
        environment.push_back(v.data());
    environment.push_back(nullptr);
    std::string filterArgument = "--gtest_filter=" + filter;
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, filterArgument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}
