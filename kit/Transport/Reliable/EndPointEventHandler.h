#pragma once
// What an end point reports to: a complete message, a fault, a disconnection by the peer.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Buffer;
class EndPoint;

class EndPointEventHandler : public RootObject
{
public:
    virtual ~EndPointEventHandler() = default;
    virtual void OnData(EndPoint* endPoint, Buffer* payload) = 0;
    virtual void OnFault(EndPoint* endPoint, uint32_t reason) = 0;
    virtual void OnDisconnect(EndPoint* endPoint) = 0;
};
}  // namespace Ostrel
