// The service-client base: registration of the protocols once per client, binding to the
// credentials' end points and moving them when the credentials change, loopback mode, custom
// protocols, unregistration and the local URLs' stream id.

#include <gtest/gtest.h>

#include <memory>

#include "../Transport/StreamTestSupport.h"
#include "kit/Calls/Protocol.h"
#include "kit/Services/Base/ServiceClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"

namespace
{
using namespace Ostrel;

// A client protocol that is nothing but its id. It refuses any response, which does not matter
// here because these tests register and bind protocols but make no calls on them.
class NamedProtocol : public ClientProtocol
{
public:
    explicit NamedProtocol(uint8_t id) { SetProtocolId(id); }
    bool ReadResponse(Message&, uint16_t, ProtocolCallContext*) override { return false; }
};

// Registers a ticket-granting (10), a secure-server (21) and a special (50) protocol, or
// refuses to register at all, or fails after the first.
class TestClient : public ServiceClient
{
public:
    enum Registers
    {
        All,
        None,
        FirstOnly
    };
    explicit TestClient(Registers registers = All) : ServiceClient(MatchMakingService), m_registers(registers) {}
    // The protocols are members and are destroyed after this body, so they leave the broker while
    // they still exist. The check skips clients that registered nothing or have already
    // unregistered.
    ~TestClient() override
    {
        if (AreProtocolsRegistered())
            UnregisterAllProtocols();
    }
    // Called by the base class during binding, not by the tests. The count goes up before any
    // refusal, so it counts attempts and not successes.
    bool RegisterProtocols() override
    {
        ++registrations;
        if (m_registers == None)
            return false;
        if (m_registers == FirstOnly)
        {
            // Leaves one protocol registered and reports failure, so that the base class has
            // something to take back.
            RegisterProtocol(&tickets);
            return false;
        }
        // Stops at the first protocol that is refused; otherwise they are listed in the order 10,
        // 21, 50.
        return RegisterProtocol(&tickets) && RegisterProtocol(&secure) && RegisterProtocol(&special);
    }
    using ServiceClient::RegisterProtocol;
    NamedProtocol tickets{10};
    NamedProtocol secure{21};
    NamedProtocol special{50};
    uint32_t registrations = 0;

private:
    Registers m_registers;
};

// A stream manager on a transport that keeps its packets, and credentials over it with their
// three end points.
struct Login
{
    // manager is declared before credentials and so is already built when its address is passed
    // on.
    Login(kitStreamTest::CaptureTransport& transport, uint32_t principalId)
        : manager(StreamType::CVSec, &transport), credentials(new Credentials(principalId, &manager))
    {
        authentication = Make(1);
        secure = Make(2);
        special = Make(3);
        // The credentials get plain pointers; the end points belong to this struct. A Login
        // therefore has to outlive the clients bound to it, and the tests declare it before them.
        credentials->SetAuthenticationEndPoint(authentication.get());
        credentials->SetSecureEndPoint(secure.get());
        credentials->SetSpecialEndPoint(special.get());
        // Sends protocol 50 to the special end point; without this entry it would not be told
        // apart from the protocols that use the secure one.
        credentials->SetSpecialProtocols({50});
    }
    // Drops the reference held since construction; a client that is still bound would hold
    // another.
    ~Login() { credentials->Release(); }
    std::unique_ptr<PRUDPEndPoint> Make(uint16_t port)
    {
        StationURL url("prudp:/address=127.0.0.1");
        url.SetPort(port);
        auto endPoint = std::make_unique<PRUDPEndPoint>(manager.GetStream(), url);
        // Set by hand, with no connection set-up over the transport, because IsConnected looks at
        // this state.
        endPoint->SetState(EndPointState::Connected);
        return endPoint;
    }
    ClientStreamManager manager;
    Credentials* credentials;
    std::unique_ptr<PRUDPEndPoint> authentication, secure, special;
};

class KitServiceClient : public kitTest::KitClockFixture
{
protected:
    kitTest::KitCore core{false};
    kitStreamTest::CaptureTransport transport{9200};
};

// Follows one client from its first binding through a change of credentials to unbinding, and
// checks at each step the reference counts, the end points and which broker knows the protocols.
TEST_F(KitServiceClient, ProtocolsRegisterOnceAndFollowTheCredentials)
{
    // The two logins share the transport, but each has its own stream manager and broker, so a
    // move from one to the other can be seen on both sides.
    Login first(transport, 1000);
    Login second(transport, 1001);
    TestClient client;
    EXPECT_FALSE(client.SetCredentials(nullptr));
    EXPECT_FALSE(client.IsConnected());

    ASSERT_TRUE(client.Bind(first.credentials));
    EXPECT_EQ(client.registrations, 1u);
    // One reference is the Login's own, the other the client's.
    EXPECT_EQ(first.credentials->GetRefCount(), 2u);
    // The end point follows from the protocol id: 10 gets the authentication one, 50 the special
    // one because the credentials list it, and 21 the secure one.
    EXPECT_EQ(client.tickets.GetEndPoint(), first.authentication.get());
    EXPECT_EQ(client.secure.GetEndPoint(), first.secure.get());
    EXPECT_EQ(client.special.GetEndPoint(), first.special.get());
    EXPECT_EQ(client.secure.GetBroker(), first.manager.GetBroker());
    EXPECT_EQ(first.manager.GetBroker()->FindClientProtocol(21), &client.secure);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_FALSE(client.IsDisconnected());
    // One end point out of three that is not connected is enough for the client not to count as
    // connected.
    first.special->SetState(EndPointState::Connecting);
    EXPECT_FALSE(client.IsConnected());
    first.special->SetState(EndPointState::Connected);

    // New credentials: no second registration; the end points move only once bound.
    EXPECT_TRUE(client.SetCredentials(second.credentials));
    EXPECT_EQ(client.registrations, 1u);
    // The client has let go of the old credentials already, although its protocols still point at
    // the old end points until the next Bind.
    EXPECT_EQ(first.credentials->GetRefCount(), 1u);
    EXPECT_EQ(client.GetStreamManager(), &second.manager);
    EXPECT_EQ(client.secure.GetEndPoint(), first.secure.get());
    ASSERT_TRUE(client.Bind(second.credentials));
    EXPECT_EQ(client.tickets.GetEndPoint(), second.authentication.get());
    EXPECT_EQ(client.secure.GetEndPoint(), second.secure.get());
    EXPECT_EQ(client.special.GetEndPoint(), second.special.get());
    EXPECT_EQ(client.secure.GetBroker(), second.manager.GetBroker());
    EXPECT_EQ(second.manager.GetBroker()->FindClientProtocol(21), &client.secure);
    // Moving also means leaving: the old broker no longer finds the protocol and is left with
    // none.
    EXPECT_EQ(first.manager.GetBroker()->FindClientProtocol(21), nullptr);
    EXPECT_EQ(first.manager.GetBroker()->GetProtocolCount(), 0u);

    // Terminated end points: disconnected.
    for (auto* endPoint : {second.authentication.get(), second.secure.get(), second.special.get()})
        endPoint->SetState(EndPointState::Faulty);
    EXPECT_TRUE(client.IsDisconnected());
    EXPECT_FALSE(client.IsConnected());

    // Unbound: no end points, no credentials.
    client.Unbind();
    EXPECT_EQ(client.GetCredentials(), nullptr);
    EXPECT_EQ(second.credentials->GetRefCount(), 1u);
    EXPECT_EQ(client.secure.GetEndPoint(), nullptr);
    EXPECT_EQ(client.GetEndPointFor(21), nullptr);
    EXPECT_FALSE(client.IsConnected());
    // Unbind took away the end points but left the protocols registered. The call returns true
    // because there was still something to remove, and it empties the second broker.
    EXPECT_TRUE(client.UnregisterAllProtocols());
    EXPECT_EQ(second.manager.GetBroker()->GetProtocolCount(), 0u);
}

// A client whose registration fails is neither connected nor disconnected, even though the end
// points of its credentials are connected.
TEST_F(KitServiceClient, NeverRegisteredIsNeverConnected)
{
    Login login(transport, 1000);
    TestClient client(TestClient::None);
    EXPECT_FALSE(client.Bind(login.credentials));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.IsDisconnected());
    // A further try asks again.
    EXPECT_FALSE(client.SetCredentials(login.credentials));
    // A failed registration is not remembered as done, so the second attempt calls
    // RegisterProtocols again; after a success the count would stay at 1.
    EXPECT_EQ(client.registrations, 2u);
    EXPECT_FALSE(client.UnregisterAllProtocols());

    // Failing half way: what was registered leaves the broker and the list.
    TestClient partial(TestClient::FirstOnly);
    // The first protocol was registered before the failure, and the base class takes it back, so
    // no half-registered client remains.
    EXPECT_FALSE(partial.Bind(login.credentials));
    EXPECT_TRUE(partial.GetProtocols().empty());
    EXPECT_EQ(login.manager.GetBroker()->FindClientProtocol(10), nullptr);
    EXPECT_FALSE(partial.IsConnected());
}

// Binds to credentials whose end points are connected, yet the protocols must get none of them,
// and the client does not count as connected.
TEST_F(KitServiceClient, LoopbackProtocolsHaveNoEndPoints)
{
    Login login(transport, 1000);
    login.credentials->SetConnectionId(77);
    TestClient client;
    ASSERT_TRUE(client.BindLoopback(login.credentials));
    EXPECT_TRUE(client.IsLoopback());
    for (const ClientProtocol* protocol : client.GetProtocols())
    {
        EXPECT_EQ(protocol->GetEndPoint(), nullptr);
        EXPECT_TRUE(protocol->IsLoopback());
    }
    EXPECT_EQ(client.GetEndPointFor(10), nullptr);
    EXPECT_FALSE(client.IsConnected());
    client.Unbind();
    // Unbinding also ends loopback mode.
    EXPECT_FALSE(client.IsLoopback());
}

// Walks through the cases in which registering or unregistering is refused. The order matters:
// each step builds on the list left by the one before.
TEST_F(KitServiceClient, CustomAndUnknownProtocols)
{
    kitTest::LogCapture log;
    Login login(transport, 1000);
    TestClient client;
    ASSERT_TRUE(client.Bind(login.credentials));

    NamedProtocol custom(0);
    // An id of 99 is not accepted as a custom one, and the refused protocol does not enter the
    // list of three.
    EXPECT_FALSE(client.RegisterCustomProtocol(&custom, 99));
    EXPECT_EQ(client.GetProtocols().size(), 3u);
    EXPECT_TRUE(client.RegisterCustomProtocol(&custom, 120));
    // The id comes from the registration call and replaces the 0 it was built with.
    EXPECT_EQ(custom.GetProtocolId(), 120);
    EXPECT_TRUE(custom.TestOptions(Protocol::RegisterWhenInitialized));
    // 120 is not among the special protocols, so it goes to the secure end point.
    EXPECT_EQ(custom.GetEndPoint(), login.secure.get());
    // Listed already.
    EXPECT_FALSE(client.RegisterProtocol(&custom));
    EXPECT_TRUE(client.UnregisterCustomProtocol(&custom));
    EXPECT_EQ(login.manager.GetBroker()->FindClientProtocol(120), nullptr);

    // Registered with no end point for its id: in the list, but false.
    login.credentials->SetSecureEndPoint(nullptr);
    NamedProtocol unreachable(0);
    // False does not mean unregistered here: the protocol is in the list and has to be taken out
    // again, as is done below.
    EXPECT_FALSE(client.RegisterCustomProtocol(&unreachable, 121));
    EXPECT_EQ(client.GetProtocols().back(), &unreachable);
    // Protocol 21 is in the list but is not a custom one, so this call refuses to remove it.
    EXPECT_FALSE(client.UnregisterCustomProtocol(&client.secure));
    EXPECT_TRUE(client.UnregisterCustomProtocol(&unreachable));

    // A key another protocol holds: the broker refuses it.
    NamedProtocol twin(21);
    EXPECT_FALSE(client.RegisterProtocol(&twin));

    NamedProtocol stranger(30);
    EXPECT_FALSE(client.UnregisterProtocol(&stranger));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find("The protocol is not found in the list (it was possibly never registered)"),
              std::string::npos);

    // All of them, from the front: none left in the list or the broker.
    EXPECT_TRUE(client.UnregisterAllProtocols());
    EXPECT_TRUE(client.GetProtocols().empty());
    EXPECT_FALSE(client.AreProtocolsRegistered());
    for (uint8_t id : {10, 21, 50})
        EXPECT_EQ(login.manager.GetBroker()->FindClientProtocol(id), nullptr) << int(id);
    // With the list empty there is nothing to remove, and the call says so by returning false.
    EXPECT_FALSE(client.UnregisterAllProtocols());
}

TEST_F(KitServiceClient, WithoutAStreamManagerNothingRegisters)
{
    // Credentials without a stream manager give the client no broker to register with, so both
    // ways of registering fail.
    Credentials* bare = new Credentials();
    TestClient client;
    EXPECT_FALSE(client.SetCredentials(bare));
    NamedProtocol protocol(40);
    EXPECT_FALSE(client.RegisterProtocol(&protocol));
    EXPECT_FALSE(client.IsConnected());
    client.Unbind();
    bare->Release();
}

TEST_F(KitServiceClient, LocalURLsCarryTheStreamsPort)
{
    Network* network = Network::Acquire();
    ASSERT_NE(network, nullptr);
    // The sid of 9 differs from the stream port 5 used below, so a URL that was merely copied
    // would fail the check.
    const StationURL local("prudp:/address=127.0.0.1;port=9105;sid=9");
    network->AddLocalURL(local);
    {
        // The client and the login go out of scope before the URL is removed and the network
        // released.
        Login login(transport, 1000);
        ASSERT_TRUE(login.manager.Start(9200, 5, 0));
        TestClient client;
        ASSERT_TRUE(client.Bind(login.credentials));
        StationURLList urls;
        client.RegisterLocalURLs(urls);
        ASSERT_FALSE(urls.empty());
        for (const StationURL& url : urls)
            EXPECT_EQ(url.GetStreamID(), login.manager.GetStream()->GetStreamPort()) << url.CStr();
        // Ties the loop's comparison to a known number: 5 is the second argument given to Start.
        EXPECT_EQ(login.manager.GetStream()->GetStreamPort(), 5);
    }
    network->RemoveLocalURL(local);
    Network::ReleaseInstance();
}
}  // namespace
