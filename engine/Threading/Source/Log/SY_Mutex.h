#pragma once
// The engine mutex: a lock word taken by atomic operations, on which
// contending threads sleep (a futex). Not recursive.

#include <atomic>
#include <cstdint>

struct syMutex
{
    int32_t event;                       // 0 while usable, -1 once closed
    std::atomic<uint32_t> lockWord;      // syMutex_Locked, _Sleepers and _HandedOver bits; 0 when free
    std::atomic<uint32_t> handoffCount;  // sleepers that waited too long and want the lock handed to them
};

// Lock word bits.
constexpr uint32_t syMutex_Locked = 1;      // taken
constexpr uint32_t syMutex_Sleepers = 2;    // threads may sleep on the word: the unlock must wake one
constexpr uint32_t syMutex_HandedOver = 4;  // released straight to a woken sleeper, which has yet to take it

void syMutex_Initialise(syMutex* mutex);
syMutex* syMutex_Create();
void syMutex_Destroy(syMutex* mutex);
void syMutex_Close(syMutex* mutex);
void syMutex_Lock(syMutex* mutex);
void syMutex_LockForwarder(syMutex* mutex);
void syMutex_Unlock(syMutex* mutex);
bool syMutex_TryLock(syMutex* mutex);
