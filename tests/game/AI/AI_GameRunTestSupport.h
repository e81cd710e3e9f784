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
