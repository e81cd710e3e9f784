/*
 * Writes unit normals into a particle group, at birth through SpawnParticles and later through
 * either Update or the job kernel ParticleNormalsGenUpdate. The velocity method runs through
 * UpdateRange on all three paths, so they share one rule for when normals are written. The emitter
 * method is worked out in SpawnParticles alone, and its result then stays in the channel. A group
 * without the normal channel is left untouched.
 */
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"

namespace
{
constexpr int32_t kslNormals_PositionChannel = 0;  // 0x1
constexpr int32_t kslNormals_VelocityChannel = 1;  // 0x2
constexpr int32_t kslNormals_NormalChannel = 11;   // 0x800

maVector3D slNormals_Unit(const maVector3D& a)
{
    // The scale is worked out once and applied to each component; a zero result from InverseLength
    // gives a zero normal instead of a division by zero.
    const float h = maVector3D::InverseLength(a);
    return maVector3D(a.x * h, a.y * h, a.z * h);
}

const maVector3D* slNormals_Velocities(slParticleGroup* group, uint32_t first)
{
    // A negative offset marks a channel the group does not have. The null returned then tells
    // UpdateRange to leave the normals as they are.
    return group->GetOffset(kslNormals_VelocityChannel) < 0
               ? nullptr
               : static_cast<const maVector3D*>(group->GetElement(kslNormals_VelocityChannel, first));
}
}  // namespace

maVector3D* slParticleModuleNormalsGen::GetSpawnChannel(slParticleGroup* group, uint32_t first)
{
    return static_cast<maVector3D*>(group->GetElement(kslNormals_NormalChannel, first));
}

void slParticleModuleNormalsGen::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                slParticleGroup* group, float, uint32_t first, uint32_t count,
                                                const maMatrix4x4& world, const float*)
{
    maVector3D* normals = GetSpawnChannel(group, first);
    if (count == 0 || normals == nullptr)
        return;
    const auto& props = static_cast<const slParticleModuleNormalsGen*>(base)->m_properties;
    if (props.Method == slParticleNormalsMethod_FromEmitter)
    {
        const auto* positions = static_cast<const maVector3D*>(group->GetElement(kslNormals_PositionChannel, first));
        if (positions == nullptr)
            return;
        // The translation is in the fourth row of the matrix. With the origin at (1, 0, 0) and a
        // particle at (4, 4, 0), the difference is (3, 4, 0), its length 5 and the normal (0.6,
        // 0.8, 0).
        const maVector3D origin(world.m[3][0], world.m[3][1], world.m[3][2]);
        for (uint32_t i = 0; i < count; ++i)
            normals[i] = slNormals_Unit(maVector3D(positions[i].x - origin.x, positions[i].y - origin.y,
                                                   positions[i].z - origin.z));
        return;
    }
    UpdateRange(props, normals, slNormals_Velocities(group, first), count);
}

void slParticleModuleNormalsGen::UpdateRange(const slParticleModuleNormalsGenProperties& props, maVector3D* normals,
                                             const maVector3D* velocities, uint32_t count)
{
    // This return keeps the normals made at birth by the emitter method: updates come through here
    // too and must not overwrite them.
    if (props.Method != slParticleNormalsMethod_Velocity || velocities == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        normals[i] = slNormals_Unit(velocities[i]);
}

void slParticleModuleNormalsGen::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                        uint32_t count, const float*, const maMatrix4x4&)
{
    maVector3D* normals = GetSpawnChannel(group, uint32_t(first));
    if (count > 0 && normals != nullptr)
        UpdateRange(m_properties, normals, slNormals_Velocities(group, uint32_t(first)), count);
}

// The velocity channel is bound where the group has it (the job's mask adds it to the class's).
void ParticleNormalsGenUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // Channels are fetched by number here, so a missing velocity channel arrives as null and
        // is handled in UpdateRange.
        auto* normals = static_cast<maVector3D*>(half.table.Get(kslNormals_NormalChannel));
        if (normals != nullptr)
            slParticleModuleNormalsGen::UpdateRange(
                *static_cast<const slParticleModuleNormalsGenProperties*>(half.properties), normals,
                static_cast<const maVector3D*>(half.table.Get(kslNormals_VelocityChannel)), half.count);
    });
}
