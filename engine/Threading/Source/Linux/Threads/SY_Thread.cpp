/*
 * Runs engine threads on pthreads, each described by a syThread record. syThread_New fills a
 * record and syThread_Create starts it, waiting until the new thread has published its id;
 * syThread_Entry then installs the per-thread info, calls the user's entry function and puts the
 * previous info back. The info is reachable through a thread_local pointer and a counted pthread
 * key shared by all threads. syThread_Destroy joins the thread, closes its handle and frees the
 * record, so it must be called from another thread.
 */
#include "SY_Thread.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Debugging/CR_CoreDump.h"
#include "Debugging/CR_Debug.h"
#include "Debugging/CR_Exception.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

syThread* syThread_MainThread = nullptr;

namespace
{
// The engine thread slot: a pthread key (as the engine's TLS index) plus a
// thread_local copy for fast reads.
pthread_key_t s_tlsKey;
// Users of s_tlsKey, changed under s_tlsLock: the key is created when the count leaves 0 and
// deleted when it returns there.
int32_t s_tlsCount = 0;
pthread_mutex_t s_tlsLock = PTHREAD_MUTEX_INITIALIZER;
thread_local syThreadInfo* t_currentInfo = nullptr;

// The name as the OS keeps it: at most 15 characters.
void syThread_SetOsName(pthread_t thread, const char* name)
{
    // 15 characters and the terminator: pthread_setname_np refuses a longer name with ERANGE and
    // leaves the old one in place.
    char shortName[16];
    crCStr_Copy(shortName, name, sizeof(shortName));
    pthread_setname_np(thread, shortName);
}

void* syThread_Start(void* parameter)
{
    syThread* thread = static_cast<syThread*>(parameter);
    // Named before the creator is let go: the system shows the thread by its name from then on.
    syThread_SetOsName(pthread_self(), thread->name);
    // Publish the id to the creator, which waits for it.
    std::atomic_ref<uint32_t> id(thread->threadId);
    // The release store pairs with the acquire load in syThread_Create. An id is never 0, so 0 can
    // stand for "not started yet".
    id.store(syThread_GetCurrentThreadId(), std::memory_order_release);
    id.notify_all();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(syThread_Entry(thread)));
}

// Crash reports name the engine thread they were written on.
const char* syThread_CurrentNameForReports()
{
    const syThreadInfo* info = t_currentInfo;
    return info != nullptr ? info->name : nullptr;
}

// Registers the name source during static initialisation; the comma expression only gives the
// constant a value to hold.
[[maybe_unused]] const bool s_reportNameRegistered =
    (crCoreDump_SetThreadNameSource(syThread_CurrentNameForReports), true);
}  // namespace

uint32_t syThread_GetCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

void syThread_AllocTlsIndex()
{
    pthread_mutex_lock(&s_tlsLock);
    // Only the first user creates the key. On failure the count stays 0, so a later call tries
    // again.
    if (s_tlsCount == 0 && pthread_key_create(&s_tlsKey, nullptr) != 0)
    {
        pthread_mutex_unlock(&s_tlsLock);
        crDebug_FatalError("Failed to allocate a TLS index.");
        return;
    }
    ++s_tlsCount;
    pthread_mutex_unlock(&s_tlsLock);
}

void syThread_FreeTlsIndex()
{
    pthread_mutex_lock(&s_tlsLock);
    if (s_tlsCount > 0 && --s_tlsCount == 0)
        pthread_key_delete(s_tlsKey);
    pthread_mutex_unlock(&s_tlsLock);
}

uint32_t syThread_GetTlsIndex()
{
    return static_cast<uint32_t>(s_tlsKey);
}

syThreadInfo* syThread_GetCurrentInfo()
{
    return t_currentInfo;
}

syThread* syThread_New(syThreadEntryFunction entry, uint32_t userLow, uint32_t userHigh, int32_t option,
                       int32_t stackSize, const char* name)
{
    syThread* thread = static_cast<syThread*>(::operator new(sizeof(syThread), std::nothrow));
    if (thread == nullptr)
    {
        crLog_Fatal("Failed to create a thread named '%s'. GetLastError(): %d", name != nullptr ? name : "", ENOMEM);
        return nullptr;
    }
    memset(thread, 0, sizeof(*thread));
    thread->entry = entry;
    // The two halves travel as one 64-bit value: high 1 and low 2 give 0x100000002.
    thread->userValue = (static_cast<uint64_t>(userHigh) << 32) | userLow;
    thread->option = option;
    thread->stackSize = stackSize;
    // Until pthread_create succeeds the record has no thread behind it, and with this value
    // syThread_Join and syThread_CloseHandle return without touching a pthread.
    thread->handle = syThread_NoHandle;
    crCStr_Copy(thread->name, name, sizeof(thread->name));
    syThread_Create(thread);
    return thread;
}

syThread* syThread_NewDefault(syThreadEntryFunction entry, uint32_t userLow, uint32_t userHigh, int32_t stackSize,
                              const char* name)
{
    return syThread_New(entry, userLow, userHigh, -1, stackSize, name);
}

void syThread_Create(syThread* thread)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // -1 keeps the system default; every stack is at least syThread_MinStackSize.
    size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    if (thread->stackSize != -1)
        size = size_t(thread->stackSize);
    if (size < size_t(syThread_MinStackSize))
        size = size_t(syThread_MinStackSize);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: with 4096-byte pages, 70000 becomes 73728, while an exact
    // multiple stays as it is.
    size = (size + page - 1) / page * page;
    if (size < size_t(PTHREAD_STACK_MIN))
        size = size_t(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, size);

    // Cleared before the thread exists: clearing it later could wipe out an id already published
    // and leave the wait below without an end.
    thread->threadId = 0;
    thread->joined = 0;
    pthread_t handle;
    const int error = pthread_create(&handle, &attributes, syThread_Start, thread);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        crLog_Fatal("Failed to create a thread named '%s'. GetLastError(): %d", thread->name, error);
        return;
    }
    thread->handle = static_cast<uint64_t>(handle);

    // The record holds the id once this returns, as after a resumed Win32 start.
    std::atomic_ref<uint32_t> id(thread->threadId);
    // The record must outlive this call: the new thread still reads its name, entry function and
    // user value from it.
    while (id.load(std::memory_order_acquire) == 0)
        id.wait(0, std::memory_order_acquire);
}

uint64_t syThread_Entry(syThread* thread)
{
    syThreadInfo* info = static_cast<syThreadInfo*>(::operator new(sizeof(syThreadInfo), std::nothrow));
    if (info == nullptr)
        crLog_Fatal("TlsSetValue failed on thread (%s).", thread->name);

    if (s_tlsCount == 0)
        syThread_AllocTlsIndex();
    if (pthread_setspecific(s_tlsKey, info) != 0)
        crLog_Fatal("TlsSetValue failed on thread (%s).", thread->name);
    // Kept for a nested run: syThread_RunEntry may be called on a thread that already has an info,
    // which must be current again afterwards. On a fresh thread this is null.
    syThreadInfo* const outer = t_currentInfo;
    t_currentInfo = info;
    syThread_InitCurrentInfo(info, thread);

    // UINT32_MAX stands for the calling thread. A thread from syThread_Start already bears the
    // name, but one that came through syThread_RunEntry does not.
    syThread_SetDebuggerName(UINT32_MAX, thread->name);
    crException_InstallUnhandledFilter();

    const uint64_t result = thread->entry(thread->userValue);

    // Both the key and the thread_local copy let go of info before it is deleted, so nothing that
    // looks up the current thread, such as a crash report, reads freed memory.
    if (pthread_setspecific(s_tlsKey, outer) != 0)
        crLog_Fatal("TlsSetValue failed while clearing the TLS index");
    t_currentInfo = outer;
    ::operator delete(info);
    return result;
}

// Runs the record's entry function on the calling thread instead of a new one, and returns its
// result once it is done.
uint64_t syThread_RunEntry(syThread* thread)
{
    if (thread->threadId == 0)
        thread->threadId = syThread_GetCurrentThreadId();
    // No pthread was created for this record, so there is nothing to join or detach later.
    if (thread->handle == 0)
        thread->handle = syThread_NoHandle;
    return syThread_Entry(thread);
}

void syThread_InitCurrentInfo(syThreadInfo* info, syThread* thread)
{
    crCStr_Copy(info->name, thread->name, sizeof(info->name));
    info->thread = thread;
    info->spare = 0;
    info->valid = 1;
}

void syThread_Join(syThread* thread)
{
    if (thread->threadId == syThread_GetCurrentThreadId())
        crLog_Fatal("syThread_Join failed because the calling thread is identical to the parameter thread. In other "
                    "words, a thread is waiting for itself to terminate. Did you want to terminate this thread? If "
                    "so, just return from the main thread function.");
    // pthread_join may be called only once per thread; the joined flag turns a repeated call into
    // a no-op.
    if (thread->handle == syThread_NoHandle || thread->joined)
        return;
    if (pthread_join(static_cast<pthread_t>(thread->handle), nullptr) != 0)
        crLog_Fatal("syThread_Join failed while waiting.");
    thread->joined = 1;
}

void syThread_CloseHandle(syThread* thread)
{
    if (thread->handle == syThread_NoHandle)
        return;
    // A join has already released the pthread, so only an unjoined one is detached; the system
    // then frees its resources when it ends.
    if (!thread->joined && pthread_detach(static_cast<pthread_t>(thread->handle)) != 0)
        crLog_Fatal("CloseHandle failed.");
    thread->handle = syThread_NoHandle;
}

void syThread_Destroy(syThread* thread)
{
    const syThreadInfo* info = syThread_GetCurrentInfo();
    if (info != nullptr && info->valid && info->thread == thread)
        crLog_Fatal("The current thread was passed to syThread_Destroy.");
    syThread_Join(thread);
    syThread_CloseHandle(thread);
    ::operator delete(thread);
}

// Priorities are the Win32 levels (-15, -2 .. 2, 15); here they map onto the
// thread's nice value. Raising it needs privileges the process may not have:
// that is not an error.
void syThread_SetPriority(syThread* thread, int32_t priority)
{
    // A higher priority is a lower nice value: 2 gives -4 and -2 gives 4. The extremes are
    // clamped, 15 from -30 to -20 and -15 from 30 to 19, so syThread_GetPriority reads them back
    // as 10 and -9.
    int nice = -priority * 2;
    if (nice < -20)
        nice = -20;
    if (nice > 19)
        nice = 19;
    // A thread that has already ended (ESRCH) has no priority left to set.
    if (setpriority(PRIO_PROCESS, thread->threadId, nice) != 0 && errno != EACCES && errno != EPERM && errno != ESRCH)
        crLog_Fatal("SetThreadPriority failed.");
}

int32_t syThread_GetPriority(syThread* thread)
{
    // -1 is also a valid nice value, so errno, cleared first, tells it from a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread->threadId);
    if (nice == -1 && errno != 0)
        crLog_Fatal("GetThreadPriority failed.");
    return -nice / 2;
}

void syThread_GetName(const syThread* thread, char* buffer, size_t bufferSize)
{
    if (thread == nullptr || buffer == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syThread_GetName");
        return;
    }
    crCStr_Copy(buffer, thread->name, bufferSize);
}

void syThread_SetDebuggerName(uint32_t threadId, const char* name)
{
    if (threadId == UINT32_MAX || threadId == syThread_GetCurrentThreadId())
    {
        syThread_SetOsName(pthread_self(), name);
        return;
    }
    // Another thread is renamed through its comm file in /proc. If that cannot be opened, for
    // instance because the thread has ended, the name is left alone without an error.
    char path[64];
    crCStr_Format(path, sizeof(path), "/proc/self/task/%u/comm", threadId);
    if (FILE* file = fopen(path, "w"))
    {
        char shortName[16];
        crCStr_Copy(shortName, name, sizeof(shortName));
        fputs(shortName, file);
        fclose(file);
    }
}

void syThread_Yield()
{
    sched_yield();
}

void syThread_Sleep(uint32_t milliseconds)
{
    timespec request;
    request.tv_sec = milliseconds / 1000;
    request.tv_nsec = long(milliseconds % 1000) * 1000000L;
    // nanosleep writes the time left back into request, so a sleep cut short by a signal resumes
    // with the remainder and not from the start.
    while (nanosleep(&request, &request) != 0 && errno == EINTR)
    {
    }
}
