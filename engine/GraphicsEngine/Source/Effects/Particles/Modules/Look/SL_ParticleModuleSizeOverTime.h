#pragma once
// Class 3: the size follows a curve over the particle's normalised age; with a maximum curve
// set, each particle lies at its own random point between the two.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_SIZE_OVER_TIME_PROPERTIES(P)                                                          \
    P(crUInt32, Swizzle, 0u)                                                                     \
    P(slEvaluator<maVector3D>, SizeOverTimeMin, slEvaluator<maVector3D>::MakeDefaultSizeCurve()) \
    P(slEvaluator<maVector3D>, SizeOverTimeMax, slEvaluator<maVector3D>::Unset())

SL_PARTICLE_MODULE(slParticleModuleSizeOverTime, 3, SL_SIZE_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleSizeOverTimeProperties& properties, float* sizes, const float* ages,
                            const float* randoms, uint32_t count);
};
