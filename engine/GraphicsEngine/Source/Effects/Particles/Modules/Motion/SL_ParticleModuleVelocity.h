#pragma once
// Class 7: the start velocity of new particles and the motion of all of them. Prepare fills a
// table of 512 velocities from a volume (a box of velocities, a sphere, a cone or a ring of
// directions around VelocityDirection); each new particle takes a random entry, turned by the
// emitter in local space, or points away from the emitter (radial) at a random speed, and may
// inherit the emitter's velocity. Every frame, position += velocity dt.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_VELOCITY_PROPERTIES(P)                                          \
    P(crUInt32, InheritEmitterVelocity, 1u)                                \
    P(crUInt32, VelocityVolume, 0u)                                        \
    P(crUInt32, CoordinateSpace, 0u)                                       \
    P(maVector3D, VelocityMax, maVector3D(-1.0f, -1.0f, 2.0f))             \
    P(maVector3D, VelocityMin, maVector3D(1.0f, 1.0f, 2.0f))               \
    P(maVector4D, VelocityDirection, maVector4D(0.0f, 1.0f, 0.0f, 45.0f))

SL_PARTICLE_MODULE(slParticleModuleVelocity, 7, SL_VELOCITY_PROPERTIES)
public:
    enum Volume : uint32_t
    {
        Box = 0,
        Sphere = 1,
        Cone = 2,
        Ring = 3,
        Radial = 4,
    };
    static constexpr int32_t kTableSize = 512;

    const maVector4D* GetVelocityTable() const { return m_velocityTable; }

    // Fills the table for the volumes 0-3 (radial: zeros; other values leave it).
    void Prepare(utlRandom* random) override;
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // positions += velocities x dt over count particles.
    static void UpdateRange(float* positions, const float* velocities, uint32_t count, float dt);

    // A direction from the cube [-1, 1]^3 made unit and scaled by a speed in [a, b]; (0, s, 0)
    // for a point within 0.0001 of the centre. Four draws.
    static maVector3D RandomSphereVelocity(utlRandom* g, float a, float b);
    // s (sin t T + cos t W) with T = sin(phi) P + cos(phi) Q: speed, tilt within +-h and turn
    // drawn in that order (three draws).
    static maVector3D RandomConeVelocity(utlRandom* g, const maVector3D& w, const maVector3D& p, const maVector3D& q,
                                         float halfAngle, float a, float b);
    // s (sin(phi) P + cos(phi) Q): speed, then turn (two draws).
    static maVector3D RandomDiscVelocity(utlRandom* g, const maVector3D& p, const maVector3D& q, float a, float b);

private:
    maVector4D m_velocityTable[kTableSize] = {};
};
