// The in-game focus object's frame: fixed steps paced against a test clock, the catch-up frame,
// pause and continue, the screen-state refusals and the end-of-mission signals.
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TimeManager.h"
#include "FileIO/FI_TestSupport.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/InGame/ME_ResultsScreen.h"
#include "UI/Core/QLN_Hook.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "../../DevSupport/DS_TestFont.h"
#include "SL_EmitterTestSupport.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/NG_TrafficStatistics.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Utility/CR_Time.h"
#include "TW_TestSupport.h"

namespace
{
constexpr double kStep = 1.0 / 30.0;

struct TestClock
{
    double now = 100.0;
    std::vector<uint32_t> sleeps;
};

double ClockNow(void* user)
{
    return static_cast<TestClock*>(user)->now;
}

void ClockSleep(uint32_t milliseconds, void* user)
{
    TestClock* clock = static_cast<TestClock*>(user);
    clock->sleeps.push_back(milliseconds);
    clock->now += milliseconds / 1000.0;
}

class OwnerNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    std::vector<std::string> received;
};

class InGameFocusObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meGameState::CreateInstance();
        coTimeManager::CreateInstance();
        fwFlowNode_CreateSignalQueue();
        meInGameFocusObject::SetPacingHooks(ClockNow, ClockSleep, &m_clock);
        m_owner = new OwnerNode();
        m_game = new meInGameFocusObject(m_owner, "InGame");
    }
    void TearDown() override
    {
        delete m_game;
        fwFlowNode_DispatchSignals();
        delete m_owner;
        fwFlowNode_DestroySignalQueue();
        meInGameFocusObject::SetPacingHooks(nullptr, nullptr, nullptr);
        coTimeManager::DestroyInstance();
        meGameState::DestroyInstance();
    }

    // One update whose frame, measured from the previous update's timing point (its sleep
    // included), took the given number of steps; answers the simulation frames it ran.
    uint32_t UpdateAfter(double frameSteps)
    {
        double slept = 0.0;
        for (uint32_t milliseconds : m_clock.sleeps)
            slept += milliseconds / 1000.0;
        const double work = frameSteps * kStep - slept;
        m_clock.now += work > 0.0 ? work : 0.0;
        m_clock.sleeps.clear();
        const uint32_t before = m_game->GetSimulatedFrameCount();
        m_game->Update();
        return m_game->GetSimulatedFrameCount() - before;
    }

    bool Slept() const { return !m_clock.sleeps.empty() && m_clock.sleeps[0] > 0; }

    TestClock m_clock;
    OwnerNode* m_owner = nullptr;
    meInGameFocusObject* m_game = nullptr;
};

TEST_F(InGameFocusObjectTest, FramesRunOneFixedStepAndSleepTheRestOrCatchUpOnce)
{
    // The first update starts the clocks and sleeps a whole step.
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    ASSERT_EQ(m_clock.sleeps.size(), 1u);
    EXPECT_EQ(m_clock.sleeps[0], 33u);

    struct Case
    {
        double frameSteps; // the frame's length in steps
        uint32_t simulated;
        bool catchUp;
    };
    const Case cases[] = {
        {1.0, 1, false},  // on time: sleeps the rest of its step
        {1.5, 1, false},  // late within the margin
        {1.85, 1, false}, // 0.85 behind: no catch-up
        {1.95, 2, true},  // 0.95 behind: one extra frame, no sleep
        {5.0, 2, true},   // far behind: still only one extra frame
        {1.0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frameSteps);
        EXPECT_EQ(UpdateAfter(c.frameSteps), c.simulated);
        if (c.catchUp)
        {
            EXPECT_FALSE(Slept());
        }
        // The sleep never goes beyond the step.
        for (uint32_t milliseconds : m_clock.sleeps)
            EXPECT_LE(milliseconds, 33u);
    }
    // A frame that did little work sleeps the rest of its step.
    m_clock.sleeps.clear();
    EXPECT_EQ(UpdateAfter(0.2), 1u);
    EXPECT_TRUE(Slept());
}

TEST_F(InGameFocusObjectTest, TheSimulationReadsTheFrameNumberOfTheRunningFocusObject)
{
    for (double work : {0.0, 1.0, 1.0})
    {
        UpdateAfter(work);
        EXPECT_EQ(meInGame_GetFrameNumber(), m_game->GetFrameNumber());
    }
    EXPECT_GT(meInGame_GetFrameNumber(), 0u);
    // Once the object is gone the simulation reads 0.
    delete m_game;
    m_game = nullptr;
    EXPECT_EQ(meInGame_GetFrameNumber(), 0u);
}

TEST_F(InGameFocusObjectTest, RenderAllFramesRunsExactlyOneStepPerUpdateWithoutSleeping)
{
    twScopedEnvironment environment({"tarnwing", "-renderAllFrames"});
    for (double work : {0.0, 0.2, 3.0, 10.0, 0.0})
    {
        EXPECT_EQ(UpdateAfter(work), 1u) << work;
        EXPECT_TRUE(m_clock.sleeps.empty()) << work;
    }
    // Catch-up frames asked for by a camera cut are not run either.
    m_game->RequestCatchUpFrames();
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    EXPECT_EQ(m_game->GetPendingFrameSteps(), 0u);
}

TEST_F(InGameFocusObjectTest, PauseHaltsTheSimulationUntilContinue)
{
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    const uint32_t frame = m_game->GetFrameNumber();
    m_game->OnReceiveSignal("pause", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    EXPECT_TRUE(m_game->IsPaused());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(UpdateAfter(1.0), 0u);
    EXPECT_FALSE(m_game->IsSimulationEnabled());
    // Paused updates do not count as frames.
    EXPECT_EQ(m_game->GetFrameNumber(), frame);
    m_game->OnReceiveSignal("continue", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    EXPECT_TRUE(m_game->IsSimulationEnabled());
    EXPECT_GT(m_game->GetFrameNumber(), frame);

    // A failure in single player opens the pause screen in failure mode at once.
    m_game->OnReceiveSignal("failed", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    EXPECT_TRUE(m_game->IsFailed());
    EXPECT_EQ(UpdateAfter(1.0), 0u);
}

TEST_F(InGameFocusObjectTest, UnsupportedStateChangesAreRefusedAndLogged)
{
    struct Case
    {
        InGameFocusObjectState from;
        InGameFocusObjectState to;
        bool allowed;
    };
    const Case cases[] = {
        {InGameFocusObjectState_Playing, InGameFocusObjectState_Paused, true},
        {InGameFocusObjectState_Paused, InGameFocusObjectState_Playing, true},
        {InGameFocusObjectState_Playing, InGameFocusObjectState_Results, true},
        {InGameFocusObjectState_Paused, InGameFocusObjectState_Results, true},
        {InGameFocusObjectState_Playing, InGameFocusObjectState_Playing, false},
        {InGameFocusObjectState_Playing, InGameFocusObjectState_Scoreboard, true},
        {InGameFocusObjectState_Playing, InGameFocusObjectState_PlaneSelect, true},
        {InGameFocusObjectState_Paused, InGameFocusObjectState_Scoreboard, true},
        {InGameFocusObjectState_Paused, InGameFocusObjectState_PlaneSelect, true},
        {InGameFocusObjectState_Scoreboard, InGameFocusObjectState_Playing, true},
        {InGameFocusObjectState_Scoreboard, InGameFocusObjectState_Paused, true},
        {InGameFocusObjectState_Scoreboard, InGameFocusObjectState_PlaneSelect, true},
        {InGameFocusObjectState_PlaneSelect, InGameFocusObjectState_Playing, true},
        {InGameFocusObjectState_PlaneSelect, InGameFocusObjectState_Paused, true},
        {InGameFocusObjectState_PlaneSelect, InGameFocusObjectState_Scoreboard, true},
        // The results come only from play or the pause screen, and lead nowhere.
        {InGameFocusObjectState_Scoreboard, InGameFocusObjectState_Results, false},
        {InGameFocusObjectState_PlaneSelect, InGameFocusObjectState_Results, false},
        {InGameFocusObjectState_Results, InGameFocusObjectState_Playing, false},
        {InGameFocusObjectState_Results, InGameFocusObjectState_Paused, false},
        {InGameFocusObjectState_Scoreboard, InGameFocusObjectState_Scoreboard, false},
        {InGameFocusObjectState_PlaneSelect, InGameFocusObjectState_PlaneSelect, false},
        {InGameFocusObjectState_Paused, InGameFocusObjectState_Paused, false},
        {InGameFocusObjectState_Playing, InGameFocusObjectState(7), false},
        {InGameFocusObjectState_Playing, InGameFocusObjectState(-1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        if (c.from != InGameFocusObjectState_Playing)
            m_game->SetState(c.from);
        ASSERT_EQ(m_game->GetState(), c.from);
        twLogCapture log;
        m_game->SetState(c.to);
        EXPECT_EQ(m_game->GetState(), c.allowed ? c.to : c.from);
        const std::string refusal = "Tried to transition to unsupported InGameFocusObjectState [" +
                                    std::to_string(int(c.to)) + "] from state [" + std::to_string(int(c.from)) + "]";
        EXPECT_EQ(log.Text().find(refusal) != std::string::npos, !c.allowed) << log.Text();
    }
}

TEST_F(InGameFocusObjectTest, TheEndOfMissionCodeBecomesTheOwnersExitSignal)
{
    struct Case
    {
        int32_t code;
        const char* posted; // empty: nothing
        int32_t after;
    };
    const Case cases[] = {{1, "ExitGame(ResultScreen)", 0}, {2, "ExitGame(ResultScreen)", 0},
                          {3, "ExitGame(GreenScreen)", 0},  {4, "ExitGame(FrontEnd)", 0},
                          {6, "", 6},                       {0, "", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        m_owner->received.clear();
        meGameState::GetInstance()->SetMissionEndState(c.code);
        UpdateAfter(1.0);
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(meGameState::GetInstance()->GetMissionEndState(), c.after);
        if (c.posted[0] == '\0')
        {
            EXPECT_TRUE(m_owner->received.empty());
        }
        else
        {
            EXPECT_EQ(m_owner->received, std::vector<std::string>{c.posted});
        }
    }
}

TEST_F(InGameFocusObjectTest, ReduceFrameRateStretchesTheFrameTargetButNotTheStep)
{
    delete m_game;
    twScopedEnvironment environment({"tarnwing", "-reduce_frame_rate", "2"});
    meInGameFocusObject::SetPacingHooks(ClockNow, ClockSleep, &m_clock);
    m_game = new meInGameFocusObject(m_owner, "InGame");
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    ASSERT_EQ(m_clock.sleeps.size(), 1u);
    // A target of 1/15 s; the simulation still steps 1/30 s.
    EXPECT_EQ(m_clock.sleeps[0], 66u);
    EXPECT_FLOAT_EQ(coTimeManager::GetInstance()->GetTimeStep(), float(kStep));
}

TEST_F(InGameFocusObjectTest, NetworkSignalsRespawnThroughThePlaneSelectAndKeepTheSavedState)
{
    meGameState::GetInstance()->SetNetworkGame(true);
    // "networkstart" while playing opens the plane select; a respawn plays on.
    m_game->OnReceiveSignal("networkstart", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_PlaneSelect);
    m_game->OnReceiveSignal("onrespawn", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);

    // Arriving in the pause screen, it waits for "continue", which goes to the plane select.
    m_game->OnReceiveSignal("pause", "");
    m_game->OnReceiveSignal("networkstart", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    EXPECT_TRUE(m_game->IsRespawnPending());
    m_game->OnReceiveSignal("continue", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_PlaneSelect);
    EXPECT_FALSE(m_game->IsRespawnPending());
    m_game->OnReceiveSignal("onrespawn", "");

    // "pause" with the scoreboard open keeps the state saved before it.
    m_game->ToggleScoreboard();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Scoreboard);
    m_game->OnReceiveSignal("pause", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    EXPECT_EQ(m_game->GetSavedState(), InGameFocusObjectState_Playing);
    m_game->OnReceiveSignal("continue", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);

    // The scoreboard opened from the pause screen goes back to it; the plane select ignores it.
    m_game->OnReceiveSignal("pause", "");
    m_game->SetState(InGameFocusObjectState_Scoreboard);
    m_game->ToggleScoreboard();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    m_game->SetState(InGameFocusObjectState_PlaneSelect);
    m_game->ToggleScoreboard();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_PlaneSelect);
}

TEST_F(InGameFocusObjectTest, APauseHaltsANetworkGameOnlyWhereItIsPausable)
{
    meGameState* state = meGameState::GetInstance();
    struct Case
    {
        bool network;
        bool pausable;
        bool halted;
    };
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}})
    {
        SCOPED_TRACE(std::to_string(c.network) + std::to_string(c.pausable));
        state->SetNetworkGame(c.network);
        state->NetworkPausable = c.pausable;
        m_game->OnReceiveSignal("pause", "");
        EXPECT_TRUE(m_game->IsPaused());
        EXPECT_EQ(m_game->IsHalted(), c.halted);
        m_game->OnReceiveSignal("continue", "");
        EXPECT_FALSE(m_game->IsHalted());
    }
    state->NetworkPausable = false;
}

TEST_F(InGameFocusObjectTest, ADeathOpensTheFailurePauseOnceTheDeathFadeHasArrived)
{
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    m_game->OnReceiveSignal("death", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    // The fade on its way: the game plays on.
    gfxFullScreenEffects_SetDeathEffectState(3);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    EXPECT_LT(gfxFullScreenEffects_GetDeathEffectAmount(), 2.0f);
    // Arrived: the pause screen in failure mode, the simulation halted in that update.
    gfxFullScreenEffects_SetDeathEffectState(4);
    EXPECT_EQ(UpdateAfter(1.0), 0u);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    EXPECT_TRUE(m_game->IsFailed());
    EXPECT_TRUE(m_game->IsHalted());
    // Leaving the game resets the fade.
    m_game->OnReceiveSignal("ExitGame", "FrontEnd");
    EXPECT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 0.0f);

    // A death while a restart is asked for opens nothing.
    delete m_game;
    m_game = new meInGameFocusObject(m_owner, "InGame");
    meGameState::GetInstance()->SetRestartRequest(1);
    m_game->OnReceiveSignal("death", "");
    meGameState::GetInstance()->SetRestartRequest(0);
    gfxFullScreenEffects_SetDeathEffectState(4);
    m_game->UpdateInput();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    gfxFullScreenEffects_ResetDeathEffect();
}

// The player's death and a failure reach the running mission in single player only, and only
// when they open the failure pause (not while paused or while a restart is asked for).
TEST_F(InGameFocusObjectTest, ADeathOrFailureFailsTheMissionInSinglePlayer)
{
    struct Case
    {
        const char* signal;
        bool network;
        bool paused;
        int32_t restartRequest;
        bool fails;
    };
    const Case cases[] = {
        {"death", false, false, 0, true},  {"failed", false, false, 0, true}, {"death", true, false, 0, false},
        {"failed", true, false, 0, false}, {"death", false, true, 0, false},  {"death", false, false, 2, false},
        {"continue", false, false, 0, false},
    };
    meGameState* state = meGameState::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.signal) + (c.network ? " network" : "") + (c.paused ? " paused" : "") +
                     " restart " + std::to_string(c.restartRequest));
        aiMission::CreateInstance();
        delete m_game;
        state->SetNetworkGame(c.network);
        m_game = new meInGameFocusObject(m_owner, "InGame");
        if (c.paused)
            m_game->OnReceiveSignal("pause", "");
        state->SetRestartRequest(c.restartRequest);
        m_game->OnReceiveSignal(c.signal, "");
        state->SetRestartRequest(0);
        EXPECT_EQ(aiMission::GetInstance()->GetStatus(), c.fails ? aiMissionStatus_Failed : aiMissionStatus_Running);
        aiMission::DestroyInstance();
    }
    state->SetNetworkGame(false);
    fwFlowNode_DispatchSignals();
}

// The pause screen's restart requests are acted on at the start of the next update: the pause
// closes, the mission restarts (its simulation batch rebuilt) and the request is spent.
TEST_F(InGameFocusObjectTest, RestartRequestsAreActedOnAtTheStartOfTheNextUpdate)
{
    meGameState* state = meGameState::GetInstance();
    state->SetInGameFocusObject(m_game);
    struct Case
    {
        int32_t request;
        bool checkpointManager;
    };
    for (const Case& c : {Case{2, false}, Case{2, true}, Case{1, true}, Case{1, false}})
    {
        SCOPED_TRACE(std::to_string(c.request) + (c.checkpointManager ? " with checkpoints" : ""));
        if (c.checkpointManager)
            meCheckpointManager::CreateInstance();
        EXPECT_EQ(UpdateAfter(1.0), 1u);
        m_game->OnReceiveSignal("pause", "");
        ASSERT_TRUE(m_game->IsPaused());
        state->SetRestartRequest(c.request);
        twLogCapture log;
        // The update that restarts ends there: the restarted mission takes its first step in the
        // next update, as a freshly loaded one does; the pause is closed.
        EXPECT_EQ(UpdateAfter(1.0), 0u);
        EXPECT_FALSE(m_game->IsPaused());
        EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
        // Without a checkpoint taken, a checkpoint restart becomes a mission restart.
        EXPECT_NE(log.Text().find("meInGameFocusObject::FinaliseGodBatch()"), std::string::npos);
        EXPECT_EQ(state->GetRestartRequest(), 0);
        if (c.checkpointManager)
        {
            EXPECT_FALSE(meCheckpointManager::GetInstance()->HasCheckpoint());
            EXPECT_EQ(meCheckpointManager::GetInstance()->GetState(), meCheckpointState_Idle);
            meCheckpointManager::DestroyInstance();
        }
        // Spent: the next update restarts nothing.
        twLogCapture after;
        EXPECT_EQ(UpdateAfter(1.0), 1u);
        EXPECT_EQ(after.Text().find("FinaliseGodBatch"), std::string::npos);
    }
    state->SetInGameFocusObject(nullptr);
}

TEST_F(InGameFocusObjectTest, PauseForProfileOpensThePauseScreenAtItsFrameAndAHundredLater)
{
    delete m_game;
    twScopedEnvironment environment({"tarnwing", "-pauseForProfile", "50"});
    m_game = new meInGameFocusObject(m_owner, "InGame");
    EXPECT_EQ(m_game->GetPauseForProfileFrame(), 50);
    twLogCapture log;
    std::vector<uint32_t> pausedAt;
    UpdateAfter(0.0);
    while (m_game->GetFrameNumber() < 200)
    {
        UpdateAfter(1.0);
        if (m_game->IsPaused())
        {
            pausedAt.push_back(m_game->GetFrameNumber());
            // Paused updates count no frames.
            UpdateAfter(1.0);
            EXPECT_EQ(m_game->GetFrameNumber(), pausedAt.back());
            m_game->OnReceiveSignal("continue", "");
        }
    }
    EXPECT_EQ(pausedAt, (std::vector<uint32_t>{50, 150}));
    EXPECT_NE(log.Text().find("Enter the pause menu for profiling purposes"), std::string::npos);
}

TEST_F(InGameFocusObjectTest, PauseForProfileWithoutAValuePausesAtFrameAHundred)
{
    delete m_game;
    twScopedEnvironment environment({"tarnwing", "-pauseForProfile"});
    m_game = new meInGameFocusObject(m_owner, "InGame");
    EXPECT_EQ(m_game->GetPauseForProfileFrame(), 100);
}

TEST_F(InGameFocusObjectTest, ANetworkEndWaitsForTheStatisticsBetweenTwoAndTenSeconds)
{
    meGameState* state = meGameState::GetInstance();
    state->SetNetworkGame(true);
    state->SetNetworkResultHandled(true);
    static double s_networkClock = 0.0;
    ngTimeManager::SetClockSource([] { return s_networkClock; });
    struct Case
    {
        bool synced;
        double completesAfter; // seconds of waiting after which the mission completes
    };
    ngTimeManager* network = new ngTimeManager();
    // One present player whose "SyncedStats" tells whether its end-of-game values arrived.
    const ngPropertyDefinition syncedStats("SyncedStats", ngPropertyKind_Integer);
    ngPlayerManager players;
    ngPlayer* player = players.GetPlayer(uint32_t(players.AddPlayer(0, 7, 1, "peer")));
    ASSERT_NE(player, nullptr);
    player->m_properties.AddValue(syncedStats.CreateValue());
    ngPropertyValue* synced = player->m_properties.FindValue("SyncedStats");
    ASSERT_NE(synced, nullptr);
    for (const Case& c : {Case{true, 2.0}, Case{false, 10.0}})
    {
        SCOPED_TRACE(c.synced);
        aiMission::CreateInstance();
        aiNetwork_GetSettings().gameHasEnded = false;
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        synced->SetFromInt(c.synced ? 1 : 0);
        EXPECT_EQ(meGameState::GetStatistics()->AreAllPlayersStatisticsSynced(), c.synced);
        aiMission::GetInstance()->EndNetworkGame();
        s_networkClock = 50.0;
        UpdateAfter(1.0);
        for (double waited : {1.0, c.completesAfter - 0.25})
        {
            s_networkClock = 50.0 + waited;
            UpdateAfter(1.0);
            EXPECT_NE(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Completed) << waited;
            EXPECT_FALSE(aiNetwork_GetSettings().gameHasEnded);
        }
        s_networkClock = 50.0 + c.completesAfter + 0.25;
        UpdateAfter(1.0);
        EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Completed);
        EXPECT_TRUE(aiNetwork_GetSettings().gameHasEnded);
        aiMission::DestroyInstance();
    }
    delete network;
    // Without a network time manager the end is dropped.
    state->SetMissionEndState(aiMissionEndState_NetworkEnded);
    UpdateAfter(1.0);
    EXPECT_EQ(state->GetMissionEndState(), 0);
    aiNetwork_GetSettings().gameHasEnded = false;
    ngTimeManager::SetClockSource(nullptr);
    state->SetNetworkResultHandled(false);
}

TEST_F(InGameFocusObjectTest, ANetworkGameEndingWithErrorsActiveIsDeadstated)
{
    struct Claimer : ngErrorListener
    {
        void OnErrorRaised(ngError& error) override { error.Claim(); }
    } claimer;
    ngErrorManager errors;
    errors.AddListener(&claimer);
    errors.PostErrorId(39);
    ngErrorManager::SetSystemManager(&errors);
    meGameState::GetInstance()->SetNetworkGame(true);
    meGameState::GetInstance()->SetMissionEndState(1);
    UpdateAfter(1.0);
    fwFlowNode_DispatchSignals();
    EXPECT_EQ(meGameState::GetInstance()->GetMissionEndState(), 0);
    EXPECT_TRUE(m_owner->received.empty());
    EXPECT_STREQ(ngTrace_GetLastLine(),
                 "Deadstated the meInGameFocusObject, as the network has errors active at end of game...\n");
    // Without errors the game leaves.
    errors.ResolveAllErrors(3, 3);
    meGameState::GetInstance()->SetMissionEndState(1);
    UpdateAfter(1.0);
    fwFlowNode_DispatchSignals();
    EXPECT_EQ(m_owner->received, std::vector<std::string>{"ExitGame()"});
    ngErrorManager::SetSystemManager(nullptr);
    errors.RemoveListener(&claimer);
}

TEST_F(InGameFocusObjectTest, AHiddenWorldDrawsNothingButTheSimulationGoesOn)
{
    aiCutsceneManager::CreateInstance();
    std::vector<std::string> steps;
    meInGameCommon::SetStepRecorder(&steps);
    aiCutsceneManager::GetInstance()->worldVisible = false;
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    for (const char* absent : {"ShadowJobBatch", "cpu-render", "Particles render compositor", "Cityscape pre-cull"})
        EXPECT_EQ(std::count(steps.begin(), steps.end(), absent), 0) << absent;
    steps.clear();
    aiCutsceneManager::GetInstance()->worldVisible = true;
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    for (const char* present : {"ShadowJobBatch", "cpu-render", "Particles render compositor"})
        EXPECT_EQ(std::count(steps.begin(), steps.end(), present), 1) << present;
    meInGameCommon::SetStepRecorder(nullptr);
    aiCutsceneManager::DestroyInstance();
}

TEST_F(InGameFocusObjectTest, TheScoreboardRequestTogglesTheScoreboardAtTheNextUpdate)
{
    meGameState::GetInstance()->SetNetworkGame(true);
    meInGameFocusObject::RequestScoreboard();
    UpdateAfter(0.0);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Scoreboard);
    meInGameFocusObject::RequestScoreboard();
    UpdateAfter(1.0);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
}

TEST_F(InGameFocusObjectTest, AMissionRestartRebuildsTheSimulationBatch)
{
    meGameState* state = meGameState::GetInstance();
    state->SetInGameFocusObject(m_game);
    twLogCapture log;
    state->RestartMission(1);
    EXPECT_NE(log.Text().find("meInGameFocusObject::FinaliseGodBatch()"), std::string::npos);
    state->SetInGameFocusObject(nullptr);
}

// The scripts' contrast and brightness changes add to the stage in force. A restart gives the
// stage the level's light back and forgets the requests, so that the restarted scripts' changes
// land on the level's light once, as after a fresh load (the restart had drawn brighter).
TEST_F(InGameFocusObjectTest, ARestartGivesTheStageTheLevelsLightBack)
{
    const bool made = gfxEnvironment::GetInstance() == nullptr;
    if (made)
        gfxEnvironment::CreateInstance();
    gfxEnvironment* environment = gfxEnvironment::GetInstance();
    gfxStageSettings stage = gfxEnvironment_NeutralStage();
    stage.LightSettings.Brightness = 0.2f;
    stage.LightSettings.Contrast = 1.1f;
    environment->SetCurrentStage(&stage);
    gfxWorldAppearance_AddBrightness(0.3f);
    gfxWorldAppearance_AddContrast(-0.4f);
    ASSERT_FLOAT_EQ(environment->GetCurrentStage()->LightSettings.Brightness, 0.5f);
    ASSERT_FLOAT_EQ(environment->GetCurrentStage()->LightSettings.Contrast, 0.7f);

    meGameState* state = meGameState::GetInstance();
    state->SetInGameFocusObject(m_game);
    state->RestartMission(1);
    ASSERT_NE(environment->GetCurrentStage(), nullptr);
    EXPECT_FLOAT_EQ(environment->GetCurrentStage()->LightSettings.Brightness, 0.2f);
    EXPECT_FLOAT_EQ(environment->GetCurrentStage()->LightSettings.Contrast, 1.1f);
    EXPECT_EQ(gfxWorldAppearance_Get().brightness, 0.0f);
    EXPECT_EQ(gfxWorldAppearance_Get().contrast, 0.0f);
    // The restarted mission's script adds its change once.
    gfxWorldAppearance_AddBrightness(0.3f);
    EXPECT_FLOAT_EQ(environment->GetCurrentStage()->LightSettings.Brightness, 0.5f);
    state->SetInGameFocusObject(nullptr);
    gfxWorldAppearance_Reset();
    if (made)
        gfxEnvironment::DestroyInstance();
    else
        environment->SetCurrentStage(nullptr);
}

// The restart is bracketed by its two lines; a mission restart spends the request and ends its
// phase, a checkpoint restore (phase 1) leaves both to the restore.
TEST_F(InGameFocusObjectTest, ARestartLogsItsBracketAndOnlyAMissionRestartSpendsTheRequest)
{
    meGameState* state = meGameState::GetInstance();
    state->SetInGameFocusObject(m_game);
    struct Case
    {
        int32_t phase;
        int32_t request;
        int32_t phaseAfter;
        int32_t requestAfter;
    };
    for (const Case& c : {Case{0, 2, 0, 0}, Case{1, 1, 1, 1}})
    {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        state->SetRestartPhase(c.phase);
        state->SetRestartRequest(c.request);
        twLogCapture log;
        state->RestartMission(c.phase == 1 ? 0 : 1);
        const std::string text = log.Text();
        const size_t begin = text.find("About to Restart Mission\n");
        const size_t batch = text.find("meInGameFocusObject::FinaliseGodBatch()");
        const size_t end = text.find("Restart Mission Complete\n");
        ASSERT_NE(begin, std::string::npos) << text;
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_LT(begin, batch);
        EXPECT_LT(batch, end);
        EXPECT_EQ(state->GetRestartPhase(), c.phaseAfter);
        EXPECT_EQ(state->GetRestartRequest(), c.requestAfter);
    }
    state->SetRestartPhase(0);
    state->SetRestartRequest(0);
    state->SetInGameFocusObject(nullptr);
}

// More than 1024 bytes of Lua-pool fragmentation are reported on screen and in the log, in
// whole kilobytes; 1024 and less are not.
TEST_F(InGameFocusObjectTest, LuaPoolFragmentationAboveOneKilobyteIsReportedInWholeKilobytes)
{
    struct Case
    {
        size_t bytes;
        const char* text; // null: no report
    };
    const Case cases[] = {{0, nullptr},    {1024, nullptr}, {1025, "fragmented 1K on"},
                          {2047, "fragmented 1K on"}, {2048, "fragmented 2K on"}, {107 * 1024 + 1023, "fragmented 107K on"}};
    // A development run: retail runs show nothing on screen.
    const twScopedEnvironment environment({"tarnwing", "-serve"});
    dsDebugMessage::CreateInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        dsDebugMessage::GetInstance()->Clear();
        twLogCapture log;
        EXPECT_EQ(meInGame_ReportLuaFragmentation(c.bytes), c.text != nullptr);
        const std::vector<crString>& shown = dsDebugMessage::GetInstance()->GetMessages();
        if (c.text == nullptr)
        {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(log.Text().find("Lua pool"), std::string::npos);
            continue;
        }
        const std::string line = std::string("Lua pool was ") + c.text + " checkpoint restart - check pool for leaks";
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(std::string(shown[0].c_str()).find(line), std::string::npos) << shown[0].c_str();
        EXPECT_NE(log.Text().find(line), std::string::npos) << log.Text();
    }
    dsDebugMessage::DestroyInstance();
}

TEST_F(InGameFocusObjectTest, RequestedCatchUpFramesRunAtTheNextUpdate)
{
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    m_game->RequestCatchUpFrames();
    EXPECT_EQ(UpdateAfter(1.0), 3u);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
}
TEST_F(InGameFocusObjectTest, TheWorldStepRunsTheEffectsWhileParticlesAreEnabled)
{
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    // An effect of no components whose late event keeps it running.
    slEffectPrototype prototype(nullptr);
    prototype.SetName("pending");
    prototype.GetSchedule().AddEvent().time = 100.0f;
    slEffectInstance* instance = nullptr;
    ASSERT_NE(effects.CreateEffect(&instance, &prototype, nullptr), nullptr);

    EXPECT_EQ(UpdateAfter(0.0), 1u);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    const float running = instance->GetTime();
    EXPECT_NEAR(running, 2.0f * kStep, 1e-4f);
    EXPECT_EQ(effects.GetEffectSystem()->GetFrameCounter(), 2u);

    meGameState::GetInstance()->SetParticlesEnabled(false);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    EXPECT_EQ(instance->GetTime(), running);
    meGameState::GetInstance()->SetParticlesEnabled(true);
    effects.ReleaseEffect(&instance);
}
} // namespace

TEST_F(InGameFocusObjectTest, ACutsceneCameraBlendingInSetsTheCutsceneStateWhileTheObjectLives)
{
    EXPECT_EQ(m_game->GetCutsceneCameraState(), 0);
    gfxCamera_BlendToCutsceneCamera(false, 0.0f, 6);
    EXPECT_EQ(m_game->GetCutsceneCameraState(), 2);
    // Gone with its object: a later blend reaches no focus object.
    delete m_game;
    m_game = nullptr;
    gfxCamera_BlendToCutsceneCamera(true, 0.0f, 6);
    m_game = new meInGameFocusObject(m_owner, "InGame");
    EXPECT_EQ(m_game->GetCutsceneCameraState(), 0);
}

// The game time runs from the authoritative time set by the host; the host's entry is kept in
// seconds from that stamp, and an entry recorded before the first update is re-based on it.
TEST_F(InGameFocusObjectTest, TheGameTimeRunsFromTheAuthoritativeTimeAndTheHostEntryIsRebased)
{
    twLogCapture log;
    m_clock.now = 200.0;
    m_game->SetAuthoritativeTime(30.0f);
    EXPECT_FLOAT_EQ(m_game->GetMatchTime(), 30.0f);
    m_clock.now = 202.5;
    EXPECT_FLOAT_EQ(m_game->GetMatchTime(), 32.5f);
    m_game->MarkHostEntryTime();
    EXPECT_FLOAT_EQ(m_game->GetHostEntryTime(), 2.5f);
    EXPECT_NE(log.Text().find("AUTHORITATIVE TIME 30.000000"), std::string::npos);
    EXPECT_NE(log.Text().find("HOST ENTRY TIME 2.500000"), std::string::npos);

    // In a network game the first update stamps the clock again: the entry becomes the seconds
    // from the old stamp to now, less the entry (4.0 - 2.5).
    meGameState::GetInstance()->SetNetworkGame(true);
    m_clock.now = 204.0;
    UpdateAfter(0.0);
    EXPECT_FLOAT_EQ(m_game->GetHostEntryTime(), 1.5f);
    meGameState::GetInstance()->SetNetworkGame(false);
}

// A screen whose movie did not stream is absent ("IO Error streaming %s"): without the pause
// screen a failure still leaves through the menu's "quit", and a missing results screen is
// skipped to the debriefing; with their movies the screens are made and act themselves.
TEST_F(InGameFocusObjectTest, ScreensWhoseMovieFailedToStreamAreAbsentAndTolerated)
{
    static std::vector<std::string> s_hookCalls;
    const qlnHookInstallation previous = qlnSetHookFunctionCallback(
        [](const char* text, void*, int32_t) {
            s_hookCalls.push_back(text);
            return 0;
        },
        nullptr, 0);
    for (bool movies : {false, true})
    {
        SCOPED_TRACE(movies ? "movies streamed" : "no movies");
        twScopedTempDir directory;
        fiTestSystem files;
        std::filesystem::create_directories("frontend");
        // No squad in the meta values: "winlose_" + "" + "_" + language.
        const std::string winLose = "frontend/winlose__" + std::string(coLocalisedStrings_GetLanguageName().c_str()) + ".qla";
        if (movies)
        {
            fiTest_WriteFile("frontend/ig_pausescreen.qla.w32", fiTestBytes(16, 1));
            // The file system lower-cases the paths it is given.
            std::string file = winLose + ".w32";
            std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            fiTest_WriteFile(file, fiTestBytes(16, 2));
        }
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        m_owner->received.clear();
        s_hookCalls.clear();
        twLogCapture log;
        m_game->CacheScreens(coMemoryPoolType_Terrain);
        EXPECT_FALSE(m_game->CreateScreens());
        EXPECT_EQ(m_game->GetPauseScreen() != nullptr, movies);
        EXPECT_EQ(m_game->GetResultsScreen() != nullptr, movies);
        EXPECT_EQ(twCountOf(log.Text(), "IO Error streaming ig_pauseScreen.qla"), movies ? 0 : 1);
        // The streamed stand-in bytes are no movie: the screen reports its read of the cached file
        // (".w32") and has no stage, which is not the stream's error.
        EXPECT_EQ(twCountOf(log.Text(), "IO Error streaming " + winLose) -
                      twCountOf(log.Text(), "IO Error streaming " + winLose + ".w32"),
                  movies ? 0 : 1)
            << log.Text();

        // A pause without its screen still pauses.
        UpdateAfter(0.0);
        m_game->OnReceiveSignal("pause", "");
        EXPECT_TRUE(m_game->IsPaused());
        m_game->OnReceiveSignal("continue", "");
        // A failure: the menu's "quit", once.
        m_game->OnReceiveSignal("failed", "");
        UpdateAfter(1.0);
        UpdateAfter(1.0);
        EXPECT_EQ(s_hookCalls, std::vector<std::string>{"quit"});
        EXPECT_EQ(twCountOf(log.Text(), "mePauseScreen - mission failed: \"quit\""), 1);
        // The results: skipped to the debriefing without a screen; a screen with its movie waits
        // for the player where one can answer (a controller of its own), and leaves after its
        // first frame where none can.
        ctl_SetImplementorFactory([]() -> ctlControllerImplementor* { return new ctlControllerImplementor_Null(); });
        m_game->SetState(InGameFocusObjectState_Results);
        for (int frame = 0; frame < 3; ++frame)
            UpdateAfter(1.0);
        fwFlowNode_DispatchSignals();
        const auto exits = [this] {
            return std::count(m_owner->received.begin(), m_owner->received.end(), "ExitGame(DebriefScreen)");
        };
        EXPECT_EQ(exits(), movies ? 0 : 1);
        if (movies)
        {
            EXPECT_TRUE(m_game->GetResultsScreen()->IsActive());
        }
        ctl_SetImplementorFactory(nullptr);
        UpdateAfter(1.0);
        UpdateAfter(1.0);
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(exits(), 1);
    }
    qlnSetHookFunctionCallback(previous.function, previous.object, previous.value);
}

// ---- The in-game actions, driven by a replayed controller ----

namespace
{
// Key codes of the replayed keys the test's input signals name.
constexpr int32_t kKeyA = 4;  // "PlayerControl_AceKill"
constexpr int32_t kKeyM = 16; // "MatrixModeToggle"
constexpr int32_t kKeyN = 17; // "MatrixModeStep"
constexpr int32_t kKeyP = 19; // "Pause"
constexpr int32_t kKeyT = 23; // "ScoreboardToggle"

ctlInputRecording g_actionRecording;
ctlControllerImplementor* MakeActionReplay()
{
    return new ctlControllerImplementor_Replay(g_actionRecording);
}

// A key held over [from, to): the lines of a recording.
std::string Hold(int32_t code, int32_t from, int32_t to)
{
    return std::to_string(from) + " " + std::to_string(code) + " 1\n" + std::to_string(to) + " " +
           std::to_string(code) + " 0\n";
}
} // namespace

class InGameActionsTest : public InGameFocusObjectTest
{
protected:
    void TearDown() override
    {
        m_game->DisconnectActions();
        twInputManager::DestroyInstance();
        ctl_SetImplementorFactory(nullptr);
        ctlSignalName_Clear();
        InGameFocusObjectTest::TearDown();
    }

    // The in-game actions on keys, the recording replayed from the controller's first poll (step 1).
    void Start(const std::string& lines)
    {
        const std::string recording = "TarnwingInputRecording 1\n" + lines + "end 1000\n";
        crString error;
        ASSERT_TRUE(g_actionRecording.Parse(recording.c_str(), recording.size(), &error)) << error.c_str();
        ctlSignalName_Clear();
        ctl_SetImplementorFactory(&MakeActionReplay);
        ctlInputSignals signals;
        const std::pair<const char*, const char*> keys[] = {{"MatrixModeToggle", "key_m"},
                                                            {"MatrixModeStep", "key_n"},
                                                            {"Pause", "key_p"},
                                                            {"ScoreboardToggle", "key_t"},
                                                            {"PlayerControl_AceKill", "key_a"}};
        for (const auto& key : keys)
        {
            ctlInputConfigSignal signal(key.first, InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
            signal.AddSource(crString(key.second));
            signals.Append(signal);
        }
        twInputManager::CreateInstance()->ApplyInputSignals(signals);
        // The mission's screens step connects the actions.
        EXPECT_FALSE(m_game->CreateScreens());
        EXPECT_TRUE(m_game->AreActionsConnected());
    }

    // One frame as the game runs it: the input, then the focus object; the frames simulated.
    uint32_t Frame()
    {
        twInputManager::GetInstance()->Update();
        return UpdateAfter(1.0);
    }
};

TEST_F(InGameActionsTest, PauseOpensThePauseScreenOncePerPressAndExitGameDisconnects)
{
    Start(Hold(kKeyP, 2, 5) + Hold(kKeyP, 7, 8));
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    // Pressed: paused in that frame; held on, it stays paused without a second pause.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    m_game->OnReceiveSignal("continue", "");
    Frame();
    Frame();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    Frame();
    Frame();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    // The second press.
    Frame();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    m_game->OnReceiveSignal("ExitGame", "FrontEnd");
    EXPECT_FALSE(m_game->AreActionsConnected());
}

TEST_F(InGameActionsTest, MatrixModeHaltsAndStepsOneFrameAPressOrEverySixthFrameWhenHeld)
{
    twScopedEnvironment environment({"tarnwing", "-serve"});
    // Toggled on at step 2; a press of the step key at 4; the step key held from 6 for 44 frames;
    // toggled off at 60.
    Start(Hold(kKeyM, 2, 3) + Hold(kKeyN, 4, 5) + Hold(kKeyN, 6, 50) + Hold(kKeyM, 60, 61));
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_TRUE(m_game->IsMatrixMode());
    EXPECT_TRUE(m_game->IsHalted());
    // Halted, but the game's time is not paused: the free camera moves between the steps.
    EXPECT_FALSE(coTimeManager::GetInstance()->IsPaused());
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(Frame(), 1u); // the press
    EXPECT_EQ(Frame(), 0u);
    // Held from frame 6: its press, then the frames held beyond 30 that are a multiple of 6 (36, 42).
    std::vector<uint32_t> stepped;
    for (int32_t frame = 6; frame < 60; ++frame)
        if (Frame() != 0)
            stepped.push_back(uint32_t(frame));
    EXPECT_EQ(stepped, (std::vector<uint32_t>{6, 42, 48}));
    // Off: the simulation runs every frame again.
    EXPECT_EQ(Frame(), 1u);
    EXPECT_FALSE(m_game->IsMatrixMode());
    EXPECT_FALSE(m_game->IsHalted());
    EXPECT_EQ(Frame(), 1u);
}

TEST_F(InGameActionsTest, MatrixModeIsNotAvailableInARetailRunAndPauseKeepsItsHalt)
{
    {
        twScopedEnvironment environment({"tarnwing", "-serve", "-forceretail"});
        Start(Hold(kKeyM, 2, 3));
        Frame();
        Frame();
        EXPECT_FALSE(m_game->IsMatrixMode());
        EXPECT_EQ(Frame(), 1u);
    }
    // A pause in matrix mode and its continue leave the simulation halted.
    twScopedEnvironment environment({"tarnwing", "-serve"});
    delete m_game;
    m_game = new meInGameFocusObject(m_owner, "InGame");
    twInputManager::DestroyInstance();
    Start(Hold(kKeyM, 2, 3));
    Frame();
    Frame();
    ASSERT_TRUE(m_game->IsMatrixMode());
    m_game->OnReceiveSignal("pause", "");
    EXPECT_TRUE(m_game->IsHalted());
    m_game->OnReceiveSignal("continue", "");
    EXPECT_TRUE(m_game->IsHalted());
    EXPECT_EQ(Frame(), 0u);
}

TEST_F(InGameActionsTest, TheScoreboardKeyOpensTheScoreboardInNetworkGamesOnly)
{
    struct Case
    {
        bool network;
        InGameFocusObjectState state;
    };
    for (const Case& c : {Case{false, InGameFocusObjectState_Playing}, Case{true, InGameFocusObjectState_Scoreboard}})
    {
        SCOPED_TRACE(c.network);
        meGameState::GetInstance()->SetNetworkGame(c.network);
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        twInputManager::DestroyInstance();
        // Pressed twice: the second press in the scoreboard does not close it.
        Start(Hold(kKeyT, 2, 3) + Hold(kKeyT, 4, 5));
        for (int frame = 1; frame <= 5; ++frame)
            Frame();
        EXPECT_EQ(m_game->GetState(), c.state);
        m_game->DisconnectActions();
    }
    meGameState::GetInstance()->SetNetworkGame(false);
}

namespace
{
uint64_t s_pushToTalkTicks = 0;
uint64_t PushToTalkClock()
{
    return s_pushToTalkTicks;
}
}  // namespace

// The held signal reaches the voice controller every frame through the replay device: a closed
// microphone opens once (one log line), an open one only has its silence timer restarted.
TEST_F(InGameActionsTest, PushToTalkEnablesTheMicrophoneWhileHeldInANetworkGame)
{
    if (!ngMarshallingRegistrar::IsInitialised())
        ngMarshallingRegistrar::Initialise();
    ngVoiceController_SetClock(&PushToTalkClock);
    const uint64_t second = crTime_GetFrequency();
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network);
        ngSystem system;
        ngSystemStartParams params;
        params.voiceEnabled = true;
        system.Start(params);
        ngVoiceController& voice = *system.GetVoice();
        voice.SetMicrophoneEnabled(false);
        meGameState::GetInstance()->SetNetworkGame(network);
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        twInputManager::DestroyInstance();
        Start(Hold(kKeyA, 2, 5));
        twLogCapture log;
        s_pushToTalkTicks += second;
        Frame();
        EXPECT_FALSE(voice.IsMicrophoneEnabled());
        for (int frame = 2; frame < 5; ++frame)
        {
            s_pushToTalkTicks += second;
            Frame();
            EXPECT_EQ(voice.IsMicrophoneEnabled(), network) << frame;
            if (network)
            {
                EXPECT_EQ(voice.GetSecondsSinceTalk(), 0.0f) << frame;
            }
        }
        s_pushToTalkTicks += second;
        Frame();
        EXPECT_EQ(voice.IsMicrophoneEnabled(), network);
        EXPECT_GT(voice.GetSecondsSinceTalk(), 0.5f);
        EXPECT_EQ(twCountOf(log.Text(), "PTT: enabling microphone on button press"), network ? 1 : 0);
        m_game->DisconnectActions();
        system.Shutdown();
    }
    ngVoiceController_SetClock(nullptr);
    meGameState::GetInstance()->SetNetworkGame(false);
}

// The time manager's pause follows the focus object: after a signal it is the pause screen's
// pause, after the simulation step the halt (pause screen, HUD modal, results); the simulation
// stands in each of them. Gone with the object.
TEST_F(InGameFocusObjectTest, TheTimeManagersPauseFollowsThePauseAndTheHalts)
{
    struct Case
    {
        const char* how;           // a signal, or "Results" / "DemoMode"
        bool pausedAfterSignal;
        bool pausedAfterUpdate;
        uint32_t simulated;
    };
    const Case cases[] = {
        {"pause", true, true, 0},
        {"HUDModalPause", false, true, 0}, // halted without the pause screen
        {"Results", false, true, 0},
        {"DemoMode", true, true, 0},
        {"HUDModalResume", false, false, 1},
    };
    coTimeManager* time = coTimeManager::GetInstance();
    meGameState* state = meGameState::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        EXPECT_EQ(UpdateAfter(0.0), 1u);
        EXPECT_FALSE(time->IsPaused());
        if (std::string(c.how) == "Results")
            m_game->SetState(InGameFocusObjectState_Results);
        else if (std::string(c.how) == "DemoMode")
        {
            state->DemoMode = true;
            m_game->PauseForDemo();
            state->DemoMode = false;
        }
        else
            m_game->OnReceiveSignal(c.how, "");
        if (std::string(c.how) != "Results")
        {
            EXPECT_EQ(time->IsPaused(), c.pausedAfterSignal);
        }
        EXPECT_EQ(UpdateAfter(1.0), c.simulated);
        EXPECT_EQ(time->IsPaused(), c.pausedAfterUpdate);
    }
    // Back from the pause: running again, and the time with it.
    delete m_game;
    m_game = new meInGameFocusObject(m_owner, "InGame");
    m_game->OnReceiveSignal("pause", "");
    UpdateAfter(0.0);
    m_game->OnReceiveSignal("continue", "");
    EXPECT_FALSE(time->IsPaused());
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    EXPECT_FALSE(time->IsPaused());
    // Deleted while paused: the game's time does not stay paused behind it.
    m_game->OnReceiveSignal("pause", "");
    ASSERT_TRUE(time->IsPaused());
    delete m_game;
    m_game = nullptr;
    EXPECT_FALSE(time->IsPaused());
    m_game = new meInGameFocusObject(m_owner, "InGame");
}

// The test framework's "IsInGame" reads the time manager's in-game mark: set from the object's
// first update to its deletion.
TEST_F(InGameFocusObjectTest, TheInGameMarkIsSetWhileTheObjectRuns)
{
    coTimeManager* time = coTimeManager::GetInstance();
    EXPECT_FALSE(time->IsInGame());
    UpdateAfter(0.0);
    EXPECT_TRUE(time->IsInGame());
    m_game->OnReceiveSignal("pause", "");
    UpdateAfter(1.0);
    EXPECT_TRUE(time->IsInGame());
    delete m_game;
    m_game = nullptr;
    EXPECT_FALSE(time->IsInGame());
    m_game = new meInGameFocusObject(m_owner, "InGame");
}

// An emitter that found the bounding-box job list full raises the particle overflow: the next
// world step shows it on screen and clears it, in a simulated frame and in a standing one.
TEST_F(InGameFocusObjectTest, AParticleOverflowIsShownAndClearedByTheNextWorldStep)
{
    const std::string message = "Particle effects job has overflowed - too many effect running";
    dsDebugMessage::CreateInstance();
    slTestEmitterFactories factories(8);
    slParticleModuleJobController::Startup(1, 8);
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 0, {}, 1.0f, -1.0f);
    UpdateAfter(0.0);
    for (const bool standing : {false, true})
    {
        SCOPED_TRACE(standing);
        dsDebugMessage::GetInstance()->Clear();
        if (standing)
            m_game->OnReceiveSignal("pause", "");
        slTestInstance first = slTest_Instance(*emitter);
        slTestInstance second = slTest_Instance(*emitter);
        ASSERT_TRUE(slParticleModuleJobController::GetOverflow());
        EXPECT_EQ(UpdateAfter(1.0), standing ? 0u : 1u);
        EXPECT_FALSE(slParticleModuleJobController::GetOverflow());
        const std::vector<crString>& lines = dsDebugMessage::GetInstance()->GetMessages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(std::string(lines[0].c_str()), message);
        // Cleared: the frame after shows nothing new.
        dsDebugMessage::GetInstance()->Clear();
        UpdateAfter(1.0);
        EXPECT_TRUE(dsDebugMessage::GetInstance()->GetMessages().empty());
    }
    slParticleModuleJobController::Shutdown();
    dsDebugMessage::DestroyInstance();
}

// Without a plane select (its movie did not stream; none is made yet) a network game's way to the
// plane select ends at once: the next update respawns the player with the current plane and plays
// on, whichever way the plane select was reached.
TEST_F(InGameFocusObjectTest, WithoutAPlaneSelectThePlayerRespawnsWithTheCurrentPlane)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> signals;
    };
    const Case cases[] = {
        {"network start", {"networkstart"}},
        {"death", {"death"}},
        {"network start in the pause screen", {"pause", "networkstart", "continue"}},
        {"death in the pause screen", {"pause", "death", "continue"}},
    };
    meGameState::GetInstance()->SetNetworkGame(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        EXPECT_EQ(UpdateAfter(0.0), 1u);
        for (const char* signal : c.signals)
            m_game->OnReceiveSignal(signal, "");
        EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_PlaneSelect);
        twLogCapture log;
        UpdateAfter(1.0);
        EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
        EXPECT_NE(log.Text().find("No plane select: the player respawns with the current plane"), std::string::npos);
        EXPECT_EQ(UpdateAfter(1.0), 1u);
    }
    meGameState::GetInstance()->SetNetworkGame(false);
}

namespace
{
// The network layer's registrar, traffic clock (moved on by Tick) and connectivity for a test.
struct NetworkSetUp
{
    static inline float now = 10.0f;
    NetworkSetUp()
    {
        ngMarshallingRegistrar::Initialise();
        ngTrafficStatistics::SetClock([] { return now; });
        ngSystem::SetConnectivityHook([] { return true; });
    }
    ~NetworkSetUp()
    {
        ngSystem::SetConnectivityHook(nullptr);
        ngTrafficStatistics::SetClock(nullptr);
        ngMarshallingRegistrar::Shutdown();
    }
    NetworkSetUp(const NetworkSetUp&) = delete;
    NetworkSetUp& operator=(const NetworkSetUp&) = delete;
    static void Tick() { now += 0.05f; }
};

// A network system started over that set-up, shut down however the test ends.
struct StartedNetworkSystem : NetworkSetUp
{
    ngSystem system;
    StartedNetworkSystem()
    {
        system.Start(16, 15);
        system.PollStartup();
    }
    ~StartedNetworkSystem() { system.Shutdown(); }
};
} // namespace

// The world step updates the network system once a simulated frame (its lobby, transport and
// time sync); a standing frame leaves it.
TEST_F(InGameFocusObjectTest, TheWorldStepUpdatesTheNetworkSystemInSimulatedFrames)
{
    {
        StartedNetworkSystem network;
        ngSystem& system = network.system;
        ASSERT_EQ(ngSystem::GetInstance(), &system);
        struct Case
        {
            const char* signal; // before the frame; empty: none
            int32_t updates;    // the system's updates done after it
        };
        const Case frames[] = {{"", 1}, {"", 2}, {"pause", 2}, {"", 2}, {"continue", 3}, {"", 4}};
        for (const Case& c : frames)
        {
            SCOPED_TRACE(std::string(c.signal) + " " + std::to_string(c.updates));
            if (c.signal[0] != '\0')
                m_game->OnReceiveSignal(c.signal, "");
            NetworkSetUp::Tick();
            UpdateAfter(1.0);
            EXPECT_EQ(system.GetUpdatesDone(), c.updates);
        }
    }
}

// In a simulated frame of a network game the overlay's calls come in their order around the
// network system's update: the pages' simulation update before it, the network profiler's step
// after it, the messages' and the pages' updates last; a standing frame steps no profiler.
TEST_F(InGameFocusObjectTest, TheWorldStepCallsTheProfilerAfterTheNetworkUpdateAndThePagesUpdateLast)
{
    {
        dsTestOverlay overlay;
        ASSERT_NE(twDebugPageManager::GetInstance(), nullptr);
        StartedNetworkSystem network;
        const ngSystem& system = network.system;
        // Each call with the network updates done when it was made; the recorder, the messages
        // and the profiler go however the test ends.
        using Calls = std::vector<std::pair<std::string, int32_t>>;
        struct Recorded
        {
            Calls calls;
            Recorded()
            {
                dsDebugMessage::CreateInstance();
                dsNetworkProfiler::CreateInstance();
                dsDebug_SetCallRecorder(
                    [](const char* call, void* user) {
                        static_cast<Calls*>(user)->emplace_back(call, ngSystem::GetInstance()->GetUpdatesDone());
                    },
                    &calls);
            }
            ~Recorded()
            {
                dsDebug_SetCallRecorder(nullptr, nullptr);
                dsNetworkProfiler::DestroyInstance();
                dsDebugMessage::DestroyInstance();
            }
            Recorded(const Recorded&) = delete;
            Recorded& operator=(const Recorded&) = delete;
        } recorded;
        Calls& calls = recorded.calls;
        const auto stepCalls = [&calls] {
            Calls kept;
            for (const auto& call : calls)
                if (call.first.find("Render") == std::string::npos)
                    kept.push_back(call);
            calls.clear();
            return kept;
        };
        for (int32_t frame = 1; frame <= 3; ++frame)
        {
            SCOPED_TRACE(frame);
            NetworkSetUp::Tick();
            UpdateAfter(1.0);
            ASSERT_EQ(system.GetUpdatesDone(), frame);
            const Calls expected = {{"twDebugPageManager::UpdateSimulation", frame - 1},
                                    {"dsNetworkProfiler::Step", frame},
                                    {"dsDebugMessage::Update", frame},
                                    {"twDebugPageManager::Update", frame}};
            EXPECT_EQ(stepCalls(), expected);
        }
        m_game->OnReceiveSignal("pause", "");
        NetworkSetUp::Tick();
        UpdateAfter(1.0);
        const Calls paused = stepCalls();
        EXPECT_EQ(std::count_if(paused.begin(), paused.end(),
                                [](const auto& call) { return call.first == "dsNetworkProfiler::Step"; }),
                  0);
    }
}
