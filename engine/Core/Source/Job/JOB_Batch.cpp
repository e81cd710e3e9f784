/*
 * Collects jobs into lists, turns the lists into a command chain and hands that chain to the
 * scheduler. A batch adds jobs to its newest list; kicking it writes one list command and one sync
 * per non-empty list, so a list starts after the one before it has finished. The batch state
 * guards this cycle: lists may not change while it is kicked, and the thread that kicked must wait
 * before the next kick. Resetting keeps the first list's memory and frees the later lists.
 */
#include "Job/JOB_Batch.h"

#include <new>

#include "Job/JOB_Scheduler.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

namespace
{
// Parameter blocks are 16-byte aligned: the area size is a multiple of 16.
struct alignas(16) JobParameterBlock
{
    uint8_t bytes[Job_ParameterAreaSize];
};
static_assert(sizeof(JobParameterBlock) == Job_ParameterAreaSize);
} // namespace

// ---------------------------------------------------------------------------
JobList::JobList(JobBatch* owner, uint32_t capacity, uint32_t temporaryBytes)
    : m_owner(owner), m_jobs(nullptr), m_blocks(nullptr), m_jobCodes(nullptr), m_capacity(capacity), m_count(0),
      m_blockSize(Job_ParameterAreaSize + ((temporaryBytes + 15u) & ~15u))
{
    // A list without capacity keeps null arrays and still counts as valid; AddJob then returns
    // null before it touches them.
    if (capacity == 0)
        return;
    m_jobs = new (std::nothrow) Job[capacity];
    // The byte count is rounded up to whole parameter blocks. With 20 temporary bytes a job takes
    // the area plus 32, so three jobs need three areas plus 96 bytes. Allocating by block type
    // gives the 16-byte alignment, and the size_t cast keeps the product out of 32 bits.
    m_blocks = reinterpret_cast<uint8_t*>(
        new (std::nothrow) JobParameterBlock[(size_t(capacity) * m_blockSize + Job_ParameterAreaSize - 1) / Job_ParameterAreaSize]);
    m_jobCodes = new (std::nothrow) JobCode[capacity];
    if (m_jobCodes != nullptr)
        std::memset(static_cast<void*>(m_jobCodes), 0, sizeof(JobCode) * capacity);
}

JobList::~JobList()
{
    delete[] m_jobs;
    // Must be cast back to the type it was allocated as, since delete[] through another type is
    // undefined.
    delete[] reinterpret_cast<JobParameterBlock*>(m_blocks);
    delete[] m_jobCodes;
}

Job* JobList::AddJob(const JobType* jobType)
{
    if (m_count >= m_capacity)
        return nullptr;
    Job* job = &m_jobs[m_count];
    uint8_t* block = m_blocks + static_cast<size_t>(m_count) * m_blockSize;
    // The job gets the start and end of its own block: parameter area first, temporary bytes
    // behind it.
    job->Init(&m_jobCodes[m_count], jobType, block, block + m_blockSize);
    m_jobCodes[m_count].jobType = jobType;
    ++m_count;
    // A new job changes where the last group ends, so a layout written for the old count no longer
    // holds.
    ForgetCodeLayout();
    return job;
}

void JobList::Reset()
{
    // Clears the codes of the whole capacity, not just of the jobs in use. The arrays stay
    // allocated for refilling.
    if (m_jobCodes != nullptr)
        std::memset(static_cast<void*>(m_jobCodes), 0, sizeof(JobCode) * m_capacity);
    m_count = 0;
    ForgetCodeLayout();
}

// ---------------------------------------------------------------------------
JobChain::JobChain(int32_t commandCapacity, const char* name, int32_t priority, int32_t spare)
    : m_name(name), m_priority(priority), m_spare(spare), m_commandCapacity(commandCapacity > 0 ? commandCapacity : 0),
      m_commands(nullptr)
{
    if (m_commandCapacity > 0)
    {
        m_commands = new (std::nothrow) JobChainCommand[m_commandCapacity];
        // With capacity 0 the batch's Kick refuses the chain, as even an empty batch needs one
        // command, so the null array is not written.
        if (m_commands == nullptr)
            m_commandCapacity = 0;
        else
            m_commands[0] = {JobChainCommand_End, nullptr};
    }
}

JobChain::~JobChain()
{
    delete[] m_commands;
}

// Scans up to the End command and passes over syncs and empty lists. Leaving the loop means that
// no End was found, which is also the case for a chain of capacity 0.
bool JobChain::ContainsJobs() const
{
    for (int32_t i = 0; i < m_commandCapacity; ++i)
    {
        const JobChainCommand& command = m_commands[i];
        switch (command.kind)
        {
        case JobChainCommand_End:
            return false;
        case JobChainCommand_Job:
            return true;
        case JobChainCommand_JobList:
            if (static_cast<const JobList*>(command.pointer)->GetCount() > 0)
                return true;
            break;
        default:
            break;
        }
    }
    crLog_Fatal("ContainsJobs(): Job chain isn't terminated with 'End' command\n");
    return false;
}

void JobChain::Kick()
{
    JobSystem_KickChain(this);
}

void JobChain::Wait()
{
    JobSystem_WaitForChain(this);
}

// ---------------------------------------------------------------------------
JobBatch::JobBatch(const char* name, uint32_t firstListCapacity, int32_t priority, int32_t commandCapacity,
                   int32_t spare)
    : m_kickingThread(nullptr), m_chain(commandCapacity, name, priority, spare), m_lists{}, m_listCount(0),
      m_state(JobBatchState_Idle)
{
    // If this allocation fails the batch has no lists, and AddJob returns null.
    AddJobList(firstListCapacity);
    Reset();
}

JobBatch::~JobBatch()
{
    if (m_state == JobBatchState_Kicked)
    {
        // Deleting the lists under running workers would free jobs still in use.
        crLog_Fatal("Tried to destruct JobBatch '%s' when it's still running!", GetName());
        // Only reached when the fatal handler returns: the workers must be done with the lists.
        m_chain.Wait();
    }
    for (uint32_t i = 0; i < m_listCount; ++i)
        delete m_lists[i];
}

JobList* JobBatch::AddJobList(uint32_t capacity, uint32_t temporaryBytes)
{
    if (m_state == JobBatchState_Kicked)
    {
        crLog_Fatal("Tried to add job list to JobBatch '%s' when it's still running!", GetName());
        return nullptr;
    }
    if (m_listCount >= MaxJobLists)
    {
        crLog_Fatal("Tried to add too many job lists to job batch %s - maximum number is %i\n", GetName(),
                    static_cast<int>(MaxJobLists));
        return nullptr;
    }
    JobList* list = new (std::nothrow) JobList(this, capacity, temporaryBytes);
    // A list whose arrays were only partly allocated is dropped whole; its destructor accepts the
    // null ones.
    if (list == nullptr || !list->IsValid())
    {
        delete list;
        crLog_Fatal("JobBatch::AddJobList() failed to allocate a new JobList\n");
        return nullptr;
    }
    m_lists[m_listCount++] = list;
    return list;
}

Job* JobBatch::AddJob(const JobType* jobType)
{
    if (m_state == JobBatchState_Kicked)
    {
        crLog_Fatal("Tried to add job to JobBatch '%s' when it's still running!", GetName());
        return nullptr;
    }
    if (m_listCount == 0)
        return nullptr;
    // Only the newest list is filled. When it is full the result is null; no further list is
    // opened.
    return m_lists[m_listCount - 1]->AddJob(jobType);
}

void JobBatch::AddSignalEvent(JobEvent* event)
{
    // A list of its own puts the job behind the sync of every earlier list. It is full afterwards,
    // so the batch's AddJob returns null until another list is added.
    JobList* list = AddJobList(1);
    if (list == nullptr)
        return;
    Job* job = list->AddJob(&SimpleSetEventJobType);
    job->SetPointer(Job_ScalarWord, event);
}

void JobBatch_AddSignalEvent(JobBatch* batch, JobEvent* event)
{
    batch->AddSignalEvent(event);
}

void JobBatch::Kick()
{
    // A batch found complete is refused too: only WaitForAllJobsToFinish brings the state back to
    // idle.
    if (m_state != JobBatchState_Idle)
    {
        crLog_Warning("Kick called on a JobBatch '%s' that was already kicked and wasn't reset.\n", GetName());
        return;
    }
    m_kickingThread = syThread_GetCurrentInfo();
    m_kickingThreadId = std::this_thread::get_id();

    // Counted before anything is written, so a refused kick leaves the chain and the idle state
    // alone. Three non-empty lists need 2 * 3 + 1 = 7 commands.
    uint32_t nonEmpty = 0;
    for (uint32_t i = 0; i < m_listCount; ++i)
        if (m_lists[i]->GetCount() > 0)
            ++nonEmpty;
    // Each non-empty list takes a list command and a sync, and the chain ends with End.
    if (static_cast<int64_t>(2 * nonEmpty + 1) > m_chain.GetCommandCapacity())
    {
        crLog_Fatal("JobBatch::Kick() - job batch '%s' has %u non-empty job lists, more than its %d commands hold\n",
                    GetName(), nonEmpty, m_chain.GetCommandCapacity());
        return;
    }
    JobChainCommand* commands = m_chain.GetCommands();
    int32_t c = 0;
    for (uint32_t i = 0; i < m_listCount; ++i)
    {
        if (m_lists[i]->GetCount() == 0)
            continue;
        commands[c++] = {JobChainCommand_JobList, m_lists[i]};
        commands[c++] = {JobChainCommand_Sync, nullptr};
    }
    commands[c] = {JobChainCommand_End, nullptr};

    m_state = JobBatchState_Kicked;
    m_chain.Kick();
}

bool JobBatch::IsComplete()
{
    switch (m_state)
    {
    case JobBatchState_Idle:
        crLog_Warning("IsComplete called on a JobBatch that wasn't kicked.");
        return true;
    case JobBatchState_Complete:
        return true;
    default:
        // The outcome is kept in the state, so later calls answer without polling the event again
        // and WaitForAllJobsToFinish skips the chain's wait.
        if (m_chain.IsSignalled())
        {
            m_state = JobBatchState_Complete;
            return true;
        }
        return false;
    }
}

bool JobBatch::IsKickedByCallingThread() const
{
    return m_state != JobBatchState_Idle && std::this_thread::get_id() == m_kickingThreadId &&
           syThread_GetCurrentInfo() == m_kickingThread;
}

void JobBatch::WaitForAllJobsToFinish(bool reset)
{
    if (m_state == JobBatchState_Idle)
    {
        crLog_Warning("WaitForAllJobsToFinish called on a JobBatch '%s' that wasn't kicked.", GetName());
        return;
    }
    if (std::this_thread::get_id() != m_kickingThreadId || syThread_GetCurrentInfo() != m_kickingThread)
    {
        crLog_Fatal("Job batch '%s' kicked by one thread but waited upon by another, not supported\n", GetName());
        return;
    }
    if (m_state == JobBatchState_Kicked)
        m_chain.Wait();
    // Idle has to come first, because Reset refuses a kicked batch. Without reset the lists keep
    // their jobs and can be kicked again.
    m_state = JobBatchState_Idle;
    if (reset)
        Reset();
}

void JobBatch::Reset()
{
    if (m_state == JobBatchState_Kicked)
    {
        crLog_Fatal("Tried to reset JobBatch '%s' when it's still running!", GetName());
        return;
    }
    if (m_listCount == 0)
        return;
    // The first list is emptied but keeps its capacity. Pointers to later lists and their jobs are
    // invalid from here on.
    m_lists[0]->Reset();
    for (uint32_t i = 1; i < m_listCount; ++i)
    {
        delete m_lists[i];
        m_lists[i] = nullptr;
    }
    m_listCount = 1;
}

void JobBatch::ValidateJobLists() const
{
    for (uint32_t i = 0; i < m_listCount; ++i)
        m_lists[i]->Validate();
}

// ---------------------------------------------------------------------------
void SimpleSetEventJob(const JobKernelArgs* args)
{
    // A null event makes the job do nothing.
    JobEvent* event = static_cast<JobEvent*>(args->GetPointer(Job_ScalarWord));
    if (event != nullptr)
        event->Set();
}

const JobType SimpleSetEventJobType = {SimpleSetEventJob, "SimpleSetEventJob"};

void JobBatch_RunInline(JobBatch& batch)
{
    for (uint32_t l = 0; l < batch.GetListCount(); ++l)
    {
        JobList* list = batch.GetList(l);
        for (uint32_t j = 0; j < list->GetCount(); ++j)
        {
            Job* job = list->GetJob(j);
            // The arguments span the parameter area only, and the scratch pointer is null. The
            // batch state is neither checked nor changed.
            JobKernelArgs args{job->parameterArea, job->parameterArea + Job_ParameterAreaSize, nullptr, 2};
            job->jobType->kernel(&args);
        }
    }
}
