/*
 * Runs kit threads: Launch creates a system thread on ThreadProc and blocks until the body calls
 * SignalStarted, while ThreadProc prepares the thread, runs the body under a fault guard and
 * cleans up after it. WorkerThreads starts several such threads on one loop, which its atomic
 * state keeps going or ends. SpinTest is separate: it sleeps and measures time for callers that
 * poll a condition.
 */
#include "kit/Core/Threads/ObjectThreadRoot.h"

#include <csetjmp>
#include <cstdio>

#include "Debugging/CR_Exception.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Diagnostics/StackTracer.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Threads/ThreadVariable.h"

namespace Ostrel
{
namespace
{
// Read by the constructor, so a change reaches only thread objects made afterwards.
std::atomic<int32_t> s_defaultPriority{ObjectThreadRoot::PriorityAboveNormal};
// 0 means that a new thread keeps the affinity it was created with.
std::atomic<uint64_t> s_affinityMask{0};
std::atomic<bool> s_priorityRefusalLogged{false};
std::atomic<bool> s_affinityRefusalLogged{false};

// The fault guard's state of the calling kit thread, read in the signal handler.
thread_local ObjectThreadRoot* t_kitThread = nullptr;
// Points into the stack frame of ThreadProc, so it may be set only while the body runs.
thread_local sigjmp_buf* t_kitThreadJump = nullptr;

ThreadVariable<ObjectThreadRoot*>& CurrentThreadVariable()
{
    // Made at the first use and never deleted, so threads that outlive static destruction can
    // still use it.
    static ThreadVariable<ObjectThreadRoot*>* variable =
        new ("ObjectThreadRoot", 0) ThreadVariable<ObjectThreadRoot*>(nullptr);
    return *variable;
}

LockedCounter& RunningThreads()
{
    static LockedCounter* counter = new ("ObjectThreadRoot", 0) LockedCounter();
    return *counter;
}

// A refused priority or affinity is told once per process and never stops the thread.
void ReportRefusalOnce(std::atomic<bool>& logged, const char* what, int64_t value)
{
    if (logged.exchange(true) || EventLog::GetLevel() > EventLog::Warning)
        return;
    EventLog::Log(EventLog::Warning, "ObjectThreadRoot: the system refused the thread %s %lld", what,
                  static_cast<long long>(value));
}

void ApplyPriority(int32_t priority)
{
    if (!Posix::SetCurrentThreadPriority(priority))
        ReportRefusalOnce(s_priorityRefusalLogged, "priority", priority);
}

void ApplyAffinity(uint64_t mask)
{
    if (!Posix::SetCurrentThreadAffinity(mask))
        ReportRefusalOnce(s_affinityRefusalLogged, "affinity", int64_t(mask));
}
}  // namespace

ObjectThreadRoot::ObjectThreadRoot(const char* name) : m_name(name), m_priority(s_defaultPriority.load()) {}

ObjectThreadRoot::~ObjectThreadRoot()
{
    // A system thread must be joined: the body may still use this object.
    if (HasHandle())
        Posix::ThreadJoin(m_handle, Infinite);
}

bool ObjectThreadRoot::Launch()
{
    // The handle stays set until WaitTermination has joined the thread, so a body that has ended
    // but was not joined still blocks a new launch.
    if (HasHandle())
    {
        SignalError(nullptr, 0, ErrorInvalidOperation, 0);
        return false;
    }
    // Cleared before the thread exists; clearing it later could wipe out the new thread's signal
    // and leave the wait below hanging.
    m_started.store(false);
    m_launched = true;
    uint64_t handle = 0;
    uint32_t error = 0;
    if (!Posix::ThreadCreate(&ObjectThreadRoot::ThreadProc, this, &handle, &error))
    {
        SignalError(nullptr, 0, ErrorWin32, error);
        return false;
    }
    m_handle = handle;
    std::unique_lock<std::mutex> hold(m_startLock);
    // The predicate covers a signal given before the wait begins as well as spurious wake-ups. A
    // body that returns without SignalStarted would leave the launcher waiting here.
    m_startSignal.wait(hold, [this] { return m_started.load(); });
    return true;
}

void ObjectThreadRoot::SignalStarted()
{
    // The flag changes under the lock, so the signal cannot fall between the launcher's test of
    // the flag and its sleep.
    std::lock_guard<std::mutex> hold(m_startLock);
    m_started.store(true);
    m_startSignal.notify_all();
}

bool ObjectThreadRoot::WaitTermination(uint32_t milliseconds)
{
    // No thread, or one that was joined before, counts as terminated.
    if (!HasHandle())
        return true;
    if (!Posix::ThreadJoin(m_handle, milliseconds))
    {
        SignalError(nullptr, 0, ErrorTimeout, 0);
        return false;
    }
    // A system thread can be joined only once; forgetting the handle keeps the destructor from
    // joining again and lets Launch start a new thread.
    m_handle = ~uint64_t(0);
    return true;
}

void ObjectThreadRoot::SetPriority(int32_t priority)
{
    m_priority = priority;
    // The platform call acts on the calling thread, so from another thread the value is only
    // stored, and ThreadProc applies it at the next start.
    if (GetCurrent() == this)
        ApplyPriority(priority);
}

void ObjectThreadRoot::SetAffinity(uint64_t mask)
{
    ApplyAffinity(mask);
}

void ObjectThreadRoot::SetDefaultAffinity(uint64_t mask)
{
    s_affinityMask.store(mask);
    ApplyAffinity(mask);
}

int32_t ObjectThreadRoot::GetDefaultPriority()
{
    return s_defaultPriority.load();
}

void ObjectThreadRoot::SetDefaultPriority(int32_t priority)
{
    s_defaultPriority.store(priority);
}

ObjectThreadRoot* ObjectThreadRoot::GetCurrent()
{
    return CurrentThreadVariable().Get();
}

const char* ObjectThreadRoot::GetCurrentName()
{
    ObjectThreadRoot* thread = GetCurrent();
    return thread != nullptr ? thread->m_name.CStr() : nullptr;
}

uint32_t ObjectThreadRoot::GetRunningCount()
{
    return RunningThreads().Get();
}

// Runs on the faulting thread. Returning lets the engine's crash handling go on; the jump at the
// end abandons the body and resumes ThreadProc at its sigsetjmp, which then yields 1.
void ObjectThreadRoot::FaultFilter(const crExceptionPointers* exception)
{
    ObjectThreadRoot* self = t_kitThread;
    if (self == nullptr || !StackTracer::FilterThreadException(self->m_name.CStr(), exception))
        return;  // the engine's report follows
    if (StackTracer::GetExitOnException())
    {
        // The engine's crash path follows: it writes the crash report and ends the process.
        StackTracer::MarkExitedOnException();
        return;
    }
    // The body ends here; the thread procedure goes on after it.
    if (t_kitThreadJump != nullptr)
        siglongjmp(*t_kitThreadJump, 1);
}

void* ObjectThreadRoot::ThreadProc(void* argument)
{
    ObjectThreadRoot* const self = static_cast<ObjectThreadRoot*>(argument);
    CurrentThreadVariable().Set(self);
    const uint64_t mask = s_affinityMask.load();
    if (mask != 0)
        ApplyAffinity(mask);
    ApplyPriority(self->m_priority);
    Posix::SetCurrentThreadName(self->m_name.CStr());
    self->m_threadId.store(Posix::CurrentThreadId());
    // Cleared at each start because the object can be launched again after a join.
    self->m_finished.store(false);
    RunningThreads().Increment();

    crException_InstallUnhandledFilter();
    sigjmp_buf jump;
    t_kitThread = self;
    t_kitThreadJump = &jump;
    // The direct call yields 0 and enters the body; a jump from FaultFilter yields 1, skips it and
    // goes straight to the cleanup. The second argument saves the signal mask, so the jump also
    // unblocks the signal that was being handled.
    if (sigsetjmp(jump, 1) == 0)
    {
        crException_SetThreadFilter(&ObjectThreadRoot::FaultFilter);
        self->Run();
    }
    // The filter goes before the jump buffer is forgotten, so a fault in the cleanup cannot jump
    // back into this frame.
    crException_SetThreadFilter(nullptr);
    t_kitThreadJump = nullptr;
    t_kitThread = nullptr;

    self->m_finished.store(true);
    RunningThreads().Decrement();
    ThreadVariableRegistry::ThreadTerminated();
    return nullptr;
}

WorkerThreads::~WorkerThreads()
{
    Stop();
}

bool WorkerThreads::Launch(uint32_t count)
{
    ScopedCS hold(m_lock);
    if (m_state.load() != Stopped)
        return false;
    // Set before the first thread exists, because WorkerLoop leaves its loop as soon as it reads
    // another state.
    m_state.store(Running);
    for (uint32_t i = 1; i <= count; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "WorkerThread ID %d", int(i));
        auto* thread = new ("WorkerThreads", 41) ObjectThread<WorkerThreads, int>(name);
        if (thread == nullptr)
            continue;
        // ObjectThread::Run signals its start before it enters WorkerLoop, so this wait under the
        // pool's lock ends even if OnThreadStart asks for that lock. A thread that fails to start
        // is skipped: the result tells only that the pool was stopped before, and GetNbThreads how
        // many threads came up.
        if (!thread->Launch(this, &WorkerThreads::WorkerLoop, 0))
        {
            delete thread;
            continue;
        }
        m_threads.push_back(thread);
    }
    return true;
}

bool WorkerThreads::Stop()
{
    {
        ScopedCS hold(m_lock);
        if (m_state.load() != Running)
            return false;
        // From here Launch and a second Stop return false. The joins run without the lock because
        // a worker may need it, in IsCurrentThreadAWorker for example, before it can end.
        m_state.store(Stopping);
    }
    for (ObjectThread<WorkerThreads, int>* thread : m_threads)
    {
        thread->WaitTermination(ObjectThreadRoot::Infinite);
        delete thread;
    }
    m_threads.clear();
    ScopedCS hold(m_lock);
    m_state.store(Stopped);
    return true;
}

uint32_t WorkerThreads::GetNbThreads()
{
    ScopedCS hold(m_lock);
    return uint32_t(m_threads.size());
}

bool WorkerThreads::IsWorkerThread(uint32_t threadId)
{
    ScopedCS hold(m_lock);
    for (ObjectThread<WorkerThreads, int>* thread : m_threads)
    {
        if (thread->GetThreadId() == threadId)
            return true;
    }
    return false;
}

bool WorkerThreads::IsCurrentThreadAWorker()
{
    return IsWorkerThread(Posix::CurrentThreadId());
}

void WorkerThreads::WorkerLoop(int)
{
    OnThreadStart();
    // The state is read between calls of DoWork, so Stop waits for the current call to return;
    // DoWork must not block for good.
    while (m_state.load() == Running)
        DoWork();
    OnThreadEnd();
}

SpinTest::SpinTest(uint32_t pollPeriod, uint32_t timeout)
    : m_timeout(timeout), m_start(Time::GetTime()), m_pollPeriod(pollPeriod)
{
}

// Sleeps before it measures. With a period of 100 and a time-out of 250, the tests at about 100
// and 200 let the wait go on and the one at about 300 times out; an elapsed time equal to the
// time-out still passes, and 0xffffffff never times out.
bool SpinTest::Test(const char* file, int line, const char* condition)
{
    Posix::SleepMilliseconds(m_pollPeriod);
    m_elapsed = uint32_t(Time::GetTime().GetValue() - m_start.GetValue());
    // A time-out of 0 ends at the first test, however little the clock moved in the poll.
    if (m_timeout == 0xffffffffu || (m_timeout != 0 && m_elapsed <= m_timeout))
        return true;
    m_timedOut = true;
    if (m_mode == Signal)
    {
        SignalError(nullptr, 0, ErrorTimeout, 0);
        return false;
    }
    if (EventLog::GetLevel() <= EventLog::Fatal)
    {
        StringStream text;
        text << "Timeout occured waiting to satisfy " << condition << ", at <" << file << "," << int32_t(line) << ">";
        EventLog::Log(EventLog::Fatal, "%s", text.CStr());
    }
    return true;
}

uint32_t SpinTest::GetRemainingTime()
{
    if (m_timeout == 0xffffffffu)
        return 0xffffffffu;
    m_elapsed = uint32_t(Time::GetTime().GetValue() - m_start.GetValue());
    // A time-out of 1000 leaves 700 after 300 and 0 after 1200; without the comparison the
    // unsigned difference would wrap.
    return m_elapsed < m_timeout ? m_timeout - m_elapsed : 0;
}
}  // namespace Ostrel
