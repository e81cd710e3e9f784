#pragma once
// The aerobatic and attitude actions of computer-controlled aircraft: the holding-pattern turn,
// the timed level turn, the two dogfight dives, climb, dive, level out, roll, loop and Immelman.
// Each record follows the action header (aiAction::m_parameters); the set-ups fill a pushed
// slot and never allocate. Random draws come from the calling thread's current generator.
// Flag bits named "marks" are ORed into controlFlags, "closes" into controlFlags2.

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "Maths/MA_Vector.h"

// The shortest dive or hold time a set-up keeps.
constexpr float aiAction_MinimumTime = 1.1920929e-7f;

struct aiAction_HoldingPattern
{
    float bankOffset;
    float speed;
};

struct aiAction_LevelTurn
{
    float pullTime;            // seconds
    float pull;                // stored negated
    float bankAngle;           // signed, radians
    float speed;
};

struct aiAction_SidewaysDive
{
    float diveAngle;           // radians, negated by the starters
    float speed;
    float bankStrength;
    float rudderStrength;
    float diveTime;            // seconds, at least aiAction_MinimumTime
    int32_t side;              // 0 or 1
    float startDelay;
    float groundAvoidanceTime;
};

struct aiAction_UpsideDownDive
{
    maVector3D heldDirection;
    float diveAngle;           // radians; 0 straight down
    float speed;
    float pullStrength;
    float diveTime;
    float startDelay;
    uint8_t side;
    uint8_t m_unused[3];
    float groundAvoidanceTime;
};

struct aiAction_Climb
{
    float speed;
    float climbAngle;
    float pullStrength;
    float holdTime;
    float startDelay;
};

struct aiAction_Dive
{
    float speed;
    float diveAngle;
    float pushStrength;
    float holdTime;
    float groundAvoidanceTime;
};

struct aiAction_LevelOut
{
    float scale;
    float speed;
    uint8_t keepUpright;
    uint8_t m_unused[3];
};

struct aiAction_Roll
{
    float rollStrength;
    float pull;
    float direction;           // +1 or -1
    float speed;
    float previousAngle;       // 2 pi before the first step
    float remainingAngle;
};

struct aiAction_Loop
{
    float speed;
    int32_t pastTheTop;
    float pull;
    float startDelay;
};

struct aiAction_Immelman
{
    int32_t m_phase;           // 0 level the wings, 1 half loop, 2 half roll
    float halfRoll;            // signed roll command of the half roll
    float pull;
    float speed;
    float startDelay;
};

// Side mode 0 banks by +angle, 1 by -angle, 2 by a random sign, any other flies unbanked.
void aiAction_HoldingPattern_Init(aiAction& action, float bankOffset, float speed);
void aiAction_LevelTurn_Init(aiAction& action, int32_t sideMode, float bankAngle, float pull, float pullTime,
                             float speed);
// Side index 0 for the left flag, else 1; the dive time at least aiAction_MinimumTime.
void aiAction_SidewaysDive_Init(aiAction& action, float diveAngle, float speed, float bankStrength,
                                float rudderStrength, bool left, float diveTime, float startDelay);
void aiAction_UpsideDownDive_Init(aiAction& action, float diveAngle, float speed, float pullStrength, bool left,
                                  float diveTime, float startDelay);
// Pull strength from the angle: 1 at pi/4 and above, falling linearly below, never under 0.05.
void aiAction_Climb_Init(aiAction& action, float climbAngle, float holdTime, float startDelay, float speed);
void aiAction_Dive_Init(aiAction& action, float diveAngle, float speed, float holdTime, float pushStrength);
void aiAction_LevelOut_Init(aiAction& action, float scale, float speed);
// The variant that levels inverted.
void aiAction_LevelOut_InitInverted(aiAction& action, float scale, float speed);
// Direction -1 for the left flag, +1 otherwise; the remaining angle is extra angle + 2 pi.
void aiAction_Roll_Init(aiAction& action, float rollStrength, float pull, bool left, float speed, float extraAngle);
void aiAction_Loop_Init(aiAction& action, float speed, float pull, float startDelay);
// The half-roll command is stored negated when the roll-left flag is clear.
void aiAction_Immelman_Init(aiAction& action, float halfRoll, float pull, float speed, bool rollLeft,
                            float startDelay);

// Updates (aiAction_Update dispatches to these): 0 running, 1 finished.
int32_t aiAction_HoldingPattern_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_LevelTurn_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_SidewaysDive_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_UpsideDownDive_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_Climb_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_Dive_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_LevelOut_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_Roll_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_Loop_Update(aiAction& action, const aiActionContext& context);
int32_t aiAction_Immelman_Update(aiAction& action, const aiActionContext& context);
