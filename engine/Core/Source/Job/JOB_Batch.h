#pragma once
// Job lists, job chains and job batches: a batch runs its lists one after
// another and the jobs of one list in parallel.

#include <atomic>
#include <cstdint>
#include <thread>

#include "Job/JOB_Types.h"
#include "Job/JOB_Wait.h"

class JobBatch;
struct JobRange;
struct syThreadInfo;

// A fixed-capacity list of jobs whose data blocks are their parameter areas followed by
// temporaryBytes (rounded up to 16) of temporary data.
class JobList
{
public:
    JobList(JobBatch* owner, uint32_t capacity, uint32_t temporaryBytes = 0);
    ~JobList();
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    // False when an array could not be allocated.
    bool IsValid() const { return m_capacity == 0 || (m_jobs && m_blocks && m_jobCodes); }

    // Null when the list is full.
    Job* AddJob(const JobType* jobType);
    void Reset();
    template <class F> void ForEachJob(F function)
    {
        for (uint32_t i = 0; i < m_count; ++i)
            function(&m_jobs[i]);
    }
    void Validate() const {}

    JobBatch* GetOwner() const { return m_owner; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    Job* GetJob(uint32_t i) const { return &m_jobs[i]; }

    // Whether the codes already hold what a run in groups of groupSize arriving at the barrier
    // writes (the run length in each group's first code, the wake-up in its last), so that the
    // workers need not look at them. Adding jobs or resetting the list forgets it.
    bool HasCodeLayout(uint32_t groupSize, const JobBarrier* barrier, const jobAutoResetEvent* event) const
    {
        return m_layoutGroupSize == groupSize && m_layoutBarrier == barrier && m_layoutEvent == event;
    }
    void SetCodeLayout(uint32_t groupSize, const JobBarrier* barrier, const jobAutoResetEvent* event)
    {
        m_layoutGroupSize = groupSize;
        m_layoutBarrier = barrier;
        m_layoutEvent = event;
    }
    void ForgetCodeLayout() { m_layoutGroupSize = 0; }

private:
    JobBatch* m_owner;
    Job* m_jobs;
    uint8_t* m_blocks;
    JobCode* m_jobCodes;
    uint32_t m_capacity;
    uint32_t m_count;
    uint32_t m_blockSize;
    uint32_t m_layoutGroupSize = 0; // 0: the codes' layout is not known
    const JobBarrier* m_layoutBarrier = nullptr;
    const jobAutoResetEvent* m_layoutEvent = nullptr;
};

enum JobChainCommandKind : uint32_t
{
    JobChainCommand_End = 0,
    JobChainCommand_Sync = 1,
    JobChainCommand_Job = 2,
    JobChainCommand_JobList = 3,
};

struct JobChainCommand
{
    uint32_t kind;
    void* pointer; // Job* or JobList*
};

// A list of commands that the scheduler walks phase by phase.
class JobChain
{
public:
    JobChain(int32_t commandCapacity, const char* name, int32_t priority, int32_t spare);
    ~JobChain();
    JobChain(const JobChain&) = delete;
    JobChain& operator=(const JobChain&) = delete;

    const char* GetName() const { return m_name; }
    bool ContainsJobs() const;
    void Kick();
    // Runs jobs of the chain or sleeps until it has finished.
    void Wait();
    bool IsSignalled() { return m_completionEvent.TryWait(); }

    int32_t GetPriority() const { return m_priority; }
    int32_t GetSpare() const { return m_spare; }
    int32_t GetCommandCapacity() const { return m_commandCapacity; }
    JobChainCommand* GetCommands() const { return m_commands; }
    jobAutoResetEvent& GetCompletionEvent() { return m_completionEvent; }
    // The range through which the workers claim the chain's current list; null when it has none.
    JobRange* GetActiveRange() const { return m_activeRange.load(std::memory_order_acquire); }
    void SetActiveRange(JobRange* range) { m_activeRange.store(range, std::memory_order_release); }

private:
    const char* m_name;
    int32_t m_priority;
    jobAutoResetEvent m_completionEvent;
    int32_t m_spare;
    int32_t m_commandCapacity;
    JobChainCommand* m_commands;
    std::atomic<JobRange*> m_activeRange{nullptr};
};

enum JobBatchState : int32_t
{
    JobBatchState_Idle = 0,
    JobBatchState_Kicked = 1,
    JobBatchState_Complete = 2,
};

class JobBatch
{
public:
    static constexpr uint32_t MaxJobLists = 128;

    JobBatch(const char* name, uint32_t firstListCapacity, int32_t priority, int32_t commandCapacity, int32_t spare);
    ~JobBatch();
    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    JobList* AddJobList(uint32_t capacity, uint32_t temporaryBytes = 0);
    Job* AddJob(const JobType* jobType);
    // A list holding one "SimpleSetEventJob": the event is set once every earlier list has finished.
    void AddSignalEvent(JobEvent* event);
    void Kick();
    bool IsComplete();
    void WaitForAllJobsToFinish(bool reset);
    void Reset();
    void ValidateJobLists() const;

    const char* GetName() const { return m_chain.GetName(); }
    JobBatchState GetState() const { return m_state; }
    // Kicked and not yet waited for, by the calling thread (the one thread that may wait for it).
    bool IsKickedByCallingThread() const;
    uint32_t GetListCount() const { return m_listCount; }
    JobList* GetList(uint32_t i) const { return m_lists[i]; }
    const JobChain& GetChain() const { return m_chain; }

private:
    syThreadInfo* m_kickingThread;
    std::thread::id m_kickingThreadId;
    JobChain m_chain;
    JobList* m_lists[MaxJobLists];
    uint32_t m_listCount;
    JobBatchState m_state;
};

void JobBatch_AddSignalEvent(JobBatch* batch, JobEvent* event);
// Runs every job of the batch's lists, list by list and in order, on the calling thread, without
// kicking the batch (for tools, tests and benchmarks that want a stage's work without workers).
// Kernels get no scratch memory.
void JobBatch_RunInline(JobBatch& batch);

// Sets the JobEvent whose pointer is in word 24.
void SimpleSetEventJob(const JobKernelArgs* args);
extern const JobType SimpleSetEventJobType;
