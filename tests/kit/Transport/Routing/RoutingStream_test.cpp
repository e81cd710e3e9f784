// The routing stream's route header and route table: short payloads refused, the header read
// back as written, routes that may not be learnt or added, and a relay that forwards nothing for
// peers it does not know.

#include "StreamTestSupport.h"

#include "kit/Transport/Routing/RouteTable.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/Routing/RoutingStream.h"
#include "kit/Transport/Sockets/UDPTransport.h"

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
// A relay's DATA for this peer: what it names is learnt as reached through the relay, unless a
// route or a direct end point says otherwise; a failed delivery forgets the route again.
TEST(KitRoutingStream, RoutesLearntFromDataNeverReplaceARouteOrADirectPeer)
{
    kitTransportTest::StreamSettingsScope settings;
    kitStreamTest::CaptureTransport transport(7500);
    Ostrel::RoutingComponent routing;
    routing.SetTransport(&transport);
    const InetAddress relay = InetAddress::InetAddress_FromText("127.0.0.1", 6100);
    const InetAddress otherRelay = InetAddress::InetAddress_FromText("127.0.0.1", 6200);
    const InetAddress direct = InetAddress::InetAddress_FromText("127.0.0.1", 6300);
    const InetAddress far = InetAddress::InetAddress_FromText("127.0.0.1", 6400);
    routing.SetPeerCheck([direct](const InetAddress& peer, uint32_t) { return peer == direct; }, &transport);
    Ostrel::Buffer* inner = kitTest::BufferOf(Bytes(16, 3));
    auto dataFrom = [&](const InetAddress& sender, const InetAddress& named) {
        Ostrel::PacketOut* packet = Ostrel::RoutingStream::MakeRoutedPacket(inner, Ostrel::PacketType::DATA, named);
        packet->m_peer = sender;
        const bool taken = routing.GetStream().ProcessPacket(7500, 1, packet);
        if (!taken)
            packet->Release();
        return taken;
    };
    transport.acceptDeliveries = true;
    EXPECT_FALSE(dataFrom(relay, direct));
    EXPECT_FALSE(routing.GetRouteTable().Contains(direct));
    EXPECT_TRUE(dataFrom(relay, far));
    ASSERT_EQ(transport.delivered.size(), 1u);
    EXPECT_EQ(transport.delivered[0].second, far);
    EXPECT_EQ(transport.delivered[0].first, Bytes(16, 3));
    // Another relay claiming the same peer is refused; the first stays.
    EXPECT_FALSE(dataFrom(otherRelay, far));
    InetAddress through;
    ASSERT_TRUE(routing.GetRouteTable().FindRoute(far, &through));
    EXPECT_EQ(through, relay);
    // A delivery that fails takes a new route away again.
    transport.acceptDeliveries = false;
    const InetAddress fresh = InetAddress::InetAddress_FromText("127.0.0.1", 6500);
    EXPECT_FALSE(dataFrom(relay, fresh));
    EXPECT_FALSE(routing.GetRouteTable().Contains(fresh));
    inner->Release();
    routing.SetTransport(nullptr);
}
// A relay resolves a virtual destination through its map and names the source by its own virtual
// address, counting what it forwards.
TEST(KitRoutingStream, ARelayForwardsToVirtualAddressesBetweenItsLivePeers)
{
    kitTransportTest::StreamSettingsScope settings;
    kitStreamTest::CaptureTransport transport(7600);
    Ostrel::RoutingComponent routing;
    routing.SetTransport(&transport);
    const InetAddress p = InetAddress::InetAddress_FromText("127.0.0.1", 6601);
    const InetAddress q = InetAddress::InetAddress_FromText("127.0.0.1", 6602);
    routing.SetPeerCheck([&](const InetAddress& peer, uint32_t) { return peer == p || peer == q; }, &transport);
    InetAddress virtualP, virtualQ;
    routing.AssignVirtualAddress(7, p, &virtualP);
    routing.AssignVirtualAddress(8, q, &virtualQ);
    EXPECT_EQ(virtualQ.GetIP(), Ostrel::RoutingComponent::GetVirtualNetwork());
    EXPECT_EQ(virtualQ.GetPort(), 8);
    Ostrel::Buffer* inner = kitTest::BufferOf(Bytes(20, 9));
    Ostrel::PacketOut* route = Ostrel::RoutingStream::MakeRoutedPacket(inner, Ostrel::PacketType::ROUTE, virtualQ);
    route->m_peer = p;
    ASSERT_TRUE(routing.GetStream().ProcessPacket(7600, 1, route));
    ASSERT_EQ(transport.sent.size(), 1u);
    Ostrel::Packet* forwarded = transport.sent[0];
    EXPECT_EQ(forwarded->GetType(), Ostrel::PacketType::DATA);
    EXPECT_EQ(forwarded->m_peer, q);
    EXPECT_EQ(forwarded->m_source, 0x81);
    EXPECT_EQ(forwarded->m_destination, 0x81);
    InetAddress named;
    Ostrel::Buffer* carried = nullptr;
    ASSERT_TRUE(Ostrel::RouteHeader::Read(*forwarded->GetPayload(), &named, &carried));
    EXPECT_EQ(named, virtualP);
    EXPECT_EQ(kitTest::BytesOf(*carried), Bytes(20, 9));
    carried->Release();
    EXPECT_EQ(transport.GetCounters().Get(Ostrel::TrafficCounters::ForwardedPacketsXmit), 1u);
    EXPECT_EQ(transport.GetCounters().Get(Ostrel::TrafficCounters::ForwardedBitsXmit), 20u * 8 + 224);
    // An unknown virtual id, or a destination that is the sender itself, is not forwarded.
    for (const InetAddress& to : {InetAddress::InetAddress_FromText("255.0.0.0", 99), p})
    {
        Ostrel::PacketOut* refused = Ostrel::RoutingStream::MakeRoutedPacket(inner, Ostrel::PacketType::ROUTE, to);
        refused->m_peer = p;
        EXPECT_FALSE(routing.GetStream().ProcessPacket(7600, 1, refused));
        refused->Release();
    }
    EXPECT_EQ(transport.sent.size(), 1u);
    inner->Release();
    routing.SetTransport(nullptr);
}
}  // namespace
