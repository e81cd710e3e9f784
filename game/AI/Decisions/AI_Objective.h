#pragma once
// Objectives and the plan of computer-controlled aircraft. The Logic record holds the action
// queue, the priority slot in force and one objective (goal, travel, attack whatever hostile
// target is known, or idle). The objectives job callback advances it; the plan job callback
// reacts to its result, starts a default objective, runs the front action, looks ahead and
// fires at a hostile target in the sights. Everything else goes through the job's pipes.

#include <cstddef>
#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_TravelObjective.h"
#include "AI/Squads/AI_QueryRecords.h"

class aiEntityPlacement;
struct aiKernelEntityCall;
struct aiKnowledgeComplex;

// The objective with m_update 3: engage whatever hostile target the knowledge record holds.
struct aiAttackTargetObjective
{
    aiObjectiveHead head;
    aiTakeoffGate takeoffGate;
    aiGoal_EvasiveAction evasion;
    aiGoal_EngageTarget engage;
    int32_t engagedTarget;   // -1 none
    int32_t engaging;        // 1 while the EngageTarget record is started
    float speed;             // engagement speed
};

// One objective; the head's m_update says which member is in use. The idle objective (4) uses
// the head alone.
union aiObjective
{
    aiObjective() : m_raw{} {}

    alignas(4) uint8_t m_raw[sizeof(aiGoalObjective)];
    aiObjectiveHead head;
    aiGoalObjective goal;
    aiTravelObjective travel;
    aiAttackTargetObjective attack;
};

// The Logic record of complex AI aircraft ("aiLogicComplex"); vehicles' logic records extend it.
// The head: the logic-properties archive index (aiLogicProperties_NoIndex none), the entity id.
struct aiLogicComplex : aiLogicHead
{
    aiActionQueue actionQueue;
    int32_t currentSlot;        // -2 forced by orders, -1 none, 0..3 a priority slot
    aiObjective objective;
    int32_t objectiveStatus;    // aiObjectiveStatus of the last objectives update
};
static_assert(sizeof(aiLogicComplex) <= aiComponentSize_aiLogicComplex, "objective records outgrew the Logic record");
static_assert(sizeof(aiObjective) <= 604, "the objective must leave the Logic record's layout as it is");

// The Logic record of simple AI aircraft ("aiLogicSimple").
struct aiLogicSimple
{
    uint32_t propertiesIndex;
    int32_t entityId;
    uint8_t m_unused[80];
    float placementPosition[3];
};
static_assert(sizeof(aiLogicSimple) == aiComponentSize_aiLogicSimple);

// The Logic record of the player's aircraft ("aiLogicPlayer"): the rest belongs to the player
// logic and starts zeroed.
struct aiLogicPlayer
{
    uint32_t propertiesIndex;
    int32_t entityId;
    uint32_t m_playerWords[13];
};
static_assert(sizeof(aiLogicPlayer) == aiComponentSize_aiLogicPlayer);

// Component initialisers: the properties index of the placement's logicPropertiesID, its
// entity id; complex: no slot (-1), no objective, empty queue, status 3.
void aiLogicComplex_Initialise(aiLogicComplex& record, const aiEntityPlacement& entity);
void aiLogicSimple_Initialise(aiLogicSimple& record, const aiEntityPlacement& entity);
void aiLogicPlayer_Initialise(aiLogicPlayer& record, const aiEntityPlacement& entity);
// The same with the values given (tests, benchmarks).
void aiLogicComplex_InitialiseWith(aiLogicComplex& record, uint32_t propertiesIndex, int32_t entityId);
// The Logic initialiser of an entity type; null for types whose Logic starts zeroed.
aiComponentInitFunction aiLogic_GetComponentInit(int32_t entityType);

// The logic time step: frame step x global AI time scale (1.0 when unset) x, with local time
// scaling on, the entity's local factor.
float aiLogic_TimeStep(const uint32_t* constants, int32_t entityId, const maVector3D& position);

// Advances the objective by its kind; an unknown kind is a fatal error and 2.
int32_t aiObjective_Update(aiObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                           aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                           float timeStep);
// Ends the objective by its kind, then no kind and weight 0; orderId is the caller's.
void aiObjective_End(aiObjective& objective);

// Kind 3, weight 1, no engaged target, the gate set up, evasion idle, the speed kept.
void aiObjective_StartAttackTarget(aiObjective& objective, const aiFlightPhysics& physics, float speed);
// Kind 4, weight 1, elapsed 0.
void aiObjective_StartIdle(aiObjective& objective);
int32_t aiObjective_UpdateAttackTarget(aiAttackTargetObjective& objective, aiLogicComplex& logic,
                                       aiFlightPhysics& physics, aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                       aiFlightControls& controls, float timeStep);
int32_t aiObjective_UpdateIdle(aiObjective& objective, const aiLogicComplex& logic, const aiFlightPhysics& physics,
                               aiFlightControls& controls, float timeStep);

// The job callbacks with their time step (tests and benchmarks call these directly).
void aiObjectives_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiFlightPhysics& physics,
                         aiFlightControls& controls, float timeStep);
void aiPlan_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiFlightPhysics& physics,
                   aiFlightControls& controls, float timeStep);
// Simple AI aircraft: only the controls reset.
void aiPlan_UpdateSimple(aiFlightControls& controls);
// The controls reset every logic frame starts from (the priorities update runs it): all zero but
// the two trailing words; the first flag word keeps 0x600 and gains 0x1 for 0x200 and 0x2 for
// 0x400; the second becomes 0x1 for its 0x200 and 0x2 for its 0x400, and when it has either
// the first is 0.
void aiFlightControls_Reset(aiFlightControls& controls);

// The kernel routines (records Logic, Knowledge, Physics, Controls).
void aiObjectives_KernelRoutine(const aiKernelEntityCall& call);
void aiPlan_KernelRoutine(const aiKernelEntityCall& call);

// Firing parameters of the plan's opportunistic fire.
constexpr float aiPlan_FireRange = 250.0f;
constexpr float aiPlan_FireConeDegrees = 5.0f;
// The look-ahead probe length and the attack-target search half-size.
constexpr float aiPlan_LookAheadDistance = 250.0f;
constexpr float aiObjective_SearchHalfSize = 3000.0f;
// The finished-order notice to the entity manager (entity id, order id, status).
constexpr uint32_t aiPlan_OrderFinishedCall = 0x02323009;
