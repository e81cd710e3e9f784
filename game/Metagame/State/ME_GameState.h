#pragma once
// The game state: what game is being played. The database object "GameState" (its stored
// switches and choices are meGameStateRecord's attributes) and a singleton; the run-time members
// hold the running mission, its difficulty, the restart state, the end-of-mission code and the
// statistics collector.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Metagame/State/ME_GameStateRecord.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class aiMissionSpec;
class meDifficulty;
class meInGameFlowNode;
class meInGameFocusObject;
class meStatisticsCollector;
class utlXmlElement;

// Rules the running mission's scripts set; they last until the next mission starts.
struct meMissionSettings
{
    float takeoffHeight = 0.0f;
    bool missionCompleteScreenDisabled = false;
    bool playerDeathEndsMission = false;
    bool playerDeathEffect = true;
};

// Bits of the game state's cheat word.
enum meCheat : int32_t
{
    meCheat_UnlimitedHealth = 0,
    meCheat_NoCollisionDamage = 1,
    // Super guns at level 1, 2 or 3: at most one is set.
    meCheat_SuperGuns1 = 2,
    meCheat_SuperGuns2 = 3,
    meCheat_SuperGuns3 = 4,
    meCheat_UnlimitedAceKill = 5,
    meCheat_NoAceKillRecharge = 6,
    meCheat_NoOverheat = 8,
    meCheat_UnlimitedSecondaryAmmo = 9,
    meCheat_SuperWarspeed = 10,
    meCheat_UnlimitedWarspeed = 11,
};

// Where the mission's level lies and what it is made of, read from the mission's XML.
struct meLevelLayout
{
    maMatrix4x4 transform = maMatrix4x4_Identity;
    // "BaseTerrain" "Mesh": the text before the first " (", and the detail name that follows the
    // next " (" up to its ")".
    crString terrainName;
    crString terrainDetailName;
    crString cityScapeName;
    crString roadRailWaterName;
    // The "CloudInfo" element and its "Position".
    bool cloudInfoPresent = false;
    maVector3D cloudPosition = maVector3D(8000.0f, 2500.0f, 8000.0f);
    // "EnvironmentInfo" "CloudDirectory".
    crString cloudDirectory;

    // Fills the layout from the mission's root element (nothing without one).
    void ReadFromXml(const utlXmlElement* root);
    // Clears the five names.
    void ClearNames();
};

class meGameState : public meGameStateRecord, public crSingleton<meGameState>
{
public:
    // Fatal when a game state exists already; otherwise this becomes the instance. Creates the
    // statistics collector.
    meGameState();
    ~meGameState() override;
    // The game state made outside the database (tests, a start-up without "GameState").
    static meGameState* CreateInstance() { return new meGameState(); }
    // Lets the database create this class for the stored "GameState" record.
    static void InstallDatabaseFactory();

    // "disablesound" on the command line turns "EnableSound" off whenever the record changes.
    void NotifyChanged() override;

    const char* GetMissionName() const { return CurrentMission.c_str(); }
    // The default camera field of view, degrees.
    float GetDefaultFOV() const { return DefaultFOV; }
    void SetDefaultFOV(float degrees) { DefaultFOV = degrees; }
    void SetMissionName(const char* name) { CurrentMission = crString(name != nullptr ? name : ""); }
    const char* GetPlayerPlaneName() const { return SelectedPlayerPlane.c_str(); }
    void SetPlayerPlaneName(const char* name) { SelectedPlayerPlane = crString(name != nullptr ? name : ""); }
    const char* GetTestPlaneName() const { return AutotestPlayerPlane.c_str(); }
    void SetTestPlaneName(const char* name) { AutotestPlayerPlane = crString(name != nullptr ? name : ""); }
    // Copies the names the pools of a mission or a screen may have made under the global pool.
    void MoveNamesToGlobalPool();

    // The running mission's difficulty record (a database object; null outside a mission).
    const meDifficulty* GetDifficultyRecord() const { return m_difficultyRecord; }
    void SetDifficultyRecord(const meDifficulty* record) { m_difficultyRecord = record; }
    // The same; without one the fatal error "Attempted to access game difficulty settings
    // before mission started", and null.
    const meDifficulty* GetDifficultySettings() const;

    // The level layout the mission specification fills; its names are cleared with the
    // specification.
    meLevelLayout& GetLevelLayout() { return m_levelLayout; }
    const meLevelLayout& GetLevelLayout() const { return m_levelLayout; }
    // The city the level loads: "SelectedCityScape", else the level layout's (empty: none).
    const char* GetCityScapeName() const
    {
        return !SelectedCityScape.empty() ? SelectedCityScape.c_str() : m_levelLayout.cityScapeName.c_str();
    }

    // The mission's statistics, owned for the whole run.
    meStatisticsCollector* GetStatisticsCollector() const { return m_statistics; }
    // Null without a game state.
    static meStatisticsCollector* GetStatistics()
    {
        const meGameState* state = GetInstance();
        return state != nullptr ? state->m_statistics : nullptr;
    }
    // Conquest-war network games keep the player and team values; every other game starts over.
    void ResetMissionStatistics();
    void BeginMissionStatistics();
    void EndMissionStatistics();

    // The UI cursor kept between screens (-1, -1 until a screen stores one).
    float cursorX = -1.0f;
    float cursorY = -1.0f;
    // The input receiver that drives the player (-1 none).
    int32_t GetActiveControllerPort() const { return m_activeControllerPort; }
    void SetActiveControllerPort(int32_t port) { m_activeControllerPort = port; }
    // 6: none; the matchmaking pages store a lower code when a network error ends the game.
    int32_t networkExitCode = 6;
    // The network game's result: teams 4 and players 16 mean none.
    int32_t winningTeam = 4;
    uint8_t winningPlayer = 16;
    int32_t leadingTeam = 4;
    uint8_t leadingPlayer = 16;

    bool IsSoundEnabled() const { return EnableSound; }
    void SetSoundEnabled(bool on) { EnableSound = on; }
    // "EnableParticles": the world step runs the effect system while it holds.
    bool IsParticlesEnabled() const { return EnableParticles; }
    void SetParticlesEnabled(bool on) { EnableParticles = on; }
    // "EnableClouds": the mission loader starts the level's cloudscape only while it is set.
    bool IsCloudsEnabled() const { return EnableClouds; }
    void SetCloudsEnabled(bool on) { EnableClouds = on; }
    // "EnableAADefences": flak zones and batteries act only while it is set.
    bool IsAADefencesEnabled() const { return EnableAADefences; }
    void SetAADefencesEnabled(bool on) { EnableAADefences = on; }

    // The local player's entity id (-1 while there is none).
    int32_t GetPlayerEntityId() const { return m_playerEntityId; }
    void SetPlayerEntityId(int32_t id) { m_playerEntityId = id; }
    // "RunNetwork".
    bool IsNetworkGame() const { return RunNetwork; }
    void SetNetworkGame(bool on) { RunNetwork = on; }
    // "DesignerObjectiveMessagesEnabled": the designers' objective messages are shown.
    bool AreDesignerObjectiveMessagesEnabled() const { return DesignerObjectiveMessagesEnabled; }
    void SetDesignerObjectiveMessagesEnabled(bool on) { DesignerObjectiveMessagesEnabled = on; }
    // 0 and 2 switch entities' collision on at mission start.
    int32_t GetGameMode() const { return m_gameMode; }
    void SetGameMode(int32_t mode) { m_gameMode = mode; }

    // Bit n of the active cheats; never true in a retail run's network game.
    bool IsCheatActive(int32_t cheat) const;
    void SetCheatActive(int32_t cheat, bool on);
    // False without a game state.
    static bool IsCheatActiveNow(int32_t cheat)
    {
        const meGameState* state = GetInstance();
        return state != nullptr && state->IsCheatActive(cheat);
    }
    uint32_t GetCheats() const { return m_cheats; }
    void SetCheats(uint32_t cheats) { m_cheats = cheats; }
    // The mission being played.
    aiMissionSpec* GetMissionSpec() const { return m_missionSpec; }
    void SetMissionSpec(aiMissionSpec* spec) { m_missionSpec = spec; }

    // Canned manoeuvres are allowed (on from the start).
    bool AreManoeuvresEnabled() const { return SpecialManoeuvresEnabled; }
    void SetManoeuvresEnabled(bool on) { SpecialManoeuvresEnabled = on; }
    // Option flags; bit 0 lowers lethal damage to the player.
    uint32_t GetOptionFlags() const { return m_optionFlags; }
    void SetOptionFlags(uint32_t flags) { m_optionFlags = flags; }

    // Game flow signals posted by the game ("death"); the last one is kept.
    void PostFlowSignal(const char* signal)
    {
        m_lastFlowSignal = crString(signal != nullptr ? signal : "");
        ++m_flowSignalCount;
    }
    const char* GetLastFlowSignal() const { return m_lastFlowSignal.c_str(); }
    uint32_t GetFlowSignalCount() const { return m_flowSignalCount; }

    // How the mission ended (0 while it runs; 1 completed, 7 network game ended).
    int32_t GetMissionEndState() const { return m_missionEndState; }
    void SetMissionEndState(int32_t state) { m_missionEndState = state; }
    // The network game's result was already handled.
    bool IsNetworkResultHandled() const { return m_networkResultHandled; }
    void SetNetworkResultHandled(bool handled) { m_networkResultHandled = handled; }

    // Entities that count as targets for progression (the registry of the campaign state).
    // The ids belong to one mission: clearing frees the storage, which the mission's pool holds.
    void RegisterTarget(int32_t entityId) { m_targets.push_back(entityId); }
    const std::vector<int32_t>& GetTargets() const { return m_targets; }
    void ClearTargets() { std::vector<int32_t>().swap(m_targets); }

    // The HUD display flag that ToggleHud writes.
    bool hudDisplayed = true;

private:
    const meDifficulty* m_difficultyRecord = nullptr;
    meLevelLayout m_levelLayout;
    meStatisticsCollector* m_statistics = nullptr;
    int32_t m_activeControllerPort = -1;
    int32_t m_playerEntityId = -1;
    int32_t m_gameMode = 0;
    uint32_t m_cheats = 0;
    aiMissionSpec* m_missionSpec = nullptr;
    crString m_lastFlowSignal;
    uint32_t m_flowSignalCount = 0;
    int32_t m_missionEndState = 0;
    bool m_networkResultHandled = false;
    std::vector<int32_t> m_targets;
    uint32_t m_optionFlags = 0;

public:
    // The running mission's rules; a new mission starts from the defaults.
    meMissionSettings& GetMissionSettings() { return m_missionSettings; }
    void ResetMissionSettings() { m_missionSettings = meMissionSettings(); }
    // Null without a game state.
    static meMissionSettings* GetRunningMissionSettings();

private:
    meMissionSettings m_missionSettings;

public:
    // The run's flow: what the command line asked for, the mission being loaded or played and
    // the requests that end or restart it.

    // "disablesound" switches sound off; "greenscreen", "autotest" and "viewasset" make a
    // developer start (no front end); "bootlevel" names the mission and skips the front end.
    void ApplyCommandLine();
    const char* GetCurrentMission() const { return CurrentMission.c_str(); }
    void SetCurrentMission(const char* name) { SetMissionName(name); }
    // The front end runs (cleared by a boot level or a developer start).
    bool GetRunUI() const { return RunUI; }
    void SetRunUI(bool on) { RunUI = on; }
    bool IsDeveloperStart() const { return m_developerStart; }
    void SetDeveloperStart(bool on) { m_developerStart = on; }
    const char* GetFrontendConfigFile() const { return FrontendConfigFile.c_str(); }

    // 0 none, 1 while a checkpoint restore runs, 2 while a mission restart runs.
    int32_t GetRestartPhase() const { return m_restartPhase; }
    void SetRestartPhase(int32_t phase) { m_restartPhase = phase; }
    // 0 none, 1 restart from the checkpoint, 2 restart the mission.
    int32_t GetRestartRequest() const { return m_restartRequest; }
    void SetRestartRequest(int32_t request) { m_restartRequest = request; }
    // The end-of-mission code (the mission-end state above): 1 completed, 2 quit from a menu,
    // 3 to the green screen, 4 to the front end, 5 continue, 7 network game ended.
    int32_t GetEndOfMissionCode() const { return m_missionEndState; }
    void SetEndOfMissionCode(int32_t code) { m_missionEndState = code; }
    // The outcome of the last mission (1 won); 0 while one runs.
    int32_t GetMissionOutcome() const { return m_missionOutcome; }
    void SetMissionOutcome(int32_t outcome) { m_missionOutcome = outcome; }
    // True while the in-game node runs the mission loader.
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool on) { m_loading = on; }
    meInGameFlowNode* GetInGameFlowNode() const { return m_inGameFlowNode; }
    void SetInGameFlowNode(meInGameFlowNode* node) { m_inGameFlowNode = node; }
    meInGameFocusObject* GetInGameFocusObject() const { return m_inGameFocusObject; }
    void SetInGameFocusObject(meInGameFocusObject* object) { m_inGameFocusObject = object; }

    // Difficulty: "Normal", "Intermediate", "Hard", "Multiplayer" (null outside 0..3).
    static const char* GetDifficultyName(int32_t index);
    // The level name of the running difficulty index ("CurrentDifficulty_GetLevel"); fatal
    // outside a mission, as GetDifficultySettings.
    const char* GetDifficultyLevelName() const;

    // From here to the end of the section the members read the profiles, the network game, the
    // mission specification and the in-game flow: they are defined on the metagame floor above
    // the simulation (ME_GameStateFlow.cpp), and only the flow and the game main call them.

    // The profile's difficulty (1 without a profile), "Multiplayer" in a network game; the
    // index chosen is kept for the mission with its record "global/difficulty/<name>" (fatal
    // when the record is missing).
    int32_t SelectDifficulty();
    int32_t GetDifficultyIndex() const { return m_difficultyIndex; }
    // Selects the difficulty, then reads "<mission>.xml" (and the mission database) into the
    // mission specification; false when it could not be made.
    bool LoadMissionSpec(const char* missionName, uint32_t flags);
    void ReleaseMissionSpec();
    // Outcome 0; with an in-game focus object the mission restarts in place (kind 1 from the
    // start) and the end-of-mission code is cleared.
    // Logs "About to Restart Mission" and "Restart Mission Complete" around it; the restart phase
    // is 2 while it runs unless a checkpoint restore set 1.
    void RestartMission(int32_t kind);
    // Hands the in-game focus object a signal with an empty argument; nothing without one.
    void SendInGameSignal(const char* signal);

private:
    bool m_developerStart = false;
    int32_t m_restartPhase = 0;
    int32_t m_restartRequest = 0;
    int32_t m_missionOutcome = 0;
    bool m_loading = false;
    meInGameFlowNode* m_inGameFlowNode = nullptr;
    meInGameFocusObject* m_inGameFocusObject = nullptr;
    int32_t m_difficultyIndex = 1;
};

// The in-game frame number (dataflow constant 44): 0 outside the game. The in-game focus object,
// on the metagame floor above the simulation, sets the source; without one it is 0.
typedef uint32_t (*meFrameNumberSource)();
void meInGame_SetFrameNumberSource(meFrameNumberSource source);
uint32_t meInGame_GetFrameNumber();
