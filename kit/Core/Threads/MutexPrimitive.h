#pragma once
// The kit's locks: a recursive mutex (MutexPrimitive), the critical section every kit lock is
// built from, its scoped holder, and a counter under a lock of its own. In single-threaded mode
// critical sections do not lock.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class MutexPrimitive : public RootObject
{
public:
    MutexPrimitive();
    ~MutexPrimitive();
    MutexPrimitive(const MutexPrimitive&) = delete;
    MutexPrimitive& operator=(const MutexPrimitive&) = delete;

    void Enter();
    void Leave();

private:
    void* m_mutex;
};

// Process-wide single-threaded mode: while it is on, critical sections do nothing. The kit core
// sets it from ThreadSafe when it is created.
void SetSingleThreadedMode(bool on);
bool IsSingleThreadedMode();

// The two threading settings, read when a kit core is created (both on by default): UseThreads
// runs the scheduler on a worker thread of its own (and forces ThreadSafe), ThreadSafe makes
// critical sections lock. A host switches them before it creates its first kit object.
void SetUseThreads(bool on);
bool GetUseThreads();
void SetThreadSafe(bool on);
bool GetThreadSafe();

class CriticalSection : public RootObject
{
public:
    CriticalSection() = default;
    // The profiling argument names the lock to a profiler; the lock itself is the same.
    explicit CriticalSection(uint32_t profilingArgument) : m_profilingArgument(profilingArgument) {}
    void Enter();
    void Leave();
    uint32_t GetProfilingArgument() const { return m_profilingArgument; }

private:
    MutexPrimitive m_mutex;
    uint32_t m_profilingArgument = 0;
};

class ScopedCS
{
public:
    explicit ScopedCS(CriticalSection& section) : m_section(&section) { m_section->Enter(); }
    ~ScopedCS() { Release(); }
    ScopedCS(const ScopedCS&) = delete;
    ScopedCS& operator=(const ScopedCS&) = delete;
    void Release()
    {
        if (m_held)
        {
            m_held = false;
            m_section->Leave();
        }
    }

private:
    bool m_held = true;
    CriticalSection* m_section;
};

class LockedCounter : public RootObject
{
public:
    // Both return the value from before the change.
    uint32_t Increment();
    uint32_t Decrement();
    uint32_t Get();

private:
    uint32_t m_value = 0;
    CriticalSection m_lock;
};
}  // namespace Ostrel
