/*
 * Counts events in total and over a sliding window of 1000 time units, split into ten slots of
 * 100. Update does the work: it empties expired slots, adds the value and recomputes level,
 * minimum and maximum. The getters call it with a value of 0 first, so that a counter without
 * recent events falls back to 0. Counters are linked in creation order in a process-wide list,
 * which printing, resetting and searching walk under one shared lock.
 */
#include "kit/Core/Diagnostics/PerfCounter.h"

#include <cmath>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
namespace
{
constinit PerfCounter* s_firstCounter = nullptr;
constinit PerfCounter* s_lastCounter = nullptr;
constinit uint32_t s_nextCounterId = 0;

// Made on first use and never deleted, so counters can be used during static construction and
// destruction.
CriticalSection& CounterLock()
{
    static CriticalSection* lock = new ("PerfCounter", 0) CriticalSection();
    return *lock;
}
}  // namespace

PerfCounter::PerfCounter(const char* name, Time creation, bool isStatic, bool userFlag)
    : m_name(name), m_creation(creation), m_userFlag(userFlag), m_static(isStatic)
{
    CriticalSection& lock = CounterLock();
    if (!isStatic)
        lock.Enter();
    m_id = s_nextCounterId++;
    m_previous = s_lastCounter;
    if (s_lastCounter != nullptr)
        s_lastCounter->m_next = this;
    else
        s_firstCounter = this;
    s_lastCounter = this;
    if (!isStatic)
        lock.Leave();
}

PerfCounter::~PerfCounter()
{
    if (m_static)
        return;
    ScopedCS hold(CounterLock());
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        s_firstCounter = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else
        s_lastCounter = m_previous;
}

void PerfCounter::Update(Time time, uint32_t value)
{
    ScopedCS hold(CounterLock());
    const uint64_t t = time.GetValue();
    const uint64_t last = m_lastUpdate.GetValue();
    // After a full window without an update, no slot holds a value that still counts.
    if (t - last >= 1000)
    {
        for (uint32_t& slot : m_slots)
            slot = 0;
    }
    else
    {
        const uint32_t oldSlot = uint32_t((last / 100) % 10);
        const uint32_t newSlot = uint32_t((t / 100) % 10);
        // Clears the slots entered since the last update. From 1250 to 1480 the slot moves from 2
        // to 4, so 3 and 4 are emptied. From 1850 to 2130 it wraps from 8 to 1, so 9, 0 and 1 are.
        if (newSlot > oldSlot)
        {
            for (uint32_t i = oldSlot + 1; i <= newSlot; ++i)
                m_slots[i] = 0;
        }
        else if (newSlot < oldSlot)
        {
            for (uint32_t i = 0; i <= newSlot; ++i)
                m_slots[i] = 0;
            for (uint32_t i = oldSlot + 1; i < 10; ++i)
                m_slots[i] = 0;
        }
    }
    m_total += value;
    m_slots[(t / 100) % 10] += value;
    m_lastUpdate = time;
    m_level = 0;
    for (uint32_t slot : m_slots)
        m_level += slot;
    // In the first 1000 units the window is not yet full, and its low level would be kept as a
    // false minimum.
    if (t - m_creation.GetValue() > 1000)
    {
        m_minimum = m_level < m_minimum ? m_level : m_minimum;
        m_maximum = m_level > m_maximum ? m_level : m_maximum;
    }
}

uint32_t PerfCounter::GetLevel(Time time)
{
    Update(time, 0);
    return m_level;
}

uint32_t PerfCounter::GetTotal(Time time)
{
    Update(time, 0);
    return m_total;
}

uint32_t PerfCounter::GetMinimum(Time time)
{
    Update(time, 0);
    return m_minimum;
}

uint32_t PerfCounter::GetMaximum(Time time)
{
    Update(time, 0);
    return m_maximum;
}

float PerfCounter::AverageAt(Time time)
{
    const uint64_t elapsed = time.GetValue() - m_creation.GetValue();
    // This also keeps the divisor below from being 0. The division uses whole thousands: a total
    // of 10 after 2999 units gives 10 / 2 = 5.
    if (elapsed <= 1000)
        return 0.0f;
    return float(m_total) / float(elapsed / 1000);
}

float PerfCounter::GetAverage(Time time)
{
    Update(time, 0);
    return AverageAt(time);
}

uint32_t PerfCounter::GetValue(uint32_t kind)
{
    const Time now = Time::GetTime();
    switch (kind)
    {
    case Level:
        return GetLevel(now);
    case Average:
        // Adding a half before floor rounds to the nearest whole number, so 2.5 gives 3 and 2.4
        // gives 2.
        return uint32_t(std::floor(GetAverage(now) + 0.5f));
    case Minimum:
        return GetMinimum(now);
    case Maximum:
        return GetMaximum(now);
    case Total:
        return GetTotal(now);
    default:
        return 0;
    }
}

void PerfCounter::Reset(Time time)
{
    ScopedCS hold(CounterLock());
    for (uint32_t& slot : m_slots)
        slot = 0;
    m_level = 0;
    m_total = 0;
    m_maximum = 0;
    // The largest value lets the first level recorded become the minimum. GetMinimum returns it
    // until more than 1000 units have passed since the reset.
    m_minimum = 0xFFFFFFFF;
    m_lastUpdate = Time();
    m_creation = time;
}

void PerfCounter::Print()
{
    const Time now = Time::GetTime();
    Update(now, 0);
    const uint32_t average = uint32_t(std::floor(AverageAt(now) + 0.5f));
    EventLog::Log(EventLog::Info, "PerfCounter %s: L=%d, T=%d, Mn= %d, Mx=%d, A=%d", m_name.IsNull() ? "" : m_name.CStr(),
                  int(m_level), int(m_total), int(m_minimum), int(m_maximum), int(average));
}

void PerfCounter::PrintAll(bool skipIdle)
{
    // GetMaximum and Print lock again inside Update, so the lock has to let its owner enter
    // repeatedly. It stays held while the lines are written.
    ScopedCS hold(CounterLock());
    const Time now = Time::GetTime();
    for (PerfCounter* counter = s_firstCounter; counter != nullptr; counter = counter->m_next)
    {
        // The maximum stays 0 for the first 1000 units after a reset, so a counter with events in
        // that time is skipped as well.
        if (skipIdle && counter->GetMaximum(now) == 0)
            continue;
        counter->Print();
    }
}

void PerfCounter::ResetAll()
{
    ScopedCS hold(CounterLock());
    // One time for the whole list gives all counters the same starting point, so their averages
    // cover the same span.
    const Time now = Time::GetTime();
    for (PerfCounter* counter = s_firstCounter; counter != nullptr; counter = counter->m_next)
        counter->Reset(now);
}

PerfCounter* PerfCounter::FindById(uint32_t id)
{
    ScopedCS hold(CounterLock());
    for (PerfCounter* counter = s_firstCounter; counter != nullptr; counter = counter->m_next)
    {
        if (counter->m_id == id)
            return counter;
    }
    return nullptr;
}

PerfCounter* PerfCounter::FindByName(const char* name)
{
    ScopedCS hold(CounterLock());
    for (PerfCounter* counter = s_firstCounter; counter != nullptr; counter = counter->m_next)
    {
        // Names need not be unique; the earliest created match is returned.
        if (counter->m_name == name)
            return counter;
    }
    return nullptr;
}

IdList PerfCounter::GetIds()
{
    ScopedCS hold(CounterLock());
    IdList ids;
    for (PerfCounter* counter = s_firstCounter; counter != nullptr; counter = counter->m_next)
        ids.push_back(counter->m_id);
    return ids;
}
}  // namespace Ostrel
