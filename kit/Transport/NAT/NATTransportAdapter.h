#pragma once
// The kit side of a host program's own socket carrying NAT-traversal messages: the host installs
// an adapter that sends the kit's datagrams on its socket, and hands every received datagram that
// carried the adapter's header to ReceiveFromHost (header removed, sender as a "udp:/" URL).

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class Network;

class NATTransportAdapter : public RootObject
{
public:
    // The station URL starts from the empty text; the NAT traversal sets it.
    NATTransportAdapter();
    virtual ~NATTransportAdapter();
    NATTransportAdapter(const NATTransportAdapter&) = delete;
    NATTransportAdapter& operator=(const NATTransportAdapter&) = delete;

    // The bytes the host puts in front of every kit datagram to tell them from its own traffic;
    // the base has none.
    virtual bool GetHeader(const uint8_t** header, uint32_t* length) const;
    // Sends one datagram to the URL's address and port on the host's socket.
    virtual bool Send(const StationURL& to, const uint8_t* data, uint32_t length) = 0;

    // A kit message to the URL: the header in front when there is one, then Send.
    bool SendMessage(const StationURL& to, const uint8_t* data, uint32_t length);
    // A received kit datagram (without its header) from the sender; handed under the core lock to
    // the network object's NAT traversal engine, dropped when there is no network object.
    void ReceiveFromHost(const StationURL& from, const uint8_t* data, uint32_t length);
    // The network object of the kit instance, or null.
    static Network* GetNetwork();
    // Datagrams dropped because the kit had no network object.
    static uint32_t GetDroppedCount();

    StationURL& GetURL() { return m_url; }
    const StationURL& GetURL() const { return m_url; }

protected:
    StationURL m_url;
};
}  // namespace Ostrel
