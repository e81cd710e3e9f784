#pragma once
// Class 19: the attracting point and the strength follow curves over each particle's normalised
// age; the pull has the same size at every distance. In the emitter's frame the pull is not
// scaled by the time step.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_POINT_ATTRACTION_OVER_TIME_PROPERTIES(P)                                   \
    P(crUInt32, CoordinateSpace, 0u)                                                  \
    P(slEvaluator<crFloat32>, StrengthOverTime, slEvaluator<float>::Constant(1.0f))   \
    P(slEvaluator<maVector3D>, PointOverTime, slEvaluator<maVector3D>::Constant(maVector3D(1.0f, 1.0f, 1.0f)))

SL_PARTICLE_MODULE(slParticleModulePointAttractionOverTime, 19, SL_POINT_ATTRACTION_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // The job tests CoordinateSpace for 1 where the update tests it for 0: worldSpace says
    // whether a space other than 0 and 1 counts as world (point as given, pull scaled by dt).
    static void UpdateRange(const slParticleModulePointAttractionOverTimeProperties& properties,
                            const maMatrix4x4& world, const float* positions, float* velocities, const float* ages,
                            uint32_t count, float dt, bool otherSpacesAreWorld);
};
