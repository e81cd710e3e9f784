// The EngageTarget goal.
#include "AI/AI_EngageTarget.h"

// Engaging a target selects aiEngageMode_None for any input, and both updates return 2 without
// touching the action queue or the flight controls.
int32_t aiEngageTarget_ChooseMode(int32_t, bool, int32_t, int32_t) { return aiEngageMode_None; }
void aiGoal_EngageTarget_Start(aiGoalObjective&, const aiFlightPhysics&, uint8_t, int32_t, int32_t, float) {}
void aiGoal_EngageTarget_Init(aiGoal_EngageTarget&, int32_t, int32_t, float) {}
int32_t aiGoal_EngageTarget_Update(aiGoal_EngageTarget&, const aiLogicHead&, const aiFlightPhysics&,
                                   const aiKnowledgeComplex&, aiActionQueue&, aiFlightControls&, float)
{
    return 2;
}
void aiGoal_EngageTarget_End(aiGoal_EngageTarget&) {}
// These three work on the same goal object as the aiGoal_ functions above and behave like them,
// but neither set calls the other.
void aiEngageTarget_Init(aiGoal_EngageTarget&, int32_t, int32_t, float) {}
int32_t aiEngageTarget_Update(aiGoal_EngageTarget&, const aiLogicHead&, const aiFlightPhysics&,
                              const aiKnowledgeComplex&, aiActionQueue&, aiFlightControls&, float)
{
    return 2;
}
void aiEngageTarget_End(aiGoal_EngageTarget&) {}
