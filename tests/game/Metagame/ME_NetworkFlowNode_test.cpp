// The network front end's pages and screens: the page table, the screens found for pages, page
// changes queued and shown, the network controller by page, network exits by page and code, the
// online shutdown's walk and limits, and the network update focus object's frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "NGUI_TestFlow.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "MatchMaking/MM_NetworkErrorDialogRecord.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LobbyScreen.h"
#include "MatchMaking/MM_NetworkErrorDialog.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Metagame/ME_FocusObject.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_NetworkFlowNode.h"
#include "Metagame/ME_NetworkUpdateFocusObject.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"

#include <unistd.h>
#include <algorithm>
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"
#include "UTL_ObjectFactory.h"

namespace
{
// Records the signals that reach it (the network node's parent).
class ParentNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    std::vector<std::string> received;
};

double s_now = 0.0;
std::vector<uint32_t> s_sleeps;

// The flow framework, a game state, the network UI and the three screens of the data's kind:
// "MultiplayerMenu" (Multiplayer, CreateMatch), "LobbyScreen" (WaitingForPlayers, and Multiplayer
// again, which the first screen takes; JoiningGame), "WaitScreen" (Playing).
// A flow the tests move: the page is set or follows a small graph of (page, action) edges; the
// focused element is kept.
class GraphFlow : public ngTestFlow
{
public:
    struct Edge
    {
        int32_t page, action, to;
    };
    // The way back out of the pages the cases start on, to External.
    std::vector<Edge> edges = {{4040, ngUiActionID_Ok, 4005},         {4004, ngUiActionID_Ok, 4005},
                               {4005, ngUiActionID_Select, 4000},     {4000, ngUiActionID_ExitOnline, 4039},
                               {4022, ngUiActionID_Cancel, 4005},     {4024, ngUiActionID_QuitGame, 4005},
                               {4020, ngUiActionID_Error, 4040}};
    int32_t focus = 0;
    bool ExecuteAction(int32_t action) override
    {
        executed.push_back(action);
        for (const Edge& edge : edges)
            if (edge.page == pageId && edge.action == action)
            {
                pageId = edge.to;
                break;
            }
        return true;
    }
    bool FocusOnElement(int32_t id) override
    {
        focus = id;
        return true;
    }
    int32_t GetCurrentFocus() override { return focus; }
};

class NetworkFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_environment = std::make_unique<twScopedEnvironment>(std::vector<std::string>{"test"});
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        if (utlObjectFactory::GetInstance() == nullptr)
        {
            utlObjectFactory::CreateInstance();
            m_createdFactory = true;
        }
        meGameState::CreateInstance()->NetworkLANMode = true;
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        // The network UI's start starts the front end's UI system, which needs its start-up fonts.
        m_ui = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/ui");
        m_fonts = types->CreateObject("meFontList", "startupfonts");
        m_ui->AddObject(m_fonts, true);
        // The network front end's error dialog reads its record.
        m_dialogRecord = types->CreateObject("NetworkErrorDialog", "dialog");
        static_cast<mmNetworkErrorDialogDatabaseProxy*>(m_dialogRecord->GetData())->AnimationFileName =
            crString("frontend/neterrordialog.qla");
        m_ui->CreateFolderPath("network")->AddObject(m_dialogRecord, true);
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(mmUiScreen::kFolder);
        AddScreen("MultiplayerMenu", {"Multiplayer", "CreateMatch"}, "frontend/mp_mainmenu.qla");
        AddScreen("LobbyScreen", {"WaitingForPlayers", "Multiplayer", "JoiningGame"}, "frontend/mp_lobby.qla");
        AddScreen("WaitScreen", {"Playing"}, "frontend/mp_lobby.qla");
        m_parent = std::make_unique<ParentNode>();
        m_network = new meNetworkFlowNode();
        m_parent->AddChild(m_network, crString("NetworkFrontEnd"), true);
        ngUiManager::CreateInstance()->AdoptFlow(new GraphFlow, false);
        m_network->CreateFlowPages();
        s_now = 100.0;
        s_sleeps.clear();
        meNetworkFlowNode::SetClock([] { return s_now; });
        meFocusObject::SetSleepHook([](uint32_t ms) { s_sleeps.push_back(ms); });
    }
    void TearDown() override
    {
        // What the cases left posted goes unheard (a posted reboot would start the network).
        fwFlowNode_DestroySignalQueue();
        fwFlowNode_CreateSignalQueue();
        m_network->StopNetworkUI();
        m_network->ReleaseScreens();
        m_parent.reset();
        ngUiManager::DestroyInstance();
        aiNetworkController::DestroyInstance();
        meNetworkFlowNode::SetClock(nullptr);
        meFocusObject::SetSleepHook(nullptr);
        for (dbNamedObject* screen : m_screens)
        {
            m_folder->RemoveObject(screen);
            screen->GetObjectType()->DestroyInstance(screen, false);
        }
        // The UI system goes before the start-up fonts it holds.
        muloQuillaneSystem_Shutdown();
        m_ui->RemoveObject(m_fonts);
        m_fonts->GetObjectType()->DestroyInstance(m_fonts, false);
        m_ui->FindSubFolder("network")->RemoveObject(m_dialogRecord);
        m_dialogRecord->GetObjectType()->DestroyInstance(m_dialogRecord, false);
        meGameState::DestroyInstance();
        fwFlowNode_FreePendingActivations();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        if (m_createdFactory)
            utlObjectFactory::DestroyInstance();
        m_environment.reset();
    }

    void AddScreen(const char* name, std::vector<const char*> pages, const char* movie)
    {
        dbNamedObject* object = dbTypeManager::Instance()->CreateObject("mmUiScreen", name);
        ASSERT_NE(object, nullptr);
        auto* screen = static_cast<mmUiScreen*>(object->GetData());
        for (const char* page : pages)
            screen->SupportedPages.push_back(crString(page));
        screen->AnimationFileName = crString(movie);
        m_folder->AddObject(object, true);
        m_screens.push_back(object);
    }
    const mmUiScreen* Screen(const char* name) const
    {
        for (dbNamedObject* object : m_screens)
            if (std::string(object->GetName()) == name)
                return static_cast<const mmUiScreen*>(object->GetData());
        return nullptr;
    }
    static ngUiManager& Ui() { return *ngUiManager::GetInstance(); }
    static GraphFlow& Flow() { return *static_cast<GraphFlow*>(Ui().GetFlow()); }
    // The flow shows the page and the manager follows it.
    static void SetPage(int32_t page)
    {
        Flow().pageId = page;
        Ui().Update();
    }
    // The network trace's lines since the last call.
    std::vector<std::string> NetLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_capture->Take())
            if (line.find("<net>") != std::string::npos)
            {
                std::string text = line.substr(line.find(": ") + 2);
                while (!text.empty() && text.back() == '\n')
                    text.pop_back();
                lines.push_back(text);
            }
        return lines;
    }
    bool Traced(const std::string& text)
    {
        for (const std::string& line : NetLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The page becomes the network UI's and the change is handled.
    bool ChangeTo(int32_t page)
    {
        const int32_t previous = Ui().GetCurrentPageId();
        SetPage(page);
        return m_network->HandlePageChange(previous, page);
    }

    std::unique_ptr<twScopedEnvironment> m_environment;
    std::unique_ptr<ParentNode> m_parent;
    meNetworkFlowNode* m_network = nullptr;
    dbFolder* m_folder = nullptr;
    dbFolder* m_ui = nullptr;
    dbNamedObject* m_fonts = nullptr;
    dbNamedObject* m_dialogRecord = nullptr;
    std::vector<dbNamedObject*> m_screens;
    std::unique_ptr<twLogCapture> m_capture = std::make_unique<twLogCapture>();
    bool m_createdFactory = false;
};

TEST_F(NetworkFlowTest, FortyFourPagesOfTheirClassesRegisteredByName)
{
    const std::vector<mmFlowPage*>& pages = m_network->GetPages();
    ASSERT_EQ(pages.size(), 44u);
    EXPECT_EQ(Ui().GetPageCount(), 41u);
    for (int32_t id = 4000; id < 4044; ++id)
    {
        mmFlowPage* page = pages[size_t(id - 4000)];
        if (id >= 4041)
        {
            EXPECT_EQ(page, nullptr) << id;
            continue;
        }
        ASSERT_NE(page, nullptr) << id;
        EXPECT_EQ(page->GetPageId(), id);
        SetPage(id);
        EXPECT_EQ(Ui().GetCurrentPage(), page) << id;
    }
    const auto is = [&](int32_t id, auto* type) {
        return dynamic_cast<decltype(type)>(pages[size_t(id - 4000)]) != nullptr;
    };
    EXPECT_TRUE(is(4000, static_cast<mmFlowPage_PlayOnline*>(nullptr)));
    EXPECT_TRUE(is(4002, static_cast<mmFlowPage_Login*>(nullptr)));
    for (int32_t id : {4003, 4012, 4019, 4023, 4027})
        EXPECT_TRUE(is(id, static_cast<mmFlowPage_Wait*>(nullptr))) << id;
    EXPECT_TRUE(is(4004, static_cast<mmFlowPage_ConnectionError*>(nullptr)));
    EXPECT_TRUE(is(4005, static_cast<mmFlowPage_MultiplayerMenu*>(nullptr)));
    EXPECT_TRUE(is(4009, static_cast<mmFlowPage_BrowseGames*>(nullptr)));
    EXPECT_TRUE(is(4020, static_cast<mmFlowPage_Wait*>(nullptr)));
    EXPECT_TRUE(is(4022, static_cast<mmFlowPage_Lobby*>(nullptr)));
    EXPECT_TRUE(is(4024, static_cast<mmFlowPage_Playing*>(nullptr)));
    EXPECT_TRUE(is(4026, static_cast<mmFlowPage_QuickMatch*>(nullptr)));
    for (int32_t id : {4034, 4035, 4036, 4037})
        EXPECT_TRUE(is(id, static_cast<mmFlowPage_Leaderboard*>(nullptr))) << id;
    EXPECT_TRUE(is(4040, static_cast<mmFlowPage_Error*>(nullptr)));
    EXPECT_FALSE(is(4001, static_cast<mmFlowPage_Wait*>(nullptr)));
    // The games found are a plain page: a join goes only as the flow takes it.
    EXPECT_EQ(typeid(*pages[10]), typeid(mmFlowPage));
    EXPECT_STREQ(mmFlowPage_PageName(4024), "Playing");
    EXPECT_STREQ(mmFlowPage_PageName(4044), "None");
    EXPECT_STREQ(mmFlowPage_PageName(3999), "None");
}

TEST_F(NetworkFlowTest, ScreensAreFoundInFolderOrder)
{
    EXPECT_EQ(meNetworkFlowNode::FindScreenForPage(4005), Screen("MultiplayerMenu"));
    EXPECT_EQ(meNetworkFlowNode::FindScreenForPage(4022), Screen("LobbyScreen"));
    EXPECT_EQ(meNetworkFlowNode::FindScreenForPage(4024), Screen("WaitScreen"));
    EXPECT_EQ(meNetworkFlowNode::FindScreenForPage(4031), nullptr);
    m_folder->SetName("moved");
    EXPECT_EQ(meNetworkFlowNode::FindScreenForPage(4005), nullptr) << "no folder, no screen";
    m_folder->SetName("screens");
}

// Two changes in one frame to pages of different screens queue both; one transition pass shows
// both in order. A page of the screen shown changes the flow page alone.
TEST_F(NetworkFlowTest, PageChangesAreQueuedAndShownInOrder)
{
    NetLines();
    EXPECT_TRUE(ChangeTo(4005));
    EXPECT_TRUE(ChangeTo(4022));
    EXPECT_EQ(m_network->GetPageQueue(), (std::vector<int32_t>{4005, 4022}));
    EXPECT_EQ(NetLines(), (std::vector<std::string>{"Queue page Multiplayer", "Queue page WaitingForPlayers"}));
    EXPECT_EQ(m_network->GetCurrentScreen(), nullptr) << "nothing happens before the posted pass";
    m_network->OnReceiveSignal(crString("PerformQueuedPageTransitions"), crString());
    EXPECT_TRUE(m_network->GetPageQueue().empty());
    EXPECT_EQ(m_network->GetCurrentScreen(), Screen("LobbyScreen"));
    EXPECT_EQ(Screen("MultiplayerMenu")->enteredFrom, 4044);
    EXPECT_EQ(Screen("MultiplayerMenu")->leftFor, 4022);
    EXPECT_EQ(Screen("LobbyScreen")->enteredFrom, 4005);
    ASSERT_NE(m_network->GetCurrentFlowPage(), nullptr);
    EXPECT_EQ(m_network->GetCurrentFlowPage()->GetPageId(), 4022);
    ASSERT_NE(m_network->GetScreenFocusObject(), nullptr);
    EXPECT_TRUE(mmFlowPage_AreScriptFunctionsPublished()) << "with the screen shown";
    fwFlowNode_DispatchSignals();

    // The lobby screen shows JoiningGame too: only the flow page changes.
    muloQuillaneFocusObject* shown = m_network->GetScreenFocusObject();
    NetLines();
    EXPECT_TRUE(ChangeTo(4020));
    EXPECT_TRUE(m_network->GetPageQueue().empty());
    EXPECT_TRUE(NetLines().empty());
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 0);
    EXPECT_EQ(m_network->GetCurrentFlowPage()->GetPageId(), 4020);
    EXPECT_EQ(m_network->GetScreenFocusObject(), shown);
}

namespace
{
// A screen that notes each call it receives, with whether its movie existed at the time.
std::vector<std::string> s_screenCalls;
class RecordingScreen : public mmUiScreen
{
public:
    void Update(float) override { s_screenCalls.push_back(std::string(GetName()) + " update"); }
    void RegisterScriptFunctions(int32_t previous) override { Note("register", previous); }
    void UnregisterScriptFunctions(int32_t next) override { Note("unregister", next); }

private:
    void Note(const char* what, int32_t page)
    {
        s_screenCalls.push_back(std::string(GetName()) + " " + what + " " + std::to_string(page) +
                                (GetFocusObject() != nullptr ? " shown" : " hidden"));
    }
};
} // namespace

// Every screen's calling order: the old screen is unregistered with the new page while its movie
// plays, the new one registered with the page before once its movie exists; a page the current
// screen serves too calls nothing; "ChangeScreen" leaves for 4000 and enters "WaitScreen" from
// 4044; the front end's stop deactivates the current screen with 4044.
TEST_F(NetworkFlowTest, ScreensAreToldOfTheirChangesInOrder)
{
    ASSERT_TRUE(mmUiScreen_SetCreateFunction("mmOnlineScreen", &mmUiScreen_Create<RecordingScreen>));
    for (dbNamedObject* object : m_screens)
    {
        m_folder->RemoveObject(object);
        object->GetObjectType()->DestroyInstance(object, false);
    }
    m_screens.clear();
    for (const char* name : {"Menu", "Lobby", "WaitScreen"})
    {
        dbNamedObject* object = dbTypeManager::Instance()->CreateObject("mmOnlineScreen", name);
        ASSERT_NE(dynamic_cast<RecordingScreen*>(object), nullptr);
        auto* screen = static_cast<mmUiScreen*>(object);
        screen->AnimationFileName = crString("frontend/mp_lobby.qla");
        if (std::string(name) == "Menu")
            screen->SupportedPages.push_back(crString("Multiplayer"));
        if (std::string(name) == "Lobby")
        {
            screen->SupportedPages.push_back(crString("waitingforplayers"));
            screen->SupportedPages.push_back(crString("JOININGGAME"));
        }
        m_folder->AddObject(object, true);
        m_screens.push_back(object);
    }
    ASSERT_TRUE(mmUiScreen_SetCreateFunction("mmOnlineScreen", nullptr));
    s_screenCalls.clear();
    ASSERT_TRUE(ChangeTo(4005));
    m_network->OnReceiveSignal(crString("PerformQueuedPageTransitions"), crString());
    ASSERT_TRUE(ChangeTo(4022));
    m_network->OnReceiveSignal(crString("PerformQueuedPageTransitions"), crString());
    ASSERT_TRUE(ChangeTo(4020));
    m_network->OnReceiveSignal(crString("PerformQueuedPageTransitions"), crString());
    m_network->GetCurrentScreen()->Advance(0.5f);
    m_network->OnReceiveSignal(crString("ChangeScreen"), crString());
    m_network->ReleaseScreens();
    fwFlowNode_DispatchSignals();
    EXPECT_EQ(s_screenCalls, (std::vector<std::string>{"Menu register 4044 shown", "Menu unregister 4022 shown",
                                                       "Lobby register 4005 shown", "Lobby update",
                                                       "Lobby unregister 4000 shown", "WaitScreen register 4044 shown",
                                                       "WaitScreen unregister 4044 shown"}));
    EXPECT_EQ(static_cast<mmUiScreen*>(m_screens[2])->GetFocusObject(), nullptr) << "forgotten once left";
}

// The lobby screen's start changes the screen itself: the host's executes Start Game and posts
// "ChangeScreen" to the screen's flow node, which shows the wait screen; a
// client's waits (start pending) while every player is its own; off the lobby page the host's
// start waits too.
TEST_F(NetworkFlowTest, TheHostsLobbyStartShowsTheWaitScreen)
{
    for (dbNamedObject*& object : m_screens)
        if (std::string(object->GetName()) == "LobbyScreen")
        {
            m_folder->RemoveObject(object);
            object->GetObjectType()->DestroyInstance(object, false);
            object = dbTypeManager::Instance()->CreateObject("mmLobbyScreen", "LobbyScreen");
            ASSERT_NE(dynamic_cast<mmLobbyScreen*>(object), nullptr);
            auto* screen = static_cast<mmUiScreen*>(object);
            screen->SupportedPages.push_back(crString("WaitingForPlayers"));
            screen->SupportedPages.push_back(crString("JoiningGame"));
            screen->AnimationFileName = crString("frontend/mp_lobby.qla");
            m_folder->AddObject(object, true);
        }
    Flow().edges.push_back({4022, ngUiActionID_StartGame, 4024});
    auto* lobby = mmLobbyScreen_Find();
    ASSERT_NE(lobby, nullptr);
    ngMarshallingRegistrar::Initialise();
    auto system = std::make_unique<ngSystem>();
    for (const bool host : {true, false})
    {
        SCOPED_TRACE(host);
        system->SetHost(host);
        ASSERT_TRUE(ChangeTo(4022));
        m_network->OnReceiveSignal(crString("PerformQueuedPageTransitions"), crString());
        ASSERT_EQ(m_network->GetCurrentScreen(), lobby);
        ASSERT_NE(lobby->GetFocusObject(), nullptr);
        Flow().executed.clear();
        fwFlowNode_DispatchSignals();
        lobby->StartGame();
        EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), host ? 1 : 0);
        fwFlowNode_DispatchSignals();
        if (!host)
        {
            EXPECT_TRUE(lobby->IsStartPending());
            EXPECT_TRUE(Flow().executed.empty());
            EXPECT_EQ(m_network->GetCurrentScreen(), lobby);
            EXPECT_EQ(lobby->GetLobbyState(), 0);
            continue;
        }
        EXPECT_FALSE(lobby->IsStartPending());
        EXPECT_EQ(Flow().executed, std::vector<int32_t>{ngUiActionID_StartGame});
        EXPECT_EQ(m_network->GetCurrentScreen(), Screen("WaitScreen"));
        // The page follows to Playing, which the wait screen serves as well: nothing is queued.
        EXPECT_TRUE(ChangeTo(4024));
        EXPECT_TRUE(m_network->GetPageQueue().empty());
        EXPECT_EQ(m_network->GetCurrentScreen(), Screen("WaitScreen"));
    }
    // The host's start asked off the lobby page (a lobby screen page still being joined) waits.
    system->SetHost(true);
    ASSERT_TRUE(ChangeTo(4020));
    m_network->OnReceiveSignal(crString("PerformQueuedPageTransitions"), crString());
    ASSERT_EQ(m_network->GetCurrentScreen(), lobby);
    Flow().executed.clear();
    lobby->StartGame();
    EXPECT_TRUE(lobby->IsStartPending());
    EXPECT_TRUE(Flow().executed.empty());
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 0);
    system.reset();
    ngMarshallingRegistrar::Shutdown();
}

// The controller exists on the lobby and playing pages, and with the network UI down also on
// the error pages; nowhere else.
TEST_F(NetworkFlowTest, TheControllerExistsOnItsPagesOnly)
{
    const struct
    {
        bool uiActive;
        int32_t page;
        bool controller;
    } cases[] = {
        {true, 4022, true},  {true, 4024, true},  {true, 4004, false}, {true, 4040, false}, {true, 4005, false},
        {false, 4004, true}, {false, 4040, true}, {false, 4022, true}, {false, 4008, false}, {false, 4024, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.page) + (c.uiActive ? " UI" : ""));
        if (c.uiActive)
            m_network->StartNetworkUI();
        else
            m_network->StopNetworkUI();
        ChangeTo(c.page);
        EXPECT_EQ(aiNetworkController::GetInstance() != nullptr, c.controller);
    }
}

// The home pages with an exit pending and the network UI down leave the game and are seen
// again; External otherwise leaves for the front end once.
TEST_F(NetworkFlowTest, HomePagesAndExternal)
{
    for (const int32_t home : {4000, 4005, 4039})
    {
        SCOPED_TRACE(home);
        meGameState::GetInstance()->networkExitCode = 4;
        SetPage(4040);
        m_network->HandleNetworkExit();
        ASSERT_TRUE(m_network->IsExitPending());
        m_parent->received.clear();
        EXPECT_FALSE(ChangeTo(home));
        EXPECT_FALSE(m_network->IsExitPending());
        fwFlowNode_DispatchSignals();
        EXPECT_EQ(m_parent->received, (std::vector<std::string>{"quit()", "ExitGame()"}));
    }
    m_parent->received.clear();
    EXPECT_TRUE(ChangeTo(4039));
    EXPECT_TRUE(ChangeTo(4039));
    EXPECT_TRUE(m_network->IsExiting());
    fwFlowNode_DispatchSignals();
    EXPECT_EQ(m_parent->received, (std::vector<std::string>{"goto(FrontEnd)"}));
}

// The error pages keep the current screen; with the network UI up and none shown they take the
// multiplayer menu's.
TEST_F(NetworkFlowTest, ErrorPagesKeepTheScreenOrTakeTheMenus)
{
    m_network->StartNetworkUI();
    ChangeTo(4040);
    m_network->PerformQueuedPageTransitions();
    EXPECT_EQ(m_network->GetCurrentScreen(), Screen("MultiplayerMenu"));
    EXPECT_NE(m_network->GetScreenFocusObject(), nullptr);
    EXPECT_EQ(m_network->GetCurrentFlowPage()->GetPageId(), 4040);
    EXPECT_TRUE(m_network->GetPageQueue().empty());
    // With the UI down and no focus object, an error page waits and the front end reboots once.
    m_network->StopNetworkUI();
    fwFlowNode_DispatchSignals();
    ChangeTo(4004);
    const int32_t posted = fwFlowNode_GetWaitingSignalCount();
    m_network->PerformQueuedPageTransitions();
    EXPECT_EQ(m_network->GetPageQueue(), std::vector<int32_t>{4004});
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), posted + 1) << "the reboot";
    m_network->PerformQueuedPageTransitions();
    EXPECT_EQ(m_network->GetPageQueue(), std::vector<int32_t>{4004});
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), posted + 1) << "posted once";
}

// In LAN mode, a page change without a network interface raises error 35.
TEST_F(NetworkFlowTest, NoNetworkInterfaceRaisesItsError)
{
    ngMarshallingRegistrar::Initialise();
    auto system = std::make_unique<ngSystem>();
    ngSystemStartParams params;
    params.voiceEnabled = false;
    system->Start(params);
    meNetworkFlowNode::SetInterfaceProbe([] { return false; });
    mmNetworkErrorDialog dialog(m_network);
    system->GetErrorManager()->AddListener(&dialog);
    ChangeTo(4005);
    system->GetErrorManager()->ProcessErrors();
    EXPECT_EQ(dialog.GetRaisedCount(), 1u);
    EXPECT_EQ(dialog.GetLastError(), meNetworkFlowNode::kNoInterfaceError);
    fwFlowNode_DispatchSignals();
    meGameState::GetInstance()->NetworkLANMode = false;
    ChangeTo(4022);
    system->GetErrorManager()->ProcessErrors();
    EXPECT_EQ(dialog.GetRaisedCount(), 1u) << "online, the online services report it";
    system->GetErrorManager()->RemoveListener(&dialog);
    system->GetErrorManager()->ResolveAllErrors(2, 2);
    meNetworkFlowNode::SetInterfaceProbe(nullptr);
    system->Shutdown();
    system.reset();
    ngMarshallingRegistrar::Shutdown();
}

// A network exit by page and code (LAN: never online).
TEST_F(NetworkFlowTest, NetworkExitsByPageAndCode)
{
    const struct
    {
        int32_t page, code;
        const char* signals;
        bool pending, shutdown;
    } cases[] = {
        {4004, 2, "quit() ExitGame() ", false, false}, {4040, 2, "quit() ExitGame() ", false, false},
        {4040, 4, "", true, false},                    {4004, 3, "", true, true},
        {4024, 3, "quit() ExitGame() ", false, false}, {4024, 0, "quit() ExitGame() ", false, false},
        {4005, 3, "", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.code));
        // The network UI's stop clears the flags of the last case.
        m_network->StartNetworkUI();
        m_network->StopNetworkUI();
        meGameState::GetInstance()->networkExitCode = c.code;
        SetPage(c.page);
        m_parent->received.clear();
        NetLines();
        m_network->HandleNetworkExit();
        EXPECT_FALSE(m_network->IsHandlingNetworkExit());
        EXPECT_EQ(m_network->IsExitPending(), c.pending);
        fwFlowNode_DispatchSignals();
        std::string signals;
        for (const std::string& s : m_parent->received)
            signals += s + " ";
        EXPECT_EQ(signals, c.signals);
        const std::vector<std::string> lines = NetLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), std::string("HandleExitEmbrin on page [") + mmFlowPage_PageName(c.page) + "]");
        EXPECT_EQ(lines.back().rfind("ShutdownEmbrin completed after", 0) == 0, c.shutdown);
    }
}

// The shutdown leaves each page of its walk with its action, in order, and ends on External.
TEST_F(NetworkFlowTest, TheOnlineShutdownWalksBackToExternal)
{
    Flow().edges = {{4020, ngUiActionID_Error, 4025},
                    {4025, ngUiActionID_Quit, 4005},
                    {4005, ngUiActionID_Select, 4000},
                    {4000, ngUiActionID_ExitOnline, 4039}};
    SetPage(4020);
    NetLines();
    s_now = 200.0;
    m_network->ShutdownOnline();
    EXPECT_EQ(Ui().GetCurrentPageId(), 4039);
    EXPECT_EQ(Ui().GetCurrentFocus(), 5008);
    const std::vector<std::string> expected = {
        "Shutting down embrin on page [JoiningGame]",
        "Exited page [JoiningGame] to page [GameDebriefing] ( action was [Error] )",
        "Exited page [GameDebriefing] to page [Multiplayer] ( action was [Quit] )",
        "Exited page [PlayOnline] to page [External] ( action was [ExitOnline] )",
        "ShutdownEmbrin completed after 0.00 seconds",
    };
    EXPECT_EQ(NetLines(), expected);
    EXPECT_FALSE(m_network->IsShutdownRunning());
}

// The fatal texts reach the standard error only without the log capture.
class NetworkFlowDeathTest : public NetworkFlowTest
{
protected:
    void SetUp() override
    {
        NetworkFlowTest::SetUp();
        m_capture.reset();
    }
};

TEST_F(NetworkFlowDeathTest, TheShutdownsFatalEnds)
{
    // A page no action leaves: the five-minute limit.
    Flow().edges.clear();
    SetPage(4026);
    meNetworkFlowNode::SetClock([] { return s_now += 10.0; });
    EXPECT_DEATH(m_network->ShutdownOnline(), "ShutdownEmbrin has been stuck for 5 minutes");
    meNetworkFlowNode::SetClock([] { return s_now; });
    // A page outside the walk: not External at the end.
    SetPage(4001);
    EXPECT_DEATH(m_network->ShutdownOnline(),
                 "Embrin finished on the wrong page \\[ConfigureNetwork\\] instead of external/login");
}

TEST_F(NetworkFlowDeathTest, ChangeScreenShowsTheWaitScreenOrIsFatal)
{
    // (The meta values it sets are checked where the game's flow runs, ME_GameFlow_test.cpp.)
    m_network->OnReceiveSignal(crString("ChangeScreen"), crString());
    EXPECT_EQ(m_network->GetCurrentScreen(), Screen("WaitScreen"));
    EXPECT_EQ(Screen("WaitScreen")->enteredFrom, 4044);
    for (dbNamedObject* object : m_screens)
        if (std::string(object->GetName()) == "WaitScreen")
            object->SetName("Elsewhere");
    EXPECT_DEATH(m_network->OnReceiveSignal(crString("ChangeScreen"), crString()),
                 "ChangeScreen signal got a NULL screen");
}

// The update object's frame: a refused page change is offered again, an exit code while the
// network UI is up is dropped, and the limiter sleeps out what is left of the frame, at most 1 s.
TEST_F(NetworkFlowTest, TheUpdateObjectsFrame)
{
    ngUiManager::DestroyInstance();
    m_network->ReleaseScreens();
    meNetworkUpdateFocusObject update(m_network);
    ASSERT_NE(ngUiManager::GetInstance(), nullptr);
    EXPECT_NE(dynamic_cast<ngUiLanFlow*>(Ui().GetFlow()), nullptr) << "the local-network flow";
    EXPECT_EQ(m_network->GetPages().size(), 44u);
    EXPECT_EQ(update.GetLastSeenPage(), 4044);
    EXPECT_EQ(Ui().GetCurrentPageId(), 4039);
    // The tests move the pages themselves from here.
    Ui().AdoptFlow(new GraphFlow, false);

    // External: seen (the front end is left).
    update.Update();
    EXPECT_EQ(update.GetLastSeenPage(), 4039);
    // With an exit pending and the UI down, Multiplayer is refused and offered again.
    meGameState::GetInstance()->networkExitCode = 4;
    SetPage(4040);
    update.Update();
    EXPECT_TRUE(m_network->IsExitPending());
    EXPECT_EQ(meGameState::GetInstance()->networkExitCode, 6);
    SetPage(4005);
    update.Update();
    EXPECT_EQ(update.GetLastSeenPage(), 4040);
    update.Update();
    EXPECT_EQ(update.GetLastSeenPage(), 4005);
    fwFlowNode_DispatchSignals();

    // The network UI up: an exit code is reset without any handling.
    m_network->StartNetworkUI();
    meGameState::GetInstance()->networkExitCode = 3;
    SetPage(4040);
    NetLines();
    update.Update();
    EXPECT_EQ(meGameState::GetInstance()->networkExitCode, 6);
    EXPECT_FALSE(Traced("HandleExitEmbrin"));
    EXPECT_FALSE(m_network->IsExitPending());
    m_network->StopNetworkUI();

    // The limiter: 1/30 s budget less the frame's time; nothing while a screen is shown.
    s_sleeps.clear();
    s_now += 0.010;
    update.Update();
    EXPECT_EQ(update.GetLimiterSleep(), 23u);
    s_now += 5.0;
    update.Update();
    EXPECT_EQ(update.GetLimiterSleep(), 0u);
    EXPECT_EQ(s_sleeps, std::vector<uint32_t>{23u});
    // A screen shown: it advances by the frame, and the limiter leaves the frame to it.
    m_network->OnReceiveSignal(crString("ChangeScreen"), crString());
    ASSERT_NE(m_network->GetScreenFocusObject(), nullptr);
    s_now += 0.010;
    update.Update();
    EXPECT_EQ(update.GetLimiterSleep(), 0u);
    EXPECT_NEAR(Screen("WaitScreen")->advanced, 1.0f / 30.0f, 1e-6f);
    EXPECT_EQ(s_sleeps, std::vector<uint32_t>{23u});
}

// The update object defines the four leaderboards when it is made and releases every leaderboard
// when it goes: made twice with its destruction between, four; gone, none (also one another
// caller added). On the local-network flow the leaderboard texts are not handed over.
TEST_F(NetworkFlowTest, TheUpdateObjectDefinesAndReleasesTheLeaderboards)
{
    ngUiManager::DestroyInstance();
    m_network->ReleaseScreens();
    const bool ownsManager = ngUiLeaderboardManager::GetInstance() == nullptr;
    ngUiLeaderboardManager* leaderboards =
        ownsManager ? ngUiLeaderboardManager::CreateInstance() : ngUiLeaderboardManager::GetInstance();
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    for (int made = 0; made < 2; ++made)
    {
        SCOPED_TRACE(made);
        twLogCapture log;
        {
            meNetworkUpdateFocusObject update(m_network);
            EXPECT_EQ(leaderboards->GetLeaderboardCount(), 4);
            EXPECT_EQ(leaderboards->GetLeaderboard(3)->GetID(), 41);
            if (made == 1)
                leaderboards->AddLeaderboard(new ngUiLeaderboard(99, 7000));
        }
        EXPECT_EQ(leaderboards->GetLeaderboardCount(), 0);
        EXPECT_EQ(log.Text().find("AddLocalisationString"), std::string::npos) << log.Text();
    }
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    if (ownsManager)
        ngUiLeaderboardManager::DestroyInstance();
}

// The update object makes the active lobby ready for user 0 when it is made (entered at once,
// and only from rest: a lobby already initialised, or with its initialisation queued, is not
// initialised again) and lets it go back to rest when it goes, so the next network front end
// prepares it afresh.
TEST_F(NetworkFlowTest, TheUpdateObjectPreparesAndReleasesTheActiveLobby)
{
    struct Case
    {
        const char* name;
        void (*before)(ngLanLobby&);
        int32_t stateMade;
        long initialisations; // by the update object
    };
    const Case cases[] = {
        {"at rest", [](ngLanLobby&) {}, ngLobbyState_Initialised, 1},
        {"initialised",
         [](ngLanLobby& lobby) {
             lobby.Initialise(0);
             lobby.Update();
         },
         ngLobbyState_Initialised, 0},
        {"initialisation queued", [](ngLanLobby& lobby) { lobby.Initialise(0); }, ngLobbyState_Uninitialised, 0},
    };
    ngUiManager::DestroyInstance();
    m_network->ReleaseScreens();
    ngMarshallingRegistrar::Initialise();
    auto system = std::make_unique<ngSystem>();
    ngSystemStartParams params;
    params.voiceEnabled = false;
    system->Start(params);
    auto* lobby = static_cast<ngLanLobby*>(system->GetLanLobby());
    system->SetActiveLobby(lobby);
    const std::string initialising = "queued transition to state ngLobbyState_Initialised";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before(*lobby);
        NetLines();
        {
            meNetworkUpdateFocusObject update(m_network);
            EXPECT_EQ(lobby->GetCurrentState(), c.stateMade);
            EXPECT_EQ(lobby->GetLocalUserIndex(), 0);
            const std::vector<std::string> lines = NetLines();
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(initialising) != std::string::npos; }),
                      c.initialisations);
        }
        EXPECT_EQ(lobby->GetCurrentState(), ngLobbyState_Uninitialised);
        EXPECT_EQ(lobby->GetQueuedState(), ngLobbyState_Uninitialised);
        EXPECT_EQ(lobby->GetLocalUserIndex(), -1);
    }
    system->SetActiveLobby(nullptr);
    system->Shutdown();
    system.reset();
    ngMarshallingRegistrar::Shutdown();
}

TEST_F(NetworkFlowDeathTest, OneUpdateObjectAtATime)
{
    ngUiManager::DestroyInstance();
    m_network->ReleaseScreens();
    meNetworkUpdateFocusObject update(m_network);
    EXPECT_DEATH(meNetworkUpdateFocusObject second(m_network), "meNetworkUpdateFocusObject created more than once!");
}
} // namespace

namespace
{
// "netlog": the network trace goes to "networkLog_<process>.txt" while the node lives.
TEST(NetworkFlowLog, TheNetworkTraceHasAFileOfTheProcessWhileTheNodeLives)
{
    twScopedTempDir directory;
    fiTestSystem files;
    twScopedEnvironment environment(std::vector<std::string>{"tarnwing", "-netlog"});
    // In the working folder, under the name as it stands.
    const std::string file = "networkLog_" + std::to_string(getpid()) + ".txt";
    crLogChannel* channel = crLog_GetChannel("net");
    {
        meNetworkFlowNode node;
        EXPECT_EQ(crLog_GetChannelFlags(channel), crLogChannel_ToFile);
        ASSERT_NE(channel->file, nullptr);
        ngPrintf("a line for the network log\n");
    }
    EXPECT_EQ(channel->file, nullptr) << "closed with the node";
    EXPECT_EQ(crLog_GetChannelFlags(channel), crLogChannel_ToOutput);
    EXPECT_NE(twReadFile(directory.Path() + "/" + file).find("a line for the network log"), std::string::npos);
}
} // namespace
