// The screens after a mission: the end commands, the statistics table, the fixed image's
// time-out, the autosave notice and its dismissal, and the reward viewer's walk through the
// pending rewards.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FrontEnd/Screens/FE_FrontEndScreens.h"
#include "FrontEnd/Screens/FE_AutosaveMessage.h"
#include "FrontEnd/FE_EndCommand.h"
#include "FrontEnd/Screens/FE_FixedImageScreen.h"
#include "FrontEnd/Screens/FE_MissionBriefing.h"
#include "FrontEnd/Screens/FE_PlaneSelectScreen.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/Screens/FE_RewardViewerScreen.h"
#include "FrontEnd/Screens/FE_StatisticsBehaviour.h"
#include "GameFlow/FW_FocusStack.h"
#include "AI/Events/AI_SoundHooks.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "PM_TestSupport.h"
#include "Scripting/PDR_ScriptObject.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "UI/Stage/QLN_Stage.h"
#include "TW_TestSupport.h"
#include "UTL_ObjectFactory.h"
#include "../Graphics/GFX_GraphicsTestSupport.h"

namespace after_mission_test
{
// The time that both service tables in this namespace hand out. It moves only when a test assigns
// it, so elapsed times are exact numbers and no test waits.
double g_clock = 50.0;

// Lambdas without captures convert to plain function pointers, which is why the clock entry reads
// a namespace variable. DataMoviePlayer later installs a table that differs from this one only in
// its first three answers.
const muloQuillaneSystemServices kServices = {
    [](const char*, uint8_t) -> uint32_t { return 0; },
    [](const char*) -> int32_t { return -1; },
    [](const char*) { return false; },
    [](const char*) {},
    [] {},
    [](const char*) -> uint32_t { return 0; },
    [] { return g_clock; },
    [] { return true; }};

// A flow node that keeps each signal it receives as text, in order of arrival, so a test can
// compare a whole run of posts with one list of strings.
class RecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        // The parentheses are written even around an empty parameter: "goto" with "MainMenu"
        // becomes "goto(MainMenu)" and "gotoNext" without an argument becomes "gotoNext()".
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    void Name(const char* name) { SetName(crString(name)); }
    std::vector<std::string> received;
};

// Builds the singletons the screens reach through GetInstance and takes them down in the reverse
// order. A singleton that a new test needs has to be added to both SetUp and TearDown at matching
// places.
class AfterMissionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock = 50.0;
        muloQuillaneSystem_SetServices(&kServices);
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        // The type and object managers are reached through Instance() and are not destroyed by
        // this fixture, so objects would carry over between tests. The object manager is therefore
        // emptied here and again in TearDown.
        dbObjectManager::Instance()->Clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance()->SetSoundEnabled(false);
        mePlayerProfileManager::CreateInstance(0);
        m_node.Name("after");
        // Signal names live in a global table that outlasts a test. It is emptied before the
        // configuration below is applied, so the indices that SendActivate looks up belong to this
        // test's signals.
        ctlSignalName_Clear();
        ctlInputSignals signals;
        // The one signal configured for these tests, with "key_a" as its source. The autosave test
        // relies on it: its notice connects to "Activate" and SendActivate looks the same name up.
        ctlInputConfigSignal activate("Activate", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
        activate.AddSource(crString("key_a"));
        signals.Append(activate);
        twInputManager::CreateInstance()->ApplyInputSignals(signals);
    }

    void TearDown() override
    {
        twInputManager::DestroyInstance();
        ctlSignalName_Clear();
        // Posts that a test did not read are delivered here, while m_node still exists. The
        // dispatcher is a free function rather than part of one node, so what stays queued is not
        // bound to this test.
        fwFlowNode_DispatchSignals();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        muloQuillaneSystem_SetServices(nullptr);
    }

    // A posted signal reaches the node only when the signals are dispatched, so that is done
    // first. The list is then copied and emptied, which means each call returns just what arrived
    // since the previous one.
    std::vector<std::string> Received()
    {
        fwFlowNode_DispatchSignals();
        std::vector<std::string> received = m_node.received;
        m_node.received.clear();
        return received;
    }

    // A change of "Activate" as the input manager sends it; whether a handler consumed it.
    static bool SendActivate(float change)
    {
        const crString name("Activate");
        ctlInputData data;
        // Only the address of the name is stored. The string is a local of this function, so it
        // has to stay in scope until Send has returned.
        data.name = &name;
        data.value = change > 0.0f ? 1.0f : 0.0f;
        data.change = change;
        // Goes through the first port's signal manager, the same path as real input, instead of
        // calling a handler directly. The head found by name is dereferenced at once, so
        // "Activate" must be part of the applied configuration, as SetUp makes it.
        return twInputManager::GetInstance()->GetSignalManager(0)->FindSignalHead(ctlSignalName_GetIndex(name))->Send(
            data);
    }

    static mePlayerProfile& Profile() { return *mePlayerProfileManager::GetInstance()->GetProfile(); }

    // Gives null while no such table exists, which the statistics test uses to see the table come
    // with OnActivate and go with OnDeactivate.
    static fwTable* StatisticsTable()
    {
        return fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable(muloStatisticsBehaviour::kTableName);
    }

    static std::string MetaValue(const char* name)
    {
        // A name without a value gives null here. It is turned into an empty string because a
        // std::string must not be built from a null pointer.
        const char* value = fwMetaValues::GetInstance()->GetMetaValue(name);
        return value != nullptr ? value : "";
    }

    // Owner of the behaviours and target of the end commands, so everything a screen posts can be
    // read back through Received.
    RecordingNode m_node;
};

// Input data for calling a handler directly. A positive change is a press with value 1, anything
// else a release with value 0; unlike SendActivate it sets no name.
ctlInputData Press(float change)
{
    ctlInputData data;
    data.change = change;
    data.value = change > 0.0f ? 1.0f : 0.0f;
    return data;
}

// ---------------------------------------------------------------------------
// End commands

TEST_F(AfterMissionTest, EndCommandsSplitAtTheFirstColonAndGoToTheirOwnNode)
{
    // Only the first ':' separates. "push:a:b" gives "push" and keeps the second colon in "a:b",
    // while ":orphan" has its colon at the very start and so gives an empty signal with the
    // argument "orphan".
    const struct
    {
        const char* command;
        const char* signal;
        const char* argument;
    } cases[] = {
        {"goto:MainMenu", "goto", "MainMenu"},
        {"gotoNext", "gotoNext", ""},  // no ':': the signal, no argument
        {"push:a:b", "push", "a:b"},
        {":orphan", "", "orphan"},
        {"pop:", "pop", ""},
        {"", "", ""},
    };
    for (const auto& entry : cases)
    {
        const muloEndCommand split = muloEndCommand_Split(entry.command);
        EXPECT_EQ(split.signal, entry.signal) << entry.command;
        EXPECT_EQ(split.argument, entry.argument) << entry.command;
    }
    muloEndCommand_Post(&m_node, "goto:MainMenu");
    muloEndCommand_Post(&m_node, "gotoNext");
    // Posting to no node must be harmless and leave no trace: the list expected below holds just
    // the two posts made to m_node.
    muloEndCommand_Post(nullptr, "goto:Nowhere");
    EXPECT_EQ(Received(), (std::vector<std::string>{"goto(MainMenu)", "gotoNext()"}));
}

// ---------------------------------------------------------------------------
// Statistics

TEST(StatisticsWholeValue, TruncatesTowardZeroAndSaturates)
{
    // An int32_t ends at 2147483647, so 3e9 and infinity do not fit. Converting such a float, or
    // NaN, directly is undefined behaviour in C++, hence the fixed results: the nearest limit for
    // values out of range and 0 for NaN.
    const struct
    {
        float value;
        int32_t whole;
    } cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.25f, 0}, {1.0f, 1}, {0.0f, 0}, {3e9f, INT32_MAX},
                 {-3e9f, INT32_MIN}, {INFINITY, INT32_MAX}, {NAN, 0}};
    for (const auto& entry : cases)
        EXPECT_EQ(muloStatistics_WholeValue(entry.value), entry.whole) << entry.value;
}

TEST_F(AfterMissionTest, TheStatisticsTableHoldsEveryStatisticWhileTheNodeIsActiveAndLeavingResetsThem)
{
    meStatisticsCollector& collector = *meGameState::GetStatistics();
    // The local player is registered for entity 4, so the mission records are begun and that
    // entity's record is created before it. The amounts added afterwards then count for the local
    // player.
    collector.BeginMissionRecords(nullptr);
    collector.CreateEntityRecord(4);
    collector.RegisterLocalPlayer(4, 1);
    collector.AddToLocalPlayerStatistic(meStatistic_Kills, 2.9f);
    collector.AddToLocalPlayerStatistic(meStatistic_KillsWingmen, 7.0f);
    ASSERT_FLOAT_EQ(collector.GetLocalPlayerStatistic(meStatistic_Kills), 2.9f);

    muloStatisticsBehaviour behaviour;
    behaviour.SetOwner(&m_node);
    behaviour.SetAttribute(crString("file"), crString("ignored"));
    // The first visit sees the collected numbers. Its OnDeactivate resets them, so on the second
    // visit each row that is not a derived statistic has to read "0".
    for (int visit = 0; visit < 2; ++visit)
    {
        SCOPED_TRACE(visit);
        ASSERT_EQ(StatisticsTable(), nullptr);
        behaviour.OnActivate();
        fwTable* table = StatisticsTable();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetRecordCount(), uint32_t(meStatistic_Count));
        for (int32_t id = 0; id < meStatistic_Count; ++id)
        {
            const fwRecordItem record = table->GetRecordAt(uint32_t(id));
            EXPECT_STREQ(record.GetText("Name"), meStatisticsDatabase::GetStatisticName(id)) << id;
            // The row text is the truncated whole value: 2.9 kills read "2" and 7.0 read "7".
            // Derived statistics are calculated by the collector, so their expected text comes
            // from it. Truncation follows the sum, so 2.9 + 7.0 = 9.9 reads "9" in row 66.
            std::string expected = "0";
            if (visit == 0 && id == meStatistic_Kills)
                expected = "2";
            else if (visit == 0 && id == meStatistic_KillsWingmen)
                expected = "7";
            else if (meStatisticsCollector::IsDerivedStatistic(id))
                expected = std::to_string(int32_t(collector.GetLocalPlayerStatistic(id)));
            EXPECT_EQ(record.GetText("Value"), expected) << id;
        }
        // The kills of every kind: 2.9 + 7.
        EXPECT_STREQ(table->GetRecordAt(66).GetText("Value"), visit == 0 ? "9" : "0");
        // The loop above takes its expected names from the same ids as the rows, so a shift of the
        // whole numbering would pass it. These two literal names pin the ids to fixed positions.
        EXPECT_STREQ(table->GetRecordAt(62).GetText("Name"), "Derived_PrimaryAccuracy");
        EXPECT_STREQ(table->GetRecordAt(74).GetText("Name"), "Derived_AceTokensSecondary");
        // Taken once: a later change does not reach the table.
        collector.AddToLocalPlayerStatistic(meStatistic_Kills, 5.0f);
        // On the first visit the collector now holds 2.9 + 5.0 = 7.9 kills, yet the row still
        // reads "2". On the second it holds 5.0 and the row still reads "0".
        EXPECT_STREQ(table->GetRecordAt(meStatistic_Kills).GetText("Value"), visit == 0 ? "2" : "0");
        behaviour.OnDeactivate();
        EXPECT_EQ(StatisticsTable(), nullptr);
        // The reset also takes the 5 kills added after the table was built. Without that they
        // would turn up in the next visit's table.
        EXPECT_EQ(collector.GetLocalPlayerStatistic(meStatistic_Kills), 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Fixed image

TEST_F(AfterMissionTest, TheFixedImageReadsItsAttributes)
{
    // Without the attribute the time-out is 1 second. Otherwise the leading number of the text
    // counts: "3s" gives 3, and "soon", which has none, gives 0 rather than the default.
    const struct
    {
        const char* timeOut;
        float seconds;
    } cases[] = {{nullptr, 1.0f}, {"2.5", 2.5f}, {"0", 0.0f}, {"soon", 0.0f}, {"3s", 3.0f}};
    for (const auto& entry : cases)
    {
        muloFixedImageScreenBehaviour behaviour;
        behaviour.SetAttribute(crString("file"), crString("legal/page1"));
        behaviour.SetAttribute(crString("endCommand"), crString("goto:Splash"));
        if (entry.timeOut != nullptr)
            behaviour.SetAttribute(crString("timeOut"), crString(entry.timeOut));
        EXPECT_FLOAT_EQ(behaviour.GetTimeOut(), entry.seconds) << (entry.timeOut ? entry.timeOut : "default");
        EXPECT_STREQ(behaviour.GetFile().c_str(), "legal/page1");
        EXPECT_STREQ(behaviour.GetEndCommand().c_str(), "goto:Splash");
    }
}

// A time-out of 0 ends at the first frame even on a clock that did not move; a positive one once
// the time has passed (not at it), then at every frame until the flow removes the screen.
TEST_F(AfterMissionTest, TheFixedImagePostsItsEndCommandAfterItsTimeOut)
{
    // Counted from 50.0 with a time-out of 2: at 51.9 only 1.9 have passed, at 52.0 exactly 2.0,
    // which is not yet past it, and 52.01 posts for the first time. The posted numbers are running
    // totals, so 52.5 makes 2. With 0 the frame at 50.0 posts although no time has passed.
    const struct
    {
        float timeOut;
        std::vector<double> frames;      // clock at each update step
        std::vector<uint32_t> posted;    // end commands posted by then
    } cases[] = {
        {0.0f, {50.0, 50.0, 50.1}, {1, 2, 3}},
        {2.0f, {50.0, 51.9, 52.0, 52.01, 52.5}, {0, 0, 0, 1, 2}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.timeOut);
        // The clock goes back before the screen is made and started, since the previous case left
        // it at its last frame and the times in the table count from 50.0.
        g_clock = 50.0;
        muloFixedImageScreenBehaviour behaviour;
        behaviour.SetOwner(&m_node);
        behaviour.SetAttribute(crString("endCommand"), crString("goto:StartScreen"));
        // The attribute is text, so the number is written out, 2.0 as "2.000000", and read back by
        // the behaviour.
        behaviour.SetAttribute(crString("timeOut"), crString(std::to_string(entry.timeOut).c_str()));
        behaviour.OnActivate();
        muloFixedImageScreen* screen = behaviour.GetScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetImage(), nullptr);  // no file named
        behaviour.OnStart();
        for (size_t frame = 0; frame < entry.frames.size(); ++frame)
        {
            g_clock = entry.frames[frame];
            // The frame is driven directly on the screen, not through the focus stack, so the
            // count matches the table's frames one for one.
            screen->UpdateStep();
            EXPECT_EQ(screen->GetEndCommandsPosted(), entry.posted[frame]) << frame;
        }
        const std::vector<std::string> received = Received();
        EXPECT_EQ(received.size(), entry.posted.back()) << testing::PrintToString(received);
        for (const std::string& signal : received)
            EXPECT_EQ(signal, "goto(StartScreen)");
        // The start pushed it (applied at the stack's update, which may run its frame too).
        fwFocusStack::GetInstance()->Update();
        EXPECT_TRUE(fwFocusStack::GetInstance()->Contains(screen));
        behaviour.OnStop();
        // Unlike the push, which waits for the stack's update, the removal shows at once: no
        // update runs between OnStop and this check.
        EXPECT_FALSE(fwFocusStack::GetInstance()->Contains(screen));
        behaviour.OnDeactivate();
        EXPECT_EQ(behaviour.GetScreen(), nullptr);
        Received();  // what the stack's frame posted
    }
}

// ---------------------------------------------------------------------------
// Autosave notice (one test: the dismissal lasts for the rest of the run)

TEST_F(AfterMissionTest, TheAutosaveNoticeEndsAfterFourSecondsOrOnceDismissedForTheRestOfTheRun)
{
    // The dismissal is kept for the whole class, not for one notice, and nothing in this test
    // takes it back. The time-out part below means something only if no notice has been dismissed
    // earlier in the same process.
    ASSERT_FALSE(muloAutosaveMessage::IsDismissed());
    {
        // The four seconds run from here, with the clock at 50.0. At 53.99 nothing is posted, and
        // at 54.0 exactly the notice ends, so the limit itself counts, unlike the fixed image's.
        // It then posts again at each later update.
        muloAutosaveMessage message(&m_node, "", 1280.0f, 720.0f, "goto:MainMenu");
        for (const double now : {50.0, 53.99})
        {
            g_clock = now;
            message.UpdateScreen();
        }
        EXPECT_EQ(message.GetEndCommandsPosted(), 0u);
        EXPECT_TRUE(Received().empty());
        g_clock = 54.0;
        message.UpdateScreen();
        g_clock = 54.1;
        message.UpdateScreen();
        EXPECT_EQ(Received(), (std::vector<std::string>{"goto(MainMenu)", "goto(MainMenu)"}));
        EXPECT_FALSE(muloAutosaveMessage::IsDismissed());  // the time-out dismisses nothing
    }
    {
        // The clock stands at 60.0 for this whole block, so the new notice cannot time out and the
        // post further down can come only from the press.
        g_clock = 60.0;
        muloAutosaveMessage message(&m_node, "", 1280.0f, 720.0f, "gotoNext");
        EXPECT_EQ(message.GetActivateConnectionCount(), 1u);
        message.OnScreenStart();  // the screen's own input, Activate among it, after the notice's
        message.UpdateScreen();
        // The return value tells whether a handler consumed the change. The release is consumed as
        // well, so true here does not mean that the notice was dismissed; the count of 0 below
        // shows that it was not.
        EXPECT_TRUE(SendActivate(-1.0f));  // a release is handled, dismisses nothing
        EXPECT_TRUE(message.OnActivatePressed(Press(-1.0f)));
        message.UpdateScreen();
        EXPECT_EQ(message.GetEndCommandsPosted(), 0u);
        // The press is what dismisses. The next update posts the end command although no time has
        // passed since the notice was made.
        EXPECT_TRUE(SendActivate(1.0f));
        message.UpdateScreen();
        EXPECT_EQ(Received(), (std::vector<std::string>{"gotoNext()"}));
        message.OnScreenStop();
    }
    // The notice went out of scope with the block above. If its connection had outlived it, this
    // press would reach a destroyed object.
    EXPECT_FALSE(SendActivate(1.0f)) << "the connection goes with the notice";
    g_clock = 70.0;
    muloAutosaveMessage later(&m_node, "", 1280.0f, 720.0f, "goto:Later");
    // The first update posts with the clock still at the moment of construction, because the
    // earlier dismissal also holds for notices made afterwards.
    later.UpdateScreen();
    EXPECT_EQ(later.GetEndCommandsPosted(), 1u);
    EXPECT_EQ(Received(), (std::vector<std::string>{"goto(Later)"}));
}

TEST_F(AfterMissionTest, ClosingTheAutosaveNoticeAcknowledgesTheRewards)
{
    meRewardManager& rewards = *meRewardManager::CreateInstance();
    // Starts from a blocked manager with two earned rewards, so each effect of the acknowledgement
    // can be seen: the block is lifted and both earned marks are gone.
    rewards.SetBlocked(true);
    rewards.SetEarned(3);
    rewards.SetEarned(42);
    {
        muloAutosaveMessageBehaviour behaviour;
        behaviour.SetOwner(&m_node);
        behaviour.SetAttribute(crString("endCommand"), crString("goto:MainMenu"));
        behaviour.SetAttribute(crString("file"), crString("autosave_message"));
        EXPECT_STREQ(behaviour.GetEndCommand().c_str(), "goto:MainMenu");
        EXPECT_STREQ(behaviour.GetFile().c_str(), "autosave_message");
        EXPECT_STREQ(behaviour.GetConfiguration().c_str(), "StartScreen");
        EXPECT_FALSE(rewards.IsAcknowledged());
        // The behaviour was never activated and has no screen. The acknowledgement hangs on the
        // deactivation alone, and the check just before shows that setting attributes does not
        // cause it.
        behaviour.OnDeactivate();
    }
    EXPECT_TRUE(rewards.IsAcknowledged());
    EXPECT_FALSE(rewards.IsBlocked());
    EXPECT_FALSE(rewards.IsEarned(3));
    EXPECT_FALSE(rewards.IsEarned(42));
    // This test created the reward manager itself and the fixture's TearDown does not destroy it,
    // so it must go here or the next test would find its state.
    meRewardManager::DestroyInstance();
}

// ---------------------------------------------------------------------------
// Reward viewer

class RewardViewerTest : public AfterMissionTest
{
protected:
    std::unique_ptr<muloRewardViewerScreenBehaviour> Viewer()
    {
        auto behaviour = std::make_unique<muloRewardViewerScreenBehaviour>();
        behaviour->SetOwner(&m_node);
        return behaviour;
    }
    // The viewer's plane view (its second base).
    static const muloCommonPlaneScreen* View(const muloQuillaneFocusObject* screen)
    {
        // The cast goes down to the viewer first and then converts to its second base, which moves
        // the pointer. A static_cast straight to the plane view would not do. For null or another
        // kind of screen the result is null.
        return dynamic_cast<const muloRewardViewerScreen*>(screen);
    }
};

TEST_F(RewardViewerTest, WithNothingPendingTheNodeMovesOnAtOnceAndShowsNothing)
{
    // Sets a command line without "-autotest", since that switch makes the viewer show a plane
    // even when nothing is pending.
    twScopedEnvironment environment({"tarnwing"});
    auto behaviour = Viewer();
    EXPECT_STREQ(behaviour->GetConfiguration().c_str(), "Debriefing");
    behaviour->OnActivate();
    EXPECT_EQ(behaviour->GetFocusObject(), nullptr);
    EXPECT_EQ(Received(), (std::vector<std::string>{"gotoNext()"}));
    behaviour->OnDeactivate();
}

// Each pending reward in turn: granted, named in "feCurrentReward", shown; past the last the list
// is cleared and the node moves on once.
TEST_F(RewardViewerTest, PendingRewardsShowOneByOneAreGrantedAndTheListIsClearedAfterTheLast)
{
    twScopedEnvironment environment({"tarnwing"});
    // This only puts the planes on the pending list. They stay locked until the viewer shows them,
    // so hurricane1 is still locked while spitfire1 is in view.
    Profile().RewardPlane("spitfire1");
    Profile().RewardPlane("hurricane1");
    auto behaviour = Viewer();
    behaviour->OnActivate();
    muloQuillaneFocusObject* screen = behaviour->GetFocusObject();
    ASSERT_NE(View(screen), nullptr);
    const muloCommonPlaneScreen& view = *View(screen);
    const auto& viewer = *static_cast<const muloRewardViewerScreen*>(screen);

    const struct
    {
        const char* plane;
        bool spitfireUnlocked;
        bool hurricaneUnlocked;
    } steps[] = {{"spitfire1", true, false}, {"hurricane1", true, true}};
    // Activation has already shown the first reward, so step 0 only checks and the hook that moves
    // on is called from step 1.
    for (size_t step = 0; step < std::size(steps); ++step)
    {
        SCOPED_TRACE(step);
        if (step > 0)
        {
            EXPECT_TRUE(behaviour->HandleHook("changePlane"));
        }
        EXPECT_STREQ(view.GetRequestedPlane().c_str(), steps[step].plane);
        EXPECT_EQ(MetaValue("feCurrentReward"), steps[step].plane);
        EXPECT_EQ(Profile().IsPlaneUnlocked("spitfire1"), steps[step].spitfireUnlocked);
        EXPECT_EQ(Profile().IsPlaneUnlocked("hurricane1"), steps[step].hurricaneUnlocked);
        EXPECT_EQ(Profile().GetRewardedPlanes().size(), 2u);  // read by index, not consumed
        EXPECT_TRUE(Received().empty());
    }
    behaviour->HandleHook("changePlane");
    EXPECT_TRUE(Profile().GetRewardedPlanes().empty());
    // The index is one more than the reward in view: 1 after spitfire1, 2 after hurricane1, and
    // the step that finds the end of the list makes it 3.
    EXPECT_EQ(viewer.GetRewardIndex(), 3);
    EXPECT_EQ(Received(), (std::vector<std::string>{"gotoNext()"}));
    EXPECT_STREQ(view.GetRequestedPlane().c_str(), "hurricane1");  // the last stays in view
    // None of the hooks above ran a frame of the plane view, so its services are not ready yet.
    // One UpdateScreen on the focus object changes that, which proves that the call reaches the
    // second base too.
    EXPECT_FALSE(view.AreServicesReady());
    screen->UpdateScreen();  // the view's update runs with the screen's
    EXPECT_TRUE(view.AreServicesReady());
    behaviour->OnDeactivate();
    EXPECT_EQ(behaviour->GetFocusObject(), nullptr);
}

// The viewer's frames run its plane view: each shown reward's model is loaded once the view's
// switch pause has passed, the one before it released first.
TEST_F(RewardViewerTest, EachShownRewardsModelIsLoadedInThePlaneView)
{
    // Static because the hooks are plain function pointers whose lambdas cannot capture. A static
    // outlives the test, so it is emptied first in case the test runs more than once in the
    // process.
    static std::vector<std::string> events;
    events.clear();
    static const muloPlaneModelHooks models = {
        [](const char* name) {
            events.push_back(std::string("load ") + name);
            return true;
        },
        [] { return true; }, [](const maMatrix4x4&) {}, [] { events.push_back("release"); }, [] { return true; },
        nullptr, nullptr, nullptr, nullptr, nullptr};
    muloCommonPlaneScreen_SetModelHooks(&models);
    twScopedEnvironment environment({"tarnwing"});
    Profile().RewardPlane("spitfire1");
    Profile().RewardPlane("hurricane1");
    {
        muloRewardViewerScreen viewer(&m_node, "", 1280.0f, 720.0f);
        auto frames = [&viewer](int count) {
            for (int frame = 0; frame < count; ++frame)
                viewer.UpdateScreen();
        };
        // Three frames are too few to end the pause after a change of plane. The further 30 end it
        // and must give exactly one load, not one for each frame that follows.
        frames(3);  // within the switch pause
        EXPECT_TRUE(events.empty());
        frames(30);
        EXPECT_EQ(events, std::vector<std::string>{"load spitfire1"});
        EXPECT_TRUE(viewer.IsPresented());
        viewer.OnChangePlane();
        frames(30);
        // The order matters as much as the entries: the old model is let go before the new one is
        // loaded, so the view does not hold two at once.
        EXPECT_EQ(events, (std::vector<std::string>{"load spitfire1", "release", "load hurricane1"}));
        EXPECT_STREQ(viewer.GetLoadedPlane().c_str(), "hurricane1");
    }
    EXPECT_EQ(events.back(), "release") << "the view lets its model go with the viewer";
    // The hooks are removed only after the viewer is gone, because its destructor still calls the
    // release hook, as the last event shows.
    muloCommonPlaneScreen_SetModelHooks(nullptr);
    Received();
}

TEST_F(RewardViewerTest, UnderAutotestWhirlwindIsShownAndTheViewerNeverMovesOnItself)
{
    twScopedEnvironment environment({"tarnwing", "-autotest"});
    auto behaviour = Viewer();
    behaviour->OnActivate();
    muloQuillaneFocusObject* screen = behaviour->GetFocusObject();
    ASSERT_NE(View(screen), nullptr);
    EXPECT_STREQ(View(screen)->GetRequestedPlane().c_str(), "whirlwind1");
    EXPECT_TRUE(Profile().IsPlaneUnlocked("whirlwind1"));
    // With nothing pending, a normal viewer would post "gotoNext" when asked to change. Three
    // requests here leave the node without any signal.
    for (int press = 0; press < 3; ++press)
        behaviour->HandleHook("changePlane");
    EXPECT_TRUE(Profile().GetRewardedPlanes().empty());
    EXPECT_TRUE(Received().empty());
    behaviour->OnDeactivate();

    // Granted once: a second visit has nothing to add, shows nothing and still posts nothing.
    auto again = Viewer();
    // whirlwind1 was unlocked by the first visit. That leaves nothing to show even under
    // "-autotest", and the node still gets no "gotoNext", unlike an empty visit in a normal run.
    again->OnActivate();
    EXPECT_EQ(again->GetFocusObject(), nullptr);
    EXPECT_TRUE(Received().empty());
    again->OnDeactivate();
}

// With sound the viewer holds the front-end sound phase RewardViewer (6) while it exists.
TEST_F(RewardViewerTest, WithSoundTheViewerHoldsItsSoundPhase)
{
    static std::vector<std::string> phases;
    phases.clear();
    aiSoundHooks& hooks = aiSound_GetHooks();
    // The hooks are a reference to the shared table, so the assignments below change it for
    // everyone. This copy puts it back at the end; the checks in between are all EXPECT, which do
    // not leave the test early.
    const aiSoundHooks saved = hooks;
    hooks.enterFrontendPhase = [](int32_t phase) { phases.push_back("enter " + std::to_string(phase)); };
    hooks.leaveFrontendPhase = [](int32_t phase) { phases.push_back("leave " + std::to_string(phase)); };
    twScopedEnvironment environment({"tarnwing"});
    for (const bool sound : {false, true})
    {
        SCOPED_TRACE(sound);
        phases.clear();
        meGameState::GetInstance()->SetSoundEnabled(sound);
        // Each round adds its own reward, because the list is emptied at the end of the round
        // before.
        Profile().RewardPlane("spitfire1");
        {
            muloRewardViewerScreen viewer(&m_node, "", 1280.0f, 720.0f);
            // No frame has run, so the phase is entered by the constructor. It is left by the
            // destructor at the end of the block, and without sound neither call is made.
            EXPECT_EQ(phases, sound ? std::vector<std::string>{"enter 6"} : std::vector<std::string>{});
        }
        EXPECT_EQ(phases, sound ? (std::vector<std::string>{"enter 6", "leave 6"}) : std::vector<std::string>{});
        Profile().ClearRewardedPlanes();
        Received();
    }
    hooks = saved;
}

TEST_F(RewardViewerTest, APressBuildForgetsThePendingRewards)
{
    twScopedEnvironment environment({"tarnwing"});
    Profile().RewardPlane("spitfire1");
    // Must be set before the activation, which is where the pending list is dropped. The plane is
    // forgotten without being granted, so it stays locked, and the node moves on as if nothing had
    // been pending.
    meGameState::GetInstance()->PressBuild = true;
    auto behaviour = Viewer();
    behaviour->OnActivate();
    EXPECT_EQ(behaviour->GetFocusObject(), nullptr);
    EXPECT_TRUE(Profile().GetRewardedPlanes().empty());
    EXPECT_FALSE(Profile().IsPlaneUnlocked("spitfire1"));
    EXPECT_EQ(Received(), (std::vector<std::string>{"gotoNext()"}));
    behaviour->OnDeactivate();
    meGameState::GetInstance()->PressBuild = false;
}

// A movie of the built data on a running UI player, cached (it loads at once).
class DataMoviePlayer
{
public:
    // The ASSERT macros return only from this helper, not from the test that calls it. After such
    // a failure m_started stays false, so Stop does not shut down a player that never came up.
    void Start(const char* movie)
    {
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/" + movie + ".w32");
        ASSERT_FALSE(bytes.empty()) << movie;
        m_files.Write(std::string(movie) + ".w32", bytes);
        // Replaces the table the fixture's SetUp installed, so this has to run after it. Stop does
        // not put the old one back; the fixture's TearDown sets the services to null.
        muloQuillaneSystem_SetServices(&kCached);
        ASSERT_TRUE(sgQuillane::Startup());
        // The movie is cached before a screen asks for it, so a viewer or debriefing built
        // afterwards has its stage as soon as its constructor returns.
        muloQuillaneSystem_CacheScreen(movie);
        m_started = true;
    }
    void Stop()
    {
        if (!m_started)
            return;
        // Cached screens belong to the running player, so they are dropped before it shuts down.
        muloQuillaneSystem_UncacheAllScreens();
        sgQuillane::Shutdown();
        m_started = false;
    }

private:
    static inline const muloQuillaneSystemServices kCached = {
        [](const char*, uint8_t) -> uint32_t { return 1; },
        [](const char*) -> int32_t { return 1; },
        [](const char*) { return true; },
        [](const char*) {},
        [] {},
        [](const char*) -> uint32_t { return 0; },
        [] { return g_clock; },
        [] { return true; }};
    pmTestFiles m_files;
    bool m_started = false;
};

// The data's reward movie on a running UI player: each reward moves the movie to its frame label;
// a plane without one is reported by the stage, leaves the movie where it was and is still
// granted and named.
class RewardViewerMovieTest : public RewardViewerTest
{
protected:
    void SetUp() override
    {
        // The fixture's singletons and services come first, as Start replaces those services.
        // TearDown runs the other way round, so the player stops while the services are still set.
        RewardViewerTest::SetUp();
        m_movie.Start(kMovie);
    }
    void TearDown() override
    {
        m_movie.Stop();
        RewardViewerTest::TearDown();
    }

    static constexpr const char* kMovie = "frontend/rewardviewer.qla";
    DataMoviePlayer m_movie;
};

TEST_F(RewardViewerMovieTest, EachRewardMovesTheMovieToItsLabelAndAPlaneWithoutOneIsStillGranted)
{
    twScopedEnvironment environment({"tarnwing"});
    Profile().RewardPlane("whirlwind1");
    Profile().RewardPlane("typhoon1");
    // The capture starts before the viewer is made, because the constructor already shows the
    // first reward and looks up its label.
    twLogCapture log;
    muloRewardViewerScreen viewer(&m_node, kMovie, 1280.0f, 720.0f);
    qlnStage* stage = viewer.GetStage();
    ASSERT_NE(stage, nullptr);
    const uint32_t whirlwind = stage->FindFrameLabel("whirlwind1");
    // Frame 0 stands for a label that was not found. Without this check a movie lacking the label
    // could make the comparison below meaningless.
    ASSERT_NE(whirlwind, 0u);
    EXPECT_EQ(stage->GetCurrentFrame(), whirlwind);
    EXPECT_EQ(twCountOf(log.Text(), "Can't find frame label"), 0);

    viewer.OnChangePlane();
    EXPECT_EQ(twCountOf(log.Text(), "Can't find frame label named 'typhoon1'"), 1);
    // A failed lookup must not move the movie, so it still stands at whirlwind1's frame while the
    // requested plane and the meta value already name typhoon1.
    EXPECT_EQ(stage->GetCurrentFrame(), whirlwind);
    EXPECT_TRUE(Profile().IsPlaneUnlocked("typhoon1"));
    EXPECT_EQ(MetaValue("feCurrentReward"), "typhoon1");
    EXPECT_STREQ(viewer.GetRequestedPlane().c_str(), "typhoon1");
    EXPECT_TRUE(Received().empty());
    viewer.OnChangePlane();
    EXPECT_EQ(Received(), (std::vector<std::string>{"gotoNext()"}));
}

// ---------------------------------------------------------------------------
// The screens' render-target lists

// A screen without its movie: only the behaviour's own work.
template <class Behaviour>
class Bare : public Behaviour
{
protected:
    muloQuillaneFocusObject* CreateFocusObject(float, float) override { return nullptr; }
};

// Returns the common base type, so the instances for different behaviours share one function
// signature and fit the same table column.
template <class Behaviour>
std::unique_ptr<muloQuillaneFocusObjectBehaviour> MakeBare()
{
    return std::make_unique<Bare<Behaviour>>();
}

// Entering a screen remakes the render-target pool with the screen's list (at a 4:3 window the
// plane view's 640 x 360 targets are only in the plane screens'); the debriefing keeps the pool it
// finds; leaving the reward viewer goes back to the front end's; a mission's pool is left alone.
TEST_F(RewardViewerTest, EachScreenRemakesTheRenderTargetPoolWithItsOwnList)
{
    twScopedEnvironment environment({"tarnwing"});
    gfxTestFrame frame(640, 480, 0);
    const struct
    {
        const char* screen;
        std::unique_ptr<muloQuillaneFocusObjectBehaviour> (*make)();
        gfxTargetPoolMode before, entered, left;
    } cases[] = {
        {"briefing", &MakeBare<muloMissionBriefingBehaviour>, gfxTargetPoolMode_PlaneSelect, gfxTargetPoolMode_FrontEnd,
         gfxTargetPoolMode_FrontEnd},
        {"plane select", &MakeBare<muloPlaneSelectScreenBehaviour>, gfxTargetPoolMode_FrontEnd,
         gfxTargetPoolMode_PlaneSelect, gfxTargetPoolMode_PlaneSelect},
        {"reward viewer", &MakeBare<muloRewardViewerScreenBehaviour>, gfxTargetPoolMode_FrontEnd,
         gfxTargetPoolMode_PlaneSelect, gfxTargetPoolMode_FrontEnd},
        {"debriefing", &MakeBare<muloMissionDebriefingBehaviour>, gfxTargetPoolMode_PlaneSelect,
         gfxTargetPoolMode_PlaneSelect, gfxTargetPoolMode_PlaneSelect},
        {"briefing in a mission", &MakeBare<muloMissionBriefingBehaviour>, gfxTargetPoolMode_InGame,
         gfxTargetPoolMode_InGame, gfxTargetPoolMode_InGame},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.screen);
        // Puts the pool in a known state for each case. Where a change is expected, this mode
        // differs from the one to be entered: the briefing starts from PlaneSelect and has to end
        // in FrontEnd.
        gfxRenderBuffer_RecreateTargetPool(c.before);
        std::unique_ptr<muloQuillaneFocusObjectBehaviour> behaviour = c.make();
        behaviour->SetOwner(&m_node);
        behaviour->OnActivate();
        EXPECT_EQ(gfxRenderBuffer_GetTargetPoolMode(), c.entered);
        // The mode alone could change without the pool being rebuilt, so the contents are checked
        // as well: the 640 x 360 target must be there exactly when the mode is PlaneSelect, which
        // also rules it out for InGame.
        EXPECT_EQ(gfxTestPoolHas(640, 360, pmTextureFormat(11)), c.entered == gfxTargetPoolMode_PlaneSelect);
        behaviour->OnDeactivate();
        EXPECT_EQ(gfxRenderBuffer_GetTargetPoolMode(), c.left);
        EXPECT_EQ(gfxTestPoolHas(640, 360, pmTextureFormat(11)), c.left == gfxTargetPoolMode_PlaneSelect);
        Received();
    }
}

// ---------------------------------------------------------------------------
// The debriefing's statistics

// The data's debriefing movie over the node's "Statistics" table: its first frame already lists
// the name and whole value of five statistics, read from the table the behaviour built at
// activation (2.9 kills read "2"); its next frame asks the debriefing's four methods.
class DebriefingMovieTest : public AfterMissionTest
{
protected:
    void SetUp() override
    {
        AfterMissionTest::SetUp();
        m_movie.Start(kMovie);
    }
    void TearDown() override
    {
        m_movie.Stop();
        AfterMissionTest::TearDown();
    }

    // Walks from the stage's root clip to the named field and then to its "text" property. A
    // failure gives a marker starting with '<' instead of null, so a comparison prints what was
    // missing and callers can test the first character.
    static std::string FieldText(qlnStage* stage, const char* field)
    {
        const pdrScriptObject* clip = stage->GetScriptObject().GetScriptObject();
        const pdrScriptObject* text = clip != nullptr ? clip->GetProperty(field).GetScriptObject() : nullptr;
        if (text == nullptr)
            return "<no field " + std::string(field) + ">";
        const char* value = text->GetProperty("text").GetString();
        return value != nullptr ? value : "<not a text>";
    }

    static constexpr const char* kMovie = "frontend/debrief.qla";
    DataMoviePlayer m_movie;
};

TEST_F(DebriefingMovieTest, TheFirstFrameListsTheStatisticsTable)
{
    twScopedEnvironment environment({"tarnwing"});
    meStatisticsCollector& collector = *meGameState::GetStatistics();
    collector.BeginMissionRecords(nullptr);
    collector.CreateEntityRecord(4);
    collector.RegisterLocalPlayer(4, 1);
    collector.AddToLocalPlayerStatistic(meStatistic_Kills, 2.9f);
    // These rows are given by number. The 120 added here is expected back in "firedValue" and the
    // 30 of the next line in "hitsValue"; different amounts make a swapped row show up.
    collector.AddToLocalPlayerStatistic(25, 120.0f);
    collector.AddToLocalPlayerStatistic(26, 30.0f);
    collector.AddToLocalPlayerStatistic(52, 95.6f);
    muloStatisticsBehaviour statistics;
    statistics.SetOwner(&m_node);
    // The table has to exist before the movie's first frame reads it, so the statistics are
    // activated ahead of the debriefing screen.
    statistics.OnActivate();
    {
        twLogCapture log;
        muloMissionDebriefing debriefing(&m_node, kMovie, 1280.0f, 720.0f);
        debriefing.OnScreenStart();
        qlnStage* stage = debriefing.GetStage();
        ASSERT_NE(stage, nullptr);
        debriefing.UpdateScreen();
        // The first update runs the frame that lists the table, the second the frame that calls
        // the screen's own methods. The checks below need both.
        debriefing.UpdateScreen();
        // The rows' values from the "Statistics" table (its rows by statistic id) and the screen's
        // methods; their names are the string tables' words.
        const struct
        {
            const char* field;
            const char* value;
        } rows[] = {{"killsValue", "2"}, {"firedValue", "120"}, {"hitsValue", "30"}, {"chainValue", "0"}};
        for (const auto& row : rows)
            EXPECT_EQ(FieldText(stage, row.field), row.value) << row.field;
        // For these two fields only the presence of a real text is checked, not its value: it must
        // not be empty and must not be one of FieldText's '<' markers.
        for (const char* field : {"timeValue", "accuracyValue"})
        {
            const std::string text = FieldText(stage, field);
            EXPECT_FALSE(text.empty() || text[0] == '<') << field << ": " << text;
        }
        EXPECT_EQ(twCountOf(log.Text(), "Expected"), 0) << log.Text();
        EXPECT_EQ(twCountOf(log.Text(), "undefined"), 0) << log.Text();
        debriefing.OnScreenStop();
    }
    // Comes after the block that holds the debriefing, so the table is removed only once the
    // screen that reads it is gone.
    statistics.OnDeactivate();
}

// ---------------------------------------------------------------------------
// The flow's names

TEST(AfterMissionScreensFactory, TheFlowNamesMakeTheseScreens)
{
    utlObjectFactory_Base factory;
    muloQuillaneSystem_RegisterBehaviours(&factory);
    muloFrontEndScreens_RegisterBehaviours(&factory);
    const struct
    {
        const char* name;
        // A dynamic_cast looks at the object's actual type, so a name registered for the wrong
        // class fails here even though the factory returned an object.
        bool (*is)(utlObject*);
    } cases[] = {
        {"RewardViewerScreen", [](utlObject* o) { return dynamic_cast<muloRewardViewerScreenBehaviour*>(o) != nullptr; }},
        {"FixedImageScreen", [](utlObject* o) { return dynamic_cast<muloFixedImageScreenBehaviour*>(o) != nullptr; }},
        {"AutosaveMessage", [](utlObject* o) { return dynamic_cast<muloAutosaveMessageBehaviour*>(o) != nullptr; }},
        {"Statistics", [](utlObject* o) { return dynamic_cast<muloStatisticsBehaviour*>(o) != nullptr; }},
    };
    for (const auto& entry : cases)
    {
        // The factory returns a bare pointer that the caller owns. The ASSERT stops on an unknown
        // name and prints which one it was.
        std::unique_ptr<utlObject> object(factory.Create(crString(entry.name), utlObjectDefinition()));
        ASSERT_NE(object, nullptr) << entry.name;
        EXPECT_TRUE(entry.is(object.get())) << entry.name;
    }
}
} // namespace after_mission_test
