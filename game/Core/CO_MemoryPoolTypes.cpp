/*
 * Turns pool settings into byte sizes and pool kinds into names, and registers the pool records
 * and the file-IO manager with the database under their names. Three settings records live in
 * static storage, and resetting rebuilds them in place, so a pointer from
 * coMemoryPoolSettings_GetStatic keeps its address across a reset. The kind names stand here
 * twice, in the look-up table and in the enum's registration; both follow the order of
 * coMemoryPoolType and have to change together with it.
 */
#include "Core/CO_MemoryPoolTypes.h"

#include <cmath>
#include <new>

#include "Database/DB_Registration.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"

namespace
{
// Indexed by the enum's value, so 19 gives "HUD". A name too many does not compile, but one too
// few leaves a null entry at the end, which coMemoryPoolType_GetName would return.
const char* const k_poolTypeNames[coMemoryPoolType_Count] = {
    "Global",        "GlobalSound",    "GlobalMetagame", "GlobalFrontEnd", "Shaders",       "FrontEnd",
    "GeneralGame",   "RenderTargets",  "SwarmsPlanes",   "SwarmsOthers",   "MissionPersistent",
    "Mission",       "Lua",            "Terrain",        "Cityscape",      "Clouds",        "Particles",
    "WaterBodies",   "VisualEffects",  "HUD",            "DebugPages",     "InGameFrontEnd", "Common",
    "Game",          "StartMenu",      "MissionSelect",  "Briefing",       "PlaneSelect",   "FrontEndCommon",
    "Network",       "NetworkPopup",   "Voice",          "WadCache",       "Startup",
};

// The sum is made in 64 bits, so a negative extra can take bytes off without wrapping; a sum of 0
// or less gives 0. Fractions of a megabyte count: extra 5 with 1.5 MB is 5 + 1572864 = 1572869,
// rounded up to 1572872.
uint32_t coMemoryPoolSettings_Bytes(int32_t extra, float megabytes)
{
    const int64_t bytes = int64_t(extra) + int64_t(double(megabytes) * 1048576.0);
    if (bytes <= 0)
        return 0;
    return uint32_t((uint64_t(bytes) + 3) & ~uint64_t(3));
}

// "ReloadTOC" ignores its object and arguments and always reports success.
class coReloadTocMethod : public dbMethodType
{
public:
    coReloadTocMethod() : dbMethodType("ReloadTOC", 0) {}
    bool Invoke(dbNamedObject*, const dbMethodArguments&) const override
    {
        coFileIOManager::ReloadTOC();
        return true;
    }
};

dbNamedObject* coFileIOManager_Create(dbObjectType*, void*, void*)
{
    return coFileIOManager::CreateInstance();
}

// Only the current singleton is destroyed; null or another object is left alone.
void coFileIOManager_Destroy(dbNamedObject* object, bool)
{
    if (object != nullptr && object == coFileIOManager::GetInstance())
        coFileIOManager::DestroyInstance();
}
}  // namespace

const char* coMemoryPoolType_GetName(int32_t kind)
{
    return kind >= 0 && kind < coMemoryPoolType_Count ? k_poolTypeNames[kind] : "none";
}

uint32_t coMemoryPoolSettings::GetMainSize() const
{
    return coMemoryPoolSettings_Bytes(ExtraMainBytes, MainWin32);
}

uint32_t coMemoryPoolSettings::GetVramSize() const
{
    return coMemoryPoolSettings_Bytes(ExtraVramBytes, VramWin32);
}

bool coFileIOManager::ReloadTOC()
{
    // Only a table served by the asset server can have changed under the game.
    if (fiSystem_IsStarted() && fiSystem_GetFileMode() == fiFileMode_Served)
        fiAsync_ReloadTableOfContents();
    // True also when no reload was needed, so a caller cannot tell the two cases apart.
    return true;
}

DB_REGISTER_ENUM(coMemoryPoolType, "Global", "GlobalSound", "GlobalMetagame", "GlobalFrontEnd", "Shaders",
                 "FrontEnd", "GeneralGame", "RenderTargets", "SwarmsPlanes", "SwarmsOthers", "MissionPersistent",
                 "Mission", "Lua", "Terrain", "Cityscape", "Clouds", "Particles", "WaterBodies", "VisualEffects",
                 "HUD", "DebugPages", "InGameFrontEnd", "Common", "Game", "StartMenu", "MissionSelect", "Briefing",
                 "PlaneSelect", "FrontEndCommon", "Network", "NetworkPopup", "Voice", "WadCache", "Startup")

DB_REGISTER_CLASS(coMemoryPoolSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(MainWin32);
    DB_ATTRIBUTE(MainPS3);
    DB_ATTRIBUTE(MainXbox);
    DB_ATTRIBUTE(VramWin32);
    DB_ATTRIBUTE(VramPS3);
    DB_ATTRIBUTE(VramXbox);
    DB_ATTRIBUTE(Tracked);
    DB_ATTRIBUTE(MainCanFallback);
    DB_ATTRIBUTE(VramCanFallback);
    DB_ATTRIBUTE(MaxSubPools);
}

namespace
{
coMemoryPoolSettings s_globalSettings;
coMemoryPoolSettings s_commonSettings;
coMemoryPoolSettings s_gameSettings;
} // namespace

coMemoryPoolSettings* coMemoryPoolSettings_GetStatic(int32_t index)
{
    switch (index)
    {
    case 0:
        return &s_globalSettings;
    case 1:
        return &s_commonSettings;
    case 2:
        return &s_gameSettings;
    default:
        return nullptr;
    }
}

void coMemoryPoolSettings_ResetStatics()
{
    for (coMemoryPoolSettings* settings : {&s_globalSettings, &s_commonSettings, &s_gameSettings})
    {
        // A record that still sits in a folder is left as it is, because rebuilding it would wipe
        // an object the folder still holds.
        if (settings->GetFolder() != nullptr)
            continue;
        // Destroying and constructing at the same address leaves a live object behind, which the
        // static destructor needs at exit.
        settings->~coMemoryPoolSettings();
        ::new (static_cast<void*>(settings)) coMemoryPoolSettings();
    }
}

DB_REGISTER_CLASS(coInGamePoolConfiguration, dbNamedObject)
{
    DB_ATTRIBUTE(FrontEndPoolStack);
    DB_ATTRIBUTE(InGamePoolStack);
    DB_ATTRIBUTE(FixedSubconfiguration);
    DB_ATTRIBUTE(TraceAllocations);
    DB_ATTRIBUTE(TraceSinglePool);
}

// The manager is a singleton, so its registration names its own create and destroy functions,
// which go through the singleton's instance.
DB_REGISTRATION_BODY(coFileIOManager, "coFileIOManager", &coFileIOManager_Create, &coFileIOManager_Destroy,
                     dbReg.template Base<dbNamedObject>())
{
    dbReg.GetType()->AddMethod(new coReloadTocMethod());
}

dbObjectType* coMemoryPoolSettings::GetStaticObjectType()
{
    return dbClassTypeCache<coMemoryPoolSettings>::Get();
}

dbObjectType* coInGamePoolConfiguration::GetStaticObjectType()
{
    return dbClassTypeCache<coInGamePoolConfiguration>::Get();
}

dbObjectType* coFileIOManager::GetStaticObjectType()
{
    return dbClassTypeCache<coFileIOManager>::Get();
}
