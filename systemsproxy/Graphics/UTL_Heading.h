#pragma once
// Headings, rate limiters and plane geometry: stepping a value towards a target, values
// that follow a target with limited speed and acceleration, line and circle
// intersections in the horizontal (x-z) plane, and compact horizontal directions.

#include "Maths/MA_Vector.h"

struct utlPolar2D;

// The sine and cosine of a heading angle (s first).
struct utlHeading
{
    float s = 0.0f;
    float c = 1.0f;

    void SetAngle(float angle);
    float GetAngle() const;
    // A (near) zero heading becomes (0, 1).
    void Normalise();
    void Lerp(float t, const utlHeading& from, const utlHeading& to);
    // The heading of the angle difference (this minus other).
    utlHeading Subtract(const utlHeading& other) const;
    void ScaleAngle(float k);
    void Halve();
    utlPolar2D ToPolarScaled(float k) const;
    utlPolar2D RotateVector(const maVector2D& v) const;
    utlPolar2D InverseRotateVector(const maVector2D& v) const;
};

// The sine and cosine of a direction and a length; the 3-D vector is (c, 0, s) x r.
struct utlPolar2D
{
    float s = 0.0f;
    float c = 1.0f;
    float r = 1.0f;

    void Reset() { *this = utlPolar2D(); }
    void SetUnit(float x, float y);
    void FromVector(float x, float y);
    void SetAngle(float angle);
    void AddAngle(const utlPolar2D& other);
    maVector3D ToUnit3D() const { return maVector3D(c, 0.0f, s); }
    maVector3D ToVector3D() const { return maVector3D(c * r, 0.0f, s * r); }
    maVector2D ToVector2D() const { return maVector2D(c * r, s * r); }
};

// A value following a target with limited speed and acceleration.
struct utlRateLimiter
{
    float value = 0.0f;
    float velocity = 0.0f;
    float acceleration = 0.0f;
    float maxSpeed = 0.0f;
    float maxAcceleration = 0.0f;
};

// Writes current + step towards the target and answers true while the step falls
// short; else writes the target and answers false.
bool utlApproach(float current, float target, float step, float* out);
void utlRateLimiter_Init(utlRateLimiter* limiter, float value, float maxSpeed, float maxAcceleration);
void utlRateLimiter_SetLimits(utlRateLimiter* limiter, float maxSpeed, float maxAcceleration);
float utlRateLimiter_Update(utlRateLimiter* limiter, float target, float dt);
// Angles in radians; differences and results wrapped into [-pi, pi).
float utlRateLimiter_UpdateAngle(utlRateLimiter* limiter, float target, float dt);
// The angle wrapped into [-pi, pi) (within 100 turns).
float utlWrapAngle(float angle);
// start + distance along the unit direction to end; start when the two coincide.
void utlMoveTowards(maVector3D* out, const maVector3D& start, const maVector3D& end, float distance);

// Plane tests in x-z.
bool utlLineIntersectParams(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0, const maVector3D& q1,
                            float* s, float* t);
bool utlLineIntersect(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0, const maVector3D& q1,
                      maVector3D* out);
bool utlSegmentIntersect(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0, const maVector3D& q1,
                         maVector3D* out);
// The two crossing points of two circles; their y components are left as they were.
bool utlCircleIntersect(const maVector3D& c0, const maVector3D& c1, float r0, float r1, maVector3D* a,
                        maVector3D* b);
