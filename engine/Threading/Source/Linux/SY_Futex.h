#pragma once
// The futex: sleeping on a 32-bit word while it holds a value, and waking the
// sleepers. The only wrapper of the system call; the mutex, the event
// triggers and the job waits all sleep through it. Private to the process.

#include <atomic>
#include <cstdint>

// Monotonic clock in nanoseconds: the time base of every deadline below.
int64_t syFutex_Now();

// No deadline: sleep until woken.
constexpr int64_t syFutex_NoDeadline = -1;

// Sleeps while word == expected, until woken or the deadline (syFutex_Now()
// time) passes. Answers 0 when the caller should look at the word again
// (woken, the word differed, a signal or a spurious wake-up), ETIMEDOUT once
// the deadline has passed, or another errno when the call itself failed.
int syFutex_Wait(const std::atomic<uint32_t>* word, uint32_t expected, int64_t deadline);

// Wakes up to count sleepers (syFutex_WakeAll for every one). Answers the
// number woken, or -errno when the call failed.
constexpr int32_t syFutex_WakeAll = 0x7FFFFFFF;
int syFutex_Wake(const std::atomic<uint32_t>* word, int32_t count);

// One step of a spin wait: tells the processor that this thread is polling.
inline void syFutex_Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The wait primitive: polls the word for up to spins pauses while it equals
// expected, then sleeps on it until it changes or the deadline passes.
// Answers as syFutex_Wait (0 once the word differs).
int syFutex_WaitWhileEqual(const std::atomic<uint32_t>* word, uint32_t expected, int32_t spins, int64_t deadline);
