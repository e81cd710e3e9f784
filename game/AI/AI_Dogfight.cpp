// The dogfight.
#include "AI/AI_Dogfight.h"

// Holds the dogfight's entry points and the geometry questions asked about a target. Start and End
// leave the dogfight object as it was, and Update returns 2 without touching the action queue or
// the flight controls. The three yes-or-no tests answer false, and the aspect, heading and speed
// functions give zero.
const char* aiDogfight_GetStateName(int32_t) { return "Dogfight (unknown state)"; }
void aiDogfight_Start(aiDogfight&, const aiLogicHead&, const aiFlightPhysics&, const aiKnowledgeTarget&, float,
                      int32_t)
{
}
int32_t aiDogfight_Update(aiDogfight&, const aiFlightPhysics&, const aiKnowledgeComplex&, aiActionQueue&,
                          aiFlightControls&, float, const aiLogicHead&)
{
    return 2;
}
void aiDogfight_End(aiDogfight&) {}
float aiDogfight_Aspect(const aiPhysicsState&, const aiKnowledgeTarget&) { return 0.0f; }
float aiDogfight_HeadingDot(const aiPhysicsState&, const aiKnowledgeTarget&) { return 0.0f; }
bool aiDogfight_TailThreat(const aiPhysicsState&, const aiKnowledgeTarget&, float) { return false; }
bool aiDogfight_HeadOnPass(const aiPhysicsState&, const aiKnowledgeTarget&, float) { return false; }
bool aiDogfight_ClosePass(const aiPhysicsState&, const aiKnowledgeTarget&) { return false; }
float aiDogfight_PursuitSpeed(const aiPhysicsState&, const aiKnowledgeTarget&, float, float) { return 0.0f; }
