#pragma once
// Named statistics of message sizes (count, total, smallest, largest) in one process-wide list, so
// that all of them can be reset or logged together; pairs (incoming, outgoing) and sets of pairs by
// key. Add takes no lock: one counter is fed by one thread at a time.

#include <cstdint>
#include <map>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class BandwidthCounter : public RootObject
{
public:
    explicit BandwidthCounter(const char* name);
    ~BandwidthCounter();
    BandwidthCounter(const BandwidthCounter&) = delete;
    BandwidthCounter& operator=(const BandwidthCounter&) = delete;

    void Add(uint32_t value)
    {
        m_total += value;
        ++m_count;
        if (value < m_minimum)
            m_minimum = value;
        if (value > m_maximum)
            m_maximum = value;
    }
    void Reset();
    void Print() const;
    String GetText() const;
    const String& GetName() const { return m_name; }
    uint32_t GetMinimum() const { return m_minimum; }
    uint32_t GetMaximum() const { return m_maximum; }
    uint32_t GetTotal() const { return m_total; }
    uint32_t GetCount() const { return m_count; }

    static void ResetAll();
    static void PrintAll(bool onlyUsed);
    static uint32_t GetListCount();
    // The first counter of the list with that name, or null (tests).
    static BandwidthCounter* Find(const char* name);

private:
    friend struct BandwidthCounterList;
    BandwidthCounter* m_next = nullptr;
    BandwidthCounter* m_previous = nullptr;
    bool m_listed = false;
    String m_name;
    uint32_t m_minimum = 0xFFFFFFFFu;
    uint32_t m_maximum = 0;
    uint32_t m_total = 0;
    uint32_t m_count = 0;
};

class BandwidthCounterPair : public RootObject
{
public:
    explicit BandwidthCounterPair(const char* name);
    BandwidthCounter& Incoming() { return m_incoming; }
    BandwidthCounter& Outgoing() { return m_outgoing; }

private:
    BandwidthCounter m_incoming;
    BandwidthCounter m_outgoing;
};

class BandwidthCounterSet : public RootObject
{
public:
    explicit BandwidthCounterSet(const char* name) : m_name(name) {}
    ~BandwidthCounterSet();
    BandwidthCounterSet(const BandwidthCounterSet&) = delete;
    BandwidthCounterSet& operator=(const BandwidthCounterSet&) = delete;
    // Made on first use, named "<set> <key>".
    BandwidthCounterPair& GetPair(int32_t key);
    uint32_t GetPairCount() const { return uint32_t(m_pairs.size()); }

private:
    String m_name;
    std::map<int32_t, BandwidthCounterPair*, std::less<int32_t>, KitAllocator<std::pair<const int32_t, BandwidthCounterPair*>>> m_pairs;
};
}  // namespace Ostrel
