/*
 * Pulls particles towards a point by changing their velocities; positions are only read. Update
 * and the job entry both go through shared field helpers, which are handed this class and its
 * properties.
 */
#include "Particles/Modules/SL_ParticleModulePointAttraction.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Modules/SL_ParticleFieldUpdate.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"

void slParticleModulePointAttraction::UpdateRange(const slParticleModulePointAttractionProperties& props,
                                                  const maMatrix4x4& world, const float* positions, float* velocities,
                                                  uint32_t count, float dt)
{
    maVector3D point = props.Point;
    // Any other CoordinateSpace uses Point as it stands, so it must already be in the space of the
    // positions.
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
        // Dividing by the squared distance makes the gain in speed l divided by the distance. With
        // l = 2 and a distance of 4, k is 0.125 and the particle gains 0.5. A negative Strength
        // pushes away instead.
        const float k = l / s;
        v[0] = v[0] + dx * k;
        v[1] = v[1] + dy * k;
        v[2] = v[2] + dz * k;
    };
    slParticleBatch_WalkEach(count, one);
}

void slParticleModulePointAttraction::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                             uint32_t count, const float*, const maMatrix4x4& world)
{
    slParticleField_Update<slParticleModulePointAttraction>(m_properties, group, dt, first, count, world);
}

void ParticlePointAttractionUpdate(const JobKernelArgs* args)
{
    slParticleField_Job<slParticleModulePointAttraction, slParticleModulePointAttractionProperties>(args);
}
