/*
 * Lowers the y component of each velocity in a range by Gravity times the time step. The group
 * route and the job route meet in UpdateRange, which handles four particles at a time and finishes
 * the remainder singly. No world matrix is involved, so the pull follows the velocities' own y
 * axis however the emitter is turned.
 */
#include "Particles/Modules/SL_ParticleModuleGravity.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleGravity::UpdateRange(const slParticleModuleGravityProperties& props, float* velocities,
                                          uint32_t count, float dt)
{
    // Positive gravity pulls towards negative y: 10 with a step of 0.02 takes 0.2 off each y
    // velocity.
    const float g = props.Gravity * dt;
    // Only the y lanes of x y z x | y z x y | z x y z change; x and z keep their bits.
    const slParticleBatch_Xyz4 isY = {_mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)),
                                      _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, -1)),
                                      _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0))};
    // Four packed velocities hold y at floats 1, 4, 7 and 10, which are lane 1 of the first
    // register, lanes 0 and 3 of the second and lane 2 of the third. The masks must follow that
    // layout, or x and z would be pulled too.
    const __m128 step = _mm_set1_ps(g);
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            slParticleBatch_Xyz4 v = slParticleBatch_Load(velocities + 3 * i);
            // The subtraction runs on all four lanes; the select then keeps its result in the y
            // lanes and the old value elsewhere.
            v.a = slParticleBatch_Select(isY.a, _mm_sub_ps(v.a, step), v.a);
            v.b = slParticleBatch_Select(isY.b, _mm_sub_ps(v.b, step), v.b);
            v.c = slParticleBatch_Select(isY.c, _mm_sub_ps(v.c, step), v.c);
            slParticleBatch_Store(velocities + 3 * i, v);
        },
        [&](uint32_t i) { velocities[3 * i + 1] = velocities[3 * i + 1] - g; });
}

void slParticleModuleGravity::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                     uint32_t count, const float*, const maMatrix4x4&)
{
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && velocities != nullptr)
        UpdateRange(m_properties, velocities, count, dt);
}

void ParticleGravityUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        slParticleModuleGravity::UpdateRange(*static_cast<const slParticleModuleGravityProperties*>(half.properties),
                                             reinterpret_cast<float*>(half.channels[0]), half.count,
                                             static_cast<const slEffectComponentJobView*>(half.emitter)->lastTimeStep);
    });
}
