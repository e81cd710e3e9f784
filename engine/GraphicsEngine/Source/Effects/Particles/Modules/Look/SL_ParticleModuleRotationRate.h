#pragma once
// Class 13: each new particle takes a rotation rate (channel 0x20, radians per second) drawn
// between RotationRateMin and RotationRateMax; every update turns it by rate dt.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ROTATION_RATE_PROPERTIES(P)  \
    P(crFloat32, RotationRateMax, 0.0f) \
    P(crFloat32, RotationRateMin, 0.0f)

SL_PARTICLE_MODULE(slParticleModuleRotationRate, 13, SL_ROTATION_RATE_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    static float* GetSpawnChannel(slParticleGroup* group, uint32_t first);
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(float* rotations, const float* rates, uint32_t count, float dt);
};
