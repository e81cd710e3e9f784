// Offset curves of movement paths: points moved sideways, arc lengths and advancing by a
// distance, on straight paths (whose tangent vanishes at the ends) and on curves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "AI/Mission/AI_MovementPathOffset.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_VectorBend.h"
#include "Maths/MA_VectorValue.h"

namespace
{
// A straight path as the network builds one: the control points on the ends.
aiMovementPath StraightPath(const maVector3D& from, const maVector3D& to)
{
    aiMovementPath path;
    path.Spline = twuSpline3D{from, from, to, to};
    path.Length = maVector3D::Distance(from, to);
    return path;
}

// A climbing S-bend.
aiMovementPath CurvedPath()
{
    aiMovementPath path;
    path.Spline = twuSpline3D{maVector3D(0, 0, 0), maVector3D(60, 5, 0), maVector3D(40, 10, 80), maVector3D(100, 20, 90)};
    path.IsCurve = 1;
    return path;
}

// The reference: a polyline of 1024 equal parameter steps over [t0, t1] of the offset curve,
// the side vector from the unit tangent, in double precision.
double PolylineLength(const twuSpline3D& s, double t0, double t1, double offset)
{
    const auto point = [&](double t) {
        const double u = 1.0 - t;
        const maVector3D* p[4] = {&s.start, &s.control1, &s.control2, &s.end};
        const double w[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
        const double d[4] = {-3 * u * u, 3 * u * u - 6 * t * u, 6 * t * u - 3 * t * t, 3 * t * t};
        double x = 0, y = 0, z = 0, dx = 0, dz = 0;
        for (int i = 0; i < 4; ++i)
        {
            x += w[i] * p[i]->x;
            y += w[i] * p[i]->y;
            z += w[i] * p[i]->z;
            dx += d[i] * p[i]->x;
            dz += d[i] * p[i]->z;
        }
        double dy = 0;
        for (int i = 0; i < 4; ++i)
            dy += d[i] * p[i]->y;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // (dx, dy, dz) x (0, 1, 0) = (-dz, 0, dx)
        return std::array<double, 3>{x - offset * dz / length, y, z + offset * dx / length};
    };
    double total = 0;
    std::array<double, 3> previous = point(t0);
    for (int i = 1; i <= 1024; ++i)
    {
        const std::array<double, 3> next = point(t0 + (t1 - t0) * i / 1024.0);
        total += std::sqrt((next[0] - previous[0]) * (next[0] - previous[0]) +
                           (next[1] - previous[1]) * (next[1] - previous[1]) +
                           (next[2] - previous[2]) * (next[2] - previous[2]));
        previous = next;
    }
    return total;
}
}  // namespace

// Along +x the side vector is +z; the ends of a straight path keep the offset although the
// tangent is zero there.
TEST(MovementPathOffset, StraightPathPointsLengthsAndAdvancing)
{
    const aiMovementPath path = StraightPath(maVector3D(0, 0, 0), maVector3D(100, 0, 0));
    for (const float offset : {0.0f, 2.0f, -2.0f})
    {
        SCOPED_TRACE(offset);
        EXPECT_NEAR(aiMovementPath_GetOffsetLength(&path, 0.0f, 1.0f, offset), 100.0f, 0.001f);
        for (const float t : {0.0f, 0.5f, 1.0f})
        {
            maVector3D p;
            aiMovementPath_GetOffsetPoint(&p, &path, t, offset);
            EXPECT_NEAR(p.z, offset, 1e-5f) << t;
            EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        }
        float t = 0.0f;
        aiMovementPath_AdvanceOffset(&t, &path, 1, 25.0f, offset);
        maVector3D p;
        aiMovementPath_GetOffsetPoint(&p, &path, t, offset);
        EXPECT_NEAR(p.x, 25.0f, 0.002f);
        EXPECT_NEAR(p.z, offset, 1e-5f);
        // And back again.
        aiMovementPath_AdvanceOffset(&t, &path, -1, 10.0f, offset);
        aiMovementPath_GetOffsetPoint(&p, &path, t, offset);
        EXPECT_NEAR(p.x, 15.0f, 0.002f);
    }
}

TEST(MovementPathOffset, CurveLengthsMatchAFinePolyline)
{
    const aiMovementPath path = CurvedPath();
    const struct
    {
        float t0, t1, offset;
    } cases[] = {
        {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, -2.0f}, {0.0f, 1.0f, 7.5f},
        {0.2f, 0.7f, 2.0f}, {0.7f, 0.2f, 2.0f}, {0.33f, 0.34f, -3.0f},
    };
    for (const auto& c : cases)
    {
        const double lo = c.t0 < c.t1 ? c.t0 : c.t1, hi = c.t0 < c.t1 ? c.t1 : c.t0;
        const double expected = PolylineLength(path.Spline, lo, hi, c.offset);
        const float length = aiMovementPath_GetOffsetLength(&path, c.t0, c.t1, c.offset);
        EXPECT_NEAR(length, expected, expected * 0.001) << c.t0 << ".." << c.t1 << " at " << c.offset;
    }
    // The sides differ on a bend: the outer track is the longer.
    EXPECT_NE(aiMovementPath_GetOffsetLength(&path, 0.0f, 1.0f, 4.0f),
              aiMovementPath_GetOffsetLength(&path, 0.0f, 1.0f, -4.0f));
    EXPECT_EQ(aiMovementPath_GetOffsetLength(&path, 0.4f, 0.4f, 2.0f), 0.0f);
}

// Advancing by a distance covers that arc length; it stops at either end.
TEST(MovementPathOffset, AdvancingCoversTheDistanceAndStopsAtTheEnds)
{
    const aiMovementPath path = CurvedPath();
    const float total = aiMovementPath_GetOffsetLength(&path, 0.0f, 1.0f, 2.0f);
    for (const float start : {0.0f, 0.13f, 0.5f})
        for (const float distance : {0.3f, 6.0f, 18.0f, 40.0f})
        {
            float t = start;
            aiMovementPath_AdvanceOffset(&t, &path, 1, distance, 2.0f);
            EXPECT_GT(t, start);
            EXPECT_NEAR(aiMovementPath_GetOffsetLength(&path, start, t, 2.0f), distance, distance * 0.001f + 1e-4f)
                << start << " + " << distance;
        }
    float t = 0.9f;
    aiMovementPath_AdvanceOffset(&t, &path, 1, total, 2.0f);
    EXPECT_EQ(t, 1.0f);
    aiMovementPath_AdvanceOffset(&t, &path, -1, total * 2.0f, 2.0f);
    EXPECT_EQ(t, 0.0f);
    t = 0.25f;
    aiMovementPath_AdvanceOffset(&t, &path, 1, 0.0f, 2.0f);
    EXPECT_EQ(t, 0.25f);
}

TEST(MovementPathOffset, AbsCosBetweenTwoDifferences)
{
    const maVector3D o(1, 1, 1);
    const struct
    {
        maVector3D b, c;
        float expected;
    } cases[] = {
        {maVector3D(2, 1, 1), maVector3D(5, 1, 1), 1.0f},   // same direction
        {maVector3D(2, 1, 1), maVector3D(-3, 1, 1), 1.0f},  // opposite
        {maVector3D(2, 1, 1), maVector3D(1, 4, 1), 0.0f},   // right angle
        {maVector3D(3, 1, 1), maVector3D(2, 1 + std::sqrt(3.0f), 1), 0.5f},
        {maVector3D(1, 1, 1), maVector3D(1, 4, 1), 1.0f},   // b - a zero
        {maVector3D(2, 1, 1), maVector3D(1, 1, 1), 1.0f},   // c - a zero
    };
    for (const auto& c : cases)
        EXPECT_NEAR(maVector3D_AbsCosBetween(o, c.b, c.c), c.expected, 1e-6f);
}
