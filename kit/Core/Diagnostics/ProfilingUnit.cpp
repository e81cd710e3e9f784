/*
 * Keeps running totals of timed samples, so that mean and variance come from a few sums and no
 * sample is stored. A ProfilingScope measures a stretch of code and hands it to AddSample, which
 * updates the sums and may trigger Report. Units link themselves into a doubly linked list when
 * made and unlink when destroyed. The static functions walk that list in registration order,
 * holding the same lock as the constructor and destructor.
 */
#include "kit/Core/Diagnostics/ProfilingUnit.h"

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
constinit ProfilingUnit* s_firstUnit = nullptr;
constinit ProfilingUnit* s_lastUnit = nullptr;
constinit uint32_t s_nextUnitId = 0;

CriticalSection& UnitLock()
{
    // Held by a pointer that is not deleted here, so units destroyed during process exit still
    // find a live lock.
    static CriticalSection* lock = new ("ProfilingUnit", 0) CriticalSection();
    return *lock;
}
}  // namespace

ProfilingUnit::ProfilingUnit(const char* name, uint32_t reportPeriod)
    : m_start(Time::GetTime()), m_reportPeriod(reportPeriod), m_name(name)
{
    ScopedCS hold(UnitLock());
    // Taken under the lock, so two units made at once on different threads get different ids.
    m_id = s_nextUnitId++;
    m_previous = s_lastUnit;
    if (s_lastUnit != nullptr)
        s_lastUnit->m_next = this;
    else
        s_firstUnit = this;
    s_lastUnit = this;
}

ProfilingUnit::~ProfilingUnit()
{
    ScopedCS hold(UnitLock());
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        s_firstUnit = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else
        s_lastUnit = m_previous;
    // Runs after the unlinking but still inside the lock; the sums are intact because members are
    // destroyed only after this body.
    if (m_report)
        Report();
}

void ProfilingUnit::Reset(Time time)
{
    m_sumOfSquares = 0;
    m_total = 0;
    // All bits set, so the first sample is smaller or equal and becomes the minimum.
    m_minimum = ~uint64_t(0);
    m_maximum = 0;
    m_last = 0;
    m_count = 0;
    m_start = time;
}

void ProfilingUnit::AddSample(uint64_t microseconds)
{
    m_total += microseconds;
    m_sumOfSquares += microseconds * microseconds;
    m_maximum = microseconds > m_maximum ? microseconds : m_maximum;
    m_minimum = microseconds < m_minimum ? microseconds : m_minimum;
    ++m_count;
    m_last = microseconds;
    if (m_reportPeriod != 0)
    {
        // Numbers the report periods; the first sample in a new one triggers the report. With a
        // period of 5000, times 12000 and 14000 both give slot 2, and 15100 gives slot 3. The test
        // is for a different slot, not a larger one, so wrapping past 65535 does not stop the
        // reports.
        const uint16_t slot = uint16_t(Time::GetTime().GetValue() / m_reportPeriod);
        if (slot != m_lastReportSlot)
        {
            // Recorded even while reporting is off, so switching it on takes effect at the next
            // slot change.
            m_lastReportSlot = slot;
            if (m_report)
                Report();
        }
    }
}

double ProfilingUnit::GetMean() const
{
    return m_count == 0 ? 0.0 : double(m_total) / double(m_count);
}

// Sample variance from the sums alone; -1 means fewer than two samples. For 2, 4 and 6 the squares
// add up to 56 and the mean is 4, so (56 - 16 * 3) / 2 = 4.
double ProfilingUnit::GetVariance() const
{
    if (m_count < 2)
        return -1.0;
    const double mean = GetMean();
    return (double(m_sumOfSquares) - mean * mean * double(m_count)) / double(m_count - 1);
}

// Does not look at m_report: the destructor and AddSample test it first, while ReportUnits prints
// a named unit even with reporting off.
void ProfilingUnit::Report() const
{
    const int32_t elapsed = int32_t(Time::GetTime().GetValue() - m_start.GetValue());
    // An empty unit or a start time not yet passed would make the divisions below meaningless or
    // divide by zero.
    if (m_count == 0 || elapsed <= 0 || EventLog::GetLevel() > EventLog::Info)
        return;
    StringStream title;
    title << "Profiling Unit " << m_name << ": ";
    EventLog::Log(EventLog::Info, "%s", title.CStr());
    // Samples are in microseconds and elapsed is in milliseconds, hence the division by 1000. A
    // total of 250000 over 5000 gives 250 / 5000, or 5 percent.
    EventLog::Log(EventLog::Info, "\tTotal Time : %10d usec (%3.2f percent)", int(uint32_t(m_total)),
                  100.0 * (double(m_total) / 1000.0) / double(elapsed));
    EventLog::Log(EventLog::Info, "\tOccurence  : %10d      (%5.1f/sec)", int(m_count),
                  1000.0 * double(m_count) / double(elapsed));
    EventLog::Log(EventLog::Info, "\tMin Time   : %10d usec", int(uint32_t(m_minimum)));
    EventLog::Log(EventLog::Info, "\tMax Time   : %10d usec", int(uint32_t(m_maximum)));
    EventLog::Log(EventLog::Info, "\tAvg Time   : %10d usec", int(uint32_t(m_total) / m_count));
    EventLog::Log(EventLog::Info, "\tLast Time  : %10d usec", int(uint32_t(m_last)));
}

void ProfilingUnit::ReportUnits(const char* const* names, uint32_t count)
{
    ScopedCS hold(UnitLock());
    EventLog::Log(EventLog::Info, "%s", "ProfilingUnit Report begin");
    for (ProfilingUnit* unit = s_firstUnit; unit != nullptr; unit = unit->m_next)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (unit->m_name == names[i])
                unit->Report();
        }
    }
    EventLog::Log(EventLog::Info, "%s", "ProfilingUnit Report end");
}

void ProfilingUnit::ResetAll()
{
    ScopedCS hold(UnitLock());
    const Time now = Time::GetTime();
    for (ProfilingUnit* unit = s_firstUnit; unit != nullptr; unit = unit->m_next)
        unit->Reset(now);
}

// The lock ends with the call, so the returned pointer is good only as long as the unit's owner
// keeps it alive.
ProfilingUnit* ProfilingUnit::FindById(uint32_t id)
{
    ScopedCS hold(UnitLock());
    for (ProfilingUnit* unit = s_firstUnit; unit != nullptr; unit = unit->m_next)
    {
        if (unit->m_id == id)
            return unit;
    }
    return nullptr;
}

// Where several units share a name, the one registered first is returned.
ProfilingUnit* ProfilingUnit::FindByName(const char* name)
{
    ScopedCS hold(UnitLock());
    for (ProfilingUnit* unit = s_firstUnit; unit != nullptr; unit = unit->m_next)
    {
        if (unit->m_name == name)
            return unit;
    }
    return nullptr;
}

IdList ProfilingUnit::GetIds()
{
    ScopedCS hold(UnitLock());
    IdList ids;
    for (ProfilingUnit* unit = s_firstUnit; unit != nullptr; unit = unit->m_next)
        ids.push_back(unit->m_id);
    return ids;
}

bool ProfilingScope::Stop()
{
    if (m_done)
        return false;
    // Set before the sample is added, so the destructor's call after an explicit Stop adds nothing
    // and returns false. A null unit still counts as stopped and returns true.
    m_done = true;
    if (m_unit != nullptr)
        m_unit->AddSample(m_watch.GetElapsed(true));
    return true;
}
}  // namespace Ostrel
