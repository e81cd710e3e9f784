// The damage of a projectile that strikes an entity: team scales, range falloff, hits to kill,
// token level, the player's protection and cheats, then the damage record for the target.

#include <algorithm>
#include <cfloat>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "PHY_VectorOps.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Ceiling for the hits of step 13. It is above zero, so such a hit can still hand the target a
// record with an amount in it.
constexpr float kProjectileDamageTokenDamage = 0.0001f;

const aiMissionSpec* MissionSpec()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionSpec() : nullptr;
}

// Gives zero when there is no location or the location has no template, so the std::max in step 5
// then leaves the zone damage as it was.
float TemplateMaxHealth(const cnHitLocation* location)
{
    return location != nullptr && location->GetTemplate() != nullptr ? location->GetTemplate()->MaxHealth : 0.0f;
}
} // namespace

// Body and zone damage go through the same factors, so the ratio set by the spec is kept.
// projectile.spec must not be null here; ApplyEntityDamage tests it first.
wsProjectileDamage wsProjectile_DamageAtRange(const aiEntity* target, const wsProjectile& projectile, float scale)
{
    const wsWeaponSpec& spec = *projectile.spec;
    wsProjectileDamage damage{spec.Damage, spec.HitZoneDamage};
    const float d = projectile.distanceTravelled;
    const float s = spec.DamageStartFalloffDistance;
    const float r = spec.DamageRange;
    // Falloff is linear, from full damage at s to none at r: with s 200, r 600 and d 300, keep is
    // 1 - 100 / 400 = 0.75. Testing s < r keeps the divisor above zero; a spec with s at or past r
    // has no falloff.
    if (d > s && s < r)
    {
        // Past r the quotient exceeds 1, and the max stops the damage from turning negative.
        const float keep = std::max(0.0f, 1.0f - (d - s) / (r - s));
        damage.health *= keep;
        damage.zone *= keep;
    }
    // The projectile's own scale counts only against an aircraft that is not taxiing. For other
    // targets, or a null one, the cast gives null and the caller's scale stands alone.
    const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(target);
    if (aircraft != nullptr && !aircraft->IsTaxiing && projectile.damageScale != 1.0f)
        scale *= projectile.damageScale;
    damage.health *= scale;
    damage.zone *= scale;
    return damage;
}

// Each step changes the result of the ones before it, so their order is part of the result. The
// target gets one record at the end, or none when the manager, spec or target is missing or the
// draw of step 10 fails.
void wsProjectilePool::ApplyEntityDamage(wsProjectile& projectile)
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr || projectile.spec == nullptr)
        return;
    aiEntity* target = projectile.hitEntity != wsProjectile_NoEntity ? entities->GetEntity(projectile.hitEntity) : nullptr;
    if (target == nullptr)
        return;
    const int32_t sourceId = projectile.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.sourceEntity);
    const aiEntity* source = sourceId >= 0 ? entities->GetEntity(sourceId) : nullptr;
    const wsWeaponSpec& spec = *projectile.spec;
    const bool playerFired = (projectile.flags & wsProjectileFlag_PlayerFired) != 0;
    const int32_t playerId = entities->GetPlayerEntityId();
    const bool targetIsPlayer = target->type == aiEntityType_PlayerAircraft;

    // 1. Token level.
    const float level = m_world.tokenLevel != nullptr ? m_world.tokenLevel(*target) : 0.0f;
    // A level of 0.5 gives a multiplier of 1.5 and no forced kill; from 1.0 on the kill is forced.
    bool forcedKill = level >= 1.0f;
    float multiplier = level + 1.0f;
    if (playerFired || (source != nullptr && aiTeam_AreFriends(source->team, target->team)))
    {
        // The player's shots and hits between friends get nothing from the token level, so both
        // results go back to neutral.
        multiplier = 1.0f;
        forcedKill = false;
    }
    // 2. The hit tests never report the firing entity.
    if (sourceId >= 0 && sourceId == int32_t(projectile.hitEntity) && sourceId == playerId)
        crLog_Fatal("Player entity %d was about to shoot himself in the foot. In order to prevent this, we removed "
                    "the universe.",
                    sourceId);
    // 3. Mission scales.
    float scale = 1.0f;
    // The factors multiply: an AI against AI scale of 0.5 and a team scale of 0.8 give 0.4.
    // Without a source there is no team to look up, and the scale stays 1.
    if (const aiMissionSpec* mission = MissionSpec())
    {
        if (source != nullptr && source->type == aiEntityType_ComplexAIAircraft &&
            target->type == aiEntityType_ComplexAIAircraft)
            scale *= mission->GetAIVsAIDamageScale();
        if (source != nullptr)
            scale *= mission->GetDamageScale(source->team, target->team);
    }
    if (source != nullptr)
        scale *= source->GetDamageScale();
    // 4. Range falloff.
    wsProjectileDamage damage = wsProjectile_DamageAtRange(target, projectile, scale);
    cnCollisionModel* model = target->GetCollisionModel();
    cnHitLocation* location = model != nullptr ? model->GetHitLocation(projectile.hitBoxValue) : nullptr;
    // 5. Hits to kill.
    if (projectile.hitsToKill > 0 && target->type != aiEntityType_Building && target->type != aiEntityType_LandMark)
    {
        // A floor, not a fixed amount: 100 max health and 4 hits to kill give at least 25, while a
        // damage of 40 stays 40. Coming after the falloff, it holds at long range too.
        damage.health = std::max(damage.health, target->GetMaxHealth() / float(projectile.hitsToKill));
        damage.zone = std::max(damage.zone, location != nullptr ? TemplateMaxHealth(location) : damage.health);
    }
    // 6.
    damage.health *= multiplier;
    damage.zone *= multiplier;
    // 7. Impact geometry in the target's frame.
    const maMatrix4x4 world = target->GetWorldMatrix();
    maVector3D direction;
    // Taken from the new position back to the previous one, so the vector points to where the
    // projectile came from.
    maMatrix4x4_InverseTransformVector(&direction, world, phySub(projectile.previousPosition, projectile.position));
    maVector3D::SafeNormalised(&direction, direction, maVector3D(0.0f, 0.0f, 0.0f));
    maVector3D impact;
    maMatrix4x4_InverseTransformPoint(&impact, world, projectile.position);
    if (location != nullptr && location->IsAceKillTarget())
        impact = location->GetTemplate()->GetCentre();
    // 8. A struck part that still holds takes the hit for the body.
    if (!targetIsPlayer)
    {
        // Body damage is dropped while the part has health left; the zone damage is kept. The
        // player's aircraft takes both, with its zone damage rescaled: at 200 max health it is
        // multiplied by 50 / 200 = 0.25.
        if (location != nullptr && location->GetTemplateHealth() > 0.0f)
            damage.health = 0.0f;
    }
    else if (target->GetMaxHealth() > 0.0f)
        damage.zone = damage.zone * 50.0f / target->GetMaxHealth();
    // 9. The player's cheats.
    if (playerFired)
    {
        // The cheats do not stack. The first active one in the order 3, 2, 4 wins, so 3 and 4
        // together give 4 times the damage, not 40.
        if (meGameState::IsCheatActiveNow(3))
        {
            damage.health *= 4.0f;
            damage.zone *= 4.0f;
        }
        else if (meGameState::IsCheatActiveNow(2))
        {
            damage.health *= 0.5f;
            damage.zone *= 0.5f;
        }
        else if (meGameState::IsCheatActiveNow(4))
        {
            damage.health *= 10.0f;
            damage.zone *= 10.0f;
        }
    }
    // 10. The player's protection.
    if (targetIsPlayer)
    {
        // A protection factor of 0.3 leaves a chance of 0.7: a draw of 0.65 hits, one of 0.7 does
        // not. The half-chance flag ignores the factor. A failed draw drops the whole record, a
        // forced kill included.
        const float draw = utlRandom_Float(utlRandom_GetCurrent());
        float chance = 0.5f;
        if ((projectile.flags & wsProjectileFlag_HalfChanceOnPlayer) == 0)
            chance = 1.0f - (m_world.protectionFactor != nullptr ? m_world.protectionFactor(sourceId) : 0.0f);
        if (!(draw < chance))
            return;
    }
    // 11. Network game modifiers come with networked play.
    // 12. Flags.
    uint32_t flags = 0;
    if (forcedKill)
        flags |= evDamageFlag_AceKill | evDamageFlag_ProjectileAceKill;
    if (projectile.damageScale > 1.0f)
        flags |= evDamageFlag_Multiplied;
    if ((projectile.flags & wsProjectileFlag_DiveRelease) != 0)
        flags |= evDamageFlag_DiveBomb;
    // 13. Remote and cutscene hits only touch.
    const bool cutscene = m_world.cutsceneActive != nullptr && m_world.cutsceneActive();
    if ((projectile.flags & wsProjectileFlag_RemoteFired) != 0 || cutscene)
    {
        // std::min never raises the damage, so a body damage set to zero in step 8 stays zero.
        damage.health = std::min(damage.health, kProjectileDamageTokenDamage);
        damage.zone = std::min(damage.zone, kProjectileDamageTokenDamage);
    }
    // 14. A forced kill takes everything.
    float amount = damage.health;
    float zone = damage.zone;
    // Coming after the cap and the part rule, this replaces their results with the full health of
    // the body and, if one was struck, of the part.
    if (forcedKill)
    {
        amount = target->GetMaxHealth();
        if (location != nullptr)
            zone = TemplateMaxHealth(location);
    }
    // 15.
    const evEvent_DamageEffect record(sourceId, int32_t(projectile.hitEntity), amount, zone, impact, direction,
                                      projectile.hitBoxValue, flags, spec.Type);
    target->TakeDamage(record);
}
