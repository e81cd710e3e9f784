#include "kit/Core/SystemSetting.h"

#include <cstring>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Time.h"
#include "kit/Core/Diagnostics/WaterMark.h"

namespace Ostrel
{
namespace
{
// Constant-initialised: the list is there before the first setting registers.
constinit SystemSetting* s_firstSetting = nullptr;
constinit SystemSetting* s_lastSetting = nullptr;
constinit uint32_t s_settingCount = 0;
constinit SystemTextSetting* s_firstTextSetting = nullptr;

struct NamedStatistics : public RootObject
{
    PerfCounter* requests[4] = {};
    WaterMark* marks[4] = {};
};

PerfCounter* MakeStaticCounter(const char* name)
{
    return new ("PerfCounter", 0) PerfCounter(name, Time::GetTime(), true, true);
}

NamedStatistics& Statistics()
{
    static NamedStatistics* statistics = [] {
        // The event log makes its three counters first.
        EventLog::GetInstance();
        NamedStatistics* made = new ("SystemSetting", 0) NamedStatistics();
        made->requests[0] = MakeStaticCounter("Non Blocking Requests");
        made->requests[1] = MakeStaticCounter("Blocking Requests");
        made->requests[2] = MakeStaticCounter("Slow Requests - Total");
        made->requests[3] = MakeStaticCounter("Slow Requests - Execution");
        made->marks[0] = new ("WaterMark", 0) WaterMark("Packet Quantity", true, 60000);
        made->marks[1] = new ("WaterMark", 0) WaterMark("Nb of Protocol Msg in progress", true, 60000);
        made->marks[2] = new ("WaterMark", 0) WaterMark("PRUDP Sliding Window", false, 60000);
        made->marks[3] = new ("WaterMark", 0) WaterMark("PRUDP Dispatch Queue", true, 60000);
        return made;
    }();
    return *statistics;
}
}  // namespace

SystemSetting KitSettings::ConnectionEncoding("ConnectionEncoding", 1);
SystemSetting KitSettings::CallContextRegisterCheckExpiredCalls("CallContextRegisterCheckExpiredCalls", 100);
SystemSetting KitSettings::UseDistinctPortForStreamManager("UseDistinctPortForStreamManager", 0);
SystemSetting KitSettings::EnableBandwidthCounters("EnableBandwidthCounters", 1);

namespace
{
// The statistics exist from static initialisation on.
const bool s_statisticsMade = (Statistics(), true);
}  // namespace

SystemSetting::SystemSetting(const char* key, int32_t value) : m_key(key), m_value(value)
{
    m_previous = s_lastSetting;
    if (s_lastSetting != nullptr)
        s_lastSetting->m_next = this;
    else
        s_firstSetting = this;
    s_lastSetting = this;
    ++s_settingCount;
}

SystemSetting::~SystemSetting()
{
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else if (s_firstSetting == this)
        s_firstSetting = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else if (s_lastSetting == this)
        s_lastSetting = m_previous;
    --s_settingCount;
}

bool SystemSetting::SetValue(int32_t value)
{
    if (m_immutable != 0)
    {
        if (EventLog::GetLevel() <= EventLog::Warning)
        {
            StringStream text;
            text << "Attempt to setting the value of an immutable SystemSetting " << m_key;
            EventLog::Log(EventLog::Warning, "%s", text.CStr());
        }
        return false;
    }
    m_value.store(value, std::memory_order_relaxed);
    return true;
}

SystemSetting* SystemSetting::Find(const char* key)
{
    for (SystemSetting* setting = s_firstSetting; setting != nullptr; setting = setting->m_next)
    {
        if (setting->m_key == key)
            return setting;
    }
    return nullptr;
}

void SystemSetting::GetKeys(StringList& out)
{
    for (SystemSetting* setting = s_firstSetting; setting != nullptr; setting = setting->m_next)
        out.push_back(setting->m_key);
}

SystemTextSetting::SystemTextSetting(const char* key, const char* value, uint32_t minimumLength,
                                     uint32_t maximumLength)
    : m_key(key), m_minimum(minimumLength < MaxLength ? minimumLength : MaxLength),
      m_maximum(maximumLength < MaxLength ? maximumLength : MaxLength)
{
    SetValue(value);
    // Appended: Find returns the first of a key, as for the integer settings.
    SystemTextSetting** link = &s_firstTextSetting;
    while (*link != nullptr)
        link = &(*link)->m_next;
    *link = this;
}

SystemTextSetting::~SystemTextSetting()
{
    for (SystemTextSetting** link = &s_firstTextSetting; *link != nullptr; link = &(*link)->m_next)
    {
        if (*link == this)
        {
            *link = m_next;
            break;
        }
    }
    explicit_bzero(m_value, sizeof(m_value));
}

bool SystemTextSetting::SetValue(const char* value)
{
    if (value == nullptr)
        return false;
    const size_t length = strnlen(value, MaxLength + 1);
    if (length < m_minimum || length > m_maximum)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    explicit_bzero(m_value, sizeof(m_value));
    memcpy(m_value, value, length);
    m_length = uint32_t(length);
    return true;
}

uint32_t SystemTextSetting::GetValue(uint8_t* destination) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    memcpy(destination, m_value, m_length);
    return m_length;
}

SystemTextSetting* SystemTextSetting::Find(const char* key)
{
    for (SystemTextSetting* setting = s_firstTextSetting; setting != nullptr; setting = setting->m_next)
    {
        if (setting->m_key == key)
            return setting;
    }
    return nullptr;
}

bool SystemSetting::SetConnectionEncoding(int32_t value)
{
    return KitSettings::ConnectionEncoding.SetValue(value);
}

PerfCounter* KitStatistics::WarningEvents()
{
    return EventLog::GetWarningCounter();
}
PerfCounter* KitStatistics::ErrorEvents()
{
    return EventLog::GetErrorCounter();
}
PerfCounter* KitStatistics::FatalEvents()
{
    return EventLog::GetFatalCounter();
}
PerfCounter* KitStatistics::NonBlockingRequests()
{
    return Statistics().requests[0];
}
PerfCounter* KitStatistics::BlockingRequests()
{
    return Statistics().requests[1];
}
PerfCounter* KitStatistics::SlowRequestsTotal()
{
    return Statistics().requests[2];
}
PerfCounter* KitStatistics::SlowRequestsExecution()
{
    return Statistics().requests[3];
}
WaterMark* KitStatistics::PacketQuantity()
{
    return Statistics().marks[0];
}
WaterMark* KitStatistics::ProtocolMessagesInProgress()
{
    return Statistics().marks[1];
}
WaterMark* KitStatistics::SlidingWindowPackets()
{
    return Statistics().marks[2];
}
WaterMark* KitStatistics::DispatchQueueEntries()
{
    return Statistics().marks[3];
}
}  // namespace Ostrel
