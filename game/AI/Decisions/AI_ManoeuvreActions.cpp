/*
 * Flies aerobatic manoeuvres: an Init function writes a record into the action's parameter block,
 * and the matching Update then turns the aircraft's attitude into roll, pitch and rudder commands
 * step by step. Update returns 0 while the manoeuvre goes on and 1 when it is over. Progress lives
 * in the block: remaining times, phases, and a clock in the last word that ends a manoeuvre stuck
 * short of its attitude. Ground avoidance runs after the commands are written. A negative pitch
 * command raises the nose of an upright aircraft.
 */
#include "AI/Decisions/AI_ManoeuvreActions.h"

#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_ActionCommon.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

// The holding pattern may fill the whole block because its update never runs the seek clock. Every
// other record must leave the last float free, or the clock would overwrite its fields.
static_assert(sizeof(aiAction_HoldingPattern) <= aiAction_ParameterBytes);
static_assert(sizeof(aiAction_LevelTurn) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_SidewaysDive) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_UpsideDownDive) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_Climb) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_Dive) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_LevelOut) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_Roll) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_Loop) <= aiAction_ParameterBytes - sizeof(float));
static_assert(sizeof(aiAction_Immelman) <= aiAction_ParameterBytes - sizeof(float));

namespace
{
constexpr float k_fullTurn = 2.0f * maPi;
constexpr float k_quarterTurn = 0.5f * maPi;
constexpr uint32_t k_bothSides = 0x3;
// Bank beyond which a level turn pulls (67.5 degrees).
constexpr float k_levelTurnPullBank = 1.1780972f;
constexpr float k_groundAvoidanceLimit = 1.0f;
// |forward.y| beyond which the aircraft counts as pointing straight up or down.
constexpr float k_nearVertical = 0.95f;

// The side rows of the dives.
struct Side
{
    float sign;
    uint32_t bits;
    uint32_t otherBits;
};
// Row 0 is the left dive, row 1 the right one. The dives roll in with -sign, so left is a negative
// roll command. The bits mark the trail of the dive's own side, otherBits that of the opposite
// side.
constexpr Side k_sides[2] = {{1.0f, 0x1, 0x2}, {-1.0f, 0x2, 0x1}};

template <typename T> T& Begin(aiAction& action, int32_t type)
{
    action.m_update = type;
    // Zeroing the whole block also resets the seek clock behind the record, so an action that is
    // set up again starts with its full time limit.
    std::memset(action.m_parameters, 0, sizeof(action.m_parameters));
    return action.As<T>();
}

float AtLeastMinimumTime(float time)
{
    // The updates read a hold or dive time at or below zero as a finished phase, so a request of 0
    // would otherwise go straight to the recovery.
    return std::max(time, aiAction_MinimumTime);
}

// A start delay runs down writing nothing but the trail bits: marked directly, or posted to the
// main thread. True while it lasts.
bool RunDelay(float& delay, const aiActionContext& context, uint32_t bits, bool post)
{
    if (!(delay > 0.0f))
        return false;
    // The step that uses up the delay still returns true, so the manoeuvre starts one step later:
    // a delay of 0.05 with steps of 0.03 goes to 0.02, then to -0.01, and the third call flies.
    delay -= context.timeStep;
    if (post)
        aiEntityManagerInvoke::OrControlFlags(context.entityId, bits);
    else
        context.controls->controlFlags |= bits;
    return true;
}

// Ground avoidance with the one-second limit of the dives: true when the action is to end.
bool AvoidGroundLimited(const aiActionContext& context, float& avoidanceTime)
{
    if (!aiAction_AvoidGround(context))
        return false;
    // The time adds up over the whole dive and is not reset when avoidance pauses, so 0.6 s now
    // and 0.5 s later end the dive together.
    avoidanceTime += context.timeStep;
    return avoidanceTime > k_groundAvoidanceLimit;
}

// A manoeuvre that cannot reach the attitude it waits for (a stall, a start in a vertical dive)
// gives up after this many seconds spent outside its own timed phases. The clock lives in the last
// word of the parameter block, past every manoeuvre record, and starts at 0 with the set-up.
constexpr float k_manoeuvreSeekLimit = 20.0f;
constexpr uint32_t k_seekClockOffset = aiAction_ParameterBytes - sizeof(float);

// Runs the clock; true (logged, trail bits closed) once the manoeuvre has overrun.
bool SeekOverrun(aiAction& action, const aiActionContext& context)
{
    float clock = 0.0f;
    // The block is raw bytes, so the float is copied in and out. The clock advances only when this
    // is called and is not reset between phases: 12 s spent reaching a dive and 9 s recovering
    // make 21 and end the action, while the timed hold between them is free.
    std::memcpy(&clock, action.m_parameters + k_seekClockOffset, sizeof(clock));
    clock += context.timeStep;
    std::memcpy(action.m_parameters + k_seekClockOffset, &clock, sizeof(clock));
    if (!(clock > k_manoeuvreSeekLimit))
        return false;
    crLog_Warning("Entity %d: %s ended after %.1f s without reaching its attitude\n", context.entityId,
                  aiAction_GetTypeName(action.m_update), double(clock));
    context.controls->controlFlags2 |= k_bothSides;
    return true;
}

// Roll command that brings the wings level, no pitch.
float WingsLevelRoll(float rightY)
{
    return std::clamp(2.0f * rightY, -1.0f, 1.0f);
}
} // namespace

void aiAction_HoldingPattern_Init(aiAction& action, float bankOffset, float speed)
{
    Begin<aiAction_HoldingPattern>(action, aiActionType_HoldingPattern) = {bankOffset, speed};
}

void aiAction_LevelTurn_Init(aiAction& action, int32_t sideMode, float bankAngle, float pull, float pullTime,
                             float speed)
{
    float bank = 0.0f;
    switch (sideMode)
    {
    case 0:
        bank = bankAngle;
        break;
    case 1:
        bank = -bankAngle;
        break;
    case 2:
        bank = (utlRandom_UInt32(utlRandom_GetCurrent()) & 1u) != 0 ? bankAngle : -bankAngle;
        break;
    default:
        break;
    }
    // The braces fill the record in its declaration order, which differs from the argument order;
    // two swapped floats would still compile. The pull is stored negated, ready for use as a
    // nose-up pitch command.
    Begin<aiAction_LevelTurn>(action, aiActionType_LevelTurn) = {pullTime, -pull, bank, speed};
}

void aiAction_SidewaysDive_Init(aiAction& action, float diveAngle, float speed, float bankStrength,
                                float rudderStrength, bool left, float diveTime, float startDelay)
{
    Begin<aiAction_SidewaysDive>(action, aiActionType_SidewaysDive) = {
        diveAngle, speed, bankStrength, rudderStrength, AtLeastMinimumTime(diveTime), left ? 0 : 1, startDelay, 0.0f};
}

void aiAction_UpsideDownDive_Init(aiAction& action, float diveAngle, float speed, float pullStrength, bool left,
                                  float diveTime, float startDelay)
{
    aiAction_UpsideDownDive& dive = Begin<aiAction_UpsideDownDive>(action, aiActionType_UpsideDownDive);
    dive.diveAngle = diveAngle;
    dive.speed = speed;
    dive.pullStrength = pullStrength;
    dive.diveTime = AtLeastMinimumTime(diveTime);
    dive.startDelay = startDelay;
    dive.side = left ? 0 : 1;
    dive.groundAvoidanceTime = 0.0f;
}

void aiAction_Climb_Init(aiAction& action, float climbAngle, float holdTime, float startDelay, float speed)
{
    const float eighth = 0.25f * maPi;
    // Gentle climbs pull less: below 45 degrees the strength is climbAngle / 45 degrees, so 22.5
    // gives 0.5. The floor of 0.05 covers angles up to 2.25 degrees, negative ones included, and
    // keeps the pull from being 0, which the update would take for a step without correction.
    float pull = climbAngle < eighth ? 1.0f - (eighth - climbAngle) / eighth : 1.0f;
    pull = std::max(pull, 0.05f);
    Begin<aiAction_Climb>(action, aiActionType_Climb) = {speed, climbAngle, pull, AtLeastMinimumTime(holdTime),
                                                         startDelay};
}

void aiAction_Dive_Init(aiAction& action, float diveAngle, float speed, float holdTime, float pushStrength)
{
    Begin<aiAction_Dive>(action, aiActionType_Dive) = {speed, diveAngle, pushStrength, AtLeastMinimumTime(holdTime),
                                                       0.0f};
}

void aiAction_LevelOut_Init(aiAction& action, float scale, float speed)
{
    aiAction_LevelOut& level = Begin<aiAction_LevelOut>(action, aiActionType_LevelOut);
    level.scale = scale;
    level.speed = speed;
    level.keepUpright = 1;
}

void aiAction_LevelOut_InitInverted(aiAction& action, float scale, float speed)
{
    // The common set-up has to run first, since it clears the block and sets keepUpright to 1.
    aiAction_LevelOut_Init(action, scale, speed);
    action.As<aiAction_LevelOut>().keepUpright = 0;
}

void aiAction_Roll_Init(aiAction& action, float rollStrength, float pull, bool left, float speed, float extraAngle)
{
    // k_fullTurn as the previous angle means that none has been read yet. The remaining angle is
    // one full turn plus extraAngle, in radians.
    Begin<aiAction_Roll>(action, aiActionType_Roll) = {rollStrength, pull,      left ? -1.0f : 1.0f,
                                                       speed,        k_fullTurn, extraAngle + k_fullTurn};
}

void aiAction_Loop_Init(aiAction& action, float speed, float pull, float startDelay)
{
    Begin<aiAction_Loop>(action, aiActionType_Loop) = {speed, 0, pull, startDelay};
}

void aiAction_Immelman_Init(aiAction& action, float halfRoll, float pull, float speed, bool rollLeft,
                            float startDelay)
{
    Begin<aiAction_Immelman>(action, aiActionType_Immelman) = {0, rollLeft ? halfRoll : -halfRoll, pull, speed,
                                                               startDelay};
}

// ---------------------------------------------------------------------------

int32_t aiAction_HoldingPattern_Update(aiAction& action, const aiActionContext& context)
{
    const aiAction_HoldingPattern& hold = action.As<aiAction_HoldingPattern>();
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    // The roll command is zero where rightY equals -bankOffset, so with the nose level an offset
    // of 0.5 settles at a bank of 30 degrees. The pattern has no end of its own and returns 0 each
    // time.
    aiAction_WriteCommands(context, a.rightY + hold.bankOffset, a.forwardY, 0.0f, hold.speed);
    aiAction_AvoidGround(context);
    return 0;
}

int32_t aiAction_LevelTurn_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_LevelTurn& turn = action.As<aiAction_LevelTurn>();
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    const float b = turn.bankAngle;
    if (aiAction_BankReached(b, a.rollAngle, a.rollStop, 0.01f))
    {
        turn.pullTime -= context.timeStep;
        if (turn.pullTime <= 0.0f)
            return 1;
        // The stored pull is already negated: with forwardY 0.2 and a stored -0.6 the command is
        // 0.1 - 0.6 = -0.5. At 67.5 degrees of bank or less the time still runs, but only the
        // horizon correction is flown.
        const float pull = std::fabs(a.rollAngle) > k_levelTurnPullBank ? turn.pull : 0.0f;
        aiAction_WriteCommands(context, 0.0f, 0.5f * a.forwardY + pull, 0.0f, turn.speed);
    }
    else
    {
        if (SeekOverrun(action, context))
            return 1;
        aiAction_WriteCommands(context, aiAction_BankRoll(b, a.rollAngle), 0.0f, 0.0f, turn.speed);
    }
    aiAction_AvoidGround(context);
    return 0;
}

int32_t aiAction_SidewaysDive_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_SidewaysDive& dive = action.As<aiAction_SidewaysDive>();
    const Side& side = k_sides[dive.side != 0 ? 1 : 0];
    if (RunDelay(dive.startDelay, context, side.bits, true))
        return 0;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    if (dive.diveTime > 0.0f)
    {
        float roll = 0.0f;
        float rudder = 0.0f;
        // The dive angle is a negative pitch in radians. Adding the stopping angle ends the swing
        // early: -0.5 with a stop of 0.1 gives sin(-0.4), about -0.39, and the dive time runs once
        // forwardY is at or below that.
        if (a.forwardY > std::sin(a.pitchStop + dive.diveAngle))
        {
            if (SeekOverrun(action, context))
                return 1;
            // Bank first, then rudder: on its side, the aircraft swings its nose down with the
            // rudder. The roll ends short of 90 degrees by the stopping angle, so a stop of 0.2
            // ends it at about 1.37 rad.
            if (k_quarterTurn - std::fabs(a.rollStop) > std::fabs(-side.sign * a.rollAngle))
            {
                roll = -side.sign * dive.bankStrength;
                aiEntityManagerInvoke::OrControlFlags(context.entityId, side.bits);
            }
            else
            {
                rudder = side.sign * dive.rudderStrength;
            }
        }
        else
        {
            dive.diveTime -= context.timeStep;
        }
        aiAction_WriteCommands(context, roll, 0.0f, rudder, dive.speed);
    }
    else
    {
        if (SeekOverrun(action, context))
            return 1;
        // The floor of 0.01 leaves a band to hit when the stopping angle is close to zero; without
        // it the full commands below could swing from side to side and not finish.
        const float rollTolerance = std::max(a.rollStop, 0.01f);
        const float pitchTolerance = std::max(a.pitchStop, 0.01f);
        if (std::fabs(a.rollAngle) > rollTolerance)
        {
            aiEntityManagerInvoke::OrControlFlags2(context.entityId, side.bits);
            aiEntityManagerInvoke::OrControlFlags(context.entityId, side.otherBits);
            aiAction_WriteCommands(context, a.rollAngle > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, dive.speed);
        }
        else if (std::fabs(a.forwardY) > pitchTolerance)
        {
            aiAction_WriteCommands(context, 0.0f, a.forwardY > 0.0f ? 1.0f : -1.0f, 0.0f, dive.speed);
        }
        else
        {
            aiEntityManagerInvoke::OrControlFlags2(context.entityId, side.otherBits);
            return 1;
        }
    }
    return AvoidGroundLimited(context, dive.groundAvoidanceTime) ? 1 : 0;
}

int32_t aiAction_UpsideDownDive_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_UpsideDownDive& dive = action.As<aiAction_UpsideDownDive>();
    const Side& side = k_sides[dive.side != 0 ? 1 : 0];
    aiFlightControls& controls = *context.controls;
    if (RunDelay(dive.startDelay, context, side.bits, false))
        return 0;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    const aiFlightPhysics& physics = *context.physics;
    const float pitchStopMax = aiControl_PitchStopAngleAtMax(*context.properties);
    if (dive.diveTime > 0.0f)
    {
        // A dive angle of 0 stands for straight down, -90 degrees. With a stop of 0.1 the line is
        // then sin(-1.47), about -0.995.
        const float line = std::sin(pitchStopMax + (dive.diveAngle != 0.0f ? dive.diveAngle : -k_quarterTurn));
        if (a.forwardY > line)
        {
            if (SeekOverrun(action, context))
                return 1;
            // Rolls until short of upside down by the stopping angle, then pulls: on its back, the
            // aircraft brings its nose towards the ground with a pull.
            if (maPi - aiControl_RollStopAngleAtMax(*context.properties) > -side.sign * a.rollAngle)
            {
                maVector3D forward;
                maQuaternion_GetZAxis(&forward, physics.m_common.m_trajectory.m_orientation);
                if (dive.diveAngle == 0.0f)
                    forward.y = 0.0f;
                // Overwritten on each step of the roll, so the direction kept is the last one
                // before the pull. The timed dive and the recovery both steer by it.
                dive.heldDirection = forward;
                aiAction_WriteCommands(context, -side.sign, 0.0f, 0.0f, dive.speed);
            }
            else
            {
                aiAction_WriteCommands(context, 0.0f, -dive.pullStrength, 0.0f, dive.speed);
            }
        }
        else
        {
            dive.diveTime -= context.timeStep;
            aiAction_WriteCommands(context, 0.0f, 0.0f, 0.0f, dive.speed);
            aiControl_HeadingHold(physics, *context.properties, dive.heldDirection, controls);
            controls.controlFlags |= k_bothSides;
        }
    }
    else
    {
        if (SeekOverrun(action, context))
            return 1;
        if (a.forwardY >= -std::sin(pitchStopMax))
        {
            controls.controlFlags2 |= k_bothSides;
            return 1;
        }
        aiAction_WriteCommands(context, 0.0f, 0.0f, 0.0f, dive.speed);
        if (aiControl_HeadingHold(physics, *context.properties, dive.heldDirection, controls))
            controls.pitch = -1.0f;
    }
    return AvoidGroundLimited(context, dive.groundAvoidanceTime) ? 1 : 0;
}

int32_t aiAction_Climb_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_Climb& climb = action.As<aiAction_Climb>();
    aiFlightControls& controls = *context.controls;
    if (RunDelay(climb.startDelay, context, k_bothSides, false))
        return 0;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    float roll = 0.0f;
    float pitch = 0.0f;
    if (climb.holdTime > 0.0f)
    {
        // One correction at a time, wings before nose, and the hold time runs only when neither is
        // made. For a climb of 0.5 rad with a stop of 0.1 the pull ends at sin(0.4), about 0.39.
        if (std::fabs(a.rightY) > 0.1f)
            roll = WingsLevelRoll(a.rightY);
        else if (a.forwardY < std::sin(climb.climbAngle - a.pitchStop) && a.upY > 0.0f)
            pitch = -climb.pullStrength;
        else
            climb.holdTime -= context.timeStep;
        // A non-zero command marks a step that still seeks the attitude. Only such steps count
        // against the seek limit, so a long hold does not use it up.
        if (pitch != 0.0f || roll != 0.0f)
            if (SeekOverrun(action, context))
                return 1;
    }
    else if (a.forwardY > std::sin(a.pitchStop) || a.upY < 0.0f)
    {
        if (SeekOverrun(action, context))
            return 1;
        // The test of upY keeps the push on past the vertical, where forwardY falls again although
        // the aircraft is on its back.
        pitch = climb.pullStrength;
    }
    else
    {
        controls.controlFlags2 |= k_bothSides;
        return 1;
    }
    aiAction_WriteCommands(context, roll, pitch, 0.0f, climb.speed);
    aiAction_AvoidGround(context);
    return 0;
}

int32_t aiAction_Dive_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_Dive& dive = action.As<aiAction_Dive>();
    aiFlightControls& controls = *context.controls;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    float roll = 0.0f;
    float pitch = 0.0f;
    if (dive.holdTime > 0.0f)
    {
        if (std::fabs(a.rightY) > 0.1f)
            roll = WingsLevelRoll(a.rightY);
        else if (a.forwardY > std::sin(a.pitchStop + dive.diveAngle) && a.upY > 0.0f)
            pitch = dive.pushStrength;
        else
            dive.holdTime -= context.timeStep;
        if (pitch != 0.0f || roll != 0.0f)
            if (SeekOverrun(action, context))
                return 1;
    }
    else if (-std::sin(a.pitchStop) > a.forwardY || a.upY < 0.0f)
    {
        if (SeekOverrun(action, context))
            return 1;
        // A pull of the same strength as the push brings the nose back up; it ends a stopping
        // angle below the horizon, so that the remaining rotation carries the nose level.
        pitch = -dive.pushStrength;
    }
    else
    {
        controls.controlFlags2 |= k_bothSides;
        return 1;
    }
    aiAction_WriteCommands(context, roll, pitch, 0.0f, dive.speed);
    return AvoidGroundLimited(context, dive.groundAvoidanceTime) ? 1 : 0;
}

int32_t aiAction_LevelOut_Update(aiAction& action, const aiActionContext& context)
{
    const aiAction_LevelOut& level = action.As<aiAction_LevelOut>();
    if (SeekOverrun(action, context))
        return 1;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    const aiFlightPhysics& physics = *context.physics;
    // Predicts the roll angle at which the present rotation would stop, so the command ends early:
    // 0.3 rad with a negative rate and a stop of 0.28 gives 0.02, inside the 0.05 band.
    const float o = a.rollAngle + aiAction_Sign(physics.m_rollRate) * a.rollStop;
    float r = 0.0f;
    float pitch = a.forwardY;
    if (level.keepUpright != 0)
    {
        r = o > 0.05f ? -1.0f : (o < -0.05f ? 1.0f : 0.0f);
    }
    else
    {
        if (o > 0.0f && o < 3.0915928f)
            r = 1.0f;
        else if (o > -3.1915927f && o < 0.0f)
            r = -1.0f;
        const float lead = a.forwardY + aiAction_Sign(physics.m_pitchRate) * a.pitchStop;
        pitch = lead > 0.05f ? 1.0f : (lead < -0.05f ? -1.0f : 0.0f);
        // On its back the aircraft's nose answers pitch the other way round, so past 90 degrees of
        // bank the command is negated.
        if (std::fabs(o) > k_quarterTurn)
            pitch = -pitch;
    }
    aiAction_WriteCommands(context, level.scale * r, level.scale * pitch, 0.0f, level.speed);
    aiAction_AvoidGround(context);
    return r == 0.0f && std::fabs(a.forwardY) < 0.1f ? 1 : 0;
}

int32_t aiAction_Roll_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_Roll& roll = action.As<aiAction_Roll>();
    if (SeekOverrun(action, context))
        return 1;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    // The exact compare works because the set-up stored this same constant. The first step counts
    // from wings level: a right roll begun at a bank of 0.5 with no extra angle has 6.28 - 0.5 =
    // 5.78 rad to go, and so ends level.
    if (roll.previousAngle == k_fullTurn)
    {
        roll.remainingAngle -= roll.direction * a.rollAngle;
    }
    else
    {
        // Wrapping keeps the count right across the half turn: from 3.1 to -3.1 the raw difference
        // is -6.2, wrapped it is about 0.08. The action ends rollStop early and leaves the rest to
        // the rotation already under way.
        roll.remainingAngle -= roll.direction * maWrapAngle(a.rollAngle - roll.previousAngle);
        if (a.rollStop >= roll.remainingAngle)
            return 1;
    }
    roll.previousAngle = a.rollAngle;
    aiAction_WriteCommands(context, roll.direction * roll.rollStrength, -roll.pull, 0.0f, roll.speed);
    aiAction_AvoidGround(context);
    return 0;
}

int32_t aiAction_Loop_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_Loop& loop = action.As<aiAction_Loop>();
    if (RunDelay(loop.startDelay, context, k_bothSides, true))
        return 0;
    if (SeekOverrun(action, context))
        return 1;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    const float upright = std::cos(-a.pitchStop);
    if (loop.pastTheTop == 0 && std::fabs(a.rightY) > 0.1f)
    {
        aiAction_WriteCommands(context, WingsLevelRoll(a.rightY), 0.0f, 0.0f, loop.speed);
    }
    else if (loop.pastTheTop == 0)
    {
        float pitch = -0.5f * loop.pull;
        if (!(a.upY > upright))
        {
            // Set once the aircraft has pitched away from upright by the stopping angle, not at
            // the top of the loop. Without it the end test upY >= upright could be true at the
            // start. With a stop of 0.1 the limit is cos(0.1), about 0.995.
            loop.pastTheTop = 1;
            pitch = -loop.pull;
        }
        aiAction_WriteCommands(context, 0.0f, pitch, 0.0f, loop.speed);
        context.controls->throttle = 1.0f;
    }
    else
    {
        if (a.upY >= upright)
        {
            aiEntityManagerInvoke::OrControlFlags2(context.entityId, k_bothSides);
            return 1;
        }
        aiAction_WriteCommands(context, 0.0f, -loop.pull, 0.0f, loop.speed);
        context.controls->throttle = a.forwardY > 0.0f ? 1.0f : -1.0f;
    }
    aiAction_AvoidGround(context);
    return 0;
}

int32_t aiAction_Immelman_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_Immelman& immelman = action.As<aiAction_Immelman>();
    aiFlightControls& controls = *context.controls;
    if (RunDelay(immelman.startDelay, context, k_bothSides, false))
        return 0;
    if (SeekOverrun(action, context))
        return 1;
    const aiActionAttitude a = aiAction_ReadAttitude(context);
    const float rollTolerance = std::max(a.rollStop, 0.01f);
    // Phase 0 levels the wings, 1 pulls through the half loop and 2 rolls upright. A change of
    // phase takes effect in the next step; the current one still sends the command of its old
    // phase.
    switch (immelman.m_phase)
    {
    case 0:
    {
        float roll = 0.0f;
        // Nose straight up or down: the bank means nothing, so the half loop starts at once.
        if (std::fabs(a.rollAngle) <= rollTolerance || std::fabs(a.forwardY) > k_nearVertical)
            immelman.m_phase = 1;
        else
            roll = a.rollAngle > 0.0f ? -1.0f : 1.0f;
        aiAction_WriteCommands(context, roll, 0.0f, 0.0f, immelman.speed);
        break;
    }
    case 1:
        // Below -0.95 the aircraft is within about 18 degrees of upside down, near enough to begin
        // the roll.
        if (!(a.upY >= -0.95f))
            immelman.m_phase = 2;
        aiAction_WriteCommands(context, 0.0f, -immelman.pull, 0.0f, immelman.speed);
        break;
    case 2:
        if (std::fabs(a.rollAngle) <= rollTolerance)
        {
            controls.controlFlags2 |= k_bothSides;
            return 1;
        }
        aiAction_WriteCommands(context, immelman.halfRoll, 0.0f, 0.0f, immelman.speed);
        break;
    default:
        crLog_Error("Invalid value for aiAction_Immelman.m_phase %d\n", immelman.m_phase);
        // The phase stays invalid, so the message repeats with each step until the seek clock
        // above ends the action.
        return 0;
    }
    aiAction_AvoidGround(context);
    return 0;
}
