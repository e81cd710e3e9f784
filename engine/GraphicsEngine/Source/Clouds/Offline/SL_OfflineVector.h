/*
 * Wraps component arithmetic and the maVector3D calls that write through a pointer as functions
 * returning their result, so offline cloud maths can be nested in one expression.
 */
#pragma once
// Value-returning vector helpers of the offline cloud code.

#include "Maths/MA_Vector.h"

inline maVector3D slOffline_Add(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline maVector3D slOffline_Sub(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline maVector3D slOffline_Scale(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}
inline float slOffline_Dot(const maVector3D& a, const maVector3D& b)
{
    return maVector3D::Dot(a, b);
}
inline maVector3D slOffline_Cross(const maVector3D& a, const maVector3D& b)
{
    // The call needs an address to write to, so a local receives the product and both operands
    // stay unchanged.
    maVector3D r;
    maVector3D::Cross(&r, a, b);
    return r;
}
inline maVector3D slOffline_Unit(const maVector3D& v)
{
    maVector3D r;
    maVector3D::Normalised(&r, v);
    return r;
}
