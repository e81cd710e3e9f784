#pragma once
// Starts a job manager for a test and stops it afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Job/JOB_Scheduler.h"
#include "Job/JOB_Wait.h"

class jobTestSystem
{
public:
    explicit jobTestSystem(int32_t workers = 1, jobManagerSettings settings = jobManagerSettings())
    {
        settings.workerThreadCount = workers;
        m_manager = jobManager::CreateInstance(settings);
        m_manager->Start();
    }
    ~jobTestSystem() { jobManager::DestroyInstance(); }
    jobTestSystem(const jobTestSystem&) = delete;
    jobTestSystem& operator=(const jobTestSystem&) = delete;

    jobManager* Manager() const { return m_manager; }

private:
    jobManager* m_manager;
};

// Puts the job system's time limits back after a test changed them.
class jobScopedTimeLimits
{
public:
    explicit jobScopedTimeLimits(const jobTimeLimits& limits) : m_saved(JobSystem_GetTimeLimits())
    {
        JobSystem_SetTimeLimits(limits);
    }
    ~jobScopedTimeLimits() { JobSystem_SetTimeLimits(m_saved); }

private:
    jobTimeLimits m_saved;
};

// A gate that jobs wait on until the test opens it.
struct jobTestGate
{
    std::atomic<bool> open{false};
    void Open() { open.store(true, std::memory_order_release); }
    void WaitOpen() const
    {
        while (!open.load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

// Kernel: waits on the gate in pointer word 0.
inline void jobTest_GateKernel(const JobKernelArgs* args)
{
    static_cast<const jobTestGate*>(args->GetPointer(0))->WaitOpen();
}
inline const JobType jobTest_GateJob = {jobTest_GateKernel, "GateJob"};

// Kernel: increments the counter in pointer word 0.
inline void jobTest_CountKernel(const JobKernelArgs* args)
{
    static_cast<std::atomic<int32_t>*>(args->GetPointer(0))->fetch_add(1, std::memory_order_relaxed);
}
inline const JobType jobTest_CountJob = {jobTest_CountKernel, "CountJob"};

// Polls a condition for up to the given time.
template <class F> bool jobTest_WaitFor(F condition, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
