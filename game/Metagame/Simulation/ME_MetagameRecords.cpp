/*
 * Registers the campaign's record types with the global database under their attribute names and
 * looks records up by path. The named lookups go through meRecord_Find, which returns an object
 * only when its type is exactly the one asked for, and the casts that follow rest on that
 * comparison. Missions, upgrades and the conquest war are themselves database objects and are cast
 * directly; a sell-screen collection is a plain struct, reached through the data of the object
 * that holds it.
 */
#include "Metagame/Simulation/ME_MetagameRecords.h"

#include <string>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Metagame/Simulation/ME_PlanePack.h"

// The names stand in the order of the enumerators, "Bombs" at 1 and "None" at 5, so a new
// requirement needs its name at the matching position.
DB_REGISTER_ENUM(meMissionRequirement, "Any", "Bombs", "Rockets", "Torpedos", "BombsOrRockets", "None")

DB_REGISTER_CLASS(meMissionInfo, dbNamedObject)
{
    DB_ATTRIBUTE(MissionName);
    DB_ATTRIBUTE(DefaultPlane);
    DB_ATTRIBUTE(TerrainName);
    DB_ATTRIBUTE(OpeningCutscene);
    DB_ATTRIBUTE(MissionLocation);
    DB_ATTRIBUTE(MissionYear);
    DB_ATTRIBUTE(MissionCode);
    DB_ATTRIBUTE(EnvironmentSettings);
    DB_ATTRIBUTE(UseHighVisMarkers);
    DB_ATTRIBUTE(SecondaryWeaponReq);
}

DB_REGISTER_CLASS(meUpgradeInfo, dbNamedObject)
{
    DB_ATTRIBUTE(Unlocks);
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(AceTokensRequired);
    DB_ATTRIBUTE(Description);
}

DB_REGISTER_CLASS(meMissionPlanePack, dbNamedObject)
{
    DB_ATTRIBUTE(PlanePack);
}

DB_REGISTER_CLASS(meNetworkMission, dbNamedObject)
{
    DB_ATTRIBUTE(Mission);
    DB_ATTRIBUTE(Description);
    DB_ATTRIBUTE(Objectives);
}

DB_REGISTER_CLASS(meConquestWarMissions, dbNamedObject)
{
    DB_ATTRIBUTE(Missions);
}

DB_REGISTER_STRUCT(meSellScreen)
{
    DB_ATTRIBUTE(TextureFile);
    DB_ATTRIBUTE(TimeoutTime);
    DB_ATTRIBUTE(IsSkippable);
}

DB_REGISTER_STRUCT(meSellScreenCollection)
{
    DB_ATTRIBUTE(Screens);
    DB_ATTRIBUTE(TransitionTime);
    DB_ATTRIBUTE(OnExitSignal);
    DB_ATTRIBUTE(OnExitSignalParameter);
}

dbObjectType* meMissionInfo::GetStaticObjectType()
{
    return dbClassTypeCache<meMissionInfo>::Get();
}

dbObjectType* meUpgradeInfo::GetStaticObjectType()
{
    return dbClassTypeCache<meUpgradeInfo>::Get();
}

dbObjectType* meMissionPlanePack::GetStaticObjectType()
{
    return dbClassTypeCache<meMissionPlanePack>::Get();
}

dbObjectType* meNetworkMission::GetStaticObjectType()
{
    return dbClassTypeCache<meNetworkMission>::Get();
}

dbObjectType* meConquestWarMissions::GetStaticObjectType()
{
    return dbClassTypeCache<meConquestWarMissions>::Get();
}

dbNamedObject* meRecord_Find(const char* folder, const char* name, const dbObjectType* type)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || folder == nullptr || name == nullptr || type == nullptr)
        return nullptr;
    // The folder comes without a trailing slash: "global/network/missions" and "ConquestWar" give
    // "global/network/missions/ConquestWar".
    const std::string path = std::string(folder) + "/" + name;
    dbNamedObject* object = objects->FindObjectByPath(path.c_str());
    // The type pointers are compared for identity, so an object of a derived type is refused as
    // well.
    return object != nullptr && object->GetObjectType() == type ? object : nullptr;
}

meMissionInfo* meMissionInfo::Find(const char* name)
{
    return static_cast<meMissionInfo*>(meRecord_Find("global/metagame/missions", name, GetStaticObjectType()));
}

meUpgradeInfo* meUpgradeInfo::Find(const char* name)
{
    return static_cast<meUpgradeInfo*>(meRecord_Find("global/metagame/upgrades", name, GetStaticObjectType()));
}

meConquestWarMissions* meConquestWarMissions::Find()
{
    return static_cast<meConquestWarMissions*>(
        meRecord_Find("global/network/missions", "ConquestWar", GetStaticObjectType()));
}

const meSellScreenCollection* meSellScreenCollection::Find(const char* name)
{
    // The struct has no GetStaticObjectType of its own, so its type comes straight from the cache.
    dbNamedObject* object =
        meRecord_Find("global/sellscreens", name, dbClassTypeCache<meSellScreenCollection>::Get());
    return object != nullptr ? static_cast<const meSellScreenCollection*>(object->GetData()) : nullptr;
}

const char* meSellScreenCollection::GetExitSignal() const
{
    return OnExitSignal.c_str()[0] != '\0' ? OnExitSignal.c_str() : "ExitGame";
}

const char* meSellScreenCollection::GetExitSignalParameter() const
{
    // The signal decides here, not the parameter: a record with a signal and an empty parameter
    // posts the empty parameter, and a parameter without a signal gives way to "SellScreensDone".
    // That keeps the pair matched with GetExitSignal.
    return OnExitSignal.c_str()[0] != '\0' ? OnExitSignalParameter.c_str() : "SellScreensDone";
}
