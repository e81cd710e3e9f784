#pragma once
// Flight control helpers of goals and actions: attitude read-outs of the orientation, stopping
// angles, the throttle and damage factor, ground avoidance, wings-level commands, heading
// errors, intercept points, the target geometry record and the turn-reach test. Leaf functions:
// they read the records given and write only the Controls record given; no allocation.

#include <cstdint>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_Vector.h"

// Bit of aiFlightControls::controlFlags set while ground avoidance has the controls.
constexpr uint32_t aiControlFlag_GroundAvoidance = 0x100;
// Damage bits of aiPhysics::m_entityWord counted by the damage factor.
constexpr uint32_t aiControl_DamageMask = 0x1e;

// Settings from the small dataflow constants (12 ground clearance, 35 speed-agility switch,
// 39/40 the default slow/fast agility modifiers).
struct aiControlSettings
{
    float groundClearance = 30.0f;
    bool speedAffectsAgility = false;
    float slowAgility = 1.0f;
    float fastAgility = 1.0f;
};
aiControlSettings aiControlSettings_FromConstants(const uint32_t* constants);

// Vertical components of the forward (+Z), right (+X) and up (+Y) axes.
using aiAxisVerticals = aiAttitude;
inline aiAxisVerticals aiControl_AxisVerticals(const maQuaternion& orientation)
{
    return aiFlightPhysics_Attitude(orientation);
}
float aiControl_UpY(const maQuaternion& orientation);
// 0 wings level, +-pi inverted.
float aiControl_RollAngle(const maQuaternion& orientation);

float aiControl_PitchStopAngle(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row);
float aiControl_RollStopAngle(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row);
float aiControl_PitchStopAngleAtMax(const aiFlightPhysicsRow& row);
float aiControl_RollStopAngleAtMax(const aiFlightPhysicsRow& row);

// Set bits among bits 1-4 of the damage word, and 1 - 0.05 x that count.
inline int32_t aiControl_DamageCount(const aiPhysics& physics)
{
    // A nibble table: the build assumes no population-count instruction.
    static_assert(aiControl_DamageMask == 0x1e);
    static constexpr int8_t bits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return bits[(physics.m_entityWord >> 1) & 0xf];
}
inline float aiControl_DamageFactor(const aiPhysics& physics)
{
    return 1.0f - 0.05f * float(aiControl_DamageCount(physics));
}
// clamp(0.2 x (damage factor x speed - current speed), -1, 1).
inline float aiControl_Throttle(const aiPhysics& physics, float speed)
{
    return maClamp(0.2f * (aiControl_DamageFactor(physics) * speed - physics.m_trajectory.m_speed), -1.0f, 1.0f);
}

// 2 x speed / (MaxPitchRate x agility).
inline float aiControl_TurnDiameter(const aiFlightPhysicsRow& row, float speed, const aiControlSettings& settings)
{
    const float agility = settings.speedAffectsAgility
                              ? aiFlightPhysics_SpeedAgility(row, speed, settings.slowAgility, settings.fastAgility)
                              : 1.0f;
    const float turnRate = row.MaxPitchRate * agility;
    // A row that cannot pitch has no turning circle to speak of.
    if (!(turnRate > 0.0f))
        return 0.0f;
    return 2.0f * speed / turnRate;
}

// Pull-up when the ground is too close (only while m_guideGain is 0): true when it took over.
bool aiControl_GroundAvoidance(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                               const aiAvoidanceData& ground, aiFlightControls& controls,
                               const aiControlSettings& settings);
// The same test without writing.
bool aiControl_GroundTooClose(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                              const aiAvoidanceData& ground, const aiControlSettings& settings);

// Wings and nose toward level, no rudder, no throttle, no guidance.
void aiControl_LevelAttitude(const aiPhysics& physics, aiFlightControls& controls);

// Signed horizontal angle from the nose to the target, in [-pi, pi]; with lead and a target
// ahead the target point is its intercept point for a closing speed of 0.7 x own speed.
float aiControl_HeadingError(const aiPhysics& physics, const aiPhysicsState& target, bool lead);
// True while the heading to the direction lies within the roll stop cone at maximum rate;
// otherwise a full roll command toward it and false.
bool aiControl_HeadingHold(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                           const maVector3D& direction, aiFlightControls& controls);

// The target's position advanced along its velocity by distance / (attacker speed - the
// target's speed along the line of sight); the position itself when the attacker does not
// close on it (closing speed 0 or negative).
void aiControl_InterceptPoint(maVector3D* out, const aiPhysicsState& target, const aiPhysicsState& attacker);
// The same for a given closing speed from a given point.
void aiControl_InterceptPointAtSpeed(maVector3D* out, const aiPhysicsState& target, const maVector3D& from,
                                     float closingSpeed);

struct aiTargetGeometry
{
    maVector3D aimPoint;
    float targetSpeed;
    maQuaternion targetOrientation;
    maVector3D direction;
    float distance;
    float straightDistance;
    float forwardDot;
    float headingError;
    float lateralSightRate;
    float pitchError;
    maVector3D localDirection;
    float verticalSightRate;
    float speedDifference;
};
static_assert(sizeof(aiTargetGeometry) == 22 * 4);

// Fills the geometry toward the target's position plus a world-frame offset.
void aiControl_TargetGeometry(aiTargetGeometry& geometry, const aiPhysicsState& own, const aiPhysicsState& target,
                              const maVector3D& offset);
// False when the point lies inside the turning circle: offset is the point less the aircraft's
// position, distance its length. Only the distance and the facing are needed, not the whole
// target geometry.
inline bool aiControl_CanReach(const aiPhysicsState& own, const maVector3D& offset, float distance,
                               const aiFlightPhysicsRow& row, const aiControlSettings& settings)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, own.m_orientation);
    maVector3D direction;
    maVector3D::SafeNormalised(&direction, offset, nose);
    const float facing = maVector3D::Dot(nose, direction);
    const float reach = aiControl_TurnDiameter(row, own.m_speed, settings) * maMin(1.0f - facing, 1.0f);
    return !(distance < reach);
}
