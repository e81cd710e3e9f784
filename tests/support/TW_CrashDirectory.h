#pragma once
// A working directory for death tests whose child writes "Crash.dmp": the
// parent makes a fresh directory and publishes it in TW_CRASH_DIR; the child
// (started again from the original directory) finds it there and enters it.
// The parent removes it afterwards.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TW_TestSupport.h"

class twCrashDirectory
{
public:
    twCrashDirectory()
    {
        char previous[PATH_MAX];
        if (getcwd(previous, sizeof(previous)) != nullptr)
            m_previous = previous;
        if (const char* inherited = getenv("TW_CRASH_DIR"))
        {
            m_path = inherited;  // the death-test child
        }
        else
        {
            const char* base = getenv("TMPDIR");
            std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/tw_crash_XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
            {
                ADD_FAILURE() << "mkdtemp failed";
                return;
            }
            m_path = pattern;
            m_owner = true;
            setenv("TW_CRASH_DIR", m_path.c_str(), 1);
        }
        if (chdir(m_path.c_str()) != 0)
            ADD_FAILURE() << "chdir failed";
    }

    ~twCrashDirectory()
    {
        if (!m_owner)
            return;
        unsetenv("TW_CRASH_DIR");
        if (!m_previous.empty() && chdir(m_previous.c_str()) != 0)
            ADD_FAILURE() << "chdir back failed";
        nftw(m_path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }

    twCrashDirectory(const twCrashDirectory&) = delete;
    twCrashDirectory& operator=(const twCrashDirectory&) = delete;

    std::string File(const char* name) const { return m_path + "/" + name; }
    bool Exists(const char* name) const
    {
        struct stat info;
        return stat(File(name).c_str(), &info) == 0;
    }
    std::string Read(const char* name) const { return twReadFile(File(name)); }

private:
    static int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

    std::string m_path;
    std::string m_previous;
    bool m_owner = false;
};
