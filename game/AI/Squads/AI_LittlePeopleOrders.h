#pragma once
// Infantry orders and group movement: the group's logic step (messages and order states), its
// physics step (the reference frame along a two-segment curve) and the two infantry action
// types of the action queue, walking to a waypoint (17) and riding a movement-path segment (19).

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "AI/Decisions/AI_DrivingActions.h"
#include "AI/Squads/AI_LittlePerson.h"

struct aiKnowledgeComplex;
struct aiPhysics;
struct aiActionQueue;

// Entity message types the logic step obeys.
constexpr int32_t aiLittlePeopleMessage_Scatter = 24;
constexpr int32_t aiLittlePeopleMessage_FollowWaypoints = 26;
constexpr int32_t aiLittlePeopleMessage_FollowPath = 27;

// Move modes of the physics record.
constexpr int32_t aiLittlePeopleMoveMode_None = 0;
constexpr int32_t aiLittlePeopleMoveMode_Curve = 2;

// Parameters of LittlePeopleMoveToPosition (type 17).
struct aiAction_LittlePeopleMoveToPosition
{
    float arrivalRadiusSq;
    maVector3D target;
    float speed; // metres per second
};
static_assert(sizeof(aiAction_LittlePeopleMoveToPosition) == 20);

// Parameters of LittlePeopleMoveAlongPath (type 19): the vehicle path ride's record.
using aiAction_LittlePeopleMoveAlongPath = aiAction_DriveAlongPath;

// The per-entity callbacks (logic group 4, physics group 3).
void aiLittlePeopleGroup_LogicStep(aiLogicLittlePeopleGroup* logic, aiKnowledgeComplex* knowledge,
                                   aiLittlePeopleGroupPhysics* physics);
void aiLittlePeopleGroup_PhysicsStep(aiLittlePeopleGroupPhysics* physics, aiLogicLittlePeopleGroup* logic);
// Moves the reference frame along the curve towards the front MoveToPosition's target.
void aiLittlePeopleGroup_MoveOnCurve(aiLittlePeopleGroupPhysics& physics, aiLogicLittlePeopleGroup& logic,
                                     float timeStep);

// Set-ups handed to the ground waypoint and path followers.
void aiAction_LittlePeopleMoveToPosition_Init(aiAction* action, const maVector3D& position,
                                              aiLittlePeopleGroupPhysics* physics);
void aiAction_LittlePeopleMoveAlongPath_Init(aiAction* action, int32_t segmentId, aiLittlePeopleGroupPhysics* physics);
// 1 inside the arrival radius, else 0.
int32_t aiAction_LittlePeopleMoveToPosition_Update(aiAction& action, const aiPhysics& physics);
// 0 running, 1 at the end of the segment; places the group (its physics head) on the segment.
// An answer not yet delivered waits; an unknown segment ends the ride.
int32_t aiAction_LittlePeopleMoveAlongPath_Update(aiAction& action, aiPhysics& physics, float timeStep);

// Cubic Bezier helpers of the group curve and the path ride.
struct aiLittlePeopleCurveFollower
{
    float t;
    int32_t segment;
};
// Steps the parameter by distance over the tangent length, carrying into the next segment and
// clamped at the curve's ends; a zero tangent steps by the chord of the segment.
void aiLittlePeopleCurve_Advance(const maVector3D (*segments)[4], int32_t segmentCount,
                                 aiLittlePeopleCurveFollower& follower, float distance);
// Moves the follower so the straight-line distance from its old point is |distance| (backwards
// for a negative distance), within a small tolerance.
void aiLittlePeopleCurve_MoveByDistance(const maVector3D (*segments)[4], int32_t segmentCount,
                                        aiLittlePeopleCurveFollower& follower, float distance);
// Heading (rotation about +Y) of a tangent: atan2(x, z).
float aiLittlePeopleCurve_Heading(const maVector3D& tangent);

// The group's action queue inside its logic record.
aiActionQueue& aiLittlePeopleGroup_GetQueue(aiLogicLittlePeopleGroup& logic);

// The ground waypoint and path followers kept in the logic record: start from a waypoint with
// the message's speed argument; a step runs the follower with the infantry set-ups and returns
// 1 when the chain or the path has ended.
void aiLittlePeopleFollowers_StartWaypoints(aiLogicLittlePeopleGroup& logic, const aiLittlePeopleGroupPhysics& physics,
                                            int32_t startWaypoint, float speed);
void aiLittlePeopleFollowers_StartPath(aiLogicLittlePeopleGroup& logic, const aiLittlePeopleGroupPhysics& physics,
                                       int32_t startWaypoint, float speed);
int32_t aiLittlePeopleFollowers_StepWaypoints(aiLogicLittlePeopleGroup& logic, aiLittlePeopleGroupPhysics& physics);
int32_t aiLittlePeopleFollowers_StepPath(aiLogicLittlePeopleGroup& logic, aiLittlePeopleGroupPhysics& physics);

// Registers the logic, physics and per-person callbacks with the callback table.
void aiLittlePeopleOrders_RegisterCallbacks();
