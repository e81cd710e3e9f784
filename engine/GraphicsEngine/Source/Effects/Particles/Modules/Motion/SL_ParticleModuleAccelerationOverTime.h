#pragma once
// Class 10: the acceleration follows a vector curve over the particle's normalised age, in world
// space or in the emitter's frame. The default is a constant (0, -9.8, 0).

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ACCELERATION_OVER_TIME_PROPERTIES(P) \
    P(crUInt32, CoordinateSpace, 1u)            \
    P(slEvaluator<maVector3D>, AccelerationOverTime, slEvaluator<maVector3D>::Constant(maVector3D(0.0f, -9.8f, 0.0f)))

SL_PARTICLE_MODULE(slParticleModuleAccelerationOverTime, 10, SL_ACCELERATION_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleAccelerationOverTimeProperties& properties, const maMatrix4x4& world,
                            float* velocities, const float* ages, uint32_t count, float dt);
};
