/*
 * Calls registered hooks around nested operations. An operation is pushed before its begin hooks
 * and popped after its end hooks, so it is the current one for both. Hooks and operations are held
 * as plain pointers and not deleted here, so their owners must keep them alive while listed.
 */
#include "kit/Core/OperationHooks.h"

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
void OperationHooks::CallHooks(int32_t low, int32_t high, Operation* operation)
{
    // The list is ascending: skip those below the range, stop at the first above it.
    for (size_t i = 0; i < m_hooks.size(); ++i)
    {
        OperationHook* hook = m_hooks[i];
        if (hook->GetPriority() < low)
            continue;
        // Relies on the sorted insertion in RegisterHook.
        if (hook->GetPriority() > high)
            break;
        hook->Call(operation);
    }
}

void OperationHooks::BeginOperation(Operation* operation)
{
    m_operations.push_back(operation);
    // A hook with priority 0 falls in neither range and is never called.
    CallHooks(-MaxPriority, -1, operation);
}

void OperationHooks::EndOperation(Operation* operation)
{
    CallHooks(1, MaxPriority, operation);
    // Pops the top whatever operation was passed, so begins and ends must nest.
    if (!m_operations.empty())
        m_operations.pop_back();
}

Operation* OperationHooks::GetCurrentOperation() const
{
    return m_operations.empty() ? nullptr : m_operations.back();
}

void OperationHooks::SignalOperations(uint32_t value)
{
    for (size_t i = 0; i < m_operations.size(); ++i)
        m_operations[i]->Signal(value);
}

void OperationHooks::RegisterHook(OperationHook* hook)
{
    if (hook == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    auto at = m_hooks.begin();
    while (at != m_hooks.end() && (*at)->GetPriority() <= hook->GetPriority())
        ++at;
    m_hooks.insert(at, hook);
}

bool OperationHooks::UnregisterHook(OperationHook* hook)
{
    ScopedCS hold(Core::GetCoreLock());
    for (auto at = m_hooks.begin(); at != m_hooks.end(); ++at)
    {
        if (*at == hook)
        {
            // Removes one entry; a hook registered twice needs two calls.
            m_hooks.erase(at);
            return true;
        }
    }
    return false;
}
}  // namespace Ostrel
