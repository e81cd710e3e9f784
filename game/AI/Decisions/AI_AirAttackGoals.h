#pragma once
// The three fixed-tactic air attacks: from below and behind (BelowAttackTarget), head-on
// (HeadOnAttackTarget) and the climbing dive-through (PowerAttackTarget). Each holds an attack
// token on its target while it attacks, lays its course with actions and requests the guns
// when they bear. They run as goals of their own and as attack modes of EngageTarget, whose
// starters are the same set-ups. Records hold ids and result handles only.

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiGoalObjective;
struct aiKnowledgeComplex;

// Values of the token-state words of the attack goals.
enum aiAttackTokenState : int32_t
{
    aiAttackTokenState_Held = 0,
    aiAttackTokenState_Refused = 1,
    aiAttackTokenState_NotHeld = 2,
};

// The leading fields of the three records.
struct aiGoal_AirAttack
{
    int32_t ownId;
    int32_t targetId;
    ivResult targetQuery;      // entity state of the target in flight
    ivResult weaponQuery;      // primary-weapon state (Below and HeadOn only)
    ivResult tokenRequest;     // attack-token request in flight
    int32_t tokenState;        // aiAttackTokenState
    float attackSpeed;         // resolved at set-up
    float standOffDistance;
    int32_t stage;
};

struct aiGoal_BelowAttackTarget
{
    aiGoal_AirAttack attack;
};

struct aiGoal_HeadOnAttackTarget
{
    aiGoal_AirAttack attack;
};

struct aiGoal_PowerAttackTarget
{
    aiGoal_AirAttack attack;
    float aimPoint[3];
    int32_t side;              // 0 or 1; 2 not chosen yet
};

static_assert(sizeof(aiGoal_AirAttack) == 36);
static_assert(sizeof(aiGoal_PowerAttackTarget) == 52);

// The attack speed of a goal speed argument: above 1 absolute, 0 to 1 a fraction of the way
// from MinAirSpeed to MaxAirSpeed, below 0 the default fraction 0.375.
constexpr float aiGoal_DefaultAttackFraction = 0.375f;
float aiGoal_AttackSpeed(const aiFlightPhysicsRow& properties, float speed);
// 250 x the speed fraction of the attack speed (0.5 when the speeds differ by less than 0.01)
// + 500.
float aiGoal_StandOffDistance(const aiFlightPhysicsRow& properties, float attackSpeed);

// Set-ups of the records (EngageTarget's attack modes call them): token not held, stage 0
// (PowerAttackTarget 3); Below and HeadOn post the weapon query for the primary weapons. The
// physics record gives the own id and the flight properties.
void aiGoal_BelowAttackTarget_Start(aiGoal_BelowAttackTarget& goal, const aiFlightPhysics& physics, int32_t target,
                                    float speed);
void aiGoal_HeadOnAttackTarget_Start(aiGoal_HeadOnAttackTarget& goal, const aiFlightPhysics& physics,
                                     int32_t target, float speed);
void aiGoal_PowerAttackTarget_Start(aiGoal_PowerAttackTarget& goal, const aiFlightPhysics& physics, int32_t target,
                                    float speed);
// The goals of their own (goal ids 19, 16, 10): the goal objective's common set-up, then the
// record's.
void aiGoal_BelowAttackTarget_StartGoal(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                        uint8_t orderByte, int32_t target, float speed);
void aiGoal_HeadOnAttackTarget_StartGoal(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                         uint8_t orderByte, int32_t target, float speed);
void aiGoal_PowerAttackTarget_StartGoal(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                        uint8_t orderByte, int32_t target, float speed);

// Updates: 0 running, 1 target destroyed, 2 token refused.
// Every goal update of this family takes the aircraft's physics, knowledge, action queue and
// controls (fire bits) and the step; the flight properties and constants are the published ones.
int32_t aiGoal_BelowAttackTarget_Update(aiGoal_BelowAttackTarget& goal, const aiFlightPhysics& physics,
                                        const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                        aiFlightControls& controls, float timeStep);
int32_t aiGoal_HeadOnAttackTarget_Update(aiGoal_HeadOnAttackTarget& goal, const aiFlightPhysics& physics,
                                         const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                         aiFlightControls& controls, float timeStep);
int32_t aiGoal_PowerAttackTarget_Update(aiGoal_PowerAttackTarget& goal, const aiFlightPhysics& physics,
                                        const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                        aiFlightControls& controls, float timeStep);

// Ends: release the three handles and give back a held token.
void aiGoal_BelowAttackTarget_End(aiGoal_BelowAttackTarget& goal);
void aiGoal_HeadOnAttackTarget_End(aiGoal_HeadOnAttackTarget& goal);
void aiGoal_PowerAttackTarget_End(aiGoal_PowerAttackTarget& goal);
