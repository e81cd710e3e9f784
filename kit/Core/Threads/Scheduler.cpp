/*
 * Runs reference-counted jobs from Dispatch, on a worker thread or on the caller's. Queue files a
 * job by its state into the ready list, the suspended list or the map ordered by due time;
 * UpdateQueues moves due and readied jobs to the ready list, and DispatchOnce pops them for
 * RunJob, which runs each and files it again or releases it. Inline jobs have a list of their own
 * and run at the start and end of a dispatch. A queued job carries one reference, taken over from
 * the caller. Locks nest in the order instance, core, queue; jobs run under the core lock, except
 * inline ones.
 */
#include "kit/Core/Threads/Scheduler.h"

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/InstanceTable.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Diagnostics/ProfilingUnit.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Diagnostics/WaterMark.h"

namespace Ostrel
{
namespace
{
// A null time stands for no deadline and never counts as passed; a time-out of 0 gives a deadline
// that has passed at the first check.
Time SchedulerDeadline(uint32_t timeout)
{
    if (timeout == Scheduler::NoTimeout)
        return Time();
    return Time(Time::GetTime().GetValue() + timeout);
}

bool SchedulerDeadlinePassed(Time deadline)
{
    return !deadline.IsNull() && Time::GetTime().GetValue() >= deadline.GetValue();
}

void LogInlineJobState(uint32_t state)
{
    if (EventLog::GetLevel() <= EventLog::Error)
        EventLog::Log(EventLog::Error, "Scheduler: an inline job came back %s; it is completed",
                      Job::GetStateName(state));
}
}  // namespace

void Scheduler::SchedulerWorkerThread::DoWork()
{
    // Slices of 100 ms bring the worker back to WorkerLoop, which tests the pool's state between
    // them.
    if (m_scheduler != nullptr)
        m_scheduler->Dispatch(100, DispatchUntilDeadline);
}

Scheduler::Scheduler(SchedulerWorkerThread* workers)
    : m_workers(workers), m_events(1), m_instanceContext(InstanceControl::GetCurrentContext())
{
    // A pool handed in is owned from here on: the destructor deletes it just like one made here.
    if (m_workers == nullptr)
        m_workers = new ("Scheduler", 120) SchedulerWorkerThread();
    if (m_workers != nullptr)
        m_workers->SetScheduler(this);
    m_event = m_events.CreateEvent(0, 0);
    m_jobCounter = new ("Scheduler", 0) WaterMark("Scheduler Jobs", true, 60000);
    m_busyRatio = new ("Scheduler", 0) WaterMark("Scheduler Busy Ratio", true, 2000);
    m_jobProcessing = new ("Scheduler", 0) ProfilingUnit("JobProcessing", 0);
    m_dispatchGap = new ("Scheduler", 0) ProfilingUnit("SchedulerDispatch", 0);
}

Scheduler::~Scheduler()
{
    // The worker goes first, since it uses the queues, the event and the counters that are taken
    // down below.
    StopWorkerThread();
    delete m_workers;
    m_workers = nullptr;
    // Whatever is still queued is given back.
    Job* chain = nullptr;
    {
        ScopedCS hold(m_queueLock);
        for (JobList* list : {&m_inline, &m_ready, &m_suspended})
        {
            while (Job* job = list->head)
            {
                // Unlink clears the job's links, so the link into the release chain is written
                // after it.
                Unlink(*list, job);
                job->m_next = chain;
                chain = job;
            }
        }
        for (auto& entry : m_timed)
        {
            entry.second->m_queue = InNoQueue;
            entry.second->m_next = chain;
            chain = entry.second;
        }
        m_timed.clear();
    }
    ReleaseChain(chain);
    m_events.DeleteEvent(m_event);
    delete m_jobProcessing;
    delete m_dispatchGap;
    delete m_jobCounter;
    delete m_busyRatio;
}

bool Scheduler::StartWorkerThread()
{
    m_stopping.store(false);
    return m_workers != nullptr && m_workers->Launch(1);
}

bool Scheduler::StopWorkerThread()
{
    if (m_workers == nullptr || m_workers->GetState() != WorkerThreads::Running)
        return false;
    // The worker's dispatch ends at once instead of at its deadline.
    m_stopping.store(true);
    // The flag is set before the wake-up; in the other order the worker could wake, find it unset
    // and wait again.
    Wake();
    const bool stopped = m_workers->Stop();
    // Cleared again so that a later dispatch on another thread is not cut short.
    m_stopping.store(false);
    return stopped;
}

// The caller holds the queue lock and the job is in no queue. With A, B in the list, adding C at
// the front gives C, A, B, so C is popped next; at the back it gives A, B, C.
void Scheduler::Link(JobList& list, Job* job, bool front, QueueId id)
{
    job->m_queue = id;
    if (front)
    {
        job->m_previous = nullptr;
        job->m_next = list.head;
        if (list.head != nullptr)
            list.head->m_previous = job;
        else
            list.tail = job;
        list.head = job;
    }
    else
    {
        job->m_next = nullptr;
        job->m_previous = list.tail;
        if (list.tail != nullptr)
            list.tail->m_next = job;
        else
            list.head = job;
        list.tail = job;
    }
    ++list.count;
}

// The job must be in this very list, or the head, tail and count go wrong. Its links are cleared,
// so a caller walking the list reads the next job beforehand.
void Scheduler::Unlink(JobList& list, Job* job)
{
    if (job->m_previous != nullptr)
        job->m_previous->m_next = job->m_next;
    else
        list.head = job->m_next;
    if (job->m_next != nullptr)
        job->m_next->m_previous = job->m_previous;
    else
        list.tail = job->m_previous;
    job->m_next = job->m_previous = nullptr;
    job->m_queue = InNoQueue;
    --list.count;
}

Scheduler::JobList* Scheduler::ListOf(uint8_t id)
{
    switch (id)
    {
    case InReadyQueue:
        return &m_ready;
    case InSuspendedQueue:
        return &m_suspended;
    case InInlineQueue:
        return &m_inline;
    // The timed queue is a map and has no list, so Remove searches it separately.
    default:
        return nullptr;
    }
}

// Called without the queue lock, because a last Release runs the job's destructor. The next link
// is read first, as the job may be gone after its Release.
void Scheduler::ReleaseChain(Job* chain)
{
    while (chain != nullptr)
    {
        Job* next = chain->m_next;
        chain->m_next = nullptr;
        chain->Release();
        chain = next;
    }
}

// Needs the queue lock. On false, for a Running or Complete job, nothing was stored and the
// reference is still the caller's to release.
bool Scheduler::File(Job* job, bool front)
{
    uint32_t state = job->GetState();
    if (state == JobState::Initial)
    {
        const uint32_t initial = JobState::Initial;
        // The change applies only if the state is still Initial; one set by another thread
        // meanwhile is kept, and the state is read again to follow it.
        job->ChangeState(JobState::Ready, &initial);
        state = job->GetState();
    }
    switch (state)
    {
    case JobState::Ready:
        Link(m_ready, job, front, InReadyQueue);
        break;
    case JobState::Suspended:
        Link(m_suspended, job, front, InSuspendedQueue);
        break;
    case JobState::Waiting:
        job->m_queue = InTimedQueue;
        // The key is the due time: a delay of 50 filed at 1000 gives 1050. The front flag has no
        // effect here.
        m_timed.emplace(Time::GetTime().GetValue() + job->GetWaitingDelay(), job);
        break;
    default:
        return false;
    }
    m_jobCounter->Add(1);
    return true;
}

// Consumes the caller's reference whether it succeeds or not, so the caller must not release a
// refused job. If the job is queued already, the extra reference goes and the queue's own stays.
bool Scheduler::Queue(Job* job, bool front)
{
    if (job == nullptr)
        return false;
    bool stored = false;
    {
        ScopedCS hold(m_queueLock);
        if (job->m_queue != InNoQueue)
        {
            if (EventLog::GetLevel() <= EventLog::Error)
                EventLog::Log(EventLog::Error, "%s", "Scheduler::Queue: the job is queued already");
        }
        else
            stored = File(job, front);
    }
    if (!stored)
    {
        job->Release();
        return false;
    }
    Wake();
    return true;
}

bool Scheduler::Remove(Job* job)
{
    if (job == nullptr)
        return false;
    bool found = false;
    {
        // DispatchOnce holds the core lock around a run, so this waits until a job running on
        // another thread has finished. The lock is recursive, so a job can still remove itself
        // from inside its run.
        ScopedCS core(m_coreLock);
        ScopedCS hold(m_queueLock);
        if (job->m_queue == InTimedQueue)
        {
            for (auto it = m_timed.begin(); it != m_timed.end(); ++it)
            {
                if (it->second == job)
                {
                    m_timed.erase(it);
                    job->m_queue = InNoQueue;
                    found = true;
                    break;
                }
            }
            // A dispatcher may be sleeping until this job's due time; the signal makes it work out
            // its wait again.
            if (found)
                m_event->Signal();
        }
        else if (job->m_queue == InReadyQueue || job->m_queue == InSuspendedQueue)
        {
            Unlink(*ListOf(job->m_queue), job);
            found = true;
        }
        if (found)
            m_jobCounter->Subtract(1);
        else if (job->m_queue == InCurrentRun)
        {
            // The job about to run: its count was taken off when it left the ready queue.
            for (CurrentRun* run = m_runs; run != nullptr; run = run->next)
            {
                if (run->job == job && run->pending)
                {
                    // RunJob reads this flag before the run and again after it: a job not yet
                    // started is not run, and one that removes itself is not filed again. The
                    // reference is released below, so RunJob leaves it alone.
                    run->pending = false;
                    found = true;
                    break;
                }
            }
        }
    }
    if (found)
        job->Release();
    return found;
}

// Returns true when at least one job reached the ready list, which tells DispatchOnce to go on.
// Finished jobs are chained and released after both locks are left.
bool Scheduler::UpdateQueues()
{
    bool madeReady = false;
    Job* chain = nullptr;
    {
        ScopedCS core(m_coreLock);
        ScopedCS hold(m_queueLock);
        const uint64_t now = Time::GetTime().GetValue();
        while (!m_timed.empty())
        {
            auto first = m_timed.begin();
            Job* job = first->second;
            const uint32_t state = job->GetState();
            // The map is ordered by due time, so the first job not yet due ends the walk. A
            // Complete job at the front is taken out early; one behind a job not yet due waits its
            // turn.
            if (state != JobState::Complete && first->first > now)
                break;
            m_timed.erase(first);
            job->m_queue = InNoQueue;
            m_jobCounter->Subtract(1);
            if (state == JobState::Waiting)
            {
                const uint32_t waiting = JobState::Waiting;
                // Only a job still Waiting becomes Ready, so a state set by another thread in
                // between survives.
                job->ChangeState(JobState::Ready, &waiting);
            }
            // A job whose state was changed while it waited goes where that state says.
            if (job->GetState() != JobState::Complete && File(job, false))
                madeReady = madeReady || job->m_queue == InReadyQueue;
            else
            {
                job->m_next = chain;
                chain = job;
            }
        }
        for (Job* job = m_suspended.head; job != nullptr;)
        {
            if (job->GetState() == JobState::Suspended)
                job->Poll();
            // The link, state and queue are read after Poll, which may have readied the job or,
            // since the locks are recursive, changed the list. A job readied by Poll moves in this
            // same pass.
            Job* next = job->m_next;
            const uint32_t state = job->GetState();
            if (job->m_queue == InSuspendedQueue && state == JobState::Ready)
            {
                Unlink(m_suspended, job);
                Link(m_ready, job, false, InReadyQueue);
                madeReady = true;
            }
            else if (job->m_queue == InSuspendedQueue && state == JobState::Complete)
            {
                Unlink(m_suspended, job);
                m_jobCounter->Subtract(1);
                job->m_next = chain;
                chain = job;
            }
            job = next;
        }
    }
    ReleaseChain(chain);
    return madeReady;
}

Job* Scheduler::PopReady(CurrentRun& run)
{
    ScopedCS hold(m_queueLock);
    Job* job = m_ready.head;
    if (job == nullptr)
        return nullptr;
    Unlink(m_ready, job);
    job->m_queue = InCurrentRun;
    // A second reference, held by DispatchOnce until after the run; the queue's own may be
    // released by Remove at any point before then.
    job->AddRef();
    m_jobCounter->Subtract(1);
    run.job = job;
    run.pending = true;
    // The run record lives on the stack of DispatchOnce and is linked so that Remove can find a
    // popped job; RunJob must unlink it before that frame moves on.
    run.next = m_runs;
    m_runs = &run;
    return job;
}

void Scheduler::RunJob(Job* job, Time deadline, CurrentRun& run)
{
    // Remove changes `pending` under the core lock, which this thread holds.
    const uint32_t ready = JobState::Ready;
    // A job that was completed or suspended between the pop and this point is not run; the code
    // below releases it or files it by its new state.
    if (run.pending && job->ChangeState(JobState::Running, &ready))
    {
        if (m_traceJobs.load())
            job->Trace(nullptr);
        job->Perform(deadline);
    }
    bool release = false;
    {
        ScopedCS hold(m_queueLock);
        // Searched from the head because a nested dispatch, or a pop on another thread, can have
        // put newer runs in front.
        for (CurrentRun** link = &m_runs; *link != nullptr; link = &(*link)->next)
        {
            if (*link == &run)
            {
                *link = run.next;
                break;
            }
        }
        job->m_queue = InNoQueue;
        // Not pending: removed, and the scheduler's reference is gone already.
        if (run.pending)
            release = job->GetState() == JobState::Complete || !File(job, false);
        run.pending = false;
    }
    if (release)
        job->Release();
    else
        Wake();
}

void Scheduler::DispatchOnce(Time deadline)
{
    UpdateQueues();
    bool lastPass = false;
    for (;;)
    {
        CurrentRun run;
        Job* job = PopReady(run);
        if (job != nullptr)
        {
            // Read once before the run, so that Enter and Leave match even if the job changes its
            // requirement while it runs.
            const bool instanceLock = job->RequiresInstanceLock();
            if (instanceLock)
                GetInstanceLock().Enter();
            m_coreLock.Enter();
            // The run's duration on the fine counter (a unit that only reports).
            const uint64_t start = SystemClock::GetCounterMicroseconds();
            RunJob(job, deadline, run);
            m_jobProcessing->AddSample(SystemClock::GetCounterMicroseconds() - start);
            m_coreLock.Leave();
            if (instanceLock)
                GetInstanceLock().Leave();
            // Released after the locks are left, since this can be the last reference and run the
            // job's destructor.
            job->Release();
        }
        else if (!UpdateQueues())
            lastPass = true;
        // Tested after the run, so even a time-out of 0 runs one ready job.
        if (SchedulerDeadlinePassed(deadline) || lastPass)
            break;
    }
}

void Scheduler::RunInlineJobs(Time deadline)
{
    // The jobs of the queue as it stands, each held for its run.
    Job* jobs[16];
    Job** taken = jobs;
    uint32_t count = 0;
    {
        ScopedCS hold(m_queueLock);
        if (m_inline.count == 0)
            return;
        if (m_inline.count > 16)
            taken = static_cast<Job**>(KitAllocate(sizeof(Job*) * m_inline.count));
        // Without memory for the array no inline job runs this time; they stay in their list.
        if (taken == nullptr)
            return;
        for (Job* job = m_inline.head; job != nullptr; job = job->m_next)
        {
            // The extra reference keeps the job alive if it is removed while this snapshot is
            // worked through. The queue lock is not held during the runs, so jobs may add or
            // remove inline jobs; additions wait for the next call.
            job->AddRef();
            taken[count++] = job;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        Job* job = taken[i];
        job->SetReady();
        job->SetRunning();
        if (m_traceJobs.load())
            job->Trace(nullptr);
        job->Perform(deadline);
        // An inline job stays in the inline queue: one that comes back waiting for something is
        // completed rather than linked into a second queue.
        const uint32_t state = job->GetState();
        if (state != JobState::Complete)
        {
            LogInlineJobState(state);
            job->CompleteNow();
        }
        // Back to Initial, since the job stays in the inline list and runs again at the next call.
        job->Reset();
        job->Release();
    }
    if (taken != jobs)
        KitFree(taken);
}

// Sleeps until signalled, at most the given time and no longer than the first timed job allows:
// with a limit of 100, a job due at 1050 and the clock at 1000, it waits 50. An overdue job gives
// 0.
void Scheduler::WaitForWork(uint32_t milliseconds)
{
    {
        ScopedCS hold(m_queueLock);
        if (!m_timed.empty())
        {
            const uint64_t first = m_timed.begin()->first;
            const uint64_t now = Time::GetTime().GetValue();
            const uint64_t until = first > now ? first - now : 0;
            if (until < milliseconds)
                milliseconds = uint32_t(until);
        }
    }
    Event* event = nullptr;
    m_events.Wait(milliseconds, event);
}

void Scheduler::Wake()
{
    if (m_event != nullptr)
        m_event->Signal();
}

void Scheduler::Dispatch(uint32_t timeout, uint32_t flags)
{
    CallPolicyScope scope(m_policy);
    {
        ScopedCS hold(m_statsLock);
        if (m_dispatchedOnce)
        {
            // Measured from the end of the previous dispatch, in microseconds: a gap of 1500000 is
            // above the limit of one second and is logged as 1500 ms. The first dispatch has
            // nothing to measure from.
            const uint64_t gap = m_stopWatch.GetElapsed(false);
            if (gap > 1000000 && EventLog::GetLevel() <= EventLog::Warning)
            {
                StringStream text;
                text << "A long delay has been observed between two calls to Scheduler::Dispatch (" << gap / 1000
                     << " ms)";
                EventLog::Log(EventLog::Warning, "%s", text.CStr());
            }
            m_dispatchGap->AddSample(gap);
        }
    }
    const Time deadline = SchedulerDeadline(timeout);
    RunInlineJobs(deadline);
    if ((flags & DispatchInlineOnly) == 0)
    {
        for (;;)
        {
            // A job may call Dispatch itself; only the outermost call records times, or the nested
            // one would overwrite the start of the pass it runs in.
            const bool outermost = m_policy.GetDepth() == 1;
            if (outermost)
            {
                ScopedCS hold(m_statsLock);
                const Time now = Time::GetTime();
                if (!m_dispatchStart.IsNull() && !m_dispatchEnd.IsNull())
                {
                    const uint64_t busy = m_dispatchEnd.GetValue() - m_dispatchStart.GetValue();
                    const uint64_t idle = now.GetValue() - m_dispatchEnd.GetValue();
                    // The share of the previous pass in the time from its start to now: 30 ms busy
                    // and 70 ms idle give 30. The test avoids a division by zero when the clock
                    // has not moved.
                    if (busy + idle > 0)
                        m_busyRatio->Set(uint32_t(busy * 100 / (busy + idle)));
                }
                m_dispatchStart = now;
            }
            DispatchOnce(deadline);
            if (outermost)
            {
                ScopedCS hold(m_statsLock);
                m_dispatchEnd = Time::GetTime();
            }
            if ((flags & DispatchUntilDeadline) == 0 || m_stopping.load())
                break;
            if (deadline.IsNull())
            {
                // Without a deadline only a signal or a due job ends the wait; the stop flag is
                // then seen after the next DispatchOnce.
                WaitForWork(EventHandler::Infinite);
                continue;
            }
            const uint64_t now = Time::GetTime().GetValue();
            if (now >= deadline.GetValue())
                break;
            // The difference fits in 32 bits, because the deadline was built from a 32-bit
            // time-out.
            WaitForWork(uint32_t(deadline.GetValue() - now));
            if (SchedulerDeadlinePassed(deadline) || m_stopping.load())
                break;
        }
    }
    if (!SchedulerDeadlinePassed(deadline))
        RunInlineJobs(deadline);
    ScopedCS hold(m_statsLock);
    // Restarted at the end, so the time spent in the dispatch does not count towards the next gap.
    m_stopWatch.Reset();
    m_dispatchedOnce = true;
}

// Takes over the caller's reference only on success; on false the caller keeps it, unlike with
// Queue. There is no wake-up: the job runs when inline jobs are next run.
bool Scheduler::AddInlineJob(Job* job)
{
    if (job == nullptr)
        return false;
    ScopedCS hold(m_queueLock);
    if (job->m_queue != InNoQueue)
        return false;
    Link(m_inline, job, false, InInlineQueue);
    return true;
}

bool Scheduler::RemoveInlineJob(Job* job)
{
    if (job == nullptr)
        return false;
    {
        ScopedCS hold(m_queueLock);
        if (job->m_queue != InInlineQueue)
            return false;
        // A call of RunInlineJobs that has already taken its snapshot may still run the job once
        // after this.
        Unlink(m_inline, job);
    }
    job->Release();
    return true;
}

Scheduler* Scheduler::GetCurrent()
{
    Core* core = Core::GetInstance();
    return core != nullptr ? core->GetScheduler() : nullptr;
}

void Scheduler::DispatchCurrent(uint32_t timeout)
{
    ScopedCS hold(GetInstanceLock());
    Scheduler* scheduler = GetCurrent();
    // With a worker present the jobs are its business, and this call does nothing.
    if (scheduler == nullptr || scheduler->GetNbWorkerThreads() != 0)
        return;
    // Acquired before the lock is let go and released after the dispatch, so that the scheduler
    // stays valid while it runs without this hold on the instance lock.
    Core::AcquireInstance();
    hold.Release();
    scheduler->Dispatch(timeout, 0);
    Core::ReleaseInstance();
}

void Scheduler::DispatchAll(uint32_t timeout)
{
    // Context 0 is the only valid context of this system.
    DispatchCurrent(timeout);
}

void Scheduler::RunInlineJobsIfNoWorker()
{
    ScopedCS hold(GetInstanceLock());
    Scheduler* scheduler = GetCurrent();
    if (scheduler == nullptr || scheduler->GetNbWorkerThreads() != 0)
        return;
    Core::AcquireInstance();
    hold.Release();
    scheduler->RunInlineJobs(Time());
    Core::ReleaseInstance();
}

// True only if a worker exists and the caller is not dispatching. Otherwise a plain blocking wait
// could hold up the very dispatching it waits for.
bool Scheduler::MustWaitPassively()
{
    Scheduler* scheduler = GetCurrent();
    return scheduler != nullptr && scheduler->GetNbWorkerThreads() > 0 && !scheduler->IsDispatchingThread();
}

// Inline jobs and a job taken out for its run do not count as queued.
bool Scheduler::IsQueued(Job* job)
{
    ScopedCS hold(m_queueLock);
    return job != nullptr && (job->m_queue == InReadyQueue || job->m_queue == InSuspendedQueue ||
                              job->m_queue == InTimedQueue);
}

void Scheduler::ClearQueues()
{
    ScopedCS hold(m_queueLock);
    for (JobList* list : {&m_ready, &m_suspended})
    {
        while (Job* job = list->head)
            Unlink(*list, job);
    }
    for (auto& entry : m_timed)
        entry.second->m_queue = InNoQueue;
    m_timed.clear();
}

uint32_t Scheduler::GetTotalQueueSize()
{
    ScopedCS hold(m_queueLock);
    return m_ready.count + m_suspended.count + uint32_t(m_timed.size());
}

// Checks every 100 ms for up to 30000 ms and dispatches nothing itself, so another thread must
// work the queues off. An empty queue returns without sleeping. Jobs taken out for a run are not
// in the total, so the last one may still be running when this returns true.
bool Scheduler::WaitUntilQueuesEmpty()
{
    SpinTest test(100, 30000);
    test.SetSignalMode();
    while (GetTotalQueueSize() > 0 && test.Test("Scheduler", 412, "GetTotalQueueSize()>0"))
    {
    }
    return GetTotalQueueSize() == 0;
}

uint32_t Scheduler::GetNbWorkerThreads()
{
    return m_workers != nullptr ? m_workers->GetNbThreads() : 0;
}
}  // namespace Ostrel
