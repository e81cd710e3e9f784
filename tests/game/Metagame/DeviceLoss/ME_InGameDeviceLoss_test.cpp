// The in-game focus object through a lost device: in a network game the thread
// "SoMuchEvilInTheWorld" simulates from the loss to the reset (after a first second's sleep), the
// main thread's update leaves the simulation alone meanwhile, and single player starts nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "AI/Mission/AI_NetworkGame.h"
#include "Core/CO_TimeManager.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "PM_NullDevice.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The first of the lines not found after the ones before it ("" when all are, in order).
std::string FirstMissingInOrder(const std::string& text, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines)
    {
        at = text.find(line, at);
        if (at == std::string::npos)
            return line;
    }
    return "";
}

class DeviceLossTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meGameState::CreateInstance();
        coTimeManager::CreateInstance();
        fwFlowNode_CreateSignalQueue();
        m_game = new meInGameFocusObject(nullptr, "InGame");
    }
    void TearDown() override
    {
        delete m_game;
        fwFlowNode_DispatchSignals();
        fwFlowNode_DestroySignalQueue();
        coTimeManager::DestroyInstance();
        meGameState::DestroyInstance();
    }
    // Waits (at most five seconds) until the thread has simulated the given frames.
    bool WaitForThreadFrames(uint32_t frames) const
    {
        for (int i = 0; i < 500 && m_game->GetDeviceLostFrameCount() < frames; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_game->GetDeviceLostFrameCount() >= frames;
    }

    meInGameFocusObject* m_game = nullptr;
};

TEST_F(DeviceLossTest, SinglePlayerStartsNoThreadAndAResetWithoutOneOnlyClearsTheMarks)
{
    twLogCapture log;
    meInGameFocusObject::OnDeviceLost(m_game);
    EXPECT_FALSE(m_game->IsDeviceLostThreadRunning());
    meGameState::GetInstance()->SetNetworkGame(true);
    meInGameFocusObject::OnDeviceReset(nullptr, 0, 0, m_game);
    EXPECT_FALSE(m_game->IsDeviceLostThreadRunning());
    EXPECT_EQ(twCountOf(log.Text(), "the device was lost"), 0);
    EXPECT_EQ(twCountOf(log.Text(), "the device was reset"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "SoMuchEvilInTheWorld"), 0);
    meGameState::GetInstance()->SetNetworkGame(false);
}

TEST_F(DeviceLossTest, AResetWithinTheFirstSecondStopsTheThreadBeforeItSimulates)
{
    meGameState::GetInstance()->SetNetworkGame(true);
    twLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    meInGameFocusObject::OnDeviceLost(m_game);
    ASSERT_TRUE(m_game->IsDeviceLostThreadRunning());
    // A second loss while the thread runs starts no other.
    meInGameFocusObject::OnDeviceLost(m_game);
    meInGameFocusObject::OnDeviceReset(nullptr, 0, 0, m_game);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(m_game->IsDeviceLostThreadRunning());
    EXPECT_EQ(m_game->GetDeviceLostFrameCount(), 0u);
    // The join waited out the thread's first sleep.
    EXPECT_GE(waited, 0.9);
    // The thread may start after the reset began: its first line is only known to come before
    // its last.
    for (const char* first : {"Callback says: Hey, the device was reset, and I found out about it...",
                              "SoMuchEvilInTheWorld: I am running"})
        EXPECT_EQ(FirstMissingInOrder(log.Text(), {"Callback says: Hey, the device was lost, and I found out about it...",
                                                   first, "SoMuchEvilInTheWorld: This Is The Last Time"}),
                  "")
            << log.Text();
    EXPECT_EQ(twCountOf(log.Text(), "the device was lost"), 1);
    meGameState::GetInstance()->SetNetworkGame(false);
}

TEST_F(DeviceLossTest, TheThreadSimulatesUntilTheResetWhileTheMainUpdateLeavesTheSimulationAlone)
{
    meGameState::GetInstance()->SetNetworkGame(true);
    meInGameFocusObject::OnDeviceLost(m_game);
    ASSERT_TRUE(WaitForThreadFrames(3));
    // A failed reset comes back to the frame loop: the update runs no main-thread step (the
    // frame number is the main thread's alone).
    const uint32_t frameNumber = m_game->GetFrameNumber();
    for (int i = 0; i < 20; ++i)
        m_game->Update();
    EXPECT_EQ(m_game->GetFrameNumber(), frameNumber);
    meInGameFocusObject::OnDeviceReset(nullptr, 0, 0, m_game);
    EXPECT_FALSE(m_game->IsDeviceLostThreadRunning());
    const uint32_t frames = m_game->GetDeviceLostFrameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_game->GetDeviceLostFrameCount(), frames);
    // The main thread's update runs again.
    m_game->Update();
    EXPECT_GT(m_game->GetFrameNumber(), frameNumber);
    meGameState::GetInstance()->SetNetworkGame(false);
}

// Outside the paced update (a flow leaving the mission, a step from a tool) the main thread
// touches the batch only once the thread has ended: it is stopped and joined first.
TEST_F(DeviceLossTest, AMainThreadWaitKickOrStepWhileTheThreadRunsStopsItFirst)
{
    meGameState::GetInstance()->SetNetworkGame(true);
    for (int call = 0; call < 3; ++call)
    {
        SCOPED_TRACE(call);
        twLogCapture log;
        meInGameFocusObject::OnDeviceLost(m_game);
        ASSERT_TRUE(WaitForThreadFrames(1));
        if (call == 0)
            m_game->WaitForSimulation();
        else if (call == 1)
            m_game->KickSimulation(1.0f / 30.0f);
        else
            m_game->SimulationStep(1.0f / 30.0f);
        EXPECT_FALSE(m_game->IsDeviceLostThreadRunning());
        // Joined: its last line came before the call returned, and it simulates no more.
        EXPECT_EQ(twCountOf(log.Text(), "SoMuchEvilInTheWorld: This Is The Last Time"), 1) << log.Text();
        const uint32_t frames = m_game->GetDeviceLostFrameCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(m_game->GetDeviceLostFrameCount(), frames);
        // The reset that follows finds no thread.
        meInGameFocusObject::OnDeviceReset(nullptr, 0, 0, m_game);
    }
    meGameState::GetInstance()->SetNetworkGame(false);
}

TEST_F(DeviceLossTest, TheDestructorStopsARunningThread)
{
    meGameState::GetInstance()->SetNetworkGame(true);
    // The log's sink is set before any other thread logs.
    twLogCapture log;
    meInGameFocusObject::OnDeviceLost(m_game);
    ASSERT_TRUE(m_game->IsDeviceLostThreadRunning());
    delete m_game;
    m_game = nullptr;
    // One thread, stopped once.
    EXPECT_EQ(twCountOf(log.Text(), "SoMuchEvilInTheWorld: This Is The Last Time"), 1) << log.Text();
    meGameState::GetInstance()->SetNetworkGame(false);
}
// The render control calls the object's callbacks itself: the null device's scripted loss at a
// present starts the thread, and the reset that the second begin after it carries out stops it.
TEST(DeviceLossThroughTheDevice, TheNullDevicesScriptedLossStartsTheThreadAndItsResetStopsIt)
{
    pmNullDevice_Reset();
    meGameState::CreateInstance()->SetNetworkGame(true);
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    {
        pmTestControl control(pmBackEnd_Null, 320, 200);
        ASSERT_NE(control.Get(), nullptr);
        twLogCapture log;
        auto* game = new meInGameFocusObject(nullptr, "InGame");
        pmNullDeviceScript* script = pmNullDevice_GetScript();
        script->presentLost = 1;
        script->lostFrames = 1;
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_IsDeviceLost(control.Get()));
        // Still lost: nothing drawn, and no callback yet.
        EXPECT_EQ(pmRenderControl_BeginRender(), 0);
        EXPECT_FALSE(game->IsDeviceLostThreadRunning());
        // The reset: the lost callbacks (the thread starts), the reset, the reset callbacks (it stops).
        EXPECT_EQ(pmRenderControl_BeginRender(), 1);
        pmRenderControl_EndRender();
        EXPECT_FALSE(game->IsDeviceLostThreadRunning());
        EXPECT_EQ(FirstMissingInOrder(log.Text(), {"Callback says: Hey, the device was lost, and I found out about it...",
                                                   "Callback says: Hey, the device was reset, and I found out about it...",
                                                   "SoMuchEvilInTheWorld: This Is The Last Time"}),
                  "")
            << log.Text();
        delete game;
        // Gone with the object: a later loss calls nothing of it.
        script->presentLost = 1;
        script->lostFrames = 0;
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_EQ(pmRenderControl_BeginRender(), 1);
        pmRenderControl_EndRender();
        EXPECT_EQ(twCountOf(log.Text(), "the device was lost"), 1);
    }
    fwFlowNode_DispatchSignals();
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
    pmNullDevice_Reset();
}
} // namespace
