// Value forms of the vector operations the physics code uses in its formulas.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cmath>

inline maVector3D phyAdd(const maVector3D& a, const maVector3D& b) { return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z); }
inline maVector3D phySub(const maVector3D& a, const maVector3D& b) { return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z); }
inline maVector3D phyMul(const maVector3D& v, float s) { return maVector3D(v.x * s, v.y * s, v.z * s); }
inline float phyDot(const maVector3D& a, const maVector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline maVector3D phyCross(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float phyLength(const maVector3D& v) { return std::sqrt(phyDot(v, v)); }

// The translation row of a row-vector matrix.
inline maVector3D phyTranslationOf(const maMatrix4x4& m) { return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]); }
// The matrix with its fourth row replaced by (0, 0, 0, 1).
inline maMatrix4x4 phyRotationOf(maMatrix4x4 m)
{
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}
