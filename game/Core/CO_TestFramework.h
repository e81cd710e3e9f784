#pragma once
// The automatic test framework: runs a Lua test script against the running game, counts
// the messages logged meanwhile and writes the HTML report whose verdict line other tools
// read.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class LuaScriptEngine;

// What the framework needs of the running game. Any member may be null (then the step is
// skipped); the game fills it in when it starts a test run.
struct coTestHost
{
    bool (*pump)();                  // the window's message pump; false when it saw quit
    void (*runFrame)();              // one frame of the test loop (file system, focus stack, flow)
    bool (*isQuitting)();            // the game has been asked to quit
    void (*resetSceneCount)();       // the render device's count of begun scenes to 0
    uint32_t (*getSceneCount)();     // scenes begun since
    void (*stopRoot)();              // stops the root flow node (when the test started it)
    void (*startRoot)();             // starts the root flow node
    void (*postRootSignal)(const char* signal, const char* argument);
    const char* (*getBootLevel)();   // the mission under test
    bool (*isMissionLoaded)();       // a mission is loaded (its entities exist)
    float timeStep;                  // seconds of one simulation step
    float simulationScale;
};

class coTestFramework : public crSingleton<coTestFramework>
{
public:
    static constexpr uint32_t kPriorityCount = 5;
    static constexpr char kPassedVerdict[] = "TEST EXECUTION PASSED - OK TO SUBMIT";
    static constexpr char kFailedVerdict[] = "TEST EXECUTION FAILED - DO NOT SUBMIT!!!";
    // Milliseconds a launched instance gets to end before it is killed.
    static constexpr int32_t kInstanceWaitMs = 10000;

    coTestFramework();
    ~coTestFramework() override;

    // The report: "TestReport_w32.html", or "TestReport_w32_<pid>.txt" with "reportWithPID".
    bool BeginReport();
    bool BeginReport(const char* path);
    void EndReport();
    bool IsReportOpen() const { return m_report != nullptr; }

    void WriteRaw(const char* text);
    void WriteSection(const char* title);
    void WritePass(const char* text);
    // A plain line of the report, ended with a line break when breakLine is set.
    void WriteLine(const char* text, bool breakLine);
    void WriteFailure(const char* text, int32_t priority);
    void WriteSectionSummary(const char* sectionName);
    void CheckBlownPools();
    void CheckFrameRate(float average);
    void AddUnlocalisedString(const char* key);

    // Compiles and runs the script; problems become priority-1 failures.
    void RunTestScript(const char* path);

    void SetHost(const coTestHost& host) { m_host = host; }
    const coTestHost& GetHost() const { return m_host; }
    LuaScriptEngine* GetScriptEngine() const { return m_script; }

    // Installs the log hook and the fatal-error handler of test runs; Uninstall restores.
    void InstallHooks();
    void UninstallHooks();

    uint32_t GetFailureCount(int32_t priority) const;
    uint32_t GetWarningCount() const { return m_warnings; }
    uint32_t GetErrorCount() const { return m_errors; }
    uint32_t GetInfoCount() const { return m_infos; }
    uint32_t GetUnlocalisedCount() const { return m_unlocalised; }

    bool IsTestingPlanes() const { return m_testingPlanes; }
    void SetTestingPlanes(bool on) { m_testingPlanes = on; }
    uint32_t GetLastNetworkError() const { return m_lastNetworkError; }
    // Whether UpdateFor runs its exact frame count ("renderAllFrames") or real time.
    bool IsRenderingAllFrames() const { return m_renderAllFrames; }
    void SetRenderAllFrames(bool on) { m_renderAllFrames = on; }

    // The played frames' times (the frames of UpdateFor's reported sections: the main thread's
    // processor time, so no wait for the step's pace or for jobs), logged as "Frame time: ..."
    // when the report ends.
    void CountFrameTime(double seconds);
    uint32_t GetFrameCount() const { return m_frames; }
    double GetMeanFrameMilliseconds() const { return m_frames != 0 ? m_frameSeconds * 1000.0 / m_frames : 0.0; }
    double GetLargestFrameMilliseconds() const { return m_largestFrameSeconds * 1000.0; }

    // The game's leak verdict after its shutdown (a priority-3 failure when leaking).
    void WriteShutdownLeakVerdict(bool leaked);

    // Counting, called by the log hook.
    void CountMessage(int32_t level, const char* text);

private:
    friend void coTestFramework_FatalErrorHandler(const char* format, va_list arguments, void* user);
    void WriteFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t m_warnings;
    uint32_t m_errors;
    uint32_t m_infos;
    uint32_t m_unlocalised;
    uint32_t m_lastNetworkError;
    bool m_testingPlanes;
    LuaScriptEngine* m_script;
    bool m_testRunning;
    uint32_t m_failures[kPriorityCount];
    std::vector<crString, memPoolSTLAllocator<crString>> m_unlocalisedList;
    FILE* m_report;
    coTestHost m_host;
    bool m_hooksInstalled;
    bool m_renderAllFrames;
    uint32_t m_frames = 0;
    double m_frameSeconds = 0.0;
    double m_largestFrameSeconds = 0.0;
};

// The log's line builder during test runs.
void coTestFramework_LogHook(int32_t level, int32_t occurrence, const char* text, const char* file, int32_t line,
                             bool withPrefix, bool addNewline);
// The fatal-error handler during test runs: writes the failure, closes the report, exit(1).
void coTestFramework_FatalErrorHandler(const char* format, va_list arguments, void* user);

// Starts another game instance with the command line (split at white space, no shell);
// answers its process id or -1.
int32_t coTestFramework_LaunchInstance(const char* commandLine);
// The same with another program.
int32_t coTestFramework_LaunchProgram(const char* executable, const char* commandLine);
// Waits for the instance (killing it after the time limit) and reads its report.
bool coTestFramework_WaitForInstanceResult(int32_t processId);
bool coTestFramework_WaitForInstanceResult(int32_t processId, int32_t waitMs);
bool coTestFramework_RunScriptFile(const char* path);

// The checkpoint and restart requests of autotest scripts ("TestTriggerCheckpoint" 0,
// "RestartMissionFromCheckpoint" 1, "RestartMission" 2), answered by the checkpoint manager's
// floor, which sets the hook; unset, the requests do nothing. The two restarts ask for them as
// the pause menu's items do; the in-game update of the pass that follows acts on them.
enum coTestCheckpointRequest : int32_t
{
    coTestCheckpointRequest_Take = 0,
    coTestCheckpointRequest_Restart = 1,
    coTestCheckpointRequest_RestartMission = 2,
};
using coTestCheckpointHook = void (*)(int32_t request);
void coTestFramework_SetCheckpointHook(coTestCheckpointHook hook);
// The front end's UI system as the scripts reach it ("LoadQuillaneSharedLibs", "ShutdownQuillaneSystem",
// "UncacheAllScreens", "CacheScreen", "CallHookFunction", "PressUIKey": the press of a front-end
// input, true when a screen took it), set by the UI system's floor; an unset entry does nothing.
struct coTestFrontEndHooks
{
    void (*loadSharedLibs)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*uncacheAllScreens)() = nullptr;
    void (*cacheScreen)(const char* name) = nullptr;
    void (*callHook)(const char* hook) = nullptr;
    bool (*pressKey)(const char* input) = nullptr;
};
void coTestFramework_SetFrontEndHooks(const coTestFrontEndHooks& hooks);
// The network lobby screen's calls of "NetworkUI_StartGame" (false without the hook) and
// "NetworkUI_LobbySwapTeams", set by the matchmaking screens.
struct coTestLobbyHooks
{
    bool (*startGame)() = nullptr;
    void (*requestTeamSwap)() = nullptr;
};
void coTestFramework_SetLobbyHooks(const coTestLobbyHooks& hooks);
// "Terrain_ValidateFiles": the level environment's terrain writes into the report through the two
// writers (a passed line, a plain line); set by the environment's floor, unset it does nothing.
using coTestTerrainReportHook = void (*)(void (*passed)(const char*), void (*line)(const char*));
void coTestFramework_SetTerrainReportHook(coTestTerrainReportHook hook);
void coTestFramework_UpdateFor(float seconds, bool report, const char* sectionName, bool checkFrameRate);
// Frames UpdateFor runs with "renderAllFrames".
uint32_t coTestFramework_FramesFor(float seconds, float timeStep, float simulationScale);
// The script "autotest" names: "testscripts/<value>.lua", or "testscripts/default.lua"
// without a value or with one that begins with "-".
crString coTestFramework_ScriptPath(const char* autotestValue);
// Sends the event to the asset server for every platform (nothing without a client).
void coTestFramework_SendEventToAllPlatforms(const char* event);
// Binds the script functions into the framework's script engine.
void coTestFramework_RegisterScriptFunctions(LuaScriptEngine* engine);
