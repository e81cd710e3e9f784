/*
 * Computes how an aircraft flies for one time step: rates from the controls, orientation from the
 * rates, speed from throttle and attitude, and position from velocity plus steering.
 * aiFlightPhysics_Integrate ties the helpers together; it reads the state from the start of the
 * step, works on copies and writes the record back near the end, after which sway and jolt adjust
 * the stored state. Tuning comes from the aircraft's properties row and from the constants in
 * aiFlightEnvironment, which borrows the published tables and owns nothing. Filters, timers and
 * path progress persist in aiFlightPhysics, so the helpers are meant to run once per step and in
 * Integrate's order.
 */
#include "AI/Flight/AI_FlightModel.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Player/AI_PlayerControlData.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "Utilities/TWU_Spline.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Results.h"

namespace
{
constexpr float kFlightModelTwoPi = 6.2831855f;
const maVector3D k_worldUp(0.0f, 1.0f, 0.0f);

// Limits the bad-index error to one message per run. It is atomic because steps may run on several
// threads.
std::atomic<bool> s_reportedBadRow{false};

// Reinterprets the bits instead of converting the number. Constants are published as 32-bit words,
// and the path state also stores floats this way; memcpy avoids breaking the aliasing rules.
float FlightModelWordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}

uint32_t FloatAsWord(float f)
{
    uint32_t word;
    std::memcpy(&word, &f, sizeof(word));
    return word;
}

// Small-angle rotation about one body axis (0 x, 1 y, 2 z), left unnormalised.
maQuaternion SmallAngle(int32_t axis, float angle)
{
    // Cheaper than sine and cosine, but not of unit length. Integrate normalises the combined
    // orientation at the end of the step.
    maQuaternion q(1.0f - std::fabs(angle) * 0.5f, 0.0f, 0.0f, 0.0f);
    const float half = angle * 0.5f;
    if (axis == 0)
        q.x = half;
    else if (axis == 1)
        q.y = half;
    else
        q.z = half;
    return q;
}

// The exact rotation about one body axis.
maQuaternion AxisRotation(int32_t axis, float angle)
{
    // Used where the angle may be large or where the result rotates a vector directly, so it has
    // to be a unit quaternion.
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return maQuaternion(std::cos(half), axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f);
}

maVector3D FlightModelNose(const maQuaternion& q)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, q);
    return nose;
}

maVector3D FlightModelScaled(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

maVector3D Sum(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}

maVector3D Difference(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The default path lookup of a published environment. Guide accepts a null result as having no
// segment.
const aiFlightPathSegment* PublishedPathSegment(uint32_t handle)
{
    return reinterpret_cast<const aiFlightPathSegment*>(ivResult_GetData(handle));
}

// Angle about the vertical: 0 along +Z and a quarter turn along +X. The height of the vector plays
// no part.
float Heading(const maVector3D& v)
{
    return std::atan2(v.x, v.z);
}
} // namespace

// ---------------------------------------------------------------------------
float aiFlightEnvironment::Float(uint32_t id) const
{
    return FlightModelWordAsFloat(Word(id));
}

// A stand-by row for aircraft whose properties index is invalid. The fields used as divisors, such
// as the minimum speed and the maximum roll and pitch rates, are set to nonzero values; fields not
// listed stay 0. It is built once, on first use, and initialisation of the static is thread-safe.
const aiFlightPhysicsRow& aiFlightPhysicsRow_Default()
{
    static const aiFlightPhysicsRow row = [] {
        aiFlightPhysicsRow r = {};
        r.UnitType = aiUnitType_Fighter;
        r.MinAirSpeed = 40.0f;
        r.MaxAirSpeed = 100.0f;
        r.ThrottleAcceleration = 10.0f;
        r.ThrottleDeceleration = 10.0f;
        r.DiveAcceleration = 10.0f;
        r.ClimbDeceleration = 10.0f;
        r.PitchAcceleration = 2.0f;
        r.PitchDeceleration = 2.0f;
        r.MaxPitchRate = 1.0f;
        r.RollAcceleration = 4.0f;
        r.RollDeceleration = 4.0f;
        r.MaxRollRate = 2.0f;
        r.YawAcceleration = 1.0f;
        r.YawDeceleration = 1.0f;
        r.MaxYawRate = 0.5f;
        r.MaxBankTurnRate = 0.5f;
        r.MaxBankRollAngle = 1.2f;
        r.SlowSpeedAgilityModifier = 1.0f;
        r.FastSpeedAgilityModifier = 1.0f;
        r.WarspeedMaxSpeedMultiplier = 1.5f;
        r.WarspeedThrottleScalar = 1.0f;
        r.WarspeedOverheatTime = 10.0f;
        r.WarspeedCooldownTime = 5.0f;
        r.DiveAttackAngleMin = 30.0f;
        r.DiveAttackAngleMax = 60.0f;
        r.DiveAttackTime = 1.0f;
        r.ClimbMinSpeedMultiplier = 1.0f;
        r.ClimbMaxSpeedMultiplier = 1.0f;
        r.DiveMinSpeedMultiplier = 1.0f;
        r.DiveMaxSpeedMultiplier = 1.0f;
        return r;
    }();
    return row;
}

const aiFlightPhysicsRow& aiFlightEnvironment::Row(int32_t index) const
{
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    if (rows != nullptr && index >= 0 && uint32_t(index) < rowCount)
        return rows[index];
    // exchange returns the old value, so only the first caller to get here writes the message.
    if (!s_reportedBadRow.exchange(true))
        crLog_Error("Flight properties index %d is outside the %u published rows; using the default row\n", index,
                    rowCount);
    return aiFlightPhysicsRow_Default();
}

// Gathers the tables a step needs. A caller that already has the small constants, such as the
// kernel, passes them in; null uses the published small table. The large tables are optional, and
// each pointer is set only when its constant is valid.
aiFlightEnvironment aiFlightEnvironment_Published(const uint32_t* constants)
{
    aiFlightEnvironment environment;
    environment.constants = constants != nullptr ? constants : dfConstants_GetSmallTable();
    if (dfConstants_IsValid(aiPhysicsLargeConstant_FlightRows))
    {
        environment.rows = static_cast<const aiFlightPhysicsRow*>(dfConstants_Get(aiPhysicsLargeConstant_FlightRows));
        // Integer division drops an incomplete row at the end, so Row can never index past the
        // data.
        environment.rowCount = dfConstants_GetSize(aiPhysicsLargeConstant_FlightRows) / sizeof(aiFlightPhysicsRow);
    }
    // The size check keeps a block shorter than the structure from being read past its end.
    if (dfConstants_IsValid(aiPhysicsLargeConstant_PlayerControlData) &&
        dfConstants_GetSize(aiPhysicsLargeConstant_PlayerControlData) >= sizeof(aiPlayerControlValues))
        environment.playerControl =
            static_cast<const aiPlayerControlValues*>(dfConstants_Get(aiPhysicsLargeConstant_PlayerControlData));
    if (dfConstants_IsValid(aiPhysicsLargeConstant_SpeedMatching) &&
        dfConstants_GetSize(aiPhysicsLargeConstant_SpeedMatching) >= sizeof(aiSpeedMatchingParams))
        environment.speedMatching =
            static_cast<const aiSpeedMatchingParams*>(dfConstants_Get(aiPhysicsLargeConstant_SpeedMatching));
    environment.findPathSegment = PublishedPathSegment;
    return environment;
}

// ---------------------------------------------------------------------------
float aiFlightPhysics_ApproachRate(float current, float target, float acceleration, float deceleration, float dt)
{
    // Moving toward zero on the same side counts as slowing down and uses the deceleration. From 2
    // toward 1 with a deceleration of 4 and a step of 0.1 the result is 1.6.
    const bool shrinking = (current >= 0.0f && target >= 0.0f && current > target) ||
                           (current < 0.0f && target <= 0.0f && current < target);
    if (shrinking)
    {
        const float step = deceleration * dt;
        if (current > target)
            return maMax(current - step, target);
        return maMin(current + step, target);
    }
    // When the rate still has the opposite sign, both accelerations work together to reverse it.
    // From -1 toward 1 with both at 4 and a step of 0.1 the result is -0.2; the min stops it at
    // the target.
    if (target >= 0.0f)
        return maMin(current + (acceleration + (current < 0.0f ? deceleration : 0.0f)) * dt, target);
    return maMax(current - (acceleration + (current >= 0.0f ? deceleration : 0.0f)) * dt, target);
}

// Moves the three body rates toward what the controls ask for. controls.yaw sets the roll target
// and controls.roll the yaw target, so the pairing has to be kept when the inputs change. Agility
// scales targets and accelerations alike, so an agile aircraft turns faster but needs the same
// time to reach its full rate.
void aiFlightPhysics_UpdateRates(aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                                 const aiFlightControls& controls, float dt, float agility)
{
    physics.m_rollRate = aiFlightPhysics_ApproachRate(physics.m_rollRate, agility * row.MaxRollRate * controls.yaw,
                                                      agility * row.RollAcceleration, agility * row.RollDeceleration, dt);
    physics.m_pitchRate =
        aiFlightPhysics_ApproachRate(physics.m_pitchRate, agility * row.MaxPitchRate * controls.pitch,
                                     agility * row.PitchAcceleration, agility * row.PitchDeceleration, dt);
    physics.m_yawRate = aiFlightPhysics_ApproachRate(physics.m_yawRate, agility * row.MaxYawRate * controls.roll,
                                                     agility * row.YawAcceleration, agility * row.YawDeceleration, dt);
}

float aiFlightPhysics_SpeedFraction(const aiFlightPhysicsRow& row, float speed)
{
    if (speed < row.MinAirSpeed)
        return 0.0f;
    if (speed > row.MaxAirSpeed)
        return 1.0f;
    const float range = row.MaxAirSpeed - row.MinAirSpeed;
    // With nearly equal limits the division would blow up; the middle value gives the mean of the
    // slow and fast modifiers.
    if (std::fabs(range) <= 0.01f)
        return 0.5f;
    return (speed - row.MinAirSpeed) / range;
}

// Blends between the slow and fast modifiers by speed. A modifier of 0 in the row means unset and
// takes the fallback: with 1.2 slow, 0.8 fast and a speed halfway between the limits the result is
// 1.
float aiFlightPhysics_SpeedAgility(const aiFlightPhysicsRow& row, float speed, float slowFallback, float fastFallback)
{
    const float f = aiFlightPhysics_SpeedFraction(row, speed);
    const float slow = std::fabs(row.SlowSpeedAgilityModifier) <= maEpsilon23 ? slowFallback
                                                                              : row.SlowSpeedAgilityModifier;
    const float fast = std::fabs(row.FastSpeedAgilityModifier) <= maEpsilon23 ? fastFallback
                                                                              : row.FastSpeedAgilityModifier;
    return slow + (fast - slow) * f;
}

void aiFlightPhysics_ClimbDiveFactors(const aiFlightPhysicsRow& row, float forwardY, float* minFactor,
                                      float* maxFactor)
{
    *minFactor = 1.0f;
    *maxFactor = 1.0f;
    // Fades the multipliers in with steepness, and level flight keeps 1. Climbing at forwardY 0.5
    // with a climb maximum of 0.8 gives 0.9; diving at -0.5 with a dive maximum of 1.4 gives 1.2.
    // In the dive branch the minus sign turns forwardY into a positive weight.
    if (forwardY > 0.0f)
    {
        *maxFactor = 1.0f + forwardY * (row.ClimbMaxSpeedMultiplier - 1.0f);
        *minFactor = 1.0f + forwardY * (row.ClimbMinSpeedMultiplier - 1.0f);
    }
    else if (forwardY < 0.0f)
    {
        *maxFactor = 1.0f - forwardY * (row.DiveMaxSpeedMultiplier - 1.0f);
        *minFactor = 1.0f - forwardY * (row.DiveMinSpeedMultiplier - 1.0f);
    }
}

// Works out throttle, speed floor and warspeed boost for this aircraft and hands them to SpeedLaw.
// It only returns the new speed; storing it is left to the caller.
float aiFlightPhysics_UpdateSpeed(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                                  const aiFlightControls& controls, float forwardY, float dt, float minScale,
                                  float maxScale, float throttleScale, const aiFlightEnvironment& environment)
{
    // An exact comparison: a value between 0 and 1 does not count as warspeed.
    const bool warspeed = controls.m_warspeed == 1.0f;
    const float throttle = warspeed ? row.WarspeedThrottleScalar : controls.throttle;
    const bool onGround = (physics.m_flightFlags & aiFlightFlag_OnGround) != 0;
    // On the ground the floor is 0, so the aircraft can stand still. In the air a negative
    // m_minSpeed falls back to the row's minimum inside SpeedLaw.
    const float minSpeedOverride = onGround ? 0.0f : physics.m_minSpeed;
    const bool player = (physics.m_common.m_physicsFlags & aiPhysicsFlag_Player) != 0;
    float warspeedFactor = 1.0f;
    // Without heat the factor stays 1, even while warspeed is already requested and its throttle
    // is in use.
    if (physics.m_warspeedHeat > 0.0f)
    {
        const float boost = row.WarspeedMaxSpeedMultiplier * environment.Float(aiFlightConstant_WarSpeedMaxSpeedMultiplier);
        if (physics.m_warspeedOverheated == 0 && warspeed)
            warspeedFactor = boost * environment.Float(player ? aiFlightConstant_PlayerWarspeedFactor
                                                              : aiFlightConstant_AIWarspeedFactor);
        else
        {
            // A cool-down time of 0 drains at once: no boost is left to fade.
            const float left = row.WarspeedCooldownTime > 0.0f ? physics.m_warspeedHeat / row.WarspeedCooldownTime
                                                               : 0.0f;
            // After release or overheating the boost fades with the remaining heat instead of
            // dropping at once. Heat 2 with a cool-down time of 5 and a boost of 1.5 gives 1.2.
            warspeedFactor = 1.0f + left * (boost - 1.0f);
        }
    }
    return aiFlightPhysics_SpeedLaw(row, minSpeedOverride, physics.m_common.m_trajectory.m_speed, throttle, forwardY,
                                    dt, (physics.m_flightFlags & aiFlightFlag_SpeedCapOff) != 0, minScale, maxScale,
                                    throttleScale, warspeedFactor, onGround, false);
}

float aiFlightPhysics_SpeedLaw(const aiFlightPhysicsRow& row, float minSpeedOverride, float speed, float throttle,
                               float forwardY, float dt, bool capOff, float minScale, float maxScale,
                               float throttleScale, float warspeedFactor, bool onGround, bool versusPlayer)
{
    float acceleration;
    // Once at 80 percent of the minimum flying speed on the ground, full throttle is forced
    // whatever the input, so the take-off run is completed. With a minimum of 40 this starts at
    // 32.
    if (onGround && speed >= 0.8f * row.MinAirSpeed)
    {
        throttle = 1.0f;
        acceleration = row.ThrottleAcceleration;
    }
    else
        acceleration = throttle >= 0.0f ? row.ThrottleAcceleration : row.ThrottleDeceleration;
    float thrust = acceleration * throttle * throttleScale;
    // Slow aircraft on the ground get reduced thrust: 20 percent at rest, 60 percent at half the
    // minimum speed, and all of it from the minimum speed up.
    if (onGround)
        thrust -= 0.8f * (1.0f - maClamp(speed / row.MinAirSpeed, 0.0f, 1.0f)) * thrust;

    // The cube makes gentle slopes almost free and steep ones strong. At forwardY 0.5 it is 0.125,
    // so a climb deceleration of 10 costs 1.25 per second, against 10 when climbing vertically.
    const float cube = std::fabs(forwardY * forwardY * forwardY);
    const float gravity = cube * (forwardY >= 0.0f ? -row.ClimbDeceleration : row.DiveAcceleration);

    // These limits apply when the cap is off: no practical maximum and a floor of 10.
    float maximum = maFloatMax;
    float minimum = 10.0f;
    if (!capOff)
    {
        const float top = versusPlayer && row.MaxAirSpeedVsPlayer > 0.0f ? row.MaxAirSpeedVsPlayer : row.MaxAirSpeed;
        maximum = top * warspeedFactor * maxScale;
        minimum = minSpeedOverride >= 0.0f ? minSpeedOverride : row.MinAirSpeed * minScale;
    }
    float result = speed + (gravity + thrust) * dt;
    // The minimum is applied last, so it wins if scaling has pushed the maximum below it.
    result = maMin(result, maximum);
    return maMax(result, minimum);
}

// Tells how far the wheels are below the ground, negative while they are above it. The gear point
// is built in body space, tilted for taxiing, turned into world space and compared with the ground
// height.
float aiFlightPhysics_GearPenetration(const aiFlightPhysics& physics, const aiAvoidanceData& avoidance,
                                      const aiFlightPhysicsRow& row)
{
    const aiPhysicsState& state = physics.m_common.m_trajectory;
    // 0 up to speed 26 and 1 from 50, so at 38 half of the taxiing rotation is left.
    const float f = maClamp((state.m_speed - 26.0f) / 24.0f, 0.0f, 1.0f);
    maVector3D gear(0.0f, -row.GearHeight, row.GearOffset);
    // The tail-down attitude of a slow aircraft (none at flying speed).
    const float tailAngle = -(1.0f - f) * row.TaxiingRotation;
    // The angle is negative, which raises the nose about the body's X axis. This tilt only places
    // the gear point; the stored orientation is not changed.
    if (tailAngle != 0.0f)
        maQuaternion_RotateVector(&gear, AxisRotation(0, tailAngle), gear);
    maQuaternion_RotateVector(&gear, state.m_orientation, gear);
    // With ground at 100, the aircraft at 101 and the gear 1.5 below it, the result is 0.5.
    return avoidance.groundHeight - (state.m_position.y + gear.y);
}

// Returns a velocity that pulls the aircraft to its guide point and blends the orientation in
// place. pathState persists between steps: word 0 holds the closest curve parameter and word 1 the
// end being flown to, both as float bits, while words 2 and 3 identify the segment. All bits set
// in word 2 means no path has been followed.
maVector3D aiFlightPhysics_Guide(uint32_t pathState[4], const aiFlightControls& guidance, const maVector3D& position,
                                 float dt, maQuaternion* orientation, const maVector3D& direction, bool onGround,
                                 const aiFlightEnvironment& environment)
{
    const uint32_t handle = guidance.m_guidePath;
    const aiFlightPathSegment* segment =
        handle != 0 && environment.findPathSegment != nullptr ? environment.findPathSegment(handle) : nullptr;

    maVector3D target = guidance.m_guidePosition;
    maQuaternion targetOrientation = guidance.m_guideOrientation;
    if (segment == nullptr)
    {
        // Only a zero handle clears the identity. If a handle is given but its segment cannot be
        // found, the earlier progress stays valid for the finished test below.
        if (handle == 0)
            pathState[2] = 0xFFFFFFFFu;
    }
    else
    {
        const twuSpline3D curve = {segment->points[0], segment->points[1], segment->points[2], segment->points[3]};
        const float t = twuSpline_FindClosestParameter(curve, position, nullptr);
        maVector3D tangent;
        maCubicBezier_EvaluateDirection(&tangent, curve.start, curve.control1, curve.control2, curve.end, t);
        pathState[0] = FloatAsWord(t);
        // On a new segment the direction is chosen once: from the first half fly to the end,
        // otherwise back to the start. Choosing again each step would turn the aircraft round as
        // it passed the middle.
        if (pathState[2] != segment->identity[0] || pathState[3] != segment->identity[1])
        {
            pathState[2] = segment->identity[0];
            pathState[3] = segment->identity[1];
            pathState[1] = FloatAsWord(t <= 0.5f ? 1.0f : 0.0f);
        }
        // Maps the stored end 1 or 0 to a factor of +1 or -1, so the tangent points the way the
        // segment is being flown.
        tangent = FlightModelScaled(tangent, 2.0f * FlightModelWordAsFloat(pathState[1]) - 1.0f);
        // A tangent without length, or a vertical one, keeps the orientation being built.
        maQuaternion along;
        maQuaternion_FromForwardAndUp(&along, tangent, k_worldUp, *orientation);
        maQuaternion_Multiply(&targetOrientation, guidance.m_guideOrientation, along);
        maVector3D closest, offset;
        maCubicBezier_Evaluate(&closest, curve.start, curve.control1, curve.control2, curve.end, t);
        // On a path the guide position is an offset from the curve, carried along in the target
        // orientation, which lets several aircraft hold their places beside one curve.
        maQuaternion_RotateVector(&offset, targetOrientation, guidance.m_guidePosition);
        target = Sum(closest, offset);
        if (maVector3D::LengthSquared(tangent) > maEpsilon23 && !onGround)
        {
            // Banks into the turn needed to line up with the curve. The difference is wrapped so
            // that crossing the half-turn boundary does not look like a nearly full turn.
            const float delta = maWrapAngle(Heading(tangent) - Heading(direction));
            const float bank = maClamp(-delta, -0.4712389f, 0.4712389f);
            // The clamp is 27 degrees and the factor 5, so the bank reaches at most 135 degrees. A
            // heading error of 0.1 to the right rolls by 0.5 radians with the right wing down.
            maQuaternion_Multiply(&targetOrientation, targetOrientation, AxisRotation(2, 5.0f * bank));
        }
    }

    const float t = FlightModelWordAsFloat(pathState[0]);
    const float along = FlightModelWordAsFloat(pathState[1]);
    bool finished;
    // Turns the remaining parameter into an approximate distance: on a segment of length 200 the
    // path counts as finished within 0.0005 of its end.
    if (segment != nullptr)
        finished = std::fabs(along - t) * segment->length < 0.1f;
    else
        finished = pathState[2] != 0xFFFFFFFFu && std::fabs(along - t) < 0.01f;
    // Returns before the blend, so a finished path neither steers nor turns the aircraft.
    if (finished)
        return maVector3D(0.0f, 0.0f, 0.0f);

    const maVector3D error = Difference(target, position);
    if (maVector3D::Length(error) > maEpsilon23)
    {
        // The blend fraction is limited to 1 so that a long step cannot overshoot. With a gain of
        // 0.5 and a step of 0.1 it is 0.1, and an error of 10 units returns a correction of 5
        // units per second.
        maQuaternion_Slerp(orientation, maMin(2.0f * guidance.m_guideGain * dt, 1.0f), *orientation,
                           targetOrientation);
        return FlightModelScaled(error, guidance.m_guideGain);
    }
    return maVector3D(0.0f, 0.0f, 0.0f);
}

// Predicts the closest approach to each neighbour on straight courses and adds a push away from
// it, stronger the nearer in distance and time. The result is a velocity that Integrate mixes into
// its steering.
maVector3D aiFlightPhysics_AvoidancePush(const aiPhysicsState& trajectory, const aiAvoidanceData& avoidance, float dt)
{
    const maVector3D ownVelocity = FlightModelScaled(FlightModelNose(trajectory.m_orientation), trajectory.m_speed);
    maVector3D sum(0.0f, 0.0f, 0.0f);
    for (const aiAvoidanceNeighbour& neighbour : avoidance.neighbours)
    {
        // An empty slot adds nothing at all (whatever its stale state holds).
        if (!(neighbour.radius >= 0.0f))
            continue;
        const maVector3D velocity = FlightModelScaled(FlightModelNose(neighbour.state.m_orientation), neighbour.state.m_speed);
        // Points from this aircraft to the neighbour, with the neighbour moved ahead by one step.
        const maVector3D offset =
            Difference(Sum(neighbour.state.m_position, FlightModelScaled(velocity, dt)), trajectory.m_position);
        const maVector3D relative = Difference(velocity, ownVelocity);
        float speed = maVector3D::Length(relative);
        // Equal velocities (every formation) have no approach direction: the push then works
        // on the present offset alone.
        maVector3D approach(0.0f, 0.0f, 0.0f);
        if (speed >= maEpsilon23)
            approach = FlightModelScaled(relative, 1.0f / speed);
        else
            speed = maEpsilon23;
        // Distance still to travel along the relative course until the closest point. It is 0 when
        // the aircraft are already separating, so the present offset is used.
        const float closing = maMax(-maVector3D::Dot(offset, approach), 0.0f);
        const maVector3D closest = Sum(offset, FlightModelScaled(approach, closing));
        const float distance = maVector3D::Length(closest);
        maVector3D away;
        if (distance * distance >= maEpsilon23)
            away = FlightModelScaled(closest, 1.0f / distance);
        else
        {
            // Dead on course for a hit: dodge sideways (level right of the approach), or along
            // X when the approach is vertical.
            maVector3D side;
            maVector3D::Cross(&side, k_worldUp, approach);
            maVector3D::SafeNormalised(&away, side, maVector3D(1.0f, 0.0f, 0.0f));
        }
        // Time to the closest approach, cut off at 2 seconds, where the strength reaches 0. A pass
        // 1 second away gets 3.75, an immediate one 7.5.
        const float tau = maClamp(closing / speed, 0.0f, 2.0f);
        const float strength = 7.5f * (1.0f - tau * 0.5f);
        // away points at the neighbour, so a push away from it is negative, and the min drops
        // neighbours that will pass outside the margin. Radii of 5 and 5 with a distance of 10
        // leave an overlap of 4, which at a strength of 3.75 pushes by 15.
        const float push = maMin(0.0f, -(neighbour.radius + avoidance.radius + 4.0f - distance) * strength);
        sum = Sum(sum, FlightModelScaled(away, push));
    }
    // Limits the combined push, not each part, so a crowd of neighbours cannot throw the aircraft
    // sideways.
    const float length = maVector3D::Length(sum);
    if (length > 15.0f)
        sum = FlightModelScaled(sum, 15.0f / length);
    return sum;
}

// Two independent oscillators drift the aircraft: index 0 along its right wing and, if asked, in
// roll, index 1 along its up axis. Each completes a sine period and then draws a new period and
// amplitude.
void aiFlightPhysics_Sway(aiFlightPhysics& physics, float dt, uint32_t seed, maVector3D* offset, bool roll,
                          const aiFlightEnvironment& environment)
{
    const float strength = environment.Float(aiFlightConstant_PlaneSwayStrength);
    const float minTime = environment.Float(aiFlightConstant_PlaneSwayMinTime);
    const float maxTime = environment.Float(aiFlightConstant_PlaneSwayMaxTime);
    float phase[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        physics.m_swayTimer[i] += dt;
        if (physics.m_swayTimer[i] >= physics.m_swayPeriod[i])
        {
            utlRandom generator;
            // The generator is local and seeded by the caller, so the draws depend only on the
            // seed and their order: period first, then amplitude.
            utlRandom_Seed(&generator, seed);
            physics.m_swayTimer[i] -= physics.m_swayPeriod[i];
            physics.m_swayPeriod[i] = utlRandomRange(&generator, minTime, maxTime);
            // A negative draw becomes 0, which gives that axis a rest for the coming period.
            physics.m_swayAmplitude[i] = maMax(utlRandomRange(&generator, -strength, strength), 0.0f);
        }
        // A period of 0 (sway times of 0) sways not at all.
        phase[i] = physics.m_swayPeriod[i] > 0.0f ? std::sin(kFlightModelTwoPi * physics.m_swayTimer[i] / physics.m_swayPeriod[i])
                                                  : 0.0f;
    }
    maQuaternion& q = physics.m_common.m_trajectory.m_orientation;
    maVector3D right, up;
    maQuaternion_GetXAxis(&right, q);
    maQuaternion_GetYAxis(&up, q);
    // The period is a factor too, so slower swings also reach further.
    const float first = physics.m_swayPeriod[0] * physics.m_swayAmplitude[0] * phase[0];
    const float second = physics.m_swayPeriod[1] * physics.m_swayAmplitude[1] * phase[1];
    *offset = Sum(*offset, Sum(FlightModelScaled(right, first), FlightModelScaled(up, second)));
    if (roll)
    {
        const float angle = -phase[0] * environment.Float(aiFlightConstant_PlaneSwayMaxRoll) - right.y;
        maQuaternion_Multiply(&q, AxisRotation(2, angle), q);
    }
}

void aiFlightPhysics_ApplySway(aiFlightPhysics& physics, float dt, const aiFlightEnvironment& environment)
{
    maVector3D& position = physics.m_common.m_trajectory.m_position;
    // Truncated toward zero; positions beyond the 32-bit range (never in a mission) saturate.
    const float sum = maClamp(position.x + position.y + position.z, -2147483520.0f, 2147483520.0f);
    // Seeding from the position makes the sway repeatable for the same place: a coordinate sum of
    // 130.7 gives 130. The clamp above matters because converting a float outside the integer
    // range is undefined.
    const uint32_t seed = uint32_t(int32_t(sum));
    aiFlightPhysics_Sway(physics, dt, seed, &position, false, environment);
}

// Shows a hit as a short shake laid over the flight path. Each call takes out the offset and
// rotation it added last time, adds the current ones, remembers them and fades the source values,
// so nothing permanent stays in the path.
void aiFlightPhysics_DecayJolt(aiFlightPhysics& physics, float dt)
{
    const maVector3D& angles = physics.m_joltAngles;
    const maQuaternion& applied = physics.m_joltAppliedRotation;
    const bool still = std::fabs(angles.x) <= maEpsilon23 && std::fabs(angles.y) <= maEpsilon23 &&
                       std::fabs(angles.z) <= maEpsilon23;
    const bool identity = applied.w == 1.0f && applied.x == 0.0f && applied.y == 0.0f && applied.z == 0.0f;
    // Stopping needs both tests: with the angles gone, the rotation applied last still has to be
    // taken out once more.
    if (still && identity)
        return;
    // Frame-based fading: a step of 1/60 halves the jolt, and 1/30 or longer removes it in one go.
    const float f = maClamp(1.0f - 30.0f * dt, 0.0f, 1.0f);
    aiPhysicsState& state = physics.m_common.m_trajectory;
    state.m_position = Sum(Difference(state.m_position, physics.m_joltAppliedOffset), physics.m_joltOffset);
    maQuaternion undone;
    // The conjugate undoes a unit rotation. It goes on the left because the jolt was applied on
    // the left.
    maQuaternion_Multiply(&undone, maQuaternion(applied.w, -applied.x, -applied.y, -applied.z), state.m_orientation);
    // Roll, pitch, yaw in radians from the pitch, yaw, roll degrees.
    const float toRadians = maPi / 180.0f;
    maQuaternion jolt;
    maQuaternion_FromEulerAngles(&jolt, maVector3D(angles.z * toRadians, angles.x * toRadians, angles.y * toRadians));
    maQuaternion_Multiply(&state.m_orientation, jolt, undone);
    // The applied values must be stored before the fading below; otherwise the next call would
    // subtract less than was added and the aircraft would drift.
    physics.m_joltAppliedOffset = physics.m_joltOffset;
    physics.m_joltAppliedRotation = jolt;
    physics.m_joltOffset = FlightModelScaled(physics.m_joltOffset, f);
    physics.m_joltAngles = FlightModelScaled(physics.m_joltAngles, f);
}

// ---------------------------------------------------------------------------
maQuaternion aiFlightPhysics_Normalised(const maQuaternion& q)
{
    const float lengthSquared = maQuaternion_Dot(q, q);
    // Catches a zero quaternion and also NaN, both of which would otherwise spread through the
    // divide.
    if (!(lengthSquared > 0.0f))
        return maQuaternion_Identity;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return maQuaternion(q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse);
}

// Combines the rates into one step of rotation. Roll, pitch and yaw act about body axes and are
// multiplied on the right; the turn caused by banking acts about the world's vertical and goes on
// the left. The result is not normalised.
maQuaternion aiFlightPhysics_Rotate(const maQuaternion& q, const aiFlightPhysics& physics,
                                    const aiFlightPhysicsRow& row, float driftAgility, float bankAgility, float dt)
{
    const aiAttitude attitude = aiFlightPhysics_Attitude(q);
    const maQuaternion roll = SmallAngle(2, -physics.m_rollRate * dt);
    // upY is negative only when inverted, and the added pitch then lowers the nose toward the
    // ground. Upright flight gets nothing from this term.
    const maQuaternion pitch =
        SmallAngle(0, (physics.m_pitchRate + row.MaxInvertedPitchRate * maMin(attitude.upY, 0.0f) * driftAgility) * dt);
    const maQuaternion yaw = SmallAngle(1, -physics.m_yawRate * dt);
    // A lowered right wing has a negative rightY, which gives a positive turn to the right. With a
    // maximum rate of 0.5 and rightY at -0.5 the aircraft turns at 0.25 radians per second.
    const maQuaternion bank = SmallAngle(1, -row.MaxBankTurnRate * attitude.rightY * bankAgility * dt);
    maQuaternion body, world, result;
    maQuaternion_Multiply(&body, roll, pitch);
    maQuaternion_Multiply(&body, body, yaw);
    maQuaternion_Multiply(&world, bank, q);
    return *maQuaternion_Multiply(&result, world, body);
}

bool aiFlightPhysics_RatesWantContrails(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                                        const aiFlightEnvironment& environment)
{
    // The threshold is a fraction of the row's maximum rate, and either axis is enough: at 0.8
    // with a maximum roll rate of 2, contrails start above 1.6.
    const float threshold = environment.Float(aiFlightConstant_ContrailActivateThreshold);
    return threshold < std::fabs(physics.m_rollRate) / row.MaxRollRate ||
           threshold < std::fabs(physics.m_pitchRate) / row.MaxPitchRate;
}

void aiFlightPhysics_PostContrails(const aiFlightPhysics& physics, bool on)
{
    // Both directions set bits, one in the request to switch on and the other in the request to
    // switch off. Nothing is cleared here.
    const int32_t entity = int32_t(physics.m_common.m_entityId);
    if (on)
        aiEntityManagerInvoke::OrControlFlags(entity, aiFlightRequest_ContrailMask);
    else
        aiEntityManagerInvoke::OrControlFlags2(entity, aiFlightRequest_ContrailMask);
}

void aiFlightPhysics_GroundPush(const aiFlightPhysics& physics, float gearPenetration, maVector3D* position)
{
    // Only ever lifts: a gear above the ground has a negative penetration, which the max turns
    // into 0.
    if ((physics.m_flightFlags & aiFlightFlag_NoGroundPush) == 0)
        position->y += maMax(gearPenetration, 0.0f);
}

// ---------------------------------------------------------------------------
void aiFlightPhysics_Integrate(aiFlightPhysics& physics, const aiAvoidanceData* avoidance,
                               const aiFlightControls& controls, float dt, const aiFlightEnvironment& environment)
{
    const aiFlightPhysicsRow& row = environment.Row(physics.m_common.m_propertiesIndex);
    aiPhysicsState& state = physics.m_common.m_trajectory;
    // Start-of-step values. The stored state stays unchanged until the write-back, since the speed
    // and avoidance helpers read it from the record.
    const maQuaternion q = state.m_orientation;
    const maVector3D p = state.m_position;
    const float s = state.m_speed;
    // Without an avoidance record the ground height is unknown, so no push is made.
    const float gear = avoidance != nullptr ? aiFlightPhysics_GearPenetration(physics, *avoidance, row) : 0.0f;
    const bool hold = (physics.m_common.m_physicsFlags & aiPhysicsFlag_Hold) != 0;

    maQuaternion orientation = q;
    maVector3D position = p;
    float speed = s;
    // A held aircraft skips rates, speed, steering and movement; its orientation is still
    // normalised, and sway below may still move it.
    if (!hold)
    {
        const uint16_t flags = physics.m_flightFlags;
        const bool onGround = (flags & aiFlightFlag_OnGround) != 0;
        float minScale = 1.0f, maxScale = 1.0f, throttleScale = 1.0f, agility = 1.0f;
        // Either flag brings the assisted speed limits and throttle, but only AssistedPhysics
        // changes the agility too.
        if ((flags & aiFlightFlag_AssistedPhysics) != 0 || (flags & aiFlightFlag_AssistedSpeedOnly) != 0)
        {
            minScale = environment.Float(aiFlightConstant_AssistedMinSpeedScalar);
            maxScale = environment.Float(aiFlightConstant_AssistedMaxSpeedMultiplier);
            throttleScale = environment.Float(aiFlightConstant_AssistedThrottleMultiplier);
            if ((flags & aiFlightFlag_AssistedPhysics) != 0)
                agility = environment.Float(aiFlightConstant_AssistedAgilityMultiplier);
        }
        const bool player = (physics.m_common.m_physicsFlags & aiPhysicsFlag_Player) != 0;
        maxScale *= environment.Float(player ? aiFlightConstant_PlayerMaxSpeedFactor : aiFlightConstant_AIMaxSpeedFactor);
        if (environment.Int(aiFlightConstant_AISpeedAffectsAgility) != 0)
            agility *= aiFlightPhysics_SpeedAgility(row, s, environment.Float(aiFlightConstant_AISlowSpeedAgilityModifier),
                                                    environment.Float(aiFlightConstant_AIFastSpeedAgilityModifier));
        // Must come before the contrail test and the rotation, which both read the new rates.
        aiFlightPhysics_UpdateRates(physics, row, controls, dt, agility);
        const aiAttitude attitude = aiFlightPhysics_Attitude(q);

        if (row.UnitType != aiUnitType_Bomber)
        {
            physics.m_contrailTimer -= dt;
            // The timer enforces a minimum duration for each contrail state, so rates hovering
            // around the threshold cannot make it flicker.
            if (physics.m_contrailTimer <= 0.0f)
            {
                physics.m_contrailTimer = 0.0f;
                const bool wanted =
                    aiFlightPhysics_RatesWantContrails(physics, row, environment) ||
                    (attitude.forwardY < 0.0f &&
                     std::fabs(attitude.forwardY) > environment.Float(aiFlightConstant_ContrailDiveActivateThreshold));
                // Posts while contrails are wanted, and once more to switch them off. An aircraft
                // whose contrails are off and not wanted sends nothing.
                if (wanted || physics.m_contrailOn != 0)
                {
                    aiFlightPhysics_PostContrails(physics, wanted);
                    physics.m_contrailOn = wanted ? 1 : 0;
                    physics.m_contrailTimer = environment.Float(aiFlightConstant_ContrailMinimumDuration);
                }
            }
        }

        orientation = aiFlightPhysics_Rotate(q, physics, row, agility, agility, dt);
        float minFactor, maxFactor;
        aiFlightPhysics_ClimbDiveFactors(row, attitude.forwardY, &minFactor, &maxFactor);
        speed = aiFlightPhysics_UpdateSpeed(physics, row, controls, attitude.forwardY, dt, minFactor * minScale,
                                            maxFactor * maxScale, throttleScale, environment);

        const maVector3D nose = FlightModelNose(q);
        // Movement uses the speed and nose from the start of the step; the new speed and
        // orientation take effect in the next one.
        const maVector3D velocity = FlightModelScaled(nose, s);
        maVector3D direction;
        maVector3D::SafeNormalised(&direction, velocity, nose);
        // Receives the orientation already turned by the controls, so the guide blends on top of
        // the pilot's input.
        maVector3D steer = aiFlightPhysics_Guide(physics.m_pathState, controls, p, dt, &orientation, direction,
                                                 onGround, environment);
        // Bombers and aircraft on the ground do not dodge; they follow their guidance only.
        if (avoidance != nullptr && (flags & (aiFlightFlag_Bomber | aiFlightFlag_OnGround)) == 0)
            steer = Sum(steer, aiFlightPhysics_AvoidancePush(state, *avoidance, dt));
        // Smooths steering over several steps, so a sudden push does not jerk the aircraft: a
        // steady steer of 10 gives 2, then 3.6, then 4.88.
        physics.m_extraVelocity = Sum(FlightModelScaled(physics.m_extraVelocity, 0.8f), FlightModelScaled(steer, 0.2f));
        position = Sum(p, FlightModelScaled(Sum(velocity, physics.m_extraVelocity), dt));
        // Applied after the move, using the penetration measured at the start of the step.
        aiFlightPhysics_GroundPush(physics, gear, &position);
    }

    // The small-angle turns leave the quaternion off unit length, and without this the error would
    // grow from step to step.
    state.m_orientation = aiFlightPhysics_Normalised(orientation);
    state.m_position = position;
    state.m_speed = speed;
    // Sway writes to the stored position, so it has to follow the write-back or its offset would
    // be overwritten.
    if ((physics.m_flightFlags & aiFlightFlag_Complex) != 0 && (physics.m_flightFlags & aiFlightFlag_OnGround) == 0)
        aiFlightPhysics_ApplySway(physics, dt, environment);
    // Comes last so that the jolt is laid over the finished state; while held, it stays frozen as
    // it is.
    if (!hold)
        aiFlightPhysics_DecayJolt(physics, dt);
}
