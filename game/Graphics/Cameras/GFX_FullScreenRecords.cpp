#include "Graphics/Cameras/GFX_FullScreenRecords.h"

#include "AI/World/AI_EntitySettings.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxFullScreenFadeSettings, dbNamedObject)
{
    DB_ATTRIBUTE(DefaultFadeInTime);
    DB_ATTRIBUTE(DefaultFadeOutTime);
}

DB_REGISTER_CLASS(gfxFullScreenVignetting, dbNamedObject)
{
    DB_ATTRIBUTE(MaxAmountOfTextureOffScreen);
    DB_ATTRIBUTE(DefaultOpacity);
    DB_ATTRIBUTE(DefaultSize);
}

DB_REGISTER_CLASS(gfxStageSettingsRecord, dbNamedObject)
{
    DB_ATTRIBUTE(Mood);
    DB_ATTRIBUTE(ToneDiffuse);
    DB_ATTRIBUTE(ToneSpecular);
    DB_ATTRIBUTE(BloomAmount);
    DB_ATTRIBUTE(BloomScale);
    DB_ATTRIBUTE(BrightPassThreshold);
    DB_ATTRIBUTE(BrightPassScale);
    DB_ATTRIBUTE(ShadowPerc);
    DB_ATTRIBUTE(Contrast);
    DB_ATTRIBUTE(ContrastCenter);
    DB_ATTRIBUTE(Brightness);
    DB_ATTRIBUTE(Desaturation);
    DB_ATTRIBUTE(SunGlareRed);
    DB_ATTRIBUTE(SunGlareGreen);
    DB_ATTRIBUTE(SunGlareBlue);
    DB_ATTRIBUTE(SunGlareAlpha);
    DB_ATTRIBUTE(IsDayTime);
    DB_ATTRIBUTE(IsGlareEnabled);
}

dbObjectType* gfxStageSettingsRecord::GetStaticObjectType()
{
    return dbClassTypeCache<gfxStageSettingsRecord>::Get();
}

dbObjectType* gfxFullScreenFadeSettings::GetStaticObjectType()
{
    return dbClassTypeCache<gfxFullScreenFadeSettings>::Get();
}

dbObjectType* gfxFullScreenVignetting::GetStaticObjectType()
{
    return dbClassTypeCache<gfxFullScreenVignetting>::Get();
}

const gfxFullScreenFadeSettings* gfxFullScreenFadeSettings_Find()
{
    return static_cast<const gfxFullScreenFadeSettings*>(
        aiSettings_FindRecord("global/effects/gfxFullScreenFadeSettings", gfxFullScreenFadeSettings::GetStaticObjectType(),
                              "the default fades run at rate 0.5"));
}

const gfxFullScreenVignetting* gfxFullScreenVignetting_Find()
{
    return static_cast<const gfxFullScreenVignetting*>(
        aiSettings_FindRecord("global/effects/gfxFullScreenVignetting", gfxFullScreenVignetting::GetStaticObjectType(),
                              "the vignette keeps its defaults"));
}

const gfxStageSettingsRecord* gfxStageSettingsRecord_Find()
{
    return static_cast<const gfxStageSettingsRecord*>(aiSettings_FindRecord(
        "global/effects/gfxStageSettings", gfxStageSettingsRecord::GetStaticObjectType(), "the stage keeps its defaults"));
}
