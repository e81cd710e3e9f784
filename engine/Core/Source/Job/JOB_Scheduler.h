#pragma once
// The job scheduler: one scheduler thread walks kicked chains phase by phase and
// cuts each phase into commands of consecutive jobs; worker threads take the
// commands from a two-priority queue and run the kernels. Single pool jobs go
// straight onto the command queue.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Job/JOB_Batch.h"
#include "Job/JOB_Types.h"
#include "Job/JOB_Wait.h"

class jobManager;
class JobSchedulerThread;
struct syThread;

// A bounded FIFO of pointers; touched only under its queue's lock (the count
// may be read without it).
struct JobRing
{
    int32_t capacity = 0;
    void** items = nullptr;
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    std::atomic<int32_t> count{0};

    void Configure(int32_t newCapacity);
    ~JobRing();
    bool CanPush() const { return count.load(std::memory_order_relaxed) < capacity; }
    bool HasItems() const { return count.load(std::memory_order_relaxed) > 0; }
    bool PushItem(void* item);
    void* PopItem();
};

// One participant's share of a range's groups: the next group and the end
// group, with the opening's generation and the chain's priority. Empty when the
// next group is not below the end. On a cache line of its own, so that its
// owner claims without contention.
struct alignas(64) JobRangeStripe
{
    std::atomic<uint64_t> word{0};
};

// A job list handed to the workers whole. Its groups of consecutive jobs are
// split into one stripe per participant (each worker, and the thread waiting
// for the chain when it runs jobs); a participant claims the groups of its own stripe one at a
// time and, when it has none left, takes half of the fullest other stripe. The
// fields are written before the stripes that open the range and stay as they
// are until every claimed group has arrived at the barrier.
struct alignas(64) JobRange
{
    JobRangeStripe* stripes = nullptr;
    int32_t stripeCount = 0;
    uint64_t generation = 0; // of the last opening; written by the opener only
    std::atomic<uint64_t> openSerial{0}; // order of opening: earlier ranges are claimed first
    Job* first = nullptr;
    uint32_t jobCount = 0;
    uint32_t groupCount = 0; // of the last opening
    uint32_t groupSize = 1;
    bool codesLaidOut = false; // the jobs' codes already read as this opening would write them
    int32_t priority = 0;
    JobBarrier* barrier = nullptr;
    jobAutoResetEvent* event = nullptr;       // the scheduler's wake event, in the last job code of each group
    JobSchedulerThread* scheduler = nullptr;  // advanced by the phase's last arrival

    JobRange() = default;
    ~JobRange();
    JobRange(const JobRange&) = delete;
    JobRange& operator=(const JobRange&) = delete;

    // Gives the range one stripe per participant; false when out of memory.
    bool SetParticipants(int32_t count);
    // Shares groups out over the stripes and opens them (the fields written before).
    void Open(uint32_t groups, int32_t chainPriority);
    // Some stripe still has a group that a thread serving the given priorities may claim.
    bool HasGroups(bool immediateOnly = false) const;
};
// What a worker takes: a command (first job and its run length in its code) or
// claimed groups of a range: their first job, its index and the number of jobs.
struct JobWork
{
    const Job* command = nullptr;
    JobRange* range = nullptr;
    uint32_t firstIndex = 0;
    uint32_t count = 0;
};

// Lock and events shared by both queue kinds.
class JobQueueThreadSafety
{
public:
    jobAutoResetEvent& GetSpaceEvent() { return m_spaceEvent; }
    jobAutoResetEvent& GetItemEvent() { return m_itemEvent; }

protected:
    jobSpinLock m_lock;
    jobAutoResetEvent m_spaceEvent; // set after every successful pop
    jobAutoResetEvent m_itemEvent;  // set after every successful push
};

// Commands (pointers to the first job of a run) at priority 0 (immediate) and 1.
class JobPriorityQueue : public JobQueueThreadSafety
{
public:
    JobPriorityQueue(int32_t capacity0, int32_t capacity1);

    bool CanPush(int32_t priority) const;
    bool PushItem(const Job* item, int32_t priority);
    bool CanPop(bool immediateOnly) const;
    const Job* PopItem(bool immediateOnly);

    // Waits up to 1 ms for room, then pushes under the lock; false when full.
    bool Push(const Job* item, int32_t priority);
    // Pushes as many of the items, in order, as there is room for under one
    // lock; waits up to 1 ms for room first when there is none. The number pushed.
    int32_t PushSome(const Job* const* items, int32_t count, int32_t priority);
    // Waits up to 1 ms (shortWait) or 5 ms for an item, then pops under the lock.
    const Job* Pop(bool immediateOnly, bool shortWait);
    // The workers' take: a group of an open range or a command. Looks for a short
    // while, announcing that it looks so that producers need not wake anyone,
    // then sleeps up to 5 ms on the item event. False when nothing came.
    // searchFirst false (a worker whose last wait timed out with nothing to take): no search
    // before the sleep, so an idle worker wakes for its timeout and sleeps again at once.
    // timedOut (may be null) is set when false is answered because the sleep ran out.
    bool TakeForWorker(int32_t participant, bool immediateOnly, JobWork* work, bool searchFirst = true,
                       bool* timedOut = nullptr);
    int32_t GetCount(int32_t priority) const { return m_rings[priority].count.load(std::memory_order_relaxed); }

    // Ranges: up to MaxRanges places, each bound once to a range that opens and
    // closes many times.
    static constexpr int32_t MaxRanges = 64;
    bool BindRange(int32_t place, JobRange* range);
    // Opens the bound range at place (its fields and state already written) and wakes a worker.
    void OpenRange(int32_t place);
    // Claims one group of an open range; false when none is left.
    bool ClaimGroup(int32_t participant, bool immediateOnly, JobWork* work);
    // Claims one group of the given range for the participant (its stripe
    // index); false when none is left.
    static bool ClaimFrom(JobRange* range, int32_t participant, bool immediateOnly, JobWork* work);
    bool HasOpenRange(bool immediateOnly) const;

private:
    const Job* TakeLocked(bool immediateOnly);
    // Wakes sleeping workers (up to count of them) unless one is looking for work.
    void WakeAfterPush(int32_t count = 1);
    bool CanTake(bool immediateOnly) const { return CanPop(immediateOnly) || HasOpenRange(immediateOnly); }

    JobRing m_rings[2];
    std::atomic<int32_t> m_searching{0}; // workers looking for a command without sleeping
    std::atomic<uint64_t> m_openRanges{0}; // places whose range may have groups left
    std::atomic<uint64_t> m_openSerial{0};
    JobRange* m_ranges[MaxRanges] = {};
};
typedef JobPriorityQueue JobCommandQueue;

// Kicked chains waiting for a scheduler slot.
class JobQueue : public JobQueueThreadSafety
{
public:
    explicit JobQueue(int32_t capacity);

    bool CanPush() const { return m_ring.CanPush(); }
    bool CanPop() const { return m_ring.HasItems(); }
    bool Push(JobChain* chain);
    JobChain* Pop(bool shortWait);
    int32_t GetCount() const { return m_ring.count.load(std::memory_order_relaxed); }

private:
    JobRing m_ring;
};
typedef JobQueue JobChainQueue;

enum JobChainSchedulerStatus : int32_t
{
    JobChainSchedulerStatus_NoChain = 0,
    JobChainSchedulerStatus_Waiting = 1,
    JobChainSchedulerStatus_AddedJobs = 2,
    JobChainSchedulerStatus_Finished = 3,
};

// One scheduler slot: the chain it runs and the barrier of the current phase.
class JobChainScheduler
{
public:
    JobChainScheduler();
    void Init(JobChain* chain);
    JobRange* GetRange() { return m_rangePlace >= 0 ? &m_range : nullptr; }
    JobChainSchedulerStatus Update(JobCommandQueue* queue, jobAutoResetEvent* wakeEvent, int32_t workerCount);
    bool HasChain() const { return m_chain != nullptr; }
    // Gives the slot a range, shared by the participants, at a place of the command
    // queue; without one its lists go as commands.
    void BindRange(JobCommandQueue* queue, int32_t place, int32_t participants, JobSchedulerThread* scheduler);

private:
    int32_t FindNextSyncCommand(uint32_t* jobCount) const;
    void ScheduleJobs(JobCommandQueue* queue, Job* job, jobAutoResetEvent* event, uint32_t count);
    void PushCommands(JobCommandQueue* queue, const Job* const* commands, int32_t count);
    void Finish();

    // The barrier (arrivals) and the range (claims) on cache lines of their own.
    alignas(64) JobBarrier m_barrier;
    alignas(64) JobChain* m_chain;
    uint64_t m_startTicks;
    int32_t m_commandIndex;
    int32_t m_rangePlace = -1;
    JobRange m_range;
};

class JobWorkerThread
{
public:
    JobWorkerThread(int32_t stackSize, int32_t index, uint32_t scratchSize, JobCommandQueue* queue);
    ~JobWorkerThread();
    // Asks the worker to stop once the command queue is empty.
    void RequestTerminate();
    // Asks and waits for the worker to stop.
    void Terminate();

    static void RunJobs(int32_t threadNumber, const Job* firstJob, void* scratch);
    // Runs what TakeForWorker gave: a command, or a claimed group of a range.
    // A range's groups are run while the range has more for this participant.
    static void RunWork(int32_t threadNumber, int32_t participant, const JobWork& work, void* scratch,
                        bool immediateOnly);
    bool IsBusy() const { return (m_runs.load(std::memory_order_relaxed) & 1) != 0; }
    // Returns once the worker is not inside the work it was running at the call.
    void WaitUntilBetweenWork() const;
    // Runs one command of the queue on this worker; false when there was none.
    bool RunQueuedCommand();

private:
    static uint64_t ThreadMain(uint64_t user);
    void Run();

    void* m_scratch;
    JobCommandQueue* m_queue;
    std::atomic<uint64_t> m_runs{0}; // odd while running work
    std::atomic<bool> m_terminate{false};
    syThread* m_thread;
    char m_name[64];
    int32_t m_index;
};

class JobSchedulerThread
{
public:
    // waiterRunsJobs: with more than one worker, a thread waiting for a chain runs groups of its
    // lists as one more participant.
    JobSchedulerThread(int32_t schedulerStackSize, int32_t workerStackSize, int32_t workerCount, int32_t chainSlots,
                       int32_t capacity0, int32_t capacity1, uint32_t scratchSize, bool waiterRunsJobs);
    ~JobSchedulerThread();

    void AddChain(JobChain* chain);
    // The event (may be null) is set by the arrival that completes the barrier.
    void AddSingleJob(Job* job, JobBarrier* barrier, jobAutoResetEvent* event, int32_t priority);
    // Jobs pushed in one go (waiting for room when the queue is full); each arrives at the barrier.
    void AddSingleJobs(Job* const* jobs, int32_t count, JobBarrier* barrier, int32_t priority);
    // Advances the chains on the calling thread when no other thread is doing so;
    // otherwise wakes the scheduler thread.
    void Pump();
    // Waits for a chain to finish, running groups of its lists meanwhile.
    void WaitForChain(JobChain* chain);
    jobAutoResetEvent* GetWakeEvent() { return &m_wakeEvent; }
    // Lets every kicked chain and queued command finish, then stops the threads.
    void Terminate();
    void CheckThreadAlive() const;
    void WaitForWorkersBetweenWork() const;

    int32_t GetWorkerCount() const { return m_workerCount; }
    JobCommandQueue* GetCommandQueue() const { return m_commandQueue; }

private:
    static uint64_t ThreadMain(uint64_t user);
    void Update();
    void UpdateSlots(); // under m_updateLock

    int32_t m_workerCount;
    bool m_waiterRunsJobs;
    int32_t m_chainSlotCount;
    std::atomic<int32_t> m_activeChains{0};
    std::mutex m_updateLock;          // whoever advances the chain slots holds it
    void* m_helperScratch;            // lent to one waiting thread at a time
    std::atomic<bool> m_helperScratchLent{false};
    std::atomic<bool> m_terminate{false};
    std::atomic<bool> m_running{false};
    JobCommandQueue* m_commandQueue;
    JobChainQueue* m_chainQueue;
    JobChainScheduler* m_slots;
    JobWorkerThread** m_workers;
    jobAutoResetEvent m_wakeEvent;
    syThread* m_thread;
};

// Starts the scheduler and its workers from the manager's settings.
void JobSystem_Start(const jobManager* manager);
void JobSystem_Stop();
void JobSystem_Update();
bool JobSystem_IsStarted();
// Returns once no worker is still inside work it was running at the call (after the jobs an
// owner waited for, their arrivals may still be setting events that the owner frees).
void JobSystem_WaitForWorkersBetweenJobs();
void JobSystem_KickChain(JobChain* chain);
// Waits for a kicked chain's completion event; helps with its jobs while the system runs.
void JobSystem_WaitForChain(JobChain* chain);
void JobSystem_ScheduleSingleJob(Job* job, JobBarrier* barrier, jobAutoResetEvent* event, int32_t priority);
// count single jobs at once (the queue's room permitting), each arriving at the barrier.
void JobSystem_ScheduleSingleJobs(Job* const* jobs, int32_t count, JobBarrier* barrier, int32_t priority);
// The running system's worker count; the configured one (1 by default) when stopped.
int32_t JobSystem_GetWorkerThreadCount();
// Whether the calling thread is one of the job system's workers.
bool JobSystem_IsWorkerThread();
// Pops one command and runs it on the calling thread; the command's job count, 0 when none.
uint32_t JobSystem_RunOneCommand(JobCommandQueue* queue, int32_t threadNumberBase, void* scratch, bool immediateOnly,
                                 std::atomic<bool>* busy, bool shortWait);
bool JobSystem_IsImmediateOnlyWorker(int32_t index);
void JobSystem_SetImmediatePriorityThreadCount(int32_t count);
int32_t JobSystem_GetImmediatePriorityThreadCount();
