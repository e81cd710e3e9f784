#pragma once
// How far three points bend from a line.

#include <cmath>

#include "Maths/MA_Vector.h"

// |cos| of the angle between b - a and c - a; 1 when either difference is zero (1 minus it is 0
// for three points in a line).
inline float maVector3D_AbsCosBetween(const maVector3D& a, const maVector3D& b, const maVector3D& c)
{
    const maVector3D zero(0.0f, 0.0f, 0.0f);
    maVector3D u, v, ab, ac;
    maVector3D::SafeNormalised(&u, *maVector3D::Subtract(&ab, b, a), zero);
    maVector3D::SafeNormalised(&v, *maVector3D::Subtract(&ac, c, a), zero);
    if (maVector3D::LengthSquared(u) == 0.0f || maVector3D::LengthSquared(v) == 0.0f)
        return 1.0f;
    return std::fabs(maVector3D::Dot(u, v));
}
