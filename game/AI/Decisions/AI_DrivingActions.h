#pragma once
// The driving actions of ground vehicles and ships: DriveToPosition (action type 16) steers to a
// point and stops there; DriveAlongPath (type 18) carries the vehicle along one curve segment
// of a movement path, placing it on the curve directly.

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_PIDController.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

struct aiAction_DriveToPosition
{
    float arrivalRadiusSq;     // squared horizontal distance below which the point is reached
    float point[3];            // world
    float speed;
    uint8_t slowDown;          // 1: never faster (m/s) than the remaining distance (m)
    uint8_t m_unused0[3];
    aiPIDController headingController;
    aiPIDController spareController;
    uint8_t isShip;            // 1: ship turning limits
    uint8_t m_unused1[3];
};
static_assert(sizeof(aiAction_DriveToPosition) == 244);
static_assert(sizeof(aiAction_DriveToPosition) <= aiAction_ParameterBytes);

// The record of a path ride, one curve segment per action (the infantry path ride keeps the
// same layout).
struct aiAction_DriveAlongPath
{
    float speed;               // metres per second along the curve
    int32_t segmentId;         // curve segment (aiPathSegment_Make)
    ivResult segmentResult;    // handle of the segment query; 0 not asked yet
    float t;                   // curve parameter 0..1
};
static_assert(sizeof(aiAction_DriveAlongPath) == 16);

// The set-ups the surface followers are handed by the vehicle logic: one drive per waypoint,
// one ride per curve segment.
typedef void (*aiDriveToPositionSetUp)(aiAction& action, const maVector3D& point, float speed);
typedef void (*aiDriveAlongPathSetUp)(aiAction& action, int32_t segmentId, float speed);

// m_update 16, arrival radius squared 1, slowDown 0, both controllers with gains 5, 1, 0.5.
void aiAction_DriveToPosition_Init(aiAction& action, const maVector3D& point, float speed);
// The same with ship turning limits.
void aiAction_DriveToPosition_InitShip(aiAction& action, const maVector3D& point, float speed);
void aiAction_DriveToPosition_SetSlowDown(aiAction& action, bool slowDown);
// 0 running, 1 arrived (braking, steering 0). Reads the context's surfacePhysics and writes its
// vehicleControls; the turning diameter comes from the vehicle's or ship's physics properties.
int32_t aiAction_DriveToPosition_Update(aiAction& action, const aiActionContext& context);
// The turning diameter of the arrival test: 2 x MinTurningCircleRadius of a vehicle, 2 x
// MaxSpeed / MaxTurnRate (radians) of a ship; 0 without properties or turn rate.
float aiAction_DriveToPosition_TurningDiameter(const aiAction& action, const aiPhysics& physics);
// The update with the turning diameter given.
int32_t aiAction_DriveToPosition_Step(aiAction& action, const aiPhysics& physics, aiVehicleControls& controls,
                                      float turningDiameter, float dt);
// The arrival test: within the arrival radius, or inside the turning circle where the point
// cannot be reached.
bool aiAction_DriveToPosition_Arrived(const aiAction_DriveToPosition& drive, const aiPhysicsState& state,
                                      float turningDiameter);

// m_update 18, clean-up 18, segment handle 0, t 0.
void aiAction_DriveAlongPath_Init(aiAction& action, int32_t segmentId, float speed);
// 0 running, 1 at the end of the segment. Writes the pose of the context's surfacePhysics, not
// the controls.
int32_t aiAction_DriveAlongPath_Update(aiAction& action, const aiActionContext& context);
// Clean-up 18: releases the segment handle.
void aiAction_DriveAlongPath_Release(aiAction& action);

// One step along a cubic Bezier curve (control points p[0..3]) at a speed: the point and the
// heading (rotation about the world vertical by the derivative's direction) at t, and the
// parameter advanced by speed x dt / |derivative|. Where the derivative vanishes (a control
// point on an end) the step goes by the chord instead, so the ride never stalls.
struct aiCurveStep
{
    maVector3D position;
    maQuaternion orientation;  // valid when hasHeading
    float nextT;
    bool hasHeading;           // false on a segment of no length
};
aiCurveStep aiCurve_Step(const float* controlPoints, float t, float speed, float dt);

// A curve segment names a movement path of the mission by its index and the way it is ridden:
// index x 2, plus 1 when it is ridden from its end waypoint to its start.
constexpr int32_t aiPathSegment_None = -1;
inline int32_t aiPathSegment_Make(int32_t pathIndex, bool reversed)
{
    return pathIndex < 0 || pathIndex > 0x3FFFFFFF ? aiPathSegment_None : pathIndex * 2 + (reversed ? 1 : 0);
}
// Asks the query manager for the segment's movement path (none asked for segment -1).
ivResult aiPathSegment_Ask(int32_t segmentId);
// The answered path's control points in ride order (start, control 1, control 2, end): false
// while the answer has not arrived; *known false when no such path exists.
bool aiPathSegment_Read(ivResult handle, int32_t segmentId, float controlPoints[12], bool* known);
