/*
 * Sets up and steps the flying and ground-steering actions: each start function clears an action's
 * parameter block and fills it, and the matching update turns the aircraft's present state into
 * control commands for one time step. An update returns 0 to be called again and 1 when the action
 * is over. Progress between steps lives in the parameter block itself, such as controller history,
 * timers, query handles and the dive phase, so a start function must run before the first update.
 * Turning to a target and following a path ask for positions through queries, whose answers are
 * read in a later step.
 */
#include "AI/Decisions/AI_SteeringActions.h"

#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_ActionCommon.h"
#include "AI/Flight/AI_ControlAngles.h"
#include "AI/Squads/AI_Query.h"
#include "Maths/MA_Scalar.h"

// The parameters share one fixed block inside aiAction, so a type that outgrows it must fail the
// build. The fly-to parameters fill the block exactly, and their target has to stay at byte 20 of
// the action.
static_assert(sizeof(aiAction_FlyToPosition) == aiAction_ParameterBytes);
static_assert(offsetof(aiAction, m_parameters) + offsetof(aiAction_FlyToPosition, target) == 20);
static_assert(sizeof(aiAction_TurnToTarget) <= aiAction_ParameterBytes);
static_assert(sizeof(aiAction_FollowPath) <= aiAction_ParameterBytes);
static_assert(sizeof(aiAction_DiveBomb) <= aiAction_ParameterBytes);

namespace
{
constexpr float k_steeringQuarterTurn = 0.5f * maPi;
constexpr float k_onCourseAngle = 0.17453294f;  // 10 degrees
constexpr float k_fullBankError = 2.0943952f;   // 120 degrees: the error that asks for the maximum bank
// About 60.75 degrees, compared with the commanded bank and not with the bank already flown.
constexpr float k_turnToTargetPullBank = 1.0602875f;
// Ground path kinds: start value, end value, rate.
struct PathKind
{
    const char* name;
    float start;
    float end;
    float rate;
};
// The start value is used from the first answered step, the end value while the waypoint is still
// unknown, and end plus rate on arrival: 0 for takeoff, 1 for land, 0 for taxi, 1 for fly.
constexpr PathKind k_pathKinds[4] = {
    {"takeoff", 1.0f, -1.0f, 1.0f}, {"land", 0.0f, 1.0f, 0.0f}, {"taxi", 1.0f, 0.0f, 0.0f}, {"fly", 0.0f, 0.0f, 1.0f}};
constexpr float k_rampTime = 3.0f;
// Horizontal distance at which the gear is at a path point.
constexpr float k_pathPointRadius = 2.0f;
// Nose-wheel steering fades out between these speeds (m/s).
constexpr float k_fullSteeringSpeed = 26.0f;
// Full steering up to 26 m/s, none from 50 m/s on.
constexpr float k_steeringFadeSpan = 24.0f;

constexpr float k_invertedRoll = 3.1372294f;    // 180 - 0.25 degrees
// The same quarter of a degree that k_invertedRoll stops short of a half turn.
constexpr float k_invertedTolerance = 0.004363323f;

// Clearing the block matters beyond tidiness: the fly-to action's previous commands and the dive's
// phase are not set by their start functions and rely on being 0.
template <typename T> T& BeginSteering(aiAction& action, int32_t type)
{
    action.m_update = type;
    std::memset(action.m_parameters, 0, sizeof(action.m_parameters));
    return action.As<T>();
}

// Negating the vector part inverts a quaternion only if it has unit length. In the result x points
// right, y up and z along the nose, which the atan2 calls below depend on.
maVector3D ToLocal(const maQuaternion& orientation, const maVector3D& world)
{
    const maQuaternion inverse(orientation.w, -orientation.x, -orientation.y, -orientation.z);
    maVector3D local;
    maQuaternion_RotateVector(&local, inverse, world);
    return local;
}

// A kind outside 0 to 3 is handled as taxi, so the table is never read out of bounds.
const PathKind& GetPathKind(int32_t kind)
{
    return k_pathKinds[(kind >= 0 && kind < 4) ? kind : 2];
}

// A value exactly on the band's edge gives 0: with a band of 0.05, 0.05 gives 0 and -0.06 gives
// -1.
float DeadBandSign(float value, float band)
{
    return value > band ? 1.0f : (value < -band ? -1.0f : 0.0f);
}

} // namespace

void aiAction_FlyToPosition_Init(aiAction& action, const maVector3D& target, float speed, bool groundAvoidance,
                                 bool reachCheck)
{
    aiAction_FlyToPosition& fly = BeginSteering<aiAction_FlyToPosition>(action, aiActionType_FlyToPosition);
    fly.arrivalRadius = aiAction_FlyToPosition_ArrivalRadius;
    fly.target = target;
    fly.speed = speed;
    aiPIDController_Init(fly.heading, 5.0f, 4.0f, 0.025f);
    aiPIDController_Init(fly.pitch, 5.0f, 5.0f, 0.25f);
    aiPIDController_Init(fly.bank, 5.0f, 5.0f, 0.25f);
    fly.groundAvoidance = groundAvoidance ? 1 : 0;
    fly.reachCheck = reachCheck ? 1 : 0;
}

void aiAction_TurnToTarget_Init(aiAction& action, int32_t target, float pull, float maxBank, float speed)
{
    aiAction_TurnToTarget& turn = BeginSteering<aiAction_TurnToTarget>(action, aiActionType_TurnToTarget);
    turn.target = target;
    turn.query = ivResult_None;
    // Stored with the sign the pitch command takes: a pull of 0.8 adds -0.8 to the command in a
    // steep turn.
    turn.pull = -pull;
    turn.maxBank = maxBank;
    turn.speed = speed;
    turn.mode = aiTurnToTargetMode_Direct;
    turn.onCourseAngle = k_onCourseAngle;
    // The update counts down only a limit above 0, so a negative one lets the turn run until it is
    // on course.
    turn.timeLimit = -1.0f;
    // The update that finishes a target turn returns with its query still held, so the handle is
    // left to this clean-up.
    action.m_destruct = aiActionCleanUp_TargetQuery;
}

// Lead decides when the turn ends, not how it banks: the update tests the lead error against the
// on-course angle but takes the bank from the direct error.
void aiAction_TurnToTarget_InitWithLead(aiAction& action, int32_t target, float pull, float maxBank, float speed,
                                        float timeLimit)
{
    aiAction_TurnToTarget_Init(action, target, pull, maxBank, speed);
    aiAction_TurnToTarget& turn = action.As<aiAction_TurnToTarget>();
    turn.mode = aiTurnToTargetMode_Lead;
    turn.timeLimit = timeLimit;
}

void aiAction_TurnToTarget_InitPoint(aiAction& action, const maVector3D& point, float pull, float maxBank,
                                     float speed)
{
    // Target -1 is harmless here because the point branch of the update makes no query.
    aiAction_TurnToTarget_Init(action, -1, pull, maxBank, speed);
    aiAction_TurnToTarget& turn = action.As<aiAction_TurnToTarget>();
    turn.mode = aiTurnToTargetMode_Point;
    turn.point = point;
}

void aiAction_FollowPath_Init(aiAction& action, int32_t kind, float speed, int32_t waypoint, bool ramp)
{
    aiAction_FollowPath& path = BeginSteering<aiAction_FollowPath>(action, aiActionType_FollowPath);
    path.kind = kind;
    path.speed = speed;
    // Must come from the same lookup the update uses, so that an unknown kind starts and continues
    // as taxi.
    path.gear = GetPathKind(kind).start;
    path.waypoint = waypoint;
    path.query = ivResult_None;
    path.rampTimer = ramp ? k_rampTime : 0.0f;
    action.m_destruct = aiActionCleanUp_WaypointQuery;
}

void aiAction_DiveBomb_Init(aiAction& action, const maVector3D& target)
{
    BeginSteering<aiAction_DiveBomb>(action, aiActionType_DiveBomb).target = target;
}

// ---------------------------------------------------------------------------

int32_t aiAction_FlyToPosition_Update(aiAction& action, const aiActionContext& context)
{
    // Arrival and a point that cannot be reached both end the action with 1, so the result alone
    // does not tell them apart.
    aiAction_FlyToPosition& fly = action.As<aiAction_FlyToPosition>();
    const aiFlightPhysics& physics = *context.physics;
    const aiPhysicsState& own = physics.m_common.m_trajectory;
    const aiFlightPhysicsRow& row = *context.properties;

    maVector3D offset;
    maVector3D::Subtract(&offset, fly.target, own.m_position);
    const float distance = maVector3D::Length(offset);
    // The reach test needs the distance and the facing only.
    if (fly.reachCheck != 0 && !aiControl_CanReach(own, offset, distance, row, context.settings))
        return 1;
    if (distance < fly.arrivalRadius)
        return 1;

    // The errors by the fast arc tangent: the elevation of the point as atan2 of its height over
    // its level distance in the aircraft's frame (the same angle as a quarter turn less the arc
    // cosine of height over distance).
    const maVector3D local = ToLocal(own.m_orientation, offset);
    const float heading = maFastAtan2(local.x, local.z);
    // The level distance takes x and z together, so a level point straight behind gives a pitch
    // error of 0 and is left to heading and bank.
    const float pitchError = maFastAtan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
    // The bank target: the point's bearing off the flight path in the level frame of the path,
    // so a point below or above asks for no bank.
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, own.m_orientation);
    const maVector3D right = aiControl_LevelRight(nose);
    // A point 100 m right and 100 m ahead asks for 45 degrees of bank. One behind would ask for
    // more than 90, so the target is held to a quarter turn either way.
    const float bankTarget = std::clamp(maFastAtan2(maVector3D::Dot(offset, right), maVector3D::Dot(offset, nose)),
                                        -k_steeringQuarterTurn, k_steeringQuarterTurn);
    // The roll angle as aiControl_RollAngle gives it, by the fast arc tangent: steering toward a
    // point needs no exact edge (the turning actions' bank tests do).
    const aiAxisVerticals axes = aiControl_AxisVerticals(own.m_orientation);
    // Positive with the right wing low, the same sense as the bank target, so their difference can
    // be fed to the controller directly.
    const float rollAngle = maFastAtan2(-axes.rightY, axes.upY);

    aiPIDController_AddSample(fly.heading, heading, context.timeStep);
    aiPIDController_AddSample(fly.pitch, pitchError, context.timeStep);
    aiPIDController_AddSample(fly.bank, bankTarget - rollAngle, context.timeStep);
    const float r = std::clamp(aiPIDController_GetOutput(fly.bank), -1.0f, 1.0f);
    const float q = std::clamp(aiPIDController_GetOutput(fly.pitch), -1.0f, 1.0f);
    const float y = std::clamp(aiPIDController_GetOutput(fly.heading), -1.0f, 1.0f);

    // Each command is the mean of this step's demand and the last one. A demand jumping from 0 to
    // 1 gives 0.5, then 1. The unblended demands are stored below; storing the blended commands
    // would make the response lag longer.
    const float roll = fly.previousRoll + (r - fly.previousRoll) * 0.5f;
    const float pitch = fly.previousPitch + (-q - fly.previousPitch) * 0.5f;
    const float rudder = fly.previousYaw + (-y - fly.previousYaw) * 0.5f;
    fly.previousRoll = r;
    fly.previousPitch = -q;
    fly.previousYaw = -y;

    // Slower toward the minimum speed as the heading error grows; a point a radian or more off
    // the nose asks for the minimum speed itself.
    const float speedShare = std::max(1.0f - std::fabs(heading), 0.0f);
    // With a heading error of 0.5, a wanted speed of 200 and a minimum of 100, the commanded speed
    // is 150.
    aiAction_WriteCommands(context, roll, pitch, rudder, speedShare * (fly.speed - row.MinAirSpeed) + row.MinAirSpeed);
    if (fly.groundAvoidance != 0)
        aiAction_AvoidGround(context);
    return 0;
}

int32_t aiAction_TurnToTarget_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_TurnToTarget& turn = action.As<aiAction_TurnToTarget>();
    const aiFlightPhysics& physics = *context.physics;
    // Time spent waiting for an answer counts too. A limit of 1 s at steps of 0.25 s ends the
    // action on the fourth update, which issues no commands.
    if (turn.timeLimit > 0.0f)
    {
        turn.timeLimit -= context.timeStep;
        if (turn.timeLimit <= 0.0f)
            return 1;
    }

    float error = 0.0f;
    float leadError = 0.0f;
    if (turn.mode == aiTurnToTargetMode_Point)
    {
        // The fixed point is wrapped as a motionless state so that the same heading error function
        // serves points and targets.
        const aiPhysicsState point = aiPhysicsState_Make(turn.point, maQuaternion_Identity, 0.0f);
        error = aiControl_HeadingError(physics.m_common, point, false);
        leadError = error;
        if (std::fabs(leadError) < turn.onCourseAngle)
            return 1;
    }
    else
    {
        // The first update only sends the request; steering begins once an answer has arrived.
        if (turn.query == ivResult_None)
        {
            if (turn.target == -1)
                return 1;
            turn.query = aiQueryInvoke::GetTargetRecord(turn.target);
            return 0;
        }
        const uint8_t* data = ivResult_GetData(turn.query);
        // No answer yet: no new turn commands are written, but ground avoidance still runs.
        if (data == nullptr)
        {
            aiAction_AvoidGround(context);
            return 0;
        }
        aiTargetRecord answer;
        // Copied out before the query is released below, since nothing may read the answer's bytes
        // after that.
        std::memcpy(&answer, data, sizeof(answer));
        const aiPhysicsState target = aiPhysicsState_Make(
            maVector3D(answer.position[0], answer.position[1], answer.position[2]),
            maQuaternion(answer.orientation[0], answer.orientation[1], answer.orientation[2], answer.orientation[3]),
            answer.speed);
        error = aiControl_HeadingError(physics.m_common, target, false);
        leadError = turn.mode == aiTurnToTargetMode_Lead ? aiControl_HeadingError(physics.m_common, target, true)
                                                         : error;
        if (std::fabs(leadError) < turn.onCourseAngle || answer.health <= 0.0f)
            return 1;
        // The next record is requested at once, so the following step steers by a record asked for
        // during this one.
        ivResult_Release(&turn.query);
        turn.query = aiQueryInvoke::GetTargetRecord(turn.target);
    }

    const aiActionAttitude a = aiAction_ReadAttitude(context);
    // The bank grows in proportion to the error up to 120 degrees: with a maximum bank of 1.2, an
    // error of 60 degrees asks for 0.6.
    const float bank = aiAction_Sign(error) * std::min(std::fabs(error), k_fullBankError) / k_fullBankError *
                       turn.maxBank;
    // Roll first, then pull: until the bank is reached only roll is commanded, so the nose is not
    // pulled out of the intended turn plane.
    if (aiAction_BankReached(bank, a.rollAngle, a.rollStop, 0.0f))
    {
        // Shallow banks get no pull. With a maximum bank of 1.4, the error must exceed about 91
        // degrees before the pull applies.
        const float pull = std::fabs(bank) > k_turnToTargetPullBank ? turn.pull : 0.0f;
        aiAction_WriteCommands(context, 0.0f, 0.5f * a.forwardY + pull, 0.0f, turn.speed);
    }
    else
    {
        aiAction_WriteCommands(context, aiAction_BankRoll(bank, a.rollAngle), 0.0f, 0.0f, turn.speed);
    }
    aiAction_AvoidGround(context);
    return 0;
}

// The result is a turn rate, which the caller multiplies by the time step. At 38 m/s half of
// TaxiingRotation is left.
float aiAction_FollowPath_SteeringLimit(const aiFlightPhysicsRow& properties, float speed)
{
    const float fade = std::clamp((speed - k_fullSteeringSpeed) / k_steeringFadeSpan, 0.0f, 1.0f);
    return properties.TaxiingRotation * (1.0f - fade);
}

int32_t aiAction_FollowPath_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_FollowPath& path = action.As<aiAction_FollowPath>();
    const PathKind& kind = GetPathKind(path.kind);
    aiFlightControls& controls = *context.controls;
    const aiPhysicsState& own = context.physics->m_common.m_trajectory;

    // The waypoint is asked for once and the answer kept for the whole action, unlike the target
    // record, which is renewed at every answered step.
    const uint8_t* data = path.query != ivResult_None ? ivResult_GetData(path.query) : nullptr;
    if (data == nullptr)
    {
        if (path.query == ivResult_None)
            path.query = aiQueryInvoke::GetWaypointPosition(path.waypoint);
        controls.m_groundValues[0] = kind.end;
        return 0;
    }
    aiWaypointPositionAnswer answer;
    std::memcpy(&answer, data, sizeof(answer));
    const maVector3D point(answer.position[0], answer.position[1], answer.position[2]);
    maVector3D offset;
    maVector3D::Subtract(&offset, point, own.m_position);
    // Height is left out, so a path point set above or below the ground still counts as reached.
    if (maVector3D::Length(offset.x, 0.0f, offset.z) < k_pathPointRadius)
    {
        controls.m_groundValues[0] = kind.end + kind.rate;
        return 1;
    }

    // A rate of 1 moves the value by 0.2 a second, so fly goes from 0 to 1 in 5 s. Takeoff already
    // starts at the upper bound and stays there, and rate 0 keeps the start value.
    path.gear = std::clamp(path.gear + kind.rate * 0.2f * context.timeStep, 0.0f, 1.0f);
    controls.m_groundValues[0] = path.gear;
    // The throttle is either fully forward or fully back; at exactly the wanted speed it is back.
    controls.throttle = path.speed > own.m_speed ? 1.0f : -1.0f;

    // Nose-wheel steering: the guide orientation turns toward the point by at most the allowed
    // turn of this step.
    float ramp = 1.0f;
    if (path.rampTimer > 0.0f)
    {
        // Computed before the timer is reduced, so the first step has 5 percent of the gain. With
        // 1.5 s left the ramp is 0.525 and the guide gain 2.1.
        ramp = (1.0f - path.rampTimer / k_rampTime) * 0.95f + 0.05f;
        path.rampTimer = std::max(path.rampTimer - context.timeStep, 0.0f);
    }
    const maVector3D local = ToLocal(own.m_orientation, offset);
    const float limit = aiAction_FollowPath_SteeringLimit(*context.properties, own.m_speed) * context.timeStep;
    // The clamp needs a limit of 0 or more, hence a TaxiingRotation and time step that are not
    // negative. At a limit of 0 the guide keeps the present orientation.
    const float turn = std::clamp(std::atan2(local.x, local.z), -limit, limit);
    const maQuaternion step(std::cos(0.5f * turn), 0.0f, std::sin(0.5f * turn), 0.0f);
    maQuaternion_Multiply(&controls.m_guideOrientation, step, own.m_orientation);
    // The guide sits at the aircraft's own position, so it asks for a turn and no displacement.
    controls.m_guidePosition = own.m_position;
    controls.m_guideGain = 4.0f * ramp;
    return 0;
}

int32_t aiAction_DiveBomb_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_DiveBomb& bomb = action.As<aiAction_DiveBomb>();
    const aiFlightPhysics& physics = *context.physics;
    const aiFlightPhysicsRow& row = *context.properties;
    const aiPhysicsState& own = physics.m_common.m_trajectory;
    aiFlightControls& controls = *context.controls;
    const aiActionAttitude a = aiAction_ReadAttitude(context);

    maVector3D offset;
    maVector3D::Subtract(&offset, bomb.target, own.m_position);
    maVector3D direction;
    maVector3D::SafeNormalised(&direction, offset, maVector3D(0.0f, -1.0f, 0.0f));
    // The direction has unit length, so the thresholds on its components below do not depend on
    // distance: 0.01 is about 0.6 degrees.
    const maVector3D local = ToLocal(own.m_orientation, direction);
    // Rudder toward the point from the heading error and the yaw still to come.
    const float yawStop = row.YawDeceleration > 0.0f
                              ? aiAction_Sign(physics.m_yawRate) * physics.m_yawRate * physics.m_yawRate /
                                    (2.0f * row.YawDeceleration)
                              : 0.0f;
    const float headingError = std::atan2(local.x, local.z);
    // A row without yaw acceleration falls back to 1, which keeps the division below defined.
    const float yawAcceleration = row.YawAcceleration > 0.0f ? row.YawAcceleration : 1.0f;
    // The clamp comes before the factor, so the rudder can reach 2 in size. A heading error of 0.3
    // with a yaw stop of 0.1 and an acceleration of 0.8 gives -1.
    const float rudder = std::clamp((headingError + yawStop) / yawAcceleration, -1.0f, 1.0f) * -2.0f;

    switch (bomb.phase)
    {
    case 0:
    {
        if (bomb.direction.x == 0.0f && bomb.direction.y == 0.0f && bomb.direction.z == 0.0f)
        {
            maVector3D forward;
            maQuaternion_GetZAxis(&forward, own.m_orientation);
            bomb.direction = maVector3D(forward.x, 0.0f, forward.z);
        }
        // The roll angle expected once the present roll has been stopped; steering by it ends the
        // roll command early enough not to overshoot.
        const float h = a.rollAngle + aiAction_Sign(physics.m_rollRate) * a.rollStop;
        // Stays exactly 0 once the expected roll is at or past k_invertedRoll. Short of that the
        // command is full until the last eighth of a degree, then fades in proportion.
        float roll = 0.0f;
        // Exactly level counts as banked right, so the flip starts.
        if (h >= 0.0f && h < k_invertedRoll)
            roll = std::clamp(2.0f * (k_invertedRoll - h) / k_invertedTolerance, 0.0f, 1.0f);
        else if (h < 0.0f && h > -k_invertedRoll)
            roll = std::clamp(-2.0f * (h + k_invertedRoll) / k_invertedTolerance, -1.0f, 0.0f);
        float pitch = DeadBandSign(a.forwardY + aiAction_Sign(physics.m_pitchRate) * a.pitchStop, 0.05f);
        // Past a quarter turn of roll the aircraft is upside down and the same pitch command moves
        // the nose the other way.
        if (std::fabs(h) > k_steeringQuarterTurn)
            pitch = -pitch;
        aiAction_WriteCommands(context, roll, pitch, 0.0f, 0.0f);
        // Set after aiAction_WriteCommands so that this value is the one that remains.
        controls.throttle = -1.0f;
        // The comparison with 0 is exact on purpose, as roll is left untouched at 0 when no more
        // is needed. The nose must also be near level and the bank within a quarter degree of
        // inverted. The new phase takes effect on the next update.
        if (roll == 0.0f && std::fabs(a.forwardY) < 0.1f && maPi - std::fabs(a.rollAngle) < k_invertedTolerance)
            bomb.phase = 1;
        return 0;
    }
    case 1:
    {
        const float yaw = local.z < -0.75f ? rudder : 0.0f;
        const float pitch = aiAction_Sign(local.y + a.pitchStop);
        aiAction_WriteCommands(context, 0.0f, pitch, yaw, 0.0f);
        controls.throttle = -1.0f;
        // The rudder includes the yaw still to come, so its test keeps a nose merely swinging past
        // the point from ending the phase.
        if (std::fabs(headingError) < 0.01f && std::fabs(local.y) < 0.01f && std::fabs(rudder) < 0.02f)
            bomb.phase = 2;
        aiAction_AvoidGround(context);
        return 0;
    }
    case 2:
    {
        const float rollLead = a.rollAngle + aiAction_Sign(physics.m_rollRate) * a.rollStop;
        const float rollAcceleration = row.RollAcceleration > 0.0f ? row.RollAcceleration : 1.0f;
        // Roll is full or nothing: an expected roll of 3.1 with an acceleration of 2 gives -1.55,
        // hence -1.
        const float roll = DeadBandSign(-rollLead / rollAcceleration, 0.01f);
        const float yaw = local.z > 0.0f ? rudder : 0.0f;
        aiAction_WriteCommands(context, roll, 0.0f, yaw, 0.0f);
        // Power comes on only when no roll is demanded.
        controls.throttle = roll == 0.0f ? 1.0f : -1.0f;
        aiAction_AvoidGround(context);
        // This phase issues one set of commands and ends the action in the same update.
        return 1;
    }
    default:
        return 1;
    }
}

const char* aiAction_FollowPath_GetKindName(int32_t kind)
{
    // An unknown kind has an empty name here, although the path action itself treats it as taxi.
    return kind >= 0 && kind < 4 ? k_pathKinds[kind].name : "";
}

const char* aiAction_DiveBomb_GetPhaseName(int32_t phase)
{
    switch (phase)
    {
    case 0:
        return "DiveBombing(Flip)";
    case 1:
        return "DiveBombing(Dive)";
    case 2:
        return "DiveBombing(Roll)";
    default:
        return "DiveBombing(Unknown)";
    }
}
