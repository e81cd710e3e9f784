#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "JOB_TestSupport.h"
#include "Job/JOB_Scheduler.h"
#include "Job/JOB_Tasks.h"
#include "TW_ReleaseStress.h"

namespace
{
// Every task runs once, whatever the number of workers (none: in line, in task order), and its
// writes are seen by the caller when the call returns.
TEST(JobTasks, EveryTaskRunsOnceAndTheCallerSeesItsResults)
{
    for (int32_t workers : {0, 1, 4})
    {
        SCOPED_TRACE(workers);
        std::unique_ptr<jobTestSystem> jobs = workers > 0 ? std::make_unique<jobTestSystem>(workers) : nullptr;
        EXPECT_EQ(JobSystem_TaskParticipants(), workers > 0 ? workers + 1 : 1);
        for (uint32_t count : {0u, 1u, 3u, 1000u})
        {
            SCOPED_TRACE(count);
            std::vector<std::atomic<int32_t>> runs(count);
            std::vector<uint64_t> squares(count, 0);
            std::atomic<int32_t> sequence{0};
            std::vector<int32_t> place(count, -1);
            JobSystem_ForEachTask("JobTasks test", count,
                                  [&](uint32_t task)
                                  {
                                      runs[task].fetch_add(1);
                                      squares[task] = uint64_t(task) * task;
                                      place[task] = sequence.fetch_add(1);
                                  });
            for (uint32_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(runs[i].load(), 1) << i;
                ASSERT_EQ(squares[i], uint64_t(i) * i) << i;
                if (workers == 0)
                {
                    ASSERT_EQ(place[i], int32_t(i)) << i;
                }
            }
        }
    }
}

// A job that shares out tasks of its own runs them in line, on its own worker, in order.
struct NestedRun
{
    std::vector<std::thread::id> threads = std::vector<std::thread::id>(64);
    std::vector<uint32_t> order;
    std::thread::id jobThread;
    int32_t participants = 0;
};

void NestedKernel(const JobKernelArgs* args)
{
    auto* run = static_cast<NestedRun*>(args->GetPointer(0));
    run->jobThread = std::this_thread::get_id();
    run->participants = JobSystem_TaskParticipants();
    JobSystem_ForEachTask("JobTasks nested", 64,
                          [run](uint32_t task)
                          {
                              run->threads[task] = std::this_thread::get_id();
                              run->order.push_back(task);
                          });
}
const JobType NestedJob = {NestedKernel, "NestedTasksJob"};

TEST(JobTasks, AJobsOwnTasksRunInLineOnItsWorker)
{
    jobManagerSettings settings;
    // The waiting thread only waits: the job runs on a worker.
    settings.waiterRunsJobs = false;
    jobTestSystem jobs(4, settings);
    NestedRun run;
    JobBatch batch("NestedTasks", 1, 0, 4, 0);
    batch.AddJob(&NestedJob)->SetPointer(0, &run);
    batch.Kick();
    batch.WaitForAllJobsToFinish(false);
    EXPECT_NE(run.jobThread, std::this_thread::get_id());
    EXPECT_EQ(run.participants, 1);
    ASSERT_EQ(run.order.size(), 64u);
    for (uint32_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(run.order[i], i);
        EXPECT_EQ(run.threads[i], run.jobThread);
    }
}

// Single jobs pushed together run once each and complete their barrier, also when there are more
// of them than the command queue holds (the push waits for room).
std::atomic<int32_t> s_singleRuns[40];

void CountingKernel(const JobKernelArgs* args)
{
    s_singleRuns[args->GetWord(0)].fetch_add(1);
}
const JobType CountingJob = {CountingKernel, "CountingSingleJob"};

TEST(JobTasks, SingleJobsPushedTogetherEachRunOnceAndCompleteTheirBarrier)
{
    jobManagerSettings settings;
    settings.commandQueueCapacity0 = 8;
    jobTestSystem jobs(3, settings);
    constexpr int32_t kJobs = 40;
    struct alignas(16) Area
    {
        uint8_t bytes[Job_ParameterAreaSize];
    };
    std::vector<Area> areas(kJobs);
    std::vector<Job> singles(kJobs);
    std::vector<JobCode> codes(kJobs);
    std::vector<Job*> pointers(kJobs);
    for (int32_t round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        for (std::atomic<int32_t>& runs : s_singleRuns)
            runs.store(0);
        JobBarrier barrier;
        barrier.Reset(kJobs - 1);
        for (int32_t i = 0; i < kJobs; ++i)
        {
            uint8_t* area = areas[size_t(i)].bytes;
            singles[size_t(i)].Init(&codes[size_t(i)], &CountingJob, area, area + Job_ParameterAreaSize);
            codes[size_t(i)].jobType = &CountingJob;
            codes[size_t(i)].m_jobCountTotal = 1;
            singles[size_t(i)].SetWord(0, uint32_t(i));
            pointers[size_t(i)] = &singles[size_t(i)];
        }
        JobSystem_ScheduleSingleJobs(pointers.data(), kJobs, &barrier, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!barrier.IsComplete() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(barrier.IsComplete());
        for (int32_t i = 0; i < kJobs; ++i)
            EXPECT_EQ(s_singleRuns[i].load(), 1) << i;
    }
}
// The caller frees what the tasks wrote, and their context, as soon as the call returns: a helper
// that touched either after its last task would write into freed memory.
TEST(JobTasks, TheCallerMayFreeTheTasksDataOnceTheCallReturns)
{
    for (const int32_t workers : {1, 3})
    {
        SCOPED_TRACE(workers);
        jobTestSystem jobs(workers);
        twRunReleaseRounds(20000, 1.0, [&](int32_t round) {
            const uint32_t count = 2 + uint32_t(round) % 30;
            std::atomic<int32_t>* runs = new std::atomic<int32_t>[count]();
            auto* task = new std::function<void(uint32_t)>([runs](uint32_t i) { runs[i].fetch_add(1); });
            JobSystem_ForEachTask("ReleasedTasks", count, *task);
            delete task;
            bool once = true;
            for (uint32_t i = 0; i < count; ++i)
                once = once && runs[i].load() == 1;
            delete[] runs;
            EXPECT_TRUE(once);
            return once;
        });
    }
}
} // namespace
