#pragma once
// Kit threads: a named system thread that runs the object's Run, with the kit's fault guard
// around it and the kit's per-thread state tidied when it ends; a pool of identical worker
// threads; and the spin test with which the kit waits for a condition with a time-out.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"

struct crExceptionPointers;

namespace Ostrel
{
class ObjectThreadRoot : public RootObject
{
public:
    static constexpr uint32_t Infinite = 0xffffffff;
    static constexpr int32_t PriorityNormal = 0;
    static constexpr int32_t PriorityAboveNormal = 1;

    explicit ObjectThreadRoot(const char* name);
    virtual ~ObjectThreadRoot();
    ObjectThreadRoot(const ObjectThreadRoot&) = delete;
    ObjectThreadRoot& operator=(const ObjectThreadRoot&) = delete;

    // The thread body; its first act must be SignalStarted.
    virtual void Run() = 0;

    // Starts the thread and returns once its body has begun; false (with the error signalled)
    // when a thread runs already (0xe000000e) or the system refused (0xe0000002).
    bool Launch();
    void SignalStarted();
    // Joins within the time; false (0xe000000c) while the thread still runs.
    bool WaitTermination(uint32_t milliseconds);
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_priority; }
    static void SetAffinity(uint64_t mask);
    static void SetDefaultAffinity(uint64_t mask);
    static int32_t GetDefaultPriority();
    static void SetDefaultPriority(int32_t priority);

    const String& GetName() const { return m_name; }
    uint32_t GetThreadId() const { return m_threadId.load(); }
    bool IsLaunched() const { return m_launched; }
    bool IsStarted() const { return m_started.load(); }
    bool IsFinished() const { return m_finished.load(); }
    bool HasHandle() const { return m_handle != ~uint64_t(0); }

    // The calling thread's kit thread object (null on threads the kit did not start).
    static ObjectThreadRoot* GetCurrent();
    static const char* GetCurrentName();
    static uint32_t GetRunningCount();

private:
    static void* ThreadProc(void* argument);
    static void FaultFilter(const ::crExceptionPointers* exception);

    String m_name;
    uint64_t m_handle = ~uint64_t(0);
    std::atomic<uint32_t> m_threadId{0};
    int32_t m_priority;
    bool m_launched = false;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_startLock;
    std::condition_variable m_startSignal;
};

template <class T, class Arg>
class ObjectThread : public ObjectThreadRoot
{
public:
    typedef void (T::*Function)(Arg);

    explicit ObjectThread(const char* name) : ObjectThreadRoot(name) {}
    bool Launch(T* object, Function function, Arg argument)
    {
        m_object = object;
        m_function = function;
        m_argument = argument;
        return ObjectThreadRoot::Launch();
    }
    void Run() override
    {
        SignalStarted();
        (m_object->*m_function)(m_argument);
    }

private:
    T* m_object = nullptr;
    Function m_function = nullptr;
    Arg m_argument{};
};

// Identical worker threads looping on DoWork while the pool runs.
class WorkerThreads : public RootObject
{
public:
    enum State : uint32_t
    {
        Running = 0,
        Stopping = 1,
        Stopped = 2
    };

    WorkerThreads() = default;
    virtual ~WorkerThreads();
    virtual void OnThreadStart() {}
    virtual void OnThreadEnd() {}
    virtual void DoWork() = 0;

    // Only from stopped; the threads are named "WorkerThread ID <n>" from 1.
    bool Launch(uint32_t count);
    // Only from running: joins every thread.
    bool Stop();
    uint32_t GetNbThreads();
    bool IsWorkerThread(uint32_t threadId);
    bool IsCurrentThreadAWorker();
    uint32_t GetState() const { return m_state.load(); }

private:
    void WorkerLoop(int);

    CriticalSection m_lock;
    std::atomic<uint32_t> m_state{Stopped};
    std::vector<ObjectThread<WorkerThreads, int>*, KitAllocator<ObjectThread<WorkerThreads, int>*>> m_threads;
};

// A timed wait: each Test sleeps one poll period, then answers whether the caller should go on
// waiting. In warn mode a time-out is logged (fatal level) at every further test and the wait
// goes on; in signal mode it signals 0xe000000c and ends the wait.
class SpinTest : public RootObject
{
public:
    enum Mode : uint16_t
    {
        Warn = 1,
        Signal = 2
    };

    SpinTest(uint32_t pollPeriod, uint32_t timeout);
    virtual ~SpinTest() = default;
    void SetSignalMode() { m_mode = Signal; }
    bool Test(const char* file, int line, const char* condition);
    uint32_t GetRemainingTime();
    bool HasTimedOut() const { return m_timedOut; }

private:
    uint16_t m_mode = Warn;
    uint32_t m_timeout;
    Time m_start;
    uint32_t m_elapsed = 0;
    uint32_t m_pollPeriod;
    bool m_timedOut = false;
};
}  // namespace Ostrel
