#pragma once
// The register of outstanding calls of a kit instance: it hands out call ids from 1 and maps the
// id of every call in progress to its context, so that a response can find it; it fails the calls
// past their deadline (a periodic job while the component is initialised) and those sent over an
// end point that went away. The core creates it and adds it to its "Core" component group.
// Callers hold the kit core lock.

#include <cstdint>
#include <map>
#include <vector>

#include "kit/Core/Threads/Job.h"
#include "kit/Core/SystemComponent.h"

namespace Ostrel
{
class CallContext;

class CallContextRegister : public SystemComponent
{
public:
    static const char* const TypeName;

    CallContextRegister();
    // Calls still registered are cancelled (their callbacks run).
    ~CallContextRegister() override;

    const char* GetType() const override { return TypeName; }
    bool IsAKindOf(const char* type) const override { return type == TypeName || SystemComponent::IsAKindOf(type); }
    void DeclareType() override {}

    typedef MethodCallJob<CallContextRegister, uint32_t, PeriodicJob> ExpiryJob;
    static constexpr uint32_t ExpiredCall = 0x8001000B;
    static constexpr uint32_t AbortedCall = 0x80010004;

    // Start and stop the expiry job.
    void OnInitialize() override;
    void OnTerminate() override;

    // Takes the next id and stores the pair. Ids skip 0 and ids still outstanding when the
    // counter wraps.
    uint32_t Register(CallContext* context);
    // Removes the pair (only when the id is the context's, when one is given).
    void Unregister(uint32_t callId, const CallContext* context = nullptr);
    // The context in progress under the id, or null.
    CallContext* Find(uint32_t callId);
    uint32_t GetCount();
    // Fails every call in progress whose deadline (other than 0) is before the kit clock.
    void CheckExpiredCalls(uint32_t unused = 0);
    // Fails every call in progress sent on the end point or (connection id other than 0) on that
    // connection, with 0x80010004.
    void CancelCalls(const void* endPoint, uint32_t connectionId);
    ExpiryJob* GetExpiryJob() const { return m_expiryJob; }
    // For tests: where the next id is taken from.
    void SetNextId(uint32_t id) { m_nextId = id; }

    // The register of the current kit instance, or null.
    static CallContextRegister* GetCurrent();

private:
    typedef std::vector<CallContext*, KitAllocator<CallContext*>> ContextList;
    void FailAll(ContextList& contexts, uint32_t code);

    std::map<uint32_t, CallContext*, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, CallContext*>>> m_calls;
    uint32_t m_nextId = 1;
    ExpiryJob* m_expiryJob = nullptr;
};
}  // namespace Ostrel
