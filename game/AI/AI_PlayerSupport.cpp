/*
 * Holds process-wide values for the player's flight step: two time scales kept in atomics and one
 * speed-matching record published as a dataflow constant. Owners set the scales and publish the
 * record; readers then pick them up through the getters or the constant.
 */
#include "AI/AI_PlayerSupport.h"

#include <algorithm>
#include <atomic>

#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_PlayerAircraftEntity.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

void aiPlayerIntensityControlSettings::Clear()
{
    // Only the terms and the elapsed time are reset; the rates, the started flag and the hit count
    // survive.
    std::fill(std::begin(terms), std::end(terms), 0.0f);
    elapsed = 0.0f;
}

void aiPlayerIntensityControlSettings::Evaluate(const aiEntity&, float out[4]) const
{
    std::copy(std::begin(terms), std::end(terms), out);
}

namespace
{
// Relaxed order keeps each load and store whole but does not tie the two scales together, so a
// reader on another thread may see one new and one old.
std::atomic<float> s_intensityScale{1.0f};
std::atomic<float> s_positionScale{1.0f};
} // namespace

float aiPlayerIntensity_ScaleTimeStep(float timeStep, int32_t)
{
    return timeStep * s_intensityScale.load(std::memory_order_relaxed);
}

float aiBattleCam_GetPositionScale()
{
    return s_positionScale.load(std::memory_order_relaxed);
}

void aiPlayerSupport_SetFlightTimeScales(float intensityScale, float positionScale)
{
    s_intensityScale.store(intensityScale, std::memory_order_relaxed);
    s_positionScale.store(positionScale, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Constant 64

namespace
{
aiSpeedMatchingParams s_speedMatching;

// One store for the life of the process, wrapping the record.
dfStore& SpeedMatchingStore()
{
    static dfStore store(1, sizeof(aiSpeedMatchingParams), &s_speedMatching);
    return store;
}

void Register(uint32_t id, dfStore& store)
{
    // Nothing is registered before the constants are initialised, so a later publish is needed to
    // register the record. An id that is already valid is left alone.
    if (dfConstants_IsInitialised() && !dfConstants_IsValid(id))
        dfConstants_RegisterLarge(id, &store);
}
} // namespace

void aiPlayerSupport_PublishSpeedMatching(const aiSpeedMatchingParams& params, bool networkGame)
{
    s_speedMatching = params;
    // Must follow the copy above, which brings in the caller's own enabled word. Any nonzero
    // setting becomes 1: in a network game, EnabledMultiPlayer of 5 gives 1.
    s_speedMatching.enabled = (networkGame ? params.EnabledMultiPlayer : params.EnabledSinglePlayer) != 0 ? 1 : 0;
    Register(aiPhysicsLargeConstant_SpeedMatching, SpeedMatchingStore());
}

aiSpeedMatchingParams& aiPlayerSupport_GetSpeedMatchingParams()
{
    return s_speedMatching;
}
