// Spline rides (bodies follow).
#include "AI/AI_SplineRide.h"

#include "AI/AI_Entity.h"

// No ride ever starts: the lookup is not kept, the search returns null and AttachToSpline returns
// false, so updating and detaching have nothing to change.
void aiSplineRide_SetSplineLookup(aiSplineLookup) {}
const maBezierPath* aiSplineRide_FindSpline(const char*) { return nullptr; }
void aiSplineRide_UpdateAll(float) {}
bool aiEntity::AttachToSpline(const char*, float, int32_t, int32_t, int32_t, float) { return false; }
void aiEntity::DetachFromSpline() {}
void aiEntity::UpdateSplineMotion(float) {}
