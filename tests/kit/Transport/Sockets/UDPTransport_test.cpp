// The UDP transport on 127.0.0.1: ports opened, shared and closed, datagrams sent raw or as
// packets to the streams of the port table of a second transport (in this process or another),
// rejected datagrams, the emulator on the way out, the receive thread and the inline job; and the
// publication of local URLs in network namespaces the tests make.

#include "TransportTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/Addresses/InterfaceTable.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/QueuingSocket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Sockets/TransportAdapter.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using kitTransportTest::Loopback;
using kitTransportTest::PlainSocket;
using kitTransportTest::Role;
using kitTransportTest::TestStream;
using kitTransportTest::WaitFor;
using Ostrel::UDPTransport;

// Both ends use this one number, so a sender can address the peer's stream without learning its
// port first.
constexpr uint8_t kStreamPort = 3;

// A USER packet of the test stream from one port of the transport to a port on loopback.
void SendUser(UDPTransport& transport, uint16_t fromPort, uint16_t toPort, const Bytes& payload, bool defer = false)
{
    // The peer has to be set before Send, whose arguments name stream ports and the local port but
    // no remote address.
    Ostrel::PacketOut* packet = kitTransportTest::MakePacket(Ostrel::PacketType::USER, 0, payload);
    packet->m_peer = Loopback(toPort);
    EXPECT_TRUE(transport.Send(fromPort, Ostrel::StreamType::DO, kStreamPort, kStreamPort, packet, defer));
    // Drops the use MakePacket gave this function. With defer the queue still counts the packet
    // afterwards (the closed-port test reads 1 there), so the queue holds a use of its own and
    // callers of SendUser own nothing.
    packet->Release();
}

// Sends every payload back, reversed, to its sender's stream port.
class EchoStream : public TestStream
{
public:
    // The pointer is borrowed: the transport must outlive the stream, because the echoes go out
    // through it.
    explicit EchoStream(UDPTransport* transport) : m_transport(transport) {}
    // Called from the transport's receive loop, so on its thread when it has one. The reply leaves
    // from the port the datagram came in on and goes to the sender's source stream port, which
    // brings it back to the stream that sent it. The base class then records the packet, and that
    // record is what Count and Take report.
    bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Ostrel::Packet* packet) override
    {
        Bytes payload;
        // A packet may carry no buffer at all; it then counts as an empty payload and is answered
        // with an empty one.
        if (packet->GetPayload() != nullptr)
            payload = kitTest::BytesOf(*packet->GetPayload());
        // The word quit ends the echo process and gets no reply, so its sender must not wait for
        // one.
        if (payload == Bytes{'q', 'u', 'i', 't'})
            quit.store(true);
        else
        {
            // {1, 2, 3} goes back as {3, 2, 1}, so a reply can be told from a payload that came
            // back untouched.
            Ostrel::PacketOut* reply = kitTransportTest::MakePacket(Ostrel::PacketType::USER, 0, Bytes(payload.rbegin(), payload.rend()));
            reply->m_peer = packet->m_peer;
            m_transport->Send(localPort, GetStreamType(), kStreamPort, sourcePort, reply, false);
            reply->Release();
        }
        return TestStream::ProcessPacket(localPort, sourcePort, packet);
    }
    // Set in the receive loop and polled by the test's thread, hence atomic.
    std::atomic<bool> quit{false};

private:
    UDPTransport* m_transport;
};

// Fixture of the tests that need no second process or namespace. Its two scope members are built
// before the transports of a test body and destroyed after them, so they cover a transport's whole
// life.
class KitUDPTransport : public ::testing::Test
{
protected:
    // Two transports each with a port; the receive threads as asked.
    static void OpenPair(UDPTransport& a, UDPTransport& b, uint16_t& portA, uint16_t& portB, bool startA = true)
    {
        // With startA false the condition is true before Start is reached, so a gets no receive
        // thread and its queue waits for an explicit SendQueued. An ASSERT returns from the
        // function it stands in, which has to be void; that is why the ports come back through
        // references.
        ASSERT_TRUE(!startA || a.Start().IsSuccess());
        ASSERT_TRUE(b.Start().IsSuccess());
        ASSERT_TRUE(a.Listen(0, &portA, false, 0));
        ASSERT_TRUE(b.Listen(0, &portB, false, 0));
    }
    kitTransportTest::StreamSettingsScope settings;
    kitTransportTest::LoopbackBindScope loopback;
};

// Opens are counted per socket. The first port is opened twice, so the first Close leaves both
// sockets, the second takes the count from 2 to 1 and a third finds nothing to close.
TEST_F(KitUDPTransport, PortsAreSharedByTrafficTypeAndClosedAsOftenAsOpened)
{
    UDPTransport transport;
    uint16_t first = 0, again = 0, other = 0;
    ASSERT_TRUE(transport.Listen(0, &first, false, 0));
    EXPECT_NE(first, 0);
    ASSERT_TRUE(transport.Listen(0, &again, false, 0));
    EXPECT_EQ(again, first) << "port 0 reuses the open socket of the traffic type";
    EXPECT_EQ(transport.GetSocketCount(), 1);
    // Traffic type 2 differs from the 0 used above, so port 0 now means a new socket instead of
    // the open one.
    ASSERT_TRUE(transport.Listen(0, &other, false, 2));
    EXPECT_NE(other, first);
    EXPECT_EQ(transport.GetSocketCount(), 2);
    uint16_t explicitPort = 0;
    // When the port is named, the traffic type does not keep the sockets apart: type 5 joins the
    // socket opened for type 2, and the count stays at 2.
    ASSERT_TRUE(transport.Listen(other, &explicitPort, false, 5));
    EXPECT_EQ(explicitPort, other);
    EXPECT_TRUE(transport.Close(first));
    EXPECT_EQ(transport.GetSocketCount(), 2);
    EXPECT_TRUE(transport.Close(first));
    EXPECT_EQ(transport.GetSocketCount(), 1);
    EXPECT_FALSE(transport.Close(first));
    // Each Listen here passed false as its third argument, and the default port comes from a
    // Listen that passes true.
    EXPECT_EQ(transport.GetDefaultPort(), 0) << "nothing published";
    // The remaining port was opened twice, yet one CloseAll is enough: it does not count opens as
    // Close does.
    EXPECT_TRUE(transport.CloseAll());
    EXPECT_EQ(transport.GetSocketCount(), 0);
}

TEST_F(KitUDPTransport, APortInUseOrAFifthSocketIsRefused)
{
    kitTransportTest::LockedLogCapture log;
    UDPTransport transport;
    PlainSocket holder;
    uint16_t port = 0;
    // The holder has bound the port outside the transport, so there is no open socket to share and
    // the bind itself fails. The failed call uses up no place: MaxSockets more sockets still fit
    // below.
    EXPECT_FALSE(transport.Listen(holder.GetPort(), &port, false, 0));
    EXPECT_TRUE(log.Contains("UDPTransport failed to listen to port " + std::to_string(holder.GetPort())));
    // Each pass needs a traffic type of its own (10, 11 and so on); with a repeated type, port 0
    // would reuse a socket and the limit would not be reached.
    for (uint32_t type = 0; type < UDPTransport::MaxSockets; ++type)
        ASSERT_TRUE(transport.Listen(0, &port, false, type + 10));
    EXPECT_FALSE(transport.Listen(0, &port, false, 99)) << "the notifier's eight contexts serve four sockets";
    EXPECT_EQ(transport.GetSocketCount(), int32_t(UDPTransport::MaxSockets));
}

TEST_F(KitUDPTransport, RawDatagramsGoToUDPURLsFromTheDefaultPort)
{
    UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    uint16_t port = 0;
    // SendRaw takes no local port. Passing true here makes this port the default one, which the
    // raw datagrams leave from.
    ASSERT_TRUE(transport.Listen(0, &port, true, 0));
    EXPECT_EQ(transport.GetDefaultPort(), port);
    EXPECT_NE(transport.GetDefaultSocketHandle(), 0);
    PlainSocket peer;
    Ostrel::Buffer* buffer = kitTest::BufferOf({0xFF, 0xFF, 0xFF, 0xFF, 7});
    // Two URLs are turned down with the same code: one with the wrong scheme, although its address
    // and port are complete, and one with the udp scheme but no port.
    EXPECT_EQ(transport.SendRaw(Ostrel::StationURL("prudp:/address=127.0.0.1;port=1"), buffer).GetReturnCode(), 0x80050003u);
    EXPECT_EQ(transport.SendRaw(Ostrel::StationURL("udp:/address=127.0.0.1;;"), buffer).GetReturnCode(), 0x80050003u);
    const Ostrel::StationURL to(("udp:/address=127.0.0.1;port=" + std::to_string(peer.GetPort())).c_str());
    // The URL is valid this time, so the missing buffer is the one thing left to refuse, and it
    // has a code of its own.
    EXPECT_EQ(transport.SendRaw(to, nullptr).GetReturnCode(), 0x8001000Au);
    EXPECT_EQ(transport.SendRaw(to, buffer).GetReturnCode(), 0x00010001u);
    // Released before the datagram is known to have left; the transport does not depend on the
    // caller's use while the send is pending.
    buffer->Release();
    EXPECT_EQ(peer.Receive(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 7})) << "sent by the receive thread's next pass";
}

TEST_F(KitUDPTransport, ADatagramThatFormsNoPacketIsRejected)
{
    // The capture comes first: the log's device is not changed while kit threads run.
    kitTransportTest::LockedLogCapture log;
    UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    uint16_t port = 0;
    ASSERT_TRUE(transport.Listen(0, &port, false, 0));
    PlainSocket peer;
    // Five bytes are not a packet. The size and the sender's address both appear in the expected
    // message.
    peer.SendTo(port, {1, 2, 3, 4, 5});
    const std::string expected =
        "Received Invalid Packet of size 5 from 127.0.0.1:" + std::to_string(peer.GetPort()) + ",  Rejecting !";
    // The receive thread writes the message, so the test has to poll for it.
    EXPECT_TRUE(WaitFor([&] { return log.Contains(expected); }));

    // A handler that accepts the datagram keeps it from being logged.
    class Keeper : public Ostrel::PacketHandler
    {
    public:
        // Runs on the receive thread. Returning true claims the datagram and ends its handling
        // before the rejection message.
        bool HandlePacket(Ostrel::Buffer* buffer, const Ostrel::StationURL& sender) override
        {
            size.store(buffer->GetLength());
            port.store(sender.GetPort());
            return true;
        }
        // Written by the receive thread and read by the test, hence atomic.
        std::atomic<uint32_t> size{0};
        std::atomic<uint32_t> port{0};
    } keeper;
    ASSERT_TRUE(transport.AddPacketHandler(&keeper));
    // The same handler is not added twice, so one RemovePacketHandler is enough and a second one
    // returns false.
    EXPECT_FALSE(transport.AddPacketHandler(&keeper));
    peer.SendTo(port, {9, 9, 9});
    EXPECT_TRUE(WaitFor([&] { return keeper.size.load() == 3; }));
    EXPECT_EQ(keeper.port.load(), peer.GetPort());
    // The keeper is declared after the transport and so is destroyed first, while the receive
    // thread still runs; it has to be taken off before that.
    EXPECT_TRUE(transport.RemovePacketHandler(&keeper));
    EXPECT_FALSE(transport.RemovePacketHandler(&keeper));
    // Still the one line from the five-byte datagram: the three bytes the keeper accepted added
    // none.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(KitUDPTransport, APacketQueuedForAClosedPortIsDropped)
{
    // The transport is not started, so nothing empties the queue between the deferred send and the
    // SendQueued below.
    UDPTransport transport;
    uint16_t port = 0;
    ASSERT_TRUE(transport.Listen(0, &port, false, 0));
    PlainSocket peer;
    // Taken before the packet is made, so an equal count at the end shows that dropping the packet
    // also released it.
    const uint32_t live = Ostrel::Packet::GetLiveCount();
    SendUser(transport, port, peer.GetPort(), {1, 2, 3}, true);
    EXPECT_EQ(transport.GetOutgoingQueue().GetCount(), 1u);
    ASSERT_TRUE(transport.Close(port));
    // The port is looked up when the queue is sent, not when the packet is queued. With the socket
    // gone, the packet leaves the queue and nothing goes out.
    transport.SendQueued();
    EXPECT_EQ(transport.GetOutgoingQueue().GetCount(), 0u);
    EXPECT_EQ(Ostrel::Packet::GetLiveCount(), live);
    EXPECT_TRUE(peer.Receive(100).empty());
}

TEST_F(KitUDPTransport, TwoTransportsExchangeUserPacketsThroughTheirStreams)
{
    kitTransportTest::LockedLogCapture log;
    UDPTransport a, b;
    uint16_t portA = 0, portB = 0;
    OpenPair(a, b, portA, portB);
    TestStream streamA;
    EchoStream streamB(&b);
    uint8_t given = 0;
    // The last argument reports the port the stream was given; a caller that asks for a fixed port
    // may pass null, as the next registration does.
    ASSERT_TRUE(a.RegisterStream(&streamA, kStreamPort, &given));
    EXPECT_EQ(given, kStreamPort);
    ASSERT_TRUE(b.RegisterStream(&streamB, kStreamPort, nullptr));
    // Each round waits for its reply before the next begins, so Count is 1 at most and a lost or
    // doubled datagram shows in the round it belongs to. Round 1 sends {1, 2, 3} and expects {3,
    // 2, 1}.
    for (uint8_t round = 1; round <= 40; ++round)
    {
        SCOPED_TRACE(int(round));
        const Bytes payload = {round, uint8_t(round + 1), uint8_t(round + 2)};
        SendUser(a, portA, portB, payload);
        ASSERT_TRUE(WaitFor([&] { return streamA.Count() == 1; }));
        const std::vector<TestStream::Received> back = streamA.Take();
        EXPECT_EQ(back[0].payload, Bytes(payload.rbegin(), payload.rend()));
        EXPECT_EQ(back[0].from.GetPort(), portB);
        EXPECT_EQ(back[0].localPort, portA);
        EXPECT_EQ(back[0].sourcePort, kStreamPort);
        EXPECT_EQ(back[0].type, Ostrel::PacketType::USER);
    }
    const std::vector<TestStream::Received> seen = streamB.Take();
    ASSERT_EQ(seen.size(), 40u);
    EXPECT_EQ(seen[0].from.GetPort(), portA);
    // Each datagram counts: 40 out and 40 in on each side.
    EXPECT_EQ(a.GetCounters().Get(Ostrel::TrafficCounters::PacketsSent), 40u);
    EXPECT_EQ(b.GetCounters().Get(Ostrel::TrafficCounters::PacketsReceived), 40u);
    EXPECT_GT(streamA.GetServices(), 0u) << "the receive loop services the registered streams";

    // A packet for a stream port nobody registered is dropped without a message.
    const size_t linesBefore = log.Lines().size();
    Ostrel::PacketOut* stray = kitTransportTest::MakePacket(Ostrel::PacketType::USER, 0, {1});
    stray->m_peer = Loopback(portB);
    // Source stream port 3 is registered on a, destination 9 is not registered on b.
    ASSERT_TRUE(a.Send(portA, Ostrel::StreamType::DO, kStreamPort, 9, stray, false));
    stray->Release();
    // The datagram is counted before its stream is looked up, so 41 proves it arrived. Without
    // this wait the next two checks could pass just because nothing had come in yet.
    EXPECT_TRUE(WaitFor([&] { return b.GetCounters().Get(Ostrel::TrafficCounters::PacketsReceived) == 41u; }));
    EXPECT_EQ(log.Lines().size(), linesBefore);
    // Take above emptied the record of the 40 rounds, so anything here would be the stray packet.
    EXPECT_EQ(streamB.Count(), 0u);
    // The streams are declared after the transports and are destroyed first, while the receive
    // threads still run. They have to leave the port tables before that.
    EXPECT_TRUE(a.UnregisterStream(Ostrel::StreamType::DO, kStreamPort));
    EXPECT_TRUE(b.UnregisterStream(Ostrel::StreamType::DO, kStreamPort));
}

TEST_F(KitUDPTransport, BundledPacketsShareDatagrams)
{
    // Changes the settings shared by all streams of this type, not a value of one transport.
    Ostrel::StreamSettings::Get(Ostrel::StreamType::DO).Bundling.Enable(0);
    // The sender has no receive thread: only this test's call sends its queue.
    UDPTransport a, b;
    uint16_t portA = 0, portB = 0;
    OpenPair(a, b, portA, portB, false);
    TestStream stream;
    ASSERT_TRUE(b.RegisterStream(&stream, kStreamPort, nullptr));
    for (uint8_t i = 0; i < 20; ++i)
        SendUser(a, portA, portB, Bytes(30, i), true);
    // All 20 packets are queued by now. One call sends them together; a receive thread on a could
    // have sent part of the queue earlier and split the bundle.
    a.SendQueued();
    ASSERT_TRUE(WaitFor([&] { return stream.Count() == 20; }));
    // The packets come out of the bundle in the order they were queued, so index i carries the
    // payload filled with i.
    const std::vector<TestStream::Received> got = stream.Take();
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(got[i].payload, Bytes(30, i));
    // 20 packets of 43 bytes: one datagram.
    EXPECT_EQ(a.GetCounters().Get(Ostrel::TrafficCounters::PacketsSent), 1u);
    // 20 packets of 43 bytes are 860 bytes or 6880 bits; with the 224 added once for the single
    // datagram that makes 7104.
    EXPECT_EQ(b.GetCounters().Get(Ostrel::TrafficCounters::BitsReceived), 8u * 20u * 43u + 224u);
    b.UnregisterStream(Ostrel::StreamType::DO, kStreamPort);
}

TEST_F(KitUDPTransport, TheOutputEmulatorDelaysAndDropsBySeed)
{
    UDPTransport a, b;
    uint16_t portA = 0, portB = 0;
    OpenPair(a, b, portA, portB);
    TestStream stream;
    ASSERT_TRUE(b.RegisterStream(&stream, kStreamPort, nullptr));
    // The emulation belongs to a and acts on what a sends; b receives normally.
    Ostrel::OutputEmulationDevice& device = a.GetOutputEmulation();
    device.SetLatency(80);
    device.Seed(11);
    device.Enable();
    // Taken before the send, so the measured time includes the whole delay. The bound of 75 leaves
    // 5 ms of tolerance below the latency of 80.
    const auto start = std::chrono::steady_clock::now();
    SendUser(a, portA, portB, {1});
    ASSERT_TRUE(WaitFor([&] { return stream.Count() == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(75));
    // Empties the record, so that the count of 0 expected below speaks for the lossy sends alone.
    stream.Take();

    device.SetLatency(0);
    // At a loss of 1.0 every datagram is dropped, whatever the seed yields.
    device.SetLoss(1.0f);
    for (uint8_t i = 0; i < 10; ++i)
        SendUser(a, portA, portB, {i});
    // One delayed datagram and ten lost ones make 11: the counter goes up before the emulator
    // decides.
    EXPECT_TRUE(WaitFor([&] { return a.GetCounters().Get(Ostrel::TrafficCounters::PacketsSent) == 11u; }));
    // An absence cannot be polled for. The pause gives a datagram that got through time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(stream.Count(), 0u) << "counted as sent, lost on the way";
    b.UnregisterStream(Ostrel::StreamType::DO, kStreamPort);
}

TEST_F(KitUDPTransport, WithNoSocketTheReceiveThreadSleepsInSteps)
{
    UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    EXPECT_TRUE(transport.HasThread());
    // 260 ms hold about five sleeps of 50 ms. The bounds of 2 and 7 leave room for a late start
    // and a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    const uint32_t sleeps = transport.GetIdleSleepCount();
    EXPECT_GE(sleeps, 2u);
    EXPECT_LE(sleeps, 7u) << "50 ms each";
    uint16_t port = 0;
    ASSERT_TRUE(transport.Listen(0, &port, false, 0));
    // A sleep under way when the socket opened may still end and be counted. The first pause lets
    // that happen, and the second one must then leave the count unchanged.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const uint32_t withSocket = transport.GetIdleSleepCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(transport.GetIdleSleepCount(), withSocket) << "a socket is open: the loop waits on it";
}

TEST_F(KitUDPTransport, WithoutKitThreadsTheTransportIsAnInlineJob)
{
    // Stands before the transports: Start picks the job instead of a thread because the core was
    // made without threads.
    kitTest::KitCore core(false);
    UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    EXPECT_FALSE(transport.HasThread());
    ASSERT_NE(transport.GetJob(), nullptr);
    // Never started, so it has neither thread nor job; an immediate send works without either.
    UDPTransport sender;
    uint16_t port = 0, senderPort = 0;
    ASSERT_TRUE(transport.Listen(0, &port, false, 0));
    ASSERT_TRUE(sender.Listen(0, &senderPort, false, 0));
    TestStream stream;
    ASSERT_TRUE(transport.RegisterStream(&stream, kStreamPort, nullptr));
    SendUser(sender, senderPort, port, {4, 5, 6});
    // The polling itself drives the transport: each try dispatches the scheduler, which runs the
    // receive job on this thread. A plain wait would see no packet, since nothing else runs the
    // job.
    EXPECT_TRUE(WaitFor([&] {
        core.core->GetScheduler()->Dispatch(0, 0);
        return stream.Count() == 1;
    }));
    EXPECT_EQ(stream.Take()[0].payload, (Bytes{4, 5, 6}));
    transport.UnregisterStream(Ostrel::StreamType::DO, kStreamPort);
}

// ---------------------------------------------------------------------------------------------
// Another process

TEST(KitUDPTransportProcesses, AnotherProcessEchoesUserPackets)
{
    kitTransportTest::LoopbackBindScope loopback;
    // Parent and child run this same test body, and the role tells them apart. The child must
    // return at the end of this branch, or it would start a child of its own.
    if (Role() == "echo")
    {
        UDPTransport transport;
        ASSERT_TRUE(transport.Start().IsSuccess());
        uint16_t port = 0;
        ASSERT_TRUE(transport.Listen(0, &port, false, 0));
        EchoStream echo(&transport);
        ASSERT_TRUE(transport.RegisterStream(&echo, kStreamPort, nullptr));
        {
            // Written after the stream is registered, so a parent that reads the port can send at
            // once. The inner block closes the file; otherwise the number could stay in the
            // stream's buffer during the long wait below.
            std::ofstream out(std::getenv("TW_KIT_ECHO_PORT_FILE"));
            out << port << "\n";
        }
        // The limit ends the child even when the parent is gone and no quit arrives.
        EXPECT_TRUE(WaitFor([&] { return echo.quit.load(); }, 20000));
        transport.UnregisterStream(Ostrel::StreamType::DO, kStreamPort);
        return;
    }
    // The process id keeps the files of test runs going on at the same time apart.
    const std::string portFile = "/tmp/tw_kit_echo_" + std::to_string(getpid());
    const std::string log = portFile + ".log";
    // The filter names this very test, so the child runs nothing else.
    const pid_t child = kitTransportTest::Spawn(
        {kitTransportTest::SelfPath(), "--gtest_filter=KitUDPTransportProcesses.AnotherProcessEchoesUserPackets"},
        {"TW_KIT_TRANSPORT_ROLE=echo", "TW_KIT_ECHO_PORT_FILE=" + portFile}, log);
    ASSERT_GT(child, 0);
    uint16_t echoPort = 0;
    // The file may not exist yet or may still be empty. The read then fails, echoPort stays 0 and
    // the next try opens the file again.
    EXPECT_TRUE(WaitFor([&] {
        std::ifstream in(portFile);
        return static_cast<bool>(in >> echoPort);
    }, 20000));
    UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    uint16_t port = 0;
    ASSERT_TRUE(transport.Listen(0, &port, false, 0));
    TestStream stream;
    ASSERT_TRUE(transport.RegisterStream(&stream, kStreamPort, nullptr));
    // With echoPort still 0 the child never reported a port, and the rounds are skipped instead of
    // each waiting for a reply.
    for (uint8_t round = 0; round < 20 && echoPort != 0; ++round)
    {
        const Bytes payload = {'p', round};
        SendUser(transport, port, echoPort, payload);
        ASSERT_TRUE(WaitFor([&] { return stream.Count() == 1; })) << twReadFile(log);
        // {'p', 3} comes back as {3, 'p'}.
        EXPECT_EQ(stream.Take()[0].payload, (Bytes{round, 'p'}));
    }
    SendUser(transport, port, echoPort, {'q', 'u', 'i', 't'});
    // The exit status carries the child's own checks into this process; its log explains a
    // failure.
    EXPECT_EQ(kitTransportTest::WaitExit(child, 30), 0) << twReadFile(log);
    transport.UnregisterStream(Ostrel::StreamType::DO, kStreamPort);
    unlink(portFile.c_str());
    unlink(log.c_str());
}

// ---------------------------------------------------------------------------------------------
// Network namespaces

class KitTransportNamespace : public kitTransportTest::NamespaceTest
{
protected:
    // Runs this test again inside the namespace; its exit status.
    void RunInside()
    {
        const std::string log = "/tmp/tw_kit_netns_" + std::to_string(getpid()) + ".log";
        // Built from the running test's own suite and name, so any test of the fixture can call
        // RunInside without naming itself.
        const std::string test = std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                                 "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        EXPECT_EQ(kitTransportTest::RunSelf(test, "inside", {}, Inside(), log), 0) << twReadFile(log);
        unlink(log.c_str());
    }
};

TEST_F(KitTransportNamespace, WithOnlyLoopbackThereAreNoLocalURLs)
{
    // The outer process just starts the inner one and passes on its result; the checks below run
    // inside the namespace.
    if (Role() != "inside")
        return RunInside();
    Ostrel::InterfaceTable table;
    // An empty table is still a successful Build. It is GetLocalURLs that turns having no
    // interface into a failure and a message.
    EXPECT_TRUE(table.Build());
    EXPECT_EQ(table.GetCount(), 0u);
    kitTransportTest::LockedLogCapture log;
    Ostrel::StationURLList urls;
    EXPECT_FALSE(Ostrel::TransportAdapter::GetDefault().GetLocalURLs(urls));
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(log.Contains("TransportAdapter::GetLocalURLs: no interface present. Check if there is at least one "
                             "network adapter set up."));
    // Publication finds nothing to publish but keeps the socket.
    Ostrel::Network* network = Ostrel::Network::Acquire();
    uint16_t port = 0;
    ASSERT_TRUE(network->GetTransport()->Listen(0, &port, true, 0));
    Ostrel::StationURLList local;
    network->GetLocalURLs(local);
    EXPECT_TRUE(local.empty());
    EXPECT_EQ(network->GetTransport()->GetSocketCount(), 1);
    // Gives back what Acquire took; the socket is not closed by hand before it.
    Ostrel::Network::ReleaseInstance();
}

TEST_F(KitTransportNamespace, PublicationAddsOneURLPerInterfaceWithTheBoundPort)
{
    if (Role() != "inside")
    {
        // The interface has to exist before the inner process starts, as that process builds its
        // table right away.
        AddVeth();
        return RunInside();
    }
    Ostrel::InterfaceTable table;
    ASSERT_TRUE(table.Build());
    ASSERT_EQ(table.GetCount(), 1u);
    const Ostrel::InterfaceTable::Entry& entry = table.GetEntry(0);
    EXPECT_STREQ(entry.GetAddressText().CStr(), "198.18.0.1");
    EXPECT_STREQ(entry.GetNetmaskText().CStr(), "255.255.255.0");
    EXPECT_STREQ(entry.GetBroadcastText().CStr(), "198.18.0.255");
    EXPECT_STREQ(entry.GetName().CStr(), "kv0");
    // The space after the name is part of the text.
    EXPECT_STREQ(entry.GetFlagsText().CStr(), "BROADCAST ");

    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::UDPTransport* transport = network->GetTransport();
    uint16_t port = 0;
    ASSERT_TRUE(transport->Listen(0, &port, true, 0));
    Ostrel::StationURLList local;
    network->GetLocalURLs(local);
    ASSERT_EQ(local.size(), 1u);
    // The URL carries the port the socket was bound to, not the 0 that was asked for.
    EXPECT_EQ(std::string(local.front().CStr()), "prudp:/address=198.18.0.1;port=" + std::to_string(port));
    EXPECT_EQ(transport->GetDefaultPort(), port);
    EXPECT_NE(transport->GetDefaultSocketHandle(), 0);
    ASSERT_TRUE(transport->Close(port));
    // The list still holds the old URL when it is passed in again, so being empty afterwards also
    // shows that the call replaces its content and does not append.
    network->GetLocalURLs(local);
    EXPECT_TRUE(local.empty()) << "closing the port takes its URLs back";
    Ostrel::Network::ReleaseInstance();
}

TEST_F(KitTransportNamespace, MoreThanTenInterfacesKeepTheFirstTen)
{
    if (Role() != "inside")
    {
        // Six veth pairs with both ends in the namespace: twelve addressed interfaces.
        for (int pair = 0; pair < 6; ++pair)
        {
            // Pair 0 makes kd0 and kd1, pair 5 makes kd10 and kd11.
            const std::string one = "kd" + std::to_string(2 * pair);
            const std::string two = "kd" + std::to_string(2 * pair + 1);
            ASSERT_EQ(kitTransportTest::RunCommand({"ip", "-n", m_name, "link", "add", one, "type", "veth", "peer", "name", two}), 0);
            for (const std::string& name : {one, two})
            {
                const std::string address = "198.18.1." + std::to_string(name == one ? 2 * pair + 1 : 2 * pair + 2) + "/32";
                ASSERT_EQ(kitTransportTest::RunCommand({"ip", "-n", m_name, "addr", "add", address, "dev", name}), 0);
                ASSERT_EQ(kitTransportTest::RunCommand({"ip", "-n", m_name, "link", "set", name, "up"}), 0);
            }
        }
        return RunInside();
    }
    // In place before Build, which writes the messages counted below.
    kitTransportTest::LockedLogCapture log;
    Ostrel::InterfaceTable table;
    ASSERT_TRUE(table.Build());
    EXPECT_EQ(table.GetCount(), 10u);
    int leftOut = 0;
    for (const std::string& line : log.Lines())
        leftOut += line.find("is left out") != std::string::npos;
    // Twelve interfaces less the ten kept: one message for each left out, while Build still
    // succeeds.
    EXPECT_EQ(leftOut, 2);
}
}  // namespace
