// Projection descriptions and matrices (view-space +Z forward, depth 0 at near and 1 at far,
// clip w = z), and the six planes of a view frustum with sphere, box and rectangle tests.
#pragma once

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

#include <cstdint>

inline constexpr int32_t maProjectionKind_Perspective = 0;
inline constexpr int32_t maProjectionKind_Orthographic = 1;

// A default projection is a perspective one with empty bounds: code that fills only the bounds
// (maProjection_FromFieldOfView) never reads an unset kind.
struct maProjection
{
    int32_t kind = maProjectionKind_Perspective; // 1 orthographic; any other value perspective
    float left = 0.0f, right = 0.0f;
    float bottom = 0.0f, top = 0.0f;
    float near = 0.0f, far = 0.0f;
};
static_assert(sizeof(maProjection) == 28);

struct maFieldOfView
{
    float verticalFov; // radians
    float aspect;      // width / height
    float near, far;
};

// Planes in this order, normals pointing inwards: a point is inside when every signed distance >= 0.
enum maFrustumPlane
{
    maFrustumPlane_Left = 0,
    maFrustumPlane_Right,
    maFrustumPlane_Bottom,
    maFrustumPlane_Top,
    maFrustumPlane_Near,
    maFrustumPlane_Far,
    maFrustumPlane_Count
};

struct maFrustum
{
    maPlane planes[maFrustumPlane_Count];
};
static_assert(sizeof(maFrustum) == 96);

// Fills the bounds, near and far from a field of view; the kind is not touched.
maProjection* maProjection_FromFieldOfView(maProjection* bounds, const maFieldOfView& fov);
// Orthographic: [left, right] x [bottom, top] x [near, far] to [-1, 1]^2 x [0, 1].
// Perspective: m20 = (right + left)/(right - left) and m21 = (top + bottom)/(top - bottom), so an
// off-centre projection takes view x in [-right, -left] (y in [-top, -bottom]) at the near plane to
// [-1, 1]; the renderer mirrors view x before it. Symmetric bounds are unaffected.
maMatrix4x4* maProjection_ToMatrix(maMatrix4x4* r, const maProjection& projection);
// Square (aspect 1) perspective matrix.
maMatrix4x4* maMatrix4x4_MakePerspectiveFov(maMatrix4x4* r, float fov, float near, float far);
// x and y scaled by -2/width, every point put at depth 1.
maMatrix4x4* maMatrix4x4_MakeFlatOrthographic(maMatrix4x4* r, float width);

// The normalised planes of the frustum of m (world-space planes for a view-projection matrix).
maFrustum* maFrustum_FromMatrix(maFrustum* frustum, const maMatrix4x4& m);

// False when the sphere lies wholly behind some plane (touching from outside intersects).
inline bool maFrustum_IntersectsSphere(const maFrustum& frustum, const maBoundingSphere& sphere)
{
    for (const maPlane& plane : frustum.planes)
    {
        const float s = maPlane_DistanceToPoint(sphere.centre, plane);
        if (sphere.radius + s < 0.0f)
            return false;
    }
    return true;
}

// 0 outside, 1 intersecting, 2 wholly inside.
int maFrustum_ClassifySphere(const maFrustum& frustum, const maBoundingSphere& sphere);
bool maFrustum_IntersectsBox(const maFrustum& frustum, const maAlignedBox& box);
int maFrustum_ClassifyBox(const maFrustum& frustum, const maAlignedBox& box);
// The rectangle with corners centre +- halfA +- halfB.
bool maFrustum_IntersectsRectangle(const maFrustum& frustum, const maVector3D& centre, const maVector3D& halfA,
                                   const maVector3D& halfB);
maAlignedBox* maFrustum_GetBoundingBox(const maFrustum& frustum, maAlignedBox* box);
