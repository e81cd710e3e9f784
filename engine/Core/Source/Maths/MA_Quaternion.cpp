/*
 * Converts between quaternions and rotation matrices, Euler angles and forward/up directions. The
 * matrix conversion is the shared core: the forward/up routine builds three orthonormal axes,
 * stores them as matrix rows and hands them over. The Euler routines share one angle order, so a
 * change to either must be mirrored in the other.
 */
#include "Maths/MA_Quaternion.h"

maQuaternion* maQuaternion_FromMatrix(maQuaternion* r, const maMatrix4x4& m)
{
    const float m00 = m.m[0][0], m01 = m.m[0][1], m02 = m.m[0][2];
    const float m10 = m.m[1][0], m11 = m.m[1][1], m12 = m.m[1][2];
    const float m20 = m.m[2][0], m21 = m.m[2][1], m22 = m.m[2][2];
    // For a pure rotation this sum equals 4w^2. Only the upper 3x3 part is read, and it must carry
    // no scale.
    const float trace = m00 + m11 + m22 + 1.0f;
    // Near a half turn w approaches 0 and dividing by it would lose precision, so the branches
    // below solve for the largest of x, y and z instead. A half turn about X has diagonal (1, -1,
    // -1): the sum is 0, s is 4 and the result is (0, 1, 0, 0).
    if (trace > 0.0001f)
    {
        const float s = 0.5f / std::sqrt(trace);
        *r = maQuaternion(0.25f / s, (m12 - m21) * s, (m20 - m02) * s, (m01 - m10) * s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        *r = maQuaternion((m12 - m21) / s, s / 4.0f, (m01 + m10) / s, (m02 + m20) / s);
    }
    else if (m11 > m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        *r = maQuaternion((m20 - m02) / s, (m01 + m10) / s, s / 4.0f, (m12 + m21) / s);
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        *r = maQuaternion((m01 - m10) / s, (m02 + m20) / s, (m12 + m21) / s, s / 4.0f);
    }
    return r;
}

maQuaternion* maQuaternion_FromEulerAngles(maQuaternion* r, const maVector3D& angles)
{
    // angles holds roll, pitch and yaw in x, y and z, not the rotation about the axis of the same
    // name. The rightmost factor acts first, so a vector is rolled, then pitched, then yawed.
    const float hr = angles.x * 0.5f, hp = angles.y * 0.5f, hh = angles.z * 0.5f;
    const maQuaternion roll(std::cos(hr), 0.0f, 0.0f, std::sin(hr));
    const maQuaternion pitch(std::cos(hp), std::sin(hp), 0.0f, 0.0f);
    const maQuaternion yaw(std::cos(hh), 0.0f, std::sin(hh), 0.0f);
    maQuaternion yawPitch;
    maQuaternion_Multiply(&yawPitch, yaw, pitch);
    return maQuaternion_Multiply(r, yawPitch, roll);
}

maVector3D* maQuaternion_ToEulerAngles(maVector3D* r, const maQuaternion& q)
{
    const float ww = q.w * q.w, xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float l = 1.0f / (ww + xx + yy + zz);
    // This is minus the sine of the pitch. The factor l cancels the length of q, so q need not be
    // unit but must not be zero.
    const float m = 2.0f * (q.y * q.z - q.w * q.x) * l;
    // Within about 0.8 degrees of straight up or down, roll and yaw turn about the same axis and
    // cannot be told apart; roll is set to 0 and yaw takes the whole turn.
    if (m > 0.9999f)
    {
        *r = maVector3D(0.0f, -maHalfPi, std::atan2(-2.0f * (q.x * q.z - q.w * q.y), ww + xx - yy - zz));
    }
    else if (m < -0.9999f)
    {
        *r = maVector3D(0.0f, maHalfPi, std::atan2(-2.0f * (q.x * q.z - q.w * q.y), ww + xx - yy - zz));
    }
    else
    {
        *r = maVector3D(std::atan2(2.0f * (q.w * q.z + q.x * q.y) * l, (ww - xx + yy - zz) * l),
                        maHalfPi - maFastArcCos(-m),
                        std::atan2(2.0f * (q.x * q.z + q.w * q.y) * l, (ww - xx - yy + zz) * l));
    }
    return r;
}

maQuaternion* maQuaternion_FromForwardAndUp(maQuaternion* r, const maVector3D& forward, const maVector3D& up,
                                            const maQuaternion& fallback)
{
    maVector3D right;
    maVector3D::Cross(&right, up, forward);
    // This also catches a zero forward or up, which the unchecked normalisations below could not
    // handle. For unit inputs the limit is an angle of about 0.00035 radians.
    if (maVector3D::LengthSquared(right) < maEpsilon23)
    {
        *r = fallback;
        return r;
    }
    maVector3D x, y, z;
    maVector3D::Normalised(&z, forward);
    maVector3D::Normalised(&x, right);
    // z and x are already unit length and perpendicular, so y needs no normalising. It replaces
    // up, which need not be perpendicular to forward.
    maVector3D::Cross(&y, z, x);
    maMatrix4x4 m = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&m, 0, x, 0.0f);
    maMatrix4x4_SetAxis(&m, 1, y, 0.0f);
    maMatrix4x4_SetAxis(&m, 2, z, 0.0f);
    return maQuaternion_FromMatrix(r, m);
}
