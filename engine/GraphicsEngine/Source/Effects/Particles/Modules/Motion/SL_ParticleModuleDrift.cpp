/*
 * Changes velocities in one of two ways, chosen by the sign of DriftRate: random kicks or damping
 * by a common factor. UpdateRange is shared by the module's update and the job, and both hand it
 * the index of the first particle and the frame seed, on which the kicks depend.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleGroup.h"

void slParticleModuleDrift::UpdateRange(const slParticleModuleDriftProperties& props, float* velocities, uint32_t first,
                                        uint32_t count, float dt, uint32_t seed)
{
    const float r = props.DriftRate;
    if (r > 0.0f)
    {
        // Kicks x, then y, then z of each particle; the time step plays no part.
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t axis = 0; axis < 3; ++axis)
            {
                // Hashing first + i, not i, ties the kick to the particle's place in the group:
                // particle 10 gets the same kick whether the run starts at 0 or at 8.
                float& v = velocities[3 * i + axis];
                v = v + slParticleBatch_Kick(slParticleBatch_Hash(seed, first + i, axis), -r, r);
            }
        return;
    }
    if (!(r < 0.0f))
        return;  // 0 or not a number
    // With rate -2 and dt 0.1 the factor is 0.8. At dt 0.5 it reaches 0, and beyond that it would
    // turn velocities round, so those cases are filled with zero instead.
    const float f = r * dt + 1.0f;
    if (f > 0.0f)
        slParticleBatch_Scale(velocities, f, size_t(count) * 3);
    else
        slParticleBatch_Fill(velocities, 0.0f, size_t(count) * 3);
}

void slParticleModuleDrift::Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first,
                                   uint32_t count, const float*, const maMatrix4x4&)
{
    // The pointer is already moved on to first, while the index passed below still counts from the
    // start of the group.
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && velocities != nullptr)
        UpdateRange(m_properties, velocities, uint32_t(first), count, dt,
                    instance != nullptr ? instance->jobView.frameSeed : 0u);
}

void ParticleDriftUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        slParticleModuleDrift::UpdateRange(*static_cast<const slParticleModuleDriftProperties*>(half.properties),
                                           reinterpret_cast<float*>(half.channels[0]), half.first, half.count,
                                           view->lastTimeStep, view->frameSeed);
    });
}
