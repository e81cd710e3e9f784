// The network page over this process's network system, which hosts a session on 127.0.0.1 that a
// second process (the mesh driver) joins and later leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "DS_TestFont.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "DevSupport/DebugPages/Game/DP_Network.h"
#include "DevSupport/TW_DebugControls.h"
#include "Metagame/State/ME_GameState.h"
#include "NG_MeshTestSupport.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_ObjectManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "PM_RenderControl.h"
#include "RUDP_Host.h"
#include "RUDP_Socket.h"
#include "TW_ProcessTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The driver's transport clock runs four times faster than real time: this one keeps step.
constexpr uint32_t kPeerClockSpeed = 4;

double PeerClockSeconds() { return double(rudp_time_get()) / 1000.0; }

bool HasLine(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

std::string AllLines(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

class NetworkPagePeerTest : public ngMeshProcessFixture
{
public:
    void SetUp() override
    {
        ngMeshProcessFixture::SetUp();
        pmRenderControl_SetApplicationActive(true);
        pmFont* font = dsTest_ManageFont(m_files);
        ASSERT_NE(font, nullptr);
        pmFont_ManageFont(pmFont_AddReference(font), "Calibri");
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance();
        meGameState::CreateInstance()->RunNetwork = true;
        twDebugInput::CreateInstance();
        twDebugPageManager::CreateInstance();
        rudp_time_hold(1);
        rudp_time_set(1000);
        ngTimeManager::SetClockSource(&PeerClockSeconds);
        ngMarshallingRegistrar::Initialise();
        m_system = std::make_unique<ngSystem>();
        m_system->Start(16, 15);
        ASSERT_EQ(m_system->PollStartup(), 0);
        m_port = twFreePort();
        ASSERT_EQ(m_system->GetTransport()->StartHost(m_port, ngRudp_GetGameVersion()), ngRudpStatus_Done);
        m_system->SetHost(true);
        m_system->SetActiveLobby(&m_lobby);
        m_lobby.QueueState(ngLobbyState_InLobby);
        m_lobby.Update();
        m_last = std::chrono::steady_clock::now();
    }
    void TearDown() override
    {
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        if (m_system)
        {
            m_system->SetActiveLobby(nullptr);
            m_system->Shutdown();
            m_system.reset();
        }
        ngTimeManager::SetClockSource(nullptr);
        rudp_time_hold(0);
        meGameState::DestroyInstance();
        pmFont_ShutdownManagedFonts();
        ngMeshProcessFixture::TearDown();
    }

    // Runs the network system (and the page's frame) until the condition holds: at most the given
    // real seconds and 100000 updates.
    template <class Condition>
    bool RunUntil(Condition condition, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000.0));
        for (int update = 0; update < 100000; ++update)
        {
            uint32_t wait = RUDP_SOCKET_WAIT_RECEIVE;
            rudp_socket_wait(m_system->GetTransport()->GetHost()->socket, &wait, 2);
            const auto now = std::chrono::steady_clock::now();
            const uint32_t passed =
                uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now - m_last).count() * kPeerClockSpeed / 1000);
            if (passed > 0)
            {
                m_last = now;
                rudp_time_set(rudp_time_get() + passed);
            }
            m_system->Update();
            if (m_page != nullptr)
                m_page->UpdateAlways(0.033f);
            if (condition())
                return true;
            if (now > deadline)
                return false;
        }
        return false;
    }
    // This frame's heads-up text in the display mode.
    std::vector<std::string> Texts(int32_t mode)
    {
        while (m_page->GetDisplayMode() != mode)
            m_page->DoAction(dpNetwork::Action_Display);
        std::vector<std::string> texts;
        for (const dpNetwork::Line& line : m_page->BuildLines(PeerClockSeconds()))
            texts.push_back(line.text);
        return texts;
    }
    twDebugControl* Control(const char* label) const
    {
        for (twDebugControl* control : m_page->GetControls())
            if (control->GetText() != nullptr && std::string(control->GetText()) == label)
                return control;
        return nullptr;
    }
    const ngPeerNode& Node(uint32_t id) const { return *m_system->GetPeerList()->GetNode(id); }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "-hostip", "127.0.0.1", "-networkHUD"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    std::unique_ptr<ngSystem> m_system;
    ngLobbyStandIn m_lobby{"page lobby"};
    uint16_t m_port = 0;
    std::chrono::steady_clock::time_point m_last;
    dpNetwork* m_page = nullptr;
};
} // namespace

// The peer's lines come from the session itself: the second process is node 1, listed with its
// round trip while connected (this machine, the host, is node 0, so the peer shows only in the
// mode that lists every peer); once it has left gracefully its line says so, again only there.
// The send-limit sliders start at the object manager's values and write them back.
TEST_F(NetworkPagePeerTest, ThePageShowsASecondProcessAsItsPeer)
{
    m_page = new dpNetwork(false);
    twDebugPageManager::GetInstance()->AddPage(m_page);
    EXPECT_TRUE(m_page->IsHudOn()) << "networkHUD";
    ASSERT_EQ(m_page->GetControls().size(), 11u);

    Start("peer", twFreePort(),
          {"--join", std::to_string(m_port), "--join-at", "0.5", "--seconds", "28", "--leave-at", "16"});
    ASSERT_TRUE(RunUntil([&] { return Node(1).m_inUse && Node(1).m_route != nullptr; }, 60.0))
        << "the peer never joined\n" << Log("peer");
    EXPECT_EQ(m_system->GetPeerList()->GetLocalNodeId(), 0u);
    // A few more exchanges, so that the round trip and the byte counts are the peer's.
    const double joined = PeerClockSeconds();
    RunUntil([&] { return PeerClockSeconds() > joined + 4.0; }, 10.0);

    std::vector<std::string> modeOne = Texts(1);
    EXPECT_EQ(modeOne[0].rfind("net:", 0), 0u) << AllLines(modeOne);
    EXPECT_TRUE(HasLine(modeOne, "P0---- (")) << AllLines(modeOne);
    // The session's datagrams went through transport packets: the most alive at once is counted.
    for (const std::string& line : modeOne)
        if (line.rfind("P0---- (", 0) == 0)
        {
            const size_t mark = line.find("HiW:");
            ASSERT_NE(mark, std::string::npos) << line;
            EXPECT_GT(std::atoi(line.c_str() + mark + 4), 0) << line;
        }
    EXPECT_FALSE(HasLine(modeOne, "P1 via")) << "not node 0: only in mode 3\n" << AllLines(modeOne);
    std::vector<std::string> modeThree = Texts(3);
    EXPECT_TRUE(HasLine(modeThree, "P1 via P1 RTT:")) << AllLines(modeThree);
    // With the physics debug on the peer's line gives its latency and its player aircraft's record
    // times (none here: no aircraft).
    m_page->DoAction(dpNetwork::Action_PhysicsDebug);
    EXPECT_TRUE(HasLine(Texts(3), "b 0.00 a 0.00 r 0.00 p 0.00 ")) << AllLines(Texts(3));
    EXPECT_TRUE(HasLine(Texts(3), "P1 via P1 LAT:")) << AllLines(Texts(3));
    EXPECT_FALSE(HasLine(Texts(3), "RTT:")) << AllLines(Texts(3));
    m_page->DoAction(dpNetwork::Action_PhysicsDebug);
    // Once the session knows the peer's player, its line names it.
    m_system->GetPlayerManager()->AddPlayer(ngPlayer::NoLocalIndex, 2, 1, "Flying Officer Kite");
    EXPECT_TRUE(HasLine(Texts(3), "% Flying Officer Kite Lobby")) << AllLines(Texts(3));
    EXPECT_FALSE(HasLine(modeThree, "DISCONNECTED")) << AllLines(modeThree);
    const std::vector<std::string> compact = Texts(0);
    ASSERT_EQ(compact.size(), 3u) << AllLines(compact);
    EXPECT_EQ(compact[0].rfind("\\c0P0/1 skt:\\c5", 0), 0u) << compact[0];
    EXPECT_EQ(compact[1].rfind("\\c0(1) ", 0), 0u) << compact[1];

    // The sliders against the session's object manager.
    ngObjectManager* objects = m_system->GetObjectManager();
    ASSERT_NE(objects, nullptr);
    // Rows 7 to 9 (a slider's text carries its value).
    auto* minPriority = dynamic_cast<twDebugControlFloat*>(m_page->GetControls()[7]);
    auto* minBytes = dynamic_cast<twDebugControlFloat*>(m_page->GetControls()[8]);
    auto* maxBytes = dynamic_cast<twDebugControlFloat*>(m_page->GetControls()[9]);
    ASSERT_TRUE(minPriority && minBytes && maxBytes);
    EXPECT_EQ(minPriority->GetValue(), std::floor(objects->GetThreshold()));
    EXPECT_EQ(maxBytes->GetValue(), float(objects->GetBudget()));
    minPriority->Change(12.0f);
    minBytes->Change(300.0f);
    maxBytes->Change(2500.0f);
    EXPECT_EQ(objects->GetThreshold(), 12.0f);
    EXPECT_EQ(objects->GetMinimumBytes(), 300u);
    EXPECT_EQ(objects->GetBudget(), 2500u);

    // "Trigger 30 second profile" while it records starts again.
    static_cast<twDebugControlButton*>(Control("Trigger 30 second profile"))->Activate();
    dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance();
    ASSERT_NE(profiler, nullptr);
    for (int frame = 0; frame < 5; ++frame)
        profiler->Step();
    EXPECT_GT(profiler->GetFrameIndex(), 0u);
    static_cast<twDebugControlButton*>(Control("Trigger 30 second profile"))->Activate();
    EXPECT_EQ(profiler->GetFrameIndex(), 0u);
    EXPECT_EQ(profiler->GetState(), dsNetworkProfilerState_Starting);
    profiler->Reset();

    // The peer leaves at 16 s of its clock.
    ASSERT_TRUE(RunUntil([&] { return !Node(1).m_inUse && Node(1).m_disconnectReason != 0; }, 60.0))
        << "the peer never left\n" << Log("peer");
    const uint32_t reason = Node(1).m_disconnectReason;
    const std::string gone = std::string("P1 ** DISCONNECTED: ") + dpNetwork_DisconnectReason(reason) + " (" +
                             std::to_string(reason) + ") **";
    EXPECT_EQ(reason, 100u) << "its own goodbye";
    EXPECT_TRUE(HasLine(Texts(3), gone)) << AllLines(Texts(3));
    EXPECT_FALSE(HasLine(Texts(1), "DISCONNECTED")) << AllLines(Texts(1));
    EXPECT_FALSE(HasLine(Texts(2), "DISCONNECTED")) << AllLines(Texts(2));
    EXPECT_FALSE(HasLine(Texts(3), "P1 via")) << AllLines(Texts(3));

    // The driver runs to its end by itself and ends well.
    RunUntil([] { return false; }, 0.5);
    WaitAll();
}
