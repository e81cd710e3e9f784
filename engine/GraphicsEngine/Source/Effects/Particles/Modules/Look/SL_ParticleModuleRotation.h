#pragma once
// Class 12: each new particle takes a planar rotation (channel 0x10, radians) drawn between
// RotationMin and RotationMax. No per-frame work.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ROTATION_PROPERTIES(P)   \
    P(crFloat32, RotationMax, 0.0f) \
    P(crFloat32, RotationMin, 0.0f)

SL_PARTICLE_MODULE(slParticleModuleRotation, 12, SL_ROTATION_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    // The channel Spawn writes, at the first particle (null without it).
    static float* GetSpawnChannel(slParticleGroup* group, uint32_t first);
};
