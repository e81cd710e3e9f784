#pragma once
// A kit stream owns one (stream type, stream port) address on the transport and takes the
// packets addressed to it: the transport's stream port table dispatches each incoming packet to
// the stream registered under its destination byte.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Packet;

class Stream : public RootObject
{
public:
    // A type above 8 is logged (level 5) and kept.
    explicit Stream(uint32_t streamType);
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // True when the stream took the packet (and its reference); on false the caller releases it.
    virtual bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Packet* packet) = 0;
    // Every pass of the transport's service loop.
    virtual void Service() = 0;

    uint32_t GetStreamType() const { return m_streamType; }

private:
    uint32_t m_streamType;
};
}  // namespace Ostrel
