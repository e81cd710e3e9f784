#pragma once
// The stack of operations in progress (the remote-call broker wraps the handling of every call in
// one) and the hooks called, ordered by priority, when an operation begins (priorities -1024 to
// -1) and when it ends (1 to 1024). Registration takes the kit core lock; the stack and the walks
// take none (the broker serialises the calls it dispatches).

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Operation : public RootObject
{
public:
    explicit Operation(uint32_t eventType = 0) : m_eventType(eventType) {}
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    virtual void Signal(uint32_t) {}
    uint32_t GetEventType() const { return m_eventType; }

private:
    uint32_t m_eventType;
};

class OperationHook : public RootObject
{
public:
    explicit OperationHook(int32_t priority) : m_priority(priority) {}
    virtual ~OperationHook() = default;
    OperationHook(const OperationHook&) = delete;
    OperationHook& operator=(const OperationHook&) = delete;
    virtual void Call(Operation* operation) = 0;
    int32_t GetPriority() const { return m_priority; }

private:
    int32_t m_priority;
};

class OperationHooks : public RootObject
{
public:
    static constexpr int32_t MaxPriority = 1024;

    // Pushes the operation, then calls the begin hooks.
    void BeginOperation(Operation* operation);
    // Calls the end hooks, then pops the last operation.
    void EndOperation(Operation* operation);
    // The last operation of the stack, or null.
    Operation* GetCurrentOperation() const;
    // Every operation in progress, oldest first.
    void SignalOperations(uint32_t value);
    // After every hook whose priority is not greater (equal priorities keep registration order).
    void RegisterHook(OperationHook* hook);
    // False when the hook is not registered.
    bool UnregisterHook(OperationHook* hook);
    uint32_t GetDepth() const { return uint32_t(m_operations.size()); }

private:
    void CallHooks(int32_t low, int32_t high, Operation* operation);

    std::vector<OperationHook*, KitAllocator<OperationHook*>> m_hooks;
    std::vector<Operation*, KitAllocator<Operation*>> m_operations;
};
}  // namespace Ostrel
