#pragma once
// Class 16: each new particle takes three start angles (channel 0x200, order z, x, y in memory),
// each drawn between the matching angles of Rotation3DMin and Rotation3DMax, x first, then y,
// then z. No per-frame work.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ROTATION_3D_PROPERTIES(P)                               \
    P(maEulerAngles, Rotation3DMax, (maEulerAngles{0.0f, 0.0f, 0.0f})) \
    P(maEulerAngles, Rotation3DMin, (maEulerAngles{0.0f, 0.0f, 0.0f}))

// Each angle between lo and hi, drawn in the order x, y, z, for count elements.
void slParticleModuleRotation3D_Draw(maEulerAngles* out, uint32_t count, const maEulerAngles& lo,
                                    const maEulerAngles& hi);

SL_PARTICLE_MODULE(slParticleModuleRotation3D, 16, SL_ROTATION_3D_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    // The channel Spawn writes, at the first particle (null without it).
    static maEulerAngles* GetSpawnChannel(slParticleGroup* group, uint32_t first);
};
