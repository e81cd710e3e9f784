#pragma once
// Camera-shake records ("global/camera/shakeeffects/") and the periodic camera shake they feed:
// for a while it kicks the camera's shake layers at random intervals with random amounts.

#include <cstdint>

#include "Database/DB_NamedObject.h"

class dbObjectType;

class gfxCameraShakeSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxCameraShakeSettings() = default;
    ~gfxCameraShakeSettings() override {}

    // When the periodic shake is enabled, loads these bounds into it and restarts it.
    void Apply() const;

    // ---- Attributes ----
    float Duration = 0.0f;
    float MinPosX = 0.0f;
    float MaxPosX = 0.0f;
    float MinPosY = 0.0f;
    float MaxPosY = 0.0f;
    float MinTargetX = 0.0f;
    float MaxTargetX = 0.0f;
    float MinTargetY = 0.0f;
    float MaxTargetY = 0.0f;
    float MinFreq = 0.0f;
    float MaxFreq = 0.0f;
};

// The periodic camera shake: the camera update advances its clock and, while the duration lasts,
// adds a kick whenever the countdown runs out.
struct gfxPeriodicCameraShake
{
    float clock = 0.0f;
    float startTime = 0.0f;
    float duration = 0.0f; // at or below 0: no kicks
    float countdown = -1.0f;
    float positionMinX = 0.0f;
    float positionMaxX = 0.0f;
    float positionMinY = 0.0f;
    float positionMaxY = 0.0f;
    float targetMinX = 0.0f;
    float targetMaxX = 0.0f;
    float targetMinY = 0.0f;
    float targetMaxY = 0.0f;
    float intervalMin = 0.0f;
    float intervalMax = 0.0f;
};

gfxPeriodicCameraShake& gfxCamera_GetPeriodicShake();
// Apply does nothing while the periodic shake is disabled (on by default).
void gfxCamera_EnablePeriodicShakeSettings();
void gfxCamera_DisablePeriodicShakeSettings();
bool gfxCamera_IsPeriodicShakeEnabled();
// "global/camera/shakeeffects/" + name, or null when missing (no warning: absent shakes are allowed).
gfxCameraShakeSettings* gfxCameraShake_Find(const char* name);
