#include "kit/Transport/StreamPortTable.h"

#include <algorithm>

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Stream.h"

namespace Ostrel
{
StreamPortTable::StreamPortTable(RootTransport* transport) : m_transport(transport)
{
    m_entries.reserve(16);
}

StreamPortTable::~StreamPortTable()
{
    ScopedCS hold(Core::GetCoreLock());
    m_entries.clear();
}

bool StreamPortTable::Insert(uint8_t key, Stream* stream)
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& entry, uint8_t wanted) { return entry.key < wanted; });
    if (at != m_entries.end() && at->key == key)
        return false;
    m_entries.insert(at, Entry{key, stream});
    return true;
}

bool StreamPortTable::Register(Stream* stream, uint8_t port, uint8_t* outPort)
{
    if (stream == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    const uint32_t type = stream->GetStreamType();
    if (port == 0)
    {
        for (uint8_t candidate = 15; candidate >= 1; --candidate)
            if (Find(KeyOf(type, candidate)) == nullptr)
            {
                port = candidate;
                break;
            }
        if (port == 0)
        {
            if (EventLog::GetLevel() <= EventLog::Error)
                EventLog::Log(EventLog::Error, "%s",
                              "There are no more streams available.  The limit of 16 streams per process has been reached");
            return false;
        }
    }
    if (!Insert(KeyOf(type, port), stream))
        return false;
    if (outPort != nullptr)
        *outPort = port;
    return true;
}

bool StreamPortTable::Unregister(uint32_t streamType, uint8_t port)
{
    ScopedCS hold(Core::GetCoreLock());
    const uint8_t key = KeyOf(streamType, port);
    const auto at = std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry& entry) { return entry.key == key; });
    if (at == m_entries.end())
        return false;
    m_entries.erase(at);
    return true;
}

Stream* StreamPortTable::Find(uint8_t key) const
{
    ScopedCS hold(Core::GetCoreLock());
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& entry, uint8_t wanted) { return entry.key < wanted; });
    return at != m_entries.end() && at->key == key ? at->stream : nullptr;
}

void StreamPortTable::Dispatch(Packet* packet)
{
    if (packet == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    Stream* stream = Find(packet->m_destination);
    if (stream == nullptr)
    {
        packet->Release();
        return;
    }
    if (PacketFilter* filter = m_transport != nullptr ? m_transport->GetPacketFilter() : nullptr)
    {
        StationURL sender;
        sender.SetInetAddress(packet->m_peer);
        const bool drop = filter->FilterIncoming(sender);
        packet->m_peer = sender.GetInetAddress();
        if (drop)
        {
            packet->Release();
            return;
        }
    }
    packet->Trace(PacketTraceFlag);
    if (stream->ProcessPacket(packet->m_localPort, uint8_t(packet->m_source & 0xF), packet))
        return;
    if (m_transport != nullptr)
        m_transport->RejectPacket(packet->GetPayload(), packet->m_peer);
    packet->Release();
}

void StreamPortTable::ServiceAll()
{
    ScopedCS hold(Core::GetCoreLock());
    // A stream may unregister itself while it is serviced: walk a copy.
    Stream* streams[256];
    uint32_t count = 0;
    for (const Entry& entry : m_entries)
        streams[count++] = entry.stream;
    for (uint32_t i = 0; i < count; ++i)
        streams[i]->Service();
}
}  // namespace Ostrel
