// The secure connect job in one process: a user (principal 1000) with credentials on a client
// stream manager, a sealed accepting manager standing for the secure server (principal 2) that
// checks each connect's ticket and authenticator, and a secure-connection service in the user's
// broker (loopback) that lists stations. Targets without ids, without stations or without a
// service end with their codes and ask only what they must; a principal's stations are tried in
// order, each with its own "CID"; a direct target asks only the ticket; a server that answers the
// check value itself instead of the value + 1 is not trusted. The secure stream's end points
// connect through the job, synchronously and with a callback, and the stream's own check of
// incoming requests accepts only a ticket under its key.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "../../Core/KitTestSupport.h"
#include "TransportTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Reliable/EndPointEventHandler.h"
#include "kit/Transport/Security/JobConnectSecureEndPoint.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Security/SecureStream.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Security/Ticket.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::EndPoint;
using Ostrel::JobConnectSecureEndPoint;
using Ostrel::StationURL;

Ostrel::Key KeyOf(uint8_t seed)
{
    uint8_t bytes[16];
    for (uint32_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(seed * 31 + i * 7 + 3);
    return Ostrel::Key(bytes, 16);
}

// The stations the service lists, whatever principal is asked for.
class ListingService : public Ostrel::SecureConnectionProtocolServer
{
public:
    Ostrel::ConnectionDataList stations;
    std::atomic<uint32_t> asked{0};

protected:
    void AnswerConnectionData(uint32_t, uint32_t, Ostrel::ConnectionDataList& out) override
    {
        ++asked;
        out = stations;
    }
};

class KitSecureConnectJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
        uint8_t saved[Ostrel::SystemTextSetting::MaxLength];
        m_savedKey.assign(reinterpret_cast<const char*>(saved), Ostrel::StreamSeal::ServerKey.GetValue(saved));
        ASSERT_TRUE(m_pair.Generate());
        Buffer publicKey(Ostrel::StreamKeyPair::KeySize);
        publicKey.WriteAt(m_pair.GetPublicKey(), Ostrel::StreamKeyPair::KeySize, -1);
        ASSERT_TRUE(Ostrel::StreamSeal::ServerKey.SetValue(publicKey.ToHexString().CStr()));

        ASSERT_TRUE(m_serverTransport.Start().IsSuccess());
        ASSERT_TRUE(m_clientTransport.Start().IsSuccess());
        m_server = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &m_serverTransport);
        m_server->GetStream()->SetSealKeys(m_pair);
        m_server->GetConnectionManager()->SetConnectionDataCallback(&KitSecureConnectJob::Validate, this);
        ASSERT_TRUE(m_server->Start(0, 1, Ostrel::StreamManager::AcceptIncoming));
        m_client = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &m_clientTransport);
        ASSERT_TRUE(m_client->Start(0, 0, 0));

        m_secure.SetPrincipalId(2);
        ASSERT_TRUE(m_secure.GetEncryption().SetKey(KeyOf(2)));
        m_credentials = new Ostrel::Credentials(1000, m_client);
        m_credentials->SetConnectionId(77);
        m_user.SetPrincipalId(1000);
        m_user.SetCredentials(m_credentials);
        ASSERT_TRUE(m_broker.RegisterProtocol(&m_connections));
        ASSERT_TRUE(m_broker.RegisterProtocol(&m_service));
        m_connections.SetLoopback(0, 0);
    }
    void TearDown() override
    {
        m_broker.UnregisterProtocol(&m_connections);
        m_broker.UnregisterProtocol(&m_service);
        m_user.SetCredentials(nullptr);
        m_credentials->Release();
        delete m_client;
        delete m_server;
        Ostrel::StreamSeal::ServerKey.SetValue(m_savedKey.c_str());
        Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
    }

    // The secure server's check; with m_answerCheckItself its answer carries the check value
    // instead of the value + 1.
    static bool Validate(void* context, Buffer* request, Buffer* answer)
    {
        auto* self = static_cast<KitSecureConnectJob*>(context);
        if (request == nullptr || answer == nullptr)
            return false;
        Ostrel::BitStream in(request);
        Ostrel::BitStream out(answer);
        uint32_t connection = 0;
        Ostrel::Ticket* ticket = nullptr;
        if (!Ostrel::KerberosAuthentication::ValidateConnectionRequest(in, out, self->m_secure, &connection, &ticket))
            return false;
        ticket->Release();
        self->m_authenticatorConnection = connection;
        ++self->m_accepted;
        if (self->m_answerCheckItself && answer->GetLength() == 8)
        {
            uint8_t* value = answer->GetContent() + 4;
            uint32_t v = uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 | uint32_t(value[3]) << 24;
            --v;
            for (int i = 0; i < 4; ++i)
                value[i] = uint8_t(v >> (8 * i));
        }
        return true;
    }

    // A ticket for the secure server held by the user's store (no ticket service here).
    void HoldTicket(Ostrel::AuthenticationClient* holder = nullptr)
    {
        Ostrel::Ticket* ticket = new ("Ticket", 0) Ostrel::Ticket(1000, 2, KeyOf(50));
        ASSERT_TRUE(ticket->Encrypt(m_secure.GetEncryption()));
        (holder != nullptr ? *holder : m_user).GetTicketManager().StoreTicket(2, ticket);
    }

    StationURL ServerURL(const char* scheme = "prudp:/") const
    {
        StationURL url(scheme);
        url.SetAddress("127.0.0.1");
        url.SetPort(m_server->GetLocalPort());
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        return url;
    }

    struct Outcome
    {
        uint32_t state = 0;
        uint32_t code = 0;
        bool askedTicket = false;
        bool askedConnectionData = false;
        std::vector<std::string> connectURLs;
        EndPoint* endPoint = nullptr;
    };
    // Runs the job the way JobConnectSecureEndPoint::Start does, keeping it to look at after.
    Outcome Run(const StationURL& target, bool withService = true, int32_t timeout = 4000)
    {
        Outcome outcome;
        CallContext* context = new CallContext();
        EXPECT_TRUE(context->Start());
        auto* job = new ("JobConnectSecureEndPoint", 0) JobConnectSecureEndPoint(
            context->GetCallId(), m_user, withService ? &m_connections : nullptr, target, &outcome.endPoint,
            Ostrel::Time::DeadlineFromTimeout(timeout));
        job->AddRef();
        EXPECT_TRUE(Ostrel::Core::GetInstance()->GetScheduler()->Queue(job));
        EXPECT_TRUE(context->Wait(timeout + 10000));
        outcome.state = context->GetState();
        outcome.code = context->GetResult().GetReturnCode();
        outcome.askedTicket = job->AskedForTicket();
        outcome.askedConnectionData = job->AskedForConnectionData();
        for (const StationURL& url : job->GetConnectURLs())
            outcome.connectURLs.push_back(url.CStr());
        EXPECT_TRUE(kitTransportTest::WaitFor([&] { return job->GetState() == Ostrel::JobState::Complete; }));
        job->Release();
        context->Release();
        return outcome;
    }
    void Disconnect(EndPoint* endPoint)
    {
        if (endPoint != nullptr)
        {
            EXPECT_TRUE(m_client->GetConnectionManager()->DisconnectAndWait(endPoint));
        }
    }

    kitTest::KitCore m_kit{true};
    Ostrel::StreamKeyPair m_pair;
    std::string m_savedKey;
    Ostrel::UDPTransport m_serverTransport;
    Ostrel::UDPTransport m_clientTransport;
    Ostrel::ClientStreamManager* m_server = nullptr;
    Ostrel::ClientStreamManager* m_client = nullptr;
    Ostrel::AuthenticationClient m_secure;
    Ostrel::AuthenticationClient m_user;
    Ostrel::Credentials* m_credentials = nullptr;
    Ostrel::ProtocolRequestBroker m_broker;
    Ostrel::SecureConnectionProtocolClient m_connections;
    ListingService m_service;
    std::atomic<uint32_t> m_accepted{0};
    std::atomic<uint32_t> m_authenticatorConnection{0};
    std::atomic<bool> m_answerCheckItself{false};
};

TEST_F(KitSecureConnectJob, TargetsThatCannotBeConnectedAskOnlyWhatTheyMust)
{
    struct Case
    {
        const char* target;
        bool withService;
        bool listed;
        uint32_t code;
        bool askedTicket;
        bool askedConnectionData;
    };
    const Case cases[] = {
        // Neither a principal nor a connection: nothing asked at all.
        {"prudps:/", true, true, 0x80050003u, false, false},
        {"prudps:/address=127.0.0.1;port=9;sid=1", true, true, 0x80050003u, false, false},
        // A connection id alone never gets a ticket.
        {"prudps:/CID=5", true, true, 0x8001000Du, false, true},
        // A principal the service lists no station for.
        {"prudps:/PID=2", true, false, 0x8001000Du, true, true},
        // No service to ask.
        {"prudps:/PID=2", false, true, 0x8001000Du, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        HoldTicket();
        m_service.stations.clear();
        if (c.listed)
            m_service.stations.push_back(Ostrel::ConnectionData{Ostrel::String(ServerURL().CStr()), 9});
        const Outcome outcome = Run(StationURL(c.target), c.withService);
        EXPECT_EQ(outcome.state, uint32_t(CallContext::CallFailure));
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.askedTicket, c.askedTicket);
        EXPECT_EQ(outcome.askedConnectionData, c.askedConnectionData);
        EXPECT_EQ(outcome.endPoint, nullptr);
        EXPECT_TRUE(outcome.connectURLs.empty());
    }
    EXPECT_EQ(m_accepted.load(), 0u);
    // The last job gave its share of the ticket back: the last user's release dropped it.
    EXPECT_EQ(m_user.GetTicketManager().GetTicketCount(), 0u);
}

// A principal's stations in the order listed, each with its own "CID", sealed; the first does
// not answer, the second is the server. The end point carries the principal and the station's id.
TEST_F(KitSecureConnectJob, APrincipalsStationsAreTriedInOrderEachWithItsConnectionId)
{
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
    socklen_t length = sizeof(local);
    getsockname(silent, reinterpret_cast<sockaddr*>(&local), &length);
    StationURL dead = ServerURL();
    dead.SetPort(ntohs(local.sin_port));
    m_service.stations = {Ostrel::ConnectionData{Ostrel::String(dead.CStr()), 4},
                          Ostrel::ConnectionData{Ostrel::String(ServerURL().CStr()), 9}};
    HoldTicket();
    const Outcome outcome = Run(StationURL("prudps:/PID=2"), true, 3000);
    close(silent);
    ASSERT_EQ(outcome.state, uint32_t(CallContext::CallSuccess)) << std::hex << outcome.code;
    EXPECT_TRUE(outcome.askedTicket);
    EXPECT_TRUE(outcome.askedConnectionData);
    ASSERT_EQ(outcome.connectURLs.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const StationURL url(outcome.connectURLs[i].c_str());
        EXPECT_EQ(std::string(outcome.connectURLs[i]).rfind("prudps:/", 0), 0u) << "every station is sealed";
        EXPECT_EQ(url.GetConnectionID(), i == 0 ? 4 : 9);
        EXPECT_EQ(url.GetPort(), i == 0 ? dead.GetPort() : m_server->GetLocalPort());
    }
    ASSERT_NE(outcome.endPoint, nullptr);
    EXPECT_TRUE(outcome.endPoint->IsConnected());
    EXPECT_EQ(outcome.endPoint->GetPrincipalID(), 2u);
    EXPECT_EQ(outcome.endPoint->GetConnectionID(), 9u);
    EXPECT_EQ(m_accepted.load(), 1u);
    EXPECT_EQ(m_authenticatorConnection.load(), 77u);
    Disconnect(outcome.endPoint);
}

// A target with address, port and "sid" is connected as it stands: only the ticket is asked. A
// server answering the check value itself gets no connection.
TEST_F(KitSecureConnectJob, ADirectTargetAsksOnlyTheTicketAndTheAnswerIsChecked)
{
    for (bool wrongAnswer : {false, true})
    {
        SCOPED_TRACE(wrongAnswer ? "the check value itself" : "the check value + 1");
        m_answerCheckItself = wrongAnswer;
        HoldTicket();
        StationURL target = ServerURL("prudps:/");
        target.SetPrincipalID(2);
        target.SetConnectionID(1);
        const uint32_t acceptedBefore = m_accepted.load();
        const Outcome outcome = Run(target);
        EXPECT_TRUE(outcome.askedTicket);
        EXPECT_FALSE(outcome.askedConnectionData);
        EXPECT_EQ(m_service.asked.load(), 0u);
        EXPECT_EQ(m_accepted.load(), acceptedBefore + 1);
        ASSERT_EQ(outcome.connectURLs.size(), 1u);
        EXPECT_EQ(StationURL(outcome.connectURLs[0].c_str()).GetConnectionID(), 1);
        if (wrongAnswer)
        {
            EXPECT_EQ(outcome.state, uint32_t(CallContext::CallFailure));
            EXPECT_EQ(outcome.code, 0x8005000Au);
            EXPECT_EQ(outcome.endPoint, nullptr);
        }
        else
        {
            ASSERT_EQ(outcome.state, uint32_t(CallContext::CallSuccess)) << std::hex << outcome.code;
            ASSERT_NE(outcome.endPoint, nullptr);
            EXPECT_TRUE(outcome.endPoint->IsConnected());
            Disconnect(outcome.endPoint);
        }
    }
}

TEST_F(KitSecureConnectJob, StartNeedsCredentialsAndAStartableContext)
{
    StationURL target = ServerURL("prudps:/");
    target.SetPrincipalID(2);
    EndPoint* out = nullptr;
    Ostrel::AuthenticationClient nobody;
    CallContext* context = new CallContext();
    EXPECT_FALSE(JobConnectSecureEndPoint::Start(context, nobody, nullptr, target, &out, 1000));
    EXPECT_EQ(context->GetState(), uint32_t(CallContext::Available));
    EXPECT_FALSE(JobConnectSecureEndPoint::Start(nullptr, m_user, nullptr, target, &out, 1000));
    // Through Start: the outcome reaches the context.
    HoldTicket();
    ASSERT_TRUE(JobConnectSecureEndPoint::Start(context, m_user, nullptr, target, &out, 4000));
    EXPECT_FALSE(JobConnectSecureEndPoint::Start(context, m_user, nullptr, target, &out, 4000)) << "already in progress";
    ASSERT_TRUE(context->Wait(15000));
    ASSERT_EQ(context->GetState(), uint32_t(CallContext::CallSuccess));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->IsConnected());
    Disconnect(out);
    context->Release();
}
// A caller that gives its context up gets nothing: the job ends at its next step and gives any
// connection it made back.
TEST_F(KitSecureConnectJob, ACallerThatGaveUpGetsNothing)
{
    for (int givesUpAfter : {0, 1})
    {
        SCOPED_TRACE(givesUpAfter == 0 ? "before the job ran" : "while it runs");
        HoldTicket();
        StationURL target = ServerURL("prudps:/");
        target.SetPrincipalID(2);
        EndPoint* out = nullptr;
        CallContext* context = new CallContext();
        ASSERT_TRUE(context->Start());
        auto* job = new ("JobConnectSecureEndPoint", 0) JobConnectSecureEndPoint(
            context->GetCallId(), m_user, &m_connections, target, &out, Ostrel::Time::DeadlineFromTimeout(4000));
        job->AddRef();
        if (givesUpAfter == 0)
            context->Release();
        ASSERT_TRUE(Ostrel::Core::GetInstance()->GetScheduler()->Queue(job));
        if (givesUpAfter == 1)
        {
            // While the connect is out: the job cannot step on while the core lock is held here.
            EXPECT_TRUE(kitTransportTest::WaitFor(
                [&] {
                    Ostrel::ScopedCS step(Ostrel::Core::GetCoreLock());
                    return job->GetStep() == JobConnectSecureEndPoint::StProcessConnectResult;
                },
                15000));
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            EXPECT_NE(job->GetState(), Ostrel::JobState::Complete);
            context->Release();
        }
        EXPECT_TRUE(kitTransportTest::WaitFor([&] { return job->GetState() == Ostrel::JobState::Complete; }, 15000));
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        EXPECT_EQ(job->GetStep(), JobConnectSecureEndPoint::StCompleted);
        EXPECT_EQ(out, nullptr);
        job->Release();
    }
}

// A secure end point connects through the job: synchronously and with a callback; the connected
// PRUDP end point becomes its inner one (owner, ids); it disconnects back to not connected.
TEST_F(KitSecureConnectJob, SecureEndPointsConnectThroughTheJob)
{
    Ostrel::SecureStream stream(m_client->GetStream());
    stream.SetCredentials(m_credentials);
    EXPECT_TRUE(stream.HasCredentials());
    StationURL target = ServerURL("prudps:/");
    target.SetPrincipalID(2);
    target.SetConnectionID(1);

    HoldTicket(&stream.GetAuthenticationClient());
    Ostrel::SecureEndPoint* sync = stream.CreateSecureEndPoint(target);
    ASSERT_TRUE(sync->SetEventHandler(m_client).IsSuccess());
    const Ostrel::Result connected = sync->Connect(nullptr, nullptr, nullptr, nullptr, 4000);
    ASSERT_TRUE(connected.IsSuccess()) << std::hex << connected.GetReturnCode();
    ASSERT_NE(sync->GetInner(), nullptr);
    EXPECT_TRUE(sync->IsConnected());
    EXPECT_EQ(sync->GetInner()->GetOwner(), sync);
    EXPECT_EQ(sync->GetPrincipalID(), 2u);
    EXPECT_EQ(sync->GetConnectionID(), 1u);
    EXPECT_EQ(sync->SetEventHandler(m_client).GetReturnCode(), 0x8001000Eu);
    EXPECT_TRUE(sync->Disconnect(nullptr, nullptr, 4000).IsSuccess());
    EXPECT_EQ(sync->GetInner(), nullptr);
    EXPECT_TRUE(sync->IsNotConnected());
    EXPECT_EQ(sync->GetPrincipalID(), 0u);
    EXPECT_EQ(sync->GetConnectionID(), 0u);
    stream.ReleaseEndPoint(sync);

    // With callbacks: the outcome and the caller's value come later, for the connect and the
    // disconnect alike.
    HoldTicket(&stream.GetAuthenticationClient());
    Ostrel::SecureEndPoint* async = stream.CreateSecureEndPoint(target);
    struct Seen
    {
        static void Done(Ostrel::EndPoint* endPoint, Ostrel::Result outcome, uint32_t* value)
        {
            Last().endPoint = endPoint;
            Last().code = outcome.GetReturnCode();
            Last().value = *value;
            ++Last().calls;
        }
        static Seen& Last()
        {
            static Seen seen;
            return seen;
        }
        Ostrel::EndPoint* endPoint = nullptr;
        uint32_t code = 0;
        uint32_t value = 0;
        std::atomic<int> calls{0};
    };
    uint32_t value = 41;
    ASSERT_TRUE(async->Connect(nullptr, nullptr, &Seen::Done, &value, 4000).IsSuccess());
    ASSERT_TRUE(kitTransportTest::WaitFor([] { return Seen::Last().calls.load() == 1; }, 15000));
    EXPECT_EQ(Seen::Last().endPoint, async);
    EXPECT_EQ(Seen::Last().code, 0x10001u);
    EXPECT_EQ(Seen::Last().value, 41u);
    EXPECT_TRUE(async->IsConnected());
    value = 42;
    ASSERT_TRUE(async->Disconnect(&Seen::Done, &value, 4000).IsSuccess());
    ASSERT_TRUE(kitTransportTest::WaitFor([] { return Seen::Last().calls.load() == 2; }, 15000));
    EXPECT_EQ(Seen::Last().value, 42u);
    EXPECT_EQ(async->GetInner(), nullptr);
    stream.ReleaseEndPoint(async);
    EXPECT_EQ(m_accepted.load(), 2u);
}

// Without an inner end point every forwarded operation answers as an end point that is not
// connected; the stream offers no traffic of its own; its local URL carries the credentials' ids.
TEST(KitSecureStream, AnswersWithoutAConnectionAndTheLocalURL)
{
    kitTest::KitCore kit(false);
    Ostrel::SecureStream stream;
    EXPECT_TRUE(stream.AcceptsURL(StationURL("prudps:/address=127.0.0.1;port=5")));
    EXPECT_FALSE(stream.AcceptsURL(StationURL("prudp:/address=127.0.0.1;port=5")));
    EXPECT_STREQ(stream.GetScheme(), "prudps");
    EXPECT_FALSE(stream.ProcessPacket(0, 0, nullptr));
    EXPECT_EQ(stream.AcquireEndPointByConnectionID(1), nullptr);
    EXPECT_EQ(stream.FindEndPointByConnectionID(1), nullptr);
    EXPECT_EQ(stream.SendUnreliable(StationURL("prudps:/"), nullptr).GetReturnCode(), 0x80050001u);
    EXPECT_FALSE(stream.IsSignatureRequired(0));

    EXPECT_FALSE(stream.HasCredentials());
    const StationURL none = stream.GetLocalURL();
    EXPECT_EQ(std::string(none.CStr()).rfind("prudps:/", 0), 0u);
    EXPECT_EQ(none.GetConnectionID(), 0);
    EXPECT_EQ(none.GetPrincipalID(), 0);
    Ostrel::Credentials* credentials = new Ostrel::Credentials(1000, nullptr);
    stream.SetCredentials(credentials);
    EXPECT_FALSE(stream.HasCredentials()) << "no connection id yet";
    credentials->SetConnectionId(5);
    EXPECT_TRUE(stream.HasCredentials());
    EXPECT_EQ(stream.GetLocalURL().GetConnectionID(), 5);
    EXPECT_EQ(stream.GetLocalURL().GetPrincipalID(), 1000);
    EXPECT_EQ(stream.GetAuthenticationClient().GetCredentials(), credentials);
    stream.SetCredentials(nullptr);
    credentials->Release();

    Ostrel::EndPoint* endPoint = stream.CreateEndPoint(StationURL("prudps:/PID=2"));
    ASSERT_NE(endPoint, nullptr);
    EXPECT_TRUE(endPoint->IsNotConnected());
    EXPECT_TRUE(endPoint->IsNotAccepted());
    for (bool answer : {endPoint->IsConnecting(), endPoint->IsDisconnecting(), endPoint->IsFaulty(),
                        endPoint->IsConnected(), endPoint->IsAccepted(), endPoint->SetState(2)})
        EXPECT_FALSE(answer);
    endPoint->SetKeepAliveTimeout(100);
    endPoint->SetIdleTimeout(100);
    endPoint->SetAccepted();
    for (uint32_t answer : {endPoint->GetKeepAliveTimeout(), endPoint->GetIdleTimeout(), endPoint->GetState(),
                            endPoint->GetLastRTT(), endPoint->GetRTT()})
        EXPECT_EQ(answer, 0u);
    EXPECT_EQ(endPoint->Send(nullptr, 0).GetReturnCode(), 0x80050001u);
    EXPECT_EQ(endPoint->Disconnect(nullptr, nullptr, 100).GetReturnCode(), 0x80050001u);
    struct Silent : Ostrel::EndPointEventHandler
    {
        void OnData(Ostrel::EndPoint*, Buffer*) override {}
        void OnFault(Ostrel::EndPoint*, uint32_t) override {}
        void OnDisconnect(Ostrel::EndPoint*) override {}
    } handler;
    EXPECT_TRUE(endPoint->SetEventHandler(&handler).IsSuccess());
    EXPECT_EQ(endPoint->SetEventHandler(&handler).GetReturnCode(), 0x8001000Eu);
    // No credentials: the connect job cannot start.
    EXPECT_EQ(endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 100).GetReturnCode(), 0x8001000Du);
    stream.ReleaseEndPoint(endPoint);
}

// The stream's own check of incoming connects: a ticket under its principal's key is accepted,
// one under another key refused (the connect then fails).
TEST_F(KitSecureConnectJob, TheSecureStreamsCheckOfIncomingConnects)
{
    for (bool rightKey : {true, false})
    {
        SCOPED_TRACE(rightKey ? "its key" : "another key");
        Ostrel::SecureStream accepting;
        accepting.GetAuthenticationClient().SetPrincipalId(2);
        ASSERT_TRUE(accepting.GetAuthenticationClient().GetEncryption().SetKey(KeyOf(rightKey ? 2 : 3)));
        m_server->GetConnectionManager()->SetConnectionDataCallback(&Ostrel::SecureStream::ValidateConnectionRequest,
                                                                    &accepting);
        HoldTicket();
        StationURL target = ServerURL("prudps:/");
        target.SetPrincipalID(2);
        const Outcome outcome = Run(target, true, 3000);
        m_server->GetConnectionManager()->SetConnectionDataCallback(&KitSecureConnectJob::Validate, this);
        if (rightKey)
        {
            ASSERT_EQ(outcome.state, uint32_t(CallContext::CallSuccess)) << std::hex << outcome.code;
            Disconnect(outcome.endPoint);
        }
        else
        {
            EXPECT_EQ(outcome.state, uint32_t(CallContext::CallFailure));
            EXPECT_EQ(outcome.code, 0x80050001u);
            EXPECT_EQ(outcome.endPoint, nullptr);
        }
    }
}
}  // namespace
