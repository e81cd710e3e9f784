#pragma once
// The travel objective (m_update 2): take off when parked, then follow the waypoint chain or a
// movement path from a start waypoint (or the nearest one).

#include <cstdint>

#include "AI/AI_GoalContext.h"
#include "AI/AI_GoalObjective.h"
#include "AI/AI_TravelGoals.h"

enum aiTravelMode : int32_t
{
    aiTravelMode_None = 0,
    aiTravelMode_FollowWaypoints = 1,
    aiTravelMode_FollowPath = 2,
};

struct aiTravelObjective
{
    aiObjectiveHead head;      // m_update 2
    aiTakeoffGate takeoffGate;
    int32_t startWaypoint;     // -1: the nearest waypoint
    ivResult positionQuery;    // nearest waypoint in flight
    int32_t mode;              // aiTravelMode
    uint8_t followPath;        // follow a movement path instead of the waypoint chain
    uint8_t m_unused[3];
    float speed;
    union
    {
        aiGoal_FollowWaypoints waypoints;
        aiFollowPath path;
    };
};
static_assert(sizeof(aiTravelObjective) == 100);

// Kind 2, weight 1, order -1 (the caller's), the gate set up; the mode is chosen on the first
// update after take-off.
void aiTravelObjective_Start(aiTravelObjective& objective, const aiFlightPhysics& physics, int32_t startWaypoint,
                             bool followPath, float speed);
int32_t aiTravelObjective_Update(aiTravelObjective& objective, aiGoalContext& context);
int32_t aiTravelObjective_Update(aiTravelObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                                 aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                 float timeStep);
// Releases the mode's queries and the gate's.
void aiTravelObjective_End(aiTravelObjective& objective);
