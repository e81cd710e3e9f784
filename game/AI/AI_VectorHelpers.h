#pragma once
// Small vector helpers of the AI's route code.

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
