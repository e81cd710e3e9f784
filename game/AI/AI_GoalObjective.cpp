#include "AI/AI_GoalObjective.h"

#include "AI/AI_Objective.h"
#include "AI/AI_PhysicsRecord.h"

void aiGoalObjective_Init(aiGoalObjective& objective, const aiFlightPhysics& physics, int32_t goalId, uint8_t orderByte)
{
    (void)physics;
    objective.head.m_update = aiObjectiveKind_Goal;
    objective.head.weight = 1.0f;
    objective.goalId = goalId;
    objective.orderByte = orderByte;
}

void aiTakeoffGate_Init(aiTakeoffGate& gate, const aiFlightPhysics& physics)
{
    (void)physics;
    gate.takeoffDone = 1;
}

int32_t aiTakeoffGate_Update(aiTakeoffGate&, aiLogicComplex&, aiFlightPhysics&, aiKnowledgeComplex&, aiActionQueue&,
                             aiFlightControls&, float)
{
    return 1;
}

int32_t aiGoalObjective_Update(aiGoalObjective&, aiLogicComplex&, aiFlightPhysics&, aiKnowledgeComplex&,
                               aiActionQueue&, aiFlightControls&, float)
{
    return 2;
}

void aiGoalObjective_End(aiGoalObjective&) {}

void aiGoal_Idle_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_Idle, orderByte);
}

float aiGoal_ResolveSpeed(float speed, float, float, float)
{
    return speed;
}

float aiGoal_ResolveSpeedFor(float speed, const aiFlightPhysics&, float)
{
    return speed;
}
