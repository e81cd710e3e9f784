#pragma once
// The core of a kit instance, in instance-table slot 3: it owns the scheduler with its worker
// thread, the register of outstanding calls, the system components ("System Components" with its
// sub-group "Core") and a per-thread stack of security contexts. The first kit object that needs
// the kit acquires it; it ends when the last holder releases it.
//
// The core lock (the first critical section of the core's scheduler) is held while any job runs;
// every other thread that touches kit state takes it first. Lock order: the InstanceLock, then the
// core lock; code that holds the core lock never takes the InstanceLock.

#include <cstdint>
#include <vector>

#include "kit/Core/InstanceTable.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class CallContextRegister;
class CriticalSection;
class Scheduler;
class SystemComponents;
template <class T>
class ThreadVariable;

class Core : public RefCountedObject
{
public:
    // The identity of the principal on whose behalf a thread works.
    struct SecurityContext
    {
        uint32_t principalId;
        uint32_t connectionId;
    };
    typedef std::vector<SecurityContext, KitAllocator<SecurityContext>> SecurityContextList;

    // One reference on the current context's core, made when there is none.
    static Core* AcquireInstance();
    static void ReleaseInstance();
    // The current context's core, or null.
    static Core* GetInstance();
    // The core lock. Before the first core (and after the last) a process-wide critical section
    // of its own stands in, so that callers always have one to take.
    static CriticalSection& GetCoreLock();
    static uint32_t GetLiveCoreCount();

    // The calling thread's stack: push puts a context in front, pop removes the front one. The
    // callers' ids are the front context's, 0 with none or without a core.
    static void PushSecurityContext(uint32_t principalId, uint32_t connectionId);
    static void PopSecurityContext();
    static uint32_t GetCallerPrincipalID();
    static uint32_t GetCallerConnectionID();

    Scheduler* GetScheduler() const { return m_scheduler; }
    CallContextRegister* GetCallRegister() const { return m_callRegister; }
    SystemComponents* GetSystemComponents() const { return m_components; }

private:
    Core();
    ~Core() override;
    // The calling thread's front context, or null.
    static const SecurityContext* GetFrontSecurityContext();

    PseudoSingleton m_singleton;
    Scheduler* m_scheduler = nullptr;
    CallContextRegister* m_callRegister = nullptr;
    SystemComponents* m_components = nullptr;
    ThreadVariable<SecurityContextList>* m_securityContexts = nullptr;
};
}  // namespace Ostrel
