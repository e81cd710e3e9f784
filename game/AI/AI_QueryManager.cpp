/*
 * Sets up the query storage, cloud cache, random state and pipe for a given number of entities,
 * and replays the remote calls of a pipe handed to it. The occupancy helpers keep no tree of their
 * own: each call fetches the entity manager's current one, so they give their empty result while
 * there is no manager or tree. Queueing and executing a query return fixed values and leave the
 * storage untouched.
 */
#include "AI/AI_QueryManager.h"

#include "AI/AI_CloudIntersectionCache.h"
#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_QueryCondtions.h"
#include "AI/AI_RemoteCalls.h"
#include "Containers/UTL_AABBTree.h"
#include "Tracing/CR_Log.h"

aiQueryJobPartition aiQueryManager_ChooseJobPartition(uint32_t, uint64_t, bool)
{
    return {0, 0};
}

uint64_t aiQueryManager_FixedJobBytes(uint32_t, uint32_t, uint32_t)
{
    return 0;
}

// Room for four queries per entity, with two target words each: 100 entities give 400 queries and
// 800 target words.
aiQueryManager::aiQueryManager(uint32_t entityCount)
    : aiRecordedManager("aiQueryManager"), m_capacity(entityCount * 4)
{
    m_queries = std::make_unique<aiQuery[]>(m_capacity);
    m_reasons = std::make_unique<uint32_t[]>(m_capacity);
    m_querierNodes = std::make_unique<uint16_t[]>(m_capacity);
    m_targets = std::make_unique<uint32_t[]>(size_t(m_capacity) * 2);
    m_foundIds = std::make_unique<int32_t[]>(m_capacity);
    for (uint32_t i = 0; i < m_capacity; ++i)
    {
        // make_unique zeroes the arrays, but 0 is a usable entity id, so the markers for none have
        // to be written explicitly.
        m_querierNodes[i] = aiOccupancy_NoNode;
        m_foundIds[i] = -1;
    }
    m_cloudCache = std::make_unique<aiCloudIntersectionCache>(int32_t(entityCount), 10);
    // The fixed seed starts each manager with the same random sequence.
    utlRandom_Seed(&m_random, 150061);
    vnPipe_Create(&m_ownPipe, entityCount * kOwnPipeBytesPerEntity);
}

aiQueryManager::~aiQueryManager()
{
    // The arrays and the cache free themselves through their unique pointers; the pipe has to be
    // destroyed by hand.
    vnPipe_Destroy(&m_ownPipe);
}

void aiQueryManager::InitialiseJobBatch(JobBatch&)
{
}

aiEntityId aiQueryManager::ExecuteQuery(const aiQuery&)
{
    return -1;
}

int32_t aiQueryManager::QueueQuery(const aiQuery&, aiQueryReason, uint32_t, uint32_t)
{
    return kAnsweredAtOnce;
}

void aiQueryManager::ActOnJobResults()
{
    aiStandInCalls_Add("aiQueryManager:ActOnJobResults");
}

void aiQueryManager::RunQueuedQueriesNow()
{
}

uint32_t aiQueryManager::SlotOfQueued(uint32_t) const
{
    return 0;
}

void aiQueryManager::ActOn(aiQueryReason, uint32_t, uint32_t, aiEntityId)
{
}

aiReplayCounts aiQueryManager::ProcessPipe(vnPipe* pipe)
{
    // The flag is set only while the calls are dispatched, so code run by them can tell a replay
    // from a direct call.
    m_deferring = true;
    const aiReplayCounts counts = DispatchRemoteCall(pipe);
    m_deferring = false;
    return counts;
}

void aiQueryManager::PerformQueries()
{
    aiStandInCalls_Add("aiQueryManager:PerformQueries");
}

aiEntityOccupancyData* aiQueryManager::GetOccupancyData(uint16_t nodeId)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    utlAlignedBoxTree* tree = entities != nullptr ? entities->GetOccupancyTree() : nullptr;
    if (tree == nullptr || nodeId == aiOccupancy_NoNode || nodeId >= tree->nodeCount)
        return nullptr;
    return static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(tree, nodeId));
}

// The box is left unwritten on false, so the caller must check the result before reading it.
bool aiQueryManager::GetOccupancyBox(uint16_t nodeId, float box[6])
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    utlAlignedBoxTree* tree = entities != nullptr ? entities->GetOccupancyTree() : nullptr;
    if (tree == nullptr || nodeId == aiOccupancy_NoNode || nodeId >= tree->nodeCount)
        return false;
    for (int32_t i = 0; i < 6; ++i)
        box[i] = tree->nodes[nodeId].box[i];
    return true;
}

// False also covers a node that does not exist, so it does not prove that the node is in use.
bool aiQueryManager::IsOccupancyNodeRemoved(uint16_t nodeId)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    utlAlignedBoxTree* tree = entities != nullptr ? entities->GetOccupancyTree() : nullptr;
    if (tree == nullptr || nodeId == aiOccupancy_NoNode || nodeId >= tree->nodeCount)
        return false;
    return tree->nodes[nodeId].removed != 0;
}

// A snapshot that does not follow the entity afterwards. The id is narrowed to 16 bits and team
// and type to 8, so ids must stay below 65536: 65537 would be stored as 1.
aiEntityOccupancyData aiQueryManager::MakeOccupancy(const aiEntity& entity)
{
    aiEntityOccupancyData occupancy;
    occupancy.m_entityId = uint16_t(entity.GetId());
    occupancy.team = uint8_t(entity.team);
    occupancy.type = uint8_t(entity.type);
    occupancy.position = entity.GetPosition();
    occupancy.orientation = entity.GetOrientation();
    return occupancy;
}
