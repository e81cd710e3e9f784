/*
 * Raises fatal errors with no device, on the null and headless GL devices, with a quit signal
 * pending and from a second thread, and checks the call stack lines of the error screen. The
 * handler is given its exit code before the error is raised, and the log then tells whether the
 * screen was shown and for how many frames. Failures of the set-up leave with codes of their own,
 * 100 and 101, so they cannot pass for the expected end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pthread.h>

#include "Core/CO_Display.h"
#include "Core/CO_FatalError.h"
#include "Debugging/CR_Debug.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

// Each case runs in a child process (a death test) and must end it with the code given.

namespace
{
// Belongs in the child of a death test, since it changes the global back end and is expected not
// to return. Exit code 100 marks a display that did not start.
void RaiseWithDevice(int32_t backEnd, int32_t exitCode)
{
    pmRenderControl_SetBackEnd(backEnd);
    if (!coDisplay_Startup(coGraphicsSettings{320, 180, false}))
        std::_Exit(100);
    coFatalErrorHandler_Install(exitCode);
    crDebug_FatalError("Lost the wing at %d feet", 12000);
}

// Finds out by creating a small render control and destroying it at once. This runs in the parent
// process, so the graphics layer is shut down and the back end set to automatic again before the
// real test starts.
bool HeadlessContextExists()
{
    pmRenderControl_SetBackEnd(pmBackEnd_Headless);
    pmDirect3D_Startup();
    pmRenderControlParams params = {2, 16, 16, 3, 2, 2, nullptr, 0, 0};
    pmRenderControl* control = pmRenderControl_Create(&params);
    // Reached with null as well when the creation failed, so both outcomes take the same clean-up
    // path.
    pmRenderControl_Destroy(control);
    pmDirect3D_Shutdown();
    pmRenderControl_SetBackEnd(pmBackEnd_Auto);
    // The pointer is only compared with null; the object behind it is already gone.
    return control != nullptr;
}
}  // namespace

TEST(CoFatalErrorDeathTest, WithoutADeviceLogsAndEnds)
{
    // The pattern is matched against the child's standard error, so the message has to be written
    // there before the process ends.
    EXPECT_EXIT(
        {
            coFatalErrorHandler_Install(7);
            crDebug_FatalError("Failed to load system database");
        },
        ::testing::ExitedWithCode(7), "FATAL ERROR -- Failed to load system database");
}

TEST(CoFatalErrorDeathTest, TheNullDeviceShowsTheScreenOnceAndEnds)
{
    // The (.|\n)* lets other log lines stand between the message and the closing line.
    EXPECT_EXIT(RaiseWithDevice(pmBackEnd_Null, 5), ::testing::ExitedWithCode(5),
                "FATAL ERROR -- Lost the wing at 12000 feet(.|\n)*screen closed after 1 frames");
}

TEST(CoFatalErrorDeathTest, TheHeadlessGLDeviceShowsTheScreenOnceAndEnds)
{
    // The probe runs in the parent, where a skip or a failure counts as this test's result; in the
    // child it would be just another wrong ending.
    if (!HeadlessContextExists())
    {
        // Where a GL context is required (scripts/test.sh) its absence fails the test.
        const char* required = std::getenv("TW_REQUIRE_GL");
        // Unset, empty and anything beginning with 0 mean not required; with 1 a missing context
        // fails the test instead of skipping it.
        if (required != nullptr && required[0] != '\0' && required[0] != '0')
            FAIL() << "no surfaceless EGL context with OpenGL 4.5 core, and TW_REQUIRE_GL is set";
        GTEST_SKIP() << "no surfaceless EGL context with OpenGL 4.5 core on this machine";
    }
    EXPECT_EXIT(RaiseWithDevice(pmBackEnd_Headless, 6), ::testing::ExitedWithCode(6),
                "FATAL ERROR -- Lost the wing(.|\n)*screen closed after 1 frames");
}

TEST(CoFatalErrorDeathTest, TheScreenEndsWhenTheProcessIsToldToQuit)
{
    // Unblocked, SIGTERM would end the child by its default action, and death by a signal does not
    // satisfy ExitedWithCode. The pattern accepts any frame count, since the moment at which the
    // screen notices the request is not fixed.
    EXPECT_EXIT(
        {
            // The quit request waits on this thread until the screen listens for it.
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &term, nullptr);
            pthread_kill(pthread_self(), SIGTERM);
            coFatalErrorHandler_SetHeadlessFrameLimit(0);
            RaiseWithDevice(pmBackEnd_Null, 9);
        },
        ::testing::ExitedWithCode(9), "screen closed after [0-9]+ frames");
}

TEST(CoFatalErrorDeathTest, AFailureOnAnotherThreadEndsWithoutTheScreen)
{
    // The device belongs to the main thread; a loader or worker thread never draws the screen.
    EXPECT_EXIT(
        {
            pmRenderControl_SetBackEnd(pmBackEnd_Null);
            if (!coDisplay_Startup(coGraphicsSettings{320, 180, false}))
                std::_Exit(100);
            coFatalErrorHandler_Install(4);
            pthread_t thread;
            pthread_create(
                &thread, nullptr,
                [](void*) -> void* {
                    // Expected to end the whole process from this thread. If it returned, the join
                    // would complete and the child would leave with 101, failing the test.
                    crDebug_FatalError("Chunk header mismatch");
                    return nullptr;
                },
                nullptr);
            pthread_join(thread, nullptr);
            std::_Exit(101);
        },
        ::testing::ExitedWithCode(4),
        ::testing::AllOf(::testing::HasSubstr("FATAL ERROR -- Chunk header mismatch"),
                         ::testing::Not(::testing::HasSubstr("screen closed"))));
}

// Below the title the screen lists the thread's named call stack, outermost first, the innermost
// in yellow; a stack deeper than 128 shows 128 names.
TEST(CoFatalErrorScreen, TheDebugStackLinesShowAtMostOneHundredAndTwentyEightNames)
{
    // The title adds one line to the names, so depth 0 gives 1 line and depths 128 and 131 both
    // give 129.
    const struct
    {
        int32_t depth;
        size_t names;
    } cases[] = {{0, 0}, {2, 2}, {128, 128}, {131, 128}};
    static const char* const kNames[2] = {"main", "Create RTU Folder"};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        // Only the outermost label is "main", so finding it first in the list at depth 131 shows
        // that the outer end of the stack is kept and the inner end cut.
        for (int32_t i = 0; i < c.depth; ++i)
            mem_PushScopeLabel(kNames[i == 0 ? 0 : 1]);
        const std::vector<coFatalErrorLine> lines = coFatalErrorHandler_DebugStackLines();
        // Popped before the checks, so a failed ASSERT cannot leave labels on this thread's stack
        // for later tests.
        for (int32_t i = 0; i < c.depth; ++i)
            mem_PopScopeLabel();
        ASSERT_EQ(lines.size(), c.names + 1);
        EXPECT_STREQ(lines[0].text, "Debug Stack:");
        EXPECT_EQ(lines[0].x, 64.0f);
        for (size_t i = 1; i < lines.size(); ++i)
        {
            EXPECT_STREQ(lines[i].text, kNames[i == 1 ? 0 : 1]) << i;
            EXPECT_EQ(lines[i].x, 90.0f);
            // Yellow goes to the last line listed, the others are white. At depth 0 there is only
            // the title and the loop does not run.
            EXPECT_EQ(lines[i].colour, i + 1 == lines.size() ? 0xFFFF00FFu : 0xFFFFFFFFu) << i;
        }
    }
}
