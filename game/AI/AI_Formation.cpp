/*
 * Gives a neutral answer whatever the arguments: no formation type, no jitter and a zero offset
 * for each slot.
 */
#include "AI/AI_Formation.h"

int32_t aiFormation_ParseFormationType(const char*) { return aiFormationType_None; }
bool aiFormation_IsJittered(int32_t) { return false; }
maVector3D aiFormation_GetSlotOffset(int32_t, int32_t, float, bool) { return maVector3D(0.0f, 0.0f, 0.0f); }
maVector3D aiFormation_GetRelativeOffset(int32_t, int32_t, int32_t, float, bool) { return maVector3D(0.0f, 0.0f, 0.0f); }
