/*
 * Keeps a linked list of thread variables so that one walk can drop all their values, or only
 * those of an ending thread. Variables join and leave through Register and Unregister under one
 * registry lock. Both walks hold that lock while each variable takes its own, so the lock order is
 * registry first, then variable. Once the clean-up at exit has lowered the alive flag, Unregister
 * and both walks return at once.
 */
#include "kit/Core/Threads/ThreadVariable.h"

namespace Ostrel
{
namespace
{
// The registry's state is constant-initialised, so it is there before any static variable
// registers and is still readable after the registry's own clean-up at exit.
constinit ThreadVariableRoot* s_firstVariable = nullptr;
constinit bool s_registryAlive = false;
constinit CriticalSection* s_registryLock = nullptr;

struct ThreadVariableRegistryLife
{
    ThreadVariableRegistryLife()
    {
        // The lock exists before the flag is raised, because callers that see the flag use the
        // lock without a null check. It is not deleted at exit.
        s_registryLock = new ("ThreadVariableRegistry", 0) CriticalSection();
        s_registryAlive = true;
    }
    ~ThreadVariableRegistryLife()
    {
        ThreadVariableRegistry::ClearAll();
        s_registryAlive = false;
    }
};

bool ThreadVariableRegistryReady()
{
    // Built by the first registration; C++ runs this initialisation once even when several threads
    // arrive together.
    static ThreadVariableRegistryLife life;
    return s_registryAlive;
}
}  // namespace

ThreadVariableRoot::ThreadVariableRoot() = default;

ThreadVariableRoot::~ThreadVariableRoot()
{
    // For a ThreadVariable this is the second call, after its own destructor's. The links are null
    // by then and it is not the list head, so Unregister changes nothing.
    ThreadVariableRegistry::Unregister(this);
}

void ThreadVariableRegistry::Register(ThreadVariableRoot* variable)
{
    if (!ThreadVariableRegistryReady())
        return;
    ScopedCS hold(*s_registryLock);
    variable->m_next = s_firstVariable;
    variable->m_previous = nullptr;
    if (s_firstVariable != nullptr)
        s_firstVariable->m_previous = variable;
    s_firstVariable = variable;
}

void ThreadVariableRegistry::Unregister(ThreadVariableRoot* variable)
{
    if (!s_registryAlive)
        return;
    ScopedCS hold(*s_registryLock);
    if (variable->m_previous != nullptr)
        variable->m_previous->m_next = variable->m_next;
    else if (s_firstVariable == variable)
        s_firstVariable = variable->m_next;
    else
        return;  // never registered
    if (variable->m_next != nullptr)
        variable->m_next->m_previous = variable->m_previous;
    variable->m_next = variable->m_previous = nullptr;
}

void ThreadVariableRegistry::ClearAll()
{
    if (!s_registryAlive)
        return;
    ScopedCS hold(*s_registryLock);
    for (ThreadVariableRoot* variable = s_firstVariable; variable != nullptr; variable = variable->m_next)
        variable->ClearAll();
}

void ThreadVariableRegistry::ThreadTerminated()
{
    if (!s_registryAlive)
        return;
    ScopedCS hold(*s_registryLock);
    // Must run on the ending thread itself: ClearCurrentThread erases the value stored under the
    // caller's thread id.
    for (ThreadVariableRoot* variable = s_firstVariable; variable != nullptr; variable = variable->m_next)
        variable->ClearCurrentThread();
}
}  // namespace Ostrel
