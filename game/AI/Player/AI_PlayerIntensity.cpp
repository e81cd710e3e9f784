/*
 * Feeds combat events into the attached control and turns them, together with enemy counts, into a
 * target intensity. The event listeners are plain functions, so they reach the control through
 * s_attached, which Attach sets and Detach clears. An event overwrites its contribution and
 * restarts that contribution's timer. Update then ages the contributions, adds the presence of
 * nearby enemies and returns the sum, which Step approaches by fixed amounts. Hits on the player
 * arrive through aiPlayerIntensity_OnPlayerAttacked instead of a listener.
 */
#include "AI/Player/AI_PlayerIntensity.h"

#include <algorithm>
#include <cmath>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Events/EV_EventQueue.h"


namespace
{
aiPlayerIntensityControl* s_attached = nullptr;

const aiEntity* IntensityEntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

int32_t IntensityLocalPlayerId()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetPlayerEntityId() : -1;
}

bool IsAceAircraft(const aiEntity* entity)
{
    // dynamic_cast of null gives null, so a missing entity and one that is no aircraft both count
    // as not an ace.
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    return aircraft != nullptr && aircraft->HasModelSkin();
}

void OnEntityDying(const void* payload)
{
    if (s_attached == nullptr)
        return;
    const auto& dying = *static_cast<const evEvent_EntityDying*>(payload);
    const aiEntity* player = IntensityEntityOf(IntensityLocalPlayerId());
    // Without a player entity the death is judged against the neutral team.
    const aiTeam playerTeam = player != nullptr ? player->team : aiTeam_Neutral;
    s_attached->OnDeath(aiTeam_AreNotEnemies(aiTeam(dying.m_targetTeam), playerTeam),
                        IsAceAircraft(IntensityEntityOf(dying.m_target)));
}

void OnPlayerAttack(int32_t entityId)
{
    // IntensityLocalPlayerId returns -1 when there is no manager, so an event carrying -1 would
    // match it without the separate test.
    if (s_attached == nullptr || entityId == -1 || entityId != IntensityLocalPlayerId())
        return;
    const aiPlayerTargetSelector* selector = aiPlayerTargets_GetLocal();
    const aiEntity* target = selector != nullptr ? IntensityEntityOf(selector->GetCurrentTargetId()) : nullptr;
    s_attached->OnAttack(target == nullptr ? 0 : (IsAceAircraft(target) ? 2 : 1));
}

void OnFiringStarted(const void* payload)
{
    OnPlayerAttack(static_cast<const evEvent_FiringStarted*>(payload)->entityId);
}

void OnFiringStopped(const void* payload)
{
    // Ceasing fire counts like opening it: the target is looked up again and the window restarts,
    // so the contribution outlasts the burst.
    OnPlayerAttack(static_cast<const evEvent_FiringStopped*>(payload)->entityId);
}

// Advances a contribution's timer; past its window the contribution and timer return to 0.
void Age(float& contribution, float& timer, float window, float timeStep)
{
    // An idle contribution leaves its timer alone. The window test below is strict: with a window
    // of 4 and steps of 1, the contribution still counts at 4 and drops at 5.
    if (!(contribution > 0.0f))
        return;
    timer += timeStep;
    if (timer > window)
    {
        contribution = 0.0f;
        timer = 0.0f;
    }
}
} // namespace

void aiPlayerIntensityControl::Attach()
{
    if (s_attached == this)
        return;
    Detach();
    // Detach acts only on the attached control, so the previous one has to remove the shared
    // listeners itself before they are added again.
    if (s_attached != nullptr)
        s_attached->Detach();
    evEventManager* events = evEventManager::GetInstance();
    // Without an event manager no control is attached, and the former one has already let go.
    if (events == nullptr)
        return;
    events->AddEntityDyingListener(&OnEntityDying);
    events->AddFiringStartedListener(&OnFiringStarted);
    events->AddFiringStoppedListener(&OnFiringStopped);
    s_attached = this;
}

void aiPlayerIntensityControl::Detach()
{
    // The listeners serve whichever control is attached, so another control must not remove them.
    if (s_attached != this)
        return;
    s_attached = nullptr;
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->RemoveEntityDyingListener(&OnEntityDying);
        events->RemoveFiringStartedListener(&OnFiringStarted);
        events->RemoveFiringStoppedListener(&OnFiringStopped);
    }
}

bool aiPlayerIntensityControl::IsAttached() const
{
    return s_attached == this;
}

void aiPlayerIntensityControl::Reset()
{
    presence = death = attacked = attacking = 0.0f;
    attackedTimer = attackingTimer = deathTimer = 0.0f;
}

void aiPlayerIntensityControl::OnAttacked(int32_t aces, int32_t others)
{
    // Overwrites rather than adds up. With weights 0.3 and 0.1, one ace and two others give 0.5; a
    // later hit with no attackers in range sets it to 0.
    attacked = float(aces) * AttackedByEnemySquadLeader + float(others) * AttackedByEnemy;
    attackedTimer = 0.0f;
}

void aiPlayerIntensityControl::OnDeath(bool friendly, bool aceAircraft)
{
    death = friendly ? DeathFriendly : (aceAircraft ? DeathEnemySquadLeader : DeathEnemy);
    deathTimer = 0.0f;
}

void aiPlayerIntensityControl::OnAttack(int32_t targetKind)
{
    attacking = targetKind == 2 ? AttackingEnemySquadLeader : (targetKind == 1 ? AttackingEnemy : 0.0f);
    attackingTimer = 0.0f;
}

float aiPlayerIntensityControl::Update(float timeStep, int32_t enemies, int32_t aces)
{
    // Ageing comes before the sum, so a contribution whose window ends in this step no longer
    // counts.
    Age(death, deathTimer, TimeLastDeathValid, timeStep);
    Age(attacked, attackedTimer, TimeLastAttackedValid, timeStep);
    Age(attacking, attackingTimer, TimeLastAttackValid, timeStep);
    // enemies includes the aces, so they are taken out before the ordinary weight applies.
    // Presence has no timer because it is recomputed on each call.
    presence = float(aces) * PresenceEnemySquadLeader + float(enemies - aces) * PresenceEnemy;
    // Only presence is limited to 0..1, so the target can exceed 1: presence 1.4 with death 0.5
    // gives 1.5.
    return std::clamp(presence, 0.0f, 1.0f) + death + attacked + attacking;
}

float aiPlayerIntensityControl::Step(float intensity, float target) const
{
    // The amounts are per call, not scaled by time. An equal target steps down, so the value
    // hovers around a steady target instead of resting on it.
    return target > intensity ? intensity + IntensityIncreasePerUpdate : intensity - IntensityDecreasePerUpdate;
}

aiPlayerIntensityControl* aiPlayerIntensityControl_Find()
{
    return static_cast<aiPlayerIntensityControl*>(aiSettings_FindRecord("global/playerintensitycontrolsettings",
                                                                        aiPlayerIntensityControl::GetStaticObjectType(),
                                                                        "the player's combat intensity stays 0"));
}

void aiPlayerIntensity_OnPlayerAttacked(aiPlayerIntensityControl& control, const aiEntity& player)
{
    int32_t aces = 0;
    int32_t others = 0;
    if (const aiTokens* tokens = aiTokens_OfEntity(player.GetId()))
    {
        const maVector3D at = player.GetPosition();
        const float range = control.PresenceDistance;
        for (uint32_t holder : tokens->onMe[aiTokenType_Attack])
        {
            const aiEntity* attacker = holder == aiTokens_Empty ? nullptr : IntensityEntityOf(int32_t(holder));
            // Covers empty slots, ids without an entity and holders that are not aircraft, since
            // the cast yields null for each.
            if (dynamic_cast<const aiAircraftEntity*>(attacker) == nullptr)
                continue;
            const maVector3D p = attacker->GetPosition();
            const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
            // Compares squares to avoid a square root; an attacker exactly at the range still
            // counts.
            if (dx * dx + dy * dy + dz * dz > range * range)
                continue;
            ++(IsAceAircraft(attacker) ? aces : others);
        }
    }
    // Also called with no tokens or no attacker in range; the zero counts then clear the attacked
    // contribution.
    control.OnAttacked(aces, others);
}

float aiPlayerIntensity_UpdateForPlayer(aiPlayerIntensityControl& control, const aiEntity& player, float timeStep)
{
    int32_t enemies = 0;
    int32_t aces = 0;
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
    {
        // Both counts use the same distance, so that Update can subtract the aces from the
        // enemies. Without a query manager both stay 0, but the timers still advance.
        enemies = int32_t(queries->CountEnemiesNear(player.GetId(), control.PresenceDistance));
        aces = int32_t(queries->CountEnemyAcesNear(player.GetId(), control.PresenceDistance));
    }
    return control.Update(timeStep, enemies, aces);
}
