/*
 * Measures how a line segment meets simple volumes: capsule, cylinder, oriented box, aligned box
 * and sphere. The capsule and cylinder tests start from the closest pair of points between the
 * segment and the axis, then compare squared distances so that no root is needed. The oriented box
 * test moves the segment into the box's own frame and searches there. Positions along a segment
 * are fractions, 0 at a and 1 at b, and nothing is kept between calls.
 */
#include "Collision/CN_HitTests.h"
#include "Maths/MA_VectorValue.h"

#include "Maths/MA_Scalar.h"

#include <cmath>
#include <initializer_list>

namespace
{
using maVectorOps::Sub;

maVector3D Along(const maVector3D& a, const maVector3D& b, float t)
{
    return maVector3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

float DistanceSquared(const maVector3D& a, const maVector3D& b)
{
    return maVector3D::LengthSquared(Sub(a, b));
}

// Lets loops address components by number; this overload returns a reference so that the result
// can be assigned. An index other than 0 or 1 means z, so i must stay within 0 to 2.
float& At(maVector3D& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

float At(const maVector3D& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
} // namespace

float cnSegment_ClosestParameter(const maVector3D& a, const maVector3D& b, const maVector3D& p)
{
    const maVector3D d = Sub(b, a);
    const float length2 = maVector3D::LengthSquared(d);
    // A segment without length has no direction, and the division below would be by zero.
    if (length2 <= 0.0f)
        return 0.0f;
    // Projects p - a on d as a fraction of d's length. With a = (0, 0, 0), b = (10, 0, 0) and p =
    // (3, 4, 0) this is 30 / 100 = 0.3; with p.x = -5 it is -0.5, clamped to 0.
    return maClamp(maVector3D::Dot(Sub(p, a), d) / length2, 0.0f, 1.0f);
}

float cnSegment_ClosestParameterXZ(const maVector3D& a, const maVector3D& b, const maVector3D& p)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length2 = dx * dx + dz * dz;
    if (length2 <= 0.0f)
        return 0.0f;
    return maClamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length2, 0.0f, 1.0f);
}

bool cnSegment_IntersectsCapsule(const maVector3D& a, const maVector3D& b, const maVector3D& p, const maVector3D& q,
                                 float radius, float* t)
{
    maVector3D onSegment, onAxis;
    maSegment_ClosestPoints(&onSegment, &onAxis, a, b, p, q);
    // Written whether or not the radius test passes, so only the return value tells a hit. It
    // marks the closest approach, not the point where the segment enters the surface.
    if (t != nullptr)
        *t = cnSegment_ClosestParameter(a, b, onSegment);
    return DistanceSquared(onSegment, onAxis) <= radius * radius;
}

bool cnSegment_IntersectsCylinder(const maVector3D& a, const maVector3D& b, const maVector3D& p, const maVector3D& q,
                                  float radius, float* t)
{
    maVector3D onSegment, onAxis;
    maSegment_ClosestPoints(&onSegment, &onAxis, a, b, p, q);
    if (t != nullptr)
        *t = cnSegment_ClosestParameter(a, b, onSegment);
    if (DistanceSquared(onSegment, onAxis) > radius * radius)
        return false;
    // The capsule's round caps lie outside the cylinder: the closest point must project inside.
    const maVector3D axis = Sub(q, p);
    const float length2 = maVector3D::LengthSquared(axis);
    // An axis without length encloses no cylinder, and its squared length is the divisor below.
    if (length2 <= 0.0f)
        return false;
    // Position of the closest point along the axis, 0 at p and 1 at q; outside that range it lies
    // in a cap of the capsule.
    const float along = maVector3D::Dot(Sub(onSegment, p), axis) / length2;
    if (along >= 0.0f && along <= 1.0f)
        return true;
    // The segment may still cross an end disc while its closest approach lies beyond it.
    for (int end = 0; end < 2; ++end)
    {
        const maVector3D centre = end == 0 ? p : q;
        const float da = maVector3D::Dot(Sub(a, centre), axis);
        const float db = maVector3D::Dot(Sub(b, centre), axis);
        // Both ends on the same side of the disc's plane means no crossing. Past this check da and
        // db differ, so the division below is defined.
        if ((da < 0.0f) == (db < 0.0f) || da == db)
            continue;
        // The signed distances carry the axis length as a common factor, which cancels here. With
        // da = -2 and db = 6, s = -2 / -8 = 0.25.
        const float s = da / (da - db);
        const maVector3D hit = Along(a, b, s);
        if (DistanceSquared(hit, centre) <= radius * radius)
        {
            // Replaces the closest-approach fraction stored earlier with the crossing of the disc.
            if (t != nullptr)
                *t = s;
            return true;
        }
    }
    return false;
}

float cnSegment_BoxDistance(const maVector3D& a, const maVector3D& b, const maMatrix4x4& world,
                            const maVector3D& half, maVector3D* onSegment, maVector3D* onBox)
{
    // Work in the box's frame, where it is the aligned box [-half, half].
    maVector3D la, lb;
    // The distance is measured in this frame, so it equals the world distance only when world has
    // no scale.
    maMatrix4x4_InverseTransformPoint(&la, world, a);
    maMatrix4x4_InverseTransformPoint(&lb, world, b);
    const maVector3D negHalf(-half.x, -half.y, -half.z);
    maVector3D bestSegment = la;
    maVector3D bestBox = la;
    float best;
    float enter = 0.0f;
    maVector3D normal;
    if (maSegment_IntersectBox(&enter, la, lb, negHalf, half, &normal))
    {
        bestSegment = Along(la, lb, enter);
        bestBox = bestSegment;
        best = 0.0f;
    }
    else
    {
        // Apart: the closest pair has an end of the segment or an edge of the box in it.
        const maAlignedBox box{negHalf, half};
        best = maFloatMax;
        // The first kind of candidate: each end of the segment against its nearest point on the
        // box. From here best holds a squared distance until the root at the end of this branch.
        for (const maVector3D* end : {&la, &lb})
        {
            const maVector3D nearest = cnAlignedBox_NearestPoint(box, *end);
            const float d2 = DistanceSquared(nearest, *end);
            if (d2 < best)
            {
                best = d2;
                bestSegment = *end;
                bestBox = nearest;
            }
        }
        // The second kind: the segment against the twelve edges, four parallel to each axis. u and
        // v are the other two axes, so the three writes fill every component of e0 and e1.
        for (int axis = 0; axis < 3; ++axis)
        {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            for (int corner = 0; corner < 4; ++corner)
            {
                maVector3D e0, e1;
                At(e0, axis) = -At(half, axis);
                At(e1, axis) = At(half, axis);
                // Bit 0 of corner picks the face along u, bit 1 the face along v. For axis 0 and
                // corner 1 the edge runs along x at y = +half.y, z = -half.z.
                At(e0, u) = At(e1, u) = (corner & 1) ? At(half, u) : -At(half, u);
                At(e0, v) = At(e1, v) = (corner & 2) ? At(half, v) : -At(half, v);
                maVector3D ps, pe;
                maSegment_ClosestPoints(&ps, &pe, la, lb, e0, e1);
                const float d2 = DistanceSquared(ps, pe);
                if (d2 < best)
                {
                    best = d2;
                    bestSegment = ps;
                    bestBox = pe;
                }
            }
        }
        best = std::sqrt(best);
    }
    if (onSegment != nullptr)
        maMatrix4x4_TransformPoint(onSegment, world, bestSegment);
    if (onBox != nullptr)
        maMatrix4x4_TransformPoint(onBox, world, bestBox);
    return best;
}

float cnSegment_SphereDistance(const maVector3D& a, const maVector3D& b, const maVector3D& centre, float radius)
{
    const maVector3D closest = Along(a, b, cnSegment_ClosestParameter(a, b, centre));
    return std::sqrt(DistanceSquared(closest, centre)) - radius;
}

maVector3D cnAlignedBox_NearestPoint(const maAlignedBox& box, const maVector3D& p)
{
    return maVector3D(maClamp(p.x, box.min.x, box.max.x), maClamp(p.y, box.min.y, box.max.y),
                      maClamp(p.z, box.min.z, box.max.z));
}

maAlignedBox cnAlignedBox_ScaledGrown(const maAlignedBox& box, float scale, float margin)
{
    const maVector3D centre = maAlignedBox_Centre(box);
    maAlignedBox r;
    for (int i = 0; i < 3; ++i)
    {
        // The margin is added after scaling, so it is not scaled itself. A side from 2 to 6 with
        // scale 1.5 and margin 1 gets half = 2 * 1.5 + 1 = 4 and becomes 0 to 8.
        const float half = (At(box.max, i) - At(box.min, i)) * 0.5f * scale + margin;
        At(r.min, i) = At(centre, i) - half;
        At(r.max, i) = At(centre, i) + half;
    }
    return r;
}

void cnAlignedBox_CentreForm(const maAlignedBox& box, const maMatrix4x4& placement, maVector3D* half,
                             maMatrix4x4* centred)
{
    *half = maVector3D((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f);
    maVector3D centre;
    // Taken from placement before centred is written, so both may be the same matrix.
    maMatrix4x4_TransformPoint(&centre, placement, maAlignedBox_Centre(box));
    *centred = placement;
    maMatrix4x4_SetAxis(centred, 3, centre, 1.0f);
}

bool cnSegment_EnterBox(const maVector3D& a, const maVector3D& b, const maAlignedBox& box, float* t)
{
    // Slabs: the segment's parameter range inside each pair of faces, intersected.
    float enter = 0.0f;
    // Starting from 0 to 1 limits the answer to the segment itself, and leaves enter at 0 when a
    // is already inside.
    float leave = 1.0f;
    const float starts[3] = {a.x, a.y, a.z};
    const float deltas[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float mins[3] = {box.min.x, box.min.y, box.min.z};
    const float maxs[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // Parallel to this pair of faces: there is no crossing to divide for, so the start alone
        // decides.
        if (deltas[axis] == 0.0f)
        {
            if (starts[axis] < mins[axis] || starts[axis] > maxs[axis])
                return false;
            continue;
        }
        const float inverse = 1.0f / deltas[axis];
        float near = (mins[axis] - starts[axis]) * inverse;
        float far = (maxs[axis] - starts[axis]) * inverse;
        // A segment running towards lower values meets the max face first. From 10 to 0 against
        // faces 2 and 4, near = 0.8 and far = 0.6, so they trade places.
        if (near > far)
        {
            const float swap = near;
            near = far;
            far = swap;
        }
        enter = near > enter ? near : enter;
        leave = far < leave ? far : leave;
        // The ranges no longer overlap. Equal values pass, so touching counts as a hit; t is left
        // untouched on a miss.
        if (enter > leave)
            return false;
    }
    *t = enter;
    return true;
}
