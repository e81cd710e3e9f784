/*
 * Registers the scale factor classes with the object database and finds the list and the factor
 * that apply to an actor. The registered attributes share one notify function, which forwards to a
 * single hook, so the hook learns that something changed but not which field. Callers pick a list
 * by mission first and then ask that list for an actor's factor.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.h"

#include <cstdio>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Utility/CR_CStr.h"

namespace
{
void (*g_scaleFactorChangedHook)() = nullptr;

void gfxSwarmScaleFactor_Changed(const dbAttributeChangeInfo*)
{
    if (g_scaleFactorChangedHook != nullptr)
        g_scaleFactorChangedHook();
}

gfxSwarmScaleFactorList* gfxSwarmScaleFactorList_At(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
    // This type check is what makes the static_cast below valid; an object of another class at the
    // path counts as no list.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxSwarmScaleFactorList::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxSwarmScaleFactorList*>(object);
}
}  // namespace

DB_REGISTER_CLASS(gfxSwarmScaleFactor, dbNamedObject)
{
    DB_ATTRIBUTE_NOTIFY(name, &gfxSwarmScaleFactor_Changed);
    DB_ATTRIBUTE_NOTIFY(scaleFactor, &gfxSwarmScaleFactor_Changed);
}

DB_REGISTER_CLASS(gfxSwarmScaleFactorList, dbNamedObject)
{
    DB_ATTRIBUTE_NOTIFY(swarmList, &gfxSwarmScaleFactor_Changed);
    DB_ATTRIBUTE_NOTIFY(littlePeopleGlobalScale, &gfxSwarmScaleFactor_Changed);
    DB_ATTRIBUTE_NOTIFY(spotlightGlobalScale, &gfxSwarmScaleFactor_Changed);
    DB_ATTRIBUTE_NOTIFY(vehicleGlobalScale, &gfxSwarmScaleFactor_Changed);
}

dbObjectType* gfxSwarmScaleFactor::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmScaleFactor>::Get();
}

dbObjectType* gfxSwarmScaleFactorList::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmScaleFactorList>::Get();
}

gfxSwarmScaleFactor::gfxSwarmScaleFactor() : name("NO NAME!") {}

float gfxSwarmScaleFactorList::GetScaleFactor(const char* actorName, int32_t actorType) const
{
    for (const gfxSwarmScaleFactor& entry : swarmList)
    {
        // The first entry of a name wins over later duplicates, and a named entry beats the global
        // scale of the actor's type.
        if (crCStr_EqualNoCase(entry.name.c_str(), actorName != nullptr ? actorName : ""))
            return entry.scaleFactor;
    }
    if (actorType == 1)
        return vehicleGlobalScale;
    if (actorType == 5)
        return spotlightGlobalScale;
    return 1.0f;
}

gfxSwarmScaleFactorList* gfxSwarmScaleFactorList_Find(const char* missionName)
{
    if (missionName != nullptr && missionName[0] != '\0')
    {
        char path[256];
        // A path that does not fit is cut to 255 characters and its terminator.
        std::snprintf(path, sizeof(path), "/global/swarms/swarmScaleFactorList/%s", missionName);
        if (gfxSwarmScaleFactorList* list = gfxSwarmScaleFactorList_At(path))
            return list;
    }
    // Reached without a mission name as well as for a mission that has no list.
    return gfxSwarmScaleFactorList_At("/global/swarms/swarmScaleFactorList/default");
}

void gfxSwarmScaleFactorList_SetChangedHook(void (*hook)())
{
    g_scaleFactorChangedHook = hook;
}
