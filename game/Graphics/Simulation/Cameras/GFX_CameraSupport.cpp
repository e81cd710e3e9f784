/*
 * Collects small helpers for camera code: quaternion and angle functions that return their results
 * by value, and queries about entities, ground, scene rays, field of view and time steps. The
 * queries that use the entity, physics or time manager check that it exists and otherwise give
 * null, false or a fallback. The only state kept here is the replaceable ray test.
 */
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"

#include <cmath>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"

namespace
{
// While set, this function answers gfxCamera_RayTestScene in place of the physics scene; setting
// null brings the physics test back.
gfxCameraRayTestFunction s_gfxCameraRayTest = nullptr;
} // namespace

maVector3D gfxCamera_Rotate(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, q, v);
    return r;
}

// Axis 0, 1 or 2 selects x, y or z; any other number rotates a zero vector.
maVector3D gfxCamera_AxisOf(const maQuaternion& q, int32_t axis)
{
    return gfxCamera_Rotate(q, maVector3D(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f));
}

// The axis must have length 1, or the result is not a unit quaternion. The scalar part comes
// first: 90 degrees about y gives about (0.707, 0, 0.707, 0).
maQuaternion gfxCamera_AxisAngle(const maVector3D& unitAxis, float radians)
{
    const float s = std::sin(0.5f * radians);
    return maQuaternion(std::cos(0.5f * radians), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

maQuaternion gfxCamera_Product(const maQuaternion& a, const maQuaternion& b)
{
    maQuaternion r;
    maQuaternion_Multiply(&r, a, b);
    return r;
}

maQuaternion gfxCamera_Facing(const maVector3D& forward, const maVector3D& up, const maQuaternion& fallback)
{
    maQuaternion r;
    maQuaternion_FromForwardAndUp(&r, forward, up, fallback);
    return r;
}

maQuaternion gfxCamera_YawPitch(float yaw, float pitch)
{
    return gfxCamera_Product(gfxCamera_AxisAngle(maVector3D(0.0f, 1.0f, 0.0f), yaw),
                             gfxCamera_AxisAngle(maVector3D(1.0f, 0.0f, 0.0f), pitch));
}

// Yaw runs from +z towards +x, and pitch is positive downwards: (1, 0, 0) gives a yaw of pi/2 and
// no pitch, (0, -1, 0) a pitch of pi/2. A vertical direction has no heading, so its yaw is set to
// 0.
void gfxCamera_DirectionAngles(const maVector3D& direction, float* yaw, float* pitch)
{
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    *yaw = horizontal > 0.0f ? std::atan2(direction.x, direction.z) : 0.0f;
    *pitch = std::atan2(-direction.y, horizontal);
}

float gfxCamera_WrapAngle(float angle)
{
    // std::remainder takes off the nearest whole number of turns in one step, so 1.5 pi becomes
    // -0.5 pi however many turns were added.
    if (!(angle >= -gfxCamera_Pi && angle <= gfxCamera_Pi))
        angle = std::remainder(angle, 2.0f * gfxCamera_Pi);
    return angle;
}

const aiEntity* gfxCamera_FindEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // Ids are checked against the entity count, so a negative id can stand for no entity.
    if (entities == nullptr || id < 0 || id >= entities->GetEntityCount())
        return nullptr;
    return entities->GetEntity(id);
}

// A null entity or one without a collision model counts as a point with radius 0.
float gfxCamera_CollisionRadius(const aiEntity* entity)
{
    const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
    return model != nullptr ? model->GetScaledRadius() : 0.0f;
}

float gfxCamera_GroundHeightNear(const maVector3D& point, float margin, twTerrainQueryHint* hint)
{
    return gfxFollowPlaneCameraManipulator::GroundHeightNear(point, margin, hint);
}

void gfxCamera_SetRayTestFunction(gfxCameraRayTestFunction function)
{
    s_gfxCameraRayTest = function;
}

// In the physics path the distance is written only on a hit, so callers must not read it after
// false.
bool gfxCamera_RayTestScene(const maVector3D& start, const maVector3D& end, float* distance)
{
    if (s_gfxCameraRayTest != nullptr)
        return s_gfxCameraRayTest(start, end, distance);
    const twPhysicsSceneManager* physics = twPhysicsSceneManager::GetInstance();
    if (physics == nullptr)
        return false;
    // The ray starts with a fraction of 1, the whole segment. After a hit, a fraction of 0.25 on a
    // 40-unit segment gives a distance of 10.
    cnCollisionRay ray{start, end, 1.0f};
    if (!physics->RayTest(ray))
        return false;
    const maVector3D d(end.x - start.x, end.y - start.y, end.z - start.z);
    *distance = ray.fraction * maVector3D::Length(d);
    return true;
}

float gfxCamera_GetFollowFov()
{
    return gfxCamera_GetFollowPlaneManipulator()->GetBlendedFov();
}

// Unlike gfxCamera_GetFollowFov, this ignores blending and reads the standard set; without one, it
// uses the default Fov of 50.
float gfxCamera_GetFollowStandardFov()
{
    const gfxFollowPlaneCameraManipulatorDB* standard = gfxCamera_GetFollowPlaneManipulator()->GetStandardSet();
    return standard != nullptr ? standard->Fov : gfxFollowPlaneCameraManipulatorDB().Fov;
}

// The fallback is returned only when there is no time manager; otherwise the step depends on the
// point.
float gfxCamera_LocalTimeStepAt(const maVector3D& point, float fallback)
{
    return coTimeManager::GetInstance() != nullptr ? coTimeManager_GetLocalTimeStepAt(-1, point, 0) : fallback;
}
