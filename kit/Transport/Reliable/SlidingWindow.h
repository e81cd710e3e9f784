#pragma once
// The outgoing reliable packets of one end point: numbered with consecutive 16-bit ids, held until
// acknowledged, at most the window size handed out beyond the oldest unacknowledged one. The
// windows of a kit instance are registered by id, and a process-wide level of queued packets
// logs when it crosses moving thresholds. Every operation takes the core lock.

#include <cstdint>
#include <map>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class PacketOut;
class WaterMark;

class SlidingWindow : public RootObject
{
public:
    // The level below which the threshold goes back to its start, and the start and its step.
    static constexpr uint32_t ResetValue = 500;
    static constexpr uint32_t InitialThreshold = 5000;
    // A window that holds this many packets is named in the threshold lines.
    static constexpr uint32_t LargeWindow = 100;

    explicit SlidingWindow(uint16_t size);
    ~SlidingWindow();
    SlidingWindow(const SlidingWindow&) = delete;
    SlidingWindow& operator=(const SlidingWindow&) = delete;

    // False when the next id is still taken (the whole id space is in use).
    bool Push(PacketOut* packet);
    PacketOut* GetNextToSend();
    PacketOut* Find(uint16_t id) const;
    void Acknowledged(uint16_t id);
    void Purge();
    bool HasData() const { return m_dataCount != 0; }
    void CheckThreshold(const char* operation);

    uint32_t GetCount() const { return uint32_t(m_queue.size()); }
    uint16_t GetSize() const { return m_size; }
    uint16_t GetNextId() const { return m_nextId; }
    uint16_t GetNextToSendId() const { return m_nextToSend; }
    uint16_t GetOldestUnacknowledged() const { return m_oldest; }
    uint32_t GetWindowId() const { return m_windowId; }
    // The first queued packet in sequence order, or null.
    PacketOut* GetOldest() const;

    // The instance's threshold (tests).
    static uint32_t GetThreshold();
    static void SetThreshold(uint32_t value);
    // The packets queued in every window of the process.
    static uint32_t GetQueuedTotal();

private:
    typedef std::map<uint16_t, PacketOut*, std::less<uint16_t>, KitAllocator<std::pair<const uint16_t, PacketOut*>>> Queue;
    // The first queued id at or after `id` in sequence order, the wrap taken into account.
    Queue::const_iterator FirstFrom(uint16_t id) const;

    Queue m_queue;
    uint16_t m_size;
    uint16_t m_nextId = 1;
    uint16_t m_nextToSend = 1;
    uint16_t m_oldest = 1;
    int32_t m_dataCount = 0;
    uint32_t m_windowId;
};
}  // namespace Ostrel
