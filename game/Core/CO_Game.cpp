/*
 * Runs the game from mounting its data to giving that data back. The caller constructs a coGame,
 * calls Startup and then Run; Run loads the databases, activates the root flow node and repeats
 * Update until the quit flag, a quit message or the frame limit ends it. The flags
 * m_fileSystemStarted, m_databasesLoaded and m_initialised record what has been started, so that
 * Shutdown and the destructor can also undo a start that stopped halfway.
 */
#include "Core/CO_Game.h"

#include <algorithm>

#include "Core/CO_DatabaseStartup.h"
#include "Core/CO_FileSystemStartup.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_RTUReceiver.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "GameFlow/FW_FlowNodeTypes.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Profiling/CR_Profiler.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

namespace
{
coGame* s_game = nullptr;
coFrameStatistics s_frameStatistics;

// The largest scene count a window adds to the running sum.
constexpr uint32_t k_maxCountedFrames = 30;

// Without an environment there is no quit flag, and the answer is false.
bool coGame_IsQuitting()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

// Null when there is no environment, so the caller has to supply its own default.
const char* coGame_OptionValue(const char* name)
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr ? environment->GetOptionValue(name) : nullptr;
}
}  // namespace

// The sum takes at most k_maxCountedFrames per window: with 75 scenes, framesLastSecond becomes 75
// but frameSum grows by 30. An average of frameSum over windowCount is therefore capped at 30.
void coFrameStatistics_CloseWindow(coFrameStatistics* statistics, uint32_t scenes, uint32_t updates)
{
    statistics->framesLastSecond = scenes;
    statistics->frameSum += std::min(scenes, k_maxCountedFrames);
    ++statistics->windowCount;
    statistics->updatesLastSecond = updates;
}

const coFrameStatistics& coGame_GetFrameStatistics()
{
    return s_frameStatistics;
}

coGame* coGame::GetInstance()
{
    return s_game;
}

coGame::coGame(coMessagePumpFunction pump) : m_pump(pump)
{
    m_lastRateSample = crTime_GetTicks();
    fwFocusStack::CreateInstance();
    s_game = this;
}

coGame::~coGame()
{
    s_game = nullptr;
    // A game that started but did not run ("exit") still gives its data back.
    if (m_initialised)
        Shutdown();
    // Still set here only if Startup succeeded and Initialise never ran, because Shutdown clears
    // the flag.
    if (m_fileSystemStarted)
        coFileSystem_Shutdown();
    m_fileSystemStarted = false;
    fwFocusStack::DestroyInstance();
}

bool coGame::Startup()
{
    const char* project = coGame_OptionValue("ProjectName");
    m_projectName = project != nullptr ? project : "Tarnwing2";
    if (!coFileSystem_Startup())
        return false;
    m_fileSystemStarted = true;
    return true;
}

void coGame::ConnectRealTimeUpdate()
{
    // Development runs with "rtu" or "serve" take live database updates from the tool; the
    // receiver connects once the database it edits is loaded.
    dbRTUReceiver* receiver =
        dbRTUReceiver_Start(dbTypeManager::Instance(), dbObjectManager::GetInstance(), dbRTU_DefaultPort);
    m_liveUpdatesConnected = receiver != nullptr && receiver->IsConnected();
}

bool coGame::Initialise()
{
    // Set before any loading, so that a failure halfway still counts as something to shut down.
    m_initialised = true;
    fwSystemManager::CreateInstance();
    if (!LoadStartupData())
        return false;
    return LoadGameData();
}

bool coGame::LoadStartupData()
{
    // The result is kept instead of returned at once: the databases are tried even when a file is
    // missing.
    const bool files = coFileSystem_ReadStartupFiles();
    // Set before the call, so Shutdown also cleans up after a database start that failed.
    m_databasesLoaded = true;
    const bool databases = coDatabase_Startup();
    if (databases)
        ConnectRealTimeUpdate();
    return files && databases;
}

bool coGame::LoadGameData()
{
    m_rootNode = new fwRootGameNode();
    m_rootNode->Activate();
    return true;
}

coRunEnd coGame::Run()
{
    if (!Initialise())
    {
        Shutdown();
        return coRunEnd_NotRun;
    }
    m_rootNode->Start();
    // Sampled again because loading came after the constructor's sample and would otherwise count
    // into the first window.
    m_lastRateSample = crTime_GetTicks();
    m_updatesInWindow = 0;
    m_frameCount = 0;
    if (m_frameLimit != 0)
        crLog_Info("coGame::Run - running %u frame(s)\n", m_frameLimit);
    else
        crLog_Info("coGame::Run - running frames until the game quits\n");

    const uint64_t frameTicks = crTime_GetFrequency() / kFramesPerSecond;
    // The pump runs once before the first frame, so a waiting quit message ends the run with no
    // frames. Otherwise the quit flag is the presumed reason, which stands when Update returns
    // false.
    coRunEnd end = m_pump() ? coRunEnd_QuitMessage : coRunEnd_QuitFlag;
    while (end != coRunEnd_QuitMessage)
    {
        const uint64_t frameStart = crTime_GetTicks();
        if (!Update())
            break;
        ++m_frameCount;
        // Zero means no limit. A limit of 3 ends the run right after the third update, without
        // another pump or sleep.
        if (m_frameLimit != 0 && m_frameCount >= m_frameLimit)
        {
            end = coRunEnd_FrameLimit;
            break;
        }
        if (m_pump())
        {
            end = coRunEnd_QuitMessage;
            break;
        }
        // Nothing presents frames yet: the loop keeps its own pace.
        const uint64_t spent = crTime_TicksBetween(frameStart, crTime_GetTicks());
        // The test also keeps the unsigned subtraction from wrapping when a frame took too long.
        // The cast drops fractions: 16.6 ms left sleeps 16.
        if (spent < frameTicks)
            syThread_Sleep(uint32_t(crTime_TicksToMilliseconds(frameTicks - spent)));
    }
    // Indexed by the coRunEnd value, so the texts must keep the order of that enum.
    static const char* const k_reasons[] = {"", "the quit flag", "the quit message", "the frame limit"};
    crLog_Info("coGame::Run - stopped after %u frame(s) by %s\n", m_frameCount, k_reasons[end]);

    m_rootNode->Stop();
    Shutdown();
    return end;
}

// The quit flag is tested between the steps, and each early return has to close the "main"
// profiling scope first.
bool coGame::Update()
{
    crExecutionProfiling_Begin("main");
    if (fiSystem_IsStarted())
        fiSystem_Update();
    if (coGame_IsQuitting())
    {
        crExecutionProfiling_End();
        return false;
    }
    fwFlowNode_ProcessPendingActivations();
    if (coGame_IsQuitting())
    {
        crExecutionProfiling_End();
        return false;
    }
    fwFocusStack::GetInstance()->Update();
    fwFlowNode_DispatchSignals();

    ++m_updatesInWindow;
    const uint64_t now = crTime_GetTicks();
    // A window closes at the first update at or past one second; the excess is not carried into
    // the next one.
    if (crTime_TicksToSeconds(crTime_TicksBetween(m_lastRateSample, now)) >= 1.0f)
    {
        // No render device begins scenes yet: the window counts none.
        coFrameStatistics_CloseWindow(&s_frameStatistics, 0, m_updatesInWindow);
        crLog_Info("coGame::Update - %u update(s) in the last second\n", m_updatesInWindow);
        m_updatesInWindow = 0;
        m_lastRateSample = now;
    }
    crExecutionProfiling_End();
    if (crExecutionProfiler* profiler = crExecutionProfiler::GetInstance())
        profiler->EndFrame();
    if (m_liveUpdatesConnected)
        dbRTUReceiver::GetInstance()->Update();
    return !coGame_IsQuitting();
}

// Also called after a failed Initialise, so the root node may be null and the databases not
// loaded.
void coGame::Shutdown()
{
    // Deactivated first, so that its systems and behaviours are released.
    if (m_rootNode != nullptr && m_rootNode->IsActive())
        m_rootNode->Deactivate();
    delete m_rootNode;
    m_rootNode = nullptr;
    if (m_fileSystemStarted)
        coFileSystem_Shutdown();
    m_fileSystemStarted = false;
    // The receiver goes before the managers it edits through.
    dbRTUReceiver_Stop();
    m_liveUpdatesConnected = false;
    if (m_databasesLoaded)
        coDatabase_Shutdown();
    m_databasesLoaded = false;
    fwSystemManager::DestroyInstance();
    m_initialised = false;
}
