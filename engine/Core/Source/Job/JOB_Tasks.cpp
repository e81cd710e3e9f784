#include "Job/JOB_Tasks.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Job/JOB_Scheduler.h"
#include "Job/JOB_Wait.h"

namespace
{
// One call's helper jobs and what they share. The caller claims tasks as soon as the helpers
// are queued and returns once every task has finished, without waiting for helpers that have
// not started (a sleeping worker wakes late, and then finds nothing left): the block stays with
// the calling thread until every helper has arrived at its barrier, then serves a later call.
struct TaskBlock
{
    struct alignas(16) Area
    {
        uint8_t bytes[Job_ParameterAreaSize];
    };

    explicit TaskBlock(uint32_t helpers)
        : areas(new Area[helpers]), jobs(new Job[helpers]), codes(new JobCode[helpers]), queued(new Job*[helpers]),
          capacity(helpers)
    {
    }
    bool IsFree() const { return barrier.IsComplete(); }

    std::unique_ptr<Area[]> areas;
    std::unique_ptr<Job[]> jobs;
    std::unique_ptr<JobCode[]> codes;
    std::unique_ptr<Job*[]> queued;
    uint32_t capacity;
    JobBarrier barrier;
    JobTaskFunction run = nullptr;
    void* context = nullptr;
    uint32_t count = 0;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> finished{0};
};

// Claims and runs tasks until none is left.
void RunClaimed(TaskBlock& block)
{
    for (uint32_t task = block.next.fetch_add(1, std::memory_order_relaxed); task < block.count;
         task = block.next.fetch_add(1, std::memory_order_relaxed))
    {
        block.run(block.context, task);
        block.finished.fetch_add(1, std::memory_order_release);
    }
}

void TaskKernel(const JobKernelArgs* args)
{
    RunClaimed(*static_cast<TaskBlock*>(args->GetPointer(0)));
}

const JobType kTaskJobType = {TaskKernel, "JobSystem_RunTasks"};

// The calling thread's blocks. At its end the helpers still queued are waited for, while the
// job system runs them.
class TaskBlocks
{
public:
    ~TaskBlocks()
    {
        for (const std::unique_ptr<TaskBlock>& block : m_blocks)
            while (!block->IsFree() && JobSystem_IsStarted())
                std::this_thread::yield();
    }
    // A free block of room for the helpers (the barrier already complete), made when none is.
    TaskBlock* Take(uint32_t helpers)
    {
        for (const std::unique_ptr<TaskBlock>& block : m_blocks)
            if (block->capacity >= helpers && block->IsFree())
                return block.get();
        m_blocks.push_back(std::make_unique<TaskBlock>(helpers));
        return m_blocks.back().get();
    }

private:
    std::vector<std::unique_ptr<TaskBlock>> m_blocks;
};

bool RunsInLine()
{
    return !JobSystem_IsStarted() || JobSystem_IsWorkerThread() || JobSystem_GetWorkerThreadCount() < 1;
}
} // namespace

int32_t JobSystem_TaskParticipants()
{
    return RunsInLine() ? 1 : JobSystem_GetWorkerThreadCount() + 1;
}

void JobSystem_RunTasks(const char* name, uint32_t count, JobTaskFunction run, void* context)
{
    if (count == 0 || run == nullptr)
        return;
    if (count == 1 || RunsInLine())
    {
        for (uint32_t task = 0; task < count; ++task)
            run(context, task);
        return;
    }
    thread_local TaskBlocks blocks;
    const uint32_t helpers = std::min<uint32_t>(count - 1, uint32_t(JobSystem_GetWorkerThreadCount()));
    TaskBlock& block = *blocks.Take(helpers);
    block.run = run;
    block.context = context;
    block.count = count;
    block.next.store(0, std::memory_order_relaxed);
    block.finished.store(0, std::memory_order_relaxed);
    // Complete once every helper has arrived (arrivals above helpers - 1).
    block.barrier.Reset(int32_t(helpers) - 1);
    for (uint32_t i = 0; i < helpers; ++i)
    {
        Job& job = block.jobs[i];
        uint8_t* area = block.areas[i].bytes;
        job.Init(&block.codes[i], &kTaskJobType, area, area + Job_ParameterAreaSize);
        block.codes[i].jobType = &kTaskJobType;
        block.codes[i].m_jobCountTotal = 1;
        job.SetPointer(0, &block);
        block.queued[i] = &job;
    }
    // In one push: the first worker to take one wakes sleepers for the others at once.
    JobSystem_ScheduleSingleJobs(block.queued.get(), int32_t(helpers), &block.barrier, 0);
    RunClaimed(block);
    // Tasks the helpers took may still be running.
    if (block.finished.load(std::memory_order_acquire) < count)
    {
        JobBusyWait wait(name);
        while (block.finished.load(std::memory_order_acquire) < count)
            wait.Step(nullptr);
    }
}
