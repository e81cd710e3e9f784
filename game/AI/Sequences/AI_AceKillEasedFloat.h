#pragma once
// A value eased from one float to another over a duration along one of seven curves; used by
// the ace-kill gauge refill, the tutorial gauge and the ace-kill presentation.

#include <algorithm>
#include <cstdint>

struct utlEasedFloat
{
    float value = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool active = false;
    int32_t curve = 6;

    void Start(float start, float end, float time, int32_t easing)
    {
        Set(start, start, end, time, true, easing);
    }
    void Set(float current, float start, float end, float time, bool on, int32_t easing)
    {
        value = current;
        from = start;
        to = end;
        duration = time;
        elapsed = 0.0f;
        active = on;
        curve = easing;
    }
    // The curve at t in 0..1: 0 ease-out quadratic, 1 ease-out cubic, 2 ease-in quadratic, 3
    // ease-in cubic, 4 ease-in-out quadratic, 5 smoothstep, any other linear.
    static float Ease(int32_t curve, float t)
    {
        switch (curve)
        {
        case 0: return 2.0f * t - t * t;
        case 1: return (t - 1.0f) * (t - 1.0f) * (t - 1.0f) + 1.0f;
        case 2: return t * t;
        case 3: return t * t * t;
        case 4: return t < 0.5f ? 2.0f * t * t : -2.0f * t * t + 4.0f * t - 1.0f;
        case 5: return 3.0f * t * t - 2.0f * t * t * t;
        default: return t;
        }
    }
    // A duration of 0 (or less) reaches the end value at once.
    void Update(float dt)
    {
        if (active && duration <= 0.0f)
        {
            elapsed = duration;
            value = to;
            active = false;
            return;
        }
        if (elapsed == duration)
            active = false;
        if (!active)
            return;
        elapsed = std::min(elapsed + dt, duration);
        value = from + Ease(curve, elapsed / duration) * (to - from);
    }
};
