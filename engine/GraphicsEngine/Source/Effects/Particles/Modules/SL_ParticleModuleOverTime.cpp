// The update modules that follow curves: size and colour over the particle's normalised age and
// size over its speed, each as a module update and as its job kernel.

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverVelocity.h"
#include "Particles/System/SL_ParticleGroup.h"

#include <cmath>

namespace
{
// r is not clamped, so a random outside 0 to 1 would extrapolate past a or b.
float slOverTime_Lerp(float a, float b, float r)
{
    return a + (b - a) * r;
}

// 1 for a value not below 1 (or not a number, unless nanStays), 0 below 0.
float slOverTime_Clamp01(float v, bool nanStays)
{
    // Without this test a NaN would fail both comparisons below and be returned whatever nanStays
    // says.
    if (v != v)
        return nanStays ? v : 1.0f;
    if (v > 1.0f)
        v = 1.0f;
    return v < 0.0f ? 0.0f : v;
}
}  // namespace

// Writes the minimum curve into sizes first, then blends that value in place towards the maximum
// curve. Both steps read ages, so ages must not overlap sizes. Sizes take three floats per
// particle, ages and randoms one.
void slParticleModuleSizeOverTime::UpdateRange(const slParticleModuleSizeOverTimeProperties& props, float* sizes,
                                               const float* ages, const float* randoms, uint32_t n)
{
    const slEvaluator<maVector3D>& lo = props.SizeOverTimeMin;
    const slEvaluator<maVector3D>& hi = props.SizeOverTimeMax;
    // An empty maximum curve means no variation: the minimum curve is the result and randoms are
    // not read.
    const bool spread = !hi.IsEmpty();
    switch (props.Swizzle)
    {
    case slParticleSizeSwizzle_XY:
        lo.x.EvaluateArray(ages, sizes, n, 3);
        lo.y.EvaluateArray(ages, sizes + 1, n, 3);
        for (uint32_t i = 0; i < n; ++i)
        {
            float* s = sizes + 3 * i;
            if (spread)
            {
                // One random serves all axes of a particle, so they sit at the same fraction
                // between the curves. A minimum of 2, a maximum of 6 and a random of 0.25 give 3.
                s[0] = slOverTime_Lerp(s[0], hi.x.Evaluate(ages[i]), randoms[i]);
                s[1] = slOverTime_Lerp(s[1], hi.y.Evaluate(ages[i]), randoms[i]);
            }
            // Only x and y have curves in this mode; z is still written, so no earlier value
            // remains in it.
            s[2] = 1.0f;
        }
        break;
    case slParticleSizeSwizzle_XYZ:
        lo.EvaluateArray(ages, sizes, n);
        if (spread)
            for (uint32_t i = 0; i < n; ++i)
            {
                float* s = sizes + 3 * i;
                const maVector3D m = hi.Evaluate(ages[i]);
                s[0] = slOverTime_Lerp(s[0], m.x, randoms[i]);
                s[1] = slOverTime_Lerp(s[1], m.y, randoms[i]);
                s[2] = slOverTime_Lerp(s[2], m.z, randoms[i]);
            }
        break;
    // Any other swizzle is uniform: the x curve drives all three axes and the y and z curves are
    // ignored.
    default:
        lo.x.EvaluateArray(ages, sizes, n, 3);
        for (uint32_t i = 0; i < n; ++i)
        {
            float* s = sizes + 3 * i;
            // s[0] still holds the minimum here, so the blend has to be finished before the three
            // components are overwritten.
            const float v = spread ? slOverTime_Lerp(s[0], hi.x.Evaluate(ages[i]), randoms[i]) : s[0];
            s[0] = s[1] = s[2] = v;
        }
        break;
    }
}

void slParticleModuleSizeOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                          uint32_t count, const float*, const maMatrix4x4&)
{
    // Channel 3 holds sizes, 6 ages and 8 randoms. If one is missing the sizes stay as they are,
    // even when an empty maximum curve would make the randoms unnecessary.
    auto* sizes = static_cast<float*>(group->GetElement(3, uint32_t(first)));
    const auto* ages = static_cast<const float*>(group->GetElement(6, uint32_t(first)));
    const auto* randoms = static_cast<const float*>(group->GetElement(8, uint32_t(first)));
    if (count > 0 && sizes != nullptr && ages != nullptr && randoms != nullptr)
        UpdateRange(m_properties, sizes, ages, randoms, count);
}

void ParticleSizeOverTimeUpdate(const JobKernelArgs* args)
{
    // Each half brings its own properties, channels and count. The channel order here (sizes,
    // ages, randoms) is a contract with the code that fills the job data; the casts would hide a
    // mismatch.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleSizeOverTime::UpdateRange(
            *static_cast<const slParticleModuleSizeOverTimeProperties*>(half.properties),
            reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<const float*>(half.channels[1]),
            reinterpret_cast<const float*>(half.channels[2]), half.count);
    });
}

// Maps speed through InputRange to a curve position from 0 to 1 and overwrites the size with the
// curve's value. With a range of 0 to 1000, a speed of 250 reads the curve at 0.25.
void slParticleModuleSizeOverVelocity::UpdateRange(const slParticleModuleSizeOverVelocityProperties& props,
                                                   const float* velocities, float* sizes, uint32_t n)
{
    const float a = props.InputRange.x, b = props.InputRange.y;
    // Sorting the ends makes a reversed range behave like the ordered one. InputRange.z is not
    // used.
    const float lo = a < b ? a : b, hi = a < b ? b : a;
    // With equal ends this is infinite, and the clamps below turn the range into a step: slower
    // speeds give 0, equal or faster ones 1.
    const float k = 1.0f / (hi - lo);
    const slEvaluator<maVector3D>& curve = props.SizeOverVelocity;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float* v = velocities + 3 * i;
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        float t = (speed - lo) * k;
        // Negated so that a NaN also becomes 1. That happens when the ends are equal and the speed
        // matches them, as 0 times infinity is no number.
        if (!(t < 1.0f))
            t = 1.0f;
        if (t < 0.0f)
            t = 0.0f;
        float* s = sizes + 3 * i;
        switch (props.Swizzle)
        {
        case slParticleSizeSwizzle_XY:
            s[0] = curve.x.Evaluate(t);
            s[1] = curve.y.Evaluate(t);
            s[2] = 1.0f;
            break;
        case slParticleSizeSwizzle_XYZ:
            s[0] = curve.x.Evaluate(t);
            s[1] = curve.y.Evaluate(t);
            s[2] = curve.z.Evaluate(t);
            break;
        default:
            s[0] = s[1] = s[2] = curve.x.Evaluate(t);
            break;
        }
    }
}

void slParticleModuleSizeOverVelocity::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                              uint32_t count, const float*, const maMatrix4x4&)
{
    // Velocities are read from channel 1 and sizes written to channel 3; without either, nothing
    // changes.
    const auto* velocities = static_cast<const float*>(group->GetElement(1, uint32_t(first)));
    auto* sizes = static_cast<float*>(group->GetElement(3, uint32_t(first)));
    if (count > 0 && velocities != nullptr && sizes != nullptr)
        UpdateRange(m_properties, velocities, sizes, count);
}

void ParticleSizeOverVelocityUpdate(const JobKernelArgs* args)
{
    // Velocities come first and sizes second here, unlike the size-over-time job, where the
    // written channel leads.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleSizeOverVelocity::UpdateRange(
            *static_cast<const slParticleModuleSizeOverVelocityProperties*>(half.properties),
            reinterpret_cast<const float*>(half.channels[0]), reinterpret_cast<float*>(half.channels[1]), half.count);
    });
}

// Works like the size-over-time update, minimum curve first and then an in-place blend, but on
// four floats per particle. The fourth is never touched, so whatever it holds survives.
void slParticleModuleColorOverTime::UpdateRange(const slParticleModuleColorOverTimeProperties& props, float* colours,
                                                const float* ages, const float* randoms, uint32_t n, bool nanStays)
{
    const slEvaluator<maVector3D>& lo = props.ColorOverTimeMin;
    const slEvaluator<maVector3D>& hi = props.ColorOverTimeMax;
    lo.x.EvaluateArray(ages, colours, n, 4);
    lo.y.EvaluateArray(ages, colours + 1, n, 4);
    lo.z.EvaluateArray(ages, colours + 2, n, 4);
    const bool spread = !hi.IsEmpty();
    for (uint32_t i = 0; i < n; ++i)
    {
        float* c = colours + 4 * i;
        if (spread)
        {
            c[0] = slOverTime_Lerp(c[0], hi.x.Evaluate(ages[i]), randoms[i]);
            c[1] = slOverTime_Lerp(c[1], hi.y.Evaluate(ages[i]), randoms[i]);
            c[2] = slOverTime_Lerp(c[2], hi.z.Evaluate(ages[i]), randoms[i]);
        }
        // Clamped only after the blend, so curves may exceed 1: a minimum of 0.5, a maximum of 1.5
        // and a random of 0.75 give 1.25, stored as 1.
        c[0] = slOverTime_Clamp01(c[0], nanStays);
        c[1] = slOverTime_Clamp01(c[1], nanStays);
        c[2] = slOverTime_Clamp01(c[2], nanStays);
    }
}

void slParticleModuleColorOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                           uint32_t count, const float*, const maMatrix4x4&)
{
    // Channel 2 holds colours; ages and randoms come from the same channels as in the size update.
    auto* colours = static_cast<float*>(group->GetElement(2, uint32_t(first)));
    const auto* ages = static_cast<const float*>(group->GetElement(6, uint32_t(first)));
    const auto* randoms = static_cast<const float*>(group->GetElement(8, uint32_t(first)));
    if (count > 0 && colours != nullptr && ages != nullptr && randoms != nullptr)
        UpdateRange(m_properties, colours, ages, randoms, count);
}

void ParticleColorOverTimeUpdate(const JobKernelArgs* args)
{
    // Passes true for nanStays, so a NaN component remains in the colour here, where false would
    // turn it into 1.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleColorOverTime::UpdateRange(
            *static_cast<const slParticleModuleColorOverTimeProperties*>(half.properties),
            reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<const float*>(half.channels[1]),
            reinterpret_cast<const float*>(half.channels[2]), half.count, true);
    });
}
