#pragma once
// Call policies record which thread is dispatching the scheduler, so that a thread inside the
// dispatch does not block waiting for a job that only the dispatch could run. Not a lock: it
// counts nested dispatches and remembers the thread that entered first.

#include <atomic>
#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
class CallPolicy : public RootObject
{
public:
    CallPolicy() = default;
    virtual ~CallPolicy() = default;
    CallPolicy(const CallPolicy&) = delete;
    CallPolicy& operator=(const CallPolicy&) = delete;
    virtual void Enter() = 0;
    // The depth after leaving.
    virtual uint32_t Leave() = 0;
};

class SingleThreadCallPolicy : public CallPolicy
{
public:
    void Enter() override;
    uint32_t Leave() override;
    bool IsOwnedByCurrentThread() const;
    uint32_t GetDepth() const { return m_depth.load(); }
    uint32_t GetOwner() const { return m_owner.load(); }

private:
    // Enter and Leave may come from several threads at once (each dispatching): they are
    // serialised, and the owner is read without the lock.
    CriticalSection m_lock;
    std::atomic<uint32_t> m_depth{0};
    std::atomic<uint32_t> m_owner{0};
};

class CallPolicyScope
{
public:
    explicit CallPolicyScope(CallPolicy& policy) : m_policy(policy) { m_policy.Enter(); }
    ~CallPolicyScope() { m_policy.Leave(); }
    CallPolicyScope(const CallPolicyScope&) = delete;
    CallPolicyScope& operator=(const CallPolicyScope&) = delete;

private:
    CallPolicy& m_policy;
};
}  // namespace Ostrel
