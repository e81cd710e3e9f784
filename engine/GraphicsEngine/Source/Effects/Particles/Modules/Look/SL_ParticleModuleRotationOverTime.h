#pragma once
// Class 14: the rotation follows curves over the particle's normalised age, each particle at
// its random point between Min and Max when Max is set.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ROTATION_OVER_TIME_PROPERTIES(P)                                        \
    P(slEvaluator<crFloat32>, RotationOverTimeMax, slEvaluator<float>::Unset()) \
    P(slEvaluator<crFloat32>, RotationOverTimeMin, slEvaluator<float>::Constant(1.0f))

SL_PARTICLE_MODULE(slParticleModuleRotationOverTime, 14, SL_ROTATION_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleRotationOverTimeProperties& properties, float* rotations,
                            const float* ages, const float* randoms, uint32_t count);
};
