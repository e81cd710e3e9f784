#pragma once
// Class 28: every position is wrapped into the world-aligned box of VolumeDimensions whose
// minimum corner is the emitter's world position, so the field of particles tiles space and
// follows the emitter. An axis whose dimension is 0 or not finite is left unwrapped.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_TILEABLE_VOLUME_PROPERTIES(P) P(maVector3D, VolumeDimensions, maVector3D(100.0f, 100.0f, 100.0f))

SL_PARTICLE_MODULE(slParticleModuleTileableVolume, 28, SL_TILEABLE_VOLUME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleTileableVolumeProperties& properties, const maMatrix4x4& world,
                            float* positions, uint32_t count);
};
