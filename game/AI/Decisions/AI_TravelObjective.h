#pragma once
// The travel objective (m_update 2): take off when parked, then follow waypoints or a movement
// path from a start waypoint (or the nearest one).

#include <cstdint>

#include "AI/Decisions/AI_GoalContext.h"
#include "AI/Decisions/AI_TravelGoals.h"

constexpr int32_t aiObjectiveKind_Travel = 2;

enum aiTravelMode : int32_t
{
    aiTravelMode_None = 0,
    aiTravelMode_FollowWaypoints = 1,
    aiTravelMode_FollowPath = 2,
};

struct aiTravelObjective
{
    // The objective head.
    int32_t m_update;          // 2
    float weight;
    int32_t orderId;           // -1: started by a priority or by default
    float elapsed;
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

void aiTravelObjective_Start(aiTravelObjective& objective, const aiFlightPhysics& physics,
                             const aiFlightPhysicsRow& properties, int32_t startWaypoint, bool followPath, float speed);
int32_t aiTravelObjective_Update(aiTravelObjective& objective, aiGoalContext& context);
// Releases the mode's queries and the gate's.
void aiTravelObjective_End(aiTravelObjective& objective);
