/*
 * Gives the logic records their starting values and marks objectives as started or ended. An
 * objective's state is its kind in head.m_update together with its weight: a start sets the kind
 * and weight 1, and the end sets none and 0. The update, plan and kernel routines leave their
 * arguments unchanged, and those that return something give a fixed value.
 */
#include "AI/AI_Objective.h"

#include <cstring>

#include "AI/AI_JobKernels.h"
#include "AI/AI_Knowledge.h"
#include "AI/AI_PhysicsRecord.h"

void aiLogicComplex_InitialiseWith(aiLogicComplex& record, uint32_t propertiesIndex, int32_t entityId)
{
    // Must come first: it wipes the whole record, including the action queue, and the lines below
    // then set the fields that need more than zero.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.propertiesIndex = propertiesIndex;
    record.entityId = entityId;
    aiActionQueue_Init(record.actionQueue);
    record.currentSlot = -1;
    record.objectiveStatus = aiObjectiveStatus_NoObjective;
}

void aiLogicComplex_Initialise(aiLogicComplex& record, const aiEntityPlacement&)
{
    // The placement is not read. A caller that knows the properties index and entity id uses
    // aiLogicComplex_InitialiseWith.
    aiLogicComplex_InitialiseWith(record, 0xFFFFFFFFu, -1);
}

void aiLogicSimple_Initialise(aiLogicSimple& record, const aiEntityPlacement&)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
}

void aiLogicPlayer_Initialise(aiLogicPlayer& record, const aiEntityPlacement&)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
}

aiComponentInitFunction aiLogic_GetComponentInit(int32_t)
{
    // Null for every argument, so callers must test the result before calling it.
    return nullptr;
}

float aiLogic_TimeStep(const uint32_t*, int32_t, const maVector3D&)
{
    return 0.0f;
}

int32_t aiObjective_Update(aiObjective&, aiLogicComplex&, aiFlightPhysics&, aiKnowledgeComplex&, aiActionQueue&,
                           aiFlightControls&, float)
{
    // Always 2, unlike the two kind-specific updates below, which return 0.
    return 2;
}

void aiObjective_End(aiObjective& objective)
{
    // Only the kind and weight are reset; the parameters of the ended objective stay in place
    // until a later start overwrites them.
    objective.head.m_update = aiObjectiveKind_None;
    objective.head.weight = 0.0f;
}

void aiObjective_StartAttackTarget(aiObjective& objective, const aiFlightPhysics&, float speed)
{
    objective.head.m_update = aiObjectiveKind_AttackTarget;
    objective.head.weight = 1.0f;
    objective.attack.speed = speed;
}

void aiObjective_StartIdle(aiObjective& objective)
{
    objective.head.m_update = aiObjectiveKind_Idle;
    objective.head.weight = 1.0f;
    // Restarting idle also restarts its time, even if the objective was idle already.
    objective.head.elapsed = 0.0f;
}

int32_t aiObjective_UpdateAttackTarget(aiAttackTargetObjective&, aiLogicComplex&, aiFlightPhysics&,
                                       aiKnowledgeComplex&, aiActionQueue&, aiFlightControls&, float)
{
    return 0;
}

int32_t aiObjective_UpdateIdle(aiObjective&, const aiLogicComplex&, const aiFlightPhysics&, aiFlightControls&, float)
{
    return 0;
}

void aiObjectives_Update(aiLogicComplex&, aiKnowledgeComplex&, aiFlightPhysics&, aiFlightControls&, float) {}
void aiPlan_Update(aiLogicComplex&, aiKnowledgeComplex&, aiFlightPhysics&, aiFlightControls&, float) {}
void aiPlan_UpdateSimple(aiFlightControls&) {}
void aiFlightControls_Reset(aiFlightControls&) {}
void aiObjectives_KernelRoutine(const aiKernelEntityCall&) {}
void aiPlan_KernelRoutine(const aiKernelEntityCall&) {}
