#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "NET_TestPeer.h"
#include "Network/NET_DebugSocket.h"
#include "Network/NET_Startup.h"
#include "RUDP_Startup.h"
#include "TW_TestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;

class NetDebug : public ::testing::Test
{
protected:
    void SetUp() override { net_Startup(false); }
    void TearDown() override
    {
        net_Shutdown();
        net_SetDebugListenHost(nullptr);
        rudp_set_interface_scan(nullptr);
    }

    // A client connected to the peer, which has accepted it.
    netDebugClient* Connect(netTestPeer& peer, bool blocking = false)
    {
        netDebugClient* client = netDebugClient_Create("127.0.0.1", peer.Port(), 1, blocking);
        EXPECT_TRUE(netDebugClient_IsConnected(client));
        EXPECT_TRUE(peer.Accept());
        return client;
    }
};

int NoInterfaces(rudpInterface*, int)
{
    return 0;
}
} // namespace

TEST(NetStartup, StartUpAndShutDownFollowTheLibraryCount)
{
    EXPECT_FALSE(net_IsStarted());
    net_Startup(true);
    EXPECT_TRUE(net_IsStarted());
    EXPECT_TRUE(net_GetRetailFlag());
    net_SetSecureSockets(true);
    net_Shutdown();
    EXPECT_FALSE(net_IsStarted());
    net_Shutdown();
    EXPECT_FALSE(net_IsStarted());
    EXPECT_EQ(0, rudp_initialize_count()) << "a repeated shut-down does not unbalance the library";
}

// Each failed attempt but the last notes its retry on the console of a traced run; otherwise a
// connection that cannot be made says so in the one line of its last attempt.
TEST_F(NetDebug, ClientRetriesAboutOneSecondApartAndThenGivesUp)
{
    netTestClosedPort closed;
    const uint16_t port = closed.Port();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    struct Case
    {
        std::vector<std::string> arguments;
        int retryLines;
    };
    for (const Case& c : {Case{{"tarnwing", "-trace"}, 2}, Case{{"tarnwing"}, 0}})
    {
        SCOPED_TRACE(c.arguments.size());
        twScopedEnvironment environment(c.arguments);
        testing::internal::CaptureStdout();
        const Clock::time_point start = Clock::now();
        netDebugClient* client = netDebugClient_Create("127.0.0.1", port, 3, false);
        const Clock::duration elapsed = Clock::now() - start;
        const std::string out = testing::internal::GetCapturedStdout();

        EXPECT_FALSE(netDebugClient_IsConnected(client));
        EXPECT_EQ(c.retryLines, twCountOf(out, "netDebugClient_Create failed connecting to " + where + ". Retrying.\n"));
        EXPECT_EQ(1, twCountOf(out, "netDebugClient_Create failed irrevocably connecting to " + where + ".\n"));
        EXPECT_EQ(c.retryLines + 1, twCountOf(out, "\n")) << out;
        EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
        EXPECT_LT(elapsed, std::chrono::milliseconds(8000));

        // Commands on an unconnected client fail at once.
        uint8_t byte = 7;
        EXPECT_FALSE(netDebugClient_Send(client, "x", 1));
        EXPECT_FALSE(netDebugClient_ReceiveByte(client, &byte));
        EXPECT_EQ(0, byte);
        netDebugClient_Destroy(client);
    }
}

TEST_F(NetDebug, ClientWithNoAttemptsOrNoAddressDoesNotLoop)
{
    netTestClosedPort closed;
    const uint16_t port = closed.Port();
    for (int attempts : {0, -5})
    {
        const Clock::time_point start = Clock::now();
        netDebugClient* client = netDebugClient_Create("127.0.0.1", port, attempts, false);
        EXPECT_FALSE(netDebugClient_IsConnected(client));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
        netDebugClient_Destroy(client);
    }
    testing::internal::CaptureStdout();
    netDebugClient* client = netDebugClient_Create(nullptr, port, 10, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(netDebugClient_IsConnected(client));
    EXPECT_EQ(1, twCountOf(out, "irrevocably"));
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, ClientConnectsOnALaterAttempt)
{
    // The port is held from the start and only begins listening later.
    netTestPeer peer(0, false);
    ASSERT_TRUE(peer.IsListening());
    bool listened = false;
    std::thread late([&peer, &listened] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        listened = peer.Listen();
    });
    twScopedEnvironment traced({"tarnwing", "-trace"});
    testing::internal::CaptureStdout();
    // Attempts are about a second apart and the listener starts half-way between the first two;
    // a loaded machine may start either late, so the client has attempts to spare.
    netDebugClient* client = netDebugClient_Create("127.0.0.1", peer.Port(), 10, false);
    const std::string out = testing::internal::GetCapturedStdout();
    late.join();
    ASSERT_TRUE(listened);
    ASSERT_TRUE(netDebugClient_IsConnected(client)) << out;
    EXPECT_GE(twCountOf(out, "Retrying."), 1);
    EXPECT_EQ(0, twCountOf(out, "irrevocably"));
    EXPECT_TRUE(peer.Accept(5000));
    EXPECT_TRUE(netDebugClient_SendByte(client, 42));
    uint8_t byte = 0;
    EXPECT_TRUE(peer.Receive(&byte, 1));
    EXPECT_EQ(42, byte);
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, WaitingForTheNetworkUsesUpAttemptsButLoopbackNeedsNone)
{
    net_Shutdown();
    rudp_set_interface_scan(NoInterfaces);
    net_Startup(false);
    ASSERT_EQ(-1, rudp_network_available());

    twScopedEnvironment traced({"tarnwing", "-trace"});
    testing::internal::CaptureStdout();
    const Clock::time_point start = Clock::now();
    netDebugClient* client = netDebugClient_Create("192.0.2.1", 5002, 2, false);
    const Clock::duration elapsed = Clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(netDebugClient_IsConnected(client));
    EXPECT_EQ(2, twCountOf(out, "rudp_network_available returned 0xffffffff. Waiting for network to become available.\n"));
    EXPECT_EQ(1, twCountOf(out, "failed irrevocably connecting to 192.0.2.1:5002."));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
    netDebugClient_Destroy(client);

    netTestPeer peer;
    client = netDebugClient_Create("127.0.0.1", peer.Port(), 1, false);
    EXPECT_TRUE(netDebugClient_IsConnected(client)) << "a loop-back peer is reached without a network";
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, RetailRunsMakeNoDevelopmentConnections)
{
    net_Shutdown();
    net_Startup(true);
    netTestPeer peer;
    testing::internal::CaptureStdout();
    netDebugClient* client = netDebugClient_Create("127.0.0.1", peer.Port(), 3, false);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(netDebugClient_IsConnected(client));
    EXPECT_FALSE(peer.Accept(100)) << "nothing reached the server";
    netDebugClient_Destroy(client);

    twLogCapture log;
    EXPECT_EQ(nullptr, netDebugSession_Create(0));
}

TEST_F(NetDebug, FramedSendsUseLittleEndianWordsAndUnterminatedTexts)
{
    netTestPeer peer;
    netDebugClient* client = Connect(peer);
    int nodelay = 0;
    socklen_t len = sizeof(nodelay);
    getsockopt(client->socket->socket, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len);
    EXPECT_NE(0, nodelay) << "the client disables send coalescing";

    EXPECT_TRUE(netDebugClient_SendByte(client, 0xAB));
    EXPECT_TRUE(netDebugClient_SendWord(client, 0x11223344u));
    EXPECT_TRUE(netDebugClient_SendText(client, "abc"));
    EXPECT_TRUE(netDebugClient_SendText(client, nullptr));
    EXPECT_TRUE(netDebugClient_SendValue8(client, 0x5A));
    EXPECT_TRUE(netDebugClient_SendValue32(client, -2));
    EXPECT_TRUE(netDebugClient_SendValueFloat(client, 1.5f));
    EXPECT_TRUE(netDebugClient_SendValue64(client, 0x0102030405060708ull));

    const std::vector<uint8_t> expected = {0xAB, 0x44, 0x33, 0x22, 0x11, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0x5A,
                                           0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                                           8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(expected, peer.Receive(expected.size()));
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, StagedSendOfTenThousandBytesArrivesWholeAndInOrder)
{
    netTestPeer peer;
    netDebugClient* client = Connect(peer);
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    EXPECT_TRUE(netDebugClient_SendBuffered(client, data.data(), data.size()));
    EXPECT_EQ(data, peer.Receive(data.size()));
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, ReceivedTextsAreCutToTheBufferButConsumedWhole)
{
    netTestPeer peer;
    netDebugClient* client = Connect(peer);
    std::string text(3000, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    peer.SendWord(3000);
    peer.Send(text);
    peer.SendWord(0xCAFEF00Du);
    peer.SendWord(2);
    peer.Send("ok");

    char buffer[100];
    std::memset(buffer, 'X', sizeof(buffer));
    ASSERT_TRUE(netDebugClient_ReceiveText(client, buffer, sizeof(buffer)));
    EXPECT_EQ(text.substr(0, 99), std::string(buffer));
    uint32_t word = 0;
    ASSERT_TRUE(netDebugClient_ReceiveWord(client, &word));
    EXPECT_EQ(0xCAFEF00Du, word) << "the rest of the long text was consumed";

    char one[1] = {'X'};
    ASSERT_TRUE(netDebugClient_ReceiveText(client, one, sizeof(one)));
    EXPECT_EQ(0, one[0]);
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, PeerClosingMidMessageEndsTheReceive)
{
    netTestPeer peer;
    netDebugClient* client = Connect(peer);
    const uint8_t half[2] = {1, 2};
    peer.Send(half, 2);
    peer.CloseConnection();

    const Clock::time_point start = Clock::now();
    uint32_t word = 99;
    EXPECT_FALSE(netDebugClient_ReceiveWord(client, &word));
    EXPECT_EQ(0u, word);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(netDebugClient_IsConnected(client));

    char text[8] = "junk";
    EXPECT_FALSE(netDebugClient_ReceiveText(client, text, sizeof(text)));
    EXPECT_STREQ("", text);
    netDebugClient_Destroy(client);
}

TEST_F(NetDebug, SilentPeerTimesOutInEitherMode)
{
    for (bool blocking : {false, true})
    {
        netTestPeer peer;
        netDebugClient* client = Connect(peer, blocking);
        netDebugClient_SetReceiveTimeout(client, 200);
        twLogCapture log;
        const Clock::time_point start = Clock::now();
        uint8_t byte = 0;
        EXPECT_FALSE(netDebugClient_ReceiveByte(client, &byte)) << "blocking " << blocking;
        const Clock::duration elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, std::chrono::milliseconds(180));
        EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
        EXPECT_FALSE(netDebugClient_IsConnected(client));
        EXPECT_NE(std::string::npos, log.Text().find("no data from the peer for 200 ms"));
        netDebugClient_Destroy(client);
    }
}

TEST_F(NetDebug, SessionListensOnLoopbackAndAcceptsWithoutWaiting)
{
    netDebugSession* session = netDebugSession_Create(0);
    ASSERT_NE(nullptr, session);
    sockaddr_in sin;
    socklen_t len = sizeof(sin);
    ASSERT_EQ(0, getsockname(session->socket, reinterpret_cast<sockaddr*>(&sin), &len));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), sin.sin_addr.s_addr) << "development listeners bind to loop-back by default";
    const uint16_t port = netDebugSession_GetPort(session);

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(nullptr, netDebugSession_Accept(session));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));

    netDebugSocket* outgoing = netDebugSocket_Connect("127.0.0.1", port);
    ASSERT_NE(nullptr, outgoing);
    netDebugSocket* incoming = nullptr;
    twWaitUntil([&] { return (incoming = netDebugSession_Accept(session)) != nullptr; }, nullptr, {.sleepMs = 5});
    ASSERT_NE(nullptr, incoming);
    EXPECT_TRUE(incoming->connected);
    EXPECT_TRUE(netDebugSocket_IsAlive(incoming));
    EXPECT_FALSE(netDebugSocket_HasData(incoming));
    EXPECT_EQ(0, netDebugSocket_Receive(incoming, &sin, 1)) << "nothing waiting is not a disconnection";
    EXPECT_TRUE(incoming->connected);

    ASSERT_EQ(1, netDebugSocket_Send(outgoing, "z", 1));
    netDebugSocket_Destroy(outgoing);
    char got[4] = {};
    EXPECT_TRUE(netDebugSocket_ReceiveAll(incoming, got, 1, 2000));
    EXPECT_EQ('z', got[0]);
    EXPECT_FALSE(netDebugSocket_ReceiveAll(incoming, got, 1, 2000)) << "the peer has gone";
    EXPECT_FALSE(incoming->connected);
    EXPECT_FALSE(netDebugSocket_IsAlive(incoming));

    netDebugSocket_Destroy(incoming);
    netDebugSession_Destroy(session);
}

TEST_F(NetDebug, SessionNeedsAStartedNetwork)
{
    net_Shutdown();
    twLogCapture log;
    EXPECT_EQ(nullptr, netDebugSession_Create(0));
    EXPECT_NE(std::string::npos, log.Text().find("WARNING: Debug sockets are unavailable, no remote debugging or update "
                                                 "possible. Is your network cable connected?"));
    netTestClosedPort closed;
    EXPECT_EQ(nullptr, netDebugSocket_Connect("127.0.0.1", closed.Port()));
}
