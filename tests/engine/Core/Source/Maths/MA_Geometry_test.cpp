/*
 * Checks plane, sphere, box, segment, capsule, line and triangle queries against hand-worked
 * answers, and checks the closest points of two segments against sampling as well. The cases lean
 * on boundaries, such as touching shapes, points on edges, parallel lines and degenerate input,
 * because that is where the rules of a query are decided. The queries return a flag, a count or a
 * pointer to their result and write the details through pointers, so several tests seed those
 * outputs with values such as 9 or -9 to make a missing write visible. The tests share nothing but
 * constants, so their order does not matter.
 */
#include "Maths/MA_Geometry.h"

#include "MA_TestSupport.h"

namespace
{
// Serves both as a start point at the origin and as the expected value where a query reports no
// point by writing zeros.
const maVector3D kZero(0, 0, 0);
// The unit cube keeps the box cases easy to check by hand, since each face lies at 0 or 1 on its
// axis.
const maVector3D kBoxMin(0, 0, 0), kBoxMax(1, 1, 1);
} // namespace

// ---- Planes

TEST(maPlane, FromPointsAndDegenerateTriangles)
{
    maPlane plane;
    // The normal is (p1 - p0) x (p2 - p0), here X x Y = +Z, so swapping two points would flip it.
    maPlane_FromPoints(&plane, maVector3D(0, 0, 0), maVector3D(1, 0, 0), maVector3D(0, 1, 0));
    EXPECT_VEC3_EQ(plane.normal, maVector3D(0, 0, 1));
    EXPECT_EQ(plane.d, 0.0f);
    // A point p on the plane satisfies normal . p + d = 0, so d = -(0 * 0 + 0 * 0 + 1 * 5) = -5.
    maPlane_FromPoints(&plane, maVector3D(0, 0, 5), maVector3D(1, 0, 5), maVector3D(0, 1, 5));
    EXPECT_EQ(plane.d, -5.0f);

    // Collinear points give the zero plane; a cross product of length exactly 0.001 a real one.
    maPlane_FromPoints(&plane, maVector3D(0, 0, 0), maVector3D(1, 1, 1), maVector3D(2, 2, 2));
    EXPECT_VEC3_EQ(plane.normal, kZero);
    EXPECT_EQ(plane.d, 0.0f);
    maPlane_FromPoints(&plane, maVector3D(0, 0, 0), maVector3D(1, 0, 0), maVector3D(0, 0.001f, 0));
    EXPECT_VEC3_NEAR(plane.normal, maVector3D(0, 0, 1), 1e-6f);
    // The cross product now has length 0.0009, just under the limit, so a thin triangle is treated
    // like a collinear one.
    maPlane_FromPoints(&plane, maVector3D(0, 0, 0), maVector3D(1, 0, 0), maVector3D(0, 0.0009f, 0));
    EXPECT_VEC3_EQ(plane.normal, kZero);

    // Unlike maPlane_FromPoints, this variant does not replace a degenerate result with the zero
    // plane. Callers must rule out collinear points themselves or test the normal.
    maPlane_FromTriangle(&plane, maVector3D(0, 0, 0), maVector3D(1, 1, 1), maVector3D(2, 2, 2));
    EXPECT_FALSE(std::isfinite(plane.normal.x));

    // d = -(0 * 7 + 1 * 3 + 0 * 9) = -3, and the point at y = 5 then lies 5 - 3 = 2 in front of
    // the plane.
    maPlane_FromNormalAndPoint(&plane, maVector3D(0, 1, 0), maVector3D(7, 3, 9));
    EXPECT_EQ(plane.d, -3.0f);
    EXPECT_EQ(maPlane_DistanceToPoint(maVector3D(0, 5, 0), plane), 2.0f);
}

TEST(maPlane, ClassifyPointAtTheTolerance)
{
    const maPlane plane{{0, 1, 0}, 0.0f};
    struct Case { float y; int expected; };
    // The result is 0 in front, 1 behind and 2 on the plane. A distance equal to the tolerance
    // still counts as on the plane, and the next float or so beyond 0.25 on either side does not.
    const Case cases[] = {{0.25f, 2}, {0.2500001f, 0}, {-0.25f, 2}, {-0.2500001f, 1}, {0.0f, 2}, {3.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(maPlane_ClassifyPoint(plane, maVector3D(1, c.y, 1), 0.25f), c.expected) << c.y;
}

TEST(maPlane, LinesAndSegments)
{
    const maPlane plane{{0, 1, 0}, -1.0f}; // y = 1
    maVector3D r;
    float t = -5.0f;
    // The line climbs 4 in y and the plane is at 1, so t = 1 / 4 and the point is 0.25 * (2, 4, 0)
    // = (0.5, 1, 0).
    ASSERT_TRUE(maPlane_IntersectLine(&r, &t, maVector3D(0, 0, 0), maVector3D(2, 4, 0), plane));
    EXPECT_EQ(t, 0.25f);
    EXPECT_VEC3_EQ(r, maVector3D(0.5f, 1, 0));
    // Beyond the segment: t is not limited; t may be absent.
    ASSERT_TRUE(maPlane_IntersectLine(&r, nullptr, maVector3D(0, 2, 0), maVector3D(0, 3, 0), plane));
    // Here t = (1 - 2) / (3 - 2) = -1, so the hit lies behind the start. Callers that want a
    // segment test must check t themselves.
    EXPECT_VEC3_EQ(r, maVector3D(0, 1, 0));
    // Parallel, also inside the plane.
    EXPECT_FALSE(maPlane_IntersectLine(&r, &t, maVector3D(0, 2, 0), maVector3D(5, 2, 0), plane));
    EXPECT_FALSE(maPlane_IntersectLine(&r, &t, maVector3D(0, 1, 0), maVector3D(5, 1, 0), plane));
    // This form returns its output pointer instead of a flag, so the result can be used directly
    // in an expression but a parallel line is not reported.
    EXPECT_VEC3_EQ(*maPlane_LineIntersectionPoint(&r, plane, maVector3D(0, 0, 0), maVector3D(0, 4, 0)),
                   maVector3D(0, 1, 0));

    // The crossing parameter decides the outcome. The second row gives t = (1 - 3) / 2 = -1 and
    // the third gives t = (1 + 3) / 1 = 4, so each falls back to dropping the nearer end onto the
    // plane. A segment lying in the plane gives 0 / 0, which must still lead to a usable point.
    struct Case { maVector3D a, b, expected; };
    const Case cases[] = {
        {{0, 0, 0}, {0, 4, 0}, {0, 1, 0}},  // crossing
        {{1, 3, 0}, {1, 5, 0}, {1, 1, 0}},  // t < 0: projection of a
        {{1, -3, 0}, {2, -2, 0}, {2, 1, 0}}, // t > 1: projection of b
        {{1, 1, 0}, {2, 1, 0}, {2, 1, 0}},  // in the plane (t not a number): projection of b
    };
    for (const Case& c : cases)
        EXPECT_VEC3_EQ(*maPlane_ClosestPointToSegment(&r, plane, c.a, c.b), c.expected);

    EXPECT_VEC3_EQ(*maPlane_ProjectPoint(&r, plane, maVector3D(3, 7, 3)), maVector3D(3, 1, 3));
    // With unit normals along the axes, d is the negated offset, so these are the planes x = 2, y
    // = 3 and z = -4, and the common point can be read off directly.
    const maPlane x{{1, 0, 0}, -2.0f}, y{{0, 1, 0}, -3.0f}, z{{0, 0, 1}, 4.0f};
    EXPECT_VEC3_EQ(*maPlane_IntersectionOfThree(&r, x, y, z), maVector3D(2, 3, -4));
}

// ---- Boxes and spheres

TEST(maBoundingSphere, TouchingSpheresDoNotIntersect)
{
    // The centres are 3 apart and the radii add up to 3. The comparison is strict, so contact
    // alone is not an intersection.
    EXPECT_FALSE(maBoundingSphere_IntersectsSphere(maVector3D(0, 0, 0), 1.0f, maVector3D(3, 0, 0), 2.0f));
    EXPECT_TRUE(maBoundingSphere_IntersectsSphere(maVector3D(0, 0, 0), 1.0f, maVector3D(2.999f, 0, 0), 2.0f));
    // The strict comparison also means that two zero-radius spheres at the same place do not
    // intersect, since 0 is not less than 0.
    EXPECT_FALSE(maBoundingSphere_IntersectsSphere(maVector3D(0, 0, 0), 0.0f, maVector3D(0, 0, 0), 0.0f));

    maBoundingSphere sphere;
    // The two points become the ends of a diameter: the distance is sqrt(36 + 64) = 10, which
    // gives radius 5 around the midpoint.
    maBoundingSphere_FromTwoPoints(&sphere, maVector3D(0, 0, 0), maVector3D(0, 6, 8));
    EXPECT_VEC3_EQ(sphere.centre, maVector3D(0, 3, 4));
    EXPECT_EQ(sphere.radius, 5.0f);

    maAlignedBox box;
    // Min and max are chosen per component, so each corner of the box may mix coordinates from
    // both points.
    maAlignedBox_FromTwoPoints(&box, maVector3D(1, -2, 3), maVector3D(-1, 2, 0));
    EXPECT_VEC3_EQ(box.min, maVector3D(-1, -2, 0));
    EXPECT_VEC3_EQ(box.max, maVector3D(1, 2, 3));
    // The empty box must be the starting value when points are gathered. Starting from a box of
    // zeros would keep min at the origin instead of moving it to the first point.
    box = maAlignedBox_Empty;
    maBoundingBox_AddPoint(&box, maVector3D(5, 6, 7));
    EXPECT_VEC3_EQ(box.min, maVector3D(5, 6, 7));
    EXPECT_VEC3_EQ(box.max, maVector3D(5, 6, 7));
}

// ---- Segments against spheres

TEST(maSegment, SphereContact)
{
    // The sphere covers x from 4 to 6 on the axis, so the expected entry and exit points below are
    // x = 4 and x = 6.
    const maVector3D centre(5, 0, 0), x(1, 0, 0);
    maVector3D r;
    // Entry point.
    EXPECT_EQ(maSegment_SphereContact(&r, kZero, x, 10.0f, centre, 1.0f), 1);
    EXPECT_VEC3_EQ(r, maVector3D(4, 0, 0));
    // The output pointer is optional for callers that need just the yes or no answer.
    EXPECT_EQ(maSegment_SphereContact(nullptr, kZero, x, 10.0f, centre, 1.0f), 1);
    // Too short, or passing by.
    EXPECT_EQ(maSegment_SphereContact(&r, kZero, x, 3.9f, centre, 1.0f), 0);
    // The line runs 1.01 from the centre, just outside the radius of 1, so length does not matter
    // here.
    EXPECT_EQ(maSegment_SphereContact(&r, maVector3D(0, 1.01f, 0), x, 10.0f, centre, 1.0f), 0);
    // Starting inside and leaving: the exit point; staying inside: (0, 0, 0).
    r = maVector3D(9, 9, 9);
    EXPECT_EQ(maSegment_SphereContact(&r, maVector3D(5, 0, 0), x, 3.0f, centre, 1.0f), 1);
    EXPECT_VEC3_EQ(r, maVector3D(6, 0, 0));
    // Seeding r again matters: the zeros expected below must come from this call and not from an
    // earlier one.
    r = maVector3D(9, 9, 9);
    // The segment runs from x = 4.5 to 5.5 and meets no surface, yet the result is 1. A result of
    // 1 therefore means overlap, and does not promise that r is a surface point.
    EXPECT_EQ(maSegment_SphereContact(&r, maVector3D(4.5f, 0, 0), x, 1.0f, centre, 1.0f), 1);
    EXPECT_VEC3_EQ(r, kZero);
}

TEST(maSegment, SphereCrossings)
{
    const maVector3D centre(5, 0, 0), x(1, 0, 0);
    maVector3D r1, r2;
    // With both outputs supplied, the return value is the number of crossings, and they are
    // written in the order met along the segment.
    EXPECT_EQ(maSegment_SphereCrossings(&r1, &r2, kZero, x, 10.0f, centre, 1.0f), 2);
    EXPECT_VEC3_EQ(r1, maVector3D(4, 0, 0));
    EXPECT_VEC3_EQ(r2, maVector3D(6, 0, 0));
    // Ends inside: entry only.
    EXPECT_EQ(maSegment_SphereCrossings(&r1, &r2, kZero, x, 5.0f, centre, 1.0f), 1);
    EXPECT_VEC3_EQ(r1, maVector3D(4, 0, 0));
    // r2 still held (6, 0, 0) from the call before, so this shows that an output without a
    // crossing is cleared.
    EXPECT_VEC3_EQ(r2, kZero);
    // Starts inside: the exit in r1.
    EXPECT_EQ(maSegment_SphereCrossings(&r1, &r2, maVector3D(5, 0, 0), x, 5.0f, centre, 1.0f), 1);
    // A single crossing goes to r1 whether it is an entry or an exit, so the count alone does not
    // tell the two apart.
    EXPECT_VEC3_EQ(r1, maVector3D(6, 0, 0));
    // Wholly inside: nothing written but zeros.
    EXPECT_EQ(maSegment_SphereCrossings(&r1, &r2, maVector3D(4.5f, 0, 0), x, 1.0f, centre, 1.0f), 1);
    EXPECT_VEC3_EQ(r1, kZero);
    // The segment crosses the sphere twice, but without a second output the count is 1. Callers
    // must not compare counts between the two ways of calling.
    EXPECT_EQ(maSegment_SphereCrossings(&r1, nullptr, kZero, x, 10.0f, centre, 1.0f), 1);
    EXPECT_EQ(maSegment_SphereCrossings(&r1, &r2, kZero, x, 3.0f, centre, 1.0f), 0);

    // The projection onto the ray is at 5, beyond the length of 2, so it is limited to the end. In
    // the next case it is at -5 and is limited to the start.
    EXPECT_VEC3_EQ(*maRay_ClosestPoint(&r1, kZero, x, 2.0f, maVector3D(5, 1, 0)), maVector3D(2, 0, 0));
    EXPECT_VEC3_EQ(*maRay_ClosestPoint(&r1, kZero, x, 2.0f, maVector3D(-5, 1, 0)), kZero);
}

// ---- Closest points and capsules

TEST(maSegment, ClosestPointsOfCrossingSegments)
{
    // s and e are the ends of a segment, and r0 and r1 are the expected nearest points on the
    // first and the second segment.
    struct Case { maVector3D s0, e0, s1, e1, r0, r1; };
    const Case cases[] = {
        // Crossing skew segments: interior points.
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        // Closest at an end of the first.
        {{2, 0, 0}, {4, 0, 0}, {0, -1, 1}, {0, 1, 1}, {2, 0, 0}, {0, 0, 1}},
        // Closest at ends of both.
        {{2, 0, 0}, {4, 0, 0}, {0, 3, 1}, {0, 5, 1}, {2, 0, 0}, {0, 3, 1}},
        // A point against a segment, and two points.
        {{0, 5, 0}, {0, 5, 0.0005f}, {-1, 0, 0}, {1, 0, 0}, {0, 5, 0}, {0, 0, 0}},
        {{-1, 0, 0}, {1, 0, 0}, {3, 5, 0}, {3, 5, 0}, {1, 0, 0}, {3, 5, 0}},
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        maVector3D r0, r1;
        maSegment_ClosestPoints(&r0, &r1, c.s0, c.e0, c.s1, c.e1);
        EXPECT_LT(MaxDifference(r0, c.r0), 1e-6f);
        EXPECT_LT(MaxDifference(r1, c.r1), 1e-6f);
    }
}

TEST(maSegment, ClosestPointsAgreeWithBruteForce)
{
    // A fixed seed gives the same segments on each run, so a failure can be repeated.
    std::mt19937 rng(20);
    for (int i = 0; i < 500; ++i)
    {
        const maVector3D s0 = RandomVector(rng, 5), e0 = RandomVector(rng, 5);
        const maVector3D s1 = RandomVector(rng, 5), e1 = RandomVector(rng, 5);
        maVector3D r0, r1;
        maSegment_ClosestPoints(&r0, &r1, s0, e0, s1, e1);
        const double found = std::sqrt(double(maVector3D::LengthSquared(maVector3D(r0.x - r1.x, r0.y - r1.y, r0.z - r1.z))));
        double best = 1e30;
        // For a first segment of length L, the best parameter is at most half a step from a
        // sample, so the sampled distance is too long by at most L / 400. The allowance of 0.05
        // below therefore covers lengths up to 20.
        const int steps = 200;
        for (int a = 0; a <= steps; ++a)
        {
            const double ta = double(a) / steps;
            const double p[3] = {s0.x + (e0.x - s0.x) * ta, s0.y + (e0.y - s0.y) * ta, s0.z + (e0.z - s0.z) * ta};
            // Exact closest point on the second segment to p.
            const double d[3] = {e1.x - s1.x, e1.y - s1.y, e1.z - s1.z};
            const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // This is the parameter of p projected onto the line of the second segment. It needs a
            // second segment of non-zero length, which the random ends provide in practice.
            double tb = ((p[0] - s1.x) * d[0] + (p[1] - s1.y) * d[1] + (p[2] - s1.z) * d[2]) / len2;
            // Limiting the parameter to [0, 1] turns the closest point on the line into the
            // closest point on the segment.
            tb = std::fmin(1.0, std::fmax(0.0, tb));
            const double q[3] = {s1.x + d[0] * tb - p[0], s1.y + d[1] * tb - p[1], s1.z + d[2] * tb - p[2]};
            best = std::fmin(best, std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
        }
        // The brute force samples the first segment, so it can only be longer.
        EXPECT_LE(found, best + 1e-4);
        // The lower bound catches a result that is too short, which would mean that a returned
        // point lies off its segment.
        EXPECT_GE(found, best - 0.05 - 1e-4);
    }
}

TEST(maSegment, ClosestPointsOfParallelSegmentsAverage)
{
    // Parallel segments have many equally near pairs, so the expected pair is a chosen one. In the
    // first row the centres are at x = 1 and x = 2 with half-lengths of 1 each, which puts the
    // pair halfway, at x = 1.5.
    struct Case { maVector3D s0, e0, s1, e1, r0, r1; };
    const Case cases[] = {
        // Overlapping in x on [1, 2]: the pair lies across the overlap, in proportion to the half-lengths.
        {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}},
        // Opposite directions, same overlap.
        {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}},
        // Disjoint along the line: the nearest ends.
        {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {5, 1, 0}, {1, 0, 0}, {3, 1, 0}},
    };
    for (const Case& c : cases)
    {
        maVector3D r0, r1;
        maSegment_ClosestPoints(&r0, &r1, c.s0, c.e0, c.s1, c.e1);
        // The general solution for two lines divides by a term that is zero for parallel
        // directions, so a missed special case would show up here as a value that is not finite.
        EXPECT_TRUE(std::isfinite(r0.x) && std::isfinite(r1.x));
        EXPECT_LT(MaxDifference(r0, c.r0), 1e-6f);
        EXPECT_LT(MaxDifference(r1, c.r1), 1e-6f);
    }
}

TEST(maCapsule, IntersectsCapsule)
{
    maVector3D r0, r1;
    // Axes 2 apart: radii summing to 2 touch (no intersection), more intersect.
    EXPECT_FALSE(maCapsule_IntersectsCapsule(maVector3D(-1, 0, 0), maVector3D(1, 0, 0), 1.0f, maVector3D(0, -1, 2),
                                             maVector3D(0, 1, 2), 1.0f, &r0, &r1));
    EXPECT_TRUE(maCapsule_IntersectsCapsule(maVector3D(-1, 0, 0), maVector3D(1, 0, 0), 1.0f, maVector3D(0, -1, 2),
                                            maVector3D(0, 1, 2), 1.01f, &r0, &r1));
    // The reported points lie on the axes of the capsules, not on their surfaces, so their
    // distance is 2 whatever the radii are.
    EXPECT_VEC3_EQ(r0, maVector3D(0, 0, 0));
    EXPECT_VEC3_EQ(r1, maVector3D(0, 0, 2));
}

TEST(maLine, IntersectCapsule)
{
    // The capsule starts at end and runs 4 along axis, so its core spans z = 0 to 4 and the caps
    // of radius 1 reach from z = -1 to z = 5.
    const maVector3D end(0, 0, 0), axis(0, 0, 1);
    float t[2] = {0, 0};
    // Along the axis from far away: the two cap points at length/2 + radius from the centre
    // (z = 2), that is z = -1 and z = 5.
    ASSERT_EQ(maLine_IntersectCapsule(maVector3D(0, 0, -10), axis, end, axis, 4.0f, 1.0f, t), 2);
    EXPECT_FLOAT_EQ(t[0], 9.0f);
    EXPECT_FLOAT_EQ(t[1], 15.0f);
    // From z = 10 downwards the upper cap is met first: 10 - 5 = 5, then 10 + 1 = 11. The
    // parameters follow the line's direction, not the capsule's.
    ASSERT_EQ(maLine_IntersectCapsule(maVector3D(0, 0, 10), maVector3D(0, 0, -1), end, axis, 4.0f, 1.0f, t), 2);
    EXPECT_FLOAT_EQ(t[0], 5.0f);
    EXPECT_FLOAT_EQ(t[1], 11.0f);
    EXPECT_EQ(maLine_IntersectCapsule(maVector3D(2, 0, -10), axis, end, axis, 4.0f, 1.0f, t), 0);

    // Across the cylinder part.
    ASSERT_EQ(maLine_IntersectCapsule(maVector3D(-5, 0, 2), maVector3D(1, 0, 0), end, axis, 4.0f, 1.0f, t), 2);
    EXPECT_FLOAT_EQ(t[0], 4.0f);
    EXPECT_FLOAT_EQ(t[1], 6.0f);
    // Across the lower cap only (z = -0.5 is below the axis start).
    ASSERT_EQ(maLine_IntersectCapsule(maVector3D(-5, 0, -0.6f), maVector3D(1, 0, 0), end, axis, 4.0f, 1.0f, t), 2);
    // At 0.6 below the centre of the cap, half the chord is sqrt(1 - 0.36) = 0.8, on either side
    // of x = 0, which is 5 away from the start.
    EXPECT_NEAR(t[0], 5.0f - 0.8f, 1e-5f);
    EXPECT_NEAR(t[1], 5.0f + 0.8f, 1e-5f);
    // Diagonal: enters through the cylinder, leaves through the upper cap; ascending order.
    maVector3D d;
    maVector3D::Normalised(&d, maVector3D(1, 0, 1));
    // The start is on the surface at x = -1, so the first parameter is close to 0. The second
    // point is (1, 0, 4), on the join of cylinder and cap, which must not be counted twice.
    const int n = maLine_IntersectCapsule(maVector3D(-1, 0, 2), d, end, axis, 4.0f, 1.0f, t);
    ASSERT_EQ(n, 2);
    EXPECT_LT(t[0], t[1]);
    for (int i = 0; i < 2; ++i)
    {
        const maVector3D p(-1 + d.x * t[i], 0, 2 + d.z * t[i]);
        maVector3D q;
        // The closest point is limited to the core segment, so a distance of 1 is the right test
        // for hits on the cylinder and on the caps alike.
        maRay_ClosestPoint(&q, end, axis, 4.0f, p);
        EXPECT_NEAR(maVector3D::Distance(p, q), 1.0f, 1e-5f);
    }
    // Missing entirely.
    EXPECT_EQ(maLine_IntersectCapsule(maVector3D(-5, 3, 2), maVector3D(1, 0, 0), end, axis, 4.0f, 1.0f, t), 0);
}

TEST(maSphere, SweepAgainstCapsule)
{
    maVector3D contact, normal;
    EXPECT_TRUE(maSphere_SweepAgainstCapsule(maVector3D(-5, 0, 2), maVector3D(1, 0, 0), 0.5f, kZero,
                                             maVector3D(0, 0, 1), 4.0f, 1.0f, &contact, &normal));
    // The contact is the sphere's centre at the moment of touching, not the touching point: the
    // capsule is in effect grown to radius 1 + 0.5 = 1.5 and hit by a line.
    EXPECT_VEC3_NEAR(contact, maVector3D(-1.5f, 0, 2), 1e-6f);
    EXPECT_VEC3_NEAR(normal, maVector3D(-1, 0, 0), 1e-6f);
    // The line, not only the forward ray, is tested.
    EXPECT_TRUE(maSphere_SweepAgainstCapsule(maVector3D(5, 0, 2), maVector3D(1, 0, 0), 0.5f, kZero,
                                             maVector3D(0, 0, 1), 4.0f, 1.0f, &contact, &normal));
    EXPECT_VEC3_NEAR(contact, maVector3D(-1.5f, 0, 2), 1e-6f);
    // The path runs 2 from the axis, more than the combined radius of 1.5, so it misses.
    EXPECT_FALSE(maSphere_SweepAgainstCapsule(maVector3D(-5, 2, 2), maVector3D(1, 0, 0), 0.5f, kZero,
                                              maVector3D(0, 0, 1), 4.0f, 1.0f, &contact, &normal));
}

TEST(maLine2D, Intersection)
{
    maVector2D r;
    ASSERT_TRUE(maLine2D_Intersection(&r, maVector2D(0, 0), maVector2D(2, 2), maVector2D(0, 2), maVector2D(2, 0)));
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, 1.0f);
    EXPECT_TRUE(maLine2D_Intersection(nullptr, maVector2D(0, 0), maVector2D(2, 2), maVector2D(0, 2), maVector2D(2, 0)));
    // Both lines have slope 1, so there is no single crossing point to report.
    EXPECT_FALSE(maLine2D_Intersection(&r, maVector2D(0, 0), maVector2D(1, 1), maVector2D(0, 1), maVector2D(1, 2)));
}

// ---- Segments against boxes

TEST(maSegment, IntersectsBox)
{
    struct Case { maVector3D s, e; bool expected; const char* what; };
    // Touching counts as a hit. The diagonal entry reaches y = 0 at t = 2/3, where x = 1, so it
    // meets just an edge. The segment above the corner overlaps the box's range on each axis, but
    // at x = 0 it is already at y = 1.83, so comparing ranges alone would wrongly accept it.
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true, "through"},
        {{0.5f, 0.5f, 0.5f}, {5, 5, 5}, true, "starts inside"},
        {{5, 5, 5}, {1, 1, 1}, true, "ends on a corner"},
        {{-1, 0, 0.5f}, {2, 0, 0.5f}, true, "along the face y = min"},
        {{-1, 2, 0.5f}, {2, 2, 0.5f}, false, "both above"},
        {{-1, -1, 0.5f}, {2, 0.5f, 0.5f}, true, "diagonal entry"},
        {{-1, 0.5f, 0.5f}, {0.5f, 2.5f, 0.5f}, false, "passes above the corner"},
        {{2, 0.5f, 0.5f}, {2, 0.7f, 0.5f}, false, "both beyond x max"},
        {{-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -1.5f}, false, "passes outside"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maSegment_IntersectsBox(c.s, c.e, kBoxMin, kBoxMax), c.expected) << c.what;
}

TEST(maSegment, IntersectBoxEntryFace)
{
    struct Case { maVector3D s, e; bool hit; float t; maVector3D normal; const char* what; };
    // The parameter is a fraction of the whole segment: from x = -1 to 3, the face x = 0 is
    // reached at 1 / 4. Normals point out of the box, and a start inside is a hit at 0 with a zero
    // normal, which callers must not use as a direction.
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true, 0.25f, {-1, 0, 0}, "x-min face"},
        {{0.5f, 3, 0.5f}, {0.5f, -1, 0.5f}, true, 0.5f, {0, 1, 0}, "y-max face"},
        {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, true, 0.0f, {0, 0, 0}, "starts inside"},
        // The x-max plane is crossed at 0.6 and the y-min plane at 0.4: the smaller wins.
        {{0.4f, -0.4f, 0.5f}, {1.4f, 0.6f, 0.5f}, true, 0.4f, {0, -1, 0}, "smallest parameter"},
        // Touching only the edge x = 0, y = 0: the first face in the order (x-min).
        {{-1, 1, 0.5f}, {1, -1, 0.5f}, true, 0.5f, {-1, 0, 0}, "edge"},
        {{-1, 2, 0.5f}, {2, 2, 0.5f}, false, 0.0f, {0, 0, 0}, "outside"},
    };
    for (const Case& c : cases)
    {
        float t = -9.0f;
        maVector3D normal(9, 9, 9);
        ASSERT_EQ(maSegment_IntersectBox(&t, c.s, c.e, kBoxMin, kBoxMax, &normal), c.hit) << c.what;
        // The outputs are compared after a hit only, so these cases promise nothing about their
        // contents after a miss.
        if (!c.hit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
        EXPECT_VEC3_EQ(normal, c.normal);
    }
}

TEST(maSegment, ExitBox)
{
    struct Case { maVector3D s, e; bool hit; float t; maVector3D normal; const char* what; };
    // The start must be inside for a hit. From z = 0.5 to 2.5 the face z = 1 is left at 0.5 / 2 =
    // 0.25. A segment that never leaves also returns true, and the zero normal tells it apart.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 2.5f}, true, 0.25f, {0, 0, 1}, "inside to outside"},
        {{0.5f, 0.5f, 0.5f}, {-1.5f, 0.5f, 0.5f}, true, 0.25f, {-1, 0, 0}, "out through x-min"},
        {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, true, 0.0f, {0, 0, 0}, "wholly inside"},
        {{-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, false, 0.0f, {0, 0, 0}, "outside to inside"},
        {{-1, 2, 0.5f}, {2, 2, 0.5f}, false, 0.0f, {0, 0, 0}, "outside"},
    };
    for (const Case& c : cases)
    {
        float t = -9.0f;
        maVector4D normal(9, 9, 9, 9);
        ASSERT_EQ(maSegment_ExitBox(&t, c.s, c.e, kBoxMin, kBoxMax, &normal), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
        EXPECT_VEC3_EQ(maVector3D(normal.x, normal.y, normal.z), c.normal);
        // w was seeded with 9 and must come back as 0, which marks the normal as a direction that
        // a translation would not move.
        EXPECT_EQ(normal.w, 0.0f);
    }
}

TEST(maVector3D, ComplementBasisIsOrthonormal)
{
    std::mt19937 rng(21);
    // Axis directions come first because a basis built with the help of a fixed axis can collapse
    // when the input is parallel to that axis.
    const maVector3D fixed[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 300; ++i)
    {
        maVector3D n;
        if (i < 4)
            n = fixed[i];
        else
            maVector3D::Normalised(&n, RandomVector(rng, 1.0f));
        maVector3D u, v;
        maVector3D_ComplementBasis(&u, &v, n);
        EXPECT_NEAR(maVector3D::Length(u), 1.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Length(v), 1.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Dot(u, n), 0.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Dot(v, n), 0.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Dot(u, v), 0.0f, 1e-6f);
    }
}

// ---- Triangles

TEST(maTriangle, ContainsPointByProjection)
{
    const maVector3D flatY[3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}; // normal along Y: X and Z used
    const maVector3D flatZ[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}; // normal along Z: X and Y used
    const maVector3D flatX[3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}; // normal along X: Y and Z used
    struct Case { const maVector3D* triangle; maVector3D normal, p; bool expected; const char* what; };
    // The component along the normal is dropped, so height plays no part. Points on an edge line
    // pass, even at x = 5 where the edge ends at 2, so for such points a true result does not
    // prove that they are inside the triangle.
    const Case cases[] = {
        {flatY, {0, 1, 0}, {0.5f, 7, 0.5f}, true, "inside, height ignored"},
        {flatY, {0, 1, 0}, {1, 0, 1}, true, "on the hypotenuse"},
        {flatY, {0, 1, 0}, {1.5f, 0, 1}, false, "outside"},
        {flatY, {0, 1, 0}, {5, 0, 0}, true, "on the line through p0 and p1"},
        {flatZ, {0, 0, 1}, {0.5f, 0.5f, 3}, true, "XY inside"},
        {flatZ, {0, 0, 1}, {0.5f, -0.5f, 0}, false, "XY outside"},
        {flatX, {1, 0, 0}, {4, 0.5f, 0.5f}, true, "YZ inside"},
        {flatX, {1, 0, 0}, {0, 1.5f, 1}, false, "YZ outside"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maTriangle_ContainsPointByProjection(c.triangle, c.normal, c.p), c.expected) << c.what;
}

TEST(maTriangle, ContainsPointByEdgePlanes)
{
    const maVector3D a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case { maVector3D p; bool expected; const char* what; };
    // Here a point on an edge line but beyond the edge is rejected, unlike in the projection test.
    // Height above the plane is again ignored.
    const Case cases[] = {
        {{0.5f, 0.5f, 3}, true, "inside, above the plane"},
        {{3, 3, 0}, false, "outside"},
        {{1, 0, 0}, true, "on an edge: behind it, behind none in front"},
        {{0, 0, 0}, true, "on a corner"},
        {{-1, 0, 0}, false, "on an edge line outside the triangle"},
    };
    for (const Case& k : cases)
    {
        // The plane is optional, and both ways of calling must agree, so a caller that already has
        // the plane can pass it in.
        EXPECT_EQ(maTriangle_ContainsPoint(k.p, a, b, c, nullptr), k.expected) << k.what;
        maPlane plane;
        maPlane_FromPoints(&plane, a, b, c);
        EXPECT_EQ(maTriangle_ContainsPoint(k.p, a, b, c, &plane), k.expected) << k.what;
    }
    // A degenerate triangle contains nothing.
    EXPECT_FALSE(maTriangle_ContainsPoint(maVector3D(1, 1, 1), a, maVector3D(1, 1, 1), maVector3D(2, 2, 2), nullptr));
}

TEST(maSegment, IntersectTriangle)
{
    const maVector3D a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case { maVector3D s, e; bool hit; float t; const char* what; };
    // Edges and corners belong to the triangle. In the first row z runs from -1 to 3 and meets the
    // plane at 1 / 4 of the segment.
    const Case cases[] = {
        {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 3}, true, 0.25f, "through"},
        {{1, 0, -1}, {1, 0, 1}, true, 0.5f, "through an edge"},
        {{0, 0, 1}, {0, 0, -1}, true, 0.5f, "through a corner"},
        {{3, 3, -1}, {3, 3, 1}, false, 0.0f, "beside"},
        {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 2}, false, 0.0f, "short of the plane"},
        {{0.5f, 0.5f, 1}, {1, 0.5f, 1}, false, 0.0f, "parallel"},
    };
    for (const Case& k : cases)
    {
        maVector3D point(9, 9, 9);
        float t = -9.0f;
        EXPECT_EQ(maSegment_IntersectTriangle(&point, &t, k.s, k.e, a, b, c), k.hit) << k.what;
        // Leaving out both outputs must not change the answer.
        EXPECT_EQ(maSegment_IntersectTriangle(nullptr, nullptr, k.s, k.e, a, b, c), k.hit) << k.what;
        if (k.hit)
        {
            EXPECT_NEAR(t, k.t, 1e-6f) << k.what;
        }
    }
}
