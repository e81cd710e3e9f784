// The engine main, run with a game main of the test's own.
#include "Utility/EN_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// What the game main saw while it ran, kept for checks made after enMain has torn everything down.
// Each default is the failing value, which is why shuttingDownAtStart begins as true: a game main
// that is never called cannot pass.
struct Seen
{
    bool called = false;
    bool logStarted = false;
    bool environmentMatches = false;
    bool onMainThread = false;
    std::string threadName;
    bool shuttingDownAtStart = true;
};
Seen s_seen;
int32_t s_result = 0;
}  // namespace

int32_t twTest_GameMain(int argc, char** argv)
{
    s_seen.called = true;
    s_seen.logStarted = crLog_GetInstance() != nullptr;
    const enEnvironment* environment = enEnvironment_GetInstance();
    // Compares the argv pointer itself, so the environment must hand out the very array given to
    // enMain and not a copy.
    s_seen.environmentMatches = environment != nullptr && environment->GetArgumentCount() == argc &&
                                environment->GetArguments() == argv;
    s_seen.shuttingDownAtStart = environment == nullptr || environment->IsShuttingDown();
    s_seen.onMainThread = syThread_IsMainThread();
    const syThreadInfo* info = syThread_GetCurrentInfo();
    // Copied into a string because the check runs after this thread has ended.
    s_seen.threadName = info != nullptr ? info->name : "";
    return s_result;
}

namespace
{
// Runs enMain on a thread of its own, as on a fresh process's first thread,
// with the test program's environment set aside.
int32_t RunEnMain(std::vector<std::string> arguments, int32_t gameResult)
{
    enEnvironment* saved = enEnvironment_GetInstance();
    // These have to be read before the environment is deleted below, since they are needed to
    // build its replacement.
    const int32_t savedArgc = saved->GetArgumentCount();
    char** savedArgv = saved->GetArguments();
    syThread* savedMain = syThread_MainThread;
    enEnvironment_Delete();

    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    // By C convention argv ends with a null pointer that argc does not count: three arguments give
    // four entries and an argc of 3. The other entries point into the strings of the by-value
    // parameter, which stays unchanged until the function returns.
    argv.push_back(nullptr);
    s_seen = Seen();
    s_result = gameResult;
    int32_t result = 0;
    std::thread process([&] { result = enMain(int(arguments.size()), argv.data(), twTest_GameMain); });
    // The join must come before result and s_seen are read, as the other thread writes both
    // without a lock.
    process.join();

    // Both states are sampled before the lines below put the test program's own environment and
    // main thread back, which would hide what enMain left behind. The expectations come after
    // that, so a failure is reported with everything restored.
    const bool environmentGone = enEnvironment_GetInstance() == nullptr;
    const bool mainThreadCleared = syThread_MainThread == nullptr;
    enEnvironment_Create(savedArgc, savedArgv)->SetLoggingForced(true);
    syThread_MainThread = savedMain;
    EXPECT_TRUE(environmentGone);
    EXPECT_TRUE(mainThreadCleared);
    return result;
}
}  // namespace

TEST(EnMain, RunsTheGameMainAsMainThread)
{
    EXPECT_EQ(RunEnMain({"tarnwing", "-serve", "host"}, 0), 0);
    EXPECT_TRUE(s_seen.called);
    EXPECT_TRUE(s_seen.logStarted);
    EXPECT_TRUE(s_seen.environmentMatches);
    EXPECT_FALSE(s_seen.shuttingDownAtStart);
    EXPECT_TRUE(s_seen.onMainThread);
    EXPECT_EQ(s_seen.threadName, "Main Thread");
    // The log of the test program is still there: start-up and shut-down are counted.
    EXPECT_NE(crLog_GetInstance(), nullptr);
}

TEST(EnMain, ReturnsTheGameMainsResult)
{
    EXPECT_EQ(RunEnMain({"tarnwing"}, -1), -1);
    EXPECT_EQ(RunEnMain({"tarnwing"}, 123456), 123456);
}

TEST(EnMainDeathTest, ExitStatusIsTheLowEightBits)
{
    // A parent process sees only the low eight bits of an exit status: -1 becomes 255, -42 becomes
    // 256 - 42 = 214, and 3 stays 3.
    EXPECT_EXIT(exit(RunEnMain({"tarnwing"}, -1)), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(exit(RunEnMain({"tarnwing"}, -42)), ::testing::ExitedWithCode(214), "");
    EXPECT_EXIT(exit(RunEnMain({"tarnwing"}, 3)), ::testing::ExitedWithCode(3), "");
}

// The child first gives up the test program's hold on the log, so the instance must be null before
// enMain, present inside the game main and null again afterwards. The parent's log is untouched,
// as all this happens in the child.
TEST(EnMainDeathTest, WithoutTheTestProgramsLogTheLogEndsWithEnMain)
{
    // Alone in a process, enMain starts and stops the log itself.
    EXPECT_EXIT(
        {
            crLog_Shutdown();
            const bool before = crLog_GetInstance() == nullptr;
            RunEnMain({"tarnwing"}, 0);
            exit(before && s_seen.logStarted && crLog_GetInstance() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
