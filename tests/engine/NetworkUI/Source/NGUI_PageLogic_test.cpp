// The page logics' online work against a started network system whose active lobby is its online
// lobby (or the LAN lobby, where that work must not run), under a scripted flow: the connection
// error page's error 32, the create and creating pages' game and their error 10, the logging-in
// and accepting-invite pages' stored account, the games-found page's browse.

#include "NetworkUI/NGUI_PageLogic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NGUI_TestFlow.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "TW_TestSupport.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
// The ids of the errors raised, in order; each is claimed (as the error dialog does), so it stays
// raised until resolved.
class RaisedErrors : public ngErrorListener
{
public:
    void OnErrorRaised(ngError& error) override
    {
        ids.push_back(int32_t(error.GetId()));
        error.SetResolution(ngErrorResolution_Claimed);
    }
    void OnErrorResolved(ngError& error) override { resolved.emplace_back(int32_t(error.GetId()), error.GetResolution()); }
    std::vector<int32_t> ids;
    // (id, resolution) as each goes.
    std::vector<std::pair<int32_t, int32_t>> resolved;
};

class ngUiPageLogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        m_system->Start(16, 15);
        m_system->PollStartup();
        // The page logics' calls, recorded by the lobby base's least form in the online lobby's place.
        m_system->SetOnlineLobby(std::make_unique<ngLobbyStandIn>("online lobby"));
        m_online = static_cast<ngLobbyStandIn*>(m_system->GetOnlineLobby());
        m_online->Initialise(0);
        m_system->GetErrorManager()->AddListener(&m_errors);
        m_manager = ngUiManager::CreateInstance();
    }
    void TearDown() override
    {
        ngUiManager::DestroyInstance();
        m_system->GetErrorManager()->RemoveListener(&m_errors);
        m_system->SetActiveLobby(nullptr);
        m_system->GetTransport()->Shutdown();
        m_system->Shutdown();
        m_system.reset();
        ngMarshallingRegistrar::Shutdown();
    }
    // Online play (the online lobby active, the manager's flow online) or LAN play.
    ngTestFlow& Play(bool online)
    {
        m_system->SetActiveLobby(online ? m_system->GetOnlineLobby() : m_system->GetLanLobby());
        auto* flow = new ngTestFlow;
        flow->fields = {{1012, ngUiFieldType_String, 0, "Sortie"},
                        {1013, ngUiFieldType_Integer, 0, "9"},
                        {1014, ngUiFieldType_Integer, 0, "2"}};
        m_manager->AdoptFlow(flow, online);
        EXPECT_EQ(ngUiPageLogic_IsOnline(), online);
        return *flow;
    }
    // The online lobby's frames until it rests (a bounded number).
    void Settle()
    {
        for (int i = 0; i < 4; ++i)
            m_online->Update();
    }

    std::unique_ptr<ngSystem> m_system;
    ngLobbyStandIn* m_online = nullptr;
    ngUiManager* m_manager = nullptr;
    RaisedErrors m_errors;
};
} // namespace

// The connection-error page raises error 32 once it is entered online, unless 32 is already the
// top error; in LAN play it raises nothing.
TEST_F(ngUiPageLogicTest, TheConnectionErrorPageRaisesItsErrorOnlyOnlineAndOnce)
{
    struct Case
    {
        bool online;
        int32_t alreadyRaised;
        std::vector<int32_t> raised;
    };
    const Case cases[] = {
        {true, 0, {32}},
        {true, 32, {32}},
        {true, 33, {33, 32}},
        {false, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.online ? "online" : "LAN") + " after " + std::to_string(c.alreadyRaised));
        Play(c.online);
        m_errors.ids.clear();
        if (c.alreadyRaised != 0)
            m_system->GetErrorManager()->PostError(ngErrorID(c.alreadyRaised), ngErrorFlag_Dismiss);
        ngUiPage multiplayer(ngUiPageID_Multiplayer);
        ngUiPage page(ngUiPageID_ConnectionError);
        page.Enter(&multiplayer);
        EXPECT_EQ(m_errors.ids, c.raised);
        m_system->GetErrorManager()->ResolveAllErrors(3, 3);
    }
}

// Online, the creating page makes the create page's game (its name and slot counts, one public
// slot shown fewer), executes Success once when the lobby holds it, and posts error 10 when it is
// left for anything but the lobby with no Cancel since it was entered; in LAN play it does none
// of that.
TEST_F(ngUiPageLogicTest, TheCreatingPageMakesTheGameAndReportsAFailedCreation)
{
    struct Case
    {
        const char* name;
        bool online;
        bool cancel;
        int32_t leaveFor;
        bool created;
        std::vector<int32_t> raised;
    };
    const Case cases[] = {
        {"online, into the lobby", true, false, ngUiPageID_WaitingForPlayers, true, {}},
        {"online, back to the menu", true, false, ngUiPageID_Multiplayer, true, {10}},
        {"online, to the error page", true, false, ngUiPageID_Error, true, {10}},
        {"online, cancelled", true, true, ngUiPageID_Multiplayer, true, {}},
        {"LAN", false, false, ngUiPageID_Multiplayer, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngTestFlow& flow = Play(c.online);
        m_online->CancelLobby();
        Settle();
        ASSERT_EQ(m_online->GetCurrentState(), ngLobbyState_Initialised);
        m_errors.ids.clear();
        ngUiPage menu(ngUiPageID_Multiplayer);
        ngUiPage create(ngUiPageID_CreateMatch);
        ngUiPage creating(ngUiPageID_CreatingGame);
        ngUiPage next(c.leaveFor);
        create.Enter(&menu);
        flow.pageId = ngUiPageID_CreateMatch;
        m_manager->Update();
        ASSERT_TRUE(m_manager->ExecuteAction(ngUiActionID_Create));
        EXPECT_EQ(flow.fields[1].text, c.online ? "8" : "9") << "the public field online shows one fewer";
        EXPECT_EQ(flow.fields[2].text, "2");
        create.Leave(&creating);
        creating.Enter(&create);
        flow.executed.clear();
        for (int frame = 0; frame < 6; ++frame)
        {
            creating.Update();
            m_online->Update();
        }
        if (c.created)
        {
            EXPECT_EQ(m_online->GetCurrentState(), ngLobbyState_InLobby);
            EXPECT_STREQ(m_online->GetGameDetails().GetName(), "Sortie");
            EXPECT_EQ(m_online->GetGameDetails().m_publicSlots, 9);
            EXPECT_EQ(m_online->GetGameDetails().m_privateSlots, 2);
            EXPECT_EQ(flow.executed, std::vector<int32_t>({ngUiActionID_Success})) << "Success once";
        }
        else
        {
            EXPECT_EQ(m_online->GetCurrentState(), ngLobbyState_Initialised);
            EXPECT_TRUE(flow.executed.empty());
        }
        if (c.cancel)
            m_manager->ExecuteAction(ngUiActionID_Cancel);
        creating.Leave(&next);
        EXPECT_EQ(m_errors.ids, c.raised);
        m_system->GetErrorManager()->ResolveAllErrors(3, 3);
    }
}

// Coming back from the debriefing online, the creating page makes the last game again with no
// slot filled, after cancelling the old lobby.
TEST_F(ngUiPageLogicTest, TheCreatingPageRemakesTheLastGameAfterTheDebriefing)
{
    ngTestFlow& flow = Play(true);
    m_online->CancelLobby();
    Settle();
    ngLobby_GameDetails last;
    last.SetName("Last patrol");
    last.m_publicSlots = 6;
    last.m_publicSlotsFilled = 4;
    last.m_privateSlotsFilled = 1;
    ASSERT_TRUE(m_online->CreateGame(last));
    Settle();
    ASSERT_EQ(m_online->GetCurrentState(), ngLobbyState_InLobby);
    ngUiPage debrief(ngUiPageID_GameDebriefing);
    ngUiPage creating(ngUiPageID_CreatingGame);
    ngUiPage lobby(ngUiPageID_WaitingForPlayers);
    creating.Enter(&debrief);
    flow.executed.clear();
    for (int frame = 0; frame < 8 && flow.executed.empty(); ++frame)
    {
        m_online->Update();
        creating.Update();
    }
    EXPECT_EQ(flow.executed, std::vector<int32_t>({ngUiActionID_Success}));
    EXPECT_STREQ(m_online->GetGameDetails().GetName(), "Last patrol");
    EXPECT_EQ(m_online->GetGameDetails().m_publicSlots, 6);
    EXPECT_EQ(m_online->GetGameDetails().m_publicSlotsFilled, 0);
    EXPECT_EQ(m_online->GetGameDetails().m_privateSlotsFilled, 0);
    creating.Leave(&lobby);
    EXPECT_TRUE(m_errors.ids.empty());
}

// The logging-in page stores the online services' player (online, unless the login page is what
// was left) and signs in the users chosen; the accepting-invite page stores it in any mode.
TEST_F(ngUiPageLogicTest, LoggingInAndAcceptingAnInviteStoreTheOnlinePlayer)
{
    struct Case
    {
        const char* name;
        bool online;
        int32_t page;
        int32_t from;
        int32_t stored;
    };
    const Case cases[] = {
        {"online, logging in from the play page", true, ngUiPageID_LoggingIn, ngUiPageID_PlayOnline, 1},
        {"online, logging in from the login page", true, ngUiPageID_LoggingIn, ngUiPageID_Login, 0},
        {"LAN, logging in", false, ngUiPageID_LoggingIn, ngUiPageID_PlayOnline, 0},
        {"online, accepting an invite", true, ngUiPageID_AcceptingGameInvitation, ngUiPageID_External, 1},
        {"LAN, accepting an invite", false, ngUiPageID_AcceptingGameInvitation, ngUiPageID_External, 1},
    };
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ASSERT_NE(accounts, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Play(c.online);
        ngUserAccount* user = accounts->GetUser(0);
        user->m_userName = crString("Pilot");
        user->m_kind = ngUserAccount::LAN;
        user->m_state = ngUserAccount::State_Chosen;
        const int32_t before = m_online->GetStoredLoggedInCount();
        ngUiPage from(c.from);
        ngUiPage page(c.page);
        page.Enter(&from);
        EXPECT_EQ(m_online->GetStoredLoggedInCount() - before, c.stored);
        EXPECT_EQ(user->m_state, c.page == ngUiPageID_LoggingIn ? int32_t(ngUserAccount::State_SignedIn)
                                                               : int32_t(ngUserAccount::State_Chosen));
        user->Reset();
    }
}

// The games-found page browses from its entry in every mode; only online does leaving it stop
// the browse (the local-network flow stops its own).
TEST_F(ngUiPageLogicTest, TheGamesFoundPageBrowsesAndStopsOnlyOnline)
{
    for (const bool online : {true, false})
    {
        SCOPED_TRACE(online ? "online" : "LAN");
        Play(online);
        ngLobby* lobby = m_system->GetActiveLobby();
        lobby->QueueState(ngLobbyState_Initialised);
        ngUiPage menu(ngUiPageID_Multiplayer);
        ngUiPage found(ngUiPageID_BrowseMatchesResult);
        found.Enter(&menu);
        EXPECT_EQ(lobby->GetQueuedState(), ngLobbyState_BrowsingGames);
        found.Leave(&menu);
        EXPECT_EQ(lobby->GetQueuedState(), online ? ngLobbyState_Initialised : ngLobbyState_BrowsingGames);
    }
}

// Online, entering the multiplayer menu gives the users signing in or signed in the online
// player's principal id (0 while the player is logged out) as their online id; other users,
// LAN play and a game without the online services' binding keep theirs.
TEST_F(ngUiPageLogicTest, TheMultiplayerMenuGivesSignedInUsersTheOnlineId)
{
    const bool savedThreads = Ostrel::GetUseThreads();
    Ostrel::SetUseThreads(false);
    Ostrel::Core::AcquireInstance();
    struct Case
    {
        const char* name;
        bool online;
        bool binding;
        uint64_t chosen, signedIn, empty;
    };
    const Case cases[] = {
        {"online", true, true, 0, 0, 77},
        {"online without the binding", true, false, 77, 77, 77},
        {"LAN", false, true, 77, 77, 77},
    };
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ASSERT_NE(accounts, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Play(c.online);
        std::unique_ptr<Ostrel::CVLobbyBinding> binding;
        if (c.binding)
            binding = std::make_unique<Ostrel::CVLobbyBinding>(
                Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", "password"));
        const int32_t states[3] = {ngUserAccount::State_Chosen, ngUserAccount::State_SignedIn, ngUserAccount::State_Empty};
        for (int32_t i = 0; i < 3; ++i)
        {
            accounts->GetUser(i)->m_state = states[i];
            accounts->GetUser(i)->m_id = 77;
        }
        ngUiPage login(ngUiPageID_LoggingIn);
        ngUiPage menu(ngUiPageID_Multiplayer);
        menu.Enter(&login);
        EXPECT_EQ(accounts->GetUser(0)->m_id, c.chosen);
        EXPECT_EQ(accounts->GetUser(1)->m_id, c.signedIn);
        EXPECT_EQ(accounts->GetUser(2)->m_id, c.empty);
        for (int32_t i = 0; i < 3; ++i)
            accounts->GetUser(i)->Reset();
    }
    Ostrel::Core::ReleaseInstance();
    Ostrel::SetSingleThreadedMode(false);
    Ostrel::SetUseThreads(savedThreads);
}

// Cancel executed on the lobby page cancels the lobby and announces this machine's node as gone
// (reason 100) to the rest of the mesh; Cancel on another page does neither.
TEST_F(ngUiPageLogicTest, CancellingTheLobbyAnnouncesThisMachineLeft)
{
    struct Case
    {
        int32_t page;
        bool announced;
    };
    for (const Case& c : {Case{ngUiPageID_WaitingForPlayers, true}, Case{ngUiPageID_JoiningGame, false}})
    {
        SCOPED_TRACE(c.page);
        ngTestFlow& flow = Play(false);
        ngLobby* lobby = m_system->GetActiveLobby();
        lobby->QueueState(ngLobbyState_InLobby);
        lobby->Update();
        ngUiPage menu(ngUiPageID_Multiplayer);
        ngUiPage waiting(ngUiPageID_WaitingForPlayers);
        waiting.Enter(&menu);
        flow.pageId = c.page;
        m_manager->Update();
        twLogCapture log;
        lobby->QueueState(ngLobbyState_InLobby);
        ASSERT_TRUE(m_manager->ExecuteAction(ngUiActionID_Cancel));
        const std::string announce =
            "ngSystem::AnnounceDisconnection(" + std::to_string(m_system->GetPeerList()->GetLocalNodeId()) + ", 100)";
        EXPECT_EQ(log.Text().find(announce) != std::string::npos, c.announced) << log.Text();
        EXPECT_EQ(lobby->GetQueuedState() == ngLobbyState_CancelLobby, c.announced);
        waiting.Leave(&menu);
    }
}

// Leaving the error page acknowledges what it showed: every error still up behind it (a failed
// join's time-out, claimed as the error dialog claims it) goes, the top one with resolution 3 and
// the rest automatically, whichever page follows. Leaving another page leaves them up.
TEST_F(ngUiPageLogicTest, LeavingTheErrorPageResolvesTheErrorsStillUp)
{
    struct Case
    {
        const char* name;
        int32_t leaving;
        int32_t next;
        std::vector<int32_t> raised;
        bool resolved;
    };
    const Case cases[] = {
        {"a failed join's time-out, Back", ngUiPageID_Error, ngUiPageID_Multiplayer, {5}, true},
        {"two errors, Retry", ngUiPageID_Error, ngUiPageID_Login, {5, 6}, true},
        {"none up", ngUiPageID_Error, ngUiPageID_Multiplayer, {}, true},
        {"another page", ngUiPageID_JoiningGame, ngUiPageID_Multiplayer, {5}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Play(true);
        ngErrorManager* errors = m_system->GetErrorManager();
        for (int32_t id : c.raised)
            errors->PostError(ngErrorID(id), ngErrorFlag_Dismiss);
        ASSERT_EQ(errors->HasErrors(), !c.raised.empty());
        const int32_t top = c.raised.empty() ? 0 : int32_t(errors->GetTopError()->GetId());
        m_errors.resolved.clear();
        ngUiPage previous(ngUiPageID_JoiningGame);
        ngUiPage page(c.leaving);
        ngUiPage next(c.next);
        page.Enter(&previous);
        twLogCapture log;
        page.Leave(&next);
        if (!c.resolved)
        {
            EXPECT_TRUE(m_errors.resolved.empty());
            EXPECT_TRUE(errors->HasErrors());
            errors->ResolveAllErrors(3, 3);
            continue;
        }
        EXPECT_FALSE(errors->HasErrors());
        ASSERT_EQ(m_errors.resolved.size(), c.raised.size());
        for (const auto& [id, resolution] : m_errors.resolved)
            EXPECT_EQ(resolution, id == top ? ngErrorOption_Dismiss : ngErrorResolution_Automatic) << id;
        // Nothing up: nothing is resolved (and nothing logged).
        EXPECT_EQ(log.Text().find("Resolving ALL errors") != std::string::npos, !c.raised.empty()) << log.Text();
    }
}

// The online lobby reads the kit UI's page as the manager shows it, through the hook the manager
// registers: the manager's current page while its flow is the online one; with the local-network
// flow, no flow or no manager the hook gives no answer and the kit flow's own page is read (none
// here: 0).
TEST_F(ngUiPageLogicTest, TheOnlineLobbyReadsTheManagersPageOnTheOnlineFlow)
{
    ngOstrelKit kit;
    int32_t page = -1;
    EXPECT_FALSE(ngUiManager::GetOnlineLobbyPageId(page)) << "no flow yet";
    for (bool online : {true, false})
    {
        SCOPED_TRACE(online ? "online" : "LAN");
        ngTestFlow& flow = Play(online);
        flow.pageId = ngUiPageID_Multiplayer;
        m_manager->Update();
        flow.pageId = ngUiPageID_BrowseMatches;
        // The kit page moved; the manager shows it from its next frame.
        EXPECT_EQ(kit.GetCurrentPageId(), online ? int32_t(ngUiPageID_Multiplayer) : 0);
        m_manager->Update();
        EXPECT_EQ(kit.GetCurrentPageId(), online ? int32_t(ngUiPageID_BrowseMatches) : 0);
        EXPECT_EQ(ngUiManager::GetOnlineLobbyPageId(page), online);
    }
    ngUiManager::DestroyInstance();
    m_manager = nullptr;
    EXPECT_FALSE(ngUiManager::GetOnlineLobbyPageId(page));
    EXPECT_EQ(kit.GetCurrentPageId(), 0);
}
