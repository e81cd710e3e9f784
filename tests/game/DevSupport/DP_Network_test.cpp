#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DS_TestFont.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "DevSupport/DebugPages/DP_Network.h"
#include "DevSupport/TW_DebugControls.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/NG_PeerList.h"
#include "PM_RenderControl.h"
#include "RUDP_Host.h"
#include "TW_TestSupport.h"

namespace
{
// A network game's page over a peer list of four nodes (this machine is node 1) and a transport
// host of two peers, both connected.
class NetworkPageTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        pmRenderControl_SetApplicationActive(true);
        pmFont* font = dsTest_ManageFont(m_files);
        ASSERT_NE(font, nullptr);
        pmFont_ManageFont(pmFont_AddReference(font), "Calibri");  // a network game's overlay font
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance();
        meGameState::CreateInstance()->RunNetwork = true;
        twDebugInput::CreateInstance();
        twDebugPageManager::CreateInstance();
        m_peers.reset(new ngPeerList(4, 4));
        m_peers->SetLocalNodeId(1);
        m_peers->GetNode(1)->m_inUse = true;
        m_peers->GetNode(1)->m_id = 1;
        m_host.reset(new RudpHost());
        m_host->peers = m_transportPeers;
        m_host->peerCount = 2;
        for (RudpPeer& peer : m_transportPeers)
            peer.state = RUDP_PEER_STATE_CONNECTED;
    }
    void TearDown() override
    {
        m_peers.reset();
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        meGameState::DestroyInstance();
        pmFont_ShutdownManagedFonts();
    }

    dpNetwork& MakePage(bool hud = false)
    {
        m_page = new dpNetwork(hud);
        twDebugPageManager::GetInstance()->AddPage(m_page);
        return *m_page;
    }
    std::vector<std::string> Texts(double now)
    {
        std::vector<std::string> texts;
        for (const dpNetwork::Line& line : m_page->BuildLines(now, m_peers.get(), m_host.get()))
            texts.push_back(line.text);
        return texts;
    }
    twDebugControlButton* Button(const char* label) const
    {
        for (twDebugControl* control : m_page->GetControls())
            if (control->GetText() != nullptr && std::string(control->GetText()) == label)
                return static_cast<twDebugControlButton*>(control);
        return nullptr;
    }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    std::unique_ptr<ngPeerList> m_peers;
    std::unique_ptr<RudpHost> m_host;
    RudpPeer m_transportPeers[2];
    dpNetwork* m_page = nullptr;
};

bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

// "Change display" four times comes back to the compact view; the buttons sit one row of 55 apart
// and the sliders follow them.
TEST_F(NetworkPageTest, ChangeDisplayCyclesFourModesAndControlsAreInRows)
{
    dpNetwork& page = MakePage();
    ASSERT_EQ(page.GetControls().size(), 10u);
    EXPECT_STREQ(page.GetTitle().c_str(), "Network Debugger");
    for (size_t row = 0; row < page.GetControls().size(); ++row)
    {
        EXPECT_EQ(page.GetControls()[row]->GetX(), 55.0f);
        EXPECT_EQ(page.GetControls()[row]->GetY(), 55.0f * float(row + 1));
    }
    twDebugControlButton* change = Button("Change display");
    ASSERT_NE(change, nullptr);
    std::vector<int32_t> modes;
    for (int press = 0; press < 4; ++press)
    {
        change->Activate();
        modes.push_back(page.GetDisplayMode());
    }
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 0}));
    Button("Toggle Network HUD")->Activate();
    Button("Toggle physics debug")->Activate();
    Button("Force collision physics")->Activate();
    Button("Toggle Awesomeness")->Activate();
    EXPECT_TRUE(page.IsHudOn());
    EXPECT_TRUE(page.IsPhysicsDebugOn());
    EXPECT_TRUE(page.IsForceCollisionOn());
    EXPECT_TRUE(page.IsGlobalsSwitchOn());
    EXPECT_EQ(dpNetwork::GetCurrent(), &page);
}

// With the heads-up text off and the compact view chosen, the view shows for the first 10 seconds
// of the page, then only after an alert (over 300 packets in a frame), for 10 seconds again.
TEST_F(NetworkPageTest, AnAlertShowsTheCompactViewForTenSeconds)
{
    MakePage();
    EXPECT_EQ(Texts(9.9).size(), 3u);
    EXPECT_TRUE(Texts(10.0).empty());
    m_transportPeers[0].packetsSent += 301;
    m_transportPeers[0].outgoingDataTotal += 9000;
    const std::vector<std::string> alerted = Texts(20.0);
    ASSERT_EQ(alerted.size(), 3u);
    EXPECT_EQ(alerted[0].rfind("P1/0 skt:900b/30p", 0), 0u) << alerted[0];
    EXPECT_EQ(m_page->GetLastAlertTime(), 20.0);
    EXPECT_EQ(Texts(29.9).size(), 3u);  // quiet frames: the alert's 10 seconds still run
    EXPECT_TRUE(Texts(30.0).empty());
}

// A peer that left gracefully (reason 100) is listed only in the mode that lists every peer; one
// that timed out is listed in modes 1 to 3.
TEST_F(NetworkPageTest, GracefulDisconnectsShowOnlyInTheFullPeerMode)
{
    dpNetwork& page = MakePage(true);
    m_peers->GetNode(2)->m_disconnectReason = 100;
    m_peers->GetNode(3)->m_disconnectReason = 103;
    const char* const graceful = "P2 ** DISCONNECTED: graceful disconnect (100) **";
    const char* const timedOut = "P3 ** DISCONNECTED: time out exceeded (103) **";
    for (int32_t mode = 1; mode <= 3; ++mode)
    {
        SCOPED_TRACE(mode);
        while (page.GetDisplayMode() != mode)
            page.DoAction(dpNetwork::Action_Display);
        const std::vector<std::string> texts = Texts(1.0);
        EXPECT_EQ(Contains(texts, graceful), mode == 3);
        EXPECT_TRUE(Contains(texts, timedOut));
        EXPECT_TRUE(Contains(texts, "P1---- ("));
    }
    EXPECT_STREQ(dpNetwork_DisconnectReason(0), "");
    EXPECT_STREQ(dpNetwork_DisconnectReason(10888), "not in peer list");
    EXPECT_STREQ(dpNetwork_DisconnectReason(2), "hmm... not sure why");
    EXPECT_STREQ(dpNetwork_PlayerStateWord(3), "Pants-On-Head");
    EXPECT_STREQ(dpNetwork_PlayerStateWord(7), "!default!");
}

// "Trigger 30 second profile" starts 900 frames; pressed again while recording it starts over from
// frame 0, and the progress line shows while it records.
TEST_F(NetworkPageTest, TriggerWhileRecordingRestarts)
{
    MakePage();
    dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance();
    ASSERT_NE(profiler, nullptr);
    Button("Trigger 30 second profile")->Activate();
    ASSERT_EQ(profiler->GetFrameCount(), 900u);
    for (int frame = 0; frame < 10; ++frame)
        profiler->Step();
    ASSERT_EQ(profiler->GetFrameIndex(), 9u);
    EXPECT_TRUE(Contains(Texts(1.0), "Recording network statistics (1)..."));
    Button("Trigger 30 second profile")->Activate();
    EXPECT_EQ(profiler->GetState(), dsNetworkProfilerState_Starting);
    EXPECT_EQ(profiler->GetFrameIndex(), 0u);
    // The same trigger through the database object the live link calls.
    profiler->Step();
    profiler->Step();
    ASSERT_EQ(profiler->GetFrameIndex(), 1u);
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    ASSERT_NE(root->FindObject("net_debugger"), nullptr);
    dbObjectManager::Instance()->CallMethod("net_debugger.TriggerProfile()");
    EXPECT_EQ(profiler->GetState(), dsNetworkProfilerState_Starting);
    EXPECT_EQ(profiler->GetFrameIndex(), 0u);
    // The page takes the object out of the database with itself.
    twDebugPageManager::DestroyInstance();
    EXPECT_EQ(root->FindObject("net_debugger"), nullptr);
    EXPECT_EQ(dsNetworkDBListener::GetInstance(), nullptr);
    twDebugPageManager::CreateInstance();
}

// The "networkHUD" option turns the heads-up text on from the start; outside a network game the
// page has no controls and no profiler, and draws nothing of the network.
TEST_F(NetworkPageTest, HudOptionAndOutsideANetworkGame)
{
    {
        twScopedEnvironment option({"tarnwing", "-serve", "127.0.0.1", "-networkHUD"});
        EXPECT_TRUE(MakePage().IsHudOn());
    }
    twDebugPageManager::DestroyInstance();
    EXPECT_EQ(dsNetworkProfiler::GetInstance(), nullptr);
    EXPECT_EQ(dpNetwork::GetCurrent(), nullptr);
    twDebugPageManager::CreateInstance();
    meGameState::GetInstance()->RunNetwork = false;
    dpNetwork& local = MakePage(true);
    EXPECT_TRUE(local.GetControls().empty());
    EXPECT_EQ(dsNetworkProfiler::GetInstance(), nullptr);
    EXPECT_TRUE(Texts(1.0).empty());
    local.RenderAlways();
}
