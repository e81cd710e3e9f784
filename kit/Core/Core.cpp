#include "kit/Core/Core.h"

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/SystemComponents.h"
#include "kit/Core/Threads/ThreadVariable.h"

namespace Ostrel
{
namespace
{
// Changed under the InstanceLock.
constinit uint32_t s_liveCores = 0;

CriticalSection& CoreLockWithoutCore()
{
    static CriticalSection* lock = new ("Core", 0) CriticalSection();
    return *lock;
}
}  // namespace

Core::Core() : m_singleton(InstanceCore)
{
    if (GetUseThreads() && !GetThreadSafe())
        SetThreadSafe(true);
    // The caller (AcquireInstance) holds the InstanceLock: switching the mode keeps its hold
    // balanced.
    if (GetThreadSafe())
    {
        if (IsSingleThreadedMode())
        {
            SetSingleThreadedMode(false);
            GetInstanceLock().Enter();
        }
    }
    else if (!IsSingleThreadedMode())
    {
        GetInstanceLock().Leave();
        SetSingleThreadedMode(true);
    }
    {
        ScopedCS hold(GetInstanceLock());
        ++s_liveCores;
    }
    m_singleton.SetObject(this);
    m_scheduler = new ("Core", 95) Scheduler(nullptr);
    if (m_scheduler != nullptr && GetUseThreads())
        m_scheduler->StartWorkerThread();
    m_callRegister = new ("Core", 101) CallContextRegister();
    m_components = new ("Core", 102) SystemComponents();
    if (m_components != nullptr && m_callRegister != nullptr)
        m_components->GetCore()->AddComponent(m_callRegister);
    m_securityContexts = new ("Core", 104) ThreadVariable<SecurityContextList>();
    if (m_components != nullptr)
    {
        ScopedCS hold(GetCoreLock());
        m_components->GetCore()->Initialize();
    }
}

Core::~Core()
{
    if (m_components != nullptr)
    {
        {
            ScopedCS hold(GetCoreLock());
            m_components->GetCore()->Terminate();
        }
        m_components->WaitForTerminatedState(SystemComponent::NoTimeout);
        if (m_callRegister != nullptr)
        {
            CallContextRegister* callRegister = m_callRegister;
            m_callRegister = nullptr;
            m_components->GetCore()->RemoveComponent(callRegister);
        }
    }
    delete m_scheduler;
    m_scheduler = nullptr;
    if (m_components != nullptr)
        m_components->Release();
    m_components = nullptr;
    delete m_securityContexts;
    m_securityContexts = nullptr;
    ScopedCS hold(GetInstanceLock());
    --s_liveCores;
}

Core* Core::AcquireInstance()
{
    ScopedCS hold(GetInstanceLock());
    if (Core* core = GetInstance())
    {
        core->AddRef();
        return core;
    }
    return new ("Core", 139) Core();
}

void Core::ReleaseInstance()
{
    ScopedCS hold(GetInstanceLock());
    if (Core* core = GetInstance())
        core->Release();
}

Core* Core::GetInstance()
{
    InstanceControl* slot = InstanceTable::GetInstance(InstanceCore, InstanceControl::GetCurrentContext());
    return slot != nullptr ? static_cast<Core*>(slot->GetObject()) : nullptr;
}

CriticalSection& Core::GetCoreLock()
{
    Core* core = GetInstance();
    if (core != nullptr && core->m_scheduler != nullptr)
        return core->m_scheduler->GetCoreLock();
    return CoreLockWithoutCore();
}

uint32_t Core::GetLiveCoreCount()
{
    ScopedCS hold(GetInstanceLock());
    return s_liveCores;
}

void Core::PushSecurityContext(uint32_t principalId, uint32_t connectionId)
{
    Core* core = GetInstance();
    if (core != nullptr && core->m_securityContexts != nullptr)
        core->m_securityContexts->Get().push_back(SecurityContext{principalId, connectionId});
}

void Core::PopSecurityContext()
{
    Core* core = GetInstance();
    if (core == nullptr || core->m_securityContexts == nullptr)
        return;
    SecurityContextList& list = core->m_securityContexts->Get();
    if (!list.empty())
        list.pop_back();
}

const Core::SecurityContext* Core::GetFrontSecurityContext()
{
    Core* core = GetInstance();
    if (core == nullptr || core->m_securityContexts == nullptr)
        return nullptr;
    const SecurityContextList& list = core->m_securityContexts->Get();
    return list.empty() ? nullptr : &list.back();
}

uint32_t Core::GetCallerPrincipalID()
{
    const SecurityContext* context = GetFrontSecurityContext();
    return context != nullptr ? context->principalId : 0;
}

uint32_t Core::GetCallerConnectionID()
{
    const SecurityContext* context = GetFrontSecurityContext();
    return context != nullptr ? context->connectionId : 0;
}
}  // namespace Ostrel
