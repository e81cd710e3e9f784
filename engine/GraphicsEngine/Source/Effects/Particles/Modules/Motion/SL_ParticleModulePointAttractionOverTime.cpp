/*
 * Pulls particles towards a point, with both the point and the strength read from curves at each
 * particle's age. Update takes its arrays from a particle group and the job kernel takes them from
 * each job half; both end in UpdateRange. That works through the particles in blocks: evaluate the
 * curves into stack arrays, bring the points into world space, scale the strengths, then pass the
 * block to the batch routine. Only velocities are changed.
 */
#include "Particles/Modules/Motion/SL_ParticleModulePointAttractionOverTime.h"

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModulePointAttractionOverTime::UpdateRange(const slParticleModulePointAttractionOverTimeProperties& props,
                                                          const maMatrix4x4& world, const float* positions,
                                                          float* velocities, const float* ages, uint32_t count,
                                                          float dt, bool otherSpacesAreWorld)
{
    const uint32_t space = props.CoordinateSpace;
    const bool local = space == 0;
    // Space 0 is unscaled and space 1 scaled for both callers. For another value, such as 2, the
    // flag decides: Update passes true and gets scaling by dt, the job passes false and gets none.
    const bool scaled = space == 1 || (space != 0 && otherSpacesAreWorld);
    // The curves over a block of 64 ages at a time; a curve without points gives 0.
    float strength[64], px[64], py[64], pz[64];
    for (uint32_t base = 0; base < count; base += 64)
    {
        // The last block may be short: 130 particles run as 64, 64 and 2.
        const uint32_t n = count - base < 64 ? count - base : 64;
        // Clear the arrays for every block, since a curve that writes nothing would otherwise
        // leave values from the block before, or indeterminate ones in the first.
        for (uint32_t j = 0; j < n; ++j)
            strength[j] = px[j] = py[j] = pz[j] = 0.0f;
        props.StrengthOverTime.EvaluateArray(ages + base, strength, n, 1);
        props.PointOverTime.x.EvaluateArray(ages + base, px, n, 1);
        props.PointOverTime.y.EvaluateArray(ages + base, py, n, 1);
        props.PointOverTime.z.EvaluateArray(ages + base, pz, n, 1);
        for (uint32_t j = 0; j < n; ++j)
        {
            if (local)
            {
                // Each particle has its own point, so the transform is done per particle and not
                // once for the range.
                maVector3D point(px[j], py[j], pz[j]);
                maMatrix4x4_TransformPoint(&point, world, point);
                px[j] = point.x;
                py[j] = point.y;
                pz[j] = point.z;
            }
            if (scaled)
                strength[j] = strength[j] * dt;
        }
        // A particle at its point is left alone.
        slParticleBatch_PullTowardsEach(velocities + 3 * size_t(base), positions + 3 * size_t(base), px, py, pz,
                                        strength, n);
    }
}

void slParticleModulePointAttractionOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt,
                                                     int32_t first, uint32_t count, const float*,
                                                     const maMatrix4x4& world)
{
    // Elements 0, 1 and 6 are read as positions, velocities and ages. If one of them is null the
    // whole update is skipped.
    const auto* positions = static_cast<const float*>(group->GetElement(0, uint32_t(first)));
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    const auto* ages = static_cast<const float*>(group->GetElement(6, uint32_t(first)));
    if (count > 0 && positions != nullptr && velocities != nullptr && ages != nullptr)
        UpdateRange(m_properties, world, positions, velocities, ages, count, dt, true);
}

void ParticlePointAttractionOverTimeUpdate(const JobKernelArgs* args)
{
    // The job's channels are numbered by slot, not by group element: the ages are slot 2 here but
    // element 6 in Update.
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        slParticleModulePointAttractionOverTime::UpdateRange(
            *static_cast<const slParticleModulePointAttractionOverTimeProperties*>(half.properties),
            view->worldTransform, reinterpret_cast<const float*>(half.channels[0]),
            reinterpret_cast<float*>(half.channels[1]), reinterpret_cast<const float*>(half.channels[2]), half.count,
            view->lastTimeStep, false);
    });
}
