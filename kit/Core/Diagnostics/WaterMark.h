#pragma once
// A level that goes up and down (queue lengths, memory in use) with its high and low marks and a
// time-weighted average. Marks register in a process-wide list made on first use; the list
// takes no lock: owners make and destroy their marks on one thread at a time.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Diagnostics/PerfCounter.h"

namespace Ostrel
{
class WaterMark : public RootObject
{
public:
    WaterMark(const char* name, bool started, uint32_t period);
    ~WaterMark();
    WaterMark(const WaterMark&) = delete;
    WaterMark& operator=(const WaterMark&) = delete;

    void Set(uint32_t value);
    void Add(uint32_t n);
    void Subtract(uint32_t n);
    uint32_t UpdateAverage(uint32_t time);
    uint32_t GetAverage() const { return uint32_t(m_average + 0.5f); }
    float GetAverageValue() const { return m_average; }
    float GetWeightSum() const { return m_weightSum; }
    void Print() const;
    void Start(uint32_t value);
    void Reset(uint32_t value, uint32_t time);

    uint32_t GetCurrent() const { return m_current; }
    uint32_t GetHigh() const { return m_high; }
    uint32_t GetLow() const { return m_low; }
    bool IsStarted() const { return m_started; }
    uint32_t GetPeriod() const { return m_period; }
    void SetPeriod(uint32_t period) { m_period = period; }
    uint32_t GetId() const { return m_id; }
    const char* GetName() const { return m_name; }

    static void PrintAll(bool onlyWithHigh);
    static void ResetAll();
    static WaterMark* FindById(uint32_t id);
    static IdList GetIds();
    static void SetRegistrationDisabled(bool disabled);

private:
    void Restart(uint32_t time);

    WaterMark* m_next = nullptr;
    WaterMark* m_previous = nullptr;
    bool m_started;
    uint32_t m_current = 0;
    uint32_t m_high = 0;
    uint32_t m_low = 0;
    const char* m_name;
    uint32_t m_lastAverageUpdate;
    uint32_t m_period;
    float m_average = 0.0f;
    float m_weightSum = 1.0f;
    uint32_t m_id;
    bool m_registered = false;
};
}  // namespace Ostrel
