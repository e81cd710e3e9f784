/*
 * Runs a journey in stages: the takeoff gate must pass first, then a start waypoint is settled,
 * and from then on each update is handed to one of two followers. The mode field records which
 * member of the union is live, so Update and End both branch on it. Start prepares the record,
 * Update is called repeatedly, and End gives back whatever is still held.
 */
#include "AI/Decisions/AI_TravelObjective.h"

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Mission/AI_Waypoint.h"

void aiTravelObjective_Start(aiTravelObjective& objective, const aiFlightPhysics& physics,
                             const aiFlightPhysicsRow& properties, int32_t startWaypoint, bool followPath, float speed)
{
    // Start overwrites the query handle and the mode without releasing anything, so a running
    // objective must go through End before it is started again.
    objective.m_update = aiObjectiveKind_Travel;
    objective.weight = 1.0f;
    objective.orderId = -1;
    objective.elapsed = 0.0f;
    aiTakeoffGate_Init(objective.takeoffGate, physics, properties);
    objective.startWaypoint = startWaypoint;
    objective.positionQuery = ivResult_None;
    objective.mode = aiTravelMode_None;
    objective.followPath = followPath ? 1 : 0;
    objective.m_unused[0] = objective.m_unused[1] = objective.m_unused[2] = 0;
    objective.speed = speed;
}

int32_t aiTravelObjective_Update(aiTravelObjective& objective, aiGoalContext& context)
{
    const int32_t takeoff = aiTakeoffGate_Update(objective.takeoffGate, context);
    // Only 1 lets the journey proceed; other gate results go straight to the caller.
    if (takeoff != 1)
        return takeoff;
    const aiFlightPhysics& physics = *context.physics;
    const maVector3D& position = physics.m_common.m_trajectory.m_position;
    switch (objective.mode)
    {
    case aiTravelMode_FollowWaypoints:
        return aiGoal_FollowWaypoints_Update(objective.waypoints, context);
    case aiTravelMode_FollowPath:
        return aiFollowPath_Update(objective.path, context.entityId, position, *context.queue,
                                   aiPathActionSetUp_Aircraft);
    default:
        break;
    }
    int32_t start = objective.startWaypoint;
    if (start == aiWaypoint_None)
    {
        if (objective.positionQuery == ivResult_None)
        {
            // The nearest-waypoint query answers later: this update stores the handle and returns
            // 0, and following updates poll it until data appears.
            objective.positionQuery = aiQueryInvoke::FindNearestWaypoint(position, 0);
            return 0;
        }
        const uint8_t* data = ivResult_GetData(objective.positionQuery);
        if (data == nullptr)
            return 0;
        // Copy the index out before the release, since the data belongs to the result.
        start = *reinterpret_cast<const int32_t*>(data);
        ivResult_Release(&objective.positionQuery);
        if (start == aiWaypoint_None)
            return 2;
    }
    aiActionQueue_Clear(*context.queue);
    if (objective.followPath != 0)
    {
        // The path follower receives a resolved speed, while the waypoint follower below is given
        // the requested speed as it stands.
        aiFollowPath_Init(objective.path, start, aiGoal_ResolveSpeed(*context.properties, objective.speed, 0.25f), position);
        objective.mode = aiTravelMode_FollowPath;
    }
    else
    {
        aiGoal_FollowWaypoints_Init(objective.waypoints, physics, *context.properties, start, aiWaypoint_None, objective.speed);
        objective.mode = aiTravelMode_FollowWaypoints;
    }
    return 0;
}


void aiTravelObjective_End(aiTravelObjective& objective)
{
    if (objective.positionQuery != ivResult_None)
        ivResult_Release(&objective.positionQuery);
    if (objective.mode == aiTravelMode_FollowWaypoints)
        aiGoal_FollowWaypoints_End(objective.waypoints);
    else if (objective.mode == aiTravelMode_FollowPath)
        aiFollowPath_End(objective.path);
    // With the mode back at none, a second End skips both followers.
    objective.mode = aiTravelMode_None;
    aiTakeoffGate_End(objective.takeoffGate);
}
