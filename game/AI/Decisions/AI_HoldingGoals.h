#pragma once
// The holding goals of computer-controlled aircraft: circling at a distance round a target (or
// at a clock-face position beside the player), one forced manoeuvre, and the pre-step that flies
// back into the zone of the entity's strategic priorities. Also two small steering operations.
// Records lie in the goal objective; they hold ids and result handles, never pointers.

#include <cstdint>

#include "AI/Decisions/AI_GoalContext.h"
#include "Maths/MA_Vector.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiFlightPhysics;
struct aiGoalObjective;

constexpr int32_t aiGoalId_HoldingPatternAtDistance = 5;
constexpr int32_t aiGoalId_ForceManoeuvre = 18;

// Radius of the orders' holding pattern and of the default one.
constexpr float aiHoldingPattern_OrderRadius = 1400.0f;
constexpr float aiHoldingPattern_DefaultRadius = 500.0f;

struct aiGoal_HoldingPatternAtDistance
{
    int32_t targetId;          // -1 none
    int32_t entityId;
    float radius;
    float lastGoal[3];         // the last point flown to
    uint8_t clockMode;         // 1: hold at a clock-face position round the target
    uint8_t m_unused[3];
    float speed;               // resolved on the first update
    ivResult clockRequest;     // the pending clock-position answer
};
static_assert(sizeof(aiGoal_HoldingPatternAtDistance) == 36);

// Mission-action manoeuvre types flown by ForceManoeuvre.
enum aiForcedManoeuvre : int32_t
{
    aiForcedManoeuvre_None = 0,
    aiForcedManoeuvre_Turn = 1,
    aiForcedManoeuvre_SidewaysDive = 2,
    aiForcedManoeuvre_UpsideDownDive = 3,
    aiForcedManoeuvre_Climb = 4,
    aiForcedManoeuvre_Roll = 5,
    aiForcedManoeuvre_Loop = 6,
    aiForcedManoeuvre_Immelmann = 7,
};

struct aiGoal_ForceManoeuvre
{
    int32_t manoeuvreType;     // aiForcedManoeuvre
    int32_t direction;         // handed to the manoeuvre (side, roll direction)
    float speed;               // below 0: the pilot's CombatSpeed
    uint8_t started;
    uint8_t m_unused[3];
};
static_assert(sizeof(aiGoal_ForceManoeuvre) == 16);

struct aiGoal_StayNearPriorities
{
    float timer;
    float speedRatio;          // StayNearPrioritiesSpeedRatio
    uint8_t savedFlag128;      // flight flag 0x80 at set-up
    uint8_t m_unused[3];
};
static_assert(sizeof(aiGoal_StayNearPriorities) == 12);

// Circle round the target (orders, radius 1400).
void aiGoal_HoldingPatternAtDistance_InitOrder(aiGoal_HoldingPatternAtDistance& record, const aiFlightPhysics& physics,
                                               int32_t targetId, float radius, float speed);
// Hold at a clock-face position round the player (the default objective, radius 500); asks the
// query service to tell the entity about the player.
void aiGoal_HoldingPatternAtDistance_InitDefault(aiGoal_HoldingPatternAtDistance& record,
                                                 const aiFlightPhysics& physics, float radius, float speed);
// 0 always.
int32_t aiGoal_HoldingPatternAtDistance_Update(aiGoal_HoldingPatternAtDistance& record, aiGoalContext& context);
// Hands the clock position back, releases the answer and clears flight flag 0x400.
void aiGoal_HoldingPatternAtDistance_End(aiGoal_HoldingPatternAtDistance& record);

void aiGoal_ForceManoeuvre_Init(aiGoal_ForceManoeuvre& record, int32_t manoeuvreType, int32_t direction, float speed);
// 0 while the manoeuvre flies, 1 when its actions are done.
int32_t aiGoal_ForceManoeuvre_Update(aiGoal_ForceManoeuvre& record, aiGoalContext& context);

void aiGoal_StayNearPriorities_Init(aiGoal_StayNearPriorities& record, aiGoalContext& context);
// 1 once inside the zone (or with no zone), else 0.
int32_t aiGoal_StayNearPriorities_Update(aiGoal_StayNearPriorities& record, aiGoalContext& context);

// Starters of the goal objective (the common set-up, then the record).
void aiGoal_HoldingPattern_StartOrder(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                      const aiFlightPhysicsRow& properties, uint8_t orderByte, int32_t targetId,
                                      float radius, float speed);
void aiGoal_HoldingPattern_StartDefault(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                        const aiFlightPhysicsRow& properties, uint8_t orderByte, float radius,
                                        float speed);
// Clears the evasion permission.
void aiGoal_ForceManoeuvre_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow& properties, uint8_t orderByte, int32_t manoeuvreType,
                                 int32_t direction, float speed);

// Steering by three accumulating control values.
struct aiSteerState
{
    float pitch;
    float roll;
    float yaw;
};
void aiSteer_TowardsPoint(aiSteerState& state, const aiFlightPhysics& physics, const maVector3D& point,
                          float timeStep);
// A point far ahead and high along the horizontal heading: position + flat forward x speed,
// raised by 5000.
void aiSteer_PointAhead(const aiFlightPhysics& physics, maVector3D* out);
