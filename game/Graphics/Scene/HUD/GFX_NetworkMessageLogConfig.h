#pragma once
// The look of the network message log: one record, the singleton. Colours are 0xRRGGBBAA.

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>

class NetworkMessageLogConfig : public dbNamedObject, public crSingleton<NetworkMessageLogConfig>
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    NetworkMessageLogConfig() = default;
    ~NetworkMessageLogConfig() override;

    // The database's create function: a second config is the singleton's fatal error.
    static dbNamedObject* CreateFromDatabase(dbObjectType* type, void* memory, void* user);
    static void DestroyFromDatabase(dbNamedObject* object, bool inPlace);
    // The singleton, made with the defaults when there is none.
    static NetworkMessageLogConfig* Ensure();

    float Scale1 = 0.65f;
    float Scale2 = 1.0f;
    maVector2D Location = maVector2D(0.1f, 0.2f);
    float OffsetY = 0.0f;
    float WidenX = 5.0f;
    uint32_t ColorForegroundWeWereKilled = 0xFFFFFFFFu;
    uint32_t ColorForegroundWeAreKiller = 0xFFFFFFFFu;
    uint32_t ColorForegroundTeamMemberIsKiller = 0xFFFFFFFFu;
    uint32_t ColorForegroundTeamMemberWasKilled = 0xFFFFFFFFu;
    uint32_t ColorForegroundSomeoneKilled = 0xFFFFFFFFu;
    uint32_t ColorForegroundGenericMessage = 0x000000FFu;
    uint32_t ColorBackgroundWeWereKilled = 0xFF111166u;
    uint32_t ColorBackgroundWeAreKiller = 0x11FF1166u;
    uint32_t ColorBackgroundTeamMemberIsKiller = 0x0000FF66u;
    uint32_t ColorBackgroundTeamMemberWasKilled = 0xFF800066u;
    uint32_t ColorBackgroundSomeoneKilled = 0xFFFF0066u;
    uint32_t ColorBackgroundGenericMessage = 0xFFFFFFFFu;
};
