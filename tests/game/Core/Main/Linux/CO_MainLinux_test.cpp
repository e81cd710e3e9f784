// Runs the built game program as a person would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Core/Linux/CO_PlatformLinux.h"
#include "Tracing/CR_Log.h"
#include "TW_TestSupport.h"

extern char** environ;

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
struct ProgramRun
{
    int status = -1;
    std::string output;  // standard error
};

// A started copy of a program whose standard error goes to a file of the working folder.
struct RunningProgram
{
    pid_t pid = -1;
    std::string errorFile;

    std::string Output() const { return twReadFile(errorFile); }

    // Waits for the program's end.
    ProgramRun Wait()
    {
        ProgramRun run;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid = -1;
        run.output = Output();
        return run;
    }

    // Waits until standard error holds the text; false when the program ended first.
    bool WaitForOutput(const std::string& text) const
    {
        for (;;)
        {
            if (Output().find(text) != std::string::npos)
                return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return Output().find(text) != std::string::npos;
            usleep(10000);
        }
    }

    // Waits until the program catches the signal (its handler is in place).
    bool WaitUntilCatching(int signal) const
    {
        const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
        for (;;)
        {
            const std::string status = twReadFile(statusFile);
            const size_t at = status.find("SigCgt:\t");
            if (at == std::string::npos)
                return false;
            const unsigned long long caught = std::stoull(status.substr(at + 8, 16), nullptr, 16);
            if (caught & (1ull << (signal - 1)))
                return true;
            usleep(10000);
        }
    }
};

// The environment of every run: this one, with the single-instance lock file in the working
// folder (so that runs never meet a game that someone else runs), the SDL dummy sound output
// (without an audio device the audio library writes its own complaints to the output, which
// the game's log never holds) and the given additions.
std::vector<std::string> RunEnvironment(const std::vector<std::string>& additions)
{
    char folder[PATH_MAX] = {};
    if (getcwd(folder, sizeof(folder)) == nullptr)
        ADD_FAILURE() << "getcwd failed";
    std::vector<std::string> variables = additions;
    variables.push_back(std::string("XDG_RUNTIME_DIR=") + folder);
    variables.push_back("SDL_AUDIODRIVER=dummy");
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& mine : variables)
            replaced = replaced || mine.compare(0, name.size(), name) == 0;
        if (!replaced)
            variables.push_back(variable);
    }
    return variables;
}

RunningProgram StartProgram(const std::string& program, std::vector<std::string> arguments,
                            const std::vector<std::string>& environmentAdditions = {},
                            const std::string& errorFile = "stderr.txt")
{
    RunningProgram running;
    running.errorFile = errorFile;
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = RunEnvironment(environmentAdditions);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int error = posix_spawn(&running.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        ADD_FAILURE() << "could not start " << program;
        running.pid = -1;
    }
    return running;
}

ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments,
                      const std::vector<std::string>& environmentAdditions = {})
{
    return StartProgram(program, std::move(arguments), environmentAdditions).Wait();
}

RunningProgram StartTarnwing(std::vector<std::string> arguments, const std::vector<std::string>& environment = {},
                             const std::string& errorFile = "stderr.txt")
{
    return StartProgram(twBinaryDir() + "/tarnwing", std::move(arguments), environment, errorFile);
}

ProgramRun RunTarnwing(std::vector<std::string> arguments, const std::vector<std::string>& environment = {})
{
    return StartTarnwing(std::move(arguments), environment).Wait();
}

// The core-dump semaphore of one test, removed afterwards.
class ScopedCoreDumpEvent
{
public:
    ScopedCoreDumpEvent() : m_name("/tw-test-coredump-" + std::to_string(getpid())) {}
    ~ScopedCoreDumpEvent() { sem_unlink(m_name.c_str()); }
    std::string Variable() const { return "TW_COREDUMP_EVENT=" + m_name; }
    bool Post() const
    {
        sem_t* event = sem_open(m_name.c_str(), 0);
        if (event == SEM_FAILED)
            return false;
        const bool posted = sem_post(event) == 0;
        sem_close(event);
        return posted;
    }

private:
    std::string m_name;
};

const char* const k_running = "coGame::Run - running frames until the game quits";
}  // namespace

TEST(Tarnwing, TraceRunLogsWhatItDidAndExitsWithTheGameResult)
{
    twScopedTempDir directory;
    const ProgramRun run = RunTarnwing({"-trace", "-tofile", "-frames", "2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("coGameMain - started on \"Main Thread\" (the main thread)"));
    EXPECT_THAT(run.output, HasSubstr("retail mode"));
    EXPECT_EQ(twReadFile("log.txt"), run.output);
}

TEST(Tarnwing, QuietWithoutTraceInRetail)
{
    twScopedTempDir directory;
    // Without arguments the game runs until it is told to quit.
    RunningProgram game = StartTarnwing({});
    ASSERT_TRUE(game.WaitUntilCatching(SIGTERM));
    kill(game.pid, SIGTERM);
    const ProgramRun run = game.Wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    const ProgramRun toFileOnly = RunTarnwing({"-tofile", "-frames", "1"});
    EXPECT_EQ(toFileOnly.status, 0);
    EXPECT_EQ(toFileOnly.output, "");
    EXPECT_EQ(access("log.txt", F_OK), -1);
}

TEST(Tarnwing, AnInstallFolderTooLongForADataRootIsReported)
{
    twScopedTempDir directory;
    // The data root beside the program would not fit in a platform path.
    std::string folder = directory.Path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/tarnwing";
    std::filesystem::copy_file(twBinaryDir() + "/tarnwing", program);
    const ProgramRun run = RunProgram(program, {"-trace", "-frames", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("coFileSystem_Startup - no data root at '' (give one with -dataroot <dir>)"));
}

// A retail run logs nothing, yet a run that cannot start says why on one line, and a command line
// it cannot use is a usage error.
TEST(Tarnwing, StartupFailuresAndUsageErrorsSayWhyOnOneLine)
{
    twScopedTempDir directory;
    const std::string longRoot = "/" + std::string(300, 'r');
    struct Case
    {
        std::vector<std::string> m_arguments;
        int m_status;
        std::string m_line;
    };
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
        SCOPED_TRACE(c.m_arguments[0] + " " + (c.m_arguments.size() > 1 ? c.m_arguments[1] : std::string()));
        const ProgramRun run = RunTarnwing(c.m_arguments);
        EXPECT_EQ(run.status, c.m_status);
        EXPECT_EQ(run.output, c.m_line);
    }
    // With the log on, the log gives the reason.
    const ProgramRun traced = RunTarnwing({"-trace", "-dataroot", "/missing"});
    EXPECT_EQ(traced.status, 1);
    EXPECT_THAT(traced.output, HasSubstr("coFileSystem_Startup - no data root at '/missing'"));
}

// A refused "-netImpair" (a retail run, or a text it cannot read) is said on standard error at
// once, and again in the log once "-trace" has set it up; the run goes on unimpaired.
TEST(Tarnwing, ARefusedImpairmentOptionIsReportedWhereTheUserSeesIt)
{
    twScopedTempDir directory;
    struct Case
    {
        std::vector<std::string> arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {{"-netImpair", "loss=0.1", "-frames", "2"}, "-netImpair is a development option; refused in a retail run"},
        {{"-trace", "-netImpair", "loss=0.1", "-frames", "2"},
         "-netImpair is a development option; refused in a retail run"},
        // A development run (its asset server missing ends it with 1).
        {{"-trace", "-netImpair", "loss=7", "-serve", "127.0.0.1", "-exit"},
         "-netImpair: cannot read \"loss=7\" (loss=P,delay=MS,jitter=MS,dup=P,reorder=P,seed=N,dropport=PORT)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
        const ProgramRun run = RunTarnwing(c.arguments);
        const bool traced = c.arguments[0] == "-trace";
        EXPECT_THAT(run.output, HasSubstr("tarnwing: " + c.refusal)) << run.output;
        if (traced)
        {
            // After the arguments line: the log is up.
            const size_t arguments = run.output.find("coGameMain - arguments: ");
            const size_t logged = run.output.find("coGameMain - " + c.refusal);
            EXPECT_NE(logged, std::string::npos) << run.output;
            EXPECT_GT(logged, arguments);
        }
        EXPECT_EQ(twCountOf(run.output, c.refusal), traced ? 2 : 1) << run.output;
        if (c.arguments.back() == "2")
        {
            EXPECT_EQ(run.status, 0) << run.output;
        }
    }
}

// Without arguments only one copy runs: a second one says so in the user's language and ends
// with 0; with any argument a copy runs beside it.
TEST(Tarnwing, OnlyOneCopyRunsWithoutArguments)
{
    twScopedTempDir directory;
    RunningProgram first = StartTarnwing({}, {}, "first.txt");
    ASSERT_TRUE(first.WaitUntilCatching(SIGTERM));
    // The lock is held once the handlers are in place.
    struct Case
    {
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {"C", "An instance of Tarnwing is already running."},
        {"de_DE.UTF-8", "Tarnwing l\xC3\xA4uft bereits."},
        {"fr_FR.UTF-8", "Tarnwing est d\xC3\xA9j\xC3\xA0 en cours d'ex\xC3\xA9" "cution."},
        {"es_ES.UTF-8", "Tarnwing ya se est\xC3\xA1 ejecutando."},
        {"it_IT.UTF-8", "Una sessione di Tarnwing \xC3\xA8 gi\xC3\xA0 in corso."},
        {"pt_BR.UTF-8", "An instance of Tarnwing is already running."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.locale);
        const ProgramRun second = RunTarnwing({}, {std::string("LC_ALL=") + test.locale});
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.output, std::string("tarnwing: ") + test.text + "\n");
    }
    const ProgramRun withArguments = RunTarnwing({"-trace", "-frames", "1"});
    EXPECT_EQ(withArguments.status, 0);
    EXPECT_THAT(withArguments.output, HasSubstr("stopped after 1 frame(s) by the frame limit"));

    kill(first.pid, SIGTERM);
    const ProgramRun firstRun = first.Wait();
    EXPECT_EQ(firstRun.status, 0);
    EXPECT_EQ(firstRun.output, "");
    // The lock went with the first copy.
    RunningProgram again = StartTarnwing({}, {}, "again.txt");
    ASSERT_TRUE(again.WaitUntilCatching(SIGTERM));
    kill(again.pid, SIGTERM);
    EXPECT_EQ(again.Wait().status, 0);
}

// SIGTERM and SIGINT stand for the quit message: the frames stop, everything shuts down in
// reverse order and the program exits with 0.
TEST(Tarnwing, TheQuitSignalsEndTheRunCleanly)
{
    twScopedTempDir directory;
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        RunningProgram game = StartTarnwing({"-trace"});
        ASSERT_TRUE(game.WaitForOutput(k_running)) << game.Output();
        kill(game.pid, signal);
        const ProgramRun run = game.Wait();
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.output, HasSubstr("frame(s) by the quit message"));
        EXPECT_THAT(run.output, HasSubstr("coGameMain - shut down after"));
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
        EXPECT_EQ(access("Crash.dmp", F_OK), -1);
    }
}

// The abort signal and a post to the core-dump semaphore write "Crash.dmp" and end the program
// at once, with 3 and with -42 (214).
TEST(Tarnwing, CrashReportTriggersWriteCrashDmpAndEndTheRun)
{
    twScopedTempDir directory;
    ScopedCoreDumpEvent event;
    {
        RunningProgram game = StartTarnwing({"-trace"}, {event.Variable()});
        ASSERT_TRUE(game.WaitForOutput(k_running)) << game.Output();
        kill(game.pid, SIGABRT);
        const ProgramRun run = game.Wait();
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(twReadFile("Crash.dmp"), "");
        EXPECT_EQ(run.output.find("shut down after"), std::string::npos);
    }
    remove("Crash.dmp");
    {
        // A request made while no game ran is drained at start and does not end the next one.
        ASSERT_TRUE(event.Post());
        RunningProgram game = StartTarnwing({"-trace"}, {event.Variable()});
        ASSERT_TRUE(game.WaitForOutput(k_running)) << game.Output();
        ASSERT_TRUE(event.Post());
        const ProgramRun run = game.Wait();
        EXPECT_EQ(run.status, 214);
        EXPECT_NE(twReadFile("Crash.dmp"), "");
        EXPECT_EQ(run.output.find("shut down after"), std::string::npos);
    }
}

// Games waiting on one core-dump semaphore: an abort of one is its own; the other plays on and
// quits cleanly, writing no report.
TEST(Tarnwing, AnAbortOfOneGameDoesNotEndAnotherOnTheSameDumpSemaphore)
{
    twScopedTempDir directory;
    ScopedCoreDumpEvent event;
    const std::string top = std::filesystem::current_path().string();
    RunningProgram games[2];
    for (int i = 0; i < 2; ++i)
    {
        // Each in its own folder: its own single-instance lock and crash report.
        const std::string folder = top + "/game" + std::to_string(i);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        games[i] = StartTarnwing({"-trace"}, {event.Variable()}, folder + "/stderr.txt");
        ASSERT_TRUE(games[i].WaitForOutput(k_running)) << games[i].Output();
    }
    ASSERT_EQ(chdir(top.c_str()), 0);
    kill(games[0].pid, SIGABRT);
    EXPECT_EQ(games[0].Wait().status, 3);
    // Longer than the request thread's wait: a post it was given would have ended it by now.
    usleep(300 * 1000);
    ASSERT_TRUE(games[1].WaitUntilCatching(SIGTERM));
    kill(games[1].pid, SIGTERM);
    const ProgramRun survivor = games[1].Wait();
    EXPECT_EQ(survivor.status, 0) << survivor.output;
    EXPECT_EQ(survivor.output.find("Dumped Core!"), std::string::npos) << survivor.output;
    EXPECT_FALSE(std::filesystem::exists(top + "/game1/Crash.dmp"));
    EXPECT_TRUE(std::filesystem::exists(top + "/game0/Crash.dmp"));
}

// Every abort of the game's own ends with 3: the handler hands the report to the request thread,
// which writes it; an abort of that thread itself, or one while it does not run, still ends the run.
TEST(CoMainLinux, AnAbortOnAnyThreadEndsTheRunWithItsReport)
{
    enum class Where
    {
        MainThread,
        OtherThread,
        RequestThread,
        StuckRequestThread,
        NoRequestThread,
    };
    struct Case
    {
        const char* name;
        Where where;
        const char* stderrLine;
    };
    const Case cases[] = {
        {"main thread", Where::MainThread, ""},
        {"another thread", Where::OtherThread, ""},
        // The report is written before its log line, whose hook aborts here.
        {"request thread", Where::RequestThread, "the crash report thread aborted; ending the run"},
        // The thread stuck after the report (on a lock the aborting thread holds): the handler
        // ends the run after 10 s.
        {"stuck request thread", Where::StuckRequestThread, "the crash report was not written in time"},
        {"no request thread", Where::NoRequestThread, ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        twScopedTempDir directory;
        ScopedCoreDumpEvent event;
        const std::string variable = event.Variable();
        const auto body = [&] {
            // The death test's child may run in a folder of its own: the report goes to the parent's.
            if (chdir(("/proc/" + std::to_string(getppid()) + "/cwd").c_str()) != 0)
                _exit(99);
            putenv(const_cast<char*>(variable.c_str()));
            crLog_Startup();
            coMainLinux_InstallAbortHandler();
            if (test.where == Where::RequestThread)
            {
                crLog_SetForwardHook([](int32_t, const char* message, const char*, int32_t) {
                    if (strncmp(message, "Dumped Core!", 12) == 0)
                        abort();
                });
            }
            if (test.where == Where::StuckRequestThread)
            {
                crLog_SetForwardHook([](int32_t, const char* message, const char*, int32_t) {
                    if (strncmp(message, "Dumped Core!", 12) == 0)
                        for (;;)
                            pause();
                });
            }
            if (test.where != Where::NoRequestThread)
                coMainLinux_StartCoreDumpRequestThread();
            if (test.where == Where::OtherThread)
                std::thread([] { abort(); }).join();
            if (test.where == Where::RequestThread)
            {
                // An outside request makes the thread write the report.
                event.Post();
                for (;;)
                    pause();
            }
            abort();
        };
        EXPECT_EXIT(body(), ::testing::ExitedWithCode(coMainLinux_AbortExitCode), test.stderrLine);
        EXPECT_NE(twReadFile("Crash.dmp"), "");
    }
}

TEST(Tarnwing, AnEmptyArgumentIsAMissingValueOrNothing)
{
    twScopedTempDir directory;
    const ProgramRun run = RunTarnwing({"-trace", "", "-frames", "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("5 argument(s)"));
    EXPECT_THAT(run.output, HasSubstr("arguments: -trace  -frames 1\n"));
    const ProgramRun emptyFrames = RunTarnwing({"-frames", ""});
    EXPECT_EQ(emptyFrames.status, 2);
    EXPECT_EQ(emptyFrames.output, "tarnwing: option -frames needs a value\n");
    const ProgramRun badFrames = RunTarnwing({"-frames", "12x"});
    EXPECT_EQ(badFrames.status, 2);
    EXPECT_EQ(badFrames.output, "tarnwing: option -frames needs a whole number of frames, not '12x'\n");
    // "exit" starts up and ends without a frame.
    const ProgramRun exitRun = RunTarnwing({"-trace", "-exit"});
    EXPECT_EQ(exitRun.status, 0);
    EXPECT_THAT(exitRun.output, HasSubstr("option \"exit\": started up; no frames run"));
    EXPECT_EQ(exitRun.output.find("coGame::Run"), std::string::npos);
}

TEST(CoMainLinux, TheLockFileFollowsTheRuntimeFolderAndIsHeldOnce)
{
    twScopedTempDir directory;
    const char* previous = getenv("XDG_RUNTIME_DIR");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_RUNTIME_DIR", directory.Path().c_str(), 1);
    char path[PATH_MAX];
    EXPECT_FALSE(coMainLinux_GetLockFilePath(path, 8));
    ASSERT_TRUE(coMainLinux_GetLockFilePath(path, sizeof(path)));
    EXPECT_EQ(std::string(path), directory.Path() + "/Tarnwing2.lock");

    ASSERT_EQ(coMainLinux_AcquireSingleInstance(), coSingleInstance_Taken);
    const int other = open(path, O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    coMainLinux_ReleaseSingleInstance();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(coMainLinux_AcquireSingleInstance(), coSingleInstance_HeldElsewhere);
    close(other);

    // A folder that does not exist: the lock cannot be made, which is not "already running".
    setenv("XDG_RUNTIME_DIR", (directory.Path() + "/missing").c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(coMainLinux_AcquireSingleInstance(), coSingleInstance_Unavailable);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("cannot open the single-instance lock file"));
    // Without a runtime folder the lock is a file of the user's own in /tmp.
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(coMainLinux_GetLockFilePath(path, sizeof(path)));
    EXPECT_EQ(std::string(path), "/tmp/Tarnwing2-" + std::to_string(getuid()) + ".lock");
    if (previous != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(CoMainLinux, TheCoreDumpEventNameAndThePumpsQuitRequest)
{
    unsetenv("TW_COREDUMP_EVENT");
    EXPECT_STREQ(coMainLinux_GetCoreDumpEventName(), "/Tarnwing2-Event-CoreDump");
    setenv("TW_COREDUMP_EVENT", "/mine", 1);
    EXPECT_STREQ(coMainLinux_GetCoreDumpEventName(), "/mine");
    setenv("TW_COREDUMP_EVENT", "no-slash", 1);
    EXPECT_STREQ(coMainLinux_GetCoreDumpEventName(), "/Tarnwing2-Event-CoreDump");
    unsetenv("TW_COREDUMP_EVENT");

    EXPECT_FALSE(coMainLinux_PumpMessages());
    coMainLinux_RequestQuit();
    EXPECT_TRUE(coMainLinux_PumpMessages());
    coMainLinux_ClearQuitRequest();
    EXPECT_FALSE(coMainLinux_PumpMessages());
    EXPECT_EQ(coMainLinux_GameExplorerVerifyAccess(), 0);
}

// The front end's flow comes from the data's "feglobal/config/frontend.xml" (its stand-in start
// screen waits); a flow description that "flow" names is built below the root and booted in its
// place. A description whose top element is not a flow node is reported and the run shuts down
// cleanly.
TEST(Tarnwing, TheFlowDescriptionIsBuiltBelowTheRoot)
{
    twScopedTempDir directory;
    const ProgramRun demo = RunTarnwing({"-trace", "-frames", "1"});
    EXPECT_EQ(demo.status, 0);
    EXPECT_THAT(demo.output, HasSubstr("front end from feglobal/config/frontend.xml: 11 screen(s)"));
    EXPECT_THAT(demo.output, HasSubstr("coGame::Run - active flow: root > FrontEnd > StartScreen\n"));
    EXPECT_THAT(demo.output, HasSubstr("stopped after 1 frame(s) by the frame limit"));
    // The first entry of the front end started its UI system: the shutdown finds it started.
    EXPECT_THAT(demo.output, Not(HasSubstr("Trying to shutdown non-started QuillaneSystem")));

    std::ofstream("mine.xml") << "<fwRootGameNode name=\"Boot\"><initialiser boot=\"B\"/>"
                                 "<fwFlowNode name=\"A\"/><fwFlowNode name=\"B\"/></fwRootGameNode>";
    std::ofstream("settings.xml") << "<settings><display width=\"1\"/></settings>";
    std::ofstream("broken.xml") << "<fwFlowNode><fwFlowNode></fwFlowNode>";
    const std::string folder = directory.Path();
    const ProgramRun mine = RunTarnwing({"-trace", "-frames", "1", "-flow", folder + "/mine.xml"});
    EXPECT_EQ(mine.status, 0);
    EXPECT_THAT(mine.output, HasSubstr("coGame::Run - active flow: root > Boot > B\n"));

    struct Case
    {
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {folder + "/settings.xml", "the flow description '" + folder + "/settings.xml' does not describe a flow node"},
        {folder + "/broken.xml", "the flow description '" + folder + "/broken.xml' could not be read"},
        {folder + "/missing.xml", "the flow description '" + folder + "/missing.xml' could not be read"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.file);
        const ProgramRun traced = RunTarnwing({"-trace", "-flow", test.file});
        EXPECT_EQ(traced.status, 1);
        EXPECT_THAT(traced.output, HasSubstr("coGame - " + test.reason));
        EXPECT_THAT(traced.output, HasSubstr("coGameMain - shut down after"));
        EXPECT_EQ(traced.output.find("coGame::Run - running"), std::string::npos);
        EXPECT_EQ(traced.output.find("FATAL"), std::string::npos);
        // A retail run says why on one line.
        const ProgramRun quiet = RunTarnwing({"-flow", test.file});
        EXPECT_EQ(quiet.status, 1);
        EXPECT_EQ(quiet.output, "tarnwing: " + test.reason + "\n");
    }
}

namespace
{
// The position of a text in the output; npos (past every other) when it is missing.
size_t PositionOf(const std::string& output, const char* text)
{
    return output.find(text);
}

// A data root built like the demo data, from the start-up files the build staged, after change
// has altered them (in the folder it is given). Empty when the tools failed.
std::string MakeDataRoot(const std::string& root, const std::function<void(const std::string& stage)>& change)
{
    namespace fs = std::filesystem;
    const std::string stage = root + "/stage";
    fs::create_directories(root + "/final");
    fs::create_directories(root + "/wads");
    fs::create_directories(root + "/chunks");
    std::error_code error;
    fs::copy(twBinaryDir() + "/data/stage/startup", stage, fs::copy_options::recursive, error);
    if (error)
        return "";
    change(stage);
    const std::string tools = twBinaryDir() + "/tools/";
    const std::string wad = root + "/wads/startup.wad.w32";
    const std::string pack = tools + "twpack wad " + stage + " " + wad + " >/dev/null && " + tools +
                             "twpack toc --add wads/startup.wad.w32.chunk=" + wad + " " + root + "/chunks " + root +
                             "/final/chunks >/dev/null";
    return std::system(pack.c_str()) == 0 ? root : "";
}

// Rebuilds the staged system database from the project's XML sources after change has altered
// a copy of them.
void RebuildSystemDatabase(const std::string& stage, const std::function<void(const std::string& xml)>& change)
{
    namespace fs = std::filesystem;
    const char* source = getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string xml = stage + "/../system-xml";
    fs::copy(std::string(source) + "/data/databases/system", xml, fs::copy_options::recursive);
    change(xml);
    const std::string command = twBinaryDir() + "/tools/twdb xml2db /system " + xml + " " + stage +
                                "/startup/database/system.db.w32 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}
}  // namespace

TEST(Tarnwing, AFullRunStartsInStagesAndShutsDownInReverseOrderOnTheQuitSignal)
{
    twScopedTempDir directory;
    RunningProgram game = StartTarnwing({"-trace"});
    ASSERT_TRUE(game.WaitForOutput(k_running)) << game.Output();
    kill(game.pid, SIGTERM);
    const ProgramRun run = game.Wait();
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.output;
    // Start-up: the system database and its pool configurations, the load screen with the game
    // data behind it, the front end; then frames; then the shutdown, the pools last.
    const char* const order[] = {
        "coFileSystem_Startup - start-up WAD open from memory",
        "meGraphicsSettings - 1280x720, windowed",
        "loaded startup/database/system.db.w32 into /system",
        "Memory pool totals for BootSplash(): \tWin32:\t4",
        "Memory pool totals for NetworkInLevel(): \tWin32:\t62",
        "coGame::LoadStartupData - legal screen legalscreen_english",
        "coGame::Initialise - legal screen legalscreen_english",
        "loaded gdata/database/global.db.w32 into /global",
        "coGame::StartFrontEnd - front end started (language english)",
        "<fileio>#### Blocking time in load screen is ",
        "coGame::Run - active flow: root > FrontEnd > StartScreen",
        k_running,
        "frame(s) by the quit message",
        "coGame::Shutdown - player-profile manager",
        "coGame::Shutdown - file system and job manager",
        "coGame::Shutdown - render device",
        "coGame::Shutdown - string tables and database objects",
        "coGame::Shutdown - system manager and graphics settings",
        "coGameMain - shut down after",
        "2 / 0 at StartScreen",
    };
    size_t previous = 0;
    for (const char* text : order)
    {
        const size_t at = PositionOf(out, text);
        ASSERT_NE(at, std::string::npos) << text << "\n" << out;
        EXPECT_GE(at, previous) << text;
        previous = at;
    }
    EXPECT_EQ(out.find(" is not empty"), std::string::npos) << out;
    EXPECT_EQ(out.find("non-empty"), std::string::npos) << out;
    // The legal screen's pack was read and its texture filled.
    EXPECT_EQ(out.find(" not shown"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARN"), std::string::npos) << out;
}

TEST(Tarnwing, ExitAndWriteTypesRunNoFrameAndStillShutDown)
{
    twScopedTempDir directory;
    // The type files go two folders above the working folder.
    std::filesystem::create_directories("work/run");
    ASSERT_EQ(chdir("work/run"), 0);
    struct Case
    {
        std::vector<std::string> arguments;
        const char* says;
    };
    for (const Case& c : {Case{{"-trace", "-window", "-exit"}, "option \"exit\": started up; no frames run"},
                          Case{{"-trace", "-writetypes"}, "option \"writetypes\": no frames run"},
                          Case{{"-trace", "-writetypes", "-exit"}, "option \"writetypes\": no frames run"}})
    {
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = RunTarnwing(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.output, HasSubstr(c.says));
        EXPECT_THAT(run.output, HasSubstr("coGame::Shutdown - file system and job manager"));
        EXPECT_EQ(run.output.find("coGame::Run"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    }
    const std::string types = directory.Path() + "/Design/Source/Types";
    const std::string settings = twReadFile(types + "/Objects/coMemoryPoolSettings.db.xml");
    EXPECT_THAT(settings, HasSubstr("MainCanFallback"));
    EXPECT_THAT(twReadFile(types + "/Objects/coInGamePoolConfiguration.db.xml"), HasSubstr("InGamePoolStack"));
    EXPECT_THAT(twReadFile(types + "/Enums/coMemoryPoolType.db.xml"), HasSubstr("NetworkPopup"));
    EXPECT_THAT(twReadFile(types + "/Objects/coFileIOManager.db.xml"), HasSubstr("ReloadTOC"));
}

TEST(Tarnwing, BadStartupDataIsReportedAndRunsNoFrame)
{
    twScopedTempDir directory;
    struct Case
    {
        const char* name;
        std::function<void(const std::string& stage)> change;
        const char* says;
    };
    const Case cases[] = {
        {"no table of contents", nullptr, "the table of contents 'final/chunks' or its big files did not load"},
        {"no system database",
         [](const std::string& stage) { std::filesystem::remove(stage + "/startup/database/system.db.w32"); },
         "Failed to load system database"},
        {"no global database",
         [](const std::string& stage) { std::filesystem::remove(stage + "/gdata/database/global.db.w32"); },
         "Failed to load all core database files!  Is QVServe running?"},
        {"a configuration names a kind without settings",
         [](const std::string& stage) {
             RebuildSystemDatabase(stage, [](const std::string& xml) {
                 WriteText(xml + "/memorypools/configurations/BootSplash.db.xml",
                           "<dbNamedObject name=\"BootSplash\" type=\"coInGamePoolConfiguration\">"
                           "<dbVector name=\"FrontEndPoolStack\" size=\"2\"><dbVectorElement value=\"FrontEndCommon\" />"
                           "<dbVectorElement value=\"Clouds\" /></dbVector></dbNamedObject>\n");
             });
         },
         "Memory pool config BootSplash referring to non-configured pool type 15"},
        {"a mission too big for its pool",
         [](const std::string& stage) {
             RebuildSystemDatabase(stage, [](const std::string& xml) {
                 WriteText(xml + "/memorypools/game/bigmission/_.folder.xml", "<dbFolder name=\"bigmission\" />\n");
                 WriteText(xml + "/memorypools/game/bigmission/Mission.db.xml",
                           "<dbNamedObject name=\"Mission\" type=\"coMemoryPoolSettings\">"
                           "<dbAttribute name=\"Type\" value=\"Mission\" />"
                           "<dbAttribute name=\"MainWin32\" value=\"64\" /></dbNamedObject>\n");
             });
         },
         "Mission 'bigmission' won't fit into memory with InLevel pool configuration!"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string root = directory.Path() + "/data" + std::to_string(index++);
        std::string dataRoot = root;
        if (c.change == nullptr)
            std::filesystem::create_directories(root + "/final");
        else
            dataRoot = MakeDataRoot(root, c.change);
        ASSERT_FALSE(dataRoot.empty());
        const ProgramRun run = RunTarnwing({"-trace", "-dataroot", dataRoot, "-frames", "1"});
        EXPECT_NE(run.status, 0);
        EXPECT_THAT(run.output, HasSubstr(c.says));
        EXPECT_EQ(run.output.find("coGame::Run - running"), std::string::npos) << run.output;
    }
}
