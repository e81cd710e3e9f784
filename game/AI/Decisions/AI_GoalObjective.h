#pragma once
// The goal objective: an objective that carries one goal (ids 1 to 19) and steps it once per
// objectives update, after three pre-steps every goal shares (take-off gate, stay-near and
// evasion). The goal records of all goals share one union; each goal's own header defines its
// record, this header only embeds them. Records hold ids and result handles, no pointers
// that outlive a step.

#include <cstddef>
#include <cstdint>

#include "AI/Decisions/AI_BombingGoals.h"
#include "AI/Combat/AI_Evasion.h"
#include "AI/Decisions/AI_HoldingGoals.h"
#include "AI/Decisions/AI_InterceptGoals.h"
#include "AI/Combat/AI_StrafeGroundTarget.h"
#include "AI/Decisions/AI_TargetListGoal.h"
#include "AI/Decisions/AI_TravelGoals.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiLogicComplex;
struct aiKnowledgeComplex;
struct aiFlightPhysics;
struct aiFlightControls;
struct aiActionQueue;
class aiLogicProperties;
struct aiFlightPhysicsRow;

// Values of aiObjectiveHead::m_update (2, the travel objective, is AI_TravelObjective.h's).
constexpr int32_t aiObjectiveKind_None = 0;
constexpr int32_t aiObjectiveKind_Goal = 1;
constexpr int32_t aiObjectiveKind_AttackTarget = 3;
constexpr int32_t aiObjectiveKind_Idle = 4;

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

// Goal ids (the travel and holding goal headers define 1, 4, 5, 7, 8, 12 and 18).
constexpr int32_t aiGoalId_None = 0;
constexpr int32_t aiGoalId_InterceptTarget = 2;
constexpr int32_t aiGoalId_EngageTarget = 3;
constexpr int32_t aiGoalId_Idle = 6;
constexpr int32_t aiGoalId_StrafeGroundTarget = 9;
constexpr int32_t aiGoalId_PowerAttackTarget = 10;
constexpr int32_t aiGoalId_AttackOrDefendTargetList = 11;
constexpr int32_t aiGoalId_CrashInto = 13;
constexpr int32_t aiGoalId_DropBombs = 14;
constexpr int32_t aiGoalId_WingmanIntercept = 15;
constexpr int32_t aiGoalId_HeadOnAttackTarget = 16;
constexpr int32_t aiGoalId_ScriptedAceKill = 17;
constexpr int32_t aiGoalId_BelowAttackTarget = 19;
constexpr int32_t aiGoalId_Count = 20;

// Bytes the goal union may take: what the logic record (2128 bytes) leaves after its action
// queue, the objective head and the pre-step records. A goal record past this breaks the build
// of AI_Objective.h.
constexpr size_t aiGoalRecord_MaxBytes = 424;

// The record of the goal named by goalId. Ids 6 (idle) and 8 (Takeoff: runs on the gate) use
// none.
union aiGoalRecord
{
    aiGoalRecord() : m_raw{} {}

    alignas(4) uint8_t m_raw[aiGoalRecord_MaxBytes];
    aiGoal_FlyInFormation formation;
    aiGoal_InterceptTarget intercept;
    aiGoal_EngageTarget engage;
    aiGoal_BreakFormation breakFormation;
    aiGoal_HoldingPatternAtDistance holding;
    aiGoal_FollowWaypoints followWaypoints;
    aiGoal_StrafeGroundTarget strafe;
    aiGoal_PowerAttackTarget powerAttack;
    aiGoal_AttackOrDefendTargetList targetList;
    aiGoal_FlyStraight flyStraight;
    aiGoal_CrashInto crashInto;
    aiGoal_DropBombs dropBombs;
    aiGoal_WingmanIntercept wingmanIntercept;
    aiGoal_HeadOnAttackTarget headOn;
    aiGoal_ScriptedAceKill aceKill;
    aiGoal_ForceManoeuvre forceManoeuvre;
    aiGoal_BelowAttackTarget belowAttack;
};
static_assert(sizeof(aiGoalRecord) == aiGoalRecord_MaxBytes, "a goal record outgrew the union");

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
// evasion enabled for Fighter, FighterBomber and NightFighter (unit type of the aircraft's
// published flight-properties row).
void aiGoalObjective_Init(aiGoalObjective& objective, const aiFlightPhysics& physics, int32_t goalId,
                          uint8_t orderByte);

// The update dispatch: pre-steps (gate, stay-near, evasion) unless the goal is Takeoff, then
// the goal's update. 0 running, 1 finished, 2 failed; ids outside 1..19 give 1.
int32_t aiGoalObjective_Update(aiGoalObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                               aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                               float timeStep);
// The end dispatch: releases what the goal holds.
void aiGoalObjective_End(aiGoalObjective& objective);

// Goal 6: runs for ever with result 0.
void aiGoal_Idle_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte);

// The goal context of the records (the published constants and rows, the pilot's logic
// properties; null when the record names none).
aiGoalContext aiGoalContext_Make(aiLogicComplex& logic, aiFlightPhysics& physics, aiKnowledgeComplex& knowledge,
                                 aiActionQueue& queue, aiFlightControls& controls, float timeStep,
                                 const aiFlightEnvironment& environment);
// The pilot's logic properties of a Logic record; null when it names none.
const aiLogicProperties* aiLogicComplex_GetProperties(const aiLogicComplex& logic);

// Unit types whose goal objectives may evade (Fighter, FighterBomber, NightFighter).
constexpr uint32_t aiGoal_EvasionUnitMask = 0x4006;
