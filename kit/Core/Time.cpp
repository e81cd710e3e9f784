/*
 * Turns a raw millisecond source into kit time, which starts at 1 and is the raw reading plus a
 * stored offset. The source is a registered provider, the high-resolution counter or the monotonic
 * clock, and switching between them re-bases the offset so that kit time carries on. Ordinary
 * readings take no lock; the first reading, and one that seems to step back, are repeated under
 * the clock lock, where the offset may be rewritten. Deadlines are built on this time, and
 * StopWatch checks a microsecond source against it.
 */
#include "kit/Core/Time.h"

#include <atomic>

#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Platform.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
std::atomic<uint64_t> s_clockLast{0};
std::atomic<int64_t> s_clockOffset{0};
std::atomic<bool> s_clockInitialised{false};
std::atomic<bool> s_clockHighResolution{false};
std::atomic<TimeProvider*> s_clockProvider{nullptr};
std::atomic<StopWatch::MicrosecondSource> s_microsecondSource{nullptr};

CriticalSection& ClockLock()
{
    // The default memory manager first: making it reads the clock (its watermark's start), which
    // needs this lock; made here, that reading finds the lock being made below, not half-made.
    MemoryManager::GetDefault();
    static CriticalSection* lock = new ("SystemClock", 0) CriticalSection();
    return *lock;
}

uint64_t SourceReading(TimeProvider* provider, bool highResolution)
{
    // A provider takes precedence over the resolution flag, which matters again once the provider
    // is null.
    if (provider != nullptr)
    {
        Time reading;
        provider->GetTime(reading);
        return reading.GetValue();
    }
    return highResolution ? SystemClock::GetCounterMilliseconds() : Posix::MonotonicMilliseconds();
}

uint64_t MicrosecondsNow()
{
    if (StopWatch::MicrosecondSource source = s_microsecondSource.load())
        return source();
    return SystemClock::GetCounterMicroseconds();
}

// Re-bases the offset so that the source given continues from the current kit time.
void ClockSwitchSource(TimeProvider* provider, bool highResolution)
{
    ScopedCS hold(ClockLock());
    Time now;
    // Read through the old source, before the stores below replace it. With kit time at 800 and a
    // new source reading 50, the offset becomes 750, so the next reading is 800 or later.
    SystemClock::GetTime(now, true);
    s_clockProvider.store(provider);
    s_clockHighResolution.store(highResolution);
    s_clockOffset.store(int64_t(now.GetValue() - SourceReading(provider, highResolution)));
}
}  // namespace

Time Time::GetTime()
{
    Time now;
    SystemClock::GetTime(now, false);
    return now;
}

Time Time::DeadlineFromTimeout(int32_t timeout)
{
    // A timeout of -1 means no deadline and gives the null time, which TimeoutUntilDeadline turns
    // back into -1.
    if (timeout == -1)
        return Time();
    Time deadline = GetTime();
    deadline += timeout;
    return deadline;
}

int32_t Time::TimeoutUntilDeadline(Time deadline)
{
    if (deadline.IsNull())
        return -1;
    const Time now = GetTime();
    if (deadline.GetValue() <= now.GetValue())
        return 0;
    return int32_t(uint32_t(deadline.GetValue() - now.GetValue()));
}

void Time::RegisterTimeProvider(TimeProvider* provider)
{
    ReportObsoleteCall("Time::RegisterTimeProvider", "SystemClock::RegisterTimeProvider");
    SystemClock::RegisterTimeProvider(provider);
}

Time Time::Scaled(float factor) const
{
    if (factor == 0.0f)
        return Time();
    if (factor == 1.0f)
        return *this;
    if (factor > 1.0f)
        return Time(uint64_t(double(m_value) * double(factor)));
    // A factor below 1 divides by its reciprocal, and the fraction is cut off: 1000 scaled by 0.25
    // is 1000 / 4 = 250.
    return Time(uint64_t(double(m_value) / (1.0 / double(factor))));
}

StringStream& operator<<(StringStream& stream, Time time)
{
    return stream << time.GetValue();
}

uint64_t SystemClock::GetRawTime()
{
    return SourceReading(s_clockProvider.load(), s_clockHighResolution.load());
}

void SystemClock::GetTime(Time& out, bool locked)
{
    const uint64_t raw = GetRawTime();
    if (!s_clockInitialised.load(std::memory_order_acquire))
    {
        if (!locked)
        {
            out = GetTimeLocked();
            return;
        }
        s_clockLast.store(1);
        // Makes this raw reading count as kit time 1: a raw 5000 gives the offset -4999, so a
        // later raw 5250 reads as 251.
        s_clockOffset.store(int64_t(1 - raw));
        // Stored last with release order, so a thread that sees the flag through the acquire load
        // above also sees the offset and last reading set here.
        s_clockInitialised.store(true, std::memory_order_release);
        out = Time(1);
        return;
    }
    const int64_t offset = s_clockOffset.load();
    const uint64_t last = s_clockLast.load();
    const uint64_t t = raw + uint64_t(offset);
    // Catches a sum that would fall below zero. With offset -4999 and raw 4000 the unsigned
    // addition wraps to a huge value, which the comparison with the last reading would let
    // through.
    const bool behindStart = offset < 0 && raw < uint64_t(-offset);
    if (behindStart || t < last)
    {
        if (!locked)
        {
            out = GetTimeLocked();
            return;
        }
        // Under the lock, after a fresh reading: a reading that only lost a race with another
        // thread is not a step back.
        const uint64_t freshRaw = GetRawTime();
        const uint64_t freshLast = s_clockLast.load();
        const uint64_t fresh = freshRaw + uint64_t(offset);
        if (!(offset < 0 && freshRaw < uint64_t(-offset)) && fresh >= freshLast)
        {
            s_clockLast.store(fresh);
            out = Time(fresh);
            return;
        }
        // The source really went back, so time moves on by one and the offset is re-based. With
        // last 251 and raw 5100, next is 252 and the offset -4848; a raw 5110 then reads as 262.
        const uint64_t next = freshLast + 1;
        s_clockOffset.store(int64_t(next - freshRaw));
        s_clockLast.store(next);
        out = Time(next);
        return;
    }
    // Raise the last reading; a larger one from another thread wins.
    uint64_t seen = last;
    // A failed exchange reloads seen with the current last reading, so the loop ends when t is
    // stored or another thread has stored a value at least as large. The larger one is returned.
    while (t > seen && !s_clockLast.compare_exchange_weak(seen, t))
    {
    }
    out = Time(t > seen ? t : seen);
}

Time SystemClock::GetTimeLocked()
{
    // GetTime runs again from the start, because another thread may have initialised or re-based
    // the clock before this one got the lock.
    ScopedCS hold(ClockLock());
    Time now;
    GetTime(now, true);
    return now;
}

void SystemClock::UseHighResolution()
{
    // With the flag already set nothing is re-based.
    if (!s_clockHighResolution.load())
        ClockSwitchSource(s_clockProvider.load(), true);
}

void SystemClock::UseLowResolution()
{
    if (s_clockHighResolution.load())
        ClockSwitchSource(s_clockProvider.load(), false);
}

bool SystemClock::IsHighResolution()
{
    return s_clockHighResolution.load();
}

void SystemClock::RegisterTimeProvider(TimeProvider* provider)
{
    ClockSwitchSource(provider, s_clockHighResolution.load());
}

TimeProvider* SystemClock::GetTimeProvider()
{
    return s_clockProvider.load();
}

void SystemClock::SetOffset(uint64_t a, uint64_t b)
{
    // Makes a raw reading of a count as kit time b. On a running clock, if that puts time below
    // the last reading, the next GetTime re-bases to one past that reading.
    s_clockOffset.store(int64_t(b - a));
}

void SystemClock::Reset()
{
    ScopedCS hold(ClockLock());
    // The next reading initialises the clock again from 1. The offset can stay as it is, since
    // that step overwrites it.
    s_clockInitialised.store(false);
    s_clockLast.store(0);
}

uint64_t SystemClock::GetCounterMilliseconds()
{
    const uint64_t counter = Posix::MonotonicCounter();
    const uint64_t frequency = Posix::CounterFrequency();
    // Whole seconds and the remainder are converted apart, so the full counter is never multiplied
    // by 1000, which could overflow. At a frequency of 1000000000, a counter of 2500000000 gives
    // 2000 + 500 = 2500.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

uint64_t SystemClock::GetCounterMicroseconds()
{
    const uint64_t counter = Posix::MonotonicCounter();
    const uint64_t frequency = Posix::CounterFrequency();
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

uint64_t SystemClock::GetCounter()
{
    return Posix::MonotonicCounter();
}

uint64_t SystemClock::GetCounterFrequency()
{
    return Posix::CounterFrequency();
}

void StopWatch::SetMicrosecondSource(MicrosecondSource source)
{
    s_microsecondSource.store(source);
}

void StopWatch::Reset()
{
    m_fineStart = MicrosecondsNow();
    m_clockStart = Time::GetTime();
}

uint64_t StopWatch::GetElapsed(bool restart)
{
    const uint64_t fineNow = MicrosecondsNow();
    const Time clockNow = Time::GetTime();
    const uint64_t fine = fineNow - m_fineStart;
    const uint64_t clock = (clockNow.GetValue() - m_clockStart.GetValue()) * 1000;
    if (restart)
    {
        m_fineStart = fineNow;
        m_clockStart = clockNow;
    }
    const uint64_t difference = fine > clock ? fine - clock : clock - fine;
    // The finer reading counts only while it stays within 100 ms of kit time. For 2300000 by the
    // clock, a fine value of 2350000 is returned as it is, but 9000000 is dropped for the clock's
    // value.
    return difference <= 100000 ? fine : clock;
}
}  // namespace Ostrel
