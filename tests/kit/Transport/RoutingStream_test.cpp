// The routing stream's route header and route table: short payloads refused, the header read
// back as written, routes that may not be learnt or added, and a relay that forwards nothing for
// peers it does not know.

#include "TransportTestSupport.h"

#include "kit/Transport/RouteTable.h"
#include "kit/Transport/RoutingComponent.h"
#include "kit/Transport/RoutingStream.h"
#include "kit/Transport/UDPTransport.h"

namespace
{
using kitTest::Bytes;
using Ostrel::InetAddress;

TEST(KitRouteHeader, ShortPayloadsAreRefusedAndHeadersReadBack)
{
    for (size_t size : {size_t(0), size_t(5), size_t(12)})
    {
        Ostrel::Buffer* payload = kitTest::BufferOf(Bytes(size, 0x41));
        InetAddress address;
        Ostrel::Buffer* inner = nullptr;
        EXPECT_FALSE(Ostrel::RouteHeader::Read(*payload, &address, &inner)) << size;
        EXPECT_EQ(inner, nullptr);
        payload->Release();
    }
    const InetAddress named = InetAddress::InetAddress_FromText("10.1.2.3", 4567);
    Ostrel::Buffer* datagram = kitTest::BufferOf(Bytes{1, 2, 3, 4, 5, 6, 7});
    Ostrel::Buffer* written = Ostrel::RouteHeader::Write(named, datagram);
    EXPECT_EQ(kitTest::BytesOf(*written), (Bytes{3, 2, 1, 10, 0xD7, 0x11, 1, 2, 3, 4, 5, 6, 7}));
    InetAddress read;
    Ostrel::Buffer* inner = nullptr;
    ASSERT_TRUE(Ostrel::RouteHeader::Read(*written, &read, &inner));
    EXPECT_EQ(read, named);
    EXPECT_EQ(kitTest::BytesOf(*inner), kitTest::BytesOf(*datagram));
    inner->Release();
    written->Release();
    datagram->Release();
}

class KitRouteTable : public kitTest::KitClockFixture
{
};

TEST_F(KitRouteTable, RefusedAddressesReplacementAndLifetime)
{
    Ostrel::RouteTable table(15000);
    const InetAddress peer = InetAddress::InetAddress_FromText("10.0.0.2", 100);
    const InetAddress relay = InetAddress::InetAddress_FromText("10.0.0.9", 200);
    const InetAddress other = InetAddress::InetAddress_FromText("10.0.0.8", 200);
    EXPECT_FALSE(table.Add(InetAddress::InetAddress_FromText("0.0.0.0", 100), relay, true));
    EXPECT_FALSE(table.Add(relay, relay, true));
    EXPECT_TRUE(table.Add(peer, relay, false));
    EXPECT_FALSE(table.Add(peer, other, false));
    InetAddress found;
    ASSERT_TRUE(table.FindRoute(peer, &found));
    EXPECT_EQ(found, relay);
    // Found within its life, the entry lives on from then.
    clock.now += 14000;
    EXPECT_TRUE(table.FindRoute(peer, &found));
    clock.now += 14000;
    EXPECT_TRUE(table.FindRoute(peer, &found));
    clock.now += 15001;
    EXPECT_FALSE(table.FindRoute(peer, &found));
    EXPECT_TRUE(table.Add(peer, other, true));
    EXPECT_TRUE(table.Remove(peer));
    EXPECT_FALSE(table.Remove(peer));
}

TEST(KitRoutingStream, RefusesShortPayloadsAndForwardsNothingForUnknownPeers)
{
    kitTransportTest::StreamSettingsScope settings;
    Ostrel::UDPTransport transport;
    Ostrel::RoutingStream& stream = transport.GetRouting()->GetStream();
    EXPECT_EQ(stream.GetRouteTable().GetLifetime(), 15000u);
    const InetAddress sender = InetAddress::InetAddress_FromText("127.0.0.1", 5000);
    // A routed DATA packet with a 12-byte payload.
    Ostrel::PacketOut* shortData = kitTransportTest::MakePacket(Ostrel::PacketType::DATA, 0, Bytes(12, 1));
    shortData->m_peer = sender;
    EXPECT_FALSE(stream.ProcessPacket(0, 1, shortData));
    shortData->Release();
    // A ROUTE to a peer the relay has no live end point of is refused (no open reflector).
    Ostrel::Buffer* inner = kitTest::BufferOf(Bytes(20, 2));
    Ostrel::PacketOut* route = Ostrel::RoutingStream::MakeRoutedPacket(inner, Ostrel::PacketType::ROUTE,
                                                                        InetAddress::InetAddress_FromText("127.0.0.1", 6000));
    route->m_peer = sender;
    EXPECT_FALSE(stream.ProcessPacket(0, 1, route));
    route->Release();
    inner->Release();
    EXPECT_EQ(transport.GetCounters().Get(Ostrel::TrafficCounters::ForwardedPacketsXmit), 0u);
}
}  // namespace
