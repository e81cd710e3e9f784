#pragma once
// The engine mutex: a lock word taken by atomic operations, on which
// contending threads sleep (a futex). Not recursive.

#include <cstdint>

struct syMutex
{
    int32_t event;        // 0 while usable, -1 once closed
    int32_t lockWord;     // 0 free, 1 taken, 2 taken and threads may sleep on it
    int32_t waiterCount;  // threads sleeping or about to sleep on the lock word
};

void syMutex_Initialise(syMutex* mutex);
syMutex* syMutex_Create();
void syMutex_Destroy(syMutex* mutex);
void syMutex_Close(syMutex* mutex);
void syMutex_Lock(syMutex* mutex);
void syMutex_LockForwarder(syMutex* mutex);
void syMutex_Unlock(syMutex* mutex);
bool syMutex_TryLock(syMutex* mutex);
