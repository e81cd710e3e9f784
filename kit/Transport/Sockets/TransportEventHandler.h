#pragma once
// What a connection-oriented stream asks about incoming traffic: connectionless USER packets, and
// whether to accept an incoming connection (the bare base refuses every one).

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Buffer;
class ConnectionOrientedStream;
class EndPoint;
class StationURL;

class TransportEventHandler : public RootObject
{
public:
    virtual ~TransportEventHandler() = default;
    virtual void OnUserPacket(ConnectionOrientedStream*, Buffer*, const StationURL&) {}
    virtual bool AcceptConnection(ConnectionOrientedStream*, const StationURL&, Buffer*, EndPoint*) { return false; }
};
}  // namespace Ostrel
