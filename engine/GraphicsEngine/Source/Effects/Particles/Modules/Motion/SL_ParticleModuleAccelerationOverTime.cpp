/*
 * Samples a three-component curve at each particle's age and adds the result, times the time step,
 * to that particle's velocity. Ages and velocities are parallel arrays, so entry i of both must
 * belong to the same particle. The module's update reads them from the group and the job from its
 * channels, and both then run the same UpdateRange.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleAccelerationOverTime.h"

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleAccelerationOverTime::UpdateRange(const slParticleModuleAccelerationOverTimeProperties& props,
                                                       const maMatrix4x4& world, float* velocities, const float* ages,
                                                       uint32_t count, float dt)
{
    const slEvaluator<maVector3D>& curve = props.AccelerationOverTime;
    const bool local = props.CoordinateSpace == 0;
    // The curve over a block of 64 ages at a time; a component without points gives 0.
    float ax[64], ay[64], az[64];
    // The last block may be short: 150 particles go as 64, 64 and 22.
    for (uint32_t base = 0; base < count; base += 64)
    {
        const uint32_t n = count - base < 64 ? count - base : 64;
        // Cleared for every block, because the arrays are reused and a value from the block before
        // must not show through where a curve writes nothing.
        for (uint32_t j = 0; j < n; ++j)
            ax[j] = ay[j] = az[j] = 0.0f;
        curve.x.EvaluateArray(ages + base, ax, n, 1);
        curve.y.EvaluateArray(ages + base, ay, n, 1);
        curve.z.EvaluateArray(ages + base, az, n, 1);
        for (uint32_t j = 0; j < n; ++j)
        {
            maVector3D a(ax[j], ay[j], az[j]);
            // Unlike a constant acceleration, this differs per particle, so the turn into world
            // space has to sit inside the loop.
            if (local)
                maMatrix4x4_TransformVector(&a, world, a);
            // Ages advance by one float per particle, velocities by three: base 64 and j 2 lead to
            // float 198.
            float* v = velocities + 3 * (base + j);
            v[0] = a.x * dt + v[0];
            v[1] = a.y * dt + v[1];
            v[2] = a.z * dt + v[2];
        }
    }
}

void slParticleModuleAccelerationOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt,
                                                  int32_t first, uint32_t count, const float*, const maMatrix4x4& world)
{
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    const auto* ages = static_cast<const float*>(group->GetElement(6, uint32_t(first)));
    // Both arrays are needed; a group without ages leaves the velocities as they were.
    if (count > 0 && velocities != nullptr && ages != nullptr)
        UpdateRange(m_properties, world, velocities, ages, count, dt);
}

void ParticleAccelerationOverTimeUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        slParticleModuleAccelerationOverTime::UpdateRange(
            *static_cast<const slParticleModuleAccelerationOverTimeProperties*>(half.properties), view->worldTransform,
            reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<const float*>(half.channels[1]), half.count,
            view->lastTimeStep);
    });
}
