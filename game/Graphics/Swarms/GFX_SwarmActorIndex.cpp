/*
 * Keeps one list of actor records per swarm type and registers these record classes with the
 * database. An actor is addressed by its type and its position in that type's list, and AddActor
 * hands out that position, merging repeated names instead of duplicating them.
 * ResolveActorProperties later fills each record's properties pointer from the database, and
 * ClearActorProperties drops it again, so GetActorProperties gives null before the one and after
 * the other for a record made by AddActor. Clear empties the lists but leaves the lists themselves
 * in place.
 */
#include "Graphics/Swarms/GFX_SwarmActorIndex.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Indexed by the gfxSwarmActorType value, so the order must follow the enum.
// ResolveActorProperties also builds database folders from these words, so changing one changes
// where properties are looked up.
const char* const k_actorTypeNames[] = {"Plane", "Vehicle",   "Building", "Train", "LittlePerson",
                                        "Spotlight", "Ship", "Landmark", "None"};

// A null name is compared as an empty string, so it matches only an actor whose name is empty.
bool gfxSwarmActor_NameIs(const gfxSwarmActor& actor, const char* name)
{
    return crCStr_EqualNoCase(actor.name.c_str(), name != nullptr ? name : "");
}
}  // namespace

DB_REGISTER_ENUM(gfxSwarmActorType, "Plane", "Vehicle", "Building", "Train", "LittlePerson", "Spotlight", "Ship",
                 "Landmark", "None")

DB_REGISTER_CLASS(gfxSwarmActorProperties, dbNamedObject)
{
    DB_ATTRIBUTE(WeaponPoints);
}

DB_REGISTER_CLASS(gfxSwarmActor, dbNamedObject)
{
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
    // After construction every type value below the count has a list, including an empty one for
    // "None".
    actorLists.resize(gfxSwarmActorType_Count);
    for (int32_t type = 0; type < gfxSwarmActorType_Count; ++type)
        actorLists[size_t(type)].actorType = gfxSwarmActorType(type);
}

gfxSwarmActorList* gfxSwarmActorIndex::GetActorList(int32_t actorType)
{
    // The match goes by the list's actorType and not by its place in actorLists, so the order of
    // the lists doesn't matter here.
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
    // FindActorByName returns a pointer into the list's own storage, so subtracting the start of
    // that storage gives the position.
    return actor != nullptr ? int32_t(actor - list->actors.data()) : -1;
}

// For a missing actor the result is an empty string and maxInstances is left as the caller set it.
const char* gfxSwarmActorIndex::GetActorName(int32_t actorType, int32_t position, int32_t* maxInstances)
{
    const gfxSwarmActor* actor = GetActor(actorType, position);
    if (actor == nullptr)
        return "";
    if (maxInstances != nullptr)
        *maxInstances = actor->maxInstances;
    return actor->name.c_str();
}

dbNamedObject* gfxSwarmActorIndex::GetActorProperties(int32_t actorType, int32_t position)
{
    const gfxSwarmActor* actor = GetActor(actorType, position);
    return actor != nullptr ? actor->properties : nullptr;
}

int32_t gfxSwarmActorIndex::AddActorRecord(const gfxSwarmActor& actor)
{
    for (gfxSwarmActorList& list : actorLists)
    {
        if (list.actorType != actor.actorType)
            continue;
        if (gfxSwarmActor* existing = list.FindActorByName(actor.name.c_str()))
        {
            // A repeated name shares one record and the capacities add up: a record with 4
            // instances given another 6 ends with 10. The other fields of the incoming record are
            // ignored, and the caller gets the position of the existing one.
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

void gfxSwarmActorIndex::ResolveActorProperties()
{
    dbObjectManager* objects = dbObjectManager::Instance();
    for (gfxSwarmActorList& list : actorLists)
    {
        // Buildings and landmarks are skipped, so their properties pointers stay as they were.
        if (list.actorType == gfxSwarmActorType_Building || list.actorType == gfxSwarmActorType_Landmark)
            continue;
        const char* folder = gfxSwarmActorType_GetName(list.actorType);
        for (gfxSwarmActor& actor : list.actors)
        {
            char path[512];
            char fallback[512];
            // The format adds a plural "s" to the type name: a plane without an entry of its own
            // falls back to "global/swarms/Planes/default". Finding neither path is fatal.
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

// Only the pointers are dropped; the database objects are not destroyed. It skips the same two
// types as ResolveActorProperties.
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
    for (gfxSwarmActorList& list : actorLists)
        list.actors.clear();
    // The stored position means nothing once the lists are empty, so it is reset together with
    // them.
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
