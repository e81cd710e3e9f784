/*
 * Marks an objective as travel when started and answers 2 on update, leaving its other fields, the
 * takeoff gate included, unwritten.
 */
#include "AI/AI_TravelObjective.h"

void aiTravelObjective_Start(aiTravelObjective& objective, const aiFlightPhysics&, const aiFlightPhysicsRow&, int32_t,
                             bool, float)
{
    objective.m_update = aiObjectiveKind_Travel;
}

int32_t aiTravelObjective_Update(aiTravelObjective&, aiGoalContext&)
{
    return 2;
}

void aiTravelObjective_End(aiTravelObjective&)
{
}
