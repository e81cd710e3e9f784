/*
 * Registers two record types and their designer-set attributes with the database, and looks up one
 * record of each type by a fixed path. Each finder also passes a text saying what holds when there
 * is no record to read.
 */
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
    // The downcast is valid because the lookup is given this class's own type, so callers need to
    // test for null but not for the type.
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
