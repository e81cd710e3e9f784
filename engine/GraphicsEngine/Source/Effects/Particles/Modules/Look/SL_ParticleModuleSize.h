#pragma once
// Class 2: each new particle takes a random size between SizeMin and SizeMax: one value from the
// x components (Uniform), x and y apart with z 1 (XY), or all three apart (XYZ).

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_SIZE_PROPERTIES(P)                           \
    P(crUInt32, Swizzle, 0u)                            \
    P(maVector3D, SizeMax, maVector3D(1.0f, 1.0f, 1.0f)) \
    P(maVector3D, SizeMin, maVector3D(1.0f, 1.0f, 1.0f))

enum slParticleSizeSwizzle : uint32_t
{
    slParticleSizeSwizzle_Uniform = 0,
    slParticleSizeSwizzle_XY = 1,
    slParticleSizeSwizzle_XYZ = 2,
};

SL_PARTICLE_MODULE(slParticleModuleSize, 2, SL_SIZE_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
};
