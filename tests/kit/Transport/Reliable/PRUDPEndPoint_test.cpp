// PRUDP end points on a stepped clock, their packets carried by hand between two streams: resend
// timing and giving up, the handshake's answer buffer, fragmentation and reassembly, unreliable
// loss counting, the idle timeout, the held-back DISCONNECT, the congested window, session ids and
// the bound on a reassembled message.

#include "StreamTestSupport.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/JobProcessProtocolEvent.h"

namespace
{
using kitStreamTest::Carry;
using kitStreamTest::Exchange;
using kitTest::Bytes;
using Ostrel::EndPoint;
using Ostrel::Packet;
using Ostrel::PacketType;
using Ostrel::PRUDPEndPoint;

class KitPRUDPEndPoint : public kitStreamTest::StreamPairTest
{
protected:
    // Send() gets the buffer and the helper gives up its own reference straight away, whatever the
    // result, so the callers have nothing to clean up when a send is refused.
    Ostrel::Result SendBytes(EndPoint* endPoint, const Bytes& bytes, uint32_t flags = EndPoint::SendReliable)
    {
        Ostrel::Buffer* buffer = kitTest::BufferOf(bytes);
        const Ostrel::Result result = endPoint->Send(buffer, flags);
        buffer->Release();
        return result;
    }
    // Looks the server's side of the connection up by the client's address at each call. The
    // pointer is borrowed: no reference is taken, and none of the tests releases it.
    PRUDPEndPoint* ServerEndPoint() { return server.stream->FindEndPoint(client.transport.address, 1); }
};

// The n-th wait is n * 312.5 ms. The twentieth SYN therefore leaves after 312.5 * (1 + ... + 19) =
// 59375 ms, and giving up takes one more wait of 20 * 312.5 = 6250 ms, 65625 ms in all.
TEST_F(KitPRUDPEndPoint, SYNResendsGrowLinearlyAndTheTwentiethIsTheLast)
{
    auto* endPoint = static_cast<PRUDPEndPoint*>(client.manager.CreateEndPoint(server.URL()));
    const uint64_t start = clock.now;
    // The 100000 ms allowed here lie beyond the 65625 ms, so it is the number of resends and not
    // the deadline that ends the attempt.
    ASSERT_TRUE(endPoint->Connect(nullptr, nullptr, &Completed, &context, 100000).IsSuccess());
    EXPECT_EQ(endPoint->GetSYN()->GetResendTimer()->GetTimeout(), 312u);
    std::vector<uint64_t> sendTimes;
    // The first SYN is already out when Connect() returns. It is counted here and entered with the
    // start time, so the loop records the resends alone.
    uint64_t lastCount = client.transport.OfType(PacketType::SYN).size();
    sendTimes.push_back(start);
    while (Outcomes().empty() && clock.now - start < 80000)
    {
        // Small steps keep the recorded times close to the real ones; a coarse step would push
        // them out of the 30 ms tolerance.
        Advance(1);
        const uint64_t count = client.transport.OfType(PacketType::SYN).size();
        if (count != lastCount)
        {
            sendTimes.push_back(clock.now);
            lastCount = count;
        }
    }
    ASSERT_EQ(sendTimes.size(), 20u);
    EXPECT_NEAR(double(sendTimes[1] - sendTimes[0]), 312, 30);
    EXPECT_NEAR(double(sendTimes[2] - sendTimes[1]), 625, 30);
    EXPECT_NEAR(double(sendTimes[3] - sendTimes[2]), 937, 30);
    EXPECT_NEAR(double(sendTimes[19] - start), 59375, 400);
    // The callback reports once, with the context pointer's value handed to Connect().
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0], 0x80050007u);
    EXPECT_EQ(Contexts()[0], 0x5eedu);
    EXPECT_NEAR(double(clock.now - start), 65625, 400);
    EXPECT_TRUE(endPoint->IsNotConnected());
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, SynchronousConnectWithoutTimeoutWaitsTenMillionMilliseconds)
{
    kitTest::KitCore core(false);
    auto* endPoint = static_cast<PRUDPEndPoint*>(client.manager.CreateEndPoint(server.URL()));
    // Every reading of the clock moves it a long way: the wait runs out after a few polls.
    clock.step = 1000000;
    const uint64_t start = clock.now;
    // Without a callback Connect() blocks and polls the clock itself. At 1000000 ms a reading, the
    // 10000000 ms are used up after about ten readings.
    const Ostrel::Result result = endPoint->Connect(nullptr, nullptr, nullptr, nullptr, -1);
    // The clock has to stand still again, or the deadline compared below to within 2 ms would be
    // off by a million for every reading.
    clock.step = 0;
    EXPECT_EQ(result.GetReturnCode(), 0x80050008u);
    EXPECT_GE(clock.now - start, 10000000u);
    // A failed connect leaves the end point unconnected and usable: the same object is connected
    // again just below.
    EXPECT_TRUE(endPoint->IsNotConnected());
    // With a callback the same timeout is the SYN's give-up deadline.
    const uint64_t now = Ostrel::Time::GetTime().GetValue();
    ASSERT_TRUE(endPoint->Connect(nullptr, nullptr, &Completed, &context, -1).IsSuccess());
    EXPECT_NEAR(double(endPoint->GetSYN()->GetResendTimer()->GetDeadline().GetValue() - now), 10000000.0, 2.0);
    endPoint->Release();
}

// The server's connection-data callback answers with its own bytes.
bool AnswerWith(void*, Ostrel::Buffer* data, Ostrel::Buffer* answer)
{
    // The third byte is the length of the data that came with the request, so the client's four
    // bytes must come back as 'o', 'k', 4. That shows the data reached the callback as well as the
    // answer reaching the client.
    const uint8_t reply[] = {'o', 'k', data != nullptr ? uint8_t(data->GetLength()) : uint8_t(0)};
    answer->Clear();
    answer->WriteAt(reply, 3, -1);
    return true;
}

TEST_F(KitPRUDPEndPoint, TheConnectAcknowledgementFillsTheResponseBufferOnce)
{
    server.manager.SetConnectionDataCallback(&AnswerWith, nullptr);
    auto* endPoint = static_cast<PRUDPEndPoint*>(client.manager.CreateEndPoint(server.URL()));
    Ostrel::Buffer* data = kitTest::BufferOf(Bytes{9, 9, 9, 9});
    // The end point fills this buffer when the acknowledgement arrives, long after Connect() has
    // returned, so it has to live until the test is done with the handshake.
    Ostrel::Buffer* response = new Ostrel::Buffer(16);
    ASSERT_TRUE(endPoint->Connect(data, response, &Completed, &context, 10000).IsSuccess());
    // The CONNECT acknowledgement comes twice (a resend crossed it); the buffer is filled once.
    Carry(client, server);
    Carry(server, client);
    Advance(400);
    Carry(client, server);
    // The server's packets of type CONNECT are its acknowledgements. The last one is kept for the
    // replay.
    const auto acks = server.transport.OfType(PacketType::CONNECT);
    ASSERT_FALSE(acks.empty());
    Ostrel::Packet* ack = acks.back();
    // Carry() takes the packets off the transport; this reference keeps the acknowledgement alive
    // so that it can be delivered a second time.
    ack->AddRef();
    Carry(server, client);
    EXPECT_EQ(kitTest::BytesOf(*response), (Bytes{'o', 'k', 4}));
    EXPECT_TRUE(endPoint->IsConnected());
    // Emptied so that a second filling would show: the length stays 0 only if the repeated
    // acknowledgement leaves the buffer alone.
    response->Clear();
    Ostrel::PacketIn* again = kitStreamTest::Received(*ack, server.transport.address);
    // Handed straight to the client's stream, as if it had just arrived from the server.
    client.stream->ProcessPacket(7002, 1, again);
    ack->Release();
    EXPECT_EQ(response->GetLength(), 0u);
    // The repeated acknowledgement does not run the completion callback again either.
    ASSERT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Outcomes()[0], 0x00010001u);
    response->Release();
    data->Release();
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, FragmentsAtTheMaximumPayloadAndNumbersPartsRound)
{
    PRUDPEndPoint* endPoint = Connected();
    // The sizes below rest on this value: 963 bytes fit one packet, and 964 need two.
    EXPECT_EQ(endPoint->GetMaxPayload(), 963u);
    struct Case
    {
        // Part numbers count up from 1, and the last part carries 0. A message of one packet is
        // its own last part, hence {0}; 2889 bytes give {1, 2, 0}.
        size_t size;
        std::vector<uint8_t> parts;
    } cases[] = {{963, {0}}, {964, {1, 0}}, {963 * 3, {1, 2, 0}}};
    for (const Case& c : cases)
    {
        client.transport.Clear();
        ASSERT_TRUE(SendBytes(endPoint, Bytes(c.size, 7)).IsSuccess());
        std::vector<uint8_t> parts;
        // The window hands out eight at a time: carry the acknowledgements back.
        for (int round = 0; round < 10; ++round)
        {
            // Read before the exchange, which takes the packets away. Acknowledgements have the
            // type DATA too and differ by their flag, so they are left out.
            for (Packet* p : client.transport.OfType(PacketType::DATA))
                if (!p->HasFlag(Ostrel::PacketFlag::ACK))
                    parts.push_back(p->m_partNumber);
            Exchange(client, server);
        }
        EXPECT_EQ(parts, c.parts) << c.size;
        ASSERT_FALSE(server.events.messages.empty());
        EXPECT_EQ(server.events.messages.back().size(), c.size);
    }
    // 256 parts: the 256th carries 1 again, the receiver expects 1 after 255 and delivers it whole.
    const size_t big = 963 * 257;
    // Bytes that vary with their position make a swapped or repeated part visible: 963 * 7 leaves
    // 85 modulo 256, so neighbouring parts start with different values.
    Bytes message(big);
    for (size_t i = 0; i < big; ++i)
        message[i] = uint8_t(i * 7);
    client.transport.Clear();
    server.events.messages.clear();
    ASSERT_TRUE(SendBytes(endPoint, message).IsSuccess());
    std::vector<uint8_t> parts;
    // The loop ends as soon as the message is whole. At eight packets a round the 257 parts take
    // 33 rounds, so 200 is ample and only stops a transfer that hangs.
    for (int round = 0; round < 200 && server.events.messages.empty(); ++round)
    {
        for (Packet* p : client.transport.OfType(PacketType::DATA))
            if (!p->HasFlag(Ostrel::PacketFlag::ACK))
                parts.push_back(p->m_partNumber);
        Carry(client, server);
        Carry(server, client);
    }
    ASSERT_EQ(parts.size(), 257u);
    // Part 255 is followed by 1 and not by 0, since 0 marks the end: a plain wrap of the byte
    // would close the message after 255 parts. The real last part, the 257th, carries 0.
    EXPECT_EQ(parts[254], 255);
    EXPECT_EQ(parts[255], 1);
    EXPECT_EQ(parts[256], 0);
    ASSERT_EQ(server.events.messages.size(), 1u);
    EXPECT_EQ(server.events.messages[0], message);
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, UnreliableLossCountsGapsAndOlderPackets)
{
    PRUDPEndPoint* endPoint = Connected();
    Ostrel::TrafficCounters& counters = server.transport.GetCounters();
    // The counter is compared with its value after the handshake, so only the losses of this test
    // count.
    const uint32_t before = counters.Get(Ostrel::TrafficCounters::PacketsLost);
    for (uint8_t i = 0; i < 5; ++i)
        ASSERT_TRUE(SendBytes(endPoint, Bytes{i}, 0).IsSuccess());
    // These packets are read until the transport is cleared further down, so the deliveries have
    // to come before that Clear().
    std::vector<Packet*> sent = client.transport.OfType(PacketType::DATA);
    ASSERT_EQ(sent.size(), 5u);
    // Delivered: 0, then 3 (a gap of 2), then 1 (older: -1).
    for (size_t index : {size_t(0), size_t(3), size_t(1)})
    {
        Ostrel::PacketIn* in = kitStreamTest::Received(*sent[index], client.transport.address);
        server.stream->ProcessPacket(7001, 1, in);
    }
    // The sum is meant to wrap: 2u + 0xFFFFFFFF is 1. When 3 follows 0, packets 1 and 2 count as
    // lost; when 1 turns up late, one loss is taken back. Packet 4 is not counted, because nothing
    // later than it arrived to show the gap.
    EXPECT_EQ(counters.Get(Ostrel::TrafficCounters::PacketsLost) - before, 2u + uint32_t(-1));
    // The late packet is still delivered, after the newer one: unreliable messages are not put
    // back in order.
    EXPECT_EQ(server.events.messages.size(), 3u);
    client.transport.Clear();
    // Longer than one packet and unreliable: refused.
    EXPECT_EQ(SendBytes(endPoint, Bytes(964, 1), 0).GetReturnCode(), 0x8001000Au);
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, ASilentPeerFaultsWithinOneKeepAlivePeriodAfterTheIdleTimeout)
{
    PRUDPEndPoint* endPoint = Connected();
    PRUDPEndPoint* accepted = ServerEndPoint();
    ASSERT_NE(accepted, nullptr);
    ASSERT_TRUE(accepted->IsAccepted());
    // The fault is raised on the server's side, whose accepted end point needs a handler for the
    // test to see it.
    accepted->SetEventHandler(&server.events);
    const uint32_t idle = accepted->GetIdleTimeout();
    const uint32_t keepAlive = accepted->GetKeepAliveTimeout();
    // Both sides have just finished the handshake, so the silence is measured from here.
    const uint64_t heard = clock.now;
    // The client says nothing more: nothing is carried.
    while (server.events.faults.empty() && clock.now - heard < idle + 3 * keepAlive)
        Advance(30);
    ASSERT_EQ(server.events.faults.size(), 1u);
    EXPECT_EQ(server.events.faults[0], 2u);
    // The end point must not fault before the idle time is over. It notices the silence within one
    // keep-alive period after that; the 60 ms on top are two steps of the loop.
    EXPECT_GT(clock.now - heard, idle);
    EXPECT_LE(clock.now - heard, uint64_t(idle) + keepAlive + 60);
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, DisconnectWaitsUntilTheWindowHoldsNoData)
{
    PRUDPEndPoint* endPoint = Connected();
    client.transport.Clear();
    ASSERT_TRUE(SendBytes(endPoint, Bytes(10, 1)).IsSuccess());
    ASSERT_TRUE(endPoint->Disconnect(&Completed, &context, 5000).IsSuccess());
    // The request is accepted, but the unacknowledged DATA in the window holds the packet back.
    EXPECT_TRUE(client.transport.OfType(PacketType::DISCONNECT).empty());
    // The DATA is lost once and resent; only its acknowledgement lets the DISCONNECT go.
    Carry(client, server, [](Packet&) { return false; });
    // Long enough for the lost DATA to be sent again. Time alone does not free the DISCONNECT, as
    // the next check shows.
    Advance(600);
    EXPECT_TRUE(client.transport.OfType(PacketType::DISCONNECT).empty());
    // The resent DATA goes over and its acknowledgement comes back, which empties the window.
    Carry(client, server);
    Carry(server, client);
    Advance(600);
    EXPECT_FALSE(client.transport.OfType(PacketType::DISCONNECT).empty());
    Exchange(client, server);
    EXPECT_TRUE(endPoint->IsNotConnected());
    // The first outcome is that of the connect made by Connected(), the second that of the
    // disconnect.
    ASSERT_EQ(Outcomes().size(), 2u);
    EXPECT_EQ(Outcomes()[1], 0x00010001u);
    endPoint->Release();
    EXPECT_EQ(server.stream->GetEndPointCount(), 0u);
}

TEST_F(KitPRUDPEndPoint, HandlerOnceCongestionTextAndSessionIds)
{
    PRUDPEndPoint* endPoint = Connected();
    kitStreamTest::Events second;
    // A second handler is refused and the first stays in place; events are not shared between two.
    EXPECT_EQ(endPoint->SetEventHandler(&second).GetReturnCode(), 0x8001000Eu);
    EXPECT_EQ(endPoint->GetEventHandler(), &client.events);

    // A later packet with another session id is dropped.
    PRUDPEndPoint* accepted = ServerEndPoint();
    ASSERT_TRUE(SendBytes(endPoint, Bytes{1}).IsSuccess());
    std::vector<Packet*> data = client.transport.OfType(PacketType::DATA);
    ASSERT_EQ(data.size(), 1u);
    // Made from the packet waiting on the client's transport, so everything but the session id is
    // as the server expects it.
    Ostrel::PacketIn* spoofed = kitStreamTest::Received(*data[0], client.transport.address);
    spoofed->m_sessionId = uint8_t(spoofed->m_sessionId + 1);
    server.stream->ProcessPacket(7001, 1, spoofed);
    EXPECT_TRUE(server.events.messages.empty());
    // A CONNECT request with another session id faults the accepted end point (reason 2).
    accepted->SetEventHandler(&server.events);
    std::vector<Packet*> connects = client.transport.OfType(0xFF);
    // No CONNECT is at hand, so a DATA packet from the right address is turned into one. Its
    // foreign session id is then the thing that raises the fault.
    Ostrel::PacketIn* reconnect = kitStreamTest::Received(*data[0], client.transport.address);
    reconnect->SetTypeFlags(PacketType::CONNECT, Ostrel::PacketFlag::RELIABLE | Ostrel::PacketFlag::NEED_ACK);
    reconnect->m_sessionId = uint8_t(reconnect->m_sessionId + 7);
    server.stream->ProcessPacket(7001, 1, reconnect);
    ASSERT_EQ(server.events.faults.size(), 1u);
    EXPECT_EQ(server.events.faults[0], 2u);
    client.transport.Clear();

    // The congested window: an id space full of unacknowledged packets.
    kitTest::LogCapture log;
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Error);
    Ostrel::Result result;
    // The condition does the sending, hence the empty body. Nothing is carried, so no id becomes
    // free; 65537 is one more than the 65536 values of a 16-bit id, and the loop ends at the first
    // refusal.
    for (uint32_t i = 0; i < 65537 && (result = SendBytes(endPoint, Bytes{2})).IsSuccess(); ++i)
    {
    }
    EXPECT_EQ(result.GetReturnCode(), 0x8005000Du);
    const std::string expected = std::string("[[Error Code == Transport::CongestedEndPoint (0x8005000d)]]   EndPoint: ") +
                                 endPoint->GetURL().CStr() + " is congested. A fault is signaled.";
    // Other errors may be logged during so many sends, so the line is searched for and not
    // expected at a fixed place.
    bool found = false;
    for (const std::string& line : kitTransportTest::Messages(log.Lines()))
        found = found || line == expected;
    EXPECT_TRUE(found);
    // The refused Send() only notes the fault. It is still pending here because no time has been
    // stepped since.
    EXPECT_EQ(endPoint->GetPendingFault(), 2u);
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, AMessageBeyondTheBoundIsDroppedAndFaults)
{
    Ostrel::PRUDPEndPoint::MaxMessageSize.SetValue(4000);
    PRUDPEndPoint* endPoint = Connected();
    ServerEndPoint()->SetEventHandler(&server.events);
    // Both sends succeed, as the bound is applied by the receiver while it puts the parts
    // together: 3000 bytes stay below 4000 and arrive, 5000 go beyond it and are dropped.
    ASSERT_TRUE(SendBytes(endPoint, Bytes(3000, 1)).IsSuccess());
    ASSERT_TRUE(SendBytes(endPoint, Bytes(5000, 2)).IsSuccess());
    for (int round = 0; round < 10; ++round)
        Exchange(client, server);
    // The setting is static and outlives this test, so it is raised again before the results are
    // checked, where a failing ASSERT would return early.
    Ostrel::PRUDPEndPoint::MaxMessageSize.SetValue(1 << 20);
    ASSERT_EQ(server.events.messages.size(), 1u);
    EXPECT_EQ(server.events.messages[0].size(), 3000u);
    ASSERT_EQ(server.events.faults.size(), 1u);
    EXPECT_EQ(server.events.faults[0], 2u);
    endPoint->Release();
}

TEST_F(KitPRUDPEndPoint, AJobOutlivingItsEndPointsDisconnectReleasesItsUse)
{
    PRUDPEndPoint* endPoint = Connected();
    PRUDPEndPoint* accepted = ServerEndPoint();
    struct Event : public Ostrel::JobProcessProtocolEvent
    {
        // Building the job takes a use of the end point, and destroying it gives the use back. The
        // job is never queued, so Execute() has nothing to do.
        explicit Event(Ostrel::EndPoint* e) : JobProcessProtocolEvent(nullptr, e, "test") {}
        void Execute() override {}
    };
    Event* job = new Event(accepted);
    EXPECT_EQ(accepted->GetUseCount(), 1);
    ASSERT_TRUE(endPoint->Disconnect(&Completed, &context, 5000).IsSuccess());
    Exchange(client, server);
    // Disconnected by its peer, the end point waits for the job's use.
    EXPECT_EQ(server.stream->GetEndPointCount(), 1u);
    // The last reference goes, the job is destroyed and its use with it. The end point leaves the
    // stream's table at once but is only set aside as released.
    job->Release();
    EXPECT_EQ(server.stream->GetEndPointCount(), 0u);
    EXPECT_EQ(server.stream->GetReleasedCount(), 1u);
    // The stream lets go of the released end points when it is serviced, not inside the job's
    // destructor.
    server.stream->Service();
    EXPECT_EQ(server.stream->GetReleasedCount(), 0u);
    endPoint->Release();
}
}  // namespace
