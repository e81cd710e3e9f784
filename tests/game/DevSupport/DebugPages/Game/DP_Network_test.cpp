#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DS_TestFont.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_TimeManager.h"
#include "Core/CO_TimeManager.h"
#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "DevSupport/DebugPages/Game/DP_Network.h"
#include "DevSupport/TW_DebugControls.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_TrafficStatistics.h"
#include "Network/Peers/NG_PeerList.h"
#include "PM_FontLayout.h"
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
    ASSERT_EQ(page.GetControls().size(), 11u);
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
    EXPECT_TRUE(page.IsHudOn());
    EXPECT_TRUE(page.IsPhysicsDebugOn());
    EXPECT_EQ(dpNetwork::GetCurrent(), &page);
}

// The two switches of networked play: "Force collision physics" toggles the trajectory-only
// switch the physics chunks' sender reads, "Toggle Awesomeness" the network globals'
// "AutomatedTesting" (nothing to toggle without the record).
TEST_F(NetworkPageTest, TheSwitchButtonsToggleNetworkedPlaysSwitches)
{
    dpNetwork& page = MakePage();
    ASSERT_FALSE(aiNetworkPhysics_IsTrajectoryOnly());
    Button("Force collision physics")->Activate();
    EXPECT_TRUE(aiNetworkPhysics_IsTrajectoryOnly());
    EXPECT_TRUE(page.IsForceCollisionOn());
    Button("Force collision physics")->Activate();
    EXPECT_FALSE(aiNetworkPhysics_IsTrajectoryOnly());

    Button("Toggle Awesomeness")->Activate();
    EXPECT_FALSE(page.IsGlobalsSwitchOn()) << "no globals record";
    aiNetworkGlobals* globals = static_cast<aiNetworkGlobals*>(aiNetworkGlobals::Create(nullptr, nullptr, nullptr));
    ASSERT_EQ(aiNetworkGlobals::GetInstance(), globals);
    Button("Toggle Awesomeness")->Activate();
    EXPECT_TRUE(globals->AutomatedTesting);
    EXPECT_TRUE(aiNetwork_IsAutomatedNetworkTest());
    Button("Toggle Awesomeness")->Activate();
    EXPECT_FALSE(globals->AutomatedTesting);
    aiNetworkGlobals::Destroy(globals, false);
    EXPECT_EQ(aiNetworkGlobals::GetInstance(), nullptr);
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
    EXPECT_EQ(alerted[0].rfind("\\c0P1/0 skt:\\c5900b\\c0/\\c430p\\c0 vox:", 0), 0u) << alerted[0];
    // Only the packet count's entry is marked (cyan); the others stay white.
    EXPECT_EQ(m_page->GetCompactColour(4), 0x00FFFFFFu);
    for (uint32_t entry : {1u, 2u, 3u, 5u})
        EXPECT_EQ(m_page->GetCompactColour(entry), 0xFFFFFFFFu) << entry;
    EXPECT_EQ(m_page->GetLastAlertTime(), 20.0);
    EXPECT_EQ(Texts(29.9).size(), 3u);  // quiet frames: the alert's 10 seconds still run
    EXPECT_TRUE(Texts(30.0).empty());
    // The loss figures: the links' smoothed resend share over the connected peers, then the
    // transport's lost share of its sent packets.
    m_transportPeers[0].link.smoothedLoss = 30;
    m_transportPeers[1].link.smoothedLoss = 10;
    m_transportPeers[1].packetsSent += 399;  // an alert again: 700 sent in all
    m_transportPeers[1].packetsLost = 70;
    const std::vector<std::string> lossy = Texts(35.0);
    ASSERT_EQ(lossy.size(), 3u);
    EXPECT_NE(lossy[0].find("\\c0 loss:20%/10%"), std::string::npos) << lossy[0];
    // 80 kB in a frame: the socket bytes' entry red, the non-voice bytes' yellow.
    m_transportPeers[1].outgoingDataTotal += 81920;
    ASSERT_EQ(Texts(40.0).size(), 3u);
    EXPECT_EQ(m_page->GetCompactColour(2), 0xFF0000FFu);
    EXPECT_EQ(m_page->GetCompactColour(5), 0xFFFF00FFu);
    EXPECT_EQ(m_page->GetCompactColour(4), 0xFFFFFFFFu);
    // 48 kB of voice in 60 kB: the voice entry yellow, the rest no alert of its own.
    m_transportPeers[0].outgoingDataTotal += 61440;
    m_transportPeers[0].traffic.voiceBytesSent += 49152;
    const std::vector<std::string> voice = Texts(41.0);
    ASSERT_EQ(voice.size(), 3u);
    EXPECT_NE(voice[0].find("vox:\\c34915b\\c0 usr:1228b"), std::string::npos) << voice[0];
    EXPECT_EQ(m_page->GetCompactColour(3), 0xFFFF00FFu);
    EXPECT_EQ(m_page->GetCompactColour(5), 0xFFFFFFFFu);
    EXPECT_EQ(m_page->GetCompactColour(2), 0xFFFFFFFFu);
    // Drawing sets the entries for the view's lines and puts them back to white.
    m_transportPeers[1].outgoingDataTotal += 81920;
    m_page->SetSources(m_peers.get(), m_host.get());
    m_page->RenderAlways();
    pmFont* font = twDebugPageManager::GetInstance()->GetFont();
    ASSERT_NE(font, nullptr);
    for (uint32_t entry = 1; entry < dpNetwork::kCompactColours; ++entry)
        EXPECT_EQ(pmFont_GetColorTableEntry(font, entry), 0xFFFFFFFFu) << entry;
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

// The bandwidth lines' colours: the hue sweeps the wheel nine times, each sweep with its own
// saturation and value ({0.4, 0.8, 1.0} by sweep / 3 and sweep % 3).
TEST(NetworkPageColours, TypeColoursSweepTheWheelNineTimes)
{
    const struct
    {
        uint32_t type, count, colour;
    } kCases[] = {
        {0, 9, 0x663D3DFFu},   // sweep 0 at hue 0: saturation 0.4, value 0.4
        {4, 9, 0xCC2929FFu},   // sweep 4: 0.8 and 0.8
        {8, 9, 0xFF0000FFu},   // sweep 8: full red
        {1, 18, 0x3D6666FFu},  // half way round sweep 0: cyan
        {7, 9, 0xCC0000FFu},   // sweep 7: saturation 1.0, value 0.8
        {0, 0, 0x663D3DFFu},   // no types: the first colour
    };
    for (const auto& c : kCases)
        EXPECT_EQ(dpNetwork_TypeColour(c.type, c.count), c.colour) << c.type << " of " << c.count;
}

namespace
{
// The page over the registered message types: their statistics feed its graph and compact view.
class NetworkPageGraphTest : public NetworkPageTest
{
public:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        NetworkPageTest::SetUp();
    }
};
} // namespace

// The bandwidth graph has the two totals and one line per message type in the type's colour; with
// the heads-up text on, each frame pushes the transport's outgoing and incoming growth and each
// type's bytes; the compact view's third line names the type with the most bytes this frame.
TEST_F(NetworkPageGraphTest, FramesFeedTheBandwidthLinesAndTheTopTypeLine)
{
    ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    ASSERT_NE(registrar, nullptr);
    const uint32_t types = registrar->GetTypeCount();
    ASSERT_GT(types, 1u);
    dpNetwork& page = MakePage(true);
    const sgGraph& graph = page.GetBandwidthGraph();
    ASSERT_EQ(graph.count, types + 2);
    EXPECT_STREQ(graph.lines[0].name, "Total Outgoing");
    EXPECT_EQ(graph.lines[0].colour, 0xFFFFFFFFu);
    EXPECT_STREQ(graph.lines[1].name, "Total Incoming");
    EXPECT_EQ(graph.lines[1].colour, 0xFFFFFF80u);
    EXPECT_STREQ(graph.lines[2].name, dsNetworkProfiler_TypeName(0));
    EXPECT_EQ(graph.lines[types + 1].colour, dpNetwork_TypeColour(types - 1, types));
    EXPECT_EQ(graph.range, 1400.0f);
    EXPECT_EQ(graph.samples, 150u);
    EXPECT_STREQ(graph.valueFormat, "%1.fb");
    EXPECT_EQ(page.GetPlayerTimeGraph().count, 1u);
    EXPECT_STREQ(page.GetPlayerTimeGraph().lines[0].name, "Player Time");

    page.SetSources(m_peers.get(), m_host.get());
    page.UpdateAlways(0.033f);  // the first frame takes the counters as they stand
    m_transportPeers[0].outgoingDataTotal += 500;
    m_transportPeers[1].outgoingDataTotal += 200;
    m_transportPeers[1].incomingDataTotal += 300;
    ngTrafficStatistics& statistics = *registrar->GetPrototype(1)->GetStatistics();
    ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Bytes, 120);
    ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Packets, 1);
    ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Count, 2);
    page.UpdateAlways(0.033f);
    EXPECT_EQ(page.GetLineBuffer(size_t(page.GetOutgoingLine())).Read(0), 700.0f);
    EXPECT_EQ(page.GetLineBuffer(size_t(page.GetIncomingLine())).Read(0), 300.0f);
    EXPECT_EQ(page.GetLineBuffer(3).Read(0), 120.0f);
    EXPECT_EQ(page.GetLineBuffer(2).Read(0), 0.0f);
    const std::vector<dpNetwork::Line> lines = page.BuildLines(1.0, m_peers.get(), m_host.get());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, std::string(dsNetworkProfiler_TypeName(1)) + ": 120b 1p 2c 60b/c 120b/p");
    EXPECT_EQ(lines[2].colour, dpNetwork_TypeColour(1, types));
    // A quiet frame: zeros, and an empty third line.
    page.UpdateAlways(0.033f);
    EXPECT_EQ(page.GetLineBuffer(3).Read(0), 0.0f);
    EXPECT_EQ(page.GetLineBuffer(3).Read(1), 120.0f);
    EXPECT_EQ(page.BuildLines(1.0, m_peers.get(), m_host.get())[2].text, "");
    // The modes that list the peers end with a line per type that had traffic in the last whole
    // second: received and sent bytes per message, bytes and messages per packet, the least and
    // most message.
    ngTrafficStatistics& other = *registrar->GetPrototype(0)->GetStatistics();
    ngTrafficStatistics_Add(other.Current(0), ngTraffic_Count, 4);
    ngTrafficStatistics_Add(other.Current(0), ngTraffic_Bytes, 400);
    ngTrafficStatistics_Add(other.Current(0), ngTraffic_Packets, 2);
    ngTrafficStatistics_Min(other.Current(0), ngTraffic_MinValue, 80);
    ngTrafficStatistics_Max(other.Current(0), ngTraffic_MaxValue, 120);
    other.CloseWindow(0, 1.0f);
    ngTrafficStatistics_Add(other.Current(ngTrafficStatistics::SecondWindow), ngTraffic_Free0, 2);
    ngTrafficStatistics_Add(other.Current(ngTrafficStatistics::SecondWindow), ngTraffic_Free1, 60);
    other.CloseWindow(ngTrafficStatistics::SecondWindow, 1.0f);
    page.DoAction(dpNetwork::Action_Display);
    const std::vector<dpNetwork::Line> listed = page.BuildLines(1.0, m_peers.get(), m_host.get());
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back().text,
              std::string(dsNetworkProfiler_TypeName(0)) + ": dn 30b/c up 100b/c 200b/p 2.0c/p 80b-120b");
    EXPECT_EQ(listed.back().colour, dpNetwork_TypeColour(0, types));
    size_t typeLines = 0;
    for (const dpNetwork::Line& line : listed)
        typeLines += line.text.find(": dn ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(typeLines, 1u) << "types without traffic have no line";
    // "Reset data chunk metrics" zeroes the counters: no negative growth.
    Button("Reset data chunk metrics")->Activate();
    page.UpdateAlways(0.033f);
    EXPECT_EQ(page.GetLineBuffer(3).Read(0), 0.0f);
}

// The watched pools (the main pool here; the game's pool kinds 29 and 11 when its pools exist)
// take their figures at the first frame; the pool mode lists free kilobytes now, least, most and
// initially.
TEST_F(NetworkPageTest, ThePoolModeListsTheWatchedPools)
{
    dpNetwork& page = MakePage(true);
    ASSERT_EQ(page.GetWatchedPools().size(), 1u);
    EXPECT_EQ(page.GetWatchedPools()[0].minimum, 0xFFFFFFFFu) << "nothing taken before the first frame";
    page.UpdateAlways(0.033f);
    const dpNetwork::WatchedPool& pool = page.GetWatchedPools()[0];
    EXPECT_EQ(pool.name, mem_GetPoolName(0));
    EXPECT_EQ(pool.size, uint32_t(mem_GetPoolSize(0)));
    EXPECT_EQ(pool.minimum, pool.initial);
    EXPECT_EQ(pool.maximum, pool.initial);
    while (page.GetDisplayMode() != 2)
        page.DoAction(dpNetwork::Action_Display);
    const std::vector<std::string> texts = Texts(1.0);
    ASSERT_GE(texts.size(), 2u);
    const auto free = [&](uint32_t used) { return std::to_string(pool.size > used ? (pool.size - used) / 1024 : 0); };
    EXPECT_EQ(texts[1], pool.name + " " + free(pool.current) + "k free -- min " + free(pool.maximum) + "k max " +
                            free(pool.minimum) + "k init " + free(pool.initial) + "k");
    EXPECT_LE(pool.minimum, pool.current);
    EXPECT_GE(pool.maximum, pool.current);
    for (int32_t mode : {3, 0})
    {
        page.DoAction(dpNetwork::Action_Display);
        ASSERT_EQ(page.GetDisplayMode(), mode);
        EXPECT_FALSE(Contains(Texts(1.0), "k free -- min")) << mode;
    }
}

// Peer lines carry the network player's name and lobby state word.
TEST_F(NetworkPageTest, PeerLinesNameTheirPlayers)
{
    ngPlayerManager players;
    players.AddPlayer(0, 1, 1, "Pilot Officer Prune");
    dpNetwork& page = MakePage(true);
    page.DoAction(dpNetwork::Action_Display);
    EXPECT_TRUE(Contains(Texts(1.0), "P1---- (Pilot Officer Prune) Live:"));
    EXPECT_TRUE(Contains(Texts(1.0), "(0%) Lobby"));
    players.Clear();
    EXPECT_TRUE(Contains(Texts(1.0), "P1---- () Live:"));
    EXPECT_TRUE(Contains(Texts(1.0), "(0%) !default!"));
}

// With the heads-up text on, the page labels the player's aircraft and the aircraft another machine
// drives (dead-reckoned here) with their ids and health; an aircraft simulated here, a dying one
// and a building (no physics object) get none.
TEST_F(NetworkPageTest, EntityLabelsNameThePlayerAndTheReckonedAircraft)
{
    std::vector<std::unique_ptr<aiEntity>> owned;
    aiEntityManagerMission mission;
    const auto add = [&](aiEntityType type, float health, float x) {
        auto entity = std::make_unique<aiEntity>();
        entity->type = type;
        entity->entityID = uint32_t(owned.size());
        entity->m_placementID = int32_t(owned.size());
        entity->currentHealth = health;
        entity->maxHealth = 100.0f;
        entity->SetStatus(aiPlacementStatus_Active);
        entity->position = maVector3D(x, 500.0f, 0.0f);
        mission.entities.push_back(entity.get());
        ++mission.typeCounts[type];
        owned.push_back(std::move(entity));
    };
    add(aiEntityType_PlayerAircraft, 80.0f, 0.0f);      // 0: the player's
    add(aiEntityType_ComplexAIAircraft, 50.0f, 100.0f);  // 1: driven by another machine
    add(aiEntityType_ComplexAIAircraft, 40.0f, 200.0f);  // 2: simulated here
    add(aiEntityType_ComplexAIAircraft, 30.0f, 300.0f);  // 3: driven elsewhere, dying
    add(aiEntityType_Building, 100.0f, 400.0f);          // 4: no physics object
    meGameState::GetInstance()->SetPlayerEntityId(0);
    {
        aiEntityManager manager(mission);
        manager.ActivateInitialEntities();
        aiNetworkObjectManager::CreateInstance(uint32_t(owned.size()));
        for (auto& entity : owned)
            aiNetworkObjectManager::GetInstance()->CreateNetworkObjects(true, entity->GetId(), *entity);
        for (int32_t id : {1, 3})
            static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*owned[size_t(id)]))->m_networkFlags |=
                aiPhysicsNetworkFlag_Remote;
        owned[3]->m_stateFlags |= aiEntityFlag_Dying;
        dpNetwork& page = MakePage(true);
        std::vector<std::string> texts;
        for (const dpNetwork::EntityLabel& label : page.BuildEntityLabels())
        {
            texts.push_back(label.text);
            if (label.text.rfind("1 ", 0) == 0)
            {
                EXPECT_EQ(label.at.x, 100.0f);
            }
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"0 health: 80.00", "1 health: 50.00"}));
        page.RenderAlways();  // prints them through the camera's projection
        aiNetworkObjectManager::DestroyInstance();
    }
    meGameState::GetInstance()->SetPlayerEntityId(-1);
}

// The physics debug's poses of a record: the three states, then each interpolation in use at its
// start, end and the present, white while it lasts and red / orange once it is over.
TEST(NetworkPagePoseMarkers, TheRecordsStatesThenEachInterpolationInUse)
{
    auto record = std::make_unique<aiNetworkPhysics>();
    aiNetworkPhysics_Init(*record);
    record->m_authoritative.m_flightPhysics.m_position = maVector3D(1.0f, 2.0f, 3.0f);
    record->m_target.m_flightPhysics.m_position = maVector3D(4.0f, 5.0f, 6.0f);
    record->m_current.m_flightPhysics.m_position = maVector3D(7.0f, 8.0f, 9.0f);
    aiPhysicsState from{}, to{};
    from.m_orientation = to.m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    from.m_position = maVector3D(0.0f, 100.0f, 0.0f);
    to.m_position = maVector3D(0.0f, 100.0f, 40.0f);
    from.m_speed = to.m_speed = 20.0f;
    record->m_trajectories[3] = aiNetworkTrajectory_BuildBetween(from, 10.0f, to, 12.0f);

    const std::vector<dpNetwork::PoseMarker> during = dpNetwork::BuildPoseMarkers(*record, 11.0f);
    ASSERT_EQ(during.size(), 6u);
    const char* labels[] = {"Authority", "Reckoned", "Prior Local", "int3.start", "int3.end", "int3.NOW"};
    const float sizes[] = {8.0f, 8.0f, 8.0f, 4.0f, 4.0f, 8.0f};
    for (size_t i = 0; i < during.size(); ++i)
    {
        EXPECT_EQ(during[i].label, labels[i]) << i;
        EXPECT_EQ(during[i].size, sizes[i]) << i;
        EXPECT_EQ(during[i].colour, twDebugColour_White) << i;
    }
    EXPECT_FLOAT_EQ(during[1].position.y, 5.0f);
    EXPECT_NEAR(during[3].position.z, 0.0f, 1e-3f);
    EXPECT_NEAR(during[4].position.z, 40.0f, 1e-3f);
    EXPECT_GT(during[5].position.z, 0.0f);
    EXPECT_LT(during[5].position.z, 40.0f);

    const std::vector<dpNetwork::PoseMarker> after = dpNetwork::BuildPoseMarkers(*record, 12.5f);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[2].colour, twDebugColour_White);
    EXPECT_EQ(after[3].colour, 0xFF0000FFu);
    EXPECT_EQ(after[4].colour, 0xFF0000FFu);
    EXPECT_EQ(after[5].colour, 0xFF8000FFu);

    // An interpolation with no start is not in use; one that does not evaluate is left out.
    record->m_trajectories[3].m_startTime = 0.0f;
    EXPECT_EQ(dpNetwork::BuildPoseMarkers(*record, 11.0f).size(), 3u);
    record->m_trajectories[0] = aiNetworkTrajectory_BuildBetween(from, 10.0f, to, 12.0f);
    record->m_trajectories[0].m_axes[0].m_startValue = std::nanf("");
    EXPECT_EQ(dpNetwork::BuildPoseMarkers(*record, 11.0f).size(), 3u);
}

namespace
{
coTemporalEvent ZoneEvent(float scale, float inner, float outer, const maVector3D& centre)
{
    coTemporalEvent event = coTemporalEvent_Default;
    event.scale = scale;
    event.type = coTemporalEventType_Sphere;
    std::memcpy(&event.ids[0], &inner, sizeof(float));
    std::memcpy(&event.ids[1], &outer, sizeof(float));
    const float words[3] = {centre.x, centre.y, centre.z};
    std::memcpy(event.values, words, sizeof(words));
    return event;
}
coTemporalEvent EntityEvent(float scale, int32_t a, int32_t b)
{
    coTemporalEvent event = coTemporalEvent_Default;
    event.scale = scale;
    event.type = coTemporalEventType_Entity;
    event.ids[0] = a;
    event.ids[1] = b;
    return event;
}
}  // namespace

// The player-time graph's button turns the graph and the temporal events' shapes on and off; while
// off no samples are taken. The shapes: a zone's inner and outer spheres about its centre, a sphere
// at each entity of an entity event that is in the table; the active list ends at the first row
// whose scale is 1 or more, and rows of another type draw nothing.
TEST_F(NetworkPageTest, PlayerTimeGraphButtonAndTemporalEventShapes)
{
    std::vector<std::unique_ptr<aiEntity>> owned;
    aiEntityManagerMission mission;
    for (int32_t i = 0; i < 2; ++i)
    {
        auto entity = std::make_unique<aiEntity>();
        entity->type = aiEntityType_Building;
        entity->entityID = uint32_t(i);
        entity->m_placementID = i;
        entity->currentHealth = entity->maxHealth = 100.0f;
        entity->SetStatus(aiPlacementStatus_Active);
        entity->position = maVector3D(50.0f * float(i + 1), 10.0f, 0.0f);
        mission.entities.push_back(entity.get());
        ++mission.typeCounts[aiEntityType_Building];
        owned.push_back(std::move(entity));
    }
    aiEntityManager manager(mission);
    manager.ActivateInitialEntities();

    dpNetwork& page = MakePage();
    EXPECT_FALSE(page.IsPlayerTimeGraphOn());
    page.UpdateAlways(1.0f / 30.0f);
    EXPECT_EQ(page.GetPlayerTimeBuffer().Read(0), 0.0f) << "no samples while off";
    twDebugControlButton* toggle = Button("Toggle player time graph");
    ASSERT_NE(toggle, nullptr);
    toggle->Activate();
    EXPECT_TRUE(page.IsPlayerTimeGraphOn());
    page.UpdateAlways(0.04f);
    EXPECT_FLOAT_EQ(page.GetPlayerTimeBuffer().Read(0), 0.04f) << "without a player aircraft, the frame's step";

    const struct
    {
        const char* what;
        std::vector<coTemporalEvent> rows;
        std::vector<dpNetwork::EventSphere> spheres;
    } cases[] = {
        {"a zone: inner and outer spheres",
         {ZoneEvent(0.5f, 20.0f, 80.0f, maVector3D(1.0f, 2.0f, 3.0f))},
         {{maVector3D(1.0f, 2.0f, 3.0f), 20.0f}, {maVector3D(1.0f, 2.0f, 3.0f), 80.0f}}},
        {"an entity event: both entities",
         {EntityEvent(0.25f, 0, 1)},
         {{maVector3D(50.0f, 10.0f, 0.0f), dpNetwork::kEntityEventRadius},
          {maVector3D(100.0f, 10.0f, 0.0f), dpNetwork::kEntityEventRadius}}},
        {"ids -1 and beyond the table draw nothing", {EntityEvent(0.25f, -1, 7)}, {}},
        {"the list ends at a scale of 1",
         {EntityEvent(0.25f, 1, -1), EntityEvent(1.0f, 0, -1), EntityEvent(0.25f, 0, -1)},
         {{maVector3D(100.0f, 10.0f, 0.0f), dpNetwork::kEntityEventRadius}}},
        {"another type draws nothing", {[] { coTemporalEvent e = EntityEvent(0.5f, 0, 1); e.type = 4; return e; }()}, {}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases)
    {
        const std::vector<dpNetwork::EventSphere> spheres =
            dpNetwork::BuildEventSpheres(c.rows.data(), uint32_t(c.rows.size()));
        ASSERT_EQ(spheres.size(), c.spheres.size()) << c.what;
        for (size_t i = 0; i < spheres.size(); ++i)
        {
            EXPECT_EQ(spheres[i].centre.x, c.spheres[i].centre.x) << c.what << " " << i;
            EXPECT_EQ(spheres[i].centre.y, c.spheres[i].centre.y) << c.what << " " << i;
            EXPECT_EQ(spheres[i].centre.z, c.spheres[i].centre.z) << c.what << " " << i;
            EXPECT_EQ(spheres[i].radius, c.spheres[i].radius) << c.what << " " << i;
        }
    }
    // Without a time manager there are no active events; the page still draws its graph.
    EXPECT_TRUE(dpNetwork::BuildActiveEventSpheres().empty());
    page.RenderAlways();
    toggle->Activate();
    EXPECT_FALSE(page.IsPlayerTimeGraphOn());
}

// A sphere is its three great circles, every point at the radius from the centre.
TEST(DebugLineBatch, ASphereIsThreeCirclesAtItsRadius)
{
    twDebugLineBatch batch;
    batch.AddSphere(maVector3D(1.0f, 2.0f, 3.0f), 5.0f, 8, 0xFF00FFFFu);
    ASSERT_EQ(batch.lines.size(), 24u);
    for (const twDebugLineBatch::Line& line : batch.lines)
    {
        const maVector3D d(line.from.x - 1.0f, line.from.y - 2.0f, line.from.z - 3.0f);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 5.0f, 1e-4f);
        EXPECT_EQ(line.fromColour, 0xFF00FFFFu);
    }
}
