/*
 * Changes velocities in one of two ways, chosen by the sign of DriftRate: a positive rate adds
 * random kicks, a negative one damps towards zero. The emitter's Update and the job kernel both
 * hand UpdateRange the frame seed and the index of the first particle, which the kicks are hashed
 * from.
 */
#include "Particles/Modules/SL_ParticleModuleDrift.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleGroup.h"

// The velocities pointer already stands at particle first, so first serves only the hash. Particle
// 100 hashes as 100 whether its range starts at 0 or at 96, which keeps its kick independent of
// how the particles are split.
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
                float& v = velocities[3 * i + axis];
                v = v + slParticleBatch_Kick(slParticleBatch_Hash(seed, first + i, axis), -r, r);
            }
        return;
    }
    if (!(r < 0.0f))
        return;  // 0 or not a number
    // A rate of -2 with a step of 0.1 keeps 0.8 of the velocity. With a step of 1 the factor would
    // be -1 and reverse the motion, so factors of zero or below become a full stop.
    const float f = r * dt + 1.0f;
    const __m128 factor = f > 0.0f ? _mm_set1_ps(f) : _mm_setzero_ps();
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            float* p = velocities + 3 * i;
            // Zero is stored rather than multiplied in, which also clears infinities and NaNs and
            // leaves no negative zeros.
            if (f > 0.0f)
            {
                slParticleBatch_Xyz4 v = slParticleBatch_Load(p);
                v.a = _mm_mul_ps(v.a, factor);
                v.b = _mm_mul_ps(v.b, factor);
                v.c = _mm_mul_ps(v.c, factor);
                slParticleBatch_Store(p, v);
            }
            else
                slParticleBatch_Store(p, {factor, factor, factor});
        },
        [&](uint32_t i) {
            for (uint32_t k = 3 * i; k < 3 * i + 3; ++k)
                velocities[k] = f > 0.0f ? velocities[k] * f : 0.0f;
        });
}

void slParticleModuleDrift::Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first,
                                   uint32_t count, const float*, const maMatrix4x4&)
{
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    // Without an instance the seed is 0, so a given particle and axis hash the same on every such
    // call.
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
