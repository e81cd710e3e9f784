#pragma once
// The resend timers of one PRUDP stream: every outgoing packet that waits for its timer, ordered
// by expiry, handed back to its end point when the timer or the packet's give-up deadline passes.
// Each queued packet holds one reference of the queue. Every operation takes the core lock, which
// is re-entrant: a timeout handler may add or remove packets while the queue is checked.

#include <cstdint>
#include <map>
#include <set>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class PacketOut;
class WaterMark;

// What a packet's end point does when its timer runs out.
class PacketTimeoutHandler
{
public:
    virtual ~PacketTimeoutHandler() = default;
    virtual void OnPacketTimeout(PacketOut* packet) = 0;
};

class TimeoutQueue : public RootObject
{
public:
    TimeoutQueue();
    // Frees the queue without releasing packets: end points take theirs out first.
    ~TimeoutQueue();
    TimeoutQueue(const TimeoutQueue&) = delete;
    TimeoutQueue& operator=(const TimeoutQueue&) = delete;

    // Arms the packet's timer (now + its timeout) and queues it, moving it when already queued.
    void Add(PacketOut* packet);
    // Nothing for a packet that is not queued.
    void Remove(PacketOut* packet);
    // Hands every expired packet (timer or deadline) to its end point's handler, earliest first.
    void CheckTimeouts();
    bool Contains(PacketOut* packet) const;
    uint32_t GetCount() const { return uint32_t(m_packets.size()); }

private:
    typedef std::multimap<uint64_t, PacketOut*, std::less<uint64_t>, KitAllocator<std::pair<const uint64_t, PacketOut*>>> Expiries;
    bool Unlink(PacketOut* packet);

    std::set<PacketOut*, std::less<PacketOut*>, KitAllocator<PacketOut*>> m_packets;
    Expiries m_expiries;
    WaterMark* m_level;
};
}  // namespace Ostrel
