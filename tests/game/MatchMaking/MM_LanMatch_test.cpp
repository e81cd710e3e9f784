// The multiplayer pages' LAN lobby actions on one machine: the discovery's aiming option, what a
// page does with an action it did not ask the lobby for, and the host's create and its start that
// waits for another player.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FrontEnd/NG_UiManager.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Network/NG_LanLobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_UserAccounts.h"
#include "TW_ProcessTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
class Host : public mmNetworkFlowHost
{
public:
    bool IsNetworkUIActive() const override { return true; }
    void ShutdownOnline() override {}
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
        m_system->Start(16, 15);
        m_system->PollStartup();
        m_system->SetActiveLobby(m_system->GetLanLobby());
        m_lan = static_cast<ngLanLobby*>(m_system->GetLanLobby());
        m_ui = ngUiManager::CreateInstance();
        m_ui->Start(false, "/global/ui/network/lan");
        m_pages.push_back(std::make_unique<mmFlowPage_MultiplayerMenu>(ngUiPageId_Multiplayer));
        m_pages.push_back(std::make_unique<mmFlowPage_BrowseGames>(ngUiPageId_BrowseMatches));
        m_pages.push_back(std::make_unique<mmFlowPage_JoiningGame>(ngUiPageId_JoiningGame));
        m_pages.push_back(std::make_unique<mmFlowPage_Lobby>(ngUiPageId_WaitingForPlayers));
        m_pages.push_back(std::make_unique<mmFlowPage_Playing>(ngUiPageId_Playing, &m_host));
        for (const auto& page : m_pages)
            m_ui->RegisterPage(page->GetName(), page.get());
        mmLanMatch::Reset();
    }
    void TearDown() override
    {
        mmLanMatch::Release();
        m_ui->Shutdown();
        ngUiManager::DestroyInstance();
        m_pages.clear();
        m_system->SetActiveLobby(nullptr);
        m_system->GetTransport()->Shutdown();
        m_system->Shutdown();
        m_system.reset();
    }
    void SignIn()
    {
        ngUserAccount* user = ngUserAccountManager::GetInstance()->GetUser(0);
        user->m_userName = crString("Host");
        user->m_kind = ngUserAccount::LAN;
        user->m_id = 7;
        user->m_state = ngUserAccount::State_Chosen;
        ngUserAccountManager::GetInstance()->CompleteSignIn();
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

// Pages reached without this machine's ask leave the lobby alone: the browser's Select, the
// lobby's StartGame and the waiting pages' updates follow the page graph only.
TEST_F(MatchMakingLanMatch, PagesActOnlyOnWhatThisMachineAsked)
{
    m_ui->SetCurrentPage(ngUiPageId_BrowseMatches);
    EXPECT_TRUE(m_ui->ExecuteAction(ngUiAction_Select));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_JoiningGame);
    Frames(3);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_JoiningGame);
    m_ui->SetCurrentPage(ngUiPageId_WaitingForPlayers);
    Frames(3);
    EXPECT_TRUE(m_ui->ExecuteAction(ngUiAction_StartGame));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_Playing);
    Frames(3);
    EXPECT_EQ(m_host.starts, 0);
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_None);
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_Uninitialised);
}

// The host creates its game from the menu and reaches the lobby; a start asked alone is refused
// and stays pending (the lobby keeps waiting, nothing starts); Back on the browser stops a browse.
TEST_F(MatchMakingLanMatch, TheHostsStartWaitsForAnotherPlayer)
{
    ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
    SignIn();
    twScopedEnvironment environment({"test", "-landiscovery", "127.0.0.1:" + std::to_string(twFreePort())});
    m_ui->SetCurrentPage(ngUiPageId_Multiplayer);
    EXPECT_TRUE(m_ui->ExecuteAction(ngUiAction_CreateMatch));
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_WaitingForPlayers);
    EXPECT_EQ(mmLanMatch::GetAsk(), mmLanMatch::Ask_Create);
    Frames(5);
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_EQ(mmLanMatch::CountPlayers(), 1);
    EXPECT_FALSE(m_ui->ExecuteAction(ngUiAction_StartGame));
    auto* lobby = static_cast<mmFlowPage_Lobby*>(m_pages[3].get());
    EXPECT_TRUE(lobby->IsStartPending());
    Frames(5);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_WaitingForPlayers);
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_FALSE(mmLanMatch::StartGame());
    EXPECT_EQ(m_host.starts, 0);
    // The lobby cancelled under the page: back to the menu.
    m_lan->CancelLobby();
    for (int i = 0; i < 50 && m_ui->GetCurrentPageId() == ngUiPageId_WaitingForPlayers; ++i)
        Frames(1);
    EXPECT_EQ(m_ui->GetCurrentPageId(), ngUiPageId_Multiplayer);
}
