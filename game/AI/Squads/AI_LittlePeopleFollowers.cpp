// The infantry's use of the ground waypoint and path followers (kept apart from the logic
// record's objective types, which the followers' header does not mix with).
#include "AI/Decisions/AI_Action.h"
#include "AI/Squads/AI_LittlePeopleOrders.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Decisions/AI_TravelGoals.h"

namespace
{
// The group whose follower step is running: the set-ups reach its frame through it.
thread_local aiLittlePeopleGroupPhysics* t_group = nullptr;

void MoveToPointSetUp(aiAction& action, const aiWaypointPositionAnswer& point, float, bool)
{
    aiAction_LittlePeopleMoveToPosition_Init(&action, maVector3D(point.position[0], point.position[1], point.position[2]),
                                             t_group);
}

aiGoal_FollowWaypoints& WaypointFollower(aiLogicLittlePeopleGroup& logic)
{
    static_assert(sizeof(aiGoal_FollowWaypoints) <= aiLittlePeople_FollowerBytes);
    return *reinterpret_cast<aiGoal_FollowWaypoints*>(logic.m_waypointFollower);
}

aiFollowPath& PathFollower(aiLogicLittlePeopleGroup& logic)
{
    static_assert(sizeof(aiFollowPath) <= aiLittlePeople_FollowerBytes);
    return *reinterpret_cast<aiFollowPath*>(logic.m_pathFollower);
}

// Runs a follower step with the group current for the set-up.
template <class Step>
int32_t WithGroup(aiLittlePeopleGroupPhysics& physics, Step step)
{
    t_group = &physics;
    const int32_t result = step();
    t_group = nullptr;
    return result;
}
} // namespace

void aiLittlePeopleFollowers_StartWaypoints(aiLogicLittlePeopleGroup& logic, const aiLittlePeopleGroupPhysics& physics,
                                            int32_t startWaypoint, float speed)
{
    aiGoal_FollowWaypoints& follower = WaypointFollower(logic);
    follower = aiGoal_FollowWaypoints{};
    follower.entityId = int32_t(physics.m_common.m_entityId);
    follower.currentWaypoint = startWaypoint;
    follower.nextWaypoint = -1;
    follower.waypointQuery = ivResult_None;
    follower.lastWaypoint = -1; // to the end of the chain
    follower.stage = 0;
    follower.speed = speed;
}

void aiLittlePeopleFollowers_StartPath(aiLogicLittlePeopleGroup& logic, const aiLittlePeopleGroupPhysics& physics,
                                       int32_t startWaypoint, float speed)
{
    aiFollowPath_Init(PathFollower(logic), startWaypoint, speed, physics.m_common.m_trajectory.m_position);
}

int32_t aiLittlePeopleFollowers_StepWaypoints(aiLogicLittlePeopleGroup& logic, aiLittlePeopleGroupPhysics& physics)
{
    return WithGroup(physics, [&] {
        return aiFollowWaypoints_UpdateVehicle(WaypointFollower(logic), aiLittlePeopleGroup_GetQueue(logic),
                                               &MoveToPointSetUp);
    });
}

int32_t aiLittlePeopleFollowers_StepPath(aiLogicLittlePeopleGroup& logic, aiLittlePeopleGroupPhysics& physics)
{
    // The path step hands over path points: the group walks from point to point.
    return WithGroup(physics, [&] {
        return aiFollowPath_Update(PathFollower(logic), int32_t(physics.m_common.m_entityId),
                                   physics.m_common.m_trajectory.m_position, aiLittlePeopleGroup_GetQueue(logic),
                                   &MoveToPointSetUp);
    });
}
