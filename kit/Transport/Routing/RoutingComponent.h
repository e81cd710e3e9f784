#pragma once
// The UDP transport's routing component: the routing stream (type 8, port 1) registered while
// routing is enabled, the route table that sends a destination's datagrams through its relay, and
// the virtual addresses (255.0.0.0 with a virtual id as port) a relay hands out for its clients.
// A relay forwards only between peers its peer check vouches for (a live end point heard within
// the route lifetime); without a check it forwards nothing.

#include <cstdint>
#include <functional>
#include <map>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Routing/RoutingStream.h"

namespace Ostrel
{
class Buffer;
class RootTransport;
class StationURL;

class RoutingComponent : public RootObject
{
public:
    // (peer, longest silence in ms) -> the peer has a live end point heard within it.
    typedef std::function<bool(const InetAddress&, uint32_t)> PeerCheck;
    static constexpr uint32_t VirtualNetwork = 0xFF000000u;

    RoutingComponent();
    ~RoutingComponent();
    RoutingComponent(const RoutingComponent&) = delete;
    RoutingComponent& operator=(const RoutingComponent&) = delete;

    void SetTransport(RootTransport* transport);
    RootTransport* GetTransport() const { return m_transport; }
    void Enable(bool on);
    bool IsEnabled() const { return m_enabled; }
    bool IsRegistered() const { return m_registered; }
    bool IsRouted(const InetAddress& destination);
    bool SendRouted(Buffer* datagram, const InetAddress& destination, uint16_t localPort);
    uint32_t GetMaxDatagramSize() const;
    bool AssignVirtualAddress(uint16_t id, const InetAddress& real, InetAddress* out);
    bool AssignVirtualAddress(uint16_t id, const StationURL& real, StationURL* out);
    bool ResolveVirtual(uint16_t id, InetAddress* real) const;
    bool FindVirtualId(const InetAddress& real, uint16_t* id) const;
    static uint32_t GetVirtualNetwork() { return VirtualNetwork; }

    RoutingStream& GetStream() { return *m_stream; }
    RouteTable& GetRouteTable() { return m_stream->GetRouteTable(); }
    // One check a transport, set and cleared under the core lock; its owner (a key of its choice)
    // clears it again.
    void SetPeerCheck(PeerCheck check, const void* owner = nullptr)
    {
        m_peerCheck = std::move(check);
        m_peerCheckOwner = owner;
    }
    bool HasPeerCheck() const { return static_cast<bool>(m_peerCheck); }
    void ClearPeerCheck(const void* owner)
    {
        if (m_peerCheckOwner == owner)
            SetPeerCheck(nullptr, nullptr);
    }
    bool CheckPeer(const InetAddress& peer, uint32_t silence) const { return m_peerCheck && m_peerCheck(peer, silence); }

private:
    void Register();
    void Unregister();

    std::map<uint16_t, InetAddress, std::less<uint16_t>, KitAllocator<std::pair<const uint16_t, InetAddress>>> m_virtual;
    std::map<int64_t, uint16_t, std::less<int64_t>, KitAllocator<std::pair<const int64_t, uint16_t>>> m_reverse;
    RoutingStream* m_stream;
    bool m_enabled = false;
    bool m_registered = false;
    RootTransport* m_transport = nullptr;
    PeerCheck m_peerCheck;
    const void* m_peerCheckOwner = nullptr;
};
}  // namespace Ostrel
