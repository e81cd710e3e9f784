/*
 * Lets threads sleep until a bit in a shared word is set, on top of a futex. Setters publish bits
 * and make the wake call only when a waiter has counted itself; waiters spin briefly, count
 * themselves, look again and then sleep. The two counters also show when no thread is inside the
 * trigger any more, which syEventTrigger_WaitUntilUnused needs before the memory goes.
 */
#include "SY_EventTrigger.h"

#include <cerrno>
#include <thread>

#include "Linux/SY_Futex.h"
#include "Tracing/CR_Log.h"

namespace
{
// For 6 this gives 2; for 0 it gives 0.
uint32_t LowestBit(uint32_t bits) { return bits & (~bits + 1); }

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

// Separate from the set so that a caller can count itself while it still holds its own lock. Each
// call needs one syEventTrigger_EndSet, or syEventTrigger_WaitUntilUnused never returns.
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
        const int woken = syFutex_Wake(&trigger->state, syFutex_WakeAll);
        if (woken < 0)
            crLog_Fatal("SetEvent failed. errno=%d", -woken);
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
        std::this_thread::yield();
}

void syEventTrigger_Reset(syEventTrigger* trigger, uint32_t bits)
{
    trigger->state.fetch_and(~bits, std::memory_order_seq_cst);
}

// Returns the mask bits found set, or the one bit taken with autoReset; 0 means the time ran out
// or the wait failed.
uint32_t syEventTrigger_Wait(syEventTrigger* trigger, uint32_t mask, uint32_t timeoutMs, bool autoReset)
{
    const bool infinite = timeoutMs == syEventTrigger_Infinite;
    // Milliseconds to nanoseconds in 64 bits: 5000 ms is 5000000000, too large for 32.
    const int64_t deadline = infinite ? syFutex_NoDeadline : syFutex_Now() + int64_t(timeoutMs) * 1000000;
    bool counted = false;
    uint32_t result = 0;
    if (timeoutMs != 0 && (trigger->state.load(std::memory_order_relaxed) & mask) == 0)
    {
        const int64_t spinEnd = syFutex_Now() + kSpinNs;
        for (int spin = 1; (trigger->state.load(std::memory_order_relaxed) & mask) == 0; ++spin)
        {
            syFutex_Pause();
            if ((spin & 15) == 0 && syFutex_Now() > spinEnd)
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
            // Takes one bit per wait: state 3 with mask 3 returns 1 and leaves 2 for the next
            // waiter.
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
        // Sleeps only if the word still equals the state just read, so a bit set in between is not
        // missed.
        const int waited = syFutex_Wait(&trigger->state, state, deadline);
        if (waited == ETIMEDOUT)
            break;
        if (waited != 0)
        {
            trigger->waiters.fetch_sub(1, std::memory_order_seq_cst);
            crLog_Fatal("Waiting on an event failed. errno=%d", waited);
            return 0;
        }
    }
    // Last access to the trigger, since its owner may free it once both counts are 0.
    if (counted)
        trigger->waiters.fetch_sub(1, std::memory_order_seq_cst);
    return result;
}
