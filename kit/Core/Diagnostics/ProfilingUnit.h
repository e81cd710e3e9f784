#pragma once
// Accumulated durations in microseconds (total, count, minimum, maximum, last, sum of squares),
// reported to the event log on request or once per report period. Units register in a
// process-wide list under a lock of its own; a unit's samples are serialised by its owner.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
class ProfilingUnit : public RootObject
{
public:
    ProfilingUnit(const char* name, uint32_t reportPeriod);
    ~ProfilingUnit();
    ProfilingUnit(const ProfilingUnit&) = delete;
    ProfilingUnit& operator=(const ProfilingUnit&) = delete;

    void Reset(Time time);
    void AddSample(uint64_t microseconds);
    double GetMean() const;
    double GetVariance() const;
    void Report() const;

    uint64_t GetTotal() const { return m_total; }
    uint64_t GetMinimum() const { return m_minimum; }
    uint64_t GetMaximum() const { return m_maximum; }
    uint64_t GetLastSample() const { return m_last; }
    void SetLastSample(uint64_t sample) { m_last = sample; }
    uint32_t GetCount() const { return m_count; }
    const String& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    uint32_t GetId() const { return m_id; }
    void SetReport(bool on) { m_report = on; }
    void SetReportPeriod(uint32_t period) { m_reportPeriod = period; }

    // Reports, in registration order, every unit whose name is in the list (once per entry).
    static void ReportUnits(const char* const* names, uint32_t count);
    static void ResetAll();
    static ProfilingUnit* FindById(uint32_t id);
    static ProfilingUnit* FindByName(const char* name);
    static IdList GetIds();

private:
    ProfilingUnit* m_next = nullptr;
    ProfilingUnit* m_previous = nullptr;
    uint64_t m_sumOfSquares = 0;
    uint64_t m_total = 0;
    uint64_t m_minimum = ~uint64_t(0);
    uint64_t m_maximum = 0;
    uint64_t m_last = 0;
    Time m_start;
    uint32_t m_count = 0;
    uint32_t m_reportPeriod;
    String m_name;
    bool m_report = false;
    uint16_t m_lastReportSlot = 0;
    uint32_t m_id;
};

// Adds the time between its construction and Stop (or its end) to a unit, once.
class ProfilingScope
{
public:
    explicit ProfilingScope(ProfilingUnit* unit) : m_unit(unit) {}
    ~ProfilingScope() { Stop(); }
    bool Stop();

private:
    ProfilingUnit* m_unit;
    StopWatch m_watch;
    bool m_done = false;
};
}  // namespace Ostrel
