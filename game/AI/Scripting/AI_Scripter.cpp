/*
 * Builds scripter and spawner records from placements and lets spawners react to events.
 * AddScripter and AddSpawner append a record to one of the manager's tables, and InitFromPlacement
 * then registers its scripts and keeps their indices, with -1 for none. Spawners answer events in
 * OnEvent, while scripters only store their entries here for the manager to run. The references
 * the two Add methods return point into vectors, so a later addition to the same table can
 * invalidate them.
 */
#include "AI/Scripting/AI_Scripter.h"

#include <cstdio>
#include <strings.h>

#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Scripting/AI_ScriptedObject.h"
#include "AI/Mission/AI_Team.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"

namespace
{
// An own event name matches a delivered one ignoring letter case; an empty own name never does.
bool EventMatches(const crString& own, const char* delivered)
{
    return !own.empty() && delivered != nullptr && strcasecmp(own.c_str(), delivered) == 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Scripters

void aiScripter::InitFromPlacement(const aiScripterPlacement& placement, aiScriptManager& scripts)
{
    state = aiScriptedObject_StateOf(placement);
    placementId = placement.GetPlacementID();
    networkListener = placement.IsNetworkListener;
    replicateTo = placement.ReplicateTo;
    eventCount = 0;
    updateScript = -1;
    // Scripted spawners keep -1; the manager's Update walks only the scripter table for update
    // scripts.
    if (!placement.IsSpawner)
        updateScript = aiScriptedObject_AddScript(scripts, placement.On_Update, "Scripter(%d)OnUpdate", placementId);

    const char* kind = placement.IsSpawner ? "Spawner" : "Scripter";
    char name[aiScriptManager::kMaxScriptName + 1];
    for (uint32_t n = 0; n < aiScripterPlacement::kSlotCount; ++n)
    {
        const crString& script = placement.Scripts[n];
        const crString& event = placement.Events[n];
        // With ReplicateTo at 42, a field with an event but no script still gets an entry; with -1
        // it is skipped.
        if (script.empty() && replicateTo == -1)
            continue;
        if (!event.empty())
        {
            // Numbered by placement field, not by entry. If placement 7 uses only field 2, the
            // script is "Scripter(7)OnEvent2" although it sits in entry 0.
            std::snprintf(name, sizeof(name), "%s(%d)OnEvent%u", kind, placementId, n);
            // An entry without a script (-1) still replicates its event.
            AddEventScript(event.c_str(), scripts.AddScript(script.c_str(), name));
        }
        else if (!script.empty())
            crLog_Info("Scripter %d has a script <%s> in field Script%u, but is not listening for any event to fire "
                       "it!\n",
                       placementId, script.c_str(), n);
    }
}

void aiScripter::AddEventScript(const char* eventName, int32_t script)
{
    if (eventCount >= kMaxEvents)
    {
        crDebug_FatalError("%d event scripts already allocated.  Array Full.  Cannot add another one!\n", eventCount);
        // Keeps the write below inside the array should the error call return.
        return;
    }
    events[eventCount].eventName = crString(eventName != nullptr ? eventName : "");
    events[eventCount].script = script;
    ++eventCount;
}

aiScripter& aiScriptManager::AddScripter(const aiScripterPlacement& placement)
{
    // The table decides the delivery order: the manager offers each event to scripted spawners
    // before scripters.
    std::vector<aiScripter>& table = placement.IsSpawner ? m_scriptedSpawners : m_scripters;
    table.emplace_back();
    table.back().InitFromPlacement(placement, *this);
    return table.back();
}

// ---------------------------------------------------------------------------
// Spawners

void aiSpawner::InitFromPlacement(const aiSpawnerPlacement& placement, aiScriptManager& scripts)
{
    state = aiScriptedObject_StateOf(placement);
    placementId = placement.GetPlacementID();
    playerSpawner = placement.IsPlayerSpawner;
    spawnType = placement.SpawnType;
    teams.clear();
    aiScriptedObject_ReadTeamList(placement.ValidForTeams.c_str(), teams);
    position = placement.position;
    orientation = placement.orientation;
    spawnOnEvent = crString("");
    spawnScript = -1;
    // Without a spawn event the On_Spawn text is not added at all, because nothing could start it.
    if (!placement.SpawnOn.empty())
    {
        spawnOnEvent = placement.SpawnOn;
        spawnScript = aiScriptedObject_AddScript(scripts, placement.On_Spawn, "Spawner(%d)OnSpawn", placementId);
    }
    for (int32_t n = 0; n < kListCount; ++n)
    {
        eventNames[n] = placement.Events[n];
        // Cleared first because ReadIdList appends.
        spawnLists[n].clear();
        aiScriptedObject_ReadIdList(placement.SpawnLists[n].c_str(), spawnLists[n]);
    }
}

bool aiSpawner::OnEvent(aiScriptManager& scripts, const char* eventName, int32_t eventIndex)
{
    bool received = false;
    if (EventMatches(spawnOnEvent, eventName))
    {
        if (spawnScript != -1)
            scripts.RunScriptAndCall(spawnScript, "On_Spawn_Bridge", "i", eventIndex);
        // A matching spawn event counts as received even without a script, which keeps the manager
        // from warning about it.
        received = true;
    }
    aiEntityManager* entities = aiEntityManager::GetInstance();
    aiMission* mission = aiMission::GetInstance();
    // All four names are tested without stopping at a match. If lists 0 and 2 name the same event,
    // both are activated, in that order, and the spawn event above may share the name as well.
    for (int32_t n = 0; n < kListCount; ++n)
    {
        if (!EventMatches(eventNames[n], eventName))
            continue;
        received = true;
        for (int32_t entityId : spawnLists[n])
        {
            // The manager reports an id that names no entity.
            if (entities != nullptr)
                entities->ActivateEntity(entityId);
            if (mission != nullptr)
                mission->OnEntitySpawned(entityId);
        }
    }
    return received;
}

bool aiSpawner::IsValidForTeam(int32_t team) const
{
    if (!playerSpawner)
        return false;
    // No listed team means Hostile only, not every team.
    if (teams.empty())
        return team == aiTeam_Hostile;
    for (int32_t listed : teams)
        if (listed == team)
            return true;
    return false;
}

aiSpawner& aiScriptManager::AddSpawner(const aiSpawnerPlacement& placement)
{
    m_spawners.emplace_back();
    m_spawners.back().InitFromPlacement(placement, *this);
    return m_spawners.back();
}
