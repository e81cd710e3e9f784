/*
 * Keeps the swarm actors a mission needs in one list per actor type and links them to their
 * property records in the database. Actors come in singly or merged from a mission's indexes,
 * where planes may be swapped for those of a plane pack; either way they pass through
 * AddActorRecord, which keeps names unique within a list. Resolving properties comes after adding,
 * because it works from the final names. Other code refers to an actor by type and position:
 * positions hold until the lists are cleared, while pointers to actors may not survive an add.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"

#include <vector>

#include "AI/Mission/AI_EntityPlacement.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "Sound/Records/SO_ShipType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// The order has to follow the gfxSwarmActorType values, which index this table. The names are also
// used to build database paths, so changing one changes where properties are looked up.
const char* const k_actorTypeNames[] = {"Plane", "Vehicle",   "Building", "Train", "LittlePerson",
                                        "Spotlight", "Ship", "Landmark", "None"};

bool gfxSwarmActor_NameIs(const gfxSwarmActor& actor, const char* name)
{
    return crCStr_EqualNoCase(actor.name.c_str(), name != nullptr ? name : "");
}

// Fighter, FighterBomber, DiveBomber, Bomber and NightFighter.
constexpr uint32_t k_aircraftUnitTypes = 0x401E;

// The first entry of the team whose unit type is in the mask: the actor takes its plane (the
// entry is used up when consuming). False when none matches.
bool gfxSwarmActor_ReplaceWithPlanePackPlane(std::vector<mePlanePackPlane>& list, aiTeam team, uint32_t mask,
                                             crString& actorName, mePlanePackPlane& chosen, bool consume)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const mePlanePackPlane& entry = list[i];
        // The range test keeps the shift within 32 bits. For k_aircraftUnitTypes, 0x401E, the set
        // bits are 1, 2, 3, 4 and 14, so an entry of unit type 14 passes and one of type 5 does
        // not.
        if (entry.Team != team || entry.UnitType < 0 || entry.UnitType >= 32 || (mask & (1u << entry.UnitType)) == 0)
            continue;
        crLog_Info("Replacing Plane pack plane %s with %s\n", actorName.c_str(), entry.Plane.c_str());
        actorName = entry.Plane;
        // The entry is copied out before the erase, because it is a reference into the list and
        // the erase invalidates it.
        chosen = entry;
        if (consume)
            list.erase(list.begin() + std::ptrdiff_t(i));
        return true;
    }
    return false;
}

// The first aircraft placement (types 0 to 2) of the folder flying the actor id, or null.
aiEntityPlacement* gfxSwarmActor_FindAircraftPlacement(const dbFolder* folder, uint32_t actorId)
{
    const dbObjectType* placementType = aiEntityPlacement::GetStaticObjectType();
    for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(placementType))
            continue;
        aiEntityPlacement* placement = static_cast<aiEntityPlacement*>(object);
        if (placement->type >= aiEntityType_SimpleAIAircraft && placement->type <= aiEntityType_PlayerAircraft &&
            placement->swarmActorID == actorId)
            return placement;
    }
    return nullptr;
}
}  // namespace

// Eight names: "no type" (8) is a list's default, never a record's value.
DB_REGISTER_ENUM(gfxSwarmActorType, "Plane", "Vehicle", "Building", "Train", "LittlePerson", "Spotlight", "Ship",
                 "Landmark")

DB_REGISTER_ENUM(gfxVehicleDeathEffect, "Default", "Balloon", "SeaMine", "Large")

DB_REGISTER_CLASS(gfxSwarmActorProperties, dbNamedObject)
{
    DB_ATTRIBUTE(WeaponPoints);
    DB_ATTRIBUTE(DeathEffect);
    DB_ATTRIBUTE(IsTank);
    DB_ATTRIBUTE(Size);
    DB_ATTRIBUTE(DyingEffectName);
    DB_ATTRIBUTE(SmokeStackPoints);
    DB_ATTRIBUTE(WakePoints);
    DB_ATTRIBUTE(AudioProperties);
}

DB_REGISTER_CLASS(gfxSwarmActor, dbNamedObject)
{
    // The properties pointer and the actor's own type are not registered: the first is filled by
    // ResolveActorProperties, and the second is set when a record is added.
    DB_ATTRIBUTE(name);
    DB_ATTRIBUTE(maxInstances);
    DB_ATTRIBUTE(id);
}

DB_REGISTER_CLASS(gfxSwarmActorList, dbNamedObject)
{
    DB_ATTRIBUTE(actors);
    DB_ATTRIBUTE(actorType);
}

DB_REGISTER_CLASS(gfxSwarmActorIndex, dbNamedObject)
{
    DB_ATTRIBUTE(actorLists);
}

dbObjectType* gfxSwarmActorProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorProperties>::Get();
}

dbObjectType* gfxSwarmActor::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActor>::Get();
}

dbObjectType* gfxSwarmActorList::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorList>::Get();
}

dbObjectType* gfxSwarmActorIndex::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorIndex>::Get();
}

const char* gfxSwarmActorType_GetName(int32_t type)
{
    return type >= 0 && type < gfxSwarmActorType_Count ? k_actorTypeNames[type] : "None";
}

gfxSwarmActor::gfxSwarmActor() : name("NO NAME!") {}

gfxSwarmActor* gfxSwarmActorList::FindActorByName(const char* name)
{
    for (gfxSwarmActor& actor : actors)
    {
        if (gfxSwarmActor_NameIs(actor, name))
            return &actor;
    }
    return nullptr;
}

gfxSwarmActorIndex::gfxSwarmActorIndex()
{
    actorLists.resize(gfxSwarmActorType_Count);
    for (int32_t type = 0; type < gfxSwarmActorType_Count; ++type)
        actorLists[size_t(type)].actorType = gfxSwarmActorType(type);
}

gfxSwarmActorList* gfxSwarmActorIndex::GetActorList(int32_t actorType)
{
    // Searches by the stored type rather than indexing, so the order of the lists does not matter.
    for (gfxSwarmActorList& list : actorLists)
    {
        if (list.actorType == actorType)
            return &list;
    }
    crLog_Fatal("Attempting to retrieve actor list for an invalid swarmActorType %d", actorType);
    return nullptr;
}

int32_t gfxSwarmActorIndex::GetActorCount(int32_t actorType)
{
    const gfxSwarmActorList* list = GetActorList(actorType);
    return list != nullptr ? int32_t(list->actors.size()) : 0;
}

gfxSwarmActor* gfxSwarmActorIndex::GetActor(int32_t actorType, int32_t position)
{
    gfxSwarmActorList* list = GetActorList(actorType);
    // Answers null for a bad position, so the -1 that FindActor returns for an unknown name can be
    // passed straight in.
    if (list == nullptr || position < 0 || size_t(position) >= list->actors.size())
        return nullptr;
    return &list->actors[size_t(position)];
}

int32_t gfxSwarmActorIndex::FindActor(int32_t actorType, const char* name)
{
    gfxSwarmActorList* list = GetActorList(actorType);
    if (list == nullptr)
        return -1;
    const gfxSwarmActor* actor = list->FindActorByName(name);
    // Turns the pointer into its position in the list: the third actor gives 2.
    return actor != nullptr ? int32_t(actor - list->actors.data()) : -1;
}

const char* gfxSwarmActorIndex::GetActorName(int32_t actorType, int32_t position, int32_t* maxInstances)
{
    const gfxSwarmActor* actor = GetActor(actorType, position);
    if (actor == nullptr)
        return "";
    // Written only when the actor exists; for an unknown actor the caller's value stays as it was.
    // The returned text belongs to the actor and goes away with it.
    if (maxInstances != nullptr)
        *maxInstances = actor->maxInstances;
    return actor->name.c_str();
}

dbNamedObject* gfxSwarmActorIndex::GetActorProperties(int32_t actorType, int32_t position)
{
    const gfxSwarmActor* actor = GetActor(actorType, position);
    return actor != nullptr ? actor->properties : nullptr;
}

// Adds the record to the list of its type and returns its position there, or -1 if no list has
// that type.
int32_t gfxSwarmActorIndex::AddActorRecord(const gfxSwarmActor& actor)
{
    for (gfxSwarmActorList& list : actorLists)
    {
        if (list.actorType != actor.actorType)
            continue;
        if (gfxSwarmActor* existing = list.FindActorByName(actor.name.c_str()))
        {
            // A name already in the list, ignoring case, gets a larger limit instead of a second
            // record: 3 instances and then 2 more make one record with 5. The existing record
            // keeps its id and properties.
            existing->maxInstances += actor.maxInstances;
            return int32_t(existing - list.actors.data());
        }
        list.actors.push_back(actor);
        return int32_t(list.actors.size()) - 1;
    }
    return -1;
}

int32_t gfxSwarmActorIndex::AddActor(int32_t actorType, const char* name, int32_t maxInstances)
{
    gfxSwarmActor actor;
    actor.name = crString(name != nullptr ? name : "");
    actor.maxInstances = maxInstances;
    actor.properties = nullptr;
    actor.actorType = gfxSwarmActorType(actorType);
    return AddActorRecord(actor);
}

// Copies the actors of all mission indexes in the folder into this one. A plane actor that an
// aircraft placement flies is first swapped for a plane of the same team from the pack, and the
// placement takes over that plane's health. A fatal error ends the merge, leaving the records
// added so far.
void gfxSwarmActorIndex::AddPlanePackPlanes(const dbFolder* missionFolder, const mePlanePack& planePack,
                                            const dbFolder* placementFolder)
{
    // Two copies of the pack: entries are removed from working as they are handed out, while whole
    // stays complete for when working has nothing suitable left.
    std::vector<mePlanePackPlane> working(planePack.Planes.begin(), planePack.Planes.end());
    std::vector<mePlanePackPlane> whole = working;
    const dbObjectType* indexType = GetStaticObjectType();
    for (uint32_t o = 0; missionFolder != nullptr && o < missionFolder->GetObjectCount(); ++o)
    {
        dbNamedObject* object = missionFolder->GetObjectAt(o);
        // This index may itself lie in the folder; merging it into itself would add to the lists
        // while they are being read.
        if (object == nullptr || object == this || object->GetObjectType() == nullptr ||
            !object->GetObjectType()->IsA(indexType))
            continue;
        gfxSwarmActorIndex* mission = static_cast<gfxSwarmActorIndex*>(object);
        for (int32_t type = 0; type < gfxSwarmActorType_Count; ++type)
        {
            const gfxSwarmActorList* list = mission->GetActorList(type);
            for (size_t a = 0; list != nullptr && a < list->actors.size(); ++a)
            {
                const gfxSwarmActor& actor = list->actors[a];
                crString name = actor.name;
                aiEntityPlacement* placement = type == gfxSwarmActorType_Plane
                                                   ? gfxSwarmActor_FindAircraftPlacement(placementFolder, actor.id)
                                                   : nullptr;
                if (placement != nullptr)
                {
                    dbObjectManager* objects = dbObjectManager::GetInstance();
                    if (objects == nullptr || objects->GetRootFolder()->FindFolder(gfxSwarmActorPlaneProperties_Folder) == nullptr)
                    {
                        crDebug_FatalError("Unable to find 'global/swarms/planes' DB folder.");
                        return;
                    }
                    const gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find(name.c_str());
                    if (plane == nullptr)
                    {
                        crDebug_FatalError("Unable to find plane properties for %s", name.c_str());
                        return;
                    }
                    // Read from the original plane, before the replacement overwrites name.
                    const int32_t unitType = int32_t(plane->PhysicsAI.UnitType);
                    // A unit type outside 0 to 31 gives an empty mask, which matches no entry, so
                    // only the passes with the general aircraft mask can succeed.
                    const uint32_t wanted = unitType >= 0 && unitType < 32 ? 1u << unitType : 0u;
                    mePlanePackPlane chosen;
                    // The passes run in order and stop at the first success: an unused plane of
                    // the same unit type, any unused aircraft, then the same two choices again
                    // from the full pack. If a team has one matching plane and two actors want it,
                    // the first uses it up and the second gets another unused aircraft, or,
                    // failing that, the same plane again.
                    const bool replaced =
                        gfxSwarmActor_ReplaceWithPlanePackPlane(working, placement->team, wanted, name, chosen, true) ||
                        gfxSwarmActor_ReplaceWithPlanePackPlane(working, placement->team, k_aircraftUnitTypes, name,
                                                                chosen, true) ||
                        gfxSwarmActor_ReplaceWithPlanePackPlane(whole, placement->team, wanted, name, chosen, false) ||
                        gfxSwarmActor_ReplaceWithPlanePackPlane(whole, placement->team, k_aircraftUnitTypes, name,
                                                                chosen, false);
                    if (!replaced)
                    {
                        crDebug_FatalError("Unable to find a plane to replace %s.", name.c_str());
                        return;
                    }
                    // A placement that starts with no health keeps its values. Otherwise the three
                    // health values are set first, and the spread over the hit locations follows
                    // from them.
                    if (placement->initialHealth > 0.0f)
                    {
                        placement->initialHealth = chosen.Health;
                        placement->currentHealth = chosen.Health;
                        placement->maxHealth = chosen.Health;
                        placement->DistributeHealthToHitLocations();
                    }
                }
                // The record has the new name but the mission actor's id. Two actors swapped for
                // the same plane therefore merge: limits of 2 and 3 become one record of 5 under
                // the first one's id.
                gfxSwarmActor record;
                record.name = name;
                record.maxInstances = actor.maxInstances;
                record.actorType = gfxSwarmActorType(type);
                record.id = actor.id;
                AddActorRecord(record);
            }
        }
    }
}

// Looks up each actor's property record by name, then falls back to the default of its type. A
// Ship actor tries its own name under global/swarms/Ships and then global/swarms/Ships/default. If
// both are missing, the pointer stays null and the failure is logged.
void gfxSwarmActorIndex::ResolveActorProperties()
{
    dbObjectManager* objects = dbObjectManager::Instance();
    for (gfxSwarmActorList& list : actorLists)
    {
        // Buildings and landmarks are passed over here and in ClearActorProperties alike, so
        // neither method touches their pointers.
        if (list.actorType == gfxSwarmActorType_Building || list.actorType == gfxSwarmActorType_Landmark)
            continue;
        const char* folder = gfxSwarmActorType_GetName(list.actorType);
        for (gfxSwarmActor& actor : list.actors)
        {
            char path[512];
            char fallback[512];
            crCStr_Format(path, sizeof(path), "global/swarms/%ss/%s", folder, actor.name.c_str());
            crCStr_Format(fallback, sizeof(fallback), "global/swarms/%ss/default", folder);
            actor.properties = objects->FindObjectByPath(path);
            if (actor.properties == nullptr)
                actor.properties = objects->FindObjectByPath(fallback);
            if (actor.properties == nullptr)
                crLog_Fatal("Failed to find [%s] or [%s] in the database", path, fallback);
        }
    }
}

// Drops the links but keeps the actors and their positions, so the properties can be resolved
// again later.
void gfxSwarmActorIndex::ClearActorProperties()
{
    for (gfxSwarmActorList& list : actorLists)
    {
        if (list.actorType == gfxSwarmActorType_Building || list.actorType == gfxSwarmActorType_Landmark)
            continue;
        for (gfxSwarmActor& actor : list.actors)
            actor.properties = nullptr;
    }
}

void gfxSwarmActorIndex::Clear()
{
    // Only the actors go; the lists and their types stay, because GetActorList needs one for each
    // type and only the constructor here creates them.
    for (gfxSwarmActorList& list : actorLists)
        list.actors.clear();
    m_playerPlaneActor = -1;
}

void gfxSwarmActorIndex::Dump()
{
    for (gfxSwarmActorList& list : actorLists)
    {
        for (size_t i = 0; i < list.actors.size(); ++i)
            crLog_Info("%d %s %d\n", int32_t(i), list.actors[i].name.c_str(), list.actors[i].maxInstances);
    }
}
