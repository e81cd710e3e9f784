/*
 * Evaluates cubic Bezier segments and builds path walking, length measuring and nearest-point
 * search on those evaluations. The small helpers at the top wrap the curve evaluators, and the
 * public functions combine them without keeping any state between calls. Lengths come from
 * splitting a curve until its chords are nearly straight, and the nearest point from halving a
 * parameter interval. Cursor functions change the caller's cursor in place and read the path array
 * at its segment, so that index must be valid on entry.
 */
#include "Utilities/TWU_Spline.h"

#include <cmath>

#include "Database/DB_Registration.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_VectorValue.h"

namespace
{
const maVector3D kUp(0.0f, 1.0f, 0.0f);
const maVector3D kSplineZero(0.0f, 0.0f, 0.0f);

// Splitting stops here whatever the straightness tests say (non-finite input never passes them).
constexpr int kMaxArcDepth = 24;

using maVectorOps::Sub;
using maVectorOps::Add;
using maVectorOps::Mul;
using maVectorOps::Cross;
maVector3D Unit(const maVector3D& v) { return maVector3D_Unit(v); }

maVector3D Point(const twuSpline3D& s, float t)
{
    maVector3D r;
    return *maCubicBezier_Evaluate(&r, s.start, s.control1, s.control2, s.end, t);
}
// The derivative at full length, not a unit vector: its length is the distance covered per unit of
// t, which the cursor functions divide by.
maVector3D Tangent(const twuSpline3D& s, float t)
{
    maVector3D r;
    return *maCubicBezier_EvaluateTangent(&r, s.start, s.control1, s.control2, s.end, t);
}
maVector3D Direction(const twuSpline3D& s, float t)
{
    maVector3D r;
    return *maCubicBezier_EvaluateDirection(&r, s.start, s.control1, s.control2, s.end, t);
}
// Positive offsets go to direction x up: a curve heading along +x is moved towards +z, one heading
// along +z towards -x.
maVector3D OffsetPoint(const twuSpline3D& s, float t, float offset)
{
    return Add(Point(s, t), Mul(Cross(Direction(s, t), kUp), offset));
}

bool EqualWithin(const maVector3D& a, const maVector3D& b, float tolerance)
{
    return a.x - b.x <= tolerance && b.x - a.x <= tolerance && a.y - b.y <= tolerance && b.y - a.y <= tolerance &&
           a.z - b.z <= tolerance && b.z - a.z <= tolerance;
}

// |cos| of the angle between a and b; 1 when either has zero length.
float AbsCosBetween(const maVector3D& a, const maVector3D& b)
{
    // A zero length counts as parallel, so degenerate chords pass the straightness tests and end
    // the splitting.
    const float lengths = maVector3D::Length(a) * maVector3D::Length(b);
    if (lengths == 0.0f)
        return 1.0f;
    return std::fabs(maVector3D::Dot(a, b)) / lengths;
}

// Lets one arc length routine serve both the curve itself and its sideways offset; the last
// argument is the offset.
typedef twuSplineDirectionSample (*DirectionSampler)(const twuSpline3D&, float, float);

twuSplineDirectionSample PlainSampler(const twuSpline3D& s, float t, float)
{
    return twuSpline_SampleWithDirection(s, t);
}

// Adds up chords, halving the parameter range until each piece is short or nearly straight. The
// end samples are passed down and the middle one is shared by both halves, so a split costs one
// new sample.
float ArcLengthBetween(const twuSpline3D& s, DirectionSampler sample, float offset, const twuSplineDirectionSample& a,
                       const twuSplineDirectionSample& b, int depth)
{
    const float chord = maVector3D::Distance(a.point, b.point);
    if (EqualWithin(a.point, b.point, 0.01f) || depth >= kMaxArcDepth)
        return chord;
    // The chord is compared with the curve's direction at both ends; 0.99 allows about 8 degrees
    // between them. Both must pass, as a piece may leave along the chord and still bend before its
    // end.
    const float cosStart = AbsCosBetween(Sub(b.point, a.point), Sub(a.ahead, a.point));
    const float cosEnd = AbsCosBetween(Sub(b.ahead, b.point), Sub(a.point, b.point));
    if (cosStart >= 0.99f && cosEnd >= 0.99f)
        return chord;
    const twuSplineDirectionSample middle = sample(s, (a.t + b.t) * 0.5f, offset);
    return ArcLengthBetween(s, sample, offset, a, middle, depth + 1) +
           ArcLengthBetween(s, sample, offset, middle, b, depth + 1);
}

float ArcLength(const twuSpline3D& s, DirectionSampler sample, float offset, float t0, float t1)
{
    return ArcLengthBetween(s, sample, offset, sample(s, t0, offset), sample(s, t1, offset), 0);
}

// Projects q on the chord a-e: the fraction along it, and the projected point.
float ProjectOntoChord(const maVector3D& a, const maVector3D& e, const maVector3D& q, maVector3D* projected)
{
    const maVector3D chord = Sub(e, a);
    const float length = maVector3D::Length(chord);
    const maVector3D u = length > 0.0f ? Mul(chord, 1.0f / length) : kSplineZero;
    float s = maVector3D::Dot(Sub(q, a), u);
    // Clamping keeps the result between a and e. With a at 0, e at 10 along x and q at (4, 3, 0),
    // s is 4 and the fraction 0.4; a q beyond e gives e and 1.
    s = s < 0.0f ? 0.0f : (s > length ? length : s);
    *projected = Add(a, Mul(u, s));
    return length > 0.0f ? s / length : 0.0f;
}

maVector3D SecondDerivative(const twuSpline3D& s, float t)
{
    // 6(1-t)(P2 - 2P1 + P0) + 6t(P3 - 2P2 + P1)
    const maVector3D first = Add(Sub(s.control2, Mul(s.control1, 2.0f)), s.start);
    const maVector3D second = Add(Sub(s.end, Mul(s.control2, 2.0f)), s.control1);
    return Add(Mul(first, 6.0f * (1.0f - t)), Mul(second, 6.0f * t));
}
}  // namespace

// Designers edit segments as database objects (each wrapped in a naked object).
DB_REGISTER_STRUCT(twuSpline3D)
{
    DB_ATTRIBUTE_AS("StartPoint", start);
    DB_ATTRIBUTE_AS("ControlPoint1", control1);
    DB_ATTRIBUTE_AS("ControlPoint2", control2);
    DB_ATTRIBUTE_AS("EndPoint", end);
}

// The end point comes before the control points here, while the struct stores it last.
twuSpline3D twuSpline_Make(float startX, float startY, float startZ, float endX, float endY, float endZ,
                           float control1X, float control1Y, float control1Z, float control2X, float control2Y,
                           float control2Z)
{
    return twuSpline3D{maVector3D(startX, startY, startZ), maVector3D(control1X, control1Y, control1Z),
                       maVector3D(control2X, control2Y, control2Z), maVector3D(endX, endY, endZ)};
}

void twuSpline_AdvanceCursor(twuSplineCursor* cursor, float dt, int32_t segmentCount)
{
    // Whole units carry over: t 0.7 plus 0.8 in segment 0 of 3 gives 1.5, then segment 1 at 0.5. A
    // t of exactly 1 stays in its segment, and what is left over at either end of the path is
    // clamped away.
    float t = cursor->t + dt;
    while (t > 1.0f && cursor->segment < segmentCount - 1)
    {
        ++cursor->segment;
        t -= 1.0f;
    }
    while (t < 0.0f && cursor->segment > 0)
    {
        --cursor->segment;
        t += 1.0f;
    }
    cursor->t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

void twuSpline_AdvanceCursorByLength(twuSplineCursor* cursor, const twuSpline3D* path, int32_t segmentCount,
                                     float length)
{
    // Length divided by the speed at the starting point gives the parameter step. That speed is
    // used for the whole move, even across segments, so the distance is exact only where speed is
    // constant.
    const float dt = length * maVector3D::InverseLength(Tangent(path[cursor->segment], cursor->t));
    twuSpline_AdvanceCursor(cursor, dt, segmentCount);
}

void twuSpline_MoveCursorToDistance(twuSplineCursor* cursor, const twuSplineCursor& reference,
                                    const twuSpline3D* path, int32_t segmentCount, float distance, float offset)
{
    const maVector3D r = OffsetPoint(path[reference.segment], reference.t, offset);
    maVector3D k = OffsetPoint(path[cursor->segment], cursor->t, offset);
    // Distance is never negative, so the sign of the request is put on it. A request of -5 from
    // the reference itself starts with an error of -5 and walks backwards.
    const float sign = distance > 0.0f ? 1.0f : -1.0f;
    float error = distance - maVector3D::Distance(r, k) * sign;
    float gain = 1.0f;
    for (int iteration = 0; std::fabs(error) > 0.005f && iteration < 20; ++iteration)
    {
        // The speed is read again at each step, since the cursor may have entered a segment with a
        // different one.
        const float g = maVector3D::InverseLength(Tangent(path[cursor->segment], cursor->t));
        twuSpline_AdvanceCursor(cursor, error * gain * g, segmentCount);
        k = OffsetPoint(path[cursor->segment], cursor->t, offset);
        const float newError = distance - maVector3D::Distance(r, k) * sign;
        // A change of sign means the step overshot; smaller steps from then on damp the swing
        // around the target.
        if (newError * error < 0.0f)
            gain *= 0.9f;
        error = newError;
    }
}

void twuSpline_MoveCursorByDistance(twuSplineCursor* cursor, const twuSpline3D* path, int32_t segmentCount,
                                    float distance, float offset)
{
    // The reference must be a copy: the cursor moves during the search and would otherwise drag
    // its own starting point along.
    const twuSplineCursor start = *cursor;
    twuSpline_MoveCursorToDistance(cursor, start, path, segmentCount, distance, offset);
}

twuSplineSample twuSpline_Sample(const twuSpline3D& segment, float t)
{
    return twuSplineSample{Point(segment, t), t};
}

twuSplineDistanceSample twuSpline_SampleWithDistance(const twuSpline3D& segment, const maVector3D& query, float t)
{
    const maVector3D p = Point(segment, t);
    return twuSplineDistanceSample{p, t, maVector3D::LengthSquared(Sub(query, p))};
}

twuSplineSample twuSpline_SampleWithOffset(const twuSpline3D& segment, float t, float offset)
{
    return twuSplineSample{OffsetPoint(segment, t, offset), t};
}

twuSplineDirectionSample twuSpline_SampleWithDirection(const twuSpline3D& segment, float t)
{
    const maVector3D p = Point(segment, t);
    return twuSplineDirectionSample{p, t, Add(p, Direction(segment, t))};
}

// The direction is that of the centre curve, not one measured along the offset points.
twuSplineDirectionSample twuSpline_SampleWithOffsetDirection(const twuSpline3D& segment, float t, float offset)
{
    const maVector3D p = OffsetPoint(segment, t, offset);
    return twuSplineDirectionSample{p, t, Add(p, Direction(segment, t))};
}

float twuSpline_ArcLength(const twuSpline3D& segment, float t0, float t1)
{
    return ArcLength(segment, PlainSampler, 0.0f, t0, t1);
}

float twuSpline_OffsetArcLength(const twuSpline3D& segment, float t0, float t1, float offset)
{
    return ArcLength(segment, twuSpline_SampleWithOffsetDirection, offset, t0, t1);
}

// Keeps three samples, evenly spaced in t, around the nearest one found and halves their range
// each step. The final answer is a projection on the chord a-e, so the written point lies on that
// chord and the parameter is interpolated linearly between its ends.
float twuSpline_FindClosestParameter(const twuSpline3D& segment, const maVector3D& query, maVector3D* closest)
{
    twuSplineDistanceSample a = twuSpline_SampleWithDistance(segment, query, 0.0f);
    twuSplineDistanceSample b = twuSpline_SampleWithDistance(segment, query, 0.5f);
    twuSplineDistanceSample e = twuSpline_SampleWithDistance(segment, query, 1.0f);
    for (int step = 0;; ++step)
    {
        const twuSplineDistanceSample m1 = twuSpline_SampleWithDistance(segment, query, (a.t + b.t) * 0.5f);
        const twuSplineDistanceSample m2 = twuSpline_SampleWithDistance(segment, query, (b.t + e.t) * 0.5f);
        // Once both halves are practically straight, projecting on the chord is enough. Otherwise
        // the range falls below 0.00001 after 17 halvings, before the step limit is reached.
        const bool straight = AbsCosBetween(Sub(m1.point, a.point), Sub(b.point, a.point)) >= 0.999999f &&
                              AbsCosBetween(Sub(m2.point, b.point), Sub(e.point, b.point)) >= 0.999999f;
        if (straight || std::fabs(a.t - e.t) <= 0.00001f || step >= 20)
            break;
        const twuSplineDistanceSample oldB = b;
        const twuSplineDistanceSample oldE = e;
        // Of the five samples a, m1, b, m2, e, three neighbours are kept: the left half by
        // default, the middle if b beats a and m1, the right half if m2 or e beats the choice so
        // far. If distance grows evenly away from t = 0.6, the first step keeps 0.25, 0.5 and
        // 0.75.
        twuSplineDistanceSample first = a, middle = m1, last = b;
        if (oldB.distanceSquared < m1.distanceSquared && oldB.distanceSquared < a.distanceSquared)
        {
            first = m1;
            middle = oldB;
            last = m2;
        }
        // Captures by reference, so it compares with the middle choice if that was just made.
        const auto nearerThanBoth = [&](const twuSplineDistanceSample& s) {
            return s.distanceSquared < first.distanceSquared && s.distanceSquared < middle.distanceSquared;
        };
        if (nearerThanBoth(m2) || nearerThanBoth(oldE))
        {
            first = oldB;
            middle = m2;
            last = oldE;
        }
        a = first;
        b = middle;
        e = last;
    }
    maVector3D projected;
    const float f = ProjectOntoChord(a.point, e.point, query, &projected);
    if (closest != nullptr)
        *closest = projected;
    return a.t + f * (e.t - a.t);
}

void twuSpline_FrameAt(maMatrix4x4* matrix, const twuSpline3D& segment, float t, float offset)
{
    // The offset runs along the matrix's own first row, added to the position in row 3, and not
    // along the cross product OffsetPoint uses.
    maMatrix4x4_MakeOrientation(matrix, Point(segment, t), Direction(segment, t), kUp);
    for (int i = 0; i < 3; ++i)
        matrix->m[3][i] += offset * matrix->m[0][i];
}

float twuSpline_HorizontalCurvature(const twuSpline3D& segment, float t)
{
    maVector3D tangent = Tangent(segment, t);
    maVector3D second = SecondDerivative(segment, t);
    // Dropping height leaves the bend seen from above, so hills do not count. A tangent (2, 0, 0)
    // with second derivative (0, 0, 4) gives 8 / 8 = 1, a turn of radius 1. The tangent needs some
    // horizontal length, as its cube is the divisor.
    tangent.y = 0.0f;
    second.y = 0.0f;
    const float v = std::sqrt(tangent.x * tangent.x + tangent.z * tangent.z);
    return maVector3D::Length(Cross(tangent, second)) / (v * v * v);
}

float twuSpline_MaxHorizontalCurvature(const twuSpline3D& segment, int32_t n)
{
    float largest = 0.0f;
    for (int32_t i = 1; i < n; ++i)
    {
        const float curvature = twuSpline_HorizontalCurvature(segment, float(i) / float(n));
        if (curvature > largest)
            largest = curvature;
    }
    return largest;
}

bool twu_SphereTouchesBox(const float* box, const float* sphere)
{
    // Sums the squared gap on each axis, zero where the centre lies within the box's extent.
    // Touching counts: a unit box from 0 to 1 and a sphere at (2, 0.5, 0.5) of radius 1 give 1 <=
    // 1.
    float distanceSquared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float c = sphere[axis];
        float d = 0.0f;
        if (c < box[axis])
            d = box[axis] - c;
        else if (c > box[axis + 3])
            d = c - box[axis + 3];
        distanceSquared += d * d;
    }
    return distanceSquared <= sphere[3] * sphere[3];
}

bool twu_HaveOppositeSigns(float a, float b)
{
    // Zero has no opposite: the result is false if either value is 0.
    return a * b < 0.0f;
}

float twu_DistanceSquared(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    return dx * dx + dy * dy + dz * dz;
}

void twu_CornerPerpendiculars(const maVector3D& a, const maVector3D& b, const maVector3D& d, maVector3D* first,
                              maVector3D* second, float* lengthAB, float* lengthDB)
{
    const maVector3D ab = Sub(b, a);
    const maVector3D db = Sub(b, d);
    *lengthAB = maVector3D::Length(ab);
    *lengthDB = maVector3D::Length(db);
    // Both unit vectors point towards B, so their sum points out of the corner along its bisector.
    // The three points must form a real corner, since on one line u x w is zero and defines no
    // plane.
    const maVector3D u = Unit(ab);
    const maVector3D w = Unit(db);
    const maVector3D h = Unit(Add(u, w));
    // The sign of this normal depends on the turn, so swapping A and D swaps the two results,
    // which are opposite to each other.
    const maVector3D n = Unit(Cross(u, w));
    *first = Unit(Cross(n, h));
    *second = Unit(Cross(Mul(n, -1.0f), h));
}

twuSpline3D twuSpline_GetReversed(const twuSpline3D& segment)
{
    // The control points must swap along with the ends, or the curve would change shape.
    return twuSpline3D{segment.end, segment.control2, segment.control1, segment.start};
}
