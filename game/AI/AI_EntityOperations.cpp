// Entity control operations (bodies follow).
#include "AI/AI_EntityOperations.h"

#include "AI/AI_Entity.h"

// Answers the control and script operations on entities without changing an entity. Operations
// with a result return a fixed one, such as -1, 0 or false, and a new forced-behaviour id equals
// the last one, 0.
int32_t aiForcedBehaviour_NewId() { return 0; }
int32_t aiForcedBehaviour_GetLastId() { return 0; }
// The out parameter is not written, so read it only after a true result.
bool aiEntity_GetForcedState(const aiEntity&, int32_t*) { return false; }
bool aiEntity_SetForcedState(aiEntity&, int32_t) { return false; }
bool aiEntity_GetPrioritySlot(const aiEntity&, int32_t, aiPrioritySlotHead*) { return false; }
// Returns -1, while the script call of the same name below returns 0, so one test does not fit
// both.
int32_t aiEntityControl_ForceManoeuvre(aiEntity&, int32_t, int32_t, float) { return -1; }
void aiEntityControl_EndForcedBehaviour(aiEntity&) {}
void aiEntityControl_DropPayload(aiEntity&, int32_t) {}
void aiEntityControl_DisablePrimaryWeapon(aiEntity&, bool) {}
void aiEntityControl_AceKill(aiEntity&, aiEntity&, int32_t, int32_t) {}
int32_t aiEntityScript_ForceManoeuvre(int32_t, int32_t, int32_t, float) { return 0; }
void aiEntityScript_ForceFlyStraight(int32_t, float) {}
void aiEntityScript_ForceWait(int32_t) {}
void aiEntityScript_ForceCrashInto(int32_t, int32_t) {}
int32_t aiEntityScript_Taxi(int32_t, int32_t, float) { return -1; }
int32_t aiEntityScript_ForceFollowWaypoints(int32_t, int32_t, float, bool, int32_t, float, float) { return -1; }
void aiEntityScript_EndForcedBehaviour(int32_t) {}
void aiEntityScript_ForceAceKill(int32_t, int32_t, float, int32_t, int32_t) {}
bool aiEntityScript_AceKill(int32_t, int32_t, int32_t, int32_t) { return false; }
void aiEntityScript_SetSpeed(int32_t, float) {}
// Zero comes back for any id, so it does not tell a standing entity from an unknown one.
float aiEntityScript_GetSpeed(int32_t) { return 0.0f; }
float aiEntityScript_GetMaxSpeed(int32_t) { return 0.0f; }
int32_t aiEntityScript_LookUpPriority(const char*, int32_t, int32_t, int32_t) { return -1; }
void aiEntityScript_SetPriority(int32_t, int32_t, int32_t) {}
void aiEntityScript_SetPriorityGroup(int32_t, int32_t) {}
void aiEntityScript_DropPayload(int32_t, int32_t) {}
bool aiEntityScript_HasActiveProjectiles(int32_t, int32_t) { return false; }

void aiEntity::SetSpeed(float) {}
// Both pointers are written without a test, so neither may be null.
void aiEntity::GetSpeedLimits(float* minimum, float* maximum) const
{
    *minimum = -1.0f;
    *maximum = -1.0f;
}
int32_t aiEntity::ForceFollowWaypoints(int32_t, float, bool, int32_t) { return -1; }
// Differs from the overload above by two floats; giving those default values would make the
// four-argument call ambiguous.
int32_t aiEntity::ForceFollowWaypoints(int32_t, float, bool, int32_t, float, float) { return -1; }
bool aiEntity::HasActiveProjectiles(int32_t) const { return false; }
void aiEntity::SetPriority(int32_t, int32_t) {}
void aiEntity::SetPriorityGroup(const int32_t*) {}
