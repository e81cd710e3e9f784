#pragma once
// Engine threads: a named system thread with a per-thread record in
// thread-local storage. The same thread body runs on the process's first
// thread as "Main Thread".

#include <cstddef>
#include <cstdint>

// A thread's work: one 64-bit user value in, a 64-bit result out.
typedef uint64_t (*syThreadEntryFunction)(uint64_t user);

constexpr int syThread_NameSize = 32;           // 31 characters and a terminator
constexpr int32_t syThread_MinStackSize = 256 * 1024;

struct syThread
{
    char name[syThread_NameSize];
    syThreadEntryFunction entry;
    uint64_t userValue;
    int32_t option;       // kept; not read on this platform
    int32_t stackSize;    // bytes; -1 for the system default
    uint32_t threadId;    // the system's id, set once the thread exists
    uint64_t handle;      // the system thread; syThread_NoHandle once closed
    uint32_t joined;      // the system thread has been waited for
};

constexpr uint64_t syThread_NoHandle = ~uint64_t(0);

struct syThreadInfo
{
    int32_t valid;
    char name[syThread_NameSize];
    syThread* thread;
    uint32_t spare;
};

// The record of "Main Thread"; set by the engine main before any other engine thread starts.
extern syThread* syThread_MainThread;

syThread* syThread_New(syThreadEntryFunction entry, uint32_t userLow, uint32_t userHigh, int32_t option,
                       int32_t stackSize, const char* name);
syThread* syThread_NewDefault(syThreadEntryFunction entry, uint32_t userLow, uint32_t userHigh, int32_t stackSize,
                              const char* name);
void syThread_Create(syThread* thread);
uint64_t syThread_Entry(syThread* thread);
uint64_t syThread_RunEntry(syThread* thread);
void syThread_Join(syThread* thread);
void syThread_Destroy(syThread* thread);
void syThread_CloseHandle(syThread* thread);
void syThread_SetPriority(syThread* thread, int32_t priority);
int32_t syThread_GetPriority(syThread* thread);
void syThread_GetName(const syThread* thread, char* buffer, size_t bufferSize);
void syThread_InitCurrentInfo(syThreadInfo* info, syThread* thread);
syThreadInfo* syThread_GetCurrentInfo();
// The engine thread slot. Allocation is counted: the last free releases it.
void syThread_AllocTlsIndex();
void syThread_FreeTlsIndex();
uint32_t syThread_GetTlsIndex();
void syThread_SetDebuggerName(uint32_t threadId, const char* name);
uint32_t syThread_GetCurrentThreadId();
void syThread_Yield();
void syThread_Sleep(uint32_t milliseconds);

// True on "Main Thread".
inline bool syThread_IsMainThread()
{
    const syThreadInfo* info = syThread_GetCurrentInfo();
    return info != nullptr && syThread_MainThread != nullptr && info->thread == syThread_MainThread;
}
