// The back-end login, logout and termination of BackEndServices against twkitserver, a process of
// its own on 127.0.0.1 (the client is the real kit: its stream manager, sealed streams, login and
// ticket jobs, secure connect and registration). A login makes credentials with both ids, the
// secure end point and the public URL registered with the network object; refused logins, a
// silent server and hostile answers end in a failure with everything torn down; termination waits
// for a running login; a destroyed object logs out first.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../kit/Transport/TransportTestSupport.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/RemoteLogDeviceServer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Records/DataRecord.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/BackEndServices.h"
#include "kit/Services/JobBackEndServices.h"
#include "kit/Services/JobBackEndServicesLogin.h"
#include "kit/Services/JobBackEndServicesTerminate.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Services/SecureConnectionClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamManager.h"

namespace kitBackEndTest
{
using Ostrel::BackEndServices;
using Ostrel::CallContext;
using Ostrel::Credentials;
using Ostrel::String;

// The password that the accounts fixture must hold for "wingleader": the logins under that name
// that are expected to succeed use it. It is also sent with the unknown name "nobody", so that
// there the name alone causes the refusal.
const char* const kLeaderPassword = "Spitfire-Mk1a";

// Extra login data: the client's build.
class LoginBuild : public Ostrel::DataRecord<LoginBuild>
{
public:
    static const char* const TypeName;
    // std::tie makes a tuple of references, so this overload gives const references for reading,
    // while the one below gives references through which the record can be filled in. A new field
    // has to go into both, or the two would describe different records.
    auto Fields() const { return std::tie(build); }
    auto Fields() { return std::tie(build); }
    uint32_t build = 1944;
};
const char* const LoginBuild::TypeName = "LoginBuild";

std::string AccountsFixture()
{
    // When TW_SOURCE_DIR is not set the path becomes ./tests/kit/fixtures/accounts.txt, which is
    // found only if the test runs from the source root. The null check is needed because a
    // std::string must not be built from a null pointer.
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

// The network object's public URL of a connection id, or an empty text.
std::string PublicURLOf(uint32_t connectionId)
{
    Ostrel::StationURLList urls;
    // With no network object the list stays empty and the result is the same empty text as for an
    // id that is not registered. Callers compare with "" to show that a logout took the URL back.
    if (Ostrel::Network* network = Ostrel::Network::GetInstance())
        network->GetPublicURLs(urls);
    for (const Ostrel::StationURL& url : urls)
        if (uint32_t(url.GetCVConnectionID()) == connectionId)
            return url.CStr();
    return "";
}

// The step labels a job ran, without the class name.
std::vector<std::string> StepsOf(const Ostrel::Job* job)
{
    std::vector<std::string> steps;
    if (job == nullptr)
        return steps;
    // The cast is not checked at run time, so the job passed in must be one of the back-end jobs:
    // login, logout or terminate. A null job has already given an empty list, which equals none of
    // the expected sequences.
    for (const char* label : static_cast<const Ostrel::JobBackEndServices*>(job)->GetSteps())
    {
        const std::string text = label;
        // Keeps what follows the first "::", so a label such as Class::CompleteLogin becomes
        // CompleteLogin. Each label must hold that separator.
        steps.push_back(text.substr(text.find("::") + 2));
    }
    return steps;
}

typedef std::vector<std::string> Steps;
// The whole path of a login that succeeds without a special server, compared element by element,
// so order counts. ConnectToSpecialConnection, at index 7, is entered even when there is no such
// server. The special server test inserts its extra step at index 8, so a step added before that
// point moves the index there too.
const Steps kLoginSteps = {"ValidateArguments", "ConnectToAuthenticationService", "ProcessAuthConnectionResult",
                           "Authenticate", "ProcessAuthenticationResult", "ConnectToSecureConnectionService",
                           "ProcessSecConnConnectionResult", "ConnectToSpecialConnection",
                           "RegisterURLs", "CompleteLogin", "DisconnectFromAuthenticationService",
                           "ProcessAuthDisconnectionResult"};
// The whole path of a logout from a full session. The connections go first, then the protocols and
// the credentials, and the stream manager that carried them goes last. The step for the special
// connection runs even without one; with one, its result step follows at index 1.
const Steps kLogoutSteps = {"DisconnectFromSpecialSecureConnection", "DisconnectFromSecureConnectionService",
                            "ProcessSecConnDisconnectionResult", "UnregisterAllProtocols", "MarkCredentialsInvalid",
                            "TerminateStreamManager", "WaitForStreamManagerTermination", "CompleteLogout"};
// A logout with nothing connected.
const Steps kEmptyLogoutSteps = {"DisconnectFromSpecialSecureConnection", "UnregisterAllProtocols",
                                 "MarkCredentialsInvalid", "TerminateStreamManager",
                                 "WaitForStreamManagerTermination", "CompleteLogout"};

// What one call of LogIn produced. If started is false the login was never accepted and the other
// fields keep their initial values, so tests look at started before they trust the rest.
struct LoginOutcome
{
    bool started = false;
    uint32_t state = 0;
    uint32_t code = 0;
    uint32_t resultOut = 0;
    // Starts as a pointer that is not null and must never be followed. A failed login is expected
    // to set the caller's pointer to null, and with a null start a login that left it alone would
    // pass the same check.
    Credentials* credentials = reinterpret_cast<Credentials*>(1);
    std::chrono::milliseconds took{0};
};

LoginOutcome LogIn(BackEndServices& services, const char* name, const char* password, uint16_t port)
{
    LoginOutcome out;
    CallContext login;
    Ostrel::Result result;
    String text;
    const auto start = std::chrono::steady_clock::now();
    // The login gets the addresses of the result, the credentials pointer and the text, all locals
    // of this function. They have to outlive the running job, which is why the function waits for
    // the context before it returns.
    out.started = services.Login(&login, &result, name, password, "127.0.0.1", port, &out.credentials, &text);
    if (!out.started)
        return out;
    // The bound is twice the effective default login timeout of 30000, so a login that fails at
    // its own deadline still finishes within the wait. A login that hangs shows up as a failed
    // expectation instead of blocking the test run.
    EXPECT_TRUE(login.Wait(60000));
    out.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    out.state = login.GetState();
    out.code = login.GetResult().GetReturnCode();
    // The same code is delivered twice, through the context and through the Result argument. Both
    // are kept so that tests can check that they agree.
    out.resultOut = result.GetReturnCode();
    return out;
}

class KitServerBackEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the core and the network are acquired, so that the sockets opened later
        // bind to loopback. The setting is static and shared by the whole process.
        ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
        Ostrel::Core::AcquireInstance();
        Ostrel::Network::Acquire();
    }
    void TearDown() override
    {
        // Releases in the reverse order of SetUp, the network before the core. The bind address is
        // put back last because, being static, it would otherwise carry over into later tests in
        // the same process.
        Ostrel::Network::ReleaseInstance();
        Ostrel::Core::ReleaseInstance();
        Ostrel::Socket::BindAddress.SetValue("0.0.0.0");
    }
};

// A notification handler that only counts.
class NoteEvents : public Ostrel::NotificationEventHandler
{
public:
    void ProcessNotificationEvent(const Ostrel::NotificationEvent&) override { ++count; }
    int count = 0;
};

// Runs two sessions on one object. The first ends through a second login that fails, the second
// through a plain logout, and both must leave the same empty state behind.
TEST_F(KitServerBackEnd, LoginRegistersTheStationAndLogoutUndoesIt)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture()});
    ASSERT_TRUE(server.IsReady());
    // Declared after the server and therefore destroyed before it, so a logout started by the
    // destructor still has the server object alive. The tests below keep the same order.
    Ostrel::Convene services;
    services.SetLoginTimeout(20000);
    // Starting at 0, the greater-than check demands a connection id other than zero in the first
    // round and an id above the first session's in the second. The copy also serves the URL check
    // after the logout, when the credentials are gone.
    uint32_t lastConnection = 0;
    // A second login after the logout makes new credentials.
    EXPECT_FALSE(services.IsRemoteLogEnabled());
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Remote logging off (the default) in the first round, on in the second.
        if (round == 1)
            services.EnableRemoteLog();
        const LoginOutcome login = LogIn(services, "wingleader", kLeaderPassword, server.GetPort());
        ASSERT_TRUE(login.started);
        ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
        EXPECT_EQ(login.code, 0x00010001u);
        EXPECT_EQ(login.resultOut, 0x00010001u);
        EXPECT_EQ(StepsOf(services.GetLoginJob()), kLoginSteps);
        Credentials* credentials = login.credentials;
        ASSERT_NE(credentials, nullptr);
        // The caller receives the object's own pointer and not a copy. It is valid only while the
        // session lasts, so nothing reads it after the logout below.
        EXPECT_EQ(credentials, services.GetCredentials());
        EXPECT_EQ(credentials->GetPrincipalId(), 1000u);
        EXPECT_GT(credentials->GetConnectionId(), lastConnection);
        lastConnection = credentials->GetConnectionId();
        EXPECT_STREQ(credentials->GetUserName().CStr(), "wingleader");
        // The secure end point serves every protocol now, the ticket granting one too.
        Ostrel::EndPoint* secure = credentials->GetEndPoint(11);
        ASSERT_NE(secure, nullptr);
        EXPECT_TRUE(secure->IsConnected());
        EXPECT_EQ(secure->GetURL().GetPort(), server.GetSecurePort());
        EXPECT_EQ(credentials->GetEndPoint(10), secure);
        EXPECT_TRUE(services.GetSecureConnectionClient()->IsConnected());
        EXPECT_EQ(services.GetAuthenticationClient()->GetPrincipalId(), 1000u);
        // Remote logging was switched on before the login of round 1. The trusted caller is that
        // session's secure end point, so it can be known only once the login has connected it.
        if (round == 0)
            EXPECT_EQ(services.GetRemoteLogServer(), nullptr);
        else
        {
            ASSERT_NE(services.GetRemoteLogServer(), nullptr);
            EXPECT_EQ(services.GetRemoteLogServer()->GetTrustedCaller(), secure);
        }
        // The notification server: protocol 14 on the login's broker, taking events from the
        // secure end point only.
        Ostrel::NotificationEventManager* notifications = services.GetNotificationServer();
        ASSERT_NE(notifications, nullptr);
        EXPECT_EQ(notifications->GetProtocolId(), 14);
        EXPECT_EQ(notifications->GetBroker(), services.GetStreamManager()->GetBroker());
        NoteEvents noted;
        // Registering the same handler twice is refused. The handler is a local of this round, so
        // it has to be unregistered before the round ends, or the manager could be left with a
        // pointer to a dead object.
        EXPECT_TRUE(services.RegisterNotificationHandler(&noted));
        EXPECT_FALSE(services.RegisterNotificationHandler(&noted));
        EXPECT_TRUE(services.UnregisterNotificationHandler(&noted));
        // The public URL as the server saw the datagrams, under the connection id.
        const std::string publicUrl = PublicURLOf(credentials->GetConnectionId());
        EXPECT_NE(publicUrl.find("address=127.0.0.1"), std::string::npos) << publicUrl;
        // On loopback nothing rewrites the source port between client and server, so the port the
        // server saw must be the stream manager's own local port.
        EXPECT_EQ(Ostrel::StationURL(publicUrl.c_str()).GetPort(), services.GetStreamManager()->GetLocalPort());

        if (round == 0)
        {
            // A login while logged in fails once authenticated credentials are found, and that
            // failure logs the session out.
            const LoginOutcome again = LogIn(services, "wingleader", kLeaderPassword, server.GetPort());
            ASSERT_TRUE(again.started);
            EXPECT_EQ(again.state, uint32_t(CallContext::CallFailure));
            EXPECT_EQ(again.code, 0x80030001u) << std::hex << again.code;
            EXPECT_EQ(again.credentials, nullptr);
        }
        else
        {
            EXPECT_TRUE(services.LogoutBlocking(services.GetCredentials()));
            EXPECT_EQ(StepsOf(services.GetLogoutJob()), kLogoutSteps);
        }
        // Reached from both branches, so these checks hold for the failed second login as well as
        // for the plain logout. With the notification server gone, registering a handler is
        // refused too.
        EXPECT_EQ(services.GetCredentials(), nullptr);
        EXPECT_EQ(services.GetStreamManager(), nullptr);
        EXPECT_EQ(services.GetRemoteLogServer(), nullptr);
        EXPECT_EQ(services.GetNotificationServer(), nullptr);
        EXPECT_FALSE(services.RegisterNotificationHandler(&noted));
        EXPECT_EQ(PublicURLOf(lastConnection), "");
    }
}

TEST_F(KitServerBackEnd, ALoginWithExtraDataLogsIn)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture()});
    ASSERT_TRUE(server.IsReady());
    Ostrel::Convene services;
    // An empty holder is a plain login; one with a record sends it along (the server reads it as a
    // record of its own and answers the login alike).
    Ostrel::DataHolder empty;
    Ostrel::DataHolder build(new LoginBuild());
    for (const Ostrel::DataHolder* data : {&empty, &build})
    {
        SCOPED_TRACE(data->IsEmpty() ? "empty" : "with a record");
        CallContext login;
        Credentials* credentials = nullptr;
        // This overload takes the extra data as a pointer to a holder and has no Result argument,
        // so the outcome is read from the context alone.
        ASSERT_TRUE(services.Login(&login, "wingleader", kLeaderPassword, "127.0.0.1", server.GetPort(), data,
                                   &credentials, nullptr));
        ASSERT_TRUE(login.Wait(60000));
        ASSERT_EQ(login.GetState(), uint32_t(CallContext::CallSuccess)) << std::hex << login.GetResult().GetReturnCode();
        ASSERT_NE(credentials, nullptr);
        EXPECT_EQ(credentials->GetPrincipalId(), 1000u);
        EXPECT_EQ(StepsOf(services.GetLoginJob()), kLoginSteps);
        // The logout is needed before the next pass of the loop: a login on an object that still
        // holds authenticated credentials fails, as the test above shows.
        EXPECT_TRUE(services.LogoutBlocking(credentials));
    }
}

TEST_F(KitServerBackEnd, RefusedLoginsTearEverythingDown)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture()});
    ASSERT_TRUE(server.IsReady());
    struct Case
    {
        const char* name;
        const char* password;
        uint32_t code;
        Steps steps;
    };
    // The refusal is read in ProcessAuthenticationResult, and the job then jumps to
    // CompleteLogout. No step towards the secure server may appear.
    const Steps refused = {"ValidateArguments", "ConnectToAuthenticationService", "ProcessAuthConnectionResult",
                           "Authenticate", "ProcessAuthenticationResult", "CompleteLogout"};
    // An empty name and a null password both stop in ValidateArguments and share one code. A wrong
    // password and an unknown name take the same path through the server and differ only in the
    // code, 0x80030065 against 0x80030064.
    const Case cases[] = {
        // No connection attempt at all.
        {"", kLeaderPassword, 0x8001000A, {"ValidateArguments", "CompleteLogout"}},
        {"wingleader", nullptr, 0x8001000A, {"ValidateArguments", "CompleteLogout"}},
        {"wingleader", "not-the-password", 0x80030065, refused},
        {"nobody", kLeaderPassword, 0x80030064, refused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new object for each case, so the login and logout jobs inspected below belong to this
        // case and not to an earlier one.
        BackEndServices services;
        const LoginOutcome login = LogIn(services, c.name, c.password, server.GetPort());
        ASSERT_TRUE(login.started);
        EXPECT_EQ(login.state, uint32_t(CallContext::CallFailure));
        EXPECT_EQ(login.code, c.code) << std::hex << login.code;
        EXPECT_EQ(login.resultOut, c.code);
        EXPECT_EQ(login.credentials, nullptr);
        EXPECT_EQ(services.GetCredentials(), nullptr);
        EXPECT_EQ(StepsOf(services.GetLoginJob()), c.steps);
        // The logout that follows finds nothing connected.
        EXPECT_EQ(StepsOf(services.GetLogoutJob()), kEmptyLogoutSteps);
    }
}

TEST_F(KitServerBackEnd, ASpecialServerIsConnectedAndServesItsProtocols)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--special-protocols", "20,21"});
    ASSERT_TRUE(server.IsReady());
    ASSERT_NE(server.GetSpecialPort(), 0);
    BackEndServices services;
    const LoginOutcome login = LogIn(services, "wingleader", kLeaderPassword, server.GetPort());
    ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
    Credentials* credentials = login.credentials;
    ASSERT_NE(credentials, nullptr);
    EXPECT_EQ(credentials->GetSpecialProtocols(), std::vector<uint8_t>({20, 21}));
    // The credentials choose an end point by protocol number. With "20,21" given to the server, 20
    // and 21 lead to the special end point, while 11 stays on the secure one.
    Ostrel::EndPoint* special = credentials->GetEndPoint(21);
    ASSERT_NE(special, nullptr);
    EXPECT_TRUE(special->IsConnected());
    EXPECT_EQ(special->GetURL().GetPort(), server.GetSpecialPort());
    EXPECT_EQ(credentials->GetEndPoint(20), special);
    Ostrel::EndPoint* secure = credentials->GetEndPoint(11);
    ASSERT_NE(secure, nullptr);
    EXPECT_NE(secure, special);
    EXPECT_EQ(secure->GetURL().GetPort(), server.GetSecurePort());
    // The ticket-granting protocol stays on the authentication end point (the secure one now).
    EXPECT_EQ(credentials->GetEndPoint(10), secure);
    Steps steps = kLoginSteps;
    // Index 8 lies between ConnectToSpecialConnection and RegisterURLs, so the result of the
    // special connection is handled before the station registers.
    steps.insert(steps.begin() + 8, "ProcessSpecialConnResult");
    EXPECT_EQ(StepsOf(services.GetLoginJob()), steps);
    EXPECT_TRUE(services.LogoutBlocking(credentials));
    EXPECT_EQ(services.GetCredentials(), nullptr);
    steps = kLogoutSteps;
    // Index 1 is directly after DisconnectFromSpecialSecureConnection: the special connection is
    // fully closed before the secure one is touched.
    steps.insert(steps.begin() + 1, "ProcessSpecialDisconnectionResult");
    EXPECT_EQ(StepsOf(services.GetLogoutJob()), steps);
}

TEST_F(KitServerBackEnd, TheSecureServersOwnPrincipalSkipsToCompletion)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--secure-login", "tailgunner"});
    ASSERT_TRUE(server.IsReady());
    BackEndServices services;
    const LoginOutcome login = LogIn(services, "tailgunner", "Gunner#42", server.GetPort());
    ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
    ASSERT_NE(login.credentials, nullptr);
    // These are the secure server's own ids, the same PID=2 and CID=1 that stand in the URL built
    // in the empty URL test. They do not come from a registration, since none takes place on this
    // path.
    EXPECT_EQ(login.credentials->GetPrincipalId(), 2u);
    EXPECT_EQ(login.credentials->GetConnectionId(), 1u);
    // No secure connection, no registration; the URL still goes to the network object.
    EXPECT_EQ(login.credentials->GetEndPoint(11), nullptr);
    EXPECT_NE(PublicURLOf(1), "");
    // ConnectToSecureConnectionService is entered but goes straight on to CompleteLogin, leaving
    // out the result step, the special connection and RegisterURLs. The authentication service is
    // still disconnected afterwards as in a full login.
    EXPECT_EQ(StepsOf(services.GetLoginJob()),
              Steps({"ValidateArguments", "ConnectToAuthenticationService", "ProcessAuthConnectionResult", "Authenticate",
                     "ProcessAuthenticationResult", "ConnectToSecureConnectionService", "CompleteLogin",
                     "DisconnectFromAuthenticationService", "ProcessAuthDisconnectionResult"}));
    EXPECT_TRUE(services.LogoutBlocking(login.credentials));
    EXPECT_EQ(PublicURLOf(1), "");
}

TEST_F(KitServerBackEnd, AHostileSecureURLFailsTheLoginConnectingNowhere)
{
    const char* const hostile[] = {
        "prudp:/address=127.0.0.1;port=9",  // not sealed
        "prudps:/port=9",                   // no address
        "prudps:/address=127.0.0.1",        // no port
        "not a station URL",
    };
    for (const char* text : hostile)
    {
        SCOPED_TRACE(text);
        // The URL text is a start option of the server, so each text needs a server of its own.
        twKitServer::KitServer server({"--accounts", AccountsFixture(), "--secure-url-text", text});
        ASSERT_TRUE(server.IsReady());
        BackEndServices services;
        const LoginOutcome login = LogIn(services, "wingleader", kLeaderPassword, server.GetPort());
        ASSERT_TRUE(login.started);
        EXPECT_EQ(login.state, uint32_t(CallContext::CallFailure));
        EXPECT_EQ(login.code, 0x8001000Au) << std::hex << login.code;
        EXPECT_EQ(login.credentials, nullptr);
        EXPECT_EQ(services.GetCredentials(), nullptr);
        // The password was accepted by this point, so the failure comes from the URL alone.
        // ConnectToSecureConnectionService rejects it itself: ProcessSecConnConnectionResult is
        // absent, which shows that no connection was begun.
        const Steps steps = {"ValidateArguments", "ConnectToAuthenticationService", "ProcessAuthConnectionResult",
                             "Authenticate", "ProcessAuthenticationResult", "ConnectToSecureConnectionService",
                             "CompleteLogout"};
        EXPECT_EQ(StepsOf(services.GetLoginJob()), steps);
    }
}

TEST_F(KitServerBackEnd, ASilentServerFailsTheLoginAtItsOneDeadline)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--login-answer", "silence"});
    ASSERT_TRUE(server.IsReady());
    BackEndServices services;
    // One budget of 1500 ms covers both connecting and the login call. The checks below allow 100
    // ms of slack under it, and their upper bound of 10 s lies well below the 30 s default, so a
    // login that ignored this setting would be noticed.
    services.SetLoginTimeout(1500);
    const LoginOutcome login = LogIn(services, "wingleader", kLeaderPassword, server.GetPort());
    ASSERT_TRUE(login.started);
    EXPECT_EQ(login.state, uint32_t(CallContext::CallFailure));
    EXPECT_EQ(login.code, 0x8001000Bu) << std::hex << login.code;
    // The connection took part of the time: the call got only what was left of the same deadline.
    EXPECT_GE(login.took.count(), 1400);
    EXPECT_LT(login.took.count(), 10000);
    EXPECT_EQ(services.GetCredentials(), nullptr);
}

// A port P on 127.0.0.1 whose P + 1 was free a moment ago.
uint16_t FreePortPair()
{
    // Tries up to 50 times, since the port after the one the system picks may be in use. The
    // result is 0 when no pair was found, and the caller must check for that.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port is still 0 from the zeroed structure, so the system picks a free one, and
        // getsockname then reads back which it was.
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        const uint16_t port = ntohs(address.sin_port);
        const int next = socket(AF_INET, SOCK_DGRAM, 0);
        address.sin_port = htons(uint16_t(port + 1));
        // The first socket stays open while the neighbour is tried, so both ports are known to be
        // free at the same moment. The limit is tested first and keeps port + 1 in range: 65535 +
        // 1 would wrap to 0, and binding to 0 succeeds on some other port.
        const bool free = port < 65000 && bind(next, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        // Both sockets are closed whatever the result, because the server has to bind these two
        // ports itself.
        close(next);
        close(fd);
        if (free)
            return port;
    }
    return 0;
}

TEST_F(KitServerBackEnd, AnEmptySecureURLIsBuiltFromTheHostAndPortPlusOne)
{
    const uint16_t port = FreePortPair();
    ASSERT_NE(port, 0);
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--secure-url", "empty"},
                                  "127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(server.IsReady());
    // With an empty URL the client has only the host and port of its login to work from. If the
    // server listens on 40000, the secure server must be on 40001. This confirms the setup before
    // the login relies on it.
    ASSERT_EQ(server.GetSecurePort(), port + 1);
    BackEndServices services;
    const LoginOutcome login = LogIn(services, "wingleader", kLeaderPassword, server.GetPort());
    ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
    const auto* job = static_cast<const Ostrel::JobBackEndServicesLogin*>(services.GetLoginJob());
    ASSERT_NE(job, nullptr);
    // Address and port follow from the login's arguments, while the remaining fields are fixed
    // values the client fills in, since the server sent none.
    const Ostrel::StationURL expected(("prudps:/address=127.0.0.1;port=" + std::to_string(port + 1) +
                                       ";stream=3;sid=1;PID=2;CID=1;type=2")
                                          .c_str());
    EXPECT_EQ(job->GetSecureURL(), expected) << job->GetSecureURL().CStr();
    EXPECT_TRUE(services.LogoutBlocking(services.GetCredentials()));
}

TEST_F(KitServerBackEnd, JobsExcludeEachOtherAndTerminateWaitsForTheLogin)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--login-answer", "silence"});
    ASSERT_TRUE(server.IsReady());
    BackEndServices services;
    // Left at 0: the default.
    EXPECT_EQ(services.GetLoginTimeout(), 0u);
    EXPECT_EQ(services.GetEffectiveLoginTimeout(), 30000u);

    // Without credentials a logout completes at once.
    {
        // The state is read without any wait, so the context must already be finished when Logout
        // returns.
        CallContext logout;
        ASSERT_TRUE(services.Logout(&logout, nullptr));
        EXPECT_EQ(logout.GetState(), uint32_t(CallContext::CallSuccess));
        EXPECT_EQ(logout.GetResult().GetReturnCode(), 0x00010001u);
    }

    CallContext login;
    Credentials* credentials = nullptr;
    // Read just before the login so that its deadline can be bracketed. The job set it between
    // this reading and the later one, so it must lie from before + 30000 up to now + 30000.
    const Ostrel::Time before = Ostrel::Time::GetTime();
    ASSERT_TRUE(services.Login(&login, nullptr, "wingleader", kLeaderPassword, "127.0.0.1", server.GetPort(),
                               &credentials, nullptr));
    const auto* job = static_cast<const Ostrel::JobBackEndServicesLogin*>(services.GetLoginJob());
    ASSERT_NE(job, nullptr);
    EXPECT_GE(job->GetDeadline().GetValue(), before.GetValue() + 30000);
    EXPECT_LE(job->GetDeadline().GetValue(), Ostrel::Time::GetTime().GetValue() + 30000);

    // While it runs: another login and a logout are refused, their contexts untouched.
    {
        CallContext second;
        EXPECT_FALSE(services.Login(&second, nullptr, "wingleader", kLeaderPassword, "127.0.0.1", server.GetPort(),
                                    nullptr, nullptr));
        // A refused call returns false and leaves the context Available, so no completion will
        // ever arrive for it and nobody should wait on it.
        EXPECT_EQ(second.GetState(), uint32_t(CallContext::Available));
        CallContext logout;
        EXPECT_FALSE(services.Logout(&logout, services.GetCredentials()));
        EXPECT_EQ(logout.GetState(), uint32_t(CallContext::Available));
    }

    // Terminate waits for the login (failing at its deadline here: the server is silent), then
    // finds nothing to log out.
    services.SetLoginTimeout(1000);
    CallContext terminate;
    ASSERT_TRUE(services.Terminate(&terminate));
    // The login is still pending on a silent server, so Terminate has been accepted but cannot
    // have completed yet.
    EXPECT_FALSE(terminate.IsFinished());
    ASSERT_TRUE(terminate.Wait(60000));
    // Terminate may finish only after the login has. This also means that the login no longer
    // writes to the context and the pointer declared above.
    EXPECT_TRUE(login.IsFinished());
    EXPECT_EQ(login.GetState(), uint32_t(CallContext::CallFailure));
    EXPECT_EQ(login.GetResult().GetReturnCode(), 0x8001000Bu);
    EXPECT_EQ(terminate.GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_EQ(terminate.GetResult().GetReturnCode(), 0x00010001u);
    const auto* terminating = static_cast<const Ostrel::JobBackEndServicesTerminate*>(services.GetTerminateJob());
    ASSERT_NE(terminating, nullptr);
    // The login had 30 s: many 100 ms polls went by.
    EXPECT_GT(terminating->GetPendingPolls(), 5u);
    // StepLogoutComplete is missing because the failed login left no credentials and no logout was
    // started. The next test, which terminates a live session, has it as a third step.
    EXPECT_EQ(StepsOf(terminating), Steps({"StepWaitOnPendingJobs", "StepInitLogoutIfRequired"}));
    EXPECT_EQ(credentials, nullptr);
    EXPECT_EQ(services.GetCredentials(), nullptr);
}

TEST_F(KitServerBackEnd, TerminateAfterALoginLogsOutAndDestructionDoesItToo)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture()});
    ASSERT_TRUE(server.IsReady());
    {
        BackEndServices services;
        ASSERT_EQ(LogIn(services, "wingleader", kLeaderPassword, server.GetPort()).state,
                  uint32_t(CallContext::CallSuccess));
        // Copied out now because the credentials are gone once Terminate has completed, and the
        // URL check still needs the id.
        const uint32_t connection = services.GetCredentials()->GetConnectionId();
        CallContext terminate;
        ASSERT_TRUE(services.Terminate(&terminate));
        ASSERT_TRUE(terminate.Wait(30000));
        EXPECT_EQ(terminate.GetState(), uint32_t(CallContext::CallSuccess));
        EXPECT_EQ(terminate.GetResult().GetReturnCode(), 0x00010001u);
        EXPECT_EQ(services.GetCredentials(), nullptr);
        EXPECT_EQ(PublicURLOf(connection), "");
        EXPECT_EQ(StepsOf(services.GetTerminateJob()),
                  Steps({"StepWaitOnPendingJobs", "StepInitLogoutIfRequired", "StepLogoutComplete"}));
        // Terminate does not take a shortcut: it starts an ordinary logout job, which runs the
        // same steps as a direct logout.
        EXPECT_EQ(StepsOf(services.GetLogoutJob()), kLogoutSteps);
    }
    // At the most verbose level: the error line, and never the password.
    kitTransportTest::LockedLogCapture log;
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Debug);
    uint32_t connection = 0;
    {
        // The object leaves this block while still logged in, so its destructor has to do the
        // blocking Terminate. The connection id is copied to the outer variable first, for the
        // check after the object is gone.
        Ostrel::Convene services;
        const LoginOutcome login = LogIn(services, "tailgunner", "Gunner#42", server.GetPort());
        ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
        connection = login.credentials->GetConnectionId();
        EXPECT_NE(PublicURLOf(connection), "");
    }
    // The two literals join into one text, which has to match the logged wording exactly,
    // including the two spaces after "done."
    EXPECT_TRUE(log.Contains("BackEndServices is destroyed with valid credentials, a blocking Terminate will now be "
                             "done.  You should call Logout or Terminate prior to the object destruction."));
    // The logout ran to its end before the destructor returned.
    EXPECT_EQ(PublicURLOf(connection), "");
    // The capture has been running since before the login, so the search for the password covers
    // the login, the session and the logout made by the destructor.
    for (const std::string& line : log.Lines())
    {
        EXPECT_EQ(line.find("Gunner#42"), std::string::npos) << line;
    }
}
}  // namespace kitBackEndTest
