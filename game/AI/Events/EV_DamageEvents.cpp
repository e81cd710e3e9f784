/*
 * Builds and resets the damage and dying records, and adjusts a dying record that was received.
 * Unused fields get fixed empty values, so a record is fully defined before it is copied
 * elsewhere. The dying record embeds a whole damage record by value.
 */
#include "AI/Events/EV_DamageEvents.h"

#include <cmath>

evEvent_DamageEffect::evEvent_DamageEffect(int32_t source, int32_t target, float amount)
{
    Clear();
    m_source = source;
    m_target = target;
    m_amount = amount;
}

evEvent_DamageEffect::evEvent_DamageEffect(int32_t source, int32_t target, float amount, float firstDamage,
                                           const maVector3D& impactPoint, const maVector3D& direction,
                                           int32_t firstHitLocation, uint32_t flags, int32_t weaponType)
    : m_source(source), m_target(target), m_amount(amount), m_localSpaceImpactPoint(impactPoint),
      m_direction(direction), m_flags(flags), m_weaponType(weaponType)
{
    // The initialiser list leaves out the pair arrays, so they are emptied before slot 0 is
    // filled. Location 2 with damage 30 gives (2, 30) followed by seven (-1, 0) pairs.
    ClearPairs();
    m_hitLocations[0] = firstHitLocation;
    m_hitLocationDamages[0] = firstDamage;
}

void evEvent_DamageEffect::Clear()
{
    m_source = -1;
    m_target = -1;
    m_amount = 0.0f;
    m_localSpaceImpactPoint = maVector3D(0.0f, 0.0f, 0.0f);
    m_direction = maVector3D(0.0f, 0.0f, 0.0f);
    ClearPairs();
    m_flags = 0;
    m_weaponType = 0;
}

void evEvent_DamageEffect::ClearPairs()
{
    for (int32_t i = 0; i < evDamage_PairCount; ++i)
    {
        m_hitLocations[i] = -1;
        m_hitLocationDamages[i] = 0.0f;
    }
}

int32_t evEvent_DamageEffect::CountDamagedPairs() const
{
    // Counts by damage, not location. Counted pairs need not be adjacent, so the result is no loop
    // bound for the arrays.
    int32_t count = 0;
    for (int32_t i = 0; i < evDamage_PairCount; ++i)
        count += m_hitLocationDamages[i] > 0.0f ? 1 : 0;
    return count;
}

evEvent_EntityDying::evEvent_EntityDying()
    : m_target(-1), m_targetTeam(0), m_deathTypeIndex(0), m_fatalDamage(), m_experience(-1), m_time(0.0f)
{
}

evEvent_EntityDying::evEvent_EntityDying(int32_t target, int32_t targetTeam, int32_t deathTypeIndex,
                                         const evEvent_DamageEffect& fatalDamage, int32_t experience)
    : m_target(target), m_targetTeam(targetTeam), m_deathTypeIndex(deathTypeIndex), m_fatalDamage(fatalDamage),
      m_experience(experience), m_time(0.0f)
{
}

void evEvent_EntityDying_PrepareReceived(evEvent_EntityDying& dying)
{
    dying.m_experience = -1;
    // Types -3 and 0 both end as 0, while 4 stays 4.
    if (dying.m_deathTypeIndex < 1)
        dying.m_deathTypeIndex = 0;
}
