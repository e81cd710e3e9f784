// NAT traversal against twkitserver on 127.0.0.1: the server's echo stream tells a station its
// public URL (through the host program's own socket, header and all), junk sent to the echo
// stream changes nothing (and, across two network namespaces, the answer is the address the
// station is seen at), two engines probe each other over real sockets, and the server's NAT
// traversal service has a connected peer probe the station that named it, also when the station
// reports the peer through its NAT traversal client.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "../../kit/Transport/TransportTestSupport.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"
#include "kit/Services/NATTraversalClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/NAT/NATTraversalProtocol.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using Ostrel::StationURL;
using Ostrel::StationURLList;

// A host program's socket on 127.0.0.1 carrying kit datagrams behind a 3-byte header.
class HostSocket : public Ostrel::NATTransportAdapter
{
public:
    explicit HostSocket(uint32_t bindAddress = INADDR_LOOPBACK)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(bindAddress);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
        socklen_t size = sizeof(local);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size);
        port = ntohs(local.sin_port);
    }
    ~HostSocket() override { close(m_fd); }
    bool GetHeader(const uint8_t** header, uint32_t* length) const override
    {
        *header = kHeader;
        *length = sizeof(kHeader);
        return true;
    }
    bool Send(const StationURL& to, const uint8_t* data, uint32_t length) override
    {
        return SendTo(to.GetPort(), data, length, to.GetAddress().CStr());
    }
    bool SendTo(uint16_t toPort, const uint8_t* data, uint32_t length, const char* address = "127.0.0.1")
    {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        if (inet_pton(AF_INET, address, &peer.sin_addr) != 1)
            return false;
        peer.sin_port = htons(toPort);
        return sendto(m_fd, data, length, 0, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == ssize_t(length);
    }
    // Waits up to the time for one datagram; kit datagrams (with the header) go to the engine
    // given, or the kit's own through ReceiveFromHost. Returns whether one came.
    bool Pump(int milliseconds, Ostrel::NATTraversalEngine* engine = nullptr)
    {
        pollfd wait{m_fd, POLLIN, 0};
        if (poll(&wait, 1, milliseconds) <= 0)
            return false;
        uint8_t datagram[2048];
        sockaddr_in from{};
        socklen_t size = sizeof(from);
        const ssize_t got = recvfrom(m_fd, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < ssize_t(sizeof(kHeader)) || memcmp(datagram, kHeader, sizeof(kHeader)) != 0)
            return true;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        StationURL sender("udp:/");
        sender.SetAddress(text);
        sender.SetPort(ntohs(from.sin_port));
        const uint32_t length = uint32_t(got) - uint32_t(sizeof(kHeader));
        if (engine != nullptr)
            engine->ProcessMessage(sender, datagram + sizeof(kHeader), length);
        else
            ReceiveFromHost(sender, datagram + sizeof(kHeader), length);
        ++received;
        return true;
    }
    static constexpr uint8_t kHeader[3] = {0xC0, 0xDE, 0x5A};
    uint16_t port = 0;
    uint32_t received = 0;

private:
    int m_fd = -1;
};

class Relay : public Ostrel::NATRelayInterface
{
public:
    void RequestPeerProbesFromURL(const Ostrel::StationURLList&, const StationURL&) override {}
    void RequestPeerProbes(const Ostrel::StationURLList&) override {}
};

// Runs the public-URL job to its end (bounded in turns and time); the call's state.
uint32_t FindPublicURL(kitTest::KitCore& kit, Ostrel::NATTraversalEngine& engine, HostSocket& host)
{
    Ostrel::CallContext context;
    if (!engine.RequestPublicURL(&context, 3))
        return context.GetState();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int turn = 0; turn < 2000 && !context.IsFinished() && std::chrono::steady_clock::now() < end; ++turn)
    {
        kit.core->GetScheduler()->Dispatch(Ostrel::Scheduler::NoTimeout, 0);
        host.Pump(10);
    }
    return context.GetState();
}

TEST(KitServerNAT, TheEchoStreamTellsTheStationItsPublicURLAndIgnoresJunk)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    kitTest::KitCore kit(false);
    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::NATTraversalEngine* engine = network->GetNATTraversalEngine();
    HostSocket host;
    Ostrel::CVNATEcho echo;
    echo.SetServer(StationURL(("prudp:/address=127.0.0.1;port=" + std::to_string(server.GetPort())).c_str()));
    ASSERT_TRUE(engine->SetHostAdapter(3, &host));
    ASSERT_TRUE(engine->SetEcho(&echo));
    engine->SetLocalConnectionID(42);

    // Junk to the server's port first: short, a user packet of another stream, random bytes.
    const std::vector<Bytes> junk = {{}, {0x71}, {0x71, 0x71, 0x05}, Bytes(40, 0x71), {0x55, 0x51, 0x05, 0, 0, 0, 0, 0, 1}};
    for (const Bytes& bytes : junk)
        host.SendTo(server.GetPort(), bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(host.Pump(200)) << "junk is not answered";

    ASSERT_EQ(FindPublicURL(kit, *engine, host), Ostrel::CallContext::CallSuccess);
    EXPECT_GE(host.received, 1u);
    StationURL publicURL;
    ASSERT_TRUE(engine->GetURL(3, &publicURL));
    EXPECT_EQ(std::string(publicURL.CStr()), "udp:/address=127.0.0.1;port=" + std::to_string(host.port) + ";CVCID=42");

    engine->ClearEcho();
    engine->ClearHostAdapter(3);
    Ostrel::Network::ReleaseInstance();
    EXPECT_EQ(server.Stop(), 0);
}

// A logged-in station's echo server is the end point of its NAT traversal calls: the secure
// server, or the special one when that carries them. Both answer the echo as the main port does.
TEST(KitServerNAT, EveryServerPortAnswersTheEcho)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--special-protocols", "3"});
    ASSERT_TRUE(server.IsReady());
    ASSERT_NE(server.GetSecurePort(), 0u);
    ASSERT_NE(server.GetSpecialPort(), 0u);
    kitTest::KitCore kit(false);
    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::NATTraversalEngine* engine = network->GetNATTraversalEngine();
    const std::vector<std::tuple<const char*, uint16_t>> ports = {
        {"secure", server.GetSecurePort()}, {"special", server.GetSpecialPort()}};
    for (const auto& [name, port] : ports)
    {
        SCOPED_TRACE(name);
        HostSocket host;
        Ostrel::CVNATEcho echo;
        // The form the NAT traversal client gives: the end point's own URL.
        echo.SetServer(StationURL(("prudps:/address=127.0.0.1;port=" + std::to_string(port) +
                                   ";CID=1;PID=2;sid=1;stream=3;type=2").c_str()));
        ASSERT_TRUE(engine->SetHostAdapter(3, &host));
        ASSERT_TRUE(engine->SetEcho(&echo));
        engine->SetLocalConnectionID(7);
        EXPECT_EQ(FindPublicURL(kit, *engine, host), Ostrel::CallContext::CallSuccess);
        StationURL publicURL;
        EXPECT_TRUE(engine->GetURL(3, &publicURL));
        EXPECT_EQ(std::string(publicURL.CStr()), "udp:/address=127.0.0.1;port=" + std::to_string(host.port) + ";CVCID=7");
        engine->ClearEcho();
        engine->ClearHostAdapter(3);
    }
    Ostrel::Network::ReleaseInstance();
    EXPECT_EQ(server.Stop(), 0);
}

TEST(KitServerNAT, TwoEnginesProbeEachOtherOverRealSockets)
{
    kitTest::KitCore kit(false);
    HostSocket socketA;
    HostSocket socketB;
    Relay relayA;
    Relay relayB;
    Ostrel::NATTraversalEngine a;
    Ostrel::NATTraversalEngine b;
    for (auto [engine, socket, relay, id] : {std::tuple{&a, &socketA, &relayA, 11u}, std::tuple{&b, &socketB, &relayB, 22u}})
    {
        ASSERT_TRUE(engine->SetHostAdapter(3, socket));
        ASSERT_TRUE(engine->AttachRelay(relay));
        engine->SetLocalConnectionID(id);
    }
    // A knows B under a stale port; B's answers teach A the real one.
    StationURL peer("udp:/address=127.0.0.1;CVCID=22");
    peer.SetPort(uint16_t(socketB.port == 65535 ? 1 : socketB.port + 1));
    ASSERT_TRUE(a.AddProbe(peer));
    // Stands for the service telling B to probe A back.
    StationURL back("udp:/address=127.0.0.1;CVCID=11");
    back.SetPort(socketA.port);
    b.StartProbe(back, false);
    // B probes A; A answers and learns B's port from B's requests.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int turn = 0; turn < 400 && std::chrono::steady_clock::now() < end; ++turn)
    {
        a.Service();
        b.Service();
        while (socketA.Pump(0, &a) || socketB.Pump(0, &b))
        {
        }
        if (a.GetProbeRoundTrip(peer) >= 0 && b.GetProbeRoundTrip(back) >= 0)
            break;
        usleep(20000);
    }
    EXPECT_GE(b.GetProbeRoundTrip(back), 0);
    EXPECT_GE(a.GetProbeRoundTrip(peer), 0) << "A's requests reach B once A learnt B's port";
    StationURL learnt;
    ASSERT_TRUE(a.GetProbeURL(peer, &learnt));
    EXPECT_EQ(learnt.GetPort(), socketB.port);
    a.DetachRelay();
    b.DetachRelay();
}
// A station: its own transport and stream manager, connected to the server, with the relay
// client on its broker and an engine of its own.
class Station
{
public:
    Station(uint16_t serverPort, uint32_t localId)
    {
        EXPECT_TRUE(transport.Start().IsSuccess());
        manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &transport);
        EXPECT_TRUE(manager->Start(0, 0, 0u));
        Ostrel::StationURL url("prudp:/address=127.0.0.1");
        url.SetPort(serverPort);
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        endPoint = manager->GetConnectionManager()->CreateEndPoint(url);
        EXPECT_TRUE(endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 10000).IsSuccess());
        EXPECT_TRUE(relay.RegisterProtocols(manager->GetBroker()));
        relay.SetCallEndPoint(endPoint);
        engine.SetLocalConnectionID(localId);
        EXPECT_TRUE(engine.AttachRelay(relay.GetRelay()));
    }
    ~Station()
    {
        engine.DetachRelay();
        relay.UnregisterProtocols();
        endPoint->Release();
        delete manager;
    }
    StationURL Named() const
    {
        StationURL url("prudp:/address=127.0.0.1");
        url.SetPort(manager->GetLocalPort());
        return url;
    }
    void Ask(const StationURLList& peers)
    {
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        relay.GetRelay()->RequestPeerProbes(peers);
    }
    size_t ProbeCount() const { return engine.GetProbes().size(); }

    Ostrel::UDPTransport transport;
    Ostrel::ClientStreamManager* manager = nullptr;
    Ostrel::EndPoint* endPoint = nullptr;
    Ostrel::NATTraversalRelayClient relay;
    Ostrel::NATTraversalEngine engine;
};


TEST(KitServerNAT, TheServiceHasAConnectedPeerProbeTheStationThatNamedIt)
{
    ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server;
        ASSERT_TRUE(server.IsReady());
        Station a(server.GetPort(), 11);
        Station b(server.GetPort(), 22);
        // A names B before B has called the service: nobody is asked.
        a.Ask(StationURLList{b.Named()});
        // B names A (and a station nobody knows): A is asked to probe B, at B's address and port.
        StationURL nobody("prudp:/address=127.0.0.1;port=1");
        b.Ask(StationURLList{nobody, a.Named()});
        ASSERT_TRUE(kitTransportTest::WaitFor([&] { return a.ProbeCount() == 1; }, 10000));
        const Ostrel::URLProbe probe = a.engine.GetProbes()[0];
        EXPECT_EQ(probe.url.GetPort(), b.manager->GetLocalPort());
        EXPECT_EQ(probe.url.GetAddress(), Ostrel::String("127.0.0.1"));
        EXPECT_EQ(probe.url.GetCVConnectionID(), 0) << "B's connection id as the server knows it: none without a login";
        EXPECT_EQ(probe.report, 0);
        EXPECT_EQ(a.relay.GetProbesRequested(), 1u);
        EXPECT_EQ(b.ProbeCount(), 0u) << "A's early request found nobody";
        EXPECT_EQ(server.Stop(), 0);
    }
    Ostrel::Core::ReleaseInstance();
    Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
}
// The station's NAT traversal client, bound to its connection to the server (protocol 3 named a
// special protocol of that connection): a peer the engine is to probe is reported through the
// relay, and the server has that peer, connected and a caller of the service, probe the station.
TEST(KitServerNAT, TheNATTraversalClientReportsPeersToTheService)
{
    ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server;
        ASSERT_TRUE(server.IsReady());
        Ostrel::Network* network = Ostrel::Network::Acquire();
        ASSERT_TRUE(network->GetTransport()->Start().IsSuccess());
        Ostrel::ClientStreamManager* manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec);
        ASSERT_TRUE(manager->Start(0, 0, 0u));
        StationURL url("prudp:/address=127.0.0.1");
        url.SetPort(server.GetPort());
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        Ostrel::EndPoint* endPoint = manager->GetConnectionManager()->CreateEndPoint(url);
        ASSERT_TRUE(endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 10000).IsSuccess());
        Ostrel::Credentials* credentials = new Ostrel::Credentials(1000, manager);
        credentials->SetConnectionId(1234);
        credentials->SetSpecialEndPoint(endPoint);
        credentials->SetSpecialProtocols({Ostrel::NATTraversalProtocol::ProtocolId});
        Station peer(server.GetPort(), 22);
        {
            Ostrel::NATTraversalClient client;
            ASSERT_TRUE(client.Bind(credentials));
            client.BindEndPoints();
            ASSERT_TRUE(client.IsReady());
            // The peer calls the service once, so the server knows it as a caller.
            peer.Ask(StationURLList{StationURL("prudp:/address=127.0.0.1;port=1")});
            StationURL named = peer.Named();
            named.SetCVConnectionID(5);
            EXPECT_TRUE(network->GetNATTraversalEngine()->AddProbe(named));
            ASSERT_TRUE(kitTransportTest::WaitFor([&] { return peer.ProbeCount() == 1; }, 10000))
                << "the service never had the peer probe the station";
            const Ostrel::URLProbe probe = peer.engine.GetProbes()[0];
            EXPECT_EQ(probe.url.GetPort(), manager->GetLocalPort());
            EXPECT_EQ(probe.url.GetAddress(), Ostrel::String("127.0.0.1"));
        }
        credentials->Release();
        endPoint->Release();
        delete manager;
        Ostrel::Network::ReleaseInstance();
        EXPECT_EQ(server.Stop(), 0);
    }
    Ostrel::Core::ReleaseInstance();
    Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
}

// The server in a namespace of its own at 198.18.0.2, the station in another at 198.18.0.1 (a
// veth pair between them): the echo answers the address the station is seen at, not one of the
// server's own.
class KitServerNATNamespace : public kitTransportTest::NamespaceTest
{
};

TEST_F(KitServerNATNamespace, TheEchoAnswersTheAddressTheStationIsSeenAt)
{
    if (kitTransportTest::Role() != "inside")
    {
        AddVeth();
        twKitServer::KitServer server({}, "198.18.0.2:0", {"ip", "netns", "exec", m_peer});
        ASSERT_TRUE(server.IsReady());
        const std::string log = "/tmp/tw_kit_natns_" + std::to_string(getpid()) + ".log";
        EXPECT_EQ(kitTransportTest::RunSelf("KitServerNATNamespace.TheEchoAnswersTheAddressTheStationIsSeenAt", "inside",
                                            {"TW_NAT_ECHO_PORT=" + std::to_string(server.GetPort())}, Inside(), log),
                  0)
            << twReadFile(log);
        unlink(log.c_str());
        EXPECT_EQ(server.Stop(), 0);
        return;
    }
    const char* port = std::getenv("TW_NAT_ECHO_PORT");
    ASSERT_NE(port, nullptr);
    kitTest::KitCore kit(false);
    Ostrel::Network* network = Ostrel::Network::Acquire();
    Ostrel::NATTraversalEngine* engine = network->GetNATTraversalEngine();
    HostSocket host(INADDR_ANY);
    Ostrel::CVNATEcho echo;
    echo.SetServer(StationURL((std::string("prudp:/address=198.18.0.2;port=") + port).c_str()));
    ASSERT_TRUE(engine->SetHostAdapter(3, &host));
    ASSERT_TRUE(engine->SetEcho(&echo));
    engine->SetLocalConnectionID(7);
    ASSERT_EQ(FindPublicURL(kit, *engine, host), Ostrel::CallContext::CallSuccess);
    StationURL publicURL;
    ASSERT_TRUE(engine->GetURL(3, &publicURL));
    EXPECT_EQ(std::string(publicURL.CStr()), "udp:/address=198.18.0.1;port=" + std::to_string(host.port) + ";CVCID=7");
    engine->ClearEcho();
    engine->ClearHostAdapter(3);
    Ostrel::Network::ReleaseInstance();
}
}  // namespace
