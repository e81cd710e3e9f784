/*
 * Follows a game entity from damage through dying, death and respawn, then through its components,
 * activation, cloning and checkpoint image. A test typically fills the fixture's entity list with
 * AddEntity, calls Build to get a manager for it, acts on an entity, and reads back the dispatched
 * events, the reports, the last trace line and the state of the game's singletons. Event types are
 * compared as plain numbers: 0 is damage, 1 dying, 2 dead and 3 respawn. Settings placed in
 * singletons reach beyond one entity, so several tests put them back before they end. Where
 * collision prototypes belong to locals of a test, the manager is reset before those locals go.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "AI/Squads/AI_SquadManager.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "UTL_Serializer.h"

namespace
{
// Adds nothing to LifeCycleTest. With TEST_F the fixture class also names the suite, so this gives
// the tests here a suite name of their own.
class aiEntityLifeCycle : public LifeCycleTest
{
};

// Reads the health percentage packed into the physics component's entity word: the mask isolates
// its bits and the shift brings them down to a plain number, so 70 means 70 %.
uint32_t HealthPercentage(const aiPhysics& physics)
{
    return (physics.m_entityWord & aiPhysicsState_HealthMask) >> aiPhysicsState_HealthShift;
}
} // namespace

// ---------------------------------------------------------------------------
// Damage

TEST_F(aiEntityLifeCycle, TakeDamageSteps)
{
    // One row of the table: the entity's state before a single hit, and the health, events and
    // flags expected after it.
    struct Case
    {
        const char* what;
        float health;
        uint32_t flags;
        // Sets the remote flag on the entity's physics component. It can only be applied after
        // Build, because the component does not exist before that.
        bool networkProxy;
        bool wingmanGate;
        float amount;
        float healthAfter;
        // Expected event types in order. An empty list means that the hit was ignored and nothing
        // was dispatched.
        std::vector<int32_t> events;
        uint32_t flagsAfter;
    };
    // The rows fix the edges of the damage rule. Reaching exactly 0 already kills, and health
    // never goes below 0: 10 - 50 ends at 0. A lethal hit raises the dying event instead of the
    // damage event, not both. A network proxy hit for 500 stays at 0.0001 and raises only damage,
    // so it does not die from this call. The wingman gate is a floor: 60 - 30 would be 30, but 0.4
    // of 100 holds it at 40, while 100 - 30 = 70 is above the floor and passes unchanged.
    const Case cases[] = {
        {"zero pairs still lower health", 100.0f, 0, false, false, 30.0f, 70.0f, {0}, 0},
        {"invulnerable", 100.0f, aiEntityFlag_Invulnerable, false, false, 30.0f, 100.0f, {}, aiEntityFlag_Invulnerable},
        {"invulnerable, ignored once", 100.0f, aiEntityFlag_Invulnerable | aiEntityFlag_IgnoreInvulnerableOnce, false,
         false, 30.0f, 70.0f, {0}, aiEntityFlag_Invulnerable},
        {"10 to exactly 0 kills", 10.0f, 0, false, false, 10.0f, 0.0f, {1}, aiEntityFlag_Dying},
        {"overkill", 10.0f, 0, false, false, 50.0f, 0.0f, {1}, aiEntityFlag_Dying},
        {"network proxy keeps a little health", 10.0f, 0, true, false, 500.0f, 0.0001f, {0}, 0},
        {"wingman gate holds", 60.0f, aiEntityFlag_Wingman, false, true, 30.0f, 40.0f, {0}, aiEntityFlag_Wingman},
        {"wingman above the gate", 100.0f, aiEntityFlag_Wingman, false, true, 30.0f, 70.0f, {0}, aiEntityFlag_Wingman},
        {"dead entities take none", 100.0f, aiEntityFlag_Dead, false, false, 30.0f, 100.0f, {}, aiEntityFlag_Dead},
    };
    for (const Case& c : cases)
    {
        // Events collect across hits, so they are cleared before each row. Otherwise the
        // comparison with the row's list would also see earlier ones.
        ClearEvents();
        AddEntity(aiEntityType_ComplexVehicle, c.health)->m_stateFlags = c.flags;
        aiEntityManager& manager = Build();
        aiEntity& entity = *manager.GetEntity(0);
        if (c.networkProxy)
            Physics(entity)->m_networkFlags |= aiPhysicsNetworkFlag_Remote;
        if (c.wingmanGate)
            aiWingmenManager::GetInstance()->AddWingman(0, 0, aiWingmanRank_Ace); // gate 0.4

        // The damage arguments are source, target and amount. A source of -1 means that no entity
        // dealt the hit.
        entity.TakeDamage(evEvent_DamageEffect(-1, 0, c.amount));
        EXPECT_FLOAT_EQ(entity.currentHealth, c.healthAfter) << c.what;
        EXPECT_EQ(DispatchedTypes(), c.events) << c.what;
        EXPECT_EQ(entity.m_stateFlags, c.flagsAfter) << c.what;
        // Only a surviving hit is checked for the percentage in the physics word. The conversion
        // truncates, so the proxy's 0.0001 health is expected to read as 0 %.
        if (!c.events.empty() && c.events[0] == 0)
        {
            EXPECT_EQ(HealthPercentage(*Physics(entity)), uint32_t(100.0f * c.healthAfter / 100.0f)) << c.what;
        }

        // A second hit: the ignore-once flag is gone, the dying take none.
        ClearEvents();
        // The second hit is compared with the health left by the first, not with the row's
        // starting health.
        const float before = entity.currentHealth;
        entity.TakeDamage(evEvent_DamageEffect(-1, 0, 1.0f));
        // The expected flags after the first hit decide who must be immune now. The ignore-once
        // row ends with only the invulnerable flag, so its second hit has to change nothing. Rows
        // that can still be hurt are not checked again.
        if ((c.flagsAfter & (aiEntityFlag_Invulnerable | aiEntityFlag_DeadOrDying)) != 0)
        {
            EXPECT_EQ(entity.currentHealth, before) << c.what;
            EXPECT_TRUE(DispatchedTypes().empty()) << c.what;
        }
        // Leaves an empty list and no manager, so the next row's entity is again the first one and
        // is found under id 0.
        m_manager.reset();
        m_entities.clear();
    }
}

// Checks what one lethal hit sets off besides the health change: the contents of the dying record,
// the ace kill flag, the physics network flag, the mission's alive count and the squad membership.
TEST_F(aiEntityLifeCycle, AKillingHitCarriesTheDamageAndTeamInTheDyingRecord)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle, 10.0f);
    entity->team = aiTeam_Axis;
    Build();
    // The squad manager is replaced by one with a single squad, so index 0 is known to be the
    // squad that holds only this entity.
    aiSquadManager::DestroyInstance();
    const int32_t members[] = {entity->GetId()};
    aiSquadManager::CreateInstance(1u)->GetSquadByIndex(0)->SetMembers(members, 1);
    // A distinct time, so that m_time in the record can be recognised as the network time at the
    // moment of the kill.
    ngTimeManager::SetNetworkTime(12.5f);
    // 25 damage against 10 health. The record must carry the full 25, not the 10 that were left to
    // lose.
    evEvent_DamageEffect damage(4, 0, 25.0f);
    damage.m_flags = evDamageFlag_AceKill;
    entity->TakeDamage(damage);
    ASSERT_EQ(DispatchedTypes(), std::vector<int32_t>{1});
    const evEvent_EntityDying dying = Events()[0].As<evEvent_EntityDying>();
    EXPECT_EQ(dying.m_target, 0);
    EXPECT_EQ(dying.m_targetTeam, aiTeam_Axis);
    EXPECT_EQ(dying.m_deathTypeIndex, 0);
    EXPECT_EQ(dying.m_fatalDamage.m_source, 4);
    EXPECT_EQ(dying.m_fatalDamage.m_amount, 25.0f);
    EXPECT_EQ(dying.m_experience, -1);
    EXPECT_EQ(dying.m_time, 12.5f);
    // The flag arrives with the damage: evDamageFlag_AceKill on the fatal hit becomes
    // aiEntityFlag_KilledViaAceKill on the entity.
    EXPECT_NE(entity->m_stateFlags & aiEntityFlag_KilledViaAceKill, 0u);
    // Masking with both flags and expecting only one proves two things at once: dying is set, and
    // the entity is not marked remote.
    EXPECT_EQ(Physics(*entity)->m_networkFlags & (aiPhysicsNetworkFlag_Remote | aiPhysicsNetworkFlag_Dying),
              aiPhysicsNetworkFlag_Dying);
    // The count starts at 0 here, as the test adds nothing to it, so one death takes it to -1.
    EXPECT_EQ(aiMission::GetInstance()->aliveCounts[aiTeam_Axis], -1);
    // Its one-member squad lost its last member.
    EXPECT_EQ(aiSquadManager::GetInstance()->GetSquadByIndex(0)->GetMemberCount(), 0u);
}

// Calls BeginDying directly, without a hit through TakeDamage, to look at the clean-up it does by
// itself.
TEST_F(aiEntityLifeCycle, BeginDyingClearsInvulnerabilityAndThePlayersTargets)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexAIAircraft);
    // The ace kill flag is set beforehand, but the fatal damage passed below does not carry it.
    // The old flag must therefore be gone afterwards, and the exact comparison leaves dying as the
    // only state flag.
    entity->m_stateFlags = aiEntityFlag_Invulnerable | aiEntityFlag_KilledViaAceKill;
    Build();
    // Both target slots point at the dying entity, so each has to be cleared to -1 on its own.
    aiPlayerTargetManager::GetInstance()->airTarget = 0;
    aiPlayerTargetManager::GetInstance()->friendlyTarget = 0;
    aiEntityModify::BeginDying(0, evEvent_EntityDying(0, 1, 2, evEvent_DamageEffect(-1, 0, 1.0f), -1));
    EXPECT_EQ(entity->m_stateFlags, aiEntityFlag_Dying);
    EXPECT_EQ(entity->currentHealth, 0.0f);
    EXPECT_EQ(aiPlayerTargetManager::GetInstance()->airTarget, -1);
    EXPECT_EQ(aiPlayerTargetManager::GetInstance()->friendlyTarget, -1);
    // The whole list is compared, so the tokens of entity 0 must be released exactly twice, not
    // merely at least once.
    EXPECT_EQ(aiTokenSystem::GetInstance()->released, (std::vector<int32_t>{0, 0}));
}

// The same call is made twice on a dying entity, first outside and then inside a network game.
// Neither may dispatch an event; only the second leaves a trace line.
TEST_F(aiEntityLifeCycle, BeginDyingOnTheDeadOrDyingIsANoOpTracedOnlyInNetworkGames)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle);
    entity->m_stateFlags = aiEntityFlag_Dying;
    Build();
    const evEvent_EntityDying dying(0, 1, 0, evEvent_DamageEffect(-1, 0, 1.0f), -1);
    aiEntityModify::BeginDying(0, dying);
    EXPECT_TRUE(DispatchedTypes().empty());
    EXPECT_STREQ(ngTrace_GetLastLine(), "");

    meGameState::GetInstance()->SetNetworkGame(true);
    aiEntityModify::BeginDying(0, dying);
    EXPECT_TRUE(DispatchedTypes().empty());
    EXPECT_STREQ(ngTrace_GetLastLine(), "aiEntityModify::BeginDying(0) - no-op, as entity is dead:0 dying:1");
    meGameState::GetInstance()->SetNetworkGame(false);
}

// The same hit is tried in both modes, so the network game is shown to be the reason for the
// immunity: 100 stays 100, then drops to 70 once the mode is off.
TEST_F(aiEntityLifeCycle, LandmarksTakeNoDamageInNetworkGames)
{
    AddEntity(aiEntityType_LandMark);
    aiEntityManager& manager = Build();
    meGameState::GetInstance()->SetNetworkGame(true);
    manager.GetEntity(0)->TakeDamage(evEvent_DamageEffect(-1, 0, 30.0f));
    EXPECT_EQ(manager.GetEntity(0)->currentHealth, 100.0f);
    meGameState::GetInstance()->SetNetworkGame(false);
    manager.GetEntity(0)->TakeDamage(evEvent_DamageEffect(-1, 0, 30.0f));
    EXPECT_EQ(manager.GetEntity(0)->currentHealth, 70.0f);
}

// An entity with no health that is flagged neither dead nor dying is inconsistent. The hit has to
// report it with its entity and placement ids and still bring it into the dying state.
TEST_F(aiEntityLifeCycle, HealthAtZeroWithoutDyingIsReported)
{
    AddEntity(aiEntityType_Building, 0.0f)->m_placementID = 9;
    aiEntityManager& manager = Build();
    // The manager marks entities placed without health dead; clear it to reach the report.
    manager.GetEntity(0)->m_stateFlags = 0;
    manager.GetEntity(0)->TakeDamage(evEvent_DamageEffect(-1, 0, 1.0f));
    EXPECT_TRUE(Reported("<AI> Entity [eID=0 pID=9] is not flagged as dead or dying but has health of [0]"));
    EXPECT_TRUE(manager.GetEntity(0)->IsDying());
}

// Entity 0 is the player and entity 1 an AI aircraft. Hits on the player raise the screen damage
// and lower the gauge; hits by the player on the other aircraft raise the gauge.
TEST_F(aiEntityLifeCycle, ThePlayersHitsMoveTheScreenDamageAndTheAceKillGauge)
{
    AddEntity(aiEntityType_PlayerAircraft);
    AddEntity(aiEntityType_ComplexAIAircraft);
    meGameState::GetInstance()->SetPlayerEntityId(0);
    aiEntityManager& manager = Build();
    aiAceKillZoneManager& aceKill = *aiAceKillZoneManager::CreateInstance();
    aceKill.GaugeValueAfterCollision = 0.2f;
    aceKill.GaugeBonusDrain = 0.1f;
    aceKill.GaugeBonusDrainInTheZone = 0.3f;
    aceKill.GaugeBonusRefill = 0.05f;
    // Passed by address, so the record must stay alive for as long as the game state may use it.
    // It is static for that reason, and it is detached again at the end.
    aceKill.SetGauge(0.5f);
    // The difficulty scales the drain of a hit on the player.
    static meDifficulty difficulty;
    // Both ratios are 1, so the drains below equal the configured values whether or not the source
    // counts as a boss.
    difficulty.AcekillDrainDueToHitsRatio = 1.0f;
    difficulty.AcekillDrainDueToHitsFromBossRatio = 1.0f;
    meGameState::GetInstance()->SetDifficultyRecord(&difficulty);

    manager.GetEntity(0)->TakeDamage(evEvent_DamageEffect(1, 0, 50.0f));
    // Half of the 100 health gives 0.1 + 0.4 * 0.5 = 0.3. The same hit drains the gauge by the
    // normal amount, 0.5 - 0.1 = 0.4.
    EXPECT_FLOAT_EQ(gfxFullScreenEffects_GetState().damageTarget, 0.1f + 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(aceKill.GetGauge(), 0.4f);

    evEvent_DamageEffect contact(1, 0, 10.0f);
    // A contact hit does not subtract a drain. It brings the gauge from 0.4 to the fixed value
    // after a collision, 0.2.
    contact.m_flags = evDamageFlags_EntityContact;
    manager.GetEntity(0)->TakeDamage(contact);
    EXPECT_FLOAT_EQ(aceKill.GetGauge(), 0.2f);

    aceKill.gaugeArmed = true;  // charged: the in-zone drain
    manager.GetEntity(0)->TakeDamage(evEvent_DamageEffect(1, 0, 1.0f));
    // 0.2 - 0.3 would be negative, so this also shows that the gauge stops at 0.
    EXPECT_FLOAT_EQ(aceKill.GetGauge(), 0.0f);

    // The player's own hits refill while there are candidates.
    aceKill.SetGauge(0.5f);
    // The refill needs at least one entity in range of the zone. With one there, 0.5 + 0.05 =
    // 0.55.
    aceKill.zone.inRange.push_back(1);
    manager.GetEntity(1)->TakeDamage(evEvent_DamageEffect(0, 1, 1.0f));
    EXPECT_FLOAT_EQ(aceKill.GetGauge(), 0.55f);
    // While a death cutscene plays, the same hit no longer refills, so the gauge stays at 0.55.
    aiDeathCutsceneManager::GetInstance()->playing = true;
    manager.GetEntity(1)->TakeDamage(evEvent_DamageEffect(0, 1, 1.0f));
    EXPECT_FLOAT_EQ(aceKill.GetGauge(), 0.55f);
    meGameState::GetInstance()->SetDifficultyRecord(nullptr);
    aiAceKillZoneManager::DestroyInstance();
}

// ---------------------------------------------------------------------------
// Kill, death, respawn

namespace
{
// A vehicle whose own choice of death is 3.
class ChoosyVehicle : public aiEntity
{
public:
    // 3 differs from 0, the index a plain entity's death gets in these tests, so a result of 3 can
    // only come from this override.
    int32_t PickDeathType(const evEvent_DamageEffect&) override { return 3; }
};
} // namespace

TEST_F(aiEntityLifeCycle, KillWithAnEmptyNameKeepsThePickedDeath)
{
    // Built by hand because the test needs the derived class. The fields that matter are therefore
    // set here, and the id has to match the entity's place in the list, as GetEntity(0) looks it
    // up.
    auto choosy = std::make_unique<ChoosyVehicle>();
    choosy->type = aiEntityType_ComplexVehicle;
    choosy->entityID = 0;
    choosy->currentHealth = 100.0f;
    choosy->maxHealth = 100.0f;
    choosy->team = aiTeam_Allies;
    m_entities.push_back(std::move(choosy));
    aiEntityManager& manager = Build();
    aiEntity& entity = *manager.GetEntity(0);
    ASSERT_NE(entity.GetCollisionModel(), nullptr);
    EXPECT_TRUE(entity.Kill(""));
    ASSERT_EQ(DispatchedTypes(), std::vector<int32_t>{1});
    const evEvent_EntityDying dying = Events()[0].As<evEvent_EntityDying>();
    EXPECT_EQ(dying.m_deathTypeIndex, 3);
    // Kill deals one point more than the 100 health, so the damage is certain to be fatal. It
    // names no source and the entity itself as the target.
    EXPECT_EQ(dying.m_fatalDamage.m_amount, 101.0f);
    EXPECT_EQ(dying.m_fatalDamage.m_source, -1);
    EXPECT_EQ(dying.m_fatalDamage.m_target, 0);
    EXPECT_EQ(dying.m_targetTeam, aiTeam_Allies);
    EXPECT_TRUE(entity.IsDying());
    EXPECT_TRUE(Reports().empty());

    // Killing the dying changes nothing and says nothing outside network games.
    ClearEvents();
    // The return value is still true for an entity that is already dying. It does not tell whether
    // this call caused the death.
    EXPECT_TRUE(entity.Kill(""));
    EXPECT_TRUE(DispatchedTypes().empty());
    EXPECT_TRUE(entity.IsDying());
    EXPECT_TRUE(Reports().empty());
}

// A name that is not empty overrides PickDeathType: the record holds 0, not the 3 that the vehicle
// would have chosen.
TEST_F(aiEntityLifeCycle, KillWithANamedDeathTakesTheModelsIndex)
{
    auto choosy = std::make_unique<ChoosyVehicle>();
    choosy->type = aiEntityType_ComplexVehicle;
    choosy->entityID = 0;
    choosy->currentHealth = 100.0f;
    m_entities.push_back(std::move(choosy));
    aiEntityManager& manager = Build();
    // The box model has no deaths: any name is death 0.
    manager.GetEntity(0)->Kill("NoSuchDeath");
    ASSERT_EQ(DispatchedTypes(), std::vector<int32_t>{1});
    EXPECT_EQ(Events()[0].As<evEvent_EntityDying>().m_deathTypeIndex, 0);
}

// ForceDead goes straight to the final state. It sets both dead and dying, empties the health,
// turns the player's aircraft into the dying aircraft type and deactivates it, with a trace line
// in place of events.
TEST_F(aiEntityLifeCycle, ForceDeadRaisesNoEvent)
{
    AddEntity(aiEntityType_PlayerAircraft);
    meGameState::GetInstance()->SetPlayerEntityId(0);
    aiEntityManager& manager = Build();
    manager.ActivateEntity(0);
    aiEntity& entity = *manager.GetEntity(0);
    entity.ForceDead();
    EXPECT_TRUE(DispatchedTypes().empty());
    EXPECT_TRUE(entity.IsDead());
    EXPECT_TRUE(entity.IsDying());
    EXPECT_EQ(entity.currentHealth, 0.0f);
    EXPECT_EQ(entity.type, aiEntityType_DyingAircraft);
    EXPECT_FALSE(entity.IsActive());
    EXPECT_STREQ(ngTrace_GetLastLine(), "Forcing entity (0) into dead state\n");
}

// Compares the death of an ordinary vehicle with the player's. Both run with
// playerDeathEndsMission on, yet only the player's death may send the flow signal.
TEST_F(aiEntityLifeCycle, OnDeadRaisesTheDeathAndDeactivates)
{
    AddEntity(aiEntityType_PlayerAircraft);
    AddEntity(aiEntityType_ComplexVehicle);
    meGameState::GetInstance()->SetPlayerEntityId(0);
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    meGameState::GetInstance()->GetMissionSettings().playerDeathEndsMission = true;

    manager.GetEntity(1)->OnDead(1);
    ASSERT_EQ(DispatchedTypes(), std::vector<int32_t>{2});
    EXPECT_EQ(Events()[0].As<evEvent_EntityDead>().entityId, 1);
    EXPECT_FALSE(manager.GetEntity(1)->IsActive());
    EXPECT_EQ(aiDeathCutsceneManager::GetInstance()->deadEntities, std::vector<int32_t>{1});
    // An empty signal here proves that the "death" seen further down comes from the player and not
    // from the vehicle.
    EXPECT_STREQ(meGameState::GetInstance()->GetLastFlowSignal(), "");

    manager.GetEntity(0)->OnDead(0);
    EXPECT_STREQ(meGameState::GetInstance()->GetLastFlowSignal(), "death");
    EXPECT_EQ(gfxFullScreenEffects_GetState().deathState, 3);
}

TEST_F(aiEntityLifeCycle, RespawnBringsTheDeadBack)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle);
    entity->team = aiTeam_Allies;
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    entity->Kill("");
    // Kill only starts the dying. The test sets the dead flag itself, then calls OnDead to finish
    // the death and deactivate the entity.
    entity->m_stateFlags |= aiEntityFlag_Dead;
    entity->OnDead(0);
    ClearEvents();
    ASSERT_FALSE(entity->IsActive());

    evEvent_EntityRespawn respawn;
    respawn.entityId = 0;
    respawn.spawnerId = 5;
    entity->OnRespawn(respawn);
    EXPECT_FALSE(entity->IsDeadOrDying());
    EXPECT_EQ(entity->currentHealth, 100.0f);
    EXPECT_TRUE(entity->IsActive());
    ASSERT_EQ(DispatchedTypes(), std::vector<int32_t>{3});
    EXPECT_EQ(Events()[0].As<evEvent_EntityRespawn>().spawnerId, 5);
    // The kill took the count from 0 to -1 and the respawn adds one back, so 0 means that the two
    // are balanced.
    EXPECT_EQ(aiMission::GetInstance()->aliveCounts[aiTeam_Allies], 0);
    EXPECT_STREQ(ngTrace_GetLastLine(), "FinaliseRespawn(0)");

    // A living entity is not respawned.
    ClearEvents();
    // 40 is neither empty nor full health, so a respawn that wrongly went ahead would show up as
    // 100.
    entity->currentHealth = 40.0f;
    entity->OnRespawn(respawn);
    EXPECT_EQ(entity->currentHealth, 40.0f);
    EXPECT_TRUE(DispatchedTypes().empty());
}

TEST_F(aiEntityLifeCycle, RespawnPointsComeFromAvailableSpawnersOfTheTeam)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle);
    entity->team = aiTeam_Allies;
    Build();
    aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    // With no spawners added yet, -1 stands for no respawn point.
    EXPECT_EQ(entity->FindRespawnPoint(), -1);
    // Adds a spawner with just the three properties that decide the choice: its id, whether
    // players may use it, and the comma-separated teams it serves.
    const auto addSpawner = [&scripts](int32_t id, bool playerSpawner, const char* teams) {
        aiSpawnerPlacement placement;
        placement.m_placementID = id;
        placement.IsPlayerSpawner = playerSpawner;
        placement.ValidForTeams = crString(teams);
        scripts.AddSpawner(placement);
    };
    addSpawner(1, true, "");               // Hostile only
    addSpawner(2, false, "Allies");        // no player spawner
    addSpawner(3, true, "Axis,Allies");    // the one
    // Asked several times, so a choice that varied between calls would be caught returning one of
    // the unsuitable spawners.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(entity->FindRespawnPoint(), 3);
    // The spawner with the empty team list now becomes the match, and the one naming Axis and
    // Allies no longer does.
    entity->team = aiTeam_Hostile;
    EXPECT_EQ(entity->FindRespawnPoint(), 1);
}

// ---------------------------------------------------------------------------
// Components, activation, cloning, checkpoint

TEST_F(aiEntityLifeCycle, ComponentsTakeAndGiveBackCollisionModels)
{
    AddEntity(aiEntityType_ComplexVehicle);
    AddEntity(aiEntityType_Building);
    AddEntity(aiEntityType_Anchor);
    AddEntity(aiEntityType_DyingAircraft);
    aiEntityManager& manager = Build();
    aiCollisionModelPool& pool = *manager.GetCollisionModelPool();
    EXPECT_EQ(pool.GetCapacity(), 3u);
    // Only the vehicle and the building hold a model; the anchor and the dying aircraft go
    // without. The same two are the ones listed as targets below.
    EXPECT_EQ(pool.GetUsedCount(), 2u);
    for (int32_t id : {0, 1})
    {
        const aiEntity& entity = *manager.GetEntity(id);
        ASSERT_NE(entity.GetCollisionModel(), nullptr);
        EXPECT_EQ(entity.GetOccupancyNodeID(), uint16_t(id));
        EXPECT_EQ(aiQueryManager::GetInstance()->GetOccupancy(entity.m_occupancyId)->m_entityId, uint16_t(id));
    }
    EXPECT_EQ(manager.GetEntity(2)->GetCollisionModel(), nullptr);
    EXPECT_EQ(manager.GetEntity(3)->GetCollisionModel(), nullptr);
    EXPECT_EQ(meGameState::GetInstance()->GetTargets(), (std::vector<int32_t>{0, 1}));

    // Destroying the components has to undo each link: the model returns to the pool, so the used
    // count falls from 2 to 1, and the slot and the occupancy id go back to their "none" values.
    manager.GetEntity(0)->DestroyComponents();
    EXPECT_EQ(manager.GetEntity(0)->GetCollisionModel(), nullptr);
    EXPECT_EQ(manager.GetEntity(0)->m_componentSlot, -1);
    EXPECT_EQ(manager.GetEntity(0)->m_occupancyId, aiEntity_NoOccupancy);
    EXPECT_EQ(pool.GetUsedCount(), 1u);
    meGameState::GetInstance()->ClearTargets();
}

// Vehicles, flak guns, trains and searchlights take their swarm actor's prototype (the family of
// their kind); a vehicle whose actor has none keeps its box.
TEST_F(aiEntityLifeCycle, VehicleKindsTakeTheirActorsCollisionPrototype)
{
    maAlignedBox bounds;
    bounds.min = maVector3D(-2.0f, 0.0f, -3.0f);
    bounds.max = maVector3D(2.0f, 2.5f, 3.0f);
    gfxSwarmVehicleActor vehicles{4};
    gfxSwarmVehicleActor bare{2};
    gfxSwarmActorTrain trains{2};
    gfxSwarmActorSpotlight lights{2};
    for (gfxSwarmInstancePool* actor : {static_cast<gfxSwarmInstancePool*>(&vehicles), static_cast<gfxSwarmInstancePool*>(&trains),
                                        static_cast<gfxSwarmInstancePool*>(&lights)})
        actor->SetCollisionPrototype(cnCollisionModelPrototype::CreateFromBounds(bounds, 100.0f, maVector3D(1, 1, 1)));
    // One registry per family, so slot 0 can mean a vehicle, a train or a spotlight actor
    // depending on the entity's type.
    gfxSwarmRegistry vehicleRegistry, trainRegistry, lightRegistry;
    vehicleRegistry.SetActor(0, &vehicles);
    vehicleRegistry.SetActor(1, &bare);
    trainRegistry.SetActor(0, &trains);
    lightRegistry.SetActor(0, &lights);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &vehicleRegistry);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Train, &trainRegistry);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Spotlight, &lightRegistry);
    struct Case
    {
        aiEntityType type;
        uint32_t slot;
        const gfxSwarmInstancePool* actor; // null: not an actor's prototype
    };
    const Case cases[] = {{aiEntityType_ComplexVehicle, 0, &vehicles}, {aiEntityType_FlakGun, 0, &vehicles},
                          {aiEntityType_TrainCarriage, 0, &trains},   {aiEntityType_Spotlight, 0, &lights},
                          {aiEntityType_ComplexVehicle, 1, nullptr}};
    for (const Case& c : cases)
        AddEntity(c.type)->swarmActorID = c.slot;
    aiEntityManager& manager = Build();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const cnCollisionModel* model = manager.GetEntity(int32_t(i))->GetCollisionModel();
        ASSERT_NE(model, nullptr) << i;
        // For the vehicle whose actor has no prototype, the test only asks that some prototype is
        // there, since the box does not come from an actor.
        if (cases[i].actor != nullptr)
            EXPECT_EQ(model->GetPrototype(), cases[i].actor->GetCollisionPrototype()) << i;
        else
            EXPECT_NE(model->GetPrototype(), nullptr) << "the vehicle's box";
    }
    meGameState::GetInstance()->ClearTargets();
    // The models must go while the actors that hold their prototypes still exist. The registries
    // are locals too, so their global pointers are cleared before the function returns.
    m_manager.reset();
    for (int32_t family : {gfxSwarmFamily_Vehicle, gfxSwarmFamily_Train, gfxSwarmFamily_Spotlight})
        gfxSwarmRegistry_Set(family, nullptr);
}

// A landmark's collision model is made from its building's prototype;
// a landmark without a building, or whose building has no prototype, has none.
TEST_F(aiEntityLifeCycle, LandmarksTakeTheirBuildingsCollisionPrototype)
{
    maAlignedBox bounds;
    bounds.min = maVector3D(-6.0f, 0.0f, -6.0f);
    bounds.max = maVector3D(6.0f, 30.0f, 6.0f);
    std::unique_ptr<cnCollisionModelPrototype> tower(
        cnCollisionModelPrototype::CreateFromBounds(bounds, 1000000.0f, maVector3D(0.0f, 0.0f, 0.0f)));
    gfxLandMarkBuilding windmill, bare;
    windmill.collisionPrototype = tower.get();
    // Index 1 is left unregistered on purpose: entity 1 is the landmark without a building, and
    // entity 2 has a building without a prototype.
    gfxLandMarks_Register(0, &windmill);
    gfxLandMarks_Register(2, &bare);
    const maVector3D at(100.0f, 5.0f, -40.0f);
    for (int32_t i = 0; i < 3; ++i)
        AddEntity(aiEntityType_LandMark)->position = at;
    aiEntityManager& manager = Build();
    const cnCollisionModel* model = manager.GetEntity(0)->GetCollisionModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetPrototype(), tower.get());
    EXPECT_EQ(manager.GetEntity(1)->GetCollisionModel(), nullptr) << "no building";
    EXPECT_EQ(manager.GetEntity(2)->GetCollisionModel(), nullptr) << "a building without a prototype";
    // The tower is owned by this function, and the building only points to it. The model made from
    // it therefore has to be gone before the function ends.
    m_manager.reset();
    gfxLandMarks_Clear();
}

// A ship's collision model is made from its ship actor's prototype (the slot its swarmActorID
// names); a ship whose slot has no actor, or whose actor has no prototype, has none.
TEST_F(aiEntityLifeCycle, ShipsTakeTheirShipActorsCollisionPrototype)
{
    maAlignedBox bounds;
    bounds.min = maVector3D(-5.0f, -3.0f, -40.0f);
    bounds.max = maVector3D(5.0f, 8.0f, 40.0f);
    gfxSwarmActorShip destroyers{2};
    gfxSwarmActorShip bare{1};
    destroyers.SetCollisionPrototype(cnCollisionModelPrototype::CreateFromBounds(bounds, 500.0f, maVector3D(4.0f, 4.0f, 8.0f)));
    ASSERT_NE(destroyers.GetCollisionPrototype(), nullptr);
    gfxSwarmRegistry registry;
    registry.SetActor(3, &destroyers);
    registry.SetActor(4, &bare);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Ship, &registry);
    // The slots give entities 0 and 3 the same actor, entity 1 the bare actor and entity 2 an
    // empty slot. Two ships can thus share one prototype, each with a model.
    for (uint32_t slot : {3u, 4u, 5u, 3u})
        AddEntity(aiEntityType_Ship)->swarmActorID = slot;
    aiEntityManager& manager = Build();
    for (int32_t id : {0, 3})
    {
        ASSERT_NE(manager.GetEntity(id)->GetCollisionModel(), nullptr) << id;
        EXPECT_EQ(manager.GetEntity(id)->GetCollisionModel()->GetPrototype(), destroyers.GetCollisionPrototype());
    }
    EXPECT_EQ(manager.GetEntity(1)->GetCollisionModel(), nullptr) << "an actor without a prototype";
    EXPECT_EQ(manager.GetEntity(2)->GetCollisionModel(), nullptr) << "a slot without an actor";
    // The models go before the prototype their actor owns.
    meGameState::GetInstance()->ClearTargets();
    m_manager.reset();
    gfxSwarmRegistry_Set(gfxSwarmFamily_Ship, nullptr);
}

TEST_F(aiEntityLifeCycle, ActivateDeactivateAndSpawnNeedAValidEntity)
{
    AddEntity(aiEntityType_ComplexVehicle, 100.0f);
    aiEntityManager& manager = Build();
    aiEntity& entity = *manager.GetEntity(0);
    EXPECT_TRUE(entity.Spawn());
    EXPECT_TRUE(entity.IsActive());
    EXPECT_TRUE(entity.Deactivate());
    EXPECT_FALSE(entity.IsActive());
    EXPECT_EQ(aiTokenSystem::GetInstance()->released, std::vector<int32_t>{0});
    EXPECT_TRUE(entity.Activate());

    // Never given to a manager, so it keeps the id -1 that appears in the three reports. Each call
    // must fail and report instead of acting.
    aiEntity stray;
    EXPECT_FALSE(stray.Activate());
    EXPECT_FALSE(stray.Deactivate());
    EXPECT_FALSE(stray.Spawn());
    EXPECT_TRUE(Reported("aiEntity::Activate(-1) - Entity not valid\n"));
    EXPECT_TRUE(Reported("aiEntity::Deactivate(-1) - Entity not valid\n"));
    EXPECT_TRUE(Reported("aiEntity::Spawn(-1) - Entity not valid\n"));
}

// The prototype's three health values are all different, so a mix-up between them would show. The
// clone takes the current 70, not the maximum of 120 or the initial 90, and remembers its
// prototype by id.
TEST_F(aiEntityLifeCycle, ClonesTakeTheirPrototypesHealthAndHooks)
{
    aiEntity* prototype = AddEntity(aiEntityType_ComplexVehicle, 70.0f);
    prototype->maxHealth = 120.0f;
    prototype->initialHealth = 90.0f;
    aiEntity* clone = AddEntity(aiEntityType_ComplexVehicle, 5.0f);
    aiEntityManager& manager = Build();
    (void)manager;
    clone->CloneFromPrototype(*prototype);
    EXPECT_EQ(clone->currentHealth, 70.0f);
    EXPECT_EQ(clone->maxHealth, 120.0f);
    EXPECT_EQ(clone->initialHealth, 90.0f);
    EXPECT_EQ(clone->m_prototype, 0);
    EXPECT_EQ(clone->GetPrototype(), prototype);
}

// One method does the sizing, the saving and the loading, depending on the serializer it is given.
// The three passes must therefore agree on the layout, and the sizer's result must equal
// GetCheckpointSize.
TEST_F(aiEntityLifeCycle, CheckpointImageRoundTrips)
{
    AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    aiEntity& entity = *manager.GetEntity(0);
    Physics(entity)->m_trajectory.m_position = maVector3D(1.0f, 2.0f, 3.0f);
    Physics(entity)->m_trajectory.m_speed = 77.0f;

    utlSerialSizer sizer;
    entity.SerialiseForCheckpoint(sizer);
    EXPECT_EQ(sizer.GetSize(), entity.GetCheckpointSize());
    // The image holds at least a 4-byte component slot, the flight physics data and one closing
    // byte, with more besides.
    EXPECT_GT(entity.GetCheckpointSize(), 4u + aiComponentSize_aiFlightPhysicsComplex + 1u);
    std::vector<uint8_t> image(entity.GetCheckpointSize());
    utlSerialSaver saver(image.data(), uint32_t(image.size()));
    entity.SerialiseForCheckpoint(saver);
    ASSERT_FALSE(saver.HasFailed());
    // The last byte records that the entity is active. That is how loading can activate it again
    // after it was deactivated below.
    EXPECT_EQ(image.back(), 1);

    // The state is changed before loading, so the values checked afterwards can only have come
    // from the image.
    Physics(entity)->m_trajectory.m_position = maVector3D(9.0f, 9.0f, 9.0f);
    Physics(entity)->m_trajectory.m_speed = 0.0f;
    manager.DeactivateEntity(0);
    utlSerialLoader loader(image.data(), uint32_t(image.size()));
    entity.SerialiseForCheckpoint(loader);
    EXPECT_FALSE(loader.HasFailed());
    EXPECT_EQ(Physics(entity)->m_trajectory.m_position.y, 2.0f);
    EXPECT_EQ(Physics(entity)->m_trajectory.m_speed, 77.0f);
    EXPECT_TRUE(entity.IsActive());

    // An image naming a slot outside the table changes nothing.
    std::vector<uint8_t> bad = image;
    const int32_t slot = 1000;
    // The slot index is at the front of the image. Only these four bytes are overwritten, so the
    // rest stays valid and the slot alone causes the refusal.
    std::memcpy(bad.data(), &slot, sizeof(slot));
    // 5 differs from the 77 stored in the image, so a speed that is still 5 proves that the
    // physics data was not loaded either.
    Physics(entity)->m_trajectory.m_speed = 5.0f;
    utlSerialLoader badLoader(bad.data(), uint32_t(bad.size()));
    entity.SerialiseForCheckpoint(badLoader);
    EXPECT_EQ(entity.m_componentSlot, 0);
    EXPECT_EQ(Physics(entity)->m_trajectory.m_speed, 5.0f);
}
