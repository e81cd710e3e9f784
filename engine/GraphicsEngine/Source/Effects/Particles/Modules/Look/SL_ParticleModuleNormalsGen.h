#pragma once
// Class 22: each particle's unit normal (channel 0x800). Method 0: from the emitter's world
// position to the particle, at birth only; method 1: along the particle's velocity, at birth and
// every update (where the group has velocities); other methods write nothing. A vector shorter
// than 2^-23 squared gives (0, 0, 0).

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_NORMALS_GEN_PROPERTIES(P) P(crUInt32, Method, 0u)

enum slParticleNormalsMethod : uint32_t
{
    slParticleNormalsMethod_FromEmitter = 0,
    slParticleNormalsMethod_Velocity = 1,
};

SL_PARTICLE_MODULE(slParticleModuleNormalsGen, 22, SL_NORMALS_GEN_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    // The normal channel at the first particle (null without it).
    static maVector3D* GetSpawnChannel(slParticleGroup* group, uint32_t first);
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // Method 1 with velocities: each normal the unit velocity; otherwise nothing.
    static void UpdateRange(const slParticleModuleNormalsGenProperties& properties, maVector3D* normals,
                            const maVector3D* velocities, uint32_t count);
};
