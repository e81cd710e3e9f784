#pragma once
// The front-end flow's small behaviours: caching and releasing screens and texture packs, the
// terrain load for the coming mission, the front-end music and the unlock files; and the create
// functions of all 27 front-end type names.

#include <cstdint>

#include "GameFlow/FW_FlowNode.h"
#include "UTL_ObjectFactory.h"

// The front-end sound phases the themes and the start screen switch.
constexpr int32_t feSoundPhase_StartScreen = 2;
constexpr int32_t feSoundPhase_Options = 3;
constexpr int32_t feSoundPhase_Multiplayer = 4;

// "CacheScreen" / "UncacheScreen": on activation.
class feScreenCacheBehaviour : public fwFlowNodeBehaviour
{
public:
    explicit feScreenCacheBehaviour(bool cache) : m_cache(cache) {}
    void SetAttribute(const crString& name, const crString& value) override;
    void OnActivate() override;
    // The movie acted on: "frontend/<feCurrentMission>.qla" when "briefing" is on, else "file".
    crString GetMovieName() const;

private:
    bool m_cache;
    bool m_briefing = false;
    crString m_file;
};

// "CacheTexturePack" / "UncacheTexturePack": on activation.
class feTexturePackBehaviour : public fwFlowNodeBehaviour
{
public:
    explicit feTexturePackBehaviour(bool cache) : m_cache(cache) {}
    void SetAttribute(const crString& name, const crString& value) override;
    void OnActivate() override;

private:
    bool m_cache;
    crString m_file;
    int32_t m_pool = -1; // none given: the current pool
};

// "CacheTerrain": on activation, when the game state names a mission, the cache set below runs
// in the terrain's pool (none set: the terrain is left to the mission load).
class feCacheTerrainBehaviour : public fwFlowNodeBehaviour
{
public:
    void OnActivate() override;
};
// Makes the current mission's terrain ahead of its load (set by the front end's screens).
using feCacheTerrainFunction = void (*)();
void feCacheTerrainBehaviour_SetCache(feCacheTerrainFunction cache);

// The theme behaviours: on start, with sound on, leave and enter front-end sound phases
// (-1: none).
class feThemeBehaviour : public fwFlowNodeBehaviour
{
public:
    feThemeBehaviour(int32_t leave, int32_t enter) : m_leave(leave), m_enter(enter) {}
    void OnStart() override;

private:
    int32_t m_leave;
    int32_t m_enter;
};

// "UnlockMissions", "UnlockPlanes", "UnlockManoeuvers": on start.
class feUnlockBehaviour : public fwFlowNodeBehaviour
{
public:
    explicit feUnlockBehaviour(int32_t kind) : m_kind(kind) {}
    void OnStart() override;

private:
    int32_t m_kind;
};

// Kind 0 missions, 1 planes, 2 manoeuvres.
const char* feUnlockFile(int32_t kind);
// Applies an unlock file to the current player profile: rows "name", flag until the first line
// without a comma; flag 0 rows skipped. A file that does not open does nothing.
void muloQuillaneSystem_ApplyUnlockFile(const char* path, int32_t kind);
// The unlock rows of text in order (name and flag of each row read, flag-0 rows included).
struct feUnlockRow
{
    crString name;
    int32_t flag;
};
void feUnlock_ParseRows(const char* text, void (*row)(void* user, const feUnlockRow& row), void* user);

// The create function of a front-end type name (null for a name that is none).
utlObjectCreateFunction feBehaviour_GetCreateFunction(const char* name);
