#pragma once
// The kit's operating-system layer: the only place where the kit calls the system
// (recursive mutexes, threads, clocks, local time, error texts, the debugger output).

#include <cstddef>
#include <cstdint>

namespace Ostrel::Posix
{
// Recursive mutexes in storage the caller provides (MutexSize bytes, pointer aligned).
size_t MutexSize();
void MutexInit(void* storage);
void MutexDestroy(void* storage);
void MutexLock(void* storage);
void MutexUnlock(void* storage);

// Threads. A handle is opaque; NoThread marks none.
constexpr uint64_t NoThread = ~uint64_t(0);
typedef void* (*ThreadProc)(void* argument);
// Starts a thread; false (with errno in *error) when the system refuses.
bool ThreadCreate(ThreadProc proc, void* argument, uint64_t* handle, uint32_t* error);
// Joins within the given milliseconds (0xffffffff: no limit); false while the thread still runs
// or when the join failed.
bool ThreadJoin(uint64_t handle, uint32_t milliseconds);
uint32_t CurrentThreadId();
// Names the calling thread for the system (at most 15 characters are kept).
void SetCurrentThreadName(const char* name);
// Applies a priority on the kit's scale (0 normal, above 0 more urgent) to the calling thread;
// false when the system refuses.
bool SetCurrentThreadPriority(int32_t priority);
// Binds the calling thread to the processors of the mask; false when the system refuses.
bool SetCurrentThreadAffinity(uint64_t mask);
void SleepMilliseconds(uint32_t milliseconds);
void DebugBreak();

// Monotonic clocks.
uint64_t MonotonicMilliseconds();
uint64_t MonotonicCounter();          // ticks of CounterFrequency per second
uint64_t CounterFrequency();

struct LocalTime
{
    int32_t year, month, day, hour, minute, second;
};
LocalTime GetLocalTime();

// The system's text for an error number; false when the system has none.
bool GetErrorText(uint32_t code, char* destination, size_t size);
// Writes the text to standard error.
void WriteDebugOutput(const char* text);
bool SetCurrentDirectory(const char* path);
// Clears the floating-point exception flags of the calling thread.
void ClearFloatStatus();
// Fills the bytes from the system's random source (getrandom); false, with the destination
// wiped, when the source fails. Every random key, check value and session key comes from here.
bool GetRandomBytes(void* destination, size_t size);
}  // namespace Ostrel::Posix
