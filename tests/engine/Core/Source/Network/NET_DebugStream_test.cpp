#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "NET_TestPeer.h"
#include "Network/NET_DebugStream.h"
#include "Network/NET_Startup.h"
#include "TW_TestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;

class NetDebugStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net_Startup(false);
        ASSERT_TRUE(peer.IsListening());
        ASSERT_TRUE(stream.Connect("127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.Accept());
    }
    void TearDown() override
    {
        stream.Destroy();
        net_Shutdown();
    }

    netTestPeer peer;
    netDebugStream stream;
};
} // namespace

TEST(NetDebugListener, AcceptAnswersAtOnceAndHandsOverConnections)
{
    net_Startup(false);
    {
        netDebugListener listener(0);
        ASSERT_TRUE(listener.IsListening());
        netDebugStream incoming;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(listener.Accept(incoming));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_FALSE(incoming.IsConnected());

        netDebugStream outgoing;
        ASSERT_TRUE(outgoing.Connect("127.0.0.1", listener.GetPort()));
        const bool accepted = twWaitUntil([&] { return listener.Accept(incoming); }, nullptr, {.sleepMs = 5});
        ASSERT_TRUE(accepted);
        EXPECT_TRUE(incoming.IsConnected());
        outgoing.Send("ping", 5);
        char text[16];
        incoming.ReceiveText(text, sizeof(text));
        EXPECT_STREQ("ping", text);
    }
    net_Shutdown();

    // Without a started network there is no session, and Accept stays false.
    netDebugListener none(0);
    EXPECT_FALSE(none.IsListening());
    netDebugStream stream;
    EXPECT_FALSE(none.Accept(stream));
}

TEST_F(NetDebugStream, ReceiveAllGathersPiecesInOrder)
{
    std::string data(100, ' ');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i);
    std::thread sender([&] {
        peer.Send(data.data(), 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.Send(data.data() + 60, 40);
    });
    char buffer[100] = {};
    EXPECT_EQ(100u, stream.Receive(buffer, 100, true));
    sender.join();
    EXPECT_EQ(0, std::memcmp(buffer, data.data(), 100));
    EXPECT_TRUE(stream.IsConnected());

    // Without "all", one call: nothing waiting gives 0 and the stream stays connected.
    EXPECT_EQ(0u, stream.Receive(buffer, 10, false));
    EXPECT_TRUE(stream.IsConnected());
}

TEST_F(NetDebugStream, ConnectionDroppingDuringReceiveAllKeepsWhatArrived)
{
    char data[60];
    std::memset(data, 'd', sizeof(data));
    peer.Send(data, sizeof(data));
    peer.CloseConnection();
    char buffer[100] = {};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(60u, stream.Receive(buffer, 100, true));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_EQ(0, std::memcmp(buffer, data, 60));
    EXPECT_EQ(0u, stream.Receive(buffer, 1, true)) << "nothing more once disconnected";
}

TEST_F(NetDebugStream, ReceiveByteEndsWhenThePeerCloses)
{
    peer.Send("A", 1);
    EXPECT_EQ('A', stream.ReceiveByte());
    peer.CloseConnection();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(0, stream.ReceiveByte());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(stream.IsConnected());
}

TEST_F(NetDebugStream, ReceiveTextStopsAtTheTerminatorTheEndOfTheBufferOrADrop)
{
    // A complete text; the rest of the stream stays.
    peer.Send(std::string("hello\0next", 10));
    char text[16];
    std::memset(text, 'X', sizeof(text));
    stream.ReceiveText(text, sizeof(text));
    EXPECT_STREQ("hello", text);

    // A text longer than the buffer: size bytes consumed, size - 1 kept.
    peer.Send(std::string("\0abcdefghijklmnopqrst\0", 22));
    stream.ReceiveText(text, sizeof(text));
    EXPECT_STREQ("next", text);
    char small[8];
    stream.ReceiveText(small, sizeof(small));
    EXPECT_STREQ("abcdefg", small);
    EXPECT_EQ('i', static_cast<char>(stream.ReceiveByte())) << "exactly size bytes were consumed";
    stream.ReceiveText(text, sizeof(text));
    EXPECT_STREQ("jklmnopqrst", text);

    // The connection drops mid-text: the mark 255 shows how far it got.
    peer.Send("xy", 2);
    peer.CloseConnection();
    std::memset(text, 'X', sizeof(text));
    stream.ReceiveText(text, sizeof(text));
    EXPECT_EQ('x', text[0]);
    EXPECT_EQ('y', text[1]);
    EXPECT_EQ(static_cast<char>(255), text[2]);
    EXPECT_EQ(0, text[3]);
    EXPECT_FALSE(stream.IsConnected());

    // Not connected: only the mark.
    char idle[4] = {'a', 'b', 'c', 'd'};
    stream.ReceiveText(idle, sizeof(idle));
    EXPECT_EQ(static_cast<char>(255), idle[0]);
    EXPECT_EQ('b', idle[1]);
}

TEST_F(NetDebugStream, SendGoesOutOnlyWhileConnected)
{
    stream.SetNoDelay(true);
    stream.Send("abc", 3);
    EXPECT_EQ(std::vector<uint8_t>({'a', 'b', 'c'}), peer.Receive(3));
    EXPECT_FALSE(stream.HasData());
    peer.Send("z", 1);
    EXPECT_TRUE(twWaitUntil([&] { return stream.HasData(); }, nullptr, {.sleepMs = 5}));
    EXPECT_EQ('z', static_cast<char>(stream.ReceiveByte()));

    stream.Destroy();
    EXPECT_FALSE(stream.IsConnected());
    stream.Send("def", 3); // nothing, no crash
    EXPECT_TRUE(peer.SeesClose());
}
