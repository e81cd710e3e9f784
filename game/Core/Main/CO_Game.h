#pragma once
// The game object: it owns the root flow node and the frame counters, and one call of
// coGame::Update is one frame of the whole game. The game main makes one, starts it up, runs its
// frame loop and shuts it down again.

#include <cstdint>
#include <string>
#include <vector>

#include "Core/CO_GameQuit.h"
#include "String/CR_String.h"

class fwSystemObject;

class aiMission;
class fwFlowNode;
class fwRootGameNode;
class meGameFlowNode;
class meSoundFocusObject;
class sgSaveFocusObject;
class mePlayerProfile;
class utlSerializer;
class mePlayerProfileManager;
struct pmTexture;
struct pmTexturePack;

// The message pump the game calls once per frame; true means the quit message was seen.
typedef bool (*coMessagePumpFunction)();

// Frame statistics, counted in windows of one second.
struct coFrameStatistics
{
    uint32_t framesLastSecond = 0;   // scenes begun in the last window (unclamped)
    uint32_t updatesLastSecond = 0;  // coGame::Update calls in the last window
    uint64_t frameSum = 0;           // sum over all windows of the scene count clamped to 0..30
    uint32_t windowCount = 0;
};
// Closes one window: the scenes begun and the updates made in it.
void coFrameStatistics_CloseWindow(coFrameStatistics* statistics, uint32_t scenes, uint32_t updates);
const coFrameStatistics& coGame_GetFrameStatistics();

struct pmProfileFrame;

// The frame profile read-out (developer option "frameProfile", off by default): per presented frame,
// the update before the render control began the frame, the render (begin to end) and the present
// (end to present), in milliseconds.
struct coFrameProfile
{
    std::vector<float> update;   // the simulation's main-thread half, before the render begins
    std::vector<float> render;   // begin to end of the render: prepare + draw
    std::vector<float> prepare;  // the render's scene preparation (culling, sorting, buffers)
    std::vector<float> draw;     // the render's submission: the rest of it
    std::vector<float> present;
    std::vector<float> cpu;        // the main thread's CPU time from the update's start to the present
    std::vector<float> renderCpu;  // the main thread's CPU time from the render's begin to the present
    // The frame's submission against the floor of a minimal instanced loop of the same meshes.
    std::vector<float> drawCalls;
    std::vector<float> stateChanges;
    std::vector<float> floorDrawCalls;
    std::vector<float> floorStateChanges;
};
// Adds one presented frame; updateStart is the tick at which the frame's update began, cpuMs the
// main thread's CPU time over the frame and renderCpuMs its part from the render's begin (either
// not kept when negative).
void coFrameProfile_Add(coFrameProfile* profile, uint64_t updateStart, const pmProfileFrame& frame,
                        float cpuMs = -1.0f, float renderCpuMs = -1.0f);
// Writes the targets and the distinct draws of the frame presented last to the file (option
// "frameDrawList", as pmProfile_FormatDrawList gives them, with each draw's covered pixels); false
// when it cannot be written.
bool coFrameProfile_WriteDrawList(const char* path);
// The median and the 99th percentile (nearest rank) of the spans; 0 for none.
float coFrameProfile_Percentile(std::vector<float> spans, float percent);
// Logs one line a span: "coGame::Run - frame profile <span>: median <ms> ms, 99th percentile <ms> ms
// over <n> frame(s)", then the medians of the submission: "coGame::Run - frame profile
// submission: median <n> draw calls, <n> state changes; instanced floor <n> draw calls, <n> state
// changes".
void coFrameProfile_Log(const coFrameProfile& profile);

// Why the frame loop ended.
enum coRunEnd
{
    coRunEnd_NotRun,      // initialisation failed
    coRunEnd_QuitFlag,    // an update saw the quit flag
    coRunEnd_QuitMessage, // the pump saw the quit message
    coRunEnd_FrameLimit,  // the frame limit was reached
};

// The player-profile upgrade the game allows: from version 11 to 12 only.
bool coGame_CanUpgradeProfile(int32_t version);
bool coGame_UpgradeProfile(utlSerializer& loader, mePlayerProfile* profile, int32_t version);

class coGame
{
public:
    // The frames per second the loop keeps to while nothing else (a display) paces it.
    static constexpr uint32_t kFramesPerSecond = 60;

    explicit coGame(coMessagePumpFunction pump);
    ~coGame();

    // Reads the options and mounts the game data; false when the data cannot be mounted.
    bool Startup();
    // Creates the systems and loads the start-up and game data; false when the start-up data
    // did not load or the flow description did not build.
    bool Initialise();
    // Initialise, frames until the quit flag, the quit message or the frame limit, and Shutdown.
    coRunEnd Run();
    // "root > <node> > ...", the flow's active nodes from the root down, written into the buffer.
    const char* ActiveFlowPath(char* path, size_t size) const;
    // One frame; false once the game is quitting.
    bool Update();
    // Test mode: Initialise, the test script named by "autotest", and Shutdown; false when the
    // initialisation failed (then nothing is shut down).
    bool RunTests();
    // The reverse of the start-up; it undoes only what was made, so it is safe after a failed or
    // partial start-up and a second time.
    void Shutdown();

    // The number of frames Run stops after; 0 for no limit.
    void SetFrameLimit(uint32_t frames) { m_frameLimit = frames; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    fwRootGameNode* GetRootNode() const;
    // Puts a root in place without the game data (tests); the caller keeps it and takes it out
    // again before the game goes.
    void SetRootNode(meGameFlowNode* root) { m_rootNode = root; }
    bool IsInitialised() const { return m_initialised; }
    // Why initialisation failed, in one line; empty when it did not.
    const char* GetFailure() const { return m_failure; }

    static coGame* GetInstance();

private:
    coGame(const coGame&) = delete;
    coGame& operator=(const coGame&) = delete;

    bool LoadStartupData();
    // Run by the load screen; sets the start-failed flag when the game data cannot start.
    void LoadGameData();
    // Step 9 of the game data: the global shaders of "global/shaders", in the Shaders pool.
    void LoadGlobalShaders();
    // Starts the managed fonts and loads the game's two fonts ("TNR22", "BrevaneTT").
    void LoadFonts();
    bool StartFrontEnd();
    void ShutdownFrontEnd();
    static void LoadGameDataCallback(void* game);
    static void DrawBootSplashCallback(void* game);
    // A description of the game data, or (platformFile) a file of the operating system.
    bool LoadFlowDescription(const char* path, bool platformFile);
    void ConnectRealTimeUpdate();
    // The legal screen's texture pack: waited for before the load screen, released after it.
    // "soundwav": the offline mix into a WAV file, opened before the sound starts and completed
    // at shut-down.
    void StartSoundCapture();
    void FinishSoundCapture();
    void WaitForBootSplash();
    void ReleaseBootSplash();
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    meGameFlowNode* m_rootNode = nullptr;
    meSoundFocusObject* m_soundFocusObject = nullptr;
    sgSaveFocusObject* m_saveFocusObject = nullptr;
    // The described flow below the root (the root does not own it).
    fwFlowNode* m_flowTree = nullptr;
    bool m_createdFactory = false;
    bool m_createdConstants = false;
    bool m_createdTimeManager = false;
    bool m_createdGameState = false;
    char m_failure[256] = "";
    bool m_liveUpdatesConnected = false;
    bool m_initialised = false;
    coMessagePumpFunction m_pump;
    crString m_projectName;
    bool m_fileSystemStarted = false;
    bool m_databasesLoaded = false;
    bool m_displayStarted = false;
    bool m_windowFocused = true; // the focus as the last frame saw it
    bool m_fontsStarted = false;
    bool m_fileManagersStarted = false;
    bool m_frontEndStarted = false;
    // The front end made the UI host (a mission loading screen may have made it first).
    bool m_ownsUiHost = false;
    bool m_startFailed = false;
    std::string m_soundWav;
    const aiMission* m_mixedMission = nullptr;
    uint64_t m_lastRateSample = 0;
    uint32_t m_updatesInWindow = 0;
    bool m_profileFrames = false;
    coFrameProfile m_frameProfile;
    uint32_t m_frameLimit = 0;
    uint32_t m_frameCount = 0;
    char m_bootSplashName[260] = "";
    pmTexturePack* m_bootSplashPack = nullptr;
    pmTexture* m_bootSplashTexture = nullptr;
    void* m_bootSplashHeader = nullptr;
    void* m_bootSplashData = nullptr;
    bool m_graphicsTablesStarted = false;
    fwSystemObject* m_devSupportSystems = nullptr;  // the developer support systems' handles
};
