#pragma once
// Per-thread values: each variable keeps one value per system thread id under its own lock,
// and sits in a process-wide registry that drops a thread's values when a kit thread ends.

#include <cstdint>
#include <functional>
#include <map>

#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
class ThreadVariableRoot : public RootObject
{
public:
    ThreadVariableRoot();
    virtual ~ThreadVariableRoot();
    ThreadVariableRoot(const ThreadVariableRoot&) = delete;
    ThreadVariableRoot& operator=(const ThreadVariableRoot&) = delete;
    virtual void ClearAll() {}
    virtual void ClearCurrentThread() {}
    // The number of threads that hold a value.
    virtual size_t GetThreadCount() { return 0; }

private:
    friend class ThreadVariableRegistry;
    ThreadVariableRoot* m_next = nullptr;
    ThreadVariableRoot* m_previous = nullptr;
};

class ThreadVariableRegistry
{
public:
    // Every registered variable forgets all values, or the calling thread's value.
    static void ClearAll();
    static void ThreadTerminated();
    static void Register(ThreadVariableRoot* variable);
    static void Unregister(ThreadVariableRoot* variable);
};

template <class T>
class ThreadVariable : public ThreadVariableRoot
{
public:
    // Registered once whole and unregistered before its members go: another thread's end walks
    // the registry and calls into every variable in it.
    explicit ThreadVariable(const T& defaultValue = T()) : m_default(defaultValue)
    {
        Get();
        ThreadVariableRegistry::Register(this);
    }
    ~ThreadVariable() override
    {
        ThreadVariableRegistry::Unregister(this);
        ClearAll();
    }

    T& Get()
    {
        ScopedCS hold(m_lock);
        auto found = m_values.try_emplace(Posix::CurrentThreadId(), m_default);
        return found.first->second;
    }
    void Set(const T& value) { Get() = value; }
    void ClearAll() override
    {
        ScopedCS hold(m_lock);
        m_values.clear();
    }
    void ClearCurrentThread() override
    {
        ScopedCS hold(m_lock);
        m_values.erase(Posix::CurrentThreadId());
    }
    size_t GetThreadCount() override
    {
        ScopedCS hold(m_lock);
        return m_values.size();
    }
    bool HasValue(uint32_t threadId)
    {
        ScopedCS hold(m_lock);
        return m_values.count(threadId) != 0;
    }

private:
    T m_default;
    CriticalSection m_lock;
    std::map<uint32_t, T, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, T>>> m_values;
};
}  // namespace Ostrel
