/*
 * Keeps two process-wide text logs, one of manager creation and destruction and one of per-frame
 * calls, and answers the queries that arrive through the query manager's pipe. ReplayPipe drains
 * the pipe record by record, offers each to the specific answerers first and falls back to "none".
 * The box visit builds a fresh occupancy record from each entity's collision model, so it neither
 * reads nor fills the m_occupancy table. Both logs only grow until a caller clears them.
 */
#include "AI/AI_MissionManagers.h"

#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_Query.h"
#include "AI/AI_QueryPaths.h"
#include "AI/AI_RemoteCalls.h"
#include "Collision/CN_CollisionModel.h"
#include "PHY_VectorOps.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Invoke/IV_Results.h"

std::vector<std::string>& aiManagerRecord_Get()
{
    // Built on first use, so a manager constructed during static initialisation can already log.
    static std::vector<std::string> record;
    return record;
}

void aiManagerRecord_Add(const char* name, bool created)
{
    aiManagerRecord_Get().push_back(std::string(created ? "+" : "-") + name);
}

float aiWingmenManager::GetHealthGate(int32_t entityId) const
{
    // A find instead of operator[], so asking about a stranger does not add it with a gate of 0.
    const auto found = m_gates.find(entityId);
    if (found == m_gates.end())
    {
        crLog_Warning("aiWingmenManager::GetHealthGate(%d) - the entity is not a wingman\n", entityId);
        return -1.0f;
    }
    return found->second;
}

aiEntityOccupancyData aiQueryManager::MakeOccupancy(const aiEntity& entity)
{
    aiEntityOccupancyData occupancy;
    // Narrowed to 16 bits: id 65536 would become 0, which is why the box visit skips ids above
    // 0xFFFE.
    occupancy.entityId = uint16_t(entity.GetId());
    occupancy.team = entity.team;
    occupancy.type = entity.type;
    if ((entity.m_stateFlags & aiEntityFlag_HitTestScalingDisabled) != 0)
        occupancy.flags |= aiOccupancyFlag_NoHitTestScaling;
    // Without a model only the position is filled; the orientation stays at its default and the
    // radius at 0.
    if (const cnCollisionModel* model = entity.GetCollisionModel())
    {
        occupancy.position = phyTranslationOf(model->GetWorldMatrix());
        occupancy.orientation = model->GetOrientation();
        occupancy.radius = model->GetScaledRadius();
    }
    else
        occupancy.position = entity.GetPosition();
    return occupancy;
}

void aiQueryManager::VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        if (model == nullptr || id > 0xFFFE)
            continue;
        aiEntityOccupancyData occupancy = aiQueryManager::MakeOccupancy(*entity);
        // Starts as a point and grows by the radius: x = 100 with radius 5 spans 95 to 105.
        maAlignedBox own = {occupancy.position, occupancy.position};
        maAlignedBox_Grow(&own, occupancy.radius);
        // The visitor runs only on an overlap. It receives the address of a local, so it must copy
        // whatever it wants to keep.
        if (maAlignedBox_Overlaps(own, box) && visitor.Visit(&occupancy) == 0)
            return;
    }
}

std::vector<std::string>& aiStandInCalls_Get()
{
    static std::vector<std::string> calls;
    return calls;
}

void aiStandInCalls_Add(const char* call)
{
    aiStandInCalls_Get().emplace_back(call);
}

aiQueryManager::aiQueryManager(uint32_t capacity)
    : aiRecordedManager("aiQueryManager"), m_capacity(capacity), m_occupancy(capacity)
{
    vnPipe_Create(&m_pipe, kPipeBytes);
}

aiQueryManager::~aiQueryManager()
{
    vnPipe_Destroy(&m_pipe);
}

void aiQueryManager::ActOnJobResults()
{
    aiStandInCalls_Add("aiQueryManager:ActOnJobResults");
}

void aiQueryManager::PerformQueries()
{
    aiStandInCalls_Add("aiQueryManager:PerformQueries");
}

aiReplayCounts aiQueryManager::ReplayPipe(vnReceivePipe* pipe, const ivResultDatabase* registry)
{
    aiReplayCounts counts;
    if (pipe == nullptr || pipe->buffer == nullptr)
        return counts;
    vnPipe_Open(pipe);
    uint32_t code = 0;
    uint32_t size = 0;
    uint32_t handle = 0;
    while (vnReceivePipe_ReadCommand(pipe, &code, &size, &handle))
    {
        ++counts.records;
        // The entity-state and waypoint queries are answered from the entity table and the
        // waypoint map; their payloads are a few words.
        uint8_t payload[64];
        // A 100-byte payload is read as 64 bytes and 36 are skipped, which leaves the pipe at the
        // next record.
        const uint32_t kept = size < sizeof(payload) ? size : uint32_t(sizeof(payload));
        vnReceivePipe_Read(pipe, payload, kept);
        vnReceivePipe_Skip(pipe, size - kept);
        // The second answerer is tried only when the first declines, so a call they handle never
        // reaches the "none" reply below.
        if (aiQuery_AnswerCall(code, payload, kept, registry, handle) ||
            aiQueryPaths_AnswerCall(code, payload, kept, registry, handle))
        {
            ++counts.handled;
            continue;
        }
        if (code < aiQueryProcedure_First || code > aiQueryProcedure_Last)
            continue;
        // Counted even when no handle asks for a reply.
        ++counts.handled;
        if (handle != ivResult_None && registry != nullptr)
        {
            const int32_t none = aiQueryAnswer_None;
            ivResult_Send(registry, handle, &none, sizeof(none));
        }
    }
    return counts;
}

