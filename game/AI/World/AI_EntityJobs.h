#pragma once
// Splitting one entity type's entities (or turrets) into the jobs of one job list, and checking
// after the batch that every call the jobs recorded into their result pipes was replayed once.
//
// Job parameter words every updater writes (pointers in 8-byte slots, JOB_Types.h):
//   0 presence byte of the job's first item, 1 the small-constant table,
//   2 and 12 the group's results buffer (ivResultsBuffer*), 13 the result pipe's buffer,
//   24 items in the job, 25 the result pipe's capacity.
// A kernel binds its targets to {word 13, word 25} (ivInvokeScope) and makes the word-2 buffer
// current while it runs.

#include <cstdint>

#include "AI/World/AI_EntityComponents.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Job/JOB_Types.h"

class JobBatch;
struct Job;
struct ivResultsBuffer;

enum aiJobWord : uint32_t
{
    aiJobWord_Presence = 0,
    aiJobWord_Constants = 1,
    aiJobWord_Results = 2,
    aiJobWord_ResultsOut = 12,
    aiJobWord_Pipe = 13,
    aiJobWord_ItemCount = 24,
    aiJobWord_PipeCapacity = 25,
};

// Rows of the AI entity job table, in updater order (the kernels' file holds the table).
enum aiEntityJobRow : int32_t
{
    aiEntityJobRow_FlightPhysics = 0,
    aiEntityJobRow_Knowledge,
    aiEntityJobRow_Priorities,
    aiEntityJobRow_Objectives,
    aiEntityJobRow_Plan,
    aiEntityJobRow_Turret,
    aiEntityJobRow_Count,
};
extern const char* const k_aiEntityJobNames[aiEntityJobRow_Count];

// Items per job from a job's memory budget: (budget - fixed) / perItem rounded down to a
// multiple of 16. A budget that leaves fewer than 16 is floored at 16 with a warning naming
// the job kind (big missions would otherwise get 0 and divide by it).
int32_t aiJobBudget_ItemsPerJob(int64_t budget, int64_t fixedBytes, int64_t bytesPerItem, const char* what);
// ceil(items / perJob); 0 for no items.
uint32_t aiJobBudget_JobCount(uint32_t items, uint32_t perJob);

class aiJobUpdater
{
public:
    aiJobUpdater() = default;
    virtual ~aiJobUpdater();
    aiJobUpdater(const aiJobUpdater&) = delete;
    aiJobUpdater& operator=(const aiJobUpdater&) = delete;

    virtual const char* GetName() const = 0;
    virtual int32_t GetComponentType() const = 0;
    virtual const JobType* GetJobType() const = 0;
    // Result-pipe bytes per item; 0: no pipes.
    virtual uint32_t GetInvokeBytesPerItem() const { return 0; }
    // Replays one job's pipe: {procs in the pipe, procs handled}.
    virtual aiReplayCounts HandleInvokeProcs(vnPipe* pipe) = 0;
    virtual void BindComponents(const aiEntityComponents& table) = 0;
    // Writes the job's own words; the bytes the job writes back.
    virtual uint32_t FillJob(Job* job, uint32_t items) = 0;
    virtual uint32_t GetJobInputBytes(uint32_t items) const = 0;
    virtual void Advance(uint32_t items) = 0;

    // One job list of jobCount jobs over total items, perJob to a job (the last gets the rest;
    // jobs without items are not added). Pipes are allocated on the first call only.
    void AddJobs(const aiEntityComponents& table, JobBatch* batch, ivResultsBuffer* const* results,
                 uint32_t jobCount, uint32_t perJob, uint32_t total);
    // Replays every job's pipe, fatal on a count mismatch, and empties the pipes.
    void CheckResults(uint32_t jobCount);

    uint32_t GetPipeCount() const { return m_pipeCount; }
    vnPipe* GetPipe(uint32_t job) const { return job < m_pipeCount ? &m_pipes[job] : nullptr; }
    const uint8_t* GetItemCursor() const { return m_itemCursor; }

protected:
    void FreePipes();
    // The presence array that drives the component: its own counts, else the table's.
    static const dfRunList* PresenceOf(const aiEntityComponents& table, int32_t component);
    static void* FirstElement(const aiEntityComponents& table, int32_t component);
    static uint32_t ElementSize(const aiEntityComponents& table, int32_t component);

    const uint8_t* m_itemCursor = nullptr;
    vnPipe* m_pipes = nullptr;
    uint32_t m_pipeCount = 0;
};

// Replays one pipe through several receivers in turn: {the last receiver's record count, the
// sum of the handled counts}.
aiReplayCounts aiReplayThrough(vnPipe* pipe, const ivInvokeTarget* receivers, uint32_t count);
