#pragma once
// What the player script functions compute on their own.

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// Whether the entity lies in the player's attack cone: the vector from the entity to the player
// is shorter than range, and the cosine of its angle with the player's nose (+Z) exceeds
// cos(angle) (radians).
bool aiScript_WithinAttackCone(const maVector3D& playerPosition, const maQuaternion& playerOrientation,
                               const maVector3D& entityPosition, float angle, float range);
