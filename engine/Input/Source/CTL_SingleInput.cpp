/*
 * Holds an input's current value and derives its change over a frame, by saving the value in
 * BeginUpdate and subtracting it in EndUpdate.
 */
#include "Input/CTL_SingleInput.h"

DB_REGISTER_CLASS(ctlSingleInput, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
}

ctlSingleInput::ctlSingleInput() : dbNamedObject(nullptr) {}

ctlSingleInput::ctlSingleInput(const char* name, int32_t deviceOffset)
    : dbNamedObject(nullptr), Name(name != nullptr ? name : ""), m_deviceOffset(deviceOffset)
{
}

ctlSingleInput::~ctlSingleInput() {}

void ctlSingleInput::SetValue(float value, float, int32_t)
{
    m_value = value;
}

void ctlSingleInput::OnBeginUpdate() {}

void ctlSingleInput::OnEndUpdate() {}

void ctlSingleInput::BeginUpdate()
{
    m_change = m_value;
    OnBeginUpdate();
}

void ctlSingleInput::EndUpdate()
{
    OnEndUpdate();
    // A value that went from 0 to 1 leaves 1, which IsPressed reports; an unchanged one leaves 0.
    m_change = m_value - m_change;
}
