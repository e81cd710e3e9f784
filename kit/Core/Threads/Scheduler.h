#pragma once
// The scheduler of a kit instance: it keeps ready, suspended and timed jobs, runs ready jobs one
// at a time under the kit's core lock (its first critical section), promotes timed jobs when their
// time comes, and measures itself. It is pumped by Dispatch, on its own worker thread
// ("WorkerThread ID 1", the normal mode) or by the host.
//
// Lock order: the InstanceLock, the core lock, the queue lock, then the locks of single objects.
// Any thread may Queue and Remove; jobs run only inside a dispatch.

#include <atomic>
#include <cstdint>
#include <map>

#include "kit/Core/Threads/CallPolicy.h"
#include "kit/Core/Threads/EventHandler.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
class Job;
class ProfilingUnit;
class WaterMark;

class Scheduler : public RootObject
{
public:
    static constexpr uint32_t NoTimeout = 0xffffffff;
    enum DispatchFlags : uint32_t
    {
        // Keep dispatching, and waiting for work, until the deadline.
        DispatchUntilDeadline = 1,
        // Run the inline queue only.
        DispatchInlineOnly = 2
    };

    // The worker-thread object of a scheduler: each turn of its loop is Dispatch (100, 1).
    class SchedulerWorkerThread : public WorkerThreads
    {
    public:
        SchedulerWorkerThread() = default;
        ~SchedulerWorkerThread() override { Stop(); }
        void DoWork() override;
        void SetScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }

    private:
        Scheduler* m_scheduler = nullptr;
    };

    // With no worker-thread object given, the scheduler makes one of its own (no thread runs
    // until StartWorkerThread).
    explicit Scheduler(SchedulerWorkerThread* workers = nullptr);
    virtual ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // One worker thread.
    bool StartWorkerThread();
    bool StopWorkerThread();

    // Hands a job over (with one of the caller's references) by its state: Initial and Ready to
    // the ready queue (at the front if asked), Suspended to the suspended queue, Waiting to the
    // timed queue. A Running or Complete job, or one already queued, is not stored: false, and the
    // reference is given back.
    bool Queue(Job* job, bool front = false);
    // Takes a queued job out (or keeps the job about to run from running) and gives back the
    // scheduler's reference; false when it was not found.
    bool Remove(Job* job);
    // Runs jobs on the calling thread; a timeout of 0xffffffff has no deadline.
    void Dispatch(uint32_t timeout, uint32_t flags);

    // The inline queue (the caller has acquired a reference for it); its jobs run at the start
    // and end of every dispatch, without the core lock, and must come back Running or Complete.
    bool AddInlineJob(Job* job);
    bool RemoveInlineJob(Job* job);

    // Pumps for hosts and waits: the current core's scheduler when no worker thread runs it.
    static void DispatchCurrent(uint32_t timeout);
    static void DispatchAll(uint32_t timeout);
    static void RunInlineJobsIfNoWorker();
    // True when the current core's scheduler has worker threads and the calling thread is not
    // inside its dispatch (another thread dispatches).
    static bool MustWaitPassively();
    // The current core's scheduler, or null.
    static Scheduler* GetCurrent();

    bool IsQueued(Job* job);
    // Empties the ready, suspended and timed queues without releasing their jobs.
    void ClearQueues();
    // Ready, suspended and timed jobs (not the inline queue).
    uint32_t GetTotalQueueSize();
    // False (0xe000000c) when the queues are not empty after 30 s.
    bool WaitUntilQueuesEmpty();
    uint32_t GetNbWorkerThreads();
    bool IsDispatchingThread() const { return m_policy.IsOwnedByCurrentThread(); }
    void SetTraceJobs(bool on) { m_traceJobs.store(on); }
    bool GetTraceJobs() const { return m_traceJobs.load(); }
    // Ends a wait for work (a job made ready outside the queues).
    void Wake();

    // The kit's core lock.
    CriticalSection& GetCoreLock() { return m_coreLock; }
    WaterMark* GetJobCounter() const { return m_jobCounter; }
    WaterMark* GetBusyRatio() const { return m_busyRatio; }
    ProfilingUnit* GetJobProcessingUnit() const { return m_jobProcessing; }
    ProfilingUnit* GetDispatchUnit() const { return m_dispatchGap; }
    uint32_t GetInstanceContext() const { return m_instanceContext; }

private:
    enum QueueId : uint8_t
    {
        InNoQueue = 0,
        InReadyQueue = 1,
        InSuspendedQueue = 2,
        InTimedQueue = 3,
        InInlineQueue = 4,
        // Taken from the ready queue to run.
        InCurrentRun = 5
    };
    struct JobList
    {
        Job* head = nullptr;
        Job* tail = nullptr;
        uint32_t count = 0;
    };
    // A job taken from the ready queue to run; Remove clears `pending` to keep it from running.
    struct CurrentRun
    {
        Job* job = nullptr;
        bool pending = false;
        CurrentRun* next = nullptr;
    };
    typedef std::multimap<uint64_t, Job*, std::less<uint64_t>, KitAllocator<std::pair<const uint64_t, Job*>>> TimedQueue;

    static void Link(JobList& list, Job* job, bool front, QueueId id);
    static void Unlink(JobList& list, Job* job);
    JobList* ListOf(uint8_t id);
    // Files a job by its state (queue lock held); false when it is stored nowhere.
    bool File(Job* job, bool front);
    bool UpdateQueues();
    Job* PopReady(CurrentRun& run);
    void RunJob(Job* job, Time deadline, CurrentRun& run);
    void DispatchOnce(Time deadline);
    void RunInlineJobs(Time deadline);
    void WaitForWork(uint32_t milliseconds);
    // Releases every job chained through the next links (outside the locks).
    static void ReleaseChain(Job* chain);

    SchedulerWorkerThread* m_workers = nullptr;
    EventHandler m_events;
    Event* m_event = nullptr;
    CriticalSection m_coreLock;
    CriticalSection m_queueLock;
    JobList m_ready;
    JobList m_suspended;
    JobList m_inline;
    TimedQueue m_timed;
    CurrentRun* m_runs = nullptr;
    WaterMark* m_jobCounter = nullptr;
    WaterMark* m_busyRatio = nullptr;
    ProfilingUnit* m_jobProcessing = nullptr;
    ProfilingUnit* m_dispatchGap = nullptr;
    // The dispatch bookkeeping has a lock of its own: several threads may dispatch at once.
    CriticalSection m_statsLock;
    Time m_dispatchStart;
    Time m_dispatchEnd;
    uint32_t m_instanceContext = 0;
    SingleThreadCallPolicy m_policy;
    StopWatch m_stopWatch;
    bool m_dispatchedOnce = false;
    std::atomic<bool> m_traceJobs{false};
    std::atomic<bool> m_stopping{false};
};
}  // namespace Ostrel
