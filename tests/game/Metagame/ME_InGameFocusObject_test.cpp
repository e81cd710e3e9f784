// The in-game focus object's frame: fixed steps paced against a test clock, the catch-up frame,
// pause and continue, the screen-state refusals and the end-of-mission signals.
#include "Graphics/Cameras/GFX_Camera.h"
#include "Metagame/ME_InGameFocusObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/CO_TimeManager.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/ME_GameState.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "Graphics/Cameras/GFX_FullScreenEffects.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "TW_TestSupport.h"

namespace
{
// The simulation step in seconds, about 33.33 ms. Sleeps are recorded in whole milliseconds, so a
// full step's sleep is expected below as 33.
constexpr double kStep = 1.0 / 30.0;

// Takes the place of real time: nothing waits, and `now` moves only where the fixture or
// ClockSleep advances it, so the step counts do not depend on the machine's speed.
struct TestClock
{
    double now = 100.0;
    std::vector<uint32_t> sleeps;
};

// `user` is the third argument given to SetPacingHooks, here the fixture's m_clock. The cast
// relies on that type.
double ClockNow(void* user)
{
    return static_cast<TestClock*>(user)->now;
}

// Notes the request and moves the clock by it, so the code that asked to sleep sees the time as
// passed: 33 ms takes the clock from 100.0 to 100.033.
void ClockSleep(uint32_t milliseconds, void* user)
{
    TestClock* clock = static_cast<TestClock*>(user);
    clock->sleeps.push_back(milliseconds);
    clock->now += milliseconds / 1000.0;
}

// Receives what the focus object sends to its owner. Each signal is kept in order of arrival as
// "signal(parameter)", so one string comparison checks both: "ExitGame" with "FrontEnd" reads
// "ExitGame(FrontEnd)", and an empty parameter leaves "ExitGame()".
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
    // The singletons, the signal queue and the pacing hooks are in place before the focus object
    // is built, so whatever it reads during construction comes from the test. The owner comes
    // first because the object is handed a pointer to it.
    void SetUp() override
    {
        meGameState::CreateInstance();
        coTimeManager::CreateInstance();
        fwFlowNode_CreateSignalQueue();
        meInGameFocusObject::SetPacingHooks(ClockNow, ClockSleep, &m_clock);
        m_owner = new OwnerNode();
        m_game = new meInGameFocusObject(m_owner, "InGame");
    }
    // Takes things down in the reverse order. Signals still queued are dispatched after the game
    // is gone but while the owner lives, so none is left addressed to a deleted node. A test may
    // leave m_game null, as deleting null does nothing.
    void TearDown() override
    {
        delete m_game;
        fwFlowNode_DispatchSignals();
        delete m_owner;
        fwFlowNode_DestroySignalQueue();
        // The hooks are static and hold the address of this fixture's clock, so they are cleared
        // before the fixture goes away.
        meInGameFocusObject::SetPacingHooks(nullptr, nullptr, nullptr);
        coTimeManager::DestroyInstance();
        meGameState::DestroyInstance();
    }

    // One update whose frame, measured from the previous update's timing point (its sleep
    // included), took the given number of steps; answers the simulation frames it ran.
    uint32_t UpdateAfter(double frameSteps)
    {
        // The clock already moved during the last update's sleeps, so that time is taken off the
        // frame asked for. After a 33 ms sleep, 1.95 steps (65 ms) leave 32 ms of work to add.
        double slept = 0.0;
        for (uint32_t milliseconds : m_clock.sleeps)
            slept += milliseconds / 1000.0;
        const double work = frameSteps * kStep - slept;
        // A frame shorter than the sleep before it adds nothing: the clock is not turned back, and
        // the frame is then as long as that sleep.
        m_clock.now += work > 0.0 ? work : 0.0;
        // Cleared just before the update, so that afterwards the list holds this update's sleeps
        // alone, for the checks and for the next call's subtraction.
        m_clock.sleeps.clear();
        const uint32_t before = m_game->GetSimulatedFrameCount();
        m_game->Update();
        return m_game->GetSimulatedFrameCount() - before;
    }

    // A recorded sleep of 0 ms does not count as sleeping, and only the first entry is looked at.
    bool Slept() const { return !m_clock.sleeps.empty() && m_clock.sleeps[0] > 0; }

    TestClock m_clock;
    OwnerNode* m_owner = nullptr;
    // Owned by the fixture. Tests that need other options or a fresh state delete it and build a
    // new one; TearDown deletes whichever is left.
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
    // The cases run in order on one object, so each frame follows the sleep of the one before. The
    // final 1.0 also shows that the backlog is dropped: the 5.0 frame was four steps behind and
    // ran one extra, yet the next frame runs a single step.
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
        // Only catch-up frames are checked for not sleeping. The other rows make no claim, since a
        // frame 1.5 steps long may have no time left to sleep.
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
    // With the list cleared, the helper has no sleep to subtract, so the clock moves by a full 0.2
    // step (about 6.7 ms) after the last update's sleep. Otherwise that sleep could swallow the
    // work and leave it at 0.
    EXPECT_EQ(UpdateAfter(0.2), 1u);
    EXPECT_TRUE(Slept());
}

TEST_F(InGameFocusObjectTest, TheSimulationReadsTheFrameNumberOfTheRunningFocusObject)
{
    for (double work : {0.0, 1.0, 1.0})
    {
        UpdateAfter(work);
        // The free function has no object passed to it, so this checks that it follows the live
        // focus object after each update.
        EXPECT_EQ(meInGame_GetFrameNumber(), m_game->GetFrameNumber());
    }
    EXPECT_GT(meInGame_GetFrameNumber(), 0u);
    // Once the object is gone the simulation reads 0.
    delete m_game;
    // Set to null because TearDown deletes m_game again.
    m_game = nullptr;
    EXPECT_EQ(meInGame_GetFrameNumber(), 0u);
}

TEST_F(InGameFocusObjectTest, RenderAllFramesRunsExactlyOneStepPerUpdateWithoutSleeping)
{
    // The object from SetUp is kept here, so the option has to take effect on one built before it
    // was set.
    twScopedEnvironment environment({"tarnwing", "-renderAllFrames"});
    // 3.0 and 10.0 steps are late enough to bring a catch-up frame under normal pacing, and 0.0
    // and 0.2 short enough to bring a sleep. Here neither may happen, and even a sleep of 0 ms
    // would fail the check.
    for (double work : {0.0, 0.2, 3.0, 10.0, 0.0})
    {
        EXPECT_EQ(UpdateAfter(work), 1u) << work;
        EXPECT_TRUE(m_clock.sleeps.empty()) << work;
    }
    // Catch-up frames asked for by a camera cut are not run either.
    m_game->RequestCatchUpFrames();
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    // The request must be used up as well as ignored; left pending, it could add frames to a later
    // update.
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
    // Read after paused updates have run, as is its counterpart after "continue" below: the flag
    // is checked once an update has followed the signal.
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
    // Rows with `allowed` false must leave the state as it was. The last two use values that name
    // no state, which have to be refused like any other unsupported change.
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
        // A new object already starts in Playing, and Playing to Playing is itself a refused
        // change, so that case needs no call.
        if (c.from != InGameFocusObjectState_Playing)
            m_game->SetState(c.from);
        ASSERT_EQ(m_game->GetState(), c.from);
        // The capture starts after the starting state is reached, so the log holds what the tested
        // change wrote and nothing from the setup.
        twLogCapture log;
        m_game->SetState(c.to);
        EXPECT_EQ(m_game->GetState(), c.allowed ? c.to : c.from);
        const std::string refusal = "Tried to transition to unsupported InGameFocusObjectState [" +
                                    std::to_string(int(c.to)) + "] from state [" + std::to_string(int(c.from)) + "]";
        // Holds both ways: a refused change must log this line and an allowed one must not. For
        // the row going to 7, the text contains "[7]" as the target.
        EXPECT_EQ(log.Text().find(refusal) != std::string::npos, !c.allowed) << log.Text();
    }
}

TEST_F(InGameFocusObjectTest, TheEndOfMissionCodeBecomesTheOwnersExitSignal)
{
    // `after` is the end state expected once the update has run. A code that is acted on goes back
    // to 0, so it cannot post its exit a second time; 6 posts nothing here and stays set.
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
        // Signals are queued, so the owner has received nothing until this call. Without it, the
        // rows that expect no signal would pass whatever had been posted.
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(meGameState::GetInstance()->GetMissionEndState(), c.after);
        // Kept apart because a vector built from "" would hold one empty string, which is not
        // equal to an empty vector.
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
    // The option is set before the object is rebuilt, so that it is already in place during
    // construction.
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
    // The request is remembered while the pause screen stays open. It turns the next "continue"
    // towards the plane select instead of play, and is then cleared.
    EXPECT_TRUE(m_game->IsRespawnPending());
    m_game->OnReceiveSignal("continue", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_PlaneSelect);
    EXPECT_FALSE(m_game->IsRespawnPending());
    // Returns to Playing, which the next part needs as the state saved when the scoreboard opens.
    m_game->OnReceiveSignal("onrespawn", "");

    // "pause" with the scoreboard open keeps the state saved before it.
    m_game->ToggleScoreboard();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Scoreboard);
    m_game->OnReceiveSignal("pause", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    // Were the scoreboard saved here instead, the "continue" below would lead back to it and not
    // to play.
    EXPECT_EQ(m_game->GetSavedState(), InGameFocusObjectState_Playing);
    m_game->OnReceiveSignal("continue", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);

    // The scoreboard opened from the pause screen goes back to it; the plane select ignores it.
    m_game->OnReceiveSignal("pause", "");
    // The state is set directly to open the scoreboard over the pause screen; the toggle then has
    // to return to the state it was opened from, not always to Playing.
    m_game->SetState(InGameFocusObjectState_Scoreboard);
    m_game->ToggleScoreboard();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    m_game->SetState(InGameFocusObjectState_PlaneSelect);
    m_game->ToggleScoreboard();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_PlaneSelect);
}

// Keeps two questions apart: IsPaused tells whether the pause screen is open, IsHalted whether the
// simulation stands still. In a network game that is not pausable the first is true and the second
// false.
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
        // Also puts the object back in play for the next case, which uses the same one.
        m_game->OnReceiveSignal("continue", "");
        EXPECT_FALSE(m_game->IsHalted());
    }
    state->NetworkPausable = false;
}

TEST_F(InGameFocusObjectTest, ADeathOpensTheFailurePauseOnceTheDeathFadeHasArrived)
{
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    // The signal alone changes no state; the pause screen waits for the fade.
    m_game->OnReceiveSignal("death", "");
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    // The fade on its way: the game plays on.
    gfxFullScreenEffects_SetDeathEffectState(3);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    EXPECT_LT(gfxFullScreenEffects_GetDeathEffectAmount(), 2.0f);
    // Arrived: the pause screen in failure mode, the simulation halted in that update.
    gfxFullScreenEffects_SetDeathEffectState(4);
    // 0 frames means the fade is checked before the simulation step: the update that opens the
    // pause screen no longer simulates.
    EXPECT_EQ(UpdateAfter(1.0), 0u);
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Paused);
    EXPECT_TRUE(m_game->IsFailed());
    EXPECT_TRUE(m_game->IsHalted());
    // Leaving the game resets the fade.
    m_game->OnReceiveSignal("ExitGame", "FrontEnd");
    EXPECT_EQ(gfxFullScreenEffects_GetDeathEffectAmount(), 0.0f);

    // A death while a restart is asked for opens nothing.
    delete m_game;
    // The previous object ended up paused and failed, so the second part starts from a new one in
    // Playing.
    m_game = new meInGameFocusObject(m_owner, "InGame");
    meGameState::GetInstance()->SetRestartRequest(1);
    m_game->OnReceiveSignal("death", "");
    // The request is withdrawn before the fade arrives, so what counts is that it was set when the
    // "death" signal came in.
    meGameState::GetInstance()->SetRestartRequest(0);
    gfxFullScreenEffects_SetDeathEffectState(4);
    m_game->UpdateInput();
    EXPECT_EQ(m_game->GetState(), InGameFocusObjectState_Playing);
    // The fade is reached through free functions and does not belong to m_game, so it is reset for
    // the tests that follow.
    gfxFullScreenEffects_ResetDeathEffect();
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
    // The loop ends on the frame number, which stands still while paused. Without the "continue"
    // below it would never end.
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
    // The run stops at 200, so this covers the pause at 50 and the one a hundred frames later, and
    // says nothing about a further one at 250.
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
    // Static so that the lambda can read it without a capture.
    static double s_networkClock = 0.0;
    ngTimeManager::SetClockSource([] { return s_networkClock; });
    struct Case
    {
        bool synced;
        double completesAfter; // seconds of waiting after which the mission completes
    };
    ngTimeManager* network = new ngTimeManager();
    // With the statistics synchronised the mission completes after 2 seconds; without them it
    // waits until 10.
    for (const Case& c : {Case{true, 2.0}, Case{false, 10.0}})
    {
        SCOPED_TRACE(c.synced);
        aiMission::CreateInstance();
        // The case before leaves this true, which would make the checks during the wait fail.
        aiNetwork_GetSettings().gameHasEnded = false;
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        meInGameFocusObject::SetStatisticsSynchronised(c.synced);
        aiMission::GetInstance()->EndNetworkGame();
        // Set after EndNetworkGame, so the wait has to count from the update below. In the first
        // case the clock read 0 at that call, and a wait counted from there would already be 51
        // seconds at the first check.
        s_networkClock = 50.0;
        UpdateAfter(1.0);
        // Checks a quarter of a second either side of the limit: for 2.0 the mission is still open
        // at 1.0 and 1.75 and complete at 2.25; for 10.0 it is open at 9.75 and complete at 10.25.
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
    meInGameFocusObject::SetStatisticsSynchronised(false);
    aiNetwork_GetSettings().gameHasEnded = false;
    ngTimeManager::SetClockSource(nullptr);
    state->SetNetworkResultHandled(false);
}

TEST_F(InGameFocusObjectTest, ANetworkGameEndingWithErrorsActiveIsDeadstated)
{
    // Claims each error it is told about, and is added before the error is posted so that it hears
    // of it.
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
    // The end state is used up although no exit is posted: the object stays where it is, and a new
    // end state is needed below to leave.
    EXPECT_EQ(meGameState::GetInstance()->GetMissionEndState(), 0);
    EXPECT_TRUE(m_owner->received.empty());
    EXPECT_STREQ(ngTrace_GetLastLine(),
                 "Deadstated the meInGameFocusObject, as the network has errors active at end of game...\n");
    // Without errors the game leaves.
    errors.ResolveAllErrors(3, 3);
    meGameState::GetInstance()->SetMissionEndState(1);
    UpdateAfter(1.0);
    fwFlowNode_DispatchSignals();
    // In a network game the exit carries no parameter, whereas code 1 in single player gives
    // "ExitGame(ResultScreen)".
    EXPECT_EQ(m_owner->received, std::vector<std::string>{"ExitGame()"});
    // The system manager pointer refers to a local object, and TearDown still deletes the game
    // after this scope ends, so it is cleared first.
    ngErrorManager::SetSystemManager(nullptr);
    errors.RemoveListener(&claimer);
}

TEST_F(InGameFocusObjectTest, AHiddenWorldDrawsNothingButTheSimulationGoesOn)
{
    aiCutsceneManager::CreateInstance();
    std::vector<std::string> steps;
    // The recorder writes into the local vector, so it has to be unset before the test returns.
    meInGameCommon::SetStepRecorder(&steps);
    aiCutsceneManager::GetInstance()->worldVisible = false;
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    for (const char* absent : {"ShadowJobBatch", "cpu-render", "Particles render compositor", "Cityscape pre-cull"})
        EXPECT_EQ(std::count(steps.begin(), steps.end(), absent), 0) << absent;
    // Emptied between the two updates, so that the count of 1 below belongs to the second alone.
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
    // The request is static and goes through no object; the state is expected to change in the
    // update that follows. Asking again while the scoreboard is open closes it.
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
    // The game state needs the object to reach it on a restart. The pointer is cleared at the end
    // because TearDown deletes the object before the game state.
    state->SetInGameFocusObject(m_game);
    twLogCapture log;
    state->RestartMission(1);
    EXPECT_NE(log.Text().find("meInGameFocusObject::FinaliseGodBatch()"), std::string::npos);
    state->SetInGameFocusObject(nullptr);
}

TEST_F(InGameFocusObjectTest, RequestedCatchUpFramesRunAtTheNextUpdate)
{
    EXPECT_EQ(UpdateAfter(0.0), 1u);
    m_game->RequestCatchUpFrames();
    // One regular frame and two requested ones. The next update is back to one, so a request is
    // spent once.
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
    // Far beyond the few thirtieths of a second simulated here, so the event does not come due
    // during the test.
    prototype.GetSchedule().AddEvent().time = 100.0f;
    slEffectInstance* instance = nullptr;
    ASSERT_NE(effects.CreateEffect(&instance, &prototype, nullptr), nullptr);

    EXPECT_EQ(UpdateAfter(0.0), 1u);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    const float running = instance->GetTime();
    // Both updates advance the effect by a whole step, even the first with no time elapsed: 2/30
    // s, about 0.067.
    EXPECT_NEAR(running, 2.0f * kStep, 1e-4f);
    EXPECT_EQ(effects.GetEffectSystem()->GetFrameCounter(), 2u);

    meGameState::GetInstance()->SetParticlesEnabled(false);
    EXPECT_EQ(UpdateAfter(1.0), 1u);
    // The update still ran its simulation frame, so the exact equality shows that the effects
    // alone stood still.
    EXPECT_EQ(instance->GetTime(), running);
    meGameState::GetInstance()->SetParticlesEnabled(true);
    // Released while the prototype and the manager, both local, still exist.
    effects.ReleaseEffect(&instance);
}
} // namespace

// The unnamed namespace is closed above, but its names stay visible to the end of the file, so the
// fixture can still be used here.
TEST_F(InGameFocusObjectTest, ACutsceneCameraBlendingInSetsTheCutsceneStateWhileTheObjectLives)
{
    EXPECT_EQ(m_game->GetCutsceneCameraState(), 0);
    gfxCamera_BlendToCutsceneCamera(false, 0.0f, 6);
    EXPECT_EQ(m_game->GetCutsceneCameraState(), 2);
    // Gone with its object: a later blend reaches no focus object.
    delete m_game;
    m_game = nullptr;
    // With no focus object alive the blend must neither reach a deleted one nor be kept for later:
    // the object built next starts at 0, not 2.
    gfxCamera_BlendToCutsceneCamera(true, 0.0f, 6);
    m_game = new meInGameFocusObject(m_owner, "InGame");
    EXPECT_EQ(m_game->GetCutsceneCameraState(), 0);
}
