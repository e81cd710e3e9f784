#pragma once
// Value-returning forms of the 3-vector operations, for geometry code that reads better as
// expressions than as chains of out-parameters.

#include "Maths/MA_Vector.h"

inline maVector3D maVector3D_Add(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline maVector3D maVector3D_Sub(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline maVector3D maVector3D_Scaled(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}
inline maVector3D maVector3D_CrossOf(const maVector3D& a, const maVector3D& b)
{
    maVector3D r;
    return *maVector3D::Cross(&r, a, b);
}
// The unit vector, or zero for a zero vector.
inline maVector3D maVector3D_Unit(const maVector3D& v)
{
    maVector3D r;
    return *maVector3D::SafeNormalised(&r, v, maVector3D(0.0f, 0.0f, 0.0f));
}

// The same operations under short names: a file brings the ones it uses into its own unnamed
// namespace with using-declarations, so files compiled together share one definition.
namespace maVectorOps
{
inline maVector3D Add(const maVector3D& a, const maVector3D& b) { return maVector3D_Add(a, b); }
inline maVector3D Sub(const maVector3D& a, const maVector3D& b) { return maVector3D_Sub(a, b); }
inline maVector3D Mul(const maVector3D& v, float s) { return maVector3D_Scaled(v, s); }
inline maVector3D Cross(const maVector3D& a, const maVector3D& b) { return maVector3D_CrossOf(a, b); }
inline float Dot(const maVector3D& a, const maVector3D& b) { return maVector3D::Dot(a, b); }
} // namespace maVectorOps
