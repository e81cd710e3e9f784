/*
 * Gives the travel goals (takeoff, formation, straight flight, waypoints, paths) constant
 * outcomes: the goal and path updates return 2 on the first call, without reading the goal or
 * queuing an action. Init, Start and End functions leave their arguments as they were, except that
 * the takeoff gate is marked done when it is set up.
 */
#include "AI/AI_TravelGoals.h"

void aiGoal_Takeoff_Init(aiGoal_Takeoff&, const aiFlightPhysics&, int32_t, bool, float, float, float)
{
}

int32_t aiGoal_Takeoff_Update(aiGoal_Takeoff&, aiGoalContext&)
{
    return 2;
}

void aiGoal_Takeoff_End(aiGoal_Takeoff&)
{
}

void aiTakeoffGate_Init(aiTakeoffGate& gate, const aiFlightPhysics&, const aiFlightPhysicsRow&)
{
    // Set during Init, so a reader of takeoffDone finds it set before the first
    // aiTakeoffGate_Update; the gate's other fields are not written.
    gate.takeoffDone = 1;
}

int32_t aiTakeoffGate_Update(aiTakeoffGate&, aiGoalContext&)
{
    // The gate answers 1, while the goal updates around it answer 2, so the two results must not
    // be mixed up.
    return 1;
}

void aiTakeoffGate_End(aiTakeoffGate&)
{
}

void aiGoal_FlyInFormation_Init(aiGoal_FlyInFormation&, int32_t, int32_t, int32_t, const maVector3D&)
{
}

int32_t aiGoal_FlyInFormation_Update(aiGoal_FlyInFormation&, aiGoalContext&)
{
    return 2;
}

void aiGoal_FlyInFormation_End(aiGoal_FlyInFormation&)
{
}

maVector3D aiGoal_FlyInFormation_LeavingOffset(const aiGoal_FlyInFormation&)
{
    // A zero offset adds nothing to a position it is applied to.
    return maVector3D(0.0f, 0.0f, 0.0f);
}

void aiGoal_BreakFormation_Init(aiGoal_BreakFormation&, bool)
{
}

int32_t aiGoal_BreakFormation_Update(aiGoal_BreakFormation&, aiGoalContext&)
{
    return 2;
}

void aiGoal_FlyStraight_Init(aiGoal_FlyStraight&, float)
{
}

int32_t aiGoal_FlyStraight_Update(aiGoal_FlyStraight&, aiGoalContext&)
{
    return 2;
}

void aiGoal_FollowWaypoints_Init(aiGoal_FollowWaypoints&, const aiFlightPhysics&, const aiFlightPhysicsRow&, int32_t,
                                 int32_t, float)
{
}

int32_t aiGoal_FollowWaypoints_Update(aiGoal_FollowWaypoints&, aiGoalContext&)
{
    return 2;
}

void aiGoal_FollowWaypoints_End(aiGoal_FollowWaypoints&)
{
}

void aiPathActionSetUp_Aircraft(aiAction&, const aiWaypointAnswer&, float, bool)
{
}

// The set-up callback is not called and the queue gets no action, so a null callback would make no
// difference here; the same holds for aiFollowPath_Update.
int32_t aiFollowWaypoints_UpdateVehicle(aiGoal_FollowWaypoints&, aiActionQueue&, aiPathActionSetUp)
{
    return 2;
}

void aiFollowPath_Init(aiFollowPath&, int32_t, float, const maVector3D&)
{
}

int32_t aiFollowPath_Update(aiFollowPath&, int32_t, const maVector3D&, aiActionQueue&, aiPathActionSetUp)
{
    return 2;
}

void aiFollowPath_End(aiFollowPath&)
{
}

// The Start functions from here on do not write the objective, not even its kind, unlike
// aiTravelObjective_Start.
void aiGoal_FlyInFormation_Start(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t, int32_t,
                                 int32_t, const maVector3D&, bool)
{
}

void aiGoal_BreakFormation_Start(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t, bool)
{
}

void aiGoal_FlyStraight_Start(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t, float)
{
}

void aiGoal_FollowWaypoints_Start(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t, int32_t,
                                  int32_t, float)
{
}

void aiGoal_Takeoff_Start(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t, int32_t, bool,
                          float, float, float)
{
}
