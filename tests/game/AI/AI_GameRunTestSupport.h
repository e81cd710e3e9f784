#pragma once
// Runs of the built game from a test: a command line with its output in a file, and the final
// "State hash:" line of a run's log.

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
