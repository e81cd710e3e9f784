#pragma once
// Class 8: each particle keeps its direction of motion and takes its speed from a curve over its
// normalised age (with a maximum curve set, at its own random point between the two). The speed
// is the curve's value plus 2^-23, so a particle stopped by the curve keeps its direction.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_VELOCITY_OVER_TIME_PROPERTIES(P)                                  \
    P(slEvaluator<crFloat32>, VelocityOverTimeMax, slEvaluator<float>::Unset()) \
    P(slEvaluator<crFloat32>, VelocityOverTimeMin, slEvaluator<float>::Constant(1.0f))

SL_PARTICLE_MODULE(slParticleModuleVelocityOverTime, 8, SL_VELOCITY_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleVelocityOverTimeProperties& properties, float* velocities,
                            const float* ages, const float* randoms, uint32_t count);
};
