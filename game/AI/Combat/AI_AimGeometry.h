#pragma once
// Interception geometry shared by the gunnery: when and where a projectile of a given speed,
// leaving a moving shooter, meets a moving target, and the angle between two aim directions.
// Plain functions on float vectors: no state, no allocation. -1.0 means "no solution"; callers
// use a time only when it is greater than 0.

#include "Maths/MA_Vector.h"

// The smallest non-negative root of a t^2 + b t + c = 0; for |a| <= 1e-5 the linear root -c / b
// as it is (also when negative), -1.0 when b is 0 as well; -1.0 when no root is non-negative.
float maSmallestNonNegativeQuadraticRoot(float a, float b, float c);

// Flight time until a projectile leaving the shooter at speed (relative to the shooter) meets
// the target, or -1.0 (also for a speed that is not positive).
float aiAim_InterceptTime(const maVector3D& shooterPosition, const maVector3D& shooterVelocity,
                          const maVector3D& targetPosition, const maVector3D& targetVelocity, float speed);

// With an intercept time t > 0, moves targetPosition to where the target will be after t (its
// own world velocity) and returns true; otherwise leaves it alone and returns false.
bool aiAim_InterceptPoint(const maVector3D& shooterPosition, const maVector3D& shooterVelocity,
                          maVector3D& targetPosition, const maVector3D& targetVelocity, float speed);

// The angle in radians between two unit directions (table arc cosine; the dot product is
// clamped to [-1, 1], a NaN counting as 1).
float maAngleBetweenDirections(const maVector3D& u, const maVector3D& v);
