// Scalar helpers of the maths library and the table-driven arc cosine.
#pragma once

#include <cmath>
#include <cstdint>

// Results must not depend on the optimisation level.
#if defined(__FAST_MATH__)
#error "The maths library must not be built with fast-math."
#endif

inline constexpr float maPi = 3.14159265f;
inline constexpr float maHalfPi = 1.5707964f;
inline constexpr double maHalfPiDouble = 1.5707963267948966;
// 2^-23: the squared length below which a vector counts as zero.
inline constexpr float maEpsilon23 = 1.1920929e-7f;
// The largest float; the empty box uses it.
inline constexpr float maFloatMax = 3.4028235e38f;

inline bool maNearlyEqual(float a, float b, float tolerance)
{
    return a - b <= tolerance && b - a <= tolerance;
}

inline float maMax(float a, float b) { return a > b ? a : b; }
inline float maMin(float a, float b) { return a < b ? a : b; }
inline float maClamp(float value, float lower, float upper) { return maMax(lower, maMin(value, upper)); }
inline float maLerp(float t, float a, float b) { return a + (b - a) * t; }

inline float maSqrt(float x) { return std::sqrt(x); }
// a / sqrt(b)
inline float maRecipSqrtQuotient(float a, float b) { return a / std::sqrt(b); }
inline float maSin(float x) { return std::sin(x); }
inline float maCos(float x) { return std::cos(x); }
// atan2 by a minimax polynomial on [0, 1] and the octant: within 1e-5 rad of std::atan2
// (steering and flight angles need no more), about a quarter of its cost. 0 for (0, 0); the
// sign follows y's, as std::atan2's does.
inline float maFastAtan2(float y, float x)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float big = ax > ay ? ax : ay;
    const float small = ax > ay ? ay : ax;
    if (!(big > 0.0f))
        return std::signbit(x) ? std::copysign(maPi, y) : std::copysign(0.0f, y);
    const float t = small / big;
    // The odd polynomial in Estrin's form: short dependency chains, as the callers are bound by
    // its latency.
    const float s = t * t;
    const float s2 = s * s;
    const float s4 = s2 * s2;
    const float low = (0.99997726f - 0.33262347f * s) + s2 * (0.19354346f - 0.11643287f * s);
    const float high = 0.05265332f - 0.01172120f * s;
    float r = (low + s4 * high) * t;
    if (ay > ax)
        r = maHalfPi - r;
    if (x < 0.0f)
        r = maPi - r;
    return std::copysign(r, y);
}
inline float maDegreesToRadians(float degrees) { return degrees * 0.017453292f; }
inline float maRadiansToDegrees(float radians) { return radians * 57.295776f; }
// The angle (radians) wrapped into [-pi, pi]: x / 2pi + 100.5, its fractional part - 0.5, times
// 2pi. The fractional part is taken against the floor, so angles below -628 radians (where the
// sum turns negative) wrap too.
float maWrapAngle(float angle);

// Arc-cosine tables: entries 0..2046 sample arccos over [-1, 1], entry 2047 repeats arccos(1)
// so that the interpolation may read one entry past the last sample.
inline constexpr int maArcCosTableSize = 2048;
extern float g_maArcCosTable[maArcCosTableSize];
extern double g_maArcCosTableDouble[maArcCosTableSize];
extern int32_t g_maArcCosInitialised;

// Fills both tables; run once at start-up before any slerp or Euler conversion.
void maFastArcCos_Initialise();
// Clears the initialised flag; the tables stay.
void maFastArcCos_Shutdown();

// Table arc cosine with linear interpolation. Inputs outside [-1, 1] (and NaN) are clamped
// so that the lookup never leaves the table.
inline float maFastArcCos(float x)
{
    x = x > -1.0f ? x : -1.0f;
    x = x < 1.0f ? x : 1.0f;
    const float s = (x + 1.0f) * 1023.0f;
    const int i = static_cast<int>(s);
    const float f = s - static_cast<float>(i);
    const float a = g_maArcCosTable[i];
    return a + (g_maArcCosTable[i + 1] - a) * f;
}

inline double maFastArcCosDouble(double x)
{
    x = x > -1.0 ? x : -1.0;
    x = x < 1.0 ? x : 1.0;
    const double s = (x + 1.0) * 1023.0;
    const int i = static_cast<int>(s);
    const double f = s - static_cast<double>(i);
    const double a = g_maArcCosTableDouble[i];
    return a + (g_maArcCosTableDouble[i + 1] - a) * f;
}

inline double maFastArcSinDouble(double x)
{
    return maHalfPiDouble - maFastArcCosDouble(x);
}
