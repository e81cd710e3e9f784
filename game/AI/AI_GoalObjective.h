#pragma once
// The goal objective: an objective that carries one goal (ids 1 to 19) and steps it once per
// objectives update, after three pre-steps every goal shares (take-off gate, stay-near and
// evasion). The goal records of all goals share one union; each goal's own header defines its
// record, this header only embeds them. Records hold ids and result handles, no pointers
// that outlive a step.

#include <cstddef>
#include <cstdint>

#include "systemsproxy/Invoke/IV_Results.h"

struct aiLogicComplex;
struct aiKnowledgeComplex;
struct aiFlightPhysics;
struct aiFlightControls;
struct aiActionQueue;
class aiLogicProperties;
struct aiFlightPhysicsRow;

// Stand-in bytes for a record whose owner has not defined it yet.
template <size_t N> struct aiRecordPlaceholder
{
    alignas(8) uint8_t bytes[N];
};

// Values of aiObjectiveHead::m_update.
enum aiObjectiveKind : int32_t
{
    aiObjectiveKind_None = 0,
    aiObjectiveKind_Goal = 1,
    aiObjectiveKind_Travel = 2,
    aiObjectiveKind_AttackTarget = 3,
    aiObjectiveKind_Idle = 4,
};

// Results of objective, goal and pre-step updates; the logic record's objectiveStatus adds 3.
enum aiObjectiveStatus : int32_t
{
    aiObjectiveStatus_Running = 0,
    aiObjectiveStatus_Finished = 1,
    aiObjectiveStatus_Failed = 2,
    aiObjectiveStatus_NoObjective = 3,
};

// The head every objective kind starts with.
struct aiObjectiveHead
{
    int32_t m_update;   // aiObjectiveKind
    float weight;       // runs while above 0; 1.0 when started
    int32_t orderId;    // the order that started it; -1: a priority or the default
    float elapsed;      // idle objective
};
static_assert(sizeof(aiObjectiveHead) == 16);

enum aiGoalId : int32_t
{
    aiGoalId_None = 0,
    aiGoalId_FlyInFormation = 1,
    aiGoalId_InterceptTarget = 2,
    aiGoalId_EngageTarget = 3,
    aiGoalId_BreakFormation = 4,
    aiGoalId_HoldingPatternAtDistance = 5,
    aiGoalId_Idle = 6,
    aiGoalId_FollowWaypoints = 7,
    aiGoalId_Takeoff = 8,
    aiGoalId_StrafeGroundTarget = 9,
    aiGoalId_PowerAttackTarget = 10,
    aiGoalId_AttackOrDefendTargetList = 11,
    aiGoalId_FlyStraight = 12,
    aiGoalId_CrashInto = 13,
    aiGoalId_DropBombs = 14,
    aiGoalId_WingmanIntercept = 15,
    aiGoalId_HeadOnAttackTarget = 16,
    aiGoalId_ScriptedAceKill = 17,
    aiGoalId_ForceManoeuvre = 18,
    aiGoalId_BelowAttackTarget = 19,
    aiGoalId_Count = 20,
};

// Records of the goals owned elsewhere; each becomes the owner's type when its header lands.
using aiGoal_Takeoff = aiRecordPlaceholder<32>;
using aiGoal_EvasiveAction = aiRecordPlaceholder<128>;
using aiGoal_StayNearPriorities = aiRecordPlaceholder<16>;
using aiGoalRecord_FlyInFormation = aiRecordPlaceholder<48>;
using aiGoalRecord_InterceptTarget = aiRecordPlaceholder<8>;
using aiGoalRecord_EngageTarget = aiRecordPlaceholder<320>;
using aiGoalRecord_BreakFormation = aiRecordPlaceholder<8>;
using aiGoalRecord_HoldingPatternAtDistance = aiRecordPlaceholder<40>;
using aiGoalRecord_FollowWaypoints = aiRecordPlaceholder<32>;
using aiGoalRecord_StrafeGroundTarget = aiRecordPlaceholder<96>;
using aiGoalRecord_PowerAttackTarget = aiRecordPlaceholder<80>;
using aiGoalRecord_AttackOrDefendTargetList = aiRecordPlaceholder<352>;
using aiGoalRecord_FlyStraight = aiRecordPlaceholder<8>;
using aiGoalRecord_CrashInto = aiRecordPlaceholder<16>;
using aiGoalRecord_DropBombs = aiRecordPlaceholder<16>;
using aiGoalRecord_WingmanIntercept = aiRecordPlaceholder<16>;
using aiGoalRecord_HeadOnAttackTarget = aiRecordPlaceholder<80>;
using aiGoalRecord_ScriptedAceKill = aiRecordPlaceholder<40>;
using aiGoalRecord_ForceManoeuvre = aiRecordPlaceholder<16>;
using aiGoalRecord_BelowAttackTarget = aiRecordPlaceholder<80>;

// Bytes the goal union may take: what the logic record (2128 bytes) leaves after its action
// queue, the objective head and the pre-step records. A goal record past this breaks the build
// of AI_Objective.h.
constexpr size_t aiGoalRecord_MaxBytes = 376;

// The record of the goal named by goalId. Ids 6 (idle) and 8 (Takeoff: runs on the gate) use
// none.
union aiGoalRecord
{
    aiGoalRecord() : m_raw{} {}

    alignas(8) uint8_t m_raw[aiGoalRecord_MaxBytes];
    aiGoalRecord_FlyInFormation formation;
    aiGoalRecord_InterceptTarget intercept;
    aiGoalRecord_EngageTarget engage;
    aiGoalRecord_BreakFormation breakFormation;
    aiGoalRecord_HoldingPatternAtDistance holding;
    aiGoalRecord_FollowWaypoints followWaypoints;
    aiGoalRecord_StrafeGroundTarget strafe;
    aiGoalRecord_PowerAttackTarget powerAttack;
    aiGoalRecord_AttackOrDefendTargetList targetList;
    aiGoalRecord_FlyStraight flyStraight;
    aiGoalRecord_CrashInto crashInto;
    aiGoalRecord_DropBombs dropBombs;
    aiGoalRecord_WingmanIntercept wingmanIntercept;
    aiGoalRecord_HeadOnAttackTarget headOn;
    aiGoalRecord_ScriptedAceKill aceKill;
    aiGoalRecord_ForceManoeuvre forceManoeuvre;
    aiGoalRecord_BelowAttackTarget belowAttack;
};
static_assert(sizeof(aiGoalRecord) == aiGoalRecord_MaxBytes, "a goal record outgrew the union");

// The take-off gate: a parked aircraft runs the Takeoff goal on this record before any goal.
struct aiTakeoffGate
{
    int32_t takeoffDone;  // 1: airborne at set-up, or the Takeoff goal finished
    aiGoal_Takeoff takeoff;
};

// The objective with m_update 1.
struct aiGoalObjective
{
    aiObjectiveHead head;
    aiTakeoffGate takeoffGate;
    aiGoal_EvasiveAction evasion;       // first word 2 (idle) at set-up
    aiGoal_StayNearPriorities stayNear;
    uint8_t stayNearActive;
    uint8_t m_unused0[3];
    int32_t goalId;                     // aiGoalId
    uint8_t orderByte;                  // the starter's byte, kept with the objective
    uint8_t evasionEnabled;             // fighters only
    uint8_t m_unused1[2];
    aiGoalRecord goal;
};

// The common set-up every goal starter runs first: kind 1, weight 1.0, the take-off gate (on
// the ground: nearest taxi-waypoint query posted), evasion idle, the goal id and byte, and
// evasion enabled for Fighter, FighterBomber and NightFighter.
void aiGoalObjective_Init(aiGoalObjective& objective, const aiFlightPhysics& physics, int32_t goalId,
                          uint8_t orderByte);
// Prepares a take-off gate: done when airborne, else the Takeoff record reset and its nearest
// taxi-waypoint query posted.
void aiTakeoffGate_Init(aiTakeoffGate& gate, const aiFlightPhysics& physics);
// Runs the gate: 1 when the aircraft may go on (airborne or Takeoff finished), else the
// Takeoff goal's result.
int32_t aiTakeoffGate_Update(aiTakeoffGate& gate, aiLogicComplex& logic, aiFlightPhysics& physics,
                             aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                             float timeStep);

// The update dispatch: pre-steps (gate, stay-near, evasion) unless the goal is Takeoff, then
// the goal's update. 0 running, 1 finished, 2 failed; ids outside 1..19 give 1.
int32_t aiGoalObjective_Update(aiGoalObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                               aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                               float timeStep);
// The end dispatch: releases what the goal holds.
void aiGoalObjective_End(aiGoalObjective& objective);

// Goal 6: runs for ever with result 0.
void aiGoal_Idle_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte);

// A goal speed resolved against the aircraft's speed band: above 1 absolute, 0 to 1 the
// fraction of the band, below 0 the default fraction.
float aiGoal_ResolveSpeed(float speed, float minAirSpeed, float maxAirSpeed, float defaultFraction);
// The same with the band of the aircraft's flight-properties row.
float aiGoal_ResolveSpeedFor(float speed, const aiFlightPhysics& physics, float defaultFraction);

// Default fractions of the speed rule.
constexpr float aiGoal_AttackSpeedFraction = 0.375f;
constexpr float aiGoal_FollowWaypointsSpeedFraction = 0.25f;

// Unit types whose goal objectives may evade (Fighter, FighterBomber, NightFighter).
constexpr uint32_t aiGoal_EvasionUnitMask = 0x4006;
