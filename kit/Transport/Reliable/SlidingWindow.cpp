/*
 * Keeps the outgoing packets of a connection, keyed by 16-bit sequence id, from Push until they
 * are acknowledged or purged. Push assigns the ids, GetNextToSend hands packets out in that order
 * while they lie within the window, and Acknowledged removes them and moves the window's start
 * forward. All windows share a registry, a count of queued packets and a warning threshold. The
 * operations on a queue run under the core lock, and each queued packet carries one reference
 * owned by its window.
 */
#include "kit/Transport/Reliable/SlidingWindow.h"

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/PseudoGlobalVariable.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Reliable/SequenceOrder.h"

namespace Ostrel
{
namespace
{
// Holds plain pointers without owning them: a window enters itself on construction and must erase
// itself before it is gone.
typedef std::map<uint32_t, SlidingWindow*, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, SlidingWindow*>>> Registry;

PseudoGlobalVariable<uint32_t> s_windowCounter(1);
PseudoGlobalVariable<uint32_t> s_threshold(SlidingWindow::InitialThreshold);

// Made before the program's main code runs, as the instances' other values are.
PseudoGlobalVariable<Registry>* const s_windows = new PseudoGlobalVariable<Registry>(Registry());

PseudoGlobalVariable<Registry>& Windows()
{
    return *s_windows;
}

// Made before the program's main code runs: the marks' list takes no lock, and end points are
// made on the receive thread too.
WaterMark* const s_windowLevel = new WaterMark("PRUDP Sliding Window", true, 60000);

WaterMark& WindowLevel()
{
    return *s_windowLevel;
}

void LogLine(const char* operation, const StringStream& rest)
{
    StringStream line;
    line << "PRUDP SlidingWindow::" << operation << rest.CStr();
    EventLog::Log(EventLog::Warning, "%s", line.CStr());
}
}  // namespace

SlidingWindow::SlidingWindow(uint16_t size) : m_size(size)
{
    ScopedCS hold(Core::GetCoreLock());
    m_windowId = s_windowCounter.Get()++;
    Windows().Get()[m_windowId] = this;
}

SlidingWindow::~SlidingWindow()
{
    // Runs while the window is still registered, because CheckThreshold may walk the registry
    // during it.
    Purge();
    ScopedCS hold(Core::GetCoreLock());
    Windows().Get().erase(m_windowId);
}

// With 65534 just removed, only 1 queued and 2 as the next id, a search from 65535 finds nothing
// numerically, wraps to the start and returns 1.
SlidingWindow::Queue::const_iterator SlidingWindow::FirstFrom(uint16_t id) const
{
    // Queued ids lie in [oldest, next id): the first at or after `id` numerically, else the first
    // after the wrap, as long as it is still within that range.
    auto at = m_queue.lower_bound(id);
    if (at == m_queue.end())
        at = m_queue.begin();
    if (at == m_queue.end())
        return at;
    if (SequenceDistance(at->first, m_nextId) >= 0 && at->first != m_nextId)
        return m_queue.end();
    return at;
}

bool SlidingWindow::Push(PacketOut* packet)
{
    if (packet == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    // The window size is not enforced here, so more packets than it allows may queue up. Push
    // refuses only null or an id that is still queued after the ids have wrapped.
    if (m_queue.count(m_nextId) != 0)
        return false;
    packet->AddRef();
    WindowLevel().Add(1);
    // The shared total already includes this packet but m_queue does not, so a report made here
    // shows this window one short.
    CheckThreshold("Push");
    if (packet->GetType() == PacketType::DATA)
        ++m_dataCount;
    m_queue.emplace(m_nextId, packet);
    packet->m_sequenceId = m_nextId;
    m_nextId = uint16_t(m_nextId + 1);
    return true;
}

PacketOut* SlidingWindow::GetNextToSend()
{
    ScopedCS hold(Core::GetCoreLock());
    // With a size of 4 and 10 as the oldest id, 10 to 13 go out and 14 waits until 10 is
    // acknowledged. Acknowledging 12 alone does not move the window.
    if (SequenceDistance(m_nextToSend, m_oldest) >= int32_t(m_size))
        return nullptr;
    const auto found = m_queue.find(m_nextToSend);
    if (found == m_queue.end())
        return nullptr;
    m_nextToSend = uint16_t(m_nextToSend + 1);
    return found->second;
}

// The pointer comes without a new reference, so a caller that keeps it past the packet's
// acknowledgement needs its own.
PacketOut* SlidingWindow::Find(uint16_t id) const
{
    ScopedCS hold(Core::GetCoreLock());
    const auto found = m_queue.find(id);
    return found != m_queue.end() ? found->second : nullptr;
}

PacketOut* SlidingWindow::GetOldest() const
{
    ScopedCS hold(Core::GetCoreLock());
    const auto first = FirstFrom(m_oldest);
    return first != m_queue.end() ? first->second : nullptr;
}

void SlidingWindow::Acknowledged(uint16_t id)
{
    ScopedCS hold(Core::GetCoreLock());
    const auto found = m_queue.find(id);
    if (found == m_queue.end())
        return;
    PacketOut* packet = found->second;
    m_queue.erase(found);
    // Skips ids acknowledged out of order: if 11 and 12 are already gone, acknowledging 10 moves
    // the start to 13. An empty queue moves it to the next id.
    if (id == m_oldest)
    {
        const auto next = FirstFrom(uint16_t(id + 1));
        m_oldest = next != m_queue.end() ? next->first : m_nextId;
    }
    if (packet->GetType() == PacketType::DATA)
        --m_dataCount;
    WindowLevel().Subtract(1);
    CheckThreshold("Acknowledged");
    packet->Release();
}

void SlidingWindow::Purge()
{
    ScopedCS hold(Core::GetCoreLock());
    while (!m_queue.empty())
    {
        auto first = FirstFrom(m_oldest);
        // Falling back to any entry makes each pass remove one, so the loop ends.
        if (first == m_queue.end())
            first = m_queue.begin();
        PacketOut* packet = first->second;
        m_queue.erase(first);
        WindowLevel().Subtract(1);
        CheckThreshold("Purge");
        packet->Release();
    }
    // Numbering continues after a purge instead of starting again.
    m_nextToSend = m_oldest = m_nextId;
    m_dataCount = 0;
}

void SlidingWindow::CheckThreshold(const char* operation)
{
    ScopedCS hold(Core::GetCoreLock());
    uint32_t& threshold = s_threshold.Get();
    const uint32_t queued = WindowLevel().GetCurrent();
    const bool logging = EventLog::GetLevel() <= EventLog::Warning;
    if (queued > threshold)
    {
        if (logging)
        {
            StringStream rest;
            rest << " going above threshold value of " << threshold;
            LogLine(operation, rest);
        }
        // Raising the limit by one step keeps each further packet from repeating the report. It
        // drops back only when the total falls below ResetValue.
        threshold += InitialThreshold;
    }
    else if (queued >= ResetValue || threshold == InitialThreshold)
        return;
    else
    {
        if (logging)
        {
            StringStream rest;
            rest << " going below reset value of " << ResetValue;
            LogLine(operation, rest);
        }
        threshold = InitialThreshold;
    }
    // The threshold has to move even when logging is off; only the report is skipped.
    if (!logging)
        return;
    uint32_t small = 0;
    for (const auto& entry : Windows().Get())
    {
        const SlidingWindow* window = entry.second;
        if (window->m_queue.size() < LargeWindow)
        {
            ++small;
            continue;
        }
        StringStream rest;
        rest << " sliding window with ID = " << window->m_windowId << " size = " << uint32_t(window->m_queue.size())
             << " and EndPoint + Sample Packet:";
        LogLine(operation, rest);
        if (PacketOut* sample = window->GetOldest())
            sample->Trace(1);
    }
    StringStream rest;
    rest << " Number sliding windows with less than " << LargeWindow << " queued packets: " << small;
    LogLine(operation, rest);
}

uint32_t SlidingWindow::GetThreshold()
{
    return s_threshold.Get();
}

// A value other than InitialThreshold lasts until a check finds the total below ResetValue and not
// above the threshold, which then returns to InitialThreshold.
void SlidingWindow::SetThreshold(uint32_t value)
{
    s_threshold.Get() = value;
}

uint32_t SlidingWindow::GetQueuedTotal()
{
    return WindowLevel().GetCurrent();
}
}  // namespace Ostrel
