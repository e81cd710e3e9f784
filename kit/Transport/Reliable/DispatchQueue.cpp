/*
 * Holds packets by sequence id until their turn comes. Insert takes a reference and raises the
 * shared dispatch level; Remove and Clear undo both. The reader calls GetNext, delivers the packet
 * and then calls Remove.
 */
#include "kit/Transport/Reliable/DispatchQueue.h"

#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Reliable/SequenceOrder.h"

namespace Ostrel
{
namespace
{
// Made before the program's main code runs: the marks' list takes no lock, and end points are
// made on the receive thread too.
WaterMark* const s_dispatchLevel = new WaterMark("PRUDP Dispatch Queue", true, 60000);

WaterMark& DispatchLevel()
{
    return *s_dispatchLevel;
}
}  // namespace

// A window of 0 would refuse even the next expected packet, so it becomes 1.
DispatchQueue::DispatchQueue(uint32_t window) : m_window(window == 0 ? 1 : window) {}

DispatchQueue::~DispatchQueue()
{
    Clear();
}

bool DispatchQueue::Insert(Packet* packet)
{
    if (packet == nullptr)
        return false;
    const uint16_t id = packet->m_sequenceId;
    const int32_t ahead = SequenceDistance(id, m_next);
    if (id != m_next && ahead <= 0)
        return false;
    // With next id 5 and window 8, ids 5 to 12 fit and 13, 8 ahead, is refused.
    if (uint32_t(ahead) >= m_window)
        return false;
    if (m_packets.count(id) != 0)
        return false;
    packet->AddRef();
    DispatchLevel().Add(1);
    m_packets.emplace(id, packet);
    return true;
}

Packet* DispatchQueue::GetNext()
{
    const auto found = m_packets.find(m_next);
    if (found == m_packets.end())
        return nullptr;
    // The cast wraps 65535 to 0. A resend of this packet now counts as past.
    m_next = uint16_t(m_next + 1);
    return found->second;
}

void DispatchQueue::Remove(Packet* packet)
{
    if (packet == nullptr)
        return;
    const auto found = m_packets.find(packet->m_sequenceId);
    // Another packet object with the same id must not release the held one.
    if (found == m_packets.end() || found->second != packet)
        return;
    m_packets.erase(found);
    DispatchLevel().Subtract(1);
    packet->Release();
}

void DispatchQueue::Clear()
{
    for (auto& entry : m_packets)
    {
        DispatchLevel().Subtract(1);
        entry.second->Release();
    }
    m_packets.clear();
}
}  // namespace Ostrel
