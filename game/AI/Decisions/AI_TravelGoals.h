#pragma once
// The travelling goals of computer-controlled aircraft: Takeoff (also the take-off gate of every
// goal objective), FlyInFormation, BreakFormation, FlyStraight and FollowWaypoints; and the
// waypoint and path steps that ground vehicles, ships and trains run from their plan callbacks
// with an action set-up of their own. Records lie in objective and logic records: ids and
// result handles only.

#include <cstdint>

#include "AI/Decisions/AI_GoalContext.h"
#include "Maths/MA_Vector.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiAction;
struct aiActionQueue;
struct aiFlightPhysics;
struct aiFlightPhysicsRow;
struct aiGoalObjective;
struct aiWaypointPositionAnswer;

constexpr int32_t aiGoalId_FlyInFormation = 1;
constexpr int32_t aiGoalId_BreakFormation = 4;
constexpr int32_t aiGoalId_FollowWaypoints = 7;
constexpr int32_t aiGoalId_Takeoff = 8;
constexpr int32_t aiGoalId_FlyStraight = 12;

// Filter of the nearest-waypoint query for taxi waypoints.
constexpr int32_t aiTakeoff_TaxiWaypointFilter = 8;

struct aiGoal_Takeoff
{
    ivResult nearestQuery;     // nearest taxi waypoint
    ivResult pathQuery;        // the taxi path
    int32_t pathIndex;         // path points already queued
    uint8_t taxiQueued;
    uint8_t done;
    uint8_t taxiOnly;          // the path ends with a "TaxiEnd" point, not a "Takeoff" one
    uint8_t m_unused;
    float taxiSpeed;
    float climbOutSpeed;
    float takeoffRunSpeed;
    int32_t waypointId;        // -1: the nearest taxi waypoint
};
static_assert(sizeof(aiGoal_Takeoff) == 32);

// The take-off gate of the goal and attack objectives: set when the aircraft was airborne at
// set-up; otherwise Takeoff runs first.
struct aiTakeoffGate
{
    int32_t takeoffDone;
    aiGoal_Takeoff takeoff;
};
static_assert(sizeof(aiTakeoffGate) == 36);

struct aiGoal_FlyInFormation
{
    int32_t entityId;
    int32_t slotValue;         // 4: peel away when hurt
    int32_t leaderId;
    float offset[3];
    float movingOffset[3];
    float joinTimer;
    int32_t stage;             // 0 in formation, 1 leaving, 2 holding the new offset
};
static_assert(sizeof(aiGoal_FlyInFormation) == 44);

struct aiGoal_BreakFormation
{
    uint8_t side;
    uint8_t started;
    uint8_t m_unused[2];
};

struct aiGoal_FlyStraight
{
    float time;
    float speed;               // resolved on the first update
    uint8_t resolved;
    uint8_t m_unused[3];
};

struct aiGoal_FollowWaypoints
{
    int32_t entityId;
    int32_t currentWaypoint;   // -1 none
    int32_t nextWaypoint;
    ivResult waypointQuery;
    int32_t lastWaypoint;      // -1: to the end of the chain
    int32_t stage;             // 0 to 3
    float speed;
};
static_assert(sizeof(aiGoal_FollowWaypoints) == 28);

// The path step of travel objectives and of ground vehicles and ships.
struct aiFollowPath
{
    ivResult nearestQuery;
    ivResult pathQuery;
    ivResult targetQuery;      // the current point's waypoint
    int32_t pathIndex;         // -1 before the path; then 2 x the current point, + 1 once its action is queued
    float speed;
    int32_t startWaypoint;     // -1: the nearest waypoint
};
static_assert(sizeof(aiFollowPath) == 24);

// ---- Takeoff
// Waypoint -1 posts the nearest-taxi-waypoint query from the aircraft's position.
void aiGoal_Takeoff_Init(aiGoal_Takeoff& record, const aiFlightPhysics& physics, int32_t waypointId, bool taxiOnly,
                         float taxiSpeed, float climbOutSpeed, float takeoffRunSpeed);
int32_t aiGoal_Takeoff_Update(aiGoal_Takeoff& record, aiGoalContext& context);
// Releases the queries still held.
void aiGoal_Takeoff_End(aiGoal_Takeoff& record);
// Done at once when the aircraft is airborne; otherwise Takeoff from the nearest taxi waypoint
// at the type's default speeds.
void aiTakeoffGate_Init(aiTakeoffGate& gate, const aiFlightPhysics& physics, const aiFlightPhysicsRow& properties);
// 1 once the aircraft has taken off, else Takeoff's result.
int32_t aiTakeoffGate_Update(aiTakeoffGate& gate, aiGoalContext& context);
void aiTakeoffGate_End(aiTakeoffGate& gate);

// ---- FlyInFormation
void aiGoal_FlyInFormation_Init(aiGoal_FlyInFormation& record, int32_t entityId, int32_t leaderId, int32_t slotValue,
                                const maVector3D& offset);
int32_t aiGoal_FlyInFormation_Update(aiGoal_FlyInFormation& record, aiGoalContext& context);
void aiGoal_FlyInFormation_End(aiGoal_FlyInFormation& record);
// The pursuit offset while leaving: offset moved toward the moving offset along a smooth step
// over 30 s.
maVector3D aiGoal_FlyInFormation_LeavingOffset(const aiGoal_FlyInFormation& record);

// ---- BreakFormation, FlyStraight
void aiGoal_BreakFormation_Init(aiGoal_BreakFormation& record, bool side);
int32_t aiGoal_BreakFormation_Update(aiGoal_BreakFormation& record, aiGoalContext& context);
void aiGoal_FlyStraight_Init(aiGoal_FlyStraight& record, float speed);
int32_t aiGoal_FlyStraight_Update(aiGoal_FlyStraight& record, aiGoalContext& context);

// ---- FollowWaypoints (aircraft)
// First waypoint -1: the nearest one to the aircraft. Speed below 0: a quarter of the band.
void aiGoal_FollowWaypoints_Init(aiGoal_FollowWaypoints& record, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow& properties, int32_t firstWaypoint, int32_t lastWaypoint,
                                 float speed);
int32_t aiGoal_FollowWaypoints_Update(aiGoal_FollowWaypoints& record, aiGoalContext& context);
void aiGoal_FollowWaypoints_End(aiGoal_FollowWaypoints& record);

// ---- Vehicle steps: the caller's set-up fills the pushed action for one point.
typedef void (*aiPathActionSetUp)(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool first);
// The aircraft's set-up: a FollowPath action of kind "fly" to the point's waypoint.
void aiPathActionSetUp_Aircraft(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool first);
// Waypoint chain: one action per waypoint whenever the queue is empty; 1 after the last one.
int32_t aiFollowWaypoints_UpdateVehicle(aiGoal_FollowWaypoints& record, aiActionQueue& queue,
                                        aiPathActionSetUp setUp);
// Movement path from the start waypoint (or the nearest one to the position).
void aiFollowPath_Init(aiFollowPath& record, int32_t startWaypoint, float speed, const maVector3D& position);
int32_t aiFollowPath_Update(aiFollowPath& record, int32_t entityId, const maVector3D& position, aiActionQueue& queue,
                            aiPathActionSetUp setUp);
void aiFollowPath_End(aiFollowPath& record);

// ---- Starters of the goal objective (the common set-up, then the record)
// noEvasion clears the evasion permission.
void aiGoal_FlyInFormation_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow& properties, uint8_t orderByte, int32_t leaderId,
                                 int32_t slotValue, const maVector3D& offset, bool noEvasion);
void aiGoal_BreakFormation_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow& properties, uint8_t orderByte, bool side);
void aiGoal_FlyStraight_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                              const aiFlightPhysicsRow& properties, uint8_t orderByte, float speed);
void aiGoal_FollowWaypoints_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                  const aiFlightPhysicsRow& properties, uint8_t orderByte, int32_t firstWaypoint,
                                  int32_t lastWaypoint, float speed);
// The Takeoff goal runs on the take-off gate's record.
void aiGoal_Takeoff_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                          const aiFlightPhysicsRow& properties, uint8_t orderByte, int32_t waypointId, bool taxiOnly,
                          float taxiSpeed, float climbOutSpeed, float takeoffRunSpeed);
