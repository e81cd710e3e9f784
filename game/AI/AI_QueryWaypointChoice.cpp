/*
 * Answers waypoint and movement-path choices with fixed "none" values, whatever the arguments: -1
 * for ids, a null path, and the origin together with id -1 for positions. Callers have to test the
 * id, since the origin is also a real position.
 */
#include "AI/AI_QueryManager.h"

#include "AI/AI_MovementPath.h"
#include "AI/AI_Waypoint.h"
#include "Tracing/CR_Log.h"

int32_t aiQueryManager::FindNearestWaypoint(const maVector3D&, uint32_t)
{
    return -1;
}

int32_t aiQueryManager::ChooseWaypoint(aiEntityId, int32_t, uint32_t, int32_t)
{
    return -1;
}

aiWaypointPositionAnswer aiQueryManager::ChooseNextWaypoint(aiEntityId, int32_t, uint32_t)
{
    return {{0.0f, 0.0f, 0.0f}, -1};
}

aiWaypointPositionAnswer aiQueryManager::ChooseWaypointNearPoint(const maVector3D&, uint32_t)
{
    return {{0.0f, 0.0f, 0.0f}, -1};
}

aiWaypointPositionAnswer aiQueryManager::GetWaypointPosition(int32_t)
{
    return {{0.0f, 0.0f, 0.0f}, -1};
}

int32_t aiQueryManager::FindMovementPath(int32_t, int32_t)
{
    return -1;
}

const aiMovementPath* aiQueryManager::GetMovementPath(int32_t)
{
    return nullptr;
}

aiPathSequence aiQueryManager::CompletePathSequence(int32_t, uint32_t)
{
    // A count of 0 marks the chain as empty. The zeroed entries behind it must not be read as
    // paths, because 0 can be a path index too.
    aiPathSequence sequence = {};
    return sequence;
}
