/*
 * Joins connectionless streams to a transport: the constructor registers the stream, an incoming
 * packet becomes a sender URL plus payload for OnUserPacket, and SendUserPacket wraps a payload in
 * a USER packet for the transport. No end point takes part in either direction.
 */
#include "kit/Transport/HighLevelStream.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace Ostrel
{
HighLevelStream::HighLevelStream(uint32_t streamType, uint8_t streamPort, RootTransport* transport)
    : Stream(streamType), m_transport(transport), m_port(streamPort)
{
    // A transport passed in wins; otherwise the network object's is used, and with neither the
    // stream stays unregistered and SendUserPacket returns false.
    if (m_transport == nullptr)
        if (Network* network = Network::GetInstance())
            m_transport = network->GetTransport();
    if (m_transport != nullptr)
        m_registered = m_transport->RegisterStream(this, streamPort, nullptr);
}

HighLevelStream::~HighLevelStream()
{
    // The kit's connectionless streams all live on port 1.
    if (m_transport != nullptr && m_registered)
        m_transport->UnregisterStream(GetStreamType(), 1);
}

bool HighLevelStream::ProcessPacket(uint16_t localPort, uint8_t, Packet* packet)
{
    StationURL sender("prudp:/");
    sender.SetInetAddress(packet->m_peer);
    sender.SetStreamType(int32_t(Packet::StreamTypeOf(packet->m_source)));
    // The low four bits of the source byte are the stream id: 0x71 gives id 1.
    sender.SetStreamID(packet->m_source & 0xF);
    OnUserPacket(sender, packet->GetPayload(), localPort);
    // The packet's use ends here, so a handler that needs the payload after OnUserPacket returns
    // has to hold its own use of it.
    packet->Release();
    return true;
}

bool HighLevelStream::SendUserPacket(const StationURL& destination, Buffer* payload, uint16_t localPort)
{
    if (m_transport == nullptr)
        return false;
    PacketOut* packet = new PacketOut(nullptr, PacketType::USER, 0, payload);
    packet->m_peer = destination.GetInetAddress();
    // Source and destination carry the stream's own type: the transport writes both from it.
    const bool sent = m_transport->Send(localPort != 0 ? localPort : m_transport->GetDefaultPort(), GetStreamType(), m_port,
                                        uint8_t(destination.GetStreamID()), packet, false);
    // Drops the creator's use whether or not the transport took the packet.
    packet->Release();
    return sent;
}
}  // namespace Ostrel
