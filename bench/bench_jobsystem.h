#pragma once
// A started job system for the length of a benchmark.

#include "Job/JOB_Manager.h"

class ScopedJobSystem
{
public:
    explicit ScopedJobSystem(int workers)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        jobManager::CreateInstance(settings)->Start();
    }
    ~ScopedJobSystem() { jobManager::DestroyInstance(); }
    ScopedJobSystem(const ScopedJobSystem&) = delete;
    ScopedJobSystem& operator=(const ScopedJobSystem&) = delete;
};
