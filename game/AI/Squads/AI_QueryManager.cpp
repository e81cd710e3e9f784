/*
 * Answers spatial queries over the occupancy tree, either at once or through a table that is cut
 * into one slice per job. ProcessPipe raises the deferring flag while remote calls are dispatched,
 * and QueueQuery puts a query, its reason and its targets into a slot. The jobs write found ids
 * into a parallel array, and ActOnJobResults hands each one to ActOn. Slots are never stored:
 * QueueQuery and ActOnJobResults both work them out from the queue position, so m_queued and the
 * partition must not change between the two. The remaining functions read the tree's nodes or
 * build an entity's occupancy record.
 */
#include "AI/Squads/AI_QueryManager.h"

#include <algorithm>

#include "AI/World/AI_CloudIntersectionCache.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Collision/CN_CollisionModel.h"
#include "AI/Squads/AI_QueryCondtions.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_Tokens.h"
#include "Containers/UTL_AABBTree.h"
#include "Job/JOB_Batch.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"

namespace
{
constexpr int32_t kSliceMultiple = 16;

// Whole slices only: 500 becomes 496, and 5 becomes 0, which is why the callers raise the result
// to at least 16.
int32_t RoundDownToSlice(int64_t queries)
{
    return int32_t(std::min<int64_t>(queries / kSliceMultiple * kSliceMultiple, INT32_MAX));
}

// Rounds up so that a partly filled last slice still gets a job: 4000 slots at 496 per job give 9.
// The sum is made in 64 bits so that a large capacity cannot overflow it.
int32_t JobsFor(uint32_t capacity, int32_t perJob)
{
    return perJob > 0 ? int32_t((int64_t(capacity) + perJob - 1) / perJob) : 0;
}

utlAlignedBoxTree* OccupancyTree()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetOccupancyTree() : nullptr;
}

// The querier's occupancy record, or null when it does not exist or has no node.
const aiEntityOccupancyData* QuerierRecord(aiEntityId querier)
{
    // Null also covers a missing entity manager, so callers need only the one test.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(querier) : nullptr;
    return entity != nullptr ? aiQueryManager::GetOccupancyData(entity->GetOccupancyNodeID()) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
uint64_t aiQueryManager_FixedJobBytes(uint32_t constantsBytes, uint32_t nodeCapacity, uint32_t userDataStride)
{
    // Each product is widened before it is multiplied, so a large tree cannot wrap the total.
    return uint64_t(constantsBytes) + uint64_t(nodeCapacity) * userDataStride +
           uint64_t(nodeCapacity) * sizeof(utlAlignedBoxTreeNode) + 32;
}

// Takes the largest slice that fits the byte budget, then cuts it smaller if that gives too few
// jobs. With no fixed data, 204800 / 54 allows 3792 queries per job, so 4000 slots would need only
// 2 jobs.
aiQueryJobPartition aiQueryManager_ChooseJobPartition(uint32_t capacity, uint64_t fixedBytes, bool log)
{
    // The cap keeps the signed conversion and the subtraction in range; the result may still be
    // negative, which the next step treats as no room.
    const int64_t left = int64_t(aiQueryJob_ByteBudget) - int64_t(std::min<uint64_t>(fixedBytes, INT64_MAX / 2));
    // Fixed data beyond the budget would leave no query per job: a slice of 16 still goes.
    int32_t perJob = std::max(RoundDownToSlice(left > 0 ? left / aiQueryJob_BytesPerQuery : 0), kSliceMultiple);
    int32_t jobs = JobsFor(capacity, perJob);
    if (jobs < aiQueryJob_MinJobs)
    {
        // For 4000 slots this is 500, rounded down to 496, which gives 9 jobs: eight full slices
        // and one of 32. The minimum is therefore a target, not an exact count; 40 slots end with
        // 16 per job and only 3 jobs.
        const int32_t eighth = int32_t(capacity / aiQueryJob_MinJobs);
        if (log)
            crLog_Info("%d %d %d\n", jobs, perJob, eighth);
        perJob = std::max(RoundDownToSlice(eighth), kSliceMultiple);
        if (log)
            crLog_Info("-> %d %d\n", int32_t(capacity / uint32_t(perJob)) + 1, perJob);
        jobs = JobsFor(capacity, perJob);
    }
    return {perJob, jobs};
}

// ---------------------------------------------------------------------------
aiQueryManager::aiQueryManager(uint32_t entityCount)
    : aiRecordedManager("aiQueryManager"), m_capacity(entityCount * 4)
{
    // All the per-slot arrays are sized once here and share one slot index. The jobs are given
    // pointers into them, so they must not be reallocated while a batch can run.
    m_queries = std::make_unique<aiQuery[]>(m_capacity);
    m_reasons = std::make_unique<uint32_t[]>(m_capacity);
    m_querierNodes = std::make_unique<uint16_t[]>(m_capacity);
    m_targets = std::make_unique<uint32_t[]>(size_t(m_capacity) * 2);
    m_foundIds = std::make_unique<int32_t[]>(m_capacity);
    // A slot without a node counts as empty; QueueQuery fills the node in and ActOnJobResults
    // clears it again.
    std::fill_n(m_querierNodes.get(), m_capacity, aiOccupancy_NoNode);
    std::fill_n(m_foundIds.get(), m_capacity, -1);
    m_cloudCache = std::make_unique<aiCloudIntersectionCache>(int32_t(entityCount), 10);
    // The fixed seed makes each new manager start from the same random sequence.
    utlRandom_Seed(&m_random, 150061);
    // At least one entity's worth of bytes is reserved, so a mission without entities still gets a
    // pipe with room.
    vnPipe_Create(&m_ownPipe, std::max(entityCount, 1u) * kOwnPipeBytesPerEntity);
    vnPipe_SetCount(&m_ownPipe, 0);
}

aiQueryManager::~aiQueryManager()
{
    // A batch still running reads the table.
    if (m_batchInFlight)
        m_jobEvent.Wait();
    vnPipe_Destroy(&m_ownPipe);
}

// ---------------------------------------------------------------------------
void aiQueryManager::InitialiseJobBatch(JobBatch& batch)
{
    const utlAlignedBoxTree* tree = OccupancyTree();
    const uint32_t constantsBytes = dfConstants_IsInitialised() ? dfConstants_GetSmallSize() : 0;
    const uint64_t fixed = aiQueryManager_FixedJobBytes(constantsBytes, tree != nullptr ? tree->capacity : 0,
                                                        tree != nullptr ? tree->userDataSize : 0);
    m_partition = aiQueryManager_ChooseJobPartition(m_capacity, fixed, true);
    crLog_Info("aiQueryManager::InitialiseJobBatch with %d queries, chose %d queries per job over %d jobs\n",
               int32_t(m_capacity), m_partition.queriesPerJob, m_partition.jobCount);
    m_jobData.clear();
    const uint32_t* constants = dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr;
    JobList* list = m_partition.jobCount > 0 ? batch.AddJobList(uint32_t(m_partition.jobCount)) : nullptr;
    for (int32_t j = 0; j < m_partition.jobCount && list != nullptr; ++j)
    {
        const uint32_t first = uint32_t(j) * uint32_t(m_partition.queriesPerJob);
        // The last slice takes what is left. The job count is rounded up from the capacity, so
        // first stays below the capacity and the subtraction cannot wrap.
        const uint32_t count = std::min(uint32_t(m_partition.queriesPerJob), m_capacity - first);
        Job* job = list->AddJob(&aiQueryJobTable[0]);
        if (job == nullptr)
        {
            crLog_Error("aiQueryManager::InitialiseJobBatch - job %d of %d could not be added\n", j,
                        m_partition.jobCount);
            break;
        }
        // The three arrays are offset by the same first slot, so a job's local index means the
        // same query in each of them.
        aiFindEntityJob_Setup(job, {m_queries.get() + first, m_querierNodes.get() + first, m_foundIds.get() + first,
                                    count, tree, constants});
    }
    batch.AddSignalEvent(&m_jobEvent);
    crLog_Info("GodBatch, Stage 6: The aiQueryManager set has been added\n");
    // A signal of a batch run that was never acted on must not answer for the new batch.
    if (m_batchInFlight)
        m_jobEvent.Wait();
    m_batchInFlight = false;
}

// With 4000 slots in slices of 496, job 8 starts at 3968 and has 32 slots. A job that starts past
// the end has none.
uint32_t aiQueryManager::SliceLength(uint32_t job) const
{
    const uint64_t first = uint64_t(job) * uint32_t(m_partition.queriesPerJob);
    return first < m_capacity ? uint32_t(std::min<uint64_t>(uint32_t(m_partition.queriesPerJob), m_capacity - first))
                              : 0;
}

// Deals queue positions out to the jobs in turn, so that a short queue is still spread over all of
// them. With 9 jobs of 496, position 10 goes to job 1, index 1, slot 497.
bool aiQueryManager::SlotOfQueued(uint32_t i, uint32_t* slot) const
{
    if (m_partition.jobCount <= 0)
    {
        // No stage 6: the table is one slice.
        *slot = i;
        return i < m_capacity;
    }
    const uint32_t jobs = uint32_t(m_partition.jobCount);
    const uint32_t job = i % jobs;
    const uint32_t index = i / jobs;
    *slot = job * uint32_t(m_partition.queriesPerJob) + index;
    // A short last slice fills up first. With 4000 slots and 9 jobs, position 296 falls on job 8,
    // index 32, and does not fit, while position 297 goes to job 0 and does. One failure therefore
    // does not mean the table is full.
    return index < SliceLength(job);
}

aiEntityId aiQueryManager::ExecuteQuery(const aiQuery& query)
{
    const aiEntityOccupancyData* querier = QuerierRecord(query.m_querierId);
    if (querier == nullptr)
    {
        crLog_Warning("What the hell is going on here, also?\n");
        crLog_Warning("What the hell is going on?\n");
        return -1;
    }
    // Random picks advance the manager's own generator, so the order of these calls affects later
    // picks.
    return aiQuery_Evaluate(query, OccupancyTree(), *querier, &m_random, true);
}

int32_t aiQueryManager::QueueQuery(const aiQuery& query, aiQueryReason reason, uint32_t first, uint32_t extra)
{
    uint32_t slot = 0;
    const bool fits = SlotOfQueued(m_queued, &slot);
    // Counted even when the query does not fit: ActOnJobResults replays the same positions, and a
    // skipped number would shift every later query to another slot.
    ++m_queued;
    if (!fits)
    {
        // The query's slice is full: it is answered now rather than written into the next slice.
        ActOn(reason, first, extra, ExecuteQuery(query));
        return kAnsweredAtOnce;
    }
    m_queries[slot] = query;
    m_reasons[slot] = reason;
    m_targets[size_t(slot) * 2] = first;
    m_targets[size_t(slot) * 2 + 1] = extra;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // The node is looked up at queue time. If the querier does not exist, the slot keeps its empty
    // mark.
    if (const aiEntity* querier = entities != nullptr ? entities->GetEntity(query.m_querierId) : nullptr)
        m_querierNodes[slot] = querier->GetOccupancyNodeID();
    return int32_t(slot);
}

void aiQueryManager::RunQueuedQueriesNow()
{
    const uint32_t* constants = dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr;
    // The whole table is passed as one slice, not just the first m_queued slots, because queued
    // queries lie scattered over the job slices.
    aiFindEntityJob_Run({m_queries.get(), m_querierNodes.get(), m_foundIds.get(), m_capacity, OccupancyTree(),
                         constants});
}

void aiQueryManager::WaitForJobs()
{
    if (!m_batchInFlight || m_jobsWaited)
        return;
    // The in-flight flag stays up, so ActOnJobResults still knows that the batch has answered the
    // table; the second flag keeps it from waiting on the event again.
    m_jobEvent.Wait();
    m_jobsWaited = true;
}

void aiQueryManager::ActOnJobResults()
{
    // The frame's update order is followed through this record.
    aiStandInCalls_Add("aiQueryManager:ActOnJobResults");
    // Either the batch has answered the table or it is answered here, so the found ids are ready
    // before the loop below reads them.
    if (m_batchInFlight)
    {
        WaitForJobs();
        m_jobsWaited = false;
        m_batchInFlight = false;
    }
    else if (m_queued > 0)
    {
        // No batch ran over the table since these were queued (no simulation batch, or it was not
        // kicked): answer them here as the jobs would have.
        RunQueuedQueriesNow();
    }
    const uint32_t queued = m_queued;
    for (uint32_t i = 0; i < queued; ++i)
    {
        uint32_t slot = 0;
        if (!SlotOfQueued(i, &slot))
            continue;  // answered when it was queued
        ActOn(aiQueryReason(m_reasons[slot]), m_targets[size_t(slot) * 2], m_targets[size_t(slot) * 2 + 1],
              m_foundIds[slot]);
    }
    // Emptying the queue and the node marks together frees the table; a node left behind would
    // make an old query look filled in the next run.
    m_queued = 0;
    std::fill_n(m_querierNodes.get(), m_capacity, aiOccupancy_NoNode);
}

void aiQueryManager::ActOn(aiQueryReason reason, uint32_t first, uint32_t extra, aiEntityId found)
{
    switch (reason)
    {
    // An answer of -1 is sent as well, so the holder of the handle learns that nothing was found.
    case aiQueryReason_EntityId:
        if (first != ivResult_None)
            ivResult_Send(ivResults_GetGameRegistry(), first, &found, sizeof(found));
        break;
    case aiQueryReason_TargetRecord:
        if (first != ivResult_None)
        {
            const aiTargetRecord record = GetTargetRecord(found);
            ivResult_Send(ivResults_GetGameRegistry(), first, &record, sizeof(record));
        }
        break;
    case aiQueryReason_KnowledgeTarget:
        // Without an answer the knowledge target stays as it is.
        if (found != -1)
            SetKnowledgeTarget(aiEntityId(first), found);
        break;
    // Unlike the knowledge target, a turret target is also set when found is -1.
    case aiQueryReason_TurretTarget:
        SetTurretTargetEntity(aiEntityId(first), int32_t(extra), found);
        break;
    case aiQueryReason_SharedTurretTarget:
        SetSharedTurretTarget(aiEntityId(first), int32_t(extra), found);
        break;
    default:
        crLog_Error("Reason %d not handled in ActOnJobResults\n", int32_t(reason));
        break;
    }
}

// ---------------------------------------------------------------------------
aiReplayCounts aiQueryManager::ProcessPipe(vnPipe* pipe)
{
    // The flag covers exactly the dispatch. Calls must not nest, because the inner one would lower
    // the flag while the outer pipe is still being read.
    m_deferring = true;
    const aiReplayCounts counts = DispatchRemoteCall(pipe);
    m_deferring = false;
    return counts;
}

void aiQueryManager::PerformQueries()
{
    aiStandInCalls_Add("aiQueryManager:PerformQueries");
    m_cloudCache->NextFrame();
    ProcessPipe(&m_ownPipe);
    // Emptied only after the dispatch, so each recorded call is carried out once and the next
    // writer starts from an empty pipe.
    vnPipe_SetCount(&m_ownPipe, 0);
}

// ---------------------------------------------------------------------------
aiEntityOccupancyData* aiQueryManager::GetOccupancyData(uint16_t nodeId)
{
    // The removed mark is not looked at here: a removed node still yields its record, and callers
    // that care must ask IsOccupancyNodeRemoved.
    utlAlignedBoxTree* tree = OccupancyTree();
    if (tree == nullptr || nodeId == aiOccupancy_NoNode || nodeId >= tree->nodeCount)
        return nullptr;
    return static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(tree, nodeId));
}

bool aiQueryManager::GetOccupancyBox(uint16_t nodeId, float box[6])
{
    const utlAlignedBoxTree* tree = OccupancyTree();
    if (tree == nullptr || nodeId == aiOccupancy_NoNode || nodeId >= tree->nodeCount)
        return false;
    std::copy_n(tree->nodes[nodeId].box, 6, box);
    return true;
}

bool aiQueryManager::IsOccupancyNodeRemoved(uint16_t nodeId)
{
    const utlAlignedBoxTree* tree = OccupancyTree();
    if (tree == nullptr || nodeId == aiOccupancy_NoNode || nodeId >= tree->nodeCount)
        return false;
    return tree->nodes[nodeId].removed != 0;
}

aiEntityOccupancyData aiQueryManager::MakeOccupancy(const aiEntity& entity)
{
    aiEntityOccupancyData occupancy;
    occupancy.m_entityId = uint16_t(entity.GetId());
    occupancy.team = uint8_t(entity.team);
    occupancy.type = uint8_t(entity.currentType);
    occupancy.unitType = uint8_t(entity.GetUnitType());
    const auto* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(entity));
    // The physics trajectory is preferred. Without it, position and orientation come from the
    // entity and the speed keeps the record's initial value.
    if (physics != nullptr)
    {
        occupancy.position = physics->m_trajectory.m_position;
        occupancy.orientation = physics->m_trajectory.m_orientation;
        occupancy.speed = physics->m_trajectory.m_speed;
    }
    else
    {
        occupancy.position = entity.GetPosition();
        occupancy.orientation = entity.GetOrientation();
    }
    if (const cnCollisionModel* model = entity.GetCollisionModel())
        occupancy.radius = model->GetScaledRadius();
    uint8_t flags = 0;
    // Only aircraft types have their physics read as flight physics; for any other type the cast
    // below would read a different record.
    if (entity.currentType <= aiEntityType_PlayerAircraft && physics != nullptr)
    {
        const uint16_t status = reinterpret_cast<const aiFlightPhysics*>(physics)->m_flightFlags;
        if ((status & 0x1) != 0)
            flags |= aiOccupancyFlag_OnGround;
        if ((status & 0x8) != 0)
            flags |= aiOccupancyFlag_FlightBit3;
        if ((status & 0x100) != 0)
            flags |= aiOccupancyFlag_FlightBit8;
    }
    if ((entity.m_stateFlags & aiEntityFlag_HitTestScalingDisabled) != 0)
        flags |= aiOccupancyFlag_NoHitTestScaling;
    occupancy.flags = flags;
    if (const aiTokens* tokens = aiTokens_OfEntity(entity.GetId()))
    {
        // Tokens beyond the record's fixed holder array are left out, so queries judge only the
        // first aiOccupancy_MaxTokenHolders of them.
        const uint32_t count = std::min<uint32_t>(tokens->maximum[aiTokenType_Attack], aiOccupancy_MaxTokenHolders);
        occupancy.tokenCount = uint8_t(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Holders are narrowed to 16 bits, so the empty marker is translated to the record's
            // own free marker instead of being cut down like an id.
            const uint32_t holder = tokens->onMe[aiTokenType_Attack][i];
            occupancy.tokenHolders[i] = holder == aiTokens_Empty ? aiOccupancy_FreeToken : uint16_t(holder);
        }
    }
    return occupancy;
}
