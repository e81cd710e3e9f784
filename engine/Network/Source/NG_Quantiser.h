#pragma once
// A float of a known range packed into an integer code of a fixed bound and back. Every step is
// done in single precision in a fixed order (the project builds without fast-math or
// contraction), so every machine decodes a code to the same value. The sender keeps the decoded
// value in place of its own, so that sender and receivers hold the same number.

#include <cstdint>

struct ngQuantiser
{
    ngQuantiser() = default;
    // Codes 0 .. steps - 1 over [min, max]; the stream's bound for the code is steps.
    ngQuantiser(float min, float max, uint32_t steps) { Set(min, max, steps); }

    void Set(float min, float max, uint32_t steps);

    // Clamps to the range (not-a-number counts as min) and codes the value.
    uint32_t Quantise(float value) const;
    // The value of a code; a code past steps - 1 (which the bound still lets through) decodes
    // as steps - 1.
    float Dequantise(uint32_t code) const;
    // Quantise, and the value replaced by what the code decodes to. Returns the code.
    uint32_t QuantiseInPlace(float& value) const;

    float m_min = 0.0f;
    float m_max = 1.0f;
    uint32_t m_steps = 2;
    float m_invRange = 1.0f;
    float m_invSteps = 1.0f;
};
