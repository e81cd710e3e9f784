// Quaternions stored w, x, y, z (Hamilton product). A unit quaternion q rotates v as q (0, v) q*,
// and its matrix M(q) satisfies p x M(q) = q p q* for row vectors.
#pragma once

#include "Maths/MA_Matrix.h"

template <typename T>
struct maQuaternionT
{
    T w, x, y, z;

    maQuaternionT() = default;
    constexpr maQuaternionT(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}
};

using maQuaternion = maQuaternionT<float>;
static_assert(sizeof(maQuaternion) == 16);
static_assert(std::is_trivially_copyable_v<maQuaternion> && std::is_trivially_default_constructible_v<maQuaternion>);

inline constexpr maQuaternion maQuaternion_Identity(1.0f, 0.0f, 0.0f, 0.0f);

inline float maQuaternion_Dot(const maQuaternion& a, const maQuaternion& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

// Hamilton product a b. r may alias a or b.
inline maQuaternion* maQuaternion_Multiply(maQuaternion* r, const maQuaternion& a, const maQuaternion& b)
{
    const float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    const float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    const float y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    const float z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    *r = maQuaternion(w, x, y, z);
    return r;
}

// q (0, v).
inline maQuaternion* maQuaternion_MultiplyPure(maQuaternion* r, const maQuaternion& q, const maVector3D& v)
{
    const float w = -(q.x * v.x + q.y * v.y + q.z * v.z);
    const float x = q.w * v.x + q.y * v.z - q.z * v.y;
    const float y = q.w * v.y + q.z * v.x - q.x * v.z;
    const float z = q.w * v.z + q.x * v.y - q.y * v.x;
    *r = maQuaternion(w, x, y, z);
    return r;
}

// The vector part of (q (0, v)) q*.
inline maVector3D* maQuaternion_RotateVector(maVector3D* r, const maQuaternion& q, const maVector3D& v)
{
    maQuaternion p;
    maQuaternion_MultiplyPure(&p, q, v);
    // p q* with q* = (w, -x, -y, -z); only the vector part is needed.
    const float x = -p.w * q.x + p.x * q.w - p.y * q.z + p.z * q.y;
    const float y = -p.w * q.y + p.x * q.z + p.y * q.w - p.z * q.x;
    const float z = -p.w * q.z - p.x * q.y + p.y * q.x + p.z * q.w;
    *r = maVector3D(x, y, z);
    return r;
}

// q p q*.
inline maQuaternion* maQuaternion_RotateQuaternion(maQuaternion* r, const maQuaternion& q, const maQuaternion& p)
{
    maQuaternion qp;
    maQuaternion_Multiply(&qp, q, p);
    return maQuaternion_Multiply(r, qp, maQuaternion(q.w, -q.x, -q.y, -q.z));
}

// Rows 0, 1 and 2 of the matrix of a unit quaternion.
inline maVector3D* maQuaternion_GetXAxis(maVector3D* r, const maQuaternion& q)
{
    *r = maVector3D(q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z, 2.0f * (q.x * q.y + q.w * q.z),
                    2.0f * (q.x * q.z - q.w * q.y));
    return r;
}
inline maVector3D* maQuaternion_GetYAxis(maVector3D* r, const maQuaternion& q)
{
    *r = maVector3D(2.0f * (q.x * q.y - q.w * q.z), q.w * q.w - q.x * q.x + q.y * q.y - q.z * q.z,
                    2.0f * (q.y * q.z + q.w * q.x));
    return r;
}
inline maVector3D* maQuaternion_GetZAxis(maVector3D* r, const maQuaternion& q)
{
    *r = maVector3D(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                    q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
    return r;
}

inline maQuaternion* maQuaternion_FromAxisAngle(maQuaternion* r, const maRotationAboutAxis& rotation)
{
    const float half = rotation.angle * 0.5f;
    const float s = std::sin(half);
    *r = maQuaternion(std::cos(half), s * rotation.axis.x, s * rotation.axis.y, s * rotation.axis.z);
    return r;
}
inline maQuaternion* maQuaternion_FromRotationAboutAxis(maQuaternion* r, const maRotationAboutAxis& rotation)
{
    return maQuaternion_FromAxisAngle(r, rotation);
}

// axis = normalised vector part, angle = 2 arccos(w) (table arc cosine).
inline maRotationAboutAxis* maQuaternion_ToRotationAboutAxis(maRotationAboutAxis* r, const maQuaternion& q)
{
    maVector3D::Normalised(&r->axis, maVector3D(q.x, q.y, q.z));
    r->angle = 2.0f * maFastArcCos(q.w);
    return r;
}

maQuaternion* maQuaternion_FromMatrix(maQuaternion* r, const maMatrix4x4& m);
// q_yaw (about Y) . q_pitch (about X) . q_roll (about Z).
maQuaternion* maQuaternion_FromEulerAngles(maQuaternion* r, const maVector3D& angles);
maVector3D* maQuaternion_ToEulerAngles(maVector3D* r, const maQuaternion& q);
// Forward is the Z axis, up x forward the X axis; the fallback when up and forward are parallel.
maQuaternion* maQuaternion_FromForwardAndUp(maQuaternion* r, const maVector3D& forward, const maVector3D& up,
                                            const maQuaternion& fallback);

// Spherical interpolation along the shorter arc; a plain linear blend when the ends nearly coincide.
inline maQuaternion* maQuaternion_Slerp(maQuaternion* r, float t, const maQuaternion& from, const maQuaternion& to)
{
    float d = maQuaternion_Dot(from, to);
    maQuaternion end = to;
    if (d < 0.0f)
    {
        end = maQuaternion(-to.w, -to.x, -to.y, -to.z);
        d = -d;
    }
    float s0, s1;
    if (1.0f - d > 1e-6f)
    {
        const float theta = maFastArcCos(d);
        const float sinTheta = std::sin(theta);
        s0 = std::sin((1.0f - t) * theta) / sinTheta;
        s1 = std::sin(t * theta) / sinTheta;
    }
    else
    {
        s0 = 1.0f - t;
        s1 = t;
    }
    *r = maQuaternion(s0 * from.w + s1 * end.w, s0 * from.x + s1 * end.x, s0 * from.y + s1 * end.y,
                      s0 * from.z + s1 * end.z);
    return r;
}

// The rotation matrix of q, scaled by 1/|q|^2 so that a non-unit quaternion still gives a rotation.
inline maMatrix4x4* maMatrix4x4_FromQuaternion(maMatrix4x4* r, const maQuaternion& q)
{
    const float ww = q.w * q.w, xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float l = 1.0f / (ww + xx + yy + zz);
    r->m[0][0] = (ww + xx - yy - zz) * l;
    r->m[0][1] = 2.0f * (q.x * q.y + q.w * q.z) * l;
    r->m[0][2] = 2.0f * (q.x * q.z - q.w * q.y) * l;
    r->m[0][3] = 0.0f;
    r->m[1][0] = 2.0f * (q.x * q.y - q.w * q.z) * l;
    r->m[1][1] = (ww - xx + yy - zz) * l;
    r->m[1][2] = 2.0f * (q.y * q.z + q.w * q.x) * l;
    r->m[1][3] = 0.0f;
    r->m[2][0] = 2.0f * (q.x * q.z + q.w * q.y) * l;
    r->m[2][1] = 2.0f * (q.y * q.z - q.w * q.x) * l;
    r->m[2][2] = (ww - xx - yy + zz) * l;
    r->m[2][3] = 0.0f;
    r->m[3][0] = 0.0f;
    r->m[3][1] = 0.0f;
    r->m[3][2] = 0.0f;
    r->m[3][3] = 1.0f;
    return r;
}

inline maMatrix4x4* maMatrix4x4_FromQuaternionAndPosition(maMatrix4x4* r, const maQuaternion& q,
                                                          const maVector3D& p)
{
    maMatrix4x4_FromQuaternion(r, q);
    maMatrix4x4_SetAxis(r, 3, p, 1.0f);
    return r;
}
