#pragma once
// Small helpers the slot cameras share: quaternion axes and turns, entity look-ups by id, the
// world queries (ground height, scene ray) with replaceable answers for tests, the follow
// camera's field of view and the local time step.

#include <cstdint>

#include "Maths/MA_Quaternion.h"

class aiEntity;
struct twTerrainQueryHint;

constexpr float gfxCamera_DegreesToRadians = 0.017453292f;
constexpr float gfxCamera_Pi = 3.14159265f;

maVector3D gfxCamera_Rotate(const maQuaternion& q, const maVector3D& v);
// Axis 0 (X), 1 (Y) or 2 (Z) of the rotation.
maVector3D gfxCamera_AxisOf(const maQuaternion& q, int32_t axis);
maQuaternion gfxCamera_AxisAngle(const maVector3D& unitAxis, float radians);
maQuaternion gfxCamera_Product(const maQuaternion& a, const maQuaternion& b);
// The rotation whose Z axis is the forward and whose Y axis leans towards the up; the fallback
// when they are parallel.
maQuaternion gfxCamera_Facing(const maVector3D& forward, const maVector3D& up, const maQuaternion& fallback);
// Yaw about (0, 1, 0) times pitch about (1, 0, 0): the Z axis is (sin y cos p, -sin p, cos y cos p).
maQuaternion gfxCamera_YawPitch(float yaw, float pitch);
// The yaw and pitch of a direction in the form above.
void gfxCamera_DirectionAngles(const maVector3D& direction, float* yaw, float* pitch);
// The angle wrapped into [-pi, pi].
float gfxCamera_WrapAngle(float angle);

// The entity with the id, or null for an id outside the table.
const aiEntity* gfxCamera_FindEntity(int32_t id);
// The entity's collision radius; 0 without a collision model.
float gfxCamera_CollisionRadius(const aiEntity* entity);

// The ground height near the point with the margin (the follow camera's query).
float gfxCamera_GroundHeightNear(const maVector3D& point, float margin, twTerrainQueryHint* hint);
// The distance from the start to the first scene hit on the way to the end; false without a hit.
bool gfxCamera_RayTestScene(const maVector3D& start, const maVector3D& end, float* distance);
typedef bool (*gfxCameraRayTestFunction)(const maVector3D& start, const maVector3D& end, float* distance);
// Replaces the scene query (null: the physics scene's).
void gfxCamera_SetRayTestFunction(gfxCameraRayTestFunction function);

// The Fov (degrees) of the follow camera's current blended attribute sets, and of its standard set.
float gfxCamera_GetFollowFov();
float gfxCamera_GetFollowStandardFov();

// The time manager's local time step at the point (the frame time passed when there is no time
// manager).
float gfxCamera_LocalTimeStepAt(const maVector3D& point, float fallback);
