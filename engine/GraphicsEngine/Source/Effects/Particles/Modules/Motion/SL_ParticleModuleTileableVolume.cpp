/*
 * Wraps particle positions into a box placed at the emitter. Update and the job kernel both call
 * UpdateRange, which works out the box corner and the axes that can be wrapped, then leaves the
 * wrapping to the batch routine. No time step is involved and velocities are not touched.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"

#include <cmath>

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

void slParticleModuleTileableVolume::UpdateRange(const slParticleModuleTileableVolumeProperties& props,
                                                 const maMatrix4x4& world, float* positions, uint32_t count)
{
    // Only the translation row of the matrix is read, so turning or scaling the emitter does not
    // turn or resize the box.
    const float e[3] = {world.m[3][0], world.m[3][1], world.m[3][2]};
    const float dim[3] = {props.VolumeDimensions.x, props.VolumeDimensions.y, props.VolumeDimensions.z};
    // A dimension of 0 or not finite would make the coordinate a non-number: that axis stays.
    uint32_t axes = 0;
    // Bit a stands for axis a: dimensions (100, 0, 50) give 1 | 4 = 5, so x and z are wrapped and
    // y is not. A NaN passes the test against 0, which is why isfinite is needed too.
    for (uint32_t a = 0; a < 3; ++a)
        axes |= dim[a] != 0.0f && std::isfinite(dim[a]) ? 1u << a : 0u;
    slParticleBatch_Wrap3(positions, e, dim, axes, count);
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
        slParticleModuleTileableVolume::UpdateRange(
            *static_cast<const slParticleModuleTileableVolumeProperties*>(half.properties),
            static_cast<const slEffectComponentJobView*>(half.emitter)->worldTransform,
            reinterpret_cast<float*>(half.channels[0]), half.count);
    });
}
