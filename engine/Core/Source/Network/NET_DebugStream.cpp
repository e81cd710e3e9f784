#include "Network/NET_DebugStream.h"

#include "Utility/EN_Environment.h"

namespace
{
constexpr uint32_t kStreamWaitSliceMs = 100;
constexpr uint8_t kTextMark = 255; // marks how far a text receive got

bool EngineShuttingDown()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment && environment->IsShuttingDown();
}
} // namespace

// ---------------------------------------------------------------------------
// Stream

netDebugStream::netDebugStream() : m_socket(nullptr), m_connected(false), m_owned(false)
{
}

netDebugStream::~netDebugStream()
{
    Destroy();
}

bool netDebugStream::Connect(const char* host, uint16_t port)
{
    Destroy();
    m_socket = netDebugSocket_Connect(host, port);
    m_connected = m_owned = m_socket != nullptr;
    return m_connected;
}

void netDebugStream::Attach(netDebugSocket* socket)
{
    if (socket == m_socket)
    {
        m_connected = m_owned = socket != nullptr;
        return;
    }
    Destroy();
    m_socket = socket;
    m_connected = m_owned = socket != nullptr;
}

void netDebugStream::Destroy()
{
    netDebugSocket_Destroy(m_socket);
    m_socket = nullptr;
    m_connected = false;
    m_owned = false;
}

bool netDebugStream::HasData() const
{
    return netDebugSocket_HasData(m_socket);
}

void netDebugStream::SetNoDelay(bool on)
{
    netDebugSocket_SetNoDelay(m_socket, on);
}

void netDebugStream::Send(const void* data, uint32_t length)
{
    if (!m_connected || !m_socket)
        return;
    if (!netDebugSocket_SendAll(m_socket, data, length, netDebugClient_DefaultTimeoutMs))
        m_connected = false;
}

bool netDebugStream::WaitForData()
{
    // A peer that closed the connection makes the socket readable, and the next
    // receive then reports the end; so this wait cannot outlive the connection.
    while (m_connected && m_socket && m_socket->connected)
    {
        if (EngineShuttingDown())
            break;
        uint32_t flags = RUDP_SOCKET_WAIT_RECEIVE;
        if (rudp_socket_wait(m_socket->socket, &flags, kStreamWaitSliceMs) < 0)
            break;
        if (flags & RUDP_SOCKET_WAIT_RECEIVE)
            return true;
    }
    m_connected = false;
    return false;
}

uint32_t netDebugStream::Receive(void* buffer, uint32_t length, bool all)
{
    if (!m_connected || !m_socket)
        return 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < length)
    {
        const int result = netDebugSocket_Receive(m_socket, bytes + got, length - got);
        if (result < 0)
        {
            m_connected = false;
            break;
        }
        got += static_cast<uint32_t>(result);
        if (!all)
            break;
        if (result == 0 && !WaitForData())
            break;
    }
    return got;
}

uint8_t netDebugStream::ReceiveByte()
{
    uint8_t byte = 0;
    while (m_connected && m_socket)
    {
        const int result = netDebugSocket_Receive(m_socket, &byte, 1);
        if (result > 0)
            return byte;
        if (result < 0)
        {
            m_connected = false;
            break;
        }
        if (!WaitForData())
            break;
    }
    return 0;
}

void netDebugStream::ReceiveText(char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = static_cast<char>(kTextMark);
    if (!m_connected)
        return;
    for (uint32_t position = 0; position < size; ++position)
    {
        const uint8_t byte = ReceiveByte();
        if (!m_connected)
        {
            // The mark stays where the text stopped; a terminator follows when there is room.
            if (position + 1 < size)
                buffer[position + 1] = 0;
            return;
        }
        buffer[position] = static_cast<char>(byte);
        if (byte == 0)
            return;
        if (position + 1 < size)
            buffer[position + 1] = static_cast<char>(kTextMark);
    }
    buffer[size - 1] = 0;
}

// ---------------------------------------------------------------------------
// Listener

netDebugListener::netDebugListener(uint16_t port) : m_session(netDebugSession_Create(port))
{
}

netDebugListener::~netDebugListener()
{
    netDebugSession_Destroy(m_session);
}

bool netDebugListener::Accept(netDebugStream& stream)
{
    if (!m_session)
        return false;
    netDebugSocket* socket = netDebugSession_Accept(m_session);
    if (!socket)
        return false;
    stream.Attach(socket);
    return true;
}
