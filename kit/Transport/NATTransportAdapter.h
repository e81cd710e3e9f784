#pragma once
// The NAT traversal's view of a host's datagram socket: the host installs an adapter that sends the
// kit's datagrams on its socket and hands received ones (marked by a prefix) to Receive.
//
// Least form: the NAT traversal itself is not here; received datagrams are counted and dropped.

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/StationURL.h"

#include <cstdint>

namespace Ostrel
{
class NATTransportAdapter : public RootObject
{
public:
    NATTransportAdapter() = default;
    virtual ~NATTransportAdapter() = default;
    NATTransportAdapter(const NATTransportAdapter&) = delete;
    NATTransportAdapter& operator=(const NATTransportAdapter&) = delete;

    // The bytes that start the kit's datagrams on a shared socket; the base has none.
    virtual bool GetPrefix(const uint8_t** prefix, uint32_t* length) const
    {
        (void)prefix;
        (void)length;
        return false;
    }
    // Sends one datagram to the station.
    virtual bool Send(const StationURL& to, const uint8_t* data, uint32_t length) = 0;

    // A received kit datagram (without its prefix) from the station.
    static void Receive(const StationURL& from, const uint8_t* data, uint32_t length);
    // Datagrams and bytes received so far.
    static uint32_t GetReceivedCount();
    static uint64_t GetReceivedBytes();

protected:
    StationURL m_url;
};
}  // namespace Ostrel
