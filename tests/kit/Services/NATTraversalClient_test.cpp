// The NAT traversal client after a login, in one process: a station (the network object's
// transport and engine) connected to a service on a transport of its own. Binding hands the engine
// the local connection id, the echo server (the connection's address and port), the relay and the
// tester; the relay's requests travel on the bound connection; without a connection the engine
// gets id 0 and an all-zero echo server; a second client takes nothing over and its going takes
// nothing away; the client's going takes back what it gave.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "../Transport/TransportTestSupport.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/NATTraversalClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/NAT/NATTraversalProtocol.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using Ostrel::NATTraversalClient;
using Ostrel::StationURL;

// The service's side: the peers each RequestPeerProbes names.
class PeerRecorder : public Ostrel::NATTraversalProtocolServer
{
public:
    std::vector<std::string> Peers()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_peers;
    }

protected:
    void OnRequestPeerProbes(const Ostrel::StationURLList& peers, const StationURL* from) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const StationURL& url : peers)
            m_peers.emplace_back(std::string(url.GetAddress().CStr()) + (from != nullptr ? " from" : ""));
    }
    void OnInitiateURLProbe(const StationURL&) override {}

private:
    std::mutex m_lock;
    std::vector<std::string> m_peers;
};

class KitNATTraversalClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
        m_network = Ostrel::Network::Acquire();
        ASSERT_TRUE(m_network->GetTransport()->Start().IsSuccess());
        ASSERT_TRUE(m_serviceTransport.Start().IsSuccess());
        m_service = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &m_serviceTransport);
        ASSERT_TRUE(m_service->GetBroker()->RegisterProtocol(&m_recorder));
        ASSERT_TRUE(m_service->Start(0, 1, Ostrel::StreamManager::AcceptIncoming));
        m_station = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec);
        ASSERT_TRUE(m_station->Start(0, 0, 0));
        StationURL url("prudp:/");
        url.SetAddress("127.0.0.1");
        url.SetPort(m_service->GetLocalPort());
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        m_endPoint = m_station->GetConnectionManager()->CreateEndPoint(url);
        ASSERT_NE(m_endPoint, nullptr);
        m_endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 10000);
        ASSERT_TRUE(m_endPoint->IsConnected());
        m_credentials = new Ostrel::Credentials(1000, m_station);
        m_credentials->SetConnectionId(1234);
        m_credentials->SetSecureEndPoint(m_endPoint);
    }
    void TearDown() override
    {
        if (m_credentials != nullptr)
            m_credentials->Release();
        if (m_endPoint != nullptr)
            m_endPoint->Release();
        delete m_station;
        if (m_service != nullptr)
            m_service->GetBroker()->UnregisterProtocol(&m_recorder);
        delete m_service;
        Ostrel::Network::ReleaseInstance();
        Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
    }
    Ostrel::NATTraversalEngine* Engine() const { return m_network->GetNATTraversalEngine(); }

    kitTest::KitCore m_kit{true};
    Ostrel::Network* m_network = nullptr;
    Ostrel::UDPTransport m_serviceTransport;
    PeerRecorder m_recorder;
    Ostrel::ClientStreamManager* m_service = nullptr;
    Ostrel::ClientStreamManager* m_station = nullptr;
    Ostrel::EndPoint* m_endPoint = nullptr;
    Ostrel::Credentials* m_credentials = nullptr;
};

TEST_F(KitNATTraversalClient, BindingHandsTheEngineItsPartsAndTheRelayUsesTheConnection)
{
    Ostrel::NATTraversalEngine* engine = Engine();
    ASSERT_NE(engine, nullptr);
    Ostrel::ProtocolRequestBroker* broker = m_station->GetBroker();
    {
        NATTraversalClient client;
        EXPECT_FALSE(client.IsReady()) << "no credentials yet";
        ASSERT_TRUE(client.Bind(m_credentials));
        client.BindEndPoints();
        EXPECT_TRUE(client.IsReady());
        EXPECT_EQ(engine->GetLocalConnectionID(), 1234u);
        EXPECT_EQ(engine->GetEcho(), &client.GetEcho());
        EXPECT_EQ(engine->GetRelay(), client.GetRelayClient().GetRelay());
        EXPECT_EQ(m_network->GetConnectivityTester(), &client.GetTester());
        const StationURL& echo = client.GetEcho().GetServer();
        EXPECT_EQ(std::string(echo.CStr()).rfind("udp:/", 0), 0u);
        EXPECT_EQ(std::string(echo.GetAddress().CStr()), "127.0.0.1");
        EXPECT_EQ(echo.GetPort(), m_service->GetLocalPort());
        {
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            EXPECT_NE(broker->FindServerProtocol(Ostrel::NATTraversalProtocol::ProtocolId), nullptr);
            EXPECT_NE(broker->FindClientProtocol(Ostrel::NATTraversalProtocol::ProtocolId), nullptr);
        }

        // A second client takes nothing over, and its going takes nothing away.
        {
            NATTraversalClient second;
            second.BindEndPoints();
            EXPECT_EQ(engine->GetEcho(), &client.GetEcho());
            EXPECT_EQ(engine->GetRelay(), client.GetRelayClient().GetRelay());
            EXPECT_EQ(m_network->GetConnectivityTester(), &client.GetTester());
        }
        EXPECT_EQ(engine->GetEcho(), &client.GetEcho());
        EXPECT_EQ(engine->GetRelay(), client.GetRelayClient().GetRelay());
        EXPECT_EQ(m_network->GetConnectivityTester(), &client.GetTester());
        client.BindEndPoints();
        EXPECT_EQ(engine->GetLocalConnectionID(), 1234u);

        // A peer to probe is reported to the service on the bound connection.
        EXPECT_TRUE(engine->AddProbe(StationURL("prudp:/address=10.9.8.7;port=5000;CVCID=77")));
        EXPECT_TRUE(kitTransportTest::WaitFor([&] { return !m_recorder.Peers().empty(); }, 10000));
        EXPECT_EQ(m_recorder.Peers(), std::vector<std::string>{"10.9.8.7"});
    }
    EXPECT_EQ(engine->GetRelay(), nullptr);
    EXPECT_EQ(engine->GetEcho(), nullptr);
    EXPECT_EQ(m_network->GetConnectivityTester(), nullptr);
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    EXPECT_EQ(broker->FindServerProtocol(Ostrel::NATTraversalProtocol::ProtocolId), nullptr);
    EXPECT_EQ(broker->FindClientProtocol(Ostrel::NATTraversalProtocol::ProtocolId), nullptr);
}

TEST_F(KitNATTraversalClient, WithoutAConnectionTheEngineGetsIdZeroAndNoEchoServer)
{
    Ostrel::Credentials* bare = new Ostrel::Credentials(1000, m_station);
    bare->SetConnectionId(1234);
    {
        NATTraversalClient client;
        ASSERT_TRUE(client.Bind(bare));
        client.BindEndPoints();
        EXPECT_FALSE(client.IsReady());
        EXPECT_EQ(Engine()->GetLocalConnectionID(), 0u);
        EXPECT_EQ(client.GetEcho().GetServer().GetInetAddress().GetIP(), 0u);
        EXPECT_EQ(client.GetEcho().GetServer().GetPort(), 0u);
        // Still handed over: the relay then has nowhere to send, and says so by sending nothing.
        EXPECT_EQ(Engine()->GetRelay(), client.GetRelayClient().GetRelay());
    }
    bare->Release();
}
}  // namespace
