/*
 * Puts threads to sleep on a 32-bit word and wakes them, through the raw futex system call.
 * syFutex_WaitWhileEqual polls the word first, then sleeps through syFutex_Wait in a loop that
 * ends when the word differs or the call reports a deadline or an error. Sleepers and wakers must
 * pass the same word, as the kernel matches them by its address within this process.
 */
#include "SY_Futex.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

namespace
{
uint32_t* WordAddress(const std::atomic<uint32_t>* word)
{
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(word));
}
}  // namespace

int64_t syFutex_Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int syFutex_Wait(const std::atomic<uint32_t>* word, uint32_t expected, int64_t deadline)
{
    long result;
    if (deadline < 0)
    {
        result = syscall(SYS_futex, WordAddress(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
    }
    else
    {
        // A deadline already passed answers without entering the kernel, whatever the word holds.
        if (syFutex_Now() >= deadline)
            return ETIMEDOUT;
        // The bitset form takes an absolute time on the monotonic clock: no
        // remaining time to work out again after every early return.
        timespec at;
        // Split into seconds and nanoseconds: 2500000000 gives 2 and 500000000.
        at.tv_sec = time_t(deadline / 1000000000);
        at.tv_nsec = long(deadline % 1000000000);
        result = syscall(SYS_futex, WordAddress(word), FUTEX_WAIT_BITSET_PRIVATE, expected, &at, nullptr,
                         FUTEX_BITSET_MATCH_ANY);
    }
    if (result == 0)
        return 0;
    const int error = errno;
    // EAGAIN means the word no longer held expected when the kernel compared it.
    return error == EAGAIN || error == EINTR ? 0 : error;
}

int syFutex_Wake(const std::atomic<uint32_t>* word, int32_t count)
{
    const long woken = syscall(SYS_futex, WordAddress(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
    return woken < 0 ? -errno : int(woken);
}

int syFutex_WaitWhileEqual(const std::atomic<uint32_t>* word, uint32_t expected, int32_t spins, int64_t deadline)
{
    for (int32_t spin = 0; spin < spins; ++spin)
    {
        if (word->load(std::memory_order_acquire) != expected)
            return 0;
        syFutex_Pause();
    }
    // A 0 from syFutex_Wait may be a signal or a spurious wake-up, so only a fresh load ends the
    // wait.
    while (word->load(std::memory_order_acquire) == expected)
    {
        const int result = syFutex_Wait(word, expected, deadline);
        if (result != 0)
            return result;
    }
    return 0;
}
