/*
 * Adds a constant acceleration, scaled by the time step, to a range of velocities. Update reaches
 * UpdateRange with an emitter's group, and ParticleAccelerationUpdate reaches it with the halves
 * of a job, so both routes share the same arithmetic. The velocity step is worked out once per
 * range and then added to four particles at a time, with a single-particle path for the rest.
 */
#include "Particles/Modules/SL_ParticleModuleAcceleration.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleAcceleration::UpdateRange(const slParticleModuleAccelerationProperties& props,
                                               const maMatrix4x4& world, float* velocities, uint32_t count, float dt)
{
    maVector3D a = props.Acceleration;
    // Space 0 takes the acceleration through the world matrix; any other value uses it as given,
    // in the space of the velocities.
    if (props.CoordinateSpace == 0)
        maMatrix4x4_TransformVector(&a, world, a);
    // An acceleration of -10 along y with a step of 0.02 changes each y velocity by -0.2.
    const float dv[3] = {a.x * dt, a.y * dt, a.z * dt};
    // Repeats the step as x y z x | y z x y | z x y z, matching four packed velocities, so plain
    // lane-wise adds suffice.
    const slParticleBatch_Xyz4 step = slParticleBatch_Repeat(dv[0], dv[1], dv[2]);
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            slParticleBatch_Xyz4 v = slParticleBatch_Load(velocities + 3 * i);
            v.a = _mm_add_ps(v.a, step.a);
            v.b = _mm_add_ps(v.b, step.b);
            v.c = _mm_add_ps(v.c, step.c);
            slParticleBatch_Store(velocities + 3 * i, v);
        },
        [&](uint32_t i) {
            for (uint32_t k = 0; k < 3; ++k)
                velocities[3 * i + k] = velocities[3 * i + k] + dv[k];
        });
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
