#pragma once
// Class 20: particles are pulled towards the nearest point of a segment (in the emitter's frame
// or in world space) by Strength dt each update, whatever the distance.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_LINE_ATTRACTION_PROPERTIES(P)                      \
    P(crUInt32, CoordinateSpace, 0u)                          \
    P(crFloat32, Strength, 1.0f)                              \
    P(maVector3D, LineStart, maVector3D(-1.0f, 0.0f, 0.0f))   \
    P(maVector3D, LineEnd, maVector3D(1.0f, 0.0f, 0.0f))

SL_PARTICLE_MODULE(slParticleModuleLineAttraction, 20, SL_LINE_ATTRACTION_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModuleLineAttractionProperties& properties, const maMatrix4x4& world,
                            const float* positions, float* velocities, uint32_t count, float dt);
};
