/*
 * Maps a float in a set range to an integer code and back: Set works out both scale factors once,
 * Quantise clamps and rounds to the nearest code, and Dequantise scales back.
 */
#include "Network/NG_Quantiser.h"

void ngQuantiser::Set(float min, float max, uint32_t steps)
{
    m_min = min;
    m_max = max;
    m_steps = steps;
    m_invRange = max > min ? 1.0f / (max - min) : 0.0f;
    const uint32_t last = steps > 0 ? steps - 1 : 0;
    m_invSteps = last != 0 ? 1.0f / float(last) : 0.0f;
}

uint32_t ngQuantiser::Quantise(float value) const
{
    if (m_steps < 2)
        return 0;
    float clamped = value;
    if (clamped > m_max)
        clamped = m_max;
    // Not-a-number fails both range comparisons, so only the self-comparison catches it.
    if (clamped < m_min || clamped != clamped)
        clamped = m_min;
    float t = (clamped - m_min) * m_invRange;
    if (t < 0.0f)
        t = 0.0f;
    // With 5 steps over 0 to 1, a value of 0.3 gives 4 * 0.3 + 0.5 = 1.7, so code 1, which decodes
    // to 0.25.
    const uint32_t last = m_steps - 1;
    // In double: the product of a 32-bit bound and t keeps its integer part exactly.
    const double code = double(last) * double(t) + 0.5;
    return code >= double(last) ? last : uint32_t(code);
}

float ngQuantiser::Dequantise(uint32_t code) const
{
    const uint32_t last = m_steps > 0 ? m_steps - 1 : 0;
    const uint32_t clamped = code > last ? last : code;
    const float fraction = float(clamped) * m_invSteps;
    return m_min + (m_max - m_min) * fraction;
}

uint32_t ngQuantiser::QuantiseInPlace(float& value) const
{
    const uint32_t code = Quantise(value);
    value = Dequantise(code);
    return code;
}
