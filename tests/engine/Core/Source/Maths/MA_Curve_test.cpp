/*
 * Checks Bezier segments, paths built from them and natural splines against shapes whose answers
 * are known in closed form. Most path tests use a circle of radius 10 made of four segments, where
 * distance travelled, angle and direction can be worked out separately from the code under test.
 * Paths are followed either by a fraction of their length or by a cursor, a segment index with a
 * parameter t that each move updates. Output variables are often preset to 7, so that a call which
 * must write nothing can be told from one that writes zero.
 */
#include "Maths/MA_Curve.h"

#include "MA_TestSupport.h"

#include <memory>

namespace
{
// Given to both ends of the circle's segments, so the blended up vector must stay the same all the
// way round.
const maVector3D kUp(0, 1, 0);

// Bezier control points approximating a quarter circle of the given radius in the XZ plane.
void AddQuarterCircle(maBezierPath* path, const maVector3D& centre, float radius, int quarter)
{
    // The usual handle length for a quarter circle, 4/3 * (sqrt(2) - 1) of the radius: about 5.52
    // for radius 10.
    const float k = 0.5522847f * radius;
    const float a0 = quarter * maHalfPi, a1 = (quarter + 1) * maHalfPi;
    const maVector3D p0(centre.x + radius * std::cos(a0), centre.y, centre.z + radius * std::sin(a0));
    const maVector3D p3(centre.x + radius * std::cos(a1), centre.y, centre.z + radius * std::sin(a1));
    // Unit tangents at both ends, in the direction of growing angle. The first handle lies ahead
    // of p0 and the second behind p3, so neighbouring quarters join without a kink. For quarter 0,
    // radius 10 and centre (0, 2, 0) the points are (10, 2, 0), (10, 2, 5.52), (5.52, 2, 10) and
    // (0, 2, 10).
    const maVector3D t0(-std::sin(a0), 0, std::cos(a0)), t1(-std::sin(a1), 0, std::cos(a1));
    const maVector3D p1(p0.x + k * t0.x, p0.y, p0.z + k * t0.z);
    const maVector3D p2(p3.x - k * t1.x, p3.y, p3.z - k * t1.z);
    // Each end point is followed by its own handle and up vector, so p3 comes before p2.
    maBezierPath_AddSegment(path, p0, p1, kUp, p3, p2, kUp);
}

// Arc length of the whole path, measured by fine sampling.
double SampledArcLength(const maBezierPath* path)
{
    // A double, because the circle adds up 16000 very short steps and a float would gather
    // rounding error.
    double length = 0.0;
    const int n = 4000;
    for (const maBezierPathSegment& s : path->segments)
    {
        const maBezierPathSegment* segment = &s;
        maVector3D previous = segment->P0, current;
        for (int i = 1; i <= n; ++i)
        {
            // Steps the raw curve parameter and not the arc length functions, so the result can
            // serve as an independent reference for them.
            maBezierPathSegment_Evaluate(&current, segment, float(i) / n);
            length += maVector3D::Distance(current, previous);
            previous = current;
        }
    }
    return length;
}

struct PathDeleter
{
    // Lets unique_ptr release a path through the library's own function, also when an ASSERT
    // leaves the test early.
    void operator()(maBezierPath* path) const { maBezierPath_Destroy(path); }
};
using PathPtr = std::unique_ptr<maBezierPath, PathDeleter>;

// The quarters are added in order, each starting where the last one ended, and the fourth closes
// the circle at (10, 2, 0).
PathPtr MakeCirclePath()
{
    PathPtr path(maBezierPath_Create());
    for (int quarter = 0; quarter < 4; ++quarter)
        AddQuarterCircle(path.get(), maVector3D(0, 2, 0), 10.0f, quarter);
    return path;
}
} // namespace

TEST(maBezierPathSegment, StraightSegment)
{
    maBezierPathSegment segment;
    const maVector3D p0(1, 2, 3), p3(4, 6, 3);
    // The handles lie at one third and two thirds of the line, which makes the speed constant, so
    // the parameter equals the fraction of the length. The length is that of (3, 4, 0), which is
    // 5.
    maBezierPathSegment_Initialise(&segment, p0, maVector3D(2, 10.0f / 3, 3), kUp, p3, maVector3D(3, 14.0f / 3, 3),
                                   maVector3D(1, 0, 0));
    EXPECT_NEAR(segment.length, 5.0f, 1e-5f);
    EXPECT_NEAR(maBezierPathSegment_GetLength(&segment), 5.0f, 1e-5f);
    EXPECT_NEAR(segment.cumulativeFractions[19], 1.0f, 1e-6f);
    EXPECT_NEAR(maBezierPathSegment_ArcFractionToParameter(&segment, 0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(maBezierPathSegment_ArcFractionToParameter(&segment, 0.123f), 0.123f, 1e-5f);
    // Compared exactly: the ends must not pick up rounding from the table lookup.
    EXPECT_EQ(maBezierPathSegment_ArcFractionToParameter(&segment, 0.0f), 0.0f);
    EXPECT_EQ(maBezierPathSegment_ArcFractionToParameter(&segment, 1.0f), 1.0f);

    maVector3D r, up;
    // A parameter below 0 is clamped to the start.
    EXPECT_VEC3_EQ(*maBezierPathSegment_Evaluate(&r, &segment, -1.0f), p0);
    EXPECT_VEC3_EQ(*maBezierPathSegment_Evaluate(&r, &segment, 1.0f), p3);
    maBezierPathSegment_EvaluateWithUp(&r, &segment, 0.5f, &up);
    EXPECT_VEC3_NEAR(r, maVector3D(2.5f, 4, 3), 1e-5f);
    // The up vector is a plain blend of (0, 1, 0) and (1, 0, 0) and is not brought back to unit
    // length.
    EXPECT_VEC3_NEAR(up, maVector3D(0.5f, 0.5f, 0), 1e-5f);
    // Constant speed 5: the derivative has length 5 everywhere.
    EXPECT_NEAR(maBezierPathSegment_InverseSpeed(&segment, 0.3f), 0.2f, 1e-5f);
    // On a straight segment with even handles the derivative is P3 - P0 at every t.
    EXPECT_VEC3_NEAR(*maBezierPathSegment_Derivative(&r, &segment, 0.7f), maVector3D(3, 4, 0), 1e-5f);

    // The relative form subtracts P0, giving 5 - 1, 5 - 2 and 5 - 3; the absolute form adds it.
    EXPECT_VEC3_EQ(*maBezierPathSegment_RelativePoint(&r, &segment, 5, 5, 5), maVector3D(4, 3, 2));
    EXPECT_VEC3_EQ(*maBezierPathSegment_AbsolutePoint(&r, &segment, 5, 5, 5), maVector3D(6, 7, 8));
}

TEST(maBezierPathSegment, DegenerateAndNullSegments)
{
    maBezierPathSegment segment;
    const maVector3D p(1, 1, 1);
    // All points coincide, so there is no length to divide by. The arc fraction comes back
    // unchanged and the inverse speed is 0 rather than infinite.
    maBezierPathSegment_Initialise(&segment, p, p, kUp, p, p, kUp);
    EXPECT_EQ(segment.length, 0.0f);
    EXPECT_EQ(maBezierPathSegment_ArcFractionToParameter(&segment, 0.3f), 0.3f);
    EXPECT_EQ(maBezierPathSegment_InverseSpeed(&segment, 0.5f), 0.0f);

    maBezierPathSegment_Initialise(nullptr, p, p, kUp, p, p, kUp);
    maVector3D r(7, 7, 7), up(7, 7, 7);
    maBezierPathSegment_EvaluateWithUp(&r, nullptr, 0.5f, &up);
    // A null segment leaves the output as it was.
    EXPECT_VEC3_EQ(r, maVector3D(7, 7, 7));
    EXPECT_EQ(maBezierPathSegment_GetLength(nullptr), 0.0f);
}

TEST(maBezierPath, FollowedByDistance)
{
    const PathPtr path = MakeCirclePath();
    ASSERT_EQ(maBezierPath_GetSegmentCount(path.get()), 4);
    const double total = SampledArcLength(path.get());
    EXPECT_NEAR(total, 2.0 * 3.14159265 * 10.0, 0.05);
    // Allows 0.1 percent, about 0.06 on a length of 62.8.
    EXPECT_NEAR(maBezierPath_GetLength(path.get()), total, total * 1e-3);

    // The point at fraction x lies x of the way along the curve.
    for (int i = 1; i < 20; ++i)
    {
        const float x = float(i) / 20.0f;
        maVector3D position, up;
        maBezierPath_Evaluate(path.get(), x, &position, &up);
        EXPECT_NEAR(maVector3D::Distance(position, maVector3D(0, 2, 0)), 10.0f, 0.01f);
        // atan2 answers in -pi to pi while expected runs from 0 to 2 pi, so remainder removes
        // whole turns. At x = 0.75 the angle is about -1.57 and expected 4.71; they differ by one
        // turn, which leaves 0. Multiplying by the radius turns the angle into a distance.
        const float angle = std::atan2(position.z, position.x);
        const float expected = x * 2.0f * maPi;
        const float along = std::remainder(angle - expected, 2.0f * maPi) * 10.0f;
        EXPECT_NEAR(along, 0.0f, 0.02f) << x; // arc length error in world units
        EXPECT_VEC3_NEAR(up, kUp, 1e-6f);
    }

    // The ends are exact.
    maVector3D position, up;
    maBezierPath_Evaluate(path.get(), 0.0f, &position, &up);
    EXPECT_VEC3_EQ(position, path->segments.front().P0);
    maBezierPath_Evaluate(path.get(), 1.0f, &position, &up);
    EXPECT_VEC3_EQ(position, path->segments.back().P3);
    // A fraction above 1 is clamped to the end.
    maBezierPath_Evaluate(path.get(), 2.0f, &position, &up);
    EXPECT_VEC3_EQ(position, path->segments.back().P3);
}

TEST(maBezierPath, CursorStepsByDistance)
{
    const PathPtr path = MakeCirclePath();
    maBezierPathCursor cursor{0, 0.0f};
    maVector3D position, up, previous = path->segments[0].P0;
    float travelled = 0.0f;
    int steps = 0;
    bool atEnd = false;
    // The circle takes about 126 steps of 0.5; the limit only keeps a cursor that never arrives
    // from looping for ever.
    while (!atEnd && steps < 10000)
    {
        atEnd = maBezierPath_MoveCursor(path.get(), &cursor, 0.5f, &position, &up);
        const float step = maVector3D::Distance(position, previous);
        // The last step stops at the end of the path and is shorter, as 62.8 is not a multiple of
        // 0.5.
        if (!atEnd)
        {
            EXPECT_NEAR(step, 0.5f, 0.005f);
        }
        travelled += step;
        previous = position;
        ++steps;
    }
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(cursor.segment, 3);
    EXPECT_EQ(cursor.t, 1.0f);
    // Chords of 0.5 on a circle of radius 10 are almost the arc.
    EXPECT_NEAR(travelled, maBezierPath_GetLength(path.get()), 0.05f);

    // Approximate steps cover about the same distance.
    cursor = {0, 0.0f};
    // The sum and the previous point start over together with the cursor; otherwise the first step
    // would be measured from the end of the first run.
    travelled = 0.0f;
    previous = path->segments[0].P0;
    for (atEnd = false, steps = 0; !atEnd && steps < 10000; ++steps)
    {
        atEnd = maBezierPath_MoveCursorApprox(path.get(), &cursor, 0.25f, &position, &up);
        travelled += maVector3D::Distance(position, previous);
        previous = position;
    }
    EXPECT_TRUE(atEnd);
    // The tolerance is ten times that of the exact steps, and the single steps are not checked.
    EXPECT_NEAR(travelled, maBezierPath_GetLength(path.get()), 0.5f);
}

TEST(maBezierPath, CursorEdges)
{
    const PathPtr path = MakeCirclePath();
    maVector3D position, up;
    // Distance 0 does not move the cursor.
    maBezierPathCursor cursor{1, 0.25f};
    // The call still writes the position of the unmoved cursor, which is compared below.
    EXPECT_FALSE(maBezierPath_MoveCursor(path.get(), &cursor, 0.0f, &position, &up));
    EXPECT_EQ(cursor.segment, 1);
    EXPECT_EQ(cursor.t, 0.25f);
    maVector3D expected;
    EXPECT_VEC3_EQ(position, *maBezierPathSegment_Evaluate(&expected, &path->segments[1], 0.25f));

    // Advancing past the end stays at t = 1 of the last segment and reports the end.
    cursor = {3, 0.9f};
    // AdvanceCursor counts in curve parameter, one unit per segment, and not in distance: 0.9 + 5
    // lies past the last segment.
    maBezierPath_AdvanceCursor(path.get(), &cursor, 5.0f);
    EXPECT_EQ(cursor.segment, 3);
    EXPECT_EQ(cursor.t, 1.0f);
    cursor = {3, 0.9f};
    EXPECT_TRUE(maBezierPath_MoveCursorApprox(path.get(), &cursor, 100.0f, &position, &up));
    EXPECT_VEC3_EQ(position, path->segments[3].P3);
    // Backwards from segment 0 stops at t = 0.
    cursor = {0, 0.1f};
    maBezierPath_AdvanceCursor(path.get(), &cursor, -3.0f);
    EXPECT_EQ(cursor.segment, 0);
    EXPECT_EQ(cursor.t, 0.0f);
    // Across segments.
    cursor = {0, 0.75f};
    // 0 + 0.75 + 1.5 is 2.25, so segment 2 at t = 0.25, and the way back gives 0.75 again. These
    // fractions are exact in binary, so the results can be compared for equality.
    maBezierPath_AdvanceCursor(path.get(), &cursor, 1.5f);
    EXPECT_EQ(cursor.segment, 2);
    EXPECT_EQ(cursor.t, 0.25f);
    maBezierPath_AdvanceCursor(path.get(), &cursor, -1.5f);
    EXPECT_EQ(cursor.segment, 0);
    EXPECT_EQ(cursor.t, 0.75f);
    // Moving backwards by distance.
    cursor = {1, 0.5f};
    maBezierPath_MoveCursor(path.get(), &cursor, -2.0f, &position, &up);
    maVector3D start;
    maBezierPathSegment_Evaluate(&start, &path->segments[1], 0.5f);
    // An arc of 2 on radius 10 has a chord of about 1.997, which is within the tolerance.
    EXPECT_NEAR(maVector3D::Distance(start, position), 2.0f, 0.005f);
    EXPECT_TRUE(cursor.segment == 0 || cursor.t < 0.5f);
}

TEST(maBezierPath, FrameFollowsTheCurve)
{
    const PathPtr path = MakeCirclePath();
    maMatrix4x4 frame;
    // One eighth of the way round is 45 degrees, so x and z of the position are both 10 *
    // sqrt(0.5).
    maBezierPath_GetFrame(path.get(), 0.125f, &frame);
    // Forward is the chord between the points at x - 0.005 x and x + 0.005 (1 - x): counter-clockwise
    // in XZ, the tangent at the angle of their middle.
    const float middle = ((0.125f - 0.005f * 0.125f) + (0.125f + 0.005f * 0.875f)) * 0.5f * 2.0f * maPi;
    // The two points lie at 0.124375 and 0.129375, and their middle is 0.126875, slightly past
    // 0.125. Comparing with the tangent at 0.125 itself would be off by more than the tolerance.
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(frame, 2), maVector3D(-std::sin(middle), 0, std::cos(middle)), 2e-3f);
    const float h = std::sqrt(0.5f);
    // Axis 1 is up, axis 2 forward and axis 3 the position.
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(frame, 1), kUp, 2e-3f);
    EXPECT_TRUE(maMatrix4x4_HasUnitAxes(frame));
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(frame, 3), maVector3D(10 * h, 2, 10 * h), 0.05f);
    EXPECT_EQ(frame.m[3][3], 1.0f);
}

TEST(maBezierPath, NullAndEmptyPaths)
{
    maVector3D position(7, 7, 7), up(7, 7, 7);
    maBezierPath_Evaluate(nullptr, 0.5f, &position, &up);
    EXPECT_VEC3_EQ(position, maVector3D(7, 7, 7));
    // Adding to or destroying a null path must simply return.
    maBezierPath_AddSegment(nullptr, position, position, up, position, position, up);
    maBezierPath_Destroy(nullptr);
    // Starts as the identity, so the 1 that remains shows that nothing was written.
    maMatrix4x4 frame = maMatrix4x4_Identity;
    maBezierPath_GetFrame(nullptr, 0.5f, &frame);
    EXPECT_EQ(frame.m[0][0], 1.0f);
    EXPECT_EQ(maBezierPath_GetLength(nullptr), 0.0f);

    maBezierPath empty;
    maBezierPath_Evaluate(&empty, 0.5f, &position, &up);
    // An empty path writes zero, while a null path above leaves the output alone.
    EXPECT_VEC3_EQ(position, maVector3D(0, 0, 0));
    maBezierPathCursor cursor{0, 0.0f};
    // Reports the end at once, so a loop that steps until the end also stops on an empty path.
    EXPECT_TRUE(maBezierPath_MoveCursor(&empty, &cursor, 1.0f, &position, &up));
    EXPECT_TRUE(maBezierPath_MoveCursorApprox(&empty, &cursor, 1.0f, &position, &up));

    const PathPtr path = MakeCirclePath();
    // Clearing removes the segments but not the path, which PathPtr still destroys.
    maBezierPath_Clear(path.get());
    EXPECT_EQ(maBezierPath_GetSegmentCount(path.get()), 0);
    EXPECT_EQ(maBezierPath_GetLength(path.get()), 0.0f);
}

// ---- Natural splines

TEST(maNaturalSpline, PassesThroughItsKnotsSmoothly)
{
    // A fixed seed gives the same points in each run.
    std::mt19937 rng(40);
    std::vector<maVector3D> points;
    for (int i = 0; i < 9; ++i)
        points.push_back(RandomVector(rng, 20.0f));
    maNaturalSpline spline;
    maNaturalSpline_Construct(&spline);
    maNaturalSpline_Build3D(&spline, points.data(), int(points.size()));
    ASSERT_EQ(spline.pointCount, 9);
    ASSERT_EQ(spline.dimensions.size(), 3u);
    // Nine points make eight spans, with one cubic per span for each axis.
    ASSERT_EQ(spline.dimensions[0].polynomials.size(), 8u);

    for (int i = 0; i < 8; ++i)
    {
        maVector3D start, end;
        // Span i runs from point i at s = 0 to point i + 1 at s = 1.
        maNaturalSpline_EvaluateSpan3D(&spline, &start, i, 0.0f);
        maNaturalSpline_EvaluateSpan3D(&spline, &end, i, 1.0f);
        EXPECT_LT(MaxDifference(start, points[i]), 1e-4f);
        EXPECT_LT(MaxDifference(end, points[i + 1]), 1e-4f);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const auto& polys = spline.dimensions[axis].polynomials;
        // First and second derivatives continuous at the inner knots.
        for (int i = 0; i + 1 < 8; ++i)
        {
            const maCubicPolynomial& a = polys[i];
            const maCubicPolynomial& b = polys[i + 1];
            // With c0 + c1 s + c2 s^2 + c3 s^3, the slope at s = 1 is c1 + 2 c2 + 3 c3, and the
            // next span starts with slope c1. The second derivatives, 2 c2 + 6 c3 and 2 c2, are
            // compared in the same way.
            EXPECT_NEAR(a.c1 + 2 * a.c2 + 3 * a.c3, b.c1, 1e-3f);
            EXPECT_NEAR(2 * a.c2 + 6 * a.c3, 2 * b.c2, 1e-3f);
        }
        // Natural ends: zero second derivative.
        EXPECT_NEAR(2 * polys.front().c2, 0.0f, 1e-3f);
        EXPECT_NEAR(2 * polys.back().c2 + 6 * polys.back().c3, 0.0f, 1e-3f);
    }

    // Global parameter: u = 0 is the first point, u = 1 the start of the last span.
    maVector3D r;
    maNaturalSpline_Evaluate3D(&spline, &r, 0.0f);
    EXPECT_LT(MaxDifference(r, points[0]), 1e-5f);
    maNaturalSpline_Evaluate3D(&spline, &r, 1.0f);
    EXPECT_LT(MaxDifference(r, points[7]), 1e-4f);
    // u is multiplied by the number of spans less one, here 7, so 3/7 is the start of span 3.
    maNaturalSpline_Evaluate3D(&spline, &r, 3.0f / 7.0f);
    EXPECT_LT(MaxDifference(r, points[3]), 1e-4f);
}

TEST(maNaturalSpline, CollinearPointsGiveTheLine)
{
    // The points lie on y = 1 + 2x at even spacing, so the spline must be that line and x is the
    // span number plus s.
    const maVector2D points[3] = {{0, 1}, {1, 3}, {2, 5}};
    maNaturalSpline spline;
    maNaturalSpline_Build2D(&spline, points, 3);
    ASSERT_EQ(spline.dimensions.size(), 2u);
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        maVector2D r;
        maNaturalSpline_EvaluateSpan2D(&spline, &r, 0, s);
        EXPECT_NEAR(r.x, s, 1e-6f);
        EXPECT_NEAR(r.y, 1 + 2 * s, 1e-6f);
        maNaturalSpline_EvaluateSpan2D(&spline, &r, 1, s);
        EXPECT_NEAR(r.x, 1 + s, 1e-6f);
    }
    // Nearest span start: u = 0.8 with two spans is g = 0.8, span 1 at s = -0.2.
    maVector2D r;
    // Span 1 starts at (1, 3), and going back by 0.2 gives (0.8, 2.6).
    maNaturalSpline_Evaluate2D(&spline, &r, 0.8f);
    EXPECT_NEAR(r.x, 0.8f, 1e-6f);
    EXPECT_NEAR(r.y, 2.6f, 1e-6f);
    float v = -1.0f;
    const float values[4] = {2, 4, 6, 8};
    maNaturalSpline_Build1D(&spline, values, 4);
    ASSERT_EQ(spline.dimensions.size(), 1u);
    // Three spans: u = 0.5 is g = 1, the start of span 1.
    maNaturalSpline_Evaluate1D(&spline, &v, 0.5f);
    EXPECT_NEAR(v, 4.0f, 1e-5f);
    // The end of the last span is the last value, which the global parameter does not reach at u =
    // 1.
    maNaturalSpline_EvaluateSpan1D(&spline, &v, 2, 1.0f);
    EXPECT_NEAR(v, 8.0f, 1e-5f);
}

TEST(maNaturalSpline, TooFewPointsAndOutOfRangeEvaluateNothing)
{
    const maVector3D points[2] = {{0, 0, 0}, {1, 1, 1}};
    maNaturalSpline spline;
    maNaturalSpline_Build3D(&spline, points, 2);
    // The count is stored although two points are too few to build any polynomials.
    EXPECT_EQ(spline.pointCount, 2);
    EXPECT_TRUE(spline.dimensions.empty());
    maVector3D r(7, 7, 7);
    maNaturalSpline_Evaluate3D(&spline, &r, 0.5f);
    maNaturalSpline_EvaluateSpan3D(&spline, &r, 0, 0.5f);
    EXPECT_VEC3_EQ(r, maVector3D(7, 7, 7));

    const maVector3D more[4] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}, {3, 1, 3}};
    maNaturalSpline_Build3D(&spline, more, 4);
    // Four points give spans 0 to 2, so 3 and -1 do not exist. The global values -0.5 and 2 become
    // -1 and 4, which are outside as well.
    maNaturalSpline_EvaluateSpan3D(&spline, &r, 3, 0.5f);
    maNaturalSpline_EvaluateSpan3D(&spline, &r, -1, 0.5f);
    maNaturalSpline_Evaluate3D(&spline, &r, -0.5f);
    maNaturalSpline_Evaluate3D(&spline, &r, 2.0f);
    EXPECT_VEC3_EQ(r, maVector3D(7, 7, 7));
    // A 3-D spline evaluated as 1-D uses its x coordinate; a 1-D spline has no y or z.
    float v = -1.0f;
    maNaturalSpline_EvaluateSpan1D(&spline, &v, 2, 0.0f);
    EXPECT_NEAR(v, 2.0f, 1e-6f);
    const float values[3] = {1, 2, 3};
    maNaturalSpline_Build1D(&spline, values, 3);
    // Not even x is written when the other dimensions are missing.
    maNaturalSpline_Evaluate3D(&spline, &r, 0.5f);
    EXPECT_VEC3_EQ(r, maVector3D(7, 7, 7));

    // Rebuilding replaces the previous curve.
    maNaturalSpline_Build3D(&spline, more, 4);
    // The spline held one dimension before; three and not four shows that the old one was dropped.
    EXPECT_EQ(spline.dimensions.size(), 3u);
    maNaturalSpline_Clear(&spline);
    EXPECT_TRUE(spline.dimensions.empty());
}
