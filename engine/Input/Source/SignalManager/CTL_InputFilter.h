#pragma once
// Filters: run on each value a filter signal receives, as it arrives. The change passes through
// unchanged; only the value is adjusted.

#include "Database/DB_Registration.h"

class ctlInputFilter : public dbNamedObject
{
    DB_DECLARE_CLASS(ctlInputFilter);

    ctlInputFilter() = default;
    explicit ctlInputFilter(float parameter) : m_parameter(parameter) {}

    virtual void Apply(float& value, float& change) = 0;
    void SetParameter(float parameter) { m_parameter = parameter; }
    float GetParameter() const { return m_parameter; }

protected:
    // Every build sets it; 0 until then.
    float m_parameter = 0.0f;
};

// Values within the half width t become 0; the rest is stretched so that ±1 stays ±1.
class ctlDeadZone : public ctlInputFilter
{
    DB_DECLARE_CLASS(ctlDeadZone);
    using ctlInputFilter::ctlInputFilter;
    void Apply(float& value, float& change) override;
};

// Values within the threshold become 0, values beyond it ±1.
class ctlLiveZone : public ctlInputFilter
{
    DB_DECLARE_CLASS(ctlLiveZone);
    using ctlInputFilter::ctlInputFilter;
    void Apply(float& value, float& change) override;
};

// Learns the rest value of a drifting axis: a value seen twice in three calls and smaller than
// the parameter becomes the held rest value, which then reads as 0.
class ctlSmartDeadZone : public ctlInputFilter
{
    DB_DECLARE_CLASS(ctlSmartDeadZone);
    using ctlInputFilter::ctlInputFilter;
    void Apply(float& value, float& change) override;

    float GetHeld() const { return m_held; }

private:
    float m_held = 0.0f;
    float m_previous = 0.0f;
    float m_beforePrevious = 0.0f;
};
