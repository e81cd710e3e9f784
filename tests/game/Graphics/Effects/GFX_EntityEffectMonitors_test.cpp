// The ship, train, vehicle, cityscape and message-log monitors on live entities: the effects
// they start (by name, through the start trace) for movement, damage and deaths.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Flight/AI_ShipEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Scene/Effects/GFX_ShipInstanceEffects.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"
#include "SL_EffectPrototype.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace entity_monitors_test
{
// The prototypes live until the program ends and are held by pointer, so their addresses stay
// valid as the map grows. The level effect ids and the static ids in the cityscape tests rely on
// that.
std::map<std::string, std::unique_ptr<slEffectPrototype>>& Prototypes()
{
    static std::map<std::string, std::unique_ptr<slEffectPrototype>> s_prototypes;
    return s_prototypes;
}

// Stands in for the effect library: any name is found, because an unknown one gets a new prototype
// on first request. Asking again returns the same pointer, so tests may compare prototypes by
// address. A test that needs a name to fail must therefore rely on some other check.
slEffectPrototype* LookupPrototype(const char* name, bool)
{
    auto& prototypes = Prototypes();
    auto found = prototypes.find(name);
    if (found == prototypes.end())
    {
        auto made = std::make_unique<slEffectPrototype>(nullptr);
        made->SetName(name);
        found = prototypes.emplace(name, std::move(made)).first;
    }
    return found->second.get();
}

using Names = std::vector<std::string>;
// The names of the started effects in the order they started. The list is shared by all tests, so
// it is cleared in SetUp, Start and Restart and wherever a test wants to see only the next step.
Names& Started()
{
    static Names s_started;
    return s_started;
}
// The trace hook; it drops the first argument, so tests see which effects started but not for
// whom.
void RecordStart(int32_t, const char* name)
{
    Started().emplace_back(name);
}

// Gives an empty string for a missing instance or prototype, so "no effect" can be compared like
// any name and a failed check does not crash.
const char* NameOf(const slEffectInstance* instance)
{
    return instance != nullptr && instance->GetPrototype() != nullptr ? instance->GetPrototype()->GetName() : "";
}

// A pure translation; it sits in row 3 of the matrix, which is where the tests read positions
// back.
maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Sets up what the monitors draw on: swarm actors for ships and vehicles, a particle effect
// manager, level effect ids and the time manager. A test adds entities with AddAs, calls Start,
// then drives the monitors directly by their methods instead of through the event queue.
class MonitorTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        m_shipRegistry.SetActor(0, &m_ships);
        m_vehicleRegistry.SetActor(0, &m_vehicles);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Ship, &m_shipRegistry);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &m_vehicleRegistry);
        // Point set 0 holds the two smokestacks and set 1 the wake point at z = -40. The ship
        // tests depend on these numbers: two smokestack effects, a wake at -40 and an oil slick
        // mirrored to +40.
        m_ships.effectPoints[0] = {At(0, 10, 5), At(0, 10, -5)};
        m_ships.effectPoints[1] = {At(0, 0, -40)};
        m_effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_effects->CreateEffectSystem();
        gfxLevelEffectIdsSource source;
        source.lookup = &LookupPrototype;
        // Without this the ship slots are not loaded and ship instances can attach no effects, as
        // the end of the instance effects test shows.
        source.ships = true;
        gfxEffects_LoadLevelEffectIds(source);
        coTimeManager::CreateInstance();
        // The hook is set last and the list emptied first, so nothing from the set-up is counted
        // as started.
        Started().clear();
        gfxPlaneEffects_SetStartTrace(&RecordStart);
    }
    void TearDown() override
    {
        gfxPlaneEffects_SetStartTrace(nullptr);
        // The monitors hold effect instances, so they are destroyed before the effect manager, and
        // the level effect ids are unloaded only after both.
        gfxEffectMonitors_Destroy();
        gfxNetworkMessageLogEventListener::DestroyInstance();
        m_manager.reset();
        m_effects.reset();
        gfxEffects_UnloadLevelEffectIds();
        coTimeManager::DestroyInstance();
        LifeCycleTest::TearDown();
        // The registries are global and point at members of this fixture, so they are cleared
        // before it goes away.
        for (int32_t family = 0; family < gfxSwarmFamily_Count; ++family)
            gfxSwarmRegistry_Set(family, nullptr);
        // The snow flag and the city are global too. A test's city is a local object, so the
        // pointer must not carry over into the next test.
        gfxEnvironmentHandOver::SetSnowTerrainLevel(false);
        gfxEnvironment_SetCityScape(nullptr);
    }

    // The id is the entity's index in m_entities, so the first one added is 0. T is the class to
    // build and type is what the monitors go by; the caller has to pair them correctly. Maximum
    // health is always 100, so the health argument reads as a percentage.
    template <class T>
    T* AddAs(aiEntityType type, float health = 100.0f)
    {
        auto entity = std::make_unique<T>();
        entity->type = type;
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->currentHealth = health;
        entity->maxHealth = 100.0f;
        entity->initialHealth = 100.0f;
        entity->SetStatus(aiPlacementStatus_Active);
        // Taken before the move; m_entities owns the entity, so the pointer is good only until
        // Restart clears the list.
        T* raw = entity.get();
        m_entities.push_back(std::move(entity));
        return raw;
    }

    // The mission's entities are live; every monitor holds its kinds' handlers.
    void Start()
    {
        // Entities must be added before this, since the records below are made by one pass over
        // m_entities.
        Build();
        m_manager->ActivateInitialEntities();
        gfxShipEffectsListener::CreateInstance();
        gfxTrainEffectsListener::CreateInstance();
        gfxVehicleEffectsListener::CreateInstance();
        gfxCityscapeEffectsListener::CreateInstance();
        for (const auto& entity : m_entities)
        {
            const int32_t id = entity->GetId();
            // Sorted by type, with locomotives and carriages sharing one monitor and both vehicle
            // types another. Anything else, such as a building, gets no record.
            if (entity->type == aiEntityType_Ship)
                gfxShipEffectsListener::GetInstance()->AddRecord(id);
            else if (entity->type == aiEntityType_TrainLocomotive || entity->type == aiEntityType_TrainCarriage)
                gfxTrainEffectsListener::GetInstance()->AddRecord(id);
            else if (entity->type == aiEntityType_ComplexVehicle || entity->type == aiEntityType_SimpleVehicle)
                gfxVehicleEffectsListener::GetInstance()->AddRecord(id);
        }
        // Drops whatever activation started, so the list begins with the test's own actions.
        Started().clear();
    }
    // A fresh mission: no monitors, no manager, no entities.
    void Restart()
    {
        // Users go before what they use: first the monitors, then the manager, then the entities.
        gfxEffectMonitors_Destroy();
        m_manager.reset();
        m_entities.clear();
        Started().clear();
    }

    // Writes the speed straight into the trajectory, so no simulation step is needed before the
    // next UpdateAll reads it.
    static void SetSpeed(aiEntity* entity, float speed)
    {
        static_cast<aiPhysics*>(entity->GetPhysicsData())->m_trajectory.m_speed = speed;
    }

    // Builds the dying event from the entity's own id and team, with the fatal damage carried
    // along.
    static evEvent_EntityDying Dying(const aiEntity& entity, const evEvent_DamageEffect& fatal)
    {
        return evEvent_EntityDying(entity.GetId(), entity.team, 0, fatal, 0);
    }

    gfxSwarmActorShip m_ships{4};
    gfxSwarmVehicleActor m_vehicles{4};
    gfxSwarmRegistry m_shipRegistry;
    gfxSwarmRegistry m_vehicleRegistry;
    // Held by pointer so that a test can drop the manager early and make effect creation fail.
    std::unique_ptr<gfxParticleEffectManager> m_effects;
};

TEST_F(MonitorTest, ShipWakesFollowSpeedAndSize)
{
    // Two limits are tested at their edges: a ship at rest gets the idle wake only above size 30,
    // and a speed of 1 counts as moving while 0.99 does not. A moving ship has a wake at any size
    // here; the size only selects which one.
    const struct
    {
        float size;
        float speed;
        const char* wake;
        bool idle;
    } cases[] = {
        {20.0f, 0.0f, "", false},           // small ship at rest: nothing
        {30.0f, 0.5f, "", false},           // exactly 30 is not above it
        {40.0f, 0.99f, "", true},           // large ship at rest: the idle wake
        {40.0f, 1.0f, "shipwake", false},   // moving: the wake replaces the idle one
        {20.0f, 5.0f, "wakesmall", false},
    };
    for (const auto& c : cases)
    {
        // The records keep their effects between updates, so each case needs new monitors and a
        // new ship.
        Restart();
        m_ships.Size = c.size;
        aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship);
        Start();
        SetSpeed(ship, c.speed);
        gfxShipEffectsListener* ships = gfxShipEffectsListener::GetInstance();
        ships->UpdateAll();
        const gfxShipEffectsRecord* record = ships->GetRecord(ship->GetId());
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(NameOf(record->wake), c.wake) << c.size << " " << c.speed;
        EXPECT_EQ(record->idleWake != nullptr, c.idle) << c.size << " " << c.speed;
        // Two smokestacks on a living ship.
        EXPECT_NE(record->smokestacks[1], nullptr);
        // Only two smokestack points were set up, so the third slot stays empty.
        EXPECT_EQ(record->smokestacks[2], nullptr);
        // The cases without a wake have no transform to look at.
        if (record->wake != nullptr)
        {
            EXPECT_FLOAT_EQ(record->wake->localTransform.m[3][2], -40.0f);
        }
        gfxEffectMonitors_Destroy();
    }
}

// A level with ships gives the ship instances their effects (a destroyed turret's smoke): made
// from the ship's level effect, offset on the ship, following it, restarted when finished and
// released with the instance's reset. A level without ships attaches nothing.
TEST_F(MonitorTest, ShipInstanceEffectsComeFromTheLevelAndFollowTheShip)
{
    // Attached to nothing: the effects need only the instance's transform and the loaded level
    // effects.
    gfxSwarmShipInstance instance;
    instance.Attach(nullptr, nullptr);
    instance.transform = At(100, 0, 50);
    ASSERT_TRUE(instance.AddEffect("deadstatesmokesmall", maVector3D(1, 2, 3)));
    // The lookup would make a prototype for any name, so the refusal comes from the name not being
    // one of the ship's level effects.
    EXPECT_FALSE(instance.AddEffect("no_such_effect", maVector3D(0, 0, 0)));
    ASSERT_EQ(instance.GetEffectCount(), 1);
    EXPECT_EQ(gfxShipInstanceEffects_Count(), 1);
    // The instance stores an id and not a pointer, so the effect itself is fetched through the
    // shared table.
    slEffectInstance* smoke = gfxShipInstanceEffects_Get(instance.effects[0].effect);
    ASSERT_NE(smoke, nullptr);
    // The very prototype of the level effect, not one looked up again by name.
    EXPECT_EQ(smoke->GetPrototype(), gfxLevelEffect_Get(gfxLevelEffect_ShipDeadStateSmokeSmall));
    EXPECT_STREQ(NameOf(smoke), "deadstatesmokesmall");
    EXPECT_EQ(smoke->GetHandler(), nullptr);
    // The local transform keeps the offset (1, 2, 3), and the world position adds the ship's: 100
    // + 1 = 101 in x and 50 + 3 = 53 in z.
    EXPECT_FLOAT_EQ(smoke->localTransform.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(smoke->GetPosition()[0], 101.0f);
    EXPECT_FLOAT_EQ(smoke->GetPosition()[2], 53.0f);

    // The ship moves: the smoke goes with it; finished, it starts again.
    instance.transform = At(200, 0, -10);
    // The offset is applied to the new place on update: 200 + 1 = 201 and -10 + 3 = -7.
    instance.Update(0.1f);
    EXPECT_FLOAT_EQ(smoke->GetPosition()[0], 201.0f);
    EXPECT_FLOAT_EQ(smoke->GetPosition()[2], -7.0f);
    // An effect that is still running must not be restarted by an update. Checking that first
    // shows that the flag seen below comes from the forced finish.
    EXPECT_EQ(smoke->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
    smoke->ForceFinish();
    instance.Update(0.1f);
    EXPECT_NE(smoke->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);

    // A medium smoke takes the released id again.
    instance.Reset();
    EXPECT_EQ(instance.GetEffectCount(), 0);
    EXPECT_EQ(gfxShipInstanceEffects_Count(), 0);
    ASSERT_TRUE(instance.AddEffect("deadstatesmokemedium", maVector3D(0, 0, 0)));
    // Id 0 was released by the reset and is handed out again, so an id kept from before a reset
    // may name another effect.
    EXPECT_EQ(instance.effects[0].effect, 0);
    EXPECT_STREQ(NameOf(gfxShipInstanceEffects_Get(0)), "deadstatesmokemedium");
    instance.Reset();

    // Loads the ids again with the ships flag left unset, as for a level without ships; the same
    // name that worked above is now refused.
    gfxEffects_UnloadLevelEffectIds();
    gfxLevelEffectIdsSource source;
    source.lookup = &LookupPrototype;
    gfxEffects_LoadLevelEffectIds(source);
    EXPECT_FALSE(instance.AddEffect("deadstatesmokesmall", maVector3D(0, 0, 0)));
    EXPECT_EQ(gfxShipInstanceEffects_Count(), 0);
}

TEST_F(MonitorTest, ShipDamageSmokeStartsOnceBelowHalfHealth)
{
    m_ships.Size = 40.0f;
    // Exactly half of 100, which is not yet below half, so the first update starts no smoke.
    aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship, 50.0f);
    Start();
    gfxShipEffectsListener* ships = gfxShipEffectsListener::GetInstance();
    ships->UpdateAll();
    EXPECT_EQ(ships->GetRecord(ship->GetId())->damageSmoke, nullptr);
    ship->currentHealth = 49.0f;
    // Two updates at 49 must start the smoke once; without a memory of it a new one would begin
    // every frame.
    ships->UpdateAll();
    ships->UpdateAll();
    // Counted by name because the updates start other effects of this ship as well.
    int32_t smokes = 0;
    for (const std::string& name : Started())
        smokes += name == "ship_damagesmoke" ? 1 : 0;
    EXPECT_EQ(smokes, 1);
}

TEST_F(MonitorTest, ShipDamageLeavesAnOilSlickAndDyingStartsTheTypesDeathEffect)
{
    m_ships.SetDyingEffectName("ship_sinking");
    aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship);
    aiVehicleEntity* lorry = AddAs<aiVehicleEntity>(aiEntityType_ComplexVehicle);
    Start();
    gfxShipEffectsListener* ships = gfxShipEffectsListener::GetInstance();
    // No UpdateAll runs in this test, so neither wake nor smokestacks exist and the slick is the
    // ship's only effect.
    ships->OnShipDamaged(evEvent_DamageEffect(-1, ship->GetId(), 5.0f));
    const gfxShipEffectsRecord* record = ships->GetRecord(ship->GetId());
    // Stops here if there is no slick, because the next check dereferences it.
    ASSERT_STREQ(NameOf(record->oilSlick), "oilslick_small");
    // Behind the wake point: z mirrored.
    EXPECT_FLOAT_EQ(record->oilSlick->localTransform.m[3][2], 40.0f);
    // A second hit keeps the one slick.
    ships->OnShipDamaged(evEvent_DamageEffect(-1, ship->GetId(), 5.0f));
    // The live count covers all effects of the record, so 1 means that the second hit added
    // nothing.
    EXPECT_EQ(record->liveCount, 1);

    // Dying releases what the ship was still showing, so the live count falls back to 0.
    ships->OnShipDying(Dying(*ship, evEvent_DamageEffect(-1, ship->GetId(), 100.0f)));
    EXPECT_EQ(record->oilSlick, nullptr);
    EXPECT_EQ(record->wake, nullptr);
    // The type's death effect is found by name in the effect library, which this test has not.
    EXPECT_EQ(record->deathEffect, nullptr);
    EXPECT_EQ(record->liveCount, 0);

    // A record whose entity is not a ship.
    ships->AddRecord(lorry->GetId());
    // The capture starts before the two calls, since their messages are what is checked.
    twLogCapture log;
    ships->OnShipDamaged(evEvent_DamageEffect(-1, lorry->GetId(), 5.0f));
    ships->OnShipDying(Dying(*lorry, evEvent_DamageEffect(-1, lorry->GetId(), 5.0f)));
    EXPECT_NE(log.Text().find("OnShipDamaged called on an entity that is not a ship."), std::string::npos);
    EXPECT_NE(log.Text().find("OnShipDying called on an entity that is not a ship."), std::string::npos);
    // Having a record is not enough: the entity's own kind decides, and the wrong kind is reported
    // and left without an effect.
    EXPECT_EQ(ships->GetRecord(lorry->GetId())->oilSlick, nullptr);
}

TEST_F(MonitorTest, TrainDeathsByCargoKind)
{
    // For a carriage cargo 0 to 3 selects the slot of the same number, and 4, outside that range,
    // falls back to slot 0. A locomotive gets slot 0 even with cargo 2.
    const struct
    {
        aiEntityType type;
        int32_t cargo;
        int32_t slot;
    } cases[] = {
        {aiEntityType_TrainLocomotive, 2, gfxLevelEffect_TrainDeath0}, // a locomotive ignores cargo
        {aiEntityType_TrainCarriage, 0, gfxLevelEffect_TrainDeath0},
        {aiEntityType_TrainCarriage, 1, gfxLevelEffect_TrainDeath1},
        {aiEntityType_TrainCarriage, 2, gfxLevelEffect_TrainDeath2},
        {aiEntityType_TrainCarriage, 3, gfxLevelEffect_TrainDeath3},
        {aiEntityType_TrainCarriage, 4, gfxLevelEffect_TrainDeath0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfxTrainEffects_DeathSlot(c.type, c.cargo), c.slot) << c.type << " " << c.cargo;
    // Slots 2 and 3 are separate but share one name, so the effect's name alone does not tell
    // which cargo it was.
    EXPECT_STREQ(gfxLevelEffect_GetName(gfxLevelEffect_TrainDeath0, false), "plane_death_light");
    EXPECT_STREQ(gfxLevelEffect_GetName(gfxLevelEffect_TrainDeath1, false), "explosion_barrageballoon");
    EXPECT_STREQ(gfxLevelEffect_GetName(gfxLevelEffect_TrainDeath2, false), "plane_ammobox");
    EXPECT_STREQ(gfxLevelEffect_GetName(gfxLevelEffect_TrainDeath3, false), "plane_ammobox");

    aiTrainCarriageEntity* carriage = AddAs<aiTrainCarriageEntity>(aiEntityType_TrainCarriage);
    // Cargo 1 leads to slot TrainDeath1 and so to "explosion_barrageballoon", the single effect
    // expected below.
    carriage->m_cargoKind = 1;
    Start();
    gfxTrainEffectsListener::GetInstance()->OnTrainDying(Dying(*carriage, evEvent_DamageEffect(-1, 0, 100.0f)));
    EXPECT_EQ(Started(), Names{"explosion_barrageballoon"});
}

TEST_F(MonitorTest, VehicleStrikesAreNotRepeatedAtOnePointAndEightAtMost)
{
    aiVehicleEntity* lorry = AddAs<aiVehicleEntity>(aiEntityType_ComplexVehicle);
    Start();
    gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance();
    // Strikes on the x axis of the vehicle's local space, so the difference between two x values
    // is the distance between the hits.
    auto hit = [&](int32_t weapon, float x, uint32_t flags = 0) {
        evEvent_DamageEffect damage(-1, lorry->GetId(), 1.0f);
        damage.m_weaponType = weapon;
        damage.m_flags = flags;
        damage.m_localSpaceImpactPoint = maVector3D(x, 0.0f, 0.0f);
        vehicles->OnVehicleDamaged(damage);
    };
    hit(wsWeaponType_MachineGun, 0.0f);
    hit(wsWeaponType_MachineGun, 0.05f); // within 0.1 of the first: dropped
    hit(wsWeaponType_Cannon, 0.05f);     // another effect at the same point starts
    // Flag 0x2 outweighs the weapon: a machine gun hit starts the cannon strike. At 0.5 it lies
    // 0.45 from the cannon strike at 0.05, far enough not to be taken for a repeat.
    hit(wsWeaponType_MachineGun, 0.5f, 0x2u);
    EXPECT_EQ(Started(), (Names{"Plane_BulletStrike", "plane_cannonstrike", "plane_cannonstrike"}));
    // The points are 1 apart, so none is dropped as a repeat. Three strikes are live already, so
    // five of the ten fit before the limit of eight and the other five are ignored.
    for (int32_t i = 0; i < 10; ++i)
        hit(wsWeaponType_Jazz, 2.0f + float(i));
    const gfxVehicleEffectsHandler* handler = vehicles->GetRecord(lorry->GetId());
    EXPECT_EQ(handler->strikes.size(), 8u);
    // A strike that ends leaves room for the next.
    const_cast<gfxVehicleEffectsHandler*>(handler)->OnEffectFinished(handler->strikes[0]);
    // The finished strike was removed from the list, which is what makes room under the limit.
    EXPECT_EQ(handler->strikes.size(), 7u);
}

TEST_F(MonitorTest, VehicleDustOnlyOnSnowLevelsWhileMovingAndAlive)
{
    aiVehicleEntity* lorry = AddAs<aiVehicleEntity>(aiEntityType_ComplexVehicle);
    Start();
    gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance();
    const gfxVehicleEffectsHandler* handler = vehicles->GetRecord(lorry->GetId());
    // The steps run in order on one vehicle, and each builds on the dust left by the one before.
    // Dust begins at the third step, carries on through the fourth, ends when the vehicle stops,
    // begins again and ends with its death.
    const struct
    {
        bool snow;
        float speed;
        bool dead;
        bool dust;
    } steps[] = {
        {false, 10.0f, false, false}, {true, 0.0f, false, false}, {true, 10.0f, false, true},
        {true, 10.0f, false, true},   {true, 0.0f, false, false}, {true, 10.0f, false, true},
        {true, 10.0f, true, false},
    };
    for (const auto& step : steps)
    {
        gfxEnvironmentHandOver::SetSnowTerrainLevel(step.snow);
        SetSpeed(lorry, step.speed);
        // The flag is never cleared again, so the dying step has to be the last.
        if (step.dead)
            lorry->m_stateFlags |= aiEntityFlag_Dying;
        vehicles->UpdateAll();
        EXPECT_EQ(handler->dust != nullptr, step.dust) << step.snow << " " << step.speed;
    }
    // Two starts, at the third and the sixth step. A third would mean that the dust was restarted
    // while the vehicle was still moving.
    int32_t dusts = 0;
    for (const std::string& name : Started())
        dusts += name == "vehicledust" ? 1 : 0;
    EXPECT_EQ(dusts, 2);
}

TEST_F(MonitorTest, VehicleDeathExplosionsWaitUpToHalfASecondOfWorldTime)
{
    const struct
    {
        gfxVehicleDeathEffect death;
        bool tank;
        const char* effect;
        bool delayed;
    } cases[] = {
        {gfxVehicleDeathEffect_Default, true, "explosion_vehicle", true},
        {gfxVehicleDeathEffect_Balloon, false, "explosion_barrageballoon", false},
        {gfxVehicleDeathEffect_SeaMine, false, "explosion_waterbomb_large", false},
        {gfxVehicleDeathEffect_Large, false, "explosion_aircraft", false},
    };
    for (const auto& c : cases)
    {
        Restart();
        // Death effect and tank flag belong to the swarm actor, not to the entity, so they are set
        // for each case before the vehicle dies.
        m_vehicles.DeathEffect = c.death;
        m_vehicles.IsTank = c.tank;
        aiVehicleEntity* vehicle = AddAs<aiVehicleEntity>(aiEntityType_SimpleVehicle);
        Start();
        gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance();
        vehicles->OnVehicleDying(Dying(*vehicle, evEvent_DamageEffect(-1, vehicle->GetId(), 100.0f)));
        if (c.delayed)
        {
            // The default explosion is only scheduled at this point, and the delay drawn for it is
            // kept on the vehicle.
            EXPECT_TRUE(Started().empty());
            EXPECT_GE(vehicle->m_explosionDelay, 0.0f);
            EXPECT_LE(vehicle->m_explosionDelay, 0.5f);
            // Half speed on the world scale: the delay runs out after twice its seconds at most.
            coTimeManager* time = coTimeManager::GetInstance();
            time->SetTimeStep(0.1f);
            int32_t frames = 0;
            // The limit of 20 ends the loop if the explosion never starts; the check on the frame
            // count then fails instead of the test hanging.
            while (Started().empty() && frames < 20)
            {
                vehicles->UpdateAll();
                ++frames;
            }
            EXPECT_LE(frames, 6);
            // Once its effect has started the waiting entry is emptied, so it cannot go off a
            // second time.
            EXPECT_EQ(vehicles->GetDelayedExplosions()[0].effect, nullptr);
        }
        EXPECT_EQ(Started(), Names{c.effect}) << c.death;
        // Cleared so that the dead event is judged by its own effects and not by the explosion.
        Started().clear();
        evEvent_EntityDead dead;
        dead.entityId = vehicle->GetId();
        vehicles->OnVehicleDead(dead);
        // Only a tank leaves a lasting dead-state effect; the other cases expect no start at all.
        EXPECT_EQ(Started(), c.tank ? Names{"tankdeadstate"} : Names{}) << c.death;
        gfxEffectMonitors_Destroy();
    }
}

TEST_F(MonitorTest, CityscapeDamageReachesLinkedEntitiesAndStartsItsEffects)
{
    gfxPlacedCityScape city;
    city.AddPlacement(maVector3D(10.0f, 0.0f, 0.0f));
    // With 100 in total, the first 60 leaves 40 and the second 60 is more than is left.
    city.GetPlacementInCell(0, 0)->SetTotalHealth(100);
    gfxEnvironment_SetCityScape(&city);
    aiEntity* building = AddEntity(aiEntityType_Building);
    Start();
    // Done after Start, which makes the manager. It ties entry 0 of cell 0 to the building, so
    // damage to the placement is passed on to the entity.
    m_manager->LinkToCityscape(0, 0, building->GetId());
    // Static so that the lookup below can use it without a capture; a lambda that captures would
    // not convert to a plain function pointer.
    static slEffectID s_hit = LookupPrototype("building_hit", false);
    static slEffectID s_destroyed = LookupPrototype("building_destroyed", false);
    gfxCityscapeEffects_SetLookup([](const slCityScapePlacement&) { return gfxCityscapeEffectPair{s_hit, s_destroyed}; });
    gfxCityscapeEffectsListener* monitor = gfxCityscapeEffectsListener::GetInstance();
    evEvent_CityscapeDamage damage;
    damage.blockKey[0] = 0;
    damage.damagePoints = 60;
    monitor->OnCityscapeDamage(damage);
    EXPECT_EQ(Started(), Names{"building_hit"});
    EXPECT_FLOAT_EQ(building->currentHealth, 40.0f);
    // 40 left: the rest destroys it, and the entity loses only those 40.
    monitor->OnCityscapeDamage(damage);
    // The second call adds two names, the destruction before the hit that caused it.
    EXPECT_EQ(Started(), (Names{"building_hit", "building_destroyed", "building_hit"}));
    EXPECT_FLOAT_EQ(building->currentHealth, 0.0f);
    // Destroyed: nothing more, not even a hit.
    Started().clear();
    monitor->OnCityscapeDamage(damage);
    EXPECT_TRUE(Started().empty());
    // The lookup is global, so it is taken back before another test can meet it.
    gfxCityscapeEffects_SetLookup(nullptr);
}

// The placement id is two words, cell then entry: an event for entry 1 damages entry 1 (and the
// entity linked to it), not entry 0; ids the city does not hold and amounts of 0 or less change
// nothing.
TEST_F(MonitorTest, CityscapeDamageFindsItsPlacementByCellAndEntry)
{
    gfxPlacedCityScape city;
    // AddPlacement returns the entry's index in the cell, which is used at once to give each
    // placement a total of 100.
    for (float x : {0.0f, 10.0f})
        city.GetPlacementInCell(0, city.AddPlacement(maVector3D(x, 0.0f, 0.0f)))->SetTotalHealth(100);
    gfxEnvironment_SetCityScape(&city);
    aiEntity* first = AddEntity(aiEntityType_Building);
    aiEntity* second = AddEntity(aiEntityType_Building);
    Start();
    m_manager->LinkToCityscape(0, 0, first->GetId());
    m_manager->LinkToCityscape(0, 1, second->GetId());
    // Remembered before any damage, so the final checks measure what was lost and do not assume a
    // starting health.
    const float firstHealth = first->currentHealth, secondHealth = second->currentHealth;
    gfxCityscapeEffectsListener* monitor = gfxCityscapeEffectsListener::GetInstance();
    // The damage taken adds up over the cases: entry 1 stays at 30 after the first row, and each
    // later row must leave it so. The last row asks for 200 and entry 0 takes 100, its total.
    const struct
    {
        int32_t cell, entry, points;
        uint16_t taken0, taken1;
    } cases[] = {
        {0, 1, 30, 0, 30},  // entry 1 only
        {0, 1, 0, 0, 30},   // nothing dealt
        {0, 1, -5, 0, 30},  // never a negative amount
        {1, 0, 30, 0, 30},  // no such cell
        {0, 2, 30, 0, 30},  // no such entry
        {0, 0, 200, 100, 30}, // more than is left: up to the total
    };
    for (const auto& c : cases)
    {
        evEvent_CityscapeDamage damage;
        damage.blockKey[0] = c.cell;
        // The second word picks the entry; leaving it out of the lookup would send the first
        // case's 30 points to entry 0.
        damage.blockKey[1] = c.entry;
        damage.damagePoints = c.points;
        damage.sizeClass = 2;
        monitor->OnCityscapeDamage(damage);
        // Both placements are checked after every event, so damage that lands on the wrong one is
        // noticed at once.
        EXPECT_EQ(city.GetPlacementInCell(0, 0)->GetDamageTaken(), c.taken0) << c.cell << "," << c.entry;
        EXPECT_EQ(city.GetPlacementInCell(0, 1)->GetDamageTaken(), c.taken1) << c.cell << "," << c.entry;
    }
    // Each linked entity lost what its own placement took.
    EXPECT_FLOAT_EQ(second->currentHealth, secondHealth - 30.0f);
    // The entity loses the 100 the placement really took, not the 200 asked for, and its health
    // does not go below 0.
    EXPECT_FLOAT_EQ(first->currentHealth, std::max(0.0f, firstHealth - 100.0f));
    EXPECT_EQ(city.GetPlacementInCell(0, 0)->GetDamageState(), slCityScapePlacement::State_Destroyed);
}

TEST_F(MonitorTest, CityscapeEffectsThatCannotBeCreatedAreReported)
{
    gfxPlacedCityScape city;
    city.AddPlacement(maVector3D(0.0f, 0.0f, 0.0f));
    city.GetPlacementInCell(0, 0)->SetTotalHealth(100);
    gfxEnvironment_SetCityScape(&city);
    Start();
    static slEffectID s_hit = LookupPrototype("building_hit", false);
    // The destroyed effect may be null here, as 10 points out of 100 do not destroy the placement.
    gfxCityscapeEffects_SetLookup([](const slCityScapePlacement&) { return gfxCityscapeEffectPair{s_hit, nullptr}; });
    m_effects.reset(); // no effect manager: creation fails
    twLogCapture log;
    evEvent_CityscapeDamage damage;
    damage.damagePoints = 10;
    gfxCityscapeEffectsListener::GetInstance()->OnCityscapeDamage(damage);
    EXPECT_NE(log.Text().find("Effect instance not created?!?"), std::string::npos);
    // The missing effect is only reported; the damage is booked all the same.
    EXPECT_EQ(city.GetPlacementInCell(0, 0)->GetDamageTaken(), 10);
    gfxCityscapeEffects_SetLookup(nullptr);
}

TEST(NetworkMessageLog, TheCauseOfAPlayerDeath)
{
    // The flags are looked at before the weapon. Bit 0x2 gives cause 2 and wins over 0x1, as 0x3
    // shows, and 0x1 alone gives 1 even for a bomb. With no flag set, bombs and torpedoes give 3
    // and the guns and flak give 0.
    const struct
    {
        uint32_t flags;
        int32_t weapon;
        int32_t cause;
    } cases[] = {
        {0x0, wsWeaponType_Bomb, 3},      {0x0, wsWeaponType_Flak, 0},       {0x0, wsWeaponType_MachineGun, 0},
        {0x0, wsWeaponType_Jazz, 0},      {0x0, wsWeaponType_Torpedo, 3},    {0x1, wsWeaponType_Bomb, 1},
        {0x2, wsWeaponType_Bomb, 2},      {0x3, wsWeaponType_Flak, 2},       {0x0, wsWeaponType_BattleCannon, 0},
    };
    for (const auto& c : cases)
    {
        evEvent_DamageEffect damage(1, 2, 10.0f);
        damage.m_flags = c.flags;
        damage.m_weaponType = c.weapon;
        EXPECT_EQ(gfxNetworkMessageLog_CauseOf(damage), c.cause) << c.flags << " " << c.weapon;
    }
}
} // namespace entity_monitors_test
