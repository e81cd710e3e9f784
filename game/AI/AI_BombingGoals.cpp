#include "AI/AI_BombingGoals.h"

void aiGoal_CrashInto_Init(aiGoal_CrashInto& /*goal*/, int32_t /*target*/)
{
}

void aiGoal_DropBombs_Init(aiGoal_DropBombs& /*goal*/, float /*maxExtraInterval*/)
{
}

void aiGoal_CrashInto_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/, uint8_t /*orderByte*/,
                            int32_t /*target*/)
{
}

void aiGoal_DropBombs_Start(aiGoalObjective& /*objective*/, const aiFlightPhysics& /*physics*/, uint8_t /*orderByte*/,
                            float /*maxExtraInterval*/)
{
}

int32_t aiGoal_CrashInto_Update(aiGoal_CrashInto& /*goal*/, const aiFlightPhysics& /*physics*/,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/, aiFlightControls& /*controls*/,
                                float /*timeStep*/)
{
    return 2;
}

int32_t aiGoal_DropBombs_Update(aiGoal_DropBombs& /*goal*/, const aiFlightPhysics& /*physics*/,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/, aiFlightControls& /*controls*/,
                                float /*timeStep*/)
{
    return 2;
}

void aiGoal_CrashInto_End(aiGoal_CrashInto& /*goal*/)
{
}

void aiGoal_DropBombs_End(aiGoal_DropBombs& /*goal*/)
{
}

