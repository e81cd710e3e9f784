// The game's flow from the command line to the end of a mission: the first screen, the root's
// "ExitGame" routes, the in-game node's signals and UI hook, the results and pause screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MatchMaking/MM_NetworkErrorDialogRecord.h"
#include "Core/Main/CO_Game.h"
#include "Core/CO_TestFramework.h"
#include "Database/FW_MetaValues.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Folder.h"
#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/Screens/FE_AutosaveMessage.h"
#include "FrontEnd/Screens/FE_FixedImageScreen.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/Screens/FE_RewardViewerScreen.h"
#include "FrontEnd/Screens/FE_StatisticsBehaviour.h"
#include "NGUI_TestFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "FileIO/FI_TestSupport.h"
#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "UI/Core/QLN_Hook.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Localisation/CR_Localisation.h"
#include "Metagame/ME_GameFlowNode.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFlowLoadingScreen.h"
#include "Metagame/InGame/ME_InGameFlowNode.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/ME_NetworkFlowNode.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsRecords.h"
#include "Network/NG_System.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Metagame/InGame/ME_ResultsScreen.h"
#include "Input/CTL_Devices.h"
#include "../Sound/SO_TestSupport.h"
#include "Sound/SO_SoundManager.h"
#include "Database/FW_Database.h"
#include "GFX_RenderDevice.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"
#include "TW_LeaderboardRows.h"
#include "UTL_ObjectFactory.h"
#include "Utility/EN_Environment.h"

namespace
{
std::vector<std::string> Args(std::initializer_list<const char*> options)
{
    std::vector<std::string> arguments{"tarnwing"};
    for (const char* option : options)
        arguments.emplace_back(option);
    return arguments;
}

// Records the signals that reach it and passes them on.
class RecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
        fwFlowNode::OnReceiveSignal(signal, parameter);
    }
    std::vector<std::string> received;
    int32_t starts = 0;

protected:
    void OnStart() override { ++starts; }
};

// The flow framework, a game state and the object factory, as the game has them.
class FlowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        if (utlObjectFactory::GetInstance() == nullptr)
        {
            utlObjectFactory::CreateInstance();
            m_createdFactory = true;
        }
        coGame_ResetRequestedExitCode();
        m_sound = std::make_unique<soTestSoundManager>();
        // The way back to the start screen starts the front end's UI system, which needs its
        // start-up font list.
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        m_ui = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/ui");
        m_fonts = types->CreateObject("meFontList", "startupfonts");
        m_ui->AddObject(m_fonts, true);
        // The network front end's error dialog reads its record.
        m_dialogRecord = types->CreateObject("NetworkErrorDialog", "dialog");
        static_cast<mmNetworkErrorDialogDatabaseProxy*>(m_dialogRecord->GetData())->AnimationFileName =
            crString("frontend/neterrordialog.qla");
        m_ui->CreateFolderPath("network")->AddObject(m_dialogRecord, true);
    }

    void TearDown() override
    {
        m_sound.reset();
        meGameState::DestroyInstance();
        fwFlowNode_FreePendingActivations();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        if (m_createdFactory)
            utlObjectFactory::DestroyInstance();
        qlnSetHookFunctionCallback(nullptr, nullptr, 0);
        coGame_ResetRequestedExitCode();
        muloQuillaneSystem_Shutdown();
        muloQuillaneSystem_ReleaseNetworkErrorStrings();
        m_ui->RemoveObject(m_fonts);
        m_fonts->GetObjectType()->DestroyInstance(m_fonts, false);
        m_ui->FindSubFolder("network")->RemoveObject(m_dialogRecord);
        m_dialogRecord->GetObjectType()->DestroyInstance(m_dialogRecord, false);
    }

    static void Frame()
    {
        fwFlowNode_ProcessPendingActivations();
        fwFocusStack::GetInstance()->Update();
        fwFlowNode_DispatchSignals();
    }

private:
    bool m_createdFactory = false;
    std::unique_ptr<soTestSoundManager> m_sound;
    dbFolder* m_ui = nullptr;
    dbNamedObject* m_fonts = nullptr;
    dbNamedObject* m_dialogRecord = nullptr;
};

// The data's front-end configuration under "feglobal/config/" of the working folder, with a
// text of its own when one is given.
void WriteFrontEndConfiguration(const std::string& name, const std::string& text = std::string())
{
    std::filesystem::create_directories("feglobal/config");
    std::ofstream file("feglobal/config/" + name + ".xml", std::ios::binary);
    if (!text.empty())
    {
        file << text;
        return;
    }
    const char* root = std::getenv("TW_SOURCE_DIR");
    std::ifstream data(std::string(root != nullptr ? root : ".") + "/data/wads/startup/feglobal/config/frontend.xml",
                       std::ios::binary);
    ASSERT_TRUE(data.good());
    file << data.rdbuf();
}
} // namespace

// The command line decides the first screen: developer starts win over a boot level, a boot
// level skips the front end; "disablesound" switches sound off.
TEST(meGameFlowFirstScreen, TheCommandLineChoosesTheFirstScreen)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool demo;
        const char* screen;
        const char* mission;
        bool sound;
    };
    const Case cases[] = {
        {Args({}), false, "FrontEnd", "", true},
        {Args({"-bootlevel", "test_mission"}), false, "InGame", "test_mission", true},
        {Args({"-bootlevel", "test_mission", "-disablesound"}), false, "InGame", "test_mission", false},
        {Args({"-greenscreen", "-bootlevel", "test_mission"}), false, "GreenScreen", "test_mission", true},
        {Args({"-autotest", "smoke"}), false, "GreenScreen", "", true},
        {Args({"-viewasset", "plane", "-greenscreen"}), false, "AssetViewer", "", true},
        {Args({"-bootlevel", "test_mission"}), true, "PreGameSellScreens", "test_mission", true},
        {Args({}), true, "PreGameSellScreens", "", true},
        {Args({"-disablesound"}), false, "FrontEnd", "", false},
    };
    for (const Case& c : cases)
    {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        twScopedEnvironment environment(c.arguments);
        meGameState state;
        state.DemoMode = c.demo;
        state.ApplyCommandLine();
        meFirstScreenInputs inputs;
        inputs.developerStart = state.IsDeveloperStart();
        inputs.viewAsset = enEnvironment_HasOption("viewasset");
        inputs.demoMode = state.DemoMode;
        inputs.runUI = state.GetRunUI();
        EXPECT_STREQ(meGameFlowNode_ChooseFirstScreen(inputs), c.screen);
        EXPECT_STREQ(state.GetCurrentMission(), c.mission);
        EXPECT_EQ(state.IsSoundEnabled(), c.sound);
    }
}

// "feRegion": "us" for US and Canadian English, "europe" for every other locale; the root's
// activation writes the user's, with "feConsole".
TEST_F(FlowFixture, TheRegionIsUsForNorthAmericanEnglishElseEurope)
{
    struct Case
    {
        const char* locale;
        const char* region;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "us"}, {"en_CA", "us"},      {"en_GB.UTF-8", "europe"}, {"fr_CA", "europe"},
        {"en_JM", "europe"},   {"de_DE", "europe"},  {"C", "europe"},           {"", "europe"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(meGameFlowNode_RegionOf(crLocalisation_LocaleIdFromName(c.locale)), c.region) << c.locale;
    meGameState::CreateInstance();
    meGameFlowNode root(crString(""));
    root.Activate();
    const fwMetaValues* values = fwMetaValues::GetInstance();
    ASSERT_NE(values, nullptr);
    EXPECT_STREQ(values->GetMetaValue("feRegion"), meGameFlowNode_RegionOf(crLocalisation_GetUserLocaleId()));
    EXPECT_STREQ(values->GetMetaValue("feConsole"), "WIN32");
    root.Deactivate();
}

// Outside retail runs the root's activation loads the named objects of
// "common/frontend/temporary.xml" into the state database, outside the file blocks, and opens the
// block it found again; a retail run or a missing file loads nothing.
TEST_F(FlowFixture, TheActivationLoadsADevelopersTemporaryValuesOutsideRetailRuns)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        bool file;
        bool loaded;
    };
    const Case cases[] = {
        {"development run", Args({"-serve"}), true, true},
        {"retail run", Args({}), true, false},
        {"forced retail", Args({"-serve", "-forceretail"}), true, false},
        {"no file", Args({"-serve"}), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twScopedEnvironment environment(c.arguments);
        twScopedTempDir directory;
        fiTestSystem files;
        if (c.file)
        {
            std::filesystem::create_directories("common/frontend");
            std::ofstream("common/frontend/temporary.xml", std::ios::binary)
                << "<Values name=\"all\"><fwDatabase name=\"Tweaks\"><fwTable><initialiser name=\"Tweak\">"
                   "<Field name=\"Name\" type=\"String\" size=\"16\"/></initialiser><Record><Name>one</Name>"
                   "</Record></fwTable></fwDatabase><Unnamed/><fwTable name=\"Solo\"><initialiser name=\"Single\"/>"
                   "</fwTable></Values>";
        }
        meGameState::CreateInstance();
        fiBeginBlock("gdata");
        {
            meGameFlowNode root(crString(""));
            root.Activate();
            fwDatabaseSet* set = fwDatabaseSet::GetInstance();
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->GetStateDatabase().FindTable("Tweak") != nullptr, c.loaded);
            EXPECT_EQ(set->GetStateDatabase().FindTable("Single") != nullptr, c.loaded);
            EXPECT_EQ(set->GetFirstDatabase().GetTableCount(), 0u);
            const char* block = fiGetCurrentBlock();
            EXPECT_STREQ(block != nullptr ? block : "", "gdata");
            root.Deactivate();
        }
        fiEndBlock();
        meGameState::DestroyInstance();
    }
}

// The front end's start publishes "isEnterButtonCircle" to the UI movies, its shutdown removes
// it; the method answers "false" to a call without arguments and nothing to one with any.
TEST_F(FlowFixture, TheFrontEndPublishesIsEnterButtonCircleWhileItRuns)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    meGameState::CreateInstance();
    {
        meGameFlowNode root(crString(""));
        root.StartFrontEnd();
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand("isEnterButtonCircle"));
        ASSERT_NE(method.GetMethod(), nullptr);
        pdrNativeFunction function = method.GetMethod()->GetFreeCallback();
        ASSERT_NE(function, nullptr);
        for (uint32_t count : {0u, 1u})
        {
            pdrOperand result;
            pdrCallContext context;
            context.Begin(&result, nullptr, nullptr, pdrOperand());
            pdrArgumentList arguments;
            for (uint32_t i = 0; i < count; ++i)
                arguments.Append(pdrOperand(1u));
            EXPECT_EQ(function(arguments, context), count == 0) << count;
            if (count == 0)
            {
                ASSERT_EQ(result.GetType(), uint32_t(pdrType_String));
                EXPECT_STREQ(result.GetString(), "false");
            }
            else
            {
                EXPECT_TRUE(result.IsNull());
            }
        }
        root.ShutdownFrontEnd();
        EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand("isEnterButtonCircle")).IsNull());
    }
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
}

// The front end's start reads "feglobal/config/<FrontendConfigFile>.xml" into the child
// "FrontEnd": the data's game-mode node opens on "StartScreen" and each screen carries the screen
// behaviour with its movie, memory configuration and pool; the shutdown takes the child away. A
// configuration that is missing, unreadable, not a flow node or without the screens the game
// opens by name leaves the front end absent with "%s.xml not loaded, UI will not work" and the
// refusal (its file and line); a "goto" to it leaves the root where it is.
TEST_F(FlowFixture, TheFrontEndIsReadFromItsConfigurationFile)
{
    twScopedTempDir directory;
    fiTestSystem files;
    WriteFrontEndConfiguration("frontend");
    WriteFrontEndConfiguration("table", "<fwTable name=\"FrontEnd\"/>");
    WriteFrontEndConfiguration("broken", "<fwGameModeNode name=\"FrontEnd\"><fwFlowNode>");
    WriteFrontEndConfiguration("othername", "<fwGameModeNode name=\"Menu\"/>");
    WriteFrontEndConfiguration("noscreens", "<fwGameModeNode name=\"FrontEnd\">\n<initialiser>X</initialiser>\n"
                                            "<fwFlowNode name=\"Debrief\"/>\n<fwFlowNodeTypo name=\"StartScreen\"/>\n"
                                            "</fwGameModeNode>");
    struct Case
    {
        const char* configuration;
        bool loaded;
        const char* refusal;
    };
    const Case cases[] = {
        {"frontend", true, ""},
        {"missing", false, "feglobal/config/missing.xml: the file cannot be read"},
        {"table", false, "feglobal/config/table.xml: line 1: \"FrontEnd\" is a <fwTable>, which makes no flow node"},
        {"broken", false, "feglobal/config/broken.xml: line 1: XML_ERROR_NO_ELEMENTS"},
        {"othername", false, "feglobal/config/othername.xml: no element is named \"FrontEnd\""},
        {"noscreens", false, "feglobal/config/noscreens.xml: line 1: the front end names no screen \"StartScreen\" (a <fwFlowNode "
                                "name=\"StartScreen\"> the game opens by name)"},
        {"", false, "feglobal/config/.xml: the file cannot be read"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.configuration);
        meGameState* state = meGameState::CreateInstance();
        state->FrontendConfigFile = crString(c.configuration);
        {
            twLogCapture log;
            meGameFlowNode root(crString(""));
            root.Activate();
            root.StartFrontEnd();
            EXPECT_EQ(root.GetFrontEndNode() != nullptr, c.loaded);
            EXPECT_EQ(root.FindChild(crString("FrontEnd")), root.GetFrontEndNode());
            const std::string notLoaded = std::string(c.configuration) + ".xml not loaded, UI will not work\n";
            EXPECT_EQ(log.Text().find(notLoaded) != std::string::npos, !c.loaded) << log.Text();
            EXPECT_STREQ(root.GetFrontEndRefusal().c_str(), c.refusal);
            EXPECT_EQ(root.IsFrontEndRefused(), !c.loaded);
            if (!c.loaded)
            {
                EXPECT_NE(log.Text().find(std::string(c.refusal) + "\n"), std::string::npos) << log.Text();
                root.Start();
                fwFlowNode::PostSignal(&root, crString("goto"), crString("FrontEnd"));
                Frame();
                EXPECT_NE(log.Text().find("meGameFlowNode - no front end to go to ("), std::string::npos) << log.Text();
                EXPECT_EQ(root.FindChild(crString("FrontEnd")), nullptr);
                root.Stop();
            }
            if (c.loaded)
            {
                EXPECT_STREQ(root.GetFrontEndDefaultChild().c_str(), "StartScreen");
                std::vector<std::string> screens;
                for (const fwFlowNode::ChildEntry& child : root.GetFrontEndNode()->GetChildren())
                {
                    screens.emplace_back(child.name.c_str());
                    // One screen a node (a movie screen or the fixed image); beside it only the
                    // screen and texture-pack caches and the statistics table.
                    const muloQuillaneFocusObjectBehaviour* screen = nullptr;
                    const muloFixedImageScreenBehaviour* image = nullptr;
                    for (const fwFlowNodeBehaviour* behaviour : child.node->GetBehaviours())
                    {
                        if (const auto* movie = dynamic_cast<const muloQuillaneFocusObjectBehaviour*>(behaviour))
                        {
                            EXPECT_EQ(screen, nullptr) << child.name.c_str();
                            screen = movie;
                        }
                        else if (const auto* fixed = dynamic_cast<const muloFixedImageScreenBehaviour*>(behaviour))
                            image = fixed;
                        else
                            EXPECT_TRUE(dynamic_cast<const feScreenCacheBehaviour*>(behaviour) != nullptr ||
                                        dynamic_cast<const feTexturePackBehaviour*>(behaviour) != nullptr ||
                                        dynamic_cast<const muloStatisticsBehaviour*>(behaviour) != nullptr)
                                << child.name.c_str();
                    }
                    if (image != nullptr)
                    {
                        EXPECT_EQ(screen, nullptr) << child.name.c_str();
                        EXPECT_FALSE(image->GetFile().empty()) << child.name.c_str();
                        EXPECT_FALSE(image->GetEndCommand().empty()) << child.name.c_str();
                        continue;
                    }
                    ASSERT_NE(screen, nullptr) << child.name.c_str();
                    EXPECT_EQ(screen->GetOwner(), child.node);
                    // The intro's video screen plays a queue of videos, not a movie file; the
                    // briefing's movie is the current mission's, named when it starts.
                    EXPECT_EQ(screen->GetFile().empty(),
                              child.name == crString("IntroVideo") || child.name == crString("Briefing"))
                        << child.name.c_str();
                    EXPECT_FALSE(screen->GetConfiguration().empty());
                    EXPECT_FALSE(screen->GetPool().empty());
                }
                EXPECT_EQ(screens, std::vector<std::string>({"IntroVideo", "StartScreen", "Menu", "Options",
                                                             "MissionSelect", "Briefing", "PlaneSelect", "Debrief",
                                                             "RewardViewer", "AutosaveMessage", "LegalNotice"}));
                // After the debriefing (which holds the statistics table): the rewards, then the
                // autosave notice back to the menu.
                const auto behavioursOf = [&root](const char* name) {
                    return root.GetFrontEndNode()->FindChild(crString(name))->GetBehaviours();
                };
                const auto& debriefBehaviours = behavioursOf("Debrief");
                EXPECT_TRUE(std::any_of(debriefBehaviours.begin(), debriefBehaviours.end(), [](const fwFlowNodeBehaviour* b) {
                    return dynamic_cast<const muloStatisticsBehaviour*>(b) != nullptr;
                }));
                const auto& rewardBehaviours = behavioursOf("RewardViewer");
                EXPECT_TRUE(std::any_of(rewardBehaviours.begin(), rewardBehaviours.end(), [](const fwFlowNodeBehaviour* b) {
                    return dynamic_cast<const muloRewardViewerScreenBehaviour*>(b) != nullptr;
                }));
                const muloAutosaveMessageBehaviour* autosave = nullptr;
                for (const fwFlowNodeBehaviour* behaviour : behavioursOf("AutosaveMessage"))
                    if (const auto* message = dynamic_cast<const muloAutosaveMessageBehaviour*>(behaviour))
                        autosave = message;
                ASSERT_NE(autosave, nullptr);
                EXPECT_STREQ(autosave->GetEndCommand().c_str(), "goto:Menu");
                const muloQuillaneFocusObjectBehaviour* debrief = nullptr;
                for (const fwFlowNodeBehaviour* behaviour : debriefBehaviours)
                    if (const auto* screen = dynamic_cast<const muloQuillaneFocusObjectBehaviour*>(behaviour))
                        debrief = screen;
                ASSERT_NE(debrief, nullptr);
                EXPECT_STREQ(debrief->GetFile().c_str(), "frontend/debrief.qla");
                EXPECT_STREQ(debrief->GetConfiguration().c_str(), "Debriefing");
            }
            root.ShutdownFrontEnd();
            EXPECT_EQ(root.GetFrontEndNode(), nullptr);
            EXPECT_EQ(root.FindChild(crString("FrontEnd")), nullptr);
            root.Deactivate();
        }
        meGameState::DestroyInstance();
    }
}

// The front end waits on its first screen before any mission; back from a boot level's mission it
// ends the run at once, with exit code 1 when it shows a load error. Its next start clears both.
TEST_F(FlowFixture, TheStandInFrontEndEndsTheRunOnlyBackFromAMission)
{
    twScopedTempDir directory;
    fiTestSystem files;
    WriteFrontEndConfiguration("frontend");
    meGameState* state = meGameState::CreateInstance();
    state->FrontendConfigFile = crString("frontend");
    for (const char* error : {"", "IO Error streaming mission wad x"})
    {
        SCOPED_TRACE(error);
        twScopedEnvironment environment(Args({"-bootlevel", "x"}));
        coGame_ResetRequestedExitCode();
        meGameFlowNode root(crString(""));
        root.Activate();
        root.StartFrontEnd();
        root.Start();
        Frame();
        EXPECT_STREQ(root.GetActiveChildName().c_str(), "FrontEnd");
        EXPECT_STREQ(root.GetFrontEndNode()->GetActiveChildName().c_str(), "StartScreen");
        EXPECT_FALSE(environment.Get()->IsShuttingDown());
        feFrontEnd_ShowError(error);
        fwFlowNode::PostSignal(&root, crString("ExitGame"), crString("StartScreenMP"));
        Frame();
        Frame();
        EXPECT_TRUE(environment.Get()->IsShuttingDown());
        EXPECT_EQ(coGame_GetRequestedExitCode(), error[0] != '\0' ? 1 : 0);
        root.Stop();
        root.ShutdownFrontEnd();
        EXPECT_STREQ(feFrontEnd_GetShownError(), "");
        EXPECT_FALSE(feFrontEnd_EndsRun());
        root.Deactivate();
    }
}

// The screen a way back into the front end names is its default child; one the front end does
// not have (the network front end's "MPMainMenu": the demo's front end has no multiplayer menu)
// would open it on nothing, so it opens on the menu, and the front end shows it.
TEST_F(FlowFixture, AScreenTheFrontEndLacksOpensItOnTheMenu)
{
    twScopedTempDir directory;
    fiTestSystem files;
    WriteFrontEndConfiguration("frontend");
    meGameState* state = meGameState::CreateInstance();
    state->FrontendConfigFile = crString("frontend");
    twScopedEnvironment environment(Args({}));
    meGameFlowNode root(crString(""));
    root.AddChild(new RecordingNode(), crString("described"), true);
    root.Activate();
    root.StartFrontEnd();
    root.Start();
    const struct
    {
        const char* asked;
        const char* opens;
    } cases[] = {{"Debrief", "Debrief"}, {"MPMainMenu", "Menu"}, {"StartScreen", "StartScreen"}, {"NoSuchScreen", "Menu"}};
    for (const auto& c : cases)
    {
        root.SetFrontEndDefaultChild(c.asked);
        EXPECT_STREQ(root.GetFrontEndDefaultChild().c_str(), c.opens) << c.asked;
    }
    root.SetFrontEndDefaultChild("MPMainMenu");
    fwFlowNode::PostSignal(&root, crString("goto"), crString("FrontEnd"));
    Frame();
    Frame();
    EXPECT_STREQ(root.GetActiveChildName().c_str(), "FrontEnd");
    EXPECT_STREQ(root.GetFrontEndNode()->GetActiveChildName().c_str(), "Menu");
    root.Stop();
    root.ShutdownFrontEnd();
    root.Deactivate();
}

TEST_F(FlowFixture, TheRootStartsTheMissionNodeOnlyWhenItIsTheFirstScreen)
{
    twScopedEnvironment environment(Args({"-greenscreen", "-bootlevel", "nosuch"}));
    meGameState::CreateInstance()->ApplyCommandLine();
    meGameFlowNode root(crString("described"));
    RecordingNode* described = new RecordingNode();
    root.AddChild(described, crString("described"), true);
    root.Activate();
    root.Start();
    // The green screen starts, never the described flow or the mission.
    EXPECT_STREQ(root.GetFirstScreen().c_str(), "GreenScreen");
    EXPECT_EQ(root.GetActiveChild(), root.FindChild(crString("GreenScreen")));
    EXPECT_NE(root.GetActiveChild(), described);
    EXPECT_FALSE(root.GetInGameNode()->IsActive());
    root.Stop();
    root.Deactivate();
}

// Where "ExitGame" leads, by its argument, in single player.
TEST_F(FlowFixture, ExitGameGoesWhereItsArgumentSays)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool demo;
        const char* argument;
        const char* child;         // active child afterwards
        const char* frontEndChild; // the front end's default child (the data's is "StartScreen")
        bool quits;                // the front end answered with its quit hook
        bool restarts = false;     // the mission restarted in place (its outcome cleared)
    };
    const Case cases[] = {
        // Back in the front end, a boot level's run ends; a run begun in the front end goes on.
        {Args({"-bootlevel", "x"}), false, "DebriefScreen", "FrontEnd", "Debrief", true},
        {Args({}), false, "DebriefScreen", "FrontEnd", "Debrief", false},
        {Args({}), true, "DebriefScreen", "PreGameSellScreens", "StartScreen", false},
        {Args({}), false, "WinScreen", "WinScreen", "StartScreen", false},
        {Args({"-bootlevel", "x"}), false, "StartScreenSP", "FrontEnd", "StartScreen", true},
        {Args({}), false, "StartScreenSP", "FrontEnd", "StartScreen", false},
        {Args({"-bootlevel", "x"}), false, "StartScreenMP", "FrontEnd", "StartScreen", true},
        {Args({}), false, "StartScreenMP", "FrontEnd", "StartScreen", false},
        {Args({}), false, "AttractMode", "AttractMode", "StartScreen", false},
        {Args({"-greenscreen"}), false, "AttractMode", "GreenScreen", "StartScreen", false},
        {Args({"-greenscreen", "-autotest", "x"}), false, "AttractMode", "AttractMode", "StartScreen", false},
        {Args({}), false, "ResultScreen", "described", "StartScreen", false},
        // The sell screens' end in demo mode restarts the mission in place; the developer menu
        // comes first.
        {Args({}), true, "SellScreensDone", "PreGameSellScreens", "StartScreen", false, true},
        {Args({"-greenscreen"}), true, "SellScreensDone", "GreenScreen", "StartScreen", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.argument) + (c.demo ? " demo" : "") + " " + std::to_string(c.arguments.size()));
        twScopedEnvironment environment(c.arguments);
        twScopedTempDir directory;
        fiTestSystem files;
        WriteFrontEndConfiguration("frontend");
        coGame_ResetRequestedExitCode();
        meGameState* state = meGameState::CreateInstance();
        state->DemoMode = c.demo;
        state->FrontendConfigFile = crString("frontend");
        {
            // A described front end starts first (the sell screens in demo mode).
            meGameFlowNode root(crString("described"));
            for (const char* name : {"described", "WinScreen", "AttractMode", "GreenScreen", "PreGameSellScreens"})
                root.AddChild(new RecordingNode(), crString(name), true);
            root.Activate();
            root.StartFrontEnd();
            root.Start();
            EXPECT_STREQ(root.GetActiveChildName().c_str(), c.demo ? "PreGameSellScreens" : "described");
            EXPECT_FALSE(environment.Get()->IsShuttingDown());
            state->SetMissionOutcome(7);
            fwFlowNode::PostSignal(&root, crString("ExitGame"), crString(c.argument));
            Frame();
            Frame();
            EXPECT_STREQ(root.GetActiveChildName().c_str(), c.child);
            EXPECT_EQ(state->GetMissionOutcome(), c.restarts ? 0 : 7);
            EXPECT_STREQ(root.GetFrontEndDefaultChild().c_str(), c.frontEndChild);
            EXPECT_EQ(environment.Get()->IsShuttingDown(), c.quits);
            EXPECT_EQ(coGame_GetRequestedExitCode(), 0);
            if (fwMetaValues* values = fwMetaValues::GetInstance();
                values != nullptr && std::string(c.argument).rfind("StartScreen", 0) == 0)
            {
                EXPECT_STREQ(values->GetMetaValue("feSkipIntro"), "false");
            }
            root.Stop();
            root.Deactivate();
        }
        muloQuillaneSystem_Shutdown();
        muloQuillaneSystem_ReleaseNetworkErrorStrings();
        meGameState::DestroyInstance();
    }
}

TEST_F(FlowFixture, QuitIsConsumedByTheRootInSinglePlayer)
{
    twScopedEnvironment environment(Args({}));
    meGameState::CreateInstance();
    RecordingNode top;
    meGameFlowNode* root = new meGameFlowNode();
    top.AddChild(root, crString("root"), true);
    RecordingNode* screen = new RecordingNode();
    root->AddChild(screen, crString("Screen"), true);
    root->Activate();
    root->Start();
    root->ActivateChild(crString("Screen"));
    Frame();
    fwFlowNode::PostSignal(root, crString("QUIT"), crString());
    fwFlowNode::PostSignal(root, crString("somethingElse"), crString("x"));
    Frame();
    EXPECT_EQ(root->GetActiveChild(), screen);
    EXPECT_FALSE(root->IsNetworkQuitRequested());
    // Only the unknown signal climbs to the parent.
    EXPECT_EQ(top.received, std::vector<std::string>({"somethingElse(x)"}));
    root->Stop();
    root->Deactivate();
}

// In a network game "quit" then "ExitGame" tells the network UI QuitGame once; a later "ExitGame"
// tells it GameOver unless a conquest war goes on, which hands the current page Ok instead. Each
// "ExitGame" sends the network front end back to its LAN page (whose start plays online again).
TEST_F(FlowFixture, ExitGameInANetworkGameTellsTheNetworkUIHowTheGameEnded)
{
    twScopedEnvironment environment(Args({}));
    meGameState* state = meGameState::CreateInstance();
    state->SetNetworkGame(true);
    ngUiManager* ui = ngUiManager::CreateInstance();
    // A flow that records the actions, and a page that records the events it is handed.
    auto* flow = new ngTestFlow;
    ui->AdoptFlow(flow, false);
    struct EventPage : ngUiPage
    {
        EventPage() : ngUiPage(ngUiPageID_External) {}
        void OnEvent(int32_t code) override { events.push_back(code); }
        std::vector<int32_t> events;
    } page;
    ui->AddPage(&page, crString());
    aiNetworkGameSettings& settings = aiNetwork_GetSettings();
    const aiNetworkGameSettings saved = settings;
    {
        meGameFlowNode root(crString("described"));
        root.AddChild(new RecordingNode(), crString("described"), true);
        root.Activate();
        root.StartFrontEnd();
        root.Start();
        struct Step
        {
            const char* signal;
            int32_t gameMode;
            int32_t warStage;
            std::vector<int32_t> actions;
            std::vector<int32_t> values;
        };
        const Step steps[] = {
            {"quit", 0, -1, {}, {}},
            {"ExitGame", 0, -1, {ngUiActionID_QuitGame}, {}},
            {"ExitGame", 0, -1, {ngUiActionID_QuitGame, ngUiActionID_GameOver}, {}},
            {"ExitGame", 6, 2, {ngUiActionID_QuitGame, ngUiActionID_GameOver}, {ngUiActionID_Ok}},
            {"ExitGame", 6, -1, {ngUiActionID_QuitGame, ngUiActionID_GameOver, ngUiActionID_GameOver}, {ngUiActionID_Ok}},
            {"QUIT", 6, 2, {ngUiActionID_QuitGame, ngUiActionID_GameOver, ngUiActionID_GameOver}, {ngUiActionID_Ok}},
            {"ExitGame", 6, 2,
             {ngUiActionID_QuitGame, ngUiActionID_GameOver, ngUiActionID_GameOver, ngUiActionID_QuitGame},
             {ngUiActionID_Ok}},
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::string(step.signal) + " " + std::to_string(step.gameMode));
            settings.gameMode = step.gameMode;
            settings.conquestWarStage = step.warStage;
            const size_t playOnlineBefore = std::count(flow->executed.begin(), flow->executed.end(), ngUiActionID_PlayOnline);
            fwFlowNode::PostSignal(&root, crString(step.signal), crString("DebriefScreen"));
            Frame();
            Frame();
            std::vector<int32_t> ended;
            const size_t playOnline = std::count(flow->executed.begin(), flow->executed.end(), ngUiActionID_PlayOnline);
            // The start's way from the page of the play online choice to the menu is not the end.
            for (const int32_t action : flow->executed)
                if (action != ngUiActionID_PlayOnline && action != ngUiActionID_Select && action != ngUiActionID_Login)
                    ended.push_back(action);
            EXPECT_EQ(ended, step.actions);
            EXPECT_EQ(playOnline - playOnlineBefore, std::string(step.signal) == "ExitGame" ? 1u : 0u);
            EXPECT_STREQ(root.GetNetworkNode()->GetActiveChildName().c_str(),
                         &step == &steps[0] ? "" : "NetworkLAN");
            EXPECT_EQ(page.events, step.values);
            EXPECT_EQ(root.IsNetworkQuitRequested(), std::string(step.signal) != "ExitGame");
        }
        root.Stop();
        root.Deactivate();
    }
    settings = saved;
    ngUiManager::DestroyInstance();
    meGameState::DestroyInstance();
}

namespace
{
// Calls a published UI global with the given number of arguments: whether it succeeded, and its
// result.
std::pair<bool, pdrOperand> CallGlobal(const char* name, uint32_t count)
{
    const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
    if (method.GetMethod() == nullptr || method.GetMethod()->GetFreeCallback() == nullptr)
        return {false, pdrOperand()};
    pdrOperand result;
    pdrCallContext context;
    context.Begin(&result, nullptr, nullptr, pdrOperand());
    pdrArgumentList arguments;
    for (uint32_t i = 0; i < count; ++i)
        arguments.Append(pdrOperand(1u));
    const bool done = method.GetMethod()->GetFreeCallback()(arguments, context);
    return {done, result};
}
} // namespace

// The network front end (LAN play): "goto" "NetworkFrontEnd" brings the network system up with
// the LAN lobby active and the transport host on a game port, sets "mpQuickmatchFailed", publishes
// the five script functions and opens the LAN or online page as the game state's LAN switch says;
// "ExitNetworkFrontEnd" twice posts one "goto"; "NetworkCancelOperation" reboots the node (the
// network system made again) unless the game quits; the stop takes everything down.
TEST_F(FlowFixture, TheNetworkFrontEndRunsTheNetworkSystemWhileItIsUp)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    ngMarshallingRegistrar::Initialise();
    // The stored accounts go to a data folder of the test's own.
    std::string home = (std::filesystem::temp_directory_path() / "tw_accounts_XXXXXX").string();
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    const std::string dataHome = getenv("XDG_DATA_HOME") != nullptr ? getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const char* const functions[] = {"IsDisconnectionComplete", "NetworkCancelLobby", "NetworkDisconnect",
                                     "NetworkCancelOperation", "IsOperationInProgress"};
    for (const bool lan : {true, false})
    {
        SCOPED_TRACE(lan ? "LAN" : "online");
        twScopedEnvironment environment(Args({}));
        meGameState* state = meGameState::CreateInstance();
        state->NetworkLANMode = lan;
        {
            meGameFlowNode root(crString(""));
            meNetworkFlowNode* network = root.GetNetworkNode();
            ASSERT_EQ(root.FindChild(crString("NetworkFrontEnd")), network);
            EXPECT_NE(network->GetOnlineNode()->FindChild(crString("NetworkGame")), nullptr);
            EXPECT_NE(network->GetLANNode()->GetGameNode()->FindChild(crString("InGame")), nullptr);
            root.Activate();
            root.Start();
            EXPECT_EQ(ngSystem::GetInstance(), nullptr);
            fwFlowNode::PostSignal(&root, crString("goto"), crString("NetworkFrontEnd"));
            Frame();
            Frame();
            ASSERT_TRUE(network->IsStarted());
            EXPECT_STREQ(network->GetActiveChildName().c_str(), lan ? "NetworkLAN" : "NetworkOnline");
            EXPECT_TRUE(network->IsUIActive());
            // The network update focus object made the network UI, which the start played online.
            ngUiManager* ui = ngUiManager::GetInstance();
            ASSERT_NE(ui, nullptr);
            ASSERT_NE(network->GetUpdateFocusObject(), nullptr);
            ASSERT_NE(ui->GetFlow(), nullptr);
            EXPECT_EQ(ui->GetFlow()->GetCurrentPageId(), ngUiPageID_Multiplayer)
                << "played online and signed in: the local-network flow's menu";
            const ngSystem* system = ngSystem::GetInstance();
            ASSERT_NE(system, nullptr);
            EXPECT_TRUE(system->IsStarted());
            EXPECT_EQ(system->GetActiveLobby(), system->GetLanLobby());
            EXPECT_GE(network->GetHostPort(), 1301);
            EXPECT_LE(network->GetHostPort(), 1333);
            EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("mpQuickmatchFailed"), "0");
            // The stored accounts' folder, read from accounts.xml in the data folder.
            ASSERT_NE(ngUserAccountManager::GetInstance(), nullptr);
            EXPECT_STREQ(ngUserAccountManager::GetInstance()->GetStoredAccountDatabasePath().c_str(),
                         "/network/accounts");
            dbFolder* accounts = dbObjectManager::Instance()->FindObject("/network/accounts");
            ASSERT_NE(accounts, nullptr);
            EXPECT_EQ(accounts->GetObjectCount(), lan ? 0u : 1u) << "the first pass's account is read back";
            if (lan)
            {
                ngUserAccountManager::GetInstance()->AddAccount("Navigator", "", 3);
                EXPECT_TRUE(ngUserAccountManager::GetInstance()->SaveAccounts());
                EXPECT_TRUE(std::filesystem::exists(home + "/Tarnwing2/accounts.xml"));
            }
            for (const char* name : functions)
            {
                SCOPED_TRACE(name);
                EXPECT_FALSE(CallGlobal(name, 1).first);
            }
            EXPECT_EQ(CallGlobal("IsDisconnectionComplete", 0).second.GetInt(), 1);
            EXPECT_EQ(CallGlobal("IsOperationInProgress", 0).second.GetInt(), 0);
            // A flow with an operation under way (the reboot below makes the manager again).
            auto* busy = new ngTestFlow;
            busy->busy = true;
            ui->AdoptFlow(busy, false);
            EXPECT_EQ(CallGlobal("IsOperationInProgress", 0).second.GetInt(), 1);
            EXPECT_TRUE(CallGlobal("NetworkCancelLobby", 0).first);
            EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("mpQuittingGame"), "true");

            // A reboot makes the network system again.
            EXPECT_TRUE(CallGlobal("NetworkCancelOperation", 0).first);
            EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 1);
            Frame();
            Frame();
            EXPECT_TRUE(network->IsStarted());
            EXPECT_NE(ngSystem::GetInstance(), nullptr);
            EXPECT_EQ(meNetworkFlowNode::GetPublished(), network);

            // "ChangeScreen" shows the wait screen as the mission's load screen.
            dbFolder* screens = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(mmUiScreen::kFolder);
            dbNamedObject* wait = dbTypeManager::Instance()->CreateObject("mmUiScreen", "WaitScreen");
            screens->AddObject(wait, true);
            network->OnReceiveSignal(crString("ChangeScreen"), crString());
            EXPECT_EQ(network->GetCurrentScreen(), wait->GetData());
            EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("feMPLoadScreen"), "playing");
            EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("mpHideCancelButton"), "1");

            network->OnReceiveSignal(crString("ExitNetworkFrontEnd"), crString());
            network->OnReceiveSignal(crString("ExitNetworkFrontEnd"), crString());
            EXPECT_TRUE(network->IsExiting());
            EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 1);
            fwFlowNode_DispatchSignals();

            // Quitting: no reboot.
            environment.Get()->SetShuttingDown();
            EXPECT_TRUE(CallGlobal("NetworkCancelOperation", 0).first);
            EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 0);
            root.Stop();
            EXPECT_FALSE(network->IsStarted());
            EXPECT_EQ(ngSystem::GetInstance(), nullptr);
            EXPECT_EQ(meNetworkFlowNode::GetPublished(), nullptr);
            for (const char* name : functions)
                EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand(name)).IsNull()) << name;
            root.Deactivate();
            screens->RemoveObject(wait);
            wait->GetObjectType()->DestroyInstance(wait, false);
            // The next pass finds the account only in the file.
            dbObjectManager::Instance()->FindObject("/network/accounts")->DeleteObjects();
        }
        meGameState::DestroyInstance();
    }
    EXPECT_EQ(ngUiManager::GetInstance(), nullptr) << "the network front end's stop takes the network UI down";
    ngMarshallingRegistrar::Shutdown();
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
    if (dataHome.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    std::filesystem::remove_all(home);
}

// With sound on, the network front end's mode node holds the front end's "Multiplayer" sound
// phase (4); without sound, or when the LAN node leaves at once for the error dialog, it does not.
TEST_F(FlowFixture, TheNetworkFrontEndEntersTheMultiplayerSoundPhase)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    ngMarshallingRegistrar::Initialise();
    static std::vector<int32_t> entered;
    aiSoundHooks& hooks = aiSound_GetHooks();
    const aiSoundHooks saved = hooks;
    hooks.enterFrontendPhase = [](int32_t phase) { entered.push_back(phase); };
    struct Case
    {
        const char* name;
        bool sound;
        bool leave;
        std::vector<int32_t> phases;
    };
    const Case cases[] = {{"sound", true, false, {feSoundPhase_Multiplayer}},
                          {"silent", false, false, {}},
                          {"leaving", true, true, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        entered.clear();
        twScopedEnvironment environment(Args({}));
        meGameState* state = meGameState::CreateInstance();
        state->NetworkLANMode = true;
        state->SetSoundEnabled(c.sound);
        {
            meGameFlowNode root(crString(""));
            meNetworkFlowNode* network = root.GetNetworkNode();
            network->SetLeaveOnLANStart(c.leave);
            root.Activate();
            root.Start();
            fwFlowNode::PostSignal(&root, crString("goto"), crString("NetworkFrontEnd"));
            Frame();
            Frame();
            ASSERT_TRUE(network->IsStarted());
            EXPECT_EQ(entered, c.phases);
            environment.Get()->SetShuttingDown();
            root.Stop();
            root.Deactivate();
        }
        meGameState::DestroyInstance();
    }
    hooks = saved;
    ngMarshallingRegistrar::Shutdown();
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
}

// Every hook command reaches the parent as a posted signal; four of them also act.
TEST_F(FlowFixture, HookCommandsArePostedToTheParentAndActOnTheMission)
{
    struct Case
    {
        const char* command;
        int32_t endCode;
        int32_t restartRequest;
    };
    const Case cases[] = {
        {"quit", 2, 0},          {"restartCheckpoint", 0, 1}, {"restartMission", 0, 2},
        {"resume", 0, 0},        {"Quit", 0, 0},              {"restartmission", 0, 0},
        {"somethingElse", 0, 0},
    };
    twScopedEnvironment environment(Args({}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        meGameState* state = meGameState::CreateInstance();
        RecordingNode parent;
        meInGameFlowNode* node = new meInGameFlowNode();
        parent.AddChild(node, crString("InGame"), true);
        meInGameFlowNode::OnHookFunction(c.command, node, 0);
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(parent.received, std::vector<std::string>({std::string(c.command) + "()"}));
        EXPECT_EQ(state->GetEndOfMissionCode(), c.endCode);
        EXPECT_EQ(state->GetRestartRequest(), c.restartRequest);
        EXPECT_EQ(meInGameFlow_IsHookCommand(c.command), c.endCode != 0 || c.restartRequest != 0 ||
                                                             std::string(c.command) == "resume");
        meGameState::DestroyInstance();
    }
}

// The menu's "quit" of a network game outside the local network writes the players' leaderboard
// rows, unless the mission's end already wrote them this game; a local-network game writes none.
TEST_F(FlowFixture, TheQuitOfAnOnlineNetworkGameWritesItsLeaderboardRowsOnce)
{
    struct Case
    {
        const char* name;
        bool lan;
        bool writtenByTheMission;
        size_t rows;
    };
    const Case cases[] = {
        {"online", false, false, 1}, {"local network", true, false, 0}, {"after the mission's end", false, true, 0}};
    twScopedEnvironment environment(Args({}));
    ngPlayerManager::CreateInstance()->AddPlayer(0, 0x0000000800000006ull, 0, "pilot");
    ngUiLeaderboardManager::CreateInstance();
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    twLeaderboardRowsSeen seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        meGameState* state = meGameState::CreateInstance();
        state->SetNetworkGame(true);
        state->NetworkLANMode = c.lan;
        meStatisticsCollector* statistics = state->GetStatisticsCollector();
        statistics->BeginMissionRecords(nullptr);
        statistics->RegisterPlayer(0, 0, 1);
        statistics->AddToPlayerStatistic(0, meStatistic_Deaths, 4.0f);
        statistics->SetLeaderboardRowsWritten(c.writtenByTheMission);
        RecordingNode parent;
        meInGameFlowNode* node = new meInGameFlowNode();
        parent.AddChild(node, crString("InGame"), true);
        const size_t before = seen.Rows().size();
        meInGameFlowNode::OnHookFunction("quit", node, 0);
        meInGameFlowNode::OnHookFunction("quit", node, 0);
        fwFlowNode_DispatchSignals();
        const auto& rows = seen.Rows();
        ASSERT_EQ(rows.size(), before + c.rows);
        if (c.rows != 0)
        {
            EXPECT_EQ(rows.back().playerKey, 6);
            EXPECT_EQ(rows.back().playerValue, 8);
            ASSERT_EQ(rows.back().values.size(), 32u);
            EXPECT_EQ(rows.back().values[1], 4.0f);
        }
        EXPECT_EQ(state->GetEndOfMissionCode(), 2);
        statistics->ResetAll();
        meGameState::DestroyInstance();
    }
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    ngUiLeaderboardManager::DestroyInstance();
    ngPlayerManager::DestroyInstance();
}

// The in-game node with a focus object: leaving takes it off the focus stack, its own name does
// not; "ExitGame" "ResultScreen" shows the results and pauses the game's sound (with sound on).
TEST_F(FlowFixture, InGameSignalsMoveTheFocusObjectAndClimbToTheRoot)
{
    struct Case
    {
        const char* signal;
        const char* argument;
        bool sound;
        bool results;
        uint32_t pauseFlags;
        bool keptOnStack;
    };
    const Case cases[] = {
        {"goto", "InGame", true, false, 0, true},
        {"goto", "FrontEnd", true, false, 0, false},
        {"EndGame", "InGame", true, false, 0, true},
        {"EndGame", "Other", true, false, 0, false},
        {"ExitGame", "ResultScreen", true, true, 0x1d, true},
        {"ExitGame", "ResultScreen", false, true, 0, true},
        {"ExitGame", "DebriefScreen", true, false, 0, true},
    };
    twScopedEnvironment environment(Args({}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.signal) + " " + c.argument + (c.sound ? " sound" : ""));
        soSoundManager::GetInstance()->SetAllCategoriesPaused(false);
        meGameState* state = meGameState::CreateInstance();
        state->SetSoundEnabled(c.sound);
        RecordingNode parent;
        meInGameFlowNode* node = new meInGameFlowNode();
        parent.AddChild(node, crString("InGame"), true);
        // The focus object as activation makes it, without the load.
        meInGameFocusObject* object = meInGameFocusObject::CreateInstance(node, "InGame");
        node->AttachFocusObject(object);
        fwFocusStack::GetInstance()->PushBack(node->GetFocusEntry(), true);
        node->OnReceiveSignal(crString(c.signal), crString(c.argument));
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(object->GetState() == InGameFocusObjectState_Results, c.results);
        EXPECT_EQ(soTest_PauseFlags(), c.pauseFlags);
        EXPECT_EQ(fwFocusStack::GetInstance()->Contains(node->GetFocusEntry()), c.keptOnStack);
        // What the node does not handle itself climbs to the parent.
        if (std::string(c.signal) == "ExitGame")
        {
            EXPECT_EQ(parent.received, std::vector<std::string>({std::string(c.signal) + "(" + c.argument + ")"}));
        }
        fwFocusStack::GetInstance()->Remove(node->GetFocusEntry(), true);
        meGameState::DestroyInstance();
    }
}

// With no movie the results screen shows one blank frame and leaves for the debriefing, once.
TEST_F(FlowFixture, TheResultsScreenSendsItsExitOnce)
{
    twScopedEnvironment environment(Args({}));
    meGameState::CreateInstance()->SetSoundEnabled(true);
    struct Case
    {
        const char* movie;
        bool skip;
    };
    for (const Case& c : {Case{"", true}, Case{"frontend/winlose_raf_english.qla", false}})
    {
        SCOPED_TRACE(c.movie);
        RecordingNode owner;
        meResultsScreen screen(&owner, c.movie);
        screen.Update();
        screen.SetActive(true);
        EXPECT_EQ(screen.IsSkipping(), c.skip);
        EXPECT_TRUE(screen.IsWinStatusPublished());
        EXPECT_EQ(soTest_IsInPhase(8), true);
        // The skip frame must be drawn before the exit goes.
        screen.Update();
        EXPECT_FALSE(screen.IsFinished());
        screen.Render();
        screen.Update();
        EXPECT_EQ(screen.IsFinished(), c.skip);
        ctlInputData press;
        press.value = 1.0f;
        press.change = 1.0f;
        screen.HandleActivate(press);
        screen.HandleActivate(press);
        screen.Update();
        fwFlowNode_DispatchSignals();
        EXPECT_TRUE(screen.IsFinished());
        EXPECT_FALSE(screen.IsWinStatusPublished());
        EXPECT_FALSE(soTest_IsInPhase(8));
        EXPECT_EQ(owner.received, std::vector<std::string>({"ExitGame(DebriefScreen)"}));
    }
}

// Shown after a failure, the pause screen without a movie takes its "quit": the in-game node's
// hook sets the end-of-mission code; a plain pause waits.
TEST_F(FlowFixture, AFailedMissionLeavesByThePauseScreensQuit)
{
    twScopedEnvironment environment(Args({}));
    meGameState* state = meGameState::CreateInstance();
    RecordingNode parent;
    meInGameFlowNode* node = new meInGameFlowNode();
    parent.AddChild(node, crString("InGame"), true);
    qlnSetHookFunctionCallback(&meInGameFlowNode::OnHookFunction, node, 0);
    for (bool failed : {false, true})
    {
        SCOPED_TRACE(failed ? "failed" : "paused");
        mePauseScreen screen;
        screen.SetActive(true, failed);
        screen.Update();
        screen.Update();
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(screen.HasQuit(), failed);
        EXPECT_EQ(state->GetEndOfMissionCode(), failed ? 2 : 0);
        EXPECT_EQ(parent.received.size(), failed ? 1u : 0u);
        screen.SetActive(false, false);
        EXPECT_FALSE(screen.IsActive());
    }
}

TEST(meGameFlowLoadingScreen, StepNamesCarryTheirTimesAndThePictureChangesEvery15Seconds)
{
    gfxLoadingScreen screen(false);
    screen.Start(100.0);
    screen.BeginStep("Create RTU Folder", 100.0);
    screen.BeginStep("LUA", 100.25);
    screen.BeginStep("Completed", 101.5);
    ASSERT_EQ(screen.GetStepNames().size(), 3u);
    EXPECT_STREQ(screen.GetStepNames()[0].c_str(), "Create RTU Folder 0.2 secs");
    EXPECT_STREQ(screen.GetStepNames()[1].c_str(), "LUA 1.2 secs");
    EXPECT_STREQ(screen.GetStepNames()[2].c_str(), "Completed");
    const struct
    {
        double now;
        uint32_t picture;
    } steps[] = {{114.9, 0}, {115.0, 1}, {129.0, 1}, {130.0, 2}, {145.0, 0}};
    for (const auto& step : steps)
    {
        screen.UpdatePicture(step.now);
        EXPECT_EQ(screen.GetPicture(), step.picture) << step.now;
    }
}

TEST(meGameFlowLoadingScreen, ScreenChoiceKeepsToTheModeAndNeverLoops)
{
    constexpr int32_t S = LoadScreenAvailability_SinglePlayerOnly;
    constexpr int32_t M = LoadScreenAvailability_MultiplayerOnly;
    constexpr int32_t A = LoadScreenAvailability_Always;
    struct Case
    {
        const char* what;
        std::vector<int32_t> screens;
        bool network;
        int32_t distinct;  // distinct screens among the three slots (-1 counted apart)
        bool none;         // every slot empty
    };
    const Case cases[] = {
        {"plenty", {S, A, M, S, A, S, M}, false, 3, false},
        {"plenty, networked", {S, A, M, S, A, S, M}, true, 3, false},
        {"two to choose from repeat one", {M, S, M, A}, false, 2, false},
        {"one repeats", {M, A}, true, 2, false},
        {"only the other mode's", {M, M, M, M}, false, 0, true},
        {"no screens", {}, false, 0, true},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 0; seed < 40; ++seed)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
            gfxLoadingScreen screen(c.network);
            screen.ChooseScreens(c.screens, seed);
            std::vector<int32_t> seen;
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                const int32_t index = screen.GetScreen(slot);
                if (c.none)
                {
                    EXPECT_EQ(index, -1);
                    continue;
                }
                ASSERT_TRUE(screen.IsAvailable(index)) << index;
                const int32_t mode = c.network ? M : S;
                EXPECT_TRUE(c.screens[size_t(index)] == mode || c.screens[size_t(index)] == A);
                if (std::find(seen.begin(), seen.end(), index) == seen.end())
                    seen.push_back(index);
            }
            EXPECT_EQ(int32_t(seen.size()), c.screens.empty() || c.none ? 0 : std::min(c.distinct, 3));
        }
}

TEST(meGameFlowLoadingScreen, SlotsWrapAndTheTextShowsTheLastTenPhasesOrTheDots)
{
    gfxLoadingScreen screen(false);
    const uint32_t slots[] = {1, 2, 0, 1};
    for (uint32_t expected : slots)
    {
        screen.NextScreen();
        EXPECT_EQ(screen.GetCurrentSlot(), expected);
    }
    screen.Start(0.0);
    const char* dots[] = {"Loading game", "Loading game.", "Loading game..", "Loading game...", "Loading game"};
    EXPECT_STREQ(screen.GetTextLines(true)[0].c_str(), dots[0]);
    for (int32_t step = 1; step <= 12; ++step)
    {
        screen.BeginStep(("Phase " + std::to_string(step)).c_str(), double(step) * 0.5);
        if (step < 5)
        {
            EXPECT_STREQ(screen.GetTextLines(true)[0].c_str(), dots[step]);
        }
    }
    const std::vector<crString> lines = screen.GetTextLines(false);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_STREQ(lines.front().c_str(), "Phase 3 0.5 secs");
    EXPECT_STREQ(lines.back().c_str(), "Phase 12");
}

TEST(meGameFlowLoadingScreen, SeedStaysBelowTheLocalClockBound)
{
    // The modulus is at most 59 + 59 + 1.
    for (double seconds : {0.0, 1.5, 1000.0, 123456.7})
        EXPECT_LT(gfxLoadingScreen_Seed(seconds), 119u);
    EXPECT_EQ(gfxLoadingScreen_Seed(0.0), 0u);
}

// After a completed load two empty frames are presented; none without a device or while the
// window is minimised.
TEST(meGameFlowLoadingScreen, TwoEmptyFramesFollowTheLoadUnlessTheWindowIsHidden)
{
    EXPECT_EQ(meInGameFlow_PresentEmptyFrames(), 0);
    pmTestFiles files;
    files.Write("startup/shaders/default.shader.w32", pmTestShaderText("default"));
    files.Write("startup/shaders/pm_im2dpct.shader.w32", pmTestShaderText("2d"));
    pmRenderControl_SetBackEnd(pmBackEnd_Null);
    gfxRenderDeviceManager* manager = gfxRenderDeviceManager::CreateInstance();
    auto* device = static_cast<gfxRenderDevicePrismel*>(manager->CreateDevice());
    ASSERT_TRUE(device->Initialise(nullptr, 320, 200, false, false));
    device->SetSceneCount(0);
    EXPECT_EQ(meInGameFlow_PresentEmptyFrames(), 2);
    EXPECT_EQ(device->GetSceneCount(), 2u);
    EXPECT_FALSE(device->IsInScene());
    // Minimised.
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Size, 1, 0);
    ASSERT_TRUE(pmRenderControl_IsHidden());
    EXPECT_EQ(meInGameFlow_PresentEmptyFrames(), 0);
    EXPECT_EQ(device->GetSceneCount(), 2u);
    manager->DestroyDevice();
    gfxRenderDeviceManager::DestroyInstance();
    pmRenderControl_SetBackEnd(pmBackEnd_Auto);
    pmShader_SetLoadHook(nullptr);
}

TEST(meGameFlowLoadingScreen, OnlyStepsOverASecondAreSlow)
{
    twLogCapture log;
    EXPECT_FALSE(meInGameFlow_ReportLoadStep("LUA", 0.5f, false));
    EXPECT_FALSE(meInGameFlow_ReportLoadStep("LUA", 1.0f, false));
    EXPECT_TRUE(meInGameFlow_ReportLoadStep("Physics", 1.5f, false));
    EXPECT_TRUE(meInGameFlow_ReportLoadStep("Clouds", 12.0f, false));
    const std::string text = log.Text();
    EXPECT_EQ(twCountOf(text, "took longer than a second"), 2);
    EXPECT_NE(text.find("Load step [Physics] took longer than a second ( 1.500 )"), std::string::npos);
    EXPECT_NE(text.find("Load step [Clouds] took longer than a second ( 12.000 )"), std::string::npos);
}

// Under the test framework a slow step is a failure by how slow it was (1.5 s priority 3, 12 s
// priority 1), and the load ends with a pass or with the count of slow steps at priority 2.
TEST(meGameFlowLoadingScreen, SlowStepsAreReportedToTheTestFrameworkByTheirTime)
{
    coTestFramework::CreateInstance();
    coTestFramework& framework = *coTestFramework::GetInstance();
    const std::string path = "report_load_steps.html";
    ASSERT_TRUE(framework.BeginReport(path.c_str()));
    EXPECT_FALSE(meInGameFlow_ReportLoadStep("LUA", 0.9f, true));
    EXPECT_TRUE(meInGameFlow_ReportLoadStep("Physics", 1.5f, true));
    EXPECT_TRUE(meInGameFlow_ReportLoadStep("Terrain", 3.0f, true));
    EXPECT_TRUE(meInGameFlow_ReportLoadStep("Clouds", 12.0f, true));
    EXPECT_EQ(framework.GetFailureCount(3), 1u);
    EXPECT_EQ(framework.GetFailureCount(2), 1u);
    EXPECT_EQ(framework.GetFailureCount(1), 1u);
    // Not running under the framework: logged only.
    EXPECT_TRUE(meInGameFlow_ReportLoadStep("Sound", 1.5f, false));
    EXPECT_EQ(framework.GetFailureCount(3), 1u);
    meInGameFlow_ReportLoad(1);
    EXPECT_EQ(framework.GetFailureCount(2), 2u);
    meInGameFlow_ReportLoad(0);
    framework.EndReport();
    coTestFramework::DestroyInstance();
    std::ifstream file(path, std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(twCountOf(report, "Load step [Physics] took longer than 1 sec ( 1.500 )"), 1);
    EXPECT_EQ(twCountOf(report, "Load step [Terrain] took longer than 2 secs ( 3.000 )"), 1);
    EXPECT_EQ(twCountOf(report, "Load step [Clouds] took longer than 10 secs ( 12.000 )"), 1);
    EXPECT_EQ(twCountOf(report, "Load step [Sound]"), 0);
    EXPECT_EQ(twCountOf(report, "1 load steps took longer than 1 second"), 1);
    EXPECT_EQ(twCountOf(report, "All load steps took less than 1 sec"), 1);
}

// The in-game node runs the screens after the focus object: the results leave for the
// debriefing, and a failure's pause screen quits, which the node's hook turns into the
// end-of-mission code the focus object acts on.
TEST_F(FlowFixture, TheInGameScreensEndTheMissionThroughTheNode)
{
    twScopedEnvironment environment(Args({}));
    for (bool failure : {false, true})
    {
        SCOPED_TRACE(failure ? "failed" : "completed");
        meGameState* state = meGameState::CreateInstance();
        state->SetSoundEnabled(false);
        RecordingNode parent;
        meInGameFlowNode* node = new meInGameFlowNode();
        parent.AddChild(node, crString("InGame"), true);
        meInGameFocusObject* object = meInGameFocusObject::CreateInstance(node, "InGame");
        node->AttachFocusObject(object);
        // No screen movies in the test: both screens are absent, and the object acts for them.
        EXPECT_FALSE(object->CreateScreens());
        qlnSetHookFunctionCallback(&meInGameFlowNode::OnHookFunction, node, 0);
        // Nothing happens while the mission plays.
        object->UpdateScreens();
        fwFlowNode_DispatchSignals();
        EXPECT_TRUE(parent.received.empty());
        if (failure)
        {
            object->OnReceiveSignal("failed", "");
            ASSERT_EQ(object->GetState(), InGameFocusObjectState_Paused);
            object->UpdateScreens();
            object->UpdateScreens();
            fwFlowNode_DispatchSignals();
            EXPECT_EQ(object->GetPauseScreen(), nullptr);
            EXPECT_EQ(state->GetEndOfMissionCode(), 2);
            EXPECT_EQ(parent.received, std::vector<std::string>({"quit()"}));
            parent.received.clear();
        }
        // What the focus object does with a finished mission's code.
        node->OnReceiveSignal(crString("ExitGame"), crString("ResultScreen"));
        EXPECT_EQ(object->GetState(), InGameFocusObjectState_Results);
        for (int frame = 0; frame < 4; ++frame)
            object->UpdateScreens();
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(parent.received,
                  std::vector<std::string>({"ExitGame(ResultScreen)", "ExitGame(DebriefScreen)"}));
        qlnSetHookFunctionCallback(nullptr, nullptr, 0);
        meGameState::DestroyInstance();
    }
}

// A lost window focus pauses the running mission (one the pause screen holds stays as it is) and
// lets the mouse go; a gained focus takes the mouse again and leaves the mission paused.
TEST_F(FlowFixture, LosingTheWindowFocusPausesTheMissionAndLetsTheMouseGo)
{
    struct Case
    {
        const char* name;
        bool inMission;   // the in-game node is the game state's
        bool startPaused; // the mission was paused already
        bool pausedAfter;
    };
    const Case cases[] = {
        {"running mission", true, false, true},
        {"paused mission", true, true, true},
        {"no mission", false, false, false},
    };
    twScopedEnvironment environment(Args({}));
    const bool mouseEnabled = ctl_IsMouseEnabled();
    const bool mouseAcquired = ctl_IsMouseAcquired();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        meGameState* state = meGameState::CreateInstance();
        {
            meGameFlowNode root(crString("described"));
            meInGameFlowNode* node = root.GetInGameNode();
            meInGameFocusObject* object = meInGameFocusObject::CreateInstance(node, "InGame");
            if (c.inMission)
            {
                state->SetInGameFlowNode(node);
                state->SetInGameFocusObject(object);
            }
            if (c.startPaused)
                object->SetState(InGameFocusObjectState_Paused);
            ASSERT_EQ(object->GetState() == InGameFocusObjectState_Paused, c.startPaused);
            ctl_SetMouseEnabled(true);
            ctl_SetMouseAcquired(true);

            root.OnFocusLost();
            EXPECT_EQ(object->GetState() == InGameFocusObjectState_Paused, c.pausedAfter);
            EXPECT_FALSE(ctl_IsMouseEnabled());
            EXPECT_FALSE(ctl_IsMouseAcquired());

            root.OnFocusGained();
            EXPECT_EQ(object->GetState() == InGameFocusObjectState_Paused, c.pausedAfter);
            EXPECT_TRUE(ctl_IsMouseEnabled());
            EXPECT_TRUE(ctl_IsMouseAcquired());
            state->SetInGameFlowNode(nullptr);
            state->SetInGameFocusObject(nullptr);
            meInGameFocusObject::DestroyInstance();
        }
        meGameState::DestroyInstance();
    }
    ctl_SetMouseEnabled(mouseEnabled);
    ctl_SetMouseAcquired(mouseAcquired);
}
