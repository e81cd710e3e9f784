#include "Input/SignalManager/CTL_InputCombinators.h"

#include <cmath>

#include "Utility/CR_Time.h"

namespace
{
// A NaN passes unchanged.
float ctlCombinator_Clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

ctlRepeatingInput::Clock s_repeatClock = nullptr;

float ctlRepeatingInput_Now()
{
    return s_repeatClock != nullptr ? s_repeatClock() : crTime_GetSeconds();
}
}  // namespace

// --- Or ---
void ctlOrInputs::OnBeginUpdate()
{
    StoreValue(0.0f);
}

void ctlOrInputs::SetValue(float value, float, int32_t)
{
    StoreValue(GetValue() != 0.0f || value != 0.0f ? 1.0f : 0.0f);
}

// --- Add ---
void ctlAddInputs::OnBeginUpdate()
{
    StoreValue(0.0f);
}

void ctlAddInputs::SetValue(float value, float, int32_t)
{
    StoreValue(GetValue() + value);
}

void ctlAddInputs::OnEndUpdate()
{
    StoreValue(ctlCombinator_Clamp(GetValue(), -1.0f, 1.0f));
}

// --- And ---
void ctlAndInputs::OnBeginUpdate()
{
    StoreValue(1.0f);
    m_anyReceived = false;
}

void ctlAndInputs::SetValue(float value, float, int32_t)
{
    m_anyReceived = true;
    StoreValue(GetValue() != 0.0f && value != 0.0f ? 1.0f : 0.0f);
}

void ctlAndInputs::OnEndUpdate()
{
    if (!m_anyReceived)
        StoreValue(0.0f);
}

// --- DigitalAnd ---
void ctlDigitalAndInputs::OnBeginUpdate()
{
    StoreValue(1.0f);
}

void ctlDigitalAndInputs::SetValue(float value, float, int32_t)
{
    StoreValue(GetValue() != 0.0f && value == 1.0f ? 1.0f : 0.0f);
}

// --- Negative ---
void ctlNegativeInput::OnBeginUpdate()
{
    StoreValue(0.0f);
}

void ctlNegativeInput::SetValue(float value, float, int32_t)
{
    StoreValue(GetValue() + value);
}

void ctlNegativeInput::OnEndUpdate()
{
    StoreValue(-GetValue());
}

// --- Pair ---
void ctlPairInputs::OnBeginUpdate()
{
    StoreValue(0.0f);
    m_subtractNext = m_subtractFirst;
}

void ctlPairInputs::SetValue(float value, float, int32_t)
{
    StoreValue(m_subtractNext ? GetValue() - value : GetValue() + value);
    m_subtractNext = !m_subtractFirst;
}

// --- Repeating ---
void ctlRepeatingInput::SetClock(Clock clock)
{
    s_repeatClock = clock;
}

void ctlRepeatingInput::OnBeginUpdate()
{
    m_pressedThisFrame = false;
    StoreValue(0.0f);
}

void ctlRepeatingInput::SetValue(float value, float change, int32_t)
{
    StoreValue(value);
    if (change > 0.0f)
    {
        m_pressedThisFrame = true;
        m_pressTime = m_lastRepeatTime = ctlRepeatingInput_Now();
    }
}

void ctlRepeatingInput::OnEndUpdate()
{
    if (GetValue() == 0.0f)
        return;
    const float now = ctlRepeatingInput_Now();
    const float firstRepeat = m_pressTime + kFirstRepeat;
    const float nextRepeat = m_lastRepeatTime + kRepeatInterval;
    const bool on = m_pressedThisFrame || (now >= firstRepeat && now >= nextRepeat);
    StoreValue(on ? 1.0f : 0.0f);
    if (on && now >= firstRepeat)
        m_lastRepeatTime = now;
}

// --- DependentDeadZone ---
void ctlDependentDeadZone::OnBeginUpdate()
{
    m_first = 0.0f;
    m_second = 0.0f;
}

void ctlDependentDeadZone::SetValue(float value, float, int32_t position)
{
    if (position == 0)
        m_first = value;
    else if (position == 1)
        m_second = value;
}

void ctlDependentDeadZone::OnEndUpdate()
{
    const float t = GetParameter();
    StoreValue(std::fabs(m_first) <= t && std::fabs(m_second) <= t ? 0.0f : m_first);
}

// --- Saturate ---
void ctlSaturateInput::OnBeginUpdate()
{
    StoreValue(0.0f);
}

void ctlSaturateInput::SetValue(float value, float, int32_t)
{
    StoreValue(ctlCombinator_Clamp(value, 0.0f, 1.0f));
}

DB_REGISTER_CLASS(ctlOrInputs, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlAddInputs, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlAndInputs, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlDigitalAndInputs, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlNegativeInput, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlPairInputs, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlRepeatingInput, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlDependentDeadZone, ctlSingleInput) {}
DB_REGISTER_CLASS(ctlSaturateInput, ctlSingleInput) {}
