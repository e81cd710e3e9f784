#pragma once
// Runs of the built game from a test: a command line with its output in a file, and the final
// "State hash:" line of a run's log.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "TW_TestSupport.h"

struct twGameRun
{
    int status = -1;
    std::string log;
};

// Runs a command line with its output in the file; the exit status, -1 when it did not exit.
inline twGameRun twRunCommand(const std::string& command, const std::string& logName)
{
    twGameRun run;
    const int result = std::system((command + " > " + logName + " 2>&1").c_str());
    run.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.log = twReadFile(logName);
    return run;
}

// The built game on a device ("null", "headless") with its options and the build's data, under
// the time limit, its output in the file.
inline twGameRun twRunGame(const std::string& device, int seconds, const std::string& options,
                           const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(seconds) + build + "/tarnwing " + options +
                            " -dataroot " + build + "/data",
                        logName);
}

// The last "State hash: " line's value, empty without one.
inline std::string twStateHash(const std::string& log)
{
    const std::string key = "State hash: ";
    const size_t at = log.rfind(key);
    if (at == std::string::npos)
        return "";
    return log.substr(at + key.size(), 16);
}

// True where a GL context is required (scripts/test.sh sets TW_REQUIRE_GL=1): a headless run
// without one then fails instead of skipping.
inline bool twGLRequired()
{
    const char* value = std::getenv("TW_REQUIRE_GL");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// Whether a run on the headless device found no GL context (its log says so).
inline bool twHeadlessRunHadNoGL(const std::string& log)
{
    return log.find("no surfaceless EGL display") != std::string::npos ||
           log.find("no OpenGL 4.5 core context") != std::string::npos;
}

// Ends a test whose headless run found no GL context: a failure where GL is required (with
// `detail`, e.g. the run's log tail), else a skip.
#define TW_SKIP_WITHOUT_HEADLESS_GL(log, detail)                                                  \
    do                                                                                           \
    {                                                                                            \
        if (twHeadlessRunHadNoGL(log))                                                           \
        {                                                                                        \
            if (twGLRequired())                                                                  \
                FAIL() << "no headless GL context, and TW_REQUIRE_GL is set\n" << (detail);      \
            GTEST_SKIP() << "no headless GL context on this machine";                            \
        }                                                                                        \
    } while (false)

// The status a run under "timeout" (twTimeoutPrefix) ends with when its time ran out.
constexpr int kTwTimedOutStatus = 124;

// Whether a run of the game ended the way it was asked to, to be checked before its output is
// compared: its exit status, and with a frame limit that it stopped by that limit (not earlier by
// a quit or a failed load). A run stopped by its time-out says so, rather than leaving a later
// comparison to fail on a missing "State hash" or a short sound file.
// What a crashed run left to tell why: its first fatal or unhandled-exception line and the head of
// the crash report its log names ("Dumped Core! (<file>)", read from the current folder): the
// signal, the registers and the backtrace. "" when the log names neither.
inline std::string twCrashExcerpt(const std::string& log)
{
    std::string excerpt;
    for (const char* mark : {"FATAL", "Unhandled exception"})
    {
        const size_t at = log.find(mark);
        if (at == std::string::npos)
            continue;
        const size_t begin = log.rfind('\n', at);
        const size_t from = begin == std::string::npos ? 0 : begin + 1;
        excerpt += log.substr(from, log.find('\n', at) - from) + "\n";
        break;
    }
    const std::string dumped = "Dumped Core! (";
    const size_t at = log.find(dumped);
    if (at != std::string::npos)
    {
        const size_t end = log.find(')', at);
        const std::string file = log.substr(at + dumped.size(), end - at - dumped.size());
        std::string report = twReadFile(file);
        report = report.substr(0, report.find("Memory map:"));
        excerpt += "crash report " + file + ":\n" + report.substr(0, 6000);
    }
    return excerpt;
}

inline ::testing::AssertionResult twRunEndedAsAsked(int status, const std::string& log, int expectedStatus,
                                                    uint32_t frameLimit = 0)
{
    const std::string tail = twCrashExcerpt(log) + "last lines of the log:\n" +
                             log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    if (status == kTwTimedOutStatus && expectedStatus != kTwTimedOutStatus)
        return ::testing::AssertionFailure() << "the run did not end within its time limit (timed out)\n" << tail;
    if (status != expectedStatus)
        return ::testing::AssertionFailure() << "the run exited with " << status << ", not " << expectedStatus << "\n"
                                             << tail;
    if (frameLimit != 0)
    {
        const std::string stop = "coGame::Run - stopped after " + std::to_string(frameLimit) + " frame(s) by the frame limit";
        if (log.find(stop) == std::string::npos)
        {
            const size_t at = log.find("coGame::Run - stopped after ");
            const std::string stopped =
                at == std::string::npos ? std::string("no frame loop end") : log.substr(at, log.find('\n', at) - at);
            return ::testing::AssertionFailure() << "the run did not reach its " << frameLimit << " frames (" << stopped
                                                 << ")\n"
                                                 << tail;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult twRunEndedAsAsked(const twGameRun& run, int expectedStatus, uint32_t frameLimit = 0)
{
    return twRunEndedAsAsked(run.status, run.log, expectedStatus, frameLimit);
}

// The first line of a run's output that tells of memory left in a pool at shutdown (a pool
// check, a pool destroyed non-empty, a leaked block); "" when there is none.
inline std::string twLeftInAPool(const std::string& output)
{
    for (const char* mark : {"is not empty", "non-empty pool", "Memory leak of size"})
    {
        const size_t at = output.find(mark);
        if (at == std::string::npos)
            continue;
        const size_t start = output.rfind('\n', at);
        const size_t begin = start == std::string::npos ? 0 : start + 1;
        return output.substr(begin, output.find('\n', at) - begin);
    }
    return "";
}

// The lines of a run's log that say something went wrong or is missing from the data: every
// ERROR line and every warning of a file, chunk, font, texture, string, record or sequence not
// found; "" when there are none.
inline std::string twMissingOrErrorLines(const std::string& log)
{
    static const char* const kMissing[] = {
        "Couldn't find", "Could not find", "Failed to find", "not found", "was not localised", "Unable to find",
        "No sound information", "Failed to resolve", "unable to load", "Can't open", "Couldn't create",
    };
    std::string lines;
    size_t begin = 0;
    while (begin < log.size())
    {
        size_t end = log.find('\n', begin);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(begin, end - begin);
        bool bad = line.find("\t: ERROR") != std::string::npos;
        if (!bad && line.find("\t: WARN") != std::string::npos)
            for (const char* mark : kMissing)
                bad = bad || line.find(mark) != std::string::npos;
        if (bad)
            lines += line + "\n";
        begin = end + 1;
    }
    return lines;
}
