/*
 * Compiles a mission's scripts, builds the records of its scripted objects and starts everything
 * in the Lua environment. The environment and the master scripts are process-wide, while the
 * compiled table, hooks and object tables belong to the mission's manager. CreateEnvironment comes
 * first, then StartMission initialises the mission, binds the script functions and runs the
 * scripts; DestroyEnvironment ends it. Hooks, waypoints and squads refer to scripts by index into
 * the compiled table, with -1 for none. The tables are sized once from the mission's counts, so
 * pointers into them hold until they are rebuilt or freed.
 */
#include "AI/Scripting/AI_ScriptManager.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_Folder.h"
#include "FileIO/FI_FileSystem.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Debugging/CR_Debug.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
// Name of the records that are allocated but not yet filled by AddScript.
const char* const kUninitialisedName = "<uninitialised>";

// The master scripts: process-wide, compiled from files once per mission load.
struct aiMasterScriptFile
{
    const char* name;
    const char* path;
};
// Indexed by MasterScript, so the order must match the enum. It is not the order of running, which
// kMasterRunOrder gives.
const aiMasterScriptFile kMasterFiles[aiScriptManager::MasterScript_Count] = {
    {"Master", "scripts\\master.lua"},
    {"CutsceneCameras", "scripts\\cutscenecameras.lua"},
    {"CheckpointSave", "scripts\\save.lua"},
    {"NetworkMaster", "scripts\\networkmaster.lua"},
};
// Filled by CompileMasterScripts and shared by all missions. A record without an image counts as
// not compiled, and GetMasterScript then returns null.
luaCompiledScript s_masterScripts[aiScriptManager::MasterScript_Count];
// Texts read ahead of their compilation (empty: read from the file when compiled).
std::string s_masterTexts[aiScriptManager::MasterScript_Count];

// The master scripts in their run order.
const aiScriptManager::MasterScript kMasterRunOrder[] = {
    aiScriptManager::MasterScript_Master, aiScriptManager::MasterScript_NetworkMaster,
    aiScriptManager::MasterScript_CutsceneCameras, aiScriptManager::MasterScript_CheckpointSave};

luaScriptEnvironment* Environment()
{
    return luaScriptEnvironment::GetInstance();
}

// Forgets the image without freeing it, so the caller must have given it back first. strncpy
// writes no terminator when the name fills the space, which is why the last byte is set by hand.
void ResetRecord(luaCompiledScript& record, const char* name)
{
    record.image = nullptr;
    record.size = 0;
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    record.name[sizeof(record.name) - 1] = '\0';
    record.scriptId = luaCompiledScript::kNoId;
}

// The last component of a name split at backslashes.
const char* LastComponent(const char* name)
{
    const char* slash = std::strrchr(name, '\\');
    return slash != nullptr ? slash + 1 : name;
}

// The decimal id between "--[[*" and the next '*'; -1 for none.
int32_t ReadScriptId(const char* text)
{
    // For a text that begins "--[[*42*", the marker is five characters long, so the digits start
    // at "42*" and strtol stops at the star with 42. Without the closing star the text counts as
    // having no id.
    const char* marker = std::strstr(text, "--[[*");
    if (marker == nullptr)
        return luaCompiledScript::kNoId;
    const char* digits = marker + 5;
    const char* end = std::strchr(digits, '*');
    if (end == nullptr)
        return luaCompiledScript::kNoId;
    return int32_t(std::strtol(digits, nullptr, 10));
}

// Installed with PopLuaPool as the environment's hooks. The two must name the same pool type, or
// the pool stack would no longer balance.
void PushLuaPool()
{
    coMemoryPools::PushPool(coMemoryPoolType_Lua);
}

void PopLuaPool()
{
    coMemoryPools::PopPool(coMemoryPoolType_Lua);
}

// GetMasterScript gives null for a script that was not compiled, such as the network one outside a
// network game, and that one is skipped. The environment is not tested here; RunAllScripts has
// done so.
void RunMasterScripts()
{
    luaScriptEnvironment* environment = Environment();
    for (aiScriptManager::MasterScript which : kMasterRunOrder)
        if (const luaCompiledScript* record = aiScriptManager::GetMasterScript(which))
            environment->RunScript(record);
}

// Indexed by aiScriptHook and used to build script names such as "(120)OnDying". The order must
// follow the enum, as HookText picks the matching text by enumerator.
const char* const kHookNames[aiScriptHook_Count] = {"OnDying",    "OnSpawned",        "OnDamaged",
                                                    "OnOutOfAmmo", "OnWantsToRespawn", "OnRespawn",
                                                    "OnTakeoff",   "OnVisitWaypoint",  "OnChooseWaypoint",
                                                    "OnGunsOverheat"};

const crString& HookText(const aiEntityPlacement& placement, aiScriptHook hook)
{
    switch (hook)
    {
    case aiScriptHook_Dying: return placement.onDying;
    case aiScriptHook_Spawned: return placement.onSpawned;
    case aiScriptHook_Damaged: return placement.onDamaged;
    case aiScriptHook_OutOfAmmo: return placement.onOutOfAmmo;
    case aiScriptHook_WantsToRespawn: return placement.onWantsToRespawn;
    case aiScriptHook_Respawn: return placement.onRespawn;
    case aiScriptHook_Takeoff: return placement.onTakeoff;
    case aiScriptHook_VisitWaypoint: return placement.onVisitWaypoint;
    case aiScriptHook_ChooseWaypoint: return placement.onChooseWaypoint;
    default: return placement.onGunsOverheat;
    }
}

// A kind initialises its record from the placement; a kind that does not yet takes the
// placement id and the state.
template <class Record, class Placement>
void InitObject(Record& record, const Placement& placement, aiScriptManager& scripts)
{
    // Chosen at compile time by what the record class offers: the initialiser that takes the
    // manager, then the one that takes the placement alone, then the two plain fields. A change to
    // the signature of InitFromPlacement can therefore move a kind silently to a later branch.
    if constexpr (requires { record.InitFromPlacement(placement, scripts); })
        record.InitFromPlacement(placement, scripts);
    else if constexpr (requires { record.InitFromPlacement(placement); })
        record.InitFromPlacement(placement);
    else
    {
        record.placementId = placement.GetPlacementID();
        record.state = aiScriptedObject_StateOf(placement);
    }
}

// One record per placement of the kind, in placement order, each built inactive and then
// initialised from its placement. The table never grows afterwards.
template <class Record, class Placement>
void CreateObjects(std::vector<Record>& table, const aiMissionSpec& spec, uint32_t count,
                   Placement* (aiMissionSpec::*get)(uint32_t) const, aiScriptManager& scripts)
{
    // Discards the old contents, so pointers to earlier records become invalid. A placement that
    // comes back null leaves its record in the default state, but the record keeps its place, so
    // table index and placement index still agree.
    table.assign(count, Record());
    for (uint32_t i = 0; i < count; ++i)
        if (const Placement* placement = (spec.*get)(i))
            InitObject(table[i], *placement, scripts);
}

template <class Record>
Record* FindByPlacementId(std::vector<Record>& table, int32_t placementId)
{
    // Searches linearly, and the first record with the id wins. The pointer leads into the table
    // and lasts only until the table is rebuilt or cleared.
    for (Record& record : table)
        if (record.placementId == placementId)
            return &record;
    return nullptr;
}
} // namespace

aiScriptManager::aiScriptManager()
{
    // Both buffers are zeroed before the start events are copied in. A name must fit in
    // kEventNameSize together with its terminator, since strcpy does not check.
    ClearEventBuffer(m_currentEvents);
    ClearEventBuffer(m_nextEvents);
    // The start events reach the scripts at the first frame.
    std::strcpy(m_currentEvents[m_currentEventCount++], "StartingLevel");
    if (!enEnvironment_HasOption("skip_opening_cutscene"))
        std::strcpy(m_currentEvents[m_currentEventCount++], "OpeningCutscene");
    // The live-edit tool finds the script state under "RTUHelper" (the game's database provides
    // the folder; without it the object is kept here only).
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    // Both steps are optional: without the type no object is made, and without the folder the
    // object exists but is not listed there.
    dbFolder* folder = objects != nullptr && objects->GetRootFolder() != nullptr
                           ? objects->GetRootFolder()->FindFolder("RTUHelper")
                           : nullptr;
    if (dbObjectType* type = dbTypeManager::Instance()->FindObjectType("aiScriptRTUHelper"))
        m_liveEditObject = type->CreateInstance("aiScriptRTUHelper", nullptr, nullptr);
    if (m_liveEditObject != nullptr && folder != nullptr)
        folder->AddObject(m_liveEditObject, false);
}

aiScriptManager::~aiScriptManager()
{
    // The scripts go first, while the manager is otherwise intact. The live-edit object is then
    // taken out of its folder before it is destroyed, or the folder would keep a pointer to a dead
    // object.
    FreeTables();
    if (m_liveEditObject != nullptr)
    {
        if (auto* folder = dynamic_cast<dbFolder*>(m_liveEditObject->GetFolder()))
            folder->RemoveObject(m_liveEditObject);
        m_liveEditObject->GetObjectType()->DestroyInstance(m_liveEditObject, false);
    }
}

// The manager is a part of the current mission and is not owned by the caller. Without a mission
// there is none, so callers must expect null.
aiScriptManager* aiScriptManager::GetInstance()
{
    aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? &mission->GetScriptManager() : nullptr;
}

void aiScriptManager::Initialise(const aiMissionSpec* spec)
{
    // Makes a second initialisation possible: everything from the previous mission is released
    // first. With a null spec the manager ends up marked as initialised but with empty tables.
    FreeTables();
    m_timerClock = 0.0;
    m_initialised = true;
    if (spec == nullptr)
        return;

    // Must precede every AddScript, which needs the table. The starting-level script is compiled
    // in this step and so takes the first index.
    AllocateScripts(spec->GetReferencedScriptCount(), spec->GetStartingLevelScript().c_str());

    // Each hook has its own table with one entry per entity, reached by entity index and not by
    // placement index.
    m_entityCount = spec->GetEntityCount();
    for (std::vector<aiScriptHookEntry>& table : m_hooks)
        table.assign(m_entityCount, aiScriptHookEntry());
    char name[64];
    for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
        if (placement == nullptr)
            continue;
        // The entity id is used directly as the index into the hook tables, so with 50 entities
        // only 0 to 49 are accepted. An id outside refuses the mission, but the loop goes on with
        // the other placements.
        const uint32_t index = placement->entityID;
        if (index >= m_entityCount)
        {
            // Mission data: the mission is refused (the loader stops after this step).
            const_cast<aiMissionSpec*>(spec)->Refuse(
                "The mission contains more entities than actually exist(%d). Try checking for multiple of the same "
                "ID in the recyclers.",
                int32_t(m_entityCount));
            continue;
        }
        for (int32_t hook = 0; hook < aiScriptHook_Count; ++hook)
        {
            aiScriptHookEntry& entry = m_hooks[hook][index];
            entry.owner = int32_t(index);
            const crString& text = HookText(*placement, aiScriptHook(hook));
            // The placement id and hook name together form the script's name, for example
            // "(120)OnDamaged". AddScript treats equal names as the same script, so this keeps the
            // hooks of different placements apart.
            std::snprintf(name, sizeof(name), "(%d)%s", placement->GetPlacementID(), kHookNames[hook]);
            // An empty hook text yields -1 and leaves the hook disabled, so a set enabled flag
            // always comes with a valid script index.
            entry.script = AddScript(text.c_str(), name);
            entry.enabled = entry.script != -1;
        }
    }

    if (const aiWaypointMap* waypoints = spec->GetWaypointMap())
        for (uint32_t i = 0; i < waypoints->GetWaypointCount(); ++i)
        {
            // Waypoints without a script get no entry at all, so this list can be shorter than the
            // waypoint map.
            const aiWaypoint* waypoint = waypoints->GetWaypointByIndex(i);
            if (waypoint->On_Visited.empty())
                continue;
            std::snprintf(name, sizeof(name), "(%d)OnVisited", waypoint->PlacementID);
            const int32_t script = AddScript(waypoint->On_Visited.c_str(), name);
            m_waypointVisitScripts.push_back({waypoint->PlacementID, script, script != -1});
        }

    for (uint32_t i = 0; i < spec->GetSquadCount(); ++i)
    {
        // Unlike a waypoint, a squad gets its entry even without a script; the entry then holds -1
        // and is disabled.
        const aiSquadPlacement* squad = spec->GetSquad(i);
        std::snprintf(name, sizeof(name), "(%d)OnDying", squad->GetPlacementID());
        const int32_t script = AddScript(squad->On_SquadDying.c_str(), name);
        m_squadDyingScripts.push_back({squad->GetPlacementID(), script, script != -1});
    }

    // The scripted objects, kind by kind in this order.
    CreateObjects(m_recyclers, *spec, spec->GetIndividualRecyclerCount(), &aiMissionSpec::GetIndividualRecycler, *this);
    CreateObjects(m_battleConductors, *spec, spec->GetLinearBattleConductorCount(),
                  &aiMissionSpec::GetLinearBattleConductor, *this);
    CreateObjects(m_scripters, *spec, spec->GetScripterCount(), &aiMissionSpec::GetScripter, *this);
    CreateObjects(m_scriptedSpawners, *spec, spec->GetSecondSpawnerCount(), &aiMissionSpec::GetSecondSpawner, *this);
    CreateObjects(m_spawners, *spec, spec->GetSpawnerCount(), &aiMissionSpec::GetSpawner, *this);
    CreateObjects(m_timers, *spec, spec->GetTimerCount(), &aiMissionSpec::GetTimer, *this);
    CreateObjects(m_turnaroundZones, *spec, spec->GetTurnaroundZoneCount(), &aiMissionSpec::GetTurnaroundZone, *this);
    CreateObjects(m_counters, *spec, spec->GetCounterCount(), &aiMissionSpec::GetCounter, *this);
    CreateObjects(m_playerObjectives, *spec, spec->GetPlayerObjectiveCount(), &aiMissionSpec::GetPlayerObjective,
                  *this);
    CreateObjects(m_proximityDetectors, *spec, spec->GetProximityDetectorCount(),
                  &aiMissionSpec::GetProximityDetector, *this);
    CreateObjects(m_fireZones, *spec, spec->GetFireZoneCount(), &aiMissionSpec::GetFireZone, *this);
    CreateObjects(m_flakZones, *spec, spec->GetFlakZoneCount(), &aiMissionSpec::GetFlakZone, *this);

    // More scripts than the mission counted: the table kept what fitted, the mission is refused.
    if (m_scriptsDropped > 0 || m_compiledCount > m_compiledCapacity - 1)
        const_cast<aiMissionSpec*>(spec)->Refuse(
            "Number of scripts read does not equal the number computed. Expected:%d Got:%d",
            int32_t(m_compiledCapacity - 1), int32_t(m_compiledCount + m_scriptsDropped));
}

void aiScriptManager::AllocateScripts(uint32_t scriptTexts, const char* startingLevelScript)
{
    // Frees the previous table and also resets the indices of the starting-level and restore
    // scripts.
    FreeCompiledScripts();
    const bool hasStartingLevel = startingLevelScript != nullptr && startingLevelScript[0] != '\0';
    // One more record for the restore script, one for the starting-level script.
    m_compiledCapacity = scriptTexts + 1 + (hasStartingLevel ? 1 : 0);
    // With 10 counted texts and a starting-level script there are 12 records. Filling 11 of them
    // is normal; a twelfth still fits, but makes Initialise refuse the mission because the count
    // then exceeds capacity minus one.
    m_compiled = new luaCompiledScript[m_compiledCapacity];
    for (uint32_t i = 0; i < m_compiledCapacity; ++i)
        ResetRecord(m_compiled[i], kUninitialisedName);
    m_compiledCount = 0;
    m_scriptsDropped = 0;
    m_startingLevelScript = hasStartingLevel ? AddScript(startingLevelScript, "StartingLevelScript") : -1;
}

// Returns the index of the compiled script, or -1 for an empty text, a full table or a missing
// environment. A script already known by name or by embedded id is not compiled again, so equal
// names share the text that came first.
int32_t aiScriptManager::AddScript(const char* text, const char* name)
{
    if (text == nullptr || text[0] == '\0')
        return -1;
    const char* shortName = LastComponent(name != nullptr ? name : "");
    for (uint32_t i = 0; i < m_compiledCount; ++i)
        if (std::strcmp(m_compiled[i].name, shortName) == 0)
            return int32_t(i);
    // Texts with the same embedded id share one record even if their names differ. The names are
    // compared first, so the id matters only for a new name.
    const int32_t id = ReadScriptId(text);
    if (id != luaCompiledScript::kNoId)
        for (uint32_t i = 0; i < m_compiledCount; ++i)
            if (m_compiled[i].scriptId == id)
                return int32_t(i);
    // The table never grows: a script past its end gets no index (reported once; the
    // initialisation refuses the mission).
    if (m_compiledCount >= m_compiledCapacity)
    {
        if (m_scriptsDropped++ == 0)
            crLog_Error("Error!  Number of scripts read does not equal the number computed. Expected:%d Got:%d; '%s' and "
                        "later scripts are left out\n",
                        int32_t(m_compiledCapacity) - 1, int32_t(m_compiledCount) + 1, shortName);
        return -1;
    }
    // This case is logged but not counted in m_scriptsDropped, so it does not look like a wrong
    // script count.
    luaScriptEnvironment* environment = Environment();
    if (environment == nullptr)
    {
        crLog_Error("aiScriptManager: no script environment to compile '%s'\n", shortName);
        return -1;
    }
    // The record is filled in place in the next free slot. The count rises only on return, so the
    // index handed out is the old count: the third script gets 2.
    luaCompiledScript& record = m_compiled[m_compiledCount];
    environment->CompileScript(shortName, text, &record, true);
    record.scriptId = id;
    return int32_t(m_compiledCount++);
}

// Checked against the number of scripts added, not the capacity, so reserved but unfilled records
// are never handed out. The -1 of a missing script gives null.
luaCompiledScript* aiScriptManager::GetScript(int32_t index)
{
    return index >= 0 && uint32_t(index) < m_compiledCount ? &m_compiled[index] : nullptr;
}

void aiScriptManager::CompileMasterScripts()
{
    luaScriptEnvironment* environment = Environment();
    if (environment == nullptr)
        return;
    coMemoryPoolScope pool(coMemoryPoolType_MissionPersistent);
    // Outside a network game the loop stops before NetworkMaster. This relies on that script being
    // the last one in the enum.
    const int32_t count = aiNetwork_IsNetworkGame() ? MasterScript_Count : MasterScript_NetworkMaster;
    for (int32_t which = 0; which < count; ++which)
    {
        luaCompiledScript& record = s_masterScripts[which];
        // The image of an earlier load is given back before the record is filled again.
        if (record.image != nullptr)
            environment->FreeScript(&record);
        std::string text;
        // Moves the text out of the shared array, so a text read ahead serves one compilation only
        // and its memory goes when this pass ends. The next load without a new read compiles from
        // the file.
        text.swap(s_masterTexts[which]);
        bool compiled = false;
        if (!text.empty())
        {
            compiled = environment->CompileScript(kMasterFiles[which].path, text.c_str(), &record, false);
            if (compiled)
            {
                // Compiling from text was given the whole path as the name, so the record is
                // renamed to the last component: "scripts\\master.lua" becomes "master.lua".
                const char* path = kMasterFiles[which].path;
                const char* last = std::strrchr(path, '\\');
                crCStr_Copy(record.name, last != nullptr ? last + 1 : path, sizeof(record.name));
            }
        }
        else
            compiled = environment->CompileScriptFromFile(kMasterFiles[which].path, &record, false);
        if (!compiled)
        {
            // A master script that does not compile is kept as the environment's failure (the
            // loader refuses the mission); one that is missing is a broken installation.
            if (!environment->HasFailed())
                crLog_Fatal("The script %s failed to compile.\n", kMasterFiles[which].path);
            continue;
        }
        // Marks the record as compiled from a file, whichever way its text was obtained; a script
        // that failed never gets here.
        record.scriptId = luaCompiledScript::kFromFile;
    }
}

// Only loads the texts; CompileMasterScripts uses them later. All slots are cleared, also those
// not needed in this kind of game, so no text from an earlier mission is left behind.
void aiScriptManager::ReadMasterScripts()
{
    coMemoryPoolScope pool(coMemoryPoolType_MissionPersistent);
    const int32_t count = aiNetwork_IsNetworkGame() ? MasterScript_Count : MasterScript_NetworkMaster;
    for (int32_t which = 0; which < MasterScript_Count; ++which)
    {
        std::string& text = s_masterTexts[which];
        text.clear();
        if (which >= count)
            continue;
        int32_t creation = 0, kind = 0;
        fiParseModeText("rb", &creation, &kind);
        fiHandle* handle = fiOpen(kMasterFiles[which].path, creation, kind);
        // A file that is missing is reported when it is compiled.
        if (handle == nullptr)
            continue;
        const uint64_t length = fiGetSize(handle);
        if (length > 0 && length < UINT32_MAX)
        {
            // The string is first sized to the file and then cut to the bytes really read, so a
            // short read leaves no padding at the end. An empty result makes the compilation read
            // the file itself.
            text.resize(size_t(length));
            text.resize(fiRead(handle, text.data(), size_t(length)));
        }
        fiClose(handle);
    }
}

void aiScriptManager::FreeMasterScripts()
{
    // Swapping with a temporary releases the memory, which clear() need not do.
    for (std::string& text : s_masterTexts)
        std::string().swap(text);
    luaScriptEnvironment* environment = Environment();
    for (luaCompiledScript& record : s_masterScripts)
    {
        // Images can be given back only while the environment exists. The record is reset in
        // either case, so GetMasterScript returns null afterwards.
        if (record.image != nullptr && environment != nullptr)
            environment->FreeScript(&record);
        ResetRecord(record, "");
    }
}

luaCompiledScript* aiScriptManager::GetMasterScript(MasterScript which)
{
    if (which < 0 || which >= MasterScript_Count || s_masterScripts[which].image == nullptr)
        return nullptr;
    return &s_masterScripts[which];
}

void aiScriptManager::RunAllScripts()
{
    luaScriptEnvironment* environment = Environment();
    if (environment == nullptr)
        return;
    // The first run puts the master definitions in place before the mission's scripts execute.
    RunMasterScripts();
    environment->CollectGarbage();
    for (uint32_t i = 0; i < m_compiledCount; ++i)
        environment->RunScript(&m_compiled[i]);
    // The master scripts' definitions win over the mission's.
    RunMasterScripts();
    environment->CollectGarbage();
    // Both baselines are taken after the collection, so they measure what the loaded scripts keep
    // and not their garbage. A missing Lua pool gives a commit baseline of 0.
    const int32_t luaPool = coMemoryPools::GetPoolIndex(coMemoryPoolType_Lua);
    m_poolCommitBaseline = luaPool >= 0 ? uint32_t(mem_GetTotalCommit(luaPool)) : 0;
    m_luaMemoryBaseline = uint32_t(environment->GetMemoryUsed());
}

void aiScriptManager::StartScripts()
{
    // The scripts run before the first calls by name, so that functions they define exist by then.
    RunAllScripts();
    luaScriptEnvironment* environment = Environment();
    if (environment == nullptr)
        return;
    // Every start event gets its arguments pushed under its index in the current buffer: 0 for
    // StartingLevel and 1 for OpeningCutscene if it was added. The swap follows once all are
    // pushed.
    for (int32_t i = 0; i < m_currentEventCount; ++i)
        environment->CallFunction("PushArgumentsForEvent", "ii", i, -1);
    environment->CallFunction("SwapEventArgsBuffers", "");
}

// types describes the values after it, one letter each, as "ii" does for two integers in
// StartScripts. A mismatch would read the wrong arguments. False is returned at once if the
// environment or the script is missing.
bool aiScriptManager::RunScriptAndCall(int32_t script, const char* function, const char* types, ...)
{
    luaScriptEnvironment* environment = Environment();
    const luaCompiledScript* record = GetScript(script);
    if (environment == nullptr || record == nullptr)
        return false;
    va_list values;
    va_start(values, types);
    const bool called = environment->RunScriptAndCallV(record, function, types, values);
    va_end(values);
    return called;
}

aiScripter* aiScriptManager::FindScripter(int32_t placementId)
{
    return FindByPlacementId(m_scripters, placementId);
}
aiScripter* aiScriptManager::FindScriptedSpawner(int32_t placementId)
{
    return FindByPlacementId(m_scriptedSpawners, placementId);
}
aiSpawner* aiScriptManager::FindSpawner(int32_t placementId)
{
    return FindByPlacementId(m_spawners, placementId);
}
aiSpawner* aiScriptManager::GetFirstSpawner()
{
    return m_spawners.empty() ? nullptr : &m_spawners.front();
}
// Continues a walk begun with GetFirstSpawner, in placement order. A pointer from outside the
// table gives null, and so does the last spawner: with three records the one at index 2 leads to
// 3, which is past the end.
aiSpawner* aiScriptManager::GetNextSpawner(const aiSpawner* spawner)
{
    if (m_spawners.empty() || spawner < m_spawners.data() || spawner >= m_spawners.data() + m_spawners.size())
        return nullptr;
    const size_t next = size_t(spawner - m_spawners.data()) + 1;
    return next < m_spawners.size() ? &m_spawners[next] : nullptr;
}
aiTimer* aiScriptManager::FindTimer(int32_t placementId)
{
    return FindByPlacementId(m_timers, placementId);
}
aiCounter* aiScriptManager::FindCounter(int32_t placementId)
{
    return FindByPlacementId(m_counters, placementId);
}
aiPlayerObjective* aiScriptManager::FindPlayerObjective(int32_t placementId)
{
    return FindByPlacementId(m_playerObjectives, placementId);
}
aiProximityDetector* aiScriptManager::FindProximityDetector(int32_t placementId)
{
    return FindByPlacementId(m_proximityDetectors, placementId);
}
aiRecycler* aiScriptManager::FindRecycler(int32_t placementId)
{
    return FindByPlacementId(m_recyclers, placementId);
}
aiLinearBattleConductor* aiScriptManager::FindBattleConductor(int32_t placementId)
{
    return FindByPlacementId(m_battleConductors, placementId);
}
aiFireZone* aiScriptManager::FindFireZone(int32_t placementId)
{
    return FindByPlacementId(m_fireZones, placementId);
}
void aiScriptManager::GroundFireZones(bool force)
{
    for (aiFireZone& zone : m_fireZones)
        zone.Ground(force);
}
aiFlakZone* aiScriptManager::FindFlakZone(int32_t placementId)
{
    return FindByPlacementId(m_flakZones, placementId);
}
aiPlayerObjective* aiScriptManager::GetPlayerObjective(int32_t index)
{
    return index >= 0 && size_t(index) < m_playerObjectives.size() ? &m_playerObjectives[index] : nullptr;
}

// The first active zone in table order decides and later ones are not looked at. Without an active
// zone the limits are 0 and FLT_MAX, so both outputs are always written.
void aiScriptManager::GetTurnaroundLimits(float* lower, float* upper) const
{
    for (const aiTurnaroundZone& zone : m_turnaroundZones)
        if (zone.IsActive())
        {
            *lower = zone.innerFloor;
            *upper = zone.innerHeight;
            return;
        }
    *lower = 0.0f;
    *upper = FLT_MAX;
}

namespace
{
// A table made from placements handed over one by one, as CreateObjects makes it from the mission's.
template <class Record, class Placement>
void CreateFromPlacements(std::vector<Record>& table, const std::vector<const Placement*>& placements,
                          aiScriptManager& scripts)
{
    // Replaces the whole table, so pointers from earlier Find calls become invalid. Unlike in
    // CreateObjects, no entry may be null, because each is dereferenced.
    table.assign(placements.size(), Record());
    for (size_t i = 0; i < placements.size(); ++i)
        InitObject(table[i], *placements[i], scripts);
}
} // namespace

void aiScriptManager::CreateBattleConductors(const std::vector<const aiLinearBattleConductorPlacement*>& placements)
{
    CreateFromPlacements(m_battleConductors, placements, *this);
}

void aiScriptManager::CreateTurnaroundZones(const std::vector<const aiTurnaroundZonePlacement*>& placements)
{
    CreateFromPlacements(m_turnaroundZones, placements, *this);
}

void aiScriptManager::CreatePlayerObjectives(const std::vector<const aiPlayerObjectivePlacement*>& placements)
{
    CreateFromPlacements(m_playerObjectives, placements, *this);
}

aiTurnaroundZone* aiScriptManager::FindTurnaroundZone(int32_t placementId)
{
    return FindByPlacementId(m_turnaroundZones, placementId);
}

aiTurnaroundZone* aiScriptManager::GetTurnaroundZone(int32_t index)
{
    return index >= 0 && size_t(index) < m_turnaroundZones.size() ? &m_turnaroundZones[size_t(index)] : nullptr;
}

void aiScriptManager::UpdateTurnaroundZones(const aiEntity& player, aiTurnaroundDemands& demands)
{
    // The player's frame is worked out at the first active zone and shared by the rest, so it
    // costs nothing when no zone is active. All active zones add to the same demands, in table
    // order.
    bool framed = false;
    aiTurnaroundPlayerFrame frame;
    for (aiTurnaroundZone& zone : m_turnaroundZones)
        if (zone.IsActive())
        {
            if (!framed)
                frame = aiTurnaroundZone_PlayerFrame(player);
            framed = true;
            zone.Steer(frame, demands);
        }
}

int32_t aiScriptManager::GetPlacementId(int32_t entityIndex)
{
    return aiMission_GetPlacementId(entityIndex);
}

// Goes from the placement id used in scripts to the entity's id; -1 covers both an unknown
// placement and a missing entity manager.
int32_t aiScriptManager::GetEntityIndex(int32_t placementId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    return entity != nullptr ? entity->GetId() : -1;
}

void aiScriptManager::ClearEventBuffer(char (*buffer)[kEventNameSize])
{
    // The parameter is only a pointer to rows, so its own sizeof would be wrong. The size is taken
    // from m_currentEvents, and any buffer passed in must be as large.
    std::memset(buffer, 0, sizeof(m_currentEvents));
}

void aiScriptManager::FreeCompiledScripts()
{
    luaScriptEnvironment* environment = Environment();
    // Images belong to the environment and are given back one by one before the array goes. Only
    // records filled by AddScript can hold one, so the loop stops at the count.
    for (uint32_t i = 0; i < m_compiledCount; ++i)
        if (m_compiled[i].image != nullptr && environment != nullptr)
            environment->FreeScript(&m_compiled[i]);
    delete[] m_compiled;
    m_compiled = nullptr;
    m_compiledCount = 0;
    m_compiledCapacity = 0;
    m_startingLevelScript = -1;
    m_restoreScript = -1;
}

void aiScriptManager::FreeTables()
{
    // Scripts and all tables that hold script indices are emptied together, so no entry is left
    // pointing at a script that is gone.
    FreeCompiledScripts();
    m_entityCount = 0;
    for (std::vector<aiScriptHookEntry>& table : m_hooks)
        table.clear();
    m_waypointVisitScripts.clear();
    m_squadDyingScripts.clear();
    m_recyclers.clear();
    m_battleConductors.clear();
    m_scripters.clear();
    m_scriptedSpawners.clear();
    m_spawners.clear();
    m_timers.clear();
    m_turnaroundZones.clear();
    m_counters.clear();
    m_playerObjectives.clear();
    m_proximityDetectors.clear();
    m_fireZones.clear();
    m_flakZones.clear();
}

// ---------------------------------------------------------------------------
// Mission start

bool aiScriptManager_CreateEnvironment(bool compileMasters)
{
    // An existing environment is kept, so its hooks and memory limit are set only when it is
    // created.
    if (luaScriptEnvironment::GetInstance() == nullptr)
    {
        coMemoryPoolScope pool(coMemoryPoolType_MissionPersistent);
        // A negative index means that there is no Lua pool, and then no limit is set. Otherwise
        // the limit is three quarters of the pool, so 64 MB allow 48 MB; dividing first keeps the
        // product from overflowing.
        const int32_t luaPool = coMemoryPools::GetPoolIndex(coMemoryPoolType_Lua);
        luaScriptEnvironment* environment = luaScriptEnvironment::CreateInstance(luaPool);
        environment->SetHooks(&PushLuaPool, &PopLuaPool);
        // Scripts keep inside their pool, with room left for the compiled images and what the
        // script functions allocate there: a script that allocates without end gets "not
        // enough memory" instead of spilling into the fallback pool.
        if (const size_t poolSize = luaPool >= 0 ? mem_GetPoolSize(luaPool) : 0; poolSize > 0)
            environment->GetEngine()->SetMemoryLimit(poolSize / 4 * 3);
    }
    // Done on every call, also for an environment that already existed.
    aiScriptFunctions_InstallBinder();
    // Either compiles the master scripts now or only reads their texts, in which case
    // CompileMasterScripts must still be called before the scripts are run.
    if (compileMasters)
        aiScriptManager::CompileMasterScripts();
    else
        aiScriptManager::ReadMasterScripts();
    return true;
}

void aiScriptManager_StartMission(const aiMissionSpec* spec)
{
    aiMission* mission = aiMission::GetInstance();
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    if (mission == nullptr || environment == nullptr)
        return;
    coMemoryPoolScope pool(coMemoryPoolType_Mission);
    // The order matters: the mission is set up first, then the functions are bound, and only then
    // do the scripts run, since their top-level code may already call bound functions.
    mission->Initialise(spec);
    environment->BindAllFunctions();
    mission->GetScriptManager().StartScripts();
}

void aiScriptManager_DestroyEnvironment()
{
    // Must come before the environment is destroyed, because freeing the compiled images needs it.
    aiScriptManager::FreeMasterScripts();
    if (luaScriptEnvironment::GetInstance() != nullptr)
        luaScriptEnvironment::DestroyInstance();
}

