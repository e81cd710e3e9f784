#pragma once
// The job manager: starts and stops the job system and runs single jobs through
// the pool "Global unbatched jobs", whose jobs are tracked by handles.

#include <atomic>
#include <cstdint>

#include "Job/JOB_Types.h"
#include "Job/JOB_Wait.h"
#include "Utility/CR_Singleton.h"

// Copied into the manager at construction.
struct jobManagerSettings
{
    int32_t poolJobCount = 1024;          // job slots of the global pool
    int32_t poolTemporaryBytes = 16384;   // ring bytes beyond the parameter areas of all slots
    int32_t maxTemporaryDataPerJob = 48;  // at most JobManager_MaxTemporaryData
    int32_t chainSlots = 16;              // scheduler slots and chain queue capacity
    int32_t commandQueueCapacity0 = 1024; // immediate priority
    int32_t commandQueueCapacity1 = 128;
    int32_t scratchSize = 131072;       // bytes of each worker's scratch buffer
    int32_t schedulerStackSize = 16384; // raised to the engine's minimum thread stack
    int32_t workerStackSize = 16384;    // raised to the engine's minimum thread stack
    int32_t workerThreadCount = 1;      // 0: one worker per processor
    // With more than one worker, a thread waiting for a batch runs its jobs too (one more
    // participant); off, only the workers run jobs (n workers are n threads running jobs).
    bool waiterRunsJobs = true;
};

constexpr int32_t JobManager_MaxTemporaryData = 16240;

// Tracks the jobs added under it in one generation.
struct JobTracker
{
    uint8_t* blockStart;             // data block of the job last added in this slot; null once reclaimed
    std::atomic<const char*> name;   // job type last added under this tracker
    std::atomic<int32_t> generation; // -1 initially
    JobBarrier barrier;
    jobAutoResetEvent done; // set by the arrival that completes the barrier
};

// The producer's reference to all jobs added under one tracker generation.
struct JobHandle
{
    JobTracker* tracker = nullptr;
    int32_t generation = 0;

    void Set(JobTracker* newTracker, int32_t newGeneration)
    {
        tracker = newTracker;
        generation = newGeneration;
    }
    bool IsComplete() const;
    // Looks for a few microseconds, then sleeps until the jobs are complete or the time is up;
    // whether they are complete.
    bool WaitFor(uint32_t milliseconds);
    // Waits until complete (a warning when it takes too long), then clears the tracker.
    void Wait();
};

// A ring of job slots with a ring buffer for the jobs' data. One producer at a time.
class JobPool
{
public:
    JobPool(const char* name, int32_t slotCount, int32_t extraBytes, int32_t maxTemporaryData, int32_t priority);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // Reserves a slot and a data block; waits while the pool is full. A pending
    // handle makes the new job join it; otherwise the handle (when given) is set
    // to the new job's tracker. KickJob must follow before the next AddJob.
    Job* AddJob(const JobType* jobType, JobHandle* handle);
    JobHandle KickJob(Job* job);
    Job* AddJobById(int32_t id, JobHandle* handle);
    bool IsSlotFree(int32_t slot) const;

    int32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetBlockSize() const { return m_blockSize; }
    const uint8_t* GetRingBase() const { return m_ringBase; }
    const uint8_t* GetWritePosition() const { return m_writePosition; }

private:
    size_t FreeSpace() const;
    void Reclaim(int32_t slot);

    int32_t m_slotCount;
    int32_t m_priority;
    int32_t m_nextSlot;
    int32_t m_nextGeneration;
    int32_t m_blockSize;
    bool m_addedNotKicked; // an AddJob waits for its KickJob
    uint8_t* m_ringBase;
    uint8_t* m_ringLimit;
    uint8_t* m_writePosition;
    uint8_t* m_oldestInUse;
    Job* m_jobs;
    JobCode* m_jobCodes;
    JobTracker* m_trackers;
    JobTracker** m_slotTrackers;
};

// The process-wide instance is made with jobManager::CreateInstance(settings) and
// deleted with jobManager::DestroyInstance().
class jobManager : public crSingleton<jobManager>
{
public:
    explicit jobManager(const jobManagerSettings& settings);
    ~jobManager() override;
    jobManager(const jobManager&) = delete;
    jobManager& operator=(const jobManager&) = delete;

    void Start();
    void Restart();
    void Stop();
    void Update();
    int32_t GetWorkerThreadCount() const;
    void SetImmediatePriorityThreadCount(int32_t count);
    Job* AddJob(const JobType* jobType, JobHandle* handle);
    JobHandle KickJob(Job* job);
    bool IsInsideJob() const { return false; }

    bool IsStarted() const { return m_started; }
    const jobManagerSettings& GetSettings() const { return m_settings; }
    JobPool* GetGlobalPool() const { return m_globalPool; }

private:
    bool m_started;
    jobManagerSettings m_settings;
    JobPool* m_globalPool;
};
