/*
 * Implements groups, whose state is derived from their members. ComputeState merges the members'
 * states, and Update pushes members forward while the group is initialising or terminating. The
 * Begin and Continue steps run Update and then compare the merged state, so one call on the group
 * advances the whole tree below it. A group owns one reference to each member and releases it on
 * removal or destruction.
 */
#include "kit/Core/SystemComponents.h"

#include "kit/Core/Diagnostics/EventLog.h"

namespace Ostrel
{
const char* const SystemComponentGroup::TypeName = "SystemComponentGroup";

SystemComponentGroup::SystemComponentGroup(const char* name) : SystemComponent(name) {}

SystemComponentGroup::~SystemComponentGroup()
{
    RemoveAll();
}

void SystemComponentGroup::Trace(uint32_t flags)
{
    TraceIndentScope group(2);
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        TraceIndentScope member(2);
        m_members[i]->Trace(flags);
    }
}

bool SystemComponentGroup::BeginInitialization()
{
    // Initialize has already moved the group to Initializing, so this starts the members. If
    // Update itself reaches Ready, the later move to Ready is refused and changes nothing.
    Update();
    return ComputeState() == Ready;
}

bool SystemComponentGroup::ContinueInitialization()
{
    Update();
    return ComputeState() == Ready;
}

bool SystemComponentGroup::BeginTermination()
{
    Update();
    return ComputeState() == Terminated;
}

bool SystemComponentGroup::ContinueTermination()
{
    Update();
    return ComputeState() == Terminated;
}

uint32_t SystemComponentGroup::TestState()
{
    Update();
    return GetState();
}

void SystemComponentGroup::Update()
{
    if (GetState() == Terminating)
    {
        // An empty group computes as Ready, never Terminated, so the test for members is what lets
        // it finish terminating.
        if (ComputeState() != Terminated && !m_members.empty())
        {
            for (size_t i = 0; i < m_members.size(); ++i)
            {
                // Members that are already done are skipped; the others get one attempt per pass.
                if (m_members[i]->TestState() != Terminated)
                    m_members[i]->Terminate();
            }
        }
        else
            SetState(Terminated);
    }
    if (GetState() == Initializing)
    {
        if (ComputeState() != Ready && !m_members.empty())
        {
            for (size_t i = 0; i < m_members.size(); ++i)
            {
                if (m_members[i]->TestState() != Ready)
                    m_members[i]->Initialize();
            }
        }
        else
            SetState(Ready);
    }
}

bool SystemComponentGroup::AddComponent(SystemComponent* component)
{
    if (component == nullptr)
        return false;
    // Takes over the caller's reference without AddRef, so the caller must not release it as well.
    m_members.push_back(component);
    component->m_group = this;
    // Lets a group that is initialising or terminating act on the new member at once.
    TestState();
    return true;
}

bool SystemComponentGroup::RemoveComponent(SystemComponent* component)
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
    {
        if (*it != component)
            continue;
        m_members.erase(it);
        component->m_group = nullptr;
        // Comes last because it may delete the component.
        component->Release();
        return true;
    }
    return false;
}

void SystemComponentGroup::RemoveAll()
{
    while (!m_members.empty())
    {
        SystemComponent* component = m_members.front();
        // Taken out before the release, so the list never holds a pointer to a deleted member.
        m_members.erase(m_members.begin());
        component->m_group = nullptr;
        component->Release();
    }
}

uint32_t SystemComponentGroup::ComputeState()
{
    uint32_t bits = 0;
    // Order matters below: faults win, then uniform states, then mixtures. Ready with Initializing
    // gives 6 and counts as Initializing; Ready with Terminated gives 68 and counts as
    // Terminating; Uninitialized with Terminated gives 65, which fits no set and becomes Unknown.
    for (size_t i = 0; i < m_members.size(); ++i)
        bits |= m_members[i]->TestState();
    uint32_t state;
    if ((bits & Faulty) != 0)
        state = Faulty;
    else if ((bits & Unknown) != 0)
        state = Unknown;
    else if (bits == Uninitialized)
        state = Uninitialized;
    else if (bits == Terminated)
        state = Terminated;
    else if ((bits & ~uint32_t(Ready | ReadyInUse)) == 0)
        state = Ready;
    else if ((bits & ~uint32_t(Uninitialized | Initializing | Ready | ReadyInUse)) == 0)
        state = Initializing;
    else if ((bits & ~uint32_t(Ready | ReadyInUse | Terminating | TerminatingInUse | Terminated)) == 0)
        state = Terminating;
    else
        state = Unknown;
    // While the group is in use, only Ready and Terminating have an in-use form; any other result
    // becomes Unknown.
    if (GetUseCount() > 0)
        state = state == Ready ? ReadyInUse : state == Terminating ? TerminatingInUse : Unknown;
    return state;
}

SystemComponent* SystemComponentGroup::FindComponent(const char* name) const
{
    for (SystemComponent* component : m_members)
    {
        // The first match wins, and the pointer is returned without an added reference.
        if (component->GetName() == name)
            return component;
    }
    return nullptr;
}

SystemComponent* SystemComponentGroup::FindComponentInState(uint32_t state) const
{
    for (SystemComponent* component : m_members)
    {
        // Reads the stored state, so the search does not update members as TestState could.
        if (component->GetState() == state)
            return component;
    }
    return nullptr;
}

SystemComponents::SystemComponents() : SystemComponentGroup("System Components")
{
    m_core = new ("SystemComponents", 0) SystemComponentGroup("Core");
    // The root group takes over the reference Core got at construction, so RemoveAll releases it.
    if (m_core != nullptr)
        AddComponent(m_core);
}
}  // namespace Ostrel
