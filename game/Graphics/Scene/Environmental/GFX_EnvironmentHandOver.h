#pragma once
// What the level's planet environment hands to the simulation and the scene below it: the
// direction towards the sun, the level's high-altitude and snow flags, the ships' and vehicles' shininess, and the
// clip-plane setters of the mission scripts. The planet environment fills it when it selects its settings; without one the
// sun stands straight up and the clip setters are not taken.

#include "Maths/MA_Vector.h"

class gfxEnvironmentHandOver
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

    // "ShininessShips" of the level's settings (30 without an environment).
    static float GetShipShininess() { return s_shipShininess; }
    static void SetShipShininess(float shininess) { s_shipShininess = shininess; }
    // "ShininessVehicles" of the level's settings (30 without an environment).
    static float GetVehicleShininess() { return s_vehicleShininess; }
    static void SetVehicleShininess(float shininess) { s_vehicleShininess = shininess; }

    // The stage's near and far clip setters; false when no environment took the value.
    using ClipSetter = void (*)(float distance);
    static void SetClipSetters(ClipSetter nearClip, ClipSetter farClip)
    {
        s_nearClip = nearClip;
        s_farClip = farClip;
    }
    static bool SetNearClip(float distance) { return Call(s_nearClip, distance); }
    static bool SetFarClip(float distance) { return Call(s_farClip, distance); }

    // Back to the state without an environment.
    static void Reset()
    {
        s_sunDirection = maVector3D(0.0f, 1.0f, 0.0f);
        s_highAltitudeLevel = false;
        s_snowTerrainLevel = false;
        s_shipShininess = 30.0f;
        s_vehicleShininess = 30.0f;
        s_nearClip = nullptr;
        s_farClip = nullptr;
    }

private:
    static bool Call(ClipSetter setter, float distance)
    {
        if (setter == nullptr)
            return false;
        setter(distance);
        return true;
    }

    static inline maVector3D s_sunDirection = maVector3D(0.0f, 1.0f, 0.0f);
    static inline bool s_highAltitudeLevel = false;
    static inline bool s_snowTerrainLevel = false;
    static inline float s_shipShininess = 30.0f;
    static inline float s_vehicleShininess = 30.0f;
    static inline ClipSetter s_nearClip = nullptr;
    static inline ClipSetter s_farClip = nullptr;
};
