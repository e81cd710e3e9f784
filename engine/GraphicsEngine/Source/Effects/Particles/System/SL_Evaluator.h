#pragma once
// Evaluator curves: the value type with which effect data describe a quantity over a time-like
// input. A component is unset, a constant, a polynomial (data[i] multiplies t^i) or a list of
// keyed points joined by straight lines (before the first point the line starts at (0, 0);
// beyond the last one the last segment is extrapolated). The record layout is read directly by
// the particle kernels, so its fields and their order are fixed.

#include <cstdint>

#include "Maths/MA_Vector.h"

enum slEvaluatorMethod : int32_t
{
    slEvaluatorMethod_Unset = -1,
    slEvaluatorMethod_Constant = 0,
    slEvaluatorMethod_Polynomial = 1,
    slEvaluatorMethod_Keys = 2,
};

template <class T>
struct slEvaluator;

template <>
struct slEvaluator<float>
{
    static constexpr int32_t kMaxPoints = 8;

    int32_t method;
    int32_t count;
    float data[kMaxPoints];
    float time[kMaxPoints];

    static slEvaluator Unset();
    static slEvaluator Constant(float value);

    // Method -1 also clears the count.
    void SetMethod(int32_t newMethod);
    // Refused (false) when unset or full. The point is stored at index count and counted only
    // when it is the first or not earlier than the previous one; an uncounted point is
    // overwritten by the next.
    bool AddPoint(float value, float at);

    bool IsUnset() const { return method == slEvaluatorMethod_Unset || count == 0; }
    float Evaluate(float t) const;
    // out[i * stride] = Evaluate(times[i]) for i < n, four at a time with the single evaluation's
    // results; a curve without points writes nothing.
    void EvaluateArray(const float* times, float* out, uint32_t n, uint32_t stride) const;
    static float EvaluatePolynomial(const slEvaluator& curve, float t);
    static float EvaluateKeys(const slEvaluator& curve, float t);
};
static_assert(sizeof(slEvaluator<float>) == 72);

template <>
struct slEvaluator<maVector3D>
{
    slEvaluator<float> x, y, z;

    static slEvaluator Unset();
    // Polynomials on all three components: 2t - 2t^2 (0 at both ends, 0.5 halfway) and 1 - t^2.
    static slEvaluator MakeDefaultSizeCurve();
    static slEvaluator MakeDefaultColorCurve();
    // Method 0 on all three components and one point, the value, at time 0.
    static slEvaluator Constant(const maVector3D& value);
    void Init();
    void SetMethod(int32_t method);
    // No component has a method other than -1 together with points.
    bool IsEmpty() const;
    // False when a component refuses the point or does not count it.
    bool AddPoint(const maVector3D& value, float at);
    maVector3D Evaluate(float t) const;
    // Component k of each value into out[3 * i + k]; a component without points leaves its floats.
    void EvaluateArray(const float* times, float* out, uint32_t n) const;
};
