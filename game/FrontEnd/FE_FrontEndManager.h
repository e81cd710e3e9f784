#pragma once
// The front-end manager: a database object through which a tool asks the running front end to
// reload a screen ("ReloadUIScreen"); screens and the network error dialog listen in four slots.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Utility/CR_Singleton.h"

class muloFrontEndManager : public dbNamedObject, public crSingleton<muloFrontEndManager>
{
public:
    static constexpr int32_t kSlots = 4;
    typedef void (*MemberCallback)(void* object, const char* screen);
    typedef void (*PlainCallback)(const char* screen);

    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // A second manager while one exists is the singletons' fatal error.
    muloFrontEndManager();
    ~muloFrontEndManager() override;

    // The first free slot (0 to 3), or -1 when all four are taken.
    int32_t Register(void* object, MemberCallback member, PlainCallback plain);
    // An index outside 0 to 3 does nothing.
    void Unregister(int32_t index);
    // The database method: logs "Reloading UI screen %s" and notifies the listeners.
    bool ReloadUIScreen(crString screen);
    void NotifyListeners(const char* screen) const;

private:
    struct Slot
    {
        bool inUse = false;
        void* object = nullptr;
        MemberCallback member = nullptr;
        PlainCallback plain = nullptr;
    };
    Slot m_slots[kSlots];
};
