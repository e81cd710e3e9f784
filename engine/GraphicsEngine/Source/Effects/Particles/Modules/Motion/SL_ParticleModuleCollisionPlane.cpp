/*
 * Builds a world-space plane from the properties, then pushes particles that are on or behind it
 * back to its surface and reflects their velocities. The module's update first tries to drop the
 * whole run by testing the emitter's box, and only then calls UpdateRange; the job goes straight
 * there. UpdateRange scans four particles at a time and falls back to a scalar step for blocks
 * that have a hit.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "System/SL_EffectComponentInstance.h"

maPlane slParticleModuleCollisionPlane::MakePlane(const slParticleModuleCollisionPlaneProperties& props,
                                                  const maMatrix4x4& world, OtherSpaces others)
{
    const maVector3D& n = props.PlaneNormal;
    const float w = props.PlaneDistance;
    maPlane plane = {n, w};
    // As given, the plane is n.x + w = 0, whereas the form below passes through n w. With normal
    // (0, 1, 0) and distance 2 the first lies at y = -2 and the second at y = 2, so the two are
    // not interchangeable.
    if (props.CoordinateSpace == 1 || (props.CoordinateSpace != 0 && others == OtherSpacesAsGiven))
        return plane;
    // Through the point n w with normal n, carried by the emitter's transform in local space.
    maVector3D point(n.x * w, n.y * w, n.z * w), normal = n;
    if (props.CoordinateSpace == 0)
    {
        // The point takes the emitter's translation, the normal must not: it is a direction and is
        // transformed as a vector.
        maMatrix4x4_TransformPoint(&point, world, point);
        maMatrix4x4_TransformVector(&normal, world, normal);
    }
    maPlane_FromNormalAndPoint(&plane, normal, point);
    return plane;
}

bool slParticleModuleCollisionPlane::TouchesAlignedBox(const float* box, const maPlane& plane)
{
    bool front = false, notFront = false;
    // Bits 0, 1 and 2 of the corner number choose maximum over minimum for x, y and z: corner 5 is
    // (max x, min y, max z).
    for (uint32_t corner = 0; corner < 8; ++corner)
    {
        const maVector3D x((corner & 1) != 0 ? box[3] : box[0], (corner & 2) != 0 ? box[4] : box[1],
                           (corner & 4) != 0 ? box[5] : box[2]);
        const float v = maPlane_DistanceToPoint(x, plane);
        if (v == 0.0f)
            return true;
        (v > 0.0f ? front : notFront) = true;
        // Corners on both sides mean that the plane cuts the box, so the remaining ones need no
        // test. A box with all its corners behind the plane gives false, just like one wholly in
        // front.
        if (front && notFront)
            return true;
    }
    return false;
}

void slParticleModuleCollisionPlane::UpdateRange(const maPlane& plane, float b, float* positions, float* velocities,
                                                 float* rates3D, uint32_t count)
{
    const maVector3D& n = plane.normal;
    // The scalar step for one particle. It makes its own plane test, so it can be called for
    // particles in front as well.
    const auto one = [&](uint32_t i) {
        float* p = positions + 3 * i;
        const float v = maPlane_DistanceToPoint(maVector3D(p[0], p[1], p[2]), plane);
        if (!(v <= 0.0f))
            return;  // in front, or not a number
        // v is zero or negative here, so subtracting v n moves the particle forward along the
        // normal. With the plane y = 0 and a particle at y = -0.25, v is -0.25 and y becomes 0.
        // This lands on the plane only for a normal of unit length.
        p[0] = p[0] - v * n.x;
        p[1] = p[1] - v * n.y;
        p[2] = p[2] - v * n.z;
        float* u = velocities + 3 * i;
        const float d = n.x * u[0] + n.y * u[1] + n.z * u[2];
        // Reflection is u - 2 (n.u) n, then the scale. With n = (0, 1, 0), u = (3, -4, 0) and b =
        // 0.5, d is -4 and t is -8, giving (1.5, 2, 0). The scale acts on the motion along the
        // plane too, not just on the rebound.
        const float t = d + d;
        u[0] = (u[0] - t * n.x) * b;
        u[1] = (u[1] - t * n.y) * b;
        u[2] = (u[2] - t * n.z) * b;
        if (rates3D != nullptr)
            for (uint32_t k = 3 * i; k < 3 * i + 3; ++k)
                rates3D[k] = rates3D[k] * b;
    };
    // Four plane values at a time, summed in the scalar order; only a block with a particle on or
    // behind the plane goes through the particles one by one.
    const __m128 nx = _mm_set1_ps(n.x), ny = _mm_set1_ps(n.y), nz = _mm_set1_ps(n.z), w = _mm_set1_ps(plane.d);
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            // Twelve floats, four packed xyz triples, are rearranged into one register per axis.
            const slParticleBatch_Xyz4 p = slParticleBatch_Transpose(slParticleBatch_Load(positions + 3 * i));
            const __m128 v = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, p.a), _mm_mul_ps(ny, p.b)), _mm_mul_ps(nz, p.c)), w);
            // A lane that is not a number compares false, in agreement with the scalar test, so
            // both paths pick the same particles.
            if (_mm_movemask_ps(_mm_cmple_ps(v, _mm_setzero_ps())) == 0)
                return;
            for (uint32_t j = i; j < i + 4; ++j)
                one(j);
        },
        one);
}

void slParticleModuleCollisionPlane::Update(slParticleEmitterInstance*, slParticleGroup* group, float, int32_t first,
                                            uint32_t count, const float* bounds, const maMatrix4x4& world)
{
    auto* positions = static_cast<float*>(group->GetElement(0, uint32_t(first)));
    auto* velocities = static_cast<float*>(group->GetElement(1, uint32_t(first)));
    if (count == 0 || positions == nullptr || velocities == nullptr)
        return;
    const maPlane plane = MakePlane(m_properties, world, OtherSpacesAsGiven);
    // Without a box (no emitter) every particle is tested.
    if (bounds != nullptr && !TouchesAlignedBox(bounds, plane))
        return;
    // Element 10 may be null, in which case the rotation rates are skipped.
    UpdateRange(plane, m_properties.Bounciness, positions, velocities,
                static_cast<float*>(group->GetElement(10, uint32_t(first))), count);
}

void ParticleCollisionPlaneUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        const auto& props = *static_cast<const slParticleModuleCollisionPlaneProperties*>(half.properties);
        const auto* view = static_cast<const slEffectComponentJobView*>(half.emitter);
        // The job tests every particle and binds no three-axis rate.
        slParticleModuleCollisionPlane::UpdateRange(
            slParticleModuleCollisionPlane::MakePlane(props, view->worldTransform,
                                                      slParticleModuleCollisionPlane::OtherSpacesAsPoint),
            props.Bounciness, reinterpret_cast<float*>(half.channels[0]), reinterpret_cast<float*>(half.channels[1]),
            nullptr, half.count);
    });
}
