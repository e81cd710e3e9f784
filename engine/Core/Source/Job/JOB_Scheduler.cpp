#include "Job/JOB_Scheduler.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>
#include <thread>

#include "Job/JOB_Manager.h"
#include "Linux/SY_Futex.h"
#include "Memory/MEM_PoolTable.h"
#include "SY_Processor.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
JobSchedulerThread* s_scheduler = nullptr;
std::atomic<int32_t> s_immediatePriorityThreadCount{0};
int32_t s_processorCount = 1;
// Yielding before sleeping: a worker that found nothing to take, a thread waiting for a chain.
constexpr int64_t kSearchYieldNanoseconds = 50000;
constexpr int64_t kWatchYieldNanoseconds = 50000;
// Pausing before sleeping: a worker that found nothing while another one looks.
constexpr int64_t kFollowerPauseNanoseconds = 5000;

constexpr uint32_t kMaxJobsPerCommand = 32;
// A range stripe's word: the next group in bits 40-63, the end group in bits
// 16-39, the opening's generation in bits 1-15 and the chain's priority in bit 0.
constexpr int kStripeNextShift = 40;
constexpr int kStripeEndShift = 16;
constexpr uint64_t kStripeGroupMask = (uint64_t(1) << 24) - 1;
constexpr uint64_t kStripeGenerationMask = 0x7FFF;
constexpr uint64_t kStripePriorityBit = 1;
constexpr uint64_t kStripeNextOne = uint64_t(1) << kStripeNextShift;
// Groups an owner claims from its stripe at most at once.
constexpr uint32_t kMaxGroupsPerClaim = 4;
// Lists with more groups than a stripe counts go to the workers as commands.
constexpr uint64_t kRangeMaxGroups = kStripeGroupMask;

uint64_t StripeWord(uint64_t next, uint64_t end, uint64_t generationAndPriority)
{
    return (next << kStripeNextShift) | (end << kStripeEndShift) | generationAndPriority;
}
uint32_t StripeNext(uint64_t word)
{
    return static_cast<uint32_t>(word >> kStripeNextShift);
}
uint32_t StripeEnd(uint64_t word)
{
    return static_cast<uint32_t>((word >> kStripeEndShift) & kStripeGroupMask);
}
uint64_t StripeTag(uint64_t word)
{
    return word & ((kStripeGenerationMask << 1) | kStripePriorityBit);
}
// Groups left in a stripe that a thread serving the given priorities may claim.
uint32_t StripeLeft(uint64_t word, bool immediateOnly)
{
    if (immediateOnly && (word & kStripePriorityBit) != 0)
        return 0;
    const uint32_t next = StripeNext(word), end = StripeEnd(word);
    return next < end ? end - next : 0;
}

// The processors the process may run on: a run pinned with taskset gets a worker per CPU of its
// mask, not one per processor of the machine.
int32_t ProcessorCount()
{
    return syProcessor_GetAvailableCount();
}

int32_t EngineStackSize(int32_t requested)
{
    return std::max(requested, syThread_MinStackSize);
}

syThread* StartThread(syThreadEntryFunction entry, void* self, int32_t stackSize, const char* name)
{
    const uint64_t user = reinterpret_cast<uintptr_t>(self);
    return syThread_NewDefault(entry, static_cast<uint32_t>(user), static_cast<uint32_t>(user >> 32), stackSize, name);
}
} // namespace

// The worker running on this thread, if any.
thread_local JobWorkerThread* t_worker = nullptr;

// One step of waiting for room in the command queue. A worker (advancing the
// chains) runs a queued command instead, so that a full queue always drains.
void WaitForQueueRoom(JobBusyWait& wait)
{
    if (t_worker != nullptr && t_worker->RunQueuedCommand())
        return;
    wait.Step(nullptr);
}

// ---------------------------------------------------------------------------
void JobRing::Configure(int32_t newCapacity)
{
    delete[] items;
    items = nullptr;
    capacity = 0;
    if (newCapacity > 0)
    {
        items = new (std::nothrow) void*[newCapacity];
        if (items == nullptr)
            crLog_Fatal("JobRing::Configure() - failed to allocate a queue of %d items\n", newCapacity);
        else
            capacity = newCapacity;
    }
    writeIndex = readIndex = 0;
    count.store(0, std::memory_order_relaxed);
}

JobRing::~JobRing()
{
    delete[] items;
}

bool JobRing::PushItem(void* item)
{
    const int32_t n = count.load(std::memory_order_relaxed);
    if (n >= capacity)
        return false;
    items[writeIndex] = item;
    writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
    // Ordered against the searching workers' count (see JobPriorityQueue::WakeAfterPush).
    count.store(n + 1, std::memory_order_seq_cst);
    return true;
}

void* JobRing::PopItem()
{
    const int32_t n = count.load(std::memory_order_relaxed);
    if (n <= 0)
        return nullptr;
    void* item = items[readIndex];
    readIndex = readIndex + 1 == capacity ? 0 : readIndex + 1;
    count.store(n - 1, std::memory_order_relaxed);
    return item;
}

// ---------------------------------------------------------------------------
JobPriorityQueue::JobPriorityQueue(int32_t capacity0, int32_t capacity1)
{
    m_rings[0].Configure(capacity0);
    m_rings[1].Configure(capacity1);
}

bool JobPriorityQueue::CanPush(int32_t priority) const
{
    return m_rings[priority].CanPush();
}

bool JobPriorityQueue::PushItem(const Job* item, int32_t priority)
{
    return m_rings[priority].PushItem(const_cast<Job*>(item));
}

bool JobPriorityQueue::CanPop(bool immediateOnly) const
{
    return m_rings[0].HasItems() || (!immediateOnly && m_rings[1].HasItems());
}

const Job* JobPriorityQueue::PopItem(bool immediateOnly)
{
    if (const Job* job = static_cast<const Job*>(m_rings[0].PopItem()))
        return job;
    if (immediateOnly)
        return nullptr;
    return static_cast<const Job*>(m_rings[1].PopItem());
}

bool JobPriorityQueue::Push(const Job* item, int32_t priority)
{
    return PushSome(&item, 1, priority) == 1;
}

int32_t JobPriorityQueue::PushSome(const Job* const* items, int32_t count, int32_t priority)
{
    if (!CanPush(priority))
        m_spaceEvent.WaitFor(1);
    int32_t pushed = 0;
    {
        std::lock_guard<jobSpinLock> guard(m_lock);
        while (pushed < count && PushItem(items[pushed], priority))
            ++pushed;
    }
    if (pushed > 0)
        WakeAfterPush();
    return pushed;
}

void JobPriorityQueue::WakeAfterPush(int32_t count)
{
    // A worker that is looking will find the command: no need to wake a
    // sleeper. The ring count was stored before this load (both sequentially
    // consistent), and a worker that stops looking re-reads the counts after
    // leaving the count of searchers, so one of the two always sees the other.
    if (m_searching.load(std::memory_order_seq_cst) != 0)
        return;
    if (count > 1)
        m_itemEvent.SetAndWake(count);
    else
        m_itemEvent.Set();
}

const Job* JobPriorityQueue::TakeLocked(bool immediateOnly)
{
    const Job* job;
    int32_t left;
    {
        std::lock_guard<jobSpinLock> guard(m_lock);
        job = PopItem(immediateOnly);
        left = m_rings[0].count.load(std::memory_order_relaxed) +
               (immediateOnly ? 0 : m_rings[1].count.load(std::memory_order_relaxed));
    }
    if (job != nullptr)
    {
        m_spaceEvent.Set();
        // One wake-up per push: the taker passes it on while work remains and
        // nobody looks, to a sleeper for each command left, all at once (woken one
        // after another, the last helpers of a short batch arrive after it is done).
        if (left > 0 && m_searching.load(std::memory_order_relaxed) == 0)
        {
            if (left > 1)
                m_itemEvent.SetAndWake(left);
            else
                m_itemEvent.Set();
        }
    }
    return job;
}

const Job* JobPriorityQueue::Pop(bool immediateOnly, bool shortWait)
{
    if (!CanPop(immediateOnly))
        m_itemEvent.WaitFor(shortWait ? 1 : 5);
    return TakeLocked(immediateOnly);
}

bool JobPriorityQueue::BindRange(int32_t place, JobRange* range)
{
    if (place < 0 || place >= MaxRanges)
        return false;
    m_ranges[place] = range;
    return true;
}

void JobPriorityQueue::OpenRange(int32_t place)
{
    m_ranges[place]->openSerial.store(m_openSerial.fetch_add(1, std::memory_order_relaxed),
                                      std::memory_order_relaxed);
    m_openRanges.fetch_or(uint64_t(1) << place, std::memory_order_seq_cst);
    // Every participant that has groups of its own is woken at once, not one after another.
    const JobRange* range = m_ranges[place];
    WakeAfterPush(static_cast<int32_t>(std::min<uint32_t>(range->groupCount, static_cast<uint32_t>(range->stripeCount))));
}

bool JobPriorityQueue::HasOpenRange(bool immediateOnly) const
{
    for (uint64_t open = m_openRanges.load(std::memory_order_seq_cst); open != 0; open &= open - 1)
        if (m_ranges[std::countr_zero(open)]->HasGroups(immediateOnly))
            return true;
    return false;
}

namespace
{
// Groups [group, group + groups) of the range.
void FillWork(JobRange* range, uint32_t group, uint32_t groups, JobWork* work)
{
    // The fields belong to this opening until the groups have arrived.
    work->range = range;
    work->firstIndex = group * range->groupSize;
    work->count = std::min(groups * range->groupSize, range->jobCount - work->firstIndex);
    work->command = range->first + work->firstIndex;
}
} // namespace

bool JobPriorityQueue::ClaimFrom(JobRange* range, int32_t participant, bool immediateOnly, JobWork* work)
{
    const int32_t stripes = range->stripeCount;
    const int32_t own = participant % stripes;
    std::atomic<uint64_t>& mine = range->stripes[own].word;
    // The own stripe first: a word that only thieves share with its owner. A
    // quarter of what is left, a few groups at most: fewer claims, and little
    // that others cannot take over should this thread be held up.
    uint64_t v = mine.load(std::memory_order_acquire);
    for (uint32_t left; (left = StripeLeft(v, immediateOnly)) > 0;)
    {
        const uint32_t take = std::clamp(left / 4, 1u, kMaxGroupsPerClaim);
        if (mine.compare_exchange_weak(v, v + take * kStripeNextOne, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
        {
            FillWork(range, StripeNext(v), take, work);
            return true;
        }
    }
    if (immediateOnly && (v & kStripePriorityBit) != 0)
        return false;
    // Then half of the fullest other stripe, from its end: the first of those
    // groups is run now, the rest become this participant's stripe, where
    // others may take from them in turn.
    for (;;)
    {
        int32_t victim = -1;
        uint32_t most = 0;
        uint64_t victimWord = 0;
        for (int32_t k = 1; k < stripes; ++k)
        {
            const int32_t i = (own + k) % stripes;
            const uint64_t w = range->stripes[i].word.load(std::memory_order_acquire);
            const uint32_t left = StripeLeft(w, immediateOnly);
            if (left > most)
            {
                victim = i;
                most = left;
                victimWord = w;
            }
        }
        if (victim < 0)
            return false;
        const uint32_t end = StripeEnd(victimWord);
        const uint32_t from = end - (most + 1) / 2;
        const uint64_t shortened = StripeWord(StripeNext(victimWord), from, StripeTag(victimWord));
        if (!range->stripes[victim].word.compare_exchange_strong(victimWord, shortened, std::memory_order_acq_rel,
                                                                 std::memory_order_relaxed))
            continue;
        // Only the owner fills its empty stripe while the range is open. The
        // opener may not have written it yet for this opening (it writes the
        // stripes one after another): then, or should the stripe not be empty,
        // the taken groups are all run here.
        uint32_t run = 1;
        if (from + 1 < end)
        {
            const uint64_t rest = StripeWord(from + 1, end, StripeTag(victimWord));
            uint64_t own = mine.load(std::memory_order_acquire);
            auto fillable = [&] { return StripeLeft(own, false) == 0 && StripeTag(own) == StripeTag(victimWord); };
            while (fillable() &&
                   !mine.compare_exchange_weak(own, rest, std::memory_order_release, std::memory_order_acquire))
            {
            }
            if (!fillable())
                run = end - from;
        }
        FillWork(range, from, run, work);
        return true;
    }
}

bool JobPriorityQueue::ClaimGroup(int32_t participant, bool immediateOnly, JobWork* work)
{
    for (;;)
    {
        // The range opened first goes first, as its commands would have in the queue.
        JobRange* best = nullptr;
        uint64_t bestSerial = 0;
        for (uint64_t open = m_openRanges.load(std::memory_order_acquire); open != 0; open &= open - 1)
        {
            const int32_t place = std::countr_zero(open);
            JobRange* range = m_ranges[place];
            if (!range->HasGroups())
            {
                // Empty: close the place, unless the range opened again meanwhile
                // (the opener stores the stripes before it sets the bit, both
                // sequentially consistent, so one of the two sides sees the other).
                const uint64_t bit = uint64_t(1) << place;
                m_openRanges.fetch_and(~bit, std::memory_order_seq_cst);
                if (range->HasGroups())
                    m_openRanges.fetch_or(bit, std::memory_order_seq_cst);
                continue;
            }
            if (immediateOnly && !range->HasGroups(true))
                continue;
            const uint64_t serial = range->openSerial.load(std::memory_order_relaxed);
            if (best == nullptr || serial < bestSerial)
            {
                best = range;
                bestSerial = serial;
            }
        }
        if (best == nullptr)
            return false;
        if (ClaimFrom(best, participant, immediateOnly, work))
        {
            // Pass the wake-up on while groups remain and nobody looks.
            if (m_searching.load(std::memory_order_relaxed) == 0 && best->HasGroups())
                m_itemEvent.SetAndWake(best->stripeCount - 1);
            return true;
        }
    }
}

bool JobPriorityQueue::TakeForWorker(int32_t participant, bool immediateOnly, JobWork* work, bool searchFirst,
                                     bool* timedOut)
{
    if (timedOut != nullptr)
        *timedOut = false;
    *work = JobWork();
    auto take = [&]
    {
        if (ClaimGroup(participant, immediateOnly, work))
            return true;
        if (CanPop(immediateOnly))
            work->command = TakeLocked(immediateOnly);
        return work->command != nullptr;
    };
    if (take())
        return true;

    // Look for a while. Workers that serve only the immediate priority do not
    // count as searchers: they could not take a priority-1 command.
    // One worker at a time looks for long: the others pause for a few microseconds (a batch
    // kicked right after the last finds them) and sleep, so idle workers burn one core, not
    // one each. The looking worker that finds a range wakes the others for its stripes
    // (ClaimGroup).
    const bool leads = immediateOnly || m_searching.fetch_add(1, std::memory_order_seq_cst) == 0;
    // Pause a little, then yield for a bounded time: a batch kicked again right after the last
    // one finds a worker awake.
    bool found = false;
    int64_t yieldUntil = 0;
    for (int i = 0; !found; ++i)
    {
        found = CanTake(immediateOnly);
        if (found || !searchFirst)
            break;
        if (i < 64)
        {
            syFutex_Pause();
            continue;
        }
        if (!leads)
        {
            const int64_t now = syFutex_Now();
            if (yieldUntil == 0)
                yieldUntil = now + kFollowerPauseNanoseconds;
            else if (now >= yieldUntil)
                break;
            for (int k = 0; k < 16; ++k)
                syFutex_Pause();
            continue;
        }
        const int64_t now = syFutex_Now();
        if (yieldUntil == 0)
            yieldUntil = now + kSearchYieldNanoseconds;
        else if (i >= 96 && now >= yieldUntil)
            break;
        std::this_thread::yield();
    }
    if (!immediateOnly)
        m_searching.fetch_sub(1, std::memory_order_seq_cst);
    if (!found)
        found = m_rings[0].count.load(std::memory_order_seq_cst) > 0 ||
                (!immediateOnly && m_rings[1].count.load(std::memory_order_seq_cst) > 0) || HasOpenRange(immediateOnly);
    if (!found)
    {
        const bool woken = m_itemEvent.WaitOnce(5);
        if (!CanTake(immediateOnly))
        {
            if (timedOut != nullptr)
                *timedOut = !woken;
            return false;
        }
    }
    return take();
}

// ---------------------------------------------------------------------------
JobQueue::JobQueue(int32_t capacity)
{
    m_ring.Configure(capacity);
}

bool JobQueue::Push(JobChain* chain)
{
    if (!CanPush())
        m_spaceEvent.WaitFor(1);
    bool pushed;
    {
        std::lock_guard<jobSpinLock> guard(m_lock);
        pushed = m_ring.PushItem(chain);
    }
    if (pushed)
        m_itemEvent.Set();
    return pushed;
}

JobChain* JobQueue::Pop(bool shortWait)
{
    if (!CanPop())
        m_itemEvent.WaitFor(shortWait ? 1 : 5);
    JobChain* chain;
    {
        std::lock_guard<jobSpinLock> guard(m_lock);
        chain = static_cast<JobChain*>(m_ring.PopItem());
    }
    if (chain != nullptr)
        m_spaceEvent.Set();
    return chain;
}

// ---------------------------------------------------------------------------
JobChainScheduler::JobChainScheduler() : m_chain(nullptr), m_startTicks(crTime_GetTicks()), m_commandIndex(0)
{
    m_barrier.Reset(-1);
}

void JobChainScheduler::Init(JobChain* chain)
{
    m_chain = chain;
    chain->SetActiveRange(GetRange());
    m_startTicks = crTime_GetTicks();
    m_commandIndex = 0;
}

void JobChainScheduler::BindRange(JobCommandQueue* queue, int32_t place, int32_t participants,
                                  JobSchedulerThread* scheduler)
{
    m_range.scheduler = scheduler;
    if (m_range.SetParticipants(participants) && queue->BindRange(place, &m_range))
        m_rangePlace = place;
}

// ---------------------------------------------------------------------------
JobRange::~JobRange()
{
    delete[] stripes;
}

bool JobRange::SetParticipants(int32_t count)
{
    delete[] stripes;
    stripeCount = 0;
    stripes = new (std::nothrow) JobRangeStripe[static_cast<size_t>(std::max(count, 1))];
    if (stripes == nullptr)
        return false;
    stripeCount = std::max(count, 1);
    return true;
}

void JobRange::Open(uint32_t groups, int32_t chainPriority)
{
    // Each participant starts on a run of consecutive groups of its own. The
    // generation tells a stripe of this opening from one of the last.
    generation = (generation + 1) & kStripeGenerationMask;
    groupCount = groups;
    const uint64_t tag = (generation << 1) | (chainPriority != 0 ? kStripePriorityBit : 0);
    const uint64_t n = stripeCount;
    for (uint64_t s = 0; s < n; ++s)
        stripes[s].word.store(StripeWord(groups * s / n, groups * (s + 1) / n, tag), std::memory_order_seq_cst);
}

bool JobRange::HasGroups(bool immediateOnly) const
{
    for (int32_t s = 0; s < stripeCount; ++s)
        if (StripeLeft(stripes[s].word.load(std::memory_order_seq_cst), immediateOnly) > 0)
            return true;
    return false;
}

void JobChainScheduler::Finish()
{
    // The owner may reuse or destroy the chain as soon as it is signalled.
    JobChain* chain = m_chain;
    m_chain = nullptr;
    chain->SetActiveRange(nullptr);
    chain->GetCompletionEvent().Set();
}

int32_t JobChainScheduler::FindNextSyncCommand(uint32_t* jobCount) const
{
    const JobChainCommand* commands = m_chain->GetCommands();
    const int32_t capacity = m_chain->GetCommandCapacity();
    uint32_t count = 0;
    for (int32_t i = m_commandIndex; i < capacity; ++i)
    {
        switch (commands[i].kind)
        {
        case JobChainCommand_End:
            *jobCount = count;
            return i;
        case JobChainCommand_Sync:
            if (count > 0)
            {
                *jobCount = count;
                return i;
            }
            break;
        case JobChainCommand_Job:
            count += 1;
            break;
        case JobChainCommand_JobList:
            count += static_cast<const JobList*>(commands[i].pointer)->GetCount();
            break;
        default:
            break;
        }
    }
    crLog_Fatal("JobChainScheduler::FindNextSyncCommand(): Job chain isn't terminated with 'End' command\n");
    *jobCount = 0;
    return -1;
}

void JobChainScheduler::ScheduleJobs(JobCommandQueue* queue, Job* job, jobAutoResetEvent* event, uint32_t count)
{
    JobCode* code = job->jobCode;
    code->barrier = &m_barrier;
    code->event = event;
    code->m_jobCountTotal = count;
    if (queue->Push(job, m_chain->GetPriority()))
        return;
    JobBusyWait wait("JobChainScheduler::ScheduleJobs(): Job command queue full, waiting for jobs to complete");
    while (!queue->Push(job, m_chain->GetPriority()))
        WaitForQueueRoom(wait);
}

void JobChainScheduler::PushCommands(JobCommandQueue* queue, const Job* const* commands, int32_t count)
{
    int32_t pushed = queue->PushSome(commands, count, m_chain->GetPriority());
    if (pushed == count)
        return;
    JobBusyWait wait("JobChainScheduler::ScheduleJobs(): Job command queue full, waiting for jobs to complete");
    while (pushed < count)
    {
        const int32_t more = queue->PushSome(commands + pushed, count - pushed, m_chain->GetPriority());
        if (more == 0)
            WaitForQueueRoom(wait);
        pushed += more;
    }
}

JobChainSchedulerStatus JobChainScheduler::Update(JobCommandQueue* queue, jobAutoResetEvent* wakeEvent,
                                                  int32_t workerCount)
{
    if (m_chain == nullptr)
        return JobChainSchedulerStatus_NoChain;

    if (!m_barrier.IsComplete())
    {
        const float limit = JobSystem_GetTimeLimits().chainWarnSeconds;
        if (crTime_TicksToSeconds(crTime_TicksBetween(m_startTicks, crTime_GetTicks())) > limit)
            crLog_Error(
                "JobChain '%s' took too long (%.02fs) for %d of %d jobs to finish (up to job chain command %d "
                "of %d)\n",
                m_chain->GetName(), static_cast<double>(limit), m_barrier.arrivals.load(std::memory_order_relaxed),
                m_barrier.target.load(std::memory_order_relaxed) + 1, m_commandIndex, m_chain->GetCommandCapacity());
        return JobChainSchedulerStatus_Waiting;
    }

    JobChainCommand* commands = m_chain->GetCommands();
    if (commands[m_commandIndex].kind == JobChainCommand_End)
    {
        Finish();
        return JobChainSchedulerStatus_Finished;
    }

    uint32_t jobCount = 0;
    const int32_t found = FindNextSyncCommand(&jobCount);
    if (found < 0 || jobCount == 0)
    {
        Finish();
        return JobChainSchedulerStatus_Finished;
    }

    m_barrier.Reset(static_cast<int32_t>(jobCount) - 1);
    bool rangeOpened = false;
    const uint32_t workers = workerCount > 0 ? static_cast<uint32_t>(workerCount) : 1u;
    for (int32_t c = m_commandIndex; c < found; ++c)
    {
        const JobChainCommand& command = commands[c];
        if (command.kind == JobChainCommand_Job)
        {
            ScheduleJobs(queue, static_cast<Job*>(command.pointer), wakeEvent, 1);
        }
        else if (command.kind == JobChainCommand_JobList)
        {
            JobList* list = static_cast<JobList*>(command.pointer);
            const uint32_t n = list->GetCount();
            const uint32_t group = std::clamp(n / workers, 1u, kMaxJobsPerCommand);
            const uint64_t groups = (static_cast<uint64_t>(n) + group - 1) / group;
            // The phase's first list goes to the workers as one range: they claim
            // its groups and fill in the job codes themselves.
            if (!rangeOpened && m_rangePlace >= 0 && n > 0 && groups <= kRangeMaxGroups)
            {
                m_range.first = list->GetJob(0);
                m_range.jobCount = n;
                m_range.groupSize = group;
                m_range.codesLaidOut = list->HasCodeLayout(group, &m_barrier, wakeEvent);
                list->SetCodeLayout(group, &m_barrier, wakeEvent);
                m_range.priority = m_chain->GetPriority();
                m_range.barrier = &m_barrier;
                m_range.event = wakeEvent;
                m_range.Open(static_cast<uint32_t>(groups), m_range.priority);
                queue->OpenRange(m_rangePlace);
                rangeOpened = true;
                continue;
            }
            list->ForgetCodeLayout();
            // Commands are queued in runs, each run under one lock.
            constexpr int32_t kRun = 64;
            const Job* run[kRun];
            int32_t runCount = 0;
            uint32_t next = 0;
            while (next < n)
            {
                const uint32_t size = std::min(group, n - next);
                Job* first = list->GetJob(next);
                // The jobs of a group run in order on one worker, so only the
                // group's last job can be the phase's last arrival.
                for (uint32_t k = 0; k < size; ++k)
                {
                    JobCode* code = first[k].jobCode;
                    code->barrier = &m_barrier;
                    code->m_jobCountTotal = 1;
                    code->event = k + 1 == size ? wakeEvent : nullptr;
                }
                first->jobCode->m_jobCountTotal = size;
                run[runCount++] = first;
                if (runCount == kRun)
                {
                    PushCommands(queue, run, runCount);
                    runCount = 0;
                }
                next += size;
                if (next > n)
                    crLog_Fatal("Internal error - ran off end of job list during scheduling");
            }
            if (runCount > 0)
                PushCommands(queue, run, runCount);
        }
    }
    m_commandIndex = found;
    return JobChainSchedulerStatus_AddedJobs;
}

// ---------------------------------------------------------------------------
JobWorkerThread::JobWorkerThread(int32_t stackSize, int32_t index, uint32_t scratchSize, JobCommandQueue* queue)
    : m_scratch(nullptr), m_queue(queue), m_thread(nullptr), m_index(index)
{
    const size_t bytes = std::max<size_t>(scratchSize, 1);
    m_scratch = ::operator new[](bytes, std::align_val_t(16), std::nothrow);
    if (m_scratch == nullptr)
        crLog_Fatal("JobWorkerThread::JobWorkerThread() - failed to allocate %zu bytes of scratch memory\n", bytes);
    std::snprintf(m_name, sizeof(m_name), "Job Worker Thread %d", index);
    m_thread = StartThread(&JobWorkerThread::ThreadMain, this, EngineStackSize(stackSize), m_name);
}

JobWorkerThread::~JobWorkerThread()
{
    if (m_thread != nullptr)
        Terminate();
    ::operator delete[](m_scratch, std::align_val_t(16));
}

void JobWorkerThread::WaitUntilBetweenWork() const
{
    // The arrival that an owner saw follows the odd count in this thread, so the owner reads
    // that count or a later one.
    const uint64_t runs = m_runs.load(std::memory_order_acquire);
    if ((runs & 1) == 0)
        return;
    for (int i = 0; m_runs.load(std::memory_order_acquire) == runs; ++i)
    {
        if (i < 64)
            syFutex_Pause();
        else
            std::this_thread::yield();
    }
}

void JobWorkerThread::RequestTerminate()
{
    m_terminate.store(true, std::memory_order_release);
    m_queue->GetItemEvent().Set();
}

void JobWorkerThread::Terminate()
{
    if (m_thread == nullptr)
        return;
    RequestTerminate();
    syThread_Destroy(m_thread);
    m_thread = nullptr;
}

uint64_t JobWorkerThread::ThreadMain(uint64_t user)
{
    reinterpret_cast<JobWorkerThread*>(static_cast<uintptr_t>(user))->Run();
    return 0;
}

void JobWorkerThread::Run()
{
    const int32_t threadNumber = m_index + 2;
    t_worker = this;
    // The last wait timed out with nothing to take.
    bool idle = false;
    for (;;)
    {
        const bool terminating = m_terminate.load(std::memory_order_acquire);
        // While stopping, the worker takes every priority until the queue is empty.
        const bool immediateOnly = !terminating && JobSystem_IsImmediateOnlyWorker(m_index);
        if (terminating && !m_queue->CanPop(false) && !m_queue->HasOpenRange(false))
            break;
        JobWork work;
        bool timedOut = false;
        if (!m_queue->TakeForWorker(m_index, immediateOnly, &work, !idle, &timedOut))
        {
            // Only a sleep that ran out makes the worker idle: one woken for work that another
            // worker took first looks again.
            idle = timedOut;
            continue;
        }
        idle = false;
        m_runs.fetch_add(1, std::memory_order_relaxed);
        RunWork(threadNumber, m_index, work, m_scratch, immediateOnly);
        m_runs.fetch_add(1, std::memory_order_release);
    }
    // Pass the stop on to the next sleeping worker.
    m_queue->GetItemEvent().Set();
}

namespace
{
// Runs one job of a range group (the i-th of n); fatal when its type has no kernel.
void RunRangeJob(const JobType* type, const Job* job, uint32_t i, uint32_t n, JobKernelArgs& args)
{
    if (type == nullptr || type->kernel == nullptr)
    {
        crLog_Fatal("job %d of %d had no start function\n", static_cast<int>(i), static_cast<int>(n));
        return;
    }
    args.parameterArea = job->parameterArea;
    args.temporaryData = job->parameterArea + Job_ParameterAreaSize;
    type->kernel(&args);
}

// Runs one group of a claimed range. Its codes read as if the scheduler had
// queued the group as one command (the run length in the first, the wake-up in
// the last): the first run of a list writes them where they differ, a list
// kicked again as before leaves them untouched (the job carries its type).
void RunRangeGroup(const JobRange& range, uint32_t firstIndex, uint32_t n, JobKernelArgs& args)
{
    const Job* first = range.first + firstIndex;
    if (range.codesLaidOut)
    {
        for (uint32_t i = 0; i < n; ++i)
            RunRangeJob(first[i].jobType, first + i, i, n, args);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const Job* job = first + i;
        JobCode* code = job->jobCode;
        if (code == nullptr)
        {
            crLog_Fatal("job %d of %d had no JobCode ptr\n", static_cast<int>(i), static_cast<int>(n));
            continue;
        }
        jobAutoResetEvent* event = i + 1 == n ? range.event : nullptr;
        const uint32_t total = i == 0 ? n : 1;
        if (code->barrier != range.barrier || code->event != event || code->m_jobCountTotal != total)
        {
            code->barrier = range.barrier;
            code->event = event;
            code->m_jobCountTotal = total;
        }
        RunRangeJob(code->jobType, job, i, n, args);
    }
}
} // namespace

void JobWorkerThread::RunWork(int32_t threadNumber, int32_t participant, const JobWork& work, void* scratch,
                              bool immediateOnly)
{
    if (work.range == nullptr)
    {
        RunJobs(threadNumber, work.command, scratch);
        return;
    }
    JobRange& range = *work.range;
    JobBarrier* barrier = range.barrier;
    JobSchedulerThread* scheduler = range.scheduler;
    JobKernelArgs args;
    args.scratch = scratch;
    args.threadNumber = threadNumber;
    int32_t ran = 0;
    JobWork claimed = work;
    // The claimed groups, and the next ones of the same range while there are
    // any for this participant; they arrive together once none is left.
    do
    {
        const uint32_t end = claimed.firstIndex + claimed.count;
        for (uint32_t g = claimed.firstIndex; g < end; g += range.groupSize)
            RunRangeGroup(range, g, std::min(range.groupSize, end - g), args);
        ran += static_cast<int32_t>(claimed.count);
    } while (JobPriorityQueue::ClaimFrom(&range, participant, immediateOnly, &claimed));

    // The phase's last arrival advances the chain.
    const int32_t target = barrier->target.load(std::memory_order_acquire);
    const int32_t previous = barrier->arrivals.fetch_add(ran, std::memory_order_acq_rel);
    if (previous + ran - 1 == target)
        scheduler->Pump();
}

void JobWorkerThread::RunJobs(int32_t threadNumber, const Job* firstJob, void* scratch)
{
    if (firstJob->jobCode == nullptr)
    {
        crLog_Fatal("job %d of %d had no JobCode ptr\n", 0, 0);
        return;
    }
    const uint32_t n = firstJob->jobCode->m_jobCountTotal;
    if (n == 0)
    {
        crLog_Fatal("Job '%s' has m_jobCountTotal set to 0 (must be at least 1)\n", firstJob->GetName());
        return;
    }
    // Consecutive jobs that arrive at the same barrier arrive together, after the
    // last of them has run; a job with an event ends such a run, so the event is
    // set exactly when its job's arrival is the last one the barrier expects.
    JobBarrier* pendingBarrier = nullptr;
    int32_t pendingArrivals = 0;
    auto arrive = [&](jobAutoResetEvent* event)
    {
        // Everything needed is read before arriving: once the barrier is complete
        // the owner may reuse the jobs and their codes.
        const int32_t target = pendingBarrier->target.load(std::memory_order_acquire);
        const int32_t previous = pendingBarrier->arrivals.fetch_add(pendingArrivals, std::memory_order_acq_rel);
        if (previous + pendingArrivals - 1 == target && event != nullptr)
            event->Set();
        pendingBarrier = nullptr;
        pendingArrivals = 0;
    };
    for (uint32_t i = 0; i < n; ++i)
    {
        const Job* job = firstJob + i;
        JobKernelArgs args;
        args.parameterArea = job->parameterArea;
        args.temporaryData = job->parameterArea + Job_ParameterAreaSize;
        args.scratch = scratch;
        args.threadNumber = threadNumber;

        JobCode* code = job->jobCode;
        if (code == nullptr)
        {
            crLog_Fatal("job %d of %d had no JobCode ptr\n", static_cast<int>(i), static_cast<int>(n));
            continue;
        }
        if (code->jobType == nullptr || code->jobType->kernel == nullptr)
            crLog_Fatal("job %d of %d had no start function\n", static_cast<int>(i), static_cast<int>(n));
        else
            code->jobType->kernel(&args);

        JobBarrier* barrier = code->barrier;
        jobAutoResetEvent* event = code->event;
        if (barrier == nullptr)
            continue;
        if (pendingBarrier != nullptr && pendingBarrier != barrier)
            arrive(nullptr);
        pendingBarrier = barrier;
        ++pendingArrivals;
        if (event != nullptr || i + 1 == n)
            arrive(event);
    }
}

// ---------------------------------------------------------------------------
JobSchedulerThread::JobSchedulerThread(int32_t schedulerStackSize, int32_t workerStackSize, int32_t workerCount,
                                       int32_t chainSlots, int32_t capacity0, int32_t capacity1, uint32_t scratchSize,
                                       bool waiterRunsJobs)
    : m_workerCount(workerCount > 0 ? workerCount : 1), m_waiterRunsJobs(waiterRunsJobs && m_workerCount > 1),
      m_chainSlotCount(chainSlots > 0 ? chainSlots : 1),
      m_helperScratch(nullptr), m_commandQueue(nullptr), m_chainQueue(nullptr), m_slots(nullptr), m_workers(nullptr),
      m_thread(nullptr)
{
    m_commandQueue = new JobCommandQueue(capacity0, capacity1);
    m_chainQueue = new JobChainQueue(m_chainSlotCount);
    m_slots = new JobChainScheduler[m_chainSlotCount];
    m_workers = new JobWorkerThread*[m_workerCount];
    m_helperScratch = ::operator new[](std::max<size_t>(scratchSize, 1), std::align_val_t(16), std::nothrow);
    if (m_helperScratch == nullptr)
        crLog_Fatal("JobSchedulerThread::JobSchedulerThread() - failed to allocate %zu bytes of scratch memory\n",
                    std::max<size_t>(scratchSize, 1));
    // The workers and, when it runs jobs, the thread waiting for a chain share out a list: no
    // stripe is left without its owner.
    const int32_t participants = m_waiterRunsJobs ? m_workerCount + 1 : m_workerCount;
    for (int32_t i = 0; i < m_chainSlotCount && i < JobCommandQueue::MaxRanges; ++i)
        m_slots[i].BindRange(m_commandQueue, i, participants, this);

    crLog_Info("JobSchedulerThread::JobSchedulerThread() (Win32) : Creating %d worker thread%s", m_workerCount,
               m_workerCount == 1 ? "" : "s");
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers[i] = new JobWorkerThread(workerStackSize, i, scratchSize, m_commandQueue);

    m_running.store(true, std::memory_order_release);
    m_thread =
        StartThread(&JobSchedulerThread::ThreadMain, this, EngineStackSize(schedulerStackSize), "Job Scheduler Thread");
}

JobSchedulerThread::~JobSchedulerThread()
{
    Terminate();
}

void JobSchedulerThread::CheckThreadAlive() const
{
    if (m_thread == nullptr || !m_running.load(std::memory_order_acquire))
        crLog_Fatal("Job scheduling thread has prematurely exited\n");
}

void JobSchedulerThread::WaitForWorkersBetweenWork() const
{
    if (m_workers == nullptr)
        return;
    for (int32_t i = 0; i < m_workerCount; ++i)
        if (m_workers[i] != t_worker)
            m_workers[i]->WaitUntilBetweenWork();
}

void JobSchedulerThread::AddChain(JobChain* chain)
{
    CheckThreadAlive();
    if (!m_chainQueue->Push(chain))
    {
        JobBusyWait wait(
            "JobSchedulerThread::AddChain(): Job chain queue full, waiting for job chains to be scheduled");
        while (!m_chainQueue->Push(chain))
            wait.Step(nullptr);
    }
    // The kicking thread takes the chain into a slot and opens its first phase itself.
    Pump();
}

void JobSchedulerThread::AddSingleJob(Job* job, JobBarrier* barrier, jobAutoResetEvent* event, int32_t priority)
{
    JobCode* code = job->jobCode;
    code->barrier = barrier;
    code->event = event;
    if (m_commandQueue->Push(job, priority))
        return;
    JobBusyWait wait("JobSchedulerThread::AddSingleJob(): Job command queue full, waiting for jobs to complete");
    while (!m_commandQueue->Push(job, priority))
        wait.Step(nullptr);
}

void JobSchedulerThread::AddSingleJobs(Job* const* jobs, int32_t count, JobBarrier* barrier, int32_t priority)
{
    for (int32_t i = 0; i < count; ++i)
    {
        jobs[i]->jobCode->barrier = barrier;
        jobs[i]->jobCode->event = nullptr;
    }
    const Job* const* commands = const_cast<const Job* const*>(jobs);
    int32_t pushed = m_commandQueue->PushSome(commands, count, priority);
    if (pushed == count)
        return;
    JobBusyWait wait("JobSchedulerThread::AddSingleJobs(): Job command queue full, waiting for jobs to complete");
    while (pushed < count)
    {
        const int32_t more = m_commandQueue->PushSome(commands + pushed, count - pushed, priority);
        if (more == 0)
            wait.Step(nullptr);
        pushed += more;
    }
}

uint64_t JobSchedulerThread::ThreadMain(uint64_t user)
{
    JobSchedulerThread* self = reinterpret_cast<JobSchedulerThread*>(static_cast<uintptr_t>(user));
    // A stop lets every kicked chain run to its end.
    while (!(self->m_terminate.load(std::memory_order_acquire) && self->m_activeChains == 0 &&
             !self->m_chainQueue->CanPop()))
        self->Update();
    self->m_running.store(false, std::memory_order_release);
    return 0;
}

void JobSchedulerThread::Update()
{
    const jobTimeLimits& limits = JobSystem_GetTimeLimits();
    // Only a chain queued through the whole wait is a stall: one pushed while the
    // wait ran out is taken by its kicking thread or by the next update.
    const bool queuedBefore = m_chainQueue->GetCount() > 0;
    if (!m_wakeEvent.WaitFor(limits.schedulerWaitMilliseconds) && queuedBefore && m_chainQueue->GetCount() > 0)
        crLog_Fatal("Scheduler timed out waiting, when queue contains %d job chains to process",
                    m_chainQueue->GetCount());
    std::lock_guard<std::mutex> guard(m_updateLock);
    UpdateSlots();
}

void JobSchedulerThread::UpdateSlots()
{

    for (int32_t i = 0; i < m_chainSlotCount; ++i)
    {
        JobChainScheduler& slot = m_slots[i];
        JobChainSchedulerStatus status = slot.Update(m_commandQueue, &m_wakeEvent, m_workerCount);
        if (status == JobChainSchedulerStatus_Finished)
        {
            --m_activeChains;
            status = JobChainSchedulerStatus_NoChain;
        }
        if (status != JobChainSchedulerStatus_NoChain || !m_chainQueue->CanPop())
            continue;
        JobChain* chain = m_chainQueue->Pop(false);
        if (chain == nullptr)
            continue;
        slot.Init(chain);
        status = slot.Update(m_commandQueue, &m_wakeEvent, m_workerCount);
        if (status == JobChainSchedulerStatus_AddedJobs)
            ++m_activeChains;
        else
            crLog_Fatal("JobSchedulerThread::Update(): Job chain returned status %d on initial scheduling (must "
                        "return 'AddedJobs'(%d))",
                        static_cast<int>(status), static_cast<int>(JobChainSchedulerStatus_AddedJobs));
    }
}

void JobSchedulerThread::Pump()
{
    std::unique_lock<std::mutex> guard(m_updateLock, std::try_to_lock);
    if (!guard.owns_lock())
    {
        // The thread that holds the lock may have passed this slot already.
        m_wakeEvent.Set();
        return;
    }
    UpdateSlots();
    guard.unlock();
    // The scheduler thread keeps watch over queued chains and over a stop.
    if (m_chainQueue->GetCount() > 0 || m_terminate.load(std::memory_order_acquire))
        m_wakeEvent.Set();
}

void JobSchedulerThread::WaitForChain(JobChain* chain)
{
    jobAutoResetEvent& done = chain->GetCompletionEvent();
    // While nothing is left to take, the last groups are running: watch briefly
    // for the end of the chain or for its next list.
    constexpr int kWatchPauses = 256;
    auto pause = []
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    };
    // Run groups of the chain's lists as one more participant, with the scratch
    // memory that one waiting thread at a time may borrow. With one worker (the
    // shipped configuration) the lists run in order on it alone.
    bool lent = false;
    if (m_waiterRunsJobs &&
        m_helperScratchLent.compare_exchange_strong(lent, true, std::memory_order_acquire))
    {
        JobWork work;
        for (int idle = 0; idle < kWatchPauses;)
        {
            if (done.TryWait())
            {
                m_helperScratchLent.store(false, std::memory_order_release);
                return;
            }
            JobRange* range = chain->GetActiveRange();
            if (range != nullptr && JobPriorityQueue::ClaimFrom(range, m_workerCount, false, &work))
            {
                JobWorkerThread::RunWork(0, m_workerCount, work, m_helperScratch, false);
                idle = 0;
                continue;
            }
            ++idle;
            pause();
        }
        m_helperScratchLent.store(false, std::memory_order_release);
    }
    else
    {
        for (int i = 0; i < kWatchPauses; ++i)
        {
            if (done.TryWait())
                return;
            pause();
        }
    }
    // A batch that is nearly done ends within a few scheduler ticks: yield for a while before
    // sleeping, so that the wake-up of a sleeping waiter is not paid per batch.
    const int64_t yieldUntil = syFutex_Now() + kWatchYieldNanoseconds;
    while (syFutex_Now() < yieldUntil)
    {
        if (done.TryWait())
            return;
        std::this_thread::yield();
    }
    while (!done.WaitFor(1000, false))
    {
    }
}

void JobSchedulerThread::Terminate()
{
    if (m_thread != nullptr)
    {
        CheckThreadAlive();
        m_terminate.store(true, std::memory_order_release);
        m_wakeEvent.Set();
        syThread_Destroy(m_thread);
        m_thread = nullptr;
    }
    if (m_workers != nullptr)
    {
        for (int32_t i = 0; i < m_workerCount; ++i)
            m_workers[i]->RequestTerminate();
        for (int32_t i = 0; i < m_workerCount; ++i)
            delete m_workers[i];
        delete[] m_workers;
        m_workers = nullptr;
    }
    delete[] m_slots;
    m_slots = nullptr;
    delete m_chainQueue;
    m_chainQueue = nullptr;
    delete m_commandQueue;
    m_commandQueue = nullptr;
    ::operator delete[](m_helperScratch, std::align_val_t(16));
    m_helperScratch = nullptr;
}

// ---------------------------------------------------------------------------
void JobSystem_Start(const jobManager* manager)
{
    if (s_scheduler != nullptr)
        return;
    s_processorCount = ProcessorCount();
    crLog_Info("Main thread running on processor %d of %d", syProcessor_GetCurrent(), s_processorCount);
    const jobManagerSettings& settings = manager->GetSettings();
    const int32_t workers = settings.workerThreadCount > 0 ? settings.workerThreadCount : s_processorCount;
    // The scheduler and each worker's scratch grow with the worker count (a run option, up to 64
    // times the scratch size): they come from the root pool, not from a budgeted pool of the
    // caller's (the game's fixed-size Global).
    const memRootPoolScope root;
    s_scheduler = new JobSchedulerThread(settings.schedulerStackSize, settings.workerStackSize, workers,
                                         settings.chainSlots, settings.commandQueueCapacity0,
                                         settings.commandQueueCapacity1, static_cast<uint32_t>(settings.scratchSize),
                                         settings.waiterRunsJobs);
}

void JobSystem_Stop()
{
    if (s_scheduler == nullptr)
        return;
    s_scheduler->Terminate();
    delete s_scheduler;
    s_scheduler = nullptr;
}

void JobSystem_Update() {}

bool JobSystem_IsStarted()
{
    return s_scheduler != nullptr;
}

void JobSystem_WaitForWorkersBetweenJobs()
{
    if (s_scheduler != nullptr)
        s_scheduler->WaitForWorkersBetweenWork();
}

void JobSystem_KickChain(JobChain* chain)
{
    if (!chain->ContainsJobs())
    {
        chain->GetCompletionEvent().Set();
        return;
    }
    if (s_scheduler == nullptr)
    {
        crLog_Fatal("JobSystem_KickChain() - job chain '%s' kicked while the job system is stopped\n",
                    chain->GetName());
        return;
    }
    s_scheduler->AddChain(chain);
}

void JobSystem_WaitForChain(JobChain* chain)
{
    if (s_scheduler != nullptr)
    {
        s_scheduler->WaitForChain(chain);
        return;
    }
    jobAutoResetEvent& done = chain->GetCompletionEvent();
    while (!done.WaitFor(1000, false))
    {
    }
}

void JobSystem_ScheduleSingleJob(Job* job, JobBarrier* barrier, jobAutoResetEvent* event, int32_t priority)
{
    if (s_scheduler == nullptr)
    {
        crLog_Fatal("JobSystem_ScheduleSingleJob() - job '%s' scheduled while the job system is stopped\n",
                    job->GetName());
        return;
    }
    s_scheduler->AddSingleJob(job, barrier, event, priority);
}

void JobSystem_ScheduleSingleJobs(Job* const* jobs, int32_t count, JobBarrier* barrier, int32_t priority)
{
    if (s_scheduler == nullptr)
    {
        crLog_Fatal("JobSystem_ScheduleSingleJobs() - %d jobs scheduled while the job system is stopped\n", count);
        return;
    }
    s_scheduler->AddSingleJobs(jobs, count, barrier, priority);
}

int32_t JobSystem_GetWorkerThreadCount()
{
    if (s_scheduler != nullptr)
        return s_scheduler->GetWorkerCount();
    const jobManager* manager = jobManager::GetInstance();
    if (manager != nullptr && manager->GetSettings().workerThreadCount > 0)
        return manager->GetSettings().workerThreadCount;
    return manager != nullptr ? ProcessorCount() : 1;
}

bool JobSystem_IsWorkerThread()
{
    return t_worker != nullptr;
}

uint32_t JobSystem_RunOneCommand(JobCommandQueue* queue, int32_t threadNumberBase, void* scratch, bool immediateOnly,
                                 std::atomic<bool>* busy, bool shortWait)
{
    const Job* command = queue->Pop(immediateOnly, shortWait);
    if (command == nullptr)
        return 0;
    const uint32_t count = command->jobCode != nullptr ? command->jobCode->m_jobCountTotal : 0;
    if (busy != nullptr)
        busy->store(true, std::memory_order_relaxed);
    JobWorkerThread::RunJobs(threadNumberBase + 2, command, scratch);
    if (busy != nullptr)
        busy->store(false, std::memory_order_relaxed);
    return count;
}

bool JobWorkerThread::RunQueuedCommand()
{
    if (!m_queue->CanPop(false))
        return false;
    const Job* command = m_queue->Pop(false, true);
    if (command == nullptr)
        return false;
    RunJobs(m_index + 2, command, m_scratch);
    return true;
}

bool JobSystem_IsImmediateOnlyWorker(int32_t index)
{
    return index < s_immediatePriorityThreadCount.load(std::memory_order_relaxed);
}

void JobSystem_SetImmediatePriorityThreadCount(int32_t count)
{
    s_immediatePriorityThreadCount.store(count, std::memory_order_relaxed);
}

int32_t JobSystem_GetImmediatePriorityThreadCount()
{
    return s_immediatePriorityThreadCount.load(std::memory_order_relaxed);
}
