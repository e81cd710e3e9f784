#pragma once
// Stream type 8: relays datagrams between peers that cannot reach each other directly. A ROUTE
// packet reaching a relay is forwarded as DATA to its final peer; DATA reaching a peer is handed
// to its transport as if it came from the source peer named in the route header.

#include <cstdint>

#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Routing/RouteTable.h"
#include "kit/Transport/Stream.h"

namespace Ostrel
{
class Buffer;
class PacketOut;
class RootTransport;
class RoutingComponent;

// The route header: IPv4 address (host order, little-endian 32 bits), port (little-endian 16
// bits), then the inner datagram.
struct RouteHeader
{
    static constexpr uint32_t Size = 6;
    // The smallest payload a routed packet may carry.
    static constexpr uint32_t MinimumPayload = 13;
    // False for a payload shorter than the minimum.
    static bool Read(const Buffer& payload, InetAddress* address, Buffer** inner);
    static Buffer* Write(const InetAddress& address, const Buffer* inner);
};

class RoutingStream : public Stream
{
public:
    // (source peer, final destination, packet) -> forward.
    typedef bool (*ForwardFilter)(const InetAddress& source, const InetAddress& destination, const Packet& packet);
    static constexpr uint8_t Port = 1;

    RoutingStream();
    ~RoutingStream() override;

    static PacketOut* MakeRoutedPacket(const Buffer* payload, uint8_t type, const InetAddress& address);
    bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Packet* packet) override;
    void Service() override {}

    RouteTable& GetRouteTable() { return m_routes; }
    void SetTransport(RootTransport* transport) { m_transport = transport; }
    void SetRouting(RoutingComponent* routing) { m_routing = routing; }
    void SetFilter(ForwardFilter filter) { m_filter = filter; }

private:
    bool Forward(uint16_t localPort, const InetAddress& from, const InetAddress& to, Buffer* inner);
    bool MayRelay(const InetAddress& peer) const;

    RouteTable m_routes;
    RootTransport* m_transport = nullptr;
    RoutingComponent* m_routing = nullptr;
    ForwardFilter m_filter = nullptr;
};
}  // namespace Ostrel
