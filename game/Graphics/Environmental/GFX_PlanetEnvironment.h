#pragma once
// The planet environment as far as the game's AI asks it: the direction towards the sun.
// Until the level's environment comes it is a settable unit vector, straight up by default.

#include "Maths/MA_Vector.h"

class gfxPlanetEnvironment
{
public:
    static maVector3D GetSunDirection() { return s_sunDirection; }
    static void SetSunDirection(const maVector3D& direction) { s_sunDirection = direction; }

private:
    static inline maVector3D s_sunDirection = maVector3D(0.0f, 1.0f, 0.0f);
};
