/*
 * Works on alpha in place inside the interleaved colours: the Min curve is written first, then
 * moved towards Max by each particle's random value, then limited. The module's Update and the job
 * kernel share UpdateRange and differ in where the arrays come from and in how a value that is not
 * a number ends up.
 */
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleCurveBlend.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"

namespace
{
// 1 for a value not below 1 (or not a number, unless nanStays), 0 below 0.
float slAlphaOverTime_Limit(float v, bool nanStays)
{
    // Only a NaN differs from itself. It is handled first because both comparisons below are false
    // for it.
    if (v != v)
        return nanStays ? v : 1.0f;
    if (v > 1.0f)
        v = 1.0f;
    return v < 0.0f ? 0.0f : v;
}
}  // namespace

slEvaluator<float> slParticleModuleAlphaOverTime_DefaultMin()
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(slEvaluatorMethod_Polynomial);
    // The first arguments are the coefficients in rising powers of t, so at t = 0.5 the alpha is 1
    // - 0.25 = 0.75.
    curve.AddPoint(1.0f, 0.0f);
    curve.AddPoint(0.0f, 0.5f);
    curve.AddPoint(-1.0f, 1.0f);
    return curve;
}

void slParticleModuleAlphaOverTime::UpdateRange(const slParticleModuleAlphaOverTimeProperties& props, float* colours,
                                                const float* ages, const float* randoms, uint32_t count, bool nanStays)
{
    const slEvaluator<float> lo = props.AlphaOverTimeMin;
    const slEvaluator<float> hi = props.AlphaOverTimeMax;
    // Into the fourth float of each colour; a Min curve without points writes nothing.
    lo.EvaluateArray(ages, colours + 3, count, 4);
    // Must follow the Min pass, whose result it reads back: Min 0.2, Max 0.8 and random 0.5 give
    // 0.5. Without Max the Min result stands.
    if (!hi.IsUnset())
        slParticleCurve_BlendTowards(hi, colours + 3, 4, ages, randoms, count);
    // Runs whatever the curves wrote, so alpha already in the channel is limited too.
    for (uint32_t i = 0; i < count; ++i)
        colours[4 * i + 3] = slAlphaOverTime_Limit(colours[4 * i + 3], nanStays);
}

void slParticleModuleAlphaOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                           uint32_t count, const float*, const maMatrix4x4&)
{
    // Channels 2, 6 and 8 are colour, age and random; if one is null the colours stay unchanged.
    auto* colours = static_cast<float*>(group->GetElement(2, uint32_t(first)));
    const auto* ages = static_cast<const float*>(group->GetElement(6, uint32_t(first)));
    const auto* randoms = static_cast<const float*>(group->GetElement(8, uint32_t(first)));
    if (count > 0 && colours != nullptr && ages != nullptr && randoms != nullptr)
        UpdateRange(m_properties, colours, ages, randoms, count);
}

// Channels in mask order: colour, age, random.
void ParticleAlphaOverTimeUpdate(const JobKernelArgs* args)
{
    // Slots 0 to 2 match only while 2, 6 and 8 are the lowest bits in the mask; another bit below
    // 8 would shift them.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleAlphaOverTime::UpdateRange(
            *static_cast<const slParticleModuleAlphaOverTimeProperties*>(half.properties),
            reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<const float*>(half.channels[1]),
            reinterpret_cast<const float*>(half.channels[2]), half.count, true);
    });
}
