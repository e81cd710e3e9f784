#pragma once
// The mission's script state, embedded in the running mission: the compiled scripts of the
// mission data, the four master scripts, the entity hook tables, the scripted-object tables,
// delayed evaluations, waiting scripts, the two event buffers and the checkpoint bookkeeping.
// AI_ScriptManager.cpp builds the state and starts the scripts, AI_ScriptManagerUpdate.cpp
// runs the frame, AI_ScriptBridges.cpp turns game events into script calls and
// AI_ScriptCheckpoint.cpp saves and restores the script state.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AI/Mission/AI_Counter.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "AI/SkyDefences/AI_FlakZone.h"
#include "AI/Sequences/AI_LinearBattleConductor.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Mission/AI_ProximityDetector.h"
#include "AI/World/AI_Recycler.h"
#include "AI/Scripting/AI_Scripter.h"
#include "AI/Mission/AI_Timer.h"
#include "AI/Mission/AI_TurnaroundZonePlacement.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class aiEntity;
class aiLinearBattleConductorPlacement;
class aiMissionSpec;
class aiRecyclePool;
class aiScripterPlacement;
class aiSpawnerPlacement;
class aiPlayerObjectivePlacement;
class aiTurnaroundZonePlacement;
class dbNamedObject;
class luaScriptEnvironment;
class utlSerializer;
struct aiRecyclerPlacement;
struct aiScriptStateRecord;
struct evEvent_DamageEffect;
struct luaCompiledScript;

// The entity script hooks, in the order of the hook tables and of the checkpoint record.
enum aiScriptHook : int32_t
{
    aiScriptHook_Dying = 0,
    aiScriptHook_Spawned,
    aiScriptHook_Damaged,
    aiScriptHook_OutOfAmmo,
    aiScriptHook_WantsToRespawn,
    aiScriptHook_Respawn,
    aiScriptHook_Takeoff,
    aiScriptHook_VisitWaypoint,
    aiScriptHook_ChooseWaypoint,
    aiScriptHook_GunsOverheat,
    aiScriptHook_Count
};

// One script hook of one entity, waypoint or squad.
struct aiScriptHookEntry
{
    // Entity index; for waypoint and squad lists the placement id.
    int32_t owner = -1;
    // Compiled-script index, -1 for none.
    int32_t script = -1;
    bool enabled = false;
};

// A global function called once its due time has passed.
struct aiScriptDelayedEvaluation
{
    bool active = false;
    crString functionName;
    double dueTime = 0.0;
};

// A suspended script, resumed by name through the master scripts.
struct aiScriptWaitingScript
{
    bool active = false;
    crString name;
    double dueTime = 0.0;
    crString description;
};

// ---- Scripted-object records (their behaviour comes with the objects; the manager keeps
// the tables, looks them up by placement id and saves their states) ----


class aiScriptManager
{
public:
    static constexpr int32_t kMaxDelayedEvaluations = 50;
    static constexpr int32_t kMaxWaitingScripts = 50;
    static constexpr int32_t kMaxEvents = 50;
    static constexpr int32_t kEventNameSize = 64;
    static constexpr int32_t kMaxScriptName = 255;

    // The master scripts, in their compile order.
    enum MasterScript : int32_t
    {
        MasterScript_Master = 0,
        MasterScript_CutsceneCameras,
        MasterScript_CheckpointSave,
        MasterScript_NetworkMaster,
        MasterScript_Count
    };

    // Queues "StartingLevel" (and "OpeningCutscene" unless skipped) for the first frame.
    aiScriptManager();
    // Frees every compiled image and table.
    ~aiScriptManager();
    aiScriptManager(const aiScriptManager&) = delete;
    aiScriptManager& operator=(const aiScriptManager&) = delete;

    // The running mission's script manager; null without a mission.
    static aiScriptManager* GetInstance();

    // ---- State, compiled scripts and start ----
    // Builds every table from the mission data and compiles every mission script.
    void Initialise(const aiMissionSpec* spec);
    // The compiled-script table of a mission with that many script texts (one record more for
    // the restore script, one for the starting-level script, compiled here when not empty).
    void AllocateScripts(uint32_t scriptTexts, const char* startingLevelScript);
    // The index of the compiled script of the text (compiled when no record carries the name
    // or the text's "--[[*N*" id), -1 for an empty text or a full table.
    int32_t AddScript(const char* text, const char* name);
    // Null for an index outside the records in use.
    luaCompiledScript* GetScript(int32_t index);
    uint32_t GetCompiledCount() const { return m_compiledCount; }
    uint32_t GetCompiledCapacity() const { return m_compiledCapacity; }
    int32_t GetStartingLevelScript() const { return m_startingLevelScript; }
    // The master scripts are process-wide: compiled once per mission load, freed at teardown.
    static void CompileMasterScripts();
    // Reads the master scripts' texts now (from the start-up data, while it is the open wad) for
    // a later CompileMasterScripts, which then compiles the kept texts.
    static void ReadMasterScripts();
    static void FreeMasterScripts();
    // Null when that master script is not compiled.
    static luaCompiledScript* GetMasterScript(MasterScript which);
    // Runs the master scripts, every compiled script, the master scripts again; collects
    // garbage and takes the memory baselines.
    void RunAllScripts();
    // RunAllScripts, then hands the queued start events to the Lua side.
    void StartScripts();
    // Runs the compiled script at the index, then calls the function; false when there is
    // no such script or the call failed.
    bool RunScriptAndCall(int32_t script, const char* function, const char* types, ...);

    // ---- Look-ups by placement id (first match in table order, else null) ----
    aiScripter* FindScripter(int32_t placementId);
    aiScripter* FindScriptedSpawner(int32_t placementId);
    aiSpawner* FindSpawner(int32_t placementId);
    // The spawners in table order: null after the last (and for a spawner not in the table).
    aiSpawner* GetFirstSpawner();
    aiSpawner* GetNextSpawner(const aiSpawner* spawner);
    aiTimer* FindTimer(int32_t placementId);
    aiCounter* FindCounter(int32_t placementId);
    aiPlayerObjective* FindPlayerObjective(int32_t placementId);
    aiProximityDetector* FindProximityDetector(int32_t placementId);
    aiRecycler* FindRecycler(int32_t placementId);
    aiLinearBattleConductor* FindBattleConductor(int32_t placementId);
    aiFireZone* FindFireZone(int32_t placementId);
    // Grounds the fire zones still waiting for the terrain under them (Ground(force) of each, in
    // table order).
    void GroundFireZones(bool force);
    aiFlakZone* FindFlakZone(int32_t placementId);
    // Null for an index not below the count.
    aiPlayerObjective* GetPlayerObjective(int32_t index);
    // The limits of the first active turnaround zone (inner floor, inner height); (0, largest
    // float) when none is active.
    void GetTurnaroundLimits(float* lower, float* upper) const;
    aiTurnaroundZone* FindTurnaroundZone(int32_t placementId);
    // Null for an index not below the count.
    aiTurnaroundZone* GetTurnaroundZone(int32_t index);
    int32_t GetTurnaroundZoneCount() const { return int32_t(m_turnaroundZones.size()); }
    int32_t GetPlayerObjectiveCount() const { return int32_t(m_playerObjectives.size()); }
    int32_t GetBattleConductorCount() const { return int32_t(m_battleConductors.size()); }
    // Once per frame from the player aircraft's update: every active zone steers the player in
    // table order (each clears the demands first, so the last active one decides).
    void UpdateTurnaroundZones(const aiEntity& player, aiTurnaroundDemands& demands);
    // A kind's table made from its placements in order (Initialise passes the mission's):
    // each record constructed inactive, then initialised from its placement.
    void CreateBattleConductors(const std::vector<const aiLinearBattleConductorPlacement*>& placements);
    void CreateTurnaroundZones(const std::vector<const aiTurnaroundZonePlacement*>& placements);
    void CreatePlayerObjectives(const std::vector<const aiPlayerObjectivePlacement*>& placements);
    // Step 12 of the update: while the mission's objective counter moves, every active
    // objective updates once in table order.
    void UpdatePlayerObjectives();
    // Entity index and placement id conversions: -1 for none.
    static int32_t GetPlacementId(int32_t entityIndex);
    static int32_t GetEntityIndex(int32_t placementId);

    // ---- Per-frame update, events, delayed evaluations, waiting scripts ----
    void Update(float timeStep);
    // Fatal when 50 are active.
    void AddDelayedEvaluation(const char* functionName, double dueTime);
    // Dropped and reported when 50 are active.
    void AddWaitingScript(const char* name, double dueTime, const char* description);
    // The event's index in the next buffer, -1 (fatal) when that buffer is full.
    int32_t LogEvent(const char* eventName);
    // Collects garbage every 30 checks, or at once when the Lua pool runs short.
    void CheckLuaMemory(bool urgentOnly);
    int32_t GetDelayedCount() const { return m_delayedCount; }
    int32_t GetWaitingCount() const { return m_waitingCount; }
    const aiScriptDelayedEvaluation& GetDelayedEvaluation(int32_t slot) const { return m_delayed[slot]; }
    const aiScriptWaitingScript& GetWaitingScript(int32_t slot) const { return m_waiting[slot]; }
    int32_t GetCurrentEventCount() const { return m_currentEventCount; }
    int32_t GetNextEventCount() const { return m_nextEventCount; }
    // Empty for an index outside 0..49.
    const char* GetCurrentEvent(int32_t index) const;
    const char* GetNextEvent(int32_t index) const;
    int32_t GetIdleFrameCount() const { return m_idleFrameCount; }
    int32_t GetMemoryCheckCountdown() const { return m_memoryCheckCountdown; }
    bool HasPoolWarning() const { return m_poolWarning; }

    // ---- Bridges: game events reaching scripts ----
    void On_Dying(int32_t entityId, int32_t team, int32_t killer, uint32_t flags);
    void On_Spawned(int32_t entityId);
    void On_Damaged(const evEvent_DamageEffect& damage);
    void On_OutOfAmmo(int32_t entityId);
    // True when the entity's hook ran.
    bool On_WantsToRespawn(int32_t entityId);
    void On_Respawn(int32_t entityId, int32_t spawnerId = -1);
    void On_Takeoff(int32_t entityId);
    // The entity's visit hook, then the waypoint's own visit script.
    void On_VisitWaypoint(int32_t entityId, int32_t waypointPlacementId);
    // The waypoint the script chose, -1 for none.
    int32_t On_ChooseWaypoint(int32_t entityId, int32_t waypointPlacementId);
    void On_GunsOverheat(int32_t entityId);
    void On_SquadDying(int32_t squadId) { OnSquadDying(squadId); }
    void OnSquadDying(int32_t squadPlacementId);
    void OnFlareLanded(int32_t entityId, const maVector3D& position);
    // Ace-kill events: "FireEvent" of the master scripts.
    void FireScriptEvent(const char* eventName);
    // True when an entry of the scripter took the event.
    bool OnScripterEvent(aiScripter& scripter, const char* eventName, int32_t eventIndex);
    bool OnScripterNetworkEvent(aiScripter& scripter, const char* eventName, const char* arguments);
    // Hook switches; false when the entity (or waypoint) has no entry.
    bool SetHookEnabled(aiScriptHook hook, int32_t entityId, bool enabled);
    bool SetWaypointVisitEnabled(int32_t waypointPlacementId, bool enabled);
    const aiScriptHookEntry* GetHookEntry(aiScriptHook hook, int32_t entityId) const;
    // The answer of a choose-waypoint script (Entity_SetNextWaypoint).
    static void SetChosenWaypoint(int32_t waypointPlacementId);
    static int32_t GetChosenWaypoint();
    // A clone takes the prototype's scripts and switches in every hook table.
    void CopyEntityHooks(int32_t entityId, int32_t prototypeId);
    void UseRecyclerDyingScript(int32_t squadPlacementId, int32_t recyclerPlacementId);

    // ---- Checkpoints ----
    // Writes or reads the script-state record. A record read is checked whole before anything
    // is replaced; false (logged) when it is refused.
    bool Serialise(utlSerializer& serializer);
    // Rebuilds the Lua side from the restore text ("Restore.lua" run twice). False (logged,
    // nothing replaced) when the text does not compile.
    bool RestoreScripts();
    void SetRestoreText(const char* text, size_t length);
    const std::string& GetRestoreText() const { return m_restoreText; }
    int32_t GetRestoreScript() const { return m_restoreScript; }
    // Fired just before the next checkpoint save.
    void SetPendingCheckpointEvent(const char* eventName);
    const char* GetPendingCheckpointEvent() const { return m_pendingCheckpointEvent.c_str(); }
    float GetCheckpointWait() const { return m_checkpointWait; }
    // Advances a requested checkpoint; true when the scripts saved in this call.
    bool UpdateCheckpoint(float timeStep);

    double GetTimerClock() const { return m_timerClock; }
    bool IsInitialised() const { return m_initialised; }

    // Set by TestDumpofState; read by nothing here.
    bool dumpState = false;

    // Mission-clock seconds: the mission's clock for the mission's own manager.
    double GetMissionTime() const;

private:
    float EstimateLuaPoolRatio() const;
    void ClearEventBuffer(char (*buffer)[kEventNameSize]);
    void SwapEventBuffers();
    void DeliverEvents();
    void FreeCompiledScripts();
    void FreeTables();

    std::string m_restoreText;
    // m_compiledCapacity records, owned.
    luaCompiledScript* m_compiled = nullptr;
    uint32_t m_compiledCount = 0;
    int32_t m_startingLevelScript = -1;
    int32_t m_restoreScript = -1;
    aiScriptDelayedEvaluation m_delayed[kMaxDelayedEvaluations];
    int32_t m_delayedCount = 0;
    aiScriptWaitingScript m_waiting[kMaxWaitingScripts];
    int32_t m_waitingCount = 0;
    uint32_t m_entityCount = 0;
    std::vector<aiScriptHookEntry> m_hooks[aiScriptHook_Count];
    std::vector<aiScriptHookEntry> m_waypointVisitScripts;
    std::vector<aiScriptHookEntry> m_squadDyingScripts;
    std::vector<aiRecycler> m_recyclers;
    std::vector<aiLinearBattleConductor> m_battleConductors;
    std::vector<aiScripter> m_scripters;
    std::vector<aiScripter> m_scriptedSpawners;
    std::vector<aiSpawner> m_spawners;
    std::vector<aiTimer> m_timers;
    std::vector<aiTurnaroundZone> m_turnaroundZones;
    std::vector<aiCounter> m_counters;
    std::vector<aiPlayerObjective> m_playerObjectives;
    std::vector<aiProximityDetector> m_proximityDetectors;
    std::vector<aiFireZone> m_fireZones;
    std::vector<aiFlakZone> m_flakZones;
    int32_t m_currentEventCount = 0;
    int32_t m_nextEventCount = 0;
    // Overflows of the fixed limits drop what does not fit and report once per overflow.
    int32_t m_eventsDropped = 0;          // this frame
    bool m_eventsDroppedLastFrame = false;
    bool m_delayedDropReported = false;   // until a delayed evaluation frees its slot
    uint32_t m_scriptsDropped = 0;        // since the table was allocated
    char m_currentEvents[kMaxEvents][kEventNameSize];
    char m_nextEvents[kMaxEvents][kEventNameSize];
    int32_t m_idleFrameCount = 0;
    uint32_t m_compiledCapacity = 0;
    int32_t m_memoryCheckCountdown = 0;
    uint32_t m_poolCommitBaseline = 0;
    uint32_t m_luaMemoryBaseline = 0;
    bool m_poolWarning = false;
    crString m_pendingCheckpointEvent;
    dbNamedObject* m_liveEditObject = nullptr;
    float m_checkpointWait = 0.0f;
    float m_reportTimer = 0.0f;
    float m_reportInterval = 2.0f;

    double m_timerClock = 0.0;
    bool m_initialised = false;

public:
    // One entry set up as Initialise does from mission data, enabled when there is a script:
    // an entity's hook (the ten tables grow to hold the entity), a waypoint's visit entry, a
    // squad's dying entry.
    void SetEntityHookScript(aiScriptHook hook, int32_t entityId, int32_t script);
    void AddWaypointVisitScript(int32_t waypointPlacementId, int32_t script);
    void AddSquadDyingScript(int32_t squadPlacementId, int32_t script);
    // One record appended to its table and initialised from its placement, as Initialise does
    // (earlier records of the kind may move). Scripters and scripted spawners go to the table
    // the placement's kind names.
    aiScripter& AddScripter(const aiScripterPlacement& placement);
    aiSpawner& AddSpawner(const aiSpawnerPlacement& placement);
    aiRecycler& AddRecycler(const aiRecyclerPlacement& placement, const aiRecyclePool* pool);
    std::vector<aiRecycler>& GetRecyclers() { return m_recyclers; }

private:
    // The script-state record of checkpoints, taken from and given back to the tables; the
    // sizes of the objects' saved fields come from the tables.
    void SizeRecord(aiScriptStateRecord& record) const;
    void CaptureRecord(aiScriptStateRecord& record) const;
    bool CheckRecord(const aiScriptStateRecord& record, std::string& error) const;
    void ApplyRecord(const aiScriptStateRecord& record);
};

// Calls a global Lua function (a master-script function: no chunk is run first) through the
// environment; false, quietly, without an environment or when the call fails.
bool aiScriptManager_CallFunction(const char* name, const char* types, ...);

// "", "A", "C" or "AC" from bits 0 and 1 of damage flags; one buffer, rebuilt by every call.
const char* aiScriptManager_DamageFlagLetters(uint32_t flags);

// The script side of a checkpoint restore: the Lua text must compile and the mission record
// (the mission's fields and the script-state record) must check, both before anything is
// replaced; then the record is loaded and the scripts rebuilt. False (logged) when refused.
class aiMission;
bool aiScriptManager_RestoreCheckpoint(aiMission& mission, const void* missionRecord, uint32_t recordSize,
                                       const char* luaText, size_t luaTextLength);

// Mission start, in the loader's order: the environment (with the Lua pool hooks) and the
// master scripts (with compileMasters false their texts are only read, and the caller compiles
// them later through aiScriptManager::CompileMasterScripts); then, once the entity manager has made the mission,
// its initialisation (every mission script compiled), the binding of the script functions and
// the start of the scripts. Teardown frees the master scripts and the environment.
bool aiScriptManager_CreateEnvironment(bool compileMasters = true);
void aiScriptManager_StartMission(const aiMissionSpec* spec);
void aiScriptManager_DestroyEnvironment();
