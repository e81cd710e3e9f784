// A fault in a kit thread reaches the kit's stack tracer first: with the exit switch off the
// thread's body ends and the process goes on; with it on the engine's crash path follows.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <unistd.h>

#include "Debugging/CR_Exception.h"
#include "TW_CrashDirectory.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Diagnostics/StackTracer.h"

namespace
{
// Raises real signals on kit threads and checks what the tracer then in force was told. The
// fixture installs its tracer before each test; a test launches a FaultingThread, waits for it to
// end and only then reads the tracer's plain, unlocked fields. The death tests do the same in a
// child process, whose memory the parent can't see, so there the text on stderr is the evidence.
class RecordingTracer : public Ostrel::StackTracer
{
public:
    void OnException(const char* threadName, const crExceptionPointers* exception, int32_t flag) override
    {
        name = threadName;
        code = exception->code;
        this->flag = flag;
        // The marker goes out through write() because it is async-signal-safe and unbuffered: it
        // reaches stderr even if the process dies straight afterwards.
        static const char marker[] = "kit tracer saw the fault\n";
        (void)!write(STDERR_FILENO, marker, sizeof(marker) - 1);
    }
    const char* name = nullptr;
    uint32_t code = 0;
    int32_t flag = 0;
};

class FaultingThread : public Ostrel::ObjectThreadRoot
{
public:
    explicit FaultingThread(int signal) : ObjectThreadRoot("Faulting"), m_signal(signal) {}
    void Run() override
    {
        SignalStarted();
        raise(m_signal);
        reachedAfterFault = true;
    }
    // Written on the kit thread and read by the test; it stays false only if raise() does not
    // return to Run.
    std::atomic<bool> reachedAfterFault{false};

private:
    int m_signal;
};

class KitThreadFault : public ::testing::Test
{
protected:
    void SetUp() override { Ostrel::StackTracer::SetCurrent(&tracer); }
    void TearDown() override
    {
        // The tracer is a member of the fixture, so it must stop being the current one before the
        // fixture is destroyed. The two switches are static and would otherwise carry over into
        // later tests.
        Ostrel::StackTracer::ResetCurrent();
        Ostrel::StackTracer::SetExitOnException(true);
        Ostrel::StackTracer::SetCatchBreakpoints(false);
    }
    RecordingTracer tracer;
};

TEST_F(KitThreadFault, WithoutExitTheBodyEndsAndTheProcessGoesOn)
{
    Ostrel::StackTracer::SetExitOnException(false);
    FaultingThread thread(SIGILL);
    ASSERT_TRUE(thread.Launch());
    ASSERT_TRUE(thread.WaitTermination(Ostrel::ObjectThreadRoot::Infinite));
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.reachedAfterFault.load());
    ASSERT_NE(tracer.name, nullptr);
    EXPECT_STREQ(tracer.name, "Faulting");
    EXPECT_EQ(tracer.code, crException_IllegalInstruction);
    EXPECT_EQ(tracer.flag, 1);
    EXPECT_FALSE(Ostrel::StackTracer::HasExitedOnException());
}

TEST_F(KitThreadFault, BreakpointsAreCaughtOnlyWhenAsked)
{
    Ostrel::StackTracer::SetExitOnException(false);
    Ostrel::StackTracer::SetCatchBreakpoints(true);
    FaultingThread thread(SIGTRAP);
    ASSERT_TRUE(thread.Launch());
    ASSERT_TRUE(thread.WaitTermination(Ostrel::ObjectThreadRoot::Infinite));
    EXPECT_EQ(tracer.code, crException_Breakpoint);
    EXPECT_FALSE(thread.reachedAfterFault.load());
}

using KitThreadFaultDeathTest = KitThreadFault;

TEST_F(KitThreadFaultDeathTest, WithExitTheEnginesCrashPathFollowsTheTracer)
{
    twCrashDirectory crashDirectory;
    // The exit switch is not touched here; it is on, as TearDown leaves it. In the pattern, [^@]*
    // spans whatever is printed in between, line breaks included, so the marker must come before
    // the crash text.
    EXPECT_DEATH(
        {
            FaultingThread thread(SIGILL);
            thread.Launch();
            thread.WaitTermination(Ostrel::ObjectThreadRoot::Infinite);
        },
        "kit tracer saw the fault[^@]*Unhandled exception C000001D");
}

TEST_F(KitThreadFaultDeathTest, AnUncaughtBreakpointPassesTheTracerBy)
{
    twCrashDirectory crashDirectory;
    EXPECT_DEATH(
        {
            FaultingThread thread(SIGTRAP);
            thread.Launch();
            thread.WaitTermination(Ostrel::ObjectThreadRoot::Infinite);
        },
        "Unhandled exception 80000003");
}
}  // namespace
