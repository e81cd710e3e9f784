/*
 * Turns combat events into statistics and points held by a statistics collector. The listener
 * registers free functions with the event queue; each casts its payload, looks up the current
 * collector and passes both to the rule for that event. Damage builds up contributions on the
 * target's record, and the dying rule later reads them to find an assist. Point rates must be set
 * on a record, at mission start or entity creation, before damage or kills can pay by them.
 * Mission end adds the local player's values to the profile once, and unloading logs the tally.
 */
#include "Metagame/Simulation/ME_StatisticsEventListener.h"

#include <cstdio>

#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Registered for events that change no statistic here, so they have a listener that leaves the
// collector untouched.
void meStatistics_Ignore(const void*) {}

// Ties the push and pop of the metagame memory pool to a scope, so each return after its
// construction pops the pool again. The rules create it after their first early exits and before
// they change the collector.
struct meStatisticsRulesPool
{
    meStatisticsRulesPool() { coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame); }
    ~meStatisticsRulesPool() { coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame); }
};

// Negative ids are rejected before the lookup, so a killer id of -1 gives null just as a missing
// manager does. Callers test for null instead of checking the id themselves.
const aiEntity* meStatistics_Entity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

// Gives both the time stored with a damage contribution and the time an assist is measured
// against, so the two can be subtracted. Network games use the shared network time, others the
// mission time; without a mission it is 0.
float meStatistics_Now()
{
    if (aiNetwork_IsNetworkGame())
        return ngTimeManager::GetNetworkTime();
    const aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? float(mission->GetMissionTime()) : 0.0f;
}

// A player's aircraft, also once it began dying: an aircraft is a DyingAircraft by the time its
// dying event is dispatched, so one that flies for the local player or a network player's slot
// still counts as a player aircraft.
bool meStatistics_IsPlayerAircraft(const aiEntity& entity)
{
    if (entity.type == aiEntityType_PlayerAircraft)
        return true;
    if (entity.type != aiEntityType_DyingAircraft)
        return false;
    // A dying aircraft no longer has the player type, so ownership decides: a slot below the slot
    // count means a network player flies it.
    if (aiNetwork_IsNetworkGame())
        return aiNetwork_FindNetPlayerByEntity(entity.GetId()) < aiNetwork_SlotCount;
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->GetPlayerEntityId() == entity.GetId();
}

// Selects the sources whose damage earns points. It lists the same three types that the kill
// category counts as bombers.
bool meStatistics_IsBomberKind(aiUnitType unit)
{
    return unit == aiUnitType_FighterBomber || unit == aiUnitType_DiveBomber || unit == aiUnitType_Bomber;
}

// The aircraft of the player slot whose squad holds the AI wingman; -1 without one.
int32_t meStatistics_SquadLeader(const aiEntity& entity)
{
    if (entity.type != aiEntityType_ComplexAIAircraft)
        return -1;
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr ? squads->FindSquadOfEntity(entity.GetId()) : nullptr;
    // An owner index at or above the player maximum is no player slot, so a wingman of such a
    // squad has no leader to credit.
    if (squad == nullptr || squad->GetOwnerPlayerIndex() >= aiNetwork_MaxPlayers)
        return -1;
    // Outside network games there is just the local player, so a squad with a player owner leads
    // to that player's aircraft whatever the index is.
    if (!aiNetwork_IsNetworkGame())
    {
        const meGameState* state = meGameState::GetInstance();
        return state != nullptr ? state->GetPlayerEntityId() : -1;
    }
    return aiNetwork_GetNetPlayerEntity(squad->GetOwnerPlayerIndex());
}

// The player slot of an entity: its network slot, or 0 for the local player outside network games.
int32_t meStatistics_SlotOf(int32_t entityId)
{
    if (aiNetwork_IsNetworkGame())
    {
        // Negative ids skip the search and become the no-slot value. The range test then turns
        // whatever is not a slot below the count into -1, the single failure value callers see.
        const uint8_t slot = entityId >= 0 ? aiNetwork_FindNetPlayerByEntity(entityId) : aiNetwork_NoSlot;
        return slot < aiNetwork_SlotCount ? int32_t(slot) : -1;
    }
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->GetPlayerEntityId() == entityId ? 0 : -1;
}

// Gathers what the database needs to price an entity. The strings come from the entity's own
// storage through c_str(), so the facts are used at once, while the entity is at hand.
meStatisticsEntityFacts meStatistics_FactsOf(const aiEntity& entity)
{
    meStatisticsEntityFacts facts;
    facts.modelName = entity.modelName.c_str();
    facts.entityType = int32_t(entity.type);
    facts.logicPropertiesId = entity.logicPropertiesID.c_str();
    facts.maxHealth = entity.GetMaxHealth();
    return facts;
}

void meStatistics_SetPointValues(meStatisticsRecord& record, const meStatisticsDatabase& database, const aiEntity& entity)
{
    const meStatisticsEntityFacts facts = meStatistics_FactsOf(entity);
    // The order is kill, AI kill, damage, AI damage. The plain values pay the unit that did the
    // deed, while the AI values pay the player leading the wingman that did it, so swapping two of
    // them would pay the wrong side.
    record.SetPointValues(database.GetPointValue(facts, meStatisticsPointValue_Kill),
                          database.GetPointValue(facts, meStatisticsPointValue_AIKill),
                          database.GetPointValue(facts, meStatisticsPointValue_Damage),
                          database.GetPointValue(facts, meStatisticsPointValue_AIDamage));
}

// Points and their capped resource points to the owner; the team's points when asked.
void meStatistics_Award(meStatisticsCollector& collector, int32_t owner, float points, int32_t team, bool broadcast)
{
    // The cap is asked for before anything is added, so this award cannot influence its own limit.
    // Only the resource points use the capped figure; the awarded points and the team total take
    // the amount as passed in.
    const float capped = collector.CapAward(owner, points);
    // The broadcast path adds to the team without testing it, so its caller must pass a real team.
    // Only the local path accepts -1 for no team.
    if (broadcast)
    {
        collector.AddToStatisticAndBroadcast(owner, meStatistic_PointsAwarded, points);
        collector.AddToStatisticAndBroadcast(owner, meStatistic_ResourcePointsAwarded, capped);
        collector.AddToTeamStatisticAndBroadcast(team, meTeamStatistic_PointsAwarded, points);
        return;
    }
    collector.AddToStatistic(owner, meStatistic_PointsAwarded, points);
    collector.AddToStatistic(owner, meStatistic_ResourcePointsAwarded, capped);
    if (team >= 0)
        collector.AddToTeamStatistic(team, meTeamStatistic_PointsAwarded, points);
}

// Keeps the owner's statistic and the matching team statistic together, so that one kill raises
// both under the same heading.
struct meKillCategory
{
    int32_t statistic;
    int32_t teamStatistic;
};

// The kill category of the victim's unit type; statistic -1 for none.
meKillCategory meStatistics_KillCategory(aiUnitType unit)
{
    // Types not listed fall to the default and still count as kills, just without a category. A
    // new unit type needs a case here to be counted in one.
    switch (unit)
    {
    case aiUnitType_FighterBomber:
    case aiUnitType_DiveBomber:
    case aiUnitType_Bomber:
        return {meStatistic_KillsVersusBombers, meTeamStatistic_KillsVersusBombers};
    case aiUnitType_Fighter:
    case aiUnitType_NightFighter:
        return {meStatistic_KillsVersusFighters, meTeamStatistic_KillsVersusFighters};
    case aiUnitType_Building:
    case aiUnitType_Car:
    case aiUnitType_FlakGun:
    case aiUnitType_Spotlight:
    case aiUnitType_AATurret:
    case aiUnitType_LittlePeople:
        return {meStatistic_KillsVersusLandUnits, meTeamStatistic_KillsVersusLandUnits};
    case aiUnitType_Ship:
        return {meStatistic_KillsVersusSeaUnits, meTeamStatistic_KillsVersusSeaUnits};
    default:
        return {-1, -1};
    }
}
} // namespace

// ---- the listener

// The network game's slot of an entity, for the collector's ace-mode operations.
int32_t meStatistics_FindSlot(int32_t entityId)
{
    // Differs from the slot lookup it calls outside network games: there the local player would be
    // slot 0, but this returns -1, so no ace-mode slot is found.
    return aiNetwork_IsNetworkGame() ? meStatistics_SlotOf(entityId) : -1;
}

// A second listener is reported but still becomes the instance. Without an event manager nothing
// is registered. Each pair added here is removed with the same event type and function in the
// destructor, so a change to one list needs the same change in the other.
meStatisticsEventListener::meStatisticsEventListener()
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
    meStatisticsCollector::SetSlotFinder(&meStatistics_FindSlot);
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->AddListener(evEventType_DamageEffect, &meStatistics_OnDamageEvent);
        events->AddListener(evEventType_EntityDying, &meStatistics_OnEntityDyingEvent);
        events->AddListener(evEventType_AceKillActivated, &meStatistics_Ignore);
        events->AddListener(evEventType_AceKillStateChange, &meStatistics_Ignore);
        events->AddListener(evEventType_ProjectileFired, &meStatistics_OnProjectileLaunchedEvent);
        events->AddListener(evEventType_ProjectileRemoved, &meStatistics_Ignore);
        events->AddListener(evEventType_CityscapeDamage, &meStatistics_Ignore);
        events->AddListener(evEventType_LandMark, &meStatistics_Ignore);
    }
}

meStatisticsEventListener::~meStatisticsEventListener()
{
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->RemoveListener(evEventType_DamageEffect, &meStatistics_OnDamageEvent);
        events->RemoveListener(evEventType_EntityDying, &meStatistics_OnEntityDyingEvent);
        events->RemoveListener(evEventType_AceKillActivated, &meStatistics_Ignore);
        events->RemoveListener(evEventType_AceKillStateChange, &meStatistics_Ignore);
        events->RemoveListener(evEventType_ProjectileFired, &meStatistics_OnProjectileLaunchedEvent);
        events->RemoveListener(evEventType_ProjectileRemoved, &meStatistics_Ignore);
        events->RemoveListener(evEventType_CityscapeDamage, &meStatistics_Ignore);
        events->RemoveListener(evEventType_LandMark, &meStatistics_Ignore);
    }
    // Clears the instance only if it is still this object, so destroying an older listener does
    // not unset a newer one.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

// The payload arrives untyped, so the cast is right only because this function is registered for
// the damage event alone. The other wrappers depend on their registration in the same way. Without
// a collector the event is dropped.
void meStatistics_OnDamageEvent(const void* payload)
{
    if (meStatisticsCollector* collector = meGameState::GetStatistics())
        meStatistics_OnDamage(*collector, *static_cast<const evEvent_DamageEffect*>(payload));
}

void meStatistics_OnEntityDyingEvent(const void* payload)
{
    if (meStatisticsCollector* collector = meGameState::GetStatistics())
        meStatistics_OnEntityDying(*collector, *static_cast<const evEvent_EntityDying*>(payload));
}

void meStatistics_OnProjectileLaunchedEvent(const void* payload)
{
    if (meStatisticsCollector* collector = meGameState::GetStatistics())
        meStatistics_OnProjectileLaunched(*collector, *static_cast<const evEvent_ProjectileFired*>(payload));
}

void meStatistics_OnPlayerLeftEvent(const void* payload)
{
    if (meStatisticsCollector* collector = meGameState::GetStatistics())
        meStatistics_OnPlayerLeft(*collector, *static_cast<const evEvent_NetworkPlayerLeft*>(payload));
}

// ---- the rules

void meStatistics_OnDamage(meStatisticsCollector& collector, const evEvent_DamageEffect& damage)
{
    const aiEntity* source = meStatistics_Entity(damage.m_source);
    const aiEntity* target = meStatistics_Entity(damage.m_target);
    if (source == nullptr || target == nullptr)
        return;
    meStatisticsRulesPool pool;
    // The contribution is stored before the bomber and enemy tests below, because assists count
    // damage from other aircraft types too. Its time comes from the same clock the dying rule
    // reads.
    if (meStatisticsRecord* record = collector.FindRecord(damage.m_target))
        collector.AddContribution(*record, damage.m_source, damage.m_amount, damage.m_weaponType, meStatistics_Now());

    if (!meStatistics_IsBomberKind(source->GetUnitType()) || !aiTeam_AreEnemies(source->team, target->team))
        return;
    // The rate is read from the target's record, so the target decides what its damage is worth.
    // With a rate of 0.2, 50 damage gives 10 points.
    const float points = damage.m_amount * collector.GetStatistic(damage.m_target, meStatistic_CurrentDamagePercent);
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // points.
    if (!(points > 0.0f))
        return;
    // The points pass the cap before the award, so here the awarded points and the team total are
    // limited too, unlike a kill's, where only the resource points are.
    meStatistics_Award(collector, damage.m_source, collector.CapAward(damage.m_source, points), int32_t(source->team),
                       false);
    const int32_t leader = meStatistics_SquadLeader(*source);
    if (leader < 0)
        return;
    // The leader is paid by the target's AI rate, on top of the wingman's own points. With a rate
    // of 0.1, 50 damage gives the leader 5 points.
    const float leaderPoints =
        damage.m_amount * collector.GetStatistic(damage.m_target, meStatistic_CurrentDamagePercentAI);
    // Team -1 leaves the team total alone, since the wingman's award has already added this hit to
    // it.
    if (leaderPoints > 0.0f)
        meStatistics_Award(collector, leader, collector.CapAward(leader, leaderPoints), -1, false);
}

void meStatistics_OnEntityDying(meStatisticsCollector& collector, const evEvent_EntityDying& dying)
{
    const int32_t victimId = dying.m_target;
    const int32_t killerId = dying.m_fatalDamage.m_source;
    const aiEntity* victim = meStatistics_Entity(victimId);
    const bool network = aiNetwork_IsNetworkGame();
    // In a network game, only a victim known to be a player aircraft, or one whose entity cannot
    // be found, gets past this point. Deaths of other units change no statistic there.
    if (network && victim != nullptr && !meStatistics_IsPlayerAircraft(*victim))
        return;
    meStatisticsRulesPool pool;
    // The death time is taken from the event, not from the local clock at the moment of handling.
    if (network && victim != nullptr)
        if (mePlayerStatisticsRecord* player = collector.GetPlayerRecord(meStatistics_SlotOf(victimId)))
            player->timeOfLastDeath = dying.m_time;

    // Assist: the player aircraft that did the most recent enough damage, other than the killer.
    meStatisticsRecord* victimRecord = collector.FindRecord(victimId);
    // An assist needs a killer, or a fatal hit with bit 2 or bit 3 of its flags set, as well as a
    // record for the victim to read contributions from.
    if ((killerId != -1 || (dying.m_fatalDamage.m_flags & 0xCu) != 0) && victimRecord != nullptr)
    {
        const float now = meStatistics_Now();
        int32_t best = -1;
        float bestDamage = 0.0f;
        // Keeps the largest contribution among player aircraft that still exist, did not make the
        // kill and hit within the time limit. If A did 40 damage, B 60 and C 90, and C is the
        // killer, B gets the assist. The comparison is strict, so on equal damage the first one
        // visited stays.
        collector.ReleaseContributions(*victimRecord, [&](const meDamageContribution& contribution) {
            const aiEntity* attacker = meStatistics_Entity(contribution.attacker);
            if (contribution.attacker != killerId && attacker != nullptr && meStatistics_IsPlayerAircraft(*attacker) &&
                contribution.damage[0] > bestDamage && now - contribution.lastHitTime < collector.GetAssistTimeLimit())
            {
                best = contribution.attacker;
                bestDamage = contribution.damage[0];
            }
        });
        // The contributions are gone through on each machine that handles the death, but the award
        // is made only where the victim is simulated. It is broadcast for that reason; awarding on
        // each machine as well would count one assist several times.
        if (best >= 0 && aiNetwork_IsSimulatedLocally(victimId))
        {
            // The assist pays a fraction of the victim's kill value: a value of 200 and a fraction
            // of 0.25 give 50 points. The assisting aircraft was already resolved in the search
            // above, so its team is read without another null test.
            const float points =
                collector.GetStatistic(victimId, meStatistic_CurrentPointsForKillValue) * collector.GetAssistPointsFraction();
            collector.AddToStatisticAndBroadcast(best, meStatistic_Assists, 1.0f);
            meStatistics_Award(collector, best, points, int32_t(meStatistics_Entity(best)->team), true);
        }
    }

    // Kill: only of an enemy.
    const aiEntity* killer = meStatistics_Entity(killerId);
    // Both entities must still be found and be on enemy teams. Killing a friend adds no kill and
    // no points, but the death below is still counted.
    if (killer != nullptr && victim != nullptr && aiTeam_AreEnemies(killer->team, victim->team))
    {
        const int32_t team = int32_t(killer->team);
        const bool rocket = dying.m_fatalDamage.m_weaponType == 3;
        collector.AddToStatistic(killerId, meStatistic_Kills, 1.0f);
        collector.AddToStatistic(killerId, meStatistic_ConsecutiveKills, 1.0f);
        // Raised along with the general streak, so a rocket kill counts in both. A kill with
        // another weapon leaves the rocket streak as it is; only dying clears it.
        if (rocket)
            collector.AddToStatistic(killerId, meStatistic_ConsecutiveKillsWithRockets, 1.0f);
        if (aiNetwork_GetSettings().rankedOnline)
            collector.AddToStatistic(killerId, meStatistic_OnlineRankedKills, 1.0f);
        collector.AddToTeamStatistic(team, meTeamStatistic_Kills, 1.0f);
        if (meStatistics_IsPlayerAircraft(*victim))
        {
            collector.AddToStatistic(killerId, meStatistic_KillsVersusPlayers, 1.0f);
            collector.AddToTeamStatistic(team, meTeamStatistic_KillsVersusPlayers, 1.0f);
            // Ace progress needs a player on both sides of the kill, a network game and ace mode.
            // Both ids are turned into slots because the ace record works by slot.
            if (meStatistics_IsPlayerAircraft(*killer) && network && aiNetwork_GetSettings().aceMode)
                collector.RecordPlayerKill(meStatistics_SlotOf(killerId), team, meStatistics_SlotOf(victimId),
                                           aiNetwork_GetSettings().killsRequiredForAceMode);
        }
        const aiUnitType unit = victim->GetUnitType();
        const meKillCategory category = meStatistics_KillCategory(unit);
        if (category.statistic >= 0)
        {
            collector.AddToStatistic(killerId, category.statistic, 1.0f);
            collector.AddToTeamStatistic(team, category.teamStatistic, 1.0f);
        }
        // Rocket kills of tanks wait for the vehicles' tank flag (their properties carry none yet).
        meStatistics_Award(collector, killerId, collector.GetStatistic(victimId, meStatistic_CurrentPointsForKillValue),
                           team, false);
        // A wingman's kill is credited twice: to the wingman as a kill of its own above, and to
        // the leading player as a wingman kill, paid by the victim's AI kill value. The team is
        // left out of the leader's award because it already has the kill's points.
        const int32_t leader = meStatistics_SquadLeader(*killer);
        if (leader >= 0)
        {
            collector.AddToStatistic(leader, meStatistic_KillsWingmen, 1.0f);
            collector.AddToTeamStatistic(team, meTeamStatistic_KillsWingmen, 1.0f);
            const float points = collector.GetStatistic(victimId, meStatistic_CurrentPointsForKillValueAI);
            meStatistics_Award(collector, leader, points, -1, false);
        }
        // Runs after the kill counters are raised, so the record handed to the rewards already
        // includes this kill.
        if (meRewardManager* rewards = meRewardManager::GetInstance())
            rewards->OnKill(collector.FindRecord(killerId), killerId, victimId);
    }
    else if (killerId == -1 && network && aiNetwork_GetSettings().suddenDeath)
    {
        // Reached only for a death without a killer in a sudden-death network game. It counts as a
        // suicide only in game mode 0.
        const meGameState* state = meGameState::GetInstance();
        if (state != nullptr && state->GetGameMode() == 0)
            collector.AddToStatistic(victimId, meStatistic_Suicides, 1.0f);
    }

    // Death.
    collector.AddToStatistic(victimId, meStatistic_Deaths, 1.0f);
    // The streaks end with the death, while the total kills stay. These calls go by id, so they
    // are made even when the victim's entity is no longer found; only the team's death needs the
    // entity.
    collector.SetStatistic(victimId, meStatistic_ConsecutiveKills, 0.0f);
    collector.SetStatistic(victimId, meStatistic_ConsecutiveKillsWithRockets, 0.0f);
    if (victim != nullptr)
        collector.AddToTeamStatistic(int32_t(victim->team), meTeamStatistic_Deaths, 1.0f);
}

void meStatistics_OnProjectileLaunched(meStatisticsCollector& collector, const evEvent_ProjectileFired& launch)
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* projectiles = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    // The event carries only an index into the pool, so the projectile must still be active for
    // its owner to be read. Otherwise the shot is not counted.
    if (projectiles == nullptr || !projectiles->IsActive(launch.projectileIndex))
        return;
    const uint16_t owner = projectiles->GetProjectile(launch.projectileIndex)->sourceEntity;
    if (owner == wsProjectile_NoEntity)
        return;
    meStatisticsRulesPool pool;
    if (launch.weaponSet == 0)
    {
        collector.AddToStatistic(owner, meStatistic_RoundsFiredPrimary, 1.0f);
        const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
        // With the ace kill manager in state 3 or 4, a primary round counts as a hit at the moment
        // it is fired.
        if (aceKill != nullptr && (aceKill->IsInState(3) || aceKill->IsInState(4)))
            collector.AddToStatistic(owner, meStatistic_RoundsHitPrimary, 1.0f);
    }
    else if (launch.weaponSet == 1)
        collector.AddToStatistic(owner, meStatistic_RoundsFiredSecondary, 1.0f);
    // Types 1 (machine gun) to 8 (battle cannon); 9 has no rounds-fired statistic. A computer
    // aircraft's copy that another machine flies fires by its own AI's choice, not its flyer's, and
    // its shots deal no damage: only the machine that flies it counts its rounds (a player
    // aircraft's copy fires its owner's requests and counts everywhere).
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* shooter = entities != nullptr ? entities->GetEntity(owner) : nullptr;
    // A shooter that cannot be found is counted. Only an existing aircraft that is neither a
    // player's nor controlled on this machine is left out, which keeps its rounds from being
    // counted on more than one machine.
    const bool firedByItsFlyer = shooter == nullptr || shooter->type == aiEntityType_PlayerAircraft ||
                                 meStatisticsCollector::IsControlledHere(owner);
    // The kind serves as an offset into consecutive statistics: kind 1 gives the machine gun's own
    // id, kind 8 the id seven further on. Those ids must stay in the order of the weapon kinds.
    if (launch.weaponKind >= 1 && launch.weaponKind <= 8 && firedByItsFlyer)
        collector.AddToStatistic(owner, meStatistic_RoundsFiredMachineGun - 1 + launch.weaponKind, 1.0f);
}

void meStatistics_OnPlayerLeft(meStatisticsCollector& collector, const evEvent_NetworkPlayerLeft& left)
{
    // Only unranked games clear the leaver's record; in ranked ones the values stay. The collector
    // is marked as changed in both cases.
    if (aiEntityManager::GetInstance() != nullptr && !aiNetwork_GetSettings().ranked)
        if (meStatisticsRecord* record = collector.FindRecord(left.playerId))
            record->Reset();
    collector.SetChanged(true);
}

// ---- the mission

void meStatistics_BeginMission(meStatisticsCollector& collector, const meStatisticsDatabase* database)
{
    // The order matters: the records are begun first, then players are tied to their aircraft, and
    // only then are values set, because pricing has to know which entities belong to a player.
    meStatisticsCollector::SetSlotFinder(&meStatistics_FindSlot);
    if (evEventManager* events = evEventManager::GetInstance())
        events->AddListener(evEventType_NetworkPlayerLeft, &meStatistics_OnPlayerLeftEvent);
    collector.BeginMissionRecords(database);
    // Every network player's slot reads and writes through its aircraft, with or without a
    // statistics configuration (without one this machine's own player would count nowhere).
    if (aiNetwork_IsNetworkGame())
        for (int32_t slot = 0; slot < meStatistics_MaxPlayers; ++slot)
            if (const aiEntity* entity = meStatistics_Entity(aiNetwork_GetNetPlayerEntity(uint32_t(slot))))
                collector.RegisterPlayer(slot, entity->GetId(), int32_t(entity->team));
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (database == nullptr || entities == nullptr)
        return;
    // Entities owned by a player record are skipped here and priced in the next loop through that
    // record.
    for (uint32_t id = 0; id < collector.GetEntityRecordCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(int32_t(id));
        meStatisticsRecord* record = collector.FindRecord(int32_t(id));
        if (entity != nullptr && record != nullptr && collector.FindPlayerRecordByOwner(int32_t(id)) == nullptr)
            meStatistics_SetPointValues(*record, *database, *entity);
    }
    for (uint32_t slot = 0; slot < collector.GetPlayerRecordCount(); ++slot)
    {
        mePlayerStatisticsRecord* player = collector.GetPlayerRecord(int32_t(slot));
        const aiEntity* entity = player != nullptr ? meStatistics_Entity(player->owner) : nullptr;
        if (entity != nullptr)
            meStatistics_SetPointValues(player->statistics, *database, *entity);
    }
}

void meStatistics_EndMission(meStatisticsCollector& collector)
{
    // Ending and unloading both remove this listener, so it goes away even when a mission is
    // unloaded without having been ended.
    if (evEventManager* events = evEventManager::GetInstance())
        events->RemoveListener(evEventType_NetworkPlayerLeft, &meStatistics_OnPlayerLeftEvent);
    // Keeps the profile from receiving the same mission twice. The flag is set before the local
    // record and the profile manager are looked up, so a mission without either still counts as
    // ended.
    if (collector.IsMissionEnded())
        return;
    collector.SetMissionEnded(true);
    // The local player's values go to the profile: the career totals, or in a network game the
    // totals of the map and game mode.
    const meStatisticsRecord* local = collector.GetLocalPlayerRecord();
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (local == nullptr || profiles == nullptr)
        return;
    const meGameState* state = meGameState::GetInstance();
    // Totals are keyed by game mode and mission name, both read from the game state. Without a
    // state, even a network game's values go to the career totals.
    if (aiNetwork_IsNetworkGame() && state != nullptr)
        profiles->GetProfile()->AddKeyedStatistics(state->GetGameMode(), state->GetMissionName(), *local);
    else
        profiles->GetProfile()->AddCareerStatistics(*local);
}

void meStatistics_UnloadMission(meStatisticsCollector& collector)
{
    if (evEventManager* events = evEventManager::GetInstance())
        events->RemoveListener(evEventType_NetworkPlayerLeft, &meStatistics_OnPlayerLeftEvent);
    // The mission's tally: every owner that killed, died or scored.
    auto report = [](const char* owner, int32_t index, const meStatisticsRecord& record) {
        const float kills = record.Get(meStatistic_Kills), deaths = record.Get(meStatistic_Deaths);
        const float points = record.Get(meStatistic_PointsAwarded);
        if (kills != 0.0f || deaths != 0.0f || points != 0.0f)
            crLog_Info("Statistics - %s %d: kills %g, deaths %g, points %g\n", owner, index, double(kills),
                       double(deaths), double(points));
    };
    for (uint32_t slot = 0; slot < collector.GetPlayerRecordCount(); ++slot)
        if (const mePlayerStatisticsRecord* player = collector.GetPlayerRecord(int32_t(slot)))
            report("slot", int32_t(slot), player->statistics);
    // Players were reported by slot above, so their aircraft are left out here and no owner
    // appears twice.
    for (uint32_t id = 0; id < collector.GetEntityRecordCount(); ++id)
        if (collector.FindPlayerRecordByOwner(int32_t(id)) == nullptr)
            if (const meStatisticsRecord* record = collector.FindRecord(int32_t(id)))
                report("entity", int32_t(id), *record);
    if (aiNetwork_IsNetworkGame())
        crLog_Info("Statistics table -%s\n", meStatistics_FormatTable(collector).c_str());
}

// Writes one entry per non-zero value as kind, index, statistic id and value: slot 0 with 2 in
// statistic 3 becomes " s0.3=2". Kinds are s for slots, e.g. e for entities without a player and t
// for teams.
std::string meStatistics_FormatTable(const meStatisticsCollector& collector)
{
    std::string table;
    auto add = [&table](char kind, int32_t index, int32_t id, float value) {
        if (value == 0.0f)
            return;
        char entry[64];
        // The %g format keeps six significant digits, so 1234567 is logged as 1.23457e+06. The
        // longest entry fits well within the 64 characters.
        std::snprintf(entry, sizeof(entry), " %c%d.%d=%g", kind, int(index), int(id), double(value));
        table += entry;
    };
    for (uint32_t slot = 0; slot < collector.GetPlayerRecordCount(); ++slot)
        if (const mePlayerStatisticsRecord* player = collector.GetPlayerRecord(int32_t(slot)))
            for (int32_t id = 0; id < meStatistic_StoredCount; ++id)
                add('s', int32_t(slot), id, player->statistics.Get(id));
    for (uint32_t entity = 0; entity < collector.GetEntityRecordCount(); ++entity)
        if (collector.FindPlayerRecordByOwner(int32_t(entity)) == nullptr)
            if (const meStatisticsRecord* record = collector.FindRecord(int32_t(entity)))
                for (int32_t id = 0; id < meStatistic_StoredCount; ++id)
                    add('e', int32_t(entity), id, record->Get(id));
    for (int32_t team = 0; team < meStatistics_TeamCount; ++team)
        for (int32_t id = 0; id < meTeamStatistic_Count; ++id)
            add('t', team, id, collector.GetTeamStatistic(team, id));
    return table;
}

void meStatistics_OnEntityCreated(meStatisticsCollector& collector, int32_t entityId)
{
    // The record comes first, since registering the local player and setting the values both build
    // on it. It is created even if the entity itself cannot be found.
    collector.CreateEntityRecord(entityId);
    const aiEntity* entity = meStatistics_Entity(entityId);
    if (entity == nullptr)
        return;
    const meStatisticsDatabase* database = meStatisticsDatabase::GetInstance();
    if (!aiNetwork_IsNetworkGame() && meStatistics_IsPlayerAircraft(*entity))
        collector.RegisterLocalPlayer(entityId, int32_t(entity->team));
    // Priced by the configuration as the mission's beginning prices the entities it finds.
    if (database != nullptr)
        if (meStatisticsRecord* record = collector.FindRecord(entityId))
            meStatistics_SetPointValues(*record, *database, *entity);
}

// Applies only in network games with ace mode. A dying ace loses the status and its team may have
// an ace again; the list of victims is cleared whether or not the player was an ace.
void meStatistics_OnPlayerAircraftDying(meStatisticsCollector& collector, int32_t entityId, int32_t team)
{
    if (!aiNetwork_IsNetworkGame() || !aiNetwork_GetSettings().aceMode)
        return;
    if (collector.IsPlayerAce(entityId))
    {
        collector.SetPlayerAce(entityId, false);
        collector.SetTeamCanHaveAce(team, true);
    }
    collector.ClearVictims(entityId);
}
