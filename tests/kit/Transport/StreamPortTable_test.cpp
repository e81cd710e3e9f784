// The PRUDP stream at the door: automatic ports of the port table, the stateless SYN answer (no
// larger than the SYN), signatures, refused and limited connections, the service period, the
// end-point maps and the local-network send.

#include "StreamTestSupport.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Transport/HighLevelStream.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace
{
using kitStreamTest::Carry;
using kitStreamTest::CaptureTransport;
using kitTest::Bytes;
using Ostrel::Packet;
using Ostrel::PacketType;
using Ostrel::PRUDPStream;

// Ports 15 and 14 are taken by name, so the automatic choice starts at 13. Twelve more streams
// take 12 down to 1. That makes 15 open streams, and the sixteenth finds none, because 0 is the
// request for an automatic port and not a port.
TEST(KitStreamPortTable, AutomaticPortsCountDownAndRunOut)
{
    kitTest::LogCapture log;
    // The test counts log lines exactly, so less severe messages are kept out.
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Error);
    CaptureTransport transport(7100);
    std::vector<PRUDPStream*> streams;
    for (int i = 0; i < 16; ++i)
        streams.push_back(new PRUDPStream(Ostrel::StreamType::CVSec, &transport));
    uint8_t port = 0;
    ASSERT_TRUE(streams[0]->Open(15, &port));
    ASSERT_TRUE(streams[1]->Open(14, &port));
    ASSERT_TRUE(streams[2]->Open(0, &port));
    EXPECT_EQ(port, 13);
    // An explicit port that is taken fails without a message.
    EXPECT_FALSE(streams[3]->Open(13, &port));
    EXPECT_TRUE(log.Lines().empty());
    for (int i = 3; i < 15; ++i)
        ASSERT_TRUE(streams[size_t(i)]->Open(0, &port)) << i;
    EXPECT_FALSE(streams[15]->Open(0, &port));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]),
              "There are no more streams available.  The limit of 16 streams per process has been reached");
    // Destroying a stream takes it off the port table; the transport that owns the table has to be
    // alive until then.
    for (PRUDPStream* s : streams)
        delete s;
    EXPECT_EQ(transport.GetStreamPortTable().GetCount(), 0u);
}

// Adds hand-made packets to the client and server pair, so a test can give the server signatures
// that a real client would not send.
class KitPRUDPStream : public kitStreamTest::StreamPairTest
{
protected:
    // A packet of the type from the client's address, with the signature given.
    Ostrel::PacketIn* FromClient(uint8_t type, uint8_t flags, uint32_t signature)
    {
        // The tests pass this packet to ProcessPacket and do not release it afterwards, so
        // whatever they need from it is read before that call.
        Ostrel::PacketIn* in = new Ostrel::PacketIn();
        in->SetTypeFlags(type, flags);
        in->m_signature = signature;
        in->m_sequenceId = 77;
        // The signature is made from this address, so it has to be the client's for Expected to
        // match.
        in->m_peer = client.transport.address;
        in->m_timeStamp = Ostrel::Time::GetTime();
        return in;
    }
    // Asks the server's own generator, as the value cannot be written down in advance.
    uint32_t Expected() { return server.stream->GetSignatures().GenerateSignature(client.transport.address); }
    // Serializes the packet and measures the result, so the sizes compared are those of real
    // output.
    static size_t WireSize(Packet& p)
    {
        Ostrel::ByteStream out;
        EXPECT_TRUE(p.Serialize(out));
        return out.GetContentBuffer()->GetLength();
    }
};

TEST_F(KitPRUDPStream, ASYNWithAnySignatureIsAnsweredStatelesslyAndNoLarger)
{
    for (uint32_t signature : {0u, 0xDEADBEEFu})
    {
        Ostrel::PacketIn* syn = FromClient(PacketType::SYN, Ostrel::PacketFlag::NEED_ACK, signature);
        // The high four bits hold the stream type and the low four the stream port, here 1, the
        // source port passed to ProcessPacket.
        syn->m_source = 0x31;
        // Measured now because the packet is handed over on the next line.
        const size_t requestSize = WireSize(*syn);
        server.stream->ProcessPacket(7001, 1, syn);
        ASSERT_EQ(server.transport.sent.size(), 1u);
        Packet* answer = server.transport.sent[0];
        EXPECT_EQ(answer->GetType(), PacketType::SYN);
        EXPECT_TRUE(answer->HasFlag(Ostrel::PacketFlag::ACK));
        EXPECT_EQ(answer->m_sequenceId, 77);
        // The answer carries the signature for the client's address, so the server need not
        // remember the client: the end-point count stays 0.
        EXPECT_EQ(answer->m_connectionSignature, Expected());
        EXPECT_EQ(answer->m_peer, client.transport.address);
        EXPECT_LE(WireSize(*answer), requestSize);
        EXPECT_EQ(server.stream->GetEndPointCount(), 0u);
        // Empties the record so that the next signature is again expected to give one answer.
        server.transport.Clear();
    }
}

TEST_F(KitPRUDPStream, APingWithAWrongSignatureIsDroppedAndLogged)
{
    kitTest::LogCapture log;
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Info);
    Ostrel::PacketIn* ping = FromClient(PacketType::PING, Ostrel::PacketFlag::NEED_ACK, 0x1234);
    const uint32_t size = ping->GetWireSize();
    server.stream->ProcessPacket(7001, 1, ping);
    EXPECT_TRUE(server.transport.sent.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    char expected[160];
    // The message names the signature received first and the expected one second, then the size
    // read before the packet was handed over.
    snprintf(expected, sizeof(expected), "7001: Bad Signature (0x1234,0x%x), Packet size %u from %s, Dropped !", Expected(), size,
             client.transport.address.ToString().CStr());
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), expected);
}

TEST_F(KitPRUDPStream, AConnectWhileNotAcceptingLeavesNoEndPointAndNoAnswer)
{
    server.manager.SetAcceptIncoming(false);
    auto* endPoint = client.manager.CreateEndPoint(server.URL());
    ASSERT_TRUE(endPoint->Connect(nullptr, nullptr, &Completed, &context, 3000).IsSuccess());
    // Packets move between the sides when Carry is called, so each step of the handshake can be
    // looked at: the SYN goes over, its answer comes back, then the CONNECT follows.
    Carry(client, server);
    Carry(server, client);
    // The SYN was answered; the CONNECT is not.
    ASSERT_EQ(Carry(client, server), 1u);
    EXPECT_TRUE(server.transport.sent.empty());
    EXPECT_EQ(server.stream->GetEndPointCount(), 0u);
    server.stream->Service();
    // No end point waits for destruction either: the refused CONNECT did not create one for a
    // short time.
    EXPECT_EQ(server.stream->GetReleasedCount(), 0u);
    endPoint->Release();
}

TEST_F(KitPRUDPStream, AcceptsNoMoreThanTheLimitOfEndPoints)
{
    // The limit is a process-wide setting, put back to 1024 after the loop.
    PRUDPStream::MaxEndPoints.SetValue(2);
    std::vector<kitStreamTest::Side*> peers;
    for (uint16_t i = 0; i < 3; ++i)
    {
        // Each peer has a port of its own, 7200 to 7202, and so counts as a separate end point on
        // the server.
        peers.push_back(new kitStreamTest::Side(uint16_t(7200 + i), false));
        auto* e = peers.back()->manager.CreateEndPoint(server.URL());
        ASSERT_TRUE(e->Connect(nullptr, nullptr, &Completed, &context, 3000).IsSuccess());
        kitStreamTest::Exchange(*peers.back(), server);
        // The peers with i of 0 and 1 connect; the third finds two end points and stays
        // unconnected.
        EXPECT_EQ(e->IsConnected(), i < 2) << i;
        e->Release();
    }
    PRUDPStream::MaxEndPoints.SetValue(1024);
    EXPECT_EQ(server.stream->GetEndPointCount(), 2u);
    for (kitStreamTest::Side* s : peers)
        delete s;
}

// The queue runs once more than 25 ms have passed since its last run. It runs at 26; at 36 only 10
// have passed; at 56 it is 30 and it runs again. The skipped service must not restart the period:
// counted from 36, only 20 would have passed and the count would stay at 1.
TEST_F(KitPRUDPStream, TwoServicesWithin25MillisecondsRunTheTimeoutQueueOnce)
{
    server.stream->Service();
    EXPECT_EQ(server.stream->GetTimeoutChecks(), 0u);
    clock.now += 26;
    server.stream->Service();
    EXPECT_EQ(server.stream->GetTimeoutChecks(), 1u);
    clock.now += 10;
    server.stream->Service();
    EXPECT_EQ(server.stream->GetTimeoutChecks(), 1u);
    clock.now += 20;
    server.stream->Service();
    EXPECT_EQ(server.stream->GetTimeoutChecks(), 2u);
}

TEST_F(KitPRUDPStream, PrincipalAndConnectionIdMapsFollowTheEndPoint)
{
    Ostrel::EndPoint* endPoint = client.manager.CreateEndPoint(server.URL());
    endPoint->SetConnectionID(41);
    endPoint->SetPrincipalID(42);
    EXPECT_EQ(client.stream->FindEndPointByConnectionID(41), endPoint);
    EXPECT_EQ(client.stream->FindEndPointByPrincipalID(42), endPoint);
    EXPECT_EQ(client.stream->GetConnectionIDCount(), 1u);
    // A new id replaces the old entry; 41 no longer finds the end point.
    endPoint->SetConnectionID(43);
    EXPECT_EQ(client.stream->FindEndPointByConnectionID(41), nullptr);
    // Acquire adds a use that must be released, while the Find calls above add none: the count is
    // 2, one from CreateEndPoint and one from here.
    Ostrel::EndPoint* again = client.stream->AcquireEndPointByConnectionID(43);
    EXPECT_EQ(again, endPoint);
    EXPECT_EQ(endPoint->GetUseCount(), 2);
    again->Release();
    endPoint->Release();
    // No use left and not accepted: off the table and the maps, destroyed at the next service.
    EXPECT_EQ(client.stream->GetConnectionIDCount(), 0u);
    EXPECT_EQ(client.stream->FindEndPointByPrincipalID(42), nullptr);
    EXPECT_EQ(client.stream->GetEndPointCount(), 0u);
    client.stream->Service();
    EXPECT_EQ(client.stream->GetReleasedCount(), 0u);
}

TEST_F(KitPRUDPStream, UnreliableSendsAndTheirErrors)
{
    Ostrel::Buffer* payload = kitTest::BufferOf(Bytes{1, 2, 3});
    // The payload is valid here and the URL is valid in the next call, so each code belongs to one
    // cause.
    EXPECT_EQ(client.stream->SendUnreliable(Ostrel::StationURL("nonsense"), payload).GetReturnCode(), 0x80050003u);
    EXPECT_EQ(client.stream->SendUnreliable(server.URL(), nullptr).GetReturnCode(), 0x8001000Au);
    EXPECT_TRUE(client.stream->SendUnreliable(server.URL(), payload).IsSuccess());
    ASSERT_EQ(client.transport.OfType(PacketType::USER).size(), 1u);
    // From here the transport turns packets down, and the stream reports that to the caller
    // instead of success.
    client.transport.refuse = true;
    EXPECT_EQ(client.stream->SendUnreliable(server.URL(), payload).GetReturnCode(), 0x80050007u);
    payload->Release();
}
}  // namespace

namespace
{
// Copies what the stream delivers into three lists that share an index: entry i of each belongs to
// the same packet.
class KeptUserPackets : public Ostrel::HighLevelStream
{
public:
    explicit KeptUserPackets(Ostrel::RootTransport* transport) : HighLevelStream(Ostrel::StreamType::NAT, 1, transport) {}
    void OnUserPacket(const Ostrel::StationURL& sender, Ostrel::Buffer* payload, uint16_t localPort) override
    {
        senders.push_back(sender.CStr());
        // The bytes are copied, so they stay readable after the packet is gone; a null payload
        // becomes an empty entry.
        payloads.push_back(payload != nullptr ? kitTest::BytesOf(*payload) : Bytes());
        ports.push_back(localPort);
    }
    std::vector<std::string> senders;
    std::vector<Bytes> payloads;
    std::vector<uint16_t> ports;
};

TEST(KitHighLevelStream, TakesEveryPacketAsAUserPacketAndSendsOne)
{
    CaptureTransport transport(7400);
    {
        KeptUserPackets stream(&transport);
        // The constructor has already registered the stream: type 5 in the high four bits and port
        // 1 in the low four give 0x51.
        ASSERT_EQ(transport.GetStreamPortTable().Find(0x51), &stream);
        Ostrel::PacketIn* in = new Ostrel::PacketIn();
        // A DATA packet reaches OnUserPacket as well; the type is not used to sort packets out.
        in->SetTypeFlags(PacketType::DATA, 0);
        in->m_source = 0x53;
        in->m_peer = kitTransportTest::Loopback(4444);
        Ostrel::Buffer* payload = kitTest::BufferOf(Bytes{5, 6});
        in->SetPayload(payload);
        EXPECT_TRUE(stream.ProcessPacket(7400, 3, in));
        ASSERT_EQ(stream.payloads.size(), 1u);
        EXPECT_EQ(stream.payloads[0], (Bytes{5, 6}));
        EXPECT_EQ(stream.ports[0], 7400);
        Ostrel::StationURL sender(stream.senders[0].c_str());
        EXPECT_EQ(sender.GetPort(), 4444);
        // 0x53 splits into type 5 and port 3, and both end up in the sender's URL.
        EXPECT_EQ(sender.GetStreamID(), 3);
        EXPECT_EQ(sender.GetStreamType(), 5);

        Ostrel::StationURL to("prudp:/address=127.0.0.1;port=5555;sid=2");
        EXPECT_TRUE(stream.SendUserPacket(to, payload, 0));
        ASSERT_EQ(transport.sent.size(), 1u);
        Packet* out = transport.sent[0];
        EXPECT_EQ(out->GetType(), PacketType::USER);
        EXPECT_EQ(out->m_source, 0x51);
        // The sid=2 of the URL joined with the stream's own type 5 gives 0x52.
        EXPECT_EQ(out->m_destination, 0x52);
        EXPECT_EQ(out->m_peer.GetPort(), 5555);
        EXPECT_EQ(out->m_localPort, 7400);
        // The one buffer served both the incoming and the outgoing packet; this drops the test's
        // own use.
        payload->Release();
    }
    // The block above ended the stream, and its destruction took it off the table.
    EXPECT_EQ(transport.GetStreamPortTable().GetCount(), 0u);
}
}  // namespace
