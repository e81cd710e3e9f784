#pragma once
// A started job system for the length of a benchmark.

#include "Job/JOB_Manager.h"

class ScopedJobSystem
{
public:
    // waiterRunsJobs false: n workers are n threads running jobs, as a peer's pool of n threads.
    explicit ScopedJobSystem(int workers, bool waiterRunsJobs = true)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        settings.waiterRunsJobs = waiterRunsJobs;
        jobManager::CreateInstance(settings)->Start();
    }
    ~ScopedJobSystem() { jobManager::DestroyInstance(); }
    ScopedJobSystem(const ScopedJobSystem&) = delete;
    ScopedJobSystem& operator=(const ScopedJobSystem&) = delete;
};
