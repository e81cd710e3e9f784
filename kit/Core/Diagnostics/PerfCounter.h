#pragma once
// A rate counter: events per second over a sliding one-second window of ten 100-ms slots,
// with total, minimum and maximum (both only after the counter's first second) and long-run
// average. Counters register in a process-wide list under one lock, which also guards every
// counter update.

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
typedef std::vector<uint32_t, KitAllocator<uint32_t>> IdList;

class PerfCounter : public RootObject
{
public:
    enum ValueKind
    {
        Level = 1,
        Average = 2,
        Minimum = 3,
        Maximum = 4,
        Total = 5
    };

    // Static counters (made during static construction) register without the lock and are never
    // unregistered.
    PerfCounter(const char* name, Time creation, bool isStatic, bool userFlag);
    ~PerfCounter();
    PerfCounter(const PerfCounter&) = delete;
    PerfCounter& operator=(const PerfCounter&) = delete;

    void Add(uint32_t value, Time time) { Update(time, value); }
    void Subtract(uint32_t value, Time time) { Update(time, 0u - value); }
    uint32_t GetLevel(Time time);
    uint32_t GetTotal(Time time);
    uint32_t GetMinimum(Time time);
    uint32_t GetMaximum(Time time);
    float GetAverage(Time time);
    uint32_t GetValue(uint32_t kind);
    void Reset(Time time);
    void Print();

    uint32_t GetId() const { return m_id; }
    const String& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    bool GetUserFlag() const { return m_userFlag; }
    void SetUserFlag() { m_userFlag = true; }
    void ClearUserFlag() { m_userFlag = false; }

    static void PrintAll(bool skipIdle);
    static void ResetAll();
    static PerfCounter* FindById(uint32_t id);
    static PerfCounter* FindByName(const char* name);
    static IdList GetIds();

private:
    void Update(Time time, uint32_t value);
    float AverageAt(Time time);

    PerfCounter* m_next = nullptr;
    PerfCounter* m_previous = nullptr;
    uint32_t m_id;
    String m_name;
    uint32_t m_slots[10] = {};
    uint32_t m_minimum = 0xFFFFFFFF;
    uint32_t m_maximum = 0;
    uint32_t m_level = 0;
    uint32_t m_total = 0;
    Time m_lastUpdate;
    Time m_creation;
    bool m_userFlag;
    bool m_static;
};
}  // namespace Ostrel
