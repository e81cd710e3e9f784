/*
 * Keeps each waiting packet in two containers that must change together: a set that tells whether
 * it is queued, and a multimap that orders it by expiry. Add and Remove go through Unlink, and
 * CheckTimeouts takes packets from the front of the multimap and passes them to their end points.
 */
#include "kit/Transport/Reliable/TimeoutQueue.h"

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Transport/Reliable/Packet.h"

namespace Ostrel
{
TimeoutQueue::TimeoutQueue() : m_level(new WaterMark("PRUDP Timeout Queue", true, 60000)) {}

TimeoutQueue::~TimeoutQueue()
{
    delete m_level;
}

// Takes the packet out of both containers but leaves the queue's reference to the caller, who must
// release it after a true result. Runs under the caller's core lock.
bool TimeoutQueue::Unlink(PacketOut* packet)
{
    const auto found = m_packets.find(packet);
    if (found == m_packets.end())
        return false;
    const uint64_t at = packet->GetResendTimer()->GetNextResend().GetValue();
    auto range = m_expiries.equal_range(at);
    bool erased = false;
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == packet)
        {
            m_expiries.erase(it);
            erased = true;
            break;
        }
    // If the timer was rescheduled while the packet was queued, its current expiry no longer
    // matches the stored key. The full scan then finds the entry, which would otherwise keep
    // pointing at a packet the queue has released.
    if (!erased)
        for (auto it = m_expiries.begin(); it != m_expiries.end(); ++it)
            if (it->second == packet)
            {
                m_expiries.erase(it);
                break;
            }
    m_packets.erase(found);
    m_level->Subtract(1);
    return true;
}

void TimeoutQueue::Add(PacketOut* packet)
{
    if (packet == nullptr || packet->GetResendTimer() == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    // Must come before ScheduleNextResend, which changes the expiry that Unlink searches by.
    if (Unlink(packet))
        packet->Release();
    ResendTimer* timer = packet->GetResendTimer();
    timer->ScheduleNextResend();
    m_packets.insert(packet);
    m_expiries.emplace(timer->GetNextResend().GetValue(), packet);
    packet->AddRef();
    m_level->Add(1);
}

void TimeoutQueue::Remove(PacketOut* packet)
{
    if (packet == nullptr || packet->GetResendTimer() == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    if (Unlink(packet))
        packet->Release();
}

bool TimeoutQueue::Contains(PacketOut* packet) const
{
    ScopedCS hold(Core::GetCoreLock());
    return m_packets.count(packet) != 0;
}

void TimeoutQueue::CheckTimeouts()
{
    ScopedCS hold(Core::GetCoreLock());
    // The front is read afresh each round because a handler may have changed both containers.
    while (!m_expiries.empty())
    {
        PacketOut* packet = m_expiries.begin()->second;
        const ResendTimer* timer = packet->GetResendTimer();
        if (!timer->IsResendDue() && !timer->IsDeadlinePassed())
            break;
        Unlink(packet);
        // The handler may queue the packet again at once; the queue's old reference goes after.
        if (auto* handler = static_cast<PacketTimeoutHandler*>(packet->GetEndPoint()))
            handler->OnPacketTimeout(packet);
        packet->Release();
    }
}
}  // namespace Ostrel
