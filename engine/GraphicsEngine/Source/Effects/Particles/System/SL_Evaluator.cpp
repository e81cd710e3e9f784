/*
 * Evaluates effect curves for one time or for whole arrays of times, as scalars or as
 * three-component vectors. Evaluate picks the formula by method, and EvaluateArray runs the
 * polynomial and keyed formulas on four times at once with SSE2, then finishes the remainder
 * through Evaluate. The scalar and the four-wide versions mirror each other step by step, so a
 * change to one must be made in the other. The vector curve is three independent scalar curves,
 * and its functions forward to them.
 */
#include "Particles/System/SL_Evaluator.h"

#include <cmath>
#include <emmintrin.h>

slEvaluator<float> slEvaluator<float>::Unset()
{
    // Zeroing alone would give method 0, a constant, so the method is set explicitly.
    slEvaluator curve = {};
    curve.method = slEvaluatorMethod_Unset;
    return curve;
}

slEvaluator<float> slEvaluator<float>::Constant(float value)
{
    slEvaluator curve = {};
    curve.method = slEvaluatorMethod_Constant;
    // Evaluate returns 0 for a curve with a count of 0, whatever data holds, so the value has to
    // be counted as a point.
    curve.count = 1;
    curve.data[0] = value;
    return curve;
}

void slEvaluator<float>::SetMethod(int32_t newMethod)
{
    // Points survive a change between the other methods; they are then read under the new one, as
    // coefficients or as key values.
    method = newMethod;
    if (newMethod == slEvaluatorMethod_Unset)
        count = 0;
}

bool slEvaluator<float>::AddPoint(float value, float at)
{
    // Tested before the write below, since index 8 would lie outside both arrays.
    if (method == slEvaluatorMethod_Unset || count >= kMaxPoints)
        return false;
    data[count] = value;
    time[count] = at;
    if (count > 0 && at < time[count - 1])
        return false;
    ++count;
    return true;
}

float slEvaluator<float>::Evaluate(float t) const
{
    if (count == 0)
        return 0.0f;
    if (method == slEvaluatorMethod_Polynomial)
        return EvaluatePolynomial(*this, t);
    if (method == slEvaluatorMethod_Keys)
        return EvaluateKeys(*this, t);
    // Constants end here, and so does a method value outside the enumeration.
    return data[0];
}

// With data 1, 2, 3 and t = 2 the powers are 2 and 4, giving 1 + 4 + 12 = 17. The points' times
// play no part.
float slEvaluator<float>::EvaluatePolynomial(const slEvaluator& curve, float t)
{
    const int32_t n = curve.count;
    if (n <= 1)
        return curve.data[0];
    // Powers by successive multiplication, terms added from the lowest power up.
    float sum = curve.data[0];
    float power = 1.0f;
    // The second bound keeps the reads inside data even if a record carries a count above 8.
    for (int32_t i = 1; i < n && i < kMaxPoints; ++i)
    {
        power = power * t;
        sum = sum + curve.data[i] * power;
    }
    return sum;
}

// With the points 10 at 0.5 and 20 at 1.0, t = 0.25 lies on the line from (0, 0) and gives 5, t =
// 0.75 gives 15, and t = 1.5 extends the last segment to 30.
float slEvaluator<float>::EvaluateKeys(const slEvaluator& curve, float t)
{
    const int32_t n = curve.count < kMaxPoints ? curve.count : kMaxPoints;
    if (n <= 0)
        return 0.0f;
    // The value n stands for "no point at or after t" until the loop finds one.
    int32_t end = n;
    for (int32_t i = 0; i < n; ++i)
        if (t <= curve.time[i])
        {
            end = i;
            break;
        }
    if (end == n)
        end = n - 1;  // beyond the last point: extrapolate along the last segment
    const float endTime = curve.time[end];
    const float endValue = curve.data[end];
    // The first point has no predecessor, so its segment starts at time 0 and value 0. A
    // single-point curve therefore follows the line through the origin and that point on both
    // sides of it.
    const float startTime = end > 0 ? curve.time[end - 1] : 0.0f;
    const float startValue = end > 0 ? curve.data[end - 1] : 0.0f;
    // Ends that share a time (a point at 0, repeated times) would divide by zero: the end
    // point's value stands.
    if (std::fabs(endTime - t) <= 1.1920929e-7f || endTime == startTime)
        return endValue;
    return startValue + (t - startTime) * (endValue - startValue) / (endTime - startTime);
}

namespace
{
// Four values of the curve at four times, each computed as the single evaluation computes it.
inline __m128 slEvaluator_Polynomial4(const slEvaluator<float>& curve, int32_t n, __m128 t)
{
    __m128 sum = _mm_set1_ps(curve.data[0]);
    __m128 power = _mm_set1_ps(1.0f);
    // Here n is already limited to the array size by the caller.
    for (int32_t i = 1; i < n; ++i)
    {
        power = _mm_mul_ps(power, t);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(curve.data[i]), power));
    }
    return sum;
}

// Takes a in the lanes where the mask is all ones and b where it is all zeros; a partly set mask
// would mix the bits of both.
inline __m128 slEvaluator_Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 slEvaluator_Keys4(const slEvaluator<float>& curve, int32_t n, __m128 t)
{
    // The first point at or after t (the last one when none is); walked from the back so that
    // the earliest match wins whatever the times hold.
    __m128 end = _mm_castsi128_ps(_mm_set1_epi32(n - 1));
    for (int32_t k = n - 1; k >= 0; --k)
        end = slEvaluator_Select(_mm_cmple_ps(t, _mm_set1_ps(curve.time[k])), _mm_castsi128_ps(_mm_set1_epi32(k)), end);
    // The point index travelled through the selects as raw integer bits in a float register; only
    // bitwise operations may touch it before this cast.
    const __m128i endIndex = _mm_castps_si128(end);
    __m128 endTime = _mm_setzero_ps(), endValue = _mm_setzero_ps();
    __m128 startTime = _mm_setzero_ps(), startValue = _mm_setzero_ps();
    // Each lane may need a different point, so every point is offered to all lanes and kept where
    // the index matches. Lanes with index 0 keep the zero start set above, which is the (0, 0)
    // origin of the scalar version.
    for (int32_t k = 0; k < n; ++k)
    {
        const __m128 is = _mm_castsi128_ps(_mm_cmpeq_epi32(endIndex, _mm_set1_epi32(k)));
        endTime = slEvaluator_Select(is, _mm_set1_ps(curve.time[k]), endTime);
        endValue = slEvaluator_Select(is, _mm_set1_ps(curve.data[k]), endValue);
        if (k > 0)
        {
            startTime = slEvaluator_Select(is, _mm_set1_ps(curve.time[k - 1]), startTime);
            startValue = slEvaluator_Select(is, _mm_set1_ps(curve.data[k - 1]), startValue);
        }
    }
    // Clears the sign bit, which gives the absolute value of each lane.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 atEnd = _mm_or_ps(_mm_cmple_ps(_mm_and_ps(_mm_sub_ps(endTime, t), absMask), _mm_set1_ps(1.1920929e-7f)),
                                   _mm_cmpeq_ps(endTime, startTime));
    const __m128 rise = _mm_mul_ps(_mm_sub_ps(t, startTime), _mm_sub_ps(endValue, startValue));
    // The division runs in all lanes, including those whose ends share a time; the select below
    // replaces their result with the end value.
    const __m128 between = _mm_add_ps(startValue, _mm_div_ps(rise, _mm_sub_ps(endTime, startTime)));
    return slEvaluator_Select(atEnd, endValue, between);
}
}  // namespace

void slEvaluator<float>::EvaluateArray(const float* times, float* out, uint32_t n, uint32_t stride) const
{
    // Differs from Evaluate, which returns 0 here: the caller's existing values stay in place.
    if (count == 0)
        return;
    if (method != slEvaluatorMethod_Polynomial && method != slEvaluatorMethod_Keys)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[size_t(i) * stride] = data[0];
        return;
    }
    // A polynomial with a single point skips the wide path; the last loop then writes data[0] for
    // each time through Evaluate.
    const bool polynomial = method == slEvaluatorMethod_Polynomial && count > 1;
    const bool keys = method == slEvaluatorMethod_Keys && count > 0;
    uint32_t i = 0;
    if (polynomial || keys)
    {
        const int32_t points = count < kMaxPoints ? count : kMaxPoints;
        // The aligned store below requires a 16-byte boundary.
        alignas(16) float four[4];
        // For n = 10 this handles 0 to 7 in two rounds, and i carries on at 8 for the scalar loop.
        for (; i + 4 <= n; i += 4)
        {
            const __m128 t = _mm_loadu_ps(times + i);
            const __m128 v = polynomial ? slEvaluator_Polynomial4(*this, points, t) : slEvaluator_Keys4(*this, points, t);
            if (stride == 1)
            {
                _mm_storeu_ps(out + i, v);
                continue;
            }
            _mm_store_ps(four, v);
            for (uint32_t j = 0; j < 4; ++j)
                out[size_t(i + j) * stride] = four[j];
        }
    }
    for (; i < n; ++i)
        out[size_t(i) * stride] = Evaluate(times[i]);
}

void slEvaluator<maVector3D>::EvaluateArray(const float* times, float* out, uint32_t n) const
{
    // The components are interleaved, so out needs room for 3 * n floats and each pass writes
    // every third one.
    x.EvaluateArray(times, out, n, 3);
    y.EvaluateArray(times, out + 1, n, 3);
    z.EvaluateArray(times, out + 2, n, 3);
}

slEvaluator<maVector3D> slEvaluator<maVector3D>::Unset()
{
    slEvaluator curve;
    curve.Init();
    return curve;
}

namespace
{
// Three points with the same value on every component; under method 1 the values are c0, c1, c2.
slEvaluator<maVector3D> slEvaluator_MakePolynomial(const float (&points)[3][2])
{
    slEvaluator<maVector3D> curve = slEvaluator<maVector3D>::Unset();
    // Has to precede the points, because an unset component refuses them.
    curve.SetMethod(slEvaluatorMethod_Polynomial);
    for (const auto& [value, at] : points)
        curve.AddPoint(maVector3D(value, value, value), at);
    return curve;
}
}  // namespace

slEvaluator<maVector3D> slEvaluator<maVector3D>::MakeDefaultSizeCurve()
{
    return slEvaluator_MakePolynomial({{0.0f, 0.0f}, {2.0f, 0.5f}, {-2.0f, 1.0f}});
}

slEvaluator<maVector3D> slEvaluator<maVector3D>::MakeDefaultColorCurve()
{
    // Gives 1 at t = 0, 0.75 at 0.5 and 0 at 1. The first two points share time 0, which AddPoint
    // accepts because only an earlier time is refused.
    return slEvaluator_MakePolynomial({{1.0f, 0.0f}, {0.0f, 0.0f}, {-1.0f, 1.0f}});
}

slEvaluator<maVector3D> slEvaluator<maVector3D>::Constant(const maVector3D& value)
{
    slEvaluator curve = Unset();
    curve.SetMethod(slEvaluatorMethod_Constant);
    curve.AddPoint(value, 0.0f);
    return curve;
}

bool slEvaluator<maVector3D>::IsEmpty() const
{
    const auto set = [](const slEvaluator<float>& c) { return c.method != slEvaluatorMethod_Unset && c.count > 0; };
    // One component with points is enough for the curve not to be empty.
    return !set(x) && !set(y) && !set(z);
}

void slEvaluator<maVector3D>::Init()
{
    x = y = z = slEvaluator<float>::Unset();
}

void slEvaluator<maVector3D>::SetMethod(int32_t method)
{
    x.SetMethod(method);
    y.SetMethod(method);
    z.SetMethod(method);
}

bool slEvaluator<maVector3D>::AddPoint(const maVector3D& value, float at)
{
    // All three calls are made before the results are combined; chaining them with && would skip
    // the later components after a refusal and leave their counts behind.
    const bool a = x.AddPoint(value.x, at);
    const bool b = y.AddPoint(value.y, at);
    const bool c = z.AddPoint(value.z, at);
    return a && b && c;
}

maVector3D slEvaluator<maVector3D>::Evaluate(float t) const
{
    return maVector3D(x.Evaluate(t), y.Evaluate(t), z.Evaluate(t));
}
