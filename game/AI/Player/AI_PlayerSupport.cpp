/*
 * Holds the time scales and the speed-matching record that the player's flight step reads, and
 * runs the mission's per-frame support work. Both are file-level state that outlives a mission, so
 * creating the support object switches off a left-over record when there is no difficulty to take
 * parameters from.
 */
#include "AI/Player/AI_PlayerSupport.h"

#include <algorithm>
#include <atomic>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_SpeedMatching.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
// Relaxed atomics allow reads from another thread without a lock, but the two scales are
// independent: a reader can see a new intensity scale together with the old position scale.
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
    // Once the id is valid, a later publish just rewrites the record that the store wraps. Before
    // the constants are initialised nothing is registered, and a later publish has to do it.
    if (dfConstants_IsInitialised() && !dfConstants_IsValid(id))
        dfConstants_RegisterLarge(id, &store);
}
} // namespace

void aiPlayerSupport_PublishSpeedMatching(const aiSpeedMatchingParams& params, bool networkGame)
{
    s_speedMatching = params;
    // Has to follow the copy, which would otherwise overwrite it with the caller's enabled word. A
    // nonzero setting of any size becomes 1.
    s_speedMatching.enabled = (networkGame ? params.EnabledMultiPlayer : params.EnabledSinglePlayer) != 0 ? 1 : 0;
    Register(aiPhysicsLargeConstant_SpeedMatching, SpeedMatchingStore());
}

aiSpeedMatchingParams& aiPlayerSupport_GetSpeedMatchingParams()
{
    return s_speedMatching;
}

// ---------------------------------------------------------------------------
// The mission's player support

aiPlayerSupport::aiPlayerSupport() : aiRecordedManager("aiPlayerSupport")
{
    const meGameState* state = meGameState::GetInstance();
    const meDifficulty* difficulty = state != nullptr ? state->GetDifficultyRecord() : nullptr;
    const aiSpeedMatchingParams* params = difficulty != nullptr ? &difficulty->SpeedMatchingParams : nullptr;
    // A record published by an earlier mission must not keep the flight job matching speeds.
    if (params == nullptr)
        s_speedMatching.enabled = 0;
    m_speedMatching = std::make_unique<aiSpeedMatchingHelper>(params, aiNetwork_IsNetworkGame());
}

// Defined here because the header only forward-declares the helper, and unique_ptr needs the
// complete type to delete it.
aiPlayerSupport::~aiPlayerSupport() = default;

void aiPlayerSupport::Update(float)
{
    aiStandInCalls_Add("aiPlayerSupport:Update");
    if (aiWingmenManager* wingmen = aiWingmenManager::GetInstance())
        wingmen->ExecutePendingCommand();
    if (m_speedMatching != nullptr)
        m_speedMatching->Update();
}
