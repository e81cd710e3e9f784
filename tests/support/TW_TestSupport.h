#pragma once
// Helpers for the engine's tests.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

// The build folder: TW_BINARY_DIR, else the folder two levels above this test program.
inline std::string twBinaryDir()
{
    if (const char* binaryDir = getenv("TW_BINARY_DIR"))
        return binaryDir;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return ".";
    std::string path = self;
    for (int up = 0; up < 2; ++up)
        path = path.substr(0, path.find_last_of('/'));
    return path;
}

// How many times longer a guard time-out is in this build: the sanitizers run programs several
// times slower, more so on a loaded machine. Only limits that catch hangs are scaled.
constexpr int twTimeoutScale()
{
#if defined(TW_SANITIZE) || defined(TW_TSAN)
    return 5;
#else
    return 1;
#endif
}

// "timeout <seconds> " for a command line, the seconds scaled for this build.
inline std::string twTimeoutPrefix(int seconds)
{
    return "timeout " + std::to_string(seconds * twTimeoutScale()) + " ";
}

// How long twWaitUntil runs: a bound of turns and one of wall time (scaled for this build), with
// a sleep after each turn that did not end the wait (0: none).
struct twWaitLimits
{
    int64_t turns = 1000000;
    int seconds = 30;
    int sleepMs = 1;
};

// Waits for work done on another thread or process: checks done(), runs turn() (a frame, a pump)
// while it does not hold, and sleeps between turns, until done() holds or a bound runs out. A test
// whose checked values depend on the number of turns waits before the measured part starts.
inline bool twWaitUntil(const std::function<bool()>& done, const std::function<void()>& turn = nullptr,
                        const twWaitLimits& limits = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds * twTimeoutScale());
    for (int64_t turns = 0; !done(); ++turns)
    {
        if (turns >= limits.turns || std::chrono::steady_clock::now() > deadline)
            return done();
        if (turn)
            turn();
        if (limits.sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(limits.sleepMs));
    }
    return true;
}

// Whether a block allocated with the pool pushed lands in it (not in a sanitizer build, whose
// allocator takes every block): a test of what stays in a pool checks its figures only then.
inline bool twPoolKeepsItsBlocks(int32_t pool)
{
    mem_PushPool(pool);
    void* reference = mem_Allocate(16);
    mem_PopPool();
    const bool kept = mem_FindPoolOfAddress(reference) == pool;
    mem_Free(reference);
    return kept;
}

// The whole content of a file; empty when it cannot be read.
inline std::string twReadFile(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            text.append(chunk, got);
        std::fclose(file);
    }
    return text;
}

// How often a text holds another (occurrences that do not overlap).
inline int twCountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Replaces the process environment with one built from the given arguments
// (the program path first) and puts the previous one back afterwards.
class twScopedEnvironment
{
public:
    explicit twScopedEnvironment(std::vector<std::string> arguments, bool forceLogging = true)
        : m_arguments(std::move(arguments))
    {
        if (enEnvironment* previous = enEnvironment_GetInstance())
        {
            m_savedArgc = previous->GetArgumentCount();
            m_savedArgv = previous->GetArguments();
            m_savedForced = previous->IsLoggingForced();
            m_hadPrevious = true;
        }
        enEnvironment_Delete();
        for (std::string& argument : m_arguments)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
        if (enEnvironment* environment = enEnvironment_Create(int32_t(m_arguments.size()), m_argv.data()))
            environment->SetLoggingForced(forceLogging);
    }

    ~twScopedEnvironment()
    {
        enEnvironment_Delete();
        if (m_hadPrevious)
        {
            if (enEnvironment* environment = enEnvironment_Create(m_savedArgc, m_savedArgv))
                environment->SetLoggingForced(m_savedForced);
        }
    }

    twScopedEnvironment(const twScopedEnvironment&) = delete;
    twScopedEnvironment& operator=(const twScopedEnvironment&) = delete;

    enEnvironment* Get() const { return enEnvironment_GetInstance(); }
    int Argc() const { return int(m_arguments.size()); }
    char** Argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    bool m_hadPrevious = false;
    int32_t m_savedArgc = 0;
    char** m_savedArgv = nullptr;
    bool m_savedForced = false;
};

// Creates a fresh temporary directory, makes it the working directory and
// removes it with its contents afterwards.
class twScopedTempDir
{
public:
    twScopedTempDir()
    {
        char previous[PATH_MAX];
        if (getcwd(previous, sizeof(previous)) != nullptr)
            m_previous = previous;
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/tw_test_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
        {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        m_path = buffer.data();
        if (chdir(m_path.c_str()) != 0)
            ADD_FAILURE() << "chdir failed";
    }

    ~twScopedTempDir()
    {
        if (!m_previous.empty() && chdir(m_previous.c_str()) != 0)
            ADD_FAILURE() << "chdir back failed";
        if (m_path.empty())
            return;
        // TW_KEEP_TEST_DIRS=failed keeps a failed test's folder (the machines' logs) for a look
        // after; TW_KEEP_TEST_DIRS=all keeps every test's.
        const std::string keep = getenv("TW_KEEP_TEST_DIRS") != nullptr ? getenv("TW_KEEP_TEST_DIRS") : "";
        if (keep == "all" || (keep == "failed" && ::testing::Test::HasFailure()))
        {
            std::fprintf(stderr, "kept the test's folder %s\n", m_path.c_str());
            return;
        }
        nftw(m_path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }

    twScopedTempDir(const twScopedTempDir&) = delete;
    twScopedTempDir& operator=(const twScopedTempDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    static int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

    std::string m_path;
    std::string m_previous;
};

// Collects the lines handed to the log's output sink while it exists.
// Reports every occurrence of a repeated message while it lives: a test that counts the lines of
// one site does not depend on how often earlier tests of the process reached that site.
class twReportEveryRepeat
{
public:
    twReportEveryRepeat() : m_previous(crLog_SetRepeatFilter(crLog_GetInstance(), [](int32_t, int32_t) { return true; })) {}
    ~twReportEveryRepeat() { crLog_SetRepeatFilter(crLog_GetInstance(), m_previous); }
    twReportEveryRepeat(const twReportEveryRepeat&) = delete;
    twReportEveryRepeat& operator=(const twReportEveryRepeat&) = delete;

private:
    crLogRepeatFilter m_previous;
};

class twLogCapture
{
public:
    twLogCapture()
    {
        Lines().clear();
        m_previous = crLog_SetOutputSink(Sink);
    }
    ~twLogCapture() { crLog_SetOutputSink(m_previous); }

    twLogCapture(const twLogCapture&) = delete;
    twLogCapture& operator=(const twLogCapture&) = delete;

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string> lines;
        lines.swap(Lines());
        return lines;
    }

    // All captured text, concatenated.
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::string text;
        for (const std::string& line : Lines())
            text += line;
        return text;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void Sink(const char* line)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Kept in pool 0, so that a pool under test holds only what the code put into it.
        mem_PushPool(0);
        Lines().emplace_back(line);
        mem_PopPool();
    }

    crLogOutputSink m_previous = nullptr;
};
