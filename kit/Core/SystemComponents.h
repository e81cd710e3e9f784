#pragma once
// Groups of system components: a group's state is computed from its members' (OR-ed together),
// initialising or terminating a group steps its members one pass at a time, and the kit core's
// root group "System Components" holds the sub-group "Core".

#include <cstdint>
#include <vector>

#include "kit/Core/SystemComponent.h"

namespace Ostrel
{
// A component whose state is computed from its members; it holds one reference on each.
class SystemComponentGroup : public SystemComponent
{
public:
    static const char* const TypeName;

    explicit SystemComponentGroup(const char* name);
    ~SystemComponentGroup() override;

    const char* GetType() const override { return TypeName; }
    bool IsAKindOf(const char* type) const override { return type == TypeName || SystemComponent::IsAKindOf(type); }
    void DeclareType() override {}
    void Trace(uint32_t flags) override;
    void OnInitialize() override {}
    void OnTerminate() override {}
    bool BeginInitialization() override;
    bool ContinueInitialization() override;
    bool BeginTermination() override;
    bool ContinueTermination() override;
    uint32_t TestState() override;
    void Update() override;

    // Takes over the caller's reference.
    bool AddComponent(SystemComponent* component);
    // Gives back the group's reference; false when it is not a member.
    bool RemoveComponent(SystemComponent* component);
    void RemoveAll();
    uint32_t ComputeState();
    SystemComponent* FindComponent(const char* name) const;
    SystemComponent* FindComponentInState(uint32_t state) const;
    uint32_t GetCount() const { return uint32_t(m_members.size()); }

private:
    std::vector<SystemComponent*, KitAllocator<SystemComponent*>> m_members;
};

// The root group "System Components" with its sub-group "Core" (its first member).
class SystemComponents : public SystemComponentGroup
{
public:
    SystemComponents();
    ~SystemComponents() override = default;
    SystemComponentGroup* GetCore() const { return m_core; }

private:
    SystemComponentGroup* m_core = nullptr;
};
}  // namespace Ostrel
