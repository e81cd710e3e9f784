#pragma once
// Modules that push velocities (channel 1) from positions (channel 0) in world space: the update
// from an emitter and the job kernel differ only in the module and its properties.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

template <class Module, class Properties>
inline void slParticleField_Update(const Properties& properties, slParticleGroup* group, float dt, int32_t first,
                                   uint32_t count, const maMatrix4x4& world)
{
    const auto* positions = static_cast<const float*>(group->GetElement(0, uint32_t(first)));
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && positions != nullptr && velocities != nullptr)
        Module::UpdateRange(properties, world, positions, velocities, count, dt);
}

template <class Module, class Properties>
inline void slParticleField_Job(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        Module::UpdateRange(*static_cast<const Properties*>(half.properties), view->worldTransform,
                            reinterpret_cast<const float*>(half.channels[0]), reinterpret_cast<float*>(half.channels[1]),
                            half.count, view->lastTimeStep);
    });
}
