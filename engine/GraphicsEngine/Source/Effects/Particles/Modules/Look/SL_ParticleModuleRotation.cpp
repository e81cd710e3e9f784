// The planar rotation modules (classes 12-15) and their update kernels.

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleCurveBlend.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "System/SL_EffectComponentInstance.h"
#include "Utility/UTL_Random.h"

namespace
{
// Channel bits: rotation 0x10, rate 0x20, normalised age 0x40, random 0x100.
constexpr uint32_t kslRotation_Channel = 4;
// A channel's number is the position of its mask bit: 1 << 5 is 0x20 and 1 << 8 is 0x100. The
// kernels below rely on this order, since half.channels lists the bound channels from the lowest
// bit up.
constexpr uint32_t kslRotation_RateChannel = 5;
constexpr uint32_t kslRotation_AgeChannel = 6;
constexpr uint32_t kslRotation_RandomChannel = 8;

// One draw between lo and hi for each of count values.
void slRotation_Draw(float* out, uint32_t count, float lo, float hi)
{
    // The generator is the current one, not one owned by the module, so the number and order of
    // draws made here affect what later draws from it return.
    utlRandom* g = slParticleRandom_GetCurrent();
    for (uint32_t i = 0; i < count; ++i)
        out[i] = utlRandomRange(g, lo, hi);
}

// value += dt * rate for each particle.
void slRotation_Advance(float* values, const float* rates, uint32_t count, float dt)
{
    // The angle is not wrapped to a single turn here, so it can grow past a full circle in either
    // direction. With a rotation of 1, a rate of 2 and dt 0.25 the result is 1.5.
    slParticleBatch_AddScaled(values, rates, dt, count);
}

float* slRotation_Channel(slParticleGroup* group, uint32_t channel, int32_t first)
{
    // Update passes a signed index, which is converted here: first must not be negative, or it
    // would turn into a huge element number.
    return static_cast<float*>(group->GetElement(channel, uint32_t(first)));
}

// A kernel gets no dt argument, so the step comes from the emitter view of the job half.
// half.emitter must point to a slEffectComponentJobView, as the cast does not check it.
float slRotation_TimeStep(const slParticleJobHalf& half)
{
    return static_cast<const slEffectComponentJobView*>(half.emitter)->lastTimeStep;
}
}  // namespace

float* slParticleModuleRotation::GetSpawnChannel(slParticleGroup* group, uint32_t first)
{
    return slRotation_Channel(group, kslRotation_Channel, int32_t(first));
}

void slParticleModuleRotation::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                              slParticleGroup* group, float, uint32_t first, uint32_t count,
                                              const maMatrix4x4&, const float*)
{
    float* rotations = GetSpawnChannel(group, first);
    // Leaving before the draw means that an empty spawn or a group without the channel takes
    // nothing from the random generator.
    if (count == 0 || rotations == nullptr)
        return;
    // The function is static and gets the module as its base type; base must really be a
    // slParticleModuleRotation, because the cast is unchecked.
    const slParticleModuleRotationProperties& props = static_cast<const slParticleModuleRotation*>(base)->m_properties;
    slRotation_Draw(rotations, count, props.RotationMin, props.RotationMax);
}

// This is the rate channel, not the rotation one: spawning sets how fast a particle turns and
// leaves its starting angle alone.
float* slParticleModuleRotationRate::GetSpawnChannel(slParticleGroup* group, uint32_t first)
{
    return slRotation_Channel(group, kslRotation_RateChannel, int32_t(first));
}

void slParticleModuleRotationRate::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                  slParticleGroup* group, float, uint32_t first, uint32_t count,
                                                  const maMatrix4x4&, const float*)
{
    float* rates = GetSpawnChannel(group, first);
    if (count == 0 || rates == nullptr)
        return;
    const slParticleModuleRotationRateProperties& props =
        static_cast<const slParticleModuleRotationRate*>(base)->m_properties;
    slRotation_Draw(rates, count, props.RotationRateMin, props.RotationRateMax);
}

// Shared by Update and the job kernel, which differ only in where they find the channels and dt.
// Both arrays must hold count floats, and neither pointer is checked here.
void slParticleModuleRotationRate::UpdateRange(float* rotations, const float* rates, uint32_t count, float dt)
{
    slRotation_Advance(rotations, rates, count, dt);
}

void slParticleModuleRotationRate::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                          uint32_t count, const float*, const maMatrix4x4&)
{
    float* rotations = slRotation_Channel(group, kslRotation_Channel, first);
    const float* rates = slRotation_Channel(group, kslRotation_RateChannel, first);
    // Both channels are needed: without the rotation there is nothing to turn, and without the
    // rate nothing to turn it by. In either case the update does nothing.
    if (count > 0 && rotations != nullptr && rates != nullptr)
        UpdateRange(rotations, rates, count, dt);
}

// Sets the angle from the age instead of adding to it, so no dt is needed. As long as the Min
// curve has points, a second call with the same ages and randoms gives the same rotations, and
// whatever angle was there before is replaced.
void slParticleModuleRotationOverTime::UpdateRange(const slParticleModuleRotationOverTimeProperties& props,
                                                   float* rotations, const float* ages, const float* randoms,
                                                   uint32_t count)
{
    const slEvaluator<float> lo = props.RotationOverTimeMin;
    const slEvaluator<float> hi = props.RotationOverTimeMax;
    // A Min curve without points writes nothing: the rotations keep their values.
    lo.EvaluateArray(ages, rotations, count, 1);
    // The blend starts from the values already in rotations, so the Min curve has to be evaluated
    // first. With Max unset this step is skipped and the randoms are not read.
    if (!hi.IsUnset())
        slParticleCurve_BlendTowards(hi, rotations, 1, ages, randoms, count);
}

void slParticleModuleRotationOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float,
                                              int32_t first, uint32_t count, const float*, const maMatrix4x4&)
{
    float* rotations = slRotation_Channel(group, kslRotation_Channel, first);
    const float* ages = slRotation_Channel(group, kslRotation_AgeChannel, first);
    const float* randoms = slRotation_Channel(group, kslRotation_RandomChannel, first);
    // The random channel is required even when Max is unset and its values would go unread; a
    // group without it keeps its rotations unchanged.
    if (count > 0 && rotations != nullptr && ages != nullptr && randoms != nullptr)
        UpdateRange(m_properties, rotations, ages, randoms, count);
}

// Works in two stages: the curves write the rate channel, then the rotation advances by that rate.
// Unlike class 14 the angle builds up over updates, so calling this twice for one frame would turn
// the particles twice.
void slParticleModuleRotationRateOverTime::UpdateRange(const slParticleModuleRotationRateOverTimeProperties& props,
                                                       float* rotations, float* rates, const float* ages,
                                                       const float* randoms, uint32_t count, float dt)
{
    const slEvaluator<float> lo = props.RotationRateOverTimeMin;
    const slEvaluator<float> hi = props.RotationRateOverTimeMax;
    lo.EvaluateArray(ages, rates, count, 1);
    // The Min rates are already in place and serve as the start of the blend, each particle using
    // its own random.
    if (!hi.IsUnset())
        slParticleCurve_BlendTowards(hi, rates, 1, ages, randoms, count);
    // This must come after both curve steps, so that the turn uses the rate for the current age
    // and not the one left by the previous update.
    slRotation_Advance(rotations, rates, count, dt);
}

void slParticleModuleRotationRateOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt,
                                                  int32_t first, uint32_t count, const float*, const maMatrix4x4&)
{
    float* rotations = slRotation_Channel(group, kslRotation_Channel, first);
    float* rates = slRotation_Channel(group, kslRotation_RateChannel, first);
    const float* ages = slRotation_Channel(group, kslRotation_AgeChannel, first);
    const float* randoms = slRotation_Channel(group, kslRotation_RandomChannel, first);
    // All four channels must be present, or neither the rates nor the rotations change.
    if (count > 0 && rotations != nullptr && rates != nullptr && ages != nullptr && randoms != nullptr)
        UpdateRange(m_properties, rotations, rates, ages, randoms, count, dt);
}

// Channels in mask order: rotation, rate.
void ParticleRotationRateUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // The indices count only the channels bound for this kernel, so they are not the channel
        // numbers: here 0 is channel 4 and 1 is channel 5. A change to the bound channels has to
        // be matched by these indices.
        slParticleModuleRotationRate::UpdateRange(reinterpret_cast<float*>(half.channels[0]),
                                                  reinterpret_cast<const float*>(half.channels[1]), half.count,
                                                  slRotation_TimeStep(half));
    });
}

// Channels: rotation, age, random.
void ParticleRotationOverTimeUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // The properties come through an untyped pointer and must be those of class 14; the cast
        // does not check it.
        slParticleModuleRotationOverTime::UpdateRange(
            *static_cast<const slParticleModuleRotationOverTimeProperties*>(half.properties),
            reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<const float*>(half.channels[1]),
            reinterpret_cast<const float*>(half.channels[2]), half.count);
    });
}

// Channels: rotation, rate, age, random.
void ParticleRotationRateOverTimeUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // The rates are passed as writable because UpdateRange stores the curve result in them
        // before it turns the rotations.
        slParticleModuleRotationRateOverTime::UpdateRange(
            *static_cast<const slParticleModuleRotationRateOverTimeProperties*>(half.properties),
            reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<float*>(half.channels[1]),
            reinterpret_cast<const float*>(half.channels[2]), reinterpret_cast<const float*>(half.channels[3]),
            half.count, slRotation_TimeStep(half));
    });
}
