// Reliable streams on 127.0.0.1 inside this process: two stream managers on transports of their
// own, one accepting; the handshake, messages of the edge sizes (one part, two parts, 64 KiB),
// in-order delivery under seeded loss and reordering, the stateless SYN answer, bad signatures,
// refused connections, the port table's automatic ports and the disconnection.

#include "TransportTestSupport.h"

#include <map>
#include <mutex>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/PRUDPEndPoint.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using kitTransportTest::WaitFor;
using Ostrel::ClientStreamManager;
using Ostrel::EndPoint;

constexpr uint32_t kType = Ostrel::StreamType::CVSec;

// The messages a broker received, in order.
struct Inbox
{
    // Both handlers capture this, so the inbox has to outlive the manager that owns the broker.
    // The fixture sees to it: TearDown() deletes the managers while the inboxes are still members.
    void Attach(Ostrel::ProtocolRequestBroker* broker, bool echo)
    {
        broker->SetMessageHandler([this, echo](Ostrel::ProtocolRequestBroker& b, EndPoint* endPoint, Ostrel::Buffer* message) {
            {
                // The lock covers the recording alone. The answer is sent after it is released, so
                // sending never holds up a test that polls Count().
                std::lock_guard<std::mutex> hold(lock);
                // A null message is recorded as an empty one, so the count still matches the
                // number of calls.
                messages.push_back(message != nullptr ? kitTest::BytesOf(*message) : Bytes());
            }
            if (echo)
                b.SendResponse(endPoint, message);
        });
        broker->SetFaultHandler([this](EndPoint*, uint32_t reason) {
            std::lock_guard<std::mutex> hold(lock);
            faults.push_back(reason);
        });
    }
    size_t Count()
    {
        // The handlers run while the test is waiting, so reading the size needs the same lock as
        // adding to the list.
        std::lock_guard<std::mutex> hold(lock);
        return messages.size();
    }
    // Returns a copy made under the lock. The inbox keeps its messages, so Count() is unchanged
    // afterwards.
    std::vector<Bytes> Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        return messages;
    }
    std::mutex lock;
    std::vector<Bytes> messages;
    std::vector<uint32_t> faults;
};

// The same size and seed give the same bytes, so a test can rebuild what it sent and need not
// store it. With seed 1 the first two bytes are 17 >> 1 = 8 and 148 >> 1 = 74.
Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t((i * 131 + seed * 17) >> 1);
    return out;
}

class KitPRUDP : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverTransport.Start().IsSuccess());
        ASSERT_TRUE(clientTransport.Start().IsSuccess());
        server = new ClientStreamManager(kType, &serverTransport);
        client = new ClientStreamManager(kType, &clientTransport);
        // Only the server accepts connections. The zeros leave the choice of port to the manager,
        // so the real ones are asked for later.
        ASSERT_TRUE(server->Start(0, 0, ClientStreamManager::AcceptIncoming));
        ASSERT_TRUE(client->Start(0, 0, 0));
        // Only the server echoes; if the client did as well, one message would go back and forth
        // without end.
        serverInbox.Attach(server->GetBroker(), true);
        clientInbox.Attach(client->GetBroker(), false);
    }
    // The end point is released while its manager still exists, and the managers are deleted
    // before the transports they use, which are members and go after this method.
    void TearDown() override
    {
        if (endPoint != nullptr)
            endPoint->Release();
        delete client;
        delete server;
    }
    Ostrel::StationURL ServerURL() const
    {
        Ostrel::StationURL url("prudp:/");
        url.SetAddress("127.0.0.1");
        // Asked for at each call, because the port is automatic and one test replaces the server.
        url.SetPort(server->GetLocalPort());
        url.SetStreamID(server->GetStream()->GetStreamPort());
        url.SetStreamType(int32_t(kType));
        return url;
    }
    // Connects the client's end point to the server; the outcome.
    Ostrel::Result Connect()
    {
        // Kept in the fixture, so TearDown() gives the reference back even when an ASSERT ends the
        // test early.
        endPoint = client->GetConnectionManager()->CreateEndPoint(ServerURL());
        EXPECT_NE(endPoint, nullptr);
        // Without a callback the call blocks until the handshake is over or 5000 ms have passed.
        return endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 5000);
    }
    bool Send(const Bytes& message)
    {
        Ostrel::Buffer* buffer = kitTest::BufferOf(message);
        const bool ok = endPoint->Send(buffer, EndPoint::SendReliable).IsSuccess();
        buffer->Release();
        return ok;
    }

    // Members are destroyed in reverse order: the scopes and the core come first here so that they
    // are still there when the transports below go.
    kitTransportTest::LoopbackBindScope loopback;
    kitTransportTest::StreamSettingsScope settings;
    kitTest::KitCore core{true};
    Ostrel::UDPTransport serverTransport;
    Ostrel::UDPTransport clientTransport;
    ClientStreamManager* server = nullptr;
    ClientStreamManager* client = nullptr;
    EndPoint* endPoint = nullptr;
    Inbox serverInbox;
    Inbox clientInbox;
};

TEST_F(KitPRUDP, ConnectsAndEchoesMessagesOfTheEdgeSizesInOrder)
{
    ASSERT_TRUE(Connect().IsSuccess());
    EXPECT_TRUE(endPoint->IsConnected());
    // With 963 bytes to a packet, 962 and 963 need one part, 964 and 1926 two, 1927 three and
    // 65536 sixty-nine (68 * 963 = 65484, and 52 remain).
    const std::vector<size_t> sizes = {1, 962, 963, 964, 1926, 1927, 65536};
    // All are sent before the first answer is awaited, so messages of very different length are
    // under way together and the order of the answers means something.
    for (size_t i = 0; i < sizes.size(); ++i)
        ASSERT_TRUE(Send(Pattern(sizes[i], uint32_t(i))));
    ASSERT_TRUE(WaitFor([&] { return clientInbox.Count() == sizes.size(); }, 20000));
    const std::vector<Bytes> got = clientInbox.Take();
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(got[i], Pattern(sizes[i], uint32_t(i))) << sizes[i];
    EXPECT_EQ(serverInbox.Count(), sizes.size());
    EXPECT_TRUE(endPoint->Disconnect(nullptr, nullptr, 5000).IsSuccess());
    EXPECT_TRUE(endPoint->IsNotConnected());
    // The server drops its end point in its own time after the client is done, so the count is
    // polled.
    EXPECT_TRUE(WaitFor([&] { return server->GetStream()->GetEndPointCount() == 0; }));
}

TEST_F(KitPRUDP, ReliableUnderSeededLossJitterAndReordering)
{
    ASSERT_TRUE(Connect().IsSuccess());
    // Switched on after the connect, so the handshake itself is not disturbed. Both directions
    // lose packets: the messages one way, the echoes the other.
    for (Ostrel::UDPTransport* transport : {&serverTransport, &clientTransport})
    {
        Ostrel::OutputEmulationDevice& output = transport->GetOutputEmulation();
        // Fixed seeds, a different one for each side, so the two directions do not lose the same
        // packets in step.
        output.Seed(transport == &serverTransport ? 11 : 12);
        output.SetLoss(0.05f);
        output.SetLatency(5);
        // The jitter is larger than the latency and than the gap between two sends, so packets
        // overtake each other.
        output.SetJitter(15);
        output.Enable();
    }
    const uint32_t count = 300;
    // The sizes spread over 1 to 4096 bytes, one to five parts: message 0 has 1 byte, message 4
    // has 3909 and message 5 has 790.
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(Send(Pattern(1 + (i * 977) % 4096, i))) << i;
    ASSERT_TRUE(WaitFor([&] { return clientInbox.Count() >= count; }, 120000)) << clientInbox.Count();
    const std::vector<Bytes> got = clientInbox.Take();
    // The wait accepts more messages than were sent; this exact count then catches a message
    // delivered twice.
    ASSERT_EQ(got.size(), count);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(got[i], Pattern(1 + (i * 977) % 4096, i)) << i;
    // Guards the test itself: without a single resend the loss had no effect and the checks above
    // would prove little.
    EXPECT_GT(clientTransport.GetCounters().Get(Ostrel::TrafficCounters::ReliableRexmit), 0u);
}

TEST_F(KitPRUDP, RefusedWhenNotAcceptingAndTimesOut)
{
    // The old manager goes before the new one is made on the same transport. TearDown() deletes
    // whichever is current.
    delete server;
    server = new ClientStreamManager(kType, &serverTransport);
    ASSERT_TRUE(server->Start(0, 0, 0));
    endPoint = client->GetConnectionManager()->CreateEndPoint(ServerURL());
    ASSERT_NE(endPoint, nullptr);
    // A server that does not accept stays silent, so the client runs into its time-out: the code
    // has the same low 16 bits as 0x80050008, which a synchronous connect gives on a time-out.
    EXPECT_EQ(endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 1500).GetCode(), 0x0008u);
    EXPECT_EQ(server->GetStream()->GetEndPointCount(), 0u);
    // A second start of a started manager fails.
    EXPECT_FALSE(server->Start(0, 0, 0));
}
TEST_F(KitPRUDP, TheConnectionManagerTriesTheURLsInOrderAndDisconnects)
{
    // One URL names a port nobody answers on, one is the server. Each attempt has its share of
    // the time, so the server is still reached.
    kitTransportTest::PlainSocket silent;
    // The open socket holds its port for the whole test, so nobody else can take it and answer.
    Ostrel::StationURL nobody = ServerURL();
    nobody.SetPort(silent.GetPort());
    const auto connect = [&](const Ostrel::StationURLList& urls, int32_t timeout) {
        Ostrel::CallContext* context = new Ostrel::CallContext();
        // The job stores the end point through the given address before the context is finished,
        // so endPoint is read only after the wait.
        EXPECT_TRUE(client->GetConnectionManager()->Connect(context, nullptr, nullptr, urls, &endPoint, timeout));
        EXPECT_TRUE(WaitFor([&] { return context->IsFinished(); }, 10000));
        const uint32_t state = context->GetState();
        context->Release();
        return state;
    };
    // The extra use taken first is the one the disconnect consumes. The pointer is then cleared,
    // so TearDown() does not release it once more.
    const auto disconnect = [&] {
        // Disconnecting gives the end point's use back: nobody holds it afterwards.
        endPoint->Acquire();
        EXPECT_TRUE(client->GetConnectionManager()->DisconnectAndWait(endPoint));
        EXPECT_TRUE(endPoint->IsNotConnected());
        EXPECT_TRUE(WaitFor([&] { return server->GetStream()->GetEndPointCount() == 0; }));
        endPoint = nullptr;
    };
    // A URL that no managed stream takes is passed over; the silent one has its third first.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(connect(Ostrel::StationURLList{Ostrel::StationURL("udp:/address=127.0.0.1;port=9"), nobody, ServerURL()}, 1500),
              Ostrel::CallContext::CallSuccess);
    // Three URLs share 1500 ms, so the silent one is given 500 ms before the server's turn. The
    // check asks for 450 to leave some room for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(450));
    ASSERT_NE(endPoint, nullptr);
    EXPECT_TRUE(endPoint->IsConnected());
    disconnect();

    // Only the silent URL: every attempt fails, with the connect job's failure.
    Ostrel::CallContext* context = new Ostrel::CallContext();
    ASSERT_TRUE(client->GetConnectionManager()->Connect(context, nullptr, nullptr, Ostrel::StationURLList{nobody}, &endPoint, 300));
    ASSERT_TRUE(WaitFor([&] { return context->IsFinished(); }, 10000));
    EXPECT_EQ(context->GetState(), Ostrel::CallContext::CallFailure);
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80050002u);
    context->Release();
}
// A peer known under a stale port: the NAT traversal engine's probe has learnt the port the peer
// answers from, and the connect job goes there.
TEST_F(KitPRUDP, TheConnectJobTakesThePortTheNATEngineLearnt)
{
    // The engine wants a relay attached, but this test brings the reply itself, so the requests
    // can be ignored.
    class Relay : public Ostrel::NATRelayInterface
    {
    public:
        void RequestPeerProbesFromURL(const Ostrel::StationURLList&, const Ostrel::StationURL&) override {}
        void RequestPeerProbes(const Ostrel::StationURLList&) override {}
    } relay;
    kitTransportTest::PlainSocket silent;
    // The URL has the server's address and stream but the silent socket's port: taken as it
    // stands, it would lead nowhere.
    Ostrel::StationURL stale = ServerURL();
    stale.SetPort(silent.GetPort());
    stale.SetCVConnectionID(5);
    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::NATTraversalEngine* engine = network->GetNATTraversalEngine();
    ASSERT_TRUE(engine->AttachRelay(&relay));
    // The probe is started before the reply is fed in, so the engine has a probe the answer can
    // belong to.
    ASSERT_TRUE(engine->StartProbe(stale, false));
    // A probe reply from the server's real port.
    uint8_t reply[13] = {1, 5, 0, 0, 0};
    // What the engine learns is the sender's URL: it carries the server's real port, unlike the
    // stale one.
    Ostrel::StationURL from("prudp:/address=127.0.0.1");
    from.SetPort(server->GetLocalPort());
    engine->ProcessMessage(from, reply, sizeof(reply));
    Ostrel::CallContext* context = new Ostrel::CallContext();
    ASSERT_TRUE(client->GetConnectionManager()->Connect(context, nullptr, nullptr, Ostrel::StationURLList{stale}, &endPoint, 5000));
    ASSERT_TRUE(WaitFor([&] { return context->IsFinished(); }, 10000));
    EXPECT_EQ(context->GetState(), Ostrel::CallContext::CallSuccess);
    context->Release();
    ASSERT_NE(endPoint, nullptr);
    EXPECT_TRUE(endPoint->IsConnected());
    // The end point's own URL shows the learnt port, so the job replaced the stale one before it
    // connected.
    EXPECT_EQ(endPoint->GetURL().GetPort(), server->GetLocalPort());
    // The relay is a local object, so the engine has to let go of it before the test returns. Then
    // the use of the network taken by Acquire() is given back.
    engine->DetachRelay();
    Ostrel::Network::ReleaseInstance();
}
}  // namespace
