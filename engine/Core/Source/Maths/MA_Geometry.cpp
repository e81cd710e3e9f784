/*
 * Answers intersection, closest-point and containment queries on planes, lines, segments, spheres,
 * capsules, boxes and triangles, working only on its arguments and locals, with no state kept
 * between calls. Results go out through pointers, while the return value is a hit flag, a hit
 * count or the result pointer itself. Harder queries are reduced to simpler ones: a capsule
 * overlap becomes the closest points of two segments, a sphere sweep becomes a line against a
 * fattened capsule, and a triangle test becomes signs against three edge planes. Box queries share
 * one scheme, which finds where the segment meets each face plane and then checks that point on
 * the other two axes. Planes satisfy dot(normal, p) + d = 0.
 */
#include "Maths/MA_Geometry.h"
#include "Maths/MA_VectorValue.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Cross;
using maVectorOps::Mul;
using maVectorOps::Sub;
// a + (b - a) t
maVector3D PointAt(const maVector3D& a, const maVector3D& b, float t) { return Add(a, Mul(Sub(b, a), t)); }
// o + d t
maVector3D AlongRay(const maVector3D& o, const maVector3D& d, float t) { return Add(o, Mul(d, t)); }

// The faces belong to the box, which matches the strict comparisons in BothBeyondOneFace: a
// segment that merely touches a face is not rejected early.
bool InBox(const maVector3D& p, const maVector3D& min, const maVector3D& max)
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// Both ends strictly beyond the same face.
bool BothBeyondOneFace(const maVector3D& s, const maVector3D& e, const maVector3D& min, const maVector3D& max)
{
    // This rejection is one-sided: true proves a miss, but false proves nothing, since a segment
    // can pass diagonally by a corner without both ends being beyond the same face.
    return (s.y > max.y && e.y > max.y) || (s.x < min.x && e.x < min.x) || (s.y < min.y && e.y < min.y) ||
           (s.z < min.z && e.z < min.z) || (s.x > max.x && e.x > max.x) || (s.z > max.z && e.z > max.z);
}

float Component(const maVector3D& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Parameters of the min and max faces of one axis, -1 when the segment is flat on that axis.
void FaceParameters(float out[2], const maVector3D& s, const maVector3D& e, const maVector3D& min,
                    const maVector3D& max, int axis)
{
    // The parameter runs from 0 at s to 1 at e. With s.x = -1, e.x = 3 and a box from 0 to 2,
    // delta is 4 and the faces lie at 0.25 and 0.75.
    const float s0 = Component(s, axis), delta = Component(e, axis) - s0;
    if (std::abs(delta) > maEpsilon23)
    {
        out[0] = (Component(min, axis) - s0) / delta;
        out[1] = (Component(max, axis) - s0) / delta;
    }
    else
    {
        // -1 lies outside [0, 1], so FaceHit drops a flat axis without a separate flag; the faces
        // of the other axes still decide the result.
        out[0] = -1.0f;
        out[1] = -1.0f;
    }
}

// True when t is in [0, 1] and the point at t lies within the box on the two other axes.
bool FaceHit(float t, int axis, const maVector3D& s, const maVector3D& e, const maVector3D& min,
             const maVector3D& max)
{
    // Written as a negated range test so that a NaN parameter is rejected too.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    const maVector3D p = PointAt(s, e, t);
    for (int other = 0; other < 3; ++other)
    {
        // The hit axis is skipped because the point lies on that face by construction, and
        // rounding in PointAt could put it just outside.
        if (other == axis)
            continue;
        const float c = Component(p, other);
        if (c < Component(min, other) || c > Component(max, other))
            return false;
    }
    return true;
}

// A face number is axis * 2 + side, with side 0 for min and 1 for max. Face 3 is therefore axis 1
// with an odd number, giving (0, 1, 0), and all normals point out of the box.
maVector3D FaceNormal(int face)
{
    maVector3D n(0.0f, 0.0f, 0.0f);
    const float sign = (face & 1) ? 1.0f : -1.0f;
    switch (face >> 1)
    {
    case 0: n.x = sign; break;
    case 1: n.y = sign; break;
    default: n.z = sign; break;
    }
    return n;
}

float DistanceSquared(const maVector3D& a, const maVector3D& b) { return maVector3D::LengthSquared(Sub(a, b)); }
} // namespace

// ---- Planes

maPlane* maPlane_FromPoints(maPlane* r, const maVector3D& a, const maVector3D& b, const maVector3D& c)
{
    // The order of the points sets the side the normal faces: swapping b and c flips it. The
    // length of this cross product is twice the triangle's area.
    const maVector3D n = Cross(Sub(b, a), Sub(c, a));
    const float length = maVector3D::Length(n);
    // Small or nearly collinear triangles give the all-zero plane instead of a noisy normal. The
    // limit applies to twice the area, so a right triangle with both legs 0.03 (length 0.0009)
    // already counts as degenerate. maTriangle_ContainsPoint recognises this all-zero result.
    if (length > -0.001f && length < 0.001f)
    {
        r->normal = maVector3D(0.0f, 0.0f, 0.0f);
        r->d = 0.0f;
        return r;
    }
    r->normal = Mul(n, 1.0f / length);
    r->d = -maVector3D::Dot(r->normal, a);
    return r;
}

// Unlike maPlane_FromPoints, this has no area threshold, so a tiny triangle is passed straight to
// Normalised.
maPlane* maPlane_FromTriangle(maPlane* r, const maVector3D& a, const maVector3D& b, const maVector3D& c)
{
    maVector3D::Normalised(&r->normal, Cross(Sub(b, a), Sub(c, a)));
    r->d = -maVector3D::Dot(r->normal, a);
    return r;
}

// Treats a and b as two points on an unbounded line, so the parameter may fall outside [0, 1];
// maSegment_IntersectTriangle adds the range check itself. The parameter pointer may be null, the
// point pointer may not.
bool maPlane_IntersectLine(maVector3D* r, float* t, const maVector3D& a, const maVector3D& b, const maPlane& plane)
{
    const float da = maPlane_DistanceToPoint(a, plane);
    const float db = maPlane_DistanceToPoint(b, plane);
    // Equal distances mean the line is parallel to the plane or lies in it. Returning here also
    // keeps the division below away from zero, and leaves both outputs untouched.
    if (da == db)
        return false;
    // The signed distance changes linearly along the line, so it reaches zero at this ratio: da =
    // 3 and db = -1 give 3 / 4 = 0.75.
    const float param = da / (da - db);
    if (t)
        *t = param;
    *r = PointAt(a, b, param);
    return true;
}

// Precondition: a and b must be at different signed distances from the plane, because the division
// has no parallel check. maPlane_IntersectLine is the variant that reports that case.
maVector3D* maPlane_LineIntersectionPoint(maVector3D* r, const maPlane& plane, const maVector3D& a,
                                          const maVector3D& b)
{
    const float da = maPlane_DistanceToPoint(a, plane);
    const float db = maPlane_DistanceToPoint(b, plane);
    *r = PointAt(a, b, da / (da - db));
    return r;
}

// The result is a point on the plane: the crossing itself when the segment reaches the plane,
// otherwise the projection of the end nearer to it.
maVector3D* maPlane_ClosestPointToSegment(maVector3D* r, const maPlane& plane, const maVector3D& a,
                                          const maVector3D& b)
{
    const float da = maPlane_DistanceToPoint(a, plane);
    const float db = maPlane_DistanceToPoint(b, plane);
    // With both ends on one side, t falls outside [0, 1] towards the nearer end: da = 2, db = 5
    // gives -0.67 and selects a, while da = 5, db = 2 gives 1.67 and selects b. For a parallel
    // segment the division yields an infinity or NaN, and the branches below still settle on
    // projecting one of the ends.
    const float t = da / (da - db);
    if (t >= 0.0f && t <= 1.0f)
        *r = PointAt(a, b, t);
    else if (t < 0.0f)
        maPlane_ProjectPoint(r, plane, a);
    else
        maPlane_ProjectPoint(r, plane, b);
    return r;
}

// Solves the three plane equations by Cramer's rule, as -(d1 c23 + d2 c31 + d3 c12) over the
// triple product of the normals. The normals must be linearly independent: if two planes are
// parallel, or all three share a direction, the denominator is zero and it is not tested.
maVector3D* maPlane_IntersectionOfThree(maVector3D* r, const maPlane& p1, const maPlane& p2, const maPlane& p3)
{
    const maVector3D c23 = Cross(p2.normal, p3.normal);
    const maVector3D c31 = Cross(p3.normal, p1.normal);
    const maVector3D c12 = Cross(p1.normal, p2.normal);
    const float denominator = maVector3D::Dot(p1.normal, c23);
    const maVector3D sum = Sub(Sub(Mul(c23, -p1.d), Mul(c31, p2.d)), Mul(c12, p3.d));
    r->x = sum.x / denominator;
    r->y = sum.y / denominator;
    r->z = sum.z / denominator;
    return r;
}

// ---- Segments against spheres

int maSegment_SphereContact(maVector3D* r, const maVector3D& o, const maVector3D& d, float length,
                            const maVector3D& centre, float radiusSquared)
{
    // The gate uses the closest point within the given length, so a sphere beyond the far end or
    // behind the start is rejected before the quadratic, which knows nothing of the length.
    maVector3D q;
    maRay_ClosestPoint(&q, o, d, length, centre);
    if (DistanceSquared(q, centre) > radiusSquared)
        return 0;
    if (!r)
        return 1;
    const maVector3D oc = Sub(o, centre);
    // The quadratic has no leading coefficient, so d must be a unit vector. For o at the origin, d
    // = (1, 0, 0), centre (5, 0, 0) and radiusSquared 4, b is -10, k is 21 and disc is 16, so the
    // near root is (10 - 4) / 2 = 3.
    const float b = 2.0f * (d.x * oc.x + d.y * oc.y + d.z * oc.z);
    const float k = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - radiusSquared;
    const float disc = b * b - 4.0f * k;
    // Rounding can leave a grazing line slightly negative here even though it passed the distance
    // gate.
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    float t = (-b - root) * 0.5f;
    // A near root behind the start, after the gate has passed, means that the start is inside the
    // sphere, so the contact becomes the exit point.
    if (t < 0.0f)
    {
        t = (root - b) * 0.5f;
        // The segment ends before leaving the sphere, so there is no surface point to give; the
        // result is still 1, with a zero vector.
        if (!(t < length))
        {
            *r = maVector3D(0.0f, 0.0f, 0.0f);
            return 1;
        }
    }
    *r = AlongRay(o, d, t);
    return 1;
}

// Uses the same gate and unit-direction quadratic as maSegment_SphereContact, but reports entry
// and exit separately. With roots 3 and 7, a length of 10 returns 2, while a length of 6 returns 1
// and leaves r2 zero.
int maSegment_SphereCrossings(maVector3D* r1, maVector3D* r2, const maVector3D& o, const maVector3D& d,
                              float length, const maVector3D& centre, float radiusSquared)
{
    maVector3D q;
    maRay_ClosestPoint(&q, o, d, length, centre);
    if (DistanceSquared(q, centre) > radiusSquared)
        return 0;
    // Without both output pointers this is a plain overlap test, and the 1 returned is not a count
    // of crossings.
    if (!r1 || !r2)
        return 1;
    *r1 = maVector3D(0.0f, 0.0f, 0.0f);
    *r2 = maVector3D(0.0f, 0.0f, 0.0f);
    const maVector3D oc = Sub(o, centre);
    const float b = 2.0f * (d.x * oc.x + d.y * oc.y + d.z * oc.z);
    const float k = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - radiusSquared;
    const float disc = b * b - 4.0f * k;
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) * 0.5f;
    const float t2 = (root - b) * 0.5f;
    // The start is inside, so the only possible crossing is the exit, and it goes into r1. If the
    // segment also ends inside, r1 stays zero and the result is still 1.
    if (t1 < 0.0f)
    {
        if (t2 < length)
            *r1 = AlongRay(o, d, t2);
        return 1;
    }
    *r1 = AlongRay(o, d, t1);
    if (t2 < length)
    {
        *r2 = AlongRay(o, d, t2);
        return 2;
    }
    return 1;
}

// ---- Closest points of two segments

void maSegment_ClosestPoints(maVector3D* r0, maVector3D* r1, const maVector3D& s0, const maVector3D& e0,
                             const maVector3D& s1, const maVector3D& e1)
{
    // Degenerate segments are sorted out first because the directions below are divided by the
    // segment lengths.
    const bool point0 = maVector3D::IsEqual(e0, s0, 0.001f);
    const bool point1 = maVector3D::IsEqual(e1, s1, 0.001f);
    if (point0 && point1)
    {
        *r0 = s0;
        *r1 = s1;
        return;
    }
    if (point0 || point1)
    {
        // One segment is a point: the closest point of the other segment to it.
        const maVector3D& start = point0 ? s1 : s0;
        const maVector3D& end = point0 ? e1 : e0;
        const maVector3D& point = point0 ? s0 : s1;
        const maVector3D delta = Sub(end, start);
        const float length = maVector3D::Length(delta);
        maVector3D closest;
        maRay_ClosestPoint(&closest, start, Mul(delta, 1.0f / length), length, point);
        *r0 = point0 ? point : closest;
        *r1 = point0 ? closest : point;
        return;
    }

    // Centre form: C + s D with s in [-h, h].
    const maVector3D c0 = Mul(Add(s0, e0), 0.5f), c1 = Mul(Add(s1, e1), 0.5f);
    const maVector3D delta0 = Sub(e0, s0), delta1 = Sub(e1, s1);
    const float length0 = maVector3D::Length(delta0), length1 = maVector3D::Length(delta1);
    const maVector3D d0 = Mul(delta0, 1.0f / length0), d1 = Mul(delta1, 1.0f / length1);
    const float h0 = length0 * 0.5f, h1 = length1 * 0.5f;
    // The squared distance to minimise is s^2 + u^2 + 2 a s u + 2 b0 s + 2 b1 u + |diff|^2.
    // Setting both derivatives to zero gives s + a u + b0 = 0 and u + a s + b1 = 0, which the code
    // below solves.
    const maVector3D diff = Sub(c0, c1);
    const float a = -maVector3D::Dot(d0, d1);
    const float b0 = maVector3D::Dot(d0, diff);
    const float b1 = -maVector3D::Dot(d1, diff);
    const float signedDet = 1.0f - a * a;

    float s, u;
    if (signedDet <= 0.0f)
    {
        // Parallel: a pair chosen by averaging the overlap.
        const float sigma = a > 0.0f ? -1.0f : 1.0f;
        const float extent = h0 + h1;
        // For parallel segments only the offset s - sigma * u matters, and lambda is that offset
        // limited to what the two half lengths can cover. It is shared out in proportion to them:
        // h0 = 2, h1 = 1, lambda = 1.5 and sigma = 1 give u = -0.5 and s = 1, both within range.
        const float lambda = maClamp(-(b0 - sigma * b1) * 0.5f, -extent, extent);
        u = -sigma * lambda * h1 / extent;
        s = lambda + sigma * u;
    }
    else
    {
        const float det = std::abs(signedDet);
        s = (a * b1 - b0) / det;
        u = (a * b0 - b1) / det;
        // If the free minimum of the two unbounded lines is inside both ranges, it is the answer
        // and the edge search is skipped.
        if (!(std::abs(s) <= h0 && std::abs(u) <= h1))
        {
            // The minimum of the convex distance lies on the boundary of the parameter box:
            // take the best of the four edges, each solved exactly by clamping.
            float bestDistance = maFloatMax;
            const float sides[2] = {-1.0f, 1.0f};
            for (float side : sides)
            {
                const float edgeS = side * h0;
                // With s fixed, the distance is a parabola in u with its lowest point at -(a s +
                // b1), so clamping that value gives the exact minimum on this edge.
                const float edgeU = maClamp(-(a * edgeS + b1), -h1, h1);
                const float distance = DistanceSquared(AlongRay(c0, d0, edgeS), AlongRay(c1, d1, edgeU));
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    s = edgeS;
                    u = edgeU;
                }
            }
            for (float side : sides)
            {
                const float edgeU = side * h1;
                const float edgeS = maClamp(-(a * edgeU + b0), -h0, h0);
                const float distance = DistanceSquared(AlongRay(c0, d0, edgeS), AlongRay(c1, d1, edgeU));
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    s = edgeS;
                    u = edgeU;
                }
            }
        }
    }
    *r0 = AlongRay(c0, d0, s);
    *r1 = AlongRay(c1, d1, u);
}

// Fills r0 and r1 with the closest axis points whatever the result, so neither may be null. The
// comparison is strict: capsules that just touch do not intersect.
bool maCapsule_IntersectsCapsule(const maVector3D& start0, const maVector3D& end0, float radius0,
                                 const maVector3D& start1, const maVector3D& end1, float radius1, maVector3D* r0,
                                 maVector3D* r1)
{
    maSegment_ClosestPoints(r0, r1, start0, end0, start1, end1);
    const float sum = radius0 + radius1;
    return sum * sum > DistanceSquared(*r1, *r0);
}

// ---- Lines against capsules

namespace
{
// Holds the at most two places where a line crosses the capsule's surface. Keep does no bounds
// check, so callers must test Full first, and only the first count entries of t are set.
struct KeptRoots
{
    float t[2];
    int count = 0;
    void Keep(float value) { t[count++] = value; }
    bool Full() const { return count == 2; }
};

// Roots of t^2 + 2 b t + c = 0 kept while accept(t) holds.
template <typename Accept>
void KeepSphereRoots(KeptRoots* kept, float b, float c, Accept accept)
{
    const float disc = b * b - c;
    if (disc > 0.0f)
    {
        const float root = std::sqrt(disc);
        const float first = -b - root, second = root - b;
        // Full is tested before each root because an earlier surface, or the first root, may
        // already have filled the array.
        if (!kept->Full() && accept(first))
            kept->Keep(first);
        if (!kept->Full() && accept(second))
            kept->Keep(second);
    }
    else if (disc == 0.0f)
    {
        if (!kept->Full() && accept(-b))
            kept->Keep(-b);
    }
}
} // namespace

// Works in a frame with the capsule's middle at the origin and its axis as z, testing the wall
// first and then the two caps. direction and axis must be unit vectors, and end is the capsule end
// from which axis points to the other. The line is unbounded, so roots may be negative; they are
// returned in ascending order, and entries beyond the returned count are not written.
int maLine_IntersectCapsule(const maVector3D& origin, const maVector3D& direction, const maVector3D& end,
                            const maVector3D& axis, float length, float radius, float t[2])
{
    maVector3D u, v;
    maVector3D_ComplementBasis(&u, &v, axis);
    const float halfLength = length * 0.5f;
    const maVector3D centre = AlongRay(end, axis, halfLength);
    const maVector3D w = Sub(origin, centre);
    const float px = maVector3D::Dot(w, u), py = maVector3D::Dot(w, v), pz = maVector3D::Dot(w, axis);
    const float dx = maVector3D::Dot(direction, u), dy = maVector3D::Dot(direction, v),
                dz = maVector3D::Dot(direction, axis);
    const float radiusSquared = radius * radius;

    const float a = dx * dx + dy * dy;
    // This case is split off because the wall's quadratic divides by a, which vanishes when the
    // line runs along the axis.
    if (std::abs(dz) >= 1.0f || a == 0.0f)
    {
        // Along the axis: through both caps.
        const float k = radiusSquared - px * px - py * py;
        if (k < 0.0f)
            return 0;
        // e is the height at which the line leaves a cap, measured from the middle. With half
        // length 2, radius 1 and the line on the axis, e is 3; from pz = -5 going up the roots are
        // 2 and 8.
        const float e = halfLength + std::sqrt(k);
        if (dz > 0.0f)
        {
            t[0] = -pz - e;
            t[1] = e - pz;
        }
        else
        {
            t[0] = pz - e;
            t[1] = pz + e;
        }
        return 2;
    }

    // Cylinder.
    KeptRoots kept;
    const float b = px * dx + py * dy;
    const float c = px * px + py * py - radiusSquared;
    const float disc = b * b - a * c;
    // The whole capsule lies within its infinite cylinder, so missing the cylinder rules out the
    // caps as well.
    if (disc < 0.0f)
        return 0;
    if (disc > 0.0f)
    {
        const float root = std::sqrt(disc);
        const float first = (-b - root) / a, second = (root - b) / a;
        // Wall roots count only between the two cap centres; beyond them the surface is a cap,
        // whose own roots are found below.
        if (std::abs(pz + first * dz) <= halfLength)
            kept.Keep(first);
        if (std::abs(pz + second * dz) <= halfLength)
            kept.Keep(second);
    }
    else
    {
        const float root = -b / a;
        if (std::abs(pz + root * dz) <= halfLength)
        {
            t[0] = root;
            return 1;
        }
    }

    // Lower hemisphere (centre at local height -H), then the upper one (+H).
    if (!kept.Full())
    {
        const float bLower = b + dz * (pz + halfLength);
        const float cLower = px * px + py * py + (pz + halfLength) * (pz + halfLength) - radiusSquared;
        // Only the outer half of the sphere belongs to the surface. The inner half lies within the
        // cylindrical part, so its roots are dropped.
        KeepSphereRoots(&kept, bLower, cLower, [&](float root) { return pz + root * dz <= -halfLength; });
        if (!kept.Full())
        {
            // The upper sphere's terms follow from the lower ones by replacing pz + H with pz - H:
            // b changes by -2 H dz and c by -4 H pz.
            const float bUpper = bLower - 2.0f * halfLength * dz;
            const float cUpper = cLower - 4.0f * halfLength * pz;
            KeepSphereRoots(&kept, bUpper, cUpper, [&](float root) { return pz + root * dz >= halfLength; });
        }
    }

    // Roots are kept in the order the surfaces are tested, not along the line. One that enters
    // through a cap and leaves through the wall has its exit stored first, so the pair is swapped.
    if (kept.count == 2 && kept.t[1] < kept.t[0])
    {
        t[0] = kept.t[1];
        t[1] = kept.t[0];
    }
    else
    {
        for (int i = 0; i < kept.count; ++i)
            t[i] = kept.t[i];
    }
    return kept.count;
}

// Adding the sphere's radius to the capsule's reduces the sphere to its centre point: radii 1 and
// 2 become a line against a capsule of radius 3. contact is therefore the sphere's centre at the
// touch, not a point on the original capsule's surface.
bool maSphere_SweepAgainstCapsule(const maVector3D& centre, const maVector3D& direction, float sphereRadius,
                                  const maVector3D& end, const maVector3D& axis, float length, float capsuleRadius,
                                  maVector3D* contact, maVector3D* normal)
{
    float t[2];
    if (maLine_IntersectCapsule(centre, direction, end, axis, length, sphereRadius + capsuleRadius, t) == 0)
        return false;
    *contact = AlongRay(centre, direction, t[0]);
    maVector3D q;
    // The nearest point on the axis segment gives a normal that points from the capsule towards
    // the sphere, on the wall and the caps alike.
    maRay_ClosestPoint(&q, end, axis, length, *contact);
    maVector3D::Normalised(normal, Sub(*contact, q));
    return true;
}

bool maLine2D_Intersection(maVector2D* r, const maVector2D& a1, const maVector2D& a2, const maVector2D& b1,
                           const maVector2D& b2)
{
    // This is the cross product of the two line directions. It is not normalised, so the parallel
    // threshold below depends on how far apart the given points are.
    const float det = (a1.x - a2.x) * (b1.y - b2.y) - (b1.x - b2.x) * (a1.y - a2.y);
    if (std::abs(det) <= 0.00001f)
        return false;
    // The lines are unbounded, so the crossing may lie outside both point pairs. For (0,0)-(2,2)
    // and (0,2)-(2,0), det is -8, m is 0 and o is -4, which gives (1, 1).
    if (r)
    {
        const float m = a1.x * a2.y - a1.y * a2.x;
        const float o = b1.x * b2.y - b1.y * b2.x;
        r->x = ((b1.x - b2.x) * m - (a1.x - a2.x) * o) / det;
        r->y = ((b1.y - b2.y) * m - (a1.y - a2.y) * o) / det;
    }
    return true;
}

// ---- Segments against boxes

bool maSegment_IntersectsBox(const maVector3D& s, const maVector3D& e, const maVector3D& min, const maVector3D& max)
{
    if (BothBeyondOneFace(s, e, min, max))
        return false;
    // An end inside settles the answer at once; the face loop is needed only for segments that
    // have both ends outside.
    if (InBox(s, min, max) || InBox(e, min, max))
        return true;
    for (int axis = 0; axis < 3; ++axis)
    {
        float params[2];
        FaceParameters(params, s, e, min, max, axis);
        if (FaceHit(params[0], axis, s, e, min, max) || FaceHit(params[1], axis, s, e, min, max))
            return true;
    }
    return false;
}

bool maSegment_IntersectBox(float* t, const maVector3D& s, const maVector3D& e, const maVector3D& min,
                            const maVector3D& max, maVector3D* normal)
{
    if (BothBeyondOneFace(s, e, min, max))
        return false;
    // A start inside or on the box counts as a hit at parameter 0 with a zero normal, so callers
    // can tell it from a face hit.
    if (InBox(s, min, max))
    {
        *t = 0.0f;
        *normal = maVector3D(0.0f, 0.0f, 0.0f);
        return true;
    }
    bool found = false;
    float best = 0.0f;
    int bestFace = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        float params[2];
        FaceParameters(params, s, e, min, max, axis);
        for (int side = 0; side < 2; ++side)
        {
            const float candidate = params[side];
            if (!FaceHit(candidate, axis, s, e, min, max))
                continue;
            // The strict comparison keeps the first face on a tie: a segment entering exactly
            // through an edge shared by an x and a y face reports the x face.
            if (!found || candidate < best)
            {
                found = true;
                best = candidate;
                bestFace = axis * 2 + side;
            }
        }
    }
    if (!found)
        return false;
    *t = best;
    *normal = FaceNormal(bestFace);
    return true;
}

// Looks for the face through which the segment leaves, so a segment that starts outside and ends
// in the interior returns false. With both ends inside, the result is true with parameter 0 and a
// zero normal.
bool maSegment_ExitBox(float* t, const maVector3D& s, const maVector3D& e, const maVector3D& min,
                       const maVector3D& max, maVector4D* normal4)
{
    if (BothBeyondOneFace(s, e, min, max))
        return false;
    if (InBox(s, min, max) && InBox(e, min, max))
    {
        *t = 0.0f;
        *normal4 = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
        return true;
    }
    const maVector3D direction = Sub(e, s);
    // Returning at the first match is enough: a line leaves a convex box at one parameter, and
    // several faces qualify only at an edge or corner, where the lowest axis wins.
    for (int axis = 0; axis < 3; ++axis)
    {
        float params[2];
        FaceParameters(params, s, e, min, max, axis);
        for (int side = 0; side < 2; ++side)
        {
            const int face = axis * 2 + side;
            const maVector3D n = FaceNormal(face);
            // The segment moves outward through the face (the sign of d . n with d = e - s).
            if (!FaceHit(params[side], axis, s, e, min, max) || !(maVector3D::Dot(direction, n) > 0.0f))
                continue;
            *t = params[side];
            *normal4 = maVector4D(n.x, n.y, n.z, 0.0f);
            return true;
        }
    }
    return false;
}

// Builds two directions perpendicular to n and to each other. n must be a unit vector for v to
// have unit length, and a zero n would divide by zero.
void maVector3D_ComplementBasis(maVector3D* u, maVector3D* v, const maVector3D& n)
{
    // Keeping the larger of x and y holds the sum under the root at 0.5 or more for a unit n. For
    // n = (0, 0, 1) the first branch applies and u is (-1, 0, 0).
    if (std::abs(n.x) >= std::abs(n.y))
    {
        const float inverse = 1.0f / std::sqrt(n.x * n.x + n.z * n.z);
        *u = maVector3D(-n.z * inverse, 0.0f, n.x * inverse);
    }
    else
    {
        const float inverse = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        *u = maVector3D(0.0f, n.z * inverse, -n.y * inverse);
    }
    maVector3D::Cross(v, n, *u);
}

// ---- Triangles

bool maTriangle_ContainsPointByProjection(const maVector3D triangle[3], const maVector3D& normal,
                                          const maVector3D& p)
{
    // The test runs in 2D after one axis is dropped. The choice below drops an axis on which the
    // normal is not near zero, since otherwise the triangle would collapse to a line; a normal
    // along y, for example, keeps x and z.
    const bool xZero = std::abs(normal.x) <= maEpsilon23;
    const bool yZero = std::abs(normal.y) <= maEpsilon23;
    const bool zZero = std::abs(normal.z) <= maEpsilon23;
    int first, second;
    if (zZero)
    {
        first = xZero ? 0 : 1;
        second = 2;
    }
    else if (xZero)
    {
        first = 0;
        second = yZero ? 1 : 2;
    }
    else
    {
        first = 1;
        second = 2;
    }
    auto edge = [&](const maVector3D& from, const maVector3D& to) {
        const float ex = Component(to, first) - Component(from, first);
        const float ey = Component(to, second) - Component(from, second);
        const float qx = Component(p, first) - Component(from, first);
        const float qy = Component(p, second) - Component(from, second);
        // The sign tells on which side of the edge the point lies. The final test compares signs
        // instead of requiring a positive one, so either winding works.
        return ex * qy - ey * qx;
    };
    const float e0 = edge(triangle[0], triangle[1]);
    const float e1 = edge(triangle[1], triangle[2]);
    const float e2 = edge(triangle[2], triangle[0]);
    return e0 * e1 >= 0.0f && e0 * e2 >= 0.0f;
}

namespace
{
// Signed distances of p from the three edge planes of a triangle with the given normal.
void EdgeDistances(float out[3], const maVector3D& p, const maVector3D& a, const maVector3D& b, const maVector3D& c,
                   const maVector3D& normal)
{
    // Each edge plane holds the edge and the normal's direction, so it stands upright on the
    // triangle. Its normal points outwards when the corners follow the winding of the given
    // normal, which makes interior points negative for all three; the opposite winding makes them
    // all positive.
    const maVector3D* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        const maVector3D& first = *corners[i];
        const maVector3D& second = *corners[(i + 1) % 3];
        maPlane edgePlane;
        maPlane_FromPoints(&edgePlane, first, second, Add(first, normal));
        out[i] = maPlane_DistanceToPoint(p, edgePlane);
    }
}
} // namespace

// The height of p above the triangle is ignored: the test covers the whole prism along the normal.
// A caller that already has the plane can pass it to avoid computing it again.
bool maTriangle_ContainsPoint(const maVector3D& p, const maVector3D& a, const maVector3D& b, const maVector3D& c,
                              const maPlane* plane)
{
    maPlane made;
    if (!plane)
    {
        maPlane_FromPoints(&made, a, b, c);
        // A degenerate triangle has no usable normal, so it contains nothing. This check applies
        // only to a plane made here, not to one passed in.
        if (made.normal.x == 0.0f && made.normal.y == 0.0f && made.normal.z == 0.0f && made.d == 0.0f)
            return false;
        plane = &made;
    }
    float distances[3];
    EdgeDistances(distances, p, a, b, c, plane->normal);
    bool behind = false, inFront = false;
    for (float s : distances)
    {
        // Zero counts as behind, so a point on an edge is accepted when the normal follows the
        // corners' winding.
        if (s <= 0.0f)
            behind = true;
        else
            inFront = true;
    }
    return !(behind && inFront);
}

bool maSegment_IntersectTriangle(maVector3D* point, float* t, const maVector3D& start, const maVector3D& end,
                                 const maVector3D& a, const maVector3D& b, const maVector3D& c)
{
    maPlane plane;
    maPlane_FromPoints(&plane, a, b, c);
    maVector3D x;
    float param;
    if (!maPlane_IntersectLine(&x, &param, start, end, plane))
        return false;
    if (param < 0.0f || param > 1.0f)
        return false;
    // Both outputs are written once the segment meets the plane, before the edge test, so they may
    // be set even when the result is false.
    if (t)
        *t = param;
    if (point)
        *point = x;
    float distances[3];
    EdgeDistances(distances, x, a, b, c, plane.normal);
    int behind = 0, inFront = 0;
    for (float s : distances)
    {
        // Zero distances count for neither side, so hits on an edge or corner are accepted with
        // either winding.
        if (s < 0.0f)
            ++behind;
        else if (s > 0.0f)
            ++inFront;
    }
    return behind == 0 || inFront == 0;
}
