#pragma once
// Class 4: the size follows a curve over the particle's speed, mapped to 0..1 by InputRange.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_SIZE_OVER_VELOCITY_PROPERTIES(P)                                                       \
    P(crUInt32, Swizzle, 0u)                                                                      \
    P(slEvaluator<maVector3D>, SizeOverVelocity, slEvaluator<maVector3D>::MakeDefaultSizeCurve()) \
    P(maVector3D, InputRange, maVector3D(0.0f, 1000.0f, 0.0f))

SL_PARTICLE_MODULE(slParticleModuleSizeOverVelocity, 4, SL_SIZE_OVER_VELOCITY_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleSizeOverVelocityProperties& properties, const float* velocities,
                            float* sizes, uint32_t count);
};
