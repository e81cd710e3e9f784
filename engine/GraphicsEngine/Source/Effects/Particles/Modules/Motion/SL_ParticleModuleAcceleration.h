#pragma once
// Class 9: one constant acceleration for every live particle, in world space or in the
// emitter's frame (turned with the emitter, never moved by it).

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ACCELERATION_PROPERTIES(P) \
    P(crUInt32, CoordinateSpace, 1u)  \
    P(maVector3D, Acceleration, maVector3D(0.0f, -9.8f, 0.0f))

SL_PARTICLE_MODULE(slParticleModuleAcceleration, 9, SL_ACCELERATION_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleAccelerationProperties& properties, const maMatrix4x4& world,
                            float* velocities, uint32_t count, float dt);
};
