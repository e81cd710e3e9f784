#pragma once
// Offset curves of movement paths: the path's curve moved sideways by offset along the side
// vector (the unit tangent crossed with the world up). Where the tangent vanishes (a straight
// path's ends) the side vector is the one the curve tends to there, so offset tracks keep
// their width.

#include <cstdint>

#include "AI/Mission/AI_MovementPath.h"

// The curve point at t moved sideways by offset.
maVector3D* aiMovementPath_GetOffsetPoint(maVector3D* out, const aiMovementPath* path, float t, float offset);
// The arc length of the offset curve between two parameters (in either order).
float aiMovementPath_GetOffsetLength(const aiMovementPath* path, float t0, float t1, float offset);
// Moves *t by the arc length distance along the offset curve, forward for direction 1 and
// backward otherwise; stops at the curve's ends.
void aiMovementPath_AdvanceOffset(float* t, const aiMovementPath* path, int32_t direction, float distance,
                                  float offset);
