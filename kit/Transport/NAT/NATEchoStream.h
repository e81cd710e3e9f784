#pragma once
// The echo server's stream (type 7, id 1): every user packet that reaches it is answered with a
// raw datagram holding the packet's payload, then the sender's URL as seen here ("udp", the
// address and port the packet came from) and a zero byte. A station behind a NAT learns its
// public URL from the answer.

#include <cstdint>

#include "kit/Transport/HighLevelStream.h"

namespace Ostrel
{
class NATEchoStream : public HighLevelStream
{
public:
    static constexpr uint32_t EchoStreamType = 7;
    static constexpr uint8_t EchoStreamId = 1;
    // The answer's payload is capped so an answer never outgrows one datagram.
    static constexpr uint32_t MaxPayload = 256;

    explicit NATEchoStream(RootTransport* transport = nullptr);
    void OnUserPacket(const StationURL& sender, Buffer* payload, uint16_t localPort) override;
    uint32_t GetAnswered() const { return m_answered; }
    uint32_t GetRefused() const { return m_refused; }

private:
    uint32_t m_answered = 0;
    uint32_t m_refused = 0;
};
}  // namespace Ostrel
