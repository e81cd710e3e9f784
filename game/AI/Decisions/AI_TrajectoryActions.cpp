/*
 * Flies an aircraft along a pursuit by rebuilding, on each update, a geometry from its own state
 * to an aim point and turning that into control values. The update finds the target in the
 * knowledge record, then picks one of three geometries: a plain offset, a predicted approach
 * point, or a point ahead of the target while overshooting. Throttle is worked out next, and the
 * controls are then filled by the steering laws, by the guidance hand-over, or by ground avoidance
 * alone. The overshoot timer and the coasting flag in the action's parameters carry the phase from
 * one update to the next, so an Init function has to fill them first.
 */
#include "AI/Decisions/AI_TrajectoryActions.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_ActionCommon.h"
#include "AI/Combat/AI_AimGeometry.h"
#include "AI/Flight/AI_ControlAngles.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Flight/AI_VectorHelpers.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "PHY_VectorOps.h"
#include "Utility/UTL_Random.h"

namespace
{
// The cosine of 30 degrees, used both for the in-range test and for deciding that the nose points
// too far from the target to keep accelerating.
constexpr float kInRangeDot = 0.866f;
constexpr float kMinGuideFraction = 0.01f;
constexpr float kOvershootLead = 150.0f;
constexpr float kDampingDistance = 10.0f;
// Upper limits, in radians, for the guide pose's tilt: about 7 degrees in pitch and 10 in bank.
constexpr float kMaxPitchTilt = 0.125f;
constexpr float kMaxBankTilt = 0.175f;

maVector3D Rotate(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    return *maQuaternion_RotateVector(&r, q, v);
}

maQuaternion Multiply(const maQuaternion& a, const maQuaternion& b)
{
    maQuaternion r;
    return *maQuaternion_Multiply(&r, a, b);
}

// min(distance / 10, 1): the commands fade out on the target itself.
float Damping(float distance)
{
    return maMin(distance / kDampingDistance, 1.0f);
}

// A small constant, or the fallback when the caller gave no table.
float Constant(const aiActionContext& context, uint32_t id, float fallback)
{
    if (context.constants == nullptr)
        return fallback;
    aiFlightEnvironment table;
    table.constants = context.constants;
    return table.Float(id);
}

aiPhysicsState TargetState(const aiKnowledgeTarget& target)
{
    return aiPhysicsState_Make(
        maVector3D(target.targetPosition[0], target.targetPosition[1], target.targetPosition[2]),
        maQuaternion(target.targetOrientation[0], target.targetOrientation[1], target.targetOrientation[2],
                     target.targetOrientation[3]),
        target.sample[3]);
}

// The hostile slot is looked at first, so it wins if both slots hold the same id.
const aiKnowledgeTarget* FindTarget(const aiKnowledgeComplex& knowledge, int32_t targetId)
{
    if (knowledge.hostileTarget.targetId == targetId)
        return &knowledge.hostileTarget;
    if (knowledge.friendlyTarget.targetId == targetId)
        return &knowledge.friendlyTarget;
    return nullptr;
}

// The offset in the world: turned by the target's heading alone (mode 1) or its full attitude.
maVector3D WorldOffset(const aiAction_AttainTrajectory& pursuit, const maQuaternion& targetOrientation)
{
    const maVector3D offset(pursuit.offset[0], pursuit.offset[1], pursuit.offset[2]);
    if (pursuit.offsetMode != 1)
        return Rotate(targetOrientation, offset);
    // Heading mode keeps a slot level while the target pitches or rolls. The quaternion turns
    // about the vertical axis by the nose's heading: for a nose along +x the heading is 90 degrees
    // and half of it 45, giving (0.707, 0, 0.707, 0), which carries an offset of (0, 0, 10) to
    // (10, 0, 0).
    const maVector3D nose = aiVector_Nose(targetOrientation);
    const float half = 0.5f * std::atan2(nose.x, nose.z);
    return Rotate(maQuaternion(std::cos(half), 0.0f, std::sin(half), 0.0f), offset);
}

// The standard geometry toward a point, with the orientation and speed given for the target.
void GeometryToward(aiTargetGeometry& geometry, const aiPhysicsState& own, const maVector3D& point,
                    const maQuaternion& orientation, float speed)
{
    aiControl_TargetGeometry(geometry, own, aiPhysicsState_Make(point, orientation, speed),
                             maVector3D(0.0f, 0.0f, 0.0f));
}

// Aims short of where the target will be. With the target at z 1000 moving at 100 m/s along z, an
// intercept time of 2 s predicts z 1200; from the origin, a stand-off of 50 puts the aim point at
// z 1150. Without a positive intercept time the present position is used.
void ApproachGeometry(aiTargetGeometry& geometry, const aiAction_AttainTrajectory& pursuit, const aiPhysicsState& own,
                      const aiPhysicsState& target)
{
    const maVector3D targetVelocity = target.GetVelocity();
    const maVector3D ownVelocity = own.GetVelocity();
    const float t = aiAim_InterceptTime(own.m_position, ownVelocity, target.m_position, targetVelocity,
                                        pursuit.projectileSpeed);
    const maVector3D predicted = t > 0.0f ? phyAdd(target.m_position, phyMul(targetVelocity, t)) : target.m_position;
    maVector3D towards;
    // If the aircraft is already at the predicted point the direction becomes zero, and the
    // stand-off then moves nothing.
    maVector3D::SafeNormalised(&towards, phySub(predicted, own.m_position), maVector3D(0.0f, 0.0f, 0.0f));
    const maVector3D aimPoint = phySub(predicted, phyMul(towards, pursuit.approachStandOff));

    maQuaternion look;
    maQuaternion_FromForwardAndUp(&look, phySub(aimPoint, own.m_position), maVector3D(0.0f, 1.0f, 0.0f),
                                  own.m_orientation);
    GeometryToward(geometry, own, aimPoint, look, target.m_speed);
    // Replaces the distance to the aim point with the one to the target itself. The rudder command
    // fades by this value, while the bank and pitch commands fade by geometry.distance.
    geometry.straightDistance = phyLength(phySub(target.m_position, own.m_position));
    // Half the sight rate of the real relative motion.
    const maVector3D relative = phySub(targetVelocity, ownVelocity);
    // A horizontal axis at right angles to the line of sight; for a line along +z it is +x. For a
    // vertical line it is zero, and so is the sight rate.
    maVector3D side;
    maVector3D::SafeNormalised(&side, maVector3D(geometry.direction.z, 0.0f, -geometry.direction.x),
                               maVector3D(0.0f, 0.0f, 0.0f));
    // A relative sideways speed of 20 m/s at 200 m gives half of atan(0.1), about 0.05. The
    // distance test prevents a division by zero.
    geometry.lateralSightRate =
        geometry.distance > 0.0f ? 0.5f * std::atan(phyDot(relative, side) / geometry.distance) : 0.0f;
    geometry.verticalSightRate = 0.0f;
    geometry.speedDifference = target.m_speed - own.m_speed;
}

// Steers to a point overshootLead metres from the target, along a nose direction blended from both
// aircraft by inFrontWeight.
void OvershootGeometry(aiTargetGeometry& geometry, const aiAction_AttainTrajectory& pursuit, const aiPhysicsState& own,
                       const aiPhysicsState& target)
{
    maQuaternion blend;
    maQuaternion_Slerp(&blend, pursuit.inFrontWeight, own.m_orientation, target.m_orientation);
    const maVector3D aimPoint = phyAdd(target.m_position, phyMul(aiVector_Nose(blend), pursuit.overshootLead));
    GeometryToward(geometry, own, aimPoint, own.m_orientation, own.m_speed);
    // Fixing this at 1 leaves distance as the only condition in the in-range tests. With both
    // sight rates at zero, bank follows heading error alone and pitch follows elevation alone.
    geometry.forwardDot = 1.0f;
    geometry.lateralSightRate = 0.0f;
    geometry.verticalSightRate = 0.0f;
    geometry.speedDifference = target.m_speed - own.m_speed;
}

// Hands the aircraft to the flight model's pull toward a guide pose between the inner and
// outer distances.
void GuidanceHandOver(const aiActionContext& context, const aiTargetGeometry& geometry,
                      const aiAction_AttainTrajectory& pursuit, const aiTrajectoryInputs& inputs, float inner,
                      float outer)
{
    const aiPhysicsState& own = inputs.physics->m_common.m_trajectory;
    const float clearance = context.settings.groundClearance;
    maVector3D guide = geometry.aimPoint;
    // The guide point is kept at least the clearance above the ground, since the pull would
    // otherwise draw the aircraft down to a low target.
    guide.y = maMax(guide.y, context.knowledge->groundHeight + clearance);
    // Measures how far the guide was raised, reaching 1 at a quarter of the clearance. With a
    // clearance of 40, raising it by 5 gives 0.5 and a pull of 3.25; from 10 upward the pull stays
    // at 3.5. A zero clearance skips the division.
    const float lift = clearance > 0.0f ? maClamp((guide.y - geometry.aimPoint.y) * 4.0f / clearance, 0.0f, 1.0f) : 0.0f;
    const float pull = 3.0f + 0.5f * lift;

    const maVector3D toGuide = phySub(guide, own.m_position);
    const float distance = phyLength(toGuide);
    maVector3D unit;
    maVector3D::SafeNormalised(&unit, toGuide, maVector3D(0.0f, 0.0f, 0.0f));
    const maVector3D local = aiVector_ToLocal(own.m_orientation, unit);
    const float dt = context.timeStep;
    // Falls to zero once a single step at the current speed would cover the remaining distance, so
    // the tilts vanish on arrival. With a step of 0.02 s, 100 m to go and 100 m/s, it is 0.02 * 98
    // = 1.96.
    const float reach = maMax(dt * (distance - own.m_speed * dt), 0.0f);
    // The limit applies before the multiplication by the local direction, so a guide straight
    // ahead gives no tilt and the limit is reached only for one square above or below.
    const float p = maMin(inputs.row->MaxPitchRate * reach * inputs.agility, kMaxPitchTilt) * local.y;
    const float q = maMin(3.0f * inputs.agility * reach * inputs.row->MaxRollRate, kMaxBankTilt) * local.x;
    // Small tilts taken as they are, not normalised.
    const maQuaternion pitchTilt(1.0f - std::fabs(p) * 0.5f, -p * 0.5f, 0.0f, 0.0f);
    const maQuaternion bankTilt(1.0f - std::fabs(q) * 0.5f, 0.0f, 0.0f, -q * 0.5f);

    aiFlightControls& controls = *context.controls;
    controls.m_guidePosition = guide;
    // Multiplying the tilts on the right applies them in the target orientation's own axes, pitch
    // before bank.
    controls.m_guideOrientation = Multiply(Multiply(geometry.targetOrientation, pitchTilt), bankTilt);
    controls.m_spare1 = geometry.targetSpeed;
    // Full pull at the inner distance and closer, fading to none at the outer one. With 100 and
    // 200 as the limits, a distance of 150 gives half, so a pull of 3 at strength 1 becomes 1.5.
    // The two limits must differ, which the caller ensures by skipping this function at a
    // guideFraction of 1.
    controls.m_guideGain = maMin((outer - distance) / (outer - inner), 1.0f) * pull * pursuit.guideStrength;
    controls.m_guidePath = 0;
}

void InitPlain(aiAction& action, const aiKnowledgeTarget& target, const maVector3D& offset, float range,
               int32_t offsetMode, float speed, float guideFraction, float guideStrength)
{
    action.m_update = aiActionType_AttainTrajectory;
    aiAction_AttainTrajectory& pursuit = action.As<aiAction_AttainTrajectory>();
    std::memset(&pursuit, 0, sizeof(pursuit));
    pursuit.targetId = target.targetId;
    pursuit.targetSpeed = target.sample[3];
    pursuit.range = range;
    pursuit.offset[0] = offset.x;
    pursuit.offset[1] = offset.y;
    pursuit.offset[2] = offset.z;
    pursuit.approachStandOff = 1.0f;
    pursuit.projectileSpeed = 1.0f;
    pursuit.overshootEnabled = 0;
    pursuit.overshootDuration = 0.0f;
    // Must be negative: Update takes any value from 0 up as a running overshoot, so the zero left
    // by the memset would start one.
    pursuit.overshootTimer = -1.0f;
    pursuit.inFrontWeight = 0.0f;
    pursuit.offsetMode = offsetMode;
    pursuit.speed = speed;
    pursuit.overshootLead = 0.0f;
    pursuit.coasting = 0;
    // Written as a negated comparison so that NaN also ends up as 1, meaning no hand-over. An
    // input of 0.005 becomes 0.01, 0.5 stays, and 1.5 becomes 1.
    if (!(guideFraction < 1.0f))
        pursuit.guideFraction = 1.0f;
    else if (guideFraction < kMinGuideFraction)
        pursuit.guideFraction = kMinGuideFraction;
    else
        pursuit.guideFraction = guideFraction;
    pursuit.guideStrength = guideStrength;
}
} // namespace

// ---------------------------------------------------------------------------

float aiTrajectory_ClosingFactor(float closingValue)
{
    // Stretches or shrinks the engagement range: 0.4 gives 1.4, -0.2 gives 0.8, and -0.9 stops at
    // 0.5.
    return closingValue > 0.0f ? 1.0f + closingValue : maMax(1.0f + closingValue, 0.5f);
}

bool aiTrajectory_InRange(const aiTargetGeometry& geometry, float length)
{
    return length > geometry.distance && geometry.forwardDot >= kInRangeDot;
}

float aiTrajectory_BankCommand(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs)
{
    const aiFlightPhysicsRow& row = *inputs.row;
    const maQuaternion& orientation = inputs.physics->m_common.m_trajectory.m_orientation;
    const float wanted =
        maClamp(2.0f * (row.MaxBankTurnRate * geometry.lateralSightRate * inputs.agility * 20.0f + geometry.headingError),
                -maHalfPi, maHalfPi) *
        (1.0f - 0.25f * geometry.direction.y);
    // Wrapping makes the aircraft roll the short way round.
    const float error = maWrapAngle(wanted - aiControl_BankAngle(orientation));
    // Full authority while the vertical part of the nose is at most 0.5, half at 0.625, none from
    // 0.75, because bank loses its meaning as the nose nears the vertical.
    const float authority = maClamp(3.0f - 4.0f * std::fabs(aiVector_Nose(orientation).y), 0.0f, 1.0f);
    // An error of 90 degrees gives a full command and 45 degrees gives half.
    return maClamp(error * (2.0f / maPi) * authority * Damping(geometry.distance), -1.0f, 1.0f);
}

// Gives a negative command for a target above the nose. In level flight with the target 30 degrees
// up, dead ahead sideways and with no sight rate, elevation is 0.524, t is 1.047 and the command
// is -2.094 / pi, about -0.67.
float aiTrajectory_PitchCommand(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs)
{
    const aiFlightPhysicsRow& row = *inputs.row;
    const float noseY = aiVector_Nose(inputs.physics->m_common.m_trajectory.m_orientation).y;
    // Stays zero until the nose is more than 30 degrees above the horizon, then rises to 1 at the
    // vertical.
    const float e = maMax(2.0f * noseY - 1.0f, 0.0f);
    const float ly = geometry.localDirection.y;
    const float lx = geometry.localDirection.x;
    const float rate = ly > 0.0f ? row.PitchDeceleration : row.PitchAcceleration;
    // The angle above the aircraft's own level plane, capped at 45 degrees upward only. Its share
    // in the next step shrinks as the target moves out to the side, where bank has to bring it
    // round first.
    const float elevation = maMin(maHalfPi - maFastArcCos(ly), 0.25f * maPi);
    const float t =
        2.0f * (geometry.verticalSightRate * rate * inputs.agility + elevation * maMax(1.0f - std::fabs(lx), 0.0f));
    // The mix depends on e: at 0 it is 2t, at 0.5 it is t, and at 1 it is e itself, so in a
    // vertical climb the target no longer affects the pitch.
    return maClamp(-(t + (e - t) * (2.0f * e - 1.0f)) * Damping(geometry.distance) / maPi, -1.0f, 1.0f);
}

float aiTrajectory_YawCommand(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs)
{
    const aiFlightPhysicsRow& row = *inputs.row;
    const float g = inputs.agility;
    // Using both components keeps the correct side for a target behind, up to 180 degrees either
    // way.
    const float bearing = std::atan2(geometry.localDirection.x, geometry.localDirection.z);
    const float rate = inputs.physics->m_yawRate;
    const float turn = (bearing + rate * rate / (2.0f * row.YawDeceleration * g)) / (row.YawAcceleration * g);
    return -maClamp(turn, -1.0f, 1.0f) * Damping(geometry.straightDistance);
}

// Brakes once the remaining distance is below the stand-off plus the distance needed to lose the
// speed difference, v * v / (2 * a). In level flight, 20 m/s at a throttle deceleration of 5 needs
// 400 / 10 = 40 m. A nose more than 30 degrees off the target also brakes.
float aiTrajectory_CloseAndBrakeThrottle(const aiTargetGeometry& geometry, const aiTrajectoryInputs& inputs,
                                         float standOff, float throttleMultiplier)
{
    const aiFlightPhysicsRow& row = *inputs.row;
    const maVector3D nose = aiVector_Nose(inputs.physics->m_common.m_trajectory.m_orientation);
    const float ny = nose.y;
    // The sign lets a climb add to the deceleration and a dive take from it. The cubed nose
    // component keeps the effect small at shallow angles.
    const float c = ny >= 0.0f ? -row.ClimbDeceleration : row.DiveAcceleration;
    const float deceleration = 2.0f * (row.ThrottleDeceleration * throttleMultiplier - std::fabs(ny * ny * ny) * c);
    const float closing = geometry.speedDifference * geometry.speedDifference;
    // Without a way to slow down any closing speed needs the brake.
    float braking = 0.0f;
    // FLT_MAX makes the distance test true at any real range. With no speed difference only the
    // stand-off counts.
    if (closing > 0.0f)
        braking = deceleration > 0.0f ? maMax(closing / deceleration, 0.0f) : FLT_MAX;
    const bool brake =
        geometry.distance < standOff + braking || maVector3D::Dot(nose, geometry.direction) < kInRangeDot;
    return brake ? -1.0f : 1.0f;
}

void aiAction_AttainTrajectory_Init(aiAction& action, const aiKnowledgeTarget& target, const maVector3D& offset,
                                    float range, int32_t offsetMode, float speed, float guideFraction,
                                    float guideStrength)
{
    InitPlain(action, target, offset, range, offsetMode, speed, guideFraction, guideStrength);
}

void aiAction_AttainTrajectory_InitWithOvershoot(aiAction& action, const aiKnowledgeTarget& target,
                                                 const aiLogicProperties* properties, float range,
                                                 float approachStandOff, float projectileSpeed)
{
    InitPlain(action, target, maVector3D(0.0f, 0.0f, 0.0f), range, 0, -1.0f, 1.0f, 1.0f);
    aiAction_AttainTrajectory& pursuit = action.As<aiAction_AttainTrajectory>();
    pursuit.overshootEnabled = 1;
    // Without properties the duration stays 0, so Update keeps flying the approach geometry and no
    // overshoot begins.
    if (properties != nullptr)
    {
        const aiDogfightOvershootParameters& overshoot = properties->DogfightOvershooting;
        // Drawn once at set-up, so the length is fixed for the whole action.
        pursuit.overshootDuration = overshoot.GetRunOvershoot(utlRandom_Float(utlRandom_GetCurrent()));
        pursuit.inFrontWeight = overshoot.InFrontWeight;
    }
    pursuit.overshootLead = kOvershootLead;
    pursuit.approachStandOff = approachStandOff;
    pursuit.projectileSpeed = projectileSpeed;
}

int32_t aiAction_AttainTrajectory_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_AttainTrajectory& pursuit = action.As<aiAction_AttainTrajectory>();
    if (pursuit.targetId == -1 || context.knowledge == nullptr)
        return 1;
    const aiKnowledgeTarget* record = FindTarget(*context.knowledge, pursuit.targetId);
    // The negated test also ends the action when the health is NaN.
    if (record == nullptr || !(record->targetHealth > 0.0f))
        return 1;

    const aiFlightPhysics& physics = *context.physics;
    const aiPhysicsState& own = physics.m_common.m_trajectory;
    const aiPhysicsState target = TargetState(*record);
    const float damage = aiControl_DamageFactor(physics.m_common);
    const uint16_t flags = physics.m_flightFlags;
    const bool assisted = (flags & aiFlightFlag_AssistedPhysics) != 0;
    const bool assistedAny = (flags & (aiFlightFlag_AssistedPhysics | aiFlightFlag_AssistedSpeedOnly)) != 0;
    aiTrajectoryInputs inputs;
    inputs.physics = &physics;
    inputs.row = context.properties;
    inputs.agility = assisted ? Constant(context, aiFlightConstant_AssistedAgilityMultiplier, 1.0f) : 1.0f;

    // The stretched range serves the in-range test, the guidance limits and the finish test alike,
    // so they shift together.
    const float k = aiTrajectory_ClosingFactor(record->closingValue);
    const float reach = pursuit.range * k;
    aiTargetGeometry geometry;
    // An overshoot under way is served first and is not begun anew. When the timer runs out the
    // action ends before any control is written in that update.
    if (pursuit.overshootTimer >= 0.0f)
    {
        OvershootGeometry(geometry, pursuit, own, target);
        pursuit.overshootTimer -= context.timeStep;
        if (pursuit.overshootTimer < 0.0f)
            return 1;
    }
    else if (pursuit.overshootEnabled != 0)
    {
        ApproachGeometry(geometry, pursuit, own, target);
        // The geometry is rebuilt at once, so the update that starts the overshoot already steers
        // for the point past the target.
        if (pursuit.overshootDuration > 0.0f && aiTrajectory_InRange(geometry, reach))
        {
            pursuit.overshootTimer = pursuit.overshootDuration;
            OvershootGeometry(geometry, pursuit, own, target);
        }
    }
    else
        aiControl_TargetGeometry(geometry, own, target, WorldOffset(pursuit, target.m_orientation));

    float throttle;
    // A damaged aircraft matches the geometry's target speed, whatever speed was asked for. The
    // same factor keeps it out of the in-range branch below, so it goes on steering by the control
    // laws.
    if (damage < 1.0f)
        throttle = aiControl_Throttle(physics.m_common, geometry.targetSpeed);
    else if (pursuit.speed >= 0.0f)
        throttle = aiControl_Throttle(physics.m_common, pursuit.speed);
    else
    {
        // Either assistance flag scales the throttle, whereas the agility multiplier above needs
        // full assisted physics.
        const float multiplier = assistedAny ? Constant(context, aiFlightConstant_AssistedThrottleMultiplier, 1.0f)
                                             : 1.0f;
        throttle = aiTrajectory_CloseAndBrakeThrottle(
            geometry, inputs, pursuit.overshootEnabled != 0 ? pursuit.approachStandOff : 0.0f, multiplier);
    }
    pursuit.targetSpeed = geometry.targetSpeed;

    aiFlightControls& controls = *context.controls;
    // Coasting comes first because later branches would steer back toward the overshoot point.
    if (pursuit.coasting != 0)
        aiAction_AvoidGround(context);
    else if (aiTrajectory_InRange(geometry, reach) && damage >= 1.0f)
    {
        // Replaces the throttle worked out above with one that holds the target's speed. With a
        // reach of 200 and a guideFraction of 0.5, the hand-over blends between 200 and 100 m.
        controls.throttle = aiControl_Throttle(physics.m_common, geometry.targetSpeed);
        if (pursuit.guideFraction != 1.0f)
            GuidanceHandOver(context, geometry, pursuit, inputs, reach * pursuit.guideFraction, reach);
    }
    else
    {
        controls.yaw = aiTrajectory_BankCommand(geometry, inputs);
        controls.pitch = aiTrajectory_PitchCommand(geometry, inputs);
        controls.roll = aiTrajectory_YawCommand(geometry, inputs);
        controls.throttle = throttle;
        // Cancels a pull left by an earlier hand-over, which would otherwise act against the
        // steering commands.
        controls.m_guideGain = 0.0f;
        aiAction_AvoidGround(context);
    }

    // Finishing needs the inner distance, not just the range. A plain pursuit ends here with 1; a
    // gun pass goes on until its overshoot timer runs out or the target is lost.
    if (pursuit.guideFraction * reach > geometry.distance && geometry.forwardDot >= kInRangeDot)
    {
        if (pursuit.overshootTimer >= 0.0f)
        {
            // The timer keeps counting while coasting, so this phase ends by itself.
            pursuit.coasting = 1;
            return 0;
        }
        return pursuit.overshootEnabled == 0 ? 1 : 0;
    }
    return 0;
}
