#pragma once
// Goals that bring an aircraft to a target without a tactic of their own: InterceptTarget
// closes on it, WingmanIntercept keeps a wingman close behind the player's target and shoots
// when the guns bear, ScriptedAceKill flies to a target and hands over to the ace-kill
// sequence of the entity manager.

#include <cstdint>

#include "AI/Decisions/AI_AirAttackGoals.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiGoal_InterceptTarget
{
    int32_t targetId;
    float speed;
};

struct aiGoal_WingmanIntercept
{
    int32_t targetId;
    int32_t mode;              // kept for the caller
    ivResult weaponQuery;      // primary-weapon state
};

struct aiGoal_ScriptedAceKill
{
    int32_t ownId;
    int32_t targetId;
    int32_t stage;             // 0 to 3
    float timer;               // seconds
    float speed;
    int32_t sequence[2];       // handed to the ace-kill start
    ivResult targetQuery;
    ivResult weaponQuery;      // primary-weapon state
};

// Record set-ups.
void aiGoal_InterceptTarget_Init(aiGoal_InterceptTarget& goal, int32_t target, float speed);
// Posts the weapon query and the query manager's target notice.
void aiGoal_WingmanIntercept_Init(aiGoal_WingmanIntercept& goal, int32_t ownId, int32_t target, int32_t mode);
// Posts the knowledge-flag request that marks the aircraft as engaging.
void aiGoal_ScriptedAceKill_Init(aiGoal_ScriptedAceKill& goal, int32_t ownId, int32_t target, float speed,
                                 int32_t sequence0, int32_t sequence1);

// Goal starters (ids 2, 15, 17): the goal objective's common set-up, then the record's.
// WingmanIntercept turns the evasion pre-step off.
void aiGoal_InterceptTarget_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                  int32_t target, float speed);
void aiGoal_WingmanIntercept_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                   int32_t target, int32_t mode);
void aiGoal_ScriptedAceKill_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                  int32_t target, float speed, int32_t sequence0, int32_t sequence1);

// 0 running, 1 finished (target gone, hand-over done or an invalid target).
int32_t aiGoal_InterceptTarget_Update(aiGoal_InterceptTarget& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                float timeStep);
int32_t aiGoal_WingmanIntercept_Update(aiGoal_WingmanIntercept& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                float timeStep);
int32_t aiGoal_ScriptedAceKill_Update(aiGoal_ScriptedAceKill& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                float timeStep);

void aiGoal_WingmanIntercept_End(aiGoal_WingmanIntercept& goal);
// Releases the queries and clears the engaging knowledge flag.
void aiGoal_ScriptedAceKill_End(aiGoal_ScriptedAceKill& goal);
