#pragma once
// The distance test of effect culling: how far an effect of a given bounding-sphere radius is
// drawn (cull distance) and where it starts to fade out (fade distance), from the camera's
// vertical field of view and the two pixel-coverage fractions, and its fade at a depth.

#include <cstdint>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

struct slEffectCullDistances
{
    float cull;
    float fade;
};

// r / tan(fov x fraction x 0.5) for the cull and the fade fraction.
slEffectCullDistances slEffectCull_Distances(float radius, float fieldOfView, float cullFraction, float fadeFraction);
// An effect reference's cull distance: r / tan(fov x 0.01), whatever the fractions.
float slEffectCull_ReferenceDistance(float radius, float fieldOfView);
// Not drawn at or beyond the cull distance (nor where depth or distance is not a number).
bool slEffectCull_IsCulled(float depth, const slEffectCullDistances& distances);
// 1 - (depth - fade) / (cull - fade), at most 1 and not limited below; 1 when the fade distance is
// not below the cull distance (fractions from data need not be ordered).
float slEffectCull_Fade(float depth, const slEffectCullDistances& distances);

// The sphere of a box (minimum x, y, z, maximum x, y, z): centre at the midpoint of its corners,
// radius half the distance between them.
maBoundingSphere slEffectCull_BoxSphere(const float* box);
// The same with the centre carried by the matrix.
maBoundingSphere slEffectCull_TransformedBoxSphere(const float* box, const maMatrix4x4& matrix);
// The sphere of both corners of the box carried by the matrix.
maBoundingSphere slEffectCull_TransformedCornersSphere(const float* box, const maMatrix4x4& matrix);

enum slEffectCullClass : int32_t
{
    slEffectCullClass_Outside = 0,  // the centre lies further than the radius behind one plane
    slEffectCullClass_Straddles = 1,
    slEffectCullClass_Inside = 2,   // at least the radius in front of all six planes
};
int32_t slEffectCull_FrustumClass(const maPlane planes[6], const maBoundingSphere& sphere);
