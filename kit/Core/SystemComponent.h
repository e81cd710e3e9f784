#pragma once
// System components: named, reference-counted service objects with a life-cycle state that moves
// through a fixed state machine (one bit per state, so that groups can OR them). Groups compute
// their state from their members; the kit core owns the root group "System Components" with its
// sub-group "Core". A component in use by an operation is "in use", and its termination waits for
// the use to end.
//
// The state machine takes no lock of its own: the core lock is held around changes that jobs see.

#include <atomic>
#include <cstdint>
#include <vector>

#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class SystemComponentGroup;

class SystemComponent : public RefCountedObject
{
public:
    enum State : uint32_t
    {
        Uninitialized = 1,
        Initializing = 2,
        Ready = 4,
        ReadyInUse = 8,
        Terminating = 16,
        TerminatingInUse = 32,
        Terminated = 64,
        Faulty = 128,
        Unknown = 256
    };
    static constexpr uint32_t NoTimeout = 0xffffffff;
    // A wait that cannot complete.
    static constexpr uint32_t WaitFailed = 0x8001000B;
    static const char* const TypeName;

    explicit SystemComponent(const char* name);
    ~SystemComponent() override;

    // The class's type name (a static text); the kind test compares the pointer.
    virtual const char* GetType() const { return TypeName; }
    virtual bool IsAKindOf(const char* type) const { return type == TypeName; }
    virtual void DeclareType() = 0;
    virtual void Trace(uint32_t) {}
    // Called just before every change of state.
    virtual void OnStateChange(uint32_t) {}
    virtual void OnInitialize() { TestState(); }
    virtual void OnTerminate() { TestState(); }
    // True: the step is complete.
    virtual bool BeginInitialization() { return true; }
    virtual bool ContinueInitialization() { return true; }
    virtual bool BeginTermination() { return true; }
    virtual bool ContinueTermination() { return true; }
    virtual bool CanTransitionTo(uint32_t state) const;
    virtual bool IsReady() const;
    virtual uint32_t TestState() { return GetState(); }
    // Brings the stored state up to date.
    virtual void Update() {}

    const String& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    uint32_t GetState() const { return m_state.load(); }
    uint32_t GetUseCount() const { return m_useCount.load(); }
    SystemComponentGroup* GetGroup() const { return m_group; }

    // Unless forced, false when the transition table refuses the move.
    bool SetState(uint32_t state, bool force = false);
    // One attempt each; the state after it.
    uint32_t Initialize();
    uint32_t Terminate();
    bool Use();
    void EndUse();
    // Success once the target state is reached; 0x8001000B when the wait cannot complete (a
    // time-out also signals 0xe000000c, a wait with a time-out inside a dispatch 0xe000001a).
    Result WaitForReadyState(uint32_t timeout);
    Result WaitForTerminatedState(uint32_t timeout);

    static const char* GetStateName(uint32_t state);

protected:
    // Moves to the state when the table allows it.
    bool MoveTo(uint32_t state);

private:
    friend class SystemComponentGroup;
    Result WaitForState(uint32_t target, uint32_t timeout);
    // The trace of a state that Initialize or Terminate does not handle.
    void TraceUnhandledState();

    String m_name;
    std::atomic<uint32_t> m_state{Uninitialized};
    std::atomic<uint32_t> m_useCount{0};
    SystemComponentGroup* m_group = nullptr;
};

// A life-cycle state for objects that are not components themselves.
class ComponentState : public SystemComponent
{
public:
    static const char* const TypeName;
    explicit ComponentState(const char* name) : SystemComponent(name) {}
    const char* GetType() const override { return TypeName; }
    bool IsAKindOf(const char* type) const override { return type == TypeName || SystemComponent::IsAKindOf(type); }
    void DeclareType() override {}
};

// Holds a component in use while it lives (when the use was granted).
class SystemComponentUse
{
public:
    explicit SystemComponentUse(SystemComponent& component) : m_component(component), m_used(component.Use()) {}
    ~SystemComponentUse()
    {
        if (m_used)
            m_component.EndUse();
    }
    SystemComponentUse(const SystemComponentUse&) = delete;
    SystemComponentUse& operator=(const SystemComponentUse&) = delete;
    bool IsUsed() const { return m_used; }

private:
    SystemComponent& m_component;
    bool m_used;
};
}  // namespace Ostrel
