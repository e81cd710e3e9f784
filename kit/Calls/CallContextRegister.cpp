/*
 * Maps the ids of outstanding calls to their contexts, taking the core lock for each access to the
 * map. CallContext::Start adds an entry, and CallContext::SetState removes it when the call ends.
 * The map holds plain pointers without a reference, so a context also removes itself in its
 * destructor.
 */
#include "kit/Calls/CallContextRegister.h"

#include <vector>

#include "kit/Calls/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/EventLog.h"
#include "kit/Core/MutexPrimitive.h"

namespace Ostrel
{
const char* const CallContextRegister::TypeName = "CallContextRegister";

CallContextRegister::CallContextRegister() : SystemComponent("CallContextRegister") {}

CallContextRegister::~CallContextRegister()
{
    std::vector<CallContext*, KitAllocator<CallContext*>> pending;
    {
        ScopedCS hold(Core::GetCoreLock());
        if (!m_calls.empty() && EventLog::GetLevel() <= EventLog::Error)
            EventLog::Log(EventLog::Error, "%s", "Canceling pending calls on teardown.");
        for (auto& entry : m_calls)
        {
            CallContext* context = entry.second;
            context->m_callId = 0;
            // With id and register cleared, the cancellation below does not call back into this
            // register.
            context->m_register = nullptr;
            // The reference keeps the context alive until its callbacks have run, even if one of
            // them gives up another reference.
            context->AddRef();
            pending.push_back(context);
        }
        m_calls.clear();
    }
    for (CallContext* context : pending)
    {
        // This bypasses CallContext::Cancel, so calls without a cancel hook end too.
        context->SetState(CallContext::CallCancelled, Result(), true);
        context->Release();
    }
}

uint32_t CallContextRegister::Register(CallContext* context)
{
    ScopedCS hold(Core::GetCoreLock());
    const uint32_t id = m_nextId++;
    // After id 0xffffffff the counter wraps to 0, which contexts use for "not registered", so 1
    // follows.
    if (m_nextId == 0)
        m_nextId = 1;
    m_calls[id] = context;
    return id;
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
