#pragma once
// Least form of the flight model's spline-ride wobble: the small offset an aircraft riding a
// spline is moved by, from its flight physics state and the frame time.

#include "Maths/MA_Vector.h"

struct aiFlightPhysics;

// Writes the wobble offset for this frame.
void aiFlightModel_SplineWobble(const aiFlightPhysics& physics, float timeStep, maVector3D* offset);
