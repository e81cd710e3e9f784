/*
 * Turns aircraft state into steering commands and aiming data for goals and actions. Orientation
 * is reduced to the vertical parts of its axes, from which come bank, levelling commands and the
 * ground test; speed along the nose serves as velocity for intercept points and sight rates.
 * GroundPull is the one ground test, shared by the function that takes over the controls and the
 * one that only asks. Nothing is kept between calls, so results depend only on the records passed
 * in. Angles are in radians.
 */
#include "AI/Flight/AI_Control.h"

#include <cmath>

#include "AI/World/AI_EntityUpdate.h"
#include "Maths/MA_Scalar.h"

namespace
{
constexpr float kHalfPi = 1.5707963f;
// Below this a distance counts as zero (the sight rates and directions have no meaning there).
constexpr float kTinyDistance = 1.0e-4f;

maVector3D Nose(const maQuaternion& orientation)
{
    maVector3D nose;
    return *maQuaternion_GetZAxis(&nose, orientation);
}

// Motion is taken to run exactly along the nose; the state's speed is its whole length.
maVector3D Velocity(const aiPhysicsState& state)
{
    maVector3D velocity;
    return *maVector3D::Scale(&velocity, state.m_speed, Nose(state.m_orientation));
}

float Clamp1(float value)
{
    return maClamp(value, -1.0f, 1.0f);
}

// The horizontal angle from the nose to a direction, positive to the right, in [-pi, pi].
float HorizontalAngle(const maVector3D& nose, const maVector3D& direction)
{
    // Wrapping picks the short way round: a nose at 170 degrees and a direction at -170 differ by
    // -340, which becomes 20 to the right.
    return maWrapAngle(std::atan2(direction.x, direction.z) - std::atan2(nose.x, nose.z));
}

// The pull-out command when the ground is too close: the pitch limit (-1..-0.1), or 0 when
// there is room enough.
float GroundPull(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row, const aiAvoidanceData& ground,
                 const aiControlSettings& settings)
{
    const aiPhysicsState& state = physics.m_common.m_trajectory;
    const aiAxisVerticals axes = aiControl_AxisVerticals(state.m_orientation);
    const float radius = 0.5f * aiControl_TurnDiameter(row, state.m_speed + row.DiveAcceleration, settings);
    // The height left after pulling out, reduced by the turn radius times how far the nose points
    // down. At height 100, radius 100 and a nose 30 degrees down (forwardY -0.5) it is 50. It can
    // be negative.
    const float margin = maMax(ground.heightAboveGround, 0.0f) - radius * maMax(-axes.forwardY, 0.0f);
    float clearance = settings.groundClearance;
    // A positive pitch rate lowers the nose. That rotation must be stopped first, so the arc flown
    // meanwhile is added to the clearance.
    if (physics.m_pitchRate > 0.0f)
        clearance += radius * aiControl_PitchStopAngle(physics, row);
    if (!(clearance > margin))
        return 0.0f;
    // With clearance 30, a margin of 15 gives -0.5, 29 gives -0.1 and 0 or less gives -1. The
    // upper bound of -0.1 keeps a real command distinct from the 0 that means room enough.
    return maClamp(margin / clearance - 1.0f, -1.0f, -0.1f);
}
} // namespace

aiControlSettings aiControlSettings_FromConstants(const uint32_t* constants)
{
    aiControlSettings settings;
    // Without a constants table the struct's defaults apply.
    if (constants == nullptr)
        return settings;
    aiFlightEnvironment table;
    table.constants = constants;
    settings.groundClearance = table.Float(aiUpdateConstant_GroundClearance);
    settings.speedAffectsAgility = table.Word(aiFlightConstant_AISpeedAffectsAgility) != 0;
    settings.slowAgility = table.Float(aiFlightConstant_AISlowSpeedAgilityModifier);
    settings.fastAgility = table.Float(aiFlightConstant_AIFastSpeedAgilityModifier);
    return settings;
}

float aiControl_UpY(const maQuaternion& orientation)
{
    return aiControl_AxisVerticals(orientation).upY;
}

float aiControl_RollAngle(const maQuaternion& orientation)
{
    // The up axis against the horizontal right and the vertical of the nose's plane: the right
    // axis's drop and the up axis's height (both scaled by the cosine of the nose's pitch). With
    // the nose vertical both vanish and the angle is 0.
    const aiAxisVerticals axes = aiControl_AxisVerticals(orientation);
    // Positive with the right wing down: level nose, rightY -0.5 and upY 0.866 give about 0.52, or
    // 30 degrees.
    return std::atan2(-axes.rightY, axes.upY);
}

// Angle still turned while braking to rest, rate squared over twice the deceleration: rate 1 and
// deceleration 2 give 0.25. Squaring drops the sign, so callers must check the direction of the
// rate themselves. The deceleration must not be 0.
float aiControl_PitchStopAngle(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row)
{
    return physics.m_pitchRate * physics.m_pitchRate / (2.0f * row.PitchDeceleration);
}

float aiControl_RollStopAngle(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row)
{
    return physics.m_rollRate * physics.m_rollRate / (2.0f * row.RollDeceleration);
}

float aiControl_PitchStopAngleAtMax(const aiFlightPhysicsRow& row)
{
    return row.MaxPitchRate * row.MaxPitchRate / (2.0f * row.PitchDeceleration);
}

float aiControl_RollStopAngleAtMax(const aiFlightPhysicsRow& row)
{
    return row.MaxRollRate * row.MaxRollRate / (2.0f * row.RollDeceleration);
}

bool aiControl_GroundAvoidance(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                               const aiAvoidanceData& ground, aiFlightControls& controls,
                               const aiControlSettings& settings)
{
    // An active guide gain keeps precedence, and the controls are left as they were.
    if (controls.m_guideGain != 0.0f)
        return false;
    const float pull = GroundPull(physics, row, ground, settings);
    if (pull == 0.0f)
        return false;
    const aiAxisVerticals axes = aiControl_AxisVerticals(physics.m_common.m_trajectory.m_orientation);
    // Inverted, the nose moves toward the sky on the opposite command.
    const float pitch = maMin(controls.pitch, pull);
    controls.pitch = axes.upY < 0.0f ? -pitch : pitch;
    // The yaw field banks the aircraft, as in HeadingHold. With the right wing down rightY is
    // negative, which rolls back to the left.
    controls.yaw = axes.rightY;
    controls.roll = -axes.rightY;
    controls.throttle = -1.0f;
    controls.m_guideGain = 0.0f;
    controls.controlFlags |= aiControlFlag_GroundAvoidance;
    return true;
}

bool aiControl_GroundTooClose(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                              const aiAvoidanceData& ground, const aiControlSettings& settings)
{
    // Ignores m_guideGain, so this can be true where aiControl_GroundAvoidance declines to act.
    return GroundPull(physics, row, ground, settings) != 0.0f;
}

void aiControl_LevelAttitude(const aiPhysics& physics, aiFlightControls& controls)
{
    const aiAxisVerticals axes = aiControl_AxisVerticals(physics.m_trajectory.m_orientation);
    controls.yaw = Clamp1(axes.rightY);
    // A raised nose gives a positive command, which lowers it; the command fades to 0 as the nose
    // comes level.
    controls.pitch = Clamp1(axes.forwardY);
    controls.roll = 0.0f;
    controls.throttle = 0.0f;
    controls.m_guideGain = 0.0f;
}

float aiControl_HeadingError(const aiPhysics& physics, const aiPhysicsState& target, bool lead)
{
    const aiPhysicsState& own = physics.m_trajectory;
    const maVector3D nose = Nose(own.m_orientation);
    maVector3D aim = target.m_position;
    maVector3D direction;
    maVector3D::Subtract(&direction, aim, own.m_position);
    // Lead applies only to a target in front of the nose; otherwise the angle is to its present
    // position. At distance 700 and own speed 100, the closing speed is 70 and the target is
    // advanced by 10 seconds of flight.
    if (lead && maVector3D::Dot(nose, direction) > 0.0f)
    {
        aiControl_InterceptPointAtSpeed(&aim, target, own.m_position, 0.7f * own.m_speed);
        maVector3D::Subtract(&direction, aim, own.m_position);
    }
    return HorizontalAngle(nose, direction);
}

bool aiControl_HeadingHold(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                           const maVector3D& direction, aiFlightControls& controls)
{
    const float error = HorizontalAngle(Nose(physics.m_common.m_trajectory.m_orientation), direction);
    // Inside the cone yaw is not written, so the caller must supply its own command. MaxRollRate 2
    // and RollDeceleration 4 give a cone of 0.5: an error of 0.6 still commands full yaw.
    if (std::fabs(error) <= aiControl_RollStopAngleAtMax(row))
        return true;
    controls.yaw = error > 0.0f ? 1.0f : -1.0f;
    return false;
}

void aiControl_InterceptPointAtSpeed(maVector3D* out, const aiPhysicsState& target, const maVector3D& from,
                                     float closingSpeed)
{
    *out = target.m_position;
    // No closing speed means no meeting point ahead: aim at the target itself.
    if (!(closingSpeed > 0.0f))
        return;
    // A single estimate using the present distance, not refined for the target's movement. The out
    // vector must not be the one passed as from, because it has already been overwritten here.
    const float distance = maVector3D::Distance(target.m_position, from);
    maVector3D step;
    maVector3D::Scale(&step, distance / closingSpeed, Velocity(target));
    maVector3D::Add(out, target.m_position, step);
}

void aiControl_InterceptPoint(maVector3D* out, const aiPhysicsState& target, const aiPhysicsState& attacker)
{
    maVector3D line;
    maVector3D::Subtract(&line, target.m_position, attacker.m_position);
    const float distance = maVector3D::Length(line);
    // The line is divided by its length below, so coinciding positions have to leave first.
    if (!(distance > kTinyDistance))
    {
        *out = target.m_position;
        return;
    }
    // Positive when the target moves away. Attacker speed 150 chasing a target fleeing at 100 from
    // 1000 away closes at 50, so the aim point lies 20 seconds, or 2000, ahead. Head-on the
    // closing speed is 250 and the lead only 400.
    const float along = maVector3D::Dot(Velocity(target), line) / distance;
    aiControl_InterceptPointAtSpeed(out, target, attacker.m_position, attacker.m_speed - along);
}

void aiControl_TargetGeometry(aiTargetGeometry& geometry, const aiPhysicsState& own, const aiPhysicsState& target,
                              const maVector3D& offset)
{
    const maVector3D nose = Nose(own.m_orientation);
    maVector3D::Add(&geometry.aimPoint, target.m_position, offset);
    geometry.targetSpeed = target.m_speed;
    geometry.targetOrientation = target.m_orientation;

    maVector3D toAim;
    maVector3D::Subtract(&toAim, geometry.aimPoint, own.m_position);
    geometry.distance = maVector3D::Length(toAim);
    // At the aim point itself the nose stands in for the direction, so heading and pitch errors
    // come out as 0 instead of undefined.
    maVector3D::SafeNormalised(&geometry.direction, toAim, nose);
    geometry.straightDistance = geometry.distance;
    const maVector3D& direction = geometry.direction;

    geometry.forwardDot = maVector3D::Dot(nose, Nose(target.m_orientation));
    geometry.headingError = HorizontalAngle(nose, direction);

    maVector3D relative;
    maVector3D::Subtract(&relative, Velocity(target), Velocity(own));
    maVector3D side;
    // Horizontal right of the sight line: looking along +Z gives +X. Straight up or down has no
    // such side, and the zero fallback makes the lateral rate 0.
    maVector3D::SafeNormalised(&side, maVector3D(direction.z, 0.0f, -direction.x), maVector3D(0.0f, 0.0f, 0.0f));
    // The conjugate equals the inverse only for a unit quaternion, so the orientation must be
    // normalised.
    const maQuaternion inverse(own.m_orientation.w, -own.m_orientation.x, -own.m_orientation.y,
                               -own.m_orientation.z);
    maVector3D localRelative;
    maQuaternion_RotateVector(&localRelative, inverse, relative);
    const bool apart = geometry.distance > kTinyDistance;
    // Lateral motion is measured against the world's horizontal, vertical motion along the
    // aircraft's own up axis, so the two differ in frame when banked. A sideways speed of 50 at
    // distance 500 gives atan(0.1), about 0.1.
    geometry.lateralSightRate = apart ? std::atan(maVector3D::Dot(relative, side) / geometry.distance) : 0.0f;
    geometry.verticalSightRate = apart ? std::atan(localRelative.y / geometry.distance) : 0.0f;

    // Clamping keeps acos defined when rounding pushes a component just past 1.
    const float aimElevation = kHalfPi - std::acos(maClamp(direction.y, -1.0f, 1.0f));
    const float noseElevation = kHalfPi - std::acos(maClamp(nose.y, -1.0f, 1.0f));
    // Positive when the aim point is higher than the nose, whatever the bank: direction.y 0.5 with
    // a level nose gives about 0.52.
    geometry.pitchError = maWrapAngle(aimElevation - noseElevation);
    maQuaternion_RotateVector(&geometry.localDirection, inverse, direction);
    geometry.speedDifference = target.m_speed - own.m_speed;
}

