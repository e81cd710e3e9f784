// Evasion.
#include "AI/AI_Evasion.h"

// Evasion steers nothing here: both updates return 2 and leave the action queue and flight
// controls alone. The labels are string literals, so their pointers are not null and need no
// freeing.
const char* aiEvade_GetGoalLabel() { return ""; }
const char* aiEvade_GetStateLabel() { return ""; }
void aiGoal_EvasiveAction_Init(aiGoal_EvasiveAction&) {}
void aiGoal_EvasiveAction_End(aiGoal_EvasiveAction&) {}
void aiEvade_Init(aiEvade&, const aiLogicProperties*, const aiFlightPhysics&, const aiKnowledgeTarget&, int32_t) {}
void aiEvade_End(aiEvade&) {}
int32_t aiEvade_Update(aiEvade&, const aiFlightPhysics&, const aiKnowledgeComplex&, aiActionQueue&, aiFlightControls&,
                       float, const aiLogicHead&, bool)
{
    return 2;
}
// Does not go through aiEvade_Update, so a change there does not reach this goal.
int32_t aiGoal_EvasiveAction_Update(aiGoal_EvasiveAction&, const aiLogicHead&, const aiFlightPhysics&,
                                    const aiKnowledgeComplex&, aiActionQueue&, aiFlightControls&, float)
{
    return 2;
}
