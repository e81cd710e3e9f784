// The in-game focus object's frame: fixed steps paced against a test clock, the catch-up frame,
// pause and continue, the screen-state refusals and the end-of-mission signals.
#include "Graphics/Cameras/GFX_Camera.h"
#include "Metagame/ME_InGameFocusObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/CO_TimeManager.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/ME_GameState.h"
#include "Particles/GFX_ParticleEffectManager.h"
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
        // Scoreboard and plane select belong to network games.
        {InGameFocusObjectState_Playing, InGameFocusObjectState_Scoreboard, false},
        {InGameFocusObjectState_Playing, InGameFocusObjectState_PlaneSelect, false},
        {InGameFocusObjectState_Playing, InGameFocusObjectState(7), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        delete m_game;
        m_game = new meInGameFocusObject(m_owner, "InGame");
        if (c.from == InGameFocusObjectState_Paused)
            m_game->SetState(InGameFocusObjectState_Paused);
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
