#pragma once
// Round-trip time of one end point: smoothed mean (x8) and mean deviation (x4) with gains 1/8 and
// 1/4; the resend timeout is the mean plus four deviations.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class RTTEstimator : public RootObject
{
public:
    explicit RTTEstimator(uint32_t initialRTT) : m_smoothed(initialRTT * 8), m_lastSample(initialRTT) {}

    void Update(uint32_t sample)
    {
        const int32_t error = int32_t(sample) - int32_t(m_smoothed / 8);
        m_smoothed = uint32_t(int32_t(m_smoothed) + error);
        m_lastSample = sample;
        const uint32_t magnitude = uint32_t(error < 0 ? -error : error);
        m_variation = m_variation + magnitude - m_variation / 4;
    }
    uint32_t GetRTO() const { return (m_variation & ~3u) + m_smoothed / 8; }
    uint32_t GetRTT() const { return m_smoothed / 8; }
    uint32_t GetLastSample() const { return m_lastSample; }
    uint32_t GetSmoothedField() const { return m_smoothed; }
    uint32_t GetVariationField() const { return m_variation; }

private:
    uint32_t m_smoothed;
    uint32_t m_variation = 0;
    uint32_t m_lastSample;
};
}  // namespace Ostrel
