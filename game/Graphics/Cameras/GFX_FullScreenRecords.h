#pragma once
// The designers' records of the full-screen overlays: the default fade times
// ("global/effects/gfxFullScreenFadeSettings") and the vignette
// ("global/effects/gfxFullScreenVignetting").

#include "Database/DB_NamedObject.h"

class gfxFullScreenFadeSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxFullScreenFadeSettings() override {}

    float DefaultFadeInTime = 4.0f;
    float DefaultFadeOutTime = 3.0f;
};

class gfxFullScreenVignetting : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxFullScreenVignetting() override {}

    // The share of the texture pushed off each side of the screen at size 0.
    float MaxAmountOfTextureOffScreen = 0.25f;
    float DefaultOpacity = 0.0f;
    float DefaultSize = 1.0f;
};

// The records, or null (with a warning) when missing or of another type.
const gfxFullScreenFadeSettings* gfxFullScreenFadeSettings_Find();
const gfxFullScreenVignetting* gfxFullScreenVignetting_Find();
