#include "AI/Flight/AI_FlightWobble.h"

#include <cmath>

#include "AI/Flight/AI_PhysicsRecord.h"

void aiFlightModel_SplineWobble(const aiFlightPhysics& physics, float, maVector3D* offset)
{
    // A gentle vertical sway from the record's first sway channel; the flight model's own sway
    // replaces it.
    *offset = maVector3D(0.0f, physics.m_swayAmplitude[0] * std::sin(physics.m_swayTimer[0]), 0.0f);
}
