/*
 * Runs single jobs through a ring of slots and lets callers wait for them by handle. AddJob claims
 * the next slot, gives its job a block in the data ring and ties it to a tracker, either the
 * slot's own or that of a pending handle. KickJob then gives back the unused end of the block and
 * passes the job to the scheduler with the tracker's barrier and event. A handle is complete once
 * that barrier is, or once the tracker has moved on to another generation. The manager owns one
 * such pool, which exists just while the job system runs.
 */
#include "Job/JOB_Manager.h"

#include <new>

#include "Job/JOB_Scheduler.h"
#include "Linux/SY_Futex.h"
#include "Tracing/CR_Log.h"

// ---------------------------------------------------------------------------
bool JobHandle::IsComplete() const
{
    if (tracker == nullptr)
        return true;
    // AddJob gives a tracker a new generation only after its slot is free, so a handle of
    // generation 5 whose tracker now reads 9 refers to finished jobs.
    if (tracker->generation.load(std::memory_order_acquire) != generation)
        return true;
    return tracker->barrier.IsComplete();
}

bool JobHandle::WaitFor(uint32_t milliseconds)
{
    constexpr int kPauses = 128;
    // Short jobs often finish within these 128 looks, which spares the cost of a sleep. The time
    // limit starts after them, so WaitFor(0) still looks this often.
    for (int i = 0; i < kPauses; ++i)
    {
        if (IsComplete())
            return true;
        syFutex_Pause();
    }
    // An arrival that counted before the last job joined may not see that it completes the
    // barrier, so the sleep is bounded, in steps of a millisecond at most.
    const int64_t deadline = syFutex_Now() + static_cast<int64_t>(milliseconds) * 1000000;
    while (!IsComplete())
    {
        const int64_t left = deadline - syFutex_Now();
        if (left <= 0)
            return false;
        tracker->done.WaitFor(1, false);
    }
    return true;
}

void JobHandle::Wait()
{
    // The first millisecond passes silently; after that a JobBusyWait reports the job by name.
    if (!WaitFor(1))
    {
        const char* name = tracker != nullptr ? tracker->name.load(std::memory_order_relaxed) : nullptr;
        JobBusyWait wait(name != nullptr ? name : "<no job (finished?)>");
        while (!WaitFor(1))
            wait.Report(tracker);
    }
    // With no tracker the handle reads as complete, so the next AddJob given it starts a new
    // group.
    tracker = nullptr;
}

// ---------------------------------------------------------------------------
JobPool::JobPool(const char* /*name*/, int32_t slotCount, int32_t extraBytes, int32_t maxTemporaryData,
                 int32_t priority)
    : m_slotCount(slotCount > 0 ? slotCount : 1), m_priority(priority), m_nextSlot(0), m_nextGeneration(0),
      m_blockSize(static_cast<int32_t>(Job_ParameterAreaSize) + (maxTemporaryData > 0 ? maxTemporaryData : 0)),
      m_addedNotKicked(false), m_ringBase(nullptr), m_ringLimit(nullptr), m_writePosition(nullptr),
      m_oldestInUse(nullptr), m_jobs(nullptr), m_jobCodes(nullptr), m_trackers(nullptr), m_slotTrackers(nullptr)
{
    // A parameter area is counted for every slot, but temporary data shares the extra bytes. Full
    // blocks in all slots may therefore not fit, and AddJob then waits for space.
    size_t ringBytes =
        static_cast<size_t>(extraBytes > 0 ? extraBytes : 0) + static_cast<size_t>(m_slotCount) * Job_ParameterAreaSize;
    // The ring must hold at least one whole block.
    if (ringBytes < static_cast<size_t>(m_blockSize))
        ringBytes = static_cast<size_t>(m_blockSize);
    // Rounds up to a multiple of 16: 1000 becomes 1008.
    ringBytes = (ringBytes + 15u) & ~size_t(15);
    m_ringBase = static_cast<uint8_t*>(::operator new[](ringBytes, std::align_val_t(16), std::nothrow));
    m_jobs = new (std::nothrow) Job[m_slotCount];
    m_jobCodes = new (std::nothrow) JobCode[m_slotCount];
    m_trackers = new (std::nothrow) JobTracker[m_slotCount];
    m_slotTrackers = new (std::nothrow) JobTracker*[m_slotCount];
    if (m_ringBase == nullptr || m_jobs == nullptr || m_jobCodes == nullptr || m_trackers == nullptr ||
        m_slotTrackers == nullptr)
    {
        crLog_Fatal("JobPool::JobPool() - failed to allocate a pool of %d jobs and %zu ring bytes\n", m_slotCount,
                    ringBytes);
        return;
    }
    // The last address at which a whole block still fits. In a ring of 1600 bytes with blocks of
    // 400 it is 1200: a job may start there, while a position of 1216 wraps to the base.
    m_ringLimit = m_ringBase + ringBytes - m_blockSize;
    m_writePosition = m_ringBase;
    std::memset(static_cast<void*>(m_jobCodes), 0, sizeof(JobCode) * m_slotCount);
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        JobTracker& tracker = m_trackers[i];
        tracker.blockStart = nullptr;
        tracker.name.store(nullptr, std::memory_order_relaxed);
        tracker.generation.store(-1, std::memory_order_relaxed);
        // The target holds the number of jobs less one: -1 for none, 0 after the first AddJob.
        // AddJob asks this untouched barrier whether the slot is free, so it must read as
        // complete.
        tracker.barrier.Reset(-1);
        m_slotTrackers[i] = &tracker;
        m_jobs[i] = Job{};
    }
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        if (m_trackers[i].barrier.arrivals.load(std::memory_order_relaxed) != 0)
            crLog_Fatal("Internal error - barrier arrival counts not correctly initialised");
        if (m_trackers[i].barrier.target.load(std::memory_order_relaxed) != -1)
            crLog_Fatal("Internal error - barriers targets not correctly initialised");
    }
}

JobPool::~JobPool()
{
    // The arrival that completed a tracker may still be about to set its event.
    JobSystem_WaitForWorkersBetweenJobs();
    ::operator delete[](m_ringBase, std::align_val_t(16));
    delete[] m_jobs;
    delete[] m_jobCodes;
    delete[] m_trackers;
    delete[] m_slotTrackers;
}

// A slot whose job joined another tracker is free only when that whole group is done, because the
// barrier counts jobs without telling which of them finished.
bool JobPool::IsSlotFree(int32_t slot) const
{
    const JobTracker* own = &m_trackers[slot];
    const JobTracker* joined = m_slotTrackers[slot];
    // The tracker that slot's last job joined has since been started afresh.
    if (joined != own &&
        own->generation.load(std::memory_order_relaxed) != joined->generation.load(std::memory_order_acquire))
        return true;
    return joined->barrier.IsComplete();
}

void JobPool::Reclaim(int32_t slot)
{
    // The mark moves to the start of this slot's block, not its end: with blocks at 0, 64 and 128,
    // reclaiming the one at 64 frees 0 to 63. Slots must therefore be reclaimed in ring order.
    // Clearing blockStart keeps a second call, when AddJob reaches a slot it reclaimed early, from
    // moving the mark back.
    JobTracker& tracker = m_trackers[slot];
    if (tracker.blockStart != nullptr)
    {
        m_oldestInUse = tracker.blockStart;
        tracker.blockStart = nullptr;
    }
}

size_t JobPool::FreeSpace() const
{
    const size_t ringSpan = static_cast<size_t>(m_ringLimit - m_ringBase);
    if (m_oldestInUse == nullptr)
        return ringSpan;
    // With a span of 1200, oldest at 192 and write position at 960, 768 bytes are in use and 432
    // free. Once the write position has wrapped to 64, the gap up to 192 leaves 128. Equal
    // positions mean full, not empty; empty is the null mark.
    if (m_oldestInUse < m_writePosition)
        return ringSpan - static_cast<size_t>(m_writePosition - m_oldestInUse);
    return static_cast<size_t>(m_oldestInUse - m_writePosition);
}

namespace
{
void ReportNesting()
{
    crLog_Fatal("Cannot nest calls to JobPool::AddJob() and JobPool::KickJob() - must call them together in "
                "succession\n");
}
} // namespace

Job* JobPool::AddJob(const JobType* jobType, JobHandle* handle)
{
    // A second AddJob before the first one's KickJob would wait for a job that
    // can never run.
    if (m_addedNotKicked)
    {
        ReportNesting();
        return nullptr;
    }
    const int32_t s = m_nextSlot;
    JobTracker* own = &m_trackers[s];

    if (!IsSlotFree(s))
    {
        JobBusyWait wait("JobPool::AddJob(): Wrapped job ring, waiting for oldest job to complete");
        while (!IsSlotFree(s))
            wait.Step(m_slotTrackers[s]);
    }
    Reclaim(s);

    if (FreeSpace() < static_cast<size_t>(m_blockSize))
    {
        JobBusyWait wait("JobPool::AddJob(): Wrapped job temp data ring buffer, waiting for jobs to free some");
        // The slot after s holds the oldest remaining job, so blocks are given back in the order
        // they were taken.
        int32_t e = (s + 1) % m_slotCount;
        while (FreeSpace() < static_cast<size_t>(m_blockSize))
        {
            if (e == s)
            {
                // Every other slot has been reclaimed: no block is in use.
                m_oldestInUse = nullptr;
                // The loop cannot end by its test here: in a ring of just one block the span is 0
                // even when nothing is in use.
                break;
            }
            while (!IsSlotFree(e))
                wait.Step(m_slotTrackers[e]);
            Reclaim(e);
            e = (e + 1) % m_slotCount;
        }
    }

    m_nextSlot = (s + 1) % m_slotCount;
    JobCode* code = &m_jobCodes[s];
    if (m_oldestInUse == nullptr)
        m_oldestInUse = m_writePosition;
    Job* job = &m_jobs[s];
    // The job gets a full block, but m_writePosition moves only in KickJob. A second AddJob before
    // that would hand out the same memory.
    job->Init(code, jobType, m_writePosition, m_writePosition + m_blockSize);
    code->jobType = jobType;
    code->m_jobCountTotal = 1;

    JobTracker* tracker;
    // Tested after the waits above, during which the handle's jobs may have finished. The job then
    // starts a new group, so one handle can take more jobs than the pool has slots.
    if (handle != nullptr && !handle->IsComplete())
    {
        tracker = handle->tracker;
        // Copying the group's generation lets IsSlotFree notice when that tracker starts afresh,
        // and makes older handles to this slot's own tracker read as complete.
        own->generation.store(handle->generation, std::memory_order_relaxed);
    }
    else
    {
        // The generation changes before the barrier is reset, so that a holder of an old handle
        // sees its jobs as finished instead of waiting for the new one.
        own->generation.store(m_nextGeneration++, std::memory_order_release);
        own->barrier.Reset(-1);
        tracker = own;
        if (handle != nullptr)
            handle->Set(own, own->generation.load(std::memory_order_relaxed));
    }
    // The block belongs to the slot even when the job joins another tracker, since Reclaim works
    // slot by slot.
    own->blockStart = m_writePosition;
    m_slotTrackers[s] = tracker;
    tracker->name.store(job->GetName(), std::memory_order_relaxed);
    // Raised before the job is kicked, so that the handle cannot read as complete while the job
    // has yet to run.
    tracker->barrier.target.fetch_add(1, std::memory_order_acq_rel);
    m_addedNotKicked = true;
    return job;
}

Job* JobPool::AddJobById(int32_t id, JobHandle* handle)
{
    return AddJob(JobType_Get(id), handle);
}

JobHandle JobPool::KickJob(Job* job)
{
    const int32_t s = static_cast<int32_t>(job - m_jobs);
    // Accepts just the job that the latest AddJob returned: with 1024 slots, job 1023 needs
    // m_nextSlot to be 0.
    if (!m_addedNotKicked || (s + 1) % m_slotCount != m_nextSlot)
    {
        ReportNesting();
        return JobHandle{};
    }
    m_addedNotKicked = false;
    // Keeps what lies before the temporary cursor and frees the rest: 200 bytes used advance the
    // ring by 208, so the next block stays 16-byte aligned.
    const size_t used = (static_cast<size_t>(job->temporaryCursor - job->parameterArea) + 15u) & ~size_t(15);
    m_writePosition += used;
    if (m_writePosition > m_ringLimit)
        m_writePosition = m_ringBase;

    JobTracker* tracker = m_slotTrackers[s];
    JobHandle handle;
    // For a job that joined a group this is the group's tracker, so waiting on the result waits
    // for the whole group.
    handle.Set(tracker, tracker->generation.load(std::memory_order_relaxed));

    if (job->jobCode->m_jobCountTotal != 1)
    {
        crLog_Fatal("Tried to schedule single job whose m_jobCountTotal set to %d\n",
                    static_cast<int>(job->jobCode->m_jobCountTotal));
        return handle;
    }
    JobSystem_ScheduleSingleJob(job, &tracker->barrier, &tracker->done, m_priority);
    return handle;
}

// ---------------------------------------------------------------------------
jobManager::jobManager(const jobManagerSettings& settings)
    : m_started(false), m_settings(settings), m_globalPool(nullptr)
{
}

jobManager::~jobManager()
{
    Stop();
    // Another manager that is registered as the instance stays registered.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void jobManager::Start()
{
    if (m_settings.maxTemporaryDataPerJob > JobManager_MaxTemporaryData)
    {
        crLog_Fatal("Max temporary data for a job cannot exceed %d bytes\n", JobManager_MaxTemporaryData);
        return;
    }
    if (m_started)
        return;
    // The job system comes up before the pool and goes down before it in Stop, so jobs in the pool
    // have workers for as long as it exists.
    JobSystem_Start(this);
    m_globalPool = new JobPool("Global unbatched jobs", m_settings.poolJobCount, m_settings.poolTemporaryBytes,
                               m_settings.maxTemporaryDataPerJob, 0);
    m_started = true;
}

void jobManager::Stop()
{
    if (!m_started)
        return;
    // The workers finish every queued job before the pool they point into goes.
    JobSystem_Stop();
    delete m_globalPool;
    m_globalPool = nullptr;
    m_started = false;
}

void jobManager::Restart()
{
    // The settings are kept through Stop, so the new pool has the same sizes. Jobs already kicked
    // are finished first.
    Stop();
    Start();
}

void jobManager::Update()
{
    if (m_started)
        JobSystem_Update();
}

int32_t jobManager::GetWorkerThreadCount() const
{
    return JobSystem_GetWorkerThreadCount();
}

void jobManager::SetImmediatePriorityThreadCount(int32_t count)
{
    // Leaves at least one worker for the other priorities: with four workers, a request for six
    // becomes three.
    const int32_t maximum = GetWorkerThreadCount() - 1;
    if (count > maximum)
    {
        crLog_Warning("Asked for %d threads devoted to immediate-priority jobs but maximum allowed for this platform "
                      "is %d - using value of %d",
                      count, maximum, maximum);
        count = maximum;
    }
    JobSystem_SetImmediatePriorityThreadCount(count);
}

Job* jobManager::AddJob(const JobType* jobType, JobHandle* handle)
{
    // Callers must check for null, which also comes back when the pool refuses an unpaired AddJob.
    if (m_globalPool == nullptr)
    {
        crLog_Fatal("jobManager::AddJob() - job '%s' added while the job manager is stopped\n",
                    jobType != nullptr && jobType->name != nullptr ? jobType->name : "<no code>");
        return nullptr;
    }
    return m_globalPool->AddJob(jobType, handle);
}

JobHandle jobManager::KickJob(Job* job)
{
    // The pool is used without a test, so call this just with a job that AddJob returned, and with
    // no Stop in between.
    return m_globalPool->KickJob(job);
}
