// Curves: Bezier paths (cubic segments with up vectors and arc-length tables, followed with a
// cursor) and natural cubic splines through a list of points. Construction allocates;
// evaluation does not.
#pragma once

#include "Maths/MA_Matrix.h"

#include <cstdint>
#include <vector>

inline constexpr int maBezierPathSegment_TableSize = 20;

struct maBezierPathSegment
{
    // Entry i: chord between the curve points at i/20 and (i+1)/20; that chord over the length;
    // the running sum of the normalised chords (entry 19 is 1 up to rounding).
    float chordLengths[maBezierPathSegment_TableSize];
    float normalisedLengths[maBezierPathSegment_TableSize];
    float cumulativeFractions[maBezierPathSegment_TableSize];
    float length;
    maVector3D P0, P1, up0;
    maVector3D P3, P2, up3;
};

struct maBezierPath
{
    std::vector<maBezierPathSegment> segments;
    float totalLength = 0.0f;
};

struct maBezierPathCursor
{
    uint16_t segment;
    float t; // parameter within the segment, 0 to 1
};

// ---- Cubic Bezier curves given by their four points (no clamping of t)

maVector3D* maCubicBezier_Evaluate(maVector3D* r, const maVector3D& p0, const maVector3D& p1, const maVector3D& p2,
                                   const maVector3D& p3, float t);
// The derivative B'(t).
maVector3D* maCubicBezier_EvaluateTangent(maVector3D* r, const maVector3D& p0, const maVector3D& p1,
                                          const maVector3D& p2, const maVector3D& p3, float t);
// The unit tangent; zero where |B'(t)|^2 is below 2^-23.
maVector3D* maCubicBezier_EvaluateDirection(maVector3D* r, const maVector3D& p0, const maVector3D& p1,
                                            const maVector3D& p2, const maVector3D& p3, float t);

// ---- Segments

// Stores the points and fills the tables and length; a null segment does nothing.
void maBezierPathSegment_Initialise(maBezierPathSegment* segment, const maVector3D& P0, const maVector3D& P1,
                                    const maVector3D& up0, const maVector3D& P3, const maVector3D& P2,
                                    const maVector3D& up3);
void maBezierPathSegment_ComputeLength(maBezierPathSegment* segment);
// P0 for t <= 0, P3 for t >= 1, else the cubic Bezier point.
maVector3D* maBezierPathSegment_Evaluate(maVector3D* r, const maBezierPathSegment* segment, float t);
maVector3D* maBezierPathSegment_Derivative(maVector3D* r, const maBezierPathSegment* segment, float t);
// 1 / |derivative|, 0 when the squared speed is below 2^-23.
float maBezierPathSegment_InverseSpeed(const maBezierPathSegment* segment, float t);
// The parameter at which the fraction x of the segment's length has been covered.
float maBezierPathSegment_ArcFractionToParameter(const maBezierPathSegment* segment, float x);
// Point and (unnormalised) up vector at the arc fraction x; a null segment writes nothing.
void maBezierPathSegment_EvaluateWithUp(maVector3D* r, const maBezierPathSegment* segment, float x, maVector3D* up);
float maBezierPathSegment_GetLength(const maBezierPathSegment* segment);
// (a, b, c) - P0 and (a, b, c) + P0.
maVector3D* maBezierPathSegment_RelativePoint(maVector3D* r, const maBezierPathSegment* segment, float a, float b,
                                              float c);
maVector3D* maBezierPathSegment_AbsolutePoint(maVector3D* r, const maBezierPathSegment* segment, float a, float b,
                                              float c);

// ---- Paths

maBezierPath* maBezierPath_Create();
// Clears and frees the path; a null path does nothing.
void maBezierPath_Destroy(maBezierPath* path);
// Appends a segment and adds its length to the total; a null path does nothing.
void maBezierPath_AddSegment(maBezierPath* path, const maVector3D& P0, const maVector3D& P1, const maVector3D& up0,
                             const maVector3D& P3, const maVector3D& P2, const maVector3D& up3);
void maBezierPath_Clear(maBezierPath* path);
int maBezierPath_GetSegmentCount(const maBezierPath* path);
float maBezierPath_GetLength(const maBezierPath* path);
// Point and up vector at the fraction x of the total length; a null path does nothing.
void maBezierPath_Evaluate(const maBezierPath* path, float x, maVector3D* position, maVector3D* up);
// Orientation (right, up, forward rows) and position at the fraction x; a null path does nothing.
void maBezierPath_GetFrame(const maBezierPath* path, float x, maMatrix4x4* matrix);
// Moves the cursor by dt in segment parameter, across segments, clamped to the path's ends.
void maBezierPath_AdvanceCursor(const maBezierPath* path, maBezierPathCursor* cursor, float dt);
// Moves the cursor about distance along the curve; true at the end of the path.
bool maBezierPath_MoveCursorApprox(const maBezierPath* path, maBezierPathCursor* cursor, float distance,
                                   maVector3D* position, maVector3D* up);
// Moves the cursor so that the straight-line distance from the old point is distance (within 0.005);
// true at the end of the path.
bool maBezierPath_MoveCursor(const maBezierPath* path, maBezierPathCursor* cursor, float distance,
                             maVector3D* position, maVector3D* up);

// ---- Natural cubic splines

struct maCubicPolynomial
{
    float c0, c1, c2, c3;
};

inline float maCubicPolynomial_Evaluate(const maCubicPolynomial& p, float s)
{
    return ((p.c3 * s + p.c2) * s + p.c1) * s + p.c0;
}

inline void maCubicPolynomial_Set(maCubicPolynomial* p, float c0, float c1, float c2, float c3)
{
    *p = maCubicPolynomial{c0, c1, c2, c3};
}

// One coordinate: one polynomial per span between consecutive points.
struct maNaturalSplineDimension
{
    std::vector<maCubicPolynomial> polynomials;
};

struct maNaturalSpline
{
    std::vector<maNaturalSplineDimension> dimensions; // x, then y, then z
    int32_t pointCount = 0;
};

void maNaturalSpline_Construct(maNaturalSpline* spline);
void maNaturalSpline_Clear(maNaturalSpline* spline);
// Record the point count and, for three points or more, fit one spline per coordinate.
// A spline that was already built is cleared first.
void maNaturalSpline_Build1D(maNaturalSpline* spline, const float* values, int count);
void maNaturalSpline_Build2D(maNaturalSpline* spline, const maVector2D* points, int count);
void maNaturalSpline_Build3D(maNaturalSpline* spline, const maVector3D* points, int count);
// Appends a dimension with count - 1 polynomials (unit spacing, zero second derivative at both ends).
void maNaturalSpline_Solve(maNaturalSpline* spline, const float* values, int count);
// The polynomial [index] at s; nothing is written for an index outside the spans.
void maNaturalSpline_EvaluateSpan1D(const maNaturalSpline* spline, float* r, int index, float s);
void maNaturalSpline_EvaluateSpan2D(const maNaturalSpline* spline, maVector2D* r, int index, float s);
void maNaturalSpline_EvaluateSpan3D(const maNaturalSpline* spline, maVector3D* r, int index, float s);
// At the global parameter u: span floor(u (k - 1)); u = 1 gives the start of the last span.
void maNaturalSpline_Evaluate3D(const maNaturalSpline* spline, maVector3D* r, float u);
// At the global parameter u: the nearest span start round(u (k - 1)), s in [-0.5, 0.5].
void maNaturalSpline_Evaluate1D(const maNaturalSpline* spline, float* r, float u);
void maNaturalSpline_Evaluate2D(const maNaturalSpline* spline, maVector2D* r, float u);
