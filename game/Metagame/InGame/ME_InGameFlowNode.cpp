/*
 * Carries the game from the front end into a mission and back again. Activation swaps the memory
 * pools and render targets, then runs the whole load in one blocking loop that keeps a loading
 * screen drawn between steps. Start puts the focus entry on the focus stack and takes over the
 * UI's hook callback, and stop undoes both. While the mission runs, UI commands, flow signals and
 * the game state's own signals converge on the in-game focus object. Deactivation takes the
 * mission down in roughly the reverse order of activation, because the loader, focus object and
 * targets must go before the pools that hold them.
 */
#include "Metagame/InGame/ME_InGameFlowNode.h"

#include <cstring>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_StateHash.h"
#include "Core/CO_Display.h"
#include "Core/CO_GameQuit.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TestFramework.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_FocusStack.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Job/JOB_Scheduler.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "Metagame/InGame/ME_InGameFlowLoadingScreen.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/ME_MissionLoader.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Hook.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

// The focus stack's entry for the mission: each frame it runs the in-game focus object (its
// screens included), then hands it the game's own flow signals.
class meInGameFocusEntry : public fwFocusObject
{
public:
    // Starts from the current signal count, so signals posted before this entry existed are not
    // delivered to the new mission's focus object.
    explicit meInGameFocusEntry(meInGameFocusObject* object) : m_object(object)
    {
        if (const meGameState* state = meGameState::GetInstance())
            m_flowSignalsSeen = state->GetFlowSignalCount();
    }
    void Update() override
    {
        // The object runs first, so a signal posted during its update is already seen by the
        // delivery that follows in the same frame.
        m_object->Update();
        DeliverGameSignals();
    }
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        m_object->OnReceiveSignal(signal.c_str(), parameter.c_str());
    }

private:
    // The game's own flow signals ("failed", "death") reach the focus object, the last one posted.
    void DeliverGameSignals()
    {
        const meGameState* state = meGameState::GetInstance();
        // Signals are noticed by count and not queued: if the count went from 4 to 6 since the
        // last frame, one call delivers the sixth signal and the fifth is never passed on.
        if (state == nullptr || state->GetFlowSignalCount() == m_flowSignalsSeen)
            return;
        // Stored before the call below, so a signal posted from inside the handler still differs
        // from the stored count and is delivered next frame.
        m_flowSignalsSeen = state->GetFlowSignalCount();
        m_object->OnReceiveSignal(state->GetLastFlowSignal(), "");
    }

    meInGameFocusObject* m_object;
    uint32_t m_flowSignalsSeen = 0;
};

namespace
{
bool meInGameFlow_IsQuitting()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

double meInGameFlow_Now()
{
    return double(crTime_TicksToSeconds(crTime_GetTicks()));
}

bool meInGameFlow_TestRunning()
{
    const coTestFramework* framework = coTestFramework::GetInstance();
    return framework != nullptr && framework->IsReportOpen();
}

// OnHookFunction compares against its own literals and does not read this table, so a new command
// has to be added in both places.
const char* const k_hookCommands[] = {"resume", "quit", "restartCheckpoint", "restartMission"};
} // namespace

bool meInGameFlow_IsHookCommand(const char* command)
{
    if (command == nullptr)
        return false;
    for (const char* known : k_hookCommands)
        if (std::strcmp(command, known) == 0)
            return true;
    return false;
}

// The hook record is allocated here but filled only in OnStart; until m_hookInstalled is set it
// holds no callback to put back.
meInGameFlowNode::meInGameFlowNode(const crString& name)
    : m_previousHook(new qlnHookInstallation()), m_ownName(name)
{
    SetName(name);
}

meInGameFlowNode::~meInGameFlowNode()
{
    // Covers a node destroyed without OnStop. After a normal stop the flag is false, and the
    // callback is not restored a second time over one installed since.
    if (m_hookInstalled)
        qlnSetHookFunctionCallback(m_previousHook->function, m_previousHook->object, m_previousHook->value);
    // The entry leaves the stack before the focus object is destroyed, because it keeps a plain
    // pointer to that object and uses it on each update.
    RemoveFocusEntry();
    delete m_loader;
    m_loader = nullptr;
    if (m_focusObject != nullptr)
    {
        meInGameFocusObject::DestroyInstance();
        m_focusObject = nullptr;
        if (meGameState* state = meGameState::GetInstance())
            state->SetInGameFocusObject(nullptr);
    }
    delete m_previousHook;
}

// Only builds the entry; OnStart pushes it. Attaching again destroys the earlier entry, so that
// one must be off the focus stack by then.
void meInGameFlowNode::AttachFocusObject(meInGameFocusObject* object)
{
    m_focusObject = object;
    m_focusEntry = object != nullptr ? std::make_unique<meInGameFocusEntry>(object) : nullptr;
}

fwFocusObject* meInGameFlowNode::GetFocusEntry() const
{
    return m_focusEntry.get();
}

void meInGameFlowNode::HidePauseScreen()
{
    if (m_focusObject != nullptr)
        m_focusObject->HidePauseScreen();
}

// Takes the entry off the stack but keeps it alive, so a node stopped and started again can push
// the same entry.
void meInGameFlowNode::RemoveFocusEntry()
{
    if (m_focusEntry != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_focusEntry.get(), true);
}

// Blocks until the load completes or stops. The order is fixed: old targets and front end UI out,
// pool configuration switched, new targets made, mission pool pushed, and only then the focus
// object and loader created.
void meInGameFlowNode::OnActivate()
{
    if (JobSystem_GetImmediatePriorityThreadCount() > 0)
        crLog_Fatal("Job system threads/SPUs were not set back to the correct number of Immediate-only threads "
                    "(should be 0) - will KILL load times!\n");
    meGameState* state = meGameState::GetInstance();
    if (state != nullptr)
        state->SetInGameFlowNode(this);
    // The front end's pool goes before its memory pools do; the front end's plane views have given
    // their targets back with the UI.
    gfxRenderBuffer_DestroyTargetPool();
    if (muloQuillaneSystem_IsStarted())
        muloQuillaneSystem_Shutdown();

    const bool network = aiNetwork_IsNetworkGame();
    const char* mission = state != nullptr ? state->GetCurrentMission() : "";
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
    {
        if (network)
        {
            // The list form of the call ends at the null entry; a network mission names the shared
            // "mp_default" ahead of its own name.
            const char* const names[] = {"mp_default", mission, nullptr};
            pools->ApplyInGameConfiguration("NetworkInLevel", names, true);
        }
        else
        {
            pools->ApplyInGameConfiguration("InLevel", mission, true);
        }
    }
    // The player's settings in force before the mission's list is made (the deferred path's
    // G-buffer is on it when the lighting quality picks that path); the load's first step applies
    // them again.
    meMissionLoader_ApplyGraphicsSettings(meGraphicsSettings::Get());
    // The mission's list, made inside the configuration's "RenderTargets".
    gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_InGame);
    // Held for the whole mission; popped when the node deactivates.
    coMemoryPools::PushPool(coMemoryPoolType_GeneralGame);
    // Created after the push above and destroyed in OnDeactivate before the matching pop, so the
    // object stays within the pool's lifetime.
    AttachFocusObject(meInGameFocusObject::CreateInstance(this, m_ownName.c_str()));
    if (state != nullptr)
        state->SetInGameFocusObject(m_focusObject);

    // A local, so the screen and what it loaded are released when this function returns, after the
    // final frames and FinishLoad. Start precedes Begin, which puts the streaming of the screens
    // inside the measured time.
    gfxLoadingScreen loadingScreen(network);
    loadingScreen.Start(meInGameFlow_Now());
    loadingScreen.Begin(gfxLoadingScreen_Seed(double(crTime_GetSeconds())));
    const double loadStart = meInGameFlow_Now();
    m_loader = new meMissionLoader();
    if (state != nullptr)
        state->SetLoading(true);
    crLog_Info("meInGameFlowNode - loading mission <%s>\n", mission);

    const bool testRunning = meInGameFlow_TestRunning();
    m_slowSteps = 0;
    // A copy, because the loader's own name moves on once Step returns and the report needs the
    // name of the step that just ran.
    crString stepName(m_loader->GetStepName());
    double stepStart = meInGameFlow_Now();
    for (;;)
    {
        // True means there is nothing more to run, whether the load finished or stopped early;
        // IsComplete tells the two apart below. The call that returns true is not timed or
        // reported.
        if (m_loader->Step())
            break;
        const double now = meInGameFlow_Now();
        loadingScreen.UpdatePicture(now);
        // Two names are in play here: the screen is told the step about to run, while stepName
        // still holds the one that finished.
        loadingScreen.BeginStep(m_loader->GetStepName(), now);
        // Covers Step alone. With stepStart at 12.0 and now at 13.5 the step took 1.5 seconds,
        // which is over 1, so it counts as slow; in a test run it is also a priority 3 failure.
        const float seconds = float(now - stepStart);
        if (meInGameFlow_ReportLoadStep(stepName.c_str(), seconds, testRunning))
            ++m_slowSteps;
        loadingScreen.Draw();
        if (state == nullptr || state->IsSoundEnabled())
            if (fiSystem_IsStarted())
                fiSystem_Update();
        stepName = crString(m_loader->GetStepName());
        // Taken again after drawing and the file system update, so their time is not charged to
        // the next step.
        stepStart = meInGameFlow_Now();
    }
    if (testRunning)
        meInGameFlow_ReportLoad(m_slowSteps);
    if (m_loader->IsComplete())
        crLog_Info("meInGameFlowNode - mission <%s> loaded in %.1f ms\n", mission,
                   (meInGameFlow_Now() - loadStart) * 1000.0);
    if (state != nullptr)
    {
        state->SetMissionOutcome(0);
        state->SetLoading(false);
    }
    // The players who left while the mission loaded leave now.
    if (aiNetworkController* controller = aiNetworkController::GetInstance(); controller != nullptr && network)
        controller->ProcessQueuedPlayerLeaveEvents();
    // Every peer hears that this machine entered the game; the lobby's modifiers apply.
    if (network && m_loader->IsComplete())
    {
        aiNetwork::BeginGame();
        aiNetwork_ApplyLobbyModifiers();
    }

    // Kept for OnStart, which does not start a network match on a mission that failed to load.
    m_loadStopped = !m_loader->IsComplete();
    if (m_loadStopped)
    {
        crLog_Info("meInGameFlowNode - the load stopped before step [%s]\n", m_loader->GetStepName());
        // A load stopped by an error would leave the node waiting for ever: without a window
        // the run ends with a failure; with one the game goes back to the front end, which
        // shows the error.
        if (!meInGameFlow_IsQuitting() && !coGame_HasWindow())
        {
            crLog_Info("meInGameFlowNode - mission <%s> did not load; quitting\n", mission);
            coGame_RequestQuit(1);
        }
        else if (!meInGameFlow_IsQuitting())
        {
            crLog_Info("meInGameFlowNode - mission <%s> did not load; back to the front end\n", mission);
            // The error and the signal outlive the mission's pools.
            coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
            // Copied out of the loader, which OnDeactivate deletes before the front end can ask
            // for the text. An empty loader error gets a general message, so a stopped load does
            // not hand over an empty one.
            m_loadError = crString(m_loader->GetError().empty() ? "the mission did not load"
                                                                  : m_loader->GetError().c_str());
            if (fwFlowNode* parent = GetParent())
                fwFlowNode::PostSignal(parent, crString("goto"), crString("FrontEnd"));
            // Must match the push above, so that the mission's pool is current again for the rest
            // of the function.
            coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
        }
    }
    else
    {
        meInGameFlow_PresentEmptyFrames();
    }
    // Runs for a stopped load as well as a complete one.
    m_loader->FinishLoad();
    if (m_loader->IsComplete())
        crLog_Info("meInGameFlowNode - mission <%s> loaded (%d slow step(s))\n", mission, m_slowSteps);
    // Leaves the count at 0, the value the check at the top of this function demands on the next
    // activation.
    JobSystem_SetImmediatePriorityThreadCount(0);
}

// Hands the error over once: the first call returns the text and clears it, and later calls return
// an empty string until another load fails.
crString meInGameFlowNode::TakeLoadError()
{
    crString error = m_loadError;
    m_loadError = crString();
    return error;
}

void meInGameFlowNode::OnStart()
{
    if (m_focusEntry != nullptr)
        fwFocusStack::GetInstance()->PushBack(m_focusEntry.get(), false);
    const meGameState* state = meGameState::GetInstance();
    if (m_focusObject != nullptr && state != nullptr && state->DemoMode)
        m_focusObject->PauseForDemo();
    // Mission timing is reset here and not in OnActivate, so the time spent loading is not
    // counted.
    ResetForRestart();
    *m_previousHook = qlnSetHookFunctionCallback(&meInGameFlowNode::OnHookFunction, this, 0);
    m_hookInstalled = true;
    // The match starts only after the entry and the hook are in place, and not when the load
    // stopped or the game is shutting down.
    if (m_startsNetworkMatch && m_focusObject != nullptr && !m_loadStopped && aiNetwork_IsNetworkGame() &&
        !meInGameFlow_IsQuitting())
        m_focusObject->OnReceiveSignal("networkstart", "");
}

void meInGameFlowNode::OnStop()
{
    RemoveFocusEntry();
    HidePauseScreen();
    if (m_hookInstalled)
        qlnSetHookFunctionCallback(m_previousHook->function, m_previousHook->object, m_previousHook->value);
    // Cleared so that neither the destructor nor a second stop restores the old callback again.
    m_hookInstalled = false;
}

// Teardown order matters throughout: results are read while the mission still exists, its objects
// go while its pool is still pushed, and its render targets go before the pool configuration
// changes.
void meInGameFlowNode::OnDeactivate()
{
    // Comes first because everything below reads or frees what the simulation may still be using.
    if (m_focusObject != nullptr)
        m_focusObject->WaitForSimulation();
    if (aiNetwork_IsNetworkGame())
        aiNetwork_EndGame();
    aiNetwork_DropDeferredPlayerEntries();
    JobSystem_SetImmediatePriorityThreadCount(0);
    meGameState* state = meGameState::GetInstance();
    // Saved into the game state now, so the outcome can still be read after the mission is gone.
    if (const aiMission* mission = aiMission::GetInstance(); mission != nullptr && state != nullptr)
        state->SetMissionOutcome(int32_t(mission->GetStatus()));
    // The run's final state, with the simulation at rest and before the mission goes.
    aiStateHash_LogFinal();
    delete m_loader;
    m_loader = nullptr;
    // The records of the managers made and the stand-in calls run (read by tests) hold memory of
    // the mission's pools: they go with the mission.
    std::vector<std::string>().swap(aiManagerRecord_Get());
    // Swapping with an empty temporary gives the buffer back, where clear() would keep the
    // capacity allocated in the mission's pool.
    std::vector<std::string>().swap(aiStandInCalls_Get());
    // Off the stack, then destroyed, then the focus object: the entry must not outlive the object
    // it points to.
    RemoveFocusEntry();
    m_focusEntry.reset();
    if (m_focusObject != nullptr)
    {
        meInGameFocusObject::DestroyInstance();
        m_focusObject = nullptr;
    }
    if (state != nullptr)
        state->SetInGameFocusObject(nullptr);
    // Pairs with the push in OnActivate; whatever was allocated from the pool for the mission has
    // to be released above this line.
    coMemoryPools::PopPool(coMemoryPoolType_GeneralGame);
    // The mission's targets live in "RenderTargets", which the switch below destroys.
    gfxRenderBuffer_DestroyTargetPool();

    // When the game is quitting, neither the front end's pools nor its UI is set up again.
    if (!meInGameFlow_IsQuitting())
    {
        if (coMemoryPools* pools = coMemoryPools::GetInstance())
        {
            // The cast in the second call picks the overload taking a single name; a bare nullptr
            // would fit the list overload equally well.
            if (aiNetwork_IsNetworkGame())
                pools->ApplyInGameConfiguration("NetworkFrontEnd", "mp_default", true);
            else
                pools->ApplyInGameConfiguration("FrontEnd", static_cast<const char*>(nullptr), true);
        }
        // Outside network games the front end's UI comes back here: the global wad is requested
        // and two screens cached before the system starts.
        if (!aiNetwork_IsNetworkGame())
        {
            muloQuillaneSystem_RequestGlobalWad();
            muloQuillaneSystem_CacheScreen("frontend/debrief.qla");
            muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
            muloQuillaneSystem_Start(0);
        }
    }
    if (state != nullptr)
        state->SetInGameFlowNode(nullptr);
    // The front end's list, inside "FrontEndCommon".
    gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_FrontEnd);
}

void meInGameFlowNode::OnReceiveSignal(const crString& signal, const crString& argument)
{
    // A "goto" or "EndGame" that names this node itself is not a departure, so the focus entry and
    // pause screen are left alone; any other argument counts as leaving.
    const bool leaving = (signal == crString("goto") && !(argument == m_ownName)) ||
                         (signal == crString("EndGame") && !(argument == m_ownName));
    if (leaving)
    {
        RemoveFocusEntry();
        HidePauseScreen();
    }
    else if (signal == crString("ExitGame") && argument == crString("ResultScreen"))
    {
        // The focus entry stays on the stack in this case, since the focus object has to keep
        // updating to run its results state.
        HidePauseScreen();
        const meGameState* state = meGameState::GetInstance();
        if (state == nullptr || state->IsSoundEnabled())
            aiSound_PauseGame();
        if (m_focusObject != nullptr)
            m_focusObject->SetState(InGameFocusObjectState_Results);
    }
    // The base class gets every signal, including those handled above.
    fwFlowNode::OnReceiveSignal(signal, argument);
}

// Static because the UI takes a plain function; context is the node that OnStart passed in. The
// result is 0 for all commands.
int32_t meInGameFlowNode::OnHookFunction(const char* command, void* context, int32_t)
{
    meInGameFlowNode* node = static_cast<meInGameFlowNode*>(context);
    // A null command becomes empty text, which matches no branch below but is still posted to the
    // parent.
    const crString text(command != nullptr ? command : "");
    if (node == nullptr)
        return 0;
    crLog_Info("meInGameFlowNode - hook \"%s\"\n", text.c_str());
    // The parent hears the command before this node acts on it, whether or not a branch below
    // recognises it.
    if (fwFlowNode* parent = node->GetParent())
        fwFlowNode::PostSignal(parent, text, crString());
    meGameState* state = meGameState::GetInstance();
    if (text == crString("resume"))
    {
        // The focus object knows this command under another name, "continue".
        node->SendToFocusObject("continue");
    }
    else if (text == crString("quit"))
    {
        // A network game outside the local network writes its players' leaderboard rows (once
        // per game: the mission's end may have written them).
        if (state != nullptr && aiNetwork_IsNetworkGame() && !state->NetworkLANMode)
            if (meStatisticsCollector* statistics = state->GetStatisticsCollector())
                muloLeaderboard_SubmitGameResults(*statistics);
        if (state != nullptr)
            state->SetEndOfMissionCode(2);
    }
    else if (text == crString("restartCheckpoint"))
    {
        // Only records the request in the game state; nothing restarts inside the callback. The
        // value is 1 for the checkpoint and 2 for the whole mission.
        if (state != nullptr)
            state->SetRestartRequest(1);
    }
    else if (text == crString("restartMission"))
    {
        if (state != nullptr)
            state->SetRestartRequest(2);
    }
    return 0;
}

void meInGameFlowNode::ResetForRestart()
{
    ++m_timingResets;
    meInGameCommon_ResetMissionTiming();
}

void meInGameFlowNode::SendToFocusObject(const char* signal)
{
    if (m_focusObject != nullptr)
        m_focusObject->OnReceiveSignal(signal != nullptr ? signal : "", "");
}
