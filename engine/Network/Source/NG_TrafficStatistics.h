#pragma once
// Rolling traffic counters: eleven counters kept over six windows. Windows 0 to 2 are closed by
// their owner (one per outgoing stream, at each packet); windows 3, 4 and 5 close after 1, 10
// and 60 seconds. -1 means no value yet.

#include <cstdint>

enum ngTrafficCounter : int32_t
{
    ngTraffic_Count = 0,
    ngTraffic_Bytes = 1,
    ngTraffic_Packets = 2,
    ngTraffic_Free0 = 3,
    ngTraffic_Free1 = 4,
    ngTraffic_MinValue = 5,
    ngTraffic_MaxValue = 6,
    ngTraffic_MinCount = 7,
    ngTraffic_MaxCount = 8,
    ngTraffic_MinBytes = 9,
    ngTraffic_MaxBytes = 10,
    ngTraffic_CounterCount = 11
};

struct ngTrafficRow
{
    int32_t m_counters[ngTraffic_CounterCount];

    void Clear();
    // Folds this row into another: sums add, minima and maxima keep theirs, unset takes ours.
    void MergeInto(ngTrafficRow& other) const;
};

void ngTrafficStatistics_Add(ngTrafficRow& row, int32_t counter, int32_t value);
void ngTrafficStatistics_Min(ngTrafficRow& row, int32_t counter, int32_t value);
void ngTrafficStatistics_Max(ngTrafficRow& row, int32_t counter, int32_t value);

class ngTrafficStatistics
{
public:
    static constexpr int32_t WindowCount = 6;
    static constexpr int32_t SecondWindow = 3;

    ngTrafficStatistics() { Reset(); }

    void Reset();
    void ResetWindow(int32_t window);
    // Closes a window at the given time (-1: now).
    void CloseWindow(int32_t window, float time = -1.0f);
    // Closes the timed windows whose length has passed.
    void Tick();
    void Tick(float now);

    ngTrafficRow& Current(int32_t window) { return m_current[window]; }
    const ngTrafficRow& Current(int32_t window) const { return m_current[window]; }
    const ngTrafficRow& Last(int32_t window) const { return m_last[window]; }
    const ngTrafficRow& Total() const { return m_total; }
    float GetStartTime(int32_t window) const { return m_startTimes[window]; }

    static float WindowLength(int32_t window);
    // The clock the windows run on (seconds); tests may replace it.
    static float Now();
    static void SetClock(float (*clock)());

private:
    ngTrafficRow m_current[WindowCount];
    ngTrafficRow m_last[WindowCount];
    ngTrafficRow m_total;
    float m_startTimes[WindowCount];
};
