#pragma once
// The records that unlock campaign content without play: cheat codes and the press unlocks.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

// The unlock a cheat code applies.
enum cheatType : int32_t
{
    cheatType_UnlockMissions = 0,
    cheatType_UnlockPlanes = 1,
    cheatType_UnlockCheatMenu = 2,
    cheatType_UnlockSpitfire3 = 3,
    cheatType_UnlockMe1093 = 4,
};

// One cheat code: the start screen matches those of "global/cheats_win32"; the profile's load
// makes those of "global/cheats" enterable again.
class cheatSequence : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~cheatSequence() override {}

    // The input names of the code, first input first.
    dbVector<crString> InputSequence;
    cheatType CheatType = cheatType_UnlockMissions;
    // 1 once the code was entered; not stored in the database.
    int32_t Entered = 0;
};

// What a press build grants at once, "global/PressUnlocks".
class mePressUnlocks : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~mePressUnlocks() override {}

    // The object; null when missing or of another type.
    static mePressUnlocks* Find();

    dbVector<crString> Missions;
    dbVector<crString> Planes;
};
