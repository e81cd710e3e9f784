/*
 * Gives new particles a random lifetime and a random number, then advances their normalised age.
 * Spawning stores the reciprocal of the lifetime, so that each later update is one multiply and
 * add per particle, and the age reaches 1 when the lifetime has passed. Nothing here caps the age
 * or removes a particle.
 */
#include "Particles/Modules/SL_ParticleModuleLifetime.h"

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "System/SL_EffectComponentInstance.h"
#include "Utility/UTL_Random.h"

void slParticleModuleLifetime::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                              slParticleGroup* group, float, uint32_t first, uint32_t count,
                                              const maMatrix4x4&, const float*)
{
    if (count == 0)
        return;
    // The cast is unchecked: the module passed in must be of this class, which the dispatch by
    // class id has to ensure.
    const slParticleModuleLifetimeProperties& props = static_cast<const slParticleModuleLifetime*>(base)->m_properties;
    float* ages = static_cast<float*>(group->GetElement(6, first));
    float* inverses = static_cast<float*>(group->GetElement(7, first));
    float* randoms = static_cast<float*>(group->GetElement(8, first));
    utlRandom* g = slParticleRandom_GetCurrent();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Both draws are made for every particle, even where the group lacks the channel, so the
        // calls on the shared generator don't depend on the group's layout. Swapping them would
        // change the values a given generator state yields.
        const float lifetime = utlRandomRange(g, props.LifetimeMin, props.LifetimeMax);
        const float u2 = utlRandom_Float(g);
        // A lifetime of 4 seconds stores 0.25; steps of 0.5 then add 0.125 each, and the age
        // reaches 1 after eight updates.
        if (inverses != nullptr)
            inverses[i] = 1.0f / lifetime;
        if (ages != nullptr)
            ages[i] = 0.0f;
        if (randoms != nullptr)
            randoms[i] = u2;
    }
}

void slParticleModuleLifetime::UpdateRange(float* ages, const float* inverseLifetimes, uint32_t count, float dt)
{
    slParticleBatch_AddScaled(ages, inverseLifetimes, dt, count);
}

void slParticleModuleLifetime::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                      uint32_t count, const float*, const maMatrix4x4&)
{
    float* ages = static_cast<float*>(group->GetElement(6, uint32_t(first)));
    const float* inverses = static_cast<const float*>(group->GetElement(7, uint32_t(first)));
    if (count > 0 && ages != nullptr && inverses != nullptr)
        UpdateRange(ages, inverses, count, dt);
}

void ParticleLifetimeUpdate(const JobKernelArgs* args)
{
    // Job slots follow ascending channel order, so ages (channel 6) come first and reciprocals
    // (channel 7) second.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const float dt = static_cast<const slEffectComponentJobView*>(half.emitter)->lastTimeStep;
        slParticleModuleLifetime::UpdateRange(reinterpret_cast<float*>(half.channels[0]),
                                              reinterpret_cast<const float*>(half.channels[1]), half.count, dt);
    });
}
