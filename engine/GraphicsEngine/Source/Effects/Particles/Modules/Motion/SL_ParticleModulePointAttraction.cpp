/*
 * Both entry points, Update for a particle group and ParticlePointAttractionUpdate for a job, go
 * through shared templates to reach the one UpdateRange, so a change to the pull belongs there.
 */
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Modules/SL_ParticleFieldUpdate.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"

void slParticleModulePointAttraction::UpdateRange(const slParticleModulePointAttractionProperties& props,
                                                  const maMatrix4x4& world, const float* positions, float* velocities,
                                                  uint32_t count, float dt)
{
    // Work on a copy, because the properties are const and the transform writes its result over
    // its input. Space 0 moves the point by the emitter's matrix; every other value uses it as
    // given.
    maVector3D point = props.Point;
    if (props.CoordinateSpace == 0)
        maMatrix4x4_TransformPoint(&point, world, point);
    // Within sqrt(l) nothing changes; a particle exactly at the point has no direction to be
    // pushed in, whatever the strength.
    const float at[3] = {point.x, point.y, point.z};
    // The time step enters only here, through the product: Strength 4 at dt 0.5 passes 2.
    slParticleBatch_PointAttract(velocities, positions, at, props.Strength * dt, count);
}

void slParticleModulePointAttraction::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                             uint32_t count, const float*, const maMatrix4x4& world)
{
    slParticleField_Update<slParticleModulePointAttraction>(m_properties, group, dt, first, count, world);
}

void ParticlePointAttractionUpdate(const JobKernelArgs* args)
{
    slParticleField_Job<slParticleModulePointAttraction, slParticleModulePointAttractionProperties>(args);
}
