/*
 * Carries queries in both directions: the posting functions pack a request into a call for the
 * query manager, and the Answer functions work out the result from the entity table and the
 * current waypoint map. Calls with a handle have their answer sent to its result slot; targeting
 * and box searches have none and write straight into the asker's complex knowledge record.
 * aiQuery_AnswerCall joins the two sides, decoding the payload by procedure code. Only the
 * payload's size is checked there, so both sides must use the same struct for a code.
 */
#include "AI/AI_Query.h"

#include <cstring>

#include "AI/AI_ComponentAccess.h"
#include "AI/AI_Entity.h"
#include "AI/AI_EntityList.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_Knowledge.h"
#include "AI/AI_Team.h"
#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_Waypoint.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Takes a result slot and posts the call; the slot goes back when the call does not fit.
ivResult Post(uint32_t procedure, const void* payload, uint32_t size)
{
    ivResult handle = ivResult_Allocate(procedure);
    if (handle == ivResult_None)
        return ivResult_None;
    if (!ivInvoke_Post(ivInvokeTarget_QueryManager, procedure, payload, size, handle))
    {
        // Without this the slot would stay taken with no call under way to fill it. The caller
        // gets the same empty handle as when no slot was free.
        ivResult_Release(&handle);
        return ivResult_None;
    }
    return handle;
}

// A null or short payload reads as -1, which the answer functions treat as an unknown entity or
// waypoint. The bytes are copied, not cast, so the payload needs no alignment.
int32_t ReadId(const void* payload, uint32_t size)
{
    int32_t id = -1;
    if (payload != nullptr && size >= sizeof(id))
        std::memcpy(&id, payload, sizeof(id));
    return id;
}

aiWaypointAnswer NoWaypoint()
{
    aiWaypointAnswer answer = {};
    answer.waypointId = aiWaypoint_None;
    answer.successorId = aiWaypoint_None;
    // With w at 1 and x, y, z at 0 this is the identity rotation; four zeros would not be a
    // rotation at all.
    answer.orientation[0] = 1.0f;
    return answer;
}

// Only link 0 counts, so the order of the links decides the successor. A waypoint linked first to
// 15 and then to 18 is followed by 15.
const aiWaypoint* Successor(const aiWaypoint& waypoint)
{
    return waypoint.LinkCount > 0 ? waypoint.GetLinkedWaypoint(0) : nullptr;
}
} // namespace

ivResult aiQuery_EntityState(int32_t entityId)
{
    return Post(aiQueryProcedure_EntityState, &entityId, sizeof(entityId));
}

ivResult aiQuery_FindNearestWaypoint(const maVector3D& position, int32_t filter)
{
    const aiNearestWaypointRequest request = {{position.x, position.y, position.z}, filter};
    return Post(aiQueryProcedure_NearestWaypoint, &request, sizeof(request));
}

ivResult aiQuery_Waypoint(int32_t waypointId)
{
    return Post(aiQueryProcedure_Waypoint, &waypointId, sizeof(waypointId));
}

ivResult aiQuery_NextWaypoint(int32_t waypointId)
{
    return Post(aiQueryProcedure_NextWaypoint, &waypointId, sizeof(waypointId));
}

// True means only that the call was posted. Whether a target record was rewritten is not reported
// back.
bool aiQuery_RequestTargeting(int32_t entityId, int32_t targetId)
{
    const aiTargetingRequest request = {entityId, targetId};
    return ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_Targeting, &request, sizeof(request),
                         ivResult_None);
}

bool aiQuery_BoxSearch(const aiBoxSearchRequest& request)
{
    return ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_BoxSearch, &request, sizeof(request),
                         ivResult_None);
}

namespace
{
bool IsAircraftType(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

// What the asker knows of the target: its state now.
void WriteTarget(aiKnowledgeTarget& record, const aiEntity& target)
{
    const aiEntityStateAnswer state = aiQuery_AnswerEntityState(target.GetId());
    // The sample takes the pose in eight words: 0..2 position, 3 speed, 4..7 orientation as w, x,
    // y, z. Position and orientation are stored again below in fields of their own.
    std::memcpy(record.sample, state.position, sizeof(state.position));
    record.sample[3] = state.speed;
    std::memcpy(record.sample + 4, state.orientation, sizeof(state.orientation));
    record.targetId = target.GetId();
    record.targetEntityType = state.entityType;
    record.targetUnitType = state.unitType;
    record.groundAttackFlag = IsAircraftType(state.entityType) ? 0 : 1;
    record.targetHealth = state.health;
    // These fields start afresh on each write, even when the target is the one already held, so
    // that nothing kept for a former target carries over to the new one.
    record.m_staleness = 0.0f;
    record.claimant = -1;
    record.queryValue = 0;
    std::memcpy(record.targetPosition, state.position, sizeof(state.position));
    std::memcpy(record.targetOrientation, state.orientation, sizeof(state.orientation));
    record.closingValue = 0.0f;
}

// Clears only the two fields that IsEmptyTarget tests first. The old pose and types stay in the
// record, so a reader must check the id before using them.
void ForgetTarget(aiKnowledgeTarget& record)
{
    record.targetId = -1;
    record.targetHealth = 0.0f;
}

// The range test comes before the table is read: with 10 entities only ids 0..9 reach GetEntity.
// Callers test the result for null in either case.
const aiEntity* EntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr || id < 0 || id >= manager->GetEntityCount())
        return nullptr;
    return manager->GetEntity(id);
}

// Mask 5 has bits 0 and 2, so it takes types 0 and 2 and refuses 1. Mask -1 has all 32 bits set,
// yet a type outside 0..31 still fails, because the range test also keeps the shift defined.
bool MaskHas(int32_t mask, int32_t bit)
{
    return bit >= 0 && bit < 32 && (uint32_t(mask) & (1u << uint32_t(bit))) != 0;
}

// A target record the look-ahead may fill: none, or one whose target is gone.
bool IsEmptyTarget(const aiKnowledgeTarget& record)
{
    // Written as a negated comparison so that a NaN health also counts as empty. The stored health
    // dates from the last write, which is why the entity itself is looked up next: a record
    // holding 0.8 is still empty if its target has died since.
    if (record.targetId == -1 || !(record.targetHealth > 0.0f))
        return true;
    const aiEntity* target = EntityOf(record.targetId);
    return target == nullptr || target->IsDeadOrDying();
}
} // namespace

bool aiQuery_AnswerTargeting(const aiTargetingRequest& request)
{
    const aiEntity* asker = EntityOf(request.entityId);
    aiKnowledgeComplex* knowledge = asker != nullptr ? aiKnowledge_GetComplex(*asker) : nullptr;
    if (knowledge == nullptr)
        return false;
    const aiEntity* target = EntityOf(request.targetId);
    if (target == nullptr || request.targetId == request.entityId)
    {
        // An entity that is not there any more: whichever record names it forgets it.
        bool forgot = false;
        // Both records are searched because a missing entity has no team to choose by. The test
        // against -1 matters since an empty record also holds -1: a request for -1 would otherwise
        // match it and report a change.
        for (aiKnowledgeTarget* record : {&knowledge->hostileTarget, &knowledge->friendlyTarget})
            if (record->targetId == request.targetId && request.targetId != -1)
            {
                ForgetTarget(*record);
                forgot = true;
            }
        return forgot;
    }
    // Every target that is not an enemy goes to the friendly record. There is no test for life
    // here, so a dead entity still in the table is written with its present health.
    const bool hostile = aiTeam_AreEnemies(asker->team, target->team);
    WriteTarget(hostile ? knowledge->hostileTarget : knowledge->friendlyTarget, *target);
    return true;
}

bool aiQuery_AnswerBoxSearch(const aiBoxSearchRequest& request)
{
    const aiEntity* asker = EntityOf(request.entityId);
    aiKnowledgeComplex* knowledge = asker != nullptr ? aiKnowledge_GetComplex(*asker) : nullptr;
    if (knowledge == nullptr)
        return false;
    // Each relation is tested by excluding the opposite one, so Both (2) passes both tests, while
    // Hostile (1) passes only the first and Friendly (0) only the second.
    const bool wantsHostile = request.relation != aiBoxSearchRelation_Friendly;
    const bool wantsFriendly = request.relation != aiBoxSearchRelation_Hostile;
    const bool replace = request.mode == aiBoxSearchMode_Replace;
    // Settled before the scan: a relation whose record may not be written is left out of the
    // search, and if that leaves neither, the scan is skipped. Any mode other than Replace acts as
    // FillEmpty.
    const bool fillHostile = wantsHostile && (replace || IsEmptyTarget(knowledge->hostileTarget));
    const bool fillFriendly = wantsFriendly && (replace || IsEmptyTarget(knowledge->friendlyTarget));
    if (!fillHostile && !fillFriendly)
        return false;

    const maVector3D from = asker->GetPosition();
    // Needs no null test, because EntityOf found the asker through this same manager.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* nearest[2] = {nullptr, nullptr}; // hostile, friendly
    float nearestDistance[2] = {0.0f, 0.0f};
    // In id order with a strict comparison: equal distances go to the lower id.
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        const aiEntity* entity = manager->GetEntity(id);
        if (entity == nullptr || entity == asker || !entity->IsActive())
            continue;
        if (request.livingOnly != 0 && entity->IsDeadOrDying())
            continue;
        if (!MaskHas(request.entityTypeMask, entity->type) || !MaskHas(request.unitTypeMask, entity->GetUnitType()))
            continue;
        const maVector3D position = entity->GetPosition();
        const float point[3] = {position.x, position.y, position.z};
        bool inside = true;
        // The bounds are inclusive and only the entity's position is tested, not its size. A box
        // with a minimum above its maximum on one axis holds nothing.
        for (int32_t i = 0; i < 3; ++i)
            inside = inside && point[i] >= request.boxMin[i] && point[i] <= request.boxMax[i];
        if (!inside)
            continue;
        // The kind is also the index into the two nearest arrays. An entity that is neither enemy
        // nor friend, or whose record is not to be filled, keeps -1 and is skipped.
        int32_t kind = -1;
        if (fillHostile && aiTeam_AreEnemies(asker->team, entity->team))
            kind = 0;
        else if (fillFriendly && aiTeam_AreFriends(asker->team, entity->team))
            kind = 1;
        if (kind < 0)
            continue;
        // Measured from the asker, not from the middle of the box. Squared distances order the
        // same way as real ones, so no root is needed: an offset of (3, 4, 0) gives 25 and beats
        // (0, 6, 0) with 36.
        const float dx = position.x - from.x, dy = position.y - from.y, dz = position.z - from.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        // The null test admits the first candidate; against the starting distance of 0 alone, no
        // entity could ever be nearer.
        if (nearest[kind] == nullptr || distance < nearestDistance[kind])
        {
            nearest[kind] = entity;
            nearestDistance[kind] = distance;
        }
    }
    // Records are written only after the scan, from the winners. With no candidate the record
    // keeps what it held, even in Replace mode.
    if (nearest[0] != nullptr)
        WriteTarget(knowledge->hostileTarget, *nearest[0]);
    if (nearest[1] != nullptr)
        WriteTarget(knowledge->friendlyTarget, *nearest[1]);
    return nearest[0] != nullptr || nearest[1] != nullptr;
}

aiEntityStateAnswer aiQuery_AnswerEntityState(int32_t entityId)
{
    // An unknown id returns this as it stands: all zero apart from id -1 and the identity
    // orientation. The id is filled in last, so an id other than -1 marks a complete answer.
    aiEntityStateAnswer answer = {};
    answer.entityId = -1;
    answer.orientation[0] = 1.0f;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr || entityId < 0 || entityId >= manager->GetEntityCount())
        return answer;
    const aiEntity* entity = manager->GetEntity(entityId);
    if (entity == nullptr)
        return answer;
    const maVector3D position = entity->GetPosition();
    const maQuaternion orientation = entity->GetOrientation();
    answer.position[0] = position.x;
    answer.position[1] = position.y;
    answer.position[2] = position.z;
    // An entity without physics data keeps the speed of 0.
    if (const aiPhysics* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity)))
        answer.speed = physics->m_trajectory.m_speed;
    answer.orientation[0] = orientation.w;
    answer.orientation[1] = orientation.x;
    answer.orientation[2] = orientation.y;
    answer.orientation[3] = orientation.z;
    answer.entityType = entity->type;
    answer.unitType = entity->GetUnitType();
    answer.team = entity->team;
    answer.health = entity->GetHealthFraction();
    answer.entityId = entity->GetId();
    return answer;
}

// Returns a placement id, the kind of id aiQuery_AnswerWaypoint takes, so the answer can be used
// directly in the next waypoint query. No map and no match both give the none id.
int32_t aiQuery_AnswerNearestWaypoint(const aiNearestWaypointRequest& request)
{
    aiWaypointMap* map = aiWaypointMap::GetCurrent();
    if (map == nullptr)
        return aiWaypoint_None;
    const maVector3D point(request.position[0], request.position[1], request.position[2]);
    const aiNearestWaypoint nearest = map->FindNearestWaypoint(point, request.filter, nullptr);
    return nearest.waypoint != nullptr ? nearest.waypoint->PlacementID : aiWaypoint_None;
}

aiWaypointAnswer aiQuery_AnswerWaypoint(int32_t waypointId)
{
    aiWaypointAnswer answer = NoWaypoint();
    const aiWaypointMap* map = aiWaypointMap::GetCurrent();
    // The lookup by placement id logs an unknown one; -1 simply means none.
    if (map == nullptr || waypointId == aiWaypoint_None)
        return answer;
    const aiWaypoint* waypoint = map->FindWaypoint(waypointId);
    if (waypoint == nullptr)
        return answer;
    answer.waypointId = waypoint->PlacementID;
    // Without a usable first link the successor keeps the none id set by NoWaypoint.
    if (const aiWaypoint* next = Successor(*waypoint))
        answer.successorId = next->PlacementID;
    answer.hintFlags = waypoint->HintFlags;
    answer.position[0] = waypoint->Position.x;
    answer.position[1] = waypoint->Position.y;
    answer.position[2] = waypoint->Position.z;
    answer.orientation[0] = waypoint->Orientation.w;
    answer.orientation[1] = waypoint->Orientation.x;
    answer.orientation[2] = waypoint->Orientation.y;
    answer.orientation[3] = waypoint->Orientation.z;
    return answer;
}

bool aiQuery_AnswerCall(uint32_t code, const void* payload, uint32_t size, const ivResultDatabase* registry,
                        ivResult handle)
{
    // Without a handle or registry there is nowhere to send an answer, so the work is skipped, but
    // the call still counts as handled.
    const bool answerable = handle != ivResult_None && registry != nullptr;
    switch (code)
    {
    case aiQueryProcedure_PickTargetFromList:
    case aiQueryProcedure_PickAttackerOfList:
        if (answerable)
        {
            // The -1 is sent even when the payload is too short to hold a request, so the asker's
            // handle still gets an answer.
            int32_t id = -1;
            aiListPickRequest request;
            if (payload != nullptr && size >= sizeof(request))
            {
                std::memcpy(&request, payload, sizeof(request));
                id = code == aiQueryProcedure_PickTargetFromList ? aiQuery_AnswerPickTargetFromList(request)
                                                                 : aiQuery_AnswerPickAttackerOfList(request);
            }
            ivResult_Send(registry, handle, &id, sizeof(id));
        }
        return true;
    case aiQueryProcedure_EntityState:
        if (answerable)
        {
            const aiEntityStateAnswer answer = aiQuery_AnswerEntityState(ReadId(payload, size));
            ivResult_Send(registry, handle, &answer, sizeof(answer));
        }
        return true;
    case aiQueryProcedure_NearestWaypoint:
        if (answerable)
        {
            int32_t id = aiWaypoint_None;
            aiNearestWaypointRequest request;
            if (payload != nullptr && size >= sizeof(request))
            {
                std::memcpy(&request, payload, sizeof(request));
                id = aiQuery_AnswerNearestWaypoint(request);
            }
            ivResult_Send(registry, handle, &id, sizeof(id));
        }
        return true;
    case aiQueryProcedure_Waypoint:
    case aiQueryProcedure_NextWaypoint:
        if (answerable)
        {
            aiWaypointAnswer answer = aiQuery_AnswerWaypoint(ReadId(payload, size));
            // Two lookups: the first finds the successor's id, the second describes that waypoint.
            // If 12 leads to 15, asking for 12 returns the answer for 15, with 15's own successor
            // in it. At the end of a path -1 goes into the second lookup and the none answer comes
            // out.
            if (code == aiQueryProcedure_NextWaypoint)
                answer = aiQuery_AnswerWaypoint(answer.successorId);
            ivResult_Send(registry, handle, &answer, sizeof(answer));
        }
        return true;
    case aiQueryProcedure_Targeting:
    {
        aiTargetingRequest request;
        // There is no handle to answer, so a short payload is dropped and the result of the
        // targeting call is ignored.
        if (payload != nullptr && size >= sizeof(request))
        {
            std::memcpy(&request, payload, sizeof(request));
            aiQuery_AnswerTargeting(request);
        }
        return true;
    }
    case aiQueryProcedure_BoxSearch:
    {
        aiBoxSearchRequest request;
        if (payload != nullptr && size >= sizeof(request))
        {
            std::memcpy(&request, payload, sizeof(request));
            aiQuery_AnswerBoxSearch(request);
        }
        return true;
    }
    default:
        return aiQuery_AnswerWaypointCall(code, payload, size, registry, handle);
    }
}

ivResult aiQuery_PickTargetFromList(int32_t entityId, int32_t listId)
{
    const aiListPickRequest request = {entityId, listId};
    return Post(aiQueryProcedure_PickTargetFromList, &request, sizeof(request));
}

ivResult aiQuery_PickAttackerOfList(int32_t entityId, int32_t listId)
{
    const aiListPickRequest request = {entityId, listId};
    return Post(aiQueryProcedure_PickAttackerOfList, &request, sizeof(request));
}

namespace
{
// The filter handed to FindNearestMember; it needs no context, so the second argument goes unused.
bool LivingMember(const aiEntity* member, void*)
{
    return member != nullptr && !member->IsDeadOrDying();
}
} // namespace

int32_t aiQuery_AnswerPickTargetFromList(const aiListPickRequest& request)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiRuntimeEntityList* list = manager != nullptr ? manager->GetEntityList(request.listId) : nullptr;
    const aiEntity* asker = manager != nullptr ? manager->GetEntity(request.entityId) : nullptr;
    // A missing manager leaves both pointers null, so this one test covers it too.
    if (list == nullptr || asker == nullptr)
        return -1;
    return list->FindNearestMember(asker->GetPosition(), asker, LivingMember);
}

int32_t aiQuery_AnswerPickAttackerOfList(const aiListPickRequest& /*request*/)
{
    return -1;
}
