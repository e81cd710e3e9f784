// The statistics' event rules over a mission of plain entities: damage points, kills, assists,
// deaths, the player leaving, and the listener's attachment to the game events.

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AI_NetworkTestSupport.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_EntityManagerTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/NG_PlayerManager.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Metagame/State/ME_StatisticsRecords.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "TW_LeaderboardRows.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// An entity of a unit type.
class meUnitEntity : public aiEntity
{
public:
    explicit meUnitEntity(aiUnitType unit) : m_unit(unit) {}
    // Overridden so that a test can pick the unit type directly; the rules sort attackers and
    // kills by it.
    aiUnitType GetUnitType() const override { return m_unit; }

private:
    aiUnitType m_unit;
};

struct meRuleEntity
{
    aiEntityType type;
    aiUnitType unit;
    aiTeam team;
    // Matters where damage is priced, because the damage value is spread over it: 200 over 1000
    // health is 0.2 for each point of damage.
    float maxHealth = 1000.0f;
};

class meStatisticsRulesTest : public EntityManagerTest
{
protected:
    // The network settings are one object shared by all tests, so they go back to their defaults
    // before and after each. The mission then begins with null, that is without a statistics
    // configuration, and tests set prices by hand through SetPointValues.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        collector = meGameState::GetInstance()->GetStatisticsCollector();
        collector->ResetAll();
        collector->BeginMissionRecords(nullptr);
    }
    void TearDown() override
    {
        collector->ResetAll();
        // A test that ends early through a failed assertion may leave the network flag set, so it
        // is cleared here as well.
        meGameState::GetInstance()->SetNetworkGame(false);
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        EntityManagerTest::TearDown();
    }
    // Entities 0.. in order, each with its record.
    void Make(const std::vector<meRuleEntity>& specs)
    {
        for (const meRuleEntity& spec : specs)
        {
            auto entity = std::make_unique<meUnitEntity>(spec.unit);
            entity->type = spec.type;
            entity->team = spec.team;
            entity->maxHealth = spec.maxHealth;
            entity->currentHealth = spec.maxHealth;
            // Ids and placement ids come from the entity's place in the vector, so the position in
            // the list given to Make is the id the tests use.
            entity->entityID = uint32_t(m_entities.size());
            entity->m_placementID = int32_t(m_entities.size());
            entity->SetName(("entity" + std::to_string(m_entities.size())).c_str());
            entity->SetStatus(aiPlacementStatus_Active);
            m_entities.push_back(std::move(entity));
        }
        Build();
        // Build may already have given the entities their records, and asking again adds none: the
        // configuration test below counts three records for three entities.
        for (size_t id = 0; id < m_entities.size(); ++id)
            collector->CreateEntityRecord(int32_t(id));
    }
    // Hands the event straight to the rule, with no event manager between. Weapon type 1 is the
    // machine gun and 3 the rockets.
    void Damage(int32_t source, int32_t target, float amount, int32_t weaponType = 1)
    {
        evEvent_DamageEffect damage(source, target, amount);
        damage.m_weaponType = weaponType;
        meStatistics_OnDamage(*collector, damage);
    }
    // The killer travels inside the fatal damage event, and -1 stands for none. The victim is
    // written twice, as the dying event's target and as the target of the damage, and the two must
    // agree.
    void Die(int32_t victim, int32_t killer, int32_t weaponType = 1, uint32_t flags = 0)
    {
        evEvent_EntityDying dying;
        dying.m_target = victim;
        dying.m_fatalDamage = evEvent_DamageEffect(killer, victim, 10.0f);
        dying.m_fatalDamage.m_weaponType = weaponType;
        dying.m_fatalDamage.m_flags = flags;
        meStatistics_OnEntityDying(*collector, dying);
    }
    float Get(int32_t entity, int32_t id) const { return collector->GetStatistic(entity, id); }

    meStatisticsCollector* collector = nullptr;
};

TEST_F(meStatisticsRulesTest, BombersShareBuildingDamageByItsDamageValueAndFightersGetNone)
{
    Make({{aiEntityType_ComplexAIAircraft, aiUnitType_Bomber, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_DiveBomber, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_Building, aiUnitType_Building, aiTeam_Axis, 1000.0f},
          {aiEntityType_Building, aiUnitType_Building, aiTeam_Allies, 1000.0f}});
    // The third value is the damage value per point of health, 200 / 1000 = 0.2, so 50 points of
    // damage earn 50 * 0.2 = 10.
    collector->FindRecord(3)->SetPointValues(25.0f, 5.0f, 200.0f / 1000.0f, 0.0f);
    // The allied building is priced the same, so its zero points come from the team and not from a
    // missing price.
    collector->FindRecord(4)->SetPointValues(25.0f, 5.0f, 200.0f / 1000.0f, 0.0f);
    struct Case
    {
        int32_t source;
        int32_t target;
        float points;
    };
    for (const Case& c : {Case{0, 3, 10.0f}, Case{1, 3, 10.0f}, Case{2, 3, 0.0f}, Case{0, 4, 0.0f}})
    {
        SCOPED_TRACE(std::to_string(c.source) + " on " + std::to_string(c.target));
        // Entity 0 attacks twice, so the cases compare differences and not totals.
        const float before = Get(c.source, meStatistic_PointsAwarded);
        const float resourceBefore = Get(c.source, meStatistic_ResourcePointsAwarded);
        Damage(c.source, c.target, 50.0f);
        EXPECT_FLOAT_EQ(Get(c.source, meStatistic_PointsAwarded) - before, c.points);
        EXPECT_FLOAT_EQ(Get(c.source, meStatistic_ResourcePointsAwarded) - resourceBefore, c.points);
    }
    // The two bombers' 10 each; the fighter and the hit on the allied building add nothing.
    EXPECT_FLOAT_EQ(collector->GetTeamStatistic(aiTeam_Allies, meTeamStatistic_PointsAwarded), 20.0f);
    // Every attacker has its contribution on the target.
    EXPECT_EQ(collector->FindRecord(3)->contributions.size(), 3u);
}

TEST_F(meStatisticsRulesTest, KillsCountByTheVictimsKindAndAreCappedAtTheTopLevel)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Bomber, aiTeam_Axis},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis},
          {aiEntityType_SimpleVehicle, aiUnitType_Ship, aiTeam_Axis},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Neutral},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Allies}});
    // The last threshold, 400, caps the resource points. From 395 a kill worth 10 adds only 5,
    // while the awarded points get the full 10.
    collector->SetLevelThresholds({100.0f, 250.0f, 400.0f});
    collector->SetStatistic(0, meStatistic_ResourcePointsAwarded, 395.0f);
    for (int32_t id = 1; id < 6; ++id)
        collector->FindRecord(id)->SetPointValues(10.0f, 4.0f, 0.0f, 0.0f);
    // Weapon type 3 feeds the rocket run. The two kills further down use type 1 and raise only the
    // general run, leaving the rocket run at 1.
    Die(1, 0, 3);
    EXPECT_EQ(Get(0, meStatistic_Kills), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_KillsVersusBombers), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_ConsecutiveKillsWithRockets), 1.0f);
    EXPECT_FLOAT_EQ(Get(0, meStatistic_PointsAwarded), 10.0f);
    EXPECT_FLOAT_EQ(Get(0, meStatistic_ResourcePointsAwarded), 400.0f); // +5 only
    EXPECT_EQ(Get(1, meStatistic_Deaths), 1.0f);
    Die(2, 0);
    Die(3, 0);
    EXPECT_EQ(Get(0, meStatistic_KillsVersusFighters), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_KillsVersusSeaUnits), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_ConsecutiveKills), 3.0f);
    EXPECT_EQ(Get(0, meStatistic_ConsecutiveKillsWithRockets), 1.0f);
    EXPECT_EQ(collector->GetTeamStatistic(aiTeam_Allies, meTeamStatistic_Kills), 3.0f);
    EXPECT_EQ(collector->GetTeamStatistic(aiTeam_Axis, meTeamStatistic_Deaths), 3.0f);
    // Neither a neutral nor a team mate earns anything; the victim still dies.
    Die(5, 4);
    // Killed by a team mate: the player's death counts and ends its run of three, though the
    // killer gains nothing.
    Die(0, 5);
    EXPECT_EQ(Get(4, meStatistic_Kills), 0.0f);
    EXPECT_EQ(Get(5, meStatistic_Kills), 0.0f);
    EXPECT_EQ(Get(5, meStatistic_Deaths), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_Deaths), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_ConsecutiveKills), 0.0f);
}

TEST_F(meStatisticsRulesTest, AssistsGoToTheRecentLargestPlayerContributionButNeverTheKiller)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    struct Contribution
    {
        int32_t attacker;
        float damage;
        // Seconds between the hit and the death.
        float age;
    };
    struct Case
    {
        const char* name;
        std::vector<Contribution> contributions;
        int32_t killer;
        int32_t assist; // -1: none
    };
    // Entity 3 is the AI attacker and 4 the victim. The limit is exclusive: 9.9 s lies inside the
    // window of 10 and 10 s outside. In the tie entity 2 is added before 1 and 1 wins, so a later
    // equal total replaces an earlier one.
    const Case cases[] = {
        {"9.9 s counts", {{1, 30.0f, 9.9f}}, 0, 1},
        {"10 s does not", {{1, 30.0f, 10.0f}}, 0, -1},
        {"the killer never", {{0, 90.0f, 1.0f}, {1, 30.0f, 1.0f}}, 0, 1},
        {"the larger total", {{1, 30.0f, 1.0f}, {2, 40.0f, 1.0f}}, 0, 2},
        {"equal totals: the later", {{2, 30.0f, 1.0f}, {1, 30.0f, 1.0f}}, 0, 1},
        {"AI attackers never", {{3, 50.0f, 1.0f}}, 0, -1},
        {"no killer", {{1, 30.0f, 1.0f}}, -1, -1},
    };
    // Assists earn half the kill value within 10 s.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share the entities but not the values. The records are built anew for each,
        // and the assist settings, the price and the contributions must follow the reset.
        collector->ResetAll();
        collector->BeginMissionRecords(nullptr);
        for (int32_t id = 0; id < 5; ++id)
            collector->CreateEntityRecord(id);
        collector->SetAssistSettings(10.0f, 0.5f);
        // The kill is worth 20, and the assist share of 0.5 makes 10 of it.
        collector->FindRecord(4)->SetPointValues(20.0f, 0.0f, 0.0f, 0.0f);
        // The last argument is a time and not an age; negated, it places the hit that long before
        // a death at time 0.
        for (const Contribution& contribution : c.contributions)
            collector->AddContribution(*collector->FindRecord(4), contribution.attacker, contribution.damage, 1,
                                       -contribution.age);
        Die(4, c.killer);
        for (int32_t id = 0; id < 4; ++id)
        {
            EXPECT_EQ(Get(id, meStatistic_Assists), id == c.assist ? 1.0f : 0.0f) << id;
            // The killer is left out because the kill pays it in full, 20 and not 0 or 10.
            if (id != c.killer)
            {
                EXPECT_FLOAT_EQ(Get(id, meStatistic_PointsAwarded), id == c.assist ? 10.0f : 0.0f) << id;
            }
        }
        // The contributions went back to the pool; without a killer (and no collision bits) they stay.
        EXPECT_EQ(collector->FindRecord(4)->contributions.empty(), c.killer != -1);
        // With a killer the contributions go back, and the full pool size shows that none was lost
        // on the way.
        if (c.killer != -1)
        {
            EXPECT_EQ(collector->GetPoolSize(), meStatistics_ContributionPoolSize);
        }
    }
}

TEST_F(meStatisticsRulesTest, NetworkGamesCountOnlyPlayerDeathsAndLanGamesDropALeaversValues)
{
    twNetworkSlots slots;
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Bomber, aiTeam_Axis},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    meGameState::GetInstance()->SetNetworkGame(true);
    // The AI bomber's death in a network game changes neither the killer's kills nor the victim's
    // deaths.
    Die(1, 0);
    EXPECT_EQ(Get(0, meStatistic_Kills), 0.0f);
    EXPECT_EQ(Get(1, meStatistic_Deaths), 0.0f);
    // By the dispatch the victim is a DyingAircraft; it still flies a player's slot.
    slots.Set(2, uint32_t(1));
    // The type no longer says player, so the rule has to find the player through the network slot.
    m_entities[2]->type = aiEntityType_DyingAircraft;
    Die(2, 0);
    EXPECT_EQ(Get(2, meStatistic_Deaths), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_Kills), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_KillsVersusPlayers), 1.0f);
    EXPECT_EQ(collector->GetTeamStatistic(aiTeam_Allies, meTeamStatistic_KillsVersusPlayers), 1.0f);

    evEvent_NetworkPlayerLeft left;
    left.playerId = 0;
    // Ranked comes first: it keeps the leaver's kill. The unranked pass drops it, and after that
    // there would be nothing left to show the difference.
    for (const bool ranked : {true, false})
    {
        SCOPED_TRACE(ranked);
        aiNetwork_GetSettings().ranked = ranked;
        // Cleared in each pass, so that the flag read afterwards was set by this call.
        collector->SetChanged(false);
        meStatistics_OnPlayerLeft(*collector, left);
        EXPECT_TRUE(collector->IsChanged());
        EXPECT_EQ(Get(0, meStatistic_Kills), ranked ? 1.0f : 0.0f);
    }
    // In single player the AI bomber's death counts.
    meGameState::GetInstance()->SetNetworkGame(false);
    // Entity 0's kills were dropped by the unranked pass, so this one takes them from 0 to 1.
    Die(1, 0);
    EXPECT_EQ(Get(0, meStatistic_Kills), 1.0f);
    EXPECT_EQ(Get(0, meStatistic_KillsVersusBombers), 1.0f);
    // The local player's aircraft, dying, is a player's for its killer; another dying one is not.
    meGameState::GetInstance()->SetPlayerEntityId(0);
    // The type says only that the aircraft is dying; here the game state's player entity id marks
    // it as the player's.
    m_entities[0]->type = aiEntityType_DyingAircraft;
    Die(0, 1);
    EXPECT_EQ(Get(1, meStatistic_KillsVersusPlayers), 1.0f);
    // Entity 2 also has the dying type but not the local player's id, so in single player its
    // death adds no kill of a player.
    const float before = Get(0, meStatistic_KillsVersusPlayers);
    Die(2, 0);
    EXPECT_EQ(Get(0, meStatistic_KillsVersusPlayers), before);
    // The network player list is shared between tests, so this one empties it behind itself.
    aiNetwork_ClearPlayers();
}

TEST_F(meStatisticsRulesTest, AWingmansKillCreditsTheLeadingPlayer)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    meGameState::GetInstance()->SetPlayerEntityId(0);
    collector->RegisterLocalPlayer(0, aiTeam_Allies);
    // The first value pays the killer, 10, and the second the player leading it, 4.
    collector->FindRecord(2)->SetPointValues(10.0f, 4.0f, 0.0f, 0.0f);
    // The entity manager's squad manager (no mission: no squads) gives way to one squad.
    aiSquadManager::DestroyInstance();
    // Room for exactly one squad, filled by hand below: entity 1 is its sole member and player 0
    // its owner. The rule reaches the leading player through that owner index.
    aiSquadManager* squads = aiSquadManager::CreateInstance(1u);
    aiSquad& squad = *squads->GetSquadByIndex(0);
    squad.m_members[0] = 1;
    squad.m_memberCount = 1;
    squad.m_ownerPlayerIndex = 0;
    Die(2, 1);
    EXPECT_EQ(Get(1, meStatistic_Kills), 1.0f);
    EXPECT_FLOAT_EQ(Get(1, meStatistic_PointsAwarded), 10.0f);
    EXPECT_EQ(Get(0, meStatistic_KillsWingmen), 1.0f);
    // The wingman's kill is kept apart and the player's own kills stay 0; the enemy kills below
    // take both together, 0 + 1.
    EXPECT_EQ(Get(0, meStatistic_Kills), 0.0f);
    EXPECT_FLOAT_EQ(Get(0, meStatistic_PointsAwarded), 4.0f);
    EXPECT_EQ(Get(0, meStatistic_EnemyKills), 1.0f);
    EXPECT_EQ(collector->GetTeamStatistic(aiTeam_Allies, meTeamStatistic_KillsWingmen), 1.0f);
    aiSquadManager::DestroyInstance();
}

TEST_F(meStatisticsRulesTest, LaunchesCountByFireGroupAndWeaponType)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies}});
    wsWeaponSystem::CreateInstance();
    wsProjectilePool* pool = wsWeaponSystem::GetInstance()->GetProjectilePool();
    ASSERT_NE(pool, nullptr);
    // The launch event carries a pool index and no shooter. The rule reads the shooter from the
    // projectile in that slot, so sourceEntity must be set before the launch is reported.
    wsProjectile* projectile = pool->Allocate(0);
    ASSERT_NE(projectile, nullptr);
    projectile->sourceEntity = 0;
    struct Case
    {
        int32_t weaponType;
        int32_t fireGroup;
        std::vector<int32_t> counted;
    };
    // The weapon's own statistic is 30 + its type in these cases: 1 gives 31, 2 gives 32, 3 gives
    // 33 and 8 gives 38, while types 0 and 9 have none. Fire group 0 is the primary one and 1 the
    // secondary.
    const Case cases[] = {
        {1, 0, {meStatistic_RoundsFiredPrimary, 31}},
        {3, 1, {meStatistic_RoundsFiredSecondary, 33}},
        {8, 1, {meStatistic_RoundsFiredSecondary, 38}},
        {0, 0, {meStatistic_RoundsFiredPrimary}},   // Unknown: the fire group only
        {9, 0, {meStatistic_RoundsFiredPrimary}},   // no rounds-fired statistic of its own
        {2, 2, {32}},                               // another group counts only the weapon
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.weaponType) + " " + std::to_string(c.fireGroup));
        // All stored values are noted, so the check also catches a launch that counts in a
        // statistic not listed for its case.
        std::vector<float> before(meStatistic_StoredCount);
        for (int32_t id = 0; id < meStatistic_StoredCount; ++id)
            before[size_t(id)] = Get(0, id);
        evEvent_ProjectileFired launch;
        launch.projectileIndex = projectile->slotIndex;
        launch.weaponKind = c.weaponType;
        launch.weaponSet = c.fireGroup;
        meStatistics_OnProjectileLaunched(*collector, launch);
        for (int32_t id = 0; id < meStatistic_StoredCount; ++id)
        {
            const bool counted = std::find(c.counted.begin(), c.counted.end(), id) != c.counted.end();
            EXPECT_EQ(Get(0, id) - before[size_t(id)], counted ? 1.0f : 0.0f) << id;
        }
    }
    // A slot not in use counts nothing.
    evEvent_ProjectileFired idle;
    // Only one projectile was allocated, so the next slot is free and has no shooter to credit.
    idle.projectileIndex = projectile->slotIndex + 1;
    idle.weaponKind = 1;
    meStatistics_OnProjectileLaunched(*collector, idle);
    // Still the 1 from the first case.
    EXPECT_EQ(Get(0, meStatistic_RoundsFiredMachineGun), 1.0f);
    wsWeaponSystem::DestroyInstance();
}

TEST_F(meStatisticsRulesTest, TheListenerFollowsTheEventQueue)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    // The event manager must exist before the listener, which attaches itself on creation; the
    // order is reversed at the end.
    evEventManager::CreateInstance();
    meStatisticsEventListener::CreateInstance();
    EXPECT_EQ(evEventManager::GetInstance()->GetListenerCount(evEventType_DamageEffect), 1u);
    evEvent_DamageEffect damage(0, 1, 5.0f);
    evEventManager::GetInstance()->RaiseDamageEffect(damage);
    evEvent_EntityDying dying;
    dying.m_target = 1;
    dying.m_fatalDamage = evEvent_DamageEffect(0, 1, 5.0f);
    evEventManager::GetInstance()->RaiseEntityDying(dying);
    // Nothing counts before the dispatch.
    EXPECT_EQ(Get(0, meStatistic_Kills), 0.0f);
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_EQ(Get(0, meStatistic_Kills), 1.0f);
    EXPECT_EQ(Get(1, meStatistic_Deaths), 1.0f);
    meStatisticsEventListener::DestroyInstance();
    // The listener detaches itself when destroyed, so the event manager is not left calling an
    // object that is gone.
    EXPECT_EQ(evEventManager::GetInstance()->GetListenerCount(evEventType_DamageEffect), 0u);
    evEventManager::DestroyInstance();
}

TEST_F(meStatisticsRulesTest, EveryEntityHasItsRecordFromItsCreationPricedByTheConfiguration)
{
    // A statistics set that prices the player's aircraft and the Axis fighters' logic.
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    // The type manager creates the objects and the object manager holds them, so the two are
    // joined and old contents cleared before the set is built.
    types->SetObjectManager(objects);
    types->ResolveAll();
    objects->Clear();
    dbFolder* set = objects->GetRootFolder()->CreateFolderPath("global/metagame/missions/statistics/default");
    // A failing ASSERT_NE leaves only the lambda and not the test. It also needs a function that
    // returns nothing, so the lambda must not return a value.
    auto entry = [&](const char* name, meStatisticsCriteria type, const char* value, float points) {
        dbNamedObject* object = types->CreateObject("meStatisticsPointValueEntry", name);
        ASSERT_NE(object, nullptr);
        set->AddObject(object, false);
        auto* record = static_cast<meStatisticsPointValueEntry*>(object->GetData());
        record->Criteria.push_back(meStatisticsCriteriaEntry{type, crString(value)});
        record->Value = points;
        // The AI price is half the other: for the ace 15 beside 30.
        record->AIValue = points / 2.0f;
        record->DamageValue = 100.0f;
    };
    entry("player", meStatisticsCriteria_EntityType, "PlayerAircraft", 40.0f);
    entry("ace", meStatisticsCriteria_LogicPropertiesID, "Ace", 30.0f);
    // The entries lie in the default folder and are used for "demo", which has no set of its own
    // here.
    meStatisticsDatabase::CreateInstance("demo");

    // The entities are made after the mission began: each has its record and its prices.
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies, 500.0f},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis, 250.0f},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    ASSERT_EQ(collector->GetEntityRecordCount(), 3u);
    // The player's aircraft flies slot 0 and is priced through it.
    ASSERT_NE(collector->GetPlayerRecord(0), nullptr);
    EXPECT_EQ(collector->GetPlayerRecord(0)->owner, 0);
    EXPECT_EQ(collector->GetTeamPlayerCount(aiTeam_Allies), 1);
    EXPECT_FLOAT_EQ(collector->GetPlayerStatistic(0, meStatistic_CurrentPointsForKillValue), 40.0f);
    // The damage value over the maximum health: 100 / 500 = 0.2.
    EXPECT_FLOAT_EQ(collector->GetPlayerStatistic(0, meStatistic_CurrentDamagePercent), 0.2f);
    // No entry qualifies for the other fighter: 1 of every kind.
    EXPECT_FLOAT_EQ(Get(2, meStatistic_CurrentPointsForKillValue), 1.0f);
    EXPECT_FLOAT_EQ(Get(2, meStatistic_CurrentDamagePercent), 1.0f);

    // The manager goes before the entities it was built over.
    m_manager.reset();
    m_entities.clear();
    collector->ResetAll();
    collector->BeginMissionRecords(meStatisticsDatabase::GetInstance());
    // Built by hand because Make has no field for logicPropertiesID. It must be set before Build,
    // as the record is made and priced there and the "ace" entry looks for this id.
    auto ace = std::make_unique<meUnitEntity>(aiUnitType_Fighter);
    ace->type = aiEntityType_ComplexAIAircraft;
    ace->entityID = 0;
    ace->m_placementID = 0;
    ace->team = aiTeam_Axis;
    ace->maxHealth = ace->currentHealth = 250.0f;
    ace->logicPropertiesID = "Ace";
    ace->SetStatus(aiPlacementStatus_Active);
    m_entities.push_back(std::move(ace));
    Build();
    EXPECT_FLOAT_EQ(Get(0, meStatistic_CurrentPointsForKillValue), 30.0f);
    EXPECT_FLOAT_EQ(Get(0, meStatistic_CurrentPointsForKillValueAI), 15.0f);
    // The same damage value over this aircraft's smaller health: 100 / 250 = 0.4.
    EXPECT_FLOAT_EQ(Get(0, meStatistic_CurrentDamagePercent), 0.4f);
    // The database goes before the objects it was read from are cleared.
    meStatisticsDatabase::DestroyInstance();
    objects->Clear();
}

TEST_F(meStatisticsRulesTest, TheLocalPlayersChangesAndEnemyKillsAreReportedToTheRewardManager)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Neutral}});
    meGameState::GetInstance()->SetPlayerEntityId(0);
    // Without a manager nothing is reported (and nothing fails).
    collector->AddToStatistic(0, meStatistic_PrimaryObjectives, 1.0f);
    meRewardManager& rewards = *meRewardManager::CreateInstance();
    struct Case
    {
        const char* name;
        // A plain function pointer: the lambdas in the table capture nothing and work only on the
        // collector they are given.
        void (*change)(meStatisticsCollector&);
        uint32_t reports;
        int32_t statistic;
    };
    // What is reported is an addition that takes effect on the local player, reached through
    // entity 0 or through the local slot. Setting a value is not reported, nor is an addition to
    // another aircraft or to an id the collector refuses.
    const Case cases[] = {
        {"the player's aircraft", [](meStatisticsCollector& c) { c.AddToStatistic(0, meStatistic_FlightTime, 2.0f); },
         1, meStatistic_FlightTime},
        {"another aircraft", [](meStatisticsCollector& c) { c.AddToStatistic(2, meStatistic_FlightTime, 2.0f); }, 0,
         -1},
        {"the local slot", [](meStatisticsCollector& c) { c.AddToLocalPlayerStatistic(meStatistic_SecondaryObjectives, 1.0f); },
         1, meStatistic_SecondaryObjectives},
        {"a set value", [](meStatisticsCollector& c) { c.SetStatistic(0, meStatistic_Kills, 3.0f); }, 0, -1},
        {"a refused id", [](meStatisticsCollector& c) { c.AddToStatistic(0, meStatistic_PointsTotal, 1.0f); }, 0, -1},
        {"a chained ace kill", [](meStatisticsCollector& c) { c.RecordChainedAceKills(3); }, 1,
         meStatistic_MaxChainedAceKillsInTheZone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The manager's count runs on through the cases, so each looks at the difference.
        const uint32_t before = rewards.GetStatisticChangeCount();
        c.change(*collector);
        EXPECT_EQ(rewards.GetStatisticChangeCount() - before, c.reports);
        if (c.reports != 0)
        {
            EXPECT_EQ(rewards.GetLastChangedStatistic(), c.statistic);
        }
    }
    // An enemy kill is reported once with its killer and victim; a team mate's is not.
    Die(1, 0);
    EXPECT_EQ(rewards.GetKillCount(), 1u);
    EXPECT_EQ(rewards.GetLastKiller(), 0);
    EXPECT_EQ(rewards.GetLastVictim(), 1);
    Die(2, 0);
    // A neutral kills the player. The count stays at 1 after this and after the team mate's death,
    // so of the three kills only the enemy's was reported.
    Die(0, 3);
    EXPECT_EQ(rewards.GetKillCount(), 1u);
    meRewardManager::DestroyInstance();
}

TEST_F(meStatisticsRulesTest, TheMissionsEndHandsTheLocalPlayersValuesToTheProfileOnce)
{
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Bomber, aiTeam_Axis}});
    meGameState::GetInstance()->SetPlayerEntityId(0);
    // Needed before the mission begins, because BeginMission attaches the player-left rule to this
    // manager.
    evEventManager::CreateInstance();
    mePlayerProfileManager::CreateInstance(0);
    // Refers to the profile inside the manager, so it shows the values as they change and must not
    // be used after DestroyInstance.
    const mePlayerProfile& profile = *mePlayerProfileManager::GetInstance()->GetProfile();

    // Single player: the career totals; the player-left rule is attached only while it runs.
    meStatistics_BeginMission(*collector, nullptr);
    EXPECT_EQ(evEventManager::GetInstance()->GetListenerCount(evEventType_NetworkPlayerLeft), 1u);
    Die(1, 0);
    collector->AddToStatistic(0, meStatistic_FlightTime, 12.5f);
    meStatistics_EndMission(*collector);
    EXPECT_EQ(evEventManager::GetInstance()->GetListenerCount(evEventType_NetworkPlayerLeft), 0u);
    EXPECT_EQ(profile.GetCareerStatistics()[meStatistic_Kills], 1.0f);
    EXPECT_EQ(profile.GetCareerStatistics()[meStatistic_FlightTime], 12.5f);
    EXPECT_EQ(profile.GetCareerStatistics()[meStatistic_Deaths], 0.0f);
    // A second end of the same mission adds nothing.
    meStatistics_EndMission(*collector);
    // EndMission adds to the career, so a second call that was not held back would make this 2.
    EXPECT_EQ(profile.GetCareerStatistics()[meStatistic_Kills], 1.0f);
    EXPECT_TRUE(profile.GetKeyedStatistics().empty());

    // A network game: the totals of its map and game mode, one entry per pair.
    meGameState& state = *meGameState::GetInstance();
    state.SetNetworkGame(true);
    state.SetMissionName("harbour");
    // The two games of mode 3 share one entry, 2 + 1 = 3, and mode 0 on the same map gets its own
    // with 4. The entries stand in the order in which their modes were first played.
    const struct
    {
        int32_t mode;
        float kills;
    } games[] = {{3, 2.0f}, {3, 1.0f}, {0, 4.0f}};
    for (const auto& game : games)
    {
        state.SetGameMode(game.mode);
        meStatistics_BeginMission(*collector, nullptr);
        collector->SetStatistic(0, meStatistic_Kills, game.kills);
        meStatistics_EndMission(*collector);
    }
    const std::vector<mePlayerProfile::KeyedStatistics>& keyed = profile.GetKeyedStatistics();
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_EQ(keyed[0].name, "harbour");
    EXPECT_EQ(keyed[0].key, 3);
    EXPECT_EQ(keyed[0].values[meStatistic_Kills], 3.0f);
    EXPECT_EQ(keyed[1].key, 0);
    EXPECT_EQ(keyed[1].values[meStatistic_Kills], 4.0f);
    // The network games leave the career at the single-player kill.
    EXPECT_EQ(profile.GetCareerStatistics()[meStatistic_Kills], 1.0f);
    mePlayerProfileManager::DestroyInstance();
    evEventManager::DestroyInstance();
}

// A network mission without a statistics configuration still gives every network player's slot
// its aircraft, this machine's own among them: its kill and the other's death count on the slots.
TEST_F(meStatisticsRulesTest, ANetworkMissionWithoutAConfigurationRegistersEverySlot)
{
    twNetworkSlots slots;
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    meGameState::GetInstance()->SetNetworkGame(true);
    slots.Set(0, 0);
    slots.Set(1, 1);
    // The slots are filled before this call, which goes through them to register the players.
    meStatistics_BeginMission(*collector, nullptr);
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        ASSERT_NE(collector->GetPlayerRecord(slot), nullptr) << slot;
        // The owner is the entity's id; it equals the slot here because both are numbered from 0
        // in the same order.
        EXPECT_EQ(collector->GetPlayerRecord(slot)->owner, slot);
    }
    evEvent_EntityDying dying;
    dying.m_target = 1;
    dying.m_fatalDamage = evEvent_DamageEffect(0, 1, 1000.0f);
    meStatistics_OnEntityDying(*collector, dying);
    EXPECT_EQ(collector->GetPlayerStatistic(0, meStatistic_Kills), 1.0f);
    EXPECT_EQ(collector->GetPlayerStatistic(1, meStatistic_Deaths), 1.0f);
    meGameState::GetInstance()->SetNetworkGame(false);
    aiNetwork_ClearPlayers();
}

// The table the machines of a network game compare at the end: players by slot, other entities
// by id, teams, each non-zero stored value once in that order; logged at the unload only in a
// network game.
TEST_F(meStatisticsRulesTest, TheStatisticsTableListsEveryNonZeroValueInAFixedOrder)
{
    twNetworkSlots slots;
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis},
          {aiEntityType_ComplexAIAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    meGameState::GetInstance()->SetNetworkGame(true);
    slots.Set(0, 0);
    slots.Set(1, 1);
    meStatistics_BeginMission(*collector, nullptr);
    // Right after the beginning no stored value differs from zero, so the text is empty and not a
    // list of zeros.
    EXPECT_EQ(meStatistics_FormatTable(*collector), "");

    Die(1, 0);
    collector->AddToStatistic(2, meStatistic_PointsAwarded, 25.0f);
    collector->AddToStatistic(2, meStatistic_PrimaryObjectives, 0.5f);
    collector->AddToTeamStatistic(2, meTeamStatistic_SurvivorRoundsWon, 1.0f);
    // An item is a letter, a number, the statistic's id and its value: s for a player's slot, e
    // for another entity, t for a team. Entities 0 and 1 fly slots 0 and 1, so they appear under s
    // and not a second time under e.
    const std::string table = meStatistics_FormatTable(*collector);
    // The kill: the killer's kills, kills of players and fighters, points (1 without a
    // configuration), resource points, its run of kills; the victim's death; the teams' shares.
    EXPECT_EQ(table, " s0.0=1 s0.5=1 s0.6=1 s0.10=1 s0.12=1 s0.56=1 s1.2=1 e2.10=25 e2.54=0.5 t1.0=1 t1.4=1 t1.5=1 "
                     "t1.9=1 t2.1=1 t2.11=1");
    // A value changed back to zero leaves the table.
    collector->AddToStatistic(2, meStatistic_PrimaryObjectives, -0.5f);
    // One half is exact in binary, so 0.5 - 0.5 is exactly zero and no tiny remainder keeps the
    // entry.
    EXPECT_EQ(meStatistics_FormatTable(*collector).find("e2.54"), std::string::npos);

    {
        twLogCapture log;
        // The unload logs the table from the values as they stand, so the kill made above heads
        // the line.
        meStatistics_UnloadMission(*collector);
        EXPECT_NE(log.Text().find("Statistics table - s0.0=1"), std::string::npos) << log.Text();
    }
    meGameState::GetInstance()->SetNetworkGame(false);
    {
        twLogCapture log;
        meStatistics_UnloadMission(*collector);
        EXPECT_EQ(log.Text().find("Statistics table"), std::string::npos) << log.Text();
    }
    aiNetwork_ClearPlayers();
}

// The game's end hands the leaderboard manager one row per active network player, in slot
// order, with the player's online id in two halves; an inactive player is skipped, and nothing
// is written without a manager.
TEST_F(meStatisticsRulesTest, TheGamesEndWritesARowPerActivePlayer)
{
    twNetworkSlots slots;
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    meGameState::GetInstance()->SetNetworkGame(true);
    for (uint32_t slot = 0; slot < 3; ++slot)
        slots.Set(int32_t(slot), slot);
    meStatistics_BeginMission(*collector, nullptr);
    Die(1, 0);
    // Flight time goes into the rows in minutes, rounded up: 150 s are 2.5 minutes and give 3, and
    // 61 s give 2.
    collector->AddToStatistic(0, meStatistic_FlightTime, 150.0f);
    collector->AddToStatistic(2, meStatistic_FlightTime, 61.0f);

    ngPlayerManager* players = ngPlayerManager::CreateInstance();
    // The online id is split into 32-bit halves: 0x0000000500000007 gives the key 7 from the low
    // half and the value 5 from the high half.
    players->AddPlayer(0, 0x0000000500000007ull, 0, "first");
    players->AddPlayer(-1, 0x22ull, 1, "second");
    players->AddPlayer(-1, 0x0000000100000033ull, 2, "third");
    // The second player stays on the list and keeps its record, so the flag alone has to keep its
    // row out.
    players->GetPlayer(1)->m_active = false;

    muloLeaderboard_SubmitGameResults(*collector);  // no manager: nothing, no failure
    twLeaderboardRowsSeen seen;
    ngUiLeaderboardManager::CreateInstance();
    muloLeaderboard_SubmitGameResults(*collector);  // off line: nothing handed on
    EXPECT_TRUE(seen.Rows().empty());
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    muloLeaderboard_SubmitGameResults(*collector);
    // The query is static and does not belong to the instance, so it is cleared separately from
    // DestroyInstance.
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    const auto& rows = seen.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].playerKey, 7);
    EXPECT_EQ(rows[0].playerValue, 5);
    EXPECT_EQ(rows[1].playerKey, 0x33);
    EXPECT_EQ(rows[1].playerValue, 1);
    EXPECT_EQ(rows[0].first, std::vector<float>{0.0f});
    // Four totals and seven pack blocks of four: 4 + 7 * 4 = 32.
    ASSERT_EQ(rows[0].values.size(), 32u);
    // Kills, deaths, assists and minutes, in that order.
    EXPECT_EQ(std::vector<float>(rows[0].values.begin(), rows[0].values.begin() + 4),
              std::vector<float>({1.0f, 0.0f, 0.0f, 3.0f}));
    EXPECT_EQ(std::vector<float>(rows[1].values.begin(), rows[1].values.begin() + 4),
              std::vector<float>({0.0f, 0.0f, 0.0f, 2.0f}));
    ngUiLeaderboardManager::DestroyInstance();
    ngPlayerManager::DestroyInstance();
    meGameState::GetInstance()->SetNetworkGame(false);
    aiNetwork_ClearPlayers();
}

TEST_F(meStatisticsRulesTest, AnAcePlayerDyingLosesItsFlagAndItsVictims)
{
    twNetworkSlots slots;
    Make({{aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Allies},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis},
          {aiEntityType_PlayerAircraft, aiUnitType_Fighter, aiTeam_Axis}});
    // The mission begins before the network flag is set here, so the loop below registers the
    // players by hand, each aircraft with the slot of its own number.
    meStatistics_BeginMission(*collector, nullptr);
    meGameState::GetInstance()->SetNetworkGame(true);
    aiNetwork_GetSettings().aceMode = true;
    // Two kills of players are enough, so victims 1 and 2 reach the limit with the second one.
    aiNetwork_GetSettings().killsRequiredForAceMode = 2;
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        slots.Set(slot, uint32_t(slot));
        collector->RegisterPlayer(slot, slot, int32_t(m_entities[size_t(slot)]->team));
    }
    // Two player kills make slot 0 its team's ace; the killed player's death time is kept.
    for (const int32_t victim : {1, 2})
    {
        evEvent_EntityDying dying;
        dying.m_target = victim;
        dying.m_fatalDamage = evEvent_DamageEffect(0, victim, 10.0f);
        // Distinct times, 41 and 42, let the check below tell whose death was kept.
        dying.m_time = 40.0f + float(victim);
        meStatistics_OnEntityDying(*collector, dying);
    }
    EXPECT_EQ(collector->GetVictimCount(0), 2u);
    EXPECT_TRUE(collector->IsPlayerAce(0));
    // A team has room for one ace, so the place is taken until slot 0 loses the flag.
    EXPECT_FALSE(collector->CanTeamHaveAce(aiTeam_Allies));
    EXPECT_EQ(collector->GetPlayerTimeOfDeath(2), 42.0f);

    meStatistics_OnPlayerAircraftDying(*collector, 0, aiTeam_Allies);
    EXPECT_FALSE(collector->IsPlayerAce(0));
    EXPECT_TRUE(collector->CanTeamHaveAce(aiTeam_Allies));
    EXPECT_EQ(collector->GetVictimCount(0), 0u);

    // Outside network games no entity has a slot of its own here.
    meGameState::GetInstance()->SetNetworkGame(false);
    collector->SetPlayerAce(1, true);
    // Setting the flag had no effect without a slot, and the time of 42 stored during the network
    // game is not found either.
    EXPECT_FALSE(collector->IsPlayerAce(1));
    EXPECT_EQ(collector->GetPlayerTimeOfDeath(2), 0.0f);
    aiNetwork_ClearPlayers();
}

// Derived statistics of finite values a peer may send stay numbers: an overflowing sum gives the
// largest float, a ratio over a tiny count the largest float, a quotient of two overflows 0.
TEST(meStatisticsRecordTest, DerivedStatisticsOfHugeValuesStayNumbers)
{
    // The largest finite float: the plain sum huge + huge would become infinity.
    const float huge = std::numeric_limits<float>::max();
    meStatisticsRecord record;
    record.values[0] = record.values[4] = huge;
    EXPECT_EQ(record.Get(meStatistic_EnemyKills), huge);
    // The ratio is 1e30 / 1e-30 = 1e60, far past the largest float of about 3.4e38, and is held at
    // that limit.
    record.values[27] = 1e-30f;
    record.values[28] = 1e30f;
    EXPECT_EQ(record.Get(meStatistic_PrimaryAccuracyTime), huge);
    // Both sides of the quotient overflow. Infinity over infinity is not a number, and the record
    // answers 0 for it.
    record.values[27] = record.values[29] = huge;
    record.values[28] = record.values[30] = huge;
    EXPECT_EQ(record.Get(meStatistic_PercentageTalliedAccuracy), 0.0f);
    // A sum that overflows downwards is held at the negative limit in the same way.
    record.values[0] = record.values[4] = -huge;
    EXPECT_EQ(record.Get(meStatistic_EnemyKills), -huge);
}
} // namespace

// The leaderboard rows of one game after another. Four player records; the network player list
// holds three, the second inactive: slots 0 and 2 write, slot 1 (inactive) and slot 3 (past the
// list) do not. Each row is the four totals then the game's pack block (zeros for a pack that is
// none of the seven); the performance value follows the mode, the target and the rounds.
class meLeaderboardRowsTest : public meStatisticsRulesTest
{
protected:
    void SetUp() override
    {
        meStatisticsRulesTest::SetUp();
        ngPlayerManager* players = ngPlayerManager::CreateInstance();
        players->AddPlayer(0, 0x0000000900000004ull, 0, "first");
        players->AddPlayer(-1, 0x12ull, 1, "second");
        // Both halves have their top bit set, so the row's signed fields come out negative:
        // 0xFFFFFFFF becomes -1, and 0x80000001 keeps its bits as an int32_t.
        players->AddPlayer(-1, 0xFFFFFFFF80000001ull, 2, "third");
        players->GetPlayer(1)->m_active = false;
        // The records name entities 10 to 13, and the teams alternate between 1 and 2. No such
        // entities are made: the rows are built from the slots' values.
        for (int32_t slot = 0; slot < 4; ++slot)
            collector->RegisterPlayer(slot, 10 + slot, slot % 2 == 0 ? 1 : 2);
        manager = ngUiLeaderboardManager::CreateInstance();
        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    }
    void TearDown() override
    {
        // Static, so it would still answer online in the next test if it were not cleared.
        ngUiLeaderboardManager::SetOnlineQuery(nullptr);
        ngUiLeaderboardManager::DestroyInstance();
        ngPlayerManager::DestroyInstance();
        meStatisticsRulesTest::TearDown();
    }
    // What the manager hands the kit.
    twLeaderboardRowsSeen seen;
    void SetPlayer(int32_t slot, float kills, float deaths, float assists, float seconds)
    {
        const std::pair<int32_t, float> values[] = {{meStatistic_Kills, kills},
                                                    {meStatistic_Deaths, deaths},
                                                    {meStatistic_Assists, assists},
                                                    {meStatistic_FlightTime, seconds}};
        for (const auto& [id, value] : values)
        {
            // The value is added and not set, so the reset before it lets a test call this again
            // for the same slot without summing.
            collector->ResetPlayerStatistic(slot, id);
            collector->AddToPlayerStatistic(slot, id, value);
        }
    }
    // The totals, then the totals again in the block (-1: none) and zeros elsewhere.
    static std::vector<float> Row(std::vector<float> totals, int block)
    {
        // The copy gives the first 4 values and the loop adds 7 blocks of 4, for 32 in all. With
        // block 2 the totals repeat at indices 12 to 15; -1 matches no block.
        std::vector<float> row = totals;
        for (int b = 0; b < 7; ++b)
            for (float value : totals)
                row.push_back(b == block ? value : 0.0f);
        return row;
    }

    ngUiLeaderboardManager* manager = nullptr;
};

TEST_F(meLeaderboardRowsTest, EachGameWritesItsRowsAndPerformanceValues)
{
    struct Game
    {
        const char* name;
        // Mode, pack name, kill target and number of rounds. The pack name is matched whatever its
        // case, as the second game shows.
        muloLeaderboardGame game;
        int block;
        // Modes 0 and 1 divide the kills by the target: 6 / 12 = 0.5, and 6 / 3 = 2, which is not
        // cut to 1. Modes 2 and 3 take the share of rounds without a death: (5 - 2) / 5 = 0.6. A
        // target of 0 or -1 or a round count of 0 gives 0, as do modes 4 and 6.
        float performance0, performance2;
    };
    // Slot 0: 6 kills, 2 deaths, 1 assist, 150 s (3 minutes); slot 2: 3 kills, no death, 0 s.
    const Game games[] = {
        {"dogfight", {0, "all_rookie_class", 12, 1}, 0, 0.5f, 0.25f},
        {"team dogfight, a pack in capitals", {1, "ALL_VETERAN_CLASS_USAAF", 3, 1}, 3, 2.0f, 1.0f},
        {"dogfight with target 0", {0, "all_pilot_class", 0, 1}, 1, 0.0f, 0.0f},
        {"dogfight without a kill limit", {0, "all_veteran_class_raf", -1, 1}, 2, 0.0f, 0.0f},
        {"survivor", {2, "all_speed_pack", 12, 5}, 4, 0.6f, 1.0f},
        {"team survivor", {3, "all_rocket_pack1", 12, 4}, 5, 0.5f, 1.0f},
        {"survivor without rounds", {2, "all_rocket_pack2", 12, 0}, 6, 0.0f, 0.0f},
        {"ace match, an unknown pack", {4, "Default", 12, 5}, -1, 0.0f, 0.0f},
        {"conquest war, no pack", {6, "", 12, 5}, -1, 0.0f, 0.0f},
    };
    SetPlayer(0, 6.0f, 2.0f, 1.0f, 150.0f);
    // Slots 1 and 3 get large values of their own, so a row written for either would stand out.
    SetPlayer(1, 9.0f, 9.0f, 9.0f, 900.0f);
    SetPlayer(2, 3.0f, 0.0f, 0.0f, 0.0f);
    SetPlayer(3, 9.0f, 9.0f, 9.0f, 900.0f);
    for (const Game& g : games)
    {
        SCOPED_TRACE(g.name);
        // The rows of all games collect in one list, so each game looks only at what came after
        // this point.
        const size_t before = seen.Rows().size();
        twLogCapture log;
        // The return value is the number of rows, one for slot 0 and one for slot 2.
        EXPECT_EQ(muloLeaderboard_WriteGameRows(*collector, g.game), 2);
        EXPECT_EQ(log.Text().find("no number"), std::string::npos) << log.Text();
        const auto& rows = seen.Rows();
        ASSERT_EQ(rows.size(), before + 2);
        const ngUiLeaderboardStatistics& first = rows[before];
        const ngUiLeaderboardStatistics& third = rows[before + 1];
        EXPECT_EQ(first.playerKey, 4);
        EXPECT_EQ(first.playerValue, 9);
        EXPECT_EQ(third.playerKey, int32_t(0x80000001u));
        EXPECT_EQ(third.playerValue, -1);
        EXPECT_EQ(first.first, std::vector<float>{0.0f});
        EXPECT_EQ(third.first, std::vector<float>{0.0f});
        EXPECT_EQ(first.values, Row({6.0f, 2.0f, 1.0f, 3.0f}, g.block));
        EXPECT_EQ(third.values, Row({3.0f, 0.0f, 0.0f, 0.0f}, g.block));
        EXPECT_FLOAT_EQ(first.score, g.performance0);
        EXPECT_FLOAT_EQ(third.score, g.performance2);
    }
}

// Nothing without a manager or a player list; off line the manager keeps no row.
TEST_F(meLeaderboardRowsTest, NoManagerNoPlayersOrOffLineKeepsNoRow)
{
    const muloLeaderboardGame game{0, "all_rookie_class", 5, 1};
    ngUiLeaderboardManager::SetOnlineQuery([] { return false; });
    // The result counts the rows made for the manager and not those it keeps, so off line it is
    // still 2.
    EXPECT_EQ(muloLeaderboard_WriteGameRows(*collector, game), 2);
    EXPECT_TRUE(seen.Rows().empty());
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    ngPlayerManager::DestroyInstance();
    // Without a player list no slot counts as active, so no row is made.
    EXPECT_EQ(muloLeaderboard_WriteGameRows(*collector, game), 0);
    ngUiLeaderboardManager::DestroyInstance();
    // The list is back but the manager is gone, and the result is still 0. The new list holds one
    // player, which is why the last call writes one row and not two.
    ngPlayerManager::CreateInstance()->AddPlayer(0, 1, 0, "first");
    EXPECT_EQ(muloLeaderboard_WriteGameRows(*collector, game), 0);
    manager = ngUiLeaderboardManager::CreateInstance();
    EXPECT_EQ(muloLeaderboard_WriteGameRows(*collector, game), 1);
    EXPECT_EQ(seen.Rows().size(), 1u);
}

// A value that is no number never reaches the manager: it goes as 0, and the call logs it once
// however many there are.
TEST_F(meLeaderboardRowsTest, ValuesThatAreNoNumberGoAsZeroLoggedOnce)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Slot 0's infinite kills and slot 2's deaths and flight time make three such values over two
    // rows, and still one log line.
    SetPlayer(0, infinity, 1.0f, 2.0f, 60.0f);
    SetPlayer(2, 1.0f, nan, 0.0f, nan);
    twLogCapture log;
    ASSERT_EQ(muloLeaderboard_WriteGameRows(*collector, {2, "all_pilot_class", 5, 2}), 2);
    EXPECT_EQ(twCountOf(log.Text(), "no number"), 1) << log.Text();
    const auto& rows = seen.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, Row({0.0f, 1.0f, 2.0f, 1.0f}, 1));
    // Mode 2 with two rounds and one death: (2 - 1) / 2. The infinite kills play no part in it.
    EXPECT_FLOAT_EQ(rows[0].score, 0.5f);
    EXPECT_EQ(rows[1].values, Row({1.0f, 0.0f, 0.0f, 0.0f}, 1));
    // The performance value here rests on deaths that are no number, and it goes as 0 as well.
    EXPECT_EQ(rows[1].score, 0.0f);
}

// The game's end reads the mode and rounds of the network game and writes once per game,
// whichever caller comes first online; the next mission's game writes again.
TEST_F(meLeaderboardRowsTest, TheGamesEndWritesOncePerGame)
{
    SetPlayer(0, 1.0f, 1.0f, 0.0f, 30.0f);
    SetPlayer(2, 0.0f, 3.0f, 0.0f, 30.0f);
    aiNetwork_GetSettings().gameMode = 2;
    aiNetwork_GetSettings().roundCount = 4;
    // The game variables follow the settings, so they are invalidated after a change; otherwise
    // the submit could still see the earlier mode and rounds.
    aiNetwork_InvalidateGameVariables();
    ngUiLeaderboardManager::SetOnlineQuery([] { return false; });
    muloLeaderboard_SubmitGameResults(*collector);
    EXPECT_TRUE(seen.Rows().empty());
    EXPECT_FALSE(collector->AreLeaderboardRowsWritten()) << "off line a later caller still writes";
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    muloLeaderboard_SubmitGameResults(*collector);
    muloLeaderboard_SubmitGameResults(*collector);
    const auto& rows = seen.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Mode 2 with four rounds: one death gives (4 - 1) / 4 = 0.75, and three give (4 - 3) / 4 =
    // 0.25.
    EXPECT_FLOAT_EQ(rows[0].score, 0.75f);
    EXPECT_FLOAT_EQ(rows[1].score, 0.25f);
    // Beginning the records again clears the mark that the rows are written, and the same two
    // slots write once more, 2 + 2.
    collector->BeginMissionRecords(nullptr);
    muloLeaderboard_SubmitGameResults(*collector);
    EXPECT_EQ(seen.Rows().size(), 4u);
    aiNetwork_InvalidateGameVariables();
}

// The game's end makes its mode's leaderboard the current one (the debriefing's results are
// fetched from it); a mode without a leaderboard leaves the current one.
TEST_F(meLeaderboardRowsTest, TheGamesEndSelectsTheModesLeaderboard)
{
    // A board's place in this list is the mode it serves, and its id is 11 + 10 * mode, which the
    // log check below relies on.
    ngUiLeaderboard boards[] = {{11, 8000}, {21, 8001}, {31, 8002}, {41, 8003}};
    for (ngUiLeaderboard& board : boards)
        manager->AddLeaderboard(&board);
    // Mode 5 comes last, straight after 2: it has no board, so the index must still be 2.
    for (const auto& [mode, index] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}, {0, 0}, {2, 2}, {5, 2}})
    {
        SCOPED_TRACE(mode);
        aiNetwork_GetSettings().gameMode = mode;
        aiNetwork_InvalidateGameVariables();
        // Makes each pass a new game, as a game's results are submitted only once.
        collector->BeginMissionRecords(nullptr);
        twLogCapture log;
        muloLeaderboard_SubmitGameResults(*collector);
        EXPECT_EQ(manager->GetCurrentIndex(), index);
        if (mode < 4)
        {
            EXPECT_NE(log.Text().find("game mode " + std::to_string(mode) + ": leaderboard " +
                                      std::to_string(11 + 10 * mode) + " asked"),
                      std::string::npos)
                << log.Text();
        }
    }
    // The boards are locals and the manager was given their addresses. It is destroyed only in
    // TearDown, after they have ended, so they are taken out first.
    for (ngUiLeaderboard& board : boards)
        manager->RemoveLeaderboard(&board);
    // Mode 0 is put back and the variables invalidated once more, so that nothing derived from the
    // last mode reaches the next test.
    aiNetwork_GetSettings().gameMode = 0;
    aiNetwork_InvalidateGameVariables();
}
