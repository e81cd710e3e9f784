#pragma once
// A set of wake-up signals in one word on which threads can sleep: the system
// events of the event queues and ports. Each bit is one signal; a waiter
// sleeps until any bit of its mask is set. Manual-reset signals stay set until
// reset; an auto-reset wait consumes the bit it returns.

#include <atomic>
#include <cstdint>

constexpr uint32_t syEventTrigger_Infinite = 0xFFFFFFFFu;

struct syEventTrigger
{
    std::atomic<uint32_t> state{0};
    std::atomic<int32_t> waiters{0};
    // Sets begun and not yet finished: a waiter may see the bits and return
    // before the setter has stopped touching the trigger.
    std::atomic<int32_t> setters{0};
};

void syEventTrigger_Initialise(syEventTrigger* trigger);
// Sets bits and wakes every waiter.
void syEventTrigger_Set(syEventTrigger* trigger, uint32_t bits);
// syEventTrigger_Set in two halves, for a setter that must announce itself
// (under a lock the destroyer also takes) before the waiter can notice what
// it signals: BeginSet counts the setter, EndSet sets the bits, wakes the
// waiters and stops counting it.
void syEventTrigger_BeginSet(syEventTrigger* trigger);
void syEventTrigger_EndSet(syEventTrigger* trigger, uint32_t bits);
// Returns once no thread is inside syEventTrigger_Wait or a set of this
// trigger, so that its memory may be released.
void syEventTrigger_WaitUntilUnused(const syEventTrigger* trigger);
void syEventTrigger_Reset(syEventTrigger* trigger, uint32_t bits);
// Sleeps until a bit of mask is set or timeoutMs passes (syEventTrigger_Infinite
// for no limit). Answers the set bits of mask (0 on time-out). With autoReset,
// exactly one bit is consumed and answered.
uint32_t syEventTrigger_Wait(syEventTrigger* trigger, uint32_t mask, uint32_t timeoutMs, bool autoReset);
// Number of threads inside syEventTrigger_Wait.
inline int32_t syEventTrigger_GetWaiterCount(const syEventTrigger* trigger)
{
    return trigger->waiters.load(std::memory_order_seq_cst);
}
