#pragma once
// Small vector helpers of the AI's route code.

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// The unit vector of v and its length; the fallback (length 0) when v is zero.
inline maVector3D maVector3_NormaliseWithLength(const maVector3D& v, float* length, const maVector3D& fallback)
{
    *length = maVector3D::Length(v);
    if (*length == 0.0f)
        return fallback;
    maVector3D unit;
    return *maVector3D::Scale(&unit, 1.0f / *length, v);
}

// The horizontal side vector (z, 0, -x) of a direction, normalised; the direction itself when
// that vector is zero.
inline maVector3D maVector3_HorizontalPerpendicular(const maVector3D& direction)
{
    maVector3D side;
    return *maVector3D::SafeNormalised(&side, maVector3D(direction.z, 0.0f, -direction.x), direction);
}

// The nose (+Z axis) of an orientation.
inline maVector3D aiVector_Nose(const maQuaternion& orientation)
{
    maVector3D nose;
    return *maQuaternion_GetZAxis(&nose, orientation);
}

// A world vector expressed in the frame of an orientation.
inline maVector3D aiVector_ToLocal(const maQuaternion& orientation, const maVector3D& v)
{
    const maQuaternion inverse(orientation.w, -orientation.x, -orientation.y, -orientation.z);
    maVector3D local;
    return *maQuaternion_RotateVector(&local, inverse, v);
}
