#pragma once
// The register of outstanding calls of a kit instance: it hands out call ids from 1 and maps the
// id of every call in progress to its context, so that a response can find it. The core creates
// it and adds it to its "Core" component group. Callers hold the kit core lock.

#include <cstdint>
#include <map>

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

    // Takes the next id and stores the pair.
    uint32_t Register(CallContext* context);
    // Removes the pair (only when the id is the context's, when one is given).
    void Unregister(uint32_t callId, const CallContext* context = nullptr);
    // The context in progress under the id, or null.
    CallContext* Find(uint32_t callId);
    uint32_t GetCount();

    // The register of the current kit instance, or null.
    static CallContextRegister* GetCurrent();

private:
    std::map<uint32_t, CallContext*, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, CallContext*>>> m_calls;
    uint32_t m_nextId = 1;
};
}  // namespace Ostrel
