// The transport interface: the port search, connections placed into peer connection records or
// refused, packets and disconnects handed on, the secure handshake's pump, and the kit's datagrams
// split off the shared socket by the NAT adapter.

#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TrafficStatistics.h"
#include "TW_TestSupport.h"
#include "Utility/EN_Environment.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

#include "../../../Foreign/Rudp/RUDP_TestPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Filled by the chunk's OnReceive, whose objects the decoder handles out of the test's reach. It
// outlives a single test, so a test clears it before counting.
std::vector<std::pair<uint32_t, ngPeerConnectionId>> s_interfaceReceived;

class InterfaceTestChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(InterfaceTestChunk)
    bool OnReceive(ngPeerConnectionId connection) override
    {
        s_interfaceReceived.emplace_back(m_value, connection);
        return true;
    }
    // The bound 1000 must match the one in Deserialise, and test values have to stay within it.
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(m_value, 1000); }
    void Deserialise(ngChunkReader& reader) override { m_value = reader.ReadValue(1000); }
    uint32_t m_value = 0;
};
}  // namespace

NG_DEFINE_CHUNK(InterfaceTestChunk)

namespace
{
// One reliable stream holding the chunk.
std::vector<uint8_t> ChunkPacket(uint32_t value)
{
    InterfaceTestChunk chunk;
    chunk.m_value = value;
    ngRangeCoderOutput out;
    // The chunk has to be written before the stream is finished, and the bytes are copied out
    // because the coder is local to this function.
    ngChunkStream_Write(out, 0, chunk, {});
    ngChunkStream_Finish(out);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// Adds a whole network system to the plain transport hosts of the base fixture, and swaps the
// process-wide environment for the length of a test.
class ngRudpInterfaceTest : public rudptest::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // Only the count and the argument pointer are kept, not the environment itself, because
        // CommandLine deletes that one. TearDown builds a new one from them.
        enEnvironment* saved = enEnvironment_GetInstance();
        m_savedArgc = saved ? saved->GetArgumentCount() : 0;
        m_savedArgv = saved ? saved->GetArguments() : nullptr;
        ngMarshallingRegistrar::Initialise();
    }
    void TearDown() override
    {
        // The system goes first, while the hosts and the environment it was started with still
        // exist. The environment is replaced last.
        m_system.reset();
        HostFixture::TearDown();
        m_hosts.clear();
        enEnvironment_Delete();
        if (m_savedArgv)
            enEnvironment_Create(m_savedArgc, m_savedArgv)->SetLoggingForced(true);
    }
    void CommandLine(std::vector<std::string> arguments)
    {
        m_arguments = std::move(arguments);
        // The program name must go in before any pointer is taken, since inserting moves the
        // strings. For {"-serve"} the result is a count of 2 and three pointers, the last one null
        // and not counted.
        m_arguments.insert(m_arguments.begin(), "/opt/tw/tarnwing");
        m_pointers.clear();
        for (std::string& a : m_arguments)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
        // The previous environment is removed first, so that the new instance is created from the
        // new arguments.
        enEnvironment_Delete();
        enEnvironment_Create(int32_t(m_arguments.size()), m_pointers.data())->SetLoggingForced(true);
    }
    // A development run on 127.0.0.1 with the network system started; its transport's host runs on
    // a free port.
    ngRudpInterface* StartSystem(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"-serve", "-hostip", "127.0.0.1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        CommandLine(arguments);
        m_system = std::make_unique<ngSystem>();
        m_system->Start(16, 15);
        m_system->PollStartup();
        // In a game's lobby: the lobby takes new connections.
        m_system->GetActiveLobby()->QueueState(ngLobbyState_InLobby);
        m_system->GetActiveLobby()->Update();
        ngRudpInterface* transport = m_system->GetTransport();
        EXPECT_EQ(transport, ngRudpInterface::GetInstance());
        // Port 0 lets the system choose, so tests must ask for the address after this call and
        // cannot assume a game port.
        EXPECT_EQ(transport->StartHost(0, ngRudp_GetGameVersion()), ngRudpStatus_Done);
        return transport;
    }
    RudpAddress TransportAddress(ngRudpInterface* transport) { return rudptest::Loopback(transport->GetLocalPort()); }
    // Runs the transport's update (the secure answers first) beside the given hosts.
    std::vector<rudptest::Event> Pump(ngRudpInterface* transport, std::initializer_list<RudpHost*> hosts,
                                      uint32_t ms)
    {
        std::vector<rudptest::Event> events;
        // Time moves in steps of 10 ms, so 100 gives ten steps and a value such as 15 is rounded
        // up to two.
        for (uint32_t t = 0; t < ms; t += 10)
        {
            Advance(10);
            // Two rounds share one time step, so what a host answers in the first round can be
            // taken by the transport in the second without the clock moving.
            for (int round = 0; round < 2; ++round)
            {
                // Waiting for the worker to fall idle puts its answers in place before they are
                // processed, so the outcome does not hang on thread timing.
                if (RudpSecureSessionWorker_IsRunning())
                    RudpSecureSessionWorker_WaitIdle(10000);
                transport->ProcessSecureResponses();
                transport->Update();
                // The returned events are those of the hosts passed in. What happens on the
                // transport's own side is handled inside its Update and has to be checked through
                // the system.
                std::vector<rudptest::Event> some = Service(hosts);
                events.insert(events.end(), some.begin(), some.end());
            }
        }
        return events;
    }
    // Gives the data of the first disconnect seen by the host. Zero means either no disconnect or
    // one without a reason, and the callers treat both as accepted.
    static uint32_t DisconnectReason(const std::vector<rudptest::Event>& events, RudpHost* host)
    {
        for (const rudptest::Event& e : events)
            if (e.host == host && e.type == RUDP_EVENT_TYPE_DISCONNECT)
                return e.data;
        return 0;
    }

    std::unique_ptr<ngSystem> m_system;
    int32_t m_savedArgc = 0;
    char** m_savedArgv = nullptr;
    std::vector<std::string> m_arguments;
    // Points into the strings of m_arguments. Both are members because the environment is given
    // these pointers and runs on after CommandLine returns.
    std::vector<char*> m_pointers;
};
}  // namespace

TEST_F(ngRudpInterfaceTest, ThePortSearchTakesTheNextFreePortOnTheHostAddress)
{
    EXPECT_EQ(ngRudpFirstGamePort, 1301);
    EXPECT_EQ(ngRudpLastGamePort, 1333);
    CommandLine({"-serve", "-hostip", "127.0.0.1"});
    // Another game holds the first port of the search.
    RudpAddress any = rudptest::Loopback(0);
    // This socket stays open through both searches below, which keeps the first port of each range
    // busy.
    const rudpSocket other = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    ASSERT_NE(other, RUDP_SOCKET_NULL);
    RudpAddress taken = {};
    rudp_socket_get_local_address(other, &taken);
    // Both searches use the port after this one as a uint16_t, and 65535 + 1 would wrap to 0.
    ASSERT_LT(taken.port, 65535);
    {
        twLogCapture capture;
        ngRudpInterface transport;
        // The range is two ports wide. If the other game holds 40000, the first try fails and the
        // search must end on 40001, so that port has to be free.
        ASSERT_EQ(transport.StartHostOnGamePort(RUDP_GAME_VERSION, taken.port, uint16_t(taken.port + 1)),
                  ngRudpStatus_Done);
        EXPECT_EQ(transport.GetLocalPort(), taken.port + 1);
        EXPECT_EQ(transport.GetHost()->address.host, rudptest::Loopback(0).host);
        const std::string text = capture.Text();
        EXPECT_NE(text.find("Trying a different Port number " + std::to_string(taken.port + 1)), std::string::npos)
            << text;
        // A second start while the host runs is refused.
        EXPECT_EQ(transport.StartHost(0, RUDP_GAME_VERSION), ngRudpStatus_Failed);
        // Every slot starts without a connection record.
        for (size_t i = 0; i < transport.GetHost()->peerCount; ++i)
            EXPECT_EQ(transport.GetHost()->peers[i].data, uint32_t(ngInvalidId));
    }
    {
        twLogCapture capture;
        ngRudpInterface transport;
        // First and last are the same busy port, so the search has nothing left after one failure.
        // The checks below show that a failed start leaves no host and that the getters answer 0
        // instead of needing one.
        EXPECT_EQ(transport.StartHostOnGamePort(RUDP_GAME_VERSION, taken.port, taken.port), ngRudpStatus_Failed);
        EXPECT_FALSE(transport.HasHost());
        EXPECT_EQ(transport.GetActiveConnectionCount(), 0);
        EXPECT_EQ(transport.GetLocalPort(), 0);
        const std::string text = capture.Text();
        EXPECT_NE(text.find("Could not create host test socket"), std::string::npos) << text;
        EXPECT_NE(text.find("Permanent failure calling StartHost() - ran out of sockets to try"), std::string::npos);
    }
    rudp_socket_destroy(other);
    // The game version and its option.
    EXPECT_EQ(ngRudp_GetGameVersion(), 0x20090729u);
    // The digits of the option are read as hexadecimal, which is why the text and the expected
    // literal look the same.
    CommandLine({"-serve", "-networkVersion", "20090730"});
    EXPECT_EQ(ngRudp_GetGameVersion(), 0x20090730u);
}

TEST_F(ngRudpInterfaceTest, TwoGamesOnOneMachineTakeTheFirstTwoFreeGamePorts)
{
    CommandLine({"-serve", "-hostip", "127.0.0.1"});
    // The ports of the range that are free now (another program may hold some).
    std::vector<uint16_t> free;
    // Walks the same range in the same order as the search, and stops at two because just two
    // games start here.
    for (uint32_t port = ngRudpFirstGamePort; port <= ngRudpLastGamePort && free.size() < 2; ++port)
    {
        RudpAddress probe = rudptest::Loopback(uint16_t(port));
        const rudpSocket socket = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &probe);
        if (socket == RUDP_SOCKET_NULL)
            continue;
        // The probe must let go of the port again, or the games below would find it busy.
        rudp_socket_destroy(socket);
        free.push_back(uint16_t(port));
    }
    ASSERT_EQ(free.size(), 2u);
    ngRudpInterface first;
    ngRudpInterface second;
    ASSERT_EQ(first.StartHostOnGamePort(RUDP_GAME_VERSION), ngRudpStatus_Done);
    // Capturing starts after the first game is up, so the text searched below comes from the
    // second one.
    twLogCapture capture;
    ASSERT_EQ(second.StartHostOnGamePort(RUDP_GAME_VERSION), ngRudpStatus_Done);
    EXPECT_EQ(first.GetLocalPort(), free[0]);
    EXPECT_EQ(second.GetLocalPort(), free[1]);
    // The message names the port tried next, not the one finally taken. With 1301 and 1303 free it
    // still speaks of 1302, which is why this uses free[0] + 1 and not free[1].
    EXPECT_NE(capture.Text().find("Trying a different Port number " + std::to_string(free[0] + 1)), std::string::npos);
}

TEST_F(ngRudpInterfaceTest, ConnectionsBecomePeerConnectionsThatReceiveAndEnd)
{
    ngRudpInterface* transport = StartSystem();
    RudpHost* b = MakeHost();
    RudpAddress address = TransportAddress(transport);
    RudpPeer* remote = rudp_host_connect(b, &address, 2);
    ASSERT_NE(remote, nullptr);
    Pump(transport, {b}, 100);
    ASSERT_EQ(remote->state, RUDP_PEER_STATE_CONNECTED);
    ngPeerList* peers = m_system->GetPeerList();
    // An incoming connection takes the first free record, and in a fresh system that is record 0.
    ngPeerConnection* record = peers->GetConnection(0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsInUse());
    EXPECT_EQ(record->m_peerConnectionId, 0);
    ASSERT_NE(record->GetLink().GetTransportPeer(), nullptr);
    // The slot's data holds the connection id. This is how a transport event finds its way back to
    // the record, and ngInvalidId there means no record.
    EXPECT_EQ(record->GetLink().GetTransportPeer()->data, 0u);
    EXPECT_EQ(m_system->GetPeerConnects(), 1);
    EXPECT_EQ(transport->GetActiveConnectionCount(), 1);
    EXPECT_EQ(transport->GetConnectedCount(), 1);

    // Packets reach the connection's decoder: the chunk's receive runs with the connection's id.
    s_interfaceReceived.clear();
    const std::vector<uint8_t> packet = ChunkPacket(321);
    ASSERT_EQ(rudp_peer_send(remote, 1, rudp_packet_create(packet.data(), packet.size(), RUDP_PACKET_FLAG_RELIABLE)),
              0);
    Pump(transport, {b}, 50);
    ASSERT_EQ(s_interfaceReceived.size(), 1u);
    EXPECT_EQ(s_interfaceReceived[0], (std::pair<uint32_t, ngPeerConnectionId>(321, 0)));
    // The total counts the bytes of the packet as handed to the decoder, without what the
    // transport adds around them.
    EXPECT_EQ(record->GetLink().GetStatistics()[ngPeerConnection::Stat_ReceivedTotal], packet.size());

    // A packet of a slot whose record was cleared is logged and dropped.
    RudpPeer* slot = record->GetLink().GetTransportPeer();
    // Reset clears the record but the slot's data still names connection 0, so the next packet is
    // led to a record that is not in use. The slot pointer was taken before this because it is
    // needed to rebuild the link.
    record->Reset();
    {
        twLogCapture capture;
        ASSERT_EQ(rudp_peer_send(remote, 1, rudp_packet_create(packet.data(), packet.size(), RUDP_PACKET_FLAG_RELIABLE)),
                  0);
        Pump(transport, {b}, 50);
        EXPECT_NE(capture.Text().find("Received Packet from peer node ID 0 that isn't connected"), std::string::npos);
        // Still the one entry from the first packet: the second never reached the decoder.
        EXPECT_EQ(s_interfaceReceived.size(), 1u);
    }
    // Put back, then the remote ends the connection: the record is cleared with the reason.
    record->m_peerConnectionId = 0;
    // The id, the transport peer and the in-use flag together undo the Reset. The disconnect below
    // is then handled as that of a normal connection.
    record->GetLink().SetTransportPeer(slot);
    record->SetInUse(true);
    rudp_peer_disconnect(remote, 0);
    twLogCapture capture;
    Pump(transport, {b}, 200);
    EXPECT_EQ(m_system->GetPeerDisconnects(), 1);
    EXPECT_EQ(record->GetLink().GetTransportPeer(), nullptr);
    EXPECT_FALSE(record->IsInUse());
    // The slot loses its id as well, so a later connection in it does not lead to the old record.
    EXPECT_EQ(slot->data, uint32_t(ngInvalidId));
    EXPECT_EQ(transport->GetActiveConnectionCount(), 0);
    EXPECT_NE(capture.Text().find("Disconnected peer connection [inPeerId 0 "), std::string::npos) << capture.Text();
}

TEST_F(ngRudpInterfaceTest, ConnectionsThatCannotBePlacedAreRefusedAtOnce)
{
    // The second case shows that a connecting lobby accepts a peer even with joins disabled. The
    // third shows that a willing lobby is not enough: without a free record the peer is refused
    // with a different reason.
    const struct
    {
        const char* name;
        bool takesPeers, connecting, recordsFull;
        uint32_t reason;  // 0: accepted
    } cases[] = {
        {"lobby not joinable", false, false, false, ngRudpReason_LobbyRefused},
        {"lobby not joinable but connecting", false, true, false, 0},
        {"no free connection record", true, false, true, ngRudpReason_NoConnection},
        {"placed", true, false, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngRudpInterface* transport = StartSystem();
        ngLobby* lobby = m_system->GetActiveLobby();
        ASSERT_NE(lobby, nullptr);
        // The lobby takes peers in InLobby with joins enabled; it also takes them while connecting.
        lobby->QueueState(c.connecting ? ngLobbyState_Connecting : ngLobbyState_InLobby);
        lobby->Update();
        if (!c.takesPeers)
            lobby->GetPlayerManagement().DisableJoins();
        // Only its address matters: a record whose link has a transport peer does not count as
        // free. Being static, it outlives the system that points at it.
        static RudpPeer elsewhere;  // bound to every record: none is free
        if (c.recordsFull)
            for (int32_t i = 0; i < m_system->GetPeerList()->GetConnectionCount(); ++i)
                m_system->GetPeerList()->GetConnection(uint32_t(i))->GetLink().SetTransportPeer(&elsewhere);
        RudpHost* b = MakeHost();
        RudpAddress address = TransportAddress(transport);
        RudpPeer* remote = rudp_host_connect(b, &address, 2);
        ASSERT_NE(remote, nullptr);
        const std::vector<rudptest::Event> events = Pump(transport, {b}, 300);
        // The reason is read on the remote side, which shows that the refusal was really sent with
        // its number and not just decided locally.
        EXPECT_EQ(DisconnectReason(events, b), c.reason);
        // A refused peer must not be counted as a connect.
        EXPECT_EQ(m_system->GetPeerConnects(), c.reason ? 0 : 1);
        // Each case needs a fresh system, since joins, records and counters would otherwise carry
        // over into the next.
        m_system.reset();
    }
}

TEST_F(ngRudpInterfaceTest, AnOutgoingConnectionKeepsItsRecordAndAVersionMismatchIsShown)
{
    ngRudpInterface* transport = StartSystem();
    RudpHost* b = MakeHost();
    // The peer mesh puts the connecting transport peer into the record it chose.
    ASSERT_EQ(transport->ConnectToAddress(AddressOf(b)), ngRudpStatus_InProgress);
    ngPeerList* peers = m_system->GetPeerList();
    // Record 5 is picked because a search for a free one would give 0. If the transport searched
    // again on connect, the checks below would see it.
    ngPeerConnection& chosen = *peers->GetConnection(5);
    // The first outgoing connection of a new host takes slot 0. The link has to be set before
    // pumping, because the connect event looks for a record that already holds this peer.
    chosen.GetLink().SetTransportPeer(&transport->GetHost()->peers[0]);
    Pump(transport, {b}, 100);
    EXPECT_TRUE(chosen.IsInUse());
    EXPECT_EQ(chosen.m_peerConnectionId, 5);
    EXPECT_EQ(transport->GetHost()->peers[0].data, 5u);
    // Record 0 stayed empty, so the connection was not placed a second time.
    EXPECT_EQ(peers->GetConnection(0)->GetLink().GetTransportPeer(), nullptr);

    // Joining a game of another version: the disconnect with reason 106 becomes a user-visible error.
    struct Shown : ngErrorListener
    {
        void OnErrorRaised(ngError& error) override
        {
            ids.push_back(error.GetId());
            error.Claim();
        }
        std::vector<ngErrorID> ids;
    } shown;
    ngErrorManager* errors = m_system->GetErrorManager();
    errors->AddListener(&shown);
    // This host differs from the transport in its game version, which makes it turn the connection
    // down.
    RudpHost* other = MakeHost(4, 0x20090730u);
    ASSERT_EQ(transport->ConnectToAddress(AddressOf(other)), ngRudpStatus_InProgress);
    Pump(transport, {b, other}, 3000);
    // The listener is called from here, so its ids are compared after this call and not straight
    // after the pump.
    errors->ProcessErrors();
    EXPECT_EQ(shown.ids, std::vector<ngErrorID>{ngErrorID_GameJoinResult_VersionMismatch});
    // The listener lives on this function's stack and must be taken out of the manager before it
    // goes away.
    errors->RemoveListener(&shown);

    // No host: nothing to connect with.
    EXPECT_EQ(transport->ConnectToPeer("", 1301), ngRudpStatus_Failed);
    transport->StopHost();
    EXPECT_EQ(transport->ConnectToPeer("127.0.0.1", 1301), ngRudpStatus_Failed);
    // The same call to the same host gave InProgress at the start of this test; the stopped host
    // is what changes the answer.
    EXPECT_EQ(transport->ConnectToAddress(AddressOf(b)), ngRudpStatus_Failed);
}

TEST_F(ngRudpInterfaceTest, SecureConnectionsCompleteThroughTheWorkersAnswers)
{
    // The option has to be on the command line before the system starts, since both the worker and
    // the host's secure flag are checked right after the start.
    ngRudpInterface* transport = StartSystem({"-securelan"});
    ASSERT_TRUE(RudpSecureSessionWorker_IsRunning());
    ASSERT_TRUE(transport->GetHost()->secure);
    RudpHost* b = MakeHost(4, RUDP_GAME_VERSION, 1);
    ngPeerList* peers = m_system->GetPeerList();
    // Unlike the mesh, this test puts the peer into no record beforehand, so the connect event has
    // to place it and record 0 is expected.
    ASSERT_EQ(transport->ConnectToAddress(AddressOf(b)), ngRudpStatus_InProgress);
    // The handshake needs answers from the worker's thread. Pump waits for them and hands them
    // over before each update, so 200 ms of test time is enough however slow the thread is.
    std::vector<rudptest::Event> events = Pump(transport, {b}, 200);
    EXPECT_EQ(Count(events, b, RUDP_EVENT_TYPE_CONNECT), 1u);
    ngPeerConnection* record = peers->GetConnection(0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsInUse());
    EXPECT_EQ(transport->GetHost()->peers[0].state, RUDP_PEER_STATE_CONNECTED);
    EXPECT_EQ(m_system->GetPeerConnects(), 1);
}

// Names resolve only here (every other one fails): the adapter's sends never reach the system's
// resolver.
bool TestResolver(const char* name, uint32_t* address)
{
    // Returning false makes the name unresolvable, which the last part of the adapter test relies
    // on.
    if (std::string(name) != "loopback.test")
        return false;
    *address = htonl(INADDR_LOOPBACK);
    return true;
}

TEST_F(ngRudpInterfaceTest, KitDatagramsGoToTheNATAdapter)
{
    // The resolver is shared by the whole process, so it is set before the system starts and put
    // back to null at the end of the test.
    Ostrel::InetAddress::SetResolver(&TestResolver);
    ngRudpInterface* transport = StartSystem();
    transport->CreateNATTransportAdapter();
    ngNATTransportAdapter* adapter = transport->GetNATAdapter();
    ASSERT_NE(adapter, nullptr);
    const uint8_t* header = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(adapter->GetHeader(&header, &length));
    ASSERT_EQ(length, 4u);
    // These four bytes mark a datagram as the kit's. The cases below and the bytes sent at the end
    // are built on them.
    EXPECT_EQ(std::vector<uint8_t>(header, header + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    const std::vector<std::string>& local = adapter->GetLocalAddresses();
    EXPECT_NE(std::find(local.begin(), local.end(), "127.0.0.1"), local.end());

    RudpHost* host = transport->GetHost();
    const RudpAddress from = rudptest::Loopback(4000);
    const uint8_t kit[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01};

    // Without the kit's network object the datagram is dropped there.
    ASSERT_EQ(Ostrel::NATTransportAdapter::GetNetwork(), nullptr);
    // The kit's counters keep running, so here and below a difference is checked and not a total.
    const uint32_t droppedByKit = Ostrel::NATTransportAdapter::GetDroppedCount();
    RudpEvent none;
    // Hands the datagram straight to the host's receive path without a socket, which lets the test
    // choose the sender's address and port freely.
    rudp_host_handle_datagram(host, &from, kit, sizeof(kit), &none);
    EXPECT_EQ(Ostrel::NATTransportAdapter::GetDroppedCount() - droppedByKit, 1u);

    // Paired with ReleaseInstance at the end. From here on kit datagrams have an engine to go to.
    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::NATTraversalEngine* engine = network->GetNATTraversalEngine();
    // A datagram belongs to the kit when it starts with the whole header and has at least one byte
    // after it. Four bytes alone are not enough, and a single different byte in the header leaves
    // it to the transport.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool toKit;
    } cases[] = {
        {"the header alone", {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"the header and a byte", {0xFF, 0xFF, 0xFF, 0xFF, 0x01}, true},
        {"a longer kit datagram", std::vector<uint8_t>(40, 0xFF), true},
        {"another header", {0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0, 0, 0, 0, 0, 0, 0}, false},
        {"a transport datagram", {0x0A, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t received = engine->GetReceivedCount();
        const uint64_t receivedBytes = engine->GetReceivedBytes();
        const uint32_t dropped = host->droppedDatagrams;
        RudpEvent event;
        rudp_host_handle_datagram(host, &from, c.bytes.data(), c.bytes.size(), &event);
        EXPECT_EQ(engine->GetReceivedCount() - received, c.toKit ? 1u : 0u);
        // The header is taken off before the engine counts: five bytes arrive as 1 and forty as
        // 36.
        EXPECT_EQ(engine->GetReceivedBytes() - receivedBytes, c.toKit ? c.bytes.size() - 4 : 0u);
        // Longer datagrams are left out, because whether the transport drops those depends on
        // their contents. Of the short ones, the bare header is dropped by the transport while the
        // five bytes are not, as the kit took them.
        if (c.bytes.size() < 12)
        {
            EXPECT_EQ(host->droppedDatagrams - dropped, c.toKit ? 0u : 1u);  // too short for the transport
        }
    }
    // The two cases after the last kit datagram did not reach the engine, so its sender is still
    // the address used above.
    EXPECT_STREQ(engine->GetLastSender().CStr(), "udp:/address=127.0.0.1;port=4000");

    // On the game's port, through the network update.
    rudptest::RawRemote raw;
    const uint32_t before = engine->GetReceivedCount();
    raw.SendTo(TransportAddress(transport), {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x08});
    // This datagram crosses a real socket and may take a moment to arrive. The loop ends as soon
    // as the count moves, and gives up after 200 passes.
    for (int pass = 0; pass < 200 && engine->GetReceivedCount() == before; ++pass)
        Pump(transport, {}, 10);
    EXPECT_EQ(engine->GetReceivedCount() - before, 1u);
    EXPECT_EQ(std::string(engine->GetLastSender().CStr()),
              "udp:/address=127.0.0.1;port=" + std::to_string(raw.Address().port));

    // The adapter's messages leave on the transport's socket with the header in front.
    Ostrel::StationURL url;
    url.SetURLType(Ostrel::StationURL::UDP);
    url.SetAddress("loopback.test");
    url.SetPort(raw.Address().port);
    // The name is resolved as it is set, so the URL already holds the numeric address before
    // anything is sent.
    EXPECT_STREQ(url.GetAddress().CStr(), "127.0.0.1");
    const uint8_t probe[] = {0x42, 0x43};
    ASSERT_TRUE(adapter->SendMessage(url, probe, sizeof(probe)));
    const std::vector<std::vector<uint8_t>> got = raw.Take();
    ASSERT_EQ(got.size(), 1u);
    // The payload of two bytes leaves as six, with the same header that the receiving side looks
    // for and removes.
    EXPECT_EQ(got[0], (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x42, 0x43}));
    // A name the resolver does not know leaves no address to send to.
    url.SetAddress("no-such-host.invalid");
    EXPECT_FALSE(adapter->Send(url, probe, sizeof(probe)));
    // An address without a port is no destination either, so Send reports failure.
    EXPECT_FALSE(adapter->Send(Ostrel::StationURL("udp:/address=127.0.0.1"), probe, sizeof(probe))) << "no port";
    Ostrel::Network::ReleaseInstance();
    Ostrel::InetAddress::SetResolver(nullptr);
}
