/*
 * Spreads the searchlight and ship entities over parallel jobs, then carries out the remote calls
 * those jobs recorded. aiSearchlightJobs_Add builds the batch, giving each job a slice of one
 * shared entity list plus its own pipe and results buffer. Once the batch is reported as kicked,
 * aiSearchlightJobs_Finish waits for it and replays the pipes one after another. The flags in a
 * single static record keep these steps in order, and aiSearchlightJobs_Reset waits for a running
 * batch before it frees the storage.
 */
#include "AI/SkyDefences/AI_SearchlightJobs.h"

#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityJobs.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/SkyDefences/AI_Searchlight.h"
#include "Core/CO_TimeManager.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Wait.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

const JobType aiSearchlightJobType = {AI_SearchlightUpdateJob, "AI_SearchlightUpdateJob"};

namespace
{
constexpr uint32_t kFrameConstant = 44;
constexpr uint32_t kResultSlotsPerEntity = 8;
constexpr uint32_t kResultSlotData = 132;

// Keep these in step with the targets bound in AI_SearchlightUpdateJob: a recorded call that no
// receiver takes ends in the fatal error in aiSearchlightJobs_Finish.
constexpr ivInvokeTarget kReceivers[] = {ivInvokeTarget_QueryManager, ivInvokeTarget_EntityModify};

// The jobs hold raw pointers into the entity list and the pipe buffers, so neither may be resized
// or freed while a batch runs.
struct SearchlightJobs
{
    // Every entity that may carry lights, fixed when the batch is built.
    std::vector<aiEntity*> entities;
    std::vector<vnPipe> pipes;
    std::vector<ivResultsBuffer*> results;
    JobEvent event;
    bool kicked = false;
    // The jobs have finished; their pipes wait for the replay.
    bool finished = false;
    // A batch has been built, though not necessarily started.
    bool added = false;
};

SearchlightJobs& Jobs()
{
    static SearchlightJobs jobs;
    return jobs;
}

// Goes by type alone, so a ship without any spotlight component is listed too.
bool CarriesLights(const aiEntity& entity)
{
    const int32_t type = entity.type;
    return type == aiEntityType_Spotlight || type == aiEntityType_Ship;
}
} // namespace

void AI_SearchlightUpdateJob(const JobKernelArgs* args)
{
    aiEntity* const* entities = static_cast<aiEntity* const*>(args->GetPointer(aiJobWord_Presence));
    const uint32_t* constants = static_cast<const uint32_t*>(args->GetPointer(aiJobWord_Constants));
    const uint32_t count = args->GetWord(aiJobWord_ItemCount);
    if (entities == nullptr)
        return;
    // Calls made during the entity updates are recorded in this job's own pipe and their answers
    // read from its own buffer, so jobs need no locking between them here.
    ivInvokeScope scope(static_cast<ivResultsBuffer*>(args->GetPointer(aiJobWord_Results)));
    scope.Bind(ivInvokeTargetBit(ivInvokeTarget_QueryManager) | ivInvokeTargetBit(ivInvokeTarget_EntityModify),
               {static_cast<uint8_t*>(args->GetPointer(aiJobWord_Pipe)), args->GetWord(aiJobWord_PipeCapacity)});
    // Without the constants table the frame counts as 0, and the seeds then differ by entity but
    // not by frame.
    const uint32_t frame = constants != nullptr ? constants[kFrameConstant] : 0u;
    for (uint32_t i = 0; i < count; ++i)
    {
        aiEntity* entity = entities[i];
        if (entity == nullptr)
            continue;
        // The entity's own generator for the frame: the same draws for any worker count.
        utlRandom generator;
        utlRandom* previous =
            utlRandom_SetCurrentSeededOnUse(&generator, aiJobKernels_EntitySeed(entity->GetId(), frame, false));
        const float dt = coTimeManager_GetLocalTimeStepAt(entity->GetId(), entity->GetPosition(), 0);
        aiSpotlight_UpdateEntity(*entity, dt);
        // The generator is local to this pass of the loop, so the thread must not be left pointing
        // at it.
        utlRandom_SetCurrent(previous);
    }
}

void aiSearchlightJobs_Add(const aiEntityManager& manager, JobBatch& batch)
{
    SearchlightJobs& jobs = Jobs();
    // Waits for and frees an earlier batch first, so building again neither leaks nor pulls
    // storage from under running jobs.
    aiSearchlightJobs_Reset();
    for (int32_t id = 0; id < manager.GetEntityCount(); ++id)
        if (aiEntity* entity = manager.GetEntity(id); entity != nullptr && CarriesLights(*entity))
            jobs.entities.push_back(entity);
    if (jobs.entities.empty())
        return;

    const uint32_t total = uint32_t(jobs.entities.size());
    const uint32_t jobCount = aiJobBudget_JobCount(total, aiSearchlightJobs_EntitiesPerJob);
    jobs.pipes.resize(jobCount);
    jobs.results.assign(jobCount, nullptr);
    JobList* list = batch.AddJobList(jobCount);
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        const uint32_t first = j * aiSearchlightJobs_EntitiesPerJob;
        // The last job takes what is left: 10 entities at 4 per job would start at 0, 4 and 8 with
        // sizes 4, 4 and 2.
        const uint32_t n = total - first < aiSearchlightJobs_EntitiesPerJob ? total - first
                                                                             : aiSearchlightJobs_EntitiesPerJob;
        vnPipe_Create(&jobs.pipes[j], n * aiSearchlightJobs_PipeBytesPerEntity);
        jobs.results[j] = ivResultsBuffer_Create(ivResults_GetGameRegistry(), n * kResultSlotsPerEntity, kResultSlotData);
        Job* job = list != nullptr ? list->AddJob(&aiSearchlightJobType) : nullptr;
        if (job == nullptr)
        {
            crLog_Error("aiSearchlightJobs - no room for searchlight job %u of %u\n", j, jobCount);
            // The entities of this slice go without updates from this batch. Its pipe and buffer
            // already exist, so the indices still match and the reset frees them.
            continue;
        }
        job->SetPointer(aiJobWord_Presence, jobs.entities.data() + first);
        job->SetPointer(aiJobWord_Constants, dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr);
        job->SetPointer(aiJobWord_Results, jobs.results[j]);
        job->SetPointer(aiJobWord_ResultsOut, jobs.results[j]);
        job->SetPointer(aiJobWord_Pipe, jobs.pipes[j].buffer);
        job->SetWord(aiJobWord_ItemCount, n);
        job->SetWord(aiJobWord_PipeCapacity, jobs.pipes[j].capacity);
    }
    batch.AddSignalEvent(&jobs.event);
    jobs.added = true;
    jobs.kicked = false;
    crLog_Info("GodBatch: %u searchlight jobs over %u lit entities have been added\n", jobCount, total);
}

void aiSearchlightJobs_OnKicked()
{
    SearchlightJobs& jobs = Jobs();
    // Without a built batch nothing would signal the event, and a later wait could block.
    if (jobs.added)
        jobs.kicked = true;
}

void aiSearchlightJobs_Wait()
{
    SearchlightJobs& jobs = Jobs();
    if (!jobs.kicked)
        return;
    jobs.event.Wait();
    // Clearing the flag lets a second wait return at once instead of waiting on the event again.
    jobs.kicked = false;
    jobs.finished = true;
}

void aiSearchlightJobs_Finish()
{
    SearchlightJobs& jobs = Jobs();
    aiSearchlightJobs_Wait();
    if (!jobs.finished)
        return;
    // Cleared before the replay, so one run of the jobs is replayed only once.
    jobs.finished = false;
    const uint32_t jobCount = uint32_t(jobs.pipes.size());
    // Replaying by job index keeps the calls in entity order, whichever worker finished first.
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        const aiReplayCounts counts =
            aiReplayThrough(&jobs.pipes[j], kReceivers, uint32_t(sizeof(kReceivers) / sizeof(kReceivers[0])));
        // Every record must be handled exactly once: 4 handled out of 5 gives the first message, 6
        // out of 5 the second.
        if (counts.records != counts.handled)
            crLog_Fatal("%s in job 'AI searchlights', index %d of %d (%d of %d procs handled)",
                        counts.handled < counts.records ? "Not all Invoke procs handled"
                                                        : "Invoke procs handled multiple times",
                        int32_t(j), int32_t(jobCount), counts.handled, counts.records);
        // Empties the pipe for the next run but keeps its buffer, which the job still points to.
        // The results buffers stay as well, because components hold pending handles from one
        // update to the next.
        vnPipe_ClearCount(&jobs.pipes[j]);
    }
}

void aiSearchlightJobs_Reset()
{
    SearchlightJobs& jobs = Jobs();
    // A kicked batch still writes the pipes.
    if (jobs.kicked)
        jobs.event.Wait();
    jobs.kicked = false;
    jobs.finished = false;
    jobs.added = false;
    for (vnPipe& pipe : jobs.pipes)
        vnPipe_Destroy(&pipe);
    // Frees the buffers in the reverse order of their creation.
    for (size_t j = jobs.results.size(); j-- > 0;)
        ivResultsBuffer_Free(jobs.results[j]);
    // The storage goes too: it lives in the mission's pool, which must be empty when it is destroyed.
    std::vector<vnPipe>().swap(jobs.pipes);
    std::vector<ivResultsBuffer*>().swap(jobs.results);
    std::vector<aiEntity*>().swap(jobs.entities);
}

// Counts the slices of the current batch, including one that got no job; 0 after a reset.
uint32_t aiSearchlightJobs_GetJobCount()
{
    return uint32_t(Jobs().pipes.size());
}
