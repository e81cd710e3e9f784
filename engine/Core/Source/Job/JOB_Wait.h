#pragma once
// Waiting in the job system: an auto-reset event, the JobEvent with its bounded
// wait, the busy wait with its time-based warning, and the time limits that
// both read.

#include <atomic>
#include <cstdint>

struct JobTracker;

// Time limits of the job system's waits. The fatal ones (JobEvent::Wait, the
// scheduler's silence while chains are queued) and the warnings read these, so
// that slow runs (sanitizers, small machines) can widen them. Initial values are
// the defaults times the scale in the environment variable "TW_JOB_TIME_SCALE"
// (a positive number; 10 by default in sanitizer builds, else 1).
struct jobTimeLimits
{
    float busyWaitWarnSeconds;          // JobBusyWait warning, 5 s
    uint32_t eventWaitMilliseconds;     // JobEvent::Wait fatal time-out, 5000 ms
    uint32_t schedulerWaitMilliseconds; // scheduler wake-up wait, fatal when chains are queued, 60000 ms
    float chainWarnSeconds;             // chain that takes too long, 20 s
};

const jobTimeLimits& JobSystem_GetTimeLimits();
void JobSystem_SetTimeLimits(const jobTimeLimits& limits);
// The defaults times a scale.
jobTimeLimits JobSystem_DefaultTimeLimits(float scale);

// Auto-reset event: a Set releases one wait; Sets without a waiter collapse into one.
class jobAutoResetEvent
{
public:
    void Set();
    // Consumes the signal when it is set; never waits.
    bool TryWait();
    // True when the signal was consumed before the time-out. Without spin the
    // waiter goes to sleep at once (for callers that have spun already).
    bool WaitFor(uint32_t milliseconds, bool spin = true);
    void WaitForever();
    // Sets the signal and wakes up to count sleepers at once: one of them consumes the signal,
    // the others return from WaitOnce without it.
    void SetAndWake(int32_t count);
    // Sleeps once, without spinning: until a Set, a SetAndWake or the time-out. True when the
    // signal was consumed; false after a time-out or a wake-up whose signal another took.
    bool WaitOnce(uint32_t milliseconds);

private:
    bool WaitUntil(int64_t deadlineNanoseconds, bool spin); // negative deadline: none

    // Bit 0: signalled; the bits above: the number of sleeping waiters. One word,
    // so that Set touches no memory after publishing the signal: the waiter may
    // destroy the event as soon as it sees it.
    std::atomic<uint32_t> m_word{0};
};

// A lock for critical sections of a few instructions: spins, then yields.
class jobSpinLock
{
public:
    void lock()
    {
        for (;;)
        {
            if (m_taken.exchange(1, std::memory_order_acquire) == 0)
                return;
            WaitWhileTaken();
        }
    }
    bool try_lock()
    {
        return m_taken.load(std::memory_order_relaxed) == 0 && m_taken.exchange(1, std::memory_order_acquire) == 0;
    }
    void unlock() { m_taken.store(0, std::memory_order_release); }

private:
    void WaitWhileTaken();
    std::atomic<uint32_t> m_taken{0};
};

// An auto-reset event whose plain wait is fatal after the time limit.
class JobEvent
{
public:
    JobEvent() = default;
    JobEvent(const JobEvent&) = delete;
    JobEvent& operator=(const JobEvent&) = delete;

    void Set() { m_event.Set(); }
    void Wait();
    // True when the wait timed out.
    bool TimedWait(uint32_t milliseconds) { return !m_event.WaitFor(milliseconds); }
    // Polls; a set event is consumed.
    bool IsSet() { return m_event.TryWait(); }
    void WaitForever() { m_event.WaitForever(); }

private:
    jobAutoResetEvent m_event;
};

void JobEvent_Set(JobEvent* event);

// One step of a spin wait: spins briefly, then yields; after the warning time it
// reports (rate-limited) that the wait takes too long.
class JobBusyWait
{
public:
    explicit JobBusyWait(const char* message);
    void Step(const JobTracker* tracker);
    // Only the warning of a wait that sleeps by other means.
    void Report(const JobTracker* tracker);

private:
    const char* m_message;
    uint64_t m_startTicks;
    uint32_t m_steps;
};
