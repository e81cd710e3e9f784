/*
 * Runs a two-state timer that now and then starts an effect near the player. Update adds the step
 * to the timer; in the testing state a full interval leads to a distance test, and a test in range
 * may call Fire and then starts the cool-down. Both states share the one timer, which is set back
 * to 0 at each change. Fire creates the effect, places it and gives up its handle.
 */
#include "Graphics/Scene/Effects/GFX_ProximityEffect.h"

#include "Particles/GFX_ParticleEffectManager.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

gfxProximityEffect::gfxProximityEffect(const gfxProximityEffectParams* params, slEffectID effect, utlRandom* random)
    : m_effect(effect)
{
    if (params == nullptr)
        crLog_Fatal("Tring to create a gfxProximityEffect using a null gfxProximityEffectParams");
    if (effect == g_slEffectID_Invalid)
        crLog_Fatal("Tring to create a gfxProximityEffect using g_slEffectID_Invalid");
    if (params != nullptr)
    {
        // The four settings are copied one by one, so later changes to the database record do not
        // reach this effect.
        m_params.TestInterval = params->TestInterval;
        m_params.TriggerDistance = params->TriggerDistance;
        m_params.TriggerProbability = params->TriggerProbability;
        m_params.TriggerCooldown = params->TriggerCooldown;
    }
    // [0, interval): the one draw that could give the interval itself is taken as 0.
    const float start = utlRandom_FloatTimes(random != nullptr ? random : utlRandom_GetCurrent(), m_params.TestInterval);
    m_timer = start < m_params.TestInterval ? start : 0.0f;
}

// Makes at most one test or state change per call, and time beyond the limit is dropped. With an
// interval of 2 and the timer at 1.9, a step of 0.25 gives 2.15: the test runs and the timer
// restarts at 0, not 0.15. After a cool-down a full test interval must pass too, so tests in range
// are at least both times apart.
void gfxProximityEffect::Update(float timeStep, const maVector3D& point, const maVector3D* player, utlRandom* random)
{
    m_timer += timeStep;
    switch (m_state)
    {
    case gfxProximityEffectState_CoolingDown:
        if (m_timer >= m_params.TriggerCooldown)
        {
            m_timer = 0.0f;
            m_state = gfxProximityEffectState_Testing;
        }
        return;
    case gfxProximityEffectState_Testing:
    {
        if (m_timer < m_params.TestInterval)
            return;
        m_timer = 0.0f;
        if (player == nullptr)
            return;
        maVector3D apart;
        maVector3D::Subtract(&apart, *player, point);
        const float reach = m_params.TriggerDistance;
        // Compares squares to avoid a root. Written as a negated "less than" so that a NaN
        // distance counts as out of range, as does a player exactly at the trigger distance.
        if (!(maVector3D::LengthSquared(apart) < reach * reach))
            return;
        utlRandom* generator = random != nullptr ? random : utlRandom_GetCurrent();
        if (utlRandom_Float(generator) < m_params.TriggerProbability)
            Fire(point, *player, generator);
        m_state = gfxProximityEffectState_CoolingDown;
        return;
    }
    default:
        crLog_Fatal("gfxProximityEffect logic error");
        return;
    }
}

void gfxProximityEffect::Fire(const maVector3D& point, const maVector3D& player, utlRandom* random)
{
    ++m_fired;
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    slEffectInstance* instance = nullptr;
    if (effects == nullptr || effects->CreateEffect(&instance, m_effect, nullptr) == nullptr)
        return;
    maVector3D towards;
    maVector3D::Subtract(&towards, player, point);
    maVector3D d;
    // A player exactly at the point gives no direction, so +z is used instead.
    maVector3D::SafeNormalised(&d, towards, maVector3D(0.0f, 0.0f, 1.0f));
    // An even chance turns the effect to face away from the player instead of towards them.
    if (utlRandom_Float(random) < 0.5f)
        d = maVector3D(-d.x, -d.y, -d.z);
    const maVector3D up(0.0f, 1.0f, 0.0f);
    maVector3D side;
    maVector3D::Cross(&side, up, d);
    maMatrix4x4 transform = maMatrix4x4_Identity;
    // The rows of the matrix are the three axes and then the position; the last column keeps its
    // identity values.
    const maVector3D rows[4] = {d, up, side, point};
    for (int32_t r = 0; r < 4; ++r)
    {
        transform.m[r][0] = rows[r].x;
        transform.m[r][1] = rows[r].y;
        transform.m[r][2] = rows[r].z;
    }
    instance->SetTransform(transform);
    // The handle goes: the flock plays out by itself.
    if (instance->useCount > 0)
        --instance->useCount;
}

void gfxProximityEffect::Serialise(utlSerializer& serializer)
{
    serializer.Serialise(&m_timer, sizeof(m_timer));
    // The state passes through a local so that a loaded value can be checked. Anything but 1
    // becomes testing: a stored 7 loads as 0 and can't reach the fatal default in Update. The fire
    // count is not stored.
    int32_t state = m_state;
    serializer.Serialise(&state, sizeof(state));
    if (serializer.IsLoading())
        m_state = state == gfxProximityEffectState_CoolingDown ? gfxProximityEffectState_CoolingDown
                                                                : gfxProximityEffectState_Testing;
}
