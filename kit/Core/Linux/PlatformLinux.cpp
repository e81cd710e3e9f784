/*
 * Wraps pthread, clock, signal and descriptor calls in functions that trade in integers, raw
 * storage and bool results, so callers need no system types. A thread id cached per thread is the
 * one piece of state kept between calls. Mutex storage has to pass through MutexInit before its
 * first lock and MutexDestroy after its last use, and ThreadJoin takes the handle that
 * ThreadCreate stored.
 */
#include "kit/Core/Linux/PlatformLinux.h"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Ostrel::Posix
{
size_t MutexSize()
{
    return sizeof(pthread_mutex_t);
}

void MutexInit(void* storage)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The recursive type lets the holder lock again, where a normal mutex would deadlock. Each
    // lock then needs its own unlock before another thread can enter.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(static_cast<pthread_mutex_t*>(storage), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void MutexDestroy(void* storage)
{
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(storage));
}

void MutexLock(void* storage)
{
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(storage));
}

void MutexUnlock(void* storage)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(storage));
}

bool ThreadCreate(ThreadProc proc, void* argument, uint64_t* handle, uint32_t* error)
{
    pthread_t thread;
    const int result = pthread_create(&thread, nullptr, proc, argument);
    // pthread_create returns its error number instead of setting errno, so the result itself is
    // handed on. The handle is not written on failure.
    if (result != 0)
    {
        *error = uint32_t(result);
        return false;
    }
    *handle = uint64_t(thread);
    return true;
}

bool ThreadJoin(uint64_t handle, uint32_t milliseconds)
{
    const pthread_t thread = pthread_t(handle);
    if (milliseconds == 0xffffffffu)
        return pthread_join(thread, nullptr) == 0;
    // Tests once without waiting. After any successful join the handle is spent and must not be
    // joined again.
    if (milliseconds == 0)
        return pthread_tryjoin_np(thread, nullptr) == 0;
    timespec deadline;
    // The timed join expects an absolute CLOCK_REALTIME moment, not a duration.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000L;
    // Waiting 1500 ms from 10.7 s gives 11 s and 1200000000 ns, carried to 12 s and 200000000 ns.
    // Both parts start below one second, so one carry is enough.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_timedjoin_np(thread, nullptr, &deadline) == 0;
}

uint32_t CurrentThreadId()
{
    // Asked on every lock and call policy: the system call once a thread.
    static thread_local const uint32_t t_id = uint32_t(gettid());
    return t_id;
}

void SetCurrentThreadName(const char* name)
{
    char shortName[16];
    // The system refuses names longer than 15 characters plus the terminator, hence the cut.
    // strncpy adds no terminator when the name fills the space, so the next line does.
    strncpy(shortName, name != nullptr ? name : "", sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = 0;
    pthread_setname_np(pthread_self(), shortName);
}

bool SetCurrentThreadPriority(int32_t priority)
{
    // One step of the kit's scale is one nice step; only raising needs a privilege.
    int nice = -priority;
    // Nice values run the other way: priority 5 becomes nice -5, and priority 30 is held at -20.
    nice = nice < -20 ? -20 : nice > 19 ? 19 : nice;
    // On Linux a thread id here changes that thread alone, not the whole process.
    return setpriority(PRIO_PROCESS, id_t(gettid()), nice) == 0;
}

bool SetCurrentThreadAffinity(uint64_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Bit n stands for processor n, so mask 5 selects processors 0 and 2.
    for (int cpu = 0; cpu < 64; ++cpu)
    {
        if (mask & (uint64_t(1) << cpu))
            CPU_SET(cpu, &set);
    }
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

void SleepMilliseconds(uint32_t milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec wait = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left back into wait, so the retry sleeps just the
    // remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}

void DebugBreak()
{
    raise(SIGTRAP);
}

uint64_t MonotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

uint64_t MonotonicCounter()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Ticks are nanoseconds, which CounterFrequency must keep matching.
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t CounterFrequency()
{
    return 1000000000u;
}

LocalTime GetLocalTime()
{
    const time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool GetErrorText(uint32_t code, char* destination, size_t size)
{
    // With size 0 the size - 1 below would wrap to a huge count.
    if (size == 0)
        return false;
    char scratch[256];
    // The GNU form: the text may be a static string rather than the scratch buffer.
    const char* text = strerror_r(int(code), scratch, sizeof(scratch));
    if (text == nullptr || strncmp(text, "Unknown error", 13) == 0)
        return false;
    strncpy(destination, text, size - 1);
    destination[size - 1] = 0;
    return true;
}

void WriteDebugOutput(const char* text)
{
    size_t length = strlen(text);
    while (length > 0)
    {
        // write may accept only part of the text; the loop goes on from the first unwritten byte.
        // Errors other than an interruption drop the rest.
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0)
        {
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

bool SetCurrentDirectory(const char* path)
{
    return path != nullptr && chdir(path) == 0;
}

void ClearFloatStatus()
{
    feclearexcept(FE_ALL_EXCEPT);
}

bool GetRandomBytes(void* destination, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (done < size)
    {
        // A call may deliver fewer bytes than requested, so done tracks where the next one
        // continues.
        const ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            explicit_bzero(destination, size);
            return false;
        }
        done += size_t(got);
    }
    return true;
}
}  // namespace Ostrel::Posix
