// The mission select screen (its statistics table, time and accuracy texts, script methods, keys
// and the mission it commits), the briefing (ready, subtitles following the speech, the time-out
// of a stream that never notifies) and the debriefing's answers from the live statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FrontEnd/Screens/FE_MissionBriefing.h"
#include "FrontEnd/Screens/FE_MissionSelectScreen.h"
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

#include "FE_ScriptMachine.h"

namespace mission_screens_test
{
class QuietNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString&, const crString&) override {}
};

class MissionScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
        crStringTableManager::CreateInstance()->SetFolder(root->CreateFolderPath("global/stringtables"));
        auto* table = new crStringTable;
        table->SetName("frontend");
        table->AddEntry("IDS_Seconds", "seconds");
        table->AddEntry("IDS_Minutes", "minutes");
        table->AddEntry("IDS_Hours", "hours");
        table->AddEntry("demo_title", "Channel Dogfight");
        table->AddEntry("second_title", "Second Sortie");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        Read("global/metagame/missions", R"(<dbNamedObject name="demo_dogfight" type="meMissionInfo">
  <dbAttribute name="MissionName" value="demo_title" /><dbAttribute name="MissionCode" value="DEMO01" />
</dbNamedObject>)");
        Read("global/metagame/missions", R"(<dbNamedObject name="second" type="meMissionInfo">
  <dbAttribute name="MissionName" value="second_title" /><dbAttribute name="MissionCode" value="SEC02" />
</dbNamedObject>)");
        Read("global/metagame/planes", R"(<dbNamedObject name="dlcplane1" type="feSelectablePlane">
  <dbAttribute name="isDLCPlane" value="true" /></dbNamedObject>)");
        meGameState::GetInstance()->SetSoundEnabled(false);
    }

    void TearDown() override
    {
        muloMissionBriefing_SetDialogueHooks(nullptr);
        muloMissionBriefing::SetReadyTimeout(muloMissionBriefing::kDefaultReadyTimeout);
        crStringTableManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        fwFlowNode_DispatchSignals();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
    }

    static void Read(const char* folder, const char* xml)
    {
        dbFolder* into = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder);
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), into, xml)) << xml;
    }
    static mePlayerProfile& Profile() { return *mePlayerProfileManager::GetInstance()->GetProfile(); }
    static std::string Meta(const char* name) { return fwMetaValues::GetInstance()->GetMetaValue(name); }
    static fwTable* Stats()
    {
        return fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable(muloMissionSelectScreen::kStatsTable);
    }
    static std::string Value(uint32_t row) { return Stats()->GetConstRecordAt(row).GetText("Value"); }

    pmTestFiles m_files;  // no video file exists: the globe never shows a picture
    QuietNode m_node;
};

// A signal's value and its change since the last update (above 0 a press, below a release).
ctlInputData Input(float value, float change = 0.0f)
{
    ctlInputData data;
    data.value = value;
    data.change = change;
    return data;
}

// The table lives with the screen: 63 named rows. A mission's record fills them only when it has
// all 62 statistics; otherwise (no record, an empty or short one, an unknown code) every value is
// empty and the answer 0, while the mission's name is set whenever the code is known.
TEST_F(MissionScreens, StatisticsFillTheTableOnlyFromAWholeRecord)
{
    meStatisticsRecord full;
    for (size_t id = 0; id < full.values.size(); ++id)
        full.values[id] = float(id) + 0.75f;
    Profile().SetMissionCompleted("DEMO01", &full, 0, 0);
    Profile().SetMissionCompleted("DEMO01", &full, 2, 0);
    meStatisticsRecord shorter;
    shorter.values.resize(61, 1.0f);
    Profile().SetMissionCompleted("SEC02", &shorter, 1, 0);
    Profile().AddMissionRecord("NOSTATS");
    {
        muloMissionSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
        ASSERT_NE(Stats(), nullptr);
        ASSERT_EQ(Stats()->GetRecordCount(), muloMissionStatsRowCount);
        EXPECT_STREQ(Stats()->GetConstRecordAt(0).GetText("Name"), "Kills");
        EXPECT_STREQ(Stats()->GetConstRecordAt(52).GetText("Name"), "TimeFlying");
        EXPECT_STREQ(Stats()->GetConstRecordAt(61).GetText("Name"), "SurvivorRoundsWon");
        EXPECT_STREQ(Stats()->GetConstRecordAt(62).GetText("Name"), "HighestDifficultyCompleted");

        struct Case
        {
            const char* code;
            int32_t result;
            const char* name;
        };
        for (const Case& c : {Case{"DEMO01", 1, "Channel Dogfight"}, Case{"SEC02", 0, "Second Sortie"},
                              Case{"NOSTATS", 0, ""}, Case{"NEVER", 0, ""}})
        {
            SCOPED_TRACE(c.code);
            muloFrontEnd_SetMeta("feCurrentMissionName", "stale");
            EXPECT_EQ(muloMissionSelectScreen::UpdateStatsForMission(c.code), c.result);
            EXPECT_EQ(Meta("feCurrentMissionName"), c.name);
            if (c.result == 1)
            {
                EXPECT_EQ(Value(0), "0");
                EXPECT_EQ(Value(26), "26");
                EXPECT_EQ(Value(27), "27.750000") << "the firing times keep their fraction";
                EXPECT_EQ(Value(28), "28.750000");
                EXPECT_EQ(Value(52), "52");
                EXPECT_EQ(Value(62), "2") << "the highest difficulty completed";
            }
            else
            {
                for (uint32_t row = 0; row < muloMissionStatsRowCount; ++row)
                    EXPECT_EQ(Value(row), "") << row;
            }
        }
    }
    EXPECT_EQ(Stats(), nullptr) << "the table goes with the screen";
}

TEST_F(MissionScreens, TimeTextsCountSecondsMinutesAndHours)
{
    struct Case
    {
        float seconds;
        const char* text;
    };
    for (const Case& c : {Case{0.0f, "0 seconds"}, Case{59.9f, "59 seconds"}, Case{60.0f, "1 minutes, 0 seconds"},
                          Case{3725.0f, "1 hours, 2 minutes, 5 seconds"},
                          Case{216000.0f, "60 hours, 0 minutes, 0 seconds"}})
        EXPECT_EQ(muloMission_TimeText(c.seconds), c.text) << c.seconds;
}

// The movie's questions about the stored run: the time of row 52 and the accuracy of the primary
// firing time and the secondary rounds (rows 27-30); nothing stored reads as 0.
TEST_F(MissionScreens, TotalTimeAndAccuracyReadTheTable)
{
    ScriptMachine script;
    meStatisticsRecord record;
    record.values[27] = 3.0f;   // primary firing time
    record.values[28] = 2.0f;   // of it on target
    record.values[29] = 1.0f;   // secondary rounds fired
    record.values[30] = 1.0f;   // hit
    record.values[52] = 3725.0f;
    Profile().SetMissionCompleted("DEMO01", &record, 0, 0);
    muloMissionSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
    struct Case
    {
        const char* code;
        const char* time;
        const char* accuracy;
    };
    for (const Case& c : {Case{"NEVER", "0 seconds", "0%"}, Case{"DEMO01", "1 hours, 2 minutes, 5 seconds", "75%"}})
    {
        SCOPED_TRACE(c.code);
        script.Call("updateStatsForMission", {c.code});
        auto [timeDone, time] = script.Call("getMissionTotalTime", {});
        auto [accuracyDone, accuracy] = script.Call("getMissionAccuracy", {});
        EXPECT_TRUE(timeDone && accuracyDone);
        EXPECT_STREQ(time.GetString(), c.time);
        EXPECT_STREQ(accuracy.GetString(), c.accuracy);
    }
    EXPECT_TRUE(script.reports.empty());
}

// Each method checks its count first: a wrong one is reported and does nothing (setDifficulty
// without its argument leaves the difficulty); the right one acts. All six go with the screen.
TEST_F(MissionScreens, ScriptMethodsCheckTheirArgumentsAndLeaveWithTheScreen)
{
    ScriptMachine script;
    const char* const methods[] = {"getDifficulty",      "setDifficulty",      "updateStatsForMission",
                                   "getMissionTotalTime", "getMissionAccuracy", "isPressBuild"};
    Profile().SetDifficulty(1);
    meGameState::GetInstance()->PressBuild = true;
    {
        muloMissionSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
        for (const char* method : methods)
            EXPECT_NE(ScriptMachine::Published(method), nullptr) << method;
        auto [done, nothing] = script.CallWith("setDifficulty", {});
        EXPECT_TRUE(done);
        EXPECT_TRUE(nothing.IsNull());
        EXPECT_EQ(Profile().GetDifficulty(), 1);
        script.CallWith("setDifficulty", {pdrOperand(int32_t(2)), pdrOperand(int32_t(0))});
        EXPECT_EQ(Profile().GetDifficulty(), 1);
        EXPECT_EQ(script.reports, (std::vector<std::string>{"Expected 1 parameter(s), received 0\n",
                                                            "Expected 1 parameter(s), received 2\n"}));
        script.CallWith("setDifficulty", {pdrOperand(int32_t(7))});
        EXPECT_EQ(Profile().GetDifficulty(), 7) << "no range check";
        EXPECT_EQ(script.CallWith("getDifficulty", {}).second.GetInt(), 7);
        EXPECT_EQ(script.CallWith("isPressBuild", {}).second.GetInt(), 1);
        script.reports.clear();
        EXPECT_TRUE(script.Call("getDifficulty", {"extra"}).second.IsNull());
        EXPECT_EQ(script.reports, (std::vector<std::string>{"Expected 0 parameter(s), received 1\n"}));
    }
    for (const char* method : methods)
        EXPECT_EQ(ScriptMachine::Published(method), nullptr) << method;
}

// Entering grants the downloadable planes; a globe video that cannot play posts "feVideoFinished"
// once and lets the movie run (else the map would never open).
TEST_F(MissionScreens, EntryGrantsDownloadablePlanesAndWaitsForTheGlobe)
{
    EXPECT_FALSE(Profile().IsPlaneUnlocked("dlcplane1"));
    muloMissionSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
    EXPECT_TRUE(Profile().IsPlaneUnlocked("dlcplane1"));
    EXPECT_EQ(Meta("feVideoFinished"), "false");
    screen.UpdateScreen();
    EXPECT_EQ(Meta("feVideoFinished"), "true");
    muloFrontEnd_SetMeta("feVideoFinished", "posted once");
    screen.UpdateScreen();
    EXPECT_EQ(Meta("feVideoFinished"), "posted once");
    EXPECT_TRUE(screen.IsGlobeShown());
}

// The left stick past 0.9 gives one key per deflection: held up, key 8 once; back to the centre
// and down, key 9; sideways keys 0 and 1. Left and Right press keys 0 and 1.
TEST_F(MissionScreens, TheStickHeldSendsItsKeyOnce)
{
    muloMissionSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
    for (int frame = 0; frame < 5; ++frame)
        screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftY, Input(0.95f));
    EXPECT_EQ(screen.GetKeysSent(8), 1u);
    screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftY, Input(0.2f));
    screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftY, Input(-0.95f));
    screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftY, Input(-0.99f));
    EXPECT_EQ(screen.GetKeysSent(9), 1u);
    screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftX, Input(-0.95f));
    screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftX, Input(0.0f));
    screen.OnInputStick(muloQuillaneFocusObject::Axis_LeftX, Input(0.95f));
    EXPECT_EQ(screen.GetKeysSent(0), 1u);
    EXPECT_EQ(screen.GetKeysSent(1), 1u);
    screen.OnInputDigital(4, Input(1.0f, 1.0f));  // Left
    screen.OnInputDigital(4, Input(0.0f, -1.0f));
    screen.OnInputDigital(5, Input(1.0f, 1.0f));  // Right
    EXPECT_EQ(screen.GetKeysSent(0), 2u);
    EXPECT_EQ(screen.GetKeysSent(1), 2u);
    EXPECT_EQ(screen.GetKeysSent(8), 1u);
}

// Leaving the node: the mission of "feCurrentMission" (by code, the last record that matches)
// becomes the game state's current mission; an unknown code warns and keeps the mission.
TEST_F(MissionScreens, LeavingCommitsTheChosenMissionOrWarns)
{
    Read("global/metagame/missions", R"(<dbNamedObject name="demo_again" type="meMissionInfo">
  <dbAttribute name="MissionCode" value="DEMO01" /></dbNamedObject>)");
    meGameState* state = meGameState::GetInstance();
    state->SetCurrentMission("before");
    twLogCapture log;
    muloFrontEnd_SetMeta("feCurrentMission", "NOWHERE");
    muloMissionSelectScreenBehaviour::CommitMission();
    EXPECT_STREQ(state->GetCurrentMission(), "before");
    bool warned = false;
    for (const std::string& line : log.Take())
        warned = warned || line.find("Mission code not found in database") != std::string::npos;
    EXPECT_TRUE(warned);
    muloFrontEnd_SetMeta("feCurrentMission", "DEMO01");
    muloMissionSelectScreenBehaviour::CommitMission();
    EXPECT_STREQ(state->GetCurrentMission(), "demo_again");
}

// ---------------------------------------------------------------------------
// Briefing and debriefing

struct FakeDialogue
{
    bool started = false;
    bool released = false;
    bool playing = true;
    uint32_t position = 0;
    void (*notify)(void*) = nullptr;
    void* user = nullptr;
    std::string path;
};
FakeDialogue* g_dialogue = nullptr;

const muloBriefingDialogueHooks kFakeDialogue = {
    [](const char* path, void (*notify)(void*), void* user) -> void* {
        g_dialogue->started = true;
        g_dialogue->path = path;
        g_dialogue->notify = notify;
        g_dialogue->user = user;
        return g_dialogue;
    },
    [](void* stream, uint32_t* milliseconds) {
        *milliseconds = static_cast<FakeDialogue*>(stream)->position;
        return static_cast<FakeDialogue*>(stream)->playing;
    },
    [](void* stream) { static_cast<FakeDialogue*>(stream)->released = true; }};

class Briefings : public MissionScreens
{
protected:
    void SetUp() override
    {
        MissionScreens::SetUp();
        Read("global/subtitles/briefing", R"(<dbNamedObject name="DEMO01" type="muloSubtitlePlayer" />)");
        muloFrontEnd_SetMeta("feCurrentMission", "DEMO01");
        g_dialogue = &m_dialogue;
        muloMissionBriefing_SetDialogueHooks(&kFakeDialogue);
    }
    void TearDown() override
    {
        g_dialogue = nullptr;
        MissionScreens::TearDown();
    }
    FakeDialogue m_dialogue;
};

// Without sound no speech starts and the briefing draws from its first frame, the subtitles on
// frame time.
TEST_F(Briefings, WithSoundOffTheBriefingShowsAtOnce)
{
    muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
    EXPECT_FALSE(m_dialogue.started);
    EXPECT_TRUE(briefing.IsReady());
    ASSERT_NE(briefing.GetSubtitlePlayer(), nullptr);
    briefing.UpdateScreen();
    briefing.RenderScreen();
    EXPECT_EQ(briefing.GetRenderCount(), 1u);
    EXPECT_GT(briefing.GetSubtitlePlayer()->GetClock(), 0.0f);
}

// With sound the briefing waits, blank, for the stream's notification; then the subtitles follow
// the speech's position: a jump back gives a step of 0. Its end releases the stream and resets
// the subtitles.
TEST_F(Briefings, SubtitlesFollowTheSpeech)
{
    meGameState::GetInstance()->SetSoundEnabled(true);
    muloSubtitlePlayer* subtitles = nullptr;
    {
        muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
        subtitles = briefing.GetSubtitlePlayer();
        ASSERT_NE(subtitles, nullptr);
        EXPECT_TRUE(m_dialogue.started);
        EXPECT_EQ(m_dialogue.path, std::string(muloMissionBriefing::DialoguePath("DEMO01").c_str()));
        EXPECT_FALSE(briefing.IsReady());
        briefing.UpdateScreen();
        briefing.RenderScreen();
        EXPECT_EQ(briefing.GetRenderCount(), 0u) << "blank while the speech starts";
        EXPECT_EQ(subtitles->GetClock(), 0.0f);
        m_dialogue.notify(m_dialogue.user);
        EXPECT_TRUE(briefing.IsReady());
        struct Step
        {
            uint32_t position;
            float clock;
        };
        for (const Step& step : {Step{500, 0.5f}, Step{1500, 1.5f}, Step{1500, 1.5f}, Step{200, 1.5f},
                                 Step{700, 2.0f}})
        {
            m_dialogue.position = step.position;
            briefing.UpdateScreen();
            EXPECT_NEAR(subtitles->GetClock(), step.clock, 1e-4f) << step.position;
        }
        briefing.RenderScreen();
        EXPECT_EQ(briefing.GetRenderCount(), 1u);
    }
    EXPECT_TRUE(m_dialogue.released);
    EXPECT_EQ(subtitles->GetClock(), 0.0f);
}

// A stream that never notifies: after the time-out the briefing shows and its subtitles run on
// frame time (the stalled speech's position no longer drives them).
TEST_F(Briefings, AStreamThatNeverNotifiesTimesOut)
{
    meGameState::GetInstance()->SetSoundEnabled(true);
    muloMissionBriefing::SetReadyTimeout(0.1f);
    muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
    m_dialogue.position = 0;
    int frames = 0;
    while (!briefing.IsReady() && frames < 100)
    {
        briefing.UpdateScreen();
        ++frames;
    }
    ASSERT_TRUE(briefing.IsReady());
    EXPECT_GT(frames, 1);
    const float clock = briefing.GetSubtitlePlayer()->GetClock();
    briefing.UpdateScreen();
    EXPECT_GT(briefing.GetSubtitlePlayer()->GetClock(), clock) << "frame time, though the speech stands still";
    briefing.RenderScreen();
    EXPECT_EQ(briefing.GetRenderCount(), 1u);
}

TEST_F(Briefings, TheBriefingMovieIsTheMissions)
{
    muloMissionBriefingBehaviour behaviour;
    behaviour.SetOwner(&m_node);
    behaviour.SetAttribute(crString("pool"), crString("none"));
    behaviour.OnActivate();
    EXPECT_STREQ(behaviour.GetFile().c_str(), "frontend/DEMO01.qla");
    EXPECT_NE(dynamic_cast<muloMissionBriefing*>(behaviour.GetFocusObject()), nullptr);
    behaviour.OnDeactivate();
    EXPECT_STREQ(behaviour.GetFile().c_str(), "");
}

// The debriefing's four methods answer from the local player's statistics while it runs; the
// mission select's and the debriefing's "getMissionTotalTime" and "getMissionAccuracy" are
// different objects, each published by its own screen.
TEST_F(Briefings, TheDebriefingAnswersFromTheLiveStatistics)
{
    ScriptMachine script;
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    ASSERT_NE(statistics, nullptr);
    statistics->RegisterLocalPlayer(1, 0);
    statistics->AddToLocalPlayerStatistic(58, 3.7f);
    statistics->AddToLocalPlayerStatistic(27, 4.0f);  // accuracy (28 + 30) / (27 + 29) = 0.25
    statistics->AddToLocalPlayerStatistic(28, 1.0f);
    statistics->AddToLocalPlayerStatistic(52, 125.0f);
    Profile().SetDifficulty(2);

    const pdrNativeMethod* selectTime = nullptr;
    const pdrNativeMethod* selectAccuracy = nullptr;
    {
        muloMissionSelectScreen select(&m_node, "", 1280.0f, 720.0f);
        selectTime = ScriptMachine::Published("getMissionTotalTime");
        selectAccuracy = ScriptMachine::Published("getMissionAccuracy");
    }
    muloMissionDebriefing debriefing(&m_node, "", 1280.0f, 720.0f);
    EXPECT_EQ(ScriptMachine::Published("getMaxAceKillChain"), nullptr) << "published when it starts";
    debriefing.OnScreenStart();
    ASSERT_NE(ScriptMachine::Published("getMissionTotalTime"), nullptr);
    EXPECT_NE(ScriptMachine::Published("getMissionTotalTime"), selectTime);
    EXPECT_NE(ScriptMachine::Published("getMissionAccuracy"), selectAccuracy);
    EXPECT_EQ(script.CallWith("getMaxAceKillChain", {}).second.GetInt(), 3);
    EXPECT_STREQ(script.CallWith("getMissionAccuracy", {}).second.GetString(), "25%");
    EXPECT_STREQ(script.CallWith("getMissionTotalTime", {}).second.GetString(), "2 minutes, 5 seconds");
    EXPECT_EQ(script.CallWith("getCurrentDifficulty", {}).second.GetInt(), 2);
    EXPECT_TRUE(script.Call("getMaxAceKillChain", {"x"}).second.IsNull());
    EXPECT_EQ(script.reports, (std::vector<std::string>{"Expected 0 parameter(s), received 1\n"}));
    debriefing.OnScreenStop();
    for (const char* method : {"getMissionTotalTime", "getMaxAceKillChain", "getMissionAccuracy", "getCurrentDifficulty"})
        EXPECT_EQ(ScriptMachine::Published(method), nullptr) << method;
}
} // namespace mission_screens_test
