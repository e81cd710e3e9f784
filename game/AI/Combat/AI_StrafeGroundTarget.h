#pragma once
// StrafeGroundTarget: attacks a ground or sea target with whatever the aircraft carries. It
// picks a secondary weapon (bombs, rockets, torpedoes) or falls back to the guns, flies an
// approach, lines up, makes a strafing or rocket run, a dive-bombing run or a level bombing
// run, pulls out and starts again. Also EngageTarget's ground-attack mode.

#include <cstdint>

#include "AI/Decisions/AI_AirAttackGoals.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiTargetRecord;
struct wsWeaponSpecResult;

enum aiStrafeGroundTargetStage : int32_t
{
    aiStrafeGroundTargetStage_SelectSecondaryWeapon = 0,
    aiStrafeGroundTargetStage_CheckBombs = 1,
    aiStrafeGroundTargetStage_CheckGuns = 2,
    aiStrafeGroundTargetStage_CheckRockets = 3,
    aiStrafeGroundTargetStage_LocateTarget = 4,
    aiStrafeGroundTargetStage_Approach = 5,
    aiStrafeGroundTargetStage_LineUp = 6,
    aiStrafeGroundTargetStage_Attack = 7,
    aiStrafeGroundTargetStage_PullOut = 8,
    aiStrafeGroundTargetStage_PreDiveBomb = 9,
    aiStrafeGroundTargetStage_DiveBomb = 10,
    aiStrafeGroundTargetStage_DiveBombLevelOut = 11,
    aiStrafeGroundTargetStage_PostDiveBomb = 12,
    aiStrafeGroundTargetStage_PreBombRun = 13,
    aiStrafeGroundTargetStage_LevelBombRun = 14,
    aiStrafeGroundTargetStage_PostBombRun = 15,
    aiStrafeGroundTargetStage_Count = 16,
};

enum aiStrafeAttackMode : int32_t
{
    aiStrafeAttackMode_None = -1,
    aiStrafeAttackMode_LevelBombing = 0,
    aiStrafeAttackMode_DiveBombing = 1,
    aiStrafeAttackMode_GunsOrRockets = 2,
};

// Bits of aiGoal_StrafeGroundTarget::weaponFlags.
constexpr int32_t aiStrafeWeaponFlag_TorpedoChoice = 0x1;
constexpr int32_t aiStrafeWeaponFlag_SecondaryChoice = 0x2;
constexpr int32_t aiStrafeWeaponFlag_FiredThisRun = 0x4;

struct aiGoal_StrafeGroundTarget
{
    int32_t stage;             // aiStrafeGroundTargetStage
    int32_t attackMode;        // aiStrafeAttackMode
    int32_t ownId;
    int32_t targetId;
    ivResult targetQuery;
    float approachDistance;
    float attackHeight;        // above the target
    float runSpeed;            // of the bombing runs
    float firingRange;         // for secondary weapons
    int32_t weaponMask;        // 32 secondary, 16 guns
    ivResult weaponQuery;
    float approachOffset[3];   // world offset of an approach point; zero none
    float speed;               // the starter's; resolved on the first update
    ivResult tokenRequest;
    int32_t tokenState;        // aiAttackTokenState
    ivResult weaponChoiceRequest;
    int32_t weaponFlags;
    float releaseApproachDistance;
    int32_t rocketAmmunitionSeen;
    float bestMiss;
    uint8_t speedResolved;     // the first update has resolved the speed
    uint8_t m_unused[3];
};
static_assert(sizeof(aiGoal_StrafeGroundTarget) == 92);

// The set-up values; EngageTarget calls it directly.
void aiGoal_StrafeGroundTarget_Init(aiGoal_StrafeGroundTarget& goal, int32_t ownId, int32_t target, float offsetX,
                                    float offsetY, float offsetZ, float speed);
// Goal starter (id 9): the goal objective's common set-up, then the record's.
void aiGoal_StrafeGroundTarget_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                     int32_t target, float offsetX, float offsetY, float offsetZ, float speed);
// 0 running, 1 target destroyed, 2 failed (token refused, nothing to attack with).
int32_t aiGoal_StrafeGroundTarget_Update(aiGoal_StrafeGroundTarget& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                                float timeStep);
// Lays the approach toward the target (null: stage LocateTarget).
void aiGoal_StrafeGroundTarget_PlanApproach(aiGoal_StrafeGroundTarget& goal, aiActionQueue& queue,
                                            const aiTargetRecord* target);
// The fire test: sets the fire bit in the controls and the fired-this-run flag; always false.
bool aiGoal_StrafeGroundTarget_Fire(aiGoal_StrafeGroundTarget& goal, const aiFlightPhysics& physics,
                                    const aiTargetRecord* target, const wsWeaponSpecResult* weapon,
                                    aiFlightControls& controls);
void aiGoal_StrafeGroundTarget_End(aiGoal_StrafeGroundTarget& goal);

// The point the weapons aim at: the target's position, led for a moving target by the weapon's
// flight time (at most 1.5 s; type 5 three seconds more). No lead without a weapon answer or a
// projectile speed.
maVector3D aiStrafeGroundTarget_AimPoint(const aiFlightPhysics& physics, const aiTargetRecord& target,
                                         const wsWeaponSpecResult* weapon);

// The stage's debug name; "" out of range.
const char* aiGoal_StrafeGroundTarget_StageName(int32_t stage);
