#include "AI/Network/AI_NetworkDeadReckoning.h"

#include <algorithm>
#include <cmath>

namespace
{
// Whole steps in a time: a step such as 1/30 s is not exact in single precision, so 10 s reads as
// 299.99998 steps; a thousandth of a step lets whole steps count as whole on every machine alike.
float WholeSteps(float t, float step)
{
    return std::trunc(t / step + 0.001f);
}
} // namespace

float aiNetworkPhysics_Snap(float t, float step)
{
    return step * WholeSteps(t, step);
}

float aiNetworkPhysics_GetMeanLatency(const float samples[aiNetworkPhysics_LatencySampleCount])
{
    float sum = 0.0f;
    uint32_t count = 0;
    for (uint32_t i = 0; i < aiNetworkPhysics_LatencySampleCount; ++i)
        if (samples[i] > 0.001f)
        {
            sum += samples[i];
            ++count;
        }
    return count > 0 ? sum / float(count) : 0.0f;
}

float aiNetworkPhysics_Lead(float meanLatency)
{
    float lead = 2.0f * meanLatency;
    if (!(lead < aiNetworkPhysics_MaximumLead))
        lead = aiNetworkPhysics_MaximumLead;
    if (lead < aiNetworkPhysics_MinimumLead)
        lead = aiNetworkPhysics_MinimumLead;
    return lead;
}

uint32_t aiNetworkPhysics_PredictionSteps(uint32_t lastSampleIndex, float step, float stepNow, float chunkTime,
                                          float meanLatency)
{
    uint32_t n = lastSampleIndex + 1;
    const float lead = aiNetworkPhysics_Lead(meanLatency);
    const uint32_t maxSteps = static_cast<uint32_t>(WholeSteps(aiNetworkPhysics_MaximumPrediction, step));
    const float ahead = aiNetworkPhysics_Snap(stepNow + lead, step) - chunkTime;
    if (ahead > 0.0f)
    {
        const float steps = WholeSteps(ahead, step);
        uint32_t extra = steps >= float(maxSteps) ? maxSteps : static_cast<uint32_t>(steps);
        n += std::max(extra, 1u);
    }
    return std::max(std::min(n, maxSteps), 1u);
}

bool aiNetworkPhysics_ShouldSnap(float distanceSquared, float baseTime, float chunkTime)
{
    const bool far = distanceSquared > aiNetworkPhysics_SnapDistanceSquared || std::isnan(distanceSquared);
    return far && std::fabs(baseTime - chunkTime) <= 0.01f;
}

float aiNetworkPhysics_BlendTime(float currentTime, float step, float now)
{
    const float slack = step * step;
    float g = std::min(currentTime + step + slack, now);
    g = std::max(g, currentTime + step - slack);
    return g;
}

float aiNetworkPhysics_FirstReceiptTime(float now, uint32_t hops, float roundTripMilliseconds)
{
    return now - float(hops) * roundTripMilliseconds / 2000.0f;
}
