#pragma once
// The UDP transport's routing component. Least form: it keeps the transport and the enabled flag
// and routes nothing (no routing stream or route table yet), so every datagram goes straight to
// its destination within the transport's datagram size.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/InetAddress.h"

namespace Ostrel
{
class Buffer;
class RootTransport;

class RoutingComponent : public RootObject
{
public:
    RoutingComponent() = default;
    ~RoutingComponent() = default;
    RoutingComponent(const RoutingComponent&) = delete;
    RoutingComponent& operator=(const RoutingComponent&) = delete;

    void SetTransport(RootTransport* transport) { m_transport = transport; }
    RootTransport* GetTransport() const { return m_transport; }
    void Enable(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    // False: no route is known for any address.
    bool IsRouted(const InetAddress& destination) const;
    bool SendRouted(Buffer* datagram, const InetAddress& destination, uint16_t localPort);
    // The transport's maximum datagram size.
    uint32_t GetMaxDatagramSize() const;

private:
    RootTransport* m_transport = nullptr;
    bool m_enabled = false;
};
}  // namespace Ostrel
