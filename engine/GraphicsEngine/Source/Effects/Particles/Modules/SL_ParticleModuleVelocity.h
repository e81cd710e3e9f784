#pragma once
// Class 7: the start velocity of new particles. What is here: the property block with its
// getters, the 512-entry velocity table and the two direction samplers that fill it for the cone
// and the disc volumes. Its preparation, spawn initialiser and update kernel come with the other
// velocity-driven modules; until then the class is not among the built factories, so effect
// files that name it skip the module.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_VELOCITY_PROPERTIES(P)                                          \
    P(crUInt32, InheritEmitterVelocity, 0u)                                \
    P(crUInt32, VelocityVolume, 0u)                                        \
    P(crUInt32, CoordinateSpace, 0u)                                       \
    P(maVector3D, VelocityMax, maVector3D(0.0f, 0.0f, 0.0f))               \
    P(maVector3D, VelocityMin, maVector3D(0.0f, 0.0f, 0.0f))               \
    P(maVector4D, VelocityDirection, maVector4D(0.0f, 0.0f, 0.0f, 0.0f))

SL_PARTICLE_MODULE(slParticleModuleVelocity, 7, SL_VELOCITY_PROPERTIES)
public:
    static constexpr int32_t kTableSize = 512;

    const maVector4D* GetVelocityTable() const { return m_velocityTable; }

    // s (sin t T + cos t W) with T = sin(phi) P + cos(phi) Q: speed, tilt within +-h and turn
    // drawn in that order (three draws).
    static maVector3D RandomConeVelocity(utlRandom* g, const maVector3D& w, const maVector3D& p, const maVector3D& q,
                                         float halfAngle, float a, float b);
    // s (sin(phi) P + cos(phi) Q): speed, then turn (two draws).
    static maVector3D RandomDiscVelocity(utlRandom* g, const maVector3D& p, const maVector3D& q, float a, float b);

private:
    maVector4D m_velocityTable[kTableSize] = {};
};
