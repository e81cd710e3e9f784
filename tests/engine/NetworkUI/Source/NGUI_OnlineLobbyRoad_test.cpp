// The online lobby against twkitserver on 127.0.0.1, with the game's real network system, lobby,
// kit and transport: the lobby makes the kit's online UI host from the server settings, the
// online flow is driven through the manager as the "NetworkUI_" functions drive it (Play Online,
// log in with the fixture account), the multiplayer menu's logged-in page has the lobby fetch its
// public URL through the server's NAT echo over the game's own socket, and the create-match road
// (4008, 4019, 4022) ends with the lobby hosting (Initialised, CreatingGame, InLobby).
// Neither credential is logged.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "KV_PlayerTest.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageID.h"
#include "TW_KitServer.h"
#include "TW_TestSupport.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/Security/Credentials.h"

namespace ngUiOnlineLobbyRoadTests
{
using namespace Ostrel;

alignas(16) char s_poolMemory[128 * 1024];
const char* const kPassword = "Spitfire-Mk1a";

struct RaisedErrors : ngErrorListener
{
    void OnErrorRaised(ngError& error) override
    {
        ids.push_back(int32_t(error.GetId()));
        error.Claim();
    }
    std::vector<int32_t> ids;
};

class ngUiOnlineLobbyRoad : public kvPlayerTest::PlayerTest
{
protected:
    void SetUp() override
    {
        kvPlayerTest::PlayerTest::SetUp();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        ngSystemStartParams params;
        params.useOnlineLobby = true;
        m_system->Start(params);
        m_system->PollStartup();
        ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
        m_system->GetErrorManager()->AddListener(&m_errors);
        static const int32_t pool = mem_CreateDlmallocPool("online lobby road", s_poolMemory, sizeof(s_poolMemory), 0);
        ASSERT_GE(pool, 0);
        ngUiManager::CreateInstance(pool);
        // The road's pages, as the front end adds them: each runs its page logic.
        for (int32_t id : {ngUiPageID_PlayOnline, ngUiPageID_Login, ngUiPageID_LoggingIn, ngUiPageID_ConnectionError,
                           ngUiPageID_Multiplayer, ngUiPageID_CreateMatch, ngUiPageID_CreatingGame,
                           ngUiPageID_DeletingGame, ngUiPageID_WaitingForPlayers})
        {
            m_pages.push_back(std::make_unique<ngUiPage>(id));
            ngUiManager::GetInstance()->AddPage(m_pages.back().get(), crString(""));
        }
    }
    void TearDown() override
    {
        if (ngUiManager* manager = ngUiManager::GetInstance())
        {
            manager->Shutdown();
            ngUiManager::DestroyInstance();
        }
        m_pages.clear();
        if (m_system)
        {
            if (ngLobby* lobby = m_system->GetOnlineLobby())
                lobby->Shutdown();
            m_system->GetErrorManager()->RemoveListener(&m_errors);
            m_system->SetActiveLobby(nullptr);
            m_system->GetTransport()->Shutdown();
            m_system->Shutdown();
            m_system.reset();
        }
        ngMarshallingRegistrar::Shutdown();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        ngOstrelLobby::ResetServerSettings();
        kvPlayerTest::PlayerTest::TearDown();
    }
    static ngUiManager& Manager() { return *ngUiManager::GetInstance(); }
    ngOstrelLobby& Lobby() { return *static_cast<ngOstrelLobby*>(m_system->GetOnlineLobby()); }
    template <class Call>
    static auto Locked(Call call)
    {
        ngUiLockHolder lock;
        Manager().GetFlow()->CreateLockObject(lock);
        return call(*Manager().GetFlow());
    }
    // One frame: the network update (the lobby's), then the manager's.
    void Frame()
    {
        m_system->Update();
        Manager().Update();
    }
    // Frames until the condition holds, at most about 30 s.
    template <class Condition>
    bool FramesUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            Frame();
            if (condition())
                return true;
            usleep(10000);
        }
        return false;
    }
    bool FramesUntilPage(int32_t page)
    {
        return FramesUntil([page] {
            return Locked([page](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId() == page && !flow.IsBusy(); });
        });
    }
    static bool Choose(int32_t item)
    {
        return Manager().FocusOnElement(item) && Manager().ExecuteAction(UIActionID::Select - 2000);
    }
    // Logged in at the multiplayer menu, the lobby's public URL acquired.
    void LoggedIn(int serverPort)
    {
        ASSERT_TRUE(ngOstrelLobby::SetServerSettings("127.0.0.1", uint16_t(serverPort), kvPlayerTest::kAccessKey, ""));
        Lobby().Initialise(0);
        ASSERT_NE(Lobby().GetKit().GetHost(), nullptr);
        Manager().CreateFlow(true, "");
        Frame();
        ASSERT_EQ(Lobby().GetCurrentState(), ngLobbyState_Initialised);
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::PlayOnline - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::PlayOnline));
        ASSERT_TRUE(Choose(UIMenuItemID::Login));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Login));
        Manager().SetFieldValueString(UIFieldID::Username, crString("wingleader"));
        Manager().SetFieldValueString(UIFieldID::Password, crString(kPassword));
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Login - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::Multiplayer));
        // The fetch ends within its 30 s deadline, one way or the other.
        ASSERT_TRUE(FramesUntil([this] {
            return Lobby().GetInitialisedState().GetStep() >= ngOstrelInitialisedLobbyState::Acquired;
        }));
    }
    bool Acquired() { return Lobby().GetInitialisedState().GetStep() == ngOstrelInitialisedLobbyState::Acquired; }

    std::unique_ptr<ngSystem> m_system;
    std::vector<std::unique_ptr<ngUiPage>> m_pages;
    RaisedErrors m_errors;
};

TEST_F(ngUiOnlineLobbyRoad, CreateAMatchAndHostIt)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    twLogCapture log;
    LoggedIn(server.GetPort());
    // The kit's echo request goes to its NAT traversal end point (the fixture's secure port),
    // which answers it: the public URL is the game's own socket as the server sees it.
    ASSERT_TRUE(Acquired()) << "the public URL's fetch failed";
    EXPECT_TRUE(m_errors.ids.empty());
    Ostrel::StationURL publicUrl;
    ASSERT_TRUE(Lobby().GetKit().GetPublicUrl(publicUrl));
    EXPECT_EQ(publicUrl.GetPort(), m_system->GetTransport()->GetLocalPort()) << "the game's own socket";
    EXPECT_EQ(std::string(publicUrl.GetAddress().CStr()), "127.0.0.1");
    ASSERT_TRUE(Choose(UIMenuItemID::CreateMatch));
    ASSERT_TRUE(FramesUntilPage(UIPageID::CreateMatch));
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Create - 2000));
    ASSERT_TRUE(FramesUntilPage(UIPageID::WaitingForPlayers))
        << "page " << Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }) << ", lobby state "
        << Lobby().GetCurrentState();
    EXPECT_EQ(Lobby().GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_TRUE(m_system->IsHost());
    CVGameContext& game = *Lobby().GetKit().GetHost()->GetLobbyBinding()->GetGameContext();
    EXPECT_NE(Locked([&](ngUiAbstractFlow&) { return game.GetGatheringId(); }), 0u);
    // The game is registered as the kit's creating page completes: the lobby then asks the
    // server to make this station the session host (refused before, with no gathering id).
    EXPECT_TRUE(FramesUntil([this] { return !Lobby().IsSessionHostPending(); }));
    EXPECT_TRUE(Lobby().IsSessionHostAsked());
    // The game's URLs: the fetched public one (type 2), then each local interface (type 1), all
    // on the game's own port and, as the game context keeps them, with the login's connection id.
    const Credentials* credentials = Lobby().GetKit().GetHost()->GetLobbyBinding()->GetPlayerContext()->GetCredentials();
    ASSERT_NE(credentials, nullptr);
    const int32_t connection = int32_t(credentials->GetConnectionId());
    EXPECT_NE(connection, 0);
    const std::vector<StationURL> urls = Locked([&](ngUiAbstractFlow&) {
        const StationURLList* list = game.GetLocalURLs();
        return list != nullptr ? std::vector<StationURL>(list->begin(), list->end()) : std::vector<StationURL>();
    });
    ASSERT_GE(urls.size(), 2u);
    for (size_t i = 0; i < urls.size(); ++i)
    {
        SCOPED_TRACE(urls[i].CStr());
        EXPECT_EQ(urls[i].GetType(), i == 0 ? 2 : 1);
        EXPECT_EQ(urls[i].GetCVConnectionID(), connection);
        EXPECT_EQ(urls[i].GetPort(), m_system->GetTransport()->GetLocalPort());
        EXPECT_EQ(urls[i].GetURLType(), StationURL::UDP);
    }
    EXPECT_EQ(std::string(urls[0].GetAddress().CStr()), "127.0.0.1");
    EXPECT_TRUE(m_errors.ids.empty());
    const std::string text = log.Text();
    // The host road's transitions, in order, creating only once the fetch has ended.
    size_t at = 0;
    for (const char* step : {"Uninitialised => ngLobbyState_Initialised", "Initialised => ngLobbyState_CreatingGame",
                             "CreatingGame => ngLobbyState_InLobby"})
    {
        at = text.find(std::string("ngOstrelLobby performing state transition ngLobbyState_") + step, at);
        EXPECT_NE(at, std::string::npos) << step;
        if (at == std::string::npos)
            break;
    }
    EXPECT_EQ(text.find("Current gathering is an invalid gathering"), std::string::npos);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << "the password is never logged";
    EXPECT_EQ(text.find(kvPlayerTest::kAccessKey), std::string::npos) << "nor the access key";
}

} // namespace ngUiOnlineLobbyRoadTests
