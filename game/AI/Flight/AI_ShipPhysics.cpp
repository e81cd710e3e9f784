/*
 * Moves a ship's physics record by one time step, either under its controls or while it is dying.
 * The dying state in the record selects the motion: alive ships follow throttle and steering,
 * while sinking and coasting ones ignore the controls until they reach the done state. The update
 * functions fetch the properties, the local time step and the dying context, then pass them to
 * step functions that work on the record alone. The context comes through a replaceable function,
 * so the dying step needs no entity lookup of its own.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "Collision/CN_CollisionModel.h"
#include "Maths/MA_Scalar.h"

namespace
{
constexpr float kSinkSpeed = 8.0f;          // metres per second a sinking ship settles at
constexpr float kSinkSpeedChange = 2.0f;    // per second
constexpr float kSinkTurnRate = 0.2f;       // blend of the sink direction towards down, per second
constexpr float kBowDownRate = 0.075f;      // slerp towards bow-down, per second
constexpr float kBowDownAngle = maPi / 3.0f;
constexpr float kCoastDrag = 0.8f;          // share of the speed lost per second

// The ship's collision radius and swarm instance, looked up on the main thread (where the
// callback runs).
aiShipDyingContext ContextFromEntity(uint32_t entityId)
{
    aiShipDyingContext context;
    // An entity that is gone or is no ship counts as finished, so that a coasting record ends
    // instead of waiting for an instance.
    context.instanceFinished = true;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const auto* ship = dynamic_cast<const aiShipEntity*>(manager != nullptr ? manager->GetEntity(int32_t(entityId))
                                                                             : nullptr);
    if (ship == nullptr)
        return context;
    if (const cnCollisionModel* model = ship->GetCollisionModel())
        context.collisionRadius = model->GetScaledRadius();
    // For an existing ship, the missing instance is the sign that its coasting may end.
    context.instanceFinished = ship->GetShipInstance() == nullptr;
    return context;
}

aiShipDyingContextFunction s_dyingContext = ContextFromEntity;

maQuaternion AxisRotation(float angle, const maVector3D& axis)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{angle, axis});
    return q;
}

maVector3D ShipNose(const maQuaternion& q)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, q);
    return nose;
}
} // namespace

void aiShipPhysics_Reset(aiShipPhysics& record, const aiEntity& entity)
{
    // Clears the whole record, so the common part must be reset after it. Without properties the
    // top speed stays 0, and the clamp in aiShipPhysics_Step then holds the ship still.
    std::memset(&record, 0, sizeof(record));
    aiPhysics_Reset(record.m_common, entity, nullptr);
    record.m_dyingState = aiShipDyingState_Alive;
    if (const aiShipPhysicsProperties* properties = aiShipPhysics_GetProperties(record.m_common))
        record.m_maxSpeed = properties->MaxSpeed;
}

void aiShipPhysics_Step(aiShipPhysics& record, const aiVehicleControls& controls,
                        const aiShipPhysicsProperties* properties, float dt)
{
    if (properties == nullptr || (record.m_common.m_physicsFlags & aiPhysicsFlag_Frozen) != 0 ||
        record.m_dyingState != aiShipDyingState_Alive)
        return;
    aiPhysicsState& state = record.m_common.m_trajectory;
    const float throttle = controls.throttle;
    // The sign of the throttle picks the rate and the direction of change: speed 10, throttle
    // -0.5, deceleration 4 and dt 0.1 give 9.8. A throttle of 0 keeps the speed.
    const float rate = throttle <= 0.0f ? properties->MaxDeceleration : properties->MaxAcceleration;
    // Ships never go backwards.
    const float speed = maClamp(state.m_speed + rate * dt * throttle, 0.0f, record.m_maxSpeed);
    // The turn rate is in degrees per second: full steering at rate 10 for 0.5 seconds turns 5
    // degrees. Turning comes before moving, so the step already follows the new heading.
    aiSurfacePhysics_TurnAboutUp(state.m_orientation, controls.steering * dt * properties->MaxTurnRate * (maPi / 180.0f));
    aiSurfacePhysics_MoveAlongNose(state, speed, dt);
}

void aiShipPhysics_StepDying(aiShipPhysics& record, const aiShipDyingContext& context, float dt)
{
    aiPhysicsState& state = record.m_common.m_trajectory;
    if (record.m_dyingState == aiShipDyingState_Sinking)
    {
        // The blend is not normalised again, so the direction can be shorter than 1 and the step
        // shorter than speed times dt. The limit of 1 keeps a long time step from overshooting
        // straight down.
        maVector3D::Lerp(&record.m_sinkDirection, std::min(kSinkTurnRate * dt, 1.0f), maVector3D(record.m_sinkDirection),
                         maVector3D(0.0f, -1.0f, 0.0f));
        maVector3D step;
        maVector3D::Scale(&step, state.m_speed * dt, record.m_sinkDirection);
        maVector3D::Add(&state.m_position, maVector3D(state.m_position), step);
        // Adds up the length of the path, not the drop in height, so the forward part of the
        // motion counts too.
        record.m_sunkDepth += maVector3D::Length(step);
        const float change = kSinkSpeedChange * dt;
        // Approaches the settling speed from either side without passing it: a ship doing 12 needs
        // two seconds to come down to 8.
        state.m_speed += maClamp(kSinkSpeed - state.m_speed, -change, change);
        // Bow down 60 degrees on the ship's own heading.
        const maVector3D nose = ShipNose(state.m_orientation);
        // The heading is taken from the nose afresh, so the target pose pitches the ship without
        // turning it to another course.
        maQuaternion bowDown;
        maQuaternion_Multiply(&bowDown, AxisRotation(std::atan2(nose.x, nose.z), maVector3D(0.0f, 1.0f, 0.0f)),
                              AxisRotation(kBowDownAngle, maVector3D(1.0f, 0.0f, 0.0f)));
        maQuaternion_Slerp(&state.m_orientation, std::min(kBowDownRate * dt, 1.0f), maQuaternion(state.m_orientation),
                           bowDown);
        // With a collision radius of 40 the ship is done once its path is longer than 80.
        if (record.m_sunkDepth > 2.0f * context.collisionRadius)
            record.m_dyingState = aiShipDyingState_Done;
    }
    else if (record.m_dyingState == aiShipDyingState_Coasting)
    {
        // The loss is a share of the present speed, so the ship slows ever more gently: 10 becomes
        // 9.2 after a step of 0.1 seconds.
        if (state.m_speed > 0.0f)
            aiSurfacePhysics_MoveAlongNose(state, state.m_speed - kCoastDrag * state.m_speed * dt, dt);
        if (context.instanceFinished)
            record.m_dyingState = aiShipDyingState_Done;
    }
}

void aiShipPhysics_SetDyingContextFunction(aiShipDyingContextFunction function)
{
    s_dyingContext = function;
}

void aiShipPhysics_Update(aiShipPhysics* record, const aiVehicleControls* controls)
{
    const aiPhysics& head = record->m_common;
    aiShipPhysics_Step(*record, *controls, aiShipPhysics_GetProperties(head), aiSurfacePhysics_LocalTimeStep(head));
}

void aiShipPhysics_UpdateDying(aiShipPhysics* record)
{
    const aiPhysics& head = record->m_common;
    // A null function falls back to the entity lookup, so passing null to the setter restores the
    // default.
    const aiShipDyingContext context = (s_dyingContext != nullptr ? s_dyingContext : ContextFromEntity)(head.m_entityId);
    aiShipPhysics_StepDying(*record, context, aiSurfacePhysics_LocalTimeStep(head));
}
