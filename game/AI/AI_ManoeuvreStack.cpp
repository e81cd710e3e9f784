/*
 * Reserves entries on a manoeuvre stack and fills them in. A caller pushes an entry, checks it for
 * null, then calls one setter, which stamps the kind and stores that kind's parameters. The
 * setters also turn a direction into a sign or flag and, for some kinds, bound a value. A separate
 * lookup gives the fixed traits of each mission action type.
 */
#include "AI/AI_ManoeuvreStack.h"

#include <algorithm>
#include <cfloat>

#include "Utility/UTL_Random.h"

namespace
{
constexpr float k_fullTurn = 6.2831855f;
constexpr float k_degreesToRadians = 0.017453292f;

// Zero and negative durations also come out as the minimum. Only the two dives and the descending
// climb use this.
float AtLeastMinimumDuration(float duration)
{
    return std::max(duration, aiManoeuvre_MinimumDuration);
}

void Begin(aiManoeuvre& entry, int32_t kind)
{
    entry.m_kind = kind;
    // Clears the old parameters first, so a reused entry carries nothing over. Origin, owner and
    // flags keep the values they had.
    entry.m_parameters = {};
}
} // namespace

aiManoeuvre* aiManoeuvreStack_Push(aiManoeuvreStack& stack)
{
    // m_top is the index of the newest entry, so the last legal value is capacity minus one. A
    // full stack is left untouched and yields null.
    if (stack.m_top >= aiManoeuvreStack_Capacity - 1)
        return nullptr;
    // The increment comes first: with m_top at -1 the entry used is 0.
    aiManoeuvre& entry = stack.m_entries[++stack.m_top];
    // The slot may still hold an earlier manoeuvre, so it is reset before it is handed out.
    entry = aiManoeuvre();
    entry.m_origin = 0;
    entry.m_owner = -1;
    entry.m_flags = 0;
    return &entry;
}

aiMissionActionTypeTraits aiMissionActionType_GetTraits(int32_t type)
{
    switch (type)
    {
    case aiMissionActionType_None:
        // Differs from the default case only in the third value: the lowest finite float here, 0
        // for an unknown type.
        return {0, 0, -FLT_MAX};
    case aiMissionActionType_Turn:
    case aiMissionActionType_Roll:
        return {0xC0, 1, -FLT_MAX};
    case aiMissionActionType_SidewaysDive:
        return {0, 0, 300.0f};
    case aiMissionActionType_UpsideDownDive:
        return {0x100, 1, 500.0f};
    case aiMissionActionType_Climb:
    case aiMissionActionType_Loop:
    case aiMissionActionType_Immelmann:
        return {0x100, 1, -FLT_MAX};
    default:
        return {0, 0, 0.0f};
    }
}

void aiManoeuvre_SetTurn(aiManoeuvre& entry, int32_t direction, float angle, float aileron, float duration,
                         float speed)
{
    Begin(entry, aiManoeuvreKind_Turn);
    float headingChange = 0.0f;
    switch (direction)
    {
    case aiManeuverDirection_Left:
        headingChange = angle;
        break;
    case aiManeuverDirection_Right:
        headingChange = -angle;
        break;
    case aiManeuverDirection_Random:
        // Draws from the thread's current generator only for a random direction, so left and right
        // turns do not shift the number sequence.
        headingChange = (utlRandom_UInt32(utlRandom_GetCurrent()) & 1u) != 0 ? angle : -angle;
        break;
    default:
        break;
    }
    // The aileron is negated whatever the direction; the heading change alone carries the side. A
    // right turn with angle 1.5 and aileron 0.5 stores -1.5 and -0.5.
    entry.m_parameters.turn = {duration, -aileron, speed, headingChange};
}

void aiManoeuvre_SetSidewaysDive(aiManoeuvre& entry, float angle, float speed, float aileron, float rudder,
                                 int32_t direction, float duration, float delay)
{
    Begin(entry, aiManoeuvreKind_SidewaysDive);
    // The flag is 1 for left only; a random direction is not drawn here and is stored as 0, like
    // right.
    entry.m_parameters.dive = {angle,    speed, aileron, rudder, uint8_t(direction == aiManeuverDirection_Left ? 1 : 0),
                               AtLeastMinimumDuration(duration), delay};
}

void aiManoeuvre_SetUpsideDownDive(aiManoeuvre& entry, float angle, float speed, float aileron, int32_t direction,
                                   float duration, float delay)
{
    Begin(entry, aiManoeuvreKind_UpsideDownDive);
    entry.m_parameters.dive = {angle,    speed, aileron, 0.0f, uint8_t(direction == aiManeuverDirection_Left ? 1 : 0),
                               AtLeastMinimumDuration(duration), delay};
}

void aiManoeuvre_SetClimb(aiManoeuvre& entry, float angle, float duration, float delay, float speed)
{
    Begin(entry, aiManoeuvreKind_Climb);
    // Share of a 45 degree climb, with the angle in radians: 22.5 degrees gives 0.5, 60 degrees is
    // capped at 1, and 0 is raised to 0.05. The angle itself is stored unbounded.
    const float fraction = std::clamp(angle / (45.0f * k_degreesToRadians), 0.05f, 1.0f);
    entry.m_parameters.climb = {angle, duration, delay, speed, fraction};
}

void aiManoeuvre_SetDescendingClimb(aiManoeuvre& entry, float angle, float speed, float duration, float /*delay*/,
                                    float elevator)
{
    Begin(entry, aiManoeuvreKind_DescendingClimb);
    entry.m_parameters.descendingClimb = {angle, speed, AtLeastMinimumDuration(duration), elevator};
}

void aiManoeuvre_SetRoll(aiManoeuvre& entry, float duration, float elevator, int32_t direction, float speed,
                         float angle)
{
    Begin(entry, aiManoeuvreKind_Roll);
    const float sign = direction == aiManeuverDirection_Left ? 1.0f : -1.0f;
    // Adds one full turn to the requested angle, so 0 stores about 6.283 and a quarter turn about
    // 7.854.
    entry.m_parameters.roll = {duration, elevator, sign, speed, angle + k_fullTurn};
}

void aiManoeuvre_SetRollFollowUp(aiManoeuvre& entry, float aileron, float speed)
{
    Begin(entry, aiManoeuvreKind_RollFollowUp);
    entry.m_parameters.rollFollowUp = {aileron, speed};
}

void aiManoeuvre_SetLoop(aiManoeuvre& entry, float speed, float elevator, float delay)
{
    Begin(entry, aiManoeuvreKind_Loop);
    entry.m_parameters.loop = {speed, elevator, delay};
}

void aiManoeuvre_SetImmelmann(aiManoeuvre& entry, float aileron, float elevator, float speed, int32_t direction,
                              float delay)
{
    Begin(entry, aiManoeuvreKind_Immelmann);
    // Left is negative here, the reverse of the sign in aiManoeuvre_SetRoll.
    const float signedAileron = direction == aiManeuverDirection_Left ? -aileron : aileron;
    entry.m_parameters.immelmann = {signedAileron, elevator, speed, direction, delay};
}
