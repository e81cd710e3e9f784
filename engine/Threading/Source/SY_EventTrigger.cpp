#include "SY_EventTrigger.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <sched.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Tracing/CR_Log.h"

namespace
{
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "futex word");

long syFutexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT | FUTEX_PRIVATE_FLAG, expected, timeout,
                   nullptr, 0);
}

long syFutexWakeAll(std::atomic<uint32_t>* word)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr,
                   nullptr, 0);
}

int64_t NowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

uint32_t LowestBit(uint32_t bits) { return bits & (~bits + 1); }

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Polls for a few microseconds before sleeping: a signal from a busy partner
// thread then costs no system call on either side.
constexpr int64_t kSpinNs = 5000;
} // namespace

void syEventTrigger_Initialise(syEventTrigger* trigger)
{
    trigger->state.store(0, std::memory_order_relaxed);
    trigger->waiters.store(0, std::memory_order_relaxed);
    trigger->setters.store(0, std::memory_order_relaxed);
}

void syEventTrigger_BeginSet(syEventTrigger* trigger)
{
    trigger->setters.fetch_add(1, std::memory_order_seq_cst);
}

void syEventTrigger_EndSet(syEventTrigger* trigger, uint32_t bits)
{
    const uint32_t previous = trigger->state.fetch_or(bits, std::memory_order_seq_cst);
    // A waiter counts itself before it reads the state, so either it sees the
    // new bits or this sees it.
    if ((previous & bits) != bits && trigger->waiters.load(std::memory_order_seq_cst) > 0)
    {
        if (syFutexWakeAll(&trigger->state) < 0)
            crLog_Fatal("SetEvent failed. errno=%d", errno);
    }
    // The last access: from here on the trigger may be released.
    trigger->setters.fetch_sub(1, std::memory_order_release);
}

void syEventTrigger_Set(syEventTrigger* trigger, uint32_t bits)
{
    syEventTrigger_BeginSet(trigger);
    syEventTrigger_EndSet(trigger, bits);
}

void syEventTrigger_WaitUntilUnused(const syEventTrigger* trigger)
{
    while (trigger->setters.load(std::memory_order_acquire) > 0 ||
           trigger->waiters.load(std::memory_order_acquire) > 0)
        sched_yield();
}

void syEventTrigger_Reset(syEventTrigger* trigger, uint32_t bits)
{
    trigger->state.fetch_and(~bits, std::memory_order_seq_cst);
}

uint32_t syEventTrigger_Wait(syEventTrigger* trigger, uint32_t mask, uint32_t timeoutMs, bool autoReset)
{
    const bool infinite = timeoutMs == syEventTrigger_Infinite;
    const int64_t deadline = infinite ? 0 : NowNs() + int64_t(timeoutMs) * 1000000;
    bool counted = false;
    uint32_t result = 0;
    if (timeoutMs != 0 && (trigger->state.load(std::memory_order_relaxed) & mask) == 0)
    {
        const int64_t spinEnd = NowNs() + kSpinNs;
        for (int spin = 1; (trigger->state.load(std::memory_order_relaxed) & mask) == 0; ++spin)
        {
            CpuRelax();
            if ((spin & 15) == 0 && NowNs() > spinEnd)
                break;
        }
    }
    for (;;)
    {
        uint32_t state = trigger->state.load(std::memory_order_seq_cst);
        if (state & mask)
        {
            if (!autoReset)
            {
                result = state & mask;
                break;
            }
            const uint32_t bit = LowestBit(state & mask);
            if (trigger->state.compare_exchange_weak(state, state & ~bit, std::memory_order_seq_cst))
            {
                result = bit;
                break;
            }
            continue;
        }
        if (!counted)
        {
            trigger->waiters.fetch_add(1, std::memory_order_seq_cst);
            counted = true;
            continue; // read the state again now that setters can see this waiter
        }
        timespec timeout{};
        const timespec* timeoutPointer = nullptr;
        if (!infinite)
        {
            const int64_t remaining = deadline - NowNs();
            if (remaining <= 0)
                break;
            timeout.tv_sec = remaining / 1000000000;
            timeout.tv_nsec = remaining % 1000000000;
            timeoutPointer = &timeout;
        }
        if (syFutexWait(&trigger->state, state, timeoutPointer) < 0 && errno != EAGAIN && errno != EINTR &&
            errno != ETIMEDOUT)
        {
            if (counted)
                trigger->waiters.fetch_sub(1, std::memory_order_seq_cst);
            crLog_Fatal("Waiting on an event failed. errno=%d", errno);
            return 0;
        }
    }
    if (counted)
        trigger->waiters.fetch_sub(1, std::memory_order_seq_cst);
    return result;
}
