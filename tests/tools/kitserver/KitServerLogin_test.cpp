// A login against twkitserver, a process of its own on 127.0.0.1, and the secure connect it leads
// to: the right password opens the login's ticket, a wrong one does not, an unknown name is
// refused; tickets asked for later open only under the asker's key; the secure server accepts a
// connect only with a ticket for it and its authenticator, answers the check value + 1, refuses a
// replayed connect and a ticket for someone else, and then echoes messages both ways. Under
// emulated loss the same holds.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../kit/Transport/TransportTestSupport.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Security/JobConnectSecureEndPoint.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Security/SecureStream.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Security/Ticket.h"
#include "kit/Transport/Security/TicketManager.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::EndPoint;
using Ostrel::ProtocolCallContext;
using Ostrel::String;

// The test accounts' passwords (the fixture holds only their initial hashes).
const char* const kLeaderPassword = "Spitfire-Mk1a";
// The capital G matters: a case further down tries "gunner#42" and expects the ticket to stay
// shut, which shows that passwords are compared with their case.
const char* const kGunnerPassword = "Gunner#42";

// Finds the accounts file below the directory named in TW_SOURCE_DIR. Without that variable the
// path is relative to ".", so the tests then have to be started from the source root.
std::string LoginFixture()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

// Extra login data of an extended login: the client's build.
class ClientBuildData : public Ostrel::DataRecord<ClientBuildData>
{
public:
    static const char* const TypeName;
    // Both overloads tie the same members in the same order, one as const references for reading,
    // the other as references that can be assigned through. A field added to one has to be added
    // to the other at the same place.
    auto Fields() const { return std::tie(build, platform); }
    auto Fields() { return std::tie(build, platform); }
    uint32_t build = 1940;
    String platform = "linux";
};
const char* const ClientBuildData::TypeName = "ClientBuildData";

// One login session of the test: its own transport and stream manager, the echoed messages.
class LoginSession
{
public:
    // Every step here reports with EXPECT_TRUE, because the ASSERT_ macros cannot be used in a
    // constructor. A session whose start failed is therefore still built, and the test goes on to
    // fail at its first connect.
    LoginSession()
    {
        EXPECT_TRUE(transport.Start().IsSuccess());
        // The manager works on the address of the transport member. The destructor deletes it by
        // hand in its body, and members are destroyed only after that, so the transport outlives
        // the manager.
        manager = new Ostrel::ClientStreamManager(Ostrel::StreamType::CVSec, &transport);
        EXPECT_TRUE(manager->Start(0, 0, 0));
        // The handler copies the content out of the message into a vector of its own, so nothing
        // in received depends on how long the message lives. It takes the lock because the test
        // reads received while more echoes may come in.
        manager->GetBroker()->SetMessageHandler([this](Ostrel::ProtocolRequestBroker&, EndPoint*, Buffer* message) {
            std::lock_guard<std::mutex> hold(lock);
            received.emplace_back(message->GetContent(), message->GetContent() + message->GetLength());
        });
        // The broker gets a pointer to the member, not a copy. That holds because tickets, like
        // transport, is destroyed only after the destructor body has deleted the manager.
        EXPECT_TRUE(manager->GetBroker()->RegisterProtocol(&tickets));
    }
    // Gives back the end points before the manager that created them goes. An end point handed to
    // DisconnectAndWait must be taken out of endPoints first, or it would be released here a
    // second time.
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
        // Noted before the connect is tried, so that the destructor also releases an end point
        // whose connect failed.
        endPoints.push_back(e);
        e->Connect(connectData, response, nullptr, nullptr, 10000);
        return e;
    }
    // Takes the lock for each call, so it can be polled from WaitFor while the handler appends.
    // Code that already holds the lock must read received.size() directly, since std::mutex cannot
    // be locked twice by one thread.
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received.size();
    }

    // Members are destroyed in reverse order of declaration, so the transport, declared first,
    // goes last.
    Ostrel::UDPTransport transport;
    Ostrel::ClientStreamManager* manager = nullptr;
    Ostrel::TicketGrantingProtocolClient tickets;
    // The end points this session still has to release, in the order they were opened. The login
    // helper opens the authentication connection first, so front() is that one and back() is the
    // latest.
    std::vector<EndPoint*> endPoints;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> received;
};

// A relay on 127.0.0.1 between one client and a server port that, while `mangle` is set, passes
// each datagram three times: once with two bytes of its last packet's tag swapped (which keeps the
// packet checksum, so only the seal can tell), then as it came, then again (a replay).
class ManglingRelay
{
public:
    // Both sockets are bound before the thread starts, so Run never sees a descriptor of -1 and
    // GetPort can be asked as soon as the relay is built.
    explicit ManglingRelay(uint16_t serverPort) : m_server(serverPort)
    {
        m_front = Bound();
        m_back = Bound();
        m_thread = std::thread([this] { Run(); });
    }
    // The order matters: the thread is stopped and joined before the sockets are closed, or Run
    // could poll a descriptor that is closed or already belongs to something else. The wait is
    // short, as Run looks at m_stop at least every 20 ms when nothing arrives.
    ~ManglingRelay()
    {
        m_stop = true;
        m_thread.join();
        close(m_front);
        close(m_back);
    }
    // Bound leaves the choice of port to the system, so the number is read back from the socket
    // and turned from network into host byte order. Clients connect to this port in place of the
    // server's.
    uint16_t GetPort() const
    {
        sockaddr_in address = {};
        socklen_t length = sizeof(address);
        getsockname(m_front, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // Off at first, so a connection can be set up through the relay undisturbed. The test's thread
    // sets it while the relay's thread reads it, hence the atomic.
    std::atomic<bool> mangle{false};
    // Counts datagrams that were mangled, not the copies sent: one datagram that went out three
    // times adds 1.
    std::atomic<uint32_t> mangledToClient{0};
    std::atomic<uint32_t> mangledToServer{0};

private:
    // Opens a UDP socket on the loopback address. The port in local stays 0, which lets the system
    // pick a free one, so several relays and servers can run at the same time.
    static int Bound()
    {
        // Non-blocking, because Run reads both sockets whenever poll reports either one ready. A
        // blocking read on the idle socket would hold up traffic in the other direction.
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
        return fd;
    }
    // Sends from the socket given: m_back towards the server and m_front towards the client. Each
    // side thus sees one unchanging peer address, as it would without the relay.
    void Pass(int fd, const sockaddr_in& to, std::vector<uint8_t> bytes, std::atomic<uint32_t>& count)
    {
        auto send = [&](const std::vector<uint8_t>& b) {
            sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        };
        // The tag ends just before the checksum byte; bytes 4 apart share their place in the
        // checksum's four-byte groups.
        const size_t n = bytes.size();
        // Shorter datagrams go through once and unchanged even while mangling, and are not
        // counted. The limit also keeps the indexes below in range: the lowest byte touched is n -
        // 17, which is 23 for the smallest datagram of 40 bytes.
        if (mangle && n >= 40)
        {
            std::vector<uint8_t> swapped = bytes;
            // Looks for a pair that differs, as swapping equal bytes would change nothing. With n
            // = 60, at runs from 54 down to 47 and is compared with 50 down to 43. If all eight
            // pairs are equal, no changed copy is sent and the datagram goes out just twice.
            for (size_t at = n - 6; at >= n - 13; --at)
                if (swapped[at] != swapped[at - 4])
                {
                    std::swap(swapped[at], swapped[at - 4]);
                    // The changed copy goes first on purpose. A receiver that took it for the real
                    // packet would then drop the true one as a duplicate, and the test would
                    // notice a missing echo.
                    send(swapped);
                    break;
                }
            send(bytes);
            send(bytes);
            ++count;
            return;
        }
        send(bytes);
    }
    // Passes datagrams both ways until told to stop. The client's address is learned from what
    // arrives at the front socket, with the latest sender winning, so the relay serves one client
    // at a time.
    void Run()
    {
        sockaddr_in server = {};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(m_server);
        sockaddr_in client = {};
        bool haveClient = false;
        while (!m_stop)
        {
            // The 20 ms timeout bounds how long the destructor has to wait for the loop to see
            // m_stop.
            pollfd fds[2] = {{m_front, POLLIN, 0}, {m_back, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0)
                continue;
            uint8_t buffer[2048];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            // Takes at most one datagram from each socket per round. What is left makes the next
            // poll return at once, so nothing is lost and neither direction starves the other.
            ssize_t got = recvfrom(m_front, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got > 0)
            {
                client = from;
                haveClient = true;
                Pass(m_back, server, std::vector<uint8_t>(buffer, buffer + got), mangledToServer);
            }
            got = recv(m_back, buffer, sizeof(buffer), 0);
            // Until the client has sent something there is no address to answer to, so anything
            // that arrives at the back socket before that is dropped.
            if (got > 0 && haveClient)
                Pass(m_front, client, std::vector<uint8_t>(buffer, buffer + got), mangledToClient);
        }
    }

    uint16_t m_server;
    int m_front = -1;
    int m_back = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What one login call brought back. The state of the call and the result of the login are kept
// apart because a refused login is still a call that succeeded: an unknown name gives CallSuccess
// along with loginResult 0x80030064.
struct LoginOutcome
{
    int state = 0;
    uint32_t loginResult = 0;
    uint32_t principal = 0;
    Buffer ticket;
    Ostrel::LoginConnectionData connection;
};

// Sends a login for the name and waits for the answer. No password goes in: whoever holds the
// right one shows it afterwards by opening the ticket. A failed assertion returns from this
// function alone and leaves loginResult at 0, so a caller that expects 0x00010001 fails as well.
void LogIn(LoginSession& session, const char* name, LoginOutcome& out)
{
    // The context, result and message are locals the call writes to, so the function must not
    // return while the call is running. The Wait below sees to that when the answer comes in time.
    ProtocolCallContext context;
    Ostrel::Result result;
    String message;
    ASSERT_TRUE(session.tickets.CallLogin(&context, name, &result, &out.principal, &out.ticket, &out.connection, &message));
    ASSERT_TRUE(context.Wait(10000));
    out.state = int(context.GetState());
    out.loginResult = result.GetReturnCode();
}

// Gives the free function SecureConnectJob a way to the fixture's protected LogInForTicket,
// through the friend declaration in the class.
Ostrel::Ticket* KitServerLoginTicket(const twKitServer::KitServer& server, LoginSession& session,
                                     Ostrel::AuthenticationClient& user);

class KitServerLogin : public ::testing::Test
{
protected:
    // The bind address is one setting for the whole process. It is set before a test creates any
    // socket and put back to the wildcard address afterwards, so tests that run later are not tied
    // to loopback.
    void SetUp() override { ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1")); }
    void TearDown() override { Ostrel::Socket::BindAddress.SetValue("0.0.0.0"); }

    // The hexadecimal texts of the tickets and session keys the test saw.
    std::vector<std::string> m_ticketTexts;

    // Logs wingleader in on the authentication port (sealed) and opens the login's ticket into
    // the user's ticket store; null when a step fails.
    static Ostrel::Ticket* LogInForTicket(const twKitServer::KitServer& server, LoginSession& session,
                                          Ostrel::AuthenticationClient& user)
    {
        // Checks use EXPECT_ and plain returns here, since the ASSERT_ macros cannot leave a
        // function that returns a value. Callers have to check the result for null themselves.
        EXPECT_TRUE(server.IsReady());
        EXPECT_NE(server.GetSecurePort(), 0);
        EndPoint* authentication = session.Open(server.GetPort());
        if (authentication == nullptr || !authentication->IsConnected())
        {
            ADD_FAILURE() << "no sealed connection to the authentication port";
            return nullptr;
        }
        // Calls on tickets travel over the end point set here, so this has to come before LogIn.
        session.tickets.SetEndPoint(authentication);

        LoginOutcome outcome;
        LogIn(session, "wingleader", outcome);
        EXPECT_EQ(outcome.state, int(CallContext::CallSuccess));
        EXPECT_EQ(outcome.loginResult, 0x00010001u);
        EXPECT_EQ(outcome.principal, 1000u);
        EXPECT_TRUE(outcome.connection.specialProtocols.empty());
        const Ostrel::StationURL secureUrl(outcome.connection.secureUrl.CStr());
        // rfind with position 0 looks only at the start of the text. It gives 0 when the URL
        // begins with "prudps:/" and npos otherwise, even if the scheme stood further on.
        EXPECT_EQ(std::string(outcome.connection.secureUrl.CStr()).rfind("prudps:/", 0), 0u);
        EXPECT_EQ(secureUrl.GetPort(), server.GetSecurePort());

        user.SetPrincipalId(outcome.principal);
        Ostrel::Key key;
        // The key comes from the principal id together with the password, so the id from the
        // login's answer is needed first. It must be in place before the ticket is accepted, as
        // the ticket opens only under it.
        Ostrel::KerberosEncryption::DeriveKey(key, outcome.principal, kLeaderPassword);
        EXPECT_TRUE(user.GetEncryption().SetKey(key));
        // The ticket goes from principal 1000 to principal 2, the id under which the secure server
        // later shows up as the peer. The caller gives the ticket back with ReleaseTicket.
        Ostrel::Ticket* ticket = user.GetTicketManager().AcceptTicketResponse(outcome.ticket, 1000, 2);
        EXPECT_NE(ticket, nullptr) << "the login's ticket does not open with the right password";
        return ticket;
    }

    friend Ostrel::Ticket* KitServerLoginTicket(const twKitServer::KitServer&, LoginSession&, Ostrel::AuthenticationClient&);

    // Login, ticket, secure connect, a message each way, disconnect; then a replay and a ticket
    // for another principal, both refused.
    void LoginAndConnect(const twKitServer::KitServer& server)
    {
        LoginSession session;
        Ostrel::AuthenticationClient user;
        Ostrel::Ticket* ticket = LogInForTicket(server, session, user);
        ASSERT_NE(ticket, nullptr);
        // Noted as soon as the ticket is there, so the log check at the end of the test can search
        // for both texts even if a later step here fails.
        m_ticketTexts.push_back(ticket->GetData().ToHexString().CStr());
        m_ticketTexts.push_back(ticket->GetSessionKey().ToString().CStr());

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
            // Released at once: only whether it opens matters here, and the login's ticket is the
            // one used for the connect.
            user.GetTicketManager().ReleaseTicket(other);
            ProtocolCallContext unknown;
            // No account has the id 5. The refusal shows in the result, while the call itself
            // still completes. The result object is used a second time, so the code checked has to
            // have replaced the 0x00010001 from above.
            ASSERT_TRUE(session.tickets.CallRequestTicket(&unknown, 1000, 5, &result, &answer));
            ASSERT_TRUE(unknown.Wait(10000));
            EXPECT_EQ(result.GetReturnCode(), 0x8003006Bu);
        }

        // The secure connect with the ticket and its authenticator.
        Ostrel::BitStream request;
        // Set by BuildConnectionRequest and kept until the answer is there, because the server's
        // reply is checked against this value.
        uint32_t check = 0;
        ASSERT_TRUE(Ostrel::KerberosAuthentication::BuildConnectionRequest(request, user, *ticket, &check));
        // A copy of its own, apart from the bit stream, because exactly these bytes are sent a
        // second time for the replay further down. It is released only after that.
        Buffer* connectData = Buffer::Buffer_Copy(*request.GetBuffer());
        Buffer* response = new Buffer(64);
        EndPoint* secure = session.Open(server.GetSecurePort(), connectData, response);
        ASSERT_NE(secure, nullptr);
        ASSERT_TRUE(secure->IsConnected());
        {
            Ostrel::BitStream answer(response);
            EXPECT_TRUE(Ostrel::KerberosAuthentication::ValidateConnectionResponse(answer, check));
        }
        // Protocol 11 on the secure connection: the secure server's own connection data.
        {
            Ostrel::SecureConnectionProtocolClient connections;
            // Registered by address, like tickets, but this protocol object lives only in this
            // block.
            ASSERT_TRUE(session.manager->GetBroker()->RegisterProtocol(&connections));
            connections.SetEndPoint(secure);
            ProtocolCallContext call;
            Ostrel::ConnectionDataList list;
            // Asks for connection id 1 and principal 2. The one entry expected back names the
            // secure server's own port.
            ASSERT_TRUE(connections.CallRequestConnectionData(&call, 1, 2, &list));
            ASSERT_TRUE(call.Wait(10000));
            ASSERT_EQ(call.GetState(), uint32_t(CallContext::CallSuccess));
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(Ostrel::StationURL(list[0].stationUrl.CStr()).GetPort(), server.GetSecurePort());
            EXPECT_EQ(list[0].connectionId, 1u);
            ProtocolCallContext other;
            // Principal 1000 with connection id 0 has no entry, which is an empty list and not a
            // failed call. The list still holds the entry from the first call, so finding it empty
            // shows that the answer replaced it.
            ASSERT_TRUE(connections.CallRequestConnectionData(&other, 0, 1000, &list));
            ASSERT_TRUE(other.Wait(10000));
            EXPECT_EQ(other.GetState(), uint32_t(CallContext::CallSuccess));
            EXPECT_TRUE(list.empty());
            // The broker has to let go of the pointer before connections goes out of scope at the
            // end of this block.
            session.manager->GetBroker()->UnregisterProtocol(&connections);
        }
        const uint8_t bytes[] = {'s', 'e', 'c', 'u', 'r', 'e'};
        Buffer* message = new Buffer(sizeof(bytes));
        message->WriteAt(bytes, sizeof(bytes), -1);
        ASSERT_TRUE(secure->Send(message, EndPoint::SendReliable).IsSuccess());
        message->Release();
        EXPECT_TRUE(kitTransportTest::WaitFor([&] { return session.Count() >= 1; }, 20000));
        // The expectation above does not stop the test, so this check keeps received[0] from being
        // read when no echo came.
        if (session.Count() >= 1)
        {
            std::lock_guard<std::mutex> hold(session.lock);
            EXPECT_EQ(session.received[0], std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
        }
        // The disconnect gives the session's use of the end point back.
        session.endPoints.pop_back();
        // The secure connection was the last one opened in this session, so pop_back took out
        // exactly this one. The authentication connection stays in the list for the destructor.
        EXPECT_TRUE(session.manager->GetConnectionManager()->DisconnectAndWait(secure));

        // The same connect request again is a replay: refused.
        {
            // A separate session with its own transport, so the server sees a new client address.
            // It has to recognise the replay by the connect data and not by an existing
            // connection.
            LoginSession replaying;
            Buffer* replayResponse = new Buffer(64);
            EndPoint* replayed = replaying.Open(server.GetSecurePort(), connectData, replayResponse);
            ASSERT_NE(replayed, nullptr);
            // Open returns an end point for a refused connect too, so the refusal is read from its
            // state.
            EXPECT_FALSE(replayed->IsConnected());
            replayResponse->Release();
        }
        // A connect without a ticket is refused too.
        {
            // No connect data is passed at all here, again from a fresh session, so neither an old
            // connection nor an old ticket can help.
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

Ostrel::Ticket* KitServerLoginTicket(const twKitServer::KitServer& server, LoginSession& session,
                                     Ostrel::AuthenticationClient& user)
{
    return KitServerLogin::LogInForTicket(server, session, user);
}

// No line holds the leader's password, keys or any of the ticket texts, in any case.
void ExpectNoSecretIn(const std::vector<std::string>& lines, const std::vector<std::string>& ticketTexts)
{
    // The values are derived again instead of being passed in, so the check covers them even when
    // the test stopped before its login. Principal 1000 is the leader.
    Ostrel::Key key;
    Ostrel::KerberosEncryption::DeriveKey(key, 1000, kLeaderPassword);
    Ostrel::Key initial;
    Ostrel::KerberosEncryption::DeriveInitialHash(initial, kLeaderPassword);
    std::vector<std::string> secrets = {kLeaderPassword, key.ToString().CStr(), initial.ToString().CStr()};
    secrets.insert(secrets.end(), ticketTexts.begin(), ticketTexts.end());
    EXPECT_FALSE(lines.empty()) << "nothing was logged: the check would prove nothing";
    // Each secret is searched for in each line. An empty secret would be found everywhere, at
    // position 0, and would fail on every line, so the ticket texts must not be empty.
    for (const std::string& secret : secrets)
        for (const std::string& line : lines)
        {
            std::string lower = line;
            std::string needle = secret;
            // Both texts are put in lower case, so a key logged as "AB12" is found by "ab12". The
            // cast is needed because tolower is undefined for a negative char, which bytes above
            // 127 can be.
            for (char& c : lower)
                c = char(tolower(static_cast<unsigned char>(c)));
            for (char& c : needle)
                c = char(tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(lower.find(needle), std::string::npos) << "a secret reached the log: " << line;
        }
}

// The secure connect as the kit makes it: login through the secure stream's authentication
// client, then the secure connect job with the login's secure URL, which asks the ticket service
// for a fresh ticket (the login's was given back) and connects, directly or only through the
// server's relay; run on its own or by a secure end point of the stream; a message each way,
// disconnect.
void SecureConnectJob(const twKitServer::KitServer& server, bool relayed, bool throughSecureEndPoint,
                      std::vector<std::string>& ticketTexts)
{
    LoginSession session;
    // Declared after the session, so it is destroyed before the manager whose stream it was built
    // on.
    Ostrel::SecureStream stream(session.manager->GetStream());
    Ostrel::AuthenticationClient& user = stream.GetAuthenticationClient();
    // Besides returning the ticket, this leaves the principal id and key set in the stream's own
    // client, which the job needs to open its fresh ticket.
    Ostrel::Ticket* loginTicket = KitServerLoginTicket(server, session, user);
    ASSERT_NE(loginTicket, nullptr);
    ticketTexts.push_back(loginTicket->GetData().ToHexString().CStr());
    ticketTexts.push_back(loginTicket->GetSessionKey().ToString().CStr());
    // With the store empty, as the next line confirms, the job cannot reuse the login's ticket and
    // has to ask for one.
    user.GetTicketManager().ReleaseTicket(loginTicket);
    ASSERT_EQ(user.GetTicketManager().GetTicketCount(), 0u);
    Ostrel::Credentials* credentials = new Ostrel::Credentials(user.GetPrincipalId(), session.manager);
    credentials->SetConnectionId(1000);
    // This is the authentication connection that the login helper opened first in this session.
    credentials->SetAuthenticationEndPoint(session.endPoints.front());
    stream.SetCredentials(credentials);
    // The ticket request goes out through this protocol, whose end point the login helper has
    // already set. A client with no end point to call on fails its ticket requests at once, as
    // LoginAndTicketJobs shows.
    user.SetProtocol(&session.tickets);
    Ostrel::ConnectionManager* connections = session.manager->GetConnectionManager();
    if (relayed)
    {
        // Set before the connect, which is where the choice between direct and relayed is made.
        // The relay is reached on the same port as the login, not on the secure one.
        connections->SetTechniques(false, true);
        connections->SetRouterAddress(Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", server.GetPort()));
    }

    // CID=1 and PID=2 are the connection and principal ids that the finished end point has to
    // report below.
    const Ostrel::StationURL target(("prudps:/address=127.0.0.1;port=" + std::to_string(server.GetSecurePort()) +
                                     ";CID=1;PID=2;sid=1;stream=3;type=2")
                                        .c_str());
    EndPoint* secure = nullptr;
    if (throughSecureEndPoint)
    {
        // The stream creates this end point, and its Connect does the ticket request and the
        // connect in one call. For that reason it goes back through ReleaseEndPoint later, and not
        // through the connection manager.
        secure = stream.CreateSecureEndPoint(target);
        const Ostrel::Result connected = secure->Connect(nullptr, nullptr, nullptr, nullptr, 20000);
        ASSERT_TRUE(connected.IsSuccess()) << std::hex << connected.GetReturnCode();
    }
    else
    {
        // Runs the same job directly. The job writes the end point to secure, which stays null
        // until then.
        CallContext* context = new CallContext();
        ASSERT_TRUE(Ostrel::JobConnectSecureEndPoint::Start(context, user, nullptr, target, &secure, 20000));
        // Waits longer than the 20000 given to the job itself, so a job that times out ends with
        // its own failed state and code, and the test can print them.
        ASSERT_TRUE(context->Wait(40000));
        ASSERT_EQ(context->GetState(), uint32_t(CallContext::CallSuccess)) << std::hex << context->GetResult().GetReturnCode();
        context->Release();
    }
    ASSERT_NE(secure, nullptr);
    EXPECT_TRUE(secure->IsConnected());
    EXPECT_EQ(secure->GetPrincipalID(), 2u);
    EXPECT_EQ(secure->GetConnectionID(), 1u);
    // The store was empty before the job, so 0 here means that the ticket the job fetched was
    // released again.
    EXPECT_EQ(user.GetTicketManager().GetTicketCount(), 0u) << "the job gave its ticket back";

    const size_t before = session.Count();
    const uint8_t bytes[] = {'b', 'a', 'n', 'd', 'i', 't', 's'};
    Buffer* message = new Buffer(sizeof(bytes));
    message->WriteAt(bytes, sizeof(bytes), -1);
    ASSERT_TRUE(secure->Send(message, EndPoint::SendReliable).IsSuccess());
    message->Release();
    EXPECT_TRUE(kitTransportTest::WaitFor([&] { return session.Count() > before; }, 20000));
    {
        std::lock_guard<std::mutex> hold(session.lock);
        // Exactly one more message than before: a missing echo and one delivered twice both fail.
        ASSERT_EQ(session.received.size(), before + 1);
        EXPECT_EQ(session.received.back(), std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
    }
    if (relayed)
    {
        // Shows that packets really went by the relay. The echo alone would look the same over a
        // direct connection.
        EXPECT_GT(session.transport.GetCounters().Get(Ostrel::TrafficCounters::RoutedPacketsXmit), 0u);
    }
    if (throughSecureEndPoint)
    {
        // The two kinds of end point are let go in different ways. This one is disconnected first
        // and then handed back to its stream, while the other is disconnected and given back in
        // one step by DisconnectAndWait. Neither is in session.endPoints, so the session does not
        // release it again.
        EXPECT_TRUE(secure->Disconnect(nullptr, nullptr, 5000).IsSuccess());
        EXPECT_TRUE(secure->IsNotConnected());
        stream.ReleaseEndPoint(secure);
    }
    else
    {
        EXPECT_TRUE(connections->DisconnectAndWait(secure));
    }
    // The stream lets go of the credentials before the test gives up its own use of them. They
    // refer to the session's manager and end point, so this happens while both still exist.
    stream.SetCredentials(nullptr);
    credentials->Release();
}

TEST_F(KitServerLogin, TheFixtureHoldsTheTestPasswordsInitialHashes)
{
    std::ifstream in(LoginFixture());
    ASSERT_TRUE(in) << LoginFixture();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* password : {kLeaderPassword, kGunnerPassword})
    {
        Ostrel::Key initial;
        // Unlike the key, the initial hash is derived from the password alone, without a principal
        // id. That is why the accounts file can be checked here without a server or a login.
        Ostrel::KerberosEncryption::DeriveInitialHash(initial, password);
        EXPECT_NE(text.find(initial.ToString().CStr()), std::string::npos);
        EXPECT_EQ(text.find(password), std::string::npos) << "the fixture must not hold a password";
    }
}

TEST_F(KitServerLogin, RightAndWrongPasswordsAndAnUnknownName)
{
    // The core is acquired before the first server or session and released after the last one. The
    // inner block makes sure of that, as its objects are destroyed at its closing brace. Each test
    // here that starts a server has this frame.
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
        // One login serves all four cases below. The server issues the ticket without seeing a
        // password, so right and wrong differ only in whether the client can open it.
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
            // A fresh client for each case, so a key or ticket left by the right password cannot
            // make a wrong one pass.
            Ostrel::AuthenticationClient user;
            Ostrel::Key key;
            Ostrel::KerberosEncryption::DeriveKey(key, gunner.principal, c.password);
            ASSERT_TRUE(user.GetEncryption().SetKey(key));
            Ostrel::Ticket* ticket = user.GetTicketManager().AcceptTicketResponse(gunner.ticket, 1001, 2);
            // Compares both ways: the right password must open the ticket and the others must not.
            // The empty password still gives a key, just not one that fits.
            EXPECT_EQ(ticket != nullptr, c.opens);
            if (ticket != nullptr)
                user.GetTicketManager().ReleaseTicket(ticket);
        }

        LoginOutcome unknown;
        LogIn(session, "nobody", unknown);
        // The refusal is carried inside a successful call, with principal 0 and a ticket of length
        // 0, so callers have to look at loginResult and not at the state.
        EXPECT_EQ(unknown.state, int(CallContext::CallSuccess));
        EXPECT_EQ(unknown.loginResult, 0x80030064u);
        EXPECT_EQ(unknown.principal, 0u);
        EXPECT_EQ(unknown.ticket.GetLength(), 0u);
    }
    Ostrel::Core::ReleaseInstance();
}

// The login and ticket jobs of the ticket store, against the server.
TEST_F(KitServerLogin, LoginAndTicketJobs)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture()});
        ASSERT_TRUE(server.IsReady());
        LoginSession session;
        Ostrel::AuthenticationClient user;
        // The protocol is set but has no end point yet, which is the state the next block tests.
        user.SetProtocol(&session.tickets);
        Ostrel::TicketManager& store = user.GetTicketManager();

        // Not ready (no end point to call on): both fail at once.
        {
            CallContext login;
            Ostrel::Result loginResult;
            // Principal, connection data and message are all passed as null, so this also shows
            // that a caller may leave these outputs out.
            ASSERT_TRUE(store.Login(&login, &loginResult, "wingleader", kLeaderPassword, nullptr, nullptr, nullptr));
            ASSERT_TRUE(login.Wait(10000));
            EXPECT_EQ(login.GetState(), uint32_t(CallContext::CallFailure));
            EXPECT_EQ(login.GetResult().GetReturnCode(), 0x80030001u);
            CallContext acquire;
            // Starts as a non-null marker that is never dereferenced. Only then does the check for
            // null below prove that the job cleared it.
            Ostrel::Ticket* none = reinterpret_cast<Ostrel::Ticket*>(&acquire);
            ASSERT_TRUE(store.AcquireTicket(&acquire, 1000, 2, &none));
            ASSERT_TRUE(acquire.Wait(10000));
            EXPECT_EQ(acquire.GetState(), uint32_t(CallContext::CallFailure));
            // A failed ticket request keeps the code 0x00010001, unlike the failed login above,
            // which reports 0x80030001. Users of AcquireTicket have to go by the state or the null
            // ticket.
            EXPECT_EQ(acquire.GetResult().GetReturnCode(), 0x00010001u);
            EXPECT_EQ(none, nullptr);
        }

        EndPoint* authentication = session.Open(server.GetPort());
        ASSERT_NE(authentication, nullptr);
        ASSERT_TRUE(authentication->IsConnected());
        session.tickets.SetEndPoint(authentication);
        // The client becomes usable once its protocol has a connected end point, with no further
        // step.
        ASSERT_TRUE(user.IsReady());

        struct Case
        {
            const char* name;
            const char* password;
            uint32_t state;
            uint32_t code;
            uint32_t loginResult;
            uint32_t principal;
        };
        // With a wrong password the principal is still 1001, because the server answered and only
        // the client failed to open the ticket. The unknown name gives principal 0. The order
        // matters: wingleader comes last in both passes, so the client ends up with his key for
        // the ticket requests below.
        const Case cases[] = {
            {"tailgunner", kLeaderPassword, CallContext::CallSuccess, 0x8003006A, 0x80030065, 1001},
            {"nobody", kLeaderPassword, CallContext::CallSuccess, 0x00010001, 0x80030064, 0},
            {"wingleader", kLeaderPassword, CallContext::CallSuccess, 0x00010001, 0x00010001, 1000},
        };
        // Each login also as LoginEx with extra data, which the server reads and answers alike.
        for (const bool extra : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (extra ? " (LoginEx)" : ""));
            CallContext login;
            Ostrel::Result loginResult;
            // A value that no case expects, so a login that leaves the principal untouched is
            // noticed. For "nobody" it has to be overwritten with 0.
            uint32_t principal = 77;
            Ostrel::LoginConnectionData connection;
            String message;
            Ostrel::DataHolder loginData(new ClientBuildData());
            ASSERT_TRUE(store.Login(&login, &loginResult, c.name, c.password, &principal, &connection, &message,
                                    extra ? &loginData : nullptr));
            ASSERT_TRUE(login.Wait(10000));
            EXPECT_EQ(login.GetState(), c.state);
            EXPECT_EQ(login.GetResult().GetReturnCode(), c.code);
            EXPECT_EQ(loginResult.GetReturnCode(), c.loginResult);
            EXPECT_EQ(principal, c.principal);
            if (c.principal == 1000)
            {
                EXPECT_EQ(std::string(connection.secureUrl.CStr()).rfind("prudps:/", 0), 0u);
            }
        }
        user.SetPrincipalId(1000);

        // Overlapping users share one ticket; after both gave it back a new one is asked for.
        auto acquire = [&](uint32_t target, uint32_t* state) {
            // The result code is the same whether a ticket comes back or not, so it is checked
            // here once, and the state is passed out for the caller to judge.
            CallContext call;
            Ostrel::Ticket* ticket = nullptr;
            EXPECT_TRUE(store.AcquireTicket(&call, 1000, target, &ticket));
            EXPECT_TRUE(call.Wait(10000));
            EXPECT_EQ(call.GetResult().GetReturnCode(), 0x00010001u);
            *state = call.GetState();
            return ticket;
        };
        uint32_t state = 0;
        Ostrel::Ticket* first = acquire(1001, &state);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(state, uint32_t(CallContext::CallSuccess));
        EXPECT_TRUE(first->IsValid());
        // The first ticket is still in use, so the same object comes back. Each acquire counts as
        // a use and needs its own release.
        Ostrel::Ticket* second = acquire(1001, &state);
        EXPECT_EQ(second, first);
        // Copied as text before the releases, since the ticket must not be touched afterwards.
        // Comparing keys is also surer than comparing pointers, as a new ticket could land at the
        // old address.
        const std::string firstKey = first->GetSessionKey().ToString().CStr();
        store.ReleaseTicket(first);
        store.ReleaseTicket(second);
        EXPECT_EQ(store.FindTicket(1001), nullptr);
        Ostrel::Ticket* third = acquire(1001, &state);
        ASSERT_NE(third, nullptr);
        EXPECT_NE(std::string(third->GetSessionKey().ToString().CStr()), firstKey) << "no new request was sent";
        store.ReleaseTicket(third);
        // A principal the server does not know: no ticket.
        EXPECT_EQ(acquire(5, &state), nullptr);
        // Here the state and the null ticket are all that tell the failure.
        EXPECT_EQ(state, uint32_t(CallContext::CallFailure));
        EXPECT_EQ(store.GetTicketCount(), 0u);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginsPerNameAreLimited)
{
    Ostrel::Core::AcquireInstance();
    {
        // The limit is 3, so logins 1 to 3 pass and the fourth within the minute is refused with
        // 0x80030001 and an empty ticket.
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
        // The count is kept for each name, so tailgunner's first login passes although
        // wingleader's are used up.
        LogIn(session, "tailgunner", other);
        EXPECT_EQ(other.loginResult, 0x00010001u);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginsPerSourceAddressAreLimited)
{
    Ostrel::Core::AcquireInstance();
    {
        // The limit is 4 for one address, whatever the names. The four names below use it up and
        // the fifth login is refused.
        twKitServer::KitServer server({"--accounts", LoginFixture(), "--logins-per-address-per-minute", "4"});
        ASSERT_TRUE(server.IsReady());
        LoginSession session;
        EndPoint* authentication = session.Open(server.GetPort());
        ASSERT_NE(authentication, nullptr);
        session.tickets.SetEndPoint(authentication);
        // Many names from one address: unknown ones count too.
        const char* const names[] = {"wingleader", "guess1", "guess2", "tailgunner"};
        for (const char* name : names)
        {
            LoginOutcome outcome;
            LogIn(session, name, outcome);
            // Checks only that the limit did not strike. The two unknown names are refused too,
            // but with another code, so expecting 0x00010001 would be wrong for them.
            EXPECT_NE(outcome.loginResult, 0x80030001u) << name;
        }
        LoginOutcome refused;
        // This name has logged in just once here, and LoginAndTicketJobs logs it in twice under
        // the default limit for names. The refusal therefore comes from the count for the address.
        LogIn(session, "tailgunner", refused);
        EXPECT_EQ(refused.loginResult, 0x80030001u);
        EXPECT_EQ(refused.ticket.GetLength(), 0u);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginTicketAndSecureConnect)
{
    Ostrel::Core::AcquireInstance();
    {
        // Everything the client's kit logs, at its most verbose, holds no password, key or ticket.
        kitTransportTest::LockedLogCapture log;
        Ostrel::EventLog::SetLevel(Ostrel::EventLog::Debug);
        {
            // An inner block, so the server and everything LoginAndConnect built are gone before
            // the log is searched, and lines written while closing down are searched as well.
            twKitServer::KitServer server({"--accounts", LoginFixture()});
            LoginAndConnect(server);
        }
        ExpectNoSecretIn(log.Lines(), m_ticketTexts);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, SealedTrafficRefusesChangedAndReplayedDatagrams)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture()});
        LoginSession session;
        Ostrel::AuthenticationClient user;
        Ostrel::Ticket* ticket = LogInForTicket(server, session, user);
        ASSERT_NE(ticket, nullptr);
        // Stands only in front of the secure port. The login has already gone straight to the
        // server and is not touched by it.
        ManglingRelay relay(server.GetSecurePort());
        Ostrel::BitStream request;
        uint32_t check = 0;
        ASSERT_TRUE(Ostrel::KerberosAuthentication::BuildConnectionRequest(request, user, *ticket, &check));
        Buffer* connectData = Buffer::Buffer_Copy(*request.GetBuffer());
        Buffer* response = new Buffer(64);
        EndPoint* secure = session.Open(relay.GetPort(), connectData, response);
        ASSERT_NE(secure, nullptr);
        ASSERT_TRUE(secure->IsConnected());
        Ostrel::PRUDPStream* stream = session.manager->GetStream();
        // Taken after the connect, so that only refusals from here on are counted.
        const uint32_t refusedBefore = stream->GetRefusedSealed();

        relay.mangle = true;
        for (uint8_t round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(int(round));
            // The round number is the last byte, so each message differs and an old echo delivered
            // again cannot pass for the new one.
            const uint8_t bytes[] = {'t', 'a', 'l', 'l', 'y', '-', 'h', 'o', round};
            Buffer* message = new Buffer(sizeof(bytes));
            message->WriteAt(bytes, sizeof(bytes), -1);
            ASSERT_TRUE(secure->Send(message, EndPoint::SendReliable).IsSuccess());
            message->Release();
            EXPECT_TRUE(kitTransportTest::WaitFor([&] { return session.Count() >= size_t(round) + 1; }, 20000));
            // Held to the end of the round, so the size and the last message are read as one
            // consistent state.
            std::lock_guard<std::mutex> hold(session.lock);
            ASSERT_EQ(session.received.size(), size_t(round) + 1) << "an echo went missing or came twice";
            EXPECT_EQ(session.received.back(), std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
        }
        // Replays may still be on their way: no message twice.
        usleep(300000);
        // From here datagrams pass once and unchanged, so the disconnect at the end runs
        // undisturbed.
        relay.mangle = false;
        EXPECT_EQ(session.Count(), 3u);
        // Without this the bound below would mean nothing, as 0 >= 0 holds too. With 5 datagrams
        // mangled towards the client, at least 10 refusals are needed. The refusals are those of
        // the client's stream, so mangledToServer has no part in that bound.
        EXPECT_GT(relay.mangledToClient.load(), 0u);
        EXPECT_GT(relay.mangledToServer.load(), 0u);
        // Each mangled datagram to the client came once changed and once replayed: both refused.
        EXPECT_GE(stream->GetRefusedSealed() - refusedBefore, 2 * relay.mangledToClient.load());
        // Refused datagrams are dropped without ending the connection.
        EXPECT_TRUE(secure->IsConnected());
        session.endPoints.pop_back();
        EXPECT_TRUE(session.manager->GetConnectionManager()->DisconnectAndWait(secure));
        connectData->Release();
        response->Release();
        user.GetTicketManager().ReleaseTicket(ticket);
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, NoLoginWithoutTheSealOrAgainstAnotherServerKey)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture()});
        ASSERT_TRUE(server.IsReady());
        // A plain connection to the authentication port is never answered.
        {
            LoginSession session;
            // The scheme is the only difference from the other connects: "prudp:/" asks for a
            // connection without the seal, while the default "prudps:/" asks for a sealed one.
            EndPoint* plain = session.Open(server.GetPort(), nullptr, nullptr, "prudp:/");
            ASSERT_NE(plain, nullptr);
            EXPECT_FALSE(plain->IsConnected());
        }
        // A client that pins another key (a fake server's) cannot talk to this one.
        {
            uint8_t saved[Ostrel::SystemTextSetting::MaxLength];
            // GetValue fills saved and returns the length. Both arguments are evaluated before the
            // string is built, so the bytes are there when it reads them.
            const std::string pinned(reinterpret_cast<const char*>(saved), Ostrel::StreamSeal::ServerKey.GetValue(saved));
            ASSERT_TRUE(Ostrel::StreamSeal::ServerKey.SetValue(
                "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0"));
            {
                // The session lives entirely within the time the other key is set, from its start
                // to its destructor.
                LoginSession session;
                EndPoint* other = session.Open(server.GetPort());
                ASSERT_NE(other, nullptr);
                EXPECT_FALSE(other->IsConnected());
            }
            // The setting belongs to the whole process, so the right key has to be back for the
            // sealed connects of the tests that follow, and for the last case here.
            EXPECT_TRUE(Ostrel::StreamSeal::ServerKey.SetValue(pinned.c_str()));
        }
        // Without accounts the server speaks plain connections only: a sealed connect gets nowhere.
        twKitServer::KitServer plainServer;
        // The right key is set again by now, so the failed connect below is due to this server and
        // not to the key.
        ASSERT_TRUE(plainServer.IsReady());
        LoginSession session;
        EndPoint* sealed = session.Open(plainServer.GetPort());
        ASSERT_NE(sealed, nullptr);
        EXPECT_FALSE(sealed->IsConnected());
    }
    Ostrel::Core::ReleaseInstance();
}

TEST_F(KitServerLogin, LoginTicketAndSecureConnectUnderLoss)
{
    Ostrel::Core::AcquireInstance();
    {
        twKitServer::KitServer server({"--accounts", LoginFixture(), "--loss", "10", "--seed", "7"});
        // Readiness is not checked here because LogInForTicket does it first. The fixed seed keeps
        // the emulated loss repeatable from run to run.
        LoginAndConnect(server);
    }
    Ostrel::Core::ReleaseInstance();
}
TEST_F(KitServerLogin, SecureConnectJobDirectRelayedAndUnderLoss)
{
    Ostrel::Core::AcquireInstance();
    {
        kitTransportTest::LockedLogCapture log;
        Ostrel::EventLog::SetLevel(Ostrel::EventLog::Debug);
        // Collects the texts from all runs on both servers, so the one search at the end covers
        // each of them.
        std::vector<std::string> ticketTexts;
        {
            twKitServer::KitServer server({"--accounts", LoginFixture()});
            ASSERT_TRUE(server.IsReady());
            for (bool relayed : {false, true})
                for (bool throughSecureEndPoint : {false, true})
                {
                    SCOPED_TRACE(std::string(relayed ? "relayed" : "direct") +
                                 (throughSecureEndPoint ? ", secure end point" : ", job"));
                    // An assertion that fails inside returns from SecureConnectJob alone, so the
                    // remaining combinations still run, and the trace above tells which one
                    // failed.
                    SecureConnectJob(server, relayed, throughSecureEndPoint, ticketTexts);
                }
        }
        {
            twKitServer::KitServer lossy({"--accounts", LoginFixture(), "--loss", "10", "--seed", "11"});
            ASSERT_TRUE(lossy.IsReady());
            for (bool relayed : {false, true})
            {
                SCOPED_TRACE(relayed ? "relayed under loss" : "direct under loss");
                // The flag is passed for both choices: under loss the direct connect uses the job
                // and the relayed one uses the secure end point. Both ways and both kinds are
                // covered with two runs instead of four.
                SecureConnectJob(lossy, relayed, relayed, ticketTexts);
            }
        }
        ExpectNoSecretIn(log.Lines(), ticketTexts);
    }
    Ostrel::Core::ReleaseInstance();
}
}  // namespace
