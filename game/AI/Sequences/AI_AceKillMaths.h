#pragma once
// Small vector helpers of the ace-kill code.

#include <cmath>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Maths/MA_VectorValue.h"

namespace aiAceKillMaths
{
using maVectorOps::Add;
using maVectorOps::Dot;
using maVectorOps::Mul;
using maVectorOps::Sub;
inline float Length(const maVector3D& a) { return std::sqrt(Dot(a, a)); }
inline maVector3D Cross(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The unit vector, or the fallback when the vector is shorter than 2^-23 squared.
inline maVector3D Normalised(const maVector3D& a, const maVector3D& fallback)
{
    const float squared = Dot(a, a);
    if (!(squared >= 1.1920929e-7f))
        return fallback;
    return Mul(a, 1.0f / std::sqrt(squared));
}
// Rodrigues' rotation of v about the unit axis by the angle given as cosine and sine.
inline maVector3D Rotate(const maVector3D& v, const maVector3D& axis, float cosine, float sine)
{
    return Add(Add(Mul(v, cosine), Mul(Cross(axis, v), sine)), Mul(axis, Dot(axis, v) * (1.0f - cosine)));
}
} // namespace aiAceKillMaths
