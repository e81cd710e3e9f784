#include "SY_Mutex.h"

#include <cerrno>
#include <linux/futex.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

#include "SY_Atomic.h"
#include "Tracing/CR_Log.h"

// The lock word has three states: 0 free, 1 taken, 2 taken with possible
// sleepers. Only an unlock that finds 2 makes the wake-up system call, and a
// thread that has slept takes the word back as 2, so that its own unlock
// wakes the next sleeper.

namespace
{
constexpr int syMutex_SpinCount = 200;

long syFutex(int32_t* address, int op, int32_t value)
{
    return syscall(SYS_futex, address, op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}
}  // namespace

void syMutex_Initialise(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_Initialise");
    mutex->event = 0;
    mutex->lockWord = 0;
    mutex->waiterCount = 0;
}

syMutex* syMutex_Create()
{
    syMutex* mutex = static_cast<syMutex*>(::operator new(sizeof(syMutex), std::nothrow));
    if (mutex == nullptr)
        crLog_Fatal("syMutex_Create could not allocate a mutex.");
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
    int32_t state = syAtomic_CompareExchange(&mutex->lockWord, 1, 0);
    if (state == 0)
        return;

    // Short critical sections (the memory pools' global lock) are usually free again
    // within a few hundred cycles: spin on the word before paying for a sleep.
    for (int spin = 0; spin < syMutex_SpinCount; ++spin)
    {
        __builtin_ia32_pause();
        if (__atomic_load_n(&mutex->lockWord, __ATOMIC_RELAXED) == 0)
        {
            state = syAtomic_CompareExchange(&mutex->lockWord, 1, 0);
            if (state == 0)
                return;
        }
    }

    syAtomic_Increment(&mutex->waiterCount);
    if (state != 2)
        state = syAtomic_Exchange(&mutex->lockWord, 2);
    while (state != 0)
    {
        if (syFutex(&mutex->lockWord, FUTEX_WAIT, 2) < 0 && errno != EAGAIN && errno != EINTR)
            crLog_Fatal("Mutex lock failed. GetLastError()=%d", errno);
        state = syAtomic_Exchange(&mutex->lockWord, 2);
    }
    syAtomic_Decrement(&mutex->waiterCount);
}

void syMutex_LockForwarder(syMutex* mutex)
{
    syMutex_Lock(mutex);
}

void syMutex_Unlock(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_Unlock");
    const int32_t previous = syAtomic_Exchange(&mutex->lockWord, 0);
    if (previous == 2 && syFutex(&mutex->lockWord, FUTEX_WAKE, 1) < 0)
        crLog_Fatal("SetEvent returned 0");
    if (previous == 0)
        crLog_Fatal("Mutex already unlocked.");
}

bool syMutex_TryLock(syMutex* mutex)
{
    if (mutex == nullptr)
        crLog_Fatal("NULL mutex passed to syMutex_TryLock");
    return syAtomic_CompareExchange(&mutex->lockWord, 1, 0) == 0;
}
