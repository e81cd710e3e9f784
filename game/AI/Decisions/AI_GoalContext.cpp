/*
 * Small lookups that goal steps share: they turn speed arguments into speeds, read frame constants
 * and find a known target, and they change none of the records they read.
 */
#include "AI/Decisions/AI_GoalContext.h"

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Flight/AI_PhysicsRecord.h"

namespace
{
bool Assisted(const aiGoalContext& context)
{
    return context.physics != nullptr &&
           (context.physics->m_flightFlags & (aiFlightFlag_AssistedPhysics | aiFlightFlag_AssistedSpeedOnly)) != 0;
}
} // namespace

// With MinAirSpeed 50 and MaxAirSpeed 150, 0.25 gives 75, and -1 with a default of 0.5 gives 100.
// Exactly 1 is still a fraction and gives 150, not a speed of 1.
float aiGoal_ResolveSpeed(const aiFlightPhysicsRow& properties, float speed, float defaultFraction)
{
    if (speed > 1.0f)
        return speed;
    const float fraction = speed < 0.0f ? defaultFraction : speed;
    return properties.MinAirSpeed + (properties.MaxAirSpeed - properties.MinAirSpeed) * fraction;
}

float aiGoal_ConstantFloat(const aiGoalContext& context, uint32_t id)
{
    return context.environment != nullptr ? context.environment->Float(id) : 0.0f;
}

float aiGoal_MinSpeedScale(const aiGoalContext& context)
{
    return Assisted(context) ? aiGoal_ConstantFloat(context, aiFlightConstant_AssistedMinSpeedScalar) : 1.0f;
}

float aiGoal_MaxSpeedScale(const aiGoalContext& context)
{
    return Assisted(context) ? aiGoal_ConstantFloat(context, aiFlightConstant_AssistedMaxSpeedMultiplier) : 1.0f;
}

const aiKnowledgeTarget* aiGoal_FindKnownTarget(const aiKnowledgeComplex& knowledge, int32_t targetId)
{
    // Without this test, -1 would match a target slot that itself holds -1.
    if (targetId == -1)
        return nullptr;
    if (knowledge.hostileTarget.targetId == targetId)
        return &knowledge.hostileTarget;
    if (knowledge.friendlyTarget.targetId == targetId)
        return &knowledge.friendlyTarget;
    return nullptr;
}
