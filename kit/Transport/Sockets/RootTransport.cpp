#include "kit/Transport/Sockets/RootTransport.h"

#include <algorithm>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
namespace
{
const char* const kCounterNames[TrafficCounters::Count] = {
    "bits sent",          "bits received",           "packets sent",         "packets received",
    "packets lost",       "unreliable packets xmit", "reliable packets xmit", "reliable packets rexmit",
    "Routed packets xmit", "Routed bits xmit",       "Forwarded packets xmit", "Forwarded bits xmit"};
}  // namespace

TrafficCounters::TrafficCounters()
{
    const Time now = Time::GetTime();
    for (uint32_t i = 0; i < Count; ++i)
    {
        m_counters[i] = new PerfCounter("<transport unknown>", now, false, false);
        if (m_counters[i] != nullptr)
            m_counters[i]->SetName(kCounterNames[i]);
    }
}

TrafficCounters::~TrafficCounters()
{
    for (uint32_t i = Count; i-- > 0;)
    {
        delete m_counters[i];
        m_counters[i] = nullptr;
    }
}

void TrafficCounters::Add(uint32_t index, uint32_t value)
{
    if (index < Count && m_counters[index] != nullptr)
        m_counters[index]->Add(value, Time::GetTime());
}

uint32_t TrafficCounters::Get(uint32_t index, uint32_t kind)
{
    // The transport counts under the core lock.
    ScopedCS hold(Core::GetCoreLock());
    if (index >= Count || m_counters[index] == nullptr)
        return 0;
    return kind == PerfCounter::Total ? m_counters[index]->GetTotal(Time::GetTime()) : m_counters[index]->GetValue(kind);
}

void TrafficCounters::CountDatagram(uint32_t bitsIndex, uint32_t packetsIndex, uint32_t length)
{
    Add(bitsIndex, 8 * length + HeaderBits);
    Add(packetsIndex, 1);
}

RootTransport::RootTransport() : m_ports(this) {}

RootTransport::~RootTransport()
{
    m_handlers.clear();
}

Result RootTransport::SendRaw(const StationURL&, Buffer*)
{
    return Result(0x80010002, "RootTransport", __LINE__);
}

bool RootTransport::RejectPacket(Buffer* buffer, const InetAddress& sender)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!m_handlers.empty())
    {
        StationURL url;
        url.SetInetAddress(sender);
        for (PacketHandler* handler : m_handlers)
            if (handler->HandlePacket(buffer, url))
                return false;
    }
    if (EventLog::GetLevel() <= EventLog::Warning)
    {
        StringStream message;
        message << "Received Invalid Packet of size " << (buffer != nullptr ? buffer->GetLength() : 0u) << " from "
                << sender << ",  Rejecting !";
        EventLog::Log(EventLog::Warning, "%s", message.CStr());
    }
    return true;
}

bool RootTransport::AddPacketHandler(PacketHandler* handler)
{
    ScopedCS hold(Core::GetCoreLock());
    if (handler == nullptr || std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end())
        return false;
    m_handlers.push_back(handler);
    return true;
}

bool RootTransport::RemovePacketHandler(PacketHandler* handler)
{
    ScopedCS hold(Core::GetCoreLock());
    const auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (found == m_handlers.end())
        return false;
    m_handlers.erase(found);
    return true;
}

void RootTransport::SetPacketFilter(PacketFilter* filter)
{
    ScopedCS hold(Core::GetCoreLock());
    m_packetFilter = filter;
}

void RootTransport::RemovePacketFilter()
{
    ScopedCS hold(Core::GetCoreLock());
    m_packetFilter = nullptr;
}
}  // namespace Ostrel
