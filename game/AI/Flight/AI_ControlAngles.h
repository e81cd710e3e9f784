#pragma once
// Attitude measures shared by the flight models and the steering code: the level right vector
// of a nose direction and the bank angle of an orientation against the horizon (Y up, nose +Z,
// right wing +X).

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// normalise(F.z, 0, -F.x); F itself when the nose points straight up or down.
inline maVector3D aiControl_LevelRight(const maVector3D& forward)
{
    maVector3D right;
    maVector3D::SafeNormalised(&right, maVector3D(forward.z, 0.0f, -forward.x), forward);
    return right;
}
// Radians in (-pi, pi]: 0 wings level, positive with the right wing below the horizon.
float aiControl_BankAngle(const maQuaternion& orientation);
