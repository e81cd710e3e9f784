// Kit threads, worker pools, critical sections, thread variables and spin tests.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Threads/ThreadVariable.h"

namespace
{
using Ostrel::ObjectThreadRoot;

// A thread whose body waits until the test lets it end.
class HeldThread : public ObjectThreadRoot
{
public:
    explicit HeldThread(const char* name) : ObjectThreadRoot(name) {}
    // The thread has to end here and not in a base destructor, because Run uses members of this
    // class that are gone by then. It also ends the thread when a failed ASSERT leaves the test
    // early. For a thread that was not launched, the wait returns at once.
    ~HeldThread() override
    {
        release = true;
        WaitTermination(Infinite);
    }
    void Run() override
    {
        SignalStarted();
        current = GetCurrent();
        currentName = GetCurrentName();
        pthread_getname_np(pthread_self(), systemName, sizeof(systemName));
        Ostrel::SignalError(nullptr, 0, 0xE0000003, 1);  // makes this thread's error values
        while (!release.load())
            Ostrel::Posix::SleepMilliseconds(0);
    }
    // Atomic because the test sets it while the body polls it. The fields below are plain: the
    // body writes them before it ends, and the test reads them after WaitTermination has returned.
    std::atomic<bool> release{false};
    ObjectThreadRoot* current = nullptr;
    const char* currentName = nullptr;
    char systemName[32] = {};
};

TEST(KitThread, LaunchRunsTheBodyOnANamedThread)
{
    // The name has 29 characters, more than Linux can hold for a thread (15 and a terminating
    // null), so the kit's own copy and the system's cut one can be told apart.
    HeldThread thread("A kit thread with a long name");
    EXPECT_FALSE(thread.HasHandle());
    EXPECT_TRUE(thread.WaitTermination(0));  // never ran
    ASSERT_TRUE(thread.Launch());
    EXPECT_TRUE(thread.IsLaunched());
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_EQ(thread.GetPriority(), ObjectThreadRoot::PriorityAboveNormal);

    // A second launch fails and starts nothing.
    Ostrel::ClearError();
    EXPECT_FALSE(thread.Launch());
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorInvalidOperation);

    // Waiting no time on a running thread fails at once and keeps the handle.
    EXPECT_FALSE(thread.WaitTermination(0));
    // The error was ErrorInvalidOperation until now, so this code can only come from the wait that
    // timed out. The handle must survive that failure, since the wait without limit further down
    // still needs it.
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);
    EXPECT_TRUE(thread.HasHandle());
    EXPECT_EQ(ObjectThreadRoot::GetCurrent(), nullptr);  // the test's thread is not a kit thread

    thread.release = true;
    EXPECT_TRUE(thread.WaitTermination(ObjectThreadRoot::Infinite));
    EXPECT_FALSE(thread.HasHandle());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.current, &thread);
    EXPECT_STREQ(thread.currentName, "A kit thread with a long name");  // the whole name is kept
    EXPECT_STREQ(thread.systemName, "A kit thread wi");                  // the system keeps 15 characters
}

TEST(KitThread, AThreadEndedThroughTheWrapperLeavesNoThreadValues)
{
    // Static because the local struct below uses it, and a local class can't refer to automatic
    // variables of the function around it.
    static Ostrel::ThreadVariable<uint32_t> variable(5);
    struct Touching : HeldThread
    {
        Touching() : HeldThread("Touching") {}
        // Replaces the held body with one that ends by itself, so the test can wait for the thread
        // without setting release.
        void Run() override
        {
            SignalStarted();
            seen = variable.Get();
            variable.Set(9);
            Ostrel::SignalError(nullptr, 0, 0xE0000003, 1);
            // Recorded on the thread itself: the test compares it with GetThreadId and uses it to
            // ask whether a value remains for a thread that has ended.
            threadId = Ostrel::Posix::CurrentThreadId();
        }
        uint32_t seen = 0;
        uint32_t threadId = 0;
    } thread;
    ASSERT_TRUE(thread.Launch());
    ASSERT_TRUE(thread.WaitTermination(ObjectThreadRoot::Infinite));
    EXPECT_EQ(thread.seen, 5u);  // the default on a new thread
    EXPECT_EQ(thread.GetThreadId(), thread.threadId);
    EXPECT_FALSE(variable.HasValue(thread.threadId));
    EXPECT_EQ(variable.Get(), 5u);  // this thread's value was never touched
}

TEST(KitThread, ThreadVariablesKeepOneValuePerThread)
{
    Ostrel::ThreadVariable<uint32_t> variable(7);
    // The count runs 1, 2, 1, 0: the constructing thread, then the plain thread as well, whose
    // entry outlasts its join, then this thread's entry cleared, then everything cleared.
    EXPECT_EQ(variable.GetThreadCount(), 1u);  // the constructing thread
    variable.Set(1);
    uint32_t other = 0;
    std::thread plain([&] {
        other = variable.Get();
        variable.Set(2);
    });
    plain.join();
    EXPECT_EQ(other, 7u);
    EXPECT_EQ(variable.Get(), 1u);
    EXPECT_EQ(variable.GetThreadCount(), 2u);  // a plain thread's value stays
    variable.ClearCurrentThread();
    EXPECT_EQ(variable.GetThreadCount(), 1u);
    Ostrel::ThreadVariableRegistry::ClearAll();
    EXPECT_EQ(variable.GetThreadCount(), 0u);
}

TEST(KitThread, AnAffinityRefusalIsLoggedOnceAndNeverStopsAThread)
{
    kitTest::LogCapture capture;
    // A mask with just bit 63 set, which is processor 63 counting from 0. The test relies on the
    // machine not having one.
    const uint64_t noSuchProcessor = uint64_t(1) << 63;
    ObjectThreadRoot::SetDefaultAffinity(noSuchProcessor);
    ObjectThreadRoot::SetAffinity(noSuchProcessor);
    {
        // The inner block makes the destructor wait for the thread before the default affinity is
        // reset and the log lines are counted.
        HeldThread thread("Refused");
        ASSERT_TRUE(thread.Launch());  // the refusal does not stop it
        thread.release = true;
    }
    // The default outlasts this test, so it is put back; otherwise threads launched by later tests
    // would start with the refused mask.
    ObjectThreadRoot::SetDefaultAffinity(0);
    size_t refusals = 0;
    for (const std::string& line : capture.Lines())
        refusals += line.find("refused the thread affinity") != std::string::npos;
    EXPECT_EQ(refusals, 1u);
}

class CountingWorkers : public Ostrel::WorkerThreads
{
public:
    // Workers call this class's overrides and touch its counters, so they must have stopped before
    // those members are destroyed. Stopping a pool that is already stopped just returns false.
    ~CountingWorkers() override { Stop(); }
    void OnThreadStart() override { ++starts; }
    void OnThreadEnd() override { ++ends; }
    void DoWork() override
    {
        ++work;
        Ostrel::Posix::SleepMilliseconds(0);
    }
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};
    std::atomic<int> work{0};
};

TEST(KitWorkerThreads, LifeCycle)
{
    CountingWorkers workers;
    EXPECT_FALSE(workers.Stop());  // stopped already
    ASSERT_TRUE(workers.Launch(3));
    EXPECT_FALSE(workers.Launch(1));  // running already
    EXPECT_EQ(workers.GetNbThreads(), 3u);
    EXPECT_EQ(workers.GetState(), uint32_t(Ostrel::WorkerThreads::Running));
    EXPECT_FALSE(workers.IsCurrentThreadAWorker());
    // Waits for at least one pass of DoWork, so that Stop is tried on a pool that is really
    // working.
    while (workers.work.load() == 0)
        Ostrel::Posix::SleepMilliseconds(0);
    EXPECT_TRUE(workers.Stop());
    EXPECT_EQ(workers.GetState(), uint32_t(Ostrel::WorkerThreads::Stopped));
    EXPECT_EQ(workers.GetNbThreads(), 0u);
    // Three workers give three starts and three ends, however many passes of DoWork they made.
    // Both counts are final because Stop has returned.
    EXPECT_EQ(workers.starts.load(), 3);
    EXPECT_EQ(workers.ends.load(), 3);
    ASSERT_TRUE(workers.Launch(1));  // a stopped pool launches again
}

TEST(KitWorkerThreads, WorkersAreNamedAndKnown)
{
    struct Naming : Ostrel::WorkerThreads
    {
        ~Naming() override { Stop(); }
        void DoWork() override
        {
            // The pool is launched with one worker, the sole writer of name, so it may test the
            // name without the lock. The write takes the lock because the test's thread reads the
            // name meanwhile. With more workers this check would have to move under the lock.
            if (IsCurrentThreadAWorker() && name.empty())
            {
                std::lock_guard<std::mutex> hold(lock);
                name = ObjectThreadRoot::GetCurrentName();
            }
            Ostrel::Posix::SleepMilliseconds(0);
        }
        std::mutex lock;
        std::string name;
    } workers;
    ASSERT_TRUE(workers.Launch(1));
    // The lock is taken anew on each pass and dropped at its end, so the worker gets a chance to
    // store the name.
    for (;;)
    {
        std::lock_guard<std::mutex> hold(workers.lock);
        if (!workers.name.empty())
            break;
    }
    EXPECT_EQ(workers.name, "WorkerThread ID 1");
}

// A section made with a profiling argument (the game context's 0x40000000) keeps it and locks as
// a plain one does.
class KitCriticalSection : public ::testing::TestWithParam<uint32_t>
{
};

INSTANTIATE_TEST_SUITE_P(ProfilingArguments, KitCriticalSection, ::testing::Values(0u, 0x40000000u));

TEST_P(KitCriticalSection, RecursiveExclusionAndSingleThreadedMode)
{
    Ostrel::CriticalSection plain;
    Ostrel::CriticalSection named(GetParam());
    // Parameter 0 tests the default-constructed section, and the other value tests the one built
    // with the argument.
    Ostrel::CriticalSection& section = GetParam() == 0 ? plain : named;
    EXPECT_EQ(plain.GetProfilingArgument(), 0u);
    EXPECT_EQ(section.GetProfilingArgument(), GetParam());
    section.Enter();
    section.Enter();  // recursive
    std::atomic<bool> trying{false};
    std::atomic<bool> entered{false};
    std::thread other([&] {
        trying = true;
        section.Enter();
        entered = true;
        section.Leave();
    });
    // Two enters and one leave keep the section held one level deep, so the other thread must stay
    // blocked until the second leave.
    section.Leave();
    while (!trying.load())
        Ostrel::Posix::SleepMilliseconds(0);
    for (int i = 0; i < 1000; ++i)
        Ostrel::Posix::SleepMilliseconds(0);  // yields: the other thread has every chance to get in
    // An ASSERT here would return with the thread still joinable, and destroying a joinable
    // std::thread terminates the program.
    EXPECT_FALSE(entered.load());  // still held once
    section.Leave();
    other.join();
    EXPECT_TRUE(entered.load());

    Ostrel::SetSingleThreadedMode(true);
    EXPECT_TRUE(Ostrel::IsSingleThreadedMode());
    // This thread is inside the section while the next one enters it and is joined. If the mode
    // still locked, that join would not return. The mode is switched back after both have left, so
    // each Enter and its Leave run in the same mode.
    section.Enter();
    std::thread free([&] {
        section.Enter();  // does not lock
        section.Leave();
    });
    free.join();
    section.Leave();
    Ostrel::SetSingleThreadedMode(false);

    // The scoped object is still alive while the last thread runs, so that thread can finish only
    // if Release really left the section. The second Release must not leave it again.
    Ostrel::ScopedCS scoped(section);
    scoped.Release();
    scoped.Release();  // once only
    std::thread after([&] {
        Ostrel::ScopedCS again(section);
    });
    after.join();
}

TEST(KitLockedCounter, ReturnsTheValueBeforeTheChange)
{
    Ostrel::LockedCounter counter;
    EXPECT_EQ(counter.Increment(), 0u);
    EXPECT_EQ(counter.Increment(), 1u);
    EXPECT_EQ(counter.Decrement(), 2u);
    std::vector<std::thread> threads;
    // The counter stands at 1 here (up to 2, then down once), so 4 threads with 1000 increments
    // each must end at 4001. A lost update would give less.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                counter.Increment();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter.Get(), 4001u);
}

class KitSpinTest : public kitTest::KitClockFixture
{
};

TEST_F(KitSpinTest, TimeOutsBySignalAndWarnModes)
{
    clock.step = 1;  // every reading of the clock moves it one millisecond
    {
        // A limit of 0xffffffff means no limit: although the clock moves on with each reading, the
        // remaining time stays at that value.
        Ostrel::SpinTest never(0, 0xffffffff);
        never.SetSignalMode();
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(never.Test("file", 1, "never"));
        EXPECT_EQ(never.GetRemainingTime(), 0xffffffffu);
    }
    {
        Ostrel::ClearError();
        Ostrel::SpinTest zero(0, 0);
        zero.SetSignalMode();
        EXPECT_FALSE(zero.Test("file", 1, "zero"));  // after one poll
        EXPECT_TRUE(zero.HasTimedOut());
        EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);
    }
    {
        // The clock now stands still between the explicit steps, so the sums are exact: 100 - 30
        // leaves 70. After 130 ms the remaining time is 0 and does not wrap round to a huge
        // unsigned number.
        clock.step = 0;
        Ostrel::SpinTest remaining(0, 100);
        clock.now += 30;
        EXPECT_EQ(remaining.GetRemainingTime(), 70u);
        EXPECT_TRUE(remaining.Test("file", 1, "remaining"));
        clock.now += 100;
        EXPECT_EQ(remaining.GetRemainingTime(), 0u);
    }
    {
        kitTest::LogCapture capture;
        // Without SetSignalMode the spin test only warns. At 11 ms with a limit of 10, both calls
        // return true and each logs its own line, hence two lines.
        Ostrel::SpinTest warn(0, 10);
        clock.now += 11;
        EXPECT_TRUE(warn.Test("Waiter.cpp", 42, "queue empty"));  // warn mode goes on
        EXPECT_TRUE(warn.Test("Waiter.cpp", 42, "queue empty"));
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[0], "(Fatal) Timeout occured waiting to satisfy queue empty, at <Waiter.cpp,42>");
    }
}
}  // namespace
