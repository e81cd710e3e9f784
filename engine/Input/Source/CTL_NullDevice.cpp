/*
 * Builds an input for each input code and then leaves the values alone, while Poll reports
 * success. BuildInputs fills the list in code order, and GetInputOfCode depends on that by using
 * the code as the list position.
 */
#include "Input/CTL_NullDevice.h"

#include "Input/CTL_KeyName.h"

ctlControllerImplementor_Null::ctlControllerImplementor_Null() {}

ctlControllerImplementor_Null::~ctlControllerImplementor_Null()
{
    DeleteInputs();
}

bool ctlControllerImplementor_Null::Poll(int32_t)
{
    return true;
}

void ctlControllerImplementor_Null::BuildInputs()
{
    if (m_inputs == nullptr)
        return;
    DeleteInputs();
    ClearCodeMap();
    // Position equals code only if the list is empty when this loop starts, which is why the
    // earlier inputs are deleted first.
    for (int32_t code = 0; code < ctlInputCode_Count; ++code)
    {
        m_inputs->push_back(new ctlSingleInput(ctlKeyName_GetName(code), 0));
        RecordCode(code, code);
    }
}

ctlSingleInput* ctlControllerImplementor_Null::GetInputOfCode(int32_t code) const
{
    if (m_inputs == nullptr || code < 0 || code >= ctlInputCode_Count || size_t(code) >= m_inputs->size())
        return nullptr;
    return (*m_inputs)[size_t(code)];
}
