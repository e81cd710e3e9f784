/*
 * Measures bank by projecting the right wing onto the level right vector and the downward vector
 * perpendicular to the nose, then taking atan2 of both.
 */
#include "AI/Flight/AI_ControlAngles.h"

#include <cmath>

float aiControl_BankAngle(const maQuaternion& orientation)
{
    maVector3D forward, right;
    maQuaternion_GetZAxis(&forward, orientation);
    maQuaternion_GetXAxis(&right, orientation);
    const maVector3D level = aiControl_LevelRight(forward);
    maVector3D down;
    maVector3D::Cross(&down, forward, level);
    maVector3D::Scale(&down, -1.0f, down);
    return std::atan2(maVector3D::Dot(right, down), maVector3D::Dot(right, level));
}
