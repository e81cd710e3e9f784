// The three-axis rotation modules (classes 16 and 17) and the update kernel of class 17.

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "System/SL_EffectComponentInstance.h"
#include "Utility/UTL_Random.h"

namespace
{
// The number is the bit position in the channel mask: 1 << 9 is 0x200, and 1 << 10 is 0x400.
constexpr int32_t kslRotation3D_AnglesChannel = 9;  // 0x200
constexpr int32_t kslRotation3D_RatesChannel = 10;  // 0x400

maEulerAngles* slRotation3D_Channel(slParticleGroup* group, int32_t channel, uint32_t first)
{
    return static_cast<maEulerAngles*>(group->GetElement(channel, first));
}
}  // namespace

void slParticleModuleRotation3D_Draw(maEulerAngles* out, uint32_t count, const maEulerAngles& lo,
                                    const maEulerAngles& hi)
{
    // Both spawn functions in this file draw through here, so angles and rates use the generator
    // in the same way: three draws for each particle.
    utlRandom* g = slParticleRandom_GetCurrent();
    for (uint32_t i = 0; i < count; ++i)
    {
        // The attributes' order, not memory's.
        out[i].x = utlRandomRange(g, lo.x, hi.x);
        // Each axis has its own draw and its own range, so the three angles vary independently.
        // Reordering these statements would give a different axis each random number and change
        // the result for the same seed.
        out[i].y = utlRandomRange(g, lo.y, hi.y);
        out[i].z = utlRandomRange(g, lo.z, hi.z);
    }
}

maEulerAngles* slParticleModuleRotation3D::GetSpawnChannel(slParticleGroup* group, uint32_t first)
{
    return slRotation3D_Channel(group, kslRotation3D_AnglesChannel, first);
}

void slParticleModuleRotation3D::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                slParticleGroup* group, float, uint32_t first, uint32_t count,
                                                const maMatrix4x4&, const float*)
{
    maEulerAngles* angles = GetSpawnChannel(group, first);
    // The check stands before the draw, so a spawn with nothing to write leaves the generator
    // where it was.
    if (count == 0 || angles == nullptr)
        return;
    const auto& props = static_cast<const slParticleModuleRotation3D*>(base)->m_properties;
    slParticleModuleRotation3D_Draw(angles, count, props.Rotation3DMin, props.Rotation3DMax);
}

// Returns the rates, not the angles: spawning class 17 leaves the starting angles alone.
maEulerAngles* slParticleModuleRotationRate3D::GetSpawnChannel(slParticleGroup* group, uint32_t first)
{
    return slRotation3D_Channel(group, kslRotation3D_RatesChannel, first);
}

void slParticleModuleRotationRate3D::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                    slParticleGroup* group, float, uint32_t first, uint32_t count,
                                                    const maMatrix4x4&, const float*)
{
    maEulerAngles* rates = GetSpawnChannel(group, first);
    if (count == 0 || rates == nullptr)
        return;
    const auto& props = static_cast<const slParticleModuleRotationRate3D*>(base)->m_properties;
    slParticleModuleRotation3D_Draw(rates, count, props.RotationRate3DMin, props.RotationRate3DMax);
}

// Takes plain floats, three for each particle, so one loop over the whole block serves all axes.
// Angles and rates have the same memory layout, which pairs each angle with the rate of its own
// axis.
void slParticleModuleRotationRate3D::UpdateRange(float* angles, const float* rates, uint32_t count, float dt)
{
    // For 2 particles this covers 6 floats. The count is widened before the multiplication, so
    // where size_t has 64 bits the product cannot wrap at 32.
    slParticleBatch_AddScaled(angles, rates, dt, size_t(count) * 3);
}

void slParticleModuleRotationRate3D::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt,
                                            int32_t first, uint32_t count, const float*, const maMatrix4x4&)
{
    maEulerAngles* angles = slRotation3D_Channel(group, kslRotation3D_AnglesChannel, uint32_t(first));
    const maEulerAngles* rates = slRotation3D_Channel(group, kslRotation3D_RatesChannel, uint32_t(first));
    // The pointers are tested before their z members are addressed below. z comes first in memory,
    // so its address is the start of the float block; starting at x would shift the range by one
    // float and run past the last element.
    if (count > 0 && angles != nullptr && rates != nullptr)
        UpdateRange(&angles->z, &rates->z, count, dt);
}

// Channels in mask order: angles, rates.
void ParticleRotationRate3DUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // The channel pointers already point to the start of the first element, the same place
        // that Update reaches through z.
        slParticleModuleRotationRate3D::UpdateRange(reinterpret_cast<float*>(half.channels[0]),
                                                    reinterpret_cast<const float*>(half.channels[1]), half.count,
                                                    static_cast<const slEffectComponentJobView*>(half.emitter)->lastTimeStep);
    });
}
