/*
 * Turns bounding-sphere sizes into cull and fade distances, and boxes into spheres that are tested
 * against the six frustum planes. The functions keep no state: a caller makes the sphere,
 * classifies it, derives the distances from its radius and passes them on to the cull and fade
 * tests.
 */
#include "SL_EffectCulling.h"

#include <cmath>

slEffectCullDistances slEffectCull_Distances(float radius, float fieldOfView, float cullFraction, float fadeFraction)
{
    // A smaller fraction reaches farther: radius 1 and a field of view of 1 radian give about 100
    // for fraction 0.02 and about 50 for 0.04.
    return {radius / std::tan(fieldOfView * cullFraction * 0.5f), radius / std::tan(fieldOfView * fadeFraction * 0.5f)};
}

float slEffectCull_ReferenceDistance(float radius, float fieldOfView)
{
    // Equals the cull distance for a fraction of 0.02.
    return radius / std::tan(fieldOfView * 0.01f);
}

bool slEffectCull_IsCulled(float depth, const slEffectCullDistances& distances)
{
    return !(depth < distances.cull);
}

float slEffectCull_Fade(float depth, const slEffectCullDistances& distances)
{
    if (!(distances.fade < distances.cull))
        return 1.0f;
    // With fade 50 and cull 100, depth 75 gives 0.5, and depth 25 gives 1.5, cut to 1.
    const float fade = 1.0f - (depth - distances.fade) / (distances.cull - distances.fade);
    return fade < 1.0f ? fade : 1.0f;
}

namespace
{
maBoundingSphere slEffectCull_Sphere(const maVector3D& a, const maVector3D& b)
{
    const maVector3D centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return {centre, 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz)};
}
}  // namespace

maBoundingSphere slEffectCull_BoxSphere(const float* box)
{
    return slEffectCull_Sphere(maVector3D(box[0], box[1], box[2]), maVector3D(box[3], box[4], box[5]));
}

maBoundingSphere slEffectCull_TransformedBoxSphere(const float* box, const maMatrix4x4& matrix)
{
    maBoundingSphere sphere = slEffectCull_BoxSphere(box);
    const maVector3D centre = sphere.centre;
    // The radius stays as the box gave it; a scale in the matrix does not reach it.
    maMatrix4x4_TransformPoint(&sphere.centre, matrix, centre);
    return sphere;
}

maBoundingSphere slEffectCull_TransformedCornersSphere(const float* box, const maMatrix4x4& matrix)
{
    maVector3D a, b;
    maMatrix4x4_TransformPoint(&a, matrix, maVector3D(box[0], box[1], box[2]));
    maMatrix4x4_TransformPoint(&b, matrix, maVector3D(box[3], box[4], box[5]));
    return slEffectCull_Sphere(a, b);
}

int32_t slEffectCull_FrustumClass(const maPlane planes[6], const maBoundingSphere& sphere)
{
    int32_t result = slEffectCullClass_Inside;
    for (int32_t i = 0; i < 6; ++i)
    {
        const float s = maPlane_DistanceToPoint(sphere.centre, planes[i]);
        if (s < -sphere.radius)
            return slEffectCullClass_Outside;
        // The loop goes on after a straddled plane, because a later plane may still put the sphere
        // outside. For radius 2, a distance of 1 straddles, 2 is inside and -3 is outside.
        if (s < sphere.radius)
            result = slEffectCullClass_Straddles;
    }
    return result;
}
