#pragma once
// Class 27: every live particle falls: v.y -= Gravity dt, whatever the emitter's orientation.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_GRAVITY_PROPERTIES(P) P(crFloat32, Gravity, 9.8f)

SL_PARTICLE_MODULE(slParticleModuleGravity, 27, SL_GRAVITY_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleGravityProperties& properties, float* velocities, uint32_t count,
                            float dt);
};
