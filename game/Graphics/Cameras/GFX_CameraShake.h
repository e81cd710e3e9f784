#pragma once
// Camera-shake records ("global/camera/shakeeffects/"): the shake parameters a trigger loads into
// the camera's shake state. Least form: the shake state keeps the last record triggered and a
// count of triggers; the camera does not move yet.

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

    // When camera shake is enabled, loads these parameters into the shake state and restarts it.
    void Trigger() const;

    // ---- Attributes ----
    float Amplitude = 0.0f;
    float Frequency = 0.0f;
    float Duration = 0.0f;
};

// The camera's shake state.
struct gfxCameraShakeState
{
    const gfxCameraShakeSettings* settings = nullptr;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float remaining = 0.0f;
    uint32_t triggers = 0;
};

gfxCameraShakeState& gfxCameraShake_GetState();
// On by default.
void gfxCameraShake_SetEnabled(bool on);
bool gfxCameraShake_IsEnabled();
// "global/camera/shakeeffects/" + name, or null when missing (no warning: absent shakes are allowed).
gfxCameraShakeSettings* gfxCameraShake_Find(const char* name);
