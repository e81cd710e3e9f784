/*
 * Entry points for infantry script commands, which accept their arguments and change nothing.
 */
#include "AI/AI_LittlePeopleScript.h"

void LittlePeople_FollowWaypoints(int32_t, int32_t, int32_t, bool, int32_t) {}
void LittlePeople_Scatter(int32_t, const char*, const char*) {}
void LittlePeople_ParachuteFromAircraft(int32_t, int32_t, float) {}
void LittlePeople_FormUp(int32_t, int32_t, int32_t, int32_t, const char*) {}
void LittlePeople_FireAtEntity(int32_t, int32_t, float) {}
void LittlePeople_DieInBattle(int32_t, float, float) {}
void LittlePeople_Explode(int32_t, float, float, float, float) {}
void LittlePeople_PilotBailout(int32_t, float) {}
void LittlePeople_SetPilotBailoutMode(int32_t) {}
// Returns 0 and leaves the output array unwritten; callers should read only as many numbers as the
// result says.
int32_t aiLittlePeople_ParseNumbers(const char*, float*, int32_t) { return 0; }
