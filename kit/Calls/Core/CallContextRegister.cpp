#include "kit/Calls/Core/CallContextRegister.h"

#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/SystemSetting.h"

namespace Ostrel
{
const char* const CallContextRegister::TypeName = "CallContextRegister";

CallContextRegister::CallContextRegister() : SystemComponent("CallContextRegister") {}

CallContextRegister::~CallContextRegister()
{
    // Normally stopped by the termination already.
    OnTerminate();
    std::vector<CallContext*, KitAllocator<CallContext*>> pending;
    {
        ScopedCS hold(Core::GetCoreLock());
        if (!m_calls.empty() && EventLog::GetLevel() <= EventLog::Error)
            EventLog::Log(EventLog::Error, "%s", "Canceling pending calls on teardown.");
        for (auto& entry : m_calls)
        {
            CallContext* context = entry.second;
            context->m_callId = 0;
            context->m_register = nullptr;
            context->AddRef();
            pending.push_back(context);
        }
        m_calls.clear();
    }
    for (CallContext* context : pending)
    {
        context->SetState(CallContext::CallCancelled, Result(), true);
        context->Release();
    }
}

void CallContextRegister::OnInitialize()
{
    SystemComponent::OnInitialize();
    ScopedCS hold(Core::GetCoreLock());
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (m_expiryJob != nullptr || scheduler == nullptr)
        return;
    m_expiryJob = new ("CallContextRegister", 0)
        ExpiryJob("CallContextRegister::CheckExpiredCalls", this, &CallContextRegister::CheckExpiredCalls, 0);
    m_expiryJob->SetPeriod(KitSettings::CallContextRegisterCheckExpiredCalls.GetValue());
    // One reference is the register's, the other the scheduler's.
    m_expiryJob->AddRef();
    scheduler->Queue(m_expiryJob);
}

void CallContextRegister::OnTerminate()
{
    SystemComponent::OnTerminate();
    ExpiryJob* job = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        job = m_expiryJob;
        m_expiryJob = nullptr;
    }
    if (job == nullptr)
        return;
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (scheduler == nullptr || !scheduler->Remove(job))
        job->Stop();
    job->Release();
}

uint32_t CallContextRegister::Register(CallContext* context)
{
    ScopedCS hold(Core::GetCoreLock());
    uint32_t id = m_nextId;
    // At most one lap: a full map of 2^32 - 1 calls cannot be had.
    while (id == 0 || m_calls.count(id) != 0)
        ++id;
    m_nextId = id + 1;
    m_calls[id] = context;
    return id;
}

void CallContextRegister::FailAll(ContextList& contexts, uint32_t code)
{
    for (CallContext* context : contexts)
    {
        if (context->GetState() == CallContext::CallInProgress)
            context->SetFailure(Result(code));
        context->Release();
    }
}

void CallContextRegister::CheckExpiredCalls(uint32_t)
{
    const Time now = Time::GetTime();
    ContextList expired;
    {
        ScopedCS hold(Core::GetCoreLock());
        for (auto& entry : m_calls)
        {
            CallContext* context = entry.second;
            if (context->GetState() == CallContext::CallInProgress && !context->GetDeadline().IsNull() &&
                now.GetValue() > context->GetDeadline().GetValue())
            {
                context->AddRef();
                expired.push_back(context);
            }
        }
    }
    FailAll(expired, ExpiredCall);
}

void CallContextRegister::CancelCalls(const void* endPoint, uint32_t connectionId)
{
    ContextList lost;
    {
        ScopedCS hold(Core::GetCoreLock());
        for (auto& entry : m_calls)
        {
            CallContext* context = entry.second;
            if (context->GetState() == CallContext::CallInProgress &&
                ((endPoint != nullptr && context->GetEndPoint() == endPoint) ||
                 (connectionId != 0 && context->GetConnectionId() == connectionId)))
            {
                context->AddRef();
                lost.push_back(context);
            }
        }
    }
    FailAll(lost, AbortedCall);
}

void CallContextRegister::Unregister(uint32_t callId, const CallContext* context)
{
    ScopedCS hold(Core::GetCoreLock());
    auto found = m_calls.find(callId);
    if (found != m_calls.end() && (context == nullptr || found->second == context))
        m_calls.erase(found);
}

CallContext* CallContextRegister::Find(uint32_t callId)
{
    ScopedCS hold(Core::GetCoreLock());
    auto found = m_calls.find(callId);
    if (found == m_calls.end() || found->second->GetState() != CallContext::CallInProgress)
        return nullptr;
    return found->second;
}

uint32_t CallContextRegister::GetCount()
{
    ScopedCS hold(Core::GetCoreLock());
    return uint32_t(m_calls.size());
}

CallContextRegister* CallContextRegister::GetCurrent()
{
    Core* core = Core::GetInstance();
    return core != nullptr ? core->GetCallRegister() : nullptr;
}
}  // namespace Ostrel
