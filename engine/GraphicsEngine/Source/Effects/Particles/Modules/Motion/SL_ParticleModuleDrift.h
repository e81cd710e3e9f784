#pragma once
// Class 11: a positive DriftRate kicks every velocity component by a random amount in
// [-rate, rate] each update (whatever the time step); a negative one damps velocities by
// 1 + rate dt (to rest when that is not positive); 0 or not a number does nothing. The kicks come
// from a hash of the emitter's frame seed, the particle's index and the axis, so the module's
// update and its job give the same kicks on any thread.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_DRIFT_PROPERTIES(P) P(crFloat32, DriftRate, 1.0f)

SL_PARTICLE_MODULE(slParticleModuleDrift, 11, SL_DRIFT_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // Particles first .. first + count - 1 of the group, velocities at the first of them.
    static void UpdateRange(const slParticleModuleDriftProperties& properties, float* velocities, uint32_t first,
                            uint32_t count, float dt, uint32_t seed);
};
