#pragma once
// Class 17: each new particle takes three rotation rates (channel 0x400, order z, x, y), drawn as
// class 16 draws its angles; every update turns each angle by its own rate dt.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ROTATION_RATE_3D_PROPERTIES(P)                                  \
    P(maEulerAngles, RotationRate3DMax, (maEulerAngles{0.0f, 0.0f, 0.0f})) \
    P(maEulerAngles, RotationRate3DMin, (maEulerAngles{0.0f, 0.0f, 0.0f}))

SL_PARTICLE_MODULE(slParticleModuleRotationRate3D, 17, SL_ROTATION_RATE_3D_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    static maEulerAngles* GetSpawnChannel(slParticleGroup* group, uint32_t first);
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(float* angles, const float* rates, uint32_t count, float dt);
};
