// Physics chunks from a peer that must not be stored: values that are not numbers, send times far
// from the network clock, history ranges reversed or past the history.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkPhysicsInput.h"

namespace
{
// Every case starts from this chunk, which passes the check when the clock reads 100, so a
// reported fault comes from what the case changed. Fields not set here keep the values the chunk
// is constructed with, and those must pass too.
aiPhysicsChunk Good()
{
    aiPhysicsChunk chunk;
    chunk.m_entityId = 3;
    // The range includes both ends: with 2 to 5, a bad value in sample 5 is a fault, while one in
    // sample 6 goes unread.
    chunk.m_firstSample = 2;
    chunk.m_lastSample = 5;
    chunk.m_sendTime = 100.0f;
    chunk.m_state.m_position = maVector3D(1.0f, 2.0f, 3.0f);
    return chunk;
}
} // namespace

TEST(aiNetworkPhysicsInput, FaultsAreFoundBeforeAnythingIsStored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // Some of these lambdas capture nan and inf by reference, so the table must not outlive
        // those two locals.
        std::function<void(aiPhysicsChunk&)> spoil;
        aiPhysicsChunkFault fault;
    };
    // The limits are pinned from both sides. Against a clock of 100, send times 90 and 110 pass
    // and 110.01 fails; index 149 passes and 150 fails. A NaN send time must be reported as not a
    // number, since comparing NaN with a limit is always false. A state-only chunk may have its
    // range reversed (6 to 5), but an index of 150 is still refused.
    const Case cases[] = {
        {"a good chunk", [](aiPhysicsChunk&) {}, aiPhysicsChunkFault_None},
        {"send time 10 s early", [](aiPhysicsChunk& c) { c.m_sendTime = 90.0f; }, aiPhysicsChunkFault_None},
        {"send time 10 s late", [](aiPhysicsChunk& c) { c.m_sendTime = 110.0f; }, aiPhysicsChunkFault_None},
        {"send time past 10 s", [](aiPhysicsChunk& c) { c.m_sendTime = 110.01f; }, aiPhysicsChunkFault_SendTime},
        {"send time far before", [](aiPhysicsChunk& c) { c.m_sendTime = -5.0e6f; }, aiPhysicsChunkFault_SendTime},
        {"send time not a number", [&](aiPhysicsChunk& c) { c.m_sendTime = nan; }, aiPhysicsChunkFault_NotANumber},
        {"position infinite", [&](aiPhysicsChunk& c) { c.m_state.m_position.y = inf; }, aiPhysicsChunkFault_NotANumber},
        {"speed not a number", [&](aiPhysicsChunk& c) { c.m_state.m_speed = nan; }, aiPhysicsChunkFault_NotANumber},
        {"orientation not a number", [&](aiPhysicsChunk& c) { c.m_state.m_orientation.z = nan; }, aiPhysicsChunkFault_NotANumber},
        {"rate infinite", [&](aiPhysicsChunk& c) { c.m_state.m_rates[2] = -inf; }, aiPhysicsChunkFault_NotANumber},
        {"camera not a number", [&](aiPhysicsChunk& c) { c.m_player.m_cameraOrientation.w = nan; }, aiPhysicsChunkFault_NotANumber},
        {"a control in the range not a number", [&](aiPhysicsChunk& c) { c.m_samples[5].m_rudder = nan; },
         aiPhysicsChunkFault_NotANumber},
        {"a control outside the range is not read", [&](aiPhysicsChunk& c) { c.m_samples[6].m_rudder = nan; },
         aiPhysicsChunkFault_None},
        {"first after last", [](aiPhysicsChunk& c) { c.m_firstSample = 6; }, aiPhysicsChunkFault_SampleRange},
        {"first after last, state only", [](aiPhysicsChunk& c) { c.m_firstSample = 6; c.m_stateOnly = true; },
         aiPhysicsChunkFault_None},
        {"last index 149", [](aiPhysicsChunk& c) { c.m_lastSample = 149; }, aiPhysicsChunkFault_None},
        {"last index 150", [](aiPhysicsChunk& c) { c.m_lastSample = 150; }, aiPhysicsChunkFault_SampleRange},
        {"first index 150, state only", [](aiPhysicsChunk& c) { c.m_firstSample = 150; c.m_stateOnly = true; },
         aiPhysicsChunkFault_SampleRange},
    };
    for (const Case& c : cases)
    {
        // A fresh chunk for each case keeps one case's damage out of the next.
        aiPhysicsChunk chunk = Good();
        c.spoil(chunk);
        // The clock passed here equals the good chunk's send time. A mismatch doesn't end the
        // loop, so one run reports every failing case by name.
        EXPECT_EQ(aiNetworkPhysics_CheckChunk(chunk, 100.0f), c.fault) << c.name;
    }
}
