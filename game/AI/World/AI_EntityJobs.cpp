/*
 * Divides a run of items into jobs, hands each job its slice of the component arrays, and checks
 * afterwards that the calls it recorded were replayed exactly once. A caller sizes the split with
 * the two budget functions, calls AddJobs to fill the batch, and calls CheckResults once the jobs
 * have run. AddJobs walks a shared item cursor while the derived updater moves its own pointers in
 * Advance, so both must step by the same item count. The result pipes outlive a batch: the first
 * AddJobs that needs them creates them, and each CheckResults empties those it replayed.
 */
#include "AI/World/AI_EntityJobs.h"

#include "Job/JOB_Batch.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Results.h"

const char* const k_aiEntityJobNames[aiEntityJobRow_Count] = {
    "AI_FlightPhysicsJob", "AI_KnowledgeUpdateJob", "AI_PrioritiesUpdateJob",
    "AI_ObjectivesUpdateJob", "AI_PlanUpdateJob", "AI_TurretUpdateJob",
};

int32_t aiJobBudget_ItemsPerJob(int64_t budget, int64_t fixedBytes, int64_t bytesPerItem, const char* what)
{
    // A per-item size of 0 or less yields 0 items instead of a division by zero, and then falls
    // into the 16-item floor below.
    int64_t items = bytesPerItem > 0 ? (budget - fixedBytes) / bytesPerItem : 0;
    // With a budget of 10000, 1000 fixed bytes and 100 per item, 90 items fit and 80 remain after
    // rounding.
    items -= items % 16;
    if (items < 16)
    {
        crLog_Warning("%s - %lld bytes of fixed input leave no room in the %lld-byte job budget for %lld bytes per "
                      "item; using 16 items per job\n",
                      what, static_cast<long long>(fixedBytes), static_cast<long long>(budget),
                      static_cast<long long>(bytesPerItem));
        return 16;
    }
    // INT32_MAX - 15 is 2147483632, the largest multiple of 16 that an int32_t holds, so the cap
    // keeps the rounding.
    return items > INT32_MAX ? INT32_MAX - 15 : int32_t(items);
}

uint32_t aiJobBudget_JobCount(uint32_t items, uint32_t perJob)
{
    // The sum is 64-bit so that it cannot wrap near the top of the range. 33 items at 16 per job
    // give (33 + 15) / 16 = 3.
    return perJob == 0 ? 0 : uint32_t((uint64_t(items) + perJob - 1) / perJob);
}

// ---------------------------------------------------------------------------
aiJobUpdater::~aiJobUpdater()
{
    FreePipes();
}

void aiJobUpdater::FreePipes()
{
    // Each pipe is destroyed before the array that holds it; the reset members then make a second
    // call harmless.
    for (uint32_t i = 0; i < m_pipeCount; ++i)
        vnPipe_Destroy(&m_pipes[i]);
    delete[] m_pipes;
    m_pipes = nullptr;
    m_pipeCount = 0;
}

const dfRunList* aiJobUpdater::PresenceOf(const aiEntityComponents& table, int32_t component)
{
    if (component < 0 || component >= aiEntityComponentType_Count)
        return nullptr;
    const aiEntityComponentBlock& block = table.GetBlock(component);
    if (block.counts != nullptr)
        return block.counts;
    // A multi-instance component never falls back to the slots' bytes.
    return block.descriptor.IsMulti() ? nullptr : table.GetActiveBytes();
}

void* aiJobUpdater::FirstElement(const aiEntityComponents& table, int32_t component)
{
    const dfStore* store = table.GetBlock(component).store;
    return store != nullptr ? store->GetData() : nullptr;
}

uint32_t aiJobUpdater::ElementSize(const aiEntityComponents& table, int32_t component)
{
    const aiEntityComponentBlock& block = table.GetBlock(component);
    return block.present ? block.descriptor.elementSize : 0;
}

void aiJobUpdater::AddJobs(const aiEntityComponents& table, JobBatch* batch, ivResultsBuffer* const* results,
                           uint32_t jobCount, uint32_t perJob, uint32_t total)
{
    const uint32_t r = GetInvokeBytesPerItem();
    if (r >= 1 && m_pipes == nullptr && jobCount > 0)
    {
        m_pipes = new vnPipe[jobCount];
        m_pipeCount = jobCount;
        // Size of the last job: 40 items at 16 per job leave 8, so the pipes are sized for 16, 16
        // and 8 items. An even split leaves 0, and the last pipe gets the full perJob.
        const uint32_t rest = perJob != 0 ? total % perJob : 0;
        for (uint32_t i = 0; i < jobCount; ++i)
        {
            const uint32_t items = i + 1 < jobCount ? perJob : (rest != 0 ? rest : perJob);
            // At least one record's room: a pipe of 0 bytes would be no pipe at all.
            vnPipe_Create(&m_pipes[i], items * r > 0 ? items * r : r);
        }
    }

    const dfRunList* presence = PresenceOf(table, GetComponentType());
    // The cursor and the derived class's pointers are set to the first item together, since both
    // advance in step below.
    m_itemCursor = presence != nullptr ? presence->Bytes() : nullptr;
    BindComponents(table);
    JobList* list = batch != nullptr ? batch->AddJobList(jobCount) : nullptr;

    uint32_t remaining = total;
    for (uint32_t i = 0; i < jobCount; ++i)
    {
        const uint32_t n = remaining < perJob ? remaining : perJob;
        if (n < 1)
        {
            // Only entity items can be counted against the table (a turret total may equal it by chance).
            if (GetComponentType() != aiEntityComponentType_Turret && total == uint32_t(table.GetCapacity()))
                crLog_Fatal("Internal error - mis-calculated required jobs to update all entities (at least %d too "
                            "many entities)",
                            int32_t(jobCount - i));
            continue;
        }
        // Without a batch there is no job to fill, but the loop still advances the cursors and the
        // remainder, so the accounting checks run all the same.
        Job* job = list != nullptr ? list->AddJob(GetJobType()) : nullptr;
        if (job != nullptr)
        {
            job->SetWord(aiJobWord_ItemCount, n);
            job->SetPointer(aiJobWord_Presence, m_itemCursor);
            job->SetPointer(aiJobWord_Constants, dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr);
            // Pipes are fixed in number by the first call; a job index beyond them gets no result
            // words.
            if (m_pipes != nullptr && i < m_pipeCount)
            {
                job->SetPointer(aiJobWord_Results, results != nullptr ? results[i] : nullptr);
                job->SetPointer(aiJobWord_ResultsOut, results != nullptr ? results[i] : nullptr);
                job->SetPointer(aiJobWord_Pipe, m_pipes[i].buffer);
                job->SetWord(aiJobWord_PipeCapacity, m_pipes[i].capacity);
            }
            FillJob(job, n);
        }
        Advance(n);
        if (m_itemCursor != nullptr)
            m_itemCursor += n;
        remaining -= n;
    }
    // Too few jobs were requested: 2 jobs of 16 for 40 items would leave 8 without an update.
    if (remaining != 0)
        crLog_Fatal("Internal error - mis-calculated required jobs to update all entities (%d entities left over)",
                    int32_t(remaining));
}

void aiJobUpdater::CheckResults(uint32_t jobCount)
{
    if (m_pipes == nullptr || jobCount < 1)
        return;
    for (uint32_t i = 0; i < jobCount && i < m_pipeCount; ++i)
    {
        const aiReplayCounts counts = HandleInvokeProcs(&m_pipes[i]);
        if (counts.records != counts.handled)
            crLog_Fatal("%s in job '%s', index %d of %d (%d of %d procs handled)",
                        counts.handled < counts.records ? "Not all Invoke procs handled"
                                                        : "Invoke procs handled multiple times",
                        GetName(), int32_t(i), int32_t(jobCount), counts.handled, counts.records);
        // Emptied after the check, so the next batch's replay does not meet these records again.
        vnPipe_ClearCount(&m_pipes[i]);
    }
}

aiReplayCounts aiReplayThrough(vnPipe* pipe, const ivInvokeTarget* receivers, uint32_t count)
{
    aiReplayCounts total;
    for (uint32_t i = 0; i < count; ++i)
    {
        const aiReplayCounts counts = aiReplayPipe(receivers[i], pipe);
        // Assigned, not summed, because every receiver walks the same records. With 10 records of
        // which two receivers handle 4 and 6, the result is 10 and 10; adding the records would
        // give 20 and fail CheckResults.
        total.records = counts.records;
        total.handled += counts.handled;
    }
    return total;
}
