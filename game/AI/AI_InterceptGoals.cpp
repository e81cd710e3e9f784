#include "AI/AI_InterceptGoals.h"

void aiGoal_InterceptTarget_Init(aiGoal_InterceptTarget& /*goal*/, int32_t /*target*/, float /*speed*/)
{
}

void aiGoal_WingmanIntercept_Init(aiGoal_WingmanIntercept& /*goal*/, int32_t /*ownId*/, int32_t /*target*/, int32_t /*mode*/)
{
}

void aiGoal_ScriptedAceKill_Init(aiGoal_ScriptedAceKill& /*goal*/, int32_t /*ownId*/, int32_t /*target*/, float /*speed*/,
                                 int32_t /*sequence0*/, int32_t /*sequence1*/)
{
}

void aiGoal_InterceptTarget_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/, uint8_t /*orderByte*/,
                                  int32_t /*target*/, float /*speed*/)
{
}

void aiGoal_WingmanIntercept_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/, uint8_t /*orderByte*/,
                                   int32_t /*target*/, int32_t /*mode*/)
{
}

void aiGoal_ScriptedAceKill_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/, uint8_t /*orderByte*/,
                                  int32_t /*target*/, float /*speed*/, int32_t /*sequence0*/, int32_t /*sequence1*/)
{
}

int32_t aiGoal_InterceptTarget_Update(aiGoal_InterceptTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/, aiFlightControls& /*controls*/,
                                float /*timeStep*/)
{
    return 2;
}

int32_t aiGoal_WingmanIntercept_Update(aiGoal_WingmanIntercept& /*goal*/, const aiFlightPhysics& /*physics*/,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/, aiFlightControls& /*controls*/,
                                float /*timeStep*/)
{
    return 2;
}

int32_t aiGoal_ScriptedAceKill_Update(aiGoal_ScriptedAceKill& /*goal*/, const aiFlightPhysics& /*physics*/,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/, aiFlightControls& /*controls*/,
                                float /*timeStep*/)
{
    return 2;
}

void aiGoal_WingmanIntercept_End(aiGoal_WingmanIntercept& /*goal*/)
{
}

void aiGoal_ScriptedAceKill_End(aiGoal_ScriptedAceKill& /*goal*/)
{
}

