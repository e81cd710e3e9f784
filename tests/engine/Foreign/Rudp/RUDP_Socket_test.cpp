#include <gtest/gtest.h>

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "RUDP_Socket.h"

namespace
{
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

rudpAddress Loopback(uint16_t port)
{
    rudpAddress address = {};
    address.host = kLoopback;
    address.port = port;
    return address;
}

uint16_t LocalPort(rudpSocket socket)
{
    sockaddr_in sin;
    socklen_t len = sizeof(sin);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
        return 0;
    return ntohs(sin.sin_port);
}

// A connected pair of stream sockets over loop-back.
struct StreamPair
{
    rudpSocket listener = RUDP_SOCKET_NULL;
    rudpSocket client = RUDP_SOCKET_NULL;
    rudpSocket server = RUDP_SOCKET_NULL;

    StreamPair()
    {
        rudpAddress any = Loopback(0);
        listener = rudp_socket_create(RUDP_SOCKET_STREAM, &any);
        client = rudp_socket_create(RUDP_SOCKET_STREAM, nullptr);
        rudpAddress target = Loopback(LocalPort(listener));
        EXPECT_EQ(0, rudp_socket_connect(client, &target));
        // Up to 10 s (2000 turns of 5 ms) for the handshake on a loaded machine.
        for (int i = 0; i < 2000 && server == RUDP_SOCKET_NULL; ++i)
        {
            server = rudp_socket_accept(listener, nullptr);
            if (server == RUDP_SOCKET_NULL)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NE(RUDP_SOCKET_NULL, server);
    }
    ~StreamPair()
    {
        rudp_socket_destroy(client);
        rudp_socket_destroy(server);
        rudp_socket_destroy(listener);
    }
};

int SendBytes(rudpSocket socket, const void* data, size_t length)
{
    rudpBuffer buffer = {const_cast<void*>(data), length};
    return rudp_socket_send(socket, nullptr, &buffer, 1);
}

int ReceiveBytes(rudpSocket socket, void* data, size_t length)
{
    rudpBuffer buffer = {data, length};
    return rudp_socket_receive(socket, nullptr, &buffer, 1);
}

// Waits (bounded) until the socket has something to read.
void AwaitReadable(rudpSocket socket)
{
    uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
    ASSERT_EQ(0, rudp_socket_wait(socket, &condition, 2000));
    ASSERT_EQ(uint32_t(RUDP_SOCKET_WAIT_RECEIVE), condition);
}
} // namespace

TEST(RudpAddress, SetHostResolvesDottedTextAndNamesAndRefusesUnknownNames)
{
    rudpAddress address = {};
    EXPECT_EQ(0, rudp_address_set_host(&address, "127.0.0.1"));
    EXPECT_EQ(kLoopback, address.host);

    address.host = 0;
    EXPECT_EQ(0, rudp_address_set_host(&address, "localhost"));
    EXPECT_EQ(127u, ntohl(address.host) >> 24);

    // Names that cannot exist are refused before any lookup, so no query leaves the machine.
    address.host = 0x12345678u;
    const std::string longLabel(64, 'a');
    for (const char* name : {"no-such-host.invalid", "NO-SUCH-HOST.INVALID.", "invalid", "", "bad host", "a..b",
                             ".a", "x_y.example", "host:80", longLabel.c_str()})
    {
        EXPECT_EQ(-1, rudp_address_set_host(&address, name)) << name;
    }
    EXPECT_EQ(-1, rudp_address_set_host(&address, nullptr));
    EXPECT_EQ(0x12345678u, address.host) << "a failed lookup leaves the address unchanged";
}

TEST(RudpAddress, HostTextIsTruncatedToTheBufferAndParsingRefusesNonAddresses)
{
    rudpAddress address = Loopback(0);
    char text[32];
    EXPECT_EQ(0, rudp_address_get_host_ip(&address, text, sizeof(text)));
    EXPECT_STREQ("127.0.0.1", text);

    char small[5];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(0, rudp_address_get_host_ip(&address, small, sizeof(small)));
    EXPECT_STREQ("127.", small);

    EXPECT_EQ(kLoopback, rudp_address_parse_ip("127.0.0.1"));
    EXPECT_EQ(htonl(0x0A000102u), rudp_address_parse_ip("10.0.1.2"));
    for (const char* bad : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4.5"})
        EXPECT_EQ(RUDP_HOST_NONE, rudp_address_parse_ip(bad)) << bad;
    EXPECT_EQ(RUDP_HOST_NONE, rudp_address_parse_ip(nullptr));
}

TEST(RudpAddress, HostNameByReverseLookup)
{
    // Loopback is named by the hosts file: no query leaves the machine.
    rudpAddress address = Loopback(0);
    char name[256];
    ASSERT_EQ(0, rudp_address_get_host(&address, name, sizeof(name)));
    EXPECT_GT(std::strlen(name), 0u);
    rudpAddress back = {};
    ASSERT_EQ(0, rudp_address_set_host(&back, name)) << name;
    EXPECT_EQ(127u, ntohl(back.host) >> 24) << name;

    char small[4];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(0, rudp_address_get_host(&address, small, sizeof(small)));
    EXPECT_EQ(3u, std::strlen(small));
    EXPECT_EQ(-1, rudp_address_get_host(&address, small, 0));
    EXPECT_EQ(-1, rudp_address_get_host(nullptr, name, sizeof(name)));
    EXPECT_EQ(-1, rudp_address_get_host(&address, nullptr, 8));
}

TEST(RudpTime, TimeIsTheTickLessTheBaseAndWraps)
{
    rudp_time_set(1000);
    const uint32_t t = rudp_time_get();
    EXPECT_GE(t, 1000u);
    EXPECT_LT(t, 1000u + 500u);

    rudp_time_set(0xFFFFFFF0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const uint32_t wrapped = rudp_time_get();
    EXPECT_LT(wrapped, 0x1000u) << "transport time wraps past zero";
    EXPECT_GE(static_cast<uint32_t>(wrapped - 0xFFFFFFF0u), 30u);
}

TEST(RudpSocket, DatagramsCarryGatheredBuffersTheSenderAndTheByteTotals)
{
    rudpAddress bindA = Loopback(0);
    rudpSocket a = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &bindA);
    rudpSocket b = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &bindA);
    ASSERT_NE(RUDP_SOCKET_NULL, a);
    ASSERT_NE(RUDP_SOCKET_NULL, b);

    int size = 0;
    socklen_t len = sizeof(size);
    ASSERT_EQ(0, getsockopt(a, SOL_SOCKET, SO_RCVBUF, &size, &len));
    EXPECT_GE(size, RUDP_DATAGRAM_BUFFER_SIZE) << "datagram sockets get 256 KiB buffers";
    int broadcast = 0;
    len = sizeof(broadcast);
    ASSERT_EQ(0, getsockopt(a, SOL_SOCKET, SO_BROADCAST, &broadcast, &len));
    EXPECT_EQ(1, broadcast);

    // Nothing waiting: 0 and no bytes counted.
    const uint32_t receivedBefore = rudp_total_bytes_received();
    char sink[64];
    rudpAddress from = {};
    rudpBuffer into = {sink, sizeof(sink)};
    EXPECT_EQ(0, rudp_socket_receive(b, &from, &into, 1));
    EXPECT_EQ(receivedBefore, rudp_total_bytes_received());

    const uint32_t sentBefore = rudp_total_bytes_sent();
    char head[] = "head-";
    char tail[] = "tail";
    rudpBuffer pieces[2] = {{head, 5}, {tail, 4}};
    rudpAddress to = Loopback(LocalPort(b));
    EXPECT_EQ(9, rudp_socket_send(a, &to, pieces, 2));
    EXPECT_EQ(sentBefore + 9, rudp_total_bytes_sent());

    AwaitReadable(b);
    char first[3];
    char second[16];
    rudpBuffer scatter[2] = {{first, sizeof(first)}, {second, sizeof(second)}};
    from.reserved = 77;
    ASSERT_EQ(9, rudp_socket_receive(b, &from, scatter, 2));
    EXPECT_EQ(0, std::memcmp(first, "hea", 3));
    EXPECT_EQ(0, std::memcmp(second, "d-tail", 6));
    EXPECT_EQ(kLoopback, from.host);
    EXPECT_EQ(LocalPort(a), from.port);
    EXPECT_EQ(0u, from.reserved) << "a receive clears the address's spare word";
    EXPECT_EQ(receivedBefore + 9, rudp_total_bytes_received());

    rudp_socket_destroy(a);
    rudp_socket_destroy(b);
}

TEST(RudpSocket, DatagramLargerThanTheBuffersIsAnErrorAndNotCounted)
{
    rudpAddress any = Loopback(0);
    rudpSocket a = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    rudpSocket b = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
    std::vector<char> big(1000, 'z');
    rudpAddress to = Loopback(LocalPort(b));
    rudpBuffer out = {big.data(), big.size()};
    ASSERT_EQ(1000, rudp_socket_send(a, &to, &out, 1));

    AwaitReadable(b);
    const uint32_t before = rudp_total_bytes_received();
    char small[100];
    rudpBuffer in = {small, sizeof(small)};
    EXPECT_EQ(-1, rudp_socket_receive(b, nullptr, &in, 1));
    EXPECT_EQ(before, rudp_total_bytes_received());
    EXPECT_EQ(0, rudp_socket_receive(b, nullptr, &in, 1)) << "the partial datagram is gone";

    rudp_socket_destroy(a);
    rudp_socket_destroy(b);
}

TEST(RudpSocket, SendThatWouldBlockReturnsZeroAndCountsOnlyWhatWentOut)
{
    StreamPair pair;
    std::vector<char> block(65536, 'q');
    const uint32_t before = rudp_total_bytes_sent();
    uint64_t accepted = 0;
    int result = 1;
    for (int i = 0; i < 10000 && result > 0; ++i)
    {
        result = SendBytes(pair.client, block.data(), block.size());
        if (result > 0)
            accepted += static_cast<uint64_t>(result);
    }
    ASSERT_EQ(0, result) << "the peer never reads, so the send buffer fills";
    EXPECT_EQ(static_cast<uint32_t>(before + accepted), rudp_total_bytes_sent());

    uint32_t condition = RUDP_SOCKET_WAIT_SEND;
    ASSERT_EQ(0, rudp_socket_wait(pair.client, &condition, 10));
    EXPECT_EQ(0u, condition) << "a full socket is not writable";
}

TEST(RudpSocket, WaitReportsOnlyTheConditionsThatBecameTrue)
{
    StreamPair pair;
    uint32_t condition = RUDP_SOCKET_WAIT_SEND | RUDP_SOCKET_WAIT_RECEIVE;
    ASSERT_EQ(0, rudp_socket_wait(pair.server, &condition, 100));
    EXPECT_EQ(uint32_t(RUDP_SOCKET_WAIT_SEND), condition);
    EXPECT_EQ(0, rudp_socket_readable(pair.server));

    const auto start = std::chrono::steady_clock::now();
    condition = RUDP_SOCKET_WAIT_RECEIVE;
    ASSERT_EQ(0, rudp_socket_wait(pair.server, &condition, 60));
    EXPECT_EQ(0u, condition) << "a timeout leaves no flags";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));

    ASSERT_EQ(3, SendBytes(pair.client, "abc", 3));
    AwaitReadable(pair.server);
    condition = RUDP_SOCKET_WAIT_SEND | RUDP_SOCKET_WAIT_RECEIVE;
    ASSERT_EQ(0, rudp_socket_wait(pair.server, &condition, 100));
    EXPECT_EQ(uint32_t(RUDP_SOCKET_WAIT_SEND | RUDP_SOCKET_WAIT_RECEIVE), condition);
    EXPECT_EQ(1, rudp_socket_readable(pair.server));

    EXPECT_EQ(-1, rudp_socket_wait(RUDP_SOCKET_NULL, &condition, 0));
    EXPECT_EQ(-1, rudp_socket_readable(RUDP_SOCKET_NULL));
}

TEST(RudpSocket, StreamListenAcceptConnectAndEndOfStream)
{
    rudpAddress any = Loopback(0);
    rudpSocket listener = rudp_socket_create(RUDP_SOCKET_STREAM, &any);
    ASSERT_NE(RUDP_SOCKET_NULL, listener);
    const uint16_t port = LocalPort(listener);
    ASSERT_NE(0, port);

    EXPECT_EQ(RUDP_SOCKET_NULL, rudp_socket_accept(listener, nullptr)) << "nobody waiting";

    // A second listener on the same port fails and gives no socket.
    rudpAddress same = Loopback(port);
    EXPECT_EQ(RUDP_SOCKET_NULL, rudp_socket_create(RUDP_SOCKET_STREAM, &same));

    rudpSocket client = rudp_socket_create(RUDP_SOCKET_STREAM, nullptr);
    ASSERT_EQ(0, rudp_socket_connect(client, &same));

    rudpAddress peer = {};
    rudpSocket server = RUDP_SOCKET_NULL;
    for (int i = 0; i < 2000 && server == RUDP_SOCKET_NULL; ++i)
    {
        server = rudp_socket_accept(listener, &peer);
        if (server == RUDP_SOCKET_NULL)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(RUDP_SOCKET_NULL, server);
    EXPECT_EQ(kLoopback, peer.host);
    EXPECT_EQ(LocalPort(client), peer.port);

    // The connect leaves the socket non-blocking.
    char byte;
    EXPECT_EQ(0, ReceiveBytes(client, &byte, 1));

    ASSERT_EQ(2, SendBytes(server, "hi", 2));
    AwaitReadable(client);
    char two[2];
    EXPECT_EQ(2, ReceiveBytes(client, two, 2));

    // The peer closes: the receive reports it instead of "nothing waiting".
    rudp_socket_destroy(server);
    AwaitReadable(client);
    EXPECT_EQ(-1, ReceiveBytes(client, &byte, 1));
    // And a send to a closed peer fails in the end without raising SIGPIPE.
    int result = 0;
    for (int i = 0; i < 100 && result >= 0; ++i)
    {
        result = SendBytes(client, "x", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(-1, result);

    rudp_socket_destroy(client);
    rudp_socket_destroy(listener);
}

TEST(RudpSocket, ConnectToAClosedPortFailsAtOnce)
{
    rudpAddress any = Loopback(0);
    rudpSocket probe = rudp_socket_create(RUDP_SOCKET_STREAM, &any);
    const uint16_t port = LocalPort(probe);
    rudp_socket_destroy(probe);

    rudpSocket client = rudp_socket_create(RUDP_SOCKET_STREAM, nullptr);
    rudpAddress target = Loopback(port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, rudp_socket_connect(client, &target));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(-1, rudp_socket_connect(RUDP_SOCKET_NULL, &target));
    rudp_socket_destroy(client);
}

TEST(RudpSocket, VersionAndStub)
{
    EXPECT_EQ(1, rudp_linked_version());
    EXPECT_EQ(0, rudp_transport_stub_zero());
}
