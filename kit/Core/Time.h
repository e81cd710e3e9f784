#pragma once
// Kit time: unsigned 64-bit milliseconds on the kit clock, which never runs backwards. The
// clock follows the millisecond timer, the fine counter, or a time provider the host
// registers, and absorbs any backward step of its source.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class StringStream;

class Time
{
public:
    Time() = default;
    Time(uint64_t value) : m_value(value) {}
    Time(uint32_t low, uint32_t high) : m_value((uint64_t(high) << 32) | low) {}

    static Time GetTime();
    static Time DeadlineFromTimeout(int32_t timeout);
    static int32_t TimeoutUntilDeadline(Time deadline);
    // The obsolete name of SystemClock::RegisterTimeProvider.
    static void RegisterTimeProvider(class TimeProvider* provider);
    static constexpr uint64_t OneSecond = 1000;

    uint64_t GetValue() const { return m_value; }
    operator uint64_t() const { return m_value; }
    bool IsNull() const { return m_value == 0; }
    void Clear() { m_value = 0; }
    Time& operator+=(int32_t milliseconds)
    {
        m_value += uint64_t(int64_t(milliseconds));
        return *this;
    }
    Time& operator-=(int32_t milliseconds)
    {
        m_value -= uint64_t(int64_t(milliseconds));
        return *this;
    }
    // Scaling: 0 gives the null time, above 1 multiplies, below 1 divides by the reciprocal.
    Time Scaled(float factor) const;

private:
    uint64_t m_value = 0;
};

StringStream& operator<<(StringStream& stream, Time time);

// A source of time of the host program.
class TimeProvider
{
public:
    virtual ~TimeProvider() = default;
    virtual void GetTime(Time& out) = 0;
};

class SystemClock
{
public:
    static void GetTime(Time& out, bool locked = false);
    static Time GetTimeLocked();
    static uint64_t GetRawTime();
    static void UseHighResolution();
    static void UseLowResolution();
    static bool IsHighResolution();
    static void RegisterTimeProvider(TimeProvider* provider);
    static TimeProvider* GetTimeProvider();
    static void SetOffset(uint64_t a, uint64_t b);
    // The next reading returns 1 again.
    static void Reset();

    // The fine counter, in milliseconds, microseconds and raw ticks.
    static uint64_t GetCounterMilliseconds();
    static uint64_t GetCounterMicroseconds();
    static uint64_t GetCounter();
    static uint64_t GetCounterFrequency();
};

// Measures in microseconds on the fine counter while it agrees with the kit clock (within
// 100 ms), otherwise on the kit clock.
class StopWatch
{
public:
    StopWatch() { Reset(); }
    void Reset();
    uint64_t GetElapsed(bool restart);

    // A source of microseconds in place of the fine counter (tests); null restores it.
    typedef uint64_t (*MicrosecondSource)();
    static void SetMicrosecondSource(MicrosecondSource source);

private:
    uint64_t m_fineStart = 0;
    Time m_clockStart;
};
}  // namespace Ostrel
