// Stream managers on the UDP transport: exact and fallback ports, a port of their own, the
// checksum key made from the access key and its number; and the local-network send of a PRUDP
// stream on a machine with interfaces and in a namespace with only loopback.

#include "StreamTestSupport.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/PseudoGlobalVariable.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using kitTransportTest::Role;
using Ostrel::ClientStreamManager;
using Ostrel::StreamManager;

// The core is the last member, so it is destroyed first of the three, after the managers and
// transports of the test body are gone.
class KitStreamManager : public ::testing::Test
{
protected:
    kitTransportTest::LoopbackBindScope loopback;
    kitTransportTest::StreamSettingsScope settings;
    kitTest::KitCore core{true};
};

TEST_F(KitStreamManager, ExactPortsFailOnATakenPortOtherwiseAnotherIsTaken)
{
    kitTransportTest::PlainSocket taken;
    Ostrel::UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    {
        // The block destroys the refused manager before the next one is made on the same transport
        // and stream type.
        ClientStreamManager exact(Ostrel::StreamType::CVSec, &transport);
        EXPECT_FALSE(exact.Start(taken.GetPort(), 0, StreamManager::ExactPorts));
    }
    ClientStreamManager fallback(Ostrel::StreamType::CVSec, &transport);
    // The same taken port without the ExactPorts flag: the manager settles for another one, so
    // callers have to read GetLocalPort.
    ASSERT_TRUE(fallback.Start(taken.GetPort(), 0, 0));
    EXPECT_NE(fallback.GetLocalPort(), taken.GetPort());
    EXPECT_NE(fallback.GetLocalPort(), 0);
    // A manager that has started refuses a second Start.
    EXPECT_FALSE(fallback.Start(0, 0, 0));
}

TEST_F(KitStreamManager, ADistinctPortIsTheStreamsOwn)
{
    Ostrel::UDPTransport transport;
    ASSERT_TRUE(transport.Start().IsSuccess());
    uint16_t shared = 0;
    ASSERT_TRUE(transport.Listen(0, &shared, true, 0));
    Ostrel::KitSettings::UseDistinctPortForStreamManager.SetValue(1);
    ClientStreamManager manager(Ostrel::StreamType::CVSec, &transport);
    const bool started = manager.Start(0, 0, 0);
    // Put back before the result is asserted. A failing ASSERT returns at once and would leave the
    // setting on for the tests that follow.
    Ostrel::KitSettings::UseDistinctPortForStreamManager.SetValue(0);
    ASSERT_TRUE(started);
    EXPECT_NE(manager.GetLocalPort(), shared);
    EXPECT_EQ(manager.GetStream()->GetSendPort(), manager.GetLocalPort());
    // The manager's own port does not displace the published one as the default.
    EXPECT_EQ(transport.GetDefaultPort(), shared);
}

// The sum wraps at 256: "ab" gives 97 + 98 = 195, and "abc" gives 294 - 256 = 38. This is the
// test's own calculation of the seed.
uint8_t SumOf(const std::string& text)
{
    uint8_t sum = 0;
    for (char c : text)
        sum = uint8_t(sum + uint8_t(c));
    return sum;
}

TEST_F(KitStreamManager, TheKeyNumberIsAppendedInDecimalBeforeTheSeed)
{
    Ostrel::UDPTransport transport;
    // The access key is shared by the whole process, so the old one is kept here and set again at
    // the end.
    const Ostrel::String saved = StreamManager::GetAccessKey();
    ASSERT_TRUE(StreamManager::SetAccessKey("shared-key"));
    struct Case
    {
        // 0 appends nothing, and a negative number brings its minus sign into the text.
        int32_t number;
        std::string text;
    } cases[] = {{0, "shared-key"}, {12, "shared-key12"}, {-3, "shared-key-3"}};
    for (const Case& c : cases)
    {
        Ostrel::AccessKey::SetNumber(c.number);
        // Constructing the manager is enough to set the seed; it is not started. Key and number
        // must therefore be in place before this line.
        ClientStreamManager manager(Ostrel::StreamType::CVSec, &transport);
        EXPECT_EQ(Ostrel::StreamSettings::Get(Ostrel::StreamType::CVSec).GetChecksumSeed(), SumOf(c.text)) << c.number;
    }
    Ostrel::AccessKey::SetNumber(0);
    // A longer text is cut to its first 127 characters.
    const std::string longKey(200, 'k');
    // Cutting is not a failure: the call returns true for 200 characters and keeps 127.
    EXPECT_TRUE(StreamManager::SetAccessKey(longKey.c_str()));
    EXPECT_EQ(std::string(StreamManager::GetAccessKey().CStr()), std::string(127, 'k'));
    StreamManager::SetAccessKey(saved.CStr());
}

class KitLocalNetwork : public kitTransportTest::NamespaceTest
{
protected:
    // The peer address of the USER packet the local-network send makes.
    static Ostrel::InetAddress SentTo()
    {
        // Keeps the packets handed to it, so the address can be read without a datagram leaving
        // the machine.
        kitStreamTest::CaptureTransport transport(7300);
        Ostrel::PRUDPStream stream(Ostrel::StreamType::CVSec, &transport);
        EXPECT_TRUE(stream.Open(1, nullptr));
        Ostrel::Buffer* payload = kitTest::BufferOf(Bytes{1});
        EXPECT_TRUE(stream.SendUserPacketToLocalNetwork(nullptr, payload).IsSuccess());
        payload->Release();
        const auto sent = transport.OfType(Ostrel::PacketType::USER);
        EXPECT_EQ(sent.size(), 1u);
        // EXPECT does not stop the function, so an empty list has to be caught before sent[0]. The
        // address is returned by value because the packet's transport ends with this function.
        return sent.empty() ? Ostrel::InetAddress() : sent[0]->m_peer;
    }
};

TEST_F(KitLocalNetwork, WithOnlyLoopbackTheSendGoesTo127001)
{
    if (Role() != "inside")
    {
        const std::string log = "/tmp/tw_kit_localnet_" + std::to_string(getpid()) + ".log";
        EXPECT_EQ(kitTransportTest::RunSelf("KitLocalNetwork.WithOnlyLoopbackTheSendGoesTo127001", "inside", {}, Inside(), log), 0)
            << twReadFile(log);
        unlink(log.c_str());
        return;
    }
    const Ostrel::InetAddress to = SentTo();
    // 0x7F is 127, so this is 127.0.0.1. No URL or port was passed, which leaves the default port.
    EXPECT_EQ(to.GetIP(), 0x7F000001u);
    EXPECT_EQ(to.GetPort(), Ostrel::GetDefaultPort());
}
}  // namespace
