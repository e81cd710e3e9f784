/*
 * Decides, for one time step, whether an aircraft's weapons should fire, and requests it by ORing
 * bits into the controls. The geometric tests take the attacker's physics and a target point: a
 * cone ahead of the nose, a predicted bomb impact, or a window of height, speed and distance. The
 * burst and salvo functions put timers around the cone test. Those timers and the bomb test's miss
 * record belong to the caller and must survive from one step to the next, because nothing is
 * stored here.
 */
#include "AI/Combat/AI_SimpleFire.h"

#include <cfloat>
#include <cmath>

#include "AI/Flight/AI_VectorHelpers.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
constexpr uint32_t kHoldFireConstant = 41;
constexpr uint32_t kQuickDelayConstant = 42;
// How much sooner the quick-delay entity may open fire.
constexpr float kQuickDelayLead = 0.15f;
constexpr float kTorpedoVelocityScale = 0.25f;

maVector3D Nose(const aiPhysics& physics)
{
    return aiVector_Nose(physics.m_trajectory.m_orientation);
}

bool ConeFires(int32_t type)
{
    return type == aiFireWeaponType_MachineGun || type == aiFireWeaponType_Cannon || type == aiFireWeaponType_Rocket ||
           type == aiFireWeaponType_Jazz;
}

bool IsReleased(int32_t type)
{
    return type == aiFireWeaponType_Bomb || type == aiFireWeaponType_Torpedo;
}
} // namespace

bool aiFire_ConeTest(const aiAimCone& cone, const aiPhysics& physics, const maVector3D& target)
{
    maVector3D toTarget;
    maVector3D::Subtract(&toTarget, target, physics.m_trajectory.m_position);
    const float distance = maVector3D::Length(toTarget);
    // On the target itself there is no direction to test.
    if (distance > cone.range || distance <= 0.0f)
        return false;
    // Dividing by the distance turns the dot product into the cosine of the off-nose angle. With a
    // cosine of 0.9962 (5 degrees), a target 500 m ahead passes at 40 m to the side (0.9968) and
    // fails at 50 m (0.9950).
    return maVector3D::Dot(Nose(physics), toTarget) / distance > cone.cosine;
}

bool aiFire_BombRelease(const aiPhysics& physics, const maVector3D& target, const aiAimCone& cone)
{
    const maVector3D& position = physics.m_trajectory.m_position;
    const float h = position.y - target.y;
    if (!(h > 0.0f))
        return false;
    const wsWeaponSpecResult* weapon = cone.weaponState;
    const float g = weapon != nullptr ? weapon->gravity : aiFire_DefaultGravity;
    // A weapon without gravity never comes down: no release point.
    if (!(g > 0.0f))
        return false;

    // The velocity is taken along the nose, not from the actual flight path, and without drag.
    const bool torpedo = weapon != nullptr && weapon->weaponType == aiFireWeaponType_Torpedo;
    maVector3D velocity;
    maVector3D::Scale(&velocity, physics.m_trajectory.m_speed * (torpedo ? kTorpedoVelocityScale : 1.0f),
                      Nose(physics));
    const float down = -velocity.y;
    // Positive root of h = down * t + g * t * t / 2; it also holds in a climb, where down is
    // negative. Level flight at h = 490 with g = 9.8 gives t = 98 / 9.8 = 10 s, so at 100 m/s the
    // impact lies 1000 m ahead.
    const float t = (down + std::sqrt(2.0f * g * h + down * down)) / g;
    const float impactX = position.x + velocity.x * t;
    const float impactZ = position.z + velocity.z * t;
    const float missX = impactX - target.x;
    const float missZ = impactZ - target.z;
    const float miss = missX * missX + missZ * missZ;

    // An explosion radius of 10 accepts a miss of 20 m, while a radius of 40 is capped and accepts
    // 50 m. The miss itself is kept squared, hence the squared comparison.
    const float tolerance =
        2.0f * maMin(weapon != nullptr ? weapon->explosionDamageRadius : aiFire_MaxReleaseTolerance,
                     aiFire_MaxReleaseTolerance);
    if (miss <= tolerance * tolerance)
    {
        const float toTargetX = position.x - target.x;
        const float toTargetZ = position.z - target.z;
        // True while the aircraft is horizontally farther from the target than the impact point
        // is.
        const bool beforeRelease = toTargetX * toTargetX + toTargetZ * toTargetZ > miss;
        // The record holds the miss of the previous failed test, so the impact point must still be
        // closing in. FLT_MAX lets the first test pass.
        const bool improving = cone.missRecord == nullptr || miss < *cone.missRecord;
        if ((cone.alwaysPass != 0 || beforeRelease) && improving)
        {
            // Cleared after a release so that the next bomb is not measured against this one.
            if (cone.missRecord != nullptr)
                *cone.missRecord = FLT_MAX;
            return true;
        }
    }
    if (cone.missRecord != nullptr)
        *cone.missRecord = miss;
    return false;
}

bool aiSimple_FireWeapon(const aiPhysics& physics, int32_t flag, const maVector3D& target, const aiAimCone& cone,
                         aiControls& controls)
{
    bool fire = false;
    // Other weapon types, such as 5, match neither branch below and never fire through this
    // function.
    if (flag == aiControlFlag_FirePrimary)
        fire = aiFire_ConeTest(cone, physics, target);
    else if (flag == aiControlFlag_FireSelected)
    {
        if (cone.weaponState == nullptr || IsReleased(cone.weaponState->weaponType))
            fire = aiFire_BombRelease(physics, target, cone);
        else if (ConeFires(cone.weaponState->weaponType))
            fire = aiFire_ConeTest(cone, physics, target);
    }
    else
    {
        crLog_Error("Invalid aiEffectControlFlag %d passed to aiSimple_FireWeapon()", flag);
        return false;
    }
    if (fire)
        controls.controlFlags |= uint32_t(flag);
    return fire;
}

aiFireConstants aiFireConstants_FromTable(const uint32_t* constants)
{
    aiFireConstants result;
    // The table must reach at least index 42; its length is not checked.
    if (constants != nullptr)
    {
        result.holdFireEntity = int32_t(constants[kHoldFireConstant]);
        result.quickDelayEntity = int32_t(constants[kQuickDelayConstant]);
    }
    return result;
}

bool aiFire_Burst(const aiPhysics& physics, const maVector3D& target, const aiAimCone& cone, aiControls& controls,
                  float& burstTimer, float& delayTimer, float dt, const aiFireConstants& constants)
{
    if (burstTimer < 0.0f)
    {
        burstTimer += dt;
        return false;
    }
    if (!aiFire_ConeTest(cone, physics, target))
        return false;
    const int32_t self = int32_t(physics.m_entityId);
    // With a burst delay of 0.5 the timer is lifted to 0.35, leaving 0.15 s to wait on target.
    if (self == constants.quickDelayEntity)
        delayTimer = maMax(delayTimer, cone.burstDelay - kQuickDelayLead);
    // Nothing here lowers delayTimer, so time on target adds up over separate passes through the
    // cone.
    if (delayTimer < cone.burstDelay)
    {
        delayTimer += dt;
        controls.controlFlags |= aiControlFlag_OnTargetHolding;
        return false;
    }
    if (self == constants.holdFireEntity)
        return false;
    // The comparison is strict and comes before the step is added: with a length of 1.0 and steps
    // of 0.25, the timer values 0 to 1.0 give five firing steps, and the sixth call starts the
    // cooling.
    if (burstTimer > cone.burstLength)
    {
        burstTimer = -cone.coolDown;
        return false;
    }
    burstTimer += dt;
    controls.controlFlags |= aiControlFlag_FirePrimary;
    return true;
}

bool aiFire_Salvo(const aiPhysics& physics, const maVector3D& target, const aiAimCone& cone, aiControls& controls,
                  float& burstTimer, float dt)
{
    if (burstTimer < 0.0f)
    {
        burstTimer += dt;
        return false;
    }
    if (!aiFire_ConeTest(cone, physics, target))
    {
        burstTimer = dt;
        return false;
    }
    controls.controlFlags |= aiControlFlag_FireSelected;
    // The current step already counts as cooling. With a coolDown of 2 and steps of 0.5 the timer
    // goes to -1.5, three calls bring it to 0 and the fourth fires, 2 s after the last salvo.
    burstTimer = -cone.coolDown + dt;
    return true;
}

bool aiFire_Window(const aiPhysics& attacker, const maVector3D& target, const aiFireWindow& window,
                   aiControls& controls)
{
    const aiPhysicsState& state = attacker.m_trajectory;
    const float height = state.m_position.y - target.y;
    const float distance = maVector3D::Distance(state.m_position, target);
    // All limits are inclusive and the heading is not tested. A range of 2000 gives a distance
    // window of 800 to 1600.
    const bool inside = height >= window.minHeight && height <= window.maxHeight && state.m_speed >= window.minSpeed &&
                        state.m_speed <= window.maxSpeed && distance >= 0.4f * window.range &&
                        distance <= 0.8f * window.range;
    if (inside)
        controls.controlFlags |= aiControlFlag_FireSelected;
    return inside;
}
