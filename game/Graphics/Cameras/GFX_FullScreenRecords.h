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

// A stage's light and sun settings as designers edit them ("global/effects/gfxStageSettings":
// the stage every level uses until levels carry their own stages).
class gfxStageSettingsRecord : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxStageSettingsRecord() override {}

    float Mood = 0.0f;
    float ToneDiffuse = 0.0f;
    float ToneSpecular = 0.0f;
    float BloomAmount = 0.6f;
    float BloomScale = 1.0f;
    float BrightPassThreshold = 0.8f;
    float BrightPassScale = 4.0f;
    float ShadowPerc = 0.5f;
    float Contrast = 1.0f;
    float ContrastCenter = 0.5f;
    float Brightness = 0.0f;
    float Desaturation = 0.0f;
    float SunGlareRed = 1.0f;
    float SunGlareGreen = 0.95f;
    float SunGlareBlue = 0.8f;
    float SunGlareAlpha = 1.0f;
    bool IsDayTime = true;
    bool IsGlareEnabled = true;
};

// The records, or null (with a warning) when missing or of another type.
const gfxFullScreenFadeSettings* gfxFullScreenFadeSettings_Find();
const gfxFullScreenVignetting* gfxFullScreenVignetting_Find();
const gfxStageSettingsRecord* gfxStageSettingsRecord_Find();
