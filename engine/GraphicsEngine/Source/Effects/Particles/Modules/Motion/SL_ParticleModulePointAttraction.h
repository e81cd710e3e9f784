#pragma once
// Class 18: particles are pulled towards a point (in the emitter's frame or in world space) by
// Strength dt / distance each update; those within sqrt(Strength dt) of it are left alone. A
// negative strength pushes them away.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_POINT_ATTRACTION_PROPERTIES(P) \
    P(crUInt32, CoordinateSpace, 0u)      \
    P(crFloat32, Strength, 1.0f)          \
    P(maVector3D, Point, maVector3D(0.0f, 0.0f, 0.0f))

SL_PARTICLE_MODULE(slParticleModulePointAttraction, 18, SL_POINT_ATTRACTION_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static void UpdateRange(const slParticleModulePointAttractionProperties& properties, const maMatrix4x4& world,
                            const float* positions, float* velocities, uint32_t count, float dt);
};
