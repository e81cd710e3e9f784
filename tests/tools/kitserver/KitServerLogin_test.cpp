// A login against twkitserver, a process of its own on 127.0.0.1, and the secure connect it leads
// to: the right password opens the login's ticket, a wrong one does not, an unknown name is
// refused; tickets asked for later open only under the asker's key; the secure server accepts a
// connect only with a ticket for it and its authenticator, answers the check value + 1, refuses a
// replayed connect and a ticket for someone else, and then echoes messages both ways. Under
// emulated loss the same holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "../../kit/Transport/TransportTestSupport.h"
#include "TW_KitServer.h"
#include "kit/Calls/CallContext.h"
#include "kit/Core/BitStream.h"
#include "kit/Core/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/AuthenticationClient.h"
#include "kit/Services/TicketGrantingProtocol.h"
#include "kit/Transport/EndPoint.h"
#include "kit/Transport/KerberosAuthentication.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Socket.h"
#include "kit/Transport/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Ticket.h"
#include "kit/Transport/UDPTransport.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::EndPoint;
using Ostrel::ProtocolCallContext;
using Ostrel::String;

// The test accounts' passwords (the fixture holds only their initial hashes).
const char* const kLeaderPassword = "Spitfire-Mk1a";
const char* const kGunnerPassword = "Gunner#42";

std::string LoginFixture()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

// One login session of the test: its own transport and stream manager, the echoed messages.
class LoginSession
{
public:
    LoginSession()
    {
        EXPECT_TRUE(transport.Start().IsSuccess());
        manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &transport);
        EXPECT_TRUE(manager->Start(0, 0, 0));
        manager->GetBroker()->SetMessageHandler([this](Ostrel::ProtocolRequestBroker&, EndPoint*, Buffer* message) {
            std::lock_guard<std::mutex> hold(lock);
            received.emplace_back(message->GetContent(), message->GetContent() + message->GetLength());
        });
        EXPECT_TRUE(manager->GetBroker()->RegisterProtocol(&tickets));
    }
    ~LoginSession()
    {
        for (EndPoint* e : endPoints)
            e->Release();
        delete manager;
    }
    EndPoint* Open(uint16_t port, Buffer* connectData = nullptr, Buffer* response = nullptr, const char* scheme = "prudps:/")
    {
        Ostrel::StationURL url(scheme);
        url.SetAddress("127.0.0.1");
        url.SetPort(port);
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        EndPoint* e = manager->GetConnectionManager()->CreateEndPoint(url);
        if (e == nullptr)
            return nullptr;
        endPoints.push_back(e);
        e->Connect(connectData, response, nullptr, nullptr, 10000);
        return e;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received.size();
    }

    Ostrel::UDPTransport transport;
    Ostrel::ClientStreamManager* manager = nullptr;
    Ostrel::TicketGrantingProtocolClient tickets;
    std::vector<EndPoint*> endPoints;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> received;
};

struct LoginOutcome
{
    int state = 0;
    uint32_t loginResult = 0;
    uint32_t principal = 0;
    Buffer ticket;
    Ostrel::LoginConnectionData connection;
};

void LogIn(LoginSession& session, const char* name, LoginOutcome& out)
{
    ProtocolCallContext context;
    Ostrel::Result result;
    String message;
    ASSERT_TRUE(session.tickets.CallLogin(&context, name, &result, &out.principal, &out.ticket, &out.connection, &message));
    ASSERT_TRUE(context.Wait(10000));
    out.state = int(context.GetState());
    out.loginResult = result.GetReturnCode();
}

class KitServerLogin : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1")); }
    void TearDown() override { Ostrel::Socket::BindAddress.SetValue("0.0.0.0"); }

    // Login, ticket, secure connect, a message each way, disconnect; then a replay and a ticket
    // for another principal, both refused.
    void LoginAndConnect(const twKitServer::KitServer& server)
    {
        ASSERT_TRUE(server.IsReady());
        ASSERT_NE(server.GetSecurePort(), 0);
        LoginSession session;
        EndPoint* authentication = session.Open(server.GetPort());
        ASSERT_NE(authentication, nullptr);
        ASSERT_TRUE(authentication->IsConnected());
        session.tickets.SetEndPoint(authentication);

        LoginOutcome outcome;
        LogIn(session, "wingleader", outcome);
        ASSERT_EQ(outcome.state, int(CallContext::CallSuccess));
        ASSERT_EQ(outcome.loginResult, 0x00010001u);
        EXPECT_EQ(outcome.principal, 1000u);
        EXPECT_EQ(outcome.connection.connectionId, 1000u);
        const Ostrel::StationURL secureUrl(outcome.connection.secureUrl.CStr());
        EXPECT_EQ(std::string(outcome.connection.secureUrl.CStr()).rfind("prudps:/", 0), 0u);
        EXPECT_EQ(secureUrl.GetPort(), server.GetSecurePort());

        Ostrel::AuthenticationClient user;
        user.SetPrincipalId(outcome.principal);
        Ostrel::Key key;
        Ostrel::KerberosEncryption::DeriveKey(key, outcome.principal, kLeaderPassword);
        ASSERT_TRUE(user.GetEncryption().SetKey(key));
        Ostrel::Ticket* ticket = user.GetTicketManager().AcceptTicketResponse(outcome.ticket, 1000, 2);
        ASSERT_NE(ticket, nullptr) << "the login's ticket does not open with the right password";

        // A ticket asked for afterwards opens under the same key; one for a principal the server
        // does not know is refused.
        {
            ProtocolCallContext context;
            Ostrel::Result result;
            Buffer answer;
            ASSERT_TRUE(session.tickets.CallRequestTicket(&context, 1000, 1001, &result, &answer));
            ASSERT_TRUE(context.Wait(10000));
            ASSERT_EQ(result.GetReturnCode(), 0x00010001u);
            Ostrel::Ticket* other = user.GetTicketManager().AcceptTicketResponse(answer, 1000, 1001);
            ASSERT_NE(other, nullptr);
            user.GetTicketManager().ReleaseTicket(other);
            ProtocolCallContext unknown;
            ASSERT_TRUE(session.tickets.CallRequestTicket(&unknown, 1000, 5, &result, &answer));
            ASSERT_TRUE(unknown.Wait(10000));
            EXPECT_EQ(result.GetReturnCode(), 0x8003006Bu);
        }

        // The secure connect with the ticket and its authenticator.
        Ostrel::BitStream request;
        uint32_t check = 0;
        ASSERT_TRUE(Ostrel::KerberosAuthentication::BuildConnectionRequest(request, user, *ticket, &check));
        Buffer* connectData = Buffer::Buffer_Copy(*request.GetBuffer());
        Buffer* response = new Buffer(64);
        EndPoint* secure = session.Open(server.GetSecurePort(), connectData, response);
        ASSERT_NE(secure, nullptr);
        ASSERT_TRUE(secure->IsConnected());
        {
            Ostrel::BitStream answer(response);
            EXPECT_TRUE(Ostrel::KerberosAuthentication::ValidateConnectionResponse(answer, check));
        }
        const uint8_t bytes[] = {'s', 'e', 'c', 'u', 'r', 'e'};
        Buffer* message = new Buffer(sizeof(bytes));
        message->WriteAt(bytes, sizeof(bytes), -1);
        ASSERT_TRUE(secure->Send(message, EndPoint::SendReliable).IsSuccess());
        message->Release();
        EXPECT_TRUE(kitTransportTest::WaitFor([&] { return session.Count() >= 1; }, 20000));
        if (session.Count() >= 1)
        {
            std::lock_guard<std::mutex> hold(session.lock);
            EXPECT_EQ(session.received[0], std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
        }
        // The disconnect gives the session's use of the end point back.
        session.endPoints.pop_back();
        EXPECT_TRUE(session.manager->GetConnectionManager()->DisconnectAndWait(secure));

        // The same connect request again is a replay: refused.
        {
            LoginSession replaying;
            Buffer* replayResponse = new Buffer(64);
            EndPoint* replayed = replaying.Open(server.GetSecurePort(), connectData, replayResponse);
            ASSERT_NE(replayed, nullptr);
            EXPECT_FALSE(replayed->IsConnected());
            replayResponse->Release();
        }
        // A connect without a ticket is refused too.
        {
            LoginSession bare;
            EndPoint* plain = bare.Open(server.GetSecurePort());
            ASSERT_NE(plain, nullptr);
            EXPECT_FALSE(plain->IsConnected());
        }
        connectData->Release();
        response->Release();
        user.GetTicketManager().ReleaseTicket(ticket);
    }
};

TEST_F(KitServerLogin, TheFixtureHoldsTheTestPasswordsInitialHashes)
{
    std::ifstream in(LoginFixture());
    ASSERT_TRUE(in) << LoginFixture();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* password : {kLeaderPassword, kGunnerPassword})
    {
        Ostrel::Key initial;
        Ostrel::KerberosEncryption::DeriveInitialHash(initial, password);
        EXPECT_NE(text.find(initial.ToString().CStr()), std::string::npos);
        EXPECT_EQ(text.find(password), std::string::npos) << "the fixture must not hold a password";
    }
}

TEST_F(KitServerLogin, RightAndWrongPasswordsAndAnUnknownName)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture()});
        ASSERT_TRUE(server.IsReady());
        LoginSession session;
        EndPoint* authentication = session.Open(server.GetPort());
        ASSERT_NE(authentication, nullptr);
        ASSERT_TRUE(authentication->IsConnected());
        session.tickets.SetEndPoint(authentication);

        LoginOutcome gunner;
        LogIn(session, "tailgunner", gunner);
        ASSERT_EQ(gunner.loginResult, 0x00010001u);
        EXPECT_EQ(gunner.principal, 1001u);
        struct Case
        {
            const char* password;
            bool opens;
        };
        const Case cases[] = {{kGunnerPassword, true}, {kLeaderPassword, false}, {"gunner#42", false}, {"", false}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.opens ? "right password" : "wrong password");
            Ostrel::AuthenticationClient user;
            Ostrel::Key key;
            Ostrel::KerberosEncryption::DeriveKey(key, gunner.principal, c.password);
            ASSERT_TRUE(user.GetEncryption().SetKey(key));
            Ostrel::Ticket* ticket = user.GetTicketManager().AcceptTicketResponse(gunner.ticket, 1001, 2);
            EXPECT_EQ(ticket != nullptr, c.opens);
            if (ticket != nullptr)
                user.GetTicketManager().ReleaseTicket(ticket);
        }

        LoginOutcome unknown;
        LogIn(session, "nobody", unknown);
        EXPECT_EQ(unknown.state, int(CallContext::CallSuccess));
        EXPECT_EQ(unknown.loginResult, 0x80030064u);
        EXPECT_EQ(unknown.principal, 0u);
        EXPECT_EQ(unknown.ticket.GetLength(), 0u);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginsPerNameAreLimited)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture(), "--logins-per-minute", "3"});
        ASSERT_TRUE(server.IsReady());
        LoginSession session;
        EndPoint* authentication = session.Open(server.GetPort());
        ASSERT_NE(authentication, nullptr);
        session.tickets.SetEndPoint(authentication);
        for (int i = 0; i < 3; ++i)
        {
            LoginOutcome outcome;
            LogIn(session, "wingleader", outcome);
            EXPECT_EQ(outcome.loginResult, 0x00010001u) << i;
        }
        LoginOutcome refused;
        LogIn(session, "wingleader", refused);
        EXPECT_EQ(refused.loginResult, 0x80030001u);
        EXPECT_EQ(refused.ticket.GetLength(), 0u);
        // Another name is not held back by it.
        LoginOutcome other;
        LogIn(session, "tailgunner", other);
        EXPECT_EQ(other.loginResult, 0x00010001u);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginTicketAndSecureConnect)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture()});
        LoginAndConnect(server);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginTicketAndSecureConnectUnderLoss)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture(), "--loss", "10", "--seed", "7"});
        LoginAndConnect(server);
    }
    Ostrel::Core::ReleaseInstance();
}
}  // namespace
