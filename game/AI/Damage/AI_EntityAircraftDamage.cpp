/*
 * Lets the aircraft damage level work on a real entity: queries and changes are passed on to the
 * entity, its collision model, its effects handler and the random generator. The model and the
 * handler are looked up afresh on each call and may be null; queries then answer zero or false,
 * and changes do nothing. The aircraft and the optional marks vector are held by reference and
 * pointer, so both must outlive this object.
 */
#include "AI/Damage/AI_EntityDamage.h"

#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Metagame/State/ME_GameState.h"
#include "Utility/UTL_Random.h"

// ---------------------------------------------------------------------------
// An aircraft entity as the damage level sees it

aiEntityAircraftDamage::aiEntityAircraftDamage(aiEntity& aircraft, float engineCoverThreshold,
                                               std::vector<int32_t>* marks)
    : m_aircraft(aircraft), m_engineCoverThreshold(engineCoverThreshold), m_marks(marks)
{
}

float aiEntityAircraftDamage::GetHealthFraction() const
{
    return m_aircraft.GetHealthFraction();
}

bool aiEntityAircraftDamage::HasSmokeEffect() const
{
    const gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(m_aircraft.GetId());
    return handler != nullptr && handler->HasSmoke();
}

bool aiEntityAircraftDamage::IsDrivenRemotely() const
{
    if (!aiNetwork_IsNetworkGame())
        return false;
    // Without a game state there is no player entity to compare with, so in a network game the
    // aircraft counts as remote.
    const meGameState* state = meGameState::GetInstance();
    return state == nullptr || state->GetPlayerEntityId() != m_aircraft.GetId();
}

void aiEntityAircraftDamage::ApplySmoke(int32_t level)
{
    m_aircraft.ApplySmoke(level);
}

int32_t aiEntityAircraftDamage::GetHitLocationCount() const
{
    const cnCollisionModel* model = m_aircraft.GetCollisionModel();
    return model != nullptr ? model->GetHitLocationCount() : 0;
}

bool aiEntityAircraftDamage::IsHitLocationIntact(int32_t index) const
{
    const cnCollisionModel* model = m_aircraft.GetCollisionModel();
    const cnHitLocation* location = model != nullptr ? model->GetHitLocation(index) : nullptr;
    // The Damaged flag that BreakHitLocation sets is enough to fail this test, so a location
    // broken at one level is not collected again at the next.
    return location != nullptr &&
           (location->GetState() & (cnHitLocationState_Damaged | cnHitLocationState_Broken)) == 0;
}

void aiEntityAircraftDamage::BreakHitLocation(int32_t index)
{
    const cnCollisionModel* model = m_aircraft.GetCollisionModel();
    cnHitLocation* location = model != nullptr ? model->GetHitLocation(index) : nullptr;
    if (location == nullptr)
        return;
    location->SetStateFlag(cnHitLocationState_Damaged);
    if (m_marks != nullptr)
    {
        // The vector only grows, so marks already set survive; the new slots start at 0.
        if (m_marks->size() < size_t(model->GetHitLocationCount()))
            m_marks->resize(size_t(model->GetHitLocationCount()), 0);
        (*m_marks)[size_t(index)] = 1;
    }
}

void aiEntityAircraftDamage::BreakOffChunks(uint32_t chunkMask)
{
    gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(m_aircraft.GetId());
    if (handler != nullptr)
        handler->DetachChunk(chunkMask);
}

uint32_t aiEntityAircraftDamage::RandomBelow(uint32_t bound)
{
    // The generator's upper bound is inclusive, hence bound - 1. Bounds of 0 and 1 give 0 without
    // a draw, which also keeps the unsigned subtraction from wrapping.
    return bound > 1 ? utlRandom_UIntUpTo(utlRandom_GetCurrent(), bound - 1) : 0;
}
