#pragma once
// Least form of the game state's level record: the matrix that places the level's terrain in
// the world (identity until a level sets it).

#include "Maths/MA_Matrix.h"

inline maMatrix4x4& meGameState_GetLevelTransform()
{
    static maMatrix4x4 transform = maMatrix4x4_Identity;
    return transform;
}
