#pragma once
// The incoming reliable packets of one end point, held until they can be delivered in sequence
// order. Packets already past, duplicates of held ones and packets further ahead of the next id
// than the window are dropped (the sender resends what was dropped unacknowledged). Used under the
// core lock by its end point.

#include <cstdint>
#include <map>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Packet;

class DispatchQueue : public RootObject
{
public:
    explicit DispatchQueue(uint32_t window = 8);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // True when the packet is held (a reference taken).
    bool Insert(Packet* packet);
    // The packet under the next id (it stays held until Remove), the next id moved on; or null.
    Packet* GetNext();
    void Remove(Packet* packet);
    void Clear();
    uint16_t GetNextId() const { return m_next; }
    void SetNextId(uint16_t next) { m_next = next; }
    uint32_t GetCount() const { return uint32_t(m_packets.size()); }
    uint32_t GetWindow() const { return m_window; }

private:
    std::map<uint16_t, Packet*, std::less<uint16_t>, KitAllocator<std::pair<const uint16_t, Packet*>>> m_packets;
    uint16_t m_next = 1;
    uint32_t m_window;
};
}  // namespace Ostrel
