#include "NetworkUI/NGUI_Hsm.h"

namespace HsmNamespace
{
namespace
{
// Deeper than any machine this system builds; a longer path is cut, never overrun.
constexpr int32_t k_maxDepth = 32;

bool IsAncestorOrSelf(const State* ancestor, const State* state)
{
    for (; state != nullptr; state = state->parent)
        if (state == ancestor)
            return true;
    return false;
}
} // namespace

Hsm::Hsm(const char* name, void* owner, Handler topHandler)
    : m_name(name), m_owner(owner), m_top("top", nullptr, topHandler)
{
}

bool Hsm::IsIn(const State& state) const
{
    return IsAncestorOrSelf(&state, m_current);
}

void Hsm::EnterDownToTarget()
{
    while (m_pending != nullptr)
    {
        // The path from the target up to, not including, the current state.
        State* path[k_maxDepth];
        int32_t count = 0;
        for (State* state = m_pending; state != nullptr && state != m_current && count < k_maxDepth; state = state->parent)
            path[count++] = state;
        while (count > 0)
            Send(*path[--count], Signal_Entry);
        m_current = m_pending;
        m_pending = nullptr;
        m_handling = m_current;
        Send(*m_current, Signal_Init);
    }
}

void Hsm::Start()
{
    m_current = &m_top;
    m_pending = nullptr;
    m_handling = &m_top;
    Send(m_top, Signal_Entry);
    Send(m_top, Signal_Init);
    EnterDownToTarget();
}

void Hsm::Dispatch(int32_t signal)
{
    if (m_current == nullptr)
        return;
    for (State* state = m_current; state != nullptr; state = state->parent)
    {
        m_handling = state;
        if (state->CallHandler(m_owner, signal))
        {
            EnterDownToTarget();
            return;
        }
    }
}

void Hsm::Transition(State& target)
{
    ExitToAncestor(ExitDepth(target));
    m_pending = &target;
}

int32_t Hsm::ExitDepth(const State& target) const
{
    if (m_handling == nullptr)
        return 0;
    if (&target == m_handling)
        return 1;
    int32_t depth = 0;
    for (const State* state = m_handling; state != nullptr; state = state->parent, ++depth)
        if (IsAncestorOrSelf(state, &target))
            return depth;
    return 0;
}

void Hsm::ExitToAncestor(int32_t depth)
{
    if (m_current == nullptr || m_handling == nullptr)
        return;
    // The sub-states of the handling state first, when an ancestor handled the signal.
    State* state = m_current;
    while (state != nullptr && state != m_handling)
    {
        Send(*state, Signal_Exit);
        state = state->parent;
    }
    state = m_handling;
    for (int32_t i = 0; i < depth && state != nullptr; ++i)
    {
        Send(*state, Signal_Exit);
        state = state->parent;
    }
    // Leaving the top itself leaves nothing to stand in: the top stays current.
    m_current = state != nullptr ? state : &m_top;
}
} // namespace HsmNamespace
