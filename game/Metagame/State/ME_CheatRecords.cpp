/*
 * Registers the cheat code and press unlock records with the object database, so their listed
 * attributes can be read from it, and looks up the single press unlock object by its path.
 */
#include "Metagame/State/ME_CheatRecords.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"

// The names stand in the order of the enum's values, so "UnlockPlanes", the second, matches 1.
DB_REGISTER_ENUM(cheatType, "UnlockMissions", "UnlockPlanes", "UnlockCheatMenu", "UnlockSpitfire3", "UnlockMe1093")

DB_REGISTER_CLASS(cheatSequence, dbNamedObject)
{
    DB_ATTRIBUTE(InputSequence);
    DB_ATTRIBUTE(CheatType);
}

DB_REGISTER_CLASS(mePressUnlocks, dbNamedObject)
{
    DB_ATTRIBUTE(Missions);
    DB_ATTRIBUTE(Planes);
}

dbObjectType* cheatSequence::GetStaticObjectType()
{
    return dbClassTypeCache<cheatSequence>::Get();
}

dbObjectType* mePressUnlocks::GetStaticObjectType()
{
    return dbClassTypeCache<mePressUnlocks>::Get();
}

mePressUnlocks* mePressUnlocks::Find()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath("global/PressUnlocks") : nullptr;
    // The type is compared before the cast, because the path could hold an object of another
    // class.
    return object != nullptr && object->GetObjectType() == GetStaticObjectType() ? static_cast<mePressUnlocks*>(object)
                                                                                 : nullptr;
}
