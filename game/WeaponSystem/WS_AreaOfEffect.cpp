/*
 * Turns one burst into a visible effect, damage to the city and damage to entities.
 * wsAreaOfEffect_Apply starts the effect unless a similar burst was just shown nearby, then builds
 * a SphereDamageTestVisitor, hands its sphere to the city and, for lingering blasts, runs it over
 * the entities found in its box. The visitor's constructor settles sphere, box, shooter's team and
 * skip flags once, and Visit then filters, scales and damages one target at a time. The recent
 * lists, the counters and the world pointer are file-wide state shared by all calls; the clock and
 * cutscene test come through that pointer, which may be null.
 */
#include "WeaponSystem/WS_AreaOfEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_Team.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionSettings.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Metagame/State/ME_GameState.h"
#include "PHY_VectorOps.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponTypes.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Stands in for the computed amount on remote-fired bursts and during cutscenes, so TakeDamage
// still runs with almost no effect.
constexpr float kTokenDamage = 0.0001f;
constexpr uint32_t kPlayerScaleRangeConstant = 54;
constexpr uint32_t kPlayerScaleFactorConstant = 55;

// One list per kind, in the order rocket, bomb, torpedo, so a rocket burst never hides the effect
// of a bomb beside it.
wsRecentExplosionList s_recent[3];
wsAreaOfEffectCounts s_counts = {};
const wsProjectileWorld* s_world = nullptr;

// With no world or no callback installed this is false, so damage is dealt as in normal play.
bool CutsceneActive()
{
    return s_world != nullptr && s_world->cutsceneActive != nullptr && s_world->cutsceneActive();
}

// The burst's effect by kind: normal and ground-burst names, null for none.
void EffectNames(int32_t weaponType, const char* weaponName, const char** normal, const char** ground)
{
    const bool snow = gfxParticleEffectManager_GetLevelInfo().snowTerrain;
    *normal = nullptr;
    *ground = nullptr;
    switch (weaponType)
    {
    case wsWeaponType_Rocket:
        *normal = "BombBlast";
        *ground = snow ? "explosion_rocket_snow" : "explosion_bomb";
        break;
    case wsWeaponType_Bomb:
        *normal = "BombBlast";
        *ground = snow ? "explosion_bomb_snow" : "explosion_groundlarge2";
        break;
    case wsWeaponType_Torpedo:
        *normal = "BombBlast";
        *ground = "explosion_groundlarge2";
        break;
    case wsWeaponType_Flak:
        *normal = *ground = "flak";
        break;
    // A null weapon name falls through to the green flare, as does any name other than the exact
    // red one.
    case wsWeaponType_Flare:
        *normal = *ground = weaponName != nullptr && std::strcmp(weaponName, "FlareGunRed") == 0 ? "red_flare"
                                                                                                 : "green_flare";
        break;
    // Both names stay null here, which makes wsAreaOfEffect_Apply skip the effect and leave the
    // recent list alone, while damage goes on.
    default:
        break;
    }
}

// The slot is stored as 32 raw bits, so memcpy reinterprets them as a float instead of converting
// the integer. Gives 0 when the constants are not initialised or the id has no slot.
float SmallConstant(uint32_t id)
{
    if (!dfConstants_IsInitialised())
        return 0.0f;
    const uint32_t* slot = dfConstants_GetSmall(id);
    float value = 0.0f;
    if (slot != nullptr)
        std::memcpy(&value, slot, sizeof(value));
    return value;
}

// Sums, per axis, how far the point lies outside the box; an axis within the range adds nothing,
// so a point inside gives 0. For a box from -1 to 1 on each axis and the point (5, 0, 3), the
// excesses are 4, 0 and 2, giving 20. It stays squared so that the caller can compare without a
// root.
float SquaredDistanceToBox(const maVector3D& p, const maAlignedBox& box)
{
    float sum = 0.0f;
    const float point[3] = {p.x, p.y, p.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int i = 0; i < 3; ++i)
    {
        const float d = point[i] < lo[i] ? lo[i] - point[i] : point[i] > hi[i] ? point[i] - hi[i] : 0.0f;
        sum += d * d;
    }
    return sum;
}

bool IsAIAircraft(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft;
}
} // namespace

// A refused burst does not refresh the entry that blocked it, so a steady run of bursts on one
// spot shows again once the first is 4 seconds old. With an entry at time 10, a burst 5 units away
// is refused at 13 (25 <= 49 and 3 < 4) and accepted at 14.
bool wsRecentExplosionList::TryAdd(float time, const maVector3D& position)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const maVector3D d = phySub(m_entries[i].position, position);
        if (phyDot(d, d) <= kNearSquared && time - m_entries[i].time < kRecentSeconds)
            return false;
    }
    // Shifting down by one drops index 0, the oldest, and keeps the entries in order of arrival.
    // Expired entries are not purged; they merely stop matching and leave this way.
    if (m_count == kCapacity)
    {
        std::memmove(&m_entries[0], &m_entries[1], sizeof(Entry) * (kCapacity - 1));
        --m_count;
    }
    m_entries[m_count++] = {time, position};
    return true;
}

wsRecentExplosionList* wsAreaOfEffect_GetRecentList(int32_t weaponType)
{
    switch (weaponType)
    {
    case wsWeaponType_Rocket:
        return &s_recent[0];
    case wsWeaponType_Bomb:
        return &s_recent[1];
    case wsWeaponType_Torpedo:
        return &s_recent[2];
    default:
        return nullptr;
    }
}

wsAreaOfEffectCounts wsAreaOfEffect_GetCounts()
{
    return s_counts;
}

// Also empties the recent lists, so a burst repeated at the same place straight afterwards shows
// its effect again.
void wsAreaOfEffect_ResetCounts()
{
    s_counts = {};
    for (wsRecentExplosionList& list : s_recent)
        list.Clear();
}

// Only the pointer is kept, so the world must outlive its use here or be replaced, possibly by
// null, before it goes.
void wsAreaOfEffect_SetWorld(const wsProjectileWorld* world)
{
    s_world = world;
}

SphereDamageTestVisitor::SphereDamageTestVisitor(const maVector3D& centre, float radius, float damageAmount,
                                                 float zoneDamage, int32_t source, int32_t weaponType,
                                                 uint32_t projectileFlags, int32_t ignored, const maAlignedBox* given)
    : ignoredEntity(ignored), hitZoneDamage(zoneDamage), sourceEntity(source), flags(projectileFlags)
{
    // Network game modifiers come with networked play: single-player multiplier 1, no instant kills.
    sphere = {centre, radius};
    // The box picks the candidates and the sphere decides who is hit, so the two must fit
    // together. A given box with an ordinary radius leaves the sphere as passed in.
    if (given == nullptr)
    {
        box.min = phySub(centre, maVector3D(radius, radius, radius));
        box.max = phyAdd(centre, maVector3D(radius, radius, radius));
    }
    else
    {
        box = *given;
        // Only the exact value FLT_MAX asks for the bounding sphere. A box from (0, 0, 0) to (2,
        // 4, 4) gives centre (1, 2, 2) and radius 3, half its diagonal of 6.
        if (radius == FLT_MAX)
        {
            sphere.centre = phyMul(phyAdd(box.min, box.max), 0.5f);
            sphere.radius = 0.5f * phyLength(phySub(box.max, box.min));
        }
    }
    damage = evEvent_DamageEffect(source, -1, damageAmount);
    damage.m_weaponType = weaponType;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* sourceEntityRecord = entities != nullptr && source >= 0 ? entities->GetEntity(source) : nullptr;
    if (sourceEntityRecord != nullptr)
        sourceTeam = sourceEntityRecord->team;
    // Outside network games, bombs pass over complex AI aircraft that are not on the ground; Visit
    // applies this.
    bombSkip = weaponType == wsWeaponType_Bomb && !aiNetwork_IsNetworkGame() ? 1 : 0;
    // Nothing to share out over no sphere, and no shooter to take team and scale from.
    inert = !(sphere.radius > 0.0f) || sourceEntityRecord == nullptr ? 1 : 0;
}

// Tests run from the cheap occupancy flags to the entity lookups and then the geometry. Every path
// returns 1, since a rejected entity must not stop the query.
unsigned char SphereDamageTestVisitor::Visit(aiEntityOccupancyData* o)
{
    if (inert != 0 || o == nullptr)
        return 1;
    if (bombSkip != 0 && o->type == aiEntityType_ComplexAIAircraft && (o->flags & aiOccupancyFlag_OnGround) == 0)
        return 1;
    if (int32_t(o->m_entityId) == ignoredEntity)
        return 1;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* target = entities != nullptr ? entities->GetEntity(o->m_entityId) : nullptr;
    // The shooter is looked up afresh for each target, so the visit is skipped if it can no longer
    // be found.
    const aiEntity* source = entities != nullptr ? entities->GetEntity(sourceEntity) : nullptr;
    const cnCollisionModel* model = target != nullptr ? target->GetCollisionModel() : nullptr;
    if (model == nullptr || source == nullptr)
        return 1;
    const maVector3D targetPosition = phyTranslationOf(model->GetWorldMatrix());

    // Size factor.
    float size = 1.0f;
    // Buildings, landmarks and entities flagged against scaling keep size 1, without even their
    // model's scale. So do targets of a player's shot that are not on an enemy team. Masking the
    // team with 31 keeps the shift inside the 32-bit mask.
    const bool playerFired = (flags & wsProjectileFlag_PlayerFired) != 0;
    if (o->type != aiEntityType_Building && o->type != aiEntityType_LandMark &&
        (o->flags & aiOccupancyFlag_NoHitTestScaling) == 0 &&
        (!playerFired || (aiTeam_GetEnemyMask(sourceTeam) & (1u << uint32_t(o->team & 31))) != 0))
    {
        float factor = 1.0f;
        const cnCollisionManager* collision = cnCollisionManager::GetInstance();
        // The extra factor applies to player fire only and depends on the distance from shooter to
        // target, not from the burst.
        if (playerFired && collision != nullptr && collision->GetSettings() != nullptr)
            factor = cnCollisionModel::InflationScale(
                *collision->GetSettings(), cnCollisionSettings::WeaponClass_Projectiles,
                phyLength(phySub(targetPosition, source->GetPosition())), SmallConstant(kPlayerScaleRangeConstant),
                SmallConstant(kPlayerScaleFactorConstant));
        size = model->GetScale() * factor;
    }
    // The model's box, scaled about its centre, moved to the model (no rotation).
    const maAlignedBox local = model->GetModelBounds();
    const maVector3D middle = phyMul(phyAdd(local.min, local.max), 0.5f);
    // Only the extents grow, not the offset of the box's middle. On one axis, bounds -2 to 4 with
    // size 1.5 and the model at 10 give centre 11 and half 4.5, so 6.5 to 15.5.
    const maVector3D half = phyMul(phySub(local.max, local.min), 0.5f * size);
    const maVector3D centre = phyAdd(middle, targetPosition);
    const maAlignedBox test = {phySub(centre, half), phyAdd(centre, half)};
    if (SquaredDistanceToBox(sphere.centre, test) > sphere.radius * sphere.radius)
        return 1;

    // Spared kinds are skipped, and the rest of the query goes on.
    if (o->type == aiEntityType_PlayerAircraft && (flags & wsProjectileFlag_SparePlayerAircraft) != 0)
        return 1;
    if (IsAIAircraft(o->type) &&
        ((flags & wsProjectileFlag_SpareAIAircraft) != 0 ||
         ((flags & wsProjectileFlag_SpareTeamAIAircraft) != 0 && sourceTeam == o->team)))
        return 1;

    // Set only after the spare checks, so an entity that was spared does not count as a hit on
    // another team.
    if (o->team != sourceTeam)
        hitOtherTeam = 1;
    // Each target gets its own copy, because direction, amount and impact point below depend on
    // it; the shared record must stay unscaled for the next target.
    evEvent_DamageEffect record = damage;
    record.m_target = o->m_entityId;
    const maMatrix4x4 world = target->GetWorldMatrix();
    maVector3D toCentre;
    // The zero fallback covers a blast centred exactly on the target, where there is no direction
    // to normalise.
    maVector3D::SafeNormalised(&toCentre, phySub(sphere.centre, targetPosition), maVector3D(0.0f, 0.0f, 0.0f));
    maMatrix4x4_InverseTransformVector(&record.m_direction, world, toCentre);
    // Replaces the base amount before the scales, so these and the distance falloff still reduce
    // or raise it.
    if ((instantKillAIAircraft != 0 && IsAIAircraft(o->type)) ||
        (instantKillPlayerAircraft != 0 && o->type == aiEntityType_PlayerAircraft))
        record.m_amount = 10000.0f;

    // The factors multiply: the shooter's own scale, the mission's AI against AI and team scales,
    // and 1 plus the conductor weight for shooters other than player aircraft. A weight of 0.5
    // thus adds half again.
    float scale = source->GetDamageScale();
    const meGameState* state = meGameState::GetInstance();
    if (const aiMissionSpec* mission = state != nullptr ? state->GetMissionSpec() : nullptr)
    {
        if (target->type == aiEntityType_ComplexAIAircraft && source->type == aiEntityType_ComplexAIAircraft)
            scale *= mission->GetAIVsAIDamageScale();
        scale *= mission->GetDamageScale(source->team, target->team);
    }
    if (source->type != aiEntityType_PlayerAircraft && s_world != nullptr && s_world->conductorWeight != nullptr)
        scale *= 1.0f + s_world->conductorWeight(*target);
    record.m_amount *= scale;

    // Runs after the scales but before the falloff, so the record passed in still carries the
    // amount undiminished by distance.
    if (o->type == aiEntityType_ComplexAIAircraft || target->type == aiEntityType_Ship)
        FillDamageFromSphere(*target, record, sphere, hitZoneDamage, 0.0f);

    const float r = model->GetScaledRadius() * size;
    // Distance is measured to the target's scaled radius rather than its centre. With sphere
    // radius 20, distance 15 and target radius 5, e is 10 and half the damage remains; at distance
    // 30, e is clamped to 20 and nothing does. The division relies on inert having ruled out a
    // radius of 0.
    const float e = std::clamp(phyLength(phySub(sphere.centre, targetPosition)) - r, 0.0f, sphere.radius);
    record.m_amount *= 1.0f - e / sphere.radius;

    // Comes last so that it overrides every scale and the falloff.
    if ((flags & wsProjectileFlag_RemoteFired) != 0 || CutsceneActive())
        record.m_amount = kTokenDamage;
    maMatrix4x4_InverseTransformPoint(&record.m_localSpaceImpactPoint, world, sphere.centre);
    target->TakeDamage(record);
    ++damagedCount;
    return 1;
}

bool wsAreaOfEffect_Apply(const maVector3D& centre, float radius, float damage, float hitZoneDamage,
                          int32_t sourceEntity, int32_t weaponType, uint32_t flags, bool groundBurst, bool lingering,
                          const char* weaponName, int32_t ignoredEntity, const maAlignedBox* box)
{
    const float now = s_world != nullptr && s_world->gameTime != nullptr ? s_world->gameTime() : 0.0f;
    const char* normal = nullptr;
    const char* ground = nullptr;
    EffectNames(weaponType, weaponName, &normal, &ground);
    wsRecentExplosionList* recent = wsAreaOfEffect_GetRecentList(weaponType);
    // Kinds without a recent list, such as flak, show every burst. TryAdd records the burst as it
    // tests, so it must be called just once per burst and only when there is an effect to show.
    if (normal != nullptr && (recent == nullptr || recent->TryAdd(now, centre)))
    {
        // Counted before the start is tried, so shown includes the effects that failed to start.
        if (weaponType >= 0 && weaponType < wsWeaponType_Count)
            ++s_counts.shown[weaponType];
        slEffectInstance* effect = wsEffect_Start(groundBurst ? ground : normal, centre, nullptr);
        if (effect == nullptr)
        {
            ++s_counts.notCreated;
            if (crLog_ShouldReportRepeat(2, int32_t(s_counts.notCreated)))
                crLog_Warning("Effect instance not created, weaponType %d?!?", weaponType);
        }
        wsEffect_Release(effect);
    }
    // The effect has been shown by now; only the damage to city and entities is left out.
    if ((flags & wsProjectileFlag_RemoteFired) != 0 || CutsceneActive())
        return true;
    SphereDamageTestVisitor visitor(centre, radius, damage, hitZoneDamage, sourceEntity, weaponType, flags,
                                    ignoredEntity, box);
    // The little people come with their manager. The city takes the visitor's sphere and a copy
    // of its record.
    const evEvent_DamageEffect cityRecord = visitor.damage;
    // Uses the visitor's sphere rather than the arguments, since a given box may have replaced
    // centre and radius.
    gfxEnvironment_ApplySphereDamage(visitor.sphere.centre, visitor.sphere.radius, cityRecord);
    // Without lingering the entities are not visited here, and the result is false even though the
    // city was damaged.
    if (!lingering)
        return false;
    aiQueryManager::VisitEntitiesInBox(visitor.box, visitor);
    return visitor.hitOtherTeam != 0;
}

void wsAreaOfEffect_LoadSmokeEffects() {}
void wsAreaOfEffect_LoadBombEffects() {}
void wsAreaOfEffect_LoadRocketEffects() {}
void wsAreaOfEffect_LoadTorpedoEffects() {}
void wsAreaOfEffect_ReleaseSmokeEffects() {}
void wsAreaOfEffect_ReleaseBombEffects() {}
void wsAreaOfEffect_ReleaseRocketEffects() {}
void wsAreaOfEffect_ReleaseTorpedoEffects() {}
