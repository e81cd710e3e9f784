/*
 * Draws random start velocities around a direction, in a cone or across a flat disc, from basis
 * vectors the caller supplies.
 */
#include "Particles/Modules/SL_ParticleModuleVelocity.h"

#include <cmath>

#include "Utility/UTL_Random.h"

namespace
{
constexpr float kslVelocity_TwoPi = 6.2831855f;
}  // namespace

// With w, p and q of unit length and at right angles, the result's length is the drawn speed. A
// half-angle h of 0 gives s * w.
maVector3D slParticleModuleVelocity::RandomConeVelocity(utlRandom* g, const maVector3D& w, const maVector3D& p,
                                                        const maVector3D& q, float h, float a, float b)
{
    // The order of the draws is part of the result: swapping them changes the velocities for the
    // same seed.
    const float s = utlRandomRange(g, a, b);
    const float t = utlRandomRange(g, -h, h);
    const float phi = utlRandomRange(g, 0.0f, kslVelocity_TwoPi);
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const maVector3D across(sinPhi * p.x + cosPhi * q.x, sinPhi * p.y + cosPhi * q.y, sinPhi * p.z + cosPhi * q.z);
    const float sinT = std::sin(t), cosT = std::cos(t);
    return maVector3D(s * (sinT * across.x + cosT * w.x), s * (sinT * across.y + cosT * w.y),
                      s * (sinT * across.z + cosT * w.z));
}

// Equals the cone formula with a tilt of 90 degrees, so nothing remains along the cone's axis.
maVector3D slParticleModuleVelocity::RandomDiscVelocity(utlRandom* g, const maVector3D& p, const maVector3D& q, float a,
                                                        float b)
{
    const float s = utlRandomRange(g, a, b);
    const float phi = utlRandomRange(g, 0.0f, kslVelocity_TwoPi);
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    return maVector3D(s * (sinPhi * p.x + cosPhi * q.x), s * (sinPhi * p.y + cosPhi * q.y),
                      s * (sinPhi * p.z + cosPhi * q.z));
}
