/*
 * Cuts an entity type's component tables into runs of records and fills one job per run for flight
 * physics, knowledge, priorities, objectives, plan and turrets. Each updater keeps raw cursors
 * into the tables: BindComponents puts them at the first record, FillJob copies them into the
 * job's words, and Advance steps them past the run just handed out. aiEntitiesUpdate owns the
 * updaters, the results buffers they share by group and the word that objectives and plan jobs
 * point at, so it has to outlive its jobs. Calls recorded by the jobs are replayed through the
 * HandleInvokeProcs overrides.
 */
#include "AI/World/AI_JobSets.h"

#include "Job/JOB_Batch.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Null when the table has no store for the component; the cursor bound from it then stays null for
// the whole list.
uint8_t* Data(const aiEntityComponents& table, int32_t component)
{
    const dfStore* store = table.GetBlock(component).store;
    return store != nullptr ? store->GetData() : nullptr;
}

// A large constant's data word, written only when the constant is registered.
void SetConstant(Job* job, uint32_t word, uint32_t id)
{
    if (dfConstants_IsInitialised() && dfConstants_IsValid(id))
        job->SetPointer(word, dfConstants_Get(id));
}

// An unregistered constant counts as 0 bytes, so the size sums still work before the constants are
// initialised.
uint32_t ConstantSize(uint32_t id)
{
    return dfConstants_IsInitialised() && dfConstants_IsValid(id) ? dfConstants_GetSize(id) : 0;
}

// A null cursor stays null. Adding the offset regardless would give later jobs a non-null pointer
// to nothing.
uint8_t* Step(uint8_t* p, uint32_t bytes)
{
    return p != nullptr ? p + bytes : nullptr;
}

// Kept as a list because the logic jobs' pipes can hold calls for several managers; the count
// passed with it is taken from the array, so an entry added here needs no other change.
constexpr ivInvokeTarget k_logicReceivers[] = {
    ivInvokeTarget_EntityManager, ivInvokeTarget_TokenSystem, ivInvokeTarget_EventManager,
    ivInvokeTarget_QueryManager, ivInvokeTarget_EntityModify,
};
} // namespace

// ---------------------------------------------------------------------------
aiReplayCounts aiPhysicsJobUpdater::HandleInvokeProcs(vnPipe* pipe)
{
    return aiReplayEntityManagerPipe(pipe);
}

// Rewinds all four cursors together. They must stay on the same slot, since a job pairs its
// records by position.
void aiPhysicsJobUpdater::BindComponents(const aiEntityComponents& table)
{
    m_avoidance = Data(table, aiEntityComponentType_AvoidanceData);
    m_controls = Data(table, aiEntityComponentType_Controls);
    m_physics = Data(table, aiEntityComponentType_Physics);
    m_networkPhysics = Data(table, aiEntityComponentType_NetworkPhysics);
}

// Physics and NetworkPhysics appear both as inputs (7, 8) and as outputs (14, 15) at the same
// address, so the records are updated in place. The return covers just those two outputs: 188 +
// 3784 = 3972 bytes an aircraft.
uint32_t aiPhysicsJobUpdater::FillJob(Job* job, uint32_t items)
{
    SetConstant(job, 3, 56);
    SetConstant(job, 4, 62);
    job->SetPointer(5, m_avoidance);
    job->SetPointer(6, m_controls);
    job->SetPointer(7, m_physics);
    job->SetPointer(8, m_networkPhysics);
    job->SetPointer(14, m_physics);
    job->SetPointer(15, m_networkPhysics);
    return 3972 * items;
}

// Per aircraft all four records are read: 208 + 80 + 188 + 3784 = 4260 bytes. Eight aircraft take
// 34080 bytes plus the two constants.
uint32_t aiPhysicsJobUpdater::GetJobInputBytes(uint32_t items) const
{
    return ConstantSize(62) + ConstantSize(56) + 4260 * items;
}

// items must be the count of the job just filled; each cursor moves by its own record size, so 8
// aircraft move Physics by 1504 bytes and NetworkPhysics by 30272.
void aiPhysicsJobUpdater::Advance(uint32_t items)
{
    m_avoidance = Step(m_avoidance, aiJobRecord_Avoidance * items);
    m_controls = Step(m_controls, aiJobRecord_Controls * items);
    m_physics = Step(m_physics, aiJobRecord_Physics * items);
    m_networkPhysics = Step(m_networkPhysics, aiJobRecord_NetworkPhysics * items);
}

// ---------------------------------------------------------------------------
void aiKnowledgeJobUpdater::BindComponents(const aiEntityComponents& table)
{
    m_physics = Data(table, aiEntityComponentType_Physics);
    m_avoidance = Data(table, aiEntityComponentType_AvoidanceData);
    m_messages = Data(table, aiEntityComponentType_Messages);
    m_knowledge = Data(table, aiEntityComponentType_Knowledge);
}

// Messages and Knowledge are written back in place, which gives the returned 192 + 612 = 804 bytes
// an aircraft; Physics and AvoidanceData are inputs only.
uint32_t aiKnowledgeJobUpdater::FillJob(Job* job, uint32_t items)
{
    SetConstant(job, 2, 62);
    job->SetPointer(3, m_avoidance);
    job->SetPointer(4, m_physics);
    job->SetPointer(5, m_messages);
    job->SetPointer(6, m_knowledge);
    job->SetPointer(12, m_messages);
    job->SetPointer(13, m_knowledge);
    return 804 * items;
}

void aiKnowledgeJobUpdater::Advance(uint32_t items)
{
    m_avoidance = Step(m_avoidance, aiJobRecord_Avoidance * items);
    m_physics = Step(m_physics, aiJobRecord_Physics * items);
    m_messages = Step(m_messages, aiJobRecord_Messages * items);
    m_knowledge = Step(m_knowledge, aiJobRecord_Knowledge * items);
}

// ---------------------------------------------------------------------------
aiReplayCounts aiLogicJobUpdater::HandleInvokeProcs(vnPipe* pipe)
{
    return aiReplayThrough(pipe, k_logicReceivers, sizeof(k_logicReceivers) / sizeof(k_logicReceivers[0]));
}

void aiLogicJobUpdater::BindComponents(const aiEntityComponents& table)
{
    m_physics = Data(table, aiEntityComponentType_Physics);
    m_knowledge = Data(table, aiEntityComponentType_Knowledge);
    m_logic = Data(table, aiEntityComponentType_Logic);
    m_controls = Data(table, aiEntityComponentType_Controls);
}

void aiLogicJobUpdater::Advance(uint32_t items)
{
    m_physics = Step(m_physics, aiJobRecord_Physics * items);
    m_knowledge = Step(m_knowledge, aiJobRecord_Knowledge * items);
    m_logic = Step(m_logic, aiJobRecord_Logic * items);
    m_controls = Step(m_controls, aiJobRecord_Controls * items);
}

// The shared word is stored before AddJobs because FillLogicJob copies its address into the jobs.
// The item count is the table's capacity, so unused slots are covered too and slot numbers match
// record positions.
void aiLogicJobUpdater::SetUpJobs(uint32_t* sharedWord, const aiEntityComponents& table, JobBatch* batch,
                                  ivResultsBuffer* const* results, uint32_t groups, uint32_t jobSize)
{
    m_sharedWord = sharedWord;
    AddJobs(table, batch, results, groups, jobSize, uint32_t(table.GetCapacity()));
}

// Logic and Controls are both input and output, 2128 + 80 = 2208 bytes an aircraft. Objectives and
// plan share this layout, except that const 65 pushes the objectives' component words up by one.
uint32_t aiLogicJobUpdater::FillLogicJob(Job* job, bool objectives)
{
    // Objectives: 3 const 56, 4 shared, 5 const 62, 6 const 65, 7.. components; plan: no 65.
    SetConstant(job, 3, 56);
    job->SetPointer(4, m_sharedWord);
    SetConstant(job, 5, 62);
    uint32_t word = 6;
    // The word number advances even when const 65 is not registered, so the components still land
    // on words 7 to 10 for objectives and 6 to 9 for plan.
    if (objectives)
        SetConstant(job, word++, 65);
    job->SetPointer(word++, m_physics);
    job->SetPointer(word++, m_knowledge);
    job->SetPointer(word++, m_logic);
    job->SetPointer(word, m_controls);
    job->SetPointer(14, m_logic);
    job->SetPointer(15, m_controls);
    job->SetWord(26, 4);
    job->SetWord(27, 20);
    return 2208 * job->GetWord(aiJobWord_ItemCount);
}

// Does not go through FillLogicJob: word 4 holds const 60 here, where the other two logic jobs
// hold the shared word's address.
uint32_t aiPrioritiesJobUpdater::FillJob(Job* job, uint32_t items)
{
    SetConstant(job, 3, 56);
    SetConstant(job, 4, 60);
    job->SetPointer(5, m_physics);
    job->SetPointer(6, m_knowledge);
    job->SetPointer(7, m_logic);
    job->SetPointer(8, m_controls);
    job->SetPointer(14, m_logic);
    job->SetPointer(15, m_controls);
    return 2208 * items;
}

uint32_t aiPrioritiesJobUpdater::GetConstantBytes() const
{
    return ConstantSize(60) + ConstantSize(56);
}

uint32_t aiObjectivesJobUpdater::FillJob(Job* job, uint32_t items)
{
    FillLogicJob(job, true);
    return 2208 * items;
}

// The final 4 bytes are the shared word, which the job reads through word 4.
uint32_t aiObjectivesJobUpdater::GetConstantBytes() const
{
    return ConstantSize(65) + ConstantSize(62) + ConstantSize(56) + 4;
}

uint32_t aiPlanJobUpdater::FillJob(Job* job, uint32_t items)
{
    FillLogicJob(job, false);
    return 2208 * items;
}

uint32_t aiPlanJobUpdater::GetConstantBytes() const
{
    return ConstantSize(62) + ConstantSize(56) + 4;
}

// ---------------------------------------------------------------------------
aiReplayCounts aiTurretJobUpdater::HandleInvokeProcs(vnPipe* pipe)
{
    return aiReplayPipe(ivInvokeTarget_QueryManager, pipe);
}

// The turret records and the index cursor start at 0 together and must advance together, since
// word 28 tells a job which turret its first record is.
void aiTurretJobUpdater::BindComponents(const aiEntityComponents& table)
{
    m_turrets = Data(table, aiEntityComponentType_Turret);
    m_ownerPhysics = Data(table, aiEntityComponentType_Physics);
    const aiEntityComponentBlock& block = table.GetBlock(aiEntityComponentType_Turret);
    m_indexMap = block.remap;
    m_presence = PresenceOf(table, aiEntityComponentType_Turret);
    m_turretCursor = 0;
}

// Unknown layouts (-1) add no physics bytes to the size sums.
uint32_t aiTurretJobUpdater::OwnerPhysicsBytes() const
{
    return m_ownerLayout == 0 ? aiJobRecord_Physics : m_ownerLayout == 1 ? aiJobRecord_VehiclePhysics : 0;
}

// Turret records are cut per job, but the index map, presence and owner physics are passed whole,
// from slot 0, with the owner count in word 27.
uint32_t aiTurretJobUpdater::FillJob(Job* job, uint32_t items)
{
    job->SetWord(26, items);
    job->SetWord(27, m_ownerCount);
    job->SetWord(28, m_turretCursor);
    job->SetWord(29, uint32_t(m_ownerLayout));
    SetConstant(job, 7, 62);
    SetConstant(job, 8, 58);
    SetConstant(job, 9, 66);
    job->SetPointer(3, m_turrets);
    job->SetPointer(4, m_indexMap);
    job->SetPointer(5, m_presence);
    // Only the two known strides can be indexed by the job, so for layout -1 the physics pointer
    // is not passed and word 29 reads 0xFFFFFFFF.
    if (m_ownerLayout == 0 || m_ownerLayout == 1)
        job->SetPointer(6, m_ownerPhysics);
    else
        crLog_Warning("Not going to be pretty\n");
    job->SetPointer(14, m_turrets);
    return aiJobRecord_Turret * items;
}

// The owner part does not shrink with the job: 100 aircraft owners cost 100 * (3 + 188) = 19100
// bytes whether the job holds one turret or fifty, each turret adding 240.
uint32_t aiTurretJobUpdater::GetJobInputBytes(uint32_t items) const
{
    return ConstantSize(62) + ConstantSize(58) + aiJobRecord_Turret * items +
           m_ownerCount * (3 + OwnerPhysicsBytes()) + 4;
}

// Leaves the owner data where it is, because a turret's owner is looked up from slot 0 in every
// job.
void aiTurretJobUpdater::Advance(uint32_t items)
{
    m_turrets = Step(m_turrets, aiJobRecord_Turret * items);
    m_turretCursor += items;
}

// Owner count and layout are settled first, since the fixed cost below and later FillJob calls
// depend on them.
void aiTurretJobUpdater::SetUpJobs(const aiEntityComponents& table, JobBatch* batch, ivResultsBuffer* const* results,
                                   uint32_t groups)
{
    m_ownerCount = uint32_t(table.GetCapacity());
    // Without a Physics store the layout keeps its previous value, 0 on a new updater.
    if (const dfStore* physics = table.GetBlock(aiEntityComponentType_Physics).store)
    {
        if (physics->GetStride() == aiJobRecord_Physics)
            m_ownerLayout = 0;
        else if (physics->GetStride() == aiJobRecord_VehiclePhysics)
            m_ownerLayout = 1;
        else
            m_ownerLayout = -1;
    }
    const dfStore* turretStore = table.GetBlock(aiEntityComponentType_Turret).store;
    const uint32_t turrets = turretStore != nullptr ? turretStore->GetCount() : 0;
    // What a job costs before its first turret. Summed in 64 bits so that a large owner table
    // cannot wrap it.
    const int64_t fixed = int64_t(ConstantSize(62)) + ConstantSize(58) +
                          (dfConstants_IsInitialised() ? dfConstants_GetSmallSize() : 0) + 4 +
                          int64_t(m_ownerCount) * (3 + OwnerPhysicsBytes());
    // The first group's buffer stands for all: in aiEntitiesUpdate only the last group can be
    // shorter, so none is larger.
    const int64_t buffer = results != nullptr && results[0] != nullptr ? results[0]->GetTotalSize() : 0;
    uint32_t size = uint32_t(aiJobBudget_ItemsPerJob(aiJobSet_JobBudget - buffer, fixed, aiJobSet_BytesPerTurret,
                                                     "aiTurretJobUpdater::SetUpJobs"));
    // The groups' jobs must hold every turret, whatever the budget says.
    if (groups > 0 && uint64_t(size) * groups < turrets)
    {
        // Rounds up twice, so the groups always suffice: 100 turrets over 3 groups give 34 each,
        // then 48 as the next multiple of 16, room for 144.
        size = uint32_t((turrets + groups - 1) / groups);
        size = (size + 15) & ~15u;
        crLog_Warning("aiTurretJobUpdater::SetUpJobs - %u turrets need %u per job over %u jobs, past the job "
                      "budget\n",
                      turrets, size, groups);
    }
    m_jobSize = size;
    // Counts turret records rather than owner slots, unlike the other five lists.
    AddJobs(table, batch, results, groups, size, turrets);
}

// ---------------------------------------------------------------------------
aiEntitiesUpdate::aiEntitiesUpdate(const aiEntityComponents& table, uint32_t jobSize, JobBatch* batch,
                                   const JobType* jobTable, ivResultDatabase* registry)
{
    // Also keeps the divisions below from dividing by zero.
    if (jobSize == 0)
        jobSize = 8;
    const uint32_t n = uint32_t(table.GetCapacity());
    // Rounded up so a partial group gets its own jobs and buffer: 20 slots at 8 a job make 3
    // groups.
    m_groupCount = (n + jobSize - 1) / jobSize;
    // Zero-filled and at least one entry long, so the turret set-up can read results[0] and find
    // null even with no groups.
    m_results = new ivResultsBuffer*[m_groupCount > 0 ? m_groupCount : 1]();
    if (registry == nullptr)
        registry = ivResults_GetGameRegistry();
    // Size of the last group, a full one when the division is exact. With 20 slots at 8 it is 4,
    // so the buffers get 56, 56 and 28 slots.
    const uint32_t last = n % jobSize != 0 ? n % jobSize : jobSize;
    for (uint32_t g = 0; g < m_groupCount; ++g)
        m_results[g] = ivResultsBuffer_Create(registry, 7 * (g + 1 < m_groupCount ? jobSize : last),
                                              aiJobSet_ResultSlotData);

    // Array order is the row order of jobTable; moving an entry would bind an updater to another
    // kernel.
    aiTableJobUpdater* updaters[aiEntityJobRow_Count] = {&m_physics, &m_knowledge, &m_priorities,
                                                         &m_objectives, &m_plan, &m_turrets};
    for (int32_t row = 0; row < aiEntityJobRow_Count; ++row)
        updaters[row]->SetJobType(jobTable != nullptr ? &jobTable[row] : nullptr);

    // Job types are already set at this point. All six lists get the same buffer array, and the
    // event is added after them.
    m_physics.AddJobs(table, batch, m_results, m_groupCount, jobSize, n);
    m_knowledge.AddJobs(table, batch, m_results, m_groupCount, jobSize, n);
    m_priorities.SetUpJobs(&m_sharedWord, table, batch, m_results, m_groupCount, jobSize);
    m_objectives.SetUpJobs(&m_sharedWord, table, batch, m_results, m_groupCount, jobSize);
    m_plan.SetUpJobs(&m_sharedWord, table, batch, m_results, m_groupCount, jobSize);
    m_turrets.SetUpJobs(table, batch, m_results, m_groupCount);
    if (batch != nullptr)
        batch->AddSignalEvent(&m_event);
    crLog_Info("GodBatch, Stage 1: The aiEntitiesUpdate set has been added\n");
    m_kicked = 0;
}

// The jobs hold addresses of the buffers, the event and the shared word, so they must have
// finished before this runs.
aiEntitiesUpdate::~aiEntitiesUpdate()
{
    for (uint32_t g = m_groupCount; g-- > 0;)
        ivResultsBuffer_Free(m_results[g]);
    delete[] m_results;
}

// Knowledge is left out because its jobs record no calls to replay.
void aiEntitiesUpdate::CheckAllResults()
{
    m_physics.CheckResults(m_groupCount);
    m_priorities.CheckResults(m_groupCount);
    m_objectives.CheckResults(m_groupCount);
    m_plan.CheckResults(m_groupCount);
    m_turrets.CheckResults(m_groupCount);
}
