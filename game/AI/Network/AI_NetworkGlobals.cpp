/*
 * Binds the tuning record to the database by registering its attributes and the functions that
 * build and destroy it. A loaded object goes through Create, which also makes it the singleton;
 * its destructor gives that place up again, so both must keep to the same rule about which object
 * is the instance.
 */
#include "AI/Network/AI_NetworkGlobals.h"

#include <new>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTRATION_BODY(aiNetworkGlobals, "aiNetworkGlobals", &aiNetworkGlobals::Create, &aiNetworkGlobals::Destroy,
                     dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(TurretFreedomOfMovement);
    DB_ATTRIBUTE(BomberEngineLossControlHandicap);
    DB_ATTRIBUTE(TurretCyclingTime);
    DB_ATTRIBUTE(KillsRequiredForAceMode);
    DB_ATTRIBUTE(MultiplayerBombCameraTurnRate);
    DB_ATTRIBUTE(MinimumSpawnDistanceFromOthers);
    DB_ATTRIBUTE(RespawnTime);
    DB_ATTRIBUTE(RespawnTimeSurvivor);
    DB_ATTRIBUTE(PlayerHealthMultiplierSurvivor);
    DB_ATTRIBUTE(PlayerTerrainBounceAfterTime);
    DB_ATTRIBUTE(AutomatedTesting);
}

dbObjectType* aiNetworkGlobals::GetStaticObjectType()
{
    return dbClassTypeCache<aiNetworkGlobals>::Get();
}

aiNetworkGlobals::~aiNetworkGlobals()
{
    // Only the registered instance clears the pointer: a second record that Create did not
    // register leaves the first one in place.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

const aiNetworkGlobals* aiNetworkGlobals::FindAtPath()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(kPath) : nullptr;
    return dynamic_cast<const aiNetworkGlobals*>(object);
}

dbNamedObject* aiNetworkGlobals::Create(dbObjectType*, void* memory, void*)
{
    // The second object is reported but still built and returned; it just never replaces the
    // instance.
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    aiNetworkGlobals* globals = memory != nullptr ? ::new (memory) aiNetworkGlobals() : new aiNetworkGlobals();
    if (globals != nullptr && GetInstance() == nullptr)
        SetInstance(globals);
    return globals;
}

void aiNetworkGlobals::Destroy(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    auto* globals = static_cast<aiNetworkGlobals*>(object);
    // An object built in given memory is only destructed; its storage is not released here.
    if (inPlace)
        globals->~aiNetworkGlobals();
    else
        delete globals;
}
