#include "SY_Mutex.h"

#include <new>

#include "Linux/SY_Futex.h"
#include "Tracing/CR_Log.h"

// A thread that finds the lock taken sleeps on the word at once, as a futex lock
// does: polling a busy lock pulls its line away from the owner, which halves the
// throughput of a lock taken in a loop. An unlock that finds no sleepers is one
// compare-exchange; one with sleepers wakes one of them. A free lock goes to
// whoever takes it first, which keeps a busy lock with its owner (no hand-over
// per call, so no forced context switch per transfer); but a sleeper that has
// waited past a bound of time without getting the lock asks for it to be handed
// over, and the next unlock passes the lock, still taken, to a woken sleeper (the
// kernel wakes the longest sleeper first), so no thread starves.

namespace
{
// Wake-ups without the lock, and the time since the first sleep, after which a
// sleeper asks for a hand-over: long enough that a hand-over (and its context
// switch) is rare against the lock's turns, short enough that no waiter starves.
constexpr int kWakeupsBeforeHandoff = 8;
constexpr int64_t kHandoffAfterNanoseconds = 500000;

__attribute__((noinline)) void LockContended(syMutex* mutex)
{
    uint32_t word = 0;
    bool slept = false;
    bool askedForHandoff = false;
    int wakeups = 0;
    int64_t firstSleep = 0;
    for (;;)
    {
        word = mutex->lockWord.load(std::memory_order_relaxed);
        if ((word & syMutex_Locked) == 0)
        {
            // Taken with the sleepers bit: other threads may still sleep, and this unlock must wake them.
            if (mutex->lockWord.compare_exchange_weak(word, syMutex_Locked | syMutex_Sleepers,
                                                      std::memory_order_acquire, std::memory_order_relaxed))
                break;
            continue;
        }
        if ((word & syMutex_HandedOver) != 0 && slept)
        {
            if (mutex->lockWord.compare_exchange_weak(word, word & ~syMutex_HandedOver, std::memory_order_acquire,
                                                      std::memory_order_relaxed))
                break;
            continue;
        }
        if ((word & syMutex_Sleepers) == 0)
        {
            if (!mutex->lockWord.compare_exchange_weak(word, word | syMutex_Sleepers, std::memory_order_relaxed,
                                                       std::memory_order_relaxed))
                continue;
            word |= syMutex_Sleepers;
        }
        if (!slept)
            firstSleep = syFutex_Now();
        const int result = syFutex_Wait(&mutex->lockWord, word, syFutex_NoDeadline);
        if (result != 0)
            crLog_Fatal("Mutex lock failed. GetLastError()=%d", result);
        slept = true;
        if (!askedForHandoff && ++wakeups >= kWakeupsBeforeHandoff &&
            syFutex_Now() - firstSleep >= kHandoffAfterNanoseconds)
        {
            mutex->handoffCount.fetch_add(1, std::memory_order_seq_cst);
            askedForHandoff = true;
        }
    }
    if (askedForHandoff)
        mutex->handoffCount.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace

void syMutex_Initialise(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_Initialise");
    mutex->event = 0;
    mutex->lockWord.store(0, std::memory_order_relaxed);
    mutex->handoffCount.store(0, std::memory_order_relaxed);
}

syMutex* syMutex_Create()
{
    syMutex* mutex = static_cast<syMutex*>(::operator new(sizeof(syMutex), std::nothrow));
    if (mutex == nullptr)
        crLog_Fatal("syMutex_Create could not allocate a mutex.");
    mutex = ::new (mutex) syMutex{0, {0}, {0}};
    syMutex_Initialise(mutex);
    return mutex;
}

void syMutex_Destroy(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_Destroy");
    mutex->event = -1;
    ::operator delete(mutex);
}

void syMutex_Close(syMutex* mutex)
{
    mutex->event = -1;
}

void syMutex_Lock(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_Lock");
    uint32_t free = 0;
    if (__builtin_expect(mutex->lockWord.compare_exchange_strong(free, syMutex_Locked, std::memory_order_acquire,
                                                                 std::memory_order_relaxed),
                         1))
        return;
    LockContended(mutex);
}

void syMutex_LockForwarder(syMutex* mutex)
{
    syMutex_Lock(mutex);
}

void syMutex_Unlock(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_Unlock");
    uint32_t word = syMutex_Locked;
    if (__builtin_expect(mutex->lockWord.compare_exchange_strong(word, 0, std::memory_order_release,
                                                                 std::memory_order_relaxed),
                         1))
        return;
    if ((word & syMutex_Locked) == 0)
    {
        crLog_Fatal("Mutex already unlocked.");
        return;
    }
    for (;;)
    {
        // Sleepers are there (the word holds more than the locked bit).
        const bool handOver = (word & syMutex_Sleepers) != 0 && (word & syMutex_HandedOver) == 0 &&
                              mutex->handoffCount.load(std::memory_order_seq_cst) != 0;
        const uint32_t next = handOver ? word | syMutex_HandedOver : 0;
        if (mutex->lockWord.compare_exchange_weak(word, next, std::memory_order_release, std::memory_order_relaxed))
            break;
        if ((word & syMutex_Locked) == 0)
        {
            crLog_Fatal("Mutex already unlocked.");
            return;
        }
    }
    if ((word & syMutex_Sleepers) != 0 && syFutex_Wake(&mutex->lockWord, 1) < 0)
        crLog_Fatal("SetEvent returned 0");
}

bool syMutex_TryLock(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_TryLock");
    uint32_t word = mutex->lockWord.load(std::memory_order_relaxed);
    return (word & (syMutex_Locked | syMutex_HandedOver)) == 0 &&
           mutex->lockWord.compare_exchange_strong(word, word | syMutex_Locked, std::memory_order_acquire,
                                                   std::memory_order_relaxed);
}
