/*
 * Gathers traffic counters in short windows and passes each closed window up to a longer one. A
 * closed packet window (0 to 2) feeds the one-second window, which feeds both the total and the
 * ten-second window, which feeds the minute. The total therefore lacks whatever the open second
 * still holds.
 */
#include "Network/NG_TrafficStatistics.h"

#include "Utility/CR_Time.h"

namespace
{
float (*s_trafficClock)() = nullptr;

bool IsMinimum(int32_t counter)
{
    return counter == ngTraffic_MinValue || counter == ngTraffic_MinCount || counter == ngTraffic_MinBytes;
}
}  // namespace

void ngTrafficRow::Clear()
{
    for (int32_t& c : m_counters)
        c = -1;
}

void ngTrafficStatistics_Add(ngTrafficRow& row, int32_t counter, int32_t value)
{
    // Skipping -1 keeps an unset counter from taking one off the sum.
    if (value == -1)
        return;
    int32_t& c = row.m_counters[counter];
    c = (c == -1 ? 0 : c) + value;
}

void ngTrafficStatistics_Min(ngTrafficRow& row, int32_t counter, int32_t value)
{
    int32_t& c = row.m_counters[counter];
    if (value != -1 && (c == -1 || value < c))
        c = value;
}

void ngTrafficStatistics_Max(ngTrafficRow& row, int32_t counter, int32_t value)
{
    int32_t& c = row.m_counters[counter];
    if (value != -1 && (c == -1 || value > c))
        c = value;
}

void ngTrafficRow::MergeInto(ngTrafficRow& other) const
{
    for (int32_t i = 0; i < ngTraffic_CounterCount; ++i)
    {
        // Relies on the enum's order: sums come first, up to ngTraffic_Free1, and the rest are
        // minima or maxima.
        if (i <= ngTraffic_Free1)
            ngTrafficStatistics_Add(other, i, m_counters[i]);
        else if (IsMinimum(i))
            ngTrafficStatistics_Min(other, i, m_counters[i]);
        else
            ngTrafficStatistics_Max(other, i, m_counters[i]);
    }
}

float ngTrafficStatistics::Now()
{
    return s_trafficClock ? s_trafficClock() : crTime_GetSeconds();
}

void ngTrafficStatistics::SetClock(float (*clock)())
{
    s_trafficClock = clock;
}

float ngTrafficStatistics::WindowLength(int32_t window)
{
    switch (window)
    {
    case 3: return 1.0f;
    case 4: return 10.0f;
    case 5: return 60.0f;
    // The owner-closed windows have no length; Tick starts at window 3 and never asks for theirs.
    default: return 0.0f;
    }
}

void ngTrafficStatistics::Reset()
{
    const float now = Now();
    for (int32_t w = 0; w < WindowCount; ++w)
    {
        m_current[w].Clear();
        m_last[w].Clear();
        m_startTimes[w] = now;
    }
    m_total.Clear();
}

void ngTrafficStatistics::ResetWindow(int32_t window)
{
    if (window < 0 || window >= WindowCount)
        return;
    m_current[window].Clear();
    m_last[window].Clear();
    m_startTimes[window] = Now();
}

void ngTrafficStatistics::CloseWindow(int32_t window, float time)
{
    if (window < 0 || window >= WindowCount)
        return;
    if (time == -1.0f)
        time = Now();
    ngTrafficRow& row = m_current[window];
    m_last[window] = row;
    if (window < SecondWindow)
    {
        int32_t* c = row.m_counters;
        // One packet is its own minimum and maximum. Packets of 100 and 300 bytes give the second
        // 400 bytes, minimum 100, maximum 300. This comes after the copy to m_last, which keeps
        // the row as the owner filled it.
        c[ngTraffic_MinCount] = c[ngTraffic_MaxCount] = c[ngTraffic_Count];
        c[ngTraffic_MinBytes] = c[ngTraffic_MaxBytes] = c[ngTraffic_Bytes];
        row.MergeInto(m_current[SecondWindow]);
    }
    else if (window == SecondWindow)
    {
        row.MergeInto(m_total);
        row.MergeInto(m_current[4]);
    }
    else if (window == 4)
    {
        row.MergeInto(m_current[5]);
    }
    row.Clear();
    m_startTimes[window] = time;
}

void ngTrafficStatistics::Tick()
{
    Tick(Now());
}

void ngTrafficStatistics::Tick(float now)
{
    // Shorter windows close first, so a second ending in the same tick still reaches the
    // ten-second window before that closes. A window closes once per tick however late the tick
    // is, and restarts at now.
    for (int32_t w = SecondWindow; w < WindowCount; ++w)
    {
        if (now - m_startTimes[w] > WindowLength(w))
            CloseWindow(w, now);
    }
}
