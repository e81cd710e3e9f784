// Primitive shapes (planes, aligned boxes, spheres, segments, capsules, triangles) and the tests
// between them. Boundary cases (touching, grazing, degenerate) follow fixed tie-break rules.
#pragma once

#include "Maths/MA_Vector.h"

// Points p with normal . p + d = 0; the signed distance is normal . p + d, positive in front.
// Stored like a maVector4D (nx, ny, nz, d).
struct maPlane
{
    maVector3D normal;
    float d;
};
static_assert(sizeof(maPlane) == 16);

// The box [min, max] on every axis.
struct maAlignedBox
{
    maVector3D min;
    maVector3D max;
};
static_assert(sizeof(maAlignedBox) == 24);

// min = +largest float, max = -largest float: adding any point makes it that point.
inline constexpr maAlignedBox maAlignedBox_Empty = {{maFloatMax, maFloatMax, maFloatMax},
                                                    {-maFloatMax, -maFloatMax, -maFloatMax}};

struct maBoundingSphere
{
    maVector3D centre;
    float radius;
};
static_assert(sizeof(maBoundingSphere) == 16);

// ---- Planes

inline float maPlane_DistanceToPoint(const maVector3D& p, const maPlane& plane)
{
    return maVector3D::Dot(plane.normal, p) + plane.d;
}

// (n, -n.p); returns the normal argument.
inline const maVector3D& maPlane_FromNormalAndPoint(maPlane* r, const maVector3D& n, const maVector3D& p)
{
    r->normal = n;
    r->d = -maVector3D::Dot(n, p);
    return n;
}

// Normalised (b - a) x (c - a); the zero plane when that cross product is shorter than 0.001.
maPlane* maPlane_FromPoints(maPlane* r, const maVector3D& a, const maVector3D& b, const maVector3D& c);
// As maPlane_FromPoints without the degenerate test.
maPlane* maPlane_FromTriangle(maPlane* r, const maVector3D& a, const maVector3D& b, const maVector3D& c);

// 0 front (s > tolerance), 1 behind (s < -tolerance), 2 on the plane.
inline int maPlane_ClassifyPoint(const maPlane& plane, const maVector3D& p, float tolerance)
{
    const float s = maPlane_DistanceToPoint(p, plane);
    if (s > tolerance)
        return 0;
    if (s < -tolerance)
        return 1;
    return 2;
}

inline maVector3D* maPlane_ProjectPoint(maVector3D* r, const maPlane& plane, const maVector3D& p)
{
    const float s = maPlane_DistanceToPoint(p, plane);
    *r = maVector3D(p.x - plane.normal.x * s, p.y - plane.normal.y * s, p.z - plane.normal.z * s);
    return r;
}

// The crossing of the line through a and b with the plane; false when parallel. t (optional)
// receives the line parameter, not limited to [0, 1].
bool maPlane_IntersectLine(maVector3D* r, float* t, const maVector3D& a, const maVector3D& b, const maPlane& plane);
// The same point with no parallel check.
maVector3D* maPlane_LineIntersectionPoint(maVector3D* r, const maPlane& plane, const maVector3D& a,
                                          const maVector3D& b);
maVector3D* maPlane_ClosestPointToSegment(maVector3D* r, const maPlane& plane, const maVector3D& a,
                                          const maVector3D& b);
// The common point of three planes with independent normals.
maVector3D* maPlane_IntersectionOfThree(maVector3D* r, const maPlane& p1, const maPlane& p2, const maPlane& p3);

// ---- Boxes and spheres

inline maAlignedBox* maAlignedBox_FromTwoPoints(maAlignedBox* r, const maVector3D& a, const maVector3D& b)
{
    r->min = maVector3D(maMin(a.x, b.x), maMin(a.y, b.y), maMin(a.z, b.z));
    r->max = maVector3D(maMax(a.x, b.x), maMax(a.y, b.y), maMax(a.z, b.z));
    return r;
}

// Squared distance from the box to the point (0 inside or on it).
inline float maAlignedBox_DistanceSquared(const maAlignedBox& box, const maVector3D& p)
{
    const float dx = p.x < box.min.x ? box.min.x - p.x : (p.x > box.max.x ? p.x - box.max.x : 0.0f);
    const float dy = p.y < box.min.y ? box.min.y - p.y : (p.y > box.max.y ? p.y - box.max.y : 0.0f);
    const float dz = p.z < box.min.z ? box.min.z - p.z : (p.z > box.max.z ? p.z - box.max.z : 0.0f);
    return dx * dx + dy * dy + dz * dz;
}

inline maAlignedBox* maBoundingBox_AddPoint(maAlignedBox* box, const maVector3D& p)
{
    if (p.x < box->min.x) box->min.x = p.x;
    if (p.y < box->min.y) box->min.y = p.y;
    if (p.z < box->min.z) box->min.z = p.z;
    if (p.x > box->max.x) box->max.x = p.x;
    if (p.y > box->max.y) box->max.y = p.y;
    if (p.z > box->max.z) box->max.z = p.z;
    return box;
}

// ---- Aligned box helpers shared by the collision code

inline void maAlignedBox_MakeEmpty(maAlignedBox* box) { *box = maAlignedBox_Empty; }
inline void maAlignedBox_AddPoint(maAlignedBox* box, const maVector3D& p) { maBoundingBox_AddPoint(box, p); }
inline void maAlignedBox_Grow(maAlignedBox* box, float margin)
{
    box->min = maVector3D(box->min.x - margin, box->min.y - margin, box->min.z - margin);
    box->max = maVector3D(box->max.x + margin, box->max.y + margin, box->max.z + margin);
}
inline maVector3D maAlignedBox_Centre(const maAlignedBox& box)
{
    return maVector3D((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
}
// Faces included.
inline bool maAlignedBox_ContainsPoint(const maAlignedBox& box, const maVector3D& p)
{
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && box.min.z <= p.z &&
           p.z <= box.max.z;
}
inline bool maAlignedBox_ContainsPointXZ(const maAlignedBox& box, const maVector3D& p)
{
    return box.min.x <= p.x && p.x <= box.max.x && box.min.z <= p.z && p.z <= box.max.z;
}
inline bool maAlignedBox_Overlaps(const maAlignedBox& a, const maAlignedBox& b)
{
    return !(a.min.x > b.max.x || b.min.x > a.max.x || a.min.y > b.max.y || b.min.y > a.max.y || a.min.z > b.max.z ||
             b.min.z > a.max.z);
}
// The squared distance from the point to the box is at most d2.
inline bool maAlignedBox_WithinDistance(const maAlignedBox& box, const maVector3D& p, float d2)
{
    return maAlignedBox_DistanceSquared(box, p) <= d2;
}
bool maSegment_IntersectsBox(const maVector3D& start, const maVector3D& end, const maVector3D& min,
                             const maVector3D& max);
inline bool maAlignedBox_IntersectsSegment(const maAlignedBox& box, const maVector3D& start, const maVector3D& end)
{
    return maSegment_IntersectsBox(start, end, box.min, box.max);
}

inline maBoundingSphere* maBoundingSphere_FromTwoPoints(maBoundingSphere* r, const maVector3D& a,
                                                        const maVector3D& b)
{
    r->centre = maVector3D((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    r->radius = maVector3D::Distance(a, b) * 0.5f;
    return r;
}

// Touching spheres do not intersect.
inline bool maBoundingSphere_IntersectsSphere(const maVector3D& c1, float r1, const maVector3D& c2, float r2)
{
    const float sum = r1 + r2;
    maVector3D d;
    maVector3D::Subtract(&d, c1, c2);
    return sum * sum > maVector3D::LengthSquared(d);
}

// ---- Segments, lines and capsules (directions are of unit length)

// The point of the segment (origin, direction, length) closest to p.
inline maVector3D* maRay_ClosestPoint(maVector3D* r, const maVector3D& origin, const maVector3D& direction,
                                      float length, const maVector3D& p)
{
    maVector3D d;
    maVector3D::Subtract(&d, p, origin);
    const float t = maClamp(maVector3D::Dot(direction, d), 0.0f, length);
    *r = maVector3D(origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t);
    return r;
}

// 1 when the segment reaches the sphere (r, optional: entry point, or the exit point when the
// segment starts inside, or (0, 0, 0) when it stays inside), else 0.
int maSegment_SphereContact(maVector3D* r, const maVector3D& origin, const maVector3D& direction, float length,
                            const maVector3D& centre, float radiusSquared);
// The entry and exit points of the segment in the sphere; returns 0, 1 or 2.
int maSegment_SphereCrossings(maVector3D* r1, maVector3D* r2, const maVector3D& origin, const maVector3D& direction,
                              float length, const maVector3D& centre, float radiusSquared);
// The closest points r0 (first segment) and r1 (second segment) of two segments.
void maSegment_ClosestPoints(maVector3D* r0, maVector3D* r1, const maVector3D& start0, const maVector3D& end0,
                             const maVector3D& start1, const maVector3D& end1);
bool maCapsule_IntersectsCapsule(const maVector3D& start0, const maVector3D& end0, float radius0,
                                 const maVector3D& start1, const maVector3D& end1, float radius1, maVector3D* r0,
                                 maVector3D* r1);
// Line parameters (ascending, up to two) where the line meets the capsule surface; returns their count.
int maLine_IntersectCapsule(const maVector3D& origin, const maVector3D& direction, const maVector3D& end,
                            const maVector3D& axis, float length, float radius, float t[2]);
bool maSphere_SweepAgainstCapsule(const maVector3D& centre, const maVector3D& direction, float sphereRadius,
                                  const maVector3D& end, const maVector3D& axis, float length, float capsuleRadius,
                                  maVector3D* contact, maVector3D* normal);
// Intersection of the 2-D lines through a1, a2 and b1, b2; false when (nearly) parallel. r is optional.
bool maLine2D_Intersection(maVector2D* r, const maVector2D& a1, const maVector2D& a2, const maVector2D& b1,
                           const maVector2D& b2);
bool maSegment_IntersectsBox(const maVector3D& start, const maVector3D& end, const maVector3D& min,
                             const maVector3D& max);
// Entry parameter and face normal of the segment into the box; t = 0, normal 0 when it starts inside.
bool maSegment_IntersectBox(float* t, const maVector3D& start, const maVector3D& end, const maVector3D& min,
                            const maVector3D& max, maVector3D* normal);
// The first box face the segment crosses outward.
bool maSegment_ExitBox(float* t, const maVector3D& start, const maVector3D& end, const maVector3D& min,
                       const maVector3D& max, maVector4D* normal4);
// Two unit vectors u, v completing the unit vector n to an orthonormal basis.
void maVector3D_ComplementBasis(maVector3D* u, maVector3D* v, const maVector3D& n);

// ---- Triangles

bool maTriangle_ContainsPointByProjection(const maVector3D triangle[3], const maVector3D& normal,
                                          const maVector3D& p);
// Inside test by edge planes; plane may be null (then made from the triangle).
bool maTriangle_ContainsPoint(const maVector3D& p, const maVector3D& a, const maVector3D& b, const maVector3D& c,
                              const maPlane* plane);
// point and t are optional.
bool maSegment_IntersectTriangle(maVector3D* point, float* t, const maVector3D& start, const maVector3D& end,
                                 const maVector3D& a, const maVector3D& b, const maVector3D& c);
