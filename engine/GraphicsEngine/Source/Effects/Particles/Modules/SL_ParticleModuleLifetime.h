#pragma once
// Class 1: each new particle lives a random time between LifetimeMin and LifetimeMax seconds;
// its normalised age grows by dt / lifetime every frame, and it keeps a random number of its own
// (what the over-time modules place it between their curves by).

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_LIFETIME_PROPERTIES(P) \
    P(crFloat32, LifetimeMax, 1.0f) \
    P(crFloat32, LifetimeMin, 1.0f)

SL_PARTICLE_MODULE(slParticleModuleLifetime, 1, SL_LIFETIME_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // age[i] += dt * inverseLifetime[i] for count particles.
    static void UpdateRange(float* ages, const float* inverseLifetimes, uint32_t count, float dt);
};
