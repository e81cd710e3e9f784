#include "AI/AI_TargetListGoal.h"

void aiGoal_AttackOrDefendTargetList_Init(aiGoal_AttackOrDefendTargetList& /*goal*/, int32_t /*listId*/, bool /*defend*/,
                                          float /*speed*/)
{
}

void aiGoal_AttackOrDefendTargetList_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/,
                                           uint8_t /*orderByte*/, int32_t /*listId*/, bool /*defend*/, float /*speed*/)
{
}

int32_t aiGoal_AttackOrDefendTargetList_Update(aiGoal_AttackOrDefendTargetList& /*goal*/, const aiLogicHead& /*logic*/,
                                               const aiFlightPhysics& /*physics*/, const aiKnowledgeComplex& /*knowledge*/,
                                               aiActionQueue& /*queue*/, aiFlightControls& /*controls*/, float /*timeStep*/)
{
    return 2;
}

void aiGoal_AttackOrDefendTargetList_End(aiGoal_AttackOrDefendTargetList& /*goal*/)
{
}

