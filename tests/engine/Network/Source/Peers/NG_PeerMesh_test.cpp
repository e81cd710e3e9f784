// The peer mesh inside one process: the host admits connections and announces the nodes, a client
// matches connections to nodes, lost connections are rerouted through the host or dropped, and
// peer messages from the wrong sender or naming nodes outside the session change nothing.
// Transport peers are records that never connected, so nothing leaves the process.

#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerMessages.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "RUDP_Host.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What a connection's reliable stream holds: each chunk's class, masks and peer-message fields.
struct Frame
{
    std::string type;
    ngRouteMasks masks;
    ngPeerNodeId node = ngInvalidId;
    bool isRecipient = false;
    uint32_t joinOrder = 0;
    uint16_t port = 0;
    uint32_t reason = 0;
};

void Capture(void* user, const ngRouteMasks& masks, ngDataChunk& chunk)
{
    Frame frame;
    frame.type = chunk.GetType()->GetName();
    frame.masks = masks;
    if (auto* connected = dynamic_cast<ngPeerConnected*>(&chunk))
    {
        frame.node = connected->m_peerNodeId;
        frame.isRecipient = connected->m_isRecipient;
        frame.joinOrder = connected->m_joinOrder;
        frame.port = connected->m_address.port;
    }
    else if (auto* left = dynamic_cast<ngPeerDisconnected*>(&chunk))
    {
        frame.node = left->m_peerNodeId;
        frame.reason = left->m_reason;
    }
    else if (auto* request = dynamic_cast<ngPeerDirectConnectRequest*>(&chunk))
        frame.node = request->m_peerNodeId;
    static_cast<std::vector<Frame>*>(user)->push_back(frame);
}

class ngPeerMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ngMarshallingRegistrar::Initialise();
        m_connected.clear();
        m_disconnected.clear();
        m_transportPeers = std::make_unique<RudpPeer[]>(16);
        m_system = std::make_unique<ngSystem>();
        m_system->Start(16, 15);
        m_system->PollStartup();
        m_peers = m_system->GetPeerList();
        ASSERT_EQ(m_peers, ngPeerList::GetInstance());
        m_system->SetPeerNodeDelegates([this](ngPeerNodeId n) { m_connected.push_back(n); },
                                       [this](ngPeerNodeId n) { m_disconnected.push_back(n); });
    }
    void TearDown() override
    {
        m_system->ClearPeerNodeDelegates();
        m_system.reset();
    }

    // Binds connection c to a transport peer at 127.0.0.1:port, as the transport interface does.
    ngPeerConnection& Bind(ngPeerConnectionId c, uint16_t port)
    {
        RudpPeer& peer = m_transportPeers[c];
        peer.address.host = htonl(INADDR_LOOPBACK);
        peer.address.port = port;
        peer.data = c;
        ngPeerConnection& connection = *m_peers->GetConnection(c);
        connection.m_peerConnectionId = c;
        connection.GetLink().SetTransportPeer(&peer);
        connection.SetInUse(true);
        return connection;
    }
    // A node in use reached through the connection (null: no route).
    ngPeerNode& Node(ngPeerNodeId n, ngPeerConnection* route, uint32_t joinOrder)
    {
        ngPeerNode& node = *m_peers->GetNode(n);
        node.m_id = n;
        node.m_inUse = true;
        node.m_route = route;
        node.m_joinOrder = joinOrder;
        if (route)
            node.m_address = route->GetAddress();
        return node;
    }
    // Client 2 (join order 2) with the host on connection 0, client 1 directly on connection 1 and
    // client 3 behind the host.
    void ClientMesh()
    {
        ngPeerConnection& host = Bind(0, 1301);
        host.m_peerNodeId = 0;
        ngPeerConnection& direct = Bind(1, 1302);
        direct.m_peerNodeId = 1;
        Node(0, &host, 0);
        Node(1, &direct, 1);
        Node(2, nullptr, 2);
        Node(3, &host, 3).m_address.port = 1304;
        m_peers->SetLocalNodeId(2);
    }
    std::vector<Frame> Sent(ngPeerConnectionId c)
    {
        std::vector<Frame> frames;
        ngRangeCoderOutput& out = m_peers->GetConnection(c)->GetOutput(0);
        if (!ngChunkStream_Finish(out))
            return frames;
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
        out.Reset();
        ngChunkReceiver receiver;
        receiver.m_localNode = 15;  // nothing is handled here, everything is seen
        receiver.m_isHost = true;
        receiver.m_forward = &Capture;
        receiver.m_user = &frames;
        ngRangeCoderInput input;
        ngChunkStream_Receive(input, bytes.data(), uint32_t(bytes.size()), receiver);
        return frames;
    }
    // Runs a peer message's receive as a packet on connection c would.
    static bool Deliver(ngDataChunk& chunk, ngPeerConnectionId c) { return chunk.OnReceive(c); }

    std::unique_ptr<ngSystem> m_system;
    ngPeerList* m_peers = nullptr;
    std::unique_ptr<RudpPeer[]> m_transportPeers;
    std::vector<ngPeerNodeId> m_connected;
    std::vector<ngPeerNodeId> m_disconnected;
};
}  // namespace

TEST_F(ngPeerMeshTest, TheHostNumbersJoinersAndAnnouncesThemBothWays)
{
    m_system->SetHost(true);
    twLogCapture capture;
    Bind(0, 2001);
    m_system->OnPeerConnect(0);
    Bind(1, 2002);
    m_system->OnPeerConnect(1);

    EXPECT_EQ(m_connected, (std::vector<ngPeerNodeId>{1, 2}));
    EXPECT_EQ(m_peers->GetNode(1)->m_joinOrder, 1u);
    EXPECT_EQ(m_peers->GetNode(2)->m_joinOrder, 2u);
    EXPECT_EQ(m_peers->GetNode(2)->m_route, m_peers->GetConnection(1));
    EXPECT_EQ(m_peers->GetConnection(1)->m_peerNodeId, 2);
    EXPECT_NE(capture.Text().find("HOST 0: New Peer Connection: 7f000001"), std::string::npos) << capture.Text();
    ASSERT_NE(m_system->GetTimeManager()->FindPeer(2), nullptr);

    // The first joiner: its own node, the host, then the second joiner's announcement.
    const std::vector<Frame> first = Sent(0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(first[0].isRecipient);
    EXPECT_EQ(first[0].node, 1);
    EXPECT_EQ(first[0].port, 2001);
    EXPECT_EQ(first[1].node, 0);
    EXPECT_EQ(first[2].node, 2);
    EXPECT_FALSE(first[2].isRecipient);
    EXPECT_EQ(first[2].masks.m_destination, 1u << 1);
    // The second joiner: its own node, the host with port 0 (the sender itself), the first joiner.
    const std::vector<Frame> second = Sent(1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_TRUE(second[0].isRecipient);
    EXPECT_EQ(second[0].joinOrder, 2u);
    EXPECT_EQ(second[1].node, 0);
    EXPECT_EQ(second[1].port, 0);
    EXPECT_EQ(second[2].node, 1);
    EXPECT_EQ(second[2].port, 2001);
    EXPECT_EQ(second[2].joinOrder, 1u);
}

TEST_F(ngPeerMeshTest, AClientLearnsItsNodeAndAsksEarlierJoinersForDirectConnections)
{
    ngPeerConnection& host = Bind(0, 1301);
    // Before the host names it, the client keeps its only connection.
    m_system->OnPeerConnect(0);
    EXPECT_TRUE(host.IsInUse());

    ngPeerConnected own;
    own.m_peerNodeId = 2;
    own.m_isRecipient = true;
    own.m_joinOrder = 2;
    own.m_address.port = 5555;
    ASSERT_TRUE(Deliver(own, 0));
    EXPECT_EQ(m_peers->GetLocalNodeId(), 2);
    ngPeerConnected hostNode;
    hostNode.m_peerNodeId = 0;
    ASSERT_TRUE(Deliver(hostNode, 0));
    EXPECT_EQ(host.m_peerNodeId, 0);
    EXPECT_EQ(m_peers->GetNode(0)->m_address.port, 1301);
    ASSERT_NE(m_system->GetTimeManager()->FindPeer(0), nullptr);
    EXPECT_EQ(m_system->GetTimeManager()->FindPeer(0)->m_stratum, 0);
    ngPeerConnected earlier;
    earlier.m_peerNodeId = 1;
    earlier.m_joinOrder = 1;
    earlier.m_address.host = htonl(INADDR_LOOPBACK);
    earlier.m_address.port = 1302;
    ASSERT_TRUE(Deliver(earlier, 0));
    EXPECT_EQ(m_peers->GetNode(1)->m_route, &host);
    EXPECT_EQ(m_connected, (std::vector<ngPeerNodeId>{2, 0, 1}));

    // The later joiner asks the earlier one, through the host.
    const std::vector<Frame> sent = Sent(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "ngPeerDirectConnectRequest");
    EXPECT_EQ(sent[0].node, 2);
    EXPECT_EQ(sent[0].masks.m_destination, 1u << 1);

    // The direct connection arrives from node 1's address and becomes its route.
    ngPeerConnection& direct = Bind(1, 1302);
    m_system->OnPeerConnect(1);
    EXPECT_EQ(m_peers->GetNode(1)->m_route, &direct);
    EXPECT_EQ(direct.m_peerNodeId, 1);
    // A connection nobody matches, once the node is known, is killed.
    ngPeerConnection& stranger = Bind(2, 4444);
    m_system->OnPeerConnect(2);
    EXPECT_FALSE(stranger.IsInUse());
    EXPECT_EQ(stranger.GetLink().GetTransportPeer(), nullptr);
}

TEST_F(ngPeerMeshTest, AlwaysRouteViaHostRequestsNoDirectConnection)
{
    twScopedEnvironment line({"/opt/tw/tarnwing", "-alwaysRouteViaHost"});
    Bind(0, 1301);
    ngPeerConnected own;
    own.m_peerNodeId = 2;
    own.m_isRecipient = true;
    own.m_joinOrder = 2;
    ASSERT_TRUE(Deliver(own, 0));
    ngPeerConnected earlier;
    earlier.m_peerNodeId = 1;
    earlier.m_joinOrder = 1;
    earlier.m_address.port = 1302;
    ASSERT_TRUE(Deliver(earlier, 0));
    EXPECT_TRUE(Sent(0).empty());
}

TEST_F(ngPeerMeshTest, LostConnectionsAreReroutedOrDroppedByTheirReason)
{
    const struct
    {
        const char* what;
        ngPeerNodeId lost;
        uint32_t reason;
        bool kept;          // the node stays, routed through the host
        uint32_t recorded;  // the node's reason afterwards (kept nodes)
    } cases[] = {
        {"direct link lost to packet loss", 1, 102, true, 102},
        {"direct link ended normally", 1, 100, false, 0},
        {"direct link refused by the lobby", 1, 10777, false, 0},
        {"direct link killed", 1, 10888, false, 0},
        {"direct link lost without a reason", 1, 0, true, 99},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ClientMesh();
        m_peers->GetNode(c.lost)->m_disconnectReason = c.reason == 0 ? 0 : c.reason;
        m_system->OnPeerDisconnect(1);
        ngPeerNode& node = *m_peers->GetNode(c.lost);
        EXPECT_EQ(node.m_inUse, c.kept);
        if (c.kept)
        {
            EXPECT_EQ(node.m_route, m_peers->GetConnection(0));
            EXPECT_EQ(node.m_disconnectReason, c.recorded);
            EXPECT_TRUE(m_disconnected.empty());
        }
        else
            EXPECT_EQ(m_disconnected, std::vector<ngPeerNodeId>{c.lost});
        EXPECT_TRUE(m_peers->GetNode(0)->m_inUse);
    }
}

TEST_F(ngPeerMeshTest, LosingTheHostDropsEveryNodeAndEarlyLossesReportNoNode)
{
    ClientMesh();
    m_peers->GetNode(0)->m_disconnectReason = 102;
    m_system->OnPeerDisconnect(0);
    std::vector<ngPeerNodeId> dropped = m_disconnected;
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped, (std::vector<ngPeerNodeId>{0, 1, 3}));
    EXPECT_EQ(m_peers->CountNodesInUse(), 1);  // this machine
    EXPECT_EQ(m_peers->GetNode(1)->m_disconnectReason, 2u);  // no host left to reroute through

    // A connection lost before the client knows its node reports node 16.
    m_disconnected.clear();
    Bind(4, 1400);
    m_system->OnPeerDisconnect(4);
    EXPECT_EQ(m_disconnected, std::vector<ngPeerNodeId>{ngInvalidId});
}

TEST_F(ngPeerMeshTest, TheTransportRecordsReasonsAndTheHostAnnouncesLosses)
{
    // Reason 0 from the transport is recorded as 99 on the client's node.
    ClientMesh();
    m_peers->GetNode(1)->m_disconnectReason = 0;
    RudpEvent event;
    event.type = RUDP_EVENT_TYPE_DISCONNECT;
    event.peer = &m_transportPeers[1];
    event.data = 0;
    m_system->GetTransport()->OnDisconnectEvent(event);
    EXPECT_EQ(m_peers->GetNode(1)->m_disconnectReason, 99u);
    EXPECT_EQ(m_peers->GetNode(1)->m_route, m_peers->GetConnection(0));
    EXPECT_EQ(m_peers->GetConnection(1)->GetLink().GetTransportPeer(), nullptr);

    // On the host a lost node is announced to the others with reason 1; reasons above 0xFFFF
    // travel as 0xFFFF.
    TearDown();
    SetUp();
    m_system->SetHost(true);
    Bind(0, 2001);
    m_system->OnPeerConnect(0);
    Bind(1, 2002);
    m_system->OnPeerConnect(1);
    Sent(0);
    Sent(1);
    m_system->OnPeerDisconnect(1);
    std::vector<Frame> told = Sent(0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, "ngPeerDisconnected");
    EXPECT_EQ(told[0].node, 2);
    EXPECT_EQ(told[0].reason, 1u);
    EXPECT_FALSE(m_peers->GetNode(2)->m_inUse);
    EXPECT_EQ(m_system->GetTimeManager()->FindPeer(2), nullptr);
    m_system->AnnounceDisconnection(0, 0x12345);
    told = Sent(0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].reason, 0xFFFFu);
}

TEST_F(ngPeerMeshTest, HostileMessagesAreRefusedAndChangeNothing)
{
    ClientMesh();
    const auto snapshot = [this] {
        std::string state;
        for (int32_t i = 0; i < m_peers->GetNodeCount(); ++i)
        {
            const ngPeerNode& n = *m_peers->GetNode(uint32_t(i));
            state += std::to_string(n.m_id) + (n.m_inUse ? "u" : "-") + std::to_string(n.m_joinOrder) +
                     (n.m_route ? std::to_string(n.m_route->m_peerConnectionId) : "x") + " ";
        }
        return state + std::to_string(m_peers->GetLocalNodeId());
    };
    const std::string before = snapshot();
    twLogCapture capture;
    ngPeerConnected outside;
    outside.m_peerNodeId = 16;
    EXPECT_FALSE(Deliver(outside, 0));
    ngPeerDisconnected outsideLeft;
    outsideLeft.m_peerNodeId = 16;
    EXPECT_FALSE(Deliver(outsideLeft, 0));
    ngPeerDirectConnectRequest outsideRequest;
    outsideRequest.m_peerNodeId = 16;
    EXPECT_FALSE(Deliver(outsideRequest, 0));
    // From client 1's direct connection: a renumbering, another node's departure, a request.
    ngPeerConnected renumber;
    renumber.m_peerNodeId = 2;
    renumber.m_isRecipient = true;
    EXPECT_FALSE(Deliver(renumber, 1));
    ngPeerDisconnected other;
    other.m_peerNodeId = 3;
    EXPECT_FALSE(Deliver(other, 1));
    ngPeerDirectConnectRequest request;
    request.m_peerNodeId = 3;
    EXPECT_FALSE(Deliver(request, 1));
    // A request naming this machine or a node not in use, even from the host.
    request.m_peerNodeId = 2;
    EXPECT_FALSE(Deliver(request, 0));
    request.m_peerNodeId = 9;
    EXPECT_FALSE(Deliver(request, 0));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(m_disconnected.empty());
    EXPECT_NE(capture.Text().find("refusing a message only the host sends"), std::string::npos);
    EXPECT_NE(capture.Text().find("not a node of this session"), std::string::npos);

    // A node may announce its own departure on its own connection.
    ngPeerDisconnected own;
    own.m_peerNodeId = 1;
    own.m_reason = 100;
    EXPECT_TRUE(Deliver(own, 1));
    EXPECT_EQ(m_disconnected, std::vector<ngPeerNodeId>{1});
}

TEST_F(ngPeerMeshTest, ChunksNamingNodesNotYetKnownHereStillReachTheLocalNode)
{
    // The host names a node this client has not heard of (another player joining at the same
    // moment): the chunk is still this node's, the unknown bit dropped and counted.
    ClientMesh();
    ngPeerConnection& host = *m_peers->GetConnection(0);
    ngRangeCoderOutput out;
    ngPeerConnected chunk;
    chunk.m_peerNodeId = 3;
    ngChunkStream_Write(out, 0, chunk, {uint16_t((1u << m_peers->GetLocalNodeId()) | (1u << 9)), 0});
    ngChunkStream_Finish(out);
    const ngChunkStreamCounters before = ngChunkStream_GetCounters();
    const ngReceiveReport report = host.Receive(out.GetData(), out.GetSize());
    EXPECT_EQ(report.m_result, ngReceive_Complete);
    EXPECT_EQ(report.m_handled, 1);
    EXPECT_EQ(ngChunkStream_GetCounters().m_packetsDropped, before.m_packetsDropped);
    EXPECT_EQ(ngChunkStream_GetCounters().m_unknownDestinations, before.m_unknownDestinations + 1);
}
