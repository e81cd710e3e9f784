/*
 * Rescales each particle's velocity so that its length follows a curve over the particle's age,
 * leaving the direction alone. Update and the job kernel collect velocities, ages and random
 * values and hand them to UpdateRange. There the curves are evaluated in blocks and the new speed
 * is divided by the present one to get a single factor for all three components. The speed is set
 * and not accumulated, so no time step is needed.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"

#include <cmath>

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"

void slParticleModuleVelocityOverTime::UpdateRange(const slParticleModuleVelocityOverTimeProperties& props,
                                                   float* velocities, const float* ages, const float* randoms,
                                                   uint32_t count)
{
    // The second curve is optional; without it hi is neither filled nor read and the random values
    // have no effect.
    const bool spread = !props.VelocityOverTimeMax.IsUnset();
    // The curves over a block of 64 ages at a time; a curve without points gives 0.
    float lo[64], hi[64];
    for (uint32_t base = 0; base < count; base += 64)
    {
        const uint32_t n = count - base < 64 ? count - base : 64;
        for (uint32_t j = 0; j < n; ++j)
            lo[j] = 0.0f;
        props.VelocityOverTimeMin.EvaluateArray(ages + base, lo, n, 1);
        if (spread)
            props.VelocityOverTimeMax.EvaluateArray(ages + base, hi, n, 1);
        for (uint32_t j = 0; j < n; ++j)
        {
            float* v = velocities + 3 * (base + j);
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // A zero vector has no direction to scale, and the division below would be by zero.
            if (length == 0.0f)
                continue;  // at rest stays at rest
            // The random value blends the two curves: lo 2, hi 6 and random 0.25 give 3. It is
            // read from the particle's own array, not drawn anew here.
            const float value = spread ? lo[j] + (hi[j] - lo[j]) * randoms[base + j] : lo[j];
            // Without this small addition a curve value of 0 would make the vector zero, and the
            // test above would then skip the particle for good. With it, (0, 3, 4) shrinks to a
            // length of about 1.2e-7, and a later value of 10 brings it back to about (0, 6, 8).
            float k = value + 1.1920929e-7f;
            k = k / length;
            v[0] = v[0] * k;
            v[1] = v[1] * k;
            v[2] = v[2] * k;
        }
    }
}

void slParticleModuleVelocityOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                              uint32_t count, const float*, const maMatrix4x4&)
{
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    const auto* ages = static_cast<const float*>(group->GetElement(6, uint32_t(first)));
    const auto* randoms = static_cast<const float*>(group->GetElement(8, uint32_t(first)));
    // The random values are required even when no maximum curve is set.
    if (count > 0 && velocities != nullptr && ages != nullptr && randoms != nullptr)
        UpdateRange(m_properties, velocities, ages, randoms, count);
}

void ParticleVelocityOverTimeUpdate(const JobKernelArgs* args)
{
    // Slots 1, 2 and 3 hold what Update reads from elements 1, 6 and 8; slot 0 is not used by this
    // kernel.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleVelocityOverTime::UpdateRange(
            *static_cast<const slParticleModuleVelocityOverTimeProperties*>(half.properties),
            reinterpret_cast<float*>(half.channels[1]), reinterpret_cast<const float*>(half.channels[2]),
            reinterpret_cast<const float*>(half.channels[3]), half.count);
    });
}
