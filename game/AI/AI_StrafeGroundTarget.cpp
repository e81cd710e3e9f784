#include "AI/AI_StrafeGroundTarget.h"

void aiGoal_StrafeGroundTarget_Init(aiGoal_StrafeGroundTarget& /*goal*/, int32_t /*ownId*/, int32_t /*target*/, float /*offsetX*/,
                                    float /*offsetY*/, float /*offsetZ*/, float /*speed*/)
{
}

void aiGoal_StrafeGroundTarget_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/, uint8_t /*orderByte*/,
                                     int32_t /*target*/, float /*offsetX*/, float /*offsetY*/, float /*offsetZ*/, float /*speed*/)
{
}

int32_t aiGoal_StrafeGroundTarget_Update(aiGoal_StrafeGroundTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/, aiFlightControls& /*controls*/,
                                float /*timeStep*/)
{
    return 2;
}

void aiGoal_StrafeGroundTarget_PlanApproach(aiGoal_StrafeGroundTarget& /*goal*/, aiActionQueue& /*queue*/,
                                            const aiEntityStateAnswer* /*target*/)
{
}

bool aiGoal_StrafeGroundTarget_Fire(aiGoal_StrafeGroundTarget& /*goal*/, const aiFlightPhysics& /*physics*/,
                                    const aiEntityStateAnswer* /*target*/, const wsWeaponSpecResult* /*weapon*/,
                                    aiFlightControls& /*controls*/)
{
    return false;
}

void aiGoal_StrafeGroundTarget_End(aiGoal_StrafeGroundTarget& /*goal*/)
{
}

const char* aiGoal_StrafeGroundTarget_StageName(int32_t /*stage*/)
{
    return "";
}

