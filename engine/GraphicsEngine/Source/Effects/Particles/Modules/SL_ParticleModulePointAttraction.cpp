#include "Particles/Modules/SL_ParticleModulePointAttraction.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModulePointAttraction::UpdateRange(const slParticleModulePointAttractionProperties& props,
                                                  const maMatrix4x4& world, const float* positions, float* velocities,
                                                  uint32_t count, float dt)
{
    maVector3D point = props.Point;
    if (props.CoordinateSpace == 0)
        maMatrix4x4_TransformPoint(&point, world, point);
    const float l = props.Strength * dt;
    const auto one = [&](uint32_t i) {
        const float* p = positions + 3 * i;
        float* v = velocities + 3 * i;
        const float dx = point.x - p[0], dy = point.y - p[1], dz = point.z - p[2];
        const float s = dx * dx + dy * dy + dz * dz;
        // Within sqrt(l) nothing changes; a particle exactly at the point has no direction to
        // be pushed in, whatever the strength.
        if (!(s > l) || s == 0.0f)
            return;
        const float k = l / s;
        v[0] = v[0] + dx * k;
        v[1] = v[1] + dy * k;
        v[2] = v[2] + dz * k;
    };
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            for (uint32_t j = i; j < i + 4; ++j)
                one(j);
        },
        one);
}

void slParticleModulePointAttraction::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                             uint32_t count, const float*, const maMatrix4x4& world)
{
    const auto* positions = static_cast<const float*>(group->GetElement(0, uint32_t(first)));
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && positions != nullptr && velocities != nullptr)
        UpdateRange(m_properties, world, positions, velocities, count, dt);
}

void ParticlePointAttractionUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        slParticleModulePointAttraction::UpdateRange(
            *static_cast<const slParticleModulePointAttractionProperties*>(half.properties), view->worldTransform,
            reinterpret_cast<const float*>(half.channels[0]), reinterpret_cast<float*>(half.channels[1]), half.count,
            view->lastTimeStep);
    });
}
