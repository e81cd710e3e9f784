/*
 * Shared base of the input implementors: storing a list at once runs the derived BuildInputs, and
 * the codes recorded along the way answer later position lookups.
 */
#include "Input/CTL_ControllerImplementor.h"

ctlControllerImplementor::ctlControllerImplementor(int32_t notFoundPosition) : m_notFoundPosition(notFoundPosition) {}

ctlControllerImplementor::~ctlControllerImplementor() {}

void ctlControllerImplementor::SetInputList(ctlInputList* inputs)
{
    m_inputs = inputs;
    BuildInputs();
}

int32_t ctlControllerImplementor::GetInputPosition(int32_t code) const
{
    auto it = m_codeMap.find(code);
    return it != m_codeMap.end() ? it->second : m_notFoundPosition;
}

void ctlControllerImplementor::RecordCode(int32_t code, int32_t position)
{
    m_codeMap.emplace(code, position);
}

// The list object itself and the code map stay; pointers to the deleted inputs held elsewhere
// dangle.
void ctlControllerImplementor::DeleteInputs()
{
    if (m_inputs == nullptr)
        return;
    for (ctlSingleInput* input : *m_inputs)
        delete input;
    m_inputs->clear();
}
