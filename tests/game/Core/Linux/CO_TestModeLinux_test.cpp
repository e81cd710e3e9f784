// Runs the built game in test mode and reads the report it leaves.
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TW_TestSupport.h"

extern char** environ;

namespace
{
// Runs a program in the working folder, its output thrown away; answers the exit status and
// (through pid) its process id.
int RunQuietly(const std::string& program, std::vector<std::string> arguments, pid_t* pid = nullptr)
{
    // The argv entries point into program and arguments, so both must stay alive and unresized
    // until posix_spawn returns. Arguments come by value because argv wants writable char
    // pointers.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the list by this null entry.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error is kept in stderr.txt of the current folder, and O_TRUNC drops what an
    // earlier run left there.
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so anything but 0 means no child to wait for,
    // and pid stays untouched.
    if (spawned != 0)
        return -1;
    if (pid)
        *pid = child;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    // Exit statuses are 0 to 255, so -1 can stand for a child ended by a signal without matching a
    // real status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Check(const std::string& report)
{
    // Without TW_SOURCE_DIR the answer is -1, which matches neither the 0 nor the 1 the tests
    // expect.
    const char* source = getenv("TW_SOURCE_DIR");
    return source ? RunQuietly(std::string(source) + "/scripts/check_test_report.sh", {report}) : -1;
}
} // namespace

TEST(TarnwingTestMode, AScriptedRunWritesAGreenReport)
{
    twScopedTempDir directory;
    EXPECT_EQ(RunQuietly(twBinaryDir() + "/tarnwing", {"-autotest", "smoke", "-renderAllFrames"}), 0);
    const std::string report = twReadFile("TestReport_w32.html");
    EXPECT_NE(report.find("PASS:</b> Smoke test reached its end<br>"), std::string::npos) << report;
    EXPECT_NE(report.find("PASS:</b> Nested script ran<br>"), std::string::npos);
    EXPECT_NE(report.find("<h2 style=\"color:green\">TEST EXECUTION PASSED - OK TO SUBMIT</h2>"), std::string::npos);
    EXPECT_EQ(Check("TestReport_w32.html"), 0);
}

TEST(TarnwingTestMode, AMissingScriptIsARedVerdictThoughTheGameExitsZero)
{
    twScopedTempDir directory;
    pid_t pid = -1;
    EXPECT_EQ(RunQuietly(twBinaryDir() + "/tarnwing", {"-testmode", "-reportWithPID", "-autotest", "nosuch"}, &pid), 0);
    // The process id is part of the file name: process 4321 gives TestReport_w32_4321.txt.
    // RunQuietly has already waited for that process, so the report is no longer being written.
    const std::string name = "TestReport_w32_" + std::to_string(pid) + ".txt";
    const std::string report = twReadFile(name);
    EXPECT_NE(report.find("FAIL: (P1)</b><b> Failed to find script testscripts/nosuch.lua</b>"), std::string::npos)
        << report;
    EXPECT_NE(report.find("TEST EXECUTION FAILED - DO NOT SUBMIT!!!"), std::string::npos);
    EXPECT_EQ(Check(name), 1);
}
