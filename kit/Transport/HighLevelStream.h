#pragma once
// A connectionless stream: every packet that reaches it is a USER packet from a station, handed to
// OnUserPacket with the sender's URL; SendUserPacket sends one to a station's stream.

#include <cstdint>

#include "kit/Transport/Stream.h"

namespace Ostrel
{
class Buffer;
class RootTransport;
class StationURL;

class HighLevelStream : public Stream
{
public:
    // The kit's UDP transport when none is given; registered under the port as it stands.
    HighLevelStream(uint32_t streamType, uint8_t streamPort, RootTransport* transport);
    ~HighLevelStream() override;

    bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Packet* packet) override;
    void Service() override {}
    virtual void OnUserPacket(const StationURL&, Buffer*, uint16_t) {}
    // From the local port (0: the transport's default port); false when the transport refused it.
    virtual bool SendUserPacket(const StationURL& destination, Buffer* payload, uint16_t localPort);

    RootTransport* GetTransport() const { return m_transport; }
    uint8_t GetStreamPort() const { return m_port; }

private:
    RootTransport* m_transport;
    uint8_t m_port;
    bool m_registered = false;
};
}  // namespace Ostrel
