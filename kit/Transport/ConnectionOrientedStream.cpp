/*
 * Ties a stream to one port of its transport and to the kit's shared network object. Open asks the
 * transport for a port and records it, Close gives it back, and a port of 0 marks the closed state
 * that both check.
 */
#include "kit/Transport/ConnectionOrientedStream.h"

#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Sockets/TransportEventHandler.h"

namespace Ostrel
{
ConnectionOrientedStream::ConnectionOrientedStream(uint32_t streamType, RootTransport* transport)
    : Stream(streamType), m_transport(transport), m_network(Network::Acquire())
{
}

ConnectionOrientedStream::~ConnectionOrientedStream()
{
    if (m_network != nullptr)
        Network::ReleaseInstance();
}

bool ConnectionOrientedStream::Open(uint8_t wanted, uint8_t* given)
{
    // A stream that already holds a port is refused, so a second Open cannot leave the first
    // registration behind.
    if (m_transport == nullptr || m_port != 0)
        return false;
    uint8_t port = 0;
    if (!m_transport->RegisterStream(this, wanted, &port))
        return false;
    m_port = port;
    if (given != nullptr)
        *given = port;
    return true;
}

void ConnectionOrientedStream::Close()
{
    if (m_transport != nullptr && m_port != 0)
        m_transport->UnregisterStream(GetStreamType(), m_port);
    // Back to 0, so a second Close does nothing and Open works again.
    m_port = 0;
}

Result ConnectionOrientedStream::SetEventHandler(TransportEventHandler* handler)
{
    if (m_handler != nullptr)
        return Result(0x8001000E, "ConnectionOrientedStream", __LINE__);
    m_handler = handler;
    return Result(Result::Success, "ConnectionOrientedStream", __LINE__);
}
}  // namespace Ostrel
