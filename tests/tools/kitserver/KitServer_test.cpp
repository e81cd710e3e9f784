// The kit client against twkitserver, a process of its own on 127.0.0.1: its ready line and exit
// statuses, echoed reliable messages under seeded loss, jitter and reordering, a 64 KiB message,
// and the relay path from one client through the server to another.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "../../kit/Transport/TransportTestSupport.h"
#include "TW_KitServer.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Routing/RouteTable.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using kitTransportTest::WaitFor;
using Ostrel::ClientStreamManager;
using Ostrel::EndPoint;

// Makes test bytes that show up lost, shifted or swapped data. The multiplier 31 is odd, so the
// low byte takes all 256 values before it repeats, and the XOR with i >> 8 makes each 256-byte
// block differ from the others up to 64 KiB. With seed 5, byte 0 is 35, while byte 256 is (7936 +
// 35) ^ 1, whose low byte is 34.
Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t((i * 31 + seed * 7) ^ (i >> 8));
    return out;
}

// A kit client: its own transport and stream manager, the messages that reach it.
class Client
{
public:
    explicit Client(bool accept = false)
    {
        EXPECT_TRUE(transport.Start().IsSuccess());
        manager = new ClientStreamManager(Ostrel::StreamType::CVSec, &transport);
        EXPECT_TRUE(manager->Start(0, 0, accept ? uint32_t(ClientStreamManager::AcceptIncoming) : 0u));
        // Copies the bytes out, so received never refers to the Buffer once the handler has
        // returned. The lock is the one Count() and Take() use, since the test polls them while
        // messages arrive.
        manager->GetBroker()->SetMessageHandler([this](Ostrel::ProtocolRequestBroker& broker, EndPoint* from, Ostrel::Buffer* message) {
            std::lock_guard<std::mutex> hold(lock);
            received.emplace_back(message->GetContent(), message->GetContent() + message->GetLength());
            if (echo)
                broker.SendResponse(from, message);
        });
    }
    // The end points go first, then the manager they came from. The transport the manager points
    // to is a member, so it is destroyed only after this body has run.
    ~Client()
    {
        for (EndPoint* e : endPoints)
            e->Release();
        delete manager;
    }
    // The client keeps the reference and releases it in its destructor; callers only borrow the
    // pointer. The end point is stored before Connect, so one that fails to connect is released
    // too. A failed connect is recorded but the pointer still comes back, so a caller that depends
    // on the connection checks IsConnected().
    EndPoint* ConnectTo(const std::string& address, uint16_t port, uint8_t streamPort)
    {
        Ostrel::StationURL url("prudp:/");
        url.SetAddress(address.c_str());
        url.SetPort(port);
        url.SetStreamID(streamPort);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        EndPoint* e = manager->GetConnectionManager()->CreateEndPoint(url);
        endPoints.push_back(e);
        EXPECT_TRUE(e->Connect(nullptr, nullptr, nullptr, nullptr, 10000).IsSuccess());
        return e;
    }
    // Releases its buffer whether or not the send succeeded, so the caller has only its own Bytes
    // to look after.
    static bool Send(EndPoint* e, const Bytes& bytes)
    {
        Ostrel::Buffer* buffer = kitTest::BufferOf(bytes);
        const bool ok = e->Send(buffer, EndPoint::SendReliable).IsSuccess();
        buffer->Release();
        return ok;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received.size();
    }
    // Returns a copy and removes nothing: Count() stays as it was and a second call gives the same
    // messages again.
    std::vector<Bytes> Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }

    Ostrel::UDPTransport transport;
    ClientStreamManager* manager;
    std::vector<EndPoint*> endPoints;
    std::mutex lock;
    std::vector<Bytes> received;
    bool echo = false;
};

class KitServerTest : public ::testing::Test
{
protected:
    // Each Client starts its transport in its constructor, so the address must be set before the
    // test body makes one. The setting is static and outlives the test, hence the reset in
    // TearDown.
    void SetUp() override { ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1")); }
    void TearDown() override { Ostrel::Socket::BindAddress.SetValue("0.0.0.0"); }
    // Taken when the fixture is constructed and given back in its destructor, so it spans the
    // whole life of the clients, which are locals of the test bodies.
    Ostrel::Core* core = Ostrel::Core::AcquireInstance();
    ~KitServerTest() override { Ostrel::Core::ReleaseInstance(); }
};

TEST_F(KitServerTest, ReadyLineAndExitStatuses)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    EXPECT_EQ(server.GetAddress(), "127.0.0.1");
    EXPECT_NE(server.GetPort(), 0);
    EXPECT_NE(twKitServer::Run({"--bogus", "1"}), 0);
    EXPECT_NE(twKitServer::Run({"--listen", "nowhere"}), 0);
    // The port the first server holds is taken.
    EXPECT_NE(twKitServer::Run({"--listen", "127.0.0.1:" + std::to_string(server.GetPort())}), 0);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(KitServerTest, EchoesEveryReliableMessageOnceInOrderUnderSeededLoss)
{
    twKitServer::KitServer server({"--loss", "5", "--jitter", "12", "--latency", "3", "--seed", "7"});
    ASSERT_TRUE(server.IsReady());
    Client client;
    {
        // The server's options disturb what it sends; this disturbs the client's direction, with a
        // seed of its own. It is enabled before ConnectTo, so the connection itself is also made
        // under loss.
        Ostrel::OutputEmulationDevice& output = client.transport.GetOutputEmulation();
        output.Seed(8);
        output.SetLoss(0.05f);
        output.SetLatency(3);
        output.SetJitter(12);
        output.Enable();
    }
    EndPoint* e = client.ConnectTo("127.0.0.1", server.GetPort(), 1);
    ASSERT_TRUE(e->IsConnected());
    const uint32_t count = 300;
    std::vector<Bytes> sent;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Sizes run from 1 to 4096: i = 0 gives 1, i = 1 gives 1452, i = 3 gives 1 + 4353 % 4096 =
        // 258. As 1451 is odd, no two of the 300 sizes are equal, so swapped messages differ in
        // length as well.
        sent.push_back(Pattern(1 + (i * 1451) % 4096, i));
        ASSERT_TRUE(Client::Send(e, sent.back()));
    }
    sent.push_back(Pattern(65536, 99));
    ASSERT_TRUE(Client::Send(e, sent.back()));
    ASSERT_TRUE(WaitFor([&] { return client.Count() >= sent.size(); }, 150000)) << client.Count();
    // Gives a late duplicate time to arrive; the exact count below would then fail, where the wait
    // above accepts any number from 301 up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<Bytes> got = client.Take();
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(got[i], sent[i]) << i;
}

TEST_F(KitServerTest, RelaysBetweenItsClients)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    Client p;
    Client q(true);
    // Set before either client connects, so q answers from its first message. p's echo stays off,
    // otherwise the two would send the message back and forth without end.
    q.echo = true;
    p.ConnectTo("127.0.0.1", server.GetPort(), 1);
    q.ConnectTo("127.0.0.1", server.GetPort(), 1);
    Ostrel::InetAddress relay = Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", server.GetPort());
    Ostrel::InetAddress qAddress = Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", q.manager->GetLocalPort());
    {
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        Ostrel::RoutingComponent* routing = p.transport.GetRouting();
        routing->Enable(true);
        // p still addresses q's own port below; this entry is what sends those packets to the
        // server instead.
        ASSERT_TRUE(routing->GetRouteTable().Add(qAddress, relay, true));
        q.transport.GetRouting()->Enable(true);
    }
    EndPoint* toQ = p.ConnectTo("127.0.0.1", q.manager->GetLocalPort(), q.manager->GetStream()->GetStreamPort());
    ASSERT_TRUE(toQ->IsConnected());
    ASSERT_TRUE(Client::Send(toQ, Pattern(2000, 5)));
    ASSERT_TRUE(WaitFor([&] { return p.Count() == 1; }, 20000));
    EXPECT_EQ(p.Take()[0], Pattern(2000, 5));
    // Both clients are on loopback, so the echo alone would not prove the relay was used; the
    // counter does.
    EXPECT_GT(p.transport.GetCounters().Get(Ostrel::TrafficCounters::RoutedPacketsXmit), 0u);
    // Q learnt P's route through the relay.
    Ostrel::InetAddress pAddress = Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", p.manager->GetLocalPort());
    // Declared after the clients, so the lock is released before their destructors run.
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    EXPECT_TRUE(q.transport.GetRouting()->GetRouteTable().Contains(pAddress));
}
// Both ends seed the packet checksum from the access key and its number: a client with another key
// (or number) is not heard, one with the same connects.
TEST_F(KitServerTest, OnlyAClientWithTheSameAccessKeyAndNumberConnects)
{
    twKitServer::KitServer server({"--access-key", "test-server-key", "--key-number", "5"});
    ASSERT_TRUE(server.IsReady());
    const Ostrel::String saved = Ostrel::AccessKey::Get();
    struct Case
    {
        const char* key;
        int32_t number;
        // Each refused case changes just one of the two values. The matching case comes first and
        // shows that the server does answer.
        bool connects;
    } cases[] = {{"test-server-key", 5, true}, {"test-server-key", 6, false}, {"another-key", 5, false}};
    for (const Case& c : cases)
    {
        // Key and number are set before the Client is built, and that client is gone before the
        // next case changes them.
        ASSERT_TRUE(Ostrel::AccessKey::Set(c.key));
        Ostrel::AccessKey::SetNumber(c.number);
        Client client;
        // Connects by hand because ConnectTo expects success, and two of these cases must fail.
        Ostrel::StationURL url("prudp:/");
        url.SetAddress("127.0.0.1");
        url.SetPort(server.GetPort());
        url.SetStreamID(1);
        EndPoint* e = client.manager->GetConnectionManager()->CreateEndPoint(url);
        client.endPoints.push_back(e);
        EXPECT_EQ(e->Connect(nullptr, nullptr, nullptr, nullptr, 1200).IsSuccess(), c.connects) << c.key << " " << c.number;
    }
    Ostrel::AccessKey::Set(saved.CStr());
    Ostrel::AccessKey::SetNumber(0);
}
}  // namespace
