#pragma once
// The look of the multiplayer scoreboard block: one record, the singleton, which the database
// makes when it loads the record (the element does not make one). Colours are 0xRRGGBBAA.

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>

class MultiplayerScoreboardHUDConfig : public dbNamedObject, public crSingleton<MultiplayerScoreboardHUDConfig>
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    MultiplayerScoreboardHUDConfig() = default;
    ~MultiplayerScoreboardHUDConfig() override;

    // The database's create function: a second config is the singleton's fatal error.
    static dbNamedObject* CreateFromDatabase(dbObjectType* type, void* memory, void* user);
    static void DestroyFromDatabase(dbNamedObject* object, bool inPlace);

    maVector2D Position = maVector2D(0.0f, 0.0f);
    float FontScale = 0.9f;
    float BetweenLineScale = 1.0f;
    float AfterGameInfoScale = 1.1f;
    float WarningThreshold = 0.8f;
    uint32_t PlayerColor = 0xFFFF00FFu;
    float BackgroundFeather = 5.0f;
    uint32_t BackgroundColor = 0x000000FFu;
    float BorderSize = 1.0f;
    uint32_t BorderColor = 0x00FF00FFu;
    uint32_t ColorAlpha = 0x000000A0u;
};
