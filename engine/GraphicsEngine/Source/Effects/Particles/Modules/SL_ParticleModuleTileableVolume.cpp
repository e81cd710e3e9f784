/*
 * Keeps particles inside a box that moves with the emitter by wrapping each coordinate that leaves
 * it round to the opposite side. Update and the job entry both end in UpdateRange, which handles
 * particles in SIMD groups and the remainder one at a time.
 */
#include "Particles/Modules/SL_ParticleModuleTileableVolume.h"

#include <cmath>

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleTileableVolume::UpdateRange(const slParticleModuleTileableVolumeProperties& props,
                                                 const maMatrix4x4& world, float* positions, uint32_t count)
{
    // Only the translation of the world matrix is used, so the box stays aligned to the axes
    // however the emitter turns or scales.
    const float e[3] = {world.m[3][0], world.m[3][1], world.m[3][2]};
    const float dim[3] = {props.VolumeDimensions.x, props.VolumeDimensions.y, props.VolumeDimensions.z};
    // A dimension of 0 or not finite would make the coordinate a non-number: that axis stays.
    bool wraps[3];
    for (uint32_t a = 0; a < 3; ++a)
        wraps[a] = dim[a] != 0.0f && std::isfinite(dim[a]);
    const slParticleBatch_Xyz4 origin = slParticleBatch_Repeat(e[0], e[1], e[2]);
    const slParticleBatch_Xyz4 size = slParticleBatch_Repeat(dim[0], dim[1], dim[2]);
    // The flag becomes a float so that it can be repeated across a register and compared with zero
    // in wrap4.
    const auto mask = [](bool w) { return w ? -1.0f : 0.0f; };
    const slParticleBatch_Xyz4 wrapped = slParticleBatch_Repeat(mask(wraps[0]), mask(wraps[1]), mask(wraps[2]));
    const auto wrap4 = [](__m128 p, __m128 o, __m128 s, __m128 w) {
        const __m128 d = _mm_sub_ps(p, o);
        // The floor counts whole box lengths from the origin and also works below it. With origin
        // 10 and size 4, position 17 gives d = 7, m = 4 and a result of 13; position 9 gives d =
        // -1, m = -4 and again 13.
        const __m128 m = _mm_mul_ps(slParticleBatch_Floor(_mm_div_ps(d, s)), s);
        // The division above also runs for axes that do not wrap, where it can yield infinity or
        // NaN; the select discards that and keeps p.
        return slParticleBatch_Select(_mm_cmpneq_ps(w, _mm_setzero_ps()), _mm_add_ps(o, _mm_sub_ps(d, m)), p);
    };
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            slParticleBatch_Xyz4 p = slParticleBatch_Load(positions + 3 * i);
            p.a = wrap4(p.a, origin.a, size.a, wrapped.a);
            p.b = wrap4(p.b, origin.b, size.b, wrapped.b);
            p.c = wrap4(p.c, origin.c, size.c, wrapped.c);
            slParticleBatch_Store(positions + 3 * i, p);
        },
        [&](uint32_t i) {
            // The same arithmetic for a single particle. It has to match wrap4, or a particle's
            // result would depend on its place in the batch.
            for (uint32_t a = 0; a < 3; ++a)
            {
                if (!wraps[a])
                    continue;
                float& p = positions[3 * i + a];
                const float d = p - e[a];
                const float m = std::floor(d / dim[a]) * dim[a];
                p = e[a] + (d - m);
            }
        });
}

void slParticleModuleTileableVolume::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                            uint32_t count, const float*, const maMatrix4x4& world)
{
    auto* positions = static_cast<float*>(group->GetElement(0, uint32_t(first)));
    if (count > 0 && positions != nullptr)
        UpdateRange(m_properties, world, positions, count);
}

void ParticleTileableVolumeUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // The job takes the transform from the emitter's job view, where Update is handed it as an
        // argument.
        slParticleModuleTileableVolume::UpdateRange(
            *static_cast<const slParticleModuleTileableVolumeProperties*>(half.properties),
            static_cast<const slEffectComponentJobView*>(half.emitter)->worldTransform,
            reinterpret_cast<float*>(half.channels[0]), half.count);
    });
}
