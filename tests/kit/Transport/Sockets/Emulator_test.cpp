// The network emulator's stages and the queuing socket: bandwidth, latency, jitter and loss with
// a seeded generator; datagrams built from queued packets within the size limit, VDP framing,
// the traffic counters and the reading of received datagrams.

#include "TransportTestSupport.h"

#include "kit/Transport/Sockets/NetworkEmulator.h"
#include "kit/Transport/Sockets/QueuingSocket.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using Ostrel::NetworkEmulator;
using Ostrel::Time;
using Ostrel::TrafficCounters;

// Every byte of the content is the tag, so reading the first byte on the way out is enough to tell
// which datagram it was.
NetworkEmulator::NetworkPacket Datagram(uint32_t length, uint8_t tag = 0)
{
    NetworkEmulator::NetworkPacket packet;
    packet.buffer = kitTest::BufferOf(Bytes(length, tag));
    return packet;
}

// The tags of the datagrams that come out of the path, polled at every millisecond up to `until`.
std::vector<std::pair<uint64_t, uint8_t>> Drain(Ostrel::VirtualModem& path, uint64_t from, uint64_t until)
{
    // The clock is simulated: the loop hands each millisecond to the path, so seconds of traffic
    // run through without sleeping. The times returned are relative to `from`.
    std::vector<std::pair<uint64_t, uint8_t>> out;
    for (uint64_t now = from; now <= until; ++now)
    {
        Ostrel::Buffer* buffer = nullptr;
        // Several datagrams may fall due in the same millisecond, so the path is asked until it
        // has no more for this one.
        while (path.PopReady(&buffer, nullptr, Time(now)))
        {
            out.emplace_back(now - from, buffer->GetContent()[0]);
            buffer->Release();
            // Taking the entry off the internet stage is left to the caller, and it is done before
            // the path is asked for the next datagram.
            path.GetInternet().Pop();
        }
    }
    return out;
}

TEST(KitEmulator, TheModemSpacesDatagramsByTheBandwidthThenTheLatencyFollows)
{
    // The path keeps working with a pointer to the device, so the device is declared first and is
    // destroyed last.
    Ostrel::OutputEmulationDevice device;
    device.SetBandwidth(8000);
    device.SetLatency(50);
    Ostrel::VirtualModem path(&device);
    const uint64_t t0 = Time::GetTime().GetValue() + 10;
    // All three are pushed at the same moment, so any spacing comes from the modem: they leave it
    // at 0, 1000 and 2000 ms and arrive 50 ms later each.
    for (uint8_t tag = 1; tag <= 3; ++tag)
        path.Push(Datagram(1000, tag), Time(t0));
    // 8000 bits/s: 1000 bytes take a second in the modem; each then waits the latency.
    EXPECT_EQ(Drain(path, t0, t0 + 3000), (std::vector<std::pair<uint64_t, uint8_t>>{{50, 1}, {1050, 2}, {2050, 3}}));
    // An idle modem lets a datagram through at its push time plus the latency.
    path.Push(Datagram(10, 4), Time(t0 + 5000));
    // At 8000 bits/s ten bytes take 10 ms, yet the datagram arrives at 50 and not at 60: its own
    // transmission time holds back those behind it, not itself.
    EXPECT_EQ(Drain(path, t0 + 5000, t0 + 5100), (std::vector<std::pair<uint64_t, uint8_t>>{{50, 4}}));
    EXPECT_TRUE(path.IsEmpty());
}

TEST(KitEmulator, LossDropsByItsProbabilityFromASeed)
{
    // Each call builds a new device and path, so the outcome depends on the loss and the seed
    // alone. The result lists the tags that survived, which tells not just how many were lost but
    // which ones.
    auto delivered = [](float loss, uint32_t seed) {
        Ostrel::InputEmulationDevice device;
        device.SetLoss(loss);
        device.Seed(seed);
        Ostrel::VirtualModem path(&device);
        const uint64_t t0 = Time::GetTime().GetValue() + 10;
        std::vector<uint8_t> tags;
        for (uint8_t tag = 0; tag < 200; ++tag)
            path.Push(Datagram(20, tag), Time(t0));
        // No latency, jitter or bandwidth is set, so a window of one millisecond is enough to
        // collect everything that was not dropped.
        for (const auto& out : Drain(path, t0, t0 + 1))
            tags.push_back(out.second);
        return tags;
    };
    EXPECT_TRUE(delivered(1.0f, 1).empty());
    EXPECT_EQ(delivered(0.0f, 1).size(), 200u);
    const std::vector<uint8_t> some = delivered(0.25f, 77);
    // A loss of 0.25 should let about 150 of the 200 through. The standard deviation is the root
    // of 200 * 0.25 * 0.75, about 6, so both bounds are more than six deviations away.
    EXPECT_GT(some.size(), 110u);
    EXPECT_LT(some.size(), 190u);
    EXPECT_EQ(delivered(0.25f, 77), some) << "a seed repeats";
    EXPECT_NE(delivered(0.25f, 78), some);
}

TEST(KitEmulator, JitterCanReorderAndItsAbsenceKeepsOrder)
{
    auto order = [](uint32_t jitter) {
        Ostrel::OutputEmulationDevice device;
        device.SetJitter(jitter);
        device.SetLatency(5);
        // The fixed seed makes the jitter repeatable, so whether the order changes is not left to
        // chance from run to run.
        device.Seed(3);
        Ostrel::VirtualModem path(&device);
        const uint64_t t0 = Time::GetTime().GetValue() + 10;
        // The integer division pushes ten datagrams per millisecond, the last ten at t0 + 4.
        for (uint8_t tag = 0; tag < 50; ++tag)
            path.Push(Datagram(20, tag), Time(t0 + tag / 10));
        std::vector<uint8_t> tags;
        uint64_t latest = 0;
        for (const auto& out : Drain(path, t0, t0 + 200))
        {
            tags.push_back(out.second);
            latest = std::max(latest, out.first);
        }
        // The last push at 4 ms plus the latency of 5 gives 9, and the jitter adds less than its
        // setting. Without jitter the latest is 9, under the bound of 10; with 40 the bound is 50.
        EXPECT_LT(latest, 5u + 5u + jitter);
        return tags;
    };
    std::vector<uint8_t> sorted(50);
    for (uint8_t i = 0; i < 50; ++i)
        sorted[i] = i;
    EXPECT_EQ(order(0), sorted);
    const std::vector<uint8_t> jittered = order(40);
    // Jitter may delay and reorder, but it must not lose anything.
    EXPECT_EQ(jittered.size(), 50u);
    EXPECT_NE(jittered, sorted);
}

class KitQueuingSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        socket = Ostrel::QueuingSocket::Create(&transport.GetNotifier(), 0, &transport);
        ASSERT_NE(socket, nullptr);
        // Opening takes two steps: this call opens the socket, the next binds it to a loopback
        // port the system picks and writes that port to `port`, which the queued packets need.
        ASSERT_TRUE(socket->Open(true));
        ASSERT_TRUE(socket->Open(kitTransportTest::Loopback(0), &port));
    }
    void TearDown() override
    {
        // The socket was created with the transport and its notifier, so it is destroyed here,
        // before the fixture's members go. The check covers a SetUp that failed to create it.
        if (socket != nullptr)
            socket->Destroy();
        queue.Clear();
    }
    // A queued USER packet of type 1 to 127.0.0.1:9 from the socket's port.
    void Queue(uint32_t payload, uint8_t flags = 0, uint8_t tag = 0)
    {
        Ostrel::PacketOut* packet = kitTransportTest::MakePacket(Ostrel::PacketType::USER, flags, Bytes(payload, tag));
        packet->m_source = packet->m_destination = 0x11;
        packet->m_peer = kitTransportTest::Loopback(9);
        packet->m_localPort = port;
        // Marks the packet to go at once, so a bundling delay cannot hold it back and the tests
        // need not wait.
        packet->m_sendNow = true;
        queue.Push(packet);
        // The queue has its own hold on the packet, so only the reference from MakePacket is given
        // up here.
        packet->Release();
    }
    // The packets read back from a datagram.
    std::vector<Bytes> Read(Ostrel::Buffer* datagram)
    {
        Ostrel::PacketQueue incoming;
        // The datagram is fed back into the socket that built it, as if the peer had sent it. This
        // also moves the received counters, which the traffic test relies on.
        socket->ProcessReceived(datagram, kitTransportTest::Loopback(9), incoming);
        std::vector<Bytes> payloads;
        for (Ostrel::Packet* p = incoming.Front(); p != nullptr; p = Ostrel::PacketQueue::Next(p))
            payloads.push_back(kitTest::BytesOf(*p->GetPayload()));
        return payloads;
    }

    kitTransportTest::StreamSettingsScope settings;
    kitTransportTest::LoopbackBindScope loopback;
    Ostrel::UDPTransport transport;
    Ostrel::QueuingSocket* socket = nullptr;
    Ostrel::PacketQueue queue;
    uint16_t port = 0;
};

TEST_F(KitQueuingSocket, DatagramsStayWithinTheLimitAndCountTheirBits)
{
    // The argument is the delay, so 0 means bundling without waiting, not bundling switched off.
    Ostrel::StreamSettings::Get(1).Bundling.Enable(0);
    for (uint8_t i = 0; i < 30; ++i)
        Queue(100, 0, i);
    TrafficCounters& counters = transport.GetCounters();
    const uint32_t bitsBefore = counters.Get(TrafficCounters::BitsSent);
    uint32_t datagrams = 0;
    uint32_t bits = 0;
    std::vector<Bytes> payloads;
    while (Ostrel::Buffer* datagram = socket->BundlePackets(queue, 1000))
    {
        EXPECT_LE(datagram->GetLength(), 1000u);
        ++datagrams;
        // A datagram counts its content and 224 bits more. Eight packets make 904 bytes, so 7232 +
        // 224 = 7456 bits; a ninth would make 1017 bytes and break the limit.
        bits += 8 * datagram->GetLength() + 224;
        for (const Bytes& p : Read(datagram))
            payloads.push_back(p);
        datagram->Release();
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Each packet is 10 + 2 + 100 + 1 bytes: eight fit a datagram.
    EXPECT_EQ(datagrams, 4u);
    ASSERT_EQ(payloads.size(), 30u);
    for (uint8_t i = 0; i < 30; ++i)
        EXPECT_EQ(payloads[i], Bytes(100, i));
    EXPECT_EQ(counters.Get(TrafficCounters::BitsSent) - bitsBefore, bits);
    EXPECT_EQ(counters.Get(TrafficCounters::PacketsSent), datagrams);
    EXPECT_EQ(counters.Get(TrafficCounters::PacketsReceived), datagrams);
    EXPECT_EQ(counters.Get(TrafficCounters::BitsReceived), bits);
}

TEST_F(KitQueuingSocket, WithoutBundlingEachPacketIsADatagramAndAnOversizedOneIsDropped)
{
    Queue(1200);
    Queue(10);
    Queue(10);
    kitTest::LogCapture log;
    // A null result does not prove the queue empty: here the oversized packet was dropped and two
    // others still wait, so the call has to be made again.
    Ostrel::Buffer* datagram = socket->BundlePackets(queue, 1000);
    EXPECT_EQ(datagram, nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("exceeds the datagram size, dropped"), std::string::npos);
    EXPECT_EQ(queue.GetCount(), 2u) << "the packet that could never leave no longer holds up the rest";
    datagram = socket->BundlePackets(queue, 1000);
    ASSERT_NE(datagram, nullptr);
    // Outside a bundle the packet lacks the two extra bytes counted in the bundling test, hence 21
    // bytes and not 23. Both small packets would fit, but only one is taken.
    EXPECT_EQ(datagram->GetLength(), 10u + 10u + 1u);
    datagram->Release();
    EXPECT_EQ(queue.GetCount(), 1u);
}

TEST_F(KitQueuingSocket, APacketInsideItsBundlingDelayWaitsUnlessItMustGoNow)
{
    Ostrel::PacketOut* packet = kitTransportTest::MakePacket(Ostrel::PacketType::USER, 0, {1});
    packet->m_source = 0x11;
    packet->m_localPort = port;
    queue.Push(packet);
    Ostrel::StreamSettings::Get(1).Bundling.Enable(100000);
    // Queued at the mark or before it: the packet may go.
    EXPECT_TRUE(packet->IsReadyToSend());
    // Moving the queued time a second ahead puts the packet inside its delay without any sleeping.
    // The test kept its own reference for this, so it can still change the packet after the push.
    packet->m_queuedTime = Time(Time::GetTime().GetValue() + 1000);
    EXPECT_EQ(socket->BundlePackets(queue, 1000), nullptr);
    packet->m_sendNow = true;
    Ostrel::Buffer* datagram = socket->BundlePackets(queue, 1000);
    ASSERT_NE(datagram, nullptr);
    datagram->Release();
    packet->Release();
}

TEST_F(KitQueuingSocket, VDPFramesTheFirstPartAndRefusesShortDatagrams)
{
    socket->SetVDP(true);
    Ostrel::StreamSettings::Get(1).Bundling.Enable(0);
    // The flagged packet is queued first on purpose: the expected order below is the reverse,
    // which shows that the framed part is moved to the front.
    Queue(5, Ostrel::PacketFlag::VDP, 0xB);
    Queue(6, 0, 0xA);
    Ostrel::Buffer* datagram = socket->BundlePackets(queue, 1000);
    ASSERT_NE(datagram, nullptr);
    const Bytes bytes = kitTest::BytesOf(*datagram);
    // The framed part (the packet without the flag) first, its length in front.
    const uint32_t framed = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
    EXPECT_EQ(framed, 10u + 2u + 6u + 1u);
    // The length in front covers neither itself nor the flagged part: 2 + 19 + 18 = 39 bytes in
    // all.
    EXPECT_EQ(bytes.size(), 2u + framed + 10u + 2u + 5u + 1u);
    EXPECT_EQ(Read(datagram), (std::vector<Bytes>{Bytes(6, 0xA), Bytes(5, 0xB)}));
    datagram->Release();

    Ostrel::Buffer* tiny = kitTest::BufferOf({0x11, 0x11});
    EXPECT_TRUE(Read(tiny).empty());
    // Capturing starts only after the direct read above, so the single line expected comes from
    // HandleDatagram.
    kitTest::LogCapture log;
    EXPECT_FALSE(transport.HandleDatagram(socket, tiny, kitTransportTest::Loopback(9)));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), "Received Invalid Packet of size 2 from 127.0.0.1:9,  Rejecting !");
    tiny->Release();
}
}  // namespace
