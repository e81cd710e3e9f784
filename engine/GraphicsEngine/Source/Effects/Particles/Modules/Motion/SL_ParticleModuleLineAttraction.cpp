/*
 * Finds each particle's nearest point on a segment and adds a velocity step of nearly constant
 * size towards it. The segment is prepared once per run as a start, a unit direction and a length,
 * and the per-particle step reads only those. The module's update and the job both hand over to
 * the shared field templates, which take this class as a parameter.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"

#include <cmath>

#include "Maths/MA_Geometry.h"
#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Modules/SL_ParticleFieldUpdate.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"

void slParticleModuleLineAttraction::UpdateRange(const slParticleModuleLineAttractionProperties& props,
                                                 const maMatrix4x4& world, const float* positions, float* velocities,
                                                 uint32_t count, float dt)
{
    maVector3D start = props.LineStart, end = props.LineEnd;
    // Both ends are transformed as points, so the segment moves as well as turns with the emitter,
    // and its length is measured afterwards in world space.
    if (props.CoordinateSpace == 0)
    {
        maMatrix4x4_TransformPoint(&start, world, start);
        maMatrix4x4_TransformPoint(&end, world, end);
    }
    const float s = props.Strength * dt;
    const maVector3D d(end.x - start.x, end.y - start.y, end.z - start.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    maVector3D u(0.0f, 1.0f, 0.0f);  // any direction: a zero length keeps every nearest point at the start
    // The test keeps the division away from zero when both ends coincide; the segment then acts as
    // a single point.
    if (length != 0.0f)
    {
        const float r = 1.0f / length;
        u = maVector3D(d.x * r, d.y * r, d.z * r);
    }
    const auto one = [&](uint32_t i) {
        const maVector3D p(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        maVector3D q;
        maRay_ClosestPoint(&q, start, u, length, p);
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The small term keeps the division finite for a particle exactly on the segment, where
        // the offset is zero and nothing is added.
        const float e = n + 1.1920929e-7f;
        // Dividing by the distance cancels the offset's length. For an offset of (0, 3, 4) and s =
        // 0.5, n is 5 and k about 0.1, so (0, 0.3, 0.4) is added, of length 0.5. A negative
        // Strength makes k negative and pushes particles away.
        const float k = s / e;
        float* v = velocities + 3 * i;
        v[0] = v[0] + dx * k;
        v[1] = v[1] + dy * k;
        v[2] = v[2] + dz * k;
    };
    slParticleBatch_WalkEach(count, one);
}

void slParticleModuleLineAttraction::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                            uint32_t count, const float*, const maMatrix4x4& world)
{
    slParticleField_Update<slParticleModuleLineAttraction>(m_properties, group, dt, first, count, world);
}

void ParticleLineAttractionUpdate(const JobKernelArgs* args)
{
    slParticleField_Job<slParticleModuleLineAttraction, slParticleModuleLineAttractionProperties>(args);
}
