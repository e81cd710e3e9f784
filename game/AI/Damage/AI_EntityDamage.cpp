/*
 * Delivers damage and death to entities, spreads explosions over hit locations, remembers recent
 * attackers, and turns an aircraft's falling health into smoke and broken parts. Simple and
 * network damage go straight to the entity's TakeDamage, while the explosion functions only fill a
 * record that the caller still has to deliver. The attacker table and the aircraft's level state
 * belong to the caller and carry everything that lasts from one call to the next.
 */
#include "AI/Damage/AI_EntityDamage.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "Collision/CN_CollisionModel.h"

void ApplyDamage(aiEntity& entity, float amount)
{
    entity.TakeDamage(evEvent_DamageEffect(-1, entity.GetId(), amount));
}

namespace
{
// An id of -1 and a missing manager both come back as null, so the two receivers below need a
// single test to drop such a message.
aiEntity* EntityDamageFindEntity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id != -1 ? manager->GetEntity(id) : nullptr;
}
}  // namespace

bool aiEntityDamage_ReceiveNetworkDamage(const evEvent_DamageEffect& received)
{
    aiEntity* target = EntityDamageFindEntity(received.m_target);
    if (target == nullptr)
        return false;
    evEvent_DamageEffect damage = received;
    damage.m_flags |= evDamageFlag_FromNetwork;
    target->TakeDamage(damage);
    return true;
}

bool aiEntityDamage_ReceiveNetworkDying(const evEvent_EntityDying& received, bool haveAuthority)
{
    evEvent_EntityDying dying = received;
    // Runs on a copy and before the lookup, so the target test, the trace and BeginDying all work
    // from the prepared record.
    evEvent_EntityDying_PrepareReceived(dying);
    const aiEntity* target = EntityDamageFindEntity(dying.m_target);
    // The dead-or-dying test makes a repeated message do nothing, so a death under way is not
    // started again.
    if (target == nullptr || haveAuthority || target->IsDeadOrDying())
        return false;
    ngPrintf("Received NV_EventDying for (%d), and we are acting upon it.\n", dying.m_target);
    aiEntityModify::BeginDying(dying.m_target, dying);
    return true;
}

// ---------------------------------------------------------------------------
// Explosion damage

namespace
{
struct SphereCandidate
{
    float distance;
    int32_t hitLocation;
};
}  // namespace

int32_t FillDamageFromCandidates(evEvent_DamageEffect& record, const int32_t* hitLocations,
                                 const float* squaredDistances, int32_t count, float radius, float innerDamage,
                                 float outerDamage)
{
    if (hitLocations == nullptr || squaredDistances == nullptr || count <= 0)
        return 0;
    // Keeps the writes inside the fixed array below. Candidates beyond the 128th are dropped
    // without a look at their distance.
    count = std::min(count, aiDamage_MaxSphereCandidates);

    SphereCandidate candidates[aiDamage_MaxSphereCandidates];
    for (int32_t i = 0; i < count; ++i)
        candidates[i] = {std::sqrt(std::max(squaredDistances[i], 0.0f)), hitLocations[i]};
    const int32_t written = std::min(count, evDamage_PairCount);
    // Keep the nearest `written` at the front, in order: an insertion into the front block per
    // candidate (a handful of moves at most).
    for (int32_t i = 1; i < count; ++i)
    {
        const SphereCandidate c = candidates[i];
        // j is the slot where the search starts. Once the front block is full, a candidate must be
        // strictly nearer than the last one kept, so on a tie the earlier one stays. With eight
        // kept at distances 1 to 8, a ninth at 3.5 starts at slot 7, pushes out the 8, moves 7, 6,
        // 5 and 4 back by one and lands in slot 3.
        int32_t j = std::min(i, written);
        if (j == written && !(c.distance < candidates[written - 1].distance))
            continue;
        if (j == written)
            --j;
        while (j > 0 && c.distance < candidates[j - 1].distance)
        {
            candidates[j] = candidates[j - 1];
            --j;
        }
        candidates[j] = c;
    }

    for (int32_t i = 0; i < written; ++i)
    {
        // A sphere of no size meets only what lies at its centre: inner damage.
        const float t = radius > 0.0f ? std::clamp(candidates[i].distance / radius, 0.0f, 1.0f) : 0.0f;
        record.m_hitLocations[i] = candidates[i].hitLocation;
        // With radius 10, inner damage 100 and outer damage 20, a location at distance 2.5 has t =
        // 0.25 and takes 100 + 0.25 * (20 - 100) = 80.
        record.m_hitLocationDamages[i] = innerDamage + t * (outerDamage - innerDamage);
    }
    return written;
}

int32_t FillDamageFromSphere(aiEntity& entity, evEvent_DamageEffect& record, const maBoundingSphere& sphere,
                             float innerDamage, float outerDamage)
{
    const cnCollisionModel* model = entity.GetCollisionModel();
    if (model == nullptr)
        return 0;
    int32_t hitLocations[aiDamage_MaxSphereCandidates];
    float squaredDistances[aiDamage_MaxSphereCandidates];
    // Both arrays have as many entries as the query is told it may write. The results need no
    // order, since the fill picks out the nearest itself.
    const int32_t count = model->SphereQueryHitBoxes(sphere.centre, sphere.radius, 0, hitLocations, squaredDistances,
                                                     aiDamage_MaxSphereCandidates);
    return FillDamageFromCandidates(record, hitLocations, squaredDistances, count, sphere.radius, innerDamage,
                                    outerDamage);
}

// ---------------------------------------------------------------------------
// Attacker table

void aiAttackerTable_Clear(aiAttackerRecord* attackers)
{
    for (int32_t i = 0; i < aiKnowledge_AttackerCount; ++i)
        attackers[i] = {-1, 0.0f};
}

int32_t aiAttackerTable_Record(aiAttackerRecord* attackers, int32_t attacker, float value)
{
    // The whole table is searched for the attacker before an empty pair is considered. Removal
    // leaves holes, and stopping at the first hole could enter the same attacker twice.
    for (int32_t i = 0; i < aiKnowledge_AttackerCount; ++i)
    {
        if (attackers[i].id == attacker)
        {
            attackers[i].value = std::max(attackers[i].value, value);
            return i;
        }
    }
    for (int32_t i = 0; i < aiKnowledge_AttackerCount; ++i)
    {
        if (attackers[i].id == -1)
        {
            attackers[i] = {attacker, value};
            return i;
        }
    }
    int32_t replaced = 0;
    // With values -1, 3, 5 and 5, pair 0 counts as 0, pair 1 and then pair 2 take the lead, and
    // the second 5 is not strictly larger, so pair 2 is replaced. If no value is above 0, pair 0
    // goes.
    float largest = attackers[0].value > 0.0f ? attackers[0].value : 0.0f;
    for (int32_t i = 1; i < aiKnowledge_AttackerCount; ++i)
    {
        if (attackers[i].value > largest)
        {
            largest = attackers[i].value;
            replaced = i;
        }
    }
    attackers[replaced] = {attacker, value};
    return replaced;
}

bool aiAttackerTable_Remove(aiAttackerRecord* attackers, int32_t attacker)
{
    for (int32_t i = 0; i < aiKnowledge_AttackerCount; ++i)
    {
        if (attackers[i].id == attacker)
        {
            // The old value stays behind; Record writes both fields when it reuses the pair.
            attackers[i].id = -1;
            return true;
        }
    }
    return false;
}

bool aiAttackerTable_IsRecentAttacker(const aiAttackerRecord* attackers, int32_t attacker, float threshold)
{
    for (int32_t i = 0; i < aiKnowledge_AttackerCount; ++i)
    {
        if (attackers[i].id == attacker && attackers[i].value >= 0.0f && attackers[i].value < threshold)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Aircraft damage level

namespace
{
// Levels 3 and 4 share one smoke stage and 5 upwards the next, with separate numbers for a remote
// aircraft: level 4 gives 5 locally and 1 remotely.
int32_t SmokeLevelFor(int32_t damageLevel, bool drivenRemotely)
{
    if (damageLevel <= 2)
        return 0;
    if (damageLevel <= 4)
        return drivenRemotely ? 1 : 5;
    return drivenRemotely ? 2 : 7;
}

// Breaks up to 2n intact hit locations, chosen at random; never more than were collected.
void BreakHitLocations(aiAircraftDamageSubject& aircraft, int32_t newLevels)
{
    int32_t collected[aiAircraftDamage_MaxCollected];
    int32_t count = 0;
    const int32_t total = aircraft.GetHitLocationCount();
    // Collection stops at the limit, so with more than 40 intact locations the ones with the
    // highest indices cannot be chosen in this call.
    for (int32_t i = 0; i < total && count < aiAircraftDamage_MaxCollected; ++i)
    {
        if (aircraft.IsHitLocationIntact(i))
            collected[count++] = i;
    }
    // Each position swaps with a random other one (one alone has none to swap with).
    for (int32_t k = 0; count > 1 && k < count; ++k)
    {
        // The draw is over the count - 1 other positions, and the step past k turns it into a real
        // index: with count 4 and k = 1, draws 0, 1 and 2 become 0, 2 and 3. The modulo keeps the
        // index in range whatever the subject returns.
        int32_t other = int32_t(aircraft.RandomBelow(uint32_t(count - 1)) % uint32_t(count - 1));
        if (other >= k)
            ++other;
        std::swap(collected[k], collected[other]);
    }
    // Three new levels ask for six breaks; with five intact locations left, five are broken.
    const int32_t breaks = std::min(2 * newLevels, count);
    for (int32_t i = 0; i < breaks; ++i)
        aircraft.BreakHitLocation(collected[i]);
}
}  // namespace

void UpdateAircraftDamageLevel(aiAircraftDamageSubject& aircraft, aiAircraftDamageLevelState& state,
                               const aiPlaneDamageSettings* settings)
{
    if (settings == nullptr)
        return;
    const float f = aircraft.GetHealthFraction();
    const int32_t level = settings->GetDamageLevel(f);
    // A negative level changes nothing: smoke, parts and the stored state stay as they were.
    if (level < 0)
        return;

    // When the effect has gone from the handler, the remembered level is forgotten, so the
    // comparison below applies the smoke again instead of taking it as still present.
    if (!aircraft.HasSmokeEffect())
        state.smokeLevel = 0;
    const int32_t smoke = SmokeLevelFor(level, aircraft.IsDrivenRemotely());
    if (smoke != state.smokeLevel)
    {
        aircraft.ApplySmoke(smoke);
        state.smokeLevel = smoke;
    }

    // With no level stored yet, level 0 counts as new too: a first update at level 2 gives 3 new
    // levels and up to 6 breaks, while a step from 2 to 4 gives 2 and up to 4. A drop in level is
    // stored but breaks nothing, and a later rise counts from the lower level.
    const int32_t newLevels =
        state.damageLevel == aiAircraftDamageLevelState::kNoLevel ? level + 1 : level - state.damageLevel;
    state.damageLevel = level;
    if (newLevels > 0)
        BreakHitLocations(aircraft, newLevels);

    // Happens once: the flag is not cleared here, so the cover stays off even if health recovers.
    // With a threshold of 0.6 it goes when health falls below 0.4.
    if (1.0f - f > aircraft.GetEngineCoverThreshold() && state.engineCoverOff == 0)
    {
        state.engineCoverOff = 1;
        aircraft.BreakOffChunks(aiAircraftDamage_EngineCoverChunkMask);
    }
}
