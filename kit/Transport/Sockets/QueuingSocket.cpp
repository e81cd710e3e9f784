#include "kit/Transport/Sockets/QueuingSocket.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/RootTransport.h"

namespace Ostrel
{
namespace
{
void LogDroppedPacket(const Packet& packet, const char* why)
{
    if (EventLog::GetLevel() > EventLog::Warning)
        return;
    StringStream message;
    message << "QueuingSocket: a packet of " << packet.GetWireSize() << " bytes to " << packet.m_peer << " " << why
            << ", dropped";
    EventLog::Log(EventLog::Warning, "%s", message.CStr());
}
}  // namespace

QueuingSocket::QueuingSocket(IOCompletionNotifier* notifier, uint32_t trafficType, RootTransport* transport)
    : Socket(trafficType), m_transport(transport), m_outputPath(&transport->GetOutputEmulation()),
      m_inputPath(&transport->GetInputEmulation()), m_notifier(notifier)
{
}

QueuingSocket::~QueuingSocket() = default;

QueuingSocket* QueuingSocket::Create(IOCompletionNotifier* notifier, uint32_t trafficType, RootTransport* transport)
{
    if (notifier == nullptr || transport == nullptr)
        return nullptr;
    QueuingSocket* socket = new QueuingSocket(notifier, trafficType, transport);
    if (socket == nullptr)
        return nullptr;
    socket->m_sendContext = notifier->AcquireContext();
    socket->m_receiveContext = notifier->AcquireContext();
    if (socket->m_sendContext == nullptr || socket->m_receiveContext == nullptr)
    {
        socket->Destroy();
        return nullptr;
    }
    return socket;
}

void QueuingSocket::Destroy()
{
    {
        // The notifier's wait issues pending operations again under its lock: none may run on a
        // socket being closed.
        ScopedCS hold(m_notifier->GetLock());
        Close();
        for (IOCompletionContext** context : {&m_sendContext, &m_receiveContext})
        {
            if (*context == nullptr)
                continue;
            if (Buffer* buffer = static_cast<Buffer*>((*context)->m_oUserContext))
                buffer->Release();
            m_notifier->ReleaseContext(*context);
            *context = nullptr;
        }
    }
    m_outputPath.GetInternet().Clear();
    m_outputPath.Clear();
    m_inputPath.GetInternet().Clear();
    m_inputPath.Clear();
    delete this;
}

bool QueuingSocket::Open(const InetAddress& address, uint16_t* outPort)
{
    if (!SetRecvBufferSize(8192) || !SetSendBufferSize(8192))
        return false;
    InetAddress bound = address;
    if (!Bind(bound))
        return false;
    if (outPort != nullptr)
        *outPort = bound.GetPort();
    return true;
}

Buffer* QueuingSocket::BundlePackets(PacketQueue& queue, uint32_t maxDatagramSize)
{
    Packet* packet = queue.Front();
    if (packet == nullptr || !packet->IsReadyToSend())
        return nullptr;
    ByteStream datagram;
    if (IsVDP())
        datagram.Write(uint16_t(0));
    Buffer* secondary = nullptr;
    uint32_t taken = 0;
    while (packet != nullptr)
    {
        ByteStream scratch;
        const bool serialized = packet->Serialize(scratch);
        const uint32_t secondaryLength = secondary != nullptr ? secondary->GetLength() : 0;
        const bool fits = datagram.GetLength() + scratch.GetLength() + secondaryLength <= maxDatagramSize;
        if (!serialized || !fits)
        {
            if (taken == 0)
            {
                // Alone it can never leave: it would hold up the whole queue.
                LogDroppedPacket(*packet, serialized ? "exceeds the datagram size" : "cannot be written");
                queue.Remove(packet);
            }
            break;
        }
        if (IsVDP() && packet->HasFlag(PacketFlag::VDP))
        {
            if (secondary == nullptr)
                secondary = new Buffer(scratch.GetLength());
            if (secondary != nullptr)
                secondary->Append(*scratch.GetContentBuffer());
        }
        else
            datagram.WriteBytes(scratch.GetContentBuffer()->GetContent(), 1, scratch.GetLength());
        Packet* next = PacketQueue::Next(packet);
        while (next != nullptr && !next->CanBundleWith(*packet))
            next = PacketQueue::Next(next);
        queue.Remove(packet);
        ++taken;
        packet = next;
    }
    if (taken == 0)
    {
        if (secondary != nullptr)
            secondary->Release();
        return nullptr;
    }
    Buffer* bytes = datagram.GetContentBuffer();
    if (IsVDP())
    {
        const uint32_t framed = bytes->GetLength() - 2;
        bytes->GetContent()[0] = uint8_t(framed);
        bytes->GetContent()[1] = uint8_t(framed >> 8);
    }
    if (secondary != nullptr)
    {
        bytes->Append(*secondary);
        secondary->Release();
    }
    m_transport->GetCounters().CountDatagram(TrafficCounters::BitsSent, TrafficCounters::PacketsSent, bytes->GetLength());
    bytes->AddRef();
    return bytes;
}

bool QueuingSocket::StartSend(Buffer* buffer, const InetAddress& address)
{
    buffer->AddRef();
    m_sendContext->m_oUserContext = buffer;
    m_sendAddress = address;
    m_sendInProgress = true;
    return SendTo(buffer->GetContent(), buffer->GetLength(), &m_sendAddress, m_sendContext) == 0;
}

bool QueuingSocket::SendBuffer(Buffer* buffer, const InetAddress& address)
{
    if (buffer == nullptr || buffer->GetLength() == 0 || m_sendInProgress)
        return false;
    return StartSend(buffer, address);
}

bool QueuingSocket::QueueForSend(Buffer* buffer, const InetAddress& address)
{
    if (buffer == nullptr)
        return false;
    NetworkEmulator::NetworkPacket packet;
    packet.buffer = buffer;
    packet.address = address;
    m_outputPath.Push(packet, Time::GetTime());
    return true;
}

bool QueuingSocket::SendNextFromEmulator()
{
    if (m_sendInProgress)
        return false;
    Buffer* buffer = nullptr;
    InetAddress address;
    if (!m_outputPath.PopReady(&buffer, &address))
        return false;
    m_outputPath.GetInternet().Pop();
    if (buffer == nullptr)
        return false;
    const bool started = buffer->GetLength() > 0 && StartSend(buffer, address);
    buffer->Release();
    return started;
}

void QueuingSocket::OnSendComplete()
{
    if (Buffer* buffer = static_cast<Buffer*>(m_sendContext->m_oUserContext))
        buffer->Release();
    m_sendContext->Reset();
    m_sendInProgress = false;
}

void QueuingSocket::StartReceive(uint32_t capacity)
{
    if (m_receiveInProgress || m_receiveContext == nullptr)
        return;
    Buffer* buffer = new Buffer(capacity);
    if (buffer == nullptr)
        return;
    m_receiveContext->m_oUserContext = buffer;
    m_receiveInProgress = true;
    RecvFrom(buffer->GetContent(), capacity, &m_lastReceive, m_receiveContext);
}

Buffer* QueuingSocket::OnReceiveComplete(InetAddress* sender)
{
    Buffer* buffer = static_cast<Buffer*>(m_receiveContext->m_oUserContext);
    const bool received = m_receiveContext->m_uiReturnCode == 0 && IsOpenOrBound() && m_receiveContext->m_uiIOSize >= 1;
    if (buffer != nullptr && received)
    {
        buffer->SetLength(m_receiveContext->m_uiIOSize);
        if (sender != nullptr)
            *sender = m_lastReceive;
    }
    else if (buffer != nullptr)
    {
        buffer->Release();
        buffer = nullptr;
    }
    m_receiveContext->Reset();
    m_receiveInProgress = false;
    return buffer;
}

uint32_t QueuingSocket::ProcessReceived(Buffer* buffer, const InetAddress& sender, PacketQueue& incoming)
{
    if (buffer == nullptr)
        return 0;
    m_transport->GetCounters().CountDatagram(TrafficCounters::BitsReceived, TrafficCounters::PacketsReceived,
                                             buffer->GetLength());
    ByteStream datagram(buffer);
    if (IsVDP())
    {
        if (buffer->GetLength() < 3)
            return 0;
        datagram.Seek(2);
    }
    uint32_t count = 0;
    while (datagram.GetRemaining() > 0)
    {
        PacketIn* packet = new PacketIn();
        if (packet == nullptr)
            break;
        packet->m_peer = sender;
        uint32_t end = 0;
        if (!packet->Extract(datagram, &end))
        {
            packet->Release();
            break;
        }
        packet->m_localPort = GetPort();
        incoming.Push(packet);
        packet->Release();
        ++count;
        datagram.Seek(end);
    }
    return count;
}

void QueuingSocket::PushInput(Buffer* buffer, const InetAddress& sender)
{
    if (buffer == nullptr)
        return;
    buffer->AddRef();
    NetworkEmulator::NetworkPacket packet;
    packet.buffer = buffer;
    packet.address = sender;
    m_inputPath.Push(packet, Time::GetTime());
}

bool QueuingSocket::PopReadyInput(Buffer** buffer, InetAddress* sender)
{
    if (!m_inputPath.PopReady(buffer, sender))
        return false;
    m_inputPath.GetInternet().Pop();
    return true;
}
}  // namespace Ostrel
