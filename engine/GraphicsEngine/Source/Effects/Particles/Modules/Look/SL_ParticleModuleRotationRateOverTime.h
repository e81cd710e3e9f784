#pragma once
// Class 15: the rotation rate follows curves over the particle's normalised age (placed as in
// class 14), and every update turns the particle by the new rate dt.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ROTATION_RATE_OVER_TIME_PROPERTIES(P)                                       \
    P(slEvaluator<crFloat32>, RotationRateOverTimeMax, slEvaluator<float>::Unset()) \
    P(slEvaluator<crFloat32>, RotationRateOverTimeMin, slEvaluator<float>::Constant(1.0f))

SL_PARTICLE_MODULE(slParticleModuleRotationRateOverTime, 15, SL_ROTATION_RATE_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleRotationRateOverTimeProperties& properties, float* rotations,
                            float* rates, const float* ages, const float* randoms, uint32_t count, float dt);
};
