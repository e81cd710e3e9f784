#pragma once
// The game's pool kinds and the database records that size and group them: one settings record
// per pool, and configurations naming the pools of the front end and of a mission.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

enum coMemoryPoolType : int32_t
{
    coMemoryPoolType_Global = 0,
    coMemoryPoolType_GlobalSound,
    coMemoryPoolType_GlobalMetagame,
    coMemoryPoolType_GlobalFrontEnd,
    coMemoryPoolType_Shaders,
    coMemoryPoolType_FrontEnd,
    coMemoryPoolType_GeneralGame,
    coMemoryPoolType_RenderTargets,
    coMemoryPoolType_SwarmsPlanes,
    coMemoryPoolType_SwarmsOthers,
    coMemoryPoolType_MissionPersistent,
    coMemoryPoolType_Mission,
    coMemoryPoolType_Lua,
    coMemoryPoolType_Terrain,
    coMemoryPoolType_Cityscape,
    coMemoryPoolType_Clouds,
    coMemoryPoolType_Particles,
    coMemoryPoolType_WaterBodies,
    coMemoryPoolType_VisualEffects,
    coMemoryPoolType_HUD,
    coMemoryPoolType_DebugPages,
    coMemoryPoolType_InGameFrontEnd,
    coMemoryPoolType_Common,
    coMemoryPoolType_Game,
    coMemoryPoolType_StartMenu,
    coMemoryPoolType_MissionSelect,
    coMemoryPoolType_Briefing,
    coMemoryPoolType_PlaneSelect,
    coMemoryPoolType_FrontEndCommon,
    coMemoryPoolType_Network,
    coMemoryPoolType_NetworkPopup,
    coMemoryPoolType_Voice,
    coMemoryPoolType_WadCache,
    coMemoryPoolType_Startup,
    coMemoryPoolType_Count,
    coMemoryPoolType_None = coMemoryPoolType_Count,
};

// The name of a kind ("none" for 34 and anything outside the table).
const char* coMemoryPoolType_GetName(int32_t kind);

// Sizes, tracking and fall-back rules of one pool; the record's name is the pool's name.
class coMemoryPoolSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    explicit coMemoryPoolSettings(const char* name = nullptr) : dbNamedObject(name) {}

    // The bytes this platform uses: extra bytes + whole megabytes, rounded up to 4.
    uint32_t GetMainSize() const;
    uint32_t GetVramSize() const;

    coMemoryPoolType Type = coMemoryPoolType_Global;
    float MainWin32 = 0.0f;
    float MainPS3 = 0.0f;
    float MainXbox = 0.0f;
    float VramWin32 = 0.0f;
    float VramPS3 = 0.0f;
    float VramXbox = 0.0f;
    int32_t ExtraMainBytes = 0;
    int32_t ExtraVramBytes = 0;
    uint32_t Tracked = 0;
    bool MainCanFallback = true;
    bool VramCanFallback = true;
    uint32_t MaxSubPools = 0;
};

// The three settings records built at start-up, before any pool exists: 0 becomes the settings of
// "Global", 1 those of "Common" and 2 those of "Game" when the pool set-up fills them. Until then
// (and again once the pool set has gone) they read type "Global", sizes 0.0 and both fallbacks
// true. Null for any other index.
coMemoryPoolSettings* coMemoryPoolSettings_GetStatic(int32_t index);
// Gives the three back their start-up values (and their names' storage back to its pool).
void coMemoryPoolSettings_ResetStatics();

// The kinds of the front end (bottom of the Game pool) and of a mission (its top).
class coInGamePoolConfiguration : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    dbVector<coMemoryPoolType> FrontEndPoolStack;
    dbVector<coMemoryPoolType> InGamePoolStack;
    crString FixedSubconfiguration;
    bool TraceAllocations = false;
    crString TraceSinglePool;
};

// The file-IO manager the developer tools call "ReloadTOC" on.
class coFileIOManager : public dbNamedObject, public crSingleton<coFileIOManager>
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Reloads the table of contents when files come from the asset server; always succeeds.
    static bool ReloadTOC();
};
