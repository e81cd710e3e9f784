// The local-network flow's page data against the network: the record a page starts from (the
// game data's, copied without its name, of the page's kind), the games found and the players
// waiting as table rows, and the page logics of the joining and lobby pages.

#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FI_TestSupport.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageLogic.h"
#include "TW_TestSupport.h"

namespace
{
// A lobby whose found games and states the test sets.
class FoundGamesLobby : public ngLobbyStandIn
{
public:
    FoundGamesLobby() : ngLobbyStandIn("found games lobby") {}
    const ngLobby_GameDetails* GetFoundGame(int32_t index) const override
    {
        return index >= 0 && size_t(index) < games.size() ? games[size_t(index)].get() : nullptr;
    }
    int32_t GetFoundGameCount() const override { return int32_t(games.size()); }
    void SetFound(size_t count)
    {
        games.clear();
        for (size_t i = 0; i < count; ++i)
        {
            games.push_back(std::make_unique<ngLobby_GameDetails>());
            games.back()->SetName(("game" + std::to_string(i)).c_str());
        }
    }
    void SetStates(int32_t current, int32_t queued)
    {
        m_currentState = current;
        m_queuedState = queued;
    }
    std::vector<std::unique_ptr<ngLobby_GameDetails>> games;
};

// The actions the manager executed, as its execute hook saw them.
struct Recorder
{
    static void Hook(ngUiExecutedAction* action) { actions.push_back(action->action); }
    static inline std::vector<int32_t> actions;
};

class NetworkedPageData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        m_system->SetActiveLobby(&m_lobby);
        m_manager = ngUiManager::CreateInstance();
    }
    void TearDown() override
    {
        ngUiManager::DestroyInstance();
        m_system->SetActiveLobby(nullptr);
        m_system.reset();
        ngMarshallingRegistrar::Shutdown();
    }
    // The manager's flow on the games-found page (BrowseSession) with the lobby's games.
    ngUiLanFlow& BrowseFlow()
    {
        m_manager->CreateFlow(false, "/global/ui/network/lan");
        auto& flow = *static_cast<ngUiLanFlow*>(m_manager->GetFlow());
        flow.ExecuteAction(ngUiActionID_PlayOnline);
        flow.ExecuteAction(ngUiActionID_Select);
        flow.ExecuteAction(ngUiActionID_Login);
        flow.GetPageData(ngUiPageID_Multiplayer).FocusID = 5004;
        flow.ExecuteAction(ngUiActionID_Select);
        EXPECT_EQ(flow.GetCurrentPageId(), ngUiPageID_BrowseMatchesResult);
        return flow;
    }
    std::vector<uint32_t> RowIds(ngUiLanFlow& flow)
    {
        std::vector<uint32_t> ids;
        for (const ngUiTableItem& row : flow.GetPageData(ngUiPageID_BrowseMatchesResult).Table.Rows)
            ids.push_back(row.ID);
        return ids;
    }

    FoundGamesLobby m_lobby;
    std::unique_ptr<ngSystem> m_system;
    ngUiManager* m_manager = nullptr;
};
} // namespace

// A page starts from the record of its name in the flow's folder, copied without its name and
// made as the page's kind; a page without a record, or with an object of another type under its
// name, starts empty.
TEST(ngUiLanPageData, PagesStartFromTheirRecordsInTheFolder)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/test/ui/lan");
    dbNamedObject* multiplayer = dbTypeManager::Instance()->CreateObject("ngUiLanPageData", "Multiplayer");
    dbNamedObject* create = dbTypeManager::Instance()->CreateObject("ngUiLanPageData", "CreateMatch");
    dbNamedObject* other = dbTypeManager::Instance()->CreateObject("mmTestNotAPage", "Login");
    ASSERT_NE(multiplayer, nullptr);
    ASSERT_NE(create, nullptr);
    static_cast<ngUiLanPageData*>(multiplayer)->MenuItems = {{5003, "quick"}, {5004, "browse"}};
    static_cast<ngUiLanPageData*>(multiplayer)->FocusID = 5004;
    static_cast<ngUiLanPageData*>(create)->FieldItems.push_back({1013, ngUiFieldType_Integer, "slots", "8", {}});
    folder->AddObject(multiplayer, true);
    folder->AddObject(create, true);
    if (other != nullptr)
        folder->AddObject(other, true);
    {
        ngUiLanFlow flow("/test/ui/lan");
        flow.Start();
        ngUiLanPageData& menu = flow.GetPageData(ngUiPageID_Multiplayer);
        ASSERT_EQ(menu.MenuItems.size(), 2u);
        EXPECT_EQ(menu.MenuItems[1].ID, 5004u);
        EXPECT_EQ(menu.FocusID, 5004u);
        EXPECT_STREQ(menu.GetName(), "") << "a copy has no name";
        EXPECT_EQ(menu.GetFolder(), nullptr);
        menu.MenuItems.clear();
        EXPECT_EQ(static_cast<ngUiLanPageData*>(multiplayer)->MenuItems.size(), 2u) << "the record stays as it was";
        ngUiLanPageData& match = flow.GetPageData(ngUiPageID_CreateMatch);
        EXPECT_NE(dynamic_cast<ngUiLanPageDataCreateMatch*>(&match), nullptr);
        ASSERT_NE(match.FindField(1013), nullptr);
        EXPECT_EQ(match.FindField(1013)->GetValueInt(), 8);
        EXPECT_TRUE(flow.GetPageData(ngUiPageID_Login).FieldItems.empty());
        EXPECT_NE(dynamic_cast<ngUiLanPageDataWaitingForPlayers*>(&flow.GetPageData(ngUiPageID_WaitingForPlayers)), nullptr);
    }
    folder->DeleteObjects();
}

// 45 games give 30 rows with ids 1-30; falling to 2 with the focus on 4 keeps rows 1 and 2 and
// moves the focus to row 2 through the manager; none empties the table and its focus; rising
// from 0 to 3 focuses row 1. A row holds the name, the players and the three fixed cells.
TEST_F(NetworkedPageData, FoundGamesBecomeRowsAndTheFocusStaysOnARow)
{
    ngUiLanFlow& flow = BrowseFlow();
    ngUiLanPageData& page = flow.GetPageData(ngUiPageID_BrowseMatchesResult);
    const size_t fixed = page.Table.Header.size();
    ASSERT_GE(fixed, 5u);
    EXPECT_EQ(std::string(page.Table.Header[fixed - 5].Label.c_str()), "Description");
    EXPECT_EQ(std::string(page.Table.Header[fixed - 1].Label.c_str()), "Avg Rating");

    m_lobby.SetFound(45);
    flow.OnGamesFound(45);
    m_manager->Update();
    std::vector<uint32_t> expected;
    for (uint32_t id = 1; id <= 30; ++id)
        expected.push_back(id);
    EXPECT_EQ(RowIds(flow), expected);
    EXPECT_EQ(page.FocusID, 1u) << "the focus comes onto the first row";

    page.FocusID = 4;
    m_lobby.SetFound(2);
    m_lobby.games[1]->m_publicSlots = 8;
    m_lobby.games[1]->m_publicSlotsFilled = 3;
    m_lobby.games[1]->m_privateSlots = 2;
    m_lobby.games[1]->m_privateSlotsFilled = 1;
    flow.OnGamesFound(2);
    m_manager->Update();
    EXPECT_EQ(RowIds(flow), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(m_manager->GetCurrentFocus(), 2);
    const dbVector<crString>& cells = page.Table.Rows[1].Values;
    ASSERT_GE(cells.size(), 5u);
    std::vector<std::string> tail;
    for (size_t i = cells.size() - 5; i < cells.size(); ++i)
        tail.push_back(cells[i].c_str());
    EXPECT_EQ(tail, (std::vector<std::string>{"game1", "4/10", "false", "0", "0"}));

    m_lobby.SetFound(0);
    flow.OnGamesFound(0);
    m_manager->Update();
    EXPECT_TRUE(RowIds(flow).empty());
    EXPECT_EQ(page.FocusID, 0u);
    m_lobby.SetFound(3);
    flow.OnGamesFound(3);
    m_manager->Update();
    EXPECT_EQ(page.FocusID, 1u);
}

// Active players in index order fill the waiting page's rows from 1, the name in the first cell;
// absent and inactive players leave no row.
TEST_F(NetworkedPageData, WaitingRowsFollowTheActivePlayersInIndexOrder)
{
    ngPlayerManager players;
    ASSERT_EQ(ngPlayerManager::GetInstance(), &players);
    ngUiLanPageDataWaitingForPlayers page;
    page.Table.Header.push_back({crString("Name"), 32});
    page.Table.Header.push_back({crString("Team"), 8});
    const struct
    {
        ngPlayerIndex index;
        bool active;
        const char* name;
    } entries[] = {{0, true, "Ann"}, {2, true, "Cy"}, {3, false, "Dee"}};
    for (const auto& entry : entries)
    {
        ngPlayer player;
        player.m_playerIndex = entry.index;
        player.m_active = entry.active;
        player.m_name = entry.name;
        ASSERT_TRUE(players.SetPlayer(player));
    }
    ASSERT_EQ(players.GetPlayer(1) == nullptr || !players.GetPlayer(1)->m_active, true);
    page.RefreshPageData();
    ASSERT_EQ(page.Table.Rows.size(), 2u);
    EXPECT_EQ(page.Table.Rows[0].ID, 1u);
    EXPECT_EQ(page.Table.Rows[1].ID, 2u);
    EXPECT_EQ(std::string(page.Table.Rows[1].Values[0].c_str()), "Cy");
    EXPECT_EQ(page.Table.Rows[1].Values.size(), 2u);
    players.GetPlayer(0)->m_active = false;
    players.GetPlayer(2)->m_active = false;
    page.RefreshPageData();
    EXPECT_TRUE(page.Table.Rows.empty());
}

// The joining page executes Success once the lobby is in its game and Error when the join fell
// back; on the lobby page a joiner executes Start Game when the lobby is about to start and
// Cancel when it fell back, the host never.
TEST_F(NetworkedPageData, JoiningAndLobbyPagesFollowTheLobby)
{
    m_manager->CreateFlow(false, "/global/ui/network/lan");
    m_manager->HookExecuteAction(ngUiManager::ActionHook(&Recorder::Hook));
    ngUiPage joining(ngUiPageID_JoiningGame);
    ngUiPage lobby(ngUiPageID_WaitingForPlayers);
    ASSERT_NE(joining.GetPageLogic(), nullptr);
    ASSERT_NE(lobby.GetPageLogic(), nullptr);
    struct Case
    {
        ngUiPage* page;
        int32_t current, queued;
        bool host;
        std::vector<int32_t> actions;
    };
    const Case cases[] = {
        {&joining, ngLobbyState_Connecting, ngLobbyState_Connecting, false, {}},
        {&joining, ngLobbyState_InLobby, ngLobbyState_InLobby, false, {ngUiActionID_Success}},
        {&joining, ngLobbyState_Connecting, ngLobbyState_Initialised, false, {ngUiActionID_Error}},
        {&joining, ngLobbyState_Initialised, ngLobbyState_Initialised, false, {}},
        {&lobby, ngLobbyState_InLobby, ngLobbyState_GameStarting, false, {ngUiActionID_StartGame}},
        {&lobby, ngLobbyState_InLobby, ngLobbyState_Initialised, false, {ngUiActionID_Cancel}},
        {&lobby, ngLobbyState_InLobby, ngLobbyState_InLobby, false, {}},
        {&lobby, ngLobbyState_InLobby, ngLobbyState_GameStarting, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.page->GetPageId()) + " " + std::to_string(c.current) + "/" +
                     std::to_string(c.queued) + (c.host ? " host" : ""));
        m_lobby.SetStates(c.current, c.queued);
        m_system->SetHost(c.host);
        Recorder::actions.clear();
        c.page->Update();
        EXPECT_EQ(Recorder::actions, c.actions);
    }
    m_system->SetHost(false);
    m_manager->UnhookExecuteAction(ngUiManager::ActionHook(&Recorder::Hook));
}

// Page moves in LAN play: leaving the debriefing for the lobby queues InLobby, for anywhere else
// cancels the lobby; leaving the lobby for the menus cancels it, for the game keeps it; entering
// the deleting page cancels; the joining and connection-error pages' online work (the lobby's
// join, error 32) does not run.
TEST_F(NetworkedPageData, PageMovesInLanPlayKeepOrEndTheLobby)
{
    m_manager->CreateFlow(false, "/global/ui/network/lan");
    ASSERT_FALSE(ngUiPageLogic_IsOnline());
    ngErrorManager errors;
    ngErrorManager::SetSystemManager(&errors);
    enum Move
    {
        Enter,
        Leave
    };
    struct Case
    {
        int32_t page;
        Move move;
        int32_t other;
        int32_t queued;
    };
    const int32_t kept = ngLobbyState_GamePlaying;
    const Case cases[] = {
        {ngUiPageID_GameDebriefing, Leave, ngUiPageID_WaitingForPlayers, ngLobbyState_InLobby},
        {ngUiPageID_GameDebriefing, Leave, ngUiPageID_Multiplayer, ngLobbyState_CancelLobby},
        {ngUiPageID_GameDebriefing, Leave, ngUiPageID_External, ngLobbyState_CancelLobby},
        {ngUiPageID_WaitingForPlayers, Leave, ngUiPageID_Multiplayer, ngLobbyState_CancelLobby},
        {ngUiPageID_WaitingForPlayers, Leave, ngUiPageID_BrowseMatches, ngLobbyState_CancelLobby},
        {ngUiPageID_WaitingForPlayers, Leave, ngUiPageID_BrowseMatchesResult, ngLobbyState_CancelLobby},
        {ngUiPageID_WaitingForPlayers, Leave, ngUiPageID_Playing, kept},
        {ngUiPageID_DeletingGame, Enter, ngUiPageID_WaitingForPlayers, ngLobbyState_CancelLobby},
        {ngUiPageID_JoiningGame, Enter, ngUiPageID_BrowseMatchesResult, kept},
        {ngUiPageID_ConnectionError, Enter, ngUiPageID_Multiplayer, kept},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.page) + (c.move == Enter ? " entered from " : " left for ") + std::to_string(c.other));
        ngUiPage page(c.page);
        ngUiPage other(c.other);
        m_lobby.SetStates(kept, kept);
        if (c.move == Enter)
        {
            page.Enter(&other);
        }
        else
        {
            page.Enter(&other);
            page.Leave(&other);
        }
        EXPECT_EQ(m_lobby.GetQueuedState(), c.queued);
        EXPECT_FALSE(errors.HasErrors()) << "no error posted in LAN play";
    }
    ngErrorManager::SetSystemManager(nullptr);
}

// The login page fills its fields from the first stored account; with none stored, the
// development accounts of the options are stored first (both options needed, at most eight, a
// development run only).
TEST_F(NetworkedPageData, TheLoginPageStoresTheDevelopmentAccountsOfItsOptionsOnly)
{
    std::unique_ptr<ngUserAccountManager> own;
    if (ngUserAccountManager::GetInstance() == nullptr)
        own = std::make_unique<ngUserAccountManager>();
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(accounts->GetStoredAccountDatabasePath().empty()) << "no store is read or written here";
    m_manager->CreateFlow(false, "/global/ui/network/lan");
    auto* flow = static_cast<ngUiLanFlow*>(m_manager->GetFlow());
    flow->ExecuteAction(ngUiActionID_PlayOnline);
    flow->ExecuteAction(ngUiActionID_Select);
    ASSERT_EQ(flow->GetCurrentPageId(), ngUiPageID_Login);
    ngUiLanPageData& login = flow->GetPageData(ngUiPageID_Login);
    login.FieldItems.push_back({1000, ngUiFieldType_String, "name", "", {}});
    login.FieldItems.push_back({1001, ngUiFieldType_Password, "password", "", {}});
    struct Case
    {
        std::vector<std::string> arguments;
        uint8_t stored;
        const char* name;
        const char* password;
    };
    const Case cases[] = {
        {{"test", "-serve"}, 0, "", ""},
        {{"test", "-serve", "-ngdevaccounts", "Dev1,Dev2"}, 0, "", ""},
        {{"test", "-serve", "-ngdevpassword", "shared"}, 0, "", ""},
        {{"test", "-serve", "-ngdevaccounts", "Dev1,Dev2,,Dev3", "-ngdevpassword", "shared"}, 3, "Dev1", "shared"},
        {{"test", "-serve", "-ngdevaccounts", "A,B,C,D,E,F,G,H,I,J", "-ngdevpassword", "pw"}, 8, "A", "pw"},
        // A retail run (no "-serve") stores none.
        {{"test", "-ngdevaccounts", "Dev1,Dev2", "-ngdevpassword", "shared"}, 0, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.size());
        for (int32_t i = 0; i < ngUserAccountManager::MaxAccounts; ++i)
            if (ngUserAccount* account = accounts->GetAccount(i))
                account->Reset();
        accounts->CountStoredAccounts();
        login.FieldItems[0].Value = crString();
        login.FieldItems[1].Value = crString();
        twScopedEnvironment environment(c.arguments);
        ngUiPage page(ngUiPageID_Login);
        page.Enter(nullptr);
        EXPECT_EQ(accounts->GetAccountCount(), c.stored);
        EXPECT_STREQ(m_manager->GetFieldValue(1000).c_str(), c.name);
        EXPECT_STREQ(m_manager->GetFieldValue(1001).c_str(), c.password);
    }
    for (int32_t i = 0; i < ngUserAccountManager::MaxAccounts; ++i)
        if (ngUserAccount* account = accounts->GetAccount(i))
            account->Reset();
}

// The game data's "/global/ui/network/lan": a record of its page's kind for every page the flow
// shows, each input naming one action, the focus on one of the record's items, labels as text
// keys; the multiplayer menu's four items, the create page's three fields, a column for the
// players waiting and the games found's columns once, as the flow's pages show them.
TEST_F(NetworkedPageData, TheGameDataHoldsEveryPageTheFlowShows)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/global/ui/network/lan");
    struct Emptied
    {
        dbFolder* folder;
        ~Emptied() { folder->DeleteObjects(); }
    } emptied{folder};  // the other tests see the folder empty
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, folder,
                                                (std::string(source) + "/data/databases/global/ui/network/lan").c_str(),
                                                false));
    const struct
    {
        const char* name;
        dbObjectType* kind;
    } pages[] = {
        {"PlayOnline", ngUiLanPageData::GetStaticObjectType()},
        {"Login", ngUiLanPageData::GetStaticObjectType()},
        {"Multiplayer", ngUiLanPageData::GetStaticObjectType()},
        {"SearchingGames", ngUiLanPageData::GetStaticObjectType()},
        {"FoundGame", ngUiLanPageData::GetStaticObjectType()},
        {"JoiningGame", ngUiLanPageData::GetStaticObjectType()},
        {"BrowseMatchesResult", ngUiLanPageDataBrowseMatchesResult::GetStaticObjectType()},
        {"CreateMatch", ngUiLanPageDataCreateMatch::GetStaticObjectType()},
        {"WaitingForPlayers", ngUiLanPageDataWaitingForPlayers::GetStaticObjectType()},
        {"Playing", ngUiLanPageData::GetStaticObjectType()},
        {"GameDebriefing", ngUiLanPageData::GetStaticObjectType()},
        {"Error", ngUiLanPageData::GetStaticObjectType()},
        {"ConnectionError", ngUiLanPageData::GetStaticObjectType()},
    };
    auto isTextKey = [](const crString& label) { return std::string(label.c_str()).rfind("IDS_", 0) == 0; };
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.name);
        dbNamedObject* object = folder->FindObject(page.name);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetObjectType(), page.kind);
        const ngUiLanPageData& record = *static_cast<ngUiLanPageData*>(object);
        EXPECT_FALSE(record.ActionItems.empty());
        std::vector<uint32_t> inputs;
        for (const ngUiActionItem& action : record.ActionItems)
        {
            EXPECT_EQ(std::count(inputs.begin(), inputs.end(), action.InputID), 0) << "input " << action.InputID;
            inputs.push_back(action.InputID);
            EXPECT_TRUE(isTextKey(action.Label)) << action.Label.c_str();
        }
        std::vector<uint32_t> focusable;
        for (const ngUiMenuItem& item : record.MenuItems)
        {
            focusable.push_back(item.ID);
            EXPECT_TRUE(isTextKey(item.Label)) << item.Label.c_str();
        }
        for (const ngUiFieldItem& field : record.FieldItems)
        {
            focusable.push_back(field.ID);
            EXPECT_TRUE(isTextKey(field.Label)) << field.Label.c_str();
        }
        for (const ngUiTableColumn& column : record.Table.Header)
            EXPECT_TRUE(isTextKey(column.Label)) << column.Label.c_str();
        if (focusable.empty())
            EXPECT_EQ(record.FocusID, 0u);
        else
            EXPECT_EQ(std::count(focusable.begin(), focusable.end(), record.FocusID), 1) << "focus " << record.FocusID;
    }

    m_manager->CreateFlow(false, "/global/ui/network/lan");
    auto& flow = *static_cast<ngUiLanFlow*>(m_manager->GetFlow());
    std::vector<uint32_t> menu;
    for (const ngUiMenuItem& item : flow.GetPageData(ngUiPageID_Multiplayer).MenuItems)
        menu.push_back(item.ID);
    EXPECT_EQ(menu, (std::vector<uint32_t>{5003, 5004, 5005, 5008}));
    ngUiLanPageData& create = flow.GetPageData(ngUiPageID_CreateMatch);
    const struct
    {
        uint32_t id;
        ngUiFieldType type;
    } fields[] = {{1012, ngUiFieldType_String}, {1013, ngUiFieldType_Integer}, {1014, ngUiFieldType_Integer}};
    for (const auto& field : fields)
    {
        ASSERT_NE(create.FindField(field.id), nullptr) << field.id;
        EXPECT_EQ(create.FindField(field.id)->Type, field.type) << field.id;
    }
    EXPECT_GE(flow.GetPageData(ngUiPageID_WaitingForPlayers).Table.Header.size(), 1u);
    // The games found show their columns once: the record read from the data holds only the
    // data's columns (none), the page adds the five fixed ones (the lobby has no properties).
    std::vector<std::string> columns;
    for (const ngUiTableColumn& column : flow.GetPageData(ngUiPageID_BrowseMatchesResult).Table.Header)
        columns.push_back(column.Label.c_str());
    EXPECT_EQ(columns, (std::vector<std::string>{"Description", "Players", "Ranked", "Ping Time", "Avg Rating"}));
}
