// The matchmaking flow pages on a test flow: the waiting pages' load screens and the quick match's
// fall back to creating, the create and browse pages' defaults and local user, the Login page's
// login and the profile it keeps, the host lost early, the playing page's steps and its
// play-again, and the leaderboards' game modes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkInitialControlData.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "Database/FW_Table.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_UiScreen.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "MatchMaking/MM_Properties.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "NGUI_TestFlow.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/NG_TrafficStatistics.h"
#include "NetworkUI/NGUI_Manager.h"
#include "TW_TestSupport.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Utility/CR_Time.h"

namespace
{
// The test flow with a text list and the fields the pages write.
class PageFlow : public ngTestFlow
{
public:
    std::vector<int32_t> texts;
    int32_t GetTextListCount() override { return int32_t(texts.size()); }
    int32_t GetTextListID(int32_t index) override { return texts[size_t(index)]; }
};

class PageHost : public mmNetworkFlowHost
{
public:
    bool IsNetworkUIActive() const override { return active; }
    void ShutdownOnline() override { ++shutdowns; }
    bool IsShuttingDownOnline() const override { return false; }
    void SetLeaveOnLANStart(bool) override {}
    void StartNetworkGame() override { ++starts; }
    bool HasScreenFocusObject() const override { return screen; }
    bool active = false;
    bool screen = true;
    int shutdowns = 0;
    int starts = 0;
};

uint64_t s_pageNanoseconds = 0;

class FlowPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwDatabaseSet::CreateInstance();
        fwMetaValues::CreateInstance();
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        m_ui = ngUiManager::CreateInstance();
        m_flow = new PageFlow;
        m_flow->fields = {{1000, 0, 0, ""}, {1001, 4, 0, ""}, {1013, 1, 0, ""}, {1014, 1, 0, ""},
                          {1015, 1, 0, ""}, {1020, 2, 0, ""}, {1100, 2, 0, ""}};
        m_ui->AdoptFlow(m_flow, false);
    }
    void TearDown() override
    {
        m_pages.clear();
        m_ui->Shutdown();
        ngUiManager::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    template <class Page, class... Extra>
    Page* Add(int32_t id, Extra... extra)
    {
        auto page = std::make_unique<Page>(id, extra...);
        Page* made = page.get();
        m_ui->AddPage(made, page->GetTableName());
        m_pages.push_back(std::move(page));
        return made;
    }
    void Show(int32_t id)
    {
        m_flow->pageId = id;
        m_ui->Update();
    }
    static std::string Meta(const char* name)
    {
        const char* value = fwMetaValues::GetInstance()->GetMetaValue(name);
        return value != nullptr ? value : "(unset)";
    }
    static void SetMeta(const char* name, const char* value) { fwMetaValues::GetInstance()->SetMetaValue(name, value); }
    const PageFlow::Field& Field(int32_t id) const { return m_flow->fields[size_t(m_flow->GetFieldIndex(id))]; }

    ngUiManager* m_ui = nullptr;
    PageFlow* m_flow = nullptr;
    std::vector<std::unique_ptr<mmFlowPage>> m_pages;
};
} // namespace

// Each waiting page names its wait for the load screen's movie and whether Cancel shows.
TEST_F(FlowPages, TheWaitingPagesNameTheirWait)
{
    struct Case
    {
        int32_t page;
        const char* screen;
        const char* hideCancel;
    };
    const Case cases[] = {{4003, "login", "0"},   {4012, "createAccount", "0"},   {4019, "createGame", "0"},
                          {4020, "joinGame", "1"}, {4023, "acceptingInvite", "1"}, {4027, "search", "0"},
                          {4001, "", "0"}};
    for (const Case& c : cases)
        Add<mmFlowPage_Wait>(c.page);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        SetMeta("mpHideCancelButton", "x");
        twLogCapture log;
        Show(c.page);
        EXPECT_EQ(Meta("feMPLoadScreen"), c.screen);
        EXPECT_EQ(Meta("mpHideCancelButton"), c.hideCancel);
        EXPECT_EQ(log.Text().find("not supported by mmFlowPage_Wait") != std::string::npos, c.page == 4001);
    }
}

// A search that found no game (text 6001) creates one; the Create hook of the create page then
// puts the filter screen into its quick-match state and clears "mpQuickmatchFailed". A quick
// match's failure (error 11) is resolved at once and creates the same way.
TEST_F(FlowPages, NoGameFoundCreatesAndTheFilterScreenTakesTheQuickMatch)
{
    dbTypeManager* types = dbTypeManager::Instance();
    types->SetObjectManager(dbObjectManager::Instance());
    types->ResolveAll();
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/ui/network/screens");
    dbNamedObject* object = types->CreateObject("mmFilterScreen", "FilterScreen");
    ASSERT_NE(dynamic_cast<mmFilterScreen*>(object), nullptr);
    folder->AddObject(object, true);
    auto* filter = static_cast<mmFilterScreen*>(object);

    Add<mmFlowPage_CreateGame>(4008);
    auto* search = Add<mmFlowPage_Wait>(4027);
    Show(4027);
    SetMeta("mpQuickmatchFailed", "1");
    m_ui->Update();
    EXPECT_TRUE(m_flow->executed.empty()) << "nothing found yet";
    m_flow->texts = {6001};
    m_ui->Update();
    EXPECT_EQ(m_flow->executed, std::vector<int32_t>{8});
    EXPECT_EQ(filter->GetRequestedState(), mmFilterScreen::State_QuickMatch);
    EXPECT_EQ(Meta("mpQuickmatchFailed"), "0");
    EXPECT_EQ(Meta("ngPageUpdated"), "0");

    m_flow->texts.clear();
    m_flow->executed.clear();
    ngError failed(11);
    search->OnErrorRaised(failed);
    EXPECT_EQ(failed.GetResolution(), ngErrorResolution_Automatic) << "resolved before any dialog";
    search->OnErrorResolved(failed);
    EXPECT_EQ(m_flow->executed, std::vector<int32_t>{8});
    ngError dismissed(5);
    dismissed.SetResolution(ngErrorOption_Dismiss);
    search->OnErrorResolved(dismissed);
    EXPECT_EQ(m_flow->executed, (std::vector<int32_t>{8, 4})) << "another error dismissed cancels";

    folder->RemoveObject(object);
    object->GetObjectType()->DestroyInstance(object, false);
}

// Create Match sets the slots from texts and ranked from the game type; entered from the menu
// after a failed quick match it resets the failure, from any other page it leaves it. Browse
// Matches searches any map and mode.
TEST_F(FlowPages, TheCreateAndBrowsePagesSetTheirDefaults)
{
    Add<mmFlowPage_CreateGame>(4008);
    Add<mmFlowPage_BrowseGames>(4009);
    Add<mmFlowPage>(4005);
    Add<mmFlowPage>(4000);
    SetMeta("feMPGameType", "RANKED");
    for (const int32_t from : {4000, 4005})
    {
        SCOPED_TRACE(from);
        Show(from);
        SetMeta("mpQuickmatchFailed", "1");
        Show(4008);
        EXPECT_EQ(Field(1013).text, "16");
        EXPECT_EQ(Field(1014).text, "0");
        EXPECT_EQ(Field(1015).value, 1);
        EXPECT_EQ(Meta("mpQuickmatchFailed"), from == 4005 ? "0" : "1");
    }
    SetMeta("feMPGameType", "unranked");
    Field(1100);
    m_flow->fields[size_t(m_flow->GetFieldIndex(1100))].value = 3;
    m_flow->fields[size_t(m_flow->GetFieldIndex(1020))].value = 2;
    Show(4009);
    EXPECT_EQ(Field(1100).value, -1);
    EXPECT_EQ(Field(1020).value, -1);
    EXPECT_EQ(Field(1015).value, 2);
}

// The leaderboards' game modes: four ids have one, any other the empty text (reported).
TEST(mmFlowPageLeaderboard, FourIdsHaveAGameMode)
{
    struct Case
    {
        int32_t id;
        const char* mode;
    };
    const Case cases[] = {{11, "Deathmatch"}, {21, "TeamDeathmatch"}, {31, "Survivor"}, {41, "TeamSurvivor"},
                          {0, ""},            {12, ""},               {51, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(mmFlowPage_Leaderboard::GetGameModeName(c.id), c.mode) << c.id;
}

namespace
{
// A started network system (its error manager, its start time) with its LAN lobby active.
class NetworkPages : public FlowPages
{
protected:
    void SetUp() override
    {
        FlowPages::SetUp();
        ngMarshallingRegistrar::Initialise();
        ngTrafficStatistics::SetClock([] { return s_clock; });
        s_clock = 100.0f;
        m_system = std::make_unique<ngSystem>();
        m_system->Start(16, 15);
        m_system->PollStartup();
        m_system->SetActiveLobby(m_system->GetLanLobby());
    }
    void TearDown() override
    {
        m_system->SetActiveLobby(nullptr);
        m_system->GetTransport()->Shutdown();
        m_system->Shutdown();
        m_system.reset();
        ngTrafficStatistics::SetClock(nullptr);
        FlowPages::TearDown();
    }
    // The started system's player "Pilot" as local user 0; null without a player manager.
    static ngPlayer* AddLocalPlayer()
    {
        ngPlayerManager* players = ngPlayerManager::GetInstance();
        if (players == nullptr)
            return nullptr;
        players->SetLocalPlayer(players->AddPlayer(0, 1, 0, "Pilot"), 0);
        return players->GetLocalPlayer(0);
    }
    static inline float s_clock = 0.0f;
    std::unique_ptr<ngSystem> m_system;
};
} // namespace

// A lost host within 2 s of the network's start is resolved unseen on the multiplayer menu; later
// it is left to the error dialog, and other errors always are.
TEST_F(NetworkPages, AHostLostRightAfterTheStartIsResolvedUnseen)
{
    auto* menu = Add<mmFlowPage_MultiplayerMenu>(4005);
    struct Case
    {
        float after;
        ngErrorID id;
        int32_t resolution;
    };
    const Case cases[] = {{0.5f, 39, ngErrorOption_Dismiss}, {1.9f, 39, ngErrorOption_Dismiss},
                          {2.5f, 39, ngErrorResolution_None}, {0.5f, 40, ngErrorResolution_None}};
    const float start = m_system->GetSessionStartTime();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.after) + " " + std::to_string(c.id));
        s_clock = start + c.after;
        ngError error(c.id);
        menu->OnErrorRaised(error);
        EXPECT_EQ(error.GetResolution(), c.resolution);
    }
}

// Create Match makes local user 0 the player manager's current local user on every frame it is
// shown (what another page set there does not stay), and only while it is shown.
TEST_F(NetworkPages, CreateMatchActsForLocalUserZero)
{
    Add<mmFlowPage_CreateGame>(4008);
    Add<mmFlowPage>(4005);
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->GetCurrentLocalUser(), ngPlayerManager::NoLocalUser);
    Show(4005);
    EXPECT_EQ(players->GetCurrentLocalUser(), ngPlayerManager::NoLocalUser) << "not on another page";
    Show(4008);
    EXPECT_EQ(players->GetCurrentLocalUser(), 0);
    players->SetCurrentLocalUser(3);
    m_ui->Update();
    EXPECT_EQ(players->GetCurrentLocalUser(), 0) << "set again each frame";
    Show(4005);
    players->SetCurrentLocalUser(2);
    m_ui->Update();
    EXPECT_EQ(players->GetCurrentLocalUser(), 2) << "left alone once the page is gone";
}

// "pamPerformLogin" refuses a blank name on the local network (nothing stored, nothing executed);
// a name is stored in account 0 and Login executed. A missing value refuses the login, logged.
TEST_F(NetworkPages, ABlankNameLogsNobodyInOnTheLocalNetwork)
{
    Add<mmFlowPage_Login>(4002);
    Show(4002);
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ASSERT_NE(accounts, nullptr);
    // No folder there: nothing is read or written.
    accounts->SetStoredAccountDatabasePath("/network/accounts");
    SetMeta("pamRemainSignedIn", "1");
    SetMeta("pamPassword", "secret");
    for (const char* blank : {"", "   ", " \t "})
    {
        SetMeta("pamUsername", blank);
        EXPECT_FALSE(mmFlowPage_Login::PerformLogin()) << "[" << blank << "]";
    }
    EXPECT_TRUE(m_flow->executed.empty());
    SetMeta("pamUsername", " Pilot ");
    EXPECT_TRUE(mmFlowPage_Login::PerformLogin());
    EXPECT_EQ(m_flow->executed, std::vector<int32_t>{ngUiActionID_Login});
    ASSERT_NE(accounts->GetAccount(0), nullptr);
    EXPECT_STREQ(accounts->GetAccount(0)->GetUserName().c_str(), " Pilot ") << "blanks kept";
    EXPECT_TRUE(accounts->GetAccount(0)->IsPendingRemainSignedIn());
    EXPECT_EQ(Field(1000).text, " Pilot ");
    fwMetaValues::DestroyInstance();
    fwMetaValues::CreateInstance();
    twLogCapture log;
    EXPECT_FALSE(mmFlowPage_Login::PerformLogin());
    EXPECT_NE(log.Text().find("pamPerformLogin failed: metavalue pamUsername is not set"), std::string::npos);
    EXPECT_EQ(log.Text().find("secret"), std::string::npos) << "the password is never logged";
}

// The Login page's name field shows the name the login goes on with: a name already in the field
// stays, a blank one takes "pamUsername" (typed or remembered), else the signed-in player's name
// (a LAN player's); with neither it stays blank.
TEST_F(NetworkPages, TheLoginPageShowsTheNameTheLoginGoesOnWith)
{
    Add<mmFlowPage_Login>(4002);
    Add<mmFlowPage>(4005);
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ASSERT_NE(accounts, nullptr);
    accounts->SetStoredAccountDatabasePath("/network/accounts");
    ngUserAccount* user = accounts->GetUser(0);
    ASSERT_NE(user, nullptr);
    struct Case
    {
        const char* field;
        const char* typed;  // "pamUsername", null: never set
        const char* signedIn;  // user 0 signed in under this name, null: not signed in
        const char* shown;
    };
    const Case cases[] = {{"", nullptr, "Pilot", "Pilot"},       {"", "Ace", "Pilot", "Ace"},
                          {"", "  ", "Pilot", "Pilot"},          {"Typed", "Ace", "Pilot", "Typed"},
                          {"", nullptr, nullptr, ""},            {"", "Ace", nullptr, "Ace"},
                          {" ", nullptr, "Pilot", "Pilot"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("[") + c.field + "] " + (c.typed != nullptr ? c.typed : "(unset)") + " " +
                     (c.signedIn != nullptr ? c.signedIn : "(none)"));
        Show(4005);
        fwMetaValues::DestroyInstance();
        fwMetaValues::CreateInstance();
        if (c.typed != nullptr)
            SetMeta("pamUsername", c.typed);
        user->m_userName = crString(c.signedIn != nullptr ? c.signedIn : "");
        user->m_state = c.signedIn != nullptr ? ngUserAccount::State_SignedIn : ngUserAccount::State_Empty;
        m_flow->fields[size_t(m_flow->GetFieldIndex(1000))].text = c.field;
        Show(4002);
        EXPECT_EQ(Field(1000).text, c.shown);
    }
    user->m_state = ngUserAccount::State_Empty;
}

// Leaving the Login page keeps the remembered login in the profile only when it changed and the
// player asked to stay signed in; leaving for an error page keeps nothing.
TEST_F(NetworkPages, TheLoginPageSavesTheProfileOnlyWhenTheLoginChanged)
{
    mePlayerProfileManager::CreateInstance(0);
    mePlayerProfile* profile = mePlayerProfileManager::GetInstance()->GetProfile();
    profile->StoredAccountName = "Pilot";
    profile->StoredAccountPassword = "pw";
    profile->RemainSignedIn = 1;
    Add<mmFlowPage_Login>(4002);
    Add<mmFlowPage>(4005);
    Add<mmFlowPage>(4040);
    struct Case
    {
        const char* name;
        const char* password;
        const char* remain;
        int32_t next;
        bool saved;
    };
    const Case cases[] = {{"Pilot", "pw", "1", 4005, false}, {"Pilot2", "pw", "1", 4040, false},
                          {"Pilot", "pw2", "1", 4005, true},  {"Pilot", "pw2", "1", 4005, false},
                          {"Other", "pw2", "0", 4005, false}, {"Other", "pw2", "1", 4005, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.password + " " + c.remain + " " + std::to_string(c.next));
        Show(4002);
        SetMeta("pamUsername", c.name);
        SetMeta("pamPassword", c.password);
        SetMeta("pamRemainSignedIn", c.remain);
        twLogCapture log;
        Show(c.next);
        EXPECT_EQ(log.Text().find("SaveProfile(0)") != std::string::npos, c.saved);
        if (c.saved)
        {
            EXPECT_EQ(profile->StoredAccountName, c.name);
            EXPECT_EQ(profile->StoredAccountPassword, c.password);
        }
        EXPECT_EQ(fwDatabaseSet_GameDatabase()->FindTable("StoredAccounts"), nullptr) << "gone with the page";
    }
    mePlayerProfileManager::DestroyInstance();
}

// Entering the lobby page publishes the profile's plane customisation on the local player: the
// flag always, the colours (packed red, green, blue, 255, each channel truncated: 0.5 is 0x7F) and
// the decals only when it is set.
TEST_F(NetworkPages, TheLobbyPagePublishesThePlaneCustomisationOfTheProfile)
{
    mmRegisterGameProperties();
    mePlayerProfileManager::CreateInstance(0);
    mePlayerProfile::PlaneCustomisation& customisation =
        mePlayerProfileManager::GetInstance()->GetProfile()->GetPlaneCustomisation();
    ngPlayer* player = AddLocalPlayer();
    ASSERT_NE(player, nullptr);
    Add<mmFlowPage_Lobby>(4022);
    Add<mmFlowPage>(4005);
    const auto value = [&](const char* name) {
        const ngPropertyValue* property = player->m_properties.FindValue(name);
        return property != nullptr ? property->GetAsInt() : -999;
    };
    struct Case
    {
        const char* name;
        uint8_t set;
        int32_t customised;
        int32_t colour0;
        int32_t colour2;
        int32_t decal3;
    };
    const Case cases[] = {{"plain", 0, 0, 0, 0, 0}, {"customised", 1, 1, int32_t(0xFF007FFFu), int32_t(0x00FF00FFu), 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        customisation.set = c.set;
        customisation.colours = {{{1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
        customisation.choices = {2, 0, 1, 6};
        Show(4005);
        Show(4022);
        EXPECT_EQ(value("isCustomized"), c.customised);
        EXPECT_EQ(value("Color0"), c.colour0);
        EXPECT_EQ(value("Color1"), c.set != 0 ? 0xFF : 0);
        EXPECT_EQ(value("Color2"), c.colour2);
        EXPECT_EQ(value("DecalIndex0"), c.set != 0 ? 2 : 0);
        EXPECT_EQ(value("DecalIndex3"), c.decal3);
    }
    mePlayerProfileManager::DestroyInstance();
}

// Online, the lobby page made sets the lobby's connection-result callback and its end clears it:
// a client's entry into the game's lobby publishes the local player's properties, a failed one
// nothing. On the LAN no callback is set.
TEST_F(NetworkPages, OnlineTheLobbyEnteredPublishesTheLocalPlayer)
{
    mmRegisterGameProperties();
    ngPlayer* player = AddLocalPlayer();
    ASSERT_NE(player, nullptr);
    ngPropertyValue* customised = player->m_properties.FindValue("isCustomized");
    ASSERT_NE(customised, nullptr);
    ngLobby* lan = m_system->GetLanLobby();
    {
        mmFlowPage_Lobby page(4022);
        EXPECT_TRUE(lan->m_joinResult.IsEmpty()) << "not on the LAN";
    }
    // Without a server the system has no online lobby of its own: a stand-in takes its place.
    if (m_system->GetOnlineLobby() == nullptr)
        m_system->SetOnlineLobby(std::make_unique<ngLobbyStandIn>("online"));
    ngLobby* online = m_system->GetOnlineLobby();
    m_system->SetActiveLobby(online);
    {
        mmFlowPage_Lobby page(4022);
        ASSERT_FALSE(online->m_joinResult.IsEmpty());
        for (const bool entered : {false, true})
        {
            SCOPED_TRACE(entered);
            customised->SetFromInt(7);
            bool result = entered;
            online->m_joinResult(&result);
            EXPECT_EQ(customised->GetAsInt(), entered ? 0 : 7) << "published only once entered";
        }
    }
    EXPECT_TRUE(online->m_joinResult.IsEmpty()) << "cleared with the page";
    m_system->SetActiveLobby(m_system->GetLanLobby());
}

// The playing page's steps: in game announced, the setup awaited, the game started half a second
// later; a play-again event (5) waits half a second and runs the steps again without a second
// lobby start.
TEST_F(NetworkPages, PlayAgainRestartsTheStepsWithoutASecondLobbyStart)
{
    // The clock stands still from now on but for the steps the case takes.
    s_pageNanoseconds = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
    crTime_SetCounterSource([] { return s_pageNanoseconds; });
    PageHost host;
    m_system->SetHost(true);
    ngLobby* lobby = m_system->GetLanLobby();
    auto* playing = Add<mmFlowPage_Playing>(4024, static_cast<mmNetworkFlowHost*>(&host));
    // A local player in a lobby that plays.
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    ASSERT_NE(players, nullptr);
    const ngPlayerIndex local = players->AddPlayer(0, 1, 0, "Pilot");
    players->SetLocalPlayer(local, 0);
    lobby->QueueState(ngLobbyState_GamePlaying);
    lobby->TransitionTo(ngLobbyState_GamePlaying, 0.0f);
    Show(4024);
    const auto advance = [&](double seconds) {
        s_pageNanoseconds += uint64_t(seconds * 1e9);
        m_ui->Update();
    };
    EXPECT_EQ(playing->GetState(), mmPlayingState_WaitForSetup);
    advance(0.1);
    EXPECT_EQ(playing->GetState(), mmPlayingState_StartGame);
    advance(0.3);
    EXPECT_EQ(host.starts, 0) << "half a second first";
    advance(0.3);
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(playing->GetState(), mmPlayingState_Settle);
    advance(0.6);
    EXPECT_EQ(playing->GetState(), mmPlayingState_InGame);
    m_ui->SendPageEvent(5);
    EXPECT_EQ(playing->GetState(), mmPlayingState_Restart);
    advance(0.3);
    EXPECT_EQ(playing->GetState(), mmPlayingState_Restart);
    advance(0.3);
    EXPECT_TRUE(playing->IsRestarting());
    lobby->QueueState(ngLobbyState_InLobby);
    lobby->TransitionTo(ngLobbyState_InLobby, 0.0f);
    for (int i = 0; i < 3; ++i)
        advance(0.6);
    EXPECT_EQ(host.starts, 2);
    EXPECT_EQ(lobby->GetQueuedState(), ngLobbyState_InLobby) << "the lobby is not told to start again";
    advance(0.6);
    EXPECT_EQ(playing->GetState(), mmPlayingState_InGame);
    EXPECT_FALSE(playing->IsRestarting());
    host.active = true;
    advance(0.1);
    EXPECT_EQ(playing->GetState(), mmPlayingState_BackInFrontEnd);
    crTime_SetCounterSource(nullptr);
    m_system->SetHost(false);
}

// A client's playing page asks the host for the control data (here the request waits for the
// host's connection, which the test's system has none of) and waits for it: no start while it has
// not come, however long; once it has, the game starts half a second later. A lobby that fell
// back while it waits quits (action 21) and nothing starts.
TEST_F(NetworkPages, AClientsPlayingPageWaitsForTheControlDataBeforeItStarts)
{
    s_pageNanoseconds = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
    crTime_SetCounterSource([] { return s_pageNanoseconds; });
    const auto advance = [&](double seconds) {
        s_pageNanoseconds += uint64_t(seconds * 1e9);
        m_ui->Update();
    };
    PageHost host;
    m_system->SetHost(false);
    ngLobby* lobby = m_system->GetLanLobby();
    auto* playing = Add<mmFlowPage_Playing>(4024, static_cast<mmNetworkFlowHost*>(&host));
    Add<mmFlowPage>(4022);
    ASSERT_NE(AddLocalPlayer(), nullptr);
    const bool ownsController = aiNetworkController::GetInstance() == nullptr;
    if (ownsController)
        aiNetworkController::CreateInstance();
    aiNetworkController& controller = *aiNetworkController::GetInstance();
    struct Case
    {
        const char* what;
        bool dataComes;
        bool fallsBack;
        std::vector<int32_t> executed;
        int starts;
    };
    const Case cases[] = {{"the data never comes", false, false, {}, 0},
                          {"the data comes", true, false, {}, 1},
                          {"the lobby falls back while it waits", false, true, {ngUiActionID_QuitGame}, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        controller.Reset();
        lobby->QueueState(ngLobbyState_GamePlaying);
        lobby->TransitionTo(ngLobbyState_GamePlaying, 0.0f);
        Show(4022);
        m_flow->executed.clear();
        host.starts = 0;
        Show(4024);
        EXPECT_EQ(playing->GetState(), mmPlayingState_WaitForSetup);
        EXPECT_TRUE(controller.IsControlDataRequestWaiting()) << "asked on the page";
        for (int i = 0; i < 10; ++i)
            advance(0.6);
        EXPECT_EQ(playing->GetState(), mmPlayingState_WaitForSetup) << "waits without the data";
        EXPECT_EQ(host.starts, 0);
        if (c.fallsBack)
        {
            lobby->QueueState(ngLobbyState_Initialised);
            lobby->TransitionTo(ngLobbyState_Initialised, 0.0f);
        }
        if (c.dataComes)
        {
            EXPECT_TRUE(controller.OnReceiveInitialControlData(aiNetworkInitialControlData()));
        }
        advance(0.1);
        // (The quit leaves the page in the real flow; the test's flow stays.)
        EXPECT_EQ(m_flow->executed, c.executed);
        EXPECT_EQ(playing->GetState(), c.dataComes ? mmPlayingState_StartGame : mmPlayingState_WaitForSetup);
        advance(0.3);
        EXPECT_EQ(host.starts, 0) << "half a second after the data";
        advance(0.3);
        EXPECT_EQ(host.starts, c.starts);
    }
    if (ownsController)
        aiNetworkController::DestroyInstance();
    crTime_SetCounterSource(nullptr);
}

// The quick match's found-game page joins the game on entering, on either lobby (the LAN's page
// has no texts); "No game found" (6001) as its first text creates a game instead, in the frame
// it is entered, leaving "ngPageUpdated" "0" as the search page does (the manager's signal of the
// new page comes after the entry: a create asked there ended with "1").
TEST_F(NetworkPages, TheFoundGamePageJoinsOnEnteringOrCreatesWhenNoneWasFound)
{
    struct Case
    {
        const char* name;
        bool online;
        std::vector<int32_t> texts;
        int32_t action;
    };
    const Case cases[] = {{"LAN", false, {}, ngUiActionID_Join},
                          {"online, a game", true, {6002}, ngUiActionID_Join},
                          {"online, no texts", true, {}, ngUiActionID_Join},
                          {"online, none found", true, {6001, 6002}, ngUiActionID_Create},
                          {"LAN, none found", false, {6001}, ngUiActionID_Create}};
    Add<mmFlowPage_FoundGame>(4028);
    Add<mmFlowPage>(4027);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_system->SetActiveLobby(c.online ? m_system->GetOnlineLobby() : m_system->GetLanLobby());
        Show(4027);
        m_flow->texts = c.texts;
        m_flow->executed.clear();
        Show(4028);
        EXPECT_EQ(m_flow->executed, std::vector<int32_t>{c.action});
        EXPECT_EQ(Meta("ngPageUpdated"), c.action == ngUiActionID_Create ? "0" : "1");
        m_ui->Update();
        EXPECT_EQ(m_flow->executed, std::vector<int32_t>{c.action}) << "asked once";
    }
    m_system->SetActiveLobby(m_system->GetLanLobby());
}

// Back in the front end after the game, with no screen shown yet, the playing page fills each
// frame with the loading animation (at most one a thirtieth of a second) and clears the profile
// manager's screen-change flag, which leaving the page sets; once a screen shows, it draws nothing
// and the flag stays.
TEST_F(NetworkPages, BackFromTheGameTheLoadingAnimationFillsTheFramesUntilAScreenShows)
{
    struct Case
    {
        const char* name;
        bool screen;
        double frameSeconds;
        uint32_t drawn; // of four frames
    };
    const Case cases[] = {{"no screen, 1/20 s frames", false, 0.05, 4},
                          {"no screen, 1/50 s frames", false, 0.02, 2},
                          {"a screen shown", true, 0.05, 0}};
    static double loadClock = 1000.0;
    muloQuillaneSystemServices services = muloQuillaneSystem_DefaultServices();
    services.now = [] { return loadClock; };
    services.isMainThread = [] { return true; };
    muloQuillaneSystem_SetServices(&services);
    mePlayerProfileManager::CreateInstance(0);
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    PageHost host;
    auto* playing = Add<mmFlowPage_Playing>(4024, static_cast<mmNetworkFlowHost*>(&host));
    ASSERT_NE(AddLocalPlayer(), nullptr);
    Show(4024);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        loadClock += 1.0;
        profiles->SetScreenChanging(true);
        host.screen = c.screen;
        playing->SetState(mmPlayingState_BackInFrontEnd);
        const uint32_t before = muloQuillaneSystem_GetLoadAnimationFrameCount();
        for (int frame = 0; frame < 4; ++frame)
        {
            loadClock += c.frameSeconds;
            m_ui->Update();
        }
        EXPECT_EQ(muloQuillaneSystem_GetLoadAnimationFrameCount() - before, c.drawn);
        EXPECT_EQ(profiles->IsScreenChanging(), c.drawn == 0);
        EXPECT_EQ(playing->GetState(), mmPlayingState_BackInFrontEnd);
    }
    profiles->SetScreenChanging(false);
    Add<mmFlowPage>(4005);
    Show(4005);
    EXPECT_TRUE(profiles->IsScreenChanging()) << "set on leaving the page";
    mePlayerProfileManager::DestroyInstance();
    muloQuillaneSystem_SetServices(nullptr);
}

namespace
{
// The rows of a table of the game database, a column's texts joined.
std::vector<std::string> Column(const char* table, const char* column)
{
    std::vector<std::string> texts;
    fwTable* found = fwDatabaseSet_GameDatabase()->FindTable(table);
    for (uint32_t i = 0; found != nullptr && i < found->GetRecordCount(); ++i)
        texts.emplace_back(found->GetRecordAt(i).GetText(column));
    return texts;
}

fwTable* MakeTable(const char* name, std::initializer_list<std::pair<const char*, const char*>> rows, const char* second)
{
    fwTable* table = mmUiScreen_CreateTable(name, {{"ID", 16, false, false}, {second, 256, false, false}});
    for (const auto& [id, text] : rows)
    {
        fwRecordItem record = table->AddRecord();
        record.SetFieldFromString("ID", id);
        record.SetFieldFromString(second, text);
    }
    return table;
}
} // namespace

// On Create Match a ranked game lists the page's fields but ranked, the description and the
// private slots, and of the options only the plane pack, with no modifiers; an unranked one off
// the LAN lists the private slots, the limits and the pack, and the modifiers apart.
TEST_F(FlowPages, TheOptionsTablesOfRankedAndUnrankedGames)
{
    Add<mmFlowPage>(4008);
    Show(4008);
    struct Case
    {
        const char* gameType;
        std::vector<std::string> filterIds;
        std::vector<std::string> types;
        std::vector<std::string> modifiers;
    };
    const Case cases[] = {
        {"ranked", {"1013", "1020", "777006"}, {"Field", "Field", "Game"}, {}},
        {"unranked",
         {"1013", "1014", "1020", "777002", "777003", "777006"},
         {"Field", "Field", "Field", "Game", "Game", "Game"},
         {"777011"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        SetMeta("feMPGameType", c.gameType);
        MakeTable("NetworkUI_Fields",
                  {{"1012", "Name"}, {"1013", "Public"}, {"1014", "Private"}, {"1015", "Ranked"}, {"1020", "Mode"}},
                  "Label");
        MakeTable("NetworkUI_GameDetails",
                  {{"777002", "IDS_time_limit"}, {"777003", "IDS_kill_limit"}, {"777006", "IDS_plane_pack"},
                   {"777011", "IDS_health"}, {"777001", "IDS_map"}},
                  "Name");
        mmFilterScreen screen;
        screen.SetRequestedState(mmFilterScreen::State_CreateGame);
        screen.Update(0.0f);
        EXPECT_EQ(screen.GetState(), mmFilterScreen::State_CreateGame);
        EXPECT_EQ(Column("FilterTable", "ID"), c.filterIds);
        EXPECT_EQ(Column("FilterTable", "Type"), c.types);
        EXPECT_EQ(Column("ModifierTable", "ID"), c.modifiers);
        EXPECT_EQ(Meta("ngPageUpdated"), "1");
    }
}
