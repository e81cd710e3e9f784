// Runs the built game program as a person would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TW_TestSupport.h"

// POSIX leaves this declaration to the program. It is passed on so that the child runs with the
// test's own environment.
extern char** environ;

using ::testing::HasSubstr;

namespace
{
struct ProgramRun
{
    // The exit code, or -1 if the program could not be started or was ended by a signal, so it
    // can't be mistaken for an expected 0, 1 or 2.
    int status = -1;
    std::string output;  // standard error
};

// The build directory: TW_BINARY_DIR, else the folder above this test program's.
std::string BinaryDir()
{
    if (const char* binaryDir = getenv("TW_BINARY_DIR"))
        return binaryDir;
    // readlink writes no terminator. The zeroed buffer and the size less one guarantee that the
    // path ends in a null.
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return ".";
    std::string path = self;
    // The first pass drops the program name and the second its folder: /b/tests/t becomes
    // /b/tests, then /b.
    for (int up = 0; up < 2; ++up)
        path = path.substr(0, path.find_last_of('/'));
    return path;
}

ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments)
{
    ProgramRun run;
    // The name goes in as argv[0] before any pointer is taken, because inserting moves the strings
    // that argv points into.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The path is relative, so child and test must share a working directory. O_TRUNC lets a test
    // run the program several times without seeing earlier output.
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. The failure is recorded without stopping the
    // test, and the caller gets the status -1.
    if (error != 0)
    {
        ADD_FAILURE() << "could not start " << program;
        return run;
    }
    int status = 0;
    // Waiting for the end of the child also means that stderr.txt is complete before it is read.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in("stderr.txt");
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

ProgramRun RunTarnwing(std::vector<std::string> arguments)
{
    return RunProgram(BinaryDir() + "/tarnwing", std::move(arguments));
}
}  // namespace

TEST(Tarnwing, TraceRunLogsWhatItDidAndExitsWithTheGameResult)
{
    twScopedTempDir directory;
    const ProgramRun run = RunTarnwing({"-trace", "-tofile"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("coGameMain - started on \"Main Thread\" (the main thread)"));
    EXPECT_THAT(run.output, HasSubstr("retail mode"));
    // With both options the file receives the same text as standard error, byte for byte.
    EXPECT_EQ(twReadFile("log.txt"), run.output);
}

TEST(Tarnwing, QuietWithoutTraceInRetail)
{
    twScopedTempDir directory;
    const ProgramRun run = RunTarnwing({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    const ProgramRun toFileOnly = RunTarnwing({"-tofile"});
    EXPECT_EQ(toFileOnly.status, 0);
    EXPECT_EQ(toFileOnly.output, "");
    // Without -trace, -tofile has nothing to write and does not even create the file.
    EXPECT_EQ(access("log.txt", F_OK), -1);
}

TEST(Tarnwing, AnInstallFolderTooLongForADataRootIsReported)
{
    twScopedTempDir directory;
    // The data root beside the program would not fit in a platform path.
    std::string folder = directory.Path();
    // Adds 303 characters in three parts, as a single folder name of that length would exceed the
    // usual limit of 255.
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/tarnwing";
    std::filesystem::copy_file(BinaryDir() + "/tarnwing", program);
    // Starts the copy rather than the built program, since the folder of the running program is
    // what is being tested.
    const ProgramRun run = RunProgram(program, {"-trace"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("coFileSystem_Startup - no data root at '' (give one with -dataroot <dir>)"));
}

// A retail run logs nothing, yet a run that cannot start says why on one line, and a command line
// it cannot use is a usage error.
TEST(Tarnwing, StartupFailuresAndUsageErrorsSayWhyOnOneLine)
{
    twScopedTempDir directory;
    // One slash and 300 letters make the 301 characters quoted in the expected message.
    const std::string longRoot = "/" + std::string(300, 'r');
    struct Case
    {
        std::vector<std::string> m_arguments;
        int m_status;
        std::string m_line;
    };
    // Status 1 means the program could not start, 2 that the command line was unusable. An empty
    // value counts as a missing one, and the spellings --dataroot and /serve are reported with a
    // single dash. A usage error prints just its one line even with -trace.
    const Case cases[] = {
        {{"-dataroot", "/missing"}, 1, "tarnwing: no data root at '/missing' (give one with -dataroot <dir>)\n"},
        {{"-dataroot", longRoot}, 1, "tarnwing: the data root given with -dataroot is too long (301 characters, at most 200)\n"},
        {{"-dataroot"}, 2, "tarnwing: option -dataroot needs a value\n"},
        {{"-trace", "--dataroot", ""}, 2, "tarnwing: option -dataroot needs a value\n"},
        {{"-serve"}, 2, "tarnwing: option -serve needs a value\n"},
        {{"/serve", ""}, 2, "tarnwing: option -serve needs a value\n"},
    };
    for (const Case& c : cases)
    {
        // Some cases have a single argument, so the second is read only if it is there.
        SCOPED_TRACE(c.m_arguments[0] + " " + (c.m_arguments.size() > 1 ? c.m_arguments[1] : std::string()));
        const ProgramRun run = RunTarnwing(c.m_arguments);
        EXPECT_EQ(run.status, c.m_status);
        // Compares the whole output, so any extra line would fail the case.
        EXPECT_EQ(run.output, c.m_line);
    }
    // With the log on, the log gives the reason.
    const ProgramRun traced = RunTarnwing({"-trace", "-dataroot", "/missing"});
    EXPECT_EQ(traced.status, 1);
    // Only part of the text is matched, because a traced run logs other lines as well.
    EXPECT_THAT(traced.output, HasSubstr("coFileSystem_Startup - no data root at '/missing'"));
}
