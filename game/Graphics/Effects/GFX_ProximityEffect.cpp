/*
 * Runs a proximity trigger on one timer, which measures the test interval while idle and the
 * cool-down after a start. Update moves between the two states and resets the timer at each
 * change, while Serialise stores timer and state together so that a loaded effect resumes
 * mid-wait. The start count and last start position are not in that record.
 */
#include "Graphics/Effects/GFX_ProximityEffect.h"

#include "Database/DB_Registration.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

DB_REGISTER_CLASS(gfxProximityEffectParams, dbNamedObject)
{
    DB_ATTRIBUTE(TestInterval);
    DB_ATTRIBUTE(TriggerDistance);
    DB_ATTRIBUTE(TriggerProbability);
    DB_ATTRIBUTE(TriggerCooldown);
}

dbObjectType* gfxProximityEffectParams::GetStaticObjectType()
{
    return dbClassTypeCache<gfxProximityEffectParams>::Get();
}

gfxProximityEffect::gfxProximityEffect(const gfxProximityEffectParams& params, const char* effectName)
    : m_effectName(effectName)
{
    // The name is kept as a bare pointer, so its string must outlive the effect.
    m_params.TestInterval = params.TestInterval;
    m_params.TriggerDistance = params.TriggerDistance;
    m_params.TriggerProbability = params.TriggerProbability;
    m_params.TriggerCooldown = params.TriggerCooldown;
}

void gfxProximityEffect::Update(float timeStep, const maVector3D& position, const maVector3D* player,
                                utlRandom* random)
{
    m_timer += timeStep;
    if (m_state == gfxProximityEffectState_CoolingDown)
    {
        if (m_timer >= m_params.TriggerCooldown)
        {
            m_state = gfxProximityEffectState_Idle;
            m_timer = 0.0f;
        }
        // The step that ends the cool-down tests nothing: with the defaults, 30 s of cooling and
        // then a full 1 s interval pass before the next test.
        return;
    }
    if (m_timer < m_params.TestInterval)
        return;
    // Reset before the tests, so a failed test waits a whole interval and a start begins its
    // cool-down from zero.
    m_timer = 0.0f;
    if (player == nullptr || random == nullptr)
        return;
    maVector3D apart;
    maVector3D::Subtract(&apart, *player, position);
    const float reach = m_params.TriggerDistance;
    if (maVector3D::Dot(apart, apart) > reach * reach)
        return;
    // Drawn only when the player is near, so a far player costs the generator nothing.
    if (!(utlRandom_Float(random) < m_params.TriggerProbability))
        return;
    ++m_starts;
    m_lastStart = position;
    m_state = gfxProximityEffectState_CoolingDown;
}

void gfxProximityEffect::Serialise(utlSerializer& serializer)
{
    serializer.Serialise(&m_timer, sizeof(m_timer));
    int32_t state = m_state;
    serializer.Serialise(&state, sizeof(state));
    // When loading, a stored state other than 1 becomes idle.
    if (serializer.IsLoading())
        m_state = state == gfxProximityEffectState_CoolingDown ? gfxProximityEffectState_CoolingDown
                                                                : gfxProximityEffectState_Idle;
}
