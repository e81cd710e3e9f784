/*
 * Adds one and the same velocity step, acceleration times time step, to a run of particles. The
 * module's update and the job kernel both end in the static UpdateRange and differ only in their
 * sources: the update takes velocities from group element 1 and the matrix and time step from its
 * arguments, the job takes them from channel 0 and the emitter's job view.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleAcceleration::UpdateRange(const slParticleModuleAccelerationProperties& props,
                                               const maMatrix4x4& world, float* velocities, uint32_t count, float dt)
{
    maVector3D a = props.Acceleration;
    // Turned once ahead of the loop, since the vector is the same for the whole run.
    if (props.CoordinateSpace == 0)
        maMatrix4x4_TransformVector(&a, world, a);
    // The default acceleration with dt 0.5 gives the step (0, -4.9, 0); mask 7 then selects all
    // three axes.
    const float dv[3] = {a.x * dt, a.y * dt, a.z * dt};
    slParticleBatch_AddEach3(velocities, dv, 7u, count);
}

void slParticleModuleAcceleration::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                          uint32_t count, const float*, const maMatrix4x4& world)
{
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && velocities != nullptr)
        UpdateRange(m_properties, world, velocities, count, dt);
}

void ParticleAccelerationUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        slParticleModuleAcceleration::UpdateRange(*static_cast<const slParticleModuleAccelerationProperties*>(half.properties),
                                                  view->worldTransform, reinterpret_cast<float*>(half.channels[0]),
                                                  half.count, view->lastTimeStep);
    });
}
