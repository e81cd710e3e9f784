#pragma once
// Spline rides: an entity flown along one of the mission's named splines for a given duration
// (the ride itself is aiEntity::AttachToSpline / UpdateSplineMotion / DetachFromSpline).

#include <cstdint>

struct maBezierPath;

// Bits of the Physics record's physics flags word while an entity rides a spline: hold (the
// flight model keeps the state) and the scripted-motion bit.
constexpr uint32_t aiSplineRide_PhysicsFlags = 0x82;

// Where rides find named splines: by default the loaded mission's named paths. Tests and tools
// may set their own; null restores the default.
typedef const maBezierPath* (*aiSplineLookup)(const char* name);
void aiSplineRide_SetSplineLookup(aiSplineLookup lookup);
const maBezierPath* aiSplineRide_FindSpline(const char* name);

// Moves every riding entity of the entity manager's table one frame.
void aiSplineRide_UpdateAll(float timeStep);
