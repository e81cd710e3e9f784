#pragma once
// Class 5: each new particle takes a random colour on the line between ColorMin and ColorMax
// (one draw for all four channels).

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_COLOR_PROPERTIES(P)                                  \
    P(maVector4D, ColorMax, maVector4D(1.0f, 1.0f, 1.0f, 1.0f)) \
    P(maVector4D, ColorMin, maVector4D(1.0f, 1.0f, 1.0f, 1.0f))

SL_PARTICLE_MODULE(slParticleModuleColor, 5, SL_COLOR_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
};
