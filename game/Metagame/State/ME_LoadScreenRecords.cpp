#include "Metagame/State/ME_LoadScreenRecords.h"

#include "Database/DB_Registration.h"

DB_REGISTER_ENUM(LoadScreenAvailability, "SinglePlayerOnly", "MultiplayerOnly", "Always")

DB_REGISTER_STRUCT(gfxFontNameAndPath)
{
    DB_ATTRIBUTE(FontName);
    DB_ATTRIBUTE(FontPath);
}

DB_REGISTER_CLASS(gfxLoadScreen, dbNamedObject)
{
    DB_ATTRIBUTE(LoadScreenFile);
    DB_ATTRIBUTE(UniqueFonts);
    DB_ATTRIBUTE(Availability);
}

DB_REGISTER_CLASS(gfxLoadScreens, dbNamedObject)
{
    DB_ATTRIBUTE(LoadScreens);
    DB_ATTRIBUTE(CommonFonts);
}

dbObjectType* gfxLoadScreen::GetStaticObjectType()
{
    return dbClassTypeCache<gfxLoadScreen>::Get();
}

dbObjectType* gfxLoadScreens::GetStaticObjectType()
{
    return dbClassTypeCache<gfxLoadScreens>::Get();
}
