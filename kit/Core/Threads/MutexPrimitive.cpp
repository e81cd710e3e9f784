/*
 * Builds the critical section and the locked counter on a platform mutex kept in heap storage,
 * with the process-wide threading flags beside them as atomics. A critical section reads the
 * single-threaded flag at both Enter and Leave, so the flag must not change while a section is
 * held: the two calls would no longer pair up on the mutex.
 */
#include "kit/Core/Threads/MutexPrimitive.h"

#include <atomic>

#include "kit/Core/Linux/PlatformLinux.h"

namespace Ostrel
{
namespace
{
std::atomic<bool> s_singleThreaded{false};
std::atomic<bool> s_useThreads{true};
std::atomic<bool> s_threadSafe{true};
}

MutexPrimitive::MutexPrimitive()
{
    // A failed allocation leaves the pointer null; the destructor, Enter and Leave test for that
    // and do nothing.
    m_mutex = MemoryManager::Allocate(MemoryManager::GetDefault(), Posix::MutexSize(), "MutexPrimitive", 0);
    if (m_mutex != nullptr)
        Posix::MutexInit(m_mutex);
}

MutexPrimitive::~MutexPrimitive()
{
    if (m_mutex != nullptr)
    {
        Posix::MutexDestroy(m_mutex);
        MemoryManager::Free(MemoryManager::GetDefault(), m_mutex);
    }
}

void MutexPrimitive::Enter()
{
    if (m_mutex != nullptr)
        Posix::MutexLock(m_mutex);
}

void MutexPrimitive::Leave()
{
    if (m_mutex != nullptr)
        Posix::MutexUnlock(m_mutex);
}

void SetSingleThreadedMode(bool on)
{
    s_singleThreaded.store(on, std::memory_order_relaxed);
}

bool IsSingleThreadedMode()
{
    return s_singleThreaded.load(std::memory_order_relaxed);
}

void SetUseThreads(bool on)
{
    s_useThreads.store(on);
}

bool GetUseThreads()
{
    return s_useThreads.load();
}

void SetThreadSafe(bool on)
{
    s_threadSafe.store(on);
}

bool GetThreadSafe()
{
    return s_threadSafe.load();
}

void CriticalSection::Enter()
{
    if (!IsSingleThreadedMode())
        m_mutex.Enter();
}

void CriticalSection::Leave()
{
    if (!IsSingleThreadedMode())
        m_mutex.Leave();
}

uint32_t LockedCounter::Increment()
{
    ScopedCS hold(m_lock);
    return m_value++;
}

uint32_t LockedCounter::Decrement()
{
    ScopedCS hold(m_lock);
    // From 1 this returns 1 and stores 0, so the caller that gives back the last count sees 1.
    return m_value--;
}

uint32_t LockedCounter::Get()
{
    ScopedCS hold(m_lock);
    return m_value;
}
}  // namespace Ostrel
