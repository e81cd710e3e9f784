#include "Particles/System/SL_Evaluator.h"

#include <cmath>

slEvaluator<float> slEvaluator<float>::Unset()
{
    slEvaluator curve = {};
    curve.method = slEvaluatorMethod_Unset;
    return curve;
}

slEvaluator<float> slEvaluator<float>::Constant(float value)
{
    slEvaluator curve = {};
    curve.method = slEvaluatorMethod_Constant;
    curve.count = 1;
    curve.data[0] = value;
    return curve;
}

void slEvaluator<float>::SetMethod(int32_t newMethod)
{
    method = newMethod;
    if (newMethod == slEvaluatorMethod_Unset)
        count = 0;
}

bool slEvaluator<float>::AddPoint(float value, float at)
{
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
    return data[0];
}

float slEvaluator<float>::EvaluatePolynomial(const slEvaluator& curve, float t)
{
    const int32_t n = curve.count;
    if (n <= 1)
        return curve.data[0];
    // Powers by successive multiplication, terms added from the lowest power up.
    float sum = curve.data[0];
    float power = 1.0f;
    for (int32_t i = 1; i < n && i < kMaxPoints; ++i)
    {
        power = power * t;
        sum = sum + curve.data[i] * power;
    }
    return sum;
}

float slEvaluator<float>::EvaluateKeys(const slEvaluator& curve, float t)
{
    const int32_t n = curve.count < kMaxPoints ? curve.count : kMaxPoints;
    if (n <= 0)
        return 0.0f;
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
    const float startTime = end > 0 ? curve.time[end - 1] : 0.0f;
    const float startValue = end > 0 ? curve.data[end - 1] : 0.0f;
    // Ends that share a time (a point at 0, repeated times) would divide by zero: the end
    // point's value stands.
    if (std::fabs(endTime - t) <= 1.1920929e-7f || endTime == startTime)
        return endValue;
    return startValue + (t - startTime) * (endValue - startValue) / (endTime - startTime);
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
    const bool a = x.AddPoint(value.x, at);
    const bool b = y.AddPoint(value.y, at);
    const bool c = z.AddPoint(value.z, at);
    return a && b && c;
}

maVector3D slEvaluator<maVector3D>::Evaluate(float t) const
{
    return maVector3D(x.Evaluate(t), y.Evaluate(t), z.Evaluate(t));
}
