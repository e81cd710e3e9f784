#pragma once
// The running mission: paces the frame against real time at a fixed simulation step, owns the
// simulation job batch "SimulationGodBatch" (kicked once a frame and waited for at the next
// kick), runs the main-thread world step, drives the five-state screen machine and acts on the
// game state's end-of-mission code.

#include <cstdint>
#include <memory>

#include "Metagame/InGame/ME_InGameCommon.h"
#include "Utility/CR_Singleton.h"

class JobBatch;
struct pmViewport;
template <class Owner, uint32_t Capacity>
class meInputBindings;
struct ctlInputData;
class wsProjectileTargetSet;
class fwFlowNode;
class mePauseScreen;
class meInGamePlaneSelect;
class meResultsScreen;
struct pmRenderControl;
struct syThread;
struct utlRandom;

enum InGameFocusObjectState : int32_t
{
    InGameFocusObjectState_Playing = 0,
    InGameFocusObjectState_Paused = 1,
    InGameFocusObjectState_Scoreboard = 2,
    InGameFocusObjectState_PlaneSelect = 3,
    InGameFocusObjectState_Results = 4,
};

class meInGameFocusObject : public crSingleton<meInGameFocusObject>, public meInGameCommon
{
public:
    // Owner: the flow node that receives the signals the object does not handle (may be null).
    explicit meInGameFocusObject(fwFlowNode* owner = nullptr, const char* name = "InGame");
    // Waits for the batch's last run before the batch goes.
    ~meInGameFocusObject() override;

    // The focus-stack update, once a frame: pacing, simulation, render, end of mission.
    void Update();
    // Signals from the flow and the game ("pause", "continue", "ExitGame", "failed", ...).
    void OnReceiveSignal(const char* signal, const char* argument);
    // The main-thread simulation step; true when the frame may be drawn.
    bool UpdateInput();
    // Renders the frame between the device's begin and end of scene; the scene pass kicks the
    // next simulation batch (once a frame, also when nothing can be drawn).
    void RenderFrame(float timeStep);

    // Mission-load steps: the cached screen movies, then the screens (true while loading).
    void CacheScreens(int32_t poolType);
    bool CreateScreens();
    bool AreScreensLoading() const { return m_screensLoading; }
    // The screens the object owns; null when their movie failed to stream (or before they are
    // made). The plane select exists in network games only.
    mePauseScreen* GetPauseScreen() const { return m_pauseScreen.get(); }
    meInGamePlaneSelect* GetPlaneSelect() const { return m_planeSelect.get(); }
    meResultsScreen* GetResultsScreen() const { return m_resultsScreen.get(); }
    // The screens follow the state: the pause screen shows a failure, the results screen the
    // results. A missing pause screen takes the failure's "quit" itself; a missing results screen
    // is skipped.
    void UpdateScreens();
    // The network start: the players' aircraft leave the world until the plane select spawns
    // them (a client's once it has the host's slots).
    void RemoveSlotAircraft();

    // The in-game actions ("MatrixModeToggle", "MatrixModeStep", "Pause", "ScoreboardToggle",
    // "ScoreboardClose", push-to-talk on "PlayerControl_AceKill") on the input manager's receiver
    // at priority 0; each handler leaves the input to the others.
    void ConnectActions();
    void DisconnectActions();
    bool AreActionsConnected() const;
    // Frame-stepping debug mode: the simulation halts, and runs one frame per step request.
    bool IsMatrixMode() const { return m_matrixMode; }
    // Push-to-talk in a network game: the local talker's microphone while the action is held.

    // Builds the batch's job lists (after the mission's entities exist, and after a restart).
    void FinaliseGodBatch();
    // Tears down and makes again every per-mission manager that holds simulation state, so that
    // the mission starts again from its loaded data (kind 1 a mission restart, 0 a checkpoint
    // restore, which then lays its saved states over it). The game state's restart brackets it.
    void RestartMission(int32_t kind);
    // The teardown half for the entity-side managers and the effect monitors.
    void DestroyMissionManagers();
    // The main thread's random generator as the mission's load left it: before the entities are
    // made (the load's entity step keeps it) and at the mission's first update. A restart puts
    // each back at the same point, so that the restarted mission draws the numbers a fresh one
    // draws.
    enum StartRandom : int32_t
    {
        StartRandom_Entities = 0,
        StartRandom_FirstUpdate = 1,
        StartRandom_Count = 2,
    };
    void KeepStartRandom(StartRandom which);
    void RestoreStartRandom(StartRandom which) const;
    // Starts the next frame's jobs (nothing while the simulation is disabled).
    void KickSimulation(float timeStep) override;
    // The main-thread half of a frame.
    void WorldStep(bool simulate, bool foreground);
    // Frame steps still to be forced through (the HUD's letterbox waits for them).
    uint32_t GetPendingFrameSteps() const { return m_forcedSteps; }
    // Waits for a kicked batch that has not finished.
    void WaitForSimulation();

    void SetState(InGameFocusObjectState state);
    InGameFocusObjectState GetState() const { return m_state; }
    // Set to 2 when a cutscene camera blends in (the camera system's cutscene start hook); the
    // HUD letterbox does not animate while it is not 0.
    int32_t GetCutsceneCameraState() const { return m_cutsceneCameraState; }
    void SetCutsceneCameraState(int32_t state) { m_cutsceneCameraState = state; }
    void HidePauseScreen();
    // With the game state's "DemoMode": enters Paused.
    void PauseForDemo();
    void ToggleScoreboard();
    // The UI method "showScoreboard": the next update toggles the scoreboard.
    static void RequestScoreboard() { s_scoreboardRequested = !s_scoreboardRequested; }
    bool IsSimulationEnabled() const { return m_simulationEnabled; }
    // The network game's clock: the host's start (or a statistics snapshot) sets the game time
    // at this moment, and the host's entry is kept as seconds from then.
    void SetAuthoritativeTime(float seconds);
    void MarkHostEntryTime();
    // Authoritative time + seconds since it was set.
    float GetMatchTime() const;
    // The pacing clock's seconds (the round timing of network games).
    double GetPacingSeconds() const { return Now(); }
    float GetHostEntryTime() const { return m_hostEntryTime; }
    // Outside network games: two extra simulation frames at the next update.
    void RequestCatchUpFrames();

    // One world step and kick with a given step, outside the paced frame (tests, tools).
    void SimulationStep(float timeStep);

    uint32_t GetFrameNumber() const { return m_frameNumber; }
    uint32_t GetSimulatedFrameCount() const { return m_simulatedFrames; }
    JobBatch* GetSimulationBatch() const { return m_batch.get(); }
    bool IsPaused() const { return m_paused; }
    bool IsHalted() const { return m_halted; }
    bool IsFailed() const { return m_failed; }
    bool IsRespawnPending() const { return m_respawnPending; }
    InGameFocusObjectState GetSavedState() const { return m_savedState; }
    // The frame at which "pauseForProfile" opens the pause screen (0: the option is off).
    int32_t GetPauseForProfileFrame() const { return m_pauseForProfileFrame; }

    float GetLag() const { return m_lag; }
    uint32_t GetKickCount() const { return m_kickCount; }
    uint32_t GetCatchUpFrameCount() const { return m_catchUpFrames; }

    // Device loss in a network game: the device-lost callback starts the thread
    // "SoMuchEvilInTheWorld", which keeps the simulation going without drawing; the reset
    // callback stops and joins it (also the destructor). While it runs the main thread's update
    // neither steps, kicks nor waits on the simulation. Registered with the current render
    // control from construction to destruction; outside network games neither does anything
    // but clear the screens' marks.
    static void OnDeviceLost(void* user);
    static void OnDeviceReset(pmRenderControl* control, uint32_t width, uint32_t height, void* user);
    bool IsDeviceLostThreadRunning() const { return m_deviceLostThread != nullptr; }
    // Frames the device-lost thread has simulated since it started.
    uint32_t GetDeviceLostFrameCount() const;

    // Pacing hooks: the clock the frame is paced against (seconds) and the sleep; tests replace
    // them. Null restores the real clock and sleep.
    typedef double (*ClockFunction)(void* user);
    typedef void (*SleepFunction)(uint32_t milliseconds, void* user);
    static void SetPacingHooks(ClockFunction clock, SleepFunction sleep, void* user);

private:
    // The tiled high-resolution screenshot of the frame just drawn: the mission's frame drawn
    // again for each of its sixteen shifted tiles.
    void TakeTiledScreenshot();
    static void DrawScreenshotTile(pmViewport* viewport, void* user);
    // The signals' own work; OnReceiveSignal then hands the pause to the time manager.
    void HandleSignal(const char* signal, const char* argument);
    bool OnMatrixModeToggle(const ctlInputData& input);
    bool OnMatrixModeStep(const ctlInputData& input);
    bool OnPause(const ctlInputData& input);
    bool OnScoreboardToggle(const ctlInputData& input);
    bool OnScoreboardClose(const ctlInputData& input);
    bool OnPushToTalk(const ctlInputData& input);
    // Whether a pause halts the simulation (always, except in a network game that is not
    // pausable).
    bool PauseHalts() const;

    double Now() const;
    void WaitForFrameEnd(float step, float rate, bool sleepAllowed);
    // The device-lost thread's body, and its stop (an interlocked count, then the join).
    static uint64_t DeviceLostThreadEntry(uint64_t user);
    void SoMuchEvilInTheWorld();
    void StopDeviceLostThread();
    // On the main thread while the device-lost thread runs (a flow leaving the mission, a caller
    // outside the paced frame): the thread is stopped and joined before the batch is touched.
    void HoldOffDeviceLostThread();
    void MarkScreensDeviceLost(bool lost);
    syThread* m_deviceLostThread = nullptr;
    volatile int32_t m_deviceLostStop = 0;
    volatile uint32_t m_deviceLostFrames = 0;
    void ActOnEndOfMission();
    // The game state's restart request (1 from the checkpoint, 2 the mission), read at the start
    // of an update; true when the mission restarted (the update then ends).
    bool ActOnRestartRequest();
    // End-of-mission code 7: completes the network game once the statistics are synchronised
    // (after 2 s) or at the latest after 10 s.
    void WaitForNetworkEnd();
    // The pause screen opens in failure mode once the death fade has fully arrived.
    void OpenDeferredFailure();
    float SimulationTimeStep() const;

    // With "frameProfile": the milliseconds from each kick to the next wait and of the waits, and
    // of the frames from update to update.
    struct BatchProfile
    {
        uint64_t kickTicks = 0;
        uint64_t updateTicks = 0;
        double kickToWait = 0.0;
        double wait = 0.0;
        double frame = 0.0;
        uint32_t waits = 0;
        uint32_t frames = 0;
    };
    void LogBatchProfile() const;

    fwFlowNode* m_owner;
    std::unique_ptr<JobBatch> m_batch;
    std::unique_ptr<BatchProfile> m_batchProfile;
    // The entities the projectile jobs test, rebuilt before each kick.
    std::unique_ptr<wsProjectileTargetSet> m_projectileTargets;
    bool m_projectileJobs = false;
    bool m_kicked = false;
    bool m_simulationEnabled = true;
    bool m_firstUpdate = true;
    // Set while the option "jumpingClock" replaces the wall clock for the mission.
    bool m_jumpingClock = false;
    bool m_halted = false;
    bool m_paused = false;
    bool m_failed = false;
    bool m_continued = false;
    bool m_deferredFailure = false;
    bool m_respawnPending = false;
    // The network start came before a client had the slots: their aircraft leave once it does.
    bool m_slotAircraftAwaitSetup = false;
    std::unique_ptr<meInputBindings<meInGameFocusObject, 24>> m_actions;
    bool m_matrixMode = false;
    // Matrix mode took the player's connected controls and gives them back when it ends.
    bool m_matrixTookControls = false;
    bool m_stepRequest = false;
    int32_t m_stepHoldCount = 0;
    bool m_scoreboardFromPause = false;
    int32_t m_pauseForProfileFrame = 0;
    std::unique_ptr<utlRandom[]> m_startRandom;
    bool m_startRandomKept[StartRandom_Count] = {};
    // "restartAtFrame n": the mission restarts once, when frame n is reached (0: the option is off).
    int32_t m_restartAtFrame = 0;
    float m_networkEndStart = -1.0f;
    // The updates the network end has waited (a fixed-step run counts its wait in them).
    uint32_t m_networkEndSteps = 0;
    static bool s_scoreboardRequested;
    // Releases the screens' requested movies (a load that stopped before the screens were made).
    void ReleaseScreenFiles();
    bool m_screensLoading = false;
    bool m_screensCached = false;
    bool m_screensCreated = false;
    std::unique_ptr<mePauseScreen> m_pauseScreen;
    std::unique_ptr<meInGamePlaneSelect> m_planeSelect;
    std::unique_ptr<meResultsScreen> m_resultsScreen;
    bool m_failureQuitTaken = false;
    bool m_resultsSkipped = false;
    uint32_t m_forcedSteps = 0;
    double m_frameMark = 0.0;
    // The origin of the game time (seconds of the pacing clock).
    double m_clockStamp = 0.0;
    float m_authoritativeTime = 0.0f;
    float m_hostEntryTime = 0.0f;
    double m_previousElapsed = 0.0;
    double m_lastWaitEnd = 0.0;
    float m_lag = 0.0f;
    uint32_t m_catchUpSkips = 0;
    InGameFocusObjectState m_state = InGameFocusObjectState_Playing;
    InGameFocusObjectState m_savedState = InGameFocusObjectState_Playing;
    int32_t m_cutsceneCameraState = 0;
    uint32_t m_frameNumber = 0;
    uint32_t m_simulatedFrames = 0;
    float m_stepOverride = 0.0f;
    bool m_finalised = false;
    uint32_t m_kickCount = 0;
    // Updates since the object was made (the pass trace counts them).
    uint32_t m_updateCount = 0;
    uint32_t m_catchUpFrames = 0;
};

// The restart's report of a fragmented Lua pool (more than 1024 bytes: on screen and logged, in
// whole kilobytes); true when it reported. The pool's fragmentation now.
bool meInGame_ReportLuaFragmentation(size_t fragmentedBytes);
size_t meInGame_LuaPoolFragmentation();

// The in-game frame number (meInGame_GetFrameNumber) is read through the game state
// (Metagame/State/ME_GameState.h): the focus object is its source while it exists.
