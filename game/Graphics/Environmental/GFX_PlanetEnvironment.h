#pragma once
// The planet environment as far as the game asks it: the direction towards the sun and the
// level's high-altitude flag.
// Until the level's environment comes it is a settable unit vector, straight up by default.

#include "Maths/MA_Vector.h"

class gfxPlanetEnvironment
{
public:
    static maVector3D GetSunDirection() { return s_sunDirection; }
    static void SetSunDirection(const maVector3D& direction) { s_sunDirection = direction; }
    // The level environment's "IsHighAltitudeLevel" (bombers trail their exhausts).
    static bool IsHighAltitudeLevel() { return s_highAltitudeLevel; }
    static void SetHighAltitudeLevel(bool high) { s_highAltitudeLevel = high; }
    // "IsSnowTerrainLevel" (vehicles raise dust).
    static bool IsSnowTerrainLevel() { return s_snowTerrainLevel; }
    static void SetSnowTerrainLevel(bool snow) { s_snowTerrainLevel = snow; }

private:
    static inline maVector3D s_sunDirection = maVector3D(0.0f, 1.0f, 0.0f);
    static inline bool s_highAltitudeLevel = false;
    static inline bool s_snowTerrainLevel = false;
};
