// The results screen on the in-game screen base: the exit on Activate through its binding, the
// skip path of "sq072_01", the rewarded planes of a failed mission and the sound phase.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_Mission.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "GameFlow/FW_FlowNode.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "ME_InGameScreenTestSupport.h"
#include "Metagame/InGame/ME_ResultsScreen.h"

namespace
{
std::vector<std::string> g_resultsSound;

class ExitNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    std::vector<std::string> received;
};

class ResultsScreenTest : public meInGameScreenTest
{
protected:
    void SetUp() override
    {
        meInGameScreenTest::SetUp();
        g_resultsSound.clear();
        aiSoundHooks& hooks = aiSound_GetHooks();
        hooks.enterFrontendPhase = [](int32_t phase) { g_resultsSound.push_back("enter " + std::to_string(phase)); };
        hooks.leaveFrontendPhase = [](int32_t phase) { g_resultsSound.push_back("leave " + std::to_string(phase)); };
        hooks.playFrontendActionSound = [](int32_t sound) { g_resultsSound.push_back("action " + std::to_string(sound)); };
        ctlSignalName_Clear();
        ctlInputSignals signals;
        ctlInputConfigSignal activate("Activate", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
        activate.AddSource(crString("key_a"));
        signals.Append(activate);
        twInputManager::CreateInstance()->ApplyInputSignals(signals);
    }
    void TearDown() override
    {
        twInputManager::DestroyInstance();
        ctlSignalName_Clear();
        meInGameScreenTest::TearDown();
    }

    // A press of "Activate" as the input manager sends it; whether a handler consumed it.
    static bool PressActivate()
    {
        const crString name("Activate");
        ctlInputData data;
        data.name = &name;
        data.value = 1.0f;
        data.change = 1.0f;
        return twInputManager::GetInstance()->GetSignalManager(0)->FindSignalHead(ctlSignalName_GetIndex(name))->Send(
            data);
    }

    ExitNode m_owner;
};
} // namespace

// Shown, the screen is bound to "Activate": two presses send one exit, and the input goes on to
// the others.
TEST_F(ResultsScreenTest, ActivateTwiceThroughTheBindingSendsOneExit)
{
    meResultsScreen screen(&m_owner, "frontend/winlose_raf_english.qla");
    EXPECT_FALSE(PressActivate());
    fwFlowNode_DispatchSignals();
    EXPECT_TRUE(m_owner.received.empty());
    screen.SetActive(true);
    EXPECT_FALSE(screen.IsSkipping());
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        screen.Update();
        screen.Render();
    }
    EXPECT_FALSE(screen.IsFinished());
    EXPECT_FALSE(PressActivate());
    EXPECT_FALSE(PressActivate());
    fwFlowNode_DispatchSignals();
    EXPECT_TRUE(screen.IsFinished());
    EXPECT_EQ(m_owner.received, std::vector<std::string>{"ExitGame(DebriefScreen)"});
    // The phase is entered once and left twice by the exit; each press plays the confirm sound.
    EXPECT_EQ(g_resultsSound, (std::vector<std::string>{"enter 8", "leave 8", "leave 8", "action 0", "action 0"}));
}

// "sq072_01" has no results: one blank frame, then the exit without input; phase 8 is left
// three times.
TEST_F(ResultsScreenTest, TheFirstMissionShowsOneBlankFrameAndLeaves)
{
    fwMetaValues::GetInstance()->SetMetaValue("feCurrentMission", "sq072_01");
    meResultsScreen screen(&m_owner, "frontend/winlose_sq072_english.qla");
    screen.SetActive(true);
    EXPECT_TRUE(screen.IsSkipping());
    screen.Update();
    EXPECT_FALSE(screen.IsFinished());
    screen.Render();
    screen.Update();
    screen.Update();
    fwFlowNode_DispatchSignals();
    EXPECT_TRUE(screen.IsFinished());
    EXPECT_EQ(m_owner.received, std::vector<std::string>{"ExitGame(DebriefScreen)"});
    EXPECT_EQ(g_resultsSound, (std::vector<std::string>{"enter 8", "leave 8", "leave 8", "leave 8"}));
}

TEST_F(ResultsScreenTest, OnlyACompletedMissionKeepsTheRewardedPlanes)
{
    struct Case
    {
        const char* name;
        void (*end)(aiMission&);
        bool kept;
    };
    const Case cases[] = {
        {"completed", [](aiMission& mission) { mission.Complete(0); }, true},
        {"failed", [](aiMission& mission) { mission.Fail("down"); }, false},
        {"running", [](aiMission&) {}, false},
    };
    for (const Case& c : cases)
    {
        aiMission::DestroyInstance();
        c.end(*aiMission::CreateInstance());
        mePlayerProfile& profile = *mePlayerProfileManager::GetInstance()->GetProfile();
        profile.ClearRewardedPlanes();
        profile.SetPlaneRewarded("spitfire");
        meResultsScreen screen(&m_owner, "frontend/winlose_raf_english.qla");
        screen.SetActive(true);
        EXPECT_EQ(profile.GetRewardedPlanes().size(), c.kept ? 1u : 0u) << c.name;
    }
}
