#pragma once
// Combinators: the inputs of logical signals. Each frame a logical signal begins its combinator
// (BeginUpdate), hands it the value of every source that fires with the source's position
// (SetValue), and ends it (EndUpdate), which leaves the combined value and its change.

#include "Input/CTL_SingleInput.h"

// 1 when any source gave a non-zero value this frame, else 0.
class ctlOrInputs : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlOrInputs);
    ctlOrInputs() : ctlSingleInput("OrInputs", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
};

// The sum of this frame's values, clamped to [-1, 1].
class ctlAddInputs : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlAddInputs);
    ctlAddInputs() : ctlSingleInput("AddInputs", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
    void OnEndUpdate() override;
};

// 1 when every value received this frame was non-zero; 0 when none was received.
class ctlAndInputs : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlAndInputs);
    ctlAndInputs() : ctlSingleInput("AndInputs", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
    void OnEndUpdate() override;

private:
    bool m_anyReceived = false;
};

// 1 when every value received this frame was exactly 1 (also when none was received).
class ctlDigitalAndInputs : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlDigitalAndInputs);
    ctlDigitalAndInputs() : ctlSingleInput("DigitalAndInputs", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
};

// The negated sum of this frame's values (not clamped).
class ctlNegativeInput : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlNegativeInput);
    ctlNegativeInput() : ctlSingleInput("NegativeInput", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
    void OnEndUpdate() override;
};

// Two sources against each other: the sign alternates in order of arrival within the frame, the
// first value subtracted when the order flag is set (the build sets it from the input codes).
class ctlPairInputs : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlPairInputs);
    ctlPairInputs() : ctlSingleInput("PairInputs", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
    void SetOrder(bool subtractFirst) { m_subtractFirst = subtractFirst; }
    bool GetOrder() const { return m_subtractFirst; }

private:
    bool m_subtractNext = false;
    bool m_subtractFirst = true;
};

// A held button that repeats: 1 in the frame of the press, then 1 in one frame of every 0.08 s
// once 0.25 s have passed, 0 otherwise; 0 at once when released.
class ctlRepeatingInput : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlRepeatingInput);
    ctlRepeatingInput() : ctlSingleInput("RepeatingInput", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
    void OnEndUpdate() override;

    static constexpr float kFirstRepeat = 0.25f;
    static constexpr float kRepeatInterval = 0.08f;
    // The clock read in seconds; null restores the engine clock (crTime_GetSeconds).
    typedef float (*Clock)();
    static void SetClock(Clock clock);

private:
    bool m_pressedThisFrame = false;
    float m_pressTime = 0.0f;
    float m_lastRepeatTime = 0.0f;
};

// A stick axis cut by a square dead zone: source 0 passes unless it and source 1 are both
// within the parameter.
class ctlDependentDeadZone : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlDependentDeadZone);
    ctlDependentDeadZone() : ctlSingleInput("DependentDeadZone", 0) {}
    explicit ctlDependentDeadZone(float threshold) : ctlSingleInput("DependentDeadZone", 0)
    {
        SetParameter(threshold);
    }
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
    void OnEndUpdate() override;

private:
    float m_first = 0.0f;
    float m_second = 0.0f;
};

// The last value received, clamped to [0, 1].
class ctlSaturateInput : public ctlSingleInput
{
    DB_DECLARE_CLASS(ctlSaturateInput);
    ctlSaturateInput() : ctlSingleInput("SaturateInput", 0) {}
    void SetValue(float value, float change, int32_t position) override;
    void OnBeginUpdate() override;
};
