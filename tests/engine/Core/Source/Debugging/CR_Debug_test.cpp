/*
 * Checks who gets a fatal error, what is printed and which threads go on afterwards. Fatal errors
 * are raised in death-test children, because the first one changes state for the whole process and
 * later ones are then ignored. The recording handler fills file-level statics, which the parent
 * cannot see, so the child folds them into its exit status. The output tests compare whole lines
 * of standard error with logging on and off.
 */
#include "Debugging/CR_Debug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
int s_calls = 0;
std::string s_message;
void* s_user = nullptr;

void Handler(const char* format, va_list args, void* user)
{
    ++s_calls;
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    s_message = text;
    s_user = user;
}
}  // namespace

TEST(CrDebugDeathTest, OnlyTheFirstFatalErrorReachesTheHandler)
{
    // The status is 0 only if the handler ran once, formatted "first 1" from its argument list and
    // got back the same user pointer. The second call must return without touching any of these.
    EXPECT_EXIT(
        {
            int user = 0;
            crDebug_SetFatalErrorHandler(Handler, &user);
            crDebug_FatalError("first %d", 1);
            crDebug_FatalError("second %d", 2);
            exit(s_calls == 1 && s_message == "first 1" && s_user == &user ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A thread that raises a fatal error while another thread's is handled must not return
// to code that runs on past the fault; the handling thread itself still gets control back.
TEST(CrDebugDeathTest, AFatalErrorOnAnotherThreadNeverReturns)
{
    // The child leaves through _exit, which skips static destructors and exit handlers while the
    // held thread still exists.
    EXPECT_EXIT(
        {
            static std::atomic<bool> s_otherReturned{false};
            crDebug_SetFatalErrorHandler(
                [](const char*, va_list, void*) {
                    std::thread other([] {
                        crDebug_FatalError("second, on another thread");
                        s_otherReturned = true;
                    });
                    // A held thread never finishes, so joining it would block forever, and
                    // destroying a joinable std::thread ends the process.
                    other.detach();
                    // Waits until the other thread is either held or has come back. Watching both
                    // outcomes lets a wrong return end the loop and fail the status check instead
                    // of hanging the test.
                    while (crDebug_GetHeldThreadCount() == 0 && !s_otherReturned)
                        std::this_thread::yield();
                },
                nullptr);
            crDebug_FatalError("first");
            crDebug_FatalError("again on the first thread");  // returns
            _exit(crDebug_GetHeldThreadCount() == 1 && !s_otherReturned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CrDebugDeathTest, WithoutAHandlerTheMessageIsLoggedAndTheProcessEnds)
{
    EXPECT_DEATH(crDebug_FatalError("reason %s", "given"), "INFO \t-\tFATAL ERROR -- unhandled: reason given\n");
}

// A retail run logs nothing, but a fatal error still says why on one line of standard error.
TEST(CrDebugDeathTest, ARetailRunPrintsTheFatalErrorOnOneLine)
{
    // The anchors at both ends reject any extra output. This message brings its own newline and
    // the next one does not, yet both must end in exactly one.
    EXPECT_DEATH(
        {
            twScopedEnvironment environment({"tarnwing"}, false);
            crLog_Fatal("table broken: %s\n", "chunks");
        },
        "^FATAL ERROR: table broken: chunks\n$");
    EXPECT_DEATH(
        {
            twScopedEnvironment environment({"tarnwing"}, false);
            crDebug_FatalError("reason %s", "given");
        },
        "^FATAL ERROR: reason given\n$");
}

TEST(CrDebug, DebugOutputOnlyWhenLoggingIsEnabled)
{
    ::testing::internal::CaptureStderr();
    crDebug_OutputDebugString("shown\n");
    {
        twScopedEnvironment environment({"tarnwing"}, false);
        crDebug_OutputDebugString("hidden\n");
    }
    // Null must be accepted and print nothing. The call sits outside the scope with logging off,
    // so that setting is not what keeps it silent.
    crDebug_OutputDebugString(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "shown\n");
}
