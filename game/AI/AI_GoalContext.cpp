/*
 * Context-based speed helpers with fixed results: speed passes through unchanged, both band scales
 * are 1, constants read 0.
 */
#include "AI/AI_GoalContext.h"

float aiGoal_ResolveSpeed(const aiFlightPhysicsRow&, float speed, float)
{
    return speed;
}

float aiGoal_MinSpeedScale(const aiGoalContext&)
{
    return 1.0f;
}

float aiGoal_MaxSpeedScale(const aiGoalContext&)
{
    return 1.0f;
}

float aiGoal_ConstantFloat(const aiGoalContext&, uint32_t)
{
    return 0.0f;
}
