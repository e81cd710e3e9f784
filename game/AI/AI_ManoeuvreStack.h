#pragma once
// An aircraft's stack of active manoeuvres and the set-ups that fill its entries: the least the
// action-sequence follower needs. The entries record what their set-up was given (after the
// set-up's own adjustments); flying them is the flight logic's work, still to come.

#include <cstdint>

#include "AI/AI_MissionActionSequence.h"

enum aiManoeuvreKind : int32_t
{
    aiManoeuvreKind_None = 0,
    aiManoeuvreKind_Turn = 2,
    aiManoeuvreKind_SidewaysDive = 4,
    aiManoeuvreKind_UpsideDownDive = 5,
    aiManoeuvreKind_Climb = 6,
    aiManoeuvreKind_DescendingClimb = 7,
    aiManoeuvreKind_RollFollowUp = 9,
    aiManoeuvreKind_Roll = 11,
    aiManoeuvreKind_Loop = 12,
    aiManoeuvreKind_Immelmann = 13,
};

// The smallest duration a dive or a descending climb keeps.
constexpr float aiManoeuvre_MinimumDuration = 1.1920929e-7f;

// One manoeuvre: kind, origin code, flag byte, owner entity, then the kind's parameters in the
// order their set-up takes them.
struct aiManoeuvre
{
    int32_t m_kind = aiManoeuvreKind_None;
    int32_t m_origin = 0;
    uint8_t m_flags = 0;
    int32_t m_owner = -1;

    struct Turn
    {
        float duration, aileron, speed, headingChange;
    };
    struct Dive
    {
        float angle, speed, aileron, rudder;
        uint8_t left;
        float duration, delay;
    };
    struct Climb
    {
        float angle, duration, delay, speed;
        // The angle as a fraction of 45 degrees, in [0.05, 1].
        float fraction;
    };
    struct DescendingClimb
    {
        float angle, speed, duration, elevator;
    };
    struct Roll
    {
        float duration, elevator;
        float sign; // +1 for Left, -1 otherwise
        float speed;
        float angle; // plus a full turn
    };
    struct RollFollowUp
    {
        float aileron, speed;
    };
    struct Loop
    {
        float speed, elevator, delay;
    };
    struct Immelmann
    {
        float aileron, elevator, speed;
        int32_t direction;
        float delay;
    };
    union
    {
        Turn turn;
        Dive dive; // sideways and upside down
        Climb climb;
        DescendingClimb descendingClimb;
        Roll roll;
        RollFollowUp rollFollowUp;
        Loop loop;
        Immelmann immelmann;
        float raw[8];
    } m_parameters = {};
};

constexpr int32_t aiManoeuvreStack_Capacity = 4;

struct aiManoeuvreStack
{
    int32_t m_top = -1; // -1 when empty
    aiManoeuvre m_entries[aiManoeuvreStack_Capacity];

    bool IsEmpty() const { return m_top < 0; }
    int32_t GetCount() const { return m_top + 1; }
    void Clear() { m_top = -1; }
};

// The new top entry (origin 0, owner -1, flags 0, no kind), or null when the stack is full.
aiManoeuvre* aiManoeuvreStack_Push(aiManoeuvreStack& stack);

struct aiMissionActionTypeTraits
{
    uint32_t gradeMask;
    uint32_t flag;
    float minimumAltitude;
};
// Above 7: {0, 0, 0}.
aiMissionActionTypeTraits aiMissionActionType_GetTraits(int32_t type);

// Direction values are aiManeuverDirection's. Random draws come from the calling thread's
// current generator.
void aiManoeuvre_SetTurn(aiManoeuvre& entry, int32_t direction, float angle, float aileron, float duration,
                         float speed);
void aiManoeuvre_SetSidewaysDive(aiManoeuvre& entry, float angle, float speed, float aileron, float rudder,
                                 int32_t direction, float duration, float delay);
void aiManoeuvre_SetUpsideDownDive(aiManoeuvre& entry, float angle, float speed, float aileron, int32_t direction,
                                   float duration, float delay);
void aiManoeuvre_SetClimb(aiManoeuvre& entry, float angle, float duration, float delay, float speed);
void aiManoeuvre_SetDescendingClimb(aiManoeuvre& entry, float angle, float speed, float duration, float delay,
                                    float elevator);
void aiManoeuvre_SetRoll(aiManoeuvre& entry, float duration, float elevator, int32_t direction, float speed,
                         float angle);
void aiManoeuvre_SetRollFollowUp(aiManoeuvre& entry, float aileron, float speed);
void aiManoeuvre_SetLoop(aiManoeuvre& entry, float speed, float elevator, float delay);
void aiManoeuvre_SetImmelmann(aiManoeuvre& entry, float aileron, float elevator, float speed, int32_t direction,
                              float delay);
