/*
 * Decides whether a peer's physics chunk is fit to store and returns the first fault it meets. The
 * tests run in a fixed order, history range, then numbers, then send time, because the sample loop
 * relies on the range already being good. Nothing is changed or logged here.
 */
#include "AI/Network/AI_NetworkPhysicsInput.h"

#include <cmath>

#include "AI/Network/AI_NetworkObjects.h"

namespace
{
// Infinity fails here as well as NaN.
bool Finite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool Finite(const maQuaternion& q)
{
    const float values[] = {q.w, q.x, q.y, q.z};
    return Finite(values, 4);
}

bool Finite(const aiNetworkControlSample& sample)
{
    const float values[] = {sample.m_aileron, sample.m_elevator, sample.m_rudder, sample.m_throttle};
    return Finite(values, 4);
}
} // namespace

aiPhysicsChunkFault aiNetworkPhysics_CheckChunk(const aiPhysicsChunk& chunk, float networkTime)
{
    // This has to come first: the two indices bound the sample loop below, which would otherwise
    // read outside the array. Both ends are inclusive, so equal indices mean one sample. A
    // state-only chunk may have them reversed, since its samples are not read here.
    if (chunk.m_firstSample >= aiNetworkPhysics_SampleCount || chunk.m_lastSample >= aiNetworkPhysics_SampleCount ||
        (!chunk.m_stateOnly && chunk.m_firstSample > chunk.m_lastSample))
        return aiPhysicsChunkFault_SampleRange;
    const aiNetworkFlightState& state = chunk.m_state;
    const float values[] = {state.m_position.x, state.m_position.y, state.m_position.z, state.m_speed,
                            state.m_rates[0],   state.m_rates[1],   state.m_rates[2],   chunk.m_sendTime};
    if (!Finite(values, 8) || !Finite(state.m_orientation) || !Finite(chunk.m_player.m_cameraOrientation))
        return aiPhysicsChunkFault_NotANumber;
    if (!chunk.m_stateOnly)
        for (uint32_t i = chunk.m_firstSample; i <= chunk.m_lastSample; ++i)
            if (!Finite(chunk.m_samples[i]))
                return aiPhysicsChunkFault_NotANumber;
    // Written as a negated comparison so that a NaN network time fails too. The limit is
    // inclusive: at network time 100, send times from 90 to 110 pass.
    if (!(std::fabs(chunk.m_sendTime - networkTime) <= aiNetworkPhysics_MaxSendTimeOffset))
        return aiPhysicsChunkFault_SendTime;
    return aiPhysicsChunkFault_None;
}

const char* aiNetworkPhysics_FaultName(aiPhysicsChunkFault fault)
{
    switch (fault)
    {
    case aiPhysicsChunkFault_None:
        return "none";
    case aiPhysicsChunkFault_NotANumber:
        return "a value is not a number";
    case aiPhysicsChunkFault_SendTime:
        return "its send time is more than 10 s from the network clock";
    case aiPhysicsChunkFault_SampleRange:
        return "its history range is outside the history or reversed";
    }
    return "unknown";
}
