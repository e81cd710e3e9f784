/*
 * Lets threads wait for each other at a growing cost in latency and a falling cost in processor
 * time: pause, yield, then sleep. The auto-reset event keeps its signal and its sleeper count in
 * one atomic word, so registering, signalling and leaving cannot miss each other. JobEvent puts a
 * fatal time limit on top of it, while JobBusyWait serves callers that poll a condition themselves
 * and only warns. Both read their limits from one shared record built on first use.
 */
#include "Job/JOB_Wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Job/JOB_Manager.h"
#include "Linux/SY_Futex.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
float InitialTimeScale()
{
#if defined(TW_TSAN) || defined(TW_SANITIZE)
    float scale = 10.0f;
#else
    float scale = 1.0f;
#endif
    if (const char* text = std::getenv("TW_JOB_TIME_SCALE"))
    {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // Text that does not start with a number, as well as zero, negative and huge values,
        // leaves the build's default in place. Trailing text is ignored: "2x" gives 2.
        if (end != text && value > 0.0 && value < 1.0e6)
            scale = static_cast<float>(value);
    }
    return scale;
}

jobTimeLimits& Limits()
{
    // Built by the first caller, so the environment variable is read once, and later changes to it
    // have no effect.
    static jobTimeLimits limits = JobSystem_DefaultTimeLimits(InitialTimeScale());
    return limits;
}

// A waiter spins, then yields, before it goes to sleep: a signal that comes
// within a few microseconds costs no system call on either side, and yielding
// leaves the processor to threads that have work.
constexpr int kPauseSpins = 64;
// Together with the pauses, WaitUntil polls the signal up to 96 times before it registers as a
// sleeper.
constexpr int kYieldSpins = 32;

// Warnings with and without a tracker are numbered apart, so many of one kind do not use up the
// reports of the other.
std::atomic<int32_t> s_busyWaitWithTracker{0};
std::atomic<int32_t> s_busyWaitWithoutTracker{0};
} // namespace

// A scale of 10 gives 50 s, 50000 ms, 600000 ms and 200 s. The millisecond limits drop any
// fraction.
jobTimeLimits JobSystem_DefaultTimeLimits(float scale)
{
    jobTimeLimits limits;
    limits.busyWaitWarnSeconds = 5.0f * scale;
    limits.eventWaitMilliseconds = static_cast<uint32_t>(5000.0f * scale);
    limits.schedulerWaitMilliseconds = static_cast<uint32_t>(60000.0f * scale);
    limits.chainWarnSeconds = 20.0f * scale;
    return limits;
}

const jobTimeLimits& JobSystem_GetTimeLimits()
{
    return Limits();
}

void JobSystem_SetTimeLimits(const jobTimeLimits& limits)
{
    // A plain copy without a lock, so it belongs where no other thread is reading the limits.
    Limits() = limits;
}

// ---------------------------------------------------------------------------
void jobAutoResetEvent::Set()
{
    // Already signalled: nothing to do, and no write to a line other threads read.
    if ((m_word.load(std::memory_order_relaxed) & 1u) != 0)
        return;
    // Signal and sleeper count come from the same atomic step. With two sleepers the word goes
    // from 4 to 5; the old value has bit 0 clear and a count of 2, so one sleeper is woken. With
    // bit 0 already set, the wake-up was left to whoever set it.
    const uint32_t previous = m_word.fetch_or(1u, std::memory_order_seq_cst);
    if ((previous & 1u) == 0 && (previous >> 1) != 0)
        syFutex_Wake(&m_word, 1);
}

void jobAutoResetEvent::SetAndWake(int32_t count)
{
    // Unlike Set, this wakes sleepers even when the signal was already set, because the aim is to
    // rouse several threads. With 3 sleepers and a count of 8, it wakes 3.
    const uint32_t previous = m_word.fetch_or(1u, std::memory_order_seq_cst);
    const uint32_t sleepers = previous >> 1;
    if (sleepers != 0 && count > 0)
        syFutex_Wake(&m_word, static_cast<int32_t>(std::min<uint32_t>(sleepers, static_cast<uint32_t>(count))));
}

bool jobAutoResetEvent::WaitOnce(uint32_t milliseconds)
{
    if (TryWait())
        return true;
    const int64_t deadline = syFutex_Now() + static_cast<int64_t>(milliseconds) * 1000000;
    // Counts this thread as a sleeper in the bits above the signal. Every way out below has to
    // take the 2 off again.
    uint32_t v = m_word.fetch_add(2u, std::memory_order_seq_cst) + 2u;
    bool slept = false;
    for (;;)
    {
        if ((v & 1u) != 0)
        {
            // Consuming the signal and leaving the count is one exchange: 5 (signal, two sleepers)
            // becomes 2 (no signal, one sleeper). On failure v holds the fresh value and the tests
            // start again.
            if (m_word.compare_exchange_weak(v, (v & ~1u) - 2u, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
            continue;
        }
        // Tested after the signal, so one that arrived during the sleep is taken rather than
        // reported as a miss.
        if (slept)
        {
            // Leave, unless the signal came in the meantime.
            if (m_word.compare_exchange_weak(v, v - 2u, std::memory_order_relaxed, std::memory_order_relaxed))
                return false;
            continue;
        }
        // Sleeps only while the word still equals v, so a signal set since v was read is not slept
        // through. A change in the sleeper count ends the wait early too.
        syFutex_Wait(&m_word, v, deadline);
        slept = true;
        v = m_word.load(std::memory_order_relaxed);
    }
}

bool jobAutoResetEvent::TryWait()
{
    uint32_t v = m_word.load(std::memory_order_relaxed);
    while ((v & 1u) != 0)
    {
        // Clears bit 0 and keeps the sleeper count. A failure caused only by a changed count
        // leaves the signal set in v, so the loop tries again.
        if (m_word.compare_exchange_weak(v, v & ~1u, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool jobAutoResetEvent::WaitUntil(int64_t deadline, bool spin)
{
    for (int i = 0; spin && i < kPauseSpins + kYieldSpins; ++i)
    {
        if (TryWait())
            return true;
        if (i < kPauseSpins)
            syFutex_Pause();
        else
            std::this_thread::yield();
    }
    // Register as a sleeper; consuming the signal and leaving the count is one step.
    uint32_t v = m_word.fetch_add(2u, std::memory_order_seq_cst) + 2u;
    for (;;)
    {
        if ((v & 1u) != 0)
        {
            if (m_word.compare_exchange_weak(v, (v & ~1u) - 2u, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
            continue;
        }
        // Only a time-out gives up. Any other return reloads the word and waits on, for instance
        // when another thread took the signal first.
        if (syFutex_Wait(&m_word, v, deadline < 0 ? syFutex_NoDeadline : deadline) == ETIMEDOUT)
        {
            // Leave, unless the signal came in the meantime.
            if (m_word.compare_exchange_strong(v, v - 2u, std::memory_order_relaxed, std::memory_order_relaxed))
                return false;
            // The failed exchange has reloaded v: a signal in it is consumed on the next round,
            // while a mere change of count leads back to a wait whose deadline has passed.
            continue;
        }
        v = m_word.load(std::memory_order_relaxed);
    }
}

bool jobAutoResetEvent::WaitFor(uint32_t milliseconds, bool spin)
{
    if (TryWait())
        return true;
    if (milliseconds == 0)
        return false;
    // Widened before multiplying, since 5000 ms is already 5000000000 ns, more than 32 bits hold.
    return WaitUntil(syFutex_Now() + static_cast<int64_t>(milliseconds) * 1000000, spin);
}

void jobAutoResetEvent::WaitForever()
{
    if (!TryWait())
        WaitUntil(-1, true);
}

// ---------------------------------------------------------------------------
void jobSpinLock::WaitWhileTaken()
{
    // Waits with plain reads, which let waiting threads share the cache line instead of pulling it
    // from each other with exchanges. Leaving the loop does not grant the lock; lock() still has
    // to win its exchange.
    for (int i = 0; m_taken.load(std::memory_order_relaxed) != 0; ++i)
    {
        if (i < kPauseSpins)
            syFutex_Pause();
        else
            std::this_thread::yield();
    }
}

// ---------------------------------------------------------------------------
void JobEvent::Wait()
{
    if (!m_event.WaitFor(JobSystem_GetTimeLimits().eventWaitMilliseconds))
        crLog_Fatal("Waited too long for JobEvent %p", static_cast<void*>(this));
}

void JobEvent_Set(JobEvent* event)
{
    event->Set();
}

// ---------------------------------------------------------------------------
JobBusyWait::JobBusyWait(const char* message) : m_message(message), m_startTicks(crTime_GetTicks()), m_steps(0) {}

void JobBusyWait::Step(const JobTracker* tracker)
{
    ++m_steps;
    // The first 63 steps neither read the clock nor report, which keeps short waits cheap.
    if (m_steps < 64)
    {
        syFutex_Pause();
        return;
    }
    const float waited = crTime_TicksToSeconds(crTime_TicksBetween(m_startTicks, crTime_GetTicks()));
    // A long wait stops competing for the processor: yield at first, then nap.
    if (waited < 0.02f)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    Report(tracker);
}

void JobBusyWait::Report(const JobTracker* tracker)
{
    // Time runs from the constructor, so each wait needs an object of its own.
    const float waited = crTime_TicksToSeconds(crTime_TicksBetween(m_startTicks, crTime_GetTicks()));
    const float limit = JobSystem_GetTimeLimits().busyWaitWarnSeconds;
    if (waited < limit)
        return;
    if (tracker != nullptr)
    {
        const int32_t occurrence = s_busyWaitWithTracker.fetch_add(1, std::memory_order_relaxed) + 1;
        const char* name = tracker->name.load(std::memory_order_relaxed);
        // The barrier's target is one below the number of expected arrivals, hence the + 1 in the
        // message: a target of 7 is shown as 8.
        if (crLog_ShouldReportRepeat(crLog_LevelError, occurrence))
            crLog_ErrorRepeated(
                occurrence, "%s, (waiting on'%s', %d of %d complete), busy waited too long (%.01fs)\n", m_message,
                name != nullptr ? name : "", tracker->barrier.arrivals.load(std::memory_order_relaxed),
                tracker->barrier.target.load(std::memory_order_relaxed) + 1, static_cast<double>(limit));
    }
    else
    {
        const int32_t occurrence = s_busyWaitWithoutTracker.fetch_add(1, std::memory_order_relaxed) + 1;
        if (crLog_ShouldReportRepeat(crLog_LevelError, occurrence))
            crLog_ErrorRepeated(occurrence, "%s, busy waited too long (%.01fs)\n", m_message,
                                static_cast<double>(limit));
    }
}
