// The routing stream's route-header reader and its handling of routed DATA and ROUTE packets:
// the first byte picks the packet type, the rest is the payload. A payload under 13 bytes is
// refused; a read header names the address it holds; nothing crashes.

#include <cstdint>
#include <cstdlib>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/Routing/RoutingStream.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
Ostrel::UDPTransport& Transport()
{
    static Ostrel::UDPTransport* transport = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return new Ostrel::UDPTransport();
    }();
    return *transport;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Ostrel::UDPTransport& transport = Transport();
    Ostrel::Buffer* payload = new Ostrel::Buffer(uint32_t(size - 1));
    payload->WriteAt(data + 1, uint32_t(size - 1), -1);
    Ostrel::InetAddress address;
    Ostrel::Buffer* inner = nullptr;
    const bool read = Ostrel::RouteHeader::Read(*payload, &address, &inner);
    if (read != (size - 1 >= Ostrel::RouteHeader::MinimumPayload))
        abort();
    if (read)
    {
        if (inner->GetLength() != size - 1 - Ostrel::RouteHeader::Size)
            abort();
        inner->Release();
    }
    Ostrel::PacketIn* packet = new Ostrel::PacketIn();
    packet->SetTypeFlags((data[0] & 1) != 0 ? Ostrel::PacketType::ROUTE : Ostrel::PacketType::DATA, 0);
    packet->SetPayload(payload);
    packet->m_peer = Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", 5000);
    payload->Release();
    Ostrel::RoutingStream& stream = transport.GetRouting()->GetStream();
    if (!stream.ProcessPacket(0, 1, packet))
        packet->Release();
    stream.GetRouteTable().Clear();
    return 0;
}
