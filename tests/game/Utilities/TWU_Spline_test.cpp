/*
 * Checks the cubic spline helpers against curves whose answers can be worked out by hand: straight
 * segments, a near quarter circle and a symmetric arch. Straight and QuarterCircle build most of
 * these curves, and the tests compare sampled points, lengths, closest parameters, frames and
 * curvatures with plain geometry. A place on a path is a cursor, a segment index with a t from 0
 * to 1, so the cursor tests concentrate on joins and path ends. The rest covers box, sign and
 * corner helpers and the database layout of the spline type.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_AttributeType.h"
#include "Database/DB_TypeManager.h"
#include "Utilities/TWU_Spline.h"

namespace
{
constexpr float kPi = 3.14159265f;
// Control-point distance that makes a cubic follow a quarter circle closely.
constexpr float kQuarterCircle = 0.5522847f;

// With this spacing t equals the fraction of the length covered: from x 0 to x 10, t 0.25 lies at
// x 2.5. The distance tests below rely on that. Equal end points give four equal points, a segment
// of length 0.
twuSpline3D Straight(const maVector3D& a, const maVector3D& b)
{
    // Control points at the thirds: the parameter runs at constant speed.
    return twuSpline3D{a,
                       maVector3D(a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3, a.z + (b.z - a.z) / 3),
                       maVector3D(a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3, a.z + 2 * (b.z - a.z) / 3),
                       b};
}

// Radius r in the horizontal plane from (r, 0, 0) to (0, 0, r).
twuSpline3D QuarterCircle(float r)
{
    // Each control point lies on the tangent at its end, so the curve leaves along +z and arrives
    // along -x. For r = 10 the midpoint is (7.07, 0, 7.07), again 10 from the centre.
    return twuSpline3D{maVector3D(r, 0, 0), maVector3D(r, 0, r * kQuarterCircle), maVector3D(r * kQuarterCircle, 0, r),
                       maVector3D(0, 0, r)};
}

// The tolerance holds for each axis by itself, not for the distance between the points. A
// tolerance of 0 asks for equal values, and a NaN fails at any tolerance.
void ExpectNear(const maVector3D& a, const maVector3D& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

TEST(TwuSpline, MakeStoresStartControlsEndFromStartEndControlArguments)
{
    // The arguments come as start, end, control 1, control 2, while the fields run start, control
    // 1, control 2, end. Twelve different numbers make any mix-up of the two orders show.
    const twuSpline3D s = twuSpline_Make(1, 2, 3, 10, 11, 12, 4, 5, 6, 7, 8, 9);
    ExpectNear(s.start, maVector3D(1, 2, 3), 0);
    ExpectNear(s.control1, maVector3D(4, 5, 6), 0);
    ExpectNear(s.control2, maVector3D(7, 8, 9), 0);
    ExpectNear(s.end, maVector3D(10, 11, 12), 0);
}

TEST(TwuSpline, AdvanceCursorCarriesAcrossSegmentsAndClampsAtThePathEnds)
{
    // Read segment + t as one number: 0.9 + 1.5 = 2.4 gives segment 2 at 0.4, and 2.3 - 1.5 = 0.8
    // gives segment 0 at 0.8. Running off the far end gives the last segment at t 1, not a segment
    // index equal to the count.
    const struct
    {
        int32_t segment;
        float t, dt;
        int32_t count;
        int32_t wantSegment;
        float wantT;
    } cases[] = {
        {0, 0.9f, 1.5f, 3, 2, 0.4f},   // two carries
        {0, 0.9f, 5.0f, 3, 2, 1.0f},   // stops at the end of the last segment
        {0, 0.2f, -0.5f, 3, 0, 0.0f},  // stops at the start of the first
        {2, 0.3f, -1.5f, 3, 0, 0.8f},  // backwards across two
        {0, 0.5f, 0.25f, 1, 0, 0.75f},
        {0, 0.5f, 2.0f, 1, 0, 1.0f},
    };
    for (const auto& c : cases)
    {
        // The cursor takes t first and the segment second, the reverse of the case table.
        twuSplineCursor cursor{c.t, c.segment};
        twuSpline_AdvanceCursor(&cursor, c.dt, c.count);
        EXPECT_EQ(cursor.segment, c.wantSegment) << c.segment << " " << c.t << " " << c.dt;
        EXPECT_NEAR(cursor.t, c.wantT, 1e-5f) << c.segment << " " << c.t << " " << c.dt;
    }
}

TEST(TwuSpline, SamplesGivePointTangentDirectionAndOffset)
{
    // An arch symmetric about x = 1.5. At t 0.5 the weights 1, 3, 3, 1 over 8 give x = (9 + 3) / 8
    // = 1.5 and z = (9 + 9) / 8 = 2.25, where the curve runs level along +x.
    const twuSpline3D s{maVector3D(0, 0, 0), maVector3D(0, 0, 3), maVector3D(3, 0, 3), maVector3D(3, 0, 0)};
    const struct
    {
        float t;
        maVector3D point;
        maVector3D direction;
    } cases[] = {
        {0.0f, maVector3D(0, 0, 0), maVector3D(0, 0, 1)},
        {0.5f, maVector3D(1.5f, 0, 2.25f), maVector3D(1, 0, 0)},
        {1.0f, maVector3D(3, 0, 0), maVector3D(0, 0, -1)},
    };
    for (const auto& c : cases)
    {
        ExpectNear(twuSpline_Sample(s, c.t).point, c.point, 1e-5f);
        const twuSplineDirectionSample d = twuSpline_SampleWithDirection(s, c.t);
        // The ahead field is a place, the point plus one unit along the curve, and not the
        // direction itself.
        ExpectNear(d.ahead, maVector3D(c.point.x + c.direction.x, c.point.y, c.point.z + c.direction.z), 1e-5f);
        // Sideways is direction x up: to the right when looking along the curve.
        const maVector3D side(-c.direction.z, 0, c.direction.x);
        ExpectNear(twuSpline_SampleWithOffset(s, c.t, 2.0f).point,
                   maVector3D(c.point.x + 2 * side.x, 0, c.point.z + 2 * side.z), 1e-5f);
        // The query is 4 straight above the sampled point, so the squared distance is 16.
        EXPECT_FLOAT_EQ(twuSpline_SampleWithDistance(s, maVector3D(c.point.x, 4, c.point.z), c.t).distanceSquared,
                        16.0f);
    }
    // On a climbing curve the offset is not renormalised: it shrinks with the slope.
    const twuSpline3D climb = Straight(maVector3D(0, 0, 0), maVector3D(0, 10, 10));
    // The direction is (0, 0.707, 0.707), and its cross product with up has length 0.707, so an
    // offset of 1 moves the point by only 0.707.
    const maVector3D shifted = twuSpline_SampleWithOffset(climb, 0.5f, 1.0f).point;
    EXPECT_NEAR(std::fabs(shifted.x), std::sqrt(0.5f), 1e-5f);
}

TEST(TwuSpline, ArcLengths)
{
    // The 3-4-5 line gives an exact length. The arcs need a wider tolerance because a cubic only
    // approximates a circle; by symmetry t 0.5 is half of the arc, 2.5 pi.
    const struct
    {
        twuSpline3D segment;
        float t0, t1, offset;
        float want, tolerance;
    } cases[] = {
        {Straight(maVector3D(0, 0, 0), maVector3D(3, 4, 0)), 0, 1, 0, 5.0f, 1e-5f},
        {Straight(maVector3D(0, 0, 0), maVector3D(3, 4, 0)), 0.25f, 0.75f, 0, 2.5f, 1e-5f},
        {Straight(maVector3D(0, 0, 0), maVector3D(0, 0, 0)), 0, 1, 0, 0.0f, 0},
        {QuarterCircle(10), 0, 1, 0, kPi * 5, 0.05f},
        {QuarterCircle(10), 0, 0.5f, 0, kPi * 2.5f, 0.03f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(twuSpline_ArcLength(c.segment, c.t0, c.t1), c.want, c.tolerance) << c.t0 << " " << c.t1;
    // The curve starts at (10, 0, 0) heading for +z, so its positive side points to the centre: an
    // offset of 2 runs at radius 8 (length 4 pi), and -2 at radius 12 (6 pi).
    const float inner = twuSpline_OffsetArcLength(QuarterCircle(10), 0, 1, 2.0f);
    const float outer = twuSpline_OffsetArcLength(QuarterCircle(10), 0, 1, -2.0f);
    EXPECT_NEAR(inner, kPi * 4, 0.05f);
    EXPECT_NEAR(outer, kPi * 6, 0.05f);
    // Non-finite input ends with a value instead of splitting for ever.
    const twuSpline3D broken{maVector3D(0, 0, 0), maVector3D(NAN, 0, 0), maVector3D(1, 0, 0), maVector3D(2, 0, 0)};
    (void)twuSpline_ArcLength(broken, 0, 1);
}

TEST(TwuSpline, ClosestParameterMatchesABruteForceSearch)
{
    const twuSpline3D line = Straight(maVector3D(0, 0, 0), maVector3D(10, 0, 0));
    const twuSpline3D arc = QuarterCircle(10);
    // The queries lie beside a curve, beyond either end of the line, at the arc's centre and off
    // its plane, so both inner minima and clamped ends occur.
    const struct
    {
        twuSpline3D segment;
        maVector3D query;
    } cases[] = {
        {line, maVector3D(5, 3, 0)},   {line, maVector3D(15, 0, 0)}, {line, maVector3D(-4, 2, 1)},
        {arc, maVector3D(0, 0, 0)},    {arc, maVector3D(20, 0, 20)}, {arc, maVector3D(11, 0, 1)},
        {arc, maVector3D(-5, 3, 12)},
    };
    for (const auto& c : cases)
    {
        // Starts above any distance in the table, so the first sample replaces it. The 10001
        // samples lie about 0.002 apart on the arc, well under the 0.02 tolerance below.
        float bestDistance = 1e30f;
        for (int i = 0; i <= 10000; ++i)
        {
            const twuSplineDistanceSample s = twuSpline_SampleWithDistance(c.segment, c.query, i / 10000.0f);
            if (s.distanceSquared < bestDistance)
                bestDistance = s.distanceSquared;
        }
        maVector3D point;
        const float t = twuSpline_FindClosestParameter(c.segment, c.query, &point);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        SCOPED_TRACE(testing::Message() << c.query.x << "," << c.query.y << "," << c.query.z);
        // The centre of the arc is equally far from every point: compare distances.
        EXPECT_NEAR(std::sqrt(twuSpline_SampleWithDistance(c.segment, c.query, t).distanceSquared),
                    std::sqrt(bestDistance), 0.02f);
        EXPECT_NEAR(std::sqrt(twu_DistanceSquared(point.x, point.y, point.z, c.query.x, c.query.y, c.query.z)),
                    std::sqrt(bestDistance), 0.02f);
        // The point output is optional: passing null must not change the parameter found.
        EXPECT_FLOAT_EQ(twuSpline_FindClosestParameter(c.segment, c.query, nullptr), t);
    }
    maVector3D end;
    EXPECT_FLOAT_EQ(twuSpline_FindClosestParameter(line, maVector3D(15, 0, 0), &end), 1.0f);
    ExpectNear(end, maVector3D(10, 0, 0), 1e-5f);
}

TEST(TwuSpline, MoveCursorByDistanceReachesTheStraightLineDistance)
{
    // The two segments join at x = 10, so a cursor's x is 10 * (segment + t). The second case
    // starts at 9 and moves 4 to 13, across the join; the third goes from 15 back to 7.
    const twuSpline3D path[] = {Straight(maVector3D(0, 0, 0), maVector3D(10, 0, 0)),
                                Straight(maVector3D(10, 0, 0), maVector3D(20, 0, 0))};
    const struct
    {
        twuSplineCursor start;
        float distance;
        float wantX;
    } cases[] = {
        {{0.2f, 0}, 3.0f, 5.0f},
        {{0.9f, 0}, 4.0f, 13.0f},   // across the join
        {{0.5f, 1}, -8.0f, 7.0f},   // backwards
        {{0.8f, 1}, 50.0f, 20.0f},  // cannot be reached: stops at the path's end
    };
    for (const auto& c : cases)
    {
        twuSplineCursor cursor = c.start;
        twuSpline_MoveCursorByDistance(&cursor, path, 2, c.distance, 0.0f);
        EXPECT_NEAR(twuSpline_Sample(path[cursor.segment], cursor.t).point.x, c.wantX, 0.01f) << c.distance;
    }
    // A distance of 0 pushes the cursor forward (its sign is taken as negative) and still ends.
    twuSplineCursor cursor{0.5f, 0};
    twuSpline_MoveCursorByDistance(&cursor, path, 2, 0.0f, 0.0f);
    // Adding the segment to t lets a cursor that crossed the join still count as moved forward.
    EXPECT_GE(cursor.t + float(cursor.segment), 0.5f);

    // By length: one speed-scaled step.
    twuSplineCursor walker{0.0f, 0};
    twuSpline_AdvanceCursorByLength(&walker, path, 2, 2.5f);
    // A step of 2.5 on a segment 10 long is a quarter of it. One step is exact here because the
    // speed is constant.
    EXPECT_NEAR(walker.t, 0.25f, 1e-5f);
}

TEST(TwuSpline, FrameFollowsTheDirectionAndShiftsSideways)
{
    const twuSpline3D s = Straight(maVector3D(0, 0, 0), maVector3D(10, 0, 0));
    maMatrix4x4 m;
    twuSpline_FrameAt(&m, s, 0.5f, 2.0f);
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-5f);  // forward row
    // Row 0 is the sideways axis and row 3 the position. The sideways axis is read back from the
    // matrix, so the test ties the shift to that axis without fixing which way it points.
    const maVector3D side(m.m[0][0], m.m[0][1], m.m[0][2]);
    ExpectNear(maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]), maVector3D(5 + 2 * side.x, 2 * side.y, 2 * side.z), 1e-5f);
    EXPECT_NEAR(std::fabs(side.z), 1.0f, 1e-5f);
}

TEST(TwuSpline, HorizontalCurvatureOfAQuarterCircleIsAboutOneOverRadius)
{
    EXPECT_NEAR(twuSpline_HorizontalCurvature(QuarterCircle(10), 0.5f), 0.1f, 0.005f);
    EXPECT_NEAR(twuSpline_MaxHorizontalCurvature(QuarterCircle(10), 8), 0.1f, 0.005f);
    // A sample count of 1 gives 0 even on a bent curve.
    EXPECT_FLOAT_EQ(twuSpline_MaxHorizontalCurvature(QuarterCircle(10), 1), 0.0f);
    EXPECT_NEAR(twuSpline_HorizontalCurvature(Straight(maVector3D(0, 0, 0), maVector3D(5, 3, 5)), 0.3f), 0.0f, 1e-5f);
}

TEST(TwuGeometry, SmallHelpers)
{
    // The box is its minimum corner followed by its maximum corner; a sphere is its centre
    // followed by its radius. The centre (3, 3, 1) is sqrt 2 = 1.414 from the nearest edge, within
    // 1.5.
    const float box[6] = {0, 0, 0, 2, 2, 2};
    const struct
    {
        float sphere[4];
        bool touches;
    } spheres[] = {
        {{1, 1, 1, 0.1f}, true},   // inside
        {{3, 1, 1, 1.0f}, true},   // surface just touches a face
        {{3, 1, 1, 0.99f}, false},
        {{3, 3, 1, 1.5f}, true},   // edge within reach
        {{3, 3, 3, 1.7f}, false},  // corner out of reach (sqrt 3)
    };
    for (const auto& c : spheres)
        EXPECT_EQ(twu_SphereTouchesBox(box, c.sphere), c.touches) << c.sphere[0] << " " << c.sphere[3];

    EXPECT_TRUE(twu_HaveOppositeSigns(-1, 2));
    // Zero has no sign here, so it is opposite to nothing.
    EXPECT_FALSE(twu_HaveOppositeSigns(0, 2));
    EXPECT_FALSE(twu_HaveOppositeSigns(-1, -2));
    EXPECT_FLOAT_EQ(twu_DistanceSquared(1, 2, 3, 4, 6, 3), 25.0f);

    maVector3D first, second;
    float ab = 0, db = 0;
    // The corner is the middle point, (2, 0, 0), and the two lengths are those of its sides. The
    // results are opposite unit vectors at right angles to the corner's bisector.
    twu_CornerPerpendiculars(maVector3D(0, 0, 0), maVector3D(2, 0, 0), maVector3D(2, 0, 3), &first, &second, &ab, &db);
    EXPECT_FLOAT_EQ(ab, 2.0f);
    EXPECT_FLOAT_EQ(db, 3.0f);
    const float h = std::sqrt(0.5f);
    ExpectNear(first, maVector3D(-h, 0, -h), 1e-5f);
    ExpectNear(second, maVector3D(h, 0, h), 1e-5f);
    // A degenerate corner gives zero vectors, not NaN.
    twu_CornerPerpendiculars(maVector3D(1, 1, 1), maVector3D(1, 1, 1), maVector3D(1, 1, 1), &first, &second, &ab, &db);
    ExpectNear(first, maVector3D(0, 0, 0), 0);
    EXPECT_FLOAT_EQ(ab, 0.0f);
}

TEST(TwuSpline, DatabaseTypeHasTheFourPointsAtTheirOffsets)
{
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("twuSpline3D");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->GetAttributeCount(), 4u);
    // Each point is three 4-byte floats, so the offsets step by 12 and the whole type takes 48
    // bytes.
    const struct
    {
        const char* name;
        int32_t offset;
    } attributes[] = {{"StartPoint", 0}, {"ControlPoint1", 12}, {"ControlPoint2", 24}, {"EndPoint", 36}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(type->GetAttribute(i)->GetName(), attributes[i].name);
        EXPECT_EQ(type->GetAttribute(i)->GetOffset(), attributes[i].offset);
    }
    dbNamedObject* object = type->CreateInstance(nullptr, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(type->GetSize(), 48);
    type->DestroyInstance(object, false);
}
