/*
 * Measures an aircraft's attitude, speed and height at the moment of the call and compares them
 * with the limits of its plane type. aiTorpedoConditions_CheckSuccessfulLaunch looks the entity
 * up, reads its limits through LimitsOf and gathers each violation as a bit. aiTorpedo_GetLimits
 * hands out the same limits without judging anything, and answers an unknown id with zeros and no
 * log entry.
 */
#include "AI/Combat/AI_TorpedoConditions.h"

#include <cmath>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponLaunch.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

const aiEntity* TorpedoConditionsEntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

aiTorpedoLimits LimitsOf(const aiEntity& entity)
{
    // The limits start at 0 and stay so without plane properties; the launch check then marks
    // every speed above 0 as too fast.
    aiTorpedoLimits limits;
    if (const gfxSwarmActorPlaneProperties* properties = wsWeapon_PlanePropertiesOf(&entity))
    {
        limits.heightMin = properties->TorpedoHeightMin;
        limits.heightMax = properties->TorpedoHeightMax;
        limits.speedMin = properties->TorpedoSpeedMin;
        limits.speedMax = properties->TorpedoSpeedMax;
        // The properties hold degrees: 10 becomes about 0.1745.
        limits.angleMin = properties->TorpedoAngleMin * kDegreesToRadians;
        limits.angleMax = properties->TorpedoAngleMax * kDegreesToRadians;
    }
    return limits;
}

bool Outside(float value, float low, float high)
{
    // Both ends are allowed, so a value equal to a limit passes.
    return value < low || value > high;
}
} // namespace

aiTorpedoLimits aiTorpedo_GetLimits(int32_t entityId)
{
    const aiEntity* entity = TorpedoConditionsEntityOf(entityId);
    return entity != nullptr ? LimitsOf(*entity) : aiTorpedoLimits();
}

uint8_t aiTorpedoConditions_CheckSuccessfulLaunch(int32_t entityId)
{
    const aiEntity* entity = TorpedoConditionsEntityOf(entityId);
    if (entity == nullptr)
    {
        crLog_Error("aiTorpedoConditions_CheckSuccessfulLaunch() called on invalid entityId??");
        // Returned alone, since nothing can be measured without an entity.
        return aiTorpedoFail_NoEntity;
    }
    const aiTorpedoLimits limits = LimitsOf(*entity);
    const maQuaternion orientation = entity->GetOrientation();
    maVector3D forward;
    maVector3D right;
    maQuaternion_GetZAxis(&forward, orientation);
    maQuaternion_GetXAxis(&right, orientation);
    // Axis components are compared with the radian limits as they are.
    const float pitch = forward.y;
    const float bank = right.y;
    const maVector3D velocity = entity->GetVelocity();
    const float speed = maVector3D::Length(velocity);
    const auto* avoidance =
        static_cast<const aiAvoidanceData*>(aiEntity_GetComponentData(*entity, aiEntityComponentType_AvoidanceData));
    // Height is taken above the ground: y 130 over ground at 100 gives 30. Without avoidance data
    // it is the plain world y.
    const float height = entity->GetPosition().y - (avoidance != nullptr ? avoidance->groundHeight : 0.0f);

    uint8_t failures = 0;
    // Pitch and bank share one pair of limits and one bit, so the result does not tell which of
    // them failed.
    if (Outside(pitch, limits.angleMin, limits.angleMax) || Outside(bank, limits.angleMin, limits.angleMax))
        failures |= aiTorpedoFail_BadAttitude;
    if (speed < limits.speedMin)
        failures |= aiTorpedoFail_TooSlow;
    else if (speed > limits.speedMax)
        failures |= aiTorpedoFail_TooFast;
    if (height < limits.heightMin)
        failures |= aiTorpedoFail_TooLow;
    else if (height > limits.heightMax)
        failures |= aiTorpedoFail_TooHigh;
    // Speed and height add at most one bit each, and the groups combine: too fast and too low
    // gives 0x1 + 0x8 = 0x9.
    return failures;
}
