#include "AI/AI_GoalContext.h"

#include "AI/AI_GoalObjective.h"
#include "AI/AI_Knowledge.h"
#include "AI/AI_LogicPropertiesArchive.h"
#include "AI/AI_Objective.h"
#include "AI/AI_PhysicsRecord.h"

namespace
{
bool Assisted(const aiGoalContext& context)
{
    return context.physics != nullptr &&
           (context.physics->m_flightFlags & (aiFlightFlag_AssistedPhysics | aiFlightFlag_AssistedSpeedOnly)) != 0;
}
} // namespace

aiGoalContext aiGoalContext_Make(const aiLogicComplex& logic, const aiFlightPhysics& physics,
                                 const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                 aiFlightControls& controls, float timeStep)
{
    aiGoalContext context = {};
    context.entityId = logic.entityId;
    context.physics = &physics;
    context.environment = aiFlightEnvironment_Published();
    context.properties = &context.environment.Row(physics.m_common.m_propertiesIndex);
    context.logic = logic.propertiesIndex != aiLogicProperties_NoIndex
                        ? aiLogicPropertiesArchive_GetProperties(logic.propertiesIndex, logic.entityId)
                        : nullptr;
    context.knowledge = &knowledge;
    context.queue = &queue;
    context.controls = &controls;
    context.timeStep = timeStep;
    return context;
}

float aiGoal_ResolveSpeed(const aiGoalContext& context, float speed, float defaultFraction)
{
    return aiGoal_ResolveSpeed(speed, context.properties->MinAirSpeed, context.properties->MaxAirSpeed,
                               defaultFraction);
}

float aiGoal_MinSpeedScale(const aiGoalContext& context)
{
    return Assisted(context) ? context.environment.Float(aiFlightConstant_AssistedMinSpeedScalar) : 1.0f;
}

float aiGoal_MaxSpeedScale(const aiGoalContext& context)
{
    return Assisted(context) ? context.environment.Float(aiFlightConstant_AssistedMaxSpeedMultiplier) : 1.0f;
}

const aiKnowledgeTarget* aiGoal_FindKnownTarget(const aiKnowledgeComplex& knowledge, int32_t targetId)
{
    if (targetId == -1)
        return nullptr;
    if (knowledge.hostileTarget.targetId == targetId)
        return &knowledge.hostileTarget;
    if (knowledge.friendlyTarget.targetId == targetId)
        return &knowledge.friendlyTarget;
    return nullptr;
}
