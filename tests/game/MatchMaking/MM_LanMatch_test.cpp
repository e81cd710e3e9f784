// The multiplayer pages' LAN lobby actions on one machine, through the network UI's local-network
// flow: the discovery's aiming option, a join asked before a game is found, and the host's create
// and its start that waits for another player.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MatchMaking/MM_FlowPage.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Localisation/CR_StringTable.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_LobbyScreen.h"
#include "MatchMaking/MM_Properties.h"
#include "MatchMaking/MM_UiScreen.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "TW_ProcessTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
class Host : public mmNetworkFlowHost
{
public:
    bool IsNetworkUIActive() const override { return true; }
    void ShutdownOnline() override {}
    bool IsShuttingDownOnline() const override { return false; }
    void SetLeaveOnLANStart(bool) override {}
    void StartNetworkGame() override { ++starts; }
    int starts = 0;
};

class MatchMakingLanMatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        BeforeStart();
        m_system->Start(16, 15);
        m_system->PollStartup();
        m_system->SetActiveLobby(m_system->GetLanLobby());
        m_lan = static_cast<ngLanLobby*>(m_system->GetLanLobby());
        m_ui = ngUiManager::CreateInstance();
        m_ui->CreateFlow(false, "/global/ui/network/lan");
        m_pages.push_back(std::make_unique<mmFlowPage_MultiplayerMenu>(ngUiPageID_Multiplayer));
        m_pages.push_back(std::make_unique<mmFlowPage>(ngUiPageID_BrowseMatchesResult));
        m_pages.push_back(std::make_unique<mmFlowPage_Lobby>(ngUiPageID_WaitingForPlayers));
        m_pages.push_back(std::make_unique<mmFlowPage_Wait>(ngUiPageID_JoiningGame));
        m_pages.push_back(std::make_unique<mmFlowPage_Playing>(ngUiPageID_Playing, &m_host));
        for (const auto& page : m_pages)
            m_ui->AddPage(page.get(), crString());
        mmLanMatch::Reset();
        mmLanMatch::Listen();
        // The pages' records as the game data gives them (no database here).
        auto* flow = static_cast<ngUiLanFlow*>(m_ui->GetFlow());
        flow->GetPageData(ngUiPageID_Multiplayer).MenuItems = {{5003, "q"}, {5004, "b"}, {5005, "c"}, {5008, "l"}};
        ngUiLanPageData& create = flow->GetPageData(ngUiPageID_CreateMatch);
        create.FieldItems.push_back({1012, ngUiFieldType_String, "name", "", {}});
        create.FieldItems.push_back({1013, ngUiFieldType_Integer, "public", "16", {}});
        create.FieldItems.push_back({1014, ngUiFieldType_Integer, "private", "0", {}});
    }
    void TearDown() override
    {
        m_discovery.reset();
        mmLanMatch::StopListening();
        mmLanMatch::Release();
        m_ui->Shutdown();
        ngUiManager::DestroyInstance();
        m_pages.clear();
        m_system->SetActiveLobby(nullptr);
        m_system->GetTransport()->Shutdown();
        m_system->Shutdown();
        m_system.reset();
    }
    // Between the network system's making and its start (the game's properties go there).
    virtual void BeforeStart() {}
    void SignIn()
    {
        ngUserAccount* user = ngUserAccountManager::GetInstance()->GetUser(0);
        user->m_userName = crString("Host");
        user->m_kind = ngUserAccount::LAN;
        user->m_id = 7;
        user->m_state = ngUserAccount::State_Chosen;
        ngUserAccountManager::GetInstance()->CompleteSignIn();
    }
    // Into the multiplayer menu as the network front end's start takes the flow there.
    void EnterMenu()
    {
        m_ui->ExecuteAction(ngUiActionID_PlayOnline);
        m_ui->ExecuteAction(ngUiActionID_Select);
        m_ui->ExecuteAction(ngUiActionID_Login);
        Frames(1);
        ASSERT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_Multiplayer);
    }
    // The host's game created from the menu (discovery aimed at loopback) and its lobby reached.
    void HostIntoLobby()
    {
        ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
        SignIn();
        m_discovery = std::make_unique<twScopedEnvironment>(
            std::vector<std::string>{"test", "-landiscovery", "127.0.0.1:" + std::to_string(twFreePort())});
        EnterMenu();
        m_ui->FocusOnElement(5005);
        ASSERT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Select));
        ASSERT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Create));
        Frames(5);
        ASSERT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_system->Update();
            m_ui->Update();
        }
    }

    std::unique_ptr<ngSystem> m_system;
    ngLanLobby* m_lan = nullptr;
    std::unique_ptr<twScopedEnvironment> m_discovery;
    ngUiManager* m_ui = nullptr;
    Host m_host;
    std::vector<std::unique_ptr<mmFlowPage>> m_pages;
};
} // namespace

// "-landiscovery ADDRESS:PORT" binds the host's discovery to PORT (and a joiner's from PORT + 1);
// anything else is refused and the broadcast defaults stay.
TEST_F(MatchMakingLanMatch, TheDiscoveryOptionIsReadOrRefusedWhole)
{
    struct Case
    {
        const char* value;
        bool taken;
    };
    const uint16_t port = twFreePort();
    const std::string good = "127.0.0.1:" + std::to_string(port);
    const Case cases[] = {
        {good.c_str(), true},     {"127.0.0.1", false},        {"127.0.0.1:", false},   {"127.0.0.1:0", false},
        {"127.0.0.1:65535", false}, {"127.0.0.1:70000", false}, {"nohost:23000", false}, {":23000", false},
        {"127.0.0.1:23x", false}, {"127.0.0.1:-5", false},     {"1.2.3.4.5:23000", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        twScopedEnvironment environment({"test", "-landiscovery", c.value});
        m_lan->GetDiscovery().SetBindPorts(0, 0);
        EXPECT_EQ(mmLanMatch::ConfigureDiscovery(), c.taken);
        ASSERT_TRUE(m_lan->GetDiscovery().OpenSocket(true));
        if (c.taken)
            EXPECT_EQ(m_lan->GetDiscovery().GetLocalPort(), port);
        else
            EXPECT_NE(m_lan->GetDiscovery().GetLocalPort(), port);
        m_lan->GetDiscovery().CloseSocket();
    }
}

// Pages act only on what this machine asked: Join on the games found before any is found does
// nothing and is not kept (nothing joined, the page stays when a game is found later), and the
// playing page reached without an ask starts nothing.
TEST_F(MatchMakingLanMatch, PagesActOnlyOnWhatThisMachineAsked)
{
    EnterMenu();
    twScopedEnvironment environment({"test", "-landiscovery", "127.0.0.1:" + std::to_string(twFreePort())});
    m_ui->FocusOnElement(5004);
    EXPECT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Select));
    Frames(1);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_BrowseMatchesResult);
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_Browse);
    mmFlowPage_ExecuteAction(ngUiActionID_Join);
    Frames(3);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_BrowseMatchesResult) << "no game found yet";
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_Browse);
    EXPECT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Back));
    Frames(1);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_Multiplayer);
    EXPECT_EQ(m_host.starts, 0);
}

// The host creates its game from the menu (the create page's name, slots) and reaches the lobby;
// a start asked alone is refused and stays pending (the lobby keeps waiting, nothing starts); the
// lobby cancelled under the page sends the host back to the menu.
TEST_F(MatchMakingLanMatch, TheHostsStartWaitsForAnotherPlayer)
{
    ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
    SignIn();
    twScopedEnvironment environment({"test", "-landiscovery", "127.0.0.1:" + std::to_string(twFreePort())});
    EnterMenu();
    m_ui->FocusOnElement(5005);
    EXPECT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Select));
    EXPECT_EQ(mmFlowPage_FlowPageId(), ngUiPageID_CreateMatch);
    EXPECT_EQ(std::string(m_ui->GetFieldValue(1012).c_str()), "Host") << "the game's name starts as the signed-in name";
    EXPECT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Create));
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_Create);
    Frames(5);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_STREQ(m_lan->GetGameDetails().GetName(), "Host");
    EXPECT_EQ(m_lan->GetGameDetails().m_publicSlots, 16);
    EXPECT_EQ(mmLanMatch::CountPlayers(), 1);
    EXPECT_FALSE(mmFlowPage_ExecuteAction(ngUiActionID_StartGame));
    auto* lobby = static_cast<mmFlowPage_Lobby*>(m_pages[2].get());
    EXPECT_TRUE(lobby->IsStartPending());
    Frames(5);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_FALSE(mmLanMatch::StartGame());
    EXPECT_EQ(m_host.starts, 0);
    m_lan->CancelLobby();
    for (int i = 0; i < 50 && m_ui->GetCurrentPageId() == ngUiPageID_WaitingForPlayers; ++i)
        Frames(1);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_Multiplayer);
}

// The host's start waits for every joiner to be in its lobby with the details: a joiner's
// machine sends its player's record on entering its lobby (after the details and the join
// response). Until then a start stays pending, however long the player has been admitted; once
// the record came, the page's retry starts the game; a player admitted again or a game started
// needs it anew.
TEST_F(MatchMakingLanMatch, TheHostsStartWaitsForEveryJoinerInItsLobby)
{
    ASSERT_NO_FATAL_FAILURE(HostIntoLobby());
    auto* lobby = static_cast<mmFlowPage_Lobby*>(m_pages[2].get());
    ngLobbyPlayerManagement& management = m_lan->GetPlayerManagement();
    // A joiner admitted from another machine (node 1).
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayerIndex joiner = players->AddPlayer(0, 99, 1, "Joiner");
    ASSERT_EQ(mmLanMatch::CountPlayers(), 2);
    ngPlayer record = *players->GetPlayer(joiner);
    struct Step
    {
        const char* name;
        void (*act)(ngLobbyPlayerManagement&, const ngPlayer&);
        bool ready;
    };
    const Step steps[] = {
        {"admitted, not yet in its lobby", [](ngLobbyPlayerManagement&, const ngPlayer&) {}, false},
        {"its record came", [](ngLobbyPlayerManagement& m, const ngPlayer& r) { m.OnPlayerUpdate(r); }, true},
        {"a game started since", [](ngLobbyPlayerManagement& m, const ngPlayer&) { m.ForgetPlayersInLobby(); }, false},
        {"back in its lobby", [](ngLobbyPlayerManagement& m, const ngPlayer& r) { m.OnPlayerUpdate(r); }, true},
        {"left", [](ngLobbyPlayerManagement& m, const ngPlayer& r) { m.OnPlayerLeft(r.m_playerIndex); }, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act(management, record);
        EXPECT_EQ(management.HasBeenHeardInLobby(joiner), step.ready);
        // Alone again after leaving: the lobby cannot start.
        EXPECT_EQ(lobby->IsReadyToStart(), step.ready);
    }
    // Admitted once more and pending: the start goes in the frame the joiner's record comes.
    const ngPlayerIndex again = players->AddPlayer(0, 99, 1, "Joiner");
    record = *players->GetPlayer(again);
    EXPECT_FALSE(mmFlowPage_ExecuteAction(ngUiActionID_StartGame));
    EXPECT_TRUE(lobby->IsStartPending());
    Frames(3);
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_Create) << "nothing started";
    management.OnPlayerUpdate(record);
    Frames(1);
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_Start);
}

// The host's start closes a survivor game (modes 2 and 3) to new players: the LAN lobby stops
// answering discovery and admitting joins; the other modes stay open. Entering the lobby again
// answers discovery once more.
TEST_F(MatchMakingLanMatch, TheHostsStartClosesASurvivorGameToNewPlayers)
{
    ASSERT_NO_FATAL_FAILURE(HostIntoLobby());
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
    ASSERT_TRUE(m_system->IsHost());
    {
        // Alone in the LAN lobby the host's start waits for another player.
        mmLobbyScreen screen;
        screen.StartGame();
        EXPECT_TRUE(screen.IsStartPending());
        EXPECT_EQ(screen.GetLobbyState(), 0);
        EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
    }
    const int32_t saved = aiNetwork_GetSettings().gameMode;
    struct Case
    {
        int32_t mode;
        bool closed;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{4, false}})
    {
        SCOPED_TRACE(c.mode);
        aiNetwork_GetSettings().gameMode = c.mode;
        m_lan->EnableJoining();
        ASSERT_TRUE(m_lan->GetDiscovery().IsAnswering());
        mmLobbyScreen screen;
        twLogCapture log;
        screen.LaunchAsHost();
        EXPECT_EQ(screen.GetLobbyState(), 2) << "the host's start went ahead";
        EXPECT_EQ(m_lan->GetDiscovery().IsAnswering(), !c.closed);
        EXPECT_EQ(m_lan->GetPlayerManagement().IsAcceptingJoins(), !c.closed);
        EXPECT_EQ(log.Text().find("closed to new players") != std::string::npos, c.closed);
    }
    // Back in the lobby (the next game), discovery is answered again.
    m_lan->QueueState(ngLobbyState_InLobby);
    Frames(1);
    EXPECT_TRUE(m_lan->GetDiscovery().IsAnswering());
    aiNetwork_GetSettings().gameMode = saved;
}

// The screens' folder holding one record (the lobby's or another), removed again at the end.
class ScopedScreenRecord
{
public:
    explicit ScopedScreenRecord(const char* name)
    {
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(mmUiScreen::kFolder);
        m_object = types->CreateObject("mmLobbyScreen", name);
        if (m_object != nullptr)
            m_folder->AddObject(m_object, true);
    }
    ~ScopedScreenRecord()
    {
        if (m_object == nullptr)
            return;
        m_folder->RemoveObject(m_object);
        m_object->GetObjectType()->DestroyInstance(m_object, false);
    }
    bool Made() const { return m_object != nullptr; }

private:
    dbFolder* m_folder = nullptr;
    dbNamedObject* m_object = nullptr;
};

// "NetworkUI_StartGame" reaches the lobby screen's start: false with no "LobbyScreen" record
// (another screen's record does not stand in for it), nothing executed; with it, the host's start
// goes to the lobby page, which waits for a second player; a client whose host has not launched
// executes nothing.
TEST_F(MatchMakingLanMatch, TheLobbyScreensStartNeedsItsRecord)
{
    ASSERT_NO_FATAL_FAILURE(HostIntoLobby());
    auto* lobby = static_cast<mmFlowPage_Lobby*>(m_pages[2].get());
    const bool hosting = m_system->IsHost();
    ASSERT_TRUE(hosting);

    struct Case
    {
        const char* record;
        bool started;
    };
    const Case cases[] = {{nullptr, false}, {"Lobby", false}, {"LobbyScreen2", false}, {"LobbyScreen", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record != nullptr ? c.record : "no record");
        std::unique_ptr<ScopedScreenRecord> record;
        if (c.record != nullptr)
        {
            record = std::make_unique<ScopedScreenRecord>(c.record);
            ASSERT_TRUE(record->Made());
        }
        EXPECT_EQ(mmLobbyScreen_Find() != nullptr, c.started);
        EXPECT_EQ(mmLobbyScreen_StartGame(), c.started);
        EXPECT_EQ(lobby->IsStartPending(), c.started) << "the host's start waits on the lobby page";
        Frames(2);
        EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
        EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
        EXPECT_EQ(m_host.starts, 0);
    }
}

// A client's lobby screen start executes Start Game only once the host's start has reached its
// lobby (the lobby about to start the game); before that it executes nothing and stays.
TEST_F(MatchMakingLanMatch, AClientsLobbyScreenStartFollowsTheHostsLaunch)
{
    ScopedScreenRecord record("LobbyScreen");
    ASSERT_TRUE(record.Made());
    m_system->SetHost(false);
    for (const bool launched : {false, true})
    {
        SCOPED_TRACE(launched ? "launched" : "not launched");
        EnterMenu();
        // Into the lobby as a joiner (the flow's own steps; no host behind it).
        m_ui->FocusOnElement(5003);
        ASSERT_TRUE(m_ui->ExecuteAction(ngUiActionID_Select));
        ASSERT_TRUE(m_ui->ExecuteAction(ngUiActionID_Success));
        ASSERT_TRUE(m_ui->ExecuteAction(ngUiActionID_Join));
        ASSERT_TRUE(m_ui->ExecuteAction(ngUiActionID_Success));
        ASSERT_EQ(mmFlowPage_FlowPageId(), ngUiPageID_WaitingForPlayers);
        m_lan->QueueState(launched ? ngLobbyState_GameStarting : ngLobbyState_InLobby);
        EXPECT_TRUE(mmLobbyScreen_StartGame());
        EXPECT_EQ(mmFlowPage_FlowPageId(), launched ? ngUiPageID_Playing : ngUiPageID_WaitingForPlayers);
        // Back out to the menu for the next case.
        m_ui->ExecuteAction(launched ? ngUiActionID_QuitGame : ngUiActionID_Cancel);
        m_lan->QueueState(ngLobbyState_Initialised);
        Frames(2);
        ASSERT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_Multiplayer);
        m_ui->ExecuteAction(ngUiActionID_Back);
        m_ui->ExecuteAction(ngUiActionID_Back);
        m_ui->ExecuteAction(ngUiActionID_ExitOnline);
        Frames(1);
    }
    m_system->SetHost(false);
}

// Team swaps count only in the game modes that allow them (no teams in 0, 2 and 4); entering the
// lobby forgets those asked before it, with the warning.
TEST_F(MatchMakingLanMatch, TeamSwapsCountOnlyWhereTheModeAllowsThem)
{
    struct Case
    {
        int32_t mode;
        bool counted;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {5, true}, {6, true}};
    const int32_t saved = aiNetwork_GetSettings().gameMode;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        aiNetwork_GetSettings().gameMode = c.mode;
        mmLobbyScreen_ClearTeamSwaps();
        for (int i = 1; i <= 3; ++i)
        {
            mmLobbyScreen_RequestTeamSwap();
            EXPECT_EQ(mmLobbyScreen_GetPendingTeamSwaps(), c.counted ? i : 0);
        }
        twLogCapture log;
        m_pages[2]->Enter(nullptr);
        EXPECT_EQ(mmLobbyScreen_GetPendingTeamSwaps(), 0);
        EXPECT_EQ(log.Text().find("This would have killed everyone.") != std::string::npos, c.counted);
    }
    aiNetwork_GetSettings().gameMode = saved;
}

// The lobby's "IDS_map" (the registered properties) picks the network mission each map plays, its
// own; a new lobby's map ("mp_alps") plays the default mission, and the mission a lobby without a
// map plays is that one too. "-networkmission" makes every map play the one it names.
TEST(MatchMakingLanMissions, EachMapPlaysItsNetworkMission)
{
    struct Case
    {
        const char* option;
        const char* expected[4];
    };
    const Case cases[] = {
        {nullptr, {"mp_london", "mp_dover", "mp_alps", "mp_berlin"}},
        {"network_dogfight", {"network_dogfight", "network_dogfight", "network_dogfight", "network_dogfight"}},
        {"", {"mp_london", "mp_dover", "mp_alps", "mp_berlin"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option != nullptr ? c.option : "(none)");
        std::vector<std::string> arguments{"test"};
        if (c.option != nullptr)
            arguments.insert(arguments.end(), {"-networkmission", c.option});
        twScopedEnvironment environment(arguments);
        ngMarshallingRegistrar::Initialise();
        auto system = std::make_unique<ngSystem>();
        mmRegisterGameProperties();
        system->Start(16, 15);
        system->SetActiveLobby(system->GetLanLobby());
        mmLanMatch::Reset();
        std::string mission;
        ASSERT_TRUE(aiNetworkGameValues::MapName(&mission));
        EXPECT_EQ(mission, c.expected[mmLanMatch::k_defaultMap]);
        EXPECT_EQ(std::string(mmLanMatch::GetFirstMission()), c.expected[mmLanMatch::k_defaultMap]);
        ngPropertyValue* map = system->GetLanLobby()->GetGameDetails().m_values.FindValue("IDS_map");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetAsInt(), mmLanMatch::k_defaultMap);
        for (int32_t i = 0; i < 4; ++i)
        {
            map->SetFromInt(i);
            ASSERT_TRUE(aiNetworkGameValues::MapName(&mission));
            EXPECT_EQ(mission, c.expected[i]) << mmGetMapNames()[size_t(i)];
        }
        mmLanMatch::Release();
        system->SetActiveLobby(nullptr);
        system->Shutdown();
        system.reset();
        ngMarshallingRegistrar::Shutdown();
    }
}

namespace
{
// The create page of the LAN flow with the game's properties, their words from a string table of
// the test, and the match options screen over it in its creating state.
class MatchOptionsPage : public MatchMakingLanMatch
{
protected:
    void SetUp() override
    {
        fwDatabaseSet::CreateInstance();
        fwMetaValues::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        crStringTableManager* strings = crStringTableManager::CreateInstance();
        strings->SetFolder(dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/test/options/strings"));
        auto* table = new crStringTable;
        table->SetName("options");
        for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"IDS_MaxPlayers", "Maximum players"}, {"IDS_private_slots", "Private slots"},
                 {"IDS_game_mode", "Game mode"}, {"IDS_map", "Map"}, {"mp_dogfight", "Dogfight"},
                 {"mp_team_dogfight", "Team dogfight"}, {"mp_survivor", "Survivor"},
                 {"mp_team_survivor", "Team survivor"}, {"IDS_mp_london_title", "London"},
                 {"IDS_mp_alps_title", "The Alps"}, {"IDS_mp_berlin_title", "Berlin"},
                 {"GameDetails_IDS_time_limit", "Time limit"}, {"GameDetails_IDS_kill_limit", "Kill limit"},
                 {"GameDetails_IDS_rounds", "Rounds"}, {"GameDetails_IDS_modifiers", "Modifiers"},
                 {"IDS_unlimited", "Unlimited"}, {"IDS_10minutes", "10 minutes"}, {"IDS_20", "20"}, {"IDS_50", "50"},
                 {"IDS_1", "1"}, {"IDS_3", "3"}, {"IDS_off", "Off"}, {"IDS_on", "On"}})
            table->AddEntry(key, text);
        strings->AddTable(table);
        MatchMakingLanMatch::SetUp();
        m_pages.push_back(std::make_unique<mmFlowPage>(ngUiPageID_CreateMatch));
        m_ui->AddPage(m_pages.back().get(), crString());
        // The slots' labels as the game data names them (the game's own fields come first here).
        for (ngUiFieldItem& field : static_cast<ngUiLanFlow*>(m_ui->GetFlow())->GetPageData(ngUiPageID_CreateMatch).FieldItems)
        {
            if (field.ID == 1013)
                field.Label = crString("IDS_MaxPlayers");
            if (field.ID == 1014)
                field.Label = crString("IDS_private_slots");
        }
        SignIn();
        EnterMenu();
        m_ui->FocusOnElement(5005);
        ASSERT_TRUE(mmFlowPage_ExecuteAction(ngUiActionID_Select));
        Frames(1);
        ASSERT_EQ(m_ui->GetCurrentPageId(), ngUiPageID_CreateMatch);
        m_screen.SetRequestedState(mmFilterScreen::State_CreateGame);
        m_screen.Update(0.0f);
    }
    void TearDown() override
    {
        MatchMakingLanMatch::TearDown();
        crStringTableManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    void BeforeStart() override { mmRegisterGameProperties(); }
    // A key on the movie, then a frame of the flow and the screen (its tables follow the page).
    void Press(const std::string& key)
    {
        if (key == "Up" || key == "Down")
            m_screen.MoveOptionFocus(key == "Up" ? -1 : 1);
        else
            m_screen.ChangeFocusedOption(key == "Left" ? -1 : 1);
        Frames(1);
        m_screen.Update(0.0f);
    }
    int32_t Game(const char* name) const
    {
        const ngPropertyValue* value = m_lan->GetGameDetails().m_values.FindValue(name);
        return value != nullptr ? value->GetAsInt() : -99;
    }

    mmFilterScreen m_screen;
};
} // namespace

// The options the page lists, each in words, the focus moved by Up and Down (wrapping) and the
// focused value changed by Left and Right (wrapping): a number field within its range, a mode
// with its presets of limits and rounds, the map, a game option; the profile keeps the mode, the
// rounds and the slots.
TEST_F(MatchOptionsPage, TheKeysMoveTheFocusAndChangeTheValuesInWords)
{
    const std::vector<std::string> rows = {"Game mode:  Dogfight",    "Map:  The Alps",  "Maximum players:  16",
                                           "Private slots:  0",       "Time limit:  10 minutes", "Kill limit:  20",
                                           "Rounds:  3",              "Modifiers:  Off"};
    ASSERT_EQ(m_screen.GetOptionCount(), int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(m_screen.GetOptionText(int32_t(i)), rows[i]) << i;
    EXPECT_EQ(m_screen.GetOptionText(int32_t(rows.size())), "");
    EXPECT_EQ(m_screen.GetOptionFocus(), 0);
    struct Step
    {
        const char* key;
        int32_t focus;
        const char* text;  // the focused row's words after the key
        int32_t mode, kill, time, rounds;  // the lobby's values after it (-1: not looked at)
    };
    const Step steps[] = {
        {"Down", 1, "Map:  The Alps", -1, -1, -1, -1},
        {"Down", 2, "Maximum players:  16", -1, -1, -1, -1},
        {"Right", 2, "Maximum players:  2", -1, -1, -1, -1},  // 16 is the most: on to the least
        {"Left", 2, "Maximum players:  16", -1, -1, -1, -1},
        {"Left", 2, "Maximum players:  15", -1, -1, -1, -1},
        {"Up", 1, "Map:  The Alps", -1, -1, -1, -1},
        {"Up", 0, "Game mode:  Dogfight", 0, 3, 2, 1},
        {"Up", 7, "Modifiers:  Off", -1, -1, -1, -1},  // the focus wraps to the last row
        {"Right", 7, "Modifiers:  On", -1, -1, -1, -1},
        {"Right", 7, "Modifiers:  Off", -1, -1, -1, -1},
        {"Down", 0, "Game mode:  Dogfight", 0, 3, 2, 1},  // and back to the first
        {"Right", 0, "Game mode:  Team dogfight", 1, 4, 2, 0},  // team deathmatch: 50 kills, 10 minutes, 1 round
        {"Right", 0, "Game mode:  Survivor", 2, 0, 0, 1},       // survivor: no limits, 3 rounds
        {"Left", 0, "Game mode:  Team dogfight", 1, 4, 2, 0},
        {"Left", 0, "Game mode:  Dogfight", 0, 3, 2, 0},
        {"Left", 0, "Game mode:  Team survivor", 3, 0, 0, 1},  // wraps to the last mode
        {"Down", 1, "Map:  The Alps", -1, -1, -1, -1},
        {"Right", 1, "Map:  Berlin", -1, -1, -1, -1},
        {"Right", 1, "Map:  London", -1, -1, -1, -1},
        {"Down", 2, "Maximum players:  15", -1, -1, -1, -1},
        {"Down", 3, "Private slots:  0", -1, -1, -1, -1},
        {"Left", 3, "Private slots:  15", -1, -1, -1, -1},
        {"Down", 4, "Time limit:  Unlimited", -1, -1, -1, -1},
        {"Down", 5, "Kill limit:  Unlimited", -1, -1, -1, -1},
        {"Left", 5, "Kill limit:  IDS_200", -1, 6, -1, -1},  // a limit steps through its values, wrapping
        {"Down", 6, "Rounds:  3", -1, -1, -1, -1},
        {"Left", 6, "Rounds:  1", -1, -1, -1, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.key) + " to " + step.text);
        Press(step.key);
        EXPECT_EQ(m_screen.GetOptionFocus(), step.focus);
        EXPECT_EQ(m_screen.GetOptionText(step.focus), step.text);
        if (step.mode >= 0)
        {
            EXPECT_EQ(m_ui->GetFieldValueInt(1020), step.mode + 1);
        }
        for (const auto& [name, expected] : {std::pair{"IDS_kill_limit", step.kill}, std::pair{"IDS_time_limit", step.time},
                                             std::pair{"IDS_rounds", step.rounds}})
        {
            if (expected >= 0)
            {
                EXPECT_EQ(Game(name), expected) << name;
            }
        }
    }
    // The profile keeps the last settings.
    const mePlayerProfile* profile = mePlayerProfileManager::GetInstance()->GetProfile();
    for (const auto& [key, value] : {std::pair{"GameMode", "Team survivor"}, std::pair{"Rounds", "0"},
                                     std::pair{"PublicSlots", "15"}, std::pair{"PrivateSlots", "15"}})
        EXPECT_STREQ(profile->FindSetting(key), value) << key;
    // A text field (the description) has no choices; nothing changes without a row.
    EXPECT_EQ(mmFilterScreen::StepChoice({}, 7, 1), 7);
}

// A value steps to its neighbour among the choices, wrapping both ways; one that is none of them
// goes to the first (stepping on) or the last (stepping back). The number fields' ranges.
TEST(mmFilterScreenRules, AChoiceStepsToItsNeighbourAndWraps)
{
    struct Case
    {
        std::vector<int32_t> choices;
        int32_t current, step, next;
    };
    const Case cases[] = {{{1, 2, 3, 4}, 1, 1, 2},  {{1, 2, 3, 4}, 4, 1, 1},  {{1, 2, 3, 4}, 1, -1, 4},
                          {{1, 2, 3, 4}, 3, -1, 2}, {{0, 2, 5}, 4, 1, 0},     {{0, 2, 5}, 4, -1, 5},
                          {{0, 2, 5}, 2, 5, 5},     {{7}, 7, 1, 7},           {{}, 3, 1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(mmFilterScreen::StepChoice(c.choices, c.current, c.step), c.next) << c.current << " " << c.step;
    struct Range
    {
        int32_t id, low, high;
    };
    for (const Range& r : {Range{1013, 2, 16}, Range{1014, 0, 15}, Range{1099, 0, 16}})
    {
        const std::vector<int32_t> numbers = mmFilterScreen::NumberChoices(r.id);
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.front(), r.low) << r.id;
        EXPECT_EQ(numbers.back(), r.high) << r.id;
        EXPECT_EQ(numbers.size(), size_t(r.high - r.low + 1)) << r.id;
    }
}

// Entering the create page shows the options the profile kept: the mode (with its presets, then
// the kept rounds), the rounds and both slot counts; a profile without them, or with values the
// page has not, shows the page's defaults.
TEST_F(MatchOptionsPage, EnteringShowsTheOptionsTheProfileKept)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> kept;
        std::vector<std::string> rows;  // the first seven rows' words after entering
        int32_t kill, rounds;           // the lobby's values
    };
    const std::vector<std::string> defaults = {"Game mode:  Dogfight",    "Map:  The Alps",   "Maximum players:  16",
                                               "Private slots:  0",       "Time limit:  10 minutes",
                                               "Kill limit:  20",         "Rounds:  3"};
    const Case cases[] = {
        {"nothing kept",
         {},
         defaults,
         3, 1},
        {"survivor, one round, 6 and 2 slots",
         {{"GameMode", "Survivor"}, {"Rounds", "0"}, {"PublicSlots", "6"}, {"PrivateSlots", "2"}},
         {"Game mode:  Survivor", "Map:  The Alps", "Maximum players:  6", "Private slots:  2",
          "Time limit:  Unlimited", "Kill limit:  Unlimited", "Rounds:  1"},
         0, 0},
        {"team dogfight by its number",
         {{"GameMode", "2"}, {"PublicSlots", "2"}},
         {"Game mode:  Team dogfight", "Map:  The Alps", "Maximum players:  2", "Private slots:  0",
          "Time limit:  10 minutes", "Kill limit:  50", "Rounds:  1"},
         4, 0},
        {"values the page has not",
         {{"GameMode", "Hide and seek"}, {"Rounds", "9"}, {"PublicSlots", "40"}, {"PrivateSlots", "-1x"}},
         defaults,
         3, 1},
    };
    mePlayerProfile* profile = mePlayerProfileManager::GetInstance()->GetProfile();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Back to the page's own defaults, then the profile of the case.
        m_lan->GetGameDetails().m_values.ResetToDefaults();
        m_ui->SetFieldValueInt(1020, 1);
        m_ui->SetFieldValueString(1013, crString("16"));
        m_ui->SetFieldValueString(1014, crString("0"));
        for (const char* key : {"GameMode", "Rounds", "PublicSlots", "PrivateSlots"})
            profile->StoreSetting(key, "");
        for (const auto& [key, value] : c.kept)
            profile->StoreSetting(key, value);
        m_screen.Activate(ngUiPageID_Multiplayer);
        m_screen.Update(0.0f);
        Frames(1);
        m_screen.Update(0.0f);
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(m_screen.GetOptionText(int32_t(i)), c.rows[i]) << i;
        EXPECT_EQ(Game("IDS_kill_limit"), c.kill);
        EXPECT_EQ(Game("IDS_rounds"), c.rounds);
        m_screen.Deactivate(ngUiPageID_Multiplayer);
    }
}
