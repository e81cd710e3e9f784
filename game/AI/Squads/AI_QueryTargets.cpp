// The query manager's target records, knowledge targets, turret targets, cloud factors and
// approach sectors (main thread).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_CloudIntersectionCache.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Mission/AI_Team.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Both signs serve as markers: a box with +max as its minimum and -max as its maximum counts as
// empty, and -max is the ground height of a turret for which none was looked up.
constexpr float kFloatMax = 3.4028235e38f;
constexpr uint16_t kNoNode = 0xFFFF;

// Negative ids and a missing manager give null, so callers can pass the -1 of a failed search
// straight in and need just one null test.
aiEntity* QueryTargetsEntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

bool IsAircraft(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

// The first attack-token holder on the entity (-1 none, and always -1 for the player aircraft).
int32_t FirstTokenHolder(const aiEntity& entity, const aiEntityOccupancyData& occupancy)
{
    if (entity.type == aiEntityType_PlayerAircraft)
        return -1;
    // The stored count is capped to the array size, so a larger count can't make the loop read
    // past tokenHolders.
    const uint32_t count = std::min<uint32_t>(occupancy.tokenCount, aiOccupancy_MaxTokenHolders);
    // Slots may be free in the middle, so the scan goes on past them: holders {0xFFFF, 12} give
    // 12, not -1.
    for (uint32_t i = 0; i < count; ++i)
        if (occupancy.tokenHolders[i] != kNoNode)
            return int32_t(occupancy.tokenHolders[i]);
    return -1;
}

// Coned-by count and engagement level: knowledge values of aircraft, 0 for other entities.
void KnowledgeValues(const aiEntity& entity, int32_t* conedBy, float* engagement)
{
    *conedBy = 0;
    *engagement = 0.0f;
    // Both outputs are already zero here, so leaving early, or finding no complex knowledge on an
    // aircraft, still gives the caller defined values.
    if (!IsAircraft(entity.type))
        return;
    if (const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(entity))
    {
        *conedBy = knowledge->conedTargetCount;
        *engagement = knowledge->m_value0;
    }
}

bool OnTheGround(const aiEntity& entity, const aiEntityOccupancyData& occupancy)
{
    return IsAircraft(entity.type) && (occupancy.flags & aiOccupancyFlag_OnGround) != 0;
}

void CopyPosition(float* out, const maVector3D& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Writes w first, then x, y, z. Target records, turret blocks and knowledge copy these four floats
// as a block, so a change of order here changes it for all of them.
void CopyOrientation(float* out, const maQuaternion& q)
{
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

// The target part of a record from the entity (which has an occupancy node).
void FillTarget(aiTargetRecord& record, const aiEntity& entity, const aiEntityOccupancyData& occupancy)
{
    // The physics trajectory is preferred over the entity's own pose and is the sole source of
    // speed. Without it speed isn't written, so the record must come in zeroed, as the callers
    // here ensure.
    if (const aiPhysics* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(entity)))
    {
        CopyPosition(record.position, physics->m_trajectory.m_position);
        record.speed = physics->m_trajectory.m_speed;
        CopyOrientation(record.orientation, physics->m_trajectory.m_orientation);
    }
    else
    {
        CopyPosition(record.position, entity.GetPosition());
        CopyOrientation(record.orientation, entity.GetOrientation());
    }
    record.entityId = entity.GetId();
    record.entityType = entity.type;
    record.unitType = entity.GetUnitType();
    record.health = entity.currentHealth;
    // The player aircraft gets -1 here even while others hold tokens on it, so this field can't
    // tell whether the player is being attacked.
    record.firstTokenHolder = FirstTokenHolder(entity, occupancy);
    KnowledgeValues(entity, &record.conedByCount, &record.engagementLevel);
    record.active = entity.IsActive() ? 1 : 0;
}

// The knowledge form of a target record with the occupancy copy of the target's pose.
aiTargetingKnowledge ToKnowledge(const aiTargetRecord& record, const aiEntity& entity,
                                 const aiEntityOccupancyData& occupancy, float kept)
{
    aiTargetingKnowledge knowledge = {};
    // The sample is packed as position in 0 to 2, speed in 3 and the w, x, y, z orientation in 4
    // to 7. It holds the record's pose, while targetPosition and targetOrientation below hold the
    // occupancy pose; the two can differ.
    std::memcpy(knowledge.sample, record.position, sizeof(record.position));
    knowledge.sample[3] = record.speed;
    std::memcpy(knowledge.sample + 4, record.orientation, sizeof(record.orientation));
    knowledge.targetId = record.entityId;
    knowledge.targetEntityType = record.entityType;
    knowledge.targetUnitType = record.unitType;
    knowledge.groundAttackFlag = OnTheGround(entity, occupancy) ? 1 : 0;
    knowledge.targetHealth = record.health;
    // The staleness comes from the caller, which knows whether this target is new or was already
    // held.
    knowledge.m_staleness = kept;
    knowledge.claimant = record.firstTokenHolder;
    knowledge.queryValue = record.conedByCount;
    CopyPosition(knowledge.targetPosition, occupancy.position);
    CopyOrientation(knowledge.targetOrientation, occupancy.orientation);
    knowledge.closingValue = record.engagementLevel;
    return knowledge;
}

const aiEntityOccupancyData* OccupancyOf(const aiEntity* entity)
{
    // Null covers both a missing entity and one without occupancy data, which is why callers can
    // make do with a single test.
    return entity != nullptr ? aiQueryManager::GetOccupancyData(entity->GetOccupancyNodeID()) : nullptr;
}

// Empty means the inverted box on all three axes, compared exactly. A zeroed box is not empty by
// this test, because 0 differs from kFloatMax on the first axis.
bool IsEmptyBox(const aiQuery& query)
{
    for (int32_t i = 0; i < 3; ++i)
        if (query.m_boxMin[i] != kFloatMax || query.m_boxMax[i] != -kFloatMax)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
aiTargetRecord aiQueryManager::GetTargetRecord(aiEntityId entityId)
{
    aiTargetRecord record = {};
    // An entityId of -1 marks failure. The other fields then stay zero, so a 0 in them means
    // nothing until entityId has been checked.
    record.entityId = -1;
    const aiEntity* entity = QueryTargetsEntityOf(entityId);
    const aiEntityOccupancyData* occupancy = OccupancyOf(entity);
    if (occupancy != nullptr)
        FillTarget(record, *entity, *occupancy);
    return record;
}

// There are three outcomes: a missing entity gives targetId -1, an entity with occupancy data
// gives full knowledge, and one without it gives its id, health and own pose, with fixed values in
// the fields that need occupancy.
aiTargetingKnowledge aiQueryManager::GetTargetingKnowledge(aiEntityId entityId)
{
    aiTargetingKnowledge knowledge = {};
    knowledge.targetId = -1;
    const aiEntity* entity = QueryTargetsEntityOf(entityId);
    if (entity == nullptr)
        return knowledge;
    const aiEntityOccupancyData* occupancy = OccupancyOf(entity);
    if (occupancy != nullptr)
    {
        aiTargetRecord record = {};
        FillTarget(record, *entity, *occupancy);
        return ToKnowledge(record, *entity, *occupancy, 0.0f);
    }
    crLog_Error("GetTargetingKnowledge() called on entity [eID=%d pID=%d] which had GetOccupancyNodeID() == "
                "utlAlignedBoxTreeNodeId_Undefined",
                entity->GetId(), entity->GetPlacementID());
    // The target part without its occupancy: no token holder, not grounded, a stand-in pose.
    aiTargetRecord record = {};
    // Claimant, ground flag, target position and target orientation are the four fields derived
    // from this default record, and all are overwritten below. Another occupancy field added to
    // ToKnowledge would need its own overwrite here.
    aiEntityOccupancyData none;
    FillTarget(record, *entity, none);
    knowledge = ToKnowledge(record, *entity, none, 0.0f);
    knowledge.claimant = -1;
    knowledge.groundAttackFlag = 0;
    knowledge.targetPosition[0] = 0.0f;
    knowledge.targetPosition[1] = 0.0f;
    knowledge.targetPosition[2] = 1.0f;
    std::memset(knowledge.targetOrientation, 0, sizeof(knowledge.targetOrientation));
    return knowledge;
}

// Copies a snapshot of the target into the hostile or friendly slot, chosen by team. Nothing
// changes unless both entities have occupancy data and the first has complex knowledge, so a
// target of -1 leaves the old one in place instead of clearing it.
void aiQueryManager::SetKnowledgeTarget(int32_t entityId, int32_t targetId)
{
    const aiEntity* entity = QueryTargetsEntityOf(entityId);
    const aiEntity* target = QueryTargetsEntityOf(targetId);
    const aiEntityOccupancyData* own = OccupancyOf(entity);
    const aiEntityOccupancyData* occupancy = OccupancyOf(target);
    aiKnowledgeComplex* knowledge = entity != nullptr ? aiKnowledge_GetComplex(*entity) : nullptr;
    if (own == nullptr || occupancy == nullptr || knowledge == nullptr)
        return;
    const bool enemies = aiTeam_AreEnemies(entity->team, target->team);
    aiTargetingKnowledge& slot = enemies ? knowledge->hostileTarget : knowledge->friendlyTarget;
    aiTargetingKnowledge& other = enemies ? knowledge->friendlyTarget : knowledge->hostileTarget;
    // Must be read before the slot is overwritten. With target 7 held at staleness 2.5, setting 7
    // again keeps 2.5, while setting 9 starts at -1.
    const float kept = slot.targetId == targetId ? slot.m_staleness : -1.0f;
    aiTargetRecord record = {};
    FillTarget(record, *target, *occupancy);
    slot = ToKnowledge(record, *target, *occupancy, kept);
    // A target is never held in both slots.
    if (other.targetId == targetId)
        other.targetId = -1;
}

void aiQueryManager::SetKnowledgeTargetToPlayer(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager != nullptr)
        SetKnowledgeTarget(entityId, manager->GetPlayerEntityId());
}

void aiQueryManager::SetKnowledgeTargetFromQuery(const aiQuery& query)
{
    if (IsDeferring())
    {
        QueueQuery(query, aiQueryReason_KnowledgeTarget, uint32_t(query.m_querierId), 0);
        return;
    }
    const aiEntityId found = ExecuteQuery(query);
    // A search that finds nothing keeps the current target, whereas the turret functions below
    // clear theirs in that case.
    if (found != -1)
        SetKnowledgeTarget(query.m_querierId, found);
}

// ---------------------------------------------------------------------------
// Turrets

void aiQueryManager::SetTurretTargetEntity(int32_t entityId, int32_t turret, int32_t targetId)
{
    const aiEntity* entity = QueryTargetsEntityOf(entityId);
    aiTurret* state = entity != nullptr ? wsTurrets_Get(*entity, turret) : nullptr;
    if (state == nullptr)
        return;
    // Clearing touches entityId alone. Position, speed and the rest of the block keep their old
    // values, so readers must check entityId first.
    if (targetId == -1)
    {
        state->target.entityId = -1;
        return;
    }
    const aiEntity* target = QueryTargetsEntityOf(targetId);
    const aiEntityOccupancyData* occupancy = OccupancyOf(target);
    if (occupancy == nullptr)
    {
        crLog_Warning("SetTurretTargetEntity was passed an entityID of %d, but no such entity exists.\n", targetId);
        state->target.entityId = -1;
        return;
    }
    aiTargetRecord record = {};
    FillTarget(record, *target, *occupancy);
    aiTurretTargetBlock& block = state->target;
    // The block is a snapshot: pose, health, node index and radius are those at the time of this
    // call and don't follow the target by themselves.
    std::memcpy(block.position, record.position, sizeof(block.position));
    block.speed = record.speed;
    std::memcpy(block.orientation, record.orientation, sizeof(block.orientation));
    block.entityId = record.entityId;
    block.entityType = record.entityType;
    block.unitType = record.unitType;
    block.health = record.health;
    block.occupancyIndex = int32_t(target->GetOccupancyNodeID());
    // The clamp comes before the cast because a negative count would wrap: -1 as uint16_t is
    // 65535.
    block.threatCount = IsAircraft(record.entityType) ? uint16_t(std::max(record.conedByCount, 0)) : uint16_t(0);
    block.radius = occupancy->radius;
    block.active = record.active != 0 ? 1 : 0;
    // Reset first, so that a turret that isn't a battle cannon doesn't keep the height of an
    // earlier target. A battle cannon gets the ground height at the target's position, or 0 when
    // there is no physics scene.
    state->targetGroundHeight = -kFloatMax;
    const aiTurretProperties* properties = aiTurretProperties_Get(state->propertiesIndex);
    if (properties != nullptr && aiTurret_IsBattleCannon(*properties))
    {
        const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
        const maVector3D at(record.position[0], record.position[1], record.position[2]);
        state->targetGroundHeight = scene != nullptr ? scene->GetGroundHeight(at, nullptr) : 0.0f;
    }
}

void aiQueryManager::SetSharedTurretTarget(int32_t entityId, int32_t turret, int32_t targetId)
{
    const aiEntity* entity = QueryTargetsEntityOf(entityId);
    if (entity == nullptr)
        return;
    const int32_t count = wsTurrets_Count(*entity);
    if (targetId == -1)
    {
        // Clearing reaches the given turret as well as the others, except those that a script
        // holds.
        for (int32_t i = 0; i < count; ++i)
            if (aiTurret* state = wsTurrets_Get(*entity, i))
                if ((state->flags & aiTurretFlag_ScriptHeld) == 0)
                    state->target.entityId = -1;
        return;
    }
    // The given turret is set first, script-held or not, and then serves as the source for the
    // rest. If the target proves unusable its entityId becomes -1, and the copies below clear the
    // others too.
    SetTurretTargetEntity(entityId, turret, targetId);
    const aiTurret* source = wsTurrets_Get(*entity, turret);
    if (source == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        aiTurret* state = i != turret ? wsTurrets_Get(*entity, i) : nullptr;
        if (state != nullptr && (state->flags & aiTurretFlag_ScriptHeld) == 0)
        {
            state->target = source->target;
            state->targetGroundHeight = source->targetGroundHeight;
        }
    }
}

void aiQueryManager::SetTurretTargetFromQuery(const aiQuery& given, int32_t entityId, int32_t turret)
{
    aiQuery query = given;
    const aiEntity* entity = QueryTargetsEntityOf(entityId);
    // An empty box is replaced by the turret's field of fire box. This comes before the deferral
    // test so that a queued query carries the filled box too.
    if (IsEmptyBox(query) && entity != nullptr)
        wsTurrets_GetFieldOfFireBox(*entity, turret, query.m_boxMin, query.m_boxMax);
    if (IsDeferring())
    {
        QueueQuery(query, aiQueryReason_TurretTarget, uint32_t(entityId), uint32_t(turret));
        return;
    }
    // A result of -1 goes straight through and clears the turret's target.
    SetTurretTargetEntity(entityId, turret, ExecuteQuery(query));
}

void aiQueryManager::SetTurretTargetFromList(const aiQuery& query, aiEntityId entityId, int32_t turret, int32_t listId,
                                             uint8_t fallBack)
{
    // This path makes no deferral test: the list is searched and the turret set within the call.
    SetTurretTargetEntity(entityId, turret, QueryEntityList(query, listId, fallBack));
}

void aiQueryManager::SetSharedTurretTargetFromQuery(const aiQuery& query, int32_t entityId, int32_t turret)
{
    // The box goes through as given; the field of fire box that SetTurretTargetFromQuery fills in
    // is not applied here.
    if (IsDeferring())
    {
        QueueQuery(query, aiQueryReason_SharedTurretTarget, uint32_t(entityId), uint32_t(turret));
        return;
    }
    SetSharedTurretTarget(entityId, turret, ExecuteQuery(query));
}

void aiQueryManager::SetSharedTurretTargetFromList(const aiQuery& query, aiEntityId entityId, int32_t turret,
                                                   int32_t listId, uint8_t fallBack)
{
    SetSharedTurretTarget(entityId, turret, QueryEntityList(query, listId, fallBack));
}

// ---------------------------------------------------------------------------
float aiQueryManager::GetCloudFactor(int32_t first, int32_t second)
{
    if (first == second || m_cloudCache == nullptr)
        return 0.0f;
    return m_cloudCache->GetOcclusion(first, second);
}

aiApproachSector aiQueryManager::AllocateApproachSector(int32_t entityId)
{
    // Only the player aircraft keeps an approach-sector table; others answer sector 0, level.
    aiPlayerAircraftEntity* player = dynamic_cast<aiPlayerAircraftEntity*>(QueryTargetsEntityOf(entityId));
    if (player == nullptr)
        return {0, 0};
    const aiPlayerThreatDirection direction = player->PickThreatDirection(&m_random);
    return {direction.sector, direction.kind};
}

void aiQueryManager::ReleaseApproachSector(int32_t entityId, int32_t sector, int32_t band)
{
    // Entities other than the player aircraft are ignored, which matches AllocateApproachSector
    // answering them {0, 0} without picking anything from a table.
    if (aiPlayerAircraftEntity* player = dynamic_cast<aiPlayerAircraftEntity*>(QueryTargetsEntityOf(entityId)))
        player->ReleaseThreatDirection(sector, band);
}

// ---------------------------------------------------------------------------
// Queries answered into result slots: deferred while a pipe is read.

namespace
{
template <typename T> void QueryTargetsAnswer(ivResult result, const T& value)
{
    // The value travels as sizeof(T) raw bytes, so T must be the type the receiver reads from the
    // slot.
    if (result != ivResult_None)
        ivResult_Send(ivResults_GetGameRegistry(), result, &value, sizeof(T));
}
} // namespace

void aiQueryManager::FindEntity(ivResult result, const aiQuery& query)
{
    // The result slot is queued along with the query, so that the answer can still be sent to it
    // later.
    if (IsDeferring())
        QueueQuery(query, aiQueryReason_EntityId, result, 0);
    else
        QueryTargetsAnswer(result, ExecuteQuery(query));
}

void aiQueryManager::FindEntityInList(ivResult result, const aiQuery& query, int32_t listId, uint8_t fallBack)
{
    QueryTargetsAnswer(result, QueryEntityList(query, listId, fallBack));
}

void aiQueryManager::FindTargetRecord(ivResult result, const aiQuery& query)
{
    // Something is sent even when the search finds nothing, because GetTargetRecord turns -1 into
    // a record whose entityId is -1.
    if (IsDeferring())
        QueueQuery(query, aiQueryReason_TargetRecord, result, 0);
    else
        QueryTargetsAnswer(result, GetTargetRecord(ExecuteQuery(query)));
}

void aiQueryManager::FindTargetRecordInList(ivResult result, const aiQuery& query, int32_t listId, uint8_t fallBack)
{
    QueryTargetsAnswer(result, GetTargetRecord(QueryEntityList(query, listId, fallBack)));
}
