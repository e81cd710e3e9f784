/*
 * Evaluates paths of cubic Bezier segments and natural cubic splines through given points. A
 * Bezier segment gets a chord-length table when it is initialised and the path sums the lengths,
 * which lets a fraction of distance be turned into a segment and a curve parameter. Cursors
 * instead hold a segment index and a raw parameter, and move by dividing a distance by the curve's
 * speed. Splines are built by solving one tridiagonal system per coordinate and are then evaluated
 * span by span.
 */
#include "Maths/MA_Curve.h"
#include "Maths/MA_VectorValue.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Cross;
using maVectorOps::Mul;
using maVectorOps::Sub;
maVector3D Normalised(const maVector3D& v)
{
    maVector3D r;
    return *maVector3D::Normalised(&r, v);
}

const maBezierPathSegment* SegmentAt(const maBezierPath* path, const maBezierPathCursor* cursor)
{
    return &path->segments[cursor->segment];
}

bool AtEnd(const maBezierPath* path, const maBezierPathCursor* cursor)
{
    return cursor->segment + 1u >= path->segments.size() && cursor->t >= 1.0f;
}
} // namespace

// ---- Segments

void maBezierPathSegment_Initialise(maBezierPathSegment* segment, const maVector3D& P0, const maVector3D& P1,
                                    const maVector3D& up0, const maVector3D& P3, const maVector3D& P2,
                                    const maVector3D& up3)
{
    // The parameters list the end point before its control point (P3, then P2). All points have to
    // be set before the length is computed, since the table is sampled from them.
    if (!segment)
        return;
    segment->P0 = P0;
    segment->P1 = P1;
    segment->up0 = up0;
    segment->P3 = P3;
    segment->P2 = P2;
    segment->up3 = up3;
    maBezierPathSegment_ComputeLength(segment);
}

void maBezierPathSegment_ComputeLength(maBezierPathSegment* segment)
{
    // Sums straight chords between equally spaced parameters, so the length slightly understates a
    // curved segment. The tables do not follow later changes to the points; this has to be called
    // again after one.
    constexpr int n = maBezierPathSegment_TableSize;
    float length = 0.0f;
    maVector3D previous, current;
    maBezierPathSegment_Evaluate(&previous, segment, 0.0f);
    for (int i = 1; i <= n; ++i)
    {
        maBezierPathSegment_Evaluate(&current, segment, static_cast<float>(i) / static_cast<float>(n));
        segment->chordLengths[i - 1] = maVector3D::Distance(current, previous);
        length += segment->chordLengths[i - 1];
        previous = current;
    }
    segment->length = length;
    float cumulative = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A segment whose points coincide has length 0 and all-zero tables.
        segment->normalisedLengths[i] = length > 0.0f ? segment->chordLengths[i] / length : 0.0f;
        cumulative += segment->normalisedLengths[i];
        segment->cumulativeFractions[i] = cumulative;
    }
}

maVector3D* maCubicBezier_Evaluate(maVector3D* r, const maVector3D& p0, const maVector3D& p1, const maVector3D& p2,
                                   const maVector3D& p3, float t)
{
    // Written as offsets from p0, whose own weight u^3 is thereby implied. At t = 0.5 the weights
    // are 0.375, 0.375 and 0.125, leaving 0.125 for p0.
    const float u = 1.0f - t;
    const float w1 = 3.0f * t * u * u;
    const float w2 = 3.0f * t * t * u;
    const float w3 = t * t * t;
    *r = Add(Add(Add(p0, Mul(Sub(p1, p0), w1)), Mul(Sub(p2, p0), w2)), Mul(Sub(p3, p0), w3));
    return r;
}

// The result is not normalised: its length is the speed with respect to t, which the cursor moves
// rely on. At t = 0 it is 3(P1 - P0), so it vanishes there when those points coincide.
maVector3D* maCubicBezier_EvaluateTangent(maVector3D* r, const maVector3D& p0, const maVector3D& p1,
                                          const maVector3D& p2, const maVector3D& p3, float t)
{
    // 3(P1 - P0) + 6t(P0 - 2P1 + P2) + 3t^2(P3 - 3P2 + 3P1 - P0)
    const maVector3D a = Mul(Sub(p1, p0), 3.0f);
    const maVector3D b = Mul(Add(Sub(p0, Mul(p1, 2.0f)), p2), 6.0f * t);
    const maVector3D c = Mul(Sub(Add(Sub(p3, Mul(p2, 3.0f)), Mul(p1, 3.0f)), p0), 3.0f * t * t);
    *r = Add(Add(a, b), c);
    return r;
}

maVector3D* maCubicBezier_EvaluateDirection(maVector3D* r, const maVector3D& p0, const maVector3D& p1,
                                            const maVector3D& p2, const maVector3D& p3, float t)
{
    maVector3D tangent;
    maCubicBezier_EvaluateTangent(&tangent, p0, p1, p2, p3, t);
    return maVector3D::Scale(r, maVector3D::InverseLength(tangent), tangent);
}

maVector3D* maBezierPathSegment_Evaluate(maVector3D* r, const maBezierPathSegment* segment, float t)
{
    // The ends are answered directly, so t is in effect clamped to 0 to 1 and segments that share
    // an end point meet without rounding error.
    if (t <= 0.0f)
    {
        *r = segment->P0;
        return r;
    }
    if (t >= 1.0f)
    {
        *r = segment->P3;
        return r;
    }
    return maCubicBezier_Evaluate(r, segment->P0, segment->P1, segment->P2, segment->P3, t);
}

maVector3D* maBezierPathSegment_Derivative(maVector3D* r, const maBezierPathSegment* segment, float t)
{
    return maCubicBezier_EvaluateTangent(r, segment->P0, segment->P1, segment->P2, segment->P3, t);
}

float maBezierPathSegment_InverseSpeed(const maBezierPathSegment* segment, float t)
{
    maVector3D v;
    maBezierPathSegment_Derivative(&v, segment, t);
    return maVector3D::InverseLength(v);
}

float maBezierPathSegment_ArcFractionToParameter(const maBezierPathSegment* segment, float x)
{
    constexpr int n = maBezierPathSegment_TableSize;
    if (segment->length == 0.0f)
        return x;
    // The whole length is covered at the end point exactly.
    if (x >= 1.0f)
        return 1.0f;
    const float* cumulative = segment->cumulativeFractions;
    // Each interval covers 0.05 of the parameter, which ties these literals to a table of 20
    // entries. With a = 0.2 and c = 0.3 at i = 4, x = 0.25 gives 0.2 + 0.05 * 0.05 / 0.1 = 0.225.
    // An interval of no length cannot match, so c - a is never zero in the division.
    for (int i = 0; i < n; ++i)
    {
        const float a = i == 0 ? 0.0f : cumulative[i - 1];
        const float c = cumulative[i];
        if (a <= x && x < c)
            return 0.05f * static_cast<float>(i) + (x - a) * 0.05f / (c - a);
    }
    // Rounding can leave the last cumulative value just below 1; an x between it and 1 matches no
    // interval and is extended from the last one. If that interval has no length, the end is
    // answered instead of dividing by zero.
    const float lastBracket = cumulative[n - 1] - cumulative[n - 2];
    if (!(lastBracket > 0.0f))
        return 1.0f;
    return 0.95f + (x - cumulative[n - 2]) * 0.05f / lastBracket;
}

void maBezierPathSegment_EvaluateWithUp(maVector3D* r, const maBezierPathSegment* segment, float x, maVector3D* up)
{
    if (!segment)
        return;
    // x is a fraction of arc length, t the curve parameter. The blended up vector is not
    // normalised: (0, 1, 0) and (1, 0, 0) give (0.5, 0.5, 0) at t = 0.5.
    const float t = maBezierPathSegment_ArcFractionToParameter(segment, x);
    *up = Add(Mul(segment->up3, t), Mul(segment->up0, 1.0f - t));
    maBezierPathSegment_Evaluate(r, segment, t);
}

float maBezierPathSegment_GetLength(const maBezierPathSegment* segment)
{
    return segment ? segment->length : 0.0f;
}

maVector3D* maBezierPathSegment_RelativePoint(maVector3D* r, const maBezierPathSegment* segment, float a, float b,
                                              float c)
{
    *r = Sub(maVector3D(a, b, c), segment->P0);
    return r;
}

maVector3D* maBezierPathSegment_AbsolutePoint(maVector3D* r, const maBezierPathSegment* segment, float a, float b,
                                              float c)
{
    *r = Add(maVector3D(a, b, c), segment->P0);
    return r;
}

// ---- Paths

maBezierPath* maBezierPath_Create()
{
    return new maBezierPath();
}

void maBezierPath_Destroy(maBezierPath* path)
{
    if (!path)
        return;
    maBezierPath_Clear(path);
    delete path;
}

void maBezierPath_AddSegment(maBezierPath* path, const maVector3D& P0, const maVector3D& P1, const maVector3D& up0,
                             const maVector3D& P3, const maVector3D& P2, const maVector3D& up3)
{
    if (!path)
        return;
    maBezierPathSegment segment;
    maBezierPathSegment_Initialise(&segment, P0, P1, up0, P3, P2, up3);
    path->segments.push_back(segment);
    // Path evaluation scales its fraction by this total, so it has to stay in step with the
    // segments; Clear resets both together.
    path->totalLength += segment.length;
}

void maBezierPath_Clear(maBezierPath* path)
{
    path->segments.clear();
    path->totalLength = 0.0f;
}

int maBezierPath_GetSegmentCount(const maBezierPath* path)
{
    return static_cast<int>(path->segments.size());
}

float maBezierPath_GetLength(const maBezierPath* path)
{
    return path ? path->totalLength : 0.0f;
}

void maBezierPath_Evaluate(const maBezierPath* path, float x, maVector3D* position, maVector3D* up)
{
    if (!path)
        return;
    *position = maVector3D(0.0f, 0.0f, 0.0f);
    *up = maVector3D(0.0f, 0.0f, 0.0f);
    if (path->segments.empty())
        return;
    if (x <= 0.0f)
    {
        maBezierPathSegment_EvaluateWithUp(position, &path->segments.front(), 0.0f, up);
        return;
    }
    if (x >= 1.0f)
    {
        maBezierPathSegment_EvaluateWithUp(position, &path->segments.back(), 1.0f, up);
        return;
    }
    // Walks the segments, taking each length off the distance. With lengths 2 and 6, x = 0.5 gives
    // d = 4, then 2 within the second segment, which is evaluated at 2 / 6 of its length. A
    // segment of length 0 is passed over, as d is not below it, so it never becomes a divisor.
    float d = path->totalLength * x;
    for (const maBezierPathSegment& segment : path->segments)
    {
        if (d < segment.length)
        {
            maBezierPathSegment_EvaluateWithUp(position, &segment, d / segment.length, up);
            return;
        }
        d -= segment.length;
    }
}

void maBezierPath_GetFrame(const maBezierPath* path, float x, maMatrix4x4* matrix)
{
    if (!path)
        return;
    maVector3D a, upA, b, upB;
    // For x from 0 to 1 the samples stay 0.005 apart but neither leaves the path: 0 and 0.005 at x
    // = 0, 0.4975 and 0.5025 at x = 0.5, 0.995 and 1 at x = 1.
    maBezierPath_Evaluate(path, x - 0.005f * x, &a, &upA);
    maBezierPath_Evaluate(path, x + (1.0f - x) * 0.005f, &b, &upB);
    const maVector3D up = Normalised(Add(Mul(upA, 1.0f - x), Mul(upB, x)));
    const maVector3D forward = Normalised(Sub(b, a));
    // The blended up is only a guide: right is made perpendicular to it and to forward, then the
    // up axis is rebuilt so that all three stand at right angles. The guide must not be parallel
    // to forward, or the cross product has no direction.
    const maVector3D right = Normalised(Cross(up, forward));
    const maVector3D newUp = Normalised(Cross(forward, right));
    maMatrix4x4_SetAxis(matrix, 0, right, 0.0f);
    maMatrix4x4_SetAxis(matrix, 1, newUp, 0.0f);
    maMatrix4x4_SetAxis(matrix, 2, forward, 0.0f);
    maMatrix4x4_SetAxis(matrix, 3, Add(Mul(a, 1.0f - x), Mul(b, x)), 1.0f);
}

void maBezierPath_AdvanceCursor(const maBezierPath* path, maBezierPathCursor* cursor, float dt)
{
    const int last = static_cast<int>(path->segments.size()) - 1;
    float t = cursor->t + dt;
    int index = cursor->segment;
    // Only the parameter is carried over a joint; it is not rescaled to the next segment's speed.
    // From segment 0 at t = 0.8, dt = 0.5 gives 1.3 and so segment 1 at 0.3. A t of exactly 1
    // stays on its segment, and any excess at either end of the path is clamped away.
    while (t > 1.0f && index < last)
    {
        ++index;
        t -= 1.0f;
    }
    while (t < 0.0f && index > 0)
    {
        --index;
        t += 1.0f;
    }
    cursor->segment = static_cast<uint16_t>(index);
    cursor->t = maClamp(t, 0.0f, 1.0f);
}

bool maBezierPath_MoveCursorApprox(const maBezierPath* path, maBezierPathCursor* cursor, float distance,
                                   maVector3D* position, maVector3D* up)
{
    if (path->segments.empty())
    {
        *position = maVector3D(0.0f, 0.0f, 0.0f);
        *up = maVector3D(0.0f, 0.0f, 0.0f);
        return true;
    }
    // A single linear step: the speed at the starting point is taken as constant, so the error
    // grows with the distance and the bend of the curve. maBezierPath_MoveCursor iterates instead.
    const float dt = distance * maBezierPathSegment_InverseSpeed(SegmentAt(path, cursor), cursor->t);
    maBezierPath_AdvanceCursor(path, cursor, dt);
    const maBezierPathSegment* segment = SegmentAt(path, cursor);
    maVector3D ignored;
    maBezierPathSegment_EvaluateWithUp(&ignored, segment, cursor->t, up);
    maBezierPathSegment_Evaluate(position, segment, cursor->t);
    return AtEnd(path, cursor);
}

bool maBezierPath_MoveCursor(const maBezierPath* path, maBezierPathCursor* cursor, float distance,
                             maVector3D* position, maVector3D* up)
{
    if (path->segments.empty())
    {
        *position = maVector3D(0.0f, 0.0f, 0.0f);
        *up = maVector3D(0.0f, 0.0f, 0.0f);
        return true;
    }
    maVector3D start;
    maBezierPathSegment_Evaluate(&start, SegmentAt(path, cursor), cursor->t);
    *position = start;
    // k damps the steps: when the remaining distance changes sign, the last step went past the
    // target, and later steps are scaled by 0.9, then 0.81 and so on.
    float k = 1.0f;
    float remaining = distance;
    const float sign = distance > 0.0f ? 1.0f : -1.0f;
    // The distance is measured straight from the start point, not along the curve. The search ends
    // within 0.005 of it or after 20 rounds, so near the end of the path it may stop short.
    for (int iteration = 0; iteration < 20 && std::abs(remaining) > 0.005f; ++iteration)
    {
        maVector3D velocity;
        maBezierPathSegment_Derivative(&velocity, SegmentAt(path, cursor), cursor->t);
        const float speedSquared = maVector3D::LengthSquared(velocity);
        const float step = speedSquared < maEpsilon23 ? 0.0f : remaining * k / std::sqrt(speedSquared);
        maBezierPath_AdvanceCursor(path, cursor, step);
        maBezierPathSegment_Evaluate(position, SegmentAt(path, cursor), cursor->t);
        // Distance carries no sign, so it is put back here: with distance = -3 and 2 covered, the
        // remainder is -3 + 2 = -1, a further step back.
        const float next = distance - maVector3D::Distance(start, *position) * sign;
        if (remaining * next < 0.0f)
            k *= 0.9f;
        remaining = next;
    }
    maVector3D ignored;
    maBezierPathSegment_EvaluateWithUp(&ignored, SegmentAt(path, cursor), cursor->t, up);
    return AtEnd(path, cursor);
}

// ---- Natural cubic splines

void maNaturalSpline_Construct(maNaturalSpline* spline)
{
    spline->dimensions.clear();
    spline->pointCount = 0;
}

void maNaturalSpline_Clear(maNaturalSpline* spline)
{
    spline->dimensions.clear();
}

void maNaturalSpline_Solve(maNaturalSpline* spline, const float* x, int count)
{
    maNaturalSplineDimension& dimension = spline->dimensions.emplace_back();
    if (count < 2)
        return;
    const int n = count - 1;
    // Solves for the slopes D at the points, with rows 2 1 at the ends, from zero second
    // derivatives there, and 1 4 1 between. The forward elimination into gamma and delta has to
    // finish before D is filled from the last point backwards. For values 0, 1, 0 delta becomes
    // 1.5, -0.4286, -1.5 and D becomes 1.5, 0, -1.5.
    std::vector<float> gamma(count), delta(count), D(count);
    gamma[0] = 0.5f;
    for (int i = 1; i < n; ++i)
        gamma[i] = 1.0f / (4.0f - gamma[i - 1]);
    gamma[n] = 1.0f / (2.0f - gamma[n - 1]);

    delta[0] = 3.0f * (x[1] - x[0]) * gamma[0];
    for (int i = 1; i < n; ++i)
        delta[i] = (3.0f * (x[i + 1] - x[i - 1]) - delta[i - 1]) * gamma[i];
    delta[n] = (3.0f * (x[n] - x[n - 1]) - delta[n - 1]) * gamma[n];

    D[n] = delta[n];
    for (int i = n - 1; i >= 0; --i)
        D[i] = delta[i] - gamma[i] * D[i + 1];

    dimension.polynomials.resize(n);
    for (int i = 0; i < n; ++i)
    {
        // The coefficients make the span run from x[i] at s = 0 to x[i + 1] at s = 1 with slopes
        // D[i] and D[i + 1]. For 0, 1, 0 the first span is 1.5s - 0.5s^3, which reaches 1 with
        // slope 0.
        maCubicPolynomial_Set(&dimension.polynomials[i], x[i], D[i], 3.0f * (x[i + 1] - x[i]) - 2.0f * D[i] - D[i + 1],
                              2.0f * (x[i] - x[i + 1]) + D[i] + D[i + 1]);
    }
}

namespace
{
float ComponentOf(float v, int) { return v; }
float ComponentOf(const maVector2D& v, int axis) { return axis == 0 ? v.x : v.y; }
float ComponentOf(const maVector3D& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Splits count points of the given dimension into one value list per coordinate and solves each.
template <int Dimensions, typename Point>
void BuildSpline(maNaturalSpline* spline, const Point* points, int count)
{
    maNaturalSpline_Clear(spline);
    spline->pointCount = count;
    // Fewer than three points leave the spline without dimensions, so SpanCount answers 0 and
    // evaluations write nothing, though pointCount still holds the count.
    if (count < 3)
        return;
    std::vector<float> values(count);
    for (int axis = 0; axis < Dimensions; ++axis)
    {
        for (int i = 0; i < count; ++i)
            values[i] = ComponentOf(points[i], axis);
        maNaturalSpline_Solve(spline, values.data(), count);
    }
}

// The polynomial count of dimension x when the spline has at least `dimensions` coordinates, else 0.
int SpanCount(const maNaturalSpline* spline, size_t dimensions)
{
    if (spline->dimensions.size() < dimensions)
        return 0;
    return static_cast<int>(spline->dimensions[0].polynomials.size());
}

float Span(const maNaturalSpline* spline, int dimension, int index, float s)
{
    return maCubicPolynomial_Evaluate(spline->dimensions[dimension].polynomials[index], s);
}

// Span index and offset at u: floor(u (k - 1)), or the nearest span start when rounding; false
// when it lies outside the spans (also for negative or non-finite u).
bool Locate(int spanCount, float u, bool nearest, int* index, float* s)
{
    // With 4 spans, u = 0.6 gives g = 1.8: span 1 at s = 0.8, or span 2 at s = -0.2 when rounding.
    const float g = u * static_cast<float>(spanCount - 1);
    const float position = std::floor(nearest ? g + 0.5f : g);
    if (!(position >= 0.0f && position < static_cast<float>(spanCount)))
        return false;
    *index = static_cast<int>(position);
    *s = g - position;
    return true;
}
} // namespace

void maNaturalSpline_Build1D(maNaturalSpline* spline, const float* values, int count)
{
    BuildSpline<1>(spline, values, count);
}

void maNaturalSpline_Build2D(maNaturalSpline* spline, const maVector2D* points, int count)
{
    BuildSpline<2>(spline, points, count);
}

void maNaturalSpline_Build3D(maNaturalSpline* spline, const maVector3D* points, int count)
{
    BuildSpline<3>(spline, points, count);
}

void maNaturalSpline_EvaluateSpan1D(const maNaturalSpline* spline, float* r, int index, float s)
{
    if (index < 0 || index >= SpanCount(spline, 1))
        return;
    *r = Span(spline, 0, index, s);
}

void maNaturalSpline_EvaluateSpan2D(const maNaturalSpline* spline, maVector2D* r, int index, float s)
{
    if (index < 0 || index >= SpanCount(spline, 2))
        return;
    *r = maVector2D(Span(spline, 0, index, s), Span(spline, 1, index, s));
}

void maNaturalSpline_EvaluateSpan3D(const maNaturalSpline* spline, maVector3D* r, int index, float s)
{
    if (index < 0 || index >= SpanCount(spline, 3))
        return;
    *r = maVector3D(Span(spline, 0, index, s), Span(spline, 1, index, s), Span(spline, 2, index, s));
}

void maNaturalSpline_Evaluate3D(const maNaturalSpline* spline, maVector3D* r, float u)
{
    // When Locate fails, the result keeps what the caller put there, so it needs a value
    // beforehand if u can fall outside the spans.
    int index;
    float s;
    if (Locate(SpanCount(spline, 3), u, false, &index, &s))
        maNaturalSpline_EvaluateSpan3D(spline, r, index, s);
}

void maNaturalSpline_Evaluate1D(const maNaturalSpline* spline, float* r, float u)
{
    // Unlike the 3D form this rounds to the nearest span start, so s lies between -0.5 and 0.5 and
    // the polynomial is also used a little before its start.
    int index;
    float s;
    if (Locate(SpanCount(spline, 1), u, true, &index, &s))
        maNaturalSpline_EvaluateSpan1D(spline, r, index, s);
}

void maNaturalSpline_Evaluate2D(const maNaturalSpline* spline, maVector2D* r, float u)
{
    int index;
    float s;
    if (Locate(SpanCount(spline, 2), u, true, &index, &s))
        maNaturalSpline_EvaluateSpan2D(spline, r, index, s);
}
