/*
 * Gives the holding-pattern, forced-manoeuvre and stay-near goals a fixed outcome. The Init, Start
 * and End functions leave their goal or objective as they got it, so no Update depends on one of
 * them having run. Each Update returns its own constant without looking at the goal or the
 * context.
 */
#include "AI/AI_HoldingGoals.h"

void aiGoal_HoldingPatternAtDistance_InitOrder(aiGoal_HoldingPatternAtDistance&, const aiFlightPhysics&, int32_t, float,
                                               float)
{
}

void aiGoal_HoldingPatternAtDistance_InitDefault(aiGoal_HoldingPatternAtDistance&, const aiFlightPhysics&, float, float)
{
}

int32_t aiGoal_HoldingPatternAtDistance_Update(aiGoal_HoldingPatternAtDistance&, aiGoalContext&)
{
    return 0;
}

void aiGoal_HoldingPatternAtDistance_End(aiGoal_HoldingPatternAtDistance&)
{
}

void aiGoal_ForceManoeuvre_Init(aiGoal_ForceManoeuvre&, int32_t, int32_t, float)
{
}

int32_t aiGoal_ForceManoeuvre_Update(aiGoal_ForceManoeuvre&, aiGoalContext&)
{
    return 2;
}

void aiGoal_StayNearPriorities_Init(aiGoal_StayNearPriorities&, aiGoalContext&)
{
}

int32_t aiGoal_StayNearPriorities_Update(aiGoal_StayNearPriorities&, aiGoalContext&)
{
    return 1;
}

void aiGoal_HoldingPattern_StartOrder(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t,
                                      int32_t, float, float)
{
}

void aiGoal_HoldingPattern_StartDefault(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t,
                                        float, float)
{
}

void aiGoal_ForceManoeuvre_Start(aiGoalObjective&, const aiFlightPhysics&, const aiFlightPhysicsRow&, uint8_t, int32_t,
                                 int32_t, float)
{
}

void aiSteer_TowardsPoint(aiSteerState&, const aiFlightPhysics&, const maVector3D&, float)
{
}

// Writes through out without a test, so the caller must pass a valid pointer. The result is the
// zero vector whatever the physics, so it has no length to normalise or divide by.
void aiSteer_PointAhead(const aiFlightPhysics&, maVector3D* out)
{
    *out = maVector3D(0.0f, 0.0f, 0.0f);
}
