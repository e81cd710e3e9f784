/*
 * Lowers the vertical velocity of a run of particles by gravity times the time step. No world
 * matrix reaches UpdateRange, so the pull stays along world y for the module's update and for the
 * job, which share it.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleGravity::UpdateRange(const slParticleModuleGravityProperties& props, float* velocities,
                                          uint32_t count, float dt)
{
    // Only y changes (v.y - g as v.y + -g); x and z keep their bits.
    const float g = props.Gravity * dt;
    const float step[3] = {0.0f, -g, 0.0f};
    // Mask 2 selects y alone. Adding the zeros to x and z would not be quite neutral, since -0.0 +
    // 0.0 gives +0.0. Gravity 9.8 with dt 0.5 adds -4.9 to y.
    slParticleBatch_AddEach3(velocities, step, 2u, count);
}

void slParticleModuleGravity::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                     uint32_t count, const float*, const maMatrix4x4&)
{
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && velocities != nullptr)
        UpdateRange(m_properties, velocities, count, dt);
}

void ParticleGravityUpdate(const JobKernelArgs* args)
{
    // The time step comes from the emitter's job view, as a job has no dt argument.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleGravity::UpdateRange(*static_cast<const slParticleModuleGravityProperties*>(half.properties),
                                             reinterpret_cast<float*>(half.channels[0]), half.count,
                                             static_cast<const slEffectComponentJobView*>(half.emitter)->lastTimeStep);
    });
}
