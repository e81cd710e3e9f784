#pragma once
// A stream that holds end points (connections to peers). It holds a reference on the kit's
// network object for its life; its port is 0 while it is not in the transport's port table.

#include <cstdint>

#include "kit/Core/Result.h"
#include "kit/Transport/Stream.h"

namespace Ostrel
{
class Buffer;
class EndPoint;
class Network;
class RootTransport;
class StationURL;
class TransportEventHandler;

class ConnectionOrientedStream : public Stream
{
public:
    ConnectionOrientedStream(uint32_t streamType, RootTransport* transport);
    ~ConnectionOrientedStream() override;

    // Registers in the transport's port table (0: an automatic port).
    virtual bool Open(uint8_t wanted, uint8_t* given);
    virtual void Close();
    virtual bool AcceptsURL(const StationURL& url) const = 0;
    virtual const char* GetScheme() const = 0;
    virtual bool AddEndPointReference(EndPoint*) { return false; }
    virtual EndPoint* AcquireEndPointByConnectionID(uint32_t id) = 0;
    virtual EndPoint* CreateEndPoint(const StationURL& url) = 0;
    virtual void RegisterPrincipalID(uint32_t, EndPoint*) {}
    virtual bool UnregisterPrincipalID(uint32_t, EndPoint*) { return false; }
    virtual EndPoint* FindEndPointByPrincipalID(uint32_t) { return nullptr; }
    virtual uint32_t GetConnectionIDCount() const { return 0; }
    virtual void RegisterConnectionID(uint32_t, EndPoint*) {}
    virtual bool UnregisterConnectionID(uint32_t, EndPoint*) { return false; }
    virtual EndPoint* FindEndPointByConnectionID(uint32_t) { return nullptr; }
    virtual void ReleaseEndPoint(EndPoint* endPoint) = 0;
    virtual Result Initialize() { return Result(Result::Success, "ConnectionOrientedStream", __LINE__); }
    virtual Result Terminate() { return Result(Result::Success, "ConnectionOrientedStream", __LINE__); }
    // 0x8001000E when a handler is already set.
    virtual Result SetEventHandler(TransportEventHandler* handler);
    virtual Result SendUserPacketToLocalNetwork(const StationURL*, Buffer*) { return Result(0x80010002, "ConnectionOrientedStream", __LINE__); }
    virtual Result SendUnreliable(const StationURL&, Buffer*) { return Result(0x80010002, "ConnectionOrientedStream", __LINE__); }
    virtual bool IsSignatureRequired(uint8_t packetType) const = 0;
    virtual void TraceEndPoints(uint32_t) {}

    TransportEventHandler* GetEventHandler() const { return m_handler; }
    RootTransport* GetTransport() const { return m_transport; }
    void SetTransport(RootTransport* transport) { m_transport = transport; }
    uint8_t GetStreamPort() const { return m_port; }

protected:
    TransportEventHandler* m_handler = nullptr;
    RootTransport* m_transport;
    uint8_t m_port = 0;
    Network* m_network;
};
}  // namespace Ostrel
