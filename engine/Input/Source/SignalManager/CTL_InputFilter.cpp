#include "Input/SignalManager/CTL_InputFilter.h"

#include <cmath>

namespace
{
// True inside the closed band [-t, t] but not at exactly 0 (and never for a NaN).
bool ctlInputFilter_InsideBand(float value, float threshold)
{
    return (value > 0.0f && value <= threshold) || (value < 0.0f && value >= -threshold);
}
}  // namespace

void ctlDeadZone::Apply(float& value, float&)
{
    const float t = m_parameter;
    if (ctlInputFilter_InsideBand(value, t))
    {
        value = 0.0f;
        return;
    }
    // A zone of 1 or more leaves no range to stretch into: beyond it the value saturates.
    const float range = 1.0f - t;
    if (value > t)
        value = range > 0.0f ? (value - t) / range : 1.0f;
    else if (value < -t)
        value = range > 0.0f ? (value + t) / range : -1.0f;
}

void ctlLiveZone::Apply(float& value, float&)
{
    const float t = m_parameter;
    if (ctlInputFilter_InsideBand(value, t))
        value = 0.0f;
    else if (value > t)
        value = 1.0f;
    else if (value < -t)
        value = -1.0f;
}

void ctlSmartDeadZone::Apply(float& value, float&)
{
    const float v = value;
    if ((m_previous == m_beforePrevious || m_previous == v || m_beforePrevious == v) && std::fabs(v) < m_parameter)
        m_held = v;
    m_beforePrevious = m_previous;
    m_previous = v;
    if (v == m_held)
        value = 0.0f;
}

DB_REGISTER_CLASS(ctlInputFilter, dbNamedObject) {}
DB_REGISTER_CLASS(ctlDeadZone, ctlInputFilter) {}
DB_REGISTER_CLASS(ctlLiveZone, ctlInputFilter) {}
DB_REGISTER_CLASS(ctlSmartDeadZone, ctlInputFilter) {}
