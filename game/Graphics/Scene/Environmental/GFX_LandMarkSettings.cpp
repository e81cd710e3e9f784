/*
 * Describes the landmark tuning records to the object database, finds them by fixed paths and
 * answers per-landmark questions from the two lists. Changes to the lists or their entries run
 * through gfxLandmarkLists_Changed to a single hook. The LOD settings are registered without
 * notification, so a change to them doesn't reach the hook.
 */
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Utility/CR_CStr.h"

namespace
{
// There is room for one hook: setting another replaces it, and null turns the notice off.
void (*g_listsChangedHook)() = nullptr;

// Gives null when there is no object manager, nothing at the path, or an object of another type.
// The IsA test is what makes the static_cast below valid, because a path alone says nothing about
// the type.
template <class T>
T* gfxLandmarkRecord_At(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(T::GetStaticObjectType()))
        return nullptr;
    return static_cast<T*>(object);
}

} // namespace

DB_REGISTER_CLASS(gfxLandmarkLODSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Lod0MaxDistance);
    DB_ATTRIBUTE(Lod1MaxDistance);
    DB_ATTRIBUTE(MaxDrawDistance);
    DB_ATTRIBUTE(MaxLod0Drawn);
    DB_ATTRIBUTE(MaxLod1Drawn);
    DB_ATTRIBUTE(StartFadeDistance);
}

DB_REGISTER_CLASS(gfxLandmarkReflection, dbNamedObject)
{
    // The name notifies as well, because it is the key the lists are searched by: a rename changes
    // which landmark the entry applies to.
    DB_ATTRIBUTE_NOTIFY(name, &gfxLandmarkLists_Changed);
    DB_ATTRIBUTE_NOTIFY(ReflectionEnabled, &gfxLandmarkLists_Changed);
}

DB_REGISTER_CLASS(gfxLandmarkReflectionList, dbNamedObject)
{
    DB_ATTRIBUTE_NOTIFY(ReflectionList, &gfxLandmarkLists_Changed);
}

DB_REGISTER_CLASS(gfxLandmarkLod0Disabled, dbNamedObject)
{
    DB_ATTRIBUTE_NOTIFY(name, &gfxLandmarkLists_Changed);
    DB_ATTRIBUTE_NOTIFY(Lod0Disabled, &gfxLandmarkLists_Changed);
}

DB_REGISTER_CLASS(gfxLandmarkLod0DisableList, dbNamedObject)
{
    DB_ATTRIBUTE_NOTIFY(Lod0DisabledList, &gfxLandmarkLists_Changed);
}

#define GFX_LANDMARK_TYPE(T)                                                                                           \
    dbObjectType* T::GetStaticObjectType() { return dbClassTypeCache<T>::Get(); }
GFX_LANDMARK_TYPE(gfxLandmarkLODSettings)
GFX_LANDMARK_TYPE(gfxLandmarkReflection)
GFX_LANDMARK_TYPE(gfxLandmarkReflectionList)
GFX_LANDMARK_TYPE(gfxLandmarkLod0Disabled)
GFX_LANDMARK_TYPE(gfxLandmarkLod0DisableList)
#undef GFX_LANDMARK_TYPE

gfxLandmarkReflection::gfxLandmarkReflection() : name("NO NAME!") {}

gfxLandmarkLod0Disabled::gfxLandmarkLod0Disabled() : name("NO NAME!") {}

// The first entry whose name matches, ignoring case, decides; later duplicates have no effect. A
// landmark without an entry is reflected, so the list only needs the exceptions.
bool gfxLandmarkReflectionList::IsReflectionEnabled(const char* landmarkName) const
{
    for (const gfxLandmarkReflection& entry : ReflectionList)
        if (crCStr_EqualNoCase(entry.name.c_str(), landmarkName != nullptr ? landmarkName : ""))
            return entry.ReflectionEnabled;
    return true;
}

// Same search, opposite default: an unlisted landmark keeps its LOD 0.
bool gfxLandmarkLod0DisableList::IsLod0Disabled(const char* landmarkName) const
{
    for (const gfxLandmarkLod0Disabled& entry : Lod0DisabledList)
        if (crCStr_EqualNoCase(entry.name.c_str(), landmarkName != nullptr ? landmarkName : ""))
            return entry.Lod0Disabled;
    return false;
}

// Searched anew on each call and null when the record is absent, so callers must check the result.
gfxLandmarkLODSettings* gfxLandmarkLODSettings_Find()
{
    return gfxLandmarkRecord_At<gfxLandmarkLODSettings>("/global/swarms/landmarks/lodsettings");
}

gfxLandmarkReflectionList* gfxLandmarkReflectionList_Find()
{
    return gfxLandmarkRecord_At<gfxLandmarkReflectionList>("/global/swarms/landmarks/landmarkReflectionList");
}

gfxLandmarkLod0DisableList* gfxLandmarkLod0DisableList_Find()
{
    return gfxLandmarkRecord_At<gfxLandmarkLod0DisableList>("/global/swarms/landmarks/landmarkLod0DisableList");
}

// The change details are dropped: the hook isn't told which record changed and has to read the
// lists again.
void gfxLandmarkLists_Changed(const dbAttributeChangeInfo*)
{
    if (g_listsChangedHook != nullptr)
        g_listsChangedHook();
}

void gfxLandmarkLists_SetChangedHook(void (*hook)()) { g_listsChangedHook = hook; }
