/*
 * Does the arithmetic for headings kept as sine and cosine, for values that chase a target, and
 * for crossings in the x-z plane. Heading sums and differences use the trigonometric identities
 * directly and go through atan2 only where an angle is scaled or asked for. Both rate-limiter
 * updates share one Step, differing only in whether angles are wrapped. The line and segment tests
 * both build on utlLineIntersectParams. Nothing is shared between calls but the structs the caller
 * passes in.
 */
#include "UTL_Heading.h"

#include <cmath>

namespace
{
// The sine part comes first, the cosine part second. They must not both be zero, since r divides
// them.
utlPolar2D PolarFrom(float f, float e)
{
    utlPolar2D polar;
    polar.r = std::sqrt(f * f + e * e);
    polar.s = f / polar.r;
    polar.c = e / polar.r;
    return polar;
}

float Clamp(float value, float limit)
{
    return value < -limit ? -limit : value > limit ? limit : value;
}

// One step of the limiter towards a target difference; wrap shapes the angles.
template <class Wrap>
float Step(utlRateLimiter* limiter, float difference, float dt, Wrap wrap)
{
    // Finds the velocity that would close the difference in this one step, then the acceleration
    // needed to reach it, and limits both. With difference 10, dt 0.5, velocity 0, maxAcceleration
    // 4 and maxSpeed 3, the wanted 40 is cut to 4, velocity becomes 2 and value rises by 1. For
    // angles the velocity is wrapped as well as the value.
    const float k = 1.0f / dt;
    limiter->acceleration = Clamp(k * (difference * k - limiter->velocity), limiter->maxAcceleration);
    limiter->velocity = wrap(Clamp(limiter->velocity + dt * limiter->acceleration, limiter->maxSpeed));
    limiter->value = wrap(limiter->value + dt * limiter->velocity);
    return limiter->value;
}
}  // namespace

// ---------------------------------------------------------------------------
// utlHeading

void utlHeading::SetAngle(float angle)
{
    s = std::sin(angle);
    c = std::cos(angle);
}

float utlHeading::GetAngle() const
{
    return std::atan2(s, c);
}

void utlHeading::Normalise()
{
    const float length = std::sqrt(s * s + c * c);
    if (length < 1e-8f)
    {
        s = 0.0f;
        c = 1.0f;
        return;
    }
    s /= length;
    c /= length;
}

// Blends the pairs in a straight line and rescales, so the angle does not change evenly with t.
// Exactly opposite headings cancel at t = 0.5, and Normalise then gives (0, 1).
void utlHeading::Lerp(float t, const utlHeading& from, const utlHeading& to)
{
    s = from.s + (to.s - from.s) * t;
    c = from.c + (to.c - from.c) * t;
    Normalise();
}

// The sine and cosine of a difference of angles; two unit headings give a unit result without
// normalising.
utlHeading utlHeading::Subtract(const utlHeading& other) const
{
    utlHeading result;
    result.s = other.c * s - c * other.s;
    result.c = other.s * s + other.c * c;
    return result;
}

// Scales the angle as atan2 gives it, between -pi and pi: a heading of 350 degrees counts as -10,
// so k = 0.5 gives -5, not 175.
void utlHeading::ScaleAngle(float k)
{
    SetAngle(std::atan2(s, c) * k);
}

void utlHeading::Halve()
{
    // (s, 1 + c) points along the half angle, but shrinks to nothing as c nears -1, hence the
    // other form for c <= 0. There s = -1, c = 0 (-90 degrees) becomes s = -1, c = 1, which is -45
    // degrees.
    if (c > 0.0f)
        c = c + 1.0f;
    else
    {
        // (1 - c, s) is the half angle for headings in the upper half; below it, the same
        // pair points the opposite way, so it is turned round.
        const float oldS = s;
        const float sign = oldS < 0.0f ? -1.0f : 1.0f;
        s = sign * (1.0f - c);
        c = sign * oldS;
    }
    Normalise();
}

utlPolar2D utlHeading::ToPolarScaled(float k) const
{
    utlPolar2D polar;
    polar.SetAngle(std::atan2(s, c) * k);
    return polar;
}

// Takes v.x as the sine part and v.y as the cosine part and adds this heading's angle: with s = 1,
// c = 0, the vector (0, 2) gives s = 1, c = 0, r = 2.
utlPolar2D utlHeading::RotateVector(const maVector2D& v) const
{
    return PolarFrom(v.x * c + v.y * s, v.y * c - v.x * s);
}

utlPolar2D utlHeading::InverseRotateVector(const maVector2D& v) const
{
    return PolarFrom(v.y * s - c * v.x, v.x * s + v.y * c);
}

// ---------------------------------------------------------------------------
// utlPolar2D

void utlPolar2D::SetUnit(float x, float y)
{
    c = x;
    s = y;
    r = 1.0f;
}

// Here x is the cosine part and y the sine part, matching ToVector2D. The vector must not be zero.
void utlPolar2D::FromVector(float x, float y)
{
    r = std::sqrt(x * x + y * y);
    c = x / r;
    s = y / r;
}

void utlPolar2D::SetAngle(float angle)
{
    s = std::sin(angle);
    c = std::cos(angle);
    r = 1.0f;
}

void utlPolar2D::AddAngle(const utlPolar2D& other)
{
    // Both results need the old s and c, so neither is stored until both are known. The length r
    // stays as it was.
    const float newS = c * other.s + other.c * s;
    const float newC = other.c * c - other.s * s;
    s = newS;
    c = newC;
}

// ---------------------------------------------------------------------------
// Steppers

bool utlApproach(float current, float target, float step, float* out)
{
    // A step equal to the gap counts as arrival. From 0 to 10 with step 3 this writes 3 and
    // returns true; from 9 it writes 10 and returns false.
    if (step < std::fabs(target - current))
    {
        *out = target > current ? current + step : current - step;
        return true;
    }
    *out = target;
    return false;
}

void utlRateLimiter_Init(utlRateLimiter* limiter, float value, float maxSpeed, float maxAcceleration)
{
    limiter->value = value;
    limiter->velocity = 0.0f;
    limiter->acceleration = 0.0f;
    limiter->maxSpeed = maxSpeed;
    limiter->maxAcceleration = maxAcceleration;
}

void utlRateLimiter_SetLimits(utlRateLimiter* limiter, float maxSpeed, float maxAcceleration)
{
    limiter->maxSpeed = maxSpeed;
    limiter->maxAcceleration = maxAcceleration;
}

float utlRateLimiter_Update(utlRateLimiter* limiter, float target, float dt)
{
    // Step divides by dt, so a tiny, zero or negative one returns the value and leaves the limiter
    // unchanged.
    if (dt <= 0.0001f)
        return limiter->value;
    return Step(limiter, target - limiter->value, dt, [](float x) { return x; });
}

float utlWrapAngle(float angle)
{
    // The factor is 1 / (2 pi). Adding 100 whole turns keeps the sum positive, where trunc rounds
    // down. For 1.5 pi the sum is 0.75 + 100.5 = 101.25; the fraction 0.25 less 0.5 is -0.25
    // turns, or -pi / 2.
    const float turns = angle * 0.15915494f + 100.5f;
    return (turns - std::trunc(turns) - 0.5f) * 6.2831855f;
}

float utlRateLimiter_UpdateAngle(utlRateLimiter* limiter, float target, float dt)
{
    if (dt <= 0.0001f)
        return limiter->value;
    // Wrapping the difference makes the limiter turn the short way round: from 3 to -3 radians is
    // about +0.28, not -6.
    return Step(limiter, utlWrapAngle(target - limiter->value), dt, utlWrapAngle);
}

// The distance is not limited to the gap, so a larger one passes beyond end and a negative one
// moves away from it.
void utlMoveTowards(maVector3D* out, const maVector3D& start, const maVector3D& end, float distance)
{
    const maVector3D delta(end.x - start.x, end.y - start.y, end.z - start.z);
    const float length = maVector3D::Length(delta);
    maVector3D direction(0.0f, 0.0f, 0.0f);
    if (length > 1.1920929e-7f)
        direction = maVector3D(delta.x / length, delta.y / length, delta.z / length);
    *out = maVector3D(start.x + distance * direction.x, start.y + distance * direction.y,
                      start.z + distance * direction.z);
}

// ---------------------------------------------------------------------------
// Plane tests

bool utlLineIntersectParams(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0, const maVector3D& q1,
                            float* s, float* t)
{
    const float dx = p1.x - p0.x;
    const float dz = p1.z - p0.z;
    const float ex = -(q1.x - q0.x);
    const float ez = -(q1.z - q0.z);
    // Solves p0 + s (p1 - p0) = q0 + t (q1 - q0) in x and z, with g as the determinant. It is near
    // zero for parallel lines or a line without length, and s and t are then left unwritten. A
    // line from (0, 0) to (4, 0) and one from (1, -1) to (1, 3) give g = -16 and s = t = 0.25.
    const float g = ez * dx - dz * ex;
    if (std::fabs(g) <= 0.0001f)
        return false;
    const float wx = q0.x - p0.x;
    const float wz = q0.z - p0.z;
    *s = (ez * wx - ex * wz) / g;
    *t = (dx * wz - dz * wx) / g;
    return true;
}

// Both lines run on without end, and the height comes from the p line alone, so the q line may
// pass above or below the result.
bool utlLineIntersect(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0, const maVector3D& q1,
                      maVector3D* out)
{
    float s = 0.0f;
    float t = 0.0f;
    if (!utlLineIntersectParams(p0, p1, q0, q1, &s, &t))
        return false;
    *out = maVector3D(p0.x + (p1.x - p0.x) * s, p0.y + (p1.y - p0.y) * s, p0.z + (p1.z - p0.z) * s);
    return true;
}

bool utlSegmentIntersect(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0, const maVector3D& q1,
                         maVector3D* out)
{
    float s = 0.0f;
    float t = 0.0f;
    // The range tests run only once s and t have been written. Touching at an end point counts as
    // a crossing.
    if (!utlLineIntersectParams(p0, p1, q0, q1, &s, &t) || s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f)
        return false;
    *out = maVector3D(p0.x + (p1.x - p0.x) * s, p0.y + (p1.y - p0.y) * s, p0.z + (p1.z - p0.z) * s);
    return true;
}

bool utlCircleIntersect(const maVector3D& c0, const maVector3D& c1, float r0, float r1, maVector3D* a,
                        maVector3D* b)
{
    const float dx = c1.x - c0.x;
    const float dz = c1.z - c0.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Coincident centres have no crossing points (or, for equal radii, every point).
    if (d > r0 + r1 || d < std::fabs(r0 - r1) || d == 0.0f)
        return false;
    // The distance from c0, along the line of centres, to the chord joining the crossings; h is
    // half that chord. Radii of 5 with centres 6 apart in x give along = 3 and h = 4, so from c0
    // at the origin the points are (3, 4) and (3, -4). Circles that just touch give the same point
    // twice.
    const float along = (r0 * r0 - r1 * r1 + d * d) / (2.0f * d);
    // Rounding may leave a touching pair a hair outside: no negative root.
    const float hSquared = r0 * r0 - along * along;
    const float h = hSquared > 0.0f ? std::sqrt(hSquared) : 0.0f;
    const float px = c0.x + dx * along / d;
    const float pz = c0.z + dz * along / d;
    a->x = px - h * dz / d;
    a->z = pz + h * dx / d;
    b->x = px + h * dz / d;
    b->z = pz - h * dx / d;
    return true;
}
