#include "AI/AI_AirAttackGoals.h"

float aiGoal_AttackSpeed(const aiFlightPhysicsRow& /*properties*/, float /*speed*/)
{
    return 0.0f;
}

float aiGoal_StandOffDistance(const aiFlightPhysicsRow& /*properties*/, float /*attackSpeed*/)
{
    return 0.0f;
}

void aiGoal_BelowAttackTarget_Start(aiGoal_BelowAttackTarget& /*goal*/, const aiFlightPhysics& /*physics*/, int32_t /*target*/,
                                    float /*speed*/)
{
}

void aiGoal_HeadOnAttackTarget_Start(aiGoal_HeadOnAttackTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                     int32_t /*target*/, float /*speed*/)
{
}

void aiGoal_PowerAttackTarget_Start(aiGoal_PowerAttackTarget& /*goal*/, const aiFlightPhysics& /*physics*/, int32_t /*target*/,
                                    float /*speed*/)
{
}

void aiGoal_BelowAttackTarget_StartGoal(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/,
                                        uint8_t /*orderByte*/, int32_t /*target*/, float /*speed*/)
{
}

void aiGoal_HeadOnAttackTarget_StartGoal(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/,
                                         uint8_t /*orderByte*/, int32_t /*target*/, float /*speed*/)
{
}

void aiGoal_PowerAttackTarget_StartGoal(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/,
                                        uint8_t /*orderByte*/, int32_t /*target*/, float /*speed*/)
{
}

int32_t aiGoal_BelowAttackTarget_Update(aiGoal_BelowAttackTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                        const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/,
                                        aiFlightControls& /*controls*/, float /*timeStep*/)
{
    return 2;
}

int32_t aiGoal_HeadOnAttackTarget_Update(aiGoal_HeadOnAttackTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                         const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/,
                                         aiFlightControls& /*controls*/, float /*timeStep*/)
{
    return 2;
}

int32_t aiGoal_PowerAttackTarget_Update(aiGoal_PowerAttackTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                        const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/,
                                        aiFlightControls& /*controls*/, float /*timeStep*/)
{
    return 2;
}

void aiGoal_BelowAttackTarget_End(aiGoal_BelowAttackTarget& /*goal*/)
{
}

void aiGoal_HeadOnAttackTarget_End(aiGoal_HeadOnAttackTarget& /*goal*/)
{
}

void aiGoal_PowerAttackTarget_End(aiGoal_PowerAttackTarget& /*goal*/)
{
}

