#pragma once
// Paths made of cubic Bezier segments: sampling, cursors that walk a chain of segments by
// parameter or by distance, arc lengths, closest points, side offsets and frames, plus a
// few small geometry helpers. Y is up.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

// B(t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3.
struct twuSpline3D
{
    maVector3D start;     // "StartPoint"
    maVector3D control1;  // "ControlPoint1"
    maVector3D control2;  // "ControlPoint2"
    maVector3D end;       // "EndPoint"
};
static_assert(sizeof(twuSpline3D) == 48);

struct twuSplineCursor
{
    float t;          // kept in [0, 1]
    int32_t segment;
};

struct twuSplineSample
{
    maVector3D point;
    float t;
};

struct twuSplineDistanceSample
{
    maVector3D point;
    float t;
    float distanceSquared;  // from the query point
};

struct twuSplineDirectionSample
{
    maVector3D point;
    float t;
    maVector3D ahead;  // point + unit direction
};

twuSpline3D twuSpline_Make(float startX, float startY, float startZ, float endX, float endY, float endZ,
                           float control1X, float control1Y, float control1Z, float control2X, float control2Y,
                           float control2Z);

// Moves t by dt, carrying whole units across the segments of the path; clamped at its ends.
void twuSpline_AdvanceCursor(twuSplineCursor* cursor, float dt, int32_t segmentCount);
// Moves by roughly length along the curve (one step scaled by the local speed).
void twuSpline_AdvanceCursorByLength(twuSplineCursor* cursor, const twuSpline3D* path, int32_t segmentCount,
                                     float length);
// Moves the cursor until its offset point lies the straight-line distance from the reference
// cursor's offset point (within 0.005, at most 20 steps).
void twuSpline_MoveCursorToDistance(twuSplineCursor* cursor, const twuSplineCursor& reference,
                                    const twuSpline3D* path, int32_t segmentCount, float distance, float offset);
void twuSpline_MoveCursorByDistance(twuSplineCursor* cursor, const twuSpline3D* path, int32_t segmentCount,
                                    float distance, float offset);

twuSplineSample twuSpline_Sample(const twuSpline3D& segment, float t);
twuSplineDistanceSample twuSpline_SampleWithDistance(const twuSpline3D& segment, const maVector3D& query, float t);
// The point moved sideways by offset x (D(t) x up); not renormalised, so slopes shrink it.
twuSplineSample twuSpline_SampleWithOffset(const twuSpline3D& segment, float t, float offset);
twuSplineDirectionSample twuSpline_SampleWithDirection(const twuSpline3D& segment, float t);
twuSplineDirectionSample twuSpline_SampleWithOffsetDirection(const twuSpline3D& segment, float t, float offset);

float twuSpline_ArcLength(const twuSpline3D& segment, float t0, float t1);
float twuSpline_OffsetArcLength(const twuSpline3D& segment, float t0, float t1, float offset);
// The parameter of the curve point closest to query; writes that point when asked.
float twuSpline_FindClosestParameter(const twuSpline3D& segment, const maVector3D& query, maVector3D* closest);
void twuSpline_FrameAt(maMatrix4x4* matrix, const twuSpline3D& segment, float t, float offset);
float twuSpline_HorizontalCurvature(const twuSpline3D& segment, float t);
// The largest horizontal curvature at t = i/n for i = 1 .. n-1; 0 for n <= 1.
float twuSpline_MaxHorizontalCurvature(const twuSpline3D& segment, int32_t n);

// box: minimum x, y, z then maximum x, y, z; sphere: centre x, y, z then radius.
bool twu_SphereTouchesBox(const float* box, const float* sphere);
bool twu_HaveOppositeSigns(float a, float b);
float twu_DistanceSquared(float x0, float y0, float z0, float x1, float y1, float z1);
// At the corner B of the path A, B, D: the two unit vectors perpendicular to the corner's
// bisector in the corner's plane; the lengths of B - A and B - D are written out.
void twu_CornerPerpendiculars(const maVector3D& a, const maVector3D& b, const maVector3D& d, maVector3D* first,
                              maVector3D* second, float* lengthAB, float* lengthDB);

// The same curve run the other way: the point at t is the reversed curve's point at 1 - t.
twuSpline3D twuSpline_GetReversed(const twuSpline3D& segment);
