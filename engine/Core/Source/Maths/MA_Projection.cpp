/*
 * Builds projection matrices from bounds or a field of view, recovers the six frustum planes from
 * a matrix, and tests spheres, boxes and rectangles against those planes. Matrices follow the
 * row-vector convention, so offsets sit in row 3 and each clip coordinate is the dot product of
 * the point with one column; plane extraction relies on this. The culling tests look at one plane
 * at a time and reject a shape only when it is wholly behind a single plane. They can therefore
 * keep a shape that lies just outside an edge or corner of the frustum.
 */
#include "Maths/MA_Projection.h"

maProjection* maProjection_FromFieldOfView(maProjection* bounds, const maFieldOfView& fov)
{
    // a is the cotangent of half the vertical angle, so near / a is the half-height at the near
    // plane. With a 90 degree angle, near 1 and aspect 2, a is 1, top is 1 and right is 2.
    const float a = static_cast<float>(1.0 / std::tan(static_cast<double>(fov.verticalFov * 0.5f)));
    bounds->top = fov.near / a;
    bounds->bottom = -bounds->top;
    bounds->right = fov.near / (a / fov.aspect);
    bounds->left = -bounds->right;
    bounds->near = fov.near;
    bounds->far = fov.far;
    return bounds;
}

maMatrix4x4* maProjection_ToMatrix(maMatrix4x4* r, const maProjection& p)
{
    // The bounds are copied to locals, and r is then reset so that only the entries that matter
    // need assigning below.
    const float l = p.left, rt = p.right, b = p.bottom, t = p.top, n = p.near, f = p.far;
    *r = maMatrix4x4{};
    if (p.kind == maProjectionKind_Orthographic)
    {
        r->m[0][0] = 2.0f / (rt - l);
        r->m[1][1] = 2.0f / (t - b);
        r->m[2][2] = 1.0f / (f - n);
        // This offset centres the range: x = right gives (2rt - rt - l) / (rt - l) = 1, and x =
        // left gives -1. The bounds must differ on every axis, as each difference is a divisor.
        r->m[3][0] = (rt + l) / (l - rt);
        r->m[3][1] = (t + b) / (b - t);
        r->m[3][2] = n / (n - f);
        r->m[3][3] = 1.0f;
    }
    else
    {
        r->m[0][0] = 2.0f * n / (rt - l);
        r->m[1][1] = 2.0f * n / (t - b);
        r->m[2][0] = (rt + l) / (rt - l);
        r->m[2][1] = (t + b) / (t - b);
        // With row 3 this gives depth (z * f - n * f) / (f - n), which the divide by w = z maps to
        // 0 at near and 1 at far. For n = 1 and f = 3 the terms are 1.5 and -1.5, so z = 3 gives 3
        // / 3 = 1.
        r->m[2][2] = f / (f - n);
        r->m[2][3] = 1.0f;
        r->m[3][2] = -n * f / (f - n);
        r->m[3][3] = 0.0f;
    }
    return r;
}

maMatrix4x4* maMatrix4x4_MakePerspectiveFov(maMatrix4x4* r, float fov, float near, float far)
{
    // The cotangent of half the angle, in radians, serves both axes, so fov is the full angle
    // horizontally as well as vertically. The depth terms match the perspective branch of
    // maProjection_ToMatrix.
    const float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
    *r = maMatrix4x4{};
    r->m[0][0] = c;
    r->m[1][1] = c;
    r->m[2][2] = far / (far - near);
    r->m[2][3] = 1.0f;
    r->m[3][2] = -near * far / (far - near);
    return r;
}

maMatrix4x4* maMatrix4x4_MakeFlatOrthographic(maMatrix4x4* r, float width)
{
    *r = maMatrix4x4{};
    // The negative scale turns the picture half a turn about the view axis: with width 4, x = 2
    // lands on -1 and x = -2 on 1.
    r->m[0][0] = -2.0f / width;
    r->m[1][1] = -2.0f / width;
    r->m[3][2] = 1.0f;
    r->m[3][3] = 1.0f;
    return r;
}

maFrustum* maFrustum_FromMatrix(maFrustum* frustum, const maMatrix4x4& m)
{
    // Column k holds the weights that produce clip component k from a row vector (x, y, z, 1).
    auto column = [&](int k) { return maVector4D(m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]); };
    const maVector4D c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    maVector4D raw[maFrustumPlane_Count];
    // Each plane is a clip inequality rewritten as "at least 0": -w <= x becomes c3 + c0, and x <=
    // w becomes c3 - c0. Near is c2 alone because depth starts at 0, not at -w.
    maVector4D::Add(&raw[maFrustumPlane_Left], c3, c0);
    maVector4D::Subtract(&raw[maFrustumPlane_Right], c3, c0);
    maVector4D::Add(&raw[maFrustumPlane_Bottom], c3, c1);
    maVector4D::Subtract(&raw[maFrustumPlane_Top], c3, c1);
    raw[maFrustumPlane_Near] = c2;
    maVector4D::Subtract(&raw[maFrustumPlane_Far], c3, c2);
    for (int i = 0; i < maFrustumPlane_Count; ++i)
    {
        const maVector4D& p = raw[i];
        // Only the xyz part sets the length, but w is divided by it too, so that plane distances
        // come out in real units. The sphere tests compare them with a radius and depend on that.
        // The xyz part must not be zero.
        const float s = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const float inverse = 1.0f / s;
        frustum->planes[i].normal = maVector3D(p.x * inverse, p.y * inverse, p.z * inverse);
        frustum->planes[i].d = p.w / s;
    }
    return frustum;
}

int maFrustum_ClassifySphere(const maFrustum& frustum, const maBoundingSphere& sphere)
{
    int result = 2;
    for (const maPlane& plane : frustum.planes)
    {
        const float s = maPlane_DistanceToPoint(sphere.centre, plane);
        // With radius 2 and s = -1 the sum is 1, so the sphere still reaches the front side; s -
        // radius = -3 then marks it as crossing.
        if (sphere.radius + s < 0.0f)
            return 0;
        // The loop goes on after a crossing is found, since a later plane may still put the sphere
        // wholly outside.
        if (s - sphere.radius < 0.0f)
            result = 1;
    }
    return result;
}

namespace
{
// The number of box corners strictly behind the plane.
int CornersBehind(const maPlane& plane, const maAlignedBox& box)
{
    int behind = 0;
    for (int i = 0; i < 8; ++i)
    {
        // The low three bits of i pick max or min for x, y and z: i = 5 (binary 101) is max.x,
        // min.y, max.z.
        const maVector3D corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                (i & 4) ? box.max.z : box.min.z);
        if (maPlane_DistanceToPoint(corner, plane) < 0.0f)
            ++behind;
    }
    return behind;
}
} // namespace

// Corners behind different planes do not add up: all eight must be behind the same one. A box that
// encloses the whole frustum therefore passes.
bool maFrustum_IntersectsBox(const maFrustum& frustum, const maAlignedBox& box)
{
    for (const maPlane& plane : frustum.planes)
        if (CornersBehind(plane, box) == 8)
            return false;
    return true;
}

// Returns 0 outside, 1 crossing or undecided, 2 wholly inside. Checking corners is enough for 2,
// because a box whose corners are all in front of a plane is entirely in front of it.
int maFrustum_ClassifyBox(const maFrustum& frustum, const maAlignedBox& box)
{
    int result = 2;
    for (const maPlane& plane : frustum.planes)
    {
        const int behind = CornersBehind(plane, box);
        if (behind == 8)
            return 0;
        if (behind != 0)
            result = 1;
    }
    return result;
}

bool maFrustum_IntersectsRectangle(const maFrustum& frustum, const maVector3D& c, const maVector3D& a,
                                   const maVector3D& b)
{
    // c is the centre and a and b are half-edges, so the four sign combinations give the corners.
    const maVector3D corners[4] = {
        maVector3D(c.x + a.x + b.x, c.y + a.y + b.y, c.z + a.z + b.z),
        maVector3D(c.x + a.x - b.x, c.y + a.y - b.y, c.z + a.z - b.z),
        maVector3D(c.x - a.x - b.x, c.y - a.y - b.y, c.z - a.z - b.z),
        maVector3D(c.x - a.x + b.x, c.y - a.y + b.y, c.z - a.z + b.z),
    };
    for (const maPlane& plane : frustum.planes)
    {
        bool anyInFront = false;
        for (const maVector3D& corner : corners)
        {
            // One corner on or in front of the plane is enough to stop this plane from rejecting
            // the rectangle, so the other corners are skipped.
            if (maPlane_DistanceToPoint(corner, plane) >= 0.0f)
            {
                anyInFront = true;
                break;
            }
        }
        if (!anyInFront)
            return false;
    }
    return true;
}

maAlignedBox* maFrustum_GetBoundingBox(const maFrustum& frustum, maAlignedBox* box)
{
    *box = maAlignedBox_Empty;
    // Each frustum corner is where one depth, one side and one vertical plane meet; opposite
    // planes are paired so that a single bit chooses between them.
    const maPlane* depth[2] = {&frustum.planes[maFrustumPlane_Near], &frustum.planes[maFrustumPlane_Far]};
    const maPlane* side[2] = {&frustum.planes[maFrustumPlane_Left], &frustum.planes[maFrustumPlane_Right]};
    const maPlane* vertical[2] = {&frustum.planes[maFrustumPlane_Top], &frustum.planes[maFrustumPlane_Bottom]};
    for (int i = 0; i < 8; ++i)
    {
        maVector3D corner;
        // For i = 5 (binary 101) the planes are far, left and bottom. The box starts empty and
        // grows to hold each corner in turn.
        maPlane_IntersectionOfThree(&corner, *depth[(i >> 2) & 1], *side[(i >> 1) & 1], *vertical[i & 1]);
        maBoundingBox_AddPoint(box, corner);
    }
    return box;
}
