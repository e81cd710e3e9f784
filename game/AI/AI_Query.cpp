#include "AI/AI_Query.h"

#include <cstring>

#include "AI/AI_ComponentAccess.h"
#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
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
        ivResult_Release(&handle);
        return ivResult_None;
    }
    return handle;
}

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
    answer.orientation[0] = 1.0f;
    return answer;
}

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

bool aiQuery_AnswerTargeting(const aiTargetingRequest&)
{
    return false;
}

bool aiQuery_AnswerBoxSearch(const aiBoxSearchRequest&)
{
    return false;
}

aiEntityStateAnswer aiQuery_AnswerEntityState(int32_t entityId)
{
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
    const bool answerable = handle != ivResult_None && registry != nullptr;
    switch (code)
    {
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
            if (code == aiQueryProcedure_NextWaypoint)
                answer = aiQuery_AnswerWaypoint(answer.successorId);
            ivResult_Send(registry, handle, &answer, sizeof(answer));
        }
        return true;
    default:
        return aiQuery_AnswerWaypointCall(code, payload, size, registry, handle);
    }
}
