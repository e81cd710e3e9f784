/*
 * Ties the routing stream to a transport and sends datagrams through relays. The stream is
 * registered only while routing is enabled and a transport is set, so Enable and SetTransport both
 * go through Register and Unregister. IsRouted and SendRouted consult the stream's route table
 * under the core lock, and two maps translate between virtual ids and real addresses.
 */
#include "kit/Transport/Routing/RoutingComponent.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
RoutingComponent::RoutingComponent() : m_stream(new RoutingStream())
{
    m_stream->SetRouting(this);
}

// The stream is unregistered before it is deleted, so the transport is not left with a
// registration for a dead stream.
RoutingComponent::~RoutingComponent()
{
    Unregister();
    delete m_stream;
}

void RoutingComponent::Register()
{
    if (m_registered || m_transport == nullptr)
        return;
    uint8_t port = 0;
    // A failed registration leaves the flag clear, so a later Enable(true) tries again.
    m_registered = m_transport->RegisterStream(m_stream, RoutingStream::Port, &port);
}

void RoutingComponent::Unregister()
{
    if (!m_registered || m_transport == nullptr)
        return;
    m_transport->UnregisterStream(StreamType::Routing, RoutingStream::Port);
    m_registered = false;
}

void RoutingComponent::SetTransport(RootTransport* transport)
{
    // Must run while m_transport is still the old transport, since that is where the stream is
    // registered.
    Unregister();
    m_transport = transport;
    m_stream->SetTransport(transport);
    if (m_enabled)
        Register();
}

void RoutingComponent::Enable(bool on)
{
    m_enabled = on;
    if (on)
        Register();
    else
        Unregister();
}

// A lookup here also renews the route's lifetime, just as sending does. A relay equal to the
// destination counts as direct.
bool RoutingComponent::IsRouted(const InetAddress& destination)
{
    if (!m_enabled)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    InetAddress relay;
    if (!GetRouteTable().FindRoute(destination, &relay))
        return false;
    return relay != destination;
}

// Wraps the datagram in a ROUTE packet that names the final destination, but addresses the packet
// itself to the relay. Without a live route nothing is sent and the result is false.
bool RoutingComponent::SendRouted(Buffer* datagram, const InetAddress& destination, uint16_t localPort)
{
    if (datagram == nullptr || m_transport == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    InetAddress relay;
    if (!GetRouteTable().FindRoute(destination, &relay))
        return false;
    PacketOut* packet = RoutingStream::MakeRoutedPacket(datagram, PacketType::ROUTE, destination);
    // Counted before the send, so a failed send is included. A datagram of 100 bytes adds 800 bits
    // plus HeaderBits.
    m_transport->GetCounters().Add(TrafficCounters::RoutedBitsXmit, datagram->GetLength() * 8 + TrafficCounters::HeaderBits);
    m_transport->GetCounters().Add(TrafficCounters::RoutedPacketsXmit, 1);
    packet->m_peer = relay;
    const bool sent = m_transport->Send(localPort, StreamType::Routing, RoutingStream::Port, RoutingStream::Port, packet, true);
    packet->Release();
    return sent;
}

uint32_t RoutingComponent::GetMaxDatagramSize() const
{
    return m_transport != nullptr ? m_transport->GetMaxDatagramSize() : RootTransport::DefaultMaxDatagramSize;
}

bool RoutingComponent::AssignVirtualAddress(uint16_t id, const InetAddress& real, InetAddress* out)
{
    ScopedCS hold(Core::GetCoreLock());
    m_virtual[id] = real;
    m_reverse[real.GetKey()] = id;
    if (out != nullptr)
    {
        out->SetIP(VirtualNetwork);
        out->SetPort(id);
    }
    return true;
}

bool RoutingComponent::AssignVirtualAddress(uint16_t id, const StationURL& real, StationURL* out)
{
    InetAddress address;
    AssignVirtualAddress(id, real.GetInetAddress(), &address);
    if (out != nullptr)
    {
        *out = real;
        // The rest of the URL stays as in the real one; only its address becomes virtual.
        out->SetInetAddress(address);
    }
    return true;
}

// On a miss the output is left untouched, so the caller must test the result first.
bool RoutingComponent::ResolveVirtual(uint16_t id, InetAddress* real) const
{
    const auto found = m_virtual.find(id);
    if (found == m_virtual.end())
        return false;
    *real = found->second;
    return true;
}

bool RoutingComponent::FindVirtualId(const InetAddress& real, uint16_t* id) const
{
    const auto found = m_reverse.find(real.GetKey());
    if (found == m_reverse.end())
        return false;
    *id = found->second;
    return true;
}
}  // namespace Ostrel
