/*
 * Packs and unpacks the route header and handles both ends of relaying. ProcessPacket splits a
 * payload into the named address and the inner datagram. It then either delivers DATA locally,
 * learning the way back through the relay, or passes ROUTE on through Forward as DATA naming the
 * source. The route table is shared with the routing component, and packets are processed under
 * the core lock.
 */
#include "kit/Transport/Routing/RoutingStream.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
// On success with a non-null `inner`, the caller owns the new buffer and must release it; on
// failure neither output is touched.
bool RouteHeader::Read(const Buffer& payload, InetAddress* address, Buffer** inner)
{
    // With 6 header bytes, the minimum of 13 leaves at least 7 bytes for the inner datagram.
    if (payload.GetLength() < MinimumPayload)
        return false;
    const uint8_t* bytes = payload.GetContent();
    const uint32_t ip = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    const uint16_t port = uint16_t(bytes[4] | (bytes[5] << 8));
    address->Clear();
    address->SetIP(ip);
    address->SetPort(port);
    if (inner != nullptr)
    {
        *inner = new Buffer(payload.GetLength() - Size);
        (*inner)->WriteAt(bytes + Size, payload.GetLength() - Size, -1);
    }
    return true;
}

// A null or empty inner datagram produces a header alone, which Read would refuse as too short.
Buffer* RouteHeader::Write(const InetAddress& address, const Buffer* inner)
{
    const uint32_t length = inner != nullptr ? inner->GetLength() : 0;
    Buffer* out = new Buffer(Size + length);
    const uint32_t ip = address.GetIP();
    const uint16_t port = address.GetPort();
    const uint8_t header[Size] = {uint8_t(ip), uint8_t(ip >> 8), uint8_t(ip >> 16), uint8_t(ip >> 24), uint8_t(port), uint8_t(port >> 8)};
    out->WriteAt(header, Size, -1);
    if (length != 0)
        out->WriteAt(inner->GetContent(), length, -1);
    return out;
}

// Routes outlive three idle timeouts of this stream type. MayRelay uses the same span as the
// longest silence it accepts from a peer.
RoutingStream::RoutingStream() : Stream(StreamType::Routing), m_routes(3 * StreamSettings::Get(StreamType::Routing).GetIdleTimeout()) {}

RoutingStream::~RoutingStream()
{
    m_routes.Clear();
}

// The caller owns the returned packet and releases it after sending.
PacketOut* RoutingStream::MakeRoutedPacket(const Buffer* payload, uint8_t type, const InetAddress& address)
{
    Buffer* body = RouteHeader::Write(address, payload);
    PacketOut* packet = new PacketOut(nullptr, type, 0, body);
    body->Release();
    return packet;
}

bool RoutingStream::MayRelay(const InetAddress& peer) const
{
    return m_routing != nullptr && m_routing->CheckPeer(peer, m_routes.GetLifetime());
}

// `from` goes into the route header while `to` becomes the packet's peer, so the receiver learns
// the source although the datagram arrives from the relay. `inner` must not be null.
bool RoutingStream::Forward(uint16_t localPort, const InetAddress& from, const InetAddress& to, Buffer* inner)
{
    if (m_transport == nullptr)
        return false;
    PacketOut* out = MakeRoutedPacket(inner, PacketType::DATA, from);
    out->m_peer = to;
    m_transport->GetCounters().Add(TrafficCounters::ForwardedBitsXmit, inner->GetLength() * 8 + TrafficCounters::HeaderBits);
    m_transport->GetCounters().Add(TrafficCounters::ForwardedPacketsXmit, 1);
    const bool sent = m_transport->Send(localPort, StreamType::Routing, Port, Port, out, false);
    out->Release();
    return sent;
}

// True means the packet was consumed and released here; after false it still belongs to the
// caller.
bool RoutingStream::ProcessPacket(uint16_t localPort, uint8_t, Packet* packet)
{
    if (packet->GetPayload() == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    InetAddress named;
    Buffer* inner = nullptr;
    if (!RouteHeader::Read(*packet->GetPayload(), &named, &inner))
        return false;
    bool taken = false;
    const InetAddress sender = packet->m_peer;
    if (packet->GetType() == PacketType::DATA)
    {
        // From a relay: the source peer is reached through it. A route is learnt only for a peer
        // without one and without a direct end point; a route through another relay refuses it.
        InetAddress known;
        // This lookup also drops an expired route, which would otherwise make the Add below refuse
        // the new one.
        const bool routed = m_routes.FindRoute(named, &known);
        bool learnt = false;
        if (routed)
            taken = known == sender;
        else if (named.GetIP() != 0 && named != sender && !(m_routing != nullptr && m_routing->CheckPeer(named, 0xFFFFFFFFu)))
            taken = learnt = m_routes.Add(named, sender, false);
        if (taken && (m_transport == nullptr || !m_transport->Deliver(localPort, inner, named)))
        {
            // Only a route learnt from this very packet is undone when delivery fails; one that
            // existed before stays.
            if (learnt)
                m_routes.Remove(named);
            taken = false;
        }
    }
    else if (packet->GetType() == PacketType::ROUTE)
    {
        InetAddress destination = named;
        InetAddress source = sender;
        bool known = true;
        if (named.GetIP() == RoutingComponent::VirtualNetwork)
        {
            uint16_t id = 0;
            known = m_routing != nullptr && m_routing->ResolveVirtual(named.GetPort(), &destination);
            if (known && m_routing->FindVirtualId(sender, &id))
            {
                source.Clear();
                source.SetIP(RoutingComponent::VirtualNetwork);
                source.SetPort(id);
            }
        }
        // No open reflector: both ends must be this relay's live peers, never 0.0.0.0 or itself.
        const bool self = destination.GetPort() == localPort && (destination.IsLocalHost() || destination.GetIP() == sender.GetIP());
        // The peer check is asked about `sender`, not `source`, which may by now be a virtual
        // address. The filter runs last and sees the source as the receiver will.
        if (known && destination.GetIP() != 0 && destination != sender && !self && MayRelay(sender) && MayRelay(destination) &&
            (m_filter == nullptr || m_filter(source, destination, *packet)))
            taken = Forward(localPort, source, destination, inner);
    }
    inner->Release();
    if (taken)
        packet->Release();
    return taken;
}
}  // namespace Ostrel
