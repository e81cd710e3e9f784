#pragma once
// The loading screens' database records ("global/ui/LoadScreens"): the screens a mission load
// may show, who may see each, and the fonts every screen needs.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

// Who may see a loading screen.
enum LoadScreenAvailability : int32_t
{
    LoadScreenAvailability_SinglePlayerOnly = 0,
    LoadScreenAvailability_MultiplayerOnly = 1,
    LoadScreenAvailability_Always = 2,
};

// A font file "fonts/<FontPath>.font" and the name it is managed under.
struct gfxFontNameAndPath
{
    crString FontName;
    crString FontPath;
};

class gfxLoadScreen : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxLoadScreen() override {}

    // Names the screen's wad and its movie.
    crString LoadScreenFile;
    dbVector<gfxFontNameAndPath> UniqueFonts;
    LoadScreenAvailability Availability = LoadScreenAvailability_Always;
};

class gfxLoadScreens : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxLoadScreens() override {}

    dbVector<gfxLoadScreen> LoadScreens;
    dbVector<gfxFontNameAndPath> CommonFonts;
};
