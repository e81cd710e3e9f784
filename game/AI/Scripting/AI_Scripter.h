#pragma once
// Scripters and spawners: the scripted objects through which named events drive mission
// scripts and bring entities into play.
//
// A scripter ("AIScripter", or "AISpawner2" for a scripted spawner) runs its update script
// every frame while active and holds up to ten event entries, each an event name with a
// script; the script manager delivers events to the entries (AI_ScriptBridges.cpp). A spawner
// ("AISpawner") runs its spawn script on one event and activates up to four entity lists on
// four others; player spawners are also respawn points for the teams they list.

#include <cstdint>
#include <vector>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class aiScriptManager;
class aiScripterPlacement;
class aiSpawnerPlacement;

struct aiScripterEventEntry
{
    crString eventName;
    // Compiled-script index, -1 for none (the entry still replicates its event).
    int32_t script = -1;
};

// "AIScripter" and "AISpawner2" placements.
struct aiScripter
{
    static constexpr int32_t kMaxEvents = 10;

    int32_t state = 0;
    int32_t placementId = -1;
    int32_t eventCount = 0;
    aiScripterEventEntry events[kMaxEvents];
    int32_t updateScript = -1;
    bool networkListener = false;
    int32_t replicateTo = -1;

    // State, listener flag and replicate-to id from the placement; the update script (scripters
    // only) and one entry per event field that has a name and a script (or a replicate-to id),
    // its script named "Scripter(%d)OnEvent%d" or "Spawner(%d)OnEvent%d". A script field without
    // an event is logged and left out.
    void InitFromPlacement(const aiScripterPlacement& placement, aiScriptManager& scripts);
    // Appends an entry; fatal when all ten are in use.
    void AddEventScript(const char* eventName, int32_t script);
    void SetActive(bool active) { state = active ? 1 : 0; }
    bool GetActive() const { return state == 1; }
};

// "AISpawner" placements.
struct aiSpawner
{
    static constexpr int32_t kListCount = 4;

    int32_t state = 0;
    int32_t placementId = -1;
    crString spawnOnEvent;
    int32_t spawnScript = -1;
    // Entity ids activated by event n, in list order.
    std::vector<int32_t> spawnLists[kListCount];
    crString eventNames[kListCount];
    bool playerSpawner = false;
    // The respawner's kind (aiSpawnType): which game modes respawn players here.
    int32_t spawnType = 3;
    std::vector<int32_t> teams;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maQuaternion orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // A network match's respawns here: how many, and the mission time of the last (never: long
    // before the mission began).
    int32_t respawnUseCount = 0;
    double respawnLastUse = -1.0e9;

    // State, player-spawner flag, teams, pose; the spawn event with its script
    // ("Spawner(%d)OnSpawn") when the SpawnOn text is set; the four events and their lists.
    void InitFromPlacement(const aiSpawnerPlacement& placement, aiScriptManager& scripts);
    // Offers a delivered event (names compared ignoring letter case): the spawn event runs
    // "On_Spawn_Bridge" with the event index, each matching event activates its list and tells
    // the mission of every spawned entity. True when anything matched.
    bool OnEvent(aiScriptManager& scripts, const char* eventName, int32_t eventIndex);
    // Player spawners only: the listed teams, or Hostile alone when none is listed.
    bool IsValidForTeam(int32_t team) const;
};
