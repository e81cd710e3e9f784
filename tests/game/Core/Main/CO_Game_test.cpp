#include "Core/Main/CO_Game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Input/CTL_Devices.h"
#include "GameFlow/FW_FlowNodeTypes.h"
#include "Metagame/ME_GameFlowNode.h"
#include "PM_RenderControl.h"
#include "PM_Profile.h"
#include "Utility/CR_Time.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "TW_TestSupport.h"
#include "AI/Events/AI_SoundHooks.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "Sound/SO_SoundHooks.h"
#include "Sound/SO_SpeechManager.h"

using ::testing::HasSubstr;

namespace
{
std::string GameDemoData()
{
    const char* binary = getenv("TW_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/data";
}

bool NeverQuit()
{
    return false;
}

int g_pumpCalls = 0;
bool QuitOnThirdPump()
{
    return ++g_pumpCalls >= 3;
}

// Counts its updates; sets the quit flag at a chosen one.
class CountingFocusObject : public fwFocusObject
{
public:
    explicit CountingFocusObject(int quitAt = 0) : m_quitAt(quitAt) {}
    void Update() override
    {
        ++updates;
        if (updates == m_quitAt)
            enEnvironment_GetInstance()->SetShuttingDown();
    }
    int updates = 0;

private:
    int m_quitAt;
};

// Sets the quit flag when it starts.
class QuittingNode : public fwFlowNode
{
protected:
    void OnStart() override { enEnvironment_GetInstance()->SetShuttingDown(); }
};
}  // namespace

TEST(CoGame, AFrameRunsTheActivationsTheFocusStackAndTheSignals)
{
    twScopedEnvironment environment({"tarnwing"});
    coGame game(NeverQuit);
    EXPECT_EQ(coGame::GetInstance(), &game);
    CountingFocusObject counter;
    fwFocusStack::GetInstance()->PushFront(&counter, false);
    fwFlowNode parent;
    fwFlowNode* child = new fwFlowNode();
    parent.AddChild(child, "child", true);
    parent.Activate();
    parent.Start();
    parent.ActivateChild("child");
    fwFlowNode::PostSignal(&parent, "deactivateChild", "child");

    // The switch runs before the focus stack; the signal is dispatched at the end of the frame.
    EXPECT_TRUE(game.Update());
    EXPECT_EQ(counter.updates, 1);
    EXPECT_EQ(parent.GetActiveChild(), nullptr);
    EXPECT_FALSE(child->IsStarted());
    parent.Stop();
    parent.Deactivate();
}

// The simulation reaches the sound through hooks: the game plugs its sound in when it is made,
// and the sound script family with it (mission scripts call VO_ and MU_ functions).
// The frame after the window lost the focus tells the root (which lets the mouse go and pauses a
// mission) in a retail run only; a regained focus is told in every run.
TEST(CoGame, TheWindowFocusLossReachesTheRootInRetailRunsOnly)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool mouseAfterLoss;
    };
    const Case cases[] = {
        {{"tarnwing"}, false},
        {{"tarnwing", "-serve"}, true},
    };
    const bool wasActive = pmRenderControl_IsApplicationActive();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.size() == 1 ? "retail" : "development");
        twScopedEnvironment environment(c.arguments);
        coGame game(NeverQuit);
        meGameFlowNode root;
        game.SetRootNode(&root);
        ctl_SetMouseEnabled(true);
        pmRenderControl_SetApplicationActive(false);
        EXPECT_TRUE(game.Update());
        EXPECT_EQ(ctl_IsMouseEnabled(), c.mouseAfterLoss);
        ctl_SetMouseEnabled(false);
        pmRenderControl_SetApplicationActive(true);
        EXPECT_TRUE(game.Update());
        EXPECT_TRUE(ctl_IsMouseEnabled());
        game.SetRootNode(nullptr);
    }
    pmRenderControl_SetApplicationActive(wasActive);
}

TEST(CoGame, MakingTheGamePlugsInItsSound)
{
    soSound_UnregisterHooks();
    ASSERT_EQ(aiScriptFunctions_Find("VO_Play"), nullptr);
    twScopedEnvironment environment({"tarnwing"});
    coGame game(NeverQuit);
    EXPECT_NE(aiScriptFunctions_Find("VO_Play"), nullptr);
    soSpeechManager::CreateInstance();
    aiSound_RequestPilotBanter(4, 12);
    EXPECT_EQ(soSpeechManager::GetInstance()->GetBanterRequests().size(), 1u);
    soSpeechManager::DestroyInstance();
}

TEST(CoGame, WhenAnActivationSetsTheQuitFlagTheFrameStopsBeforeTheFocusStack)
{
    twScopedEnvironment environment({"tarnwing"});
    coGame game(NeverQuit);
    CountingFocusObject counter;
    fwFocusStack::GetInstance()->PushFront(&counter, true);
    fwFlowNode parent;
    parent.AddChild(new QuittingNode(), "quit", true);
    parent.Activate();
    parent.ActivateChild("quit");
    EXPECT_FALSE(game.Update());
    EXPECT_EQ(counter.updates, 0);
    fwFlowNode_FreePendingActivations();
    parent.Deactivate();
}

TEST(CoGame, TheLoopEndsOnTheQuitMessageTheQuitFlagOrTheFrameLimit)
{
    twScopedTempDir directory;
    struct Case
    {
        const char* name;
        coMessagePumpFunction pump;
        int quitAt;
        uint32_t limit;
        coRunEnd end;
        uint32_t frames;
    };
    const Case cases[] = {
        {"quit message on the third pump", QuitOnThirdPump, 0, 0, coRunEnd_QuitMessage, 2},
        {"quit flag in the fourth update", NeverQuit, 4, 0, coRunEnd_QuitFlag, 3},
        {"frame limit", NeverQuit, 0, 5, coRunEnd_FrameLimit, 5},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        twScopedEnvironment environment({"tarnwing", "-dataroot", GameDemoData()});
        twLogCapture log;
        g_pumpCalls = 0;
        coGame game(test.pump);
        game.SetFrameLimit(test.limit);
        CountingFocusObject counter(test.quitAt);
        fwFocusStack::GetInstance()->PushFront(&counter, true);
        ASSERT_TRUE(game.Startup()) << log.Text();
        EXPECT_EQ(game.Run(), test.end);
        EXPECT_EQ(game.GetFrameCount(), test.frames);
        // Shut down in reverse order: the root node and the system manager are gone.
        EXPECT_EQ(game.GetRootNode(), nullptr);
        EXPECT_EQ(fwSystemManager::GetInstance(), nullptr);
        EXPECT_FALSE(game.IsInitialised());
        EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - stopped after " + std::to_string(test.frames)));
        // Every end is the program's quit: the flow was torn down with the quit flag set.
        EXPECT_TRUE(enEnvironment_GetInstance()->IsShuttingDown());
    }
}

TEST(CoGame, AFrameRateWindowAddsAtMostThirtyFramesToTheSum)
{
    coFrameStatistics statistics;
    coFrameStatistics_CloseWindow(&statistics, 45, 50);
    EXPECT_EQ(statistics.framesLastSecond, 45u);
    EXPECT_EQ(statistics.updatesLastSecond, 50u);
    EXPECT_EQ(statistics.frameSum, 30u);
    coFrameStatistics_CloseWindow(&statistics, 12, 12);
    EXPECT_EQ(statistics.frameSum, 42u);
    EXPECT_EQ(statistics.windowCount, 2u);
    EXPECT_EQ(statistics.framesLastSecond, 12u);
}

TEST(CoFrameProfile, SpansOfAFrameAndTheirPercentiles)
{
    // 1 ms of ticks; a frame whose update began 3 ms before the render, rendered for 5 ms and
    // presented 2 ms later.
    const uint64_t ms = crTime_GetFrequency() / 1000;
    coFrameProfile profile;
    pmProfileFrame frame{};
    for (uint64_t i = 1; i <= 100; ++i)
    {
        const uint64_t start = 1000 * ms * i;
        frame.beginRenderTime = start + 3 * ms;
        frame.endRenderTime = frame.beginRenderTime + 5 * ms * (i == 100 ? 10 : 1);
        frame.presentTime = frame.endRenderTime + 2 * ms;
        frame.prepareTicks = 2 * ms;
        frame.drawCalls = 40, frame.stateChanges = 90, frame.distinctDraws = 12, frame.distinctPrograms = 5;
        coFrameProfile_Add(&profile, start, frame, i == 100 ? 40.0f : 4.0f, i <= 50 ? 3.0f : -1.0f);
    }
    ASSERT_EQ(profile.render.size(), 100u);
    EXPECT_NEAR(profile.update[0], 3.0f, 0.01f);
    EXPECT_NEAR(profile.present[0], 2.0f, 0.01f);
    // The render splits into its preparation and the rest, the draw.
    EXPECT_NEAR(profile.prepare[0], 2.0f, 0.01f);
    EXPECT_NEAR(profile.draw[0], 3.0f, 0.01f);
    EXPECT_NEAR(profile.draw[99], 48.0f, 0.01f);
    // The one slow frame is the 100th of 100: above the 99th percentile, so neither shows it.
    EXPECT_NEAR(coFrameProfile_Percentile(profile.render, 50.0f), 5.0f, 0.01f);
    EXPECT_NEAR(coFrameProfile_Percentile(profile.render, 99.0f), 5.0f, 0.01f);
    EXPECT_NEAR(coFrameProfile_Percentile(profile.render, 100.0f), 50.0f, 0.01f);

    // A clock read out of order (a present before the begin) gives 0, not a wrapped span.
    frame.presentTime = frame.beginRenderTime - 1;
    frame.endRenderTime = frame.beginRenderTime;
    coFrameProfile_Add(&profile, frame.beginRenderTime + ms, frame);
    EXPECT_EQ(profile.update.back(), 0.0f);
    EXPECT_EQ(profile.present.back(), 0.0f);
    // Preparation never counts for more than the render it lies in.
    EXPECT_EQ(profile.prepare.back(), 0.0f);
    EXPECT_EQ(profile.draw.back(), 0.0f);

    // Nearest rank over small sets: the median of 4 is the 2nd, the 99th percentile the last.
    const struct
    {
        std::vector<float> spans;
        float percent, expected;
    } cases[] = {{{}, 50.0f, 0.0f},           {{7.0f}, 99.0f, 7.0f},         {{4.0f, 1.0f, 3.0f, 2.0f}, 50.0f, 2.0f},
                 {{4.0f, 1.0f, 3.0f, 2.0f}, 99.0f, 4.0f}, {{4.0f, 1.0f, 3.0f}, 50.0f, 3.0f}, {{2.0f, 9.0f}, 0.0f, 2.0f}};
    for (const auto& test : cases)
        EXPECT_EQ(coFrameProfile_Percentile(test.spans, test.percent), test.expected)
            << test.spans.size() << " spans at " << test.percent;

    twLogCapture log;
    coFrameProfile_Log(profile);
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile render: median 5.000 ms, 99th percentile 5.000 ms over "
                                      "101 frame(s)"));
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile update: median 3.000 ms"));
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile present: median 2.000 ms"));
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile prepare: median 2.000 ms"));
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile draw: median 3.000 ms, 99th percentile 3.000 ms"));
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile submission: median 40 draw calls, 90 state changes; "
                                      "instanced floor 12 draw calls, 5 state changes"));
    // The main thread's CPU time is kept only for the frames that gave one.
    EXPECT_EQ(profile.cpu.size(), 100u);
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile cpu: median 4.000 ms, 99th percentile 4.000 ms over "
                                      "100 frame(s)"));
    EXPECT_THAT(log.Text(), HasSubstr("coGame::Run - frame profile rendercpu: median 3.000 ms, 99th percentile 3.000 ms "
                                      "over 50 frame(s)"));
}

// The distinct draws of the frame presented last, a line each; an unwritable path is refused.
TEST(CoFrameProfile, TheDrawListOfTheLastFrameGoesToItsFile)
{
    const int vertices = 0, indices = 0;
    // The target bound when a frame begins is its first: bound before and after the begin, target
    // 3 is the frame's only one whatever an earlier test left bound.
    pmProfile_BindTarget(3, 640, 360, true, true);
    pmProfile_FrameBegin();
    pmProfile_BindTarget(3, 640, 360, true, true);
    pmProfile_CountProgram(5);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3, 6);
    pmProfile_CountDraw(&vertices, nullptr, 0, 6, 0, 4);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();
    const std::string path = ::testing::TempDir() + "co_frame_draws.txt";
    ASSERT_TRUE(coFrameProfile_WriteDrawList(path.c_str()));
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    pmProfileDrawList list;
    std::string error;
    ASSERT_TRUE(pmProfile_ParseDrawList(text.str(), &list, &error)) << error;
    ASSERT_EQ(list.targets.size(), 1u);
    EXPECT_EQ(list.targets[0].id, 3u);
    ASSERT_EQ(list.draws.size(), 2u);
    EXPECT_EQ(list.draws[0].count, 36u);
    EXPECT_EQ(list.draws[0].draws, 2u);
    EXPECT_EQ(list.draws[0].instances, 7u);
    EXPECT_EQ(list.draws[1].kind, 4);
    EXPECT_FALSE(list.draws[1].indexed);
    std::remove(path.c_str());
    EXPECT_FALSE(coFrameProfile_WriteDrawList(""));
    EXPECT_FALSE(coFrameProfile_WriteDrawList(nullptr));
    EXPECT_FALSE(coFrameProfile_WriteDrawList("/nonexistent-folder/draws.txt"));
}
