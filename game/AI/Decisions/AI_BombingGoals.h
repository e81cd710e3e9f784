#pragma once
// CrashInto flies the aircraft into a target along a lead point ahead of it; DropBombs
// releases bombs at random intervals, whatever course the aircraft keeps, until none are left.

#include <cstdint>

#include "AI/Decisions/AI_AirAttackGoals.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiGoal_CrashInto
{
    int32_t targetId;
    ivResult targetQuery;
    int32_t stage;             // 0 to 3
    float timer;               // seconds
};

constexpr float aiGoal_DropBombs_MinimumInterval = 0.15f;

struct aiGoal_DropBombs
{
    float elapsed;             // seconds since the last release
    float interval;            // current interval
    ivResult weaponQuery;      // selected-weapon state
    float maxExtraInterval;    // upper end of the random extra interval
};

void aiGoal_CrashInto_Init(aiGoal_CrashInto& goal, int32_t target);
void aiGoal_DropBombs_Init(aiGoal_DropBombs& goal, float maxExtraInterval);
// Goal starters (ids 13, 14): the goal objective's common set-up, then the record's.
void aiGoal_CrashInto_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                            int32_t target);
void aiGoal_DropBombs_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                            float maxExtraInterval);

// 0 running, 1 finished.
int32_t aiGoal_CrashInto_Update(aiGoal_CrashInto& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                float timeStep);
int32_t aiGoal_DropBombs_Update(aiGoal_DropBombs& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                float timeStep);

void aiGoal_CrashInto_End(aiGoal_CrashInto& goal);
void aiGoal_DropBombs_End(aiGoal_DropBombs& goal);
