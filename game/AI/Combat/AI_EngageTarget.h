#pragma once
// The EngageTarget goal (goal id 3): attacks one known target with a mode chosen from the kind
// of target and the attacker's experience (dogfight, power attack, strafe, head-on, from below),
// runs the mode's record and keeps the query service told that it is targeting. The attack-target
// objective and the target-list goal run the same record. Runs in the AI jobs.

#include <cstdint>

#include "AI/Decisions/AI_AirAttackGoals.h"
#include "AI/Combat/AI_Dogfight.h"
#include "AI/Combat/AI_StrafeGroundTarget.h"

struct aiActionQueue;
struct aiFlightControls;
struct aiFlightPhysics;
struct aiGoalObjective;
struct aiKnowledgeComplex;
struct aiLogicHead;
class aiLogicProperties;

enum aiEngageMode : int32_t
{
    aiEngageMode_None = 0,
    aiEngageMode_Dogfight = 1,
    aiEngageMode_PowerAttack = 2,
    aiEngageMode_Strafe = 3,
    aiEngageMode_HeadOn = 4,
    aiEngageMode_BelowAttack = 5,
};

constexpr uint32_t aiEngageTarget_ModeRecordBytes = sizeof(aiDogfight) > sizeof(aiGoal_StrafeGroundTarget)
                                                         ? sizeof(aiDogfight)
                                                         : sizeof(aiGoal_StrafeGroundTarget);

struct aiGoal_EngageTarget
{
    int32_t mode;                   // aiEngageMode
    // One mode runs at a time, so the modes' records share their room (the Logic record has no
    // space for all five): a mode change ends the running mode's record before the next is set up.
    union
    {
        alignas(4) uint8_t m_modeBytes[aiEngageTarget_ModeRecordBytes] = {};
        aiDogfight dogfight;
        aiGoal_PowerAttackTarget powerAttack;
        aiGoal_StrafeGroundTarget strafe;
        aiGoal_HeadOnAttackTarget headOn;
        aiGoal_BelowAttackTarget belowAttack;
    };
    int32_t attackerId;
    int32_t targetId;
    uint8_t restart;                // the chosen mode's record is set up before its next update
    uint8_t m_unused[3];
    float speed;                    // handed to the modes' set-ups
};
static_assert(sizeof(aiGoal_PowerAttackTarget) <= aiEngageTarget_ModeRecordBytes &&
              sizeof(aiGoal_HeadOnAttackTarget) <= aiEngageTarget_ModeRecordBytes &&
              sizeof(aiGoal_BelowAttackTarget) <= aiEngageTarget_ModeRecordBytes);

// The mode for a target: class = Car when flagged for ground attack, else the target's unit
// type; the attacker's own unit type and experience level pick among the bomber attacks.
// aiEngageMode_None when nothing fits.
int32_t aiEngageTarget_ChooseMode(int32_t targetUnitType, bool groundAttack, int32_t attackerUnitType,
                                  int32_t attackerExpLevel);

// Goal starter (goal id 3): the goal objective's common set-up, then the record.
void aiGoal_EngageTarget_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                               int32_t attackerId, int32_t targetId, float speed);
void aiGoal_EngageTarget_Init(aiGoal_EngageTarget& record, int32_t attackerId, int32_t targetId, float speed);
// 0 running, 1 the target is dead or the mode finished, 2 the dogfight's target changed.
int32_t aiGoal_EngageTarget_Update(aiGoal_EngageTarget& record, const aiLogicHead& logic,
                                   const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                   aiActionQueue& queue, aiFlightControls& controls, float timeStep);
// The same with the pilot's logic properties already looked up (null: none, level -1).
int32_t aiGoal_EngageTarget_Update(aiGoal_EngageTarget& record, const aiLogicProperties* properties,
                                   const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                   aiActionQueue& queue, aiFlightControls& controls, float timeStep);
void aiGoal_EngageTarget_End(aiGoal_EngageTarget& record);

// The same record as run by the attack-target objective.
void aiEngageTarget_Init(aiGoal_EngageTarget& record, int32_t attackerId, int32_t targetId, float speed);
int32_t aiEngageTarget_Update(aiGoal_EngageTarget& record, const aiLogicHead& logic, const aiFlightPhysics& physics,
                              const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                              float timeStep);
void aiEngageTarget_End(aiGoal_EngageTarget& record);
