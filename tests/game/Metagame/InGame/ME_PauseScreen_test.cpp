// The pause screen's tables, meta values and sound: the options as the movie shows and saves
// them, the objectives in their order with their statuses, the failure's fade.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "ME_InGameScreenTestSupport.h"
#include "TW_TestSupport.h"
#include "UI/Core/QLN_Hook.h"
#include "UI/Resources/QLN_Animation.h"

namespace
{
std::vector<std::string> g_sound;

class PauseScreenTest : public meInGameScreenTest
{
protected:
    void SetUp() override
    {
        meInGameScreenTest::SetUp();
        g_sound.clear();
        aiSoundHooks& hooks = aiSound_GetHooks();
        hooks.pauseCategory = [](int32_t category) { g_sound.push_back("pause " + std::to_string(category)); };
        hooks.releasePausedCategories = [] { g_sound.push_back("release"); };
        hooks.beginFadeOut = [] { g_sound.push_back("fade out"); };
        hooks.applyProfileVolumes = [] { g_sound.push_back("profile volumes"); };
        hooks.setCategoryVolume = [](int32_t category, float volume) {
            g_sound.push_back("volume " + std::to_string(category) + " " + std::to_string(int32_t(volume * 100.0f)));
        };
    }

    static fwTable* Table(const char* name) { return fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable(name); }

    struct Objective
    {
        int32_t id;
        int32_t state;
        int32_t priority;
        int32_t order;
        const char* description = "OBJ_key";
        const char* players = "";
    };
    static void MakeObjectives(const std::vector<Objective>& objectives)
    {
        std::vector<aiPlayerObjectivePlacement> placements(objectives.size());
        std::vector<const aiPlayerObjectivePlacement*> pointers;
        for (size_t index = 0; index < objectives.size(); ++index)
        {
            placements[index].m_placementID = objectives[index].id;
            placements[index].Description = crString(objectives[index].description);
            placements[index].AppliesToPlayers = crString(objectives[index].players);
            pointers.push_back(&placements[index]);
        }
        aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
        scripts.CreatePlayerObjectives(pointers);
        for (const Objective& objective : objectives)
        {
            aiPlayerObjective* made = scripts.FindPlayerObjective(objective.id);
            made->state = objective.state;
            made->priority = objective.priority;
            made->activationOrder = objective.order;
        }
    }
    // "<id> <isPrimary> <Status>" per record.
    static std::vector<std::string> ObjectiveRows()
    {
        std::vector<std::string> rows;
        fwTable* table = Table("PauseScreenObjectives");
        EXPECT_NE(table, nullptr);
        for (uint32_t index = 0; table != nullptr && index < table->GetRecordCount(); ++index)
        {
            fwRecordItem record = table->GetRecordAt(index);
            rows.push_back(std::to_string(record.GetInt("ObjectiveID")) + " " + record.GetText("isPrimary") + " " +
                           record.GetText("Status"));
        }
        return rows;
    }
};
} // namespace

// The profile's options as the movie's rows show them; saving writes the rows back (volumes
// truncated to tenths on the way in, a tenth of the row on the way out).
TEST_F(PauseScreenTest, OptionsShowTheProfileAndSaveBackIntoIt)
{
    mePlayerProfile& profile = Profile();
    profile.SoundVolume = 0.79f;
    profile.MusicVolume = 1.0f;
    profile.SpeechVolume = 0.0f;
    profile.Vibration = 1;
    profile.Subtitles = 1;
    profile.SetYAxisInverted(false);
    profile.ShowTargetInfo = 1;
    mePauseScreen screen("");
    screen.SetActive(true, false);
    fwTable* options = Table("PauseScreenOptions");
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetRecordCount(), uint32_t(mePauseScreenOption_Count));
    struct Row
    {
        const char* name;
        int32_t setting;
    };
    const Row shown[] = {{"SoundVolume", 7}, {"MusicVolume", 10}, {"SpeechVolume", 0},
                         {"Vibration", 1},   {"Subtitles", 1},    {"InvertYAxis", 0},
                         {"TargetInfo", 1},  {"DisableRoll", 0},  {"LeadBeadMode", 0}};
    for (uint32_t index = 0; index < std::size(shown); ++index)
    {
        EXPECT_STREQ(options->GetRecordAt(index).GetText("OptionName"), shown[index].name);
        EXPECT_EQ(options->GetRecordAt(index).GetInt("CurrentSetting"), shown[index].setting) << shown[index].name;
    }

    // The movie changes the rows; the volume methods preview them, saving stores them.
    const int32_t changed[] = {7, 3, 10, 0, 0, 1, 0, 0, 0};
    for (uint32_t index = 0; index < std::size(changed); ++index)
        options->GetRecordAt(index).SetInt("CurrentSetting", changed[index]);
    g_sound.clear();
    mePauseScreen_SaveOptions();
    EXPECT_FLOAT_EQ(profile.SoundVolume, 0.7f);
    EXPECT_FLOAT_EQ(profile.MusicVolume, 0.3f);
    EXPECT_FLOAT_EQ(profile.SpeechVolume, 1.0f);
    // Vibration is switched on whatever the row says.
    EXPECT_EQ(profile.Vibration, 1);
    EXPECT_EQ(profile.Subtitles, 0);
    EXPECT_TRUE(profile.IsYAxisInverted());
    EXPECT_EQ(profile.ShowTargetInfo, 0);
    EXPECT_EQ(g_sound, std::vector<std::string>{"profile volumes"});
    // Shown again, the rows read the saved profile.
    screen.SetActive(false, false);
    screen.SetActive(true, false);
    EXPECT_EQ(options->GetRecordAt(0).GetInt("CurrentSetting"), 7);
    EXPECT_EQ(options->GetRecordAt(1).GetInt("CurrentSetting"), 3);
}

// Finished objectives first, then the active primaries, then the active secondaries, each in the
// order they became active; inactive ones are left out. A record whose objective has no
// description, or is another player's, keeps an empty status.
TEST_F(PauseScreenTest, ObjectivesAreListedFinishedFirstWithTheirStatuses)
{
    meGameState::GetInstance()->SetPlayerEntityId(19);
    MakeObjectives({
        {1, PlayerObjectiveState_Active, PlayerObjectivePriority_Secondary, 0},
        {2, PlayerObjectiveState_Active, PlayerObjectivePriority_Primary, 5},
        {3, PlayerObjectiveState_HasFailed, PlayerObjectivePriority_Secondary, 4},
        {4, PlayerObjectiveState_Pending, PlayerObjectivePriority_Primary, -1},
        {5, PlayerObjectiveState_HasCompleted, PlayerObjectivePriority_Primary, 1},
        {6, PlayerObjectiveState_Active, PlayerObjectivePriority_Primary, 2, ""},
        {7, PlayerObjectiveState_Active, PlayerObjectivePriority_Primary, 3, "OBJ_key", "20"},
        {8, PlayerObjectiveState_Active, PlayerObjectivePriority_Primary, 6, "OBJ_key", "19 20"},
    });
    mePauseScreen screen("");
    screen.SetActive(true, false);
    EXPECT_EQ(ObjectiveRows(), (std::vector<std::string>{"5 1 Complete", "3 0 Failed", "6 1 ", "7 1 ", "2 1 Active",
                                                         "8 1 Active", "1 0 Active"}));
    // Rebuilt at every show.
    aiMission::GetInstance()->GetScriptManager().FindPlayerObjective(2)->state = PlayerObjectiveState_HasCompleted;
    screen.SetActive(false, false);
    screen.SetActive(true, false);
    EXPECT_EQ(ObjectiveRows(), (std::vector<std::string>{"5 1 Complete", "3 0 Failed", "2 1 Complete", "6 1 ",
                                                         "7 1 ", "8 1 Active", "1 0 Active"}));
}

TEST_F(PauseScreenTest, TheScreensMetaValuesAndTablesLiveWithIt)
{
    struct Case
    {
        bool network;
        bool retail;
        const char* restart;
        const char* cheats;
    };
    for (const Case& c : {Case{false, false, "0", "false"}, Case{true, false, "1", "false"},
                          Case{true, true, "1", "true"}})
    {
        twScopedEnvironment environment(c.retail ? std::vector<std::string>{"tarnwing", "-serve", "-forceretail"}
                                                 : std::vector<std::string>{"tarnwing", "-serve"});
        meGameState::GetInstance()->SetNetworkGame(c.network);
        fwMetaValues::GetInstance()->SetMetaValue("igPauseScreenReady", "1");
        {
            mePauseScreen screen("");
            EXPECT_STREQ(Meta("feRemoveRestartOptions"), c.restart);
            EXPECT_STREQ(Meta("igPauseScreenReady"), "0");
            EXPECT_STREQ(Meta("feUnlockCheatsMenuRetailOnly"), c.cheats);
            screen.SetActive(true, false);
            EXPECT_STREQ(Meta("fePauseMenuEntered"), "1");
            EXPECT_NE(Table("PauseScreenOptions"), nullptr);
            EXPECT_NE(Table("PauseScreenObjectives"), nullptr);
        }
        EXPECT_EQ(Table("PauseScreenOptions"), nullptr);
        EXPECT_EQ(Table("PauseScreenObjectives"), nullptr);
    }
}

// A plain pause pauses the categories and the hide releases them; after a failure the sound
// fades out instead; a hide while a restart is asked for keeps them paused.
TEST_F(PauseScreenTest, ThePauseHoldsTheSoundAndAFailureFadesItOut)
{
    struct Case
    {
        bool failed;
        bool soundOn;
        int32_t restart;
        std::vector<std::string> sound;
    };
    const Case cases[] = {
        {false, true, 0, {"pause 2", "pause 3", "pause 4", "pause 0", "release"}},
        {true, true, 0, {"fade out", "release"}},
        {false, true, 1, {"pause 2", "pause 3", "pause 4", "pause 0"}},
        {false, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        meGameState& state = *meGameState::GetInstance();
        state.SetSoundEnabled(c.soundOn);
        mePauseScreen screen("");
        g_sound.clear();
        screen.SetActive(true, c.failed);
        screen.SetActive(true, c.failed);
        if (c.restart != 0)
            state.SetRestartRequest(c.restart);
        screen.SetActive(false, false);
        EXPECT_EQ(g_sound, c.sound) << c.failed << c.soundOn << c.restart;
        state.SetRestartRequest(0);
    }
}

namespace
{
std::vector<std::string> g_hooks;

int32_t RecordHook(const char* text, void*, int32_t)
{
    g_hooks.push_back(text);
    return 0;
}

ctlInputData Pressed()
{
    ctlInputData data;
    data.value = 1.0f;
    data.change = 1.0f;
    return data;
}

// The pause menu's test movie on a running UI player.
class PauseScreenMovieTest : public PauseScreenTest
{
protected:
    void SetUp() override
    {
        PauseScreenTest::SetUp();
        g_hooks.clear();
        g_sound.clear();
        aiSound_GetHooks().playFrontendActionSound = [](int32_t sound) {
            g_sound.push_back("action " + std::to_string(sound));
        };
        ASSERT_TRUE(sgQuillane::Startup());
        m_previousHook = qlnSetHookFunctionCallback(&RecordHook, nullptr, 0);
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/ig_pauseScreen.qla.w32");
        ASSERT_FALSE(bytes.empty());
        auto* movie = new qlnAnimation();
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "ig_pauseScreen.qla.w32", *movie));
        m_screen = std::make_unique<mePauseScreen>(movie);
        ASSERT_NE(m_screen->GetStage(), nullptr);
        m_screen->SetActive(true, false);
        // The first frames place the rows and focus the first.
        m_screen->Update();
        m_screen->Update();
        g_sound.clear();
    }
    void TearDown() override
    {
        m_screen.reset();
        qlnSetHookFunctionCallback(m_previousHook.function, m_previousHook.object, m_previousHook.value);
        sgQuillane::Shutdown();
        PauseScreenTest::TearDown();
    }

    std::unique_ptr<mePauseScreen> m_screen;
    qlnHookInstallation m_previousHook;
};
} // namespace

// Down twice and Activate pick "quit"; a key the movie does not take (Down on the last row)
// plays no sound; each taken key plays its action sound.
TEST_F(PauseScreenMovieTest, TheMenuRowsTakeTheKeysAndQuitCallsTheGamesHook)
{
    EXPECT_TRUE(m_screen->HandleDown(Pressed()));
    EXPECT_TRUE(m_screen->HandleDown(Pressed()));
    EXPECT_TRUE(m_screen->HandleDown(Pressed()));
    EXPECT_EQ(g_sound, (std::vector<std::string>{"action 1", "action 1"}));
    EXPECT_TRUE(m_screen->HandleActivate(Pressed()));
    EXPECT_EQ(g_hooks, std::vector<std::string>{"quit"});
    EXPECT_EQ(g_sound, (std::vector<std::string>{"action 1", "action 1", "action 0"}));
    // Up to the middle row: "restartMission".
    g_hooks.clear();
    m_screen->HandleUp(Pressed());
    m_screen->HandleActivate(Pressed());
    EXPECT_EQ(g_hooks, std::vector<std::string>{"restartMission"});
    // The screen with a movie leaves the failure's "quit" to the player.
    EXPECT_FALSE(m_screen->HasQuit());
}

// The stick held down moves one row however long it is held; with "feIgnoreSound" set the next
// taken key is silent.
TEST_F(PauseScreenMovieTest, AHeldStickMovesOneRowAndIgnoreSoundSilencesTheNextKey)
{
    fwMetaValues::GetInstance()->SetMetaValue("feIgnoreSound", "true");
    ctlInputData stick;
    stick.value = -0.95f;
    for (int32_t frame = 0; frame < 10; ++frame)
        EXPECT_TRUE(m_screen->HandleLeftAnalogY(stick));
    EXPECT_TRUE(g_sound.empty());
    EXPECT_STREQ(Meta("feIgnoreSound"), "false");
    m_screen->HandleActivate(Pressed());
    EXPECT_EQ(g_hooks, std::vector<std::string>{"restartMission"});
    stick.value = 0.5f;
    EXPECT_FALSE(m_screen->HandleLeftAnalogY(stick));
    stick.value = -0.95f;
    EXPECT_TRUE(m_screen->HandleLeftAnalogY(stick));
    g_hooks.clear();
    m_screen->HandleActivate(Pressed());
    EXPECT_EQ(g_hooks, std::vector<std::string>{"quit"});
    EXPECT_EQ(g_sound, (std::vector<std::string>{"action 0", "action 1", "action 0"}));
}
