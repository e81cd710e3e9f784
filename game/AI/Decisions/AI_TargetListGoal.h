#pragma once
// AttackOrDefendTargetList: works through an entity list, attacking its members (attack mode)
// or the enemies that threaten them (defend mode) one at a time with EngageTarget, until no
// member of the list is alive.

#include <cstdint>

#include "AI/Combat/AI_EngageTarget.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiGoal_AttackOrDefendTargetList
{
    aiGoal_EngageTarget engage;  // the sub-goal
    int32_t listId;              // the entity list (placement id)
    ivResult pickQuery;          // target choice in flight
    ivResult aliveQuery;         // count of living members in flight
    int32_t currentTarget;       // -1 none
    int32_t engagePending;       // 1 when a target has just been picked
    uint8_t defend;              // 1 defend mode, 0 attack mode
    uint8_t engaged;             // the sub-goal is set up
    uint16_t waitFrames;         // defend mode: frames before the next search for harassers
    float speed;
};

void aiGoal_AttackOrDefendTargetList_Init(aiGoal_AttackOrDefendTargetList& goal, int32_t listId, bool defend,
                                          float speed);
// Goal starter (id 11): the goal objective's common set-up, then the record's.
void aiGoal_AttackOrDefendTargetList_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                           uint8_t orderByte, int32_t listId, bool defend, float speed);
// 0 running, 1 no member of the list alive, 2 nothing to attack (attack mode; a defender with
// nobody to fight circles and searches again every few frames).
int32_t aiGoal_AttackOrDefendTargetList_Update(aiGoal_AttackOrDefendTargetList& goal, const aiLogicHead& logic,
                                               const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                               aiActionQueue& queue, aiFlightControls& controls, float timeStep);
void aiGoal_AttackOrDefendTargetList_End(aiGoal_AttackOrDefendTargetList& goal);
