/*
 * Turns measured latency and network time into step counts and blend times, as pure functions that
 * share no state. PredictionSteps takes its lead from Lead, which is meant to be fed the mean of
 * GetMeanLatency, and every division into steps goes through WholeSteps, so all results round the
 * same way. SanityCompare stands apart and compares two flight states.
 */
#include "AI/Network/AI_NetworkDeadReckoning.h"

#include <algorithm>
#include <cmath>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "Tracing/CR_Log.h"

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
    // Written as a negated test so that a latency that is not a number also ends at the maximum
    // lead.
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
    // With a step of 1/30 s, stepNow 20.0, a mean latency of 0.25 and a chunk time of 20.0, the
    // lead is 0.5 and ahead is 0.5, so 15 steps; a lastSampleIndex of 4 adds 5 samples, 20 in all.
    const float ahead = aiNetworkPhysics_Snap(stepNow + lead, step) - chunkTime;
    if (ahead > 0.0f)
    {
        const float steps = WholeSteps(ahead, step);
        // Compared as a float before the cast, because converting a float too large for the
        // integer is undefined.
        uint32_t extra = steps >= float(maxSteps) ? maxSteps : static_cast<uint32_t>(steps);
        n += std::max(extra, 1u);
    }
    return std::max(std::min(n, maxSteps), 1u);
}

bool aiNetworkPhysics_ShouldSnap(float distanceSquared, float baseTime, float chunkTime)
{
    // Not a number fails every comparison, so it needs its own test to count as far.
    const bool far = distanceSquared > aiNetworkPhysics_SnapDistanceSquared || std::isnan(distanceSquared);
    return far && std::fabs(baseTime - chunkTime) <= 0.01f;
}

float aiNetworkPhysics_BlendTime(float currentTime, float step, float now)
{
    const float slack = step * step;
    float g = std::min(currentTime + step + slack, now);
    // Applied after the upper limit, so the time still advances when now lies behind: from 5.0
    // with a step of 0.1 the result stays within 5.09 and 5.11.
    g = std::max(g, currentTime + step - slack);
    return g;
}

float aiNetworkPhysics_FirstReceiptTime(float now, uint32_t hops, float roundTripMilliseconds)
{
    // Dividing by 2000 halves the round trip and turns milliseconds into seconds: 2 hops at 100 ms
    // give 0.1 s before now.
    return now - float(hops) * roundTripMilliseconds / 2000.0f;
}

bool aiNetworkPhysics_SanityCompare(const aiFlightPhysics& a, const aiFlightPhysics& b)
{
    const aiPhysicsState& p = a.m_common.m_trajectory;
    const aiPhysicsState& q = b.m_common.m_trajectory;
    // A value that is not a number is never near, so it makes the comparison fail.
    const auto near = [](float x, float y, float tolerance) { return std::fabs(x - y) <= tolerance; };
    const bool orientation = near(p.m_orientation.w, q.m_orientation.w, 0.1f) &&
                             near(p.m_orientation.x, q.m_orientation.x, 0.1f) &&
                             near(p.m_orientation.y, q.m_orientation.y, 0.1f) &&
                             near(p.m_orientation.z, q.m_orientation.z, 0.1f);
    if (near(p.m_position.x, q.m_position.x, 1.0f) && near(p.m_position.y, q.m_position.y, 1.0f) &&
        near(p.m_position.z, q.m_position.z, 1.0f) && near(p.m_speed, q.m_speed, 1.0f) && orientation)
        return true;
    crLog_Info("Sanity Comparison (phy1 -> phy2): position.x %f %f\n", double(p.m_position.x), double(q.m_position.x));
    crLog_Info("Sanity Comparison (phy1 -> phy2): position.y %f %f\n", double(p.m_position.y), double(q.m_position.y));
    crLog_Info("Sanity Comparison (phy1 -> phy2): position.z %f %f\n", double(p.m_position.z), double(q.m_position.z));
    crLog_Info("Sanity Comparison (phy1 -> phy2): m_speed    %f %f\n", double(p.m_speed), double(q.m_speed));
    crLog_Info("Sanity Comparison (quat1 -> quat2):          %s\n", orientation ? "true" : "false");
    return false;
}
