// Buildings, ships, trains, searchlights, vehicles and flak guns in a live mission.

#include <gtest/gtest.h>
#include <cstring>

#include <memory>
#include <string>

#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Flight/AI_RailFollower.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/SkyDefences/AI_SpotlightEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "Maths/MA_Quaternion.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Cityscape/SL_CityScape.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Sound/SO_ParticleManager.h"
#include "Sound/SO_SoundHooks.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "../WeaponSystem/WS_WeaponTestSupport.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// The properties index shared by each entity from AddAs and each actor registered in SetUp; the
// two must agree for an entity to find its actor.
constexpr int32_t kProperties = 0;

// A life-cycle test with swarm actors for ships, vehicles and searchlights behind it, so that
// activating an entity gives it a real model instance. Tests add their entities first, then call
// Build, then activate.
class GroundEntityTest : public LifeCycleTest
{
protected:
    // The registries are global pointers to members of this fixture, so they are set for each test
    // and cleared in TearDown.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        m_registry.SetActor(kProperties, &m_ships);
        m_vehicleRegistry.SetActor(kProperties, &m_vehicles);
        m_spotlightRegistry.SetActor(kProperties, &m_spotlights);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Ship, &m_registry);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &m_vehicleRegistry);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Spotlight, &m_spotlightRegistry);
        gfxSwarmDebugBoxActor_Set(&m_debugBoxes);
    }
    // The base class tears down first, while the registries are still in place. The loop then
    // clears every family, including those a test registered itself, such as trains, so no pointer
    // to a finished test's objects carries over.
    void TearDown() override
    {
        LifeCycleTest::TearDown();
        for (int32_t family = 0; family < gfxSwarmFamily_Count; ++family)
            gfxSwarmRegistry_Set(family, nullptr);
        gfxSwarmDebugBoxActor_Set(nullptr);
        gfxEnvironment_SetCityScape(nullptr);
    }

    // Creates an entity of a concrete class and hands it to m_entities, which owns it; the
    // returned pointer is valid only as long as that list holds the entity. The health argument
    // sets the current health alone, while maximum and initial health stay at 100.
    template <class T>
    T* AddAs(aiEntityType type, float health = 100.0f)
    {
        auto entity = std::make_unique<T>();
        entity->type = type;
        // Entity and placement ids are both the index the entity is about to get, so the first one
        // is 0. Log texts with eID=0 pID=0 and the train links rely on this.
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->currentHealth = health;
        entity->maxHealth = 100.0f;
        entity->initialHealth = 100.0f;
        entity->physicsPropertiesIndex = kProperties;
        entity->SetStatus(aiPlacementStatus_Active);
        // Taken before the move, after which the unique_ptr is empty.
        T* raw = entity.get();
        m_entities.push_back(std::move(entity));
        return raw;
    }

    // Damage from no particular source (-1). The impact point is in the target's local space,
    // which the ship tests use to choose the side struck.
    static evEvent_DamageEffect Hit(const aiEntity& target, int32_t weaponType, float amount,
                                    const maVector3D& impact = maVector3D(0.0f, 0.0f, 0.0f))
    {
        evEvent_DamageEffect damage(-1, target.GetId(), amount);
        damage.m_weaponType = weaponType;
        damage.m_localSpaceImpactPoint = impact;
        return damage;
    }

    // A death notice carrying 1000 points of damage, ten times the maximum health that AddAs
    // gives.
    static evEvent_EntityDying Dying(const aiEntity& entity)
    {
        return evEvent_EntityDying(entity.GetId(), entity.team, 0, evEvent_DamageEffect(-1, entity.GetId(), 1000.0f), 0);
    }

    // Each actor has room for four instances. The actors are declared before the registries that
    // point to them, so they are destroyed after them.
    gfxSwarmActorShip m_ships{4};
    gfxSwarmVehicleActor m_vehicles{4};
    gfxSwarmSpotlightActor m_spotlights{4};
    gfxSwarmDebugBoxActor m_debugBoxes{4};
    gfxSwarmRegistry m_registry;
    gfxSwarmRegistry m_vehicleRegistry;
    gfxSwarmRegistry m_spotlightRegistry;
};

// A cityscape of a few placements in cell 0, each with its structure.
class TestCityScape : public slCityScape
{
public:
    // Each number is the total health of one structure. Both vectors get their final size before
    // the first pointer is taken, since a later growth would move the structures away from under
    // the placements.
    explicit TestCityScape(std::initializer_list<uint16_t> maxima)
    {
        m_structures.assign(maxima.size(), slCityScapeStructure{});
        m_placements.resize(maxima.size());
        size_t i = 0;
        for (uint16_t maximum : maxima)
        {
            m_structures[i].TotalHealth = maximum;
            // Clears the whole placement, so it starts without damage; the structure pointer has
            // to be set after this.
            std::memset(&m_placements[i], 0, sizeof(slCityScapePlacement));
            m_placements[i].SetStructure(&m_structures[i]);
            ++i;
        }
    }
    // Cell 0 alone exists; any other cell or an index out of range gives null, which callers see
    // as a placement not found. The sign is tested before the cast, because a negative index would
    // turn into a huge size_t.
    slCityScapePlacement* GetPlacementInCell(int32_t cell, int32_t index) const override
    {
        if (cell != 0 || index < 0 || size_t(index) >= m_placements.size())
            return nullptr;
        // The interface is const but returns a placement that can be changed, hence the cast.
        return const_cast<slCityScapePlacement*>(&m_placements[size_t(index)]);
    }
    // Ignores the sphere and reports each placement as (cell, index), so a managed area takes in
    // the whole test city wherever it stands.
    void FindPlacementsInSphere(const maVector3D&, float, std::vector<std::pair<int32_t, int32_t>>& found) const override
    {
        for (size_t i = 0; i < m_placements.size(); ++i)
            found.emplace_back(0, int32_t(i));
    }

    std::vector<slCityScapeStructure> m_structures;
    std::vector<slCityScapePlacement> m_placements;
};
} // namespace

// ---------------------------------------------------------------------------
// Buildings

TEST_F(GroundEntityTest, TheFiftyFirstDamageSourceOfAFrameIsDropped)
{
    // The amounts run from 0 to 49, so the last stored amount shows that the 51st hit, 99, neither
    // entered the list nor replaced an entry.
    aiBuildingEntity* building = AddAs<aiBuildingEntity>(aiEntityType_Building);
    Build();
    // Capturing starts after Build, so the text holds what the hits below write.
    twLogCapture log;
    for (int32_t i = 0; i < aiBuildingEntity::kMaxDamageSources; ++i)
        EXPECT_TRUE(building->AddDamageSource(Hit(*building, wsWeaponType_Bomb, float(i))));
    EXPECT_FALSE(building->AddDamageSource(Hit(*building, wsWeaponType_Bomb, 99.0f)));
    ASSERT_EQ(building->m_damageSources.size(), 50u);
    EXPECT_EQ(building->m_damageSources.back().m_amount, 49.0f);
    EXPECT_NE(log.Text().find("aiBuilding 0 took damage from more than 50 sources this frame... Can't handle it."),
              std::string::npos);
}

// Follows an area from the sharing of its health to its death. The placements hold the real
// health; the entity's own value is recomputed from them on each hit.
TEST_F(GroundEntityTest, AManagedAreaTakesNoInstanceAndHandsDamageToTheMission)
{
    TestCityScape city({300, 100});
    // Must be in place before Build, which looks up the area's placements in it.
    gfxEnvironment_SetCityScape(&city);
    aiBuildingEntity* area = AddAs<aiBuildingEntity>(aiEntityType_Building);
    area->ManagedPlacementArea = true;
    // Shared in proportion to the maxima 300 and 100: 200 x 300/400 = 150 and 200 x 100/400 = 50.
    area->initialHealth = 200.0f;
    aiBuildingEntity* box = AddAs<aiBuildingEntity>(aiEntityType_Building);
    Build();
    // The initial health is shared by the placements' maxima.
    ASSERT_EQ(area->m_managedPlacements.size(), 2u);
    EXPECT_TRUE(area->IsManagedPlacement({0, 1}));
    EXPECT_FALSE(area->IsManagedPlacement({1, 0}));
    EXPECT_EQ(city.m_placements[0].GetTotalHealth(), 150);
    EXPECT_EQ(city.m_placements[1].GetTotalHealth(), 50);
    EXPECT_EQ(area->currentHealth, 200.0f);

    m_manager->ActivateEntity(area->GetId());
    m_manager->ActivateEntity(box->GetId());
    EXPECT_FALSE(aiModelInstance_Has(*area));
    // The ordinary building beside it shows that activation does hand out instances, so the
    // missing one is due to the managed area.
    EXPECT_TRUE(aiModelInstance_Has(*box));

    // Damage is read back from the cityscape.
    city.m_placements[0].SetDamageTaken(150);
    // The amount of 10 does not count: the first placement has lost its 150, so the area is left
    // with 200 - 150 = 50.
    area->TakeDamage(Hit(*area, wsWeaponType_Bomb, 10.0f));
    EXPECT_EQ(area->currentHealth, 50.0f);
    EXPECT_FALSE(area->IsDeadOrDying());

    city.m_placements[1].SetDamageTaken(50);
    // With the second placement gone as well nothing remains, and this hit starts the area's
    // death.
    area->TakeDamage(Hit(*area, wsWeaponType_Bomb, 10.0f));
    EXPECT_TRUE(area->IsDying());
    // Its death keeps the area without an instance.
    area->OnDead(area->GetId());
    EXPECT_FALSE(aiModelInstance_Has(*area));
}

// The maxima add up to 0, so there is no ratio by which to share the initial health. The sync must
// then return false and must not divide by that sum.
TEST_F(GroundEntityTest, HealthSyncWithoutMaximaSharesNothing)
{
    TestCityScape city({0, 0});
    gfxEnvironment_SetCityScape(&city);
    aiBuildingEntity* area = AddAs<aiBuildingEntity>(aiEntityType_Building);
    area->ManagedPlacementArea = true;
    Build();
    // Structures of no health leave the placements alone and the area at 0.
    EXPECT_EQ(city.m_placements[0].GetTotalHealth(), 0);
    EXPECT_EQ(area->currentHealth, 0.0f);
    EXPECT_FALSE(area->SyncHealth(true));
}

// Two separate reports: one when the area has no placements at all, one when a listed placement
// cannot be looked up.
TEST_F(GroundEntityTest, HealthSyncReportsAnEmptyAreaAndMissingPlacements)
{
    aiBuildingEntity* area = AddAs<aiBuildingEntity>(aiEntityType_Building);
    area->ManagedPlacementArea = true;
    twLogCapture log;
    Build();
    EXPECT_NE(log.Text().find("aiBuildingEntity [eID=0 pID=0] trying to sync health but doesn't have any manages "
                              "cityscape buildings"),
              std::string::npos);
    // Added by hand, with no cityscape set, so the lookup for cell 4, index 2 has nothing to find.
    area->m_managedPlacements.push_back({4, 2});
    area->SyncHealth(false);
    EXPECT_NE(log.Text().find("Cityscape placement [4,2] not found"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Ships

TEST_F(GroundEntityTest, ARightSideTorpedoPlaysHitAnimationTwoOnce)
{
    // A property of the ship type, held by the actor and so shared by its ships. A ship shows one
    // hit animation per activation: the first hit decides it, and later hits leave it alone.
    m_ships.UseHitAnimations = true;
    aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship);
    Build();
    m_manager->ActivateEntity(ship->GetId());
    gfxSwarmShipInstance* instance = ship->GetShipInstance();
    ASSERT_NE(instance, nullptr);
    ship->TakeDamage(Hit(*ship, wsWeaponType_Torpedo, 5.0f, maVector3D(4.0f, 0.0f, 10.0f)));
    EXPECT_EQ(ship->GetHitAnimation(), 2);
    // The left side would be animation 3: none plays.
    ship->TakeDamage(Hit(*ship, wsWeaponType_Torpedo, 5.0f, maVector3D(-4.0f, 0.0f, 1.0f)));
    EXPECT_EQ(ship->GetHitAnimation(), 2);
    // A new activation shows hits again.
    m_manager->DeactivateEntity(ship->GetId());
    m_manager->ActivateEntity(ship->GetId());
    // 1 is the value of a freshly activated ship that has not yet been hit.
    EXPECT_EQ(ship->GetHitAnimation(), 1);
}

// An impact far out to the side gives 2 for positive x and 3 for negative x. Near the centre line
// the sign of z decides: 4 for a hit at negative z, 5 for one at positive z.
TEST_F(GroundEntityTest, TorpedoHitAnimationsFollowTheSideStruck)
{
    m_ships.UseHitAnimations = true;
    const struct
    {
        maVector3D impact;
        int32_t animation;
    } cases[] = {
        {{4.0f, 0.0f, 10.0f}, 2}, {{-4.0f, 0.0f, 10.0f}, 3}, {{1.0f, 0.0f, -10.0f}, 4}, {{1.0f, 0.0f, 10.0f}, 5}};
    // One ship per case, since a ship keeps its first hit animation; the four use up the actor's
    // four instances.
    std::vector<aiShipEntity*> ships;
    for (size_t i = 0; i < std::size(cases); ++i)
        ships.push_back(AddAs<aiShipEntity>(aiEntityType_Ship));
    Build();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        m_manager->ActivateEntity(ships[i]->GetId());
        ships[i]->TakeDamage(Hit(*ships[i], wsWeaponType_Torpedo, 1.0f, cases[i].impact));
        EXPECT_EQ(ships[i]->GetHitAnimation(), cases[i].animation) << i;
    }
}

// Activation ties the instance to the entity (its place, no turret or damage state left from
// an earlier ship); deactivation clears it again.
TEST_F(GroundEntityTest, ActivationTiesTheShipInstanceToItsEntityAndDeactivationResetsIt)
{
    aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship);
    Build();
    // Taking the instance before activation lets the test leave stale turret and damage values in
    // it. Activation must then keep this same instance and clear them.
    ship->AllocateModelInstance();
    gfxSwarmShipInstance* instance = ship->GetShipInstance();
    ASSERT_NE(instance, nullptr);
    instance->turretDestroyed[0] = 1;
    instance->turretAngles[1][1] = 0.5f;
    instance->damageShade = 1.0f;
    m_manager->ActivateEntity(ship->GetId());
    ASSERT_EQ(ship->GetShipInstance(), instance);
    EXPECT_EQ(instance->turretDestroyed[0], 0);
    EXPECT_EQ(instance->turretAngles[1][1], 0.0f);
    EXPECT_EQ(instance->damageShade, 0.0f);
    EXPECT_EQ(instance->collisionModel, ship->GetCollisionModel());
    const maMatrix4x4 world = ship->GetWorldMatrix();
    // Compared byte by byte, so the instance has to hold an exact copy of the world matrix, not
    // one that is merely close.
    EXPECT_EQ(std::memcmp(&instance->transform, &world, sizeof(world)), 0);
    const maMatrix4x4 model = ship->GetModelMatrix();
    EXPECT_EQ(std::memcmp(&model, &instance->transform, sizeof(model)), 0) << "the model matrix is the instance's";
    EXPECT_EQ(instance->animationTime, -1.0f) << "a type without animations plays none";

    // Made dirty again, because the values above were already cleared by the activation and would
    // prove nothing about the deactivation.
    instance->turretDestroyed[2] = 1;
    m_manager->DeactivateEntity(ship->GetId());
    EXPECT_EQ(instance->turretDestroyed[2], 0);
    EXPECT_EQ(instance->collisionModel, nullptr);
}

// The decision lies with the ship type. A refused hit must leave no trace, neither lost health nor
// an event, and the same hit counts once the type allows it.
TEST_F(GroundEntityTest, MachineGunsOnlyHurtShipsThatTakeSuchDamage)
{
    aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship);
    Build();
    m_manager->ActivateEntity(ship->GetId());
    // Activation may have raised events of its own; they are dropped so the empty list below
    // speaks for the hit alone.
    ClearEvents();
    ship->TakeDamage(Hit(*ship, wsWeaponType_MachineGun, 30.0f));
    EXPECT_EQ(ship->currentHealth, 100.0f);
    EXPECT_TRUE(DispatchedTypes().empty());

    m_ships.TakesDamageFromMachineGun = true;
    ship->TakeDamage(Hit(*ship, wsWeaponType_MachineGun, 30.0f));
    EXPECT_LT(ship->currentHealth, 100.0f);
}

// Dying changes the type of the existing entity in place, so the pointers taken before BeginDying
// still refer to the same objects afterwards.
TEST_F(GroundEntityTest, ShipsAndVehiclesTurnIntoTheirDyingKinds)
{
    aiShipEntity* ship = AddAs<aiShipEntity>(aiEntityType_Ship);
    aiVehicleEntity* car = AddAs<aiVehicleEntity>(aiEntityType_ComplexVehicle);
    Build();
    m_manager->ActivateEntity(ship->GetId());
    m_manager->ActivateEntity(car->GetId());
    aiEntityModify::BeginDying(ship->GetId(), Dying(*ship));
    aiEntityModify::BeginDying(car->GetId(), Dying(*car));
    EXPECT_EQ(ship->type, aiEntityType_DyingShip);
    EXPECT_EQ(car->type, aiEntityType_DyingVehicle);
    EXPECT_EQ(ship->GetShipInstance()->damageShade, 1.0f) << "shaded as damaged";
    ASSERT_NE(car->GetVehiclePhysics(), nullptr);
    EXPECT_EQ(car->GetVehiclePhysics()->m_dyingState, aiVehicleDyingState_BurningOut);
}

// A dying ship's physics must leave the alive state, or it never reaches its end and is never
// marked dead: the default sinks along the heading, a type with its own animation coasts.
TEST_F(GroundEntityTest, ADyingShipSinksOrCoastsToItsEnd)
{
    // One ship for each way of dying, as a ship that has reached its end cannot be used for the
    // second run.
    aiShipEntity* ships[2] = {AddAs<aiShipEntity>(aiEntityType_Ship), AddAs<aiShipEntity>(aiEntityType_Ship)};
    Build();
    aiShipDyingContext context;
    context.collisionRadius = 5.0f;
    context.instanceFinished = true;
    for (const bool animated : {false, true})
    {
        SCOPED_TRACE(animated ? "sinking animation" : "default sinking");
        aiShipEntity* ship = ships[animated ? 1 : 0];
        // Set before the death begins, because BeginDying chooses between coasting and sinking by
        // it.
        m_ships.HasSinkingAnimation = animated;
        m_manager->ActivateEntity(ship->GetId());
        aiEntityModify::BeginDying(ship->GetId(), Dying(*ship));
        auto* physics = static_cast<aiShipPhysics*>(ship->GetPhysicsData());
        ASSERT_NE(physics, nullptr);
        EXPECT_EQ(physics->m_dyingState, animated ? aiShipDyingState_Coasting : aiShipDyingState_Sinking);
        if (!animated)
        {
            // The sinking direction is taken from the nose at the moment of death, so it must
            // match the heading in x and z.
            maVector3D nose;
            maQuaternion_GetZAxis(&nose, physics->m_common.m_trajectory.m_orientation);
            EXPECT_NEAR(physics->m_sinkDirection.x, nose.x, 1e-6f);
            EXPECT_NEAR(physics->m_sinkDirection.z, nose.z, 1e-6f);
        }
        // The limit of 2000 steps, 200 s of simulated time, turns a ship that never finishes into
        // a failed check instead of an endless loop.
        for (int step = 0; step < 2000 && physics->m_dyingState != aiShipDyingState_Done; ++step)
            aiShipPhysics_StepDying(*physics, context, 0.1f);
        EXPECT_EQ(physics->m_dyingState, aiShipDyingState_Done);
    }
}

// ---------------------------------------------------------------------------
// Trains

TEST_F(GroundEntityTest, ALocomotiveLinkedToANonCarriageIsAOneCarTrain)
{
    aiTrainLocomotiveEntity* locomotive = AddAs<aiTrainLocomotiveEntity>(aiEntityType_TrainLocomotive);
    aiBuildingEntity* shed = AddAs<aiBuildingEntity>(aiEntityType_Building);
    // The link names a real placement, but of a building. LinkTrain must stop there and count the
    // locomotive alone.
    locomotive->linkPlacementID = shed->m_placementID;
    Build();
    EXPECT_EQ(locomotive->LinkTrain(), 1);
    EXPECT_EQ(locomotive->m_nextCarriage, nullptr);
}

// The links run from the locomotive to first, to second and back to first. The walk stops at a car
// it already has, counts three, and leaves the last car's next pointer null so that later walks
// along the train come to an end.
TEST_F(GroundEntityTest, ALoopingLinkChainEndsAtTheCarriageAlreadyInTheTrain)
{
    aiTrainLocomotiveEntity* locomotive = AddAs<aiTrainLocomotiveEntity>(aiEntityType_TrainLocomotive);
    aiTrainCarriageEntity* first = AddAs<aiTrainCarriageEntity>(aiEntityType_TrainCarriage);
    aiTrainCarriageEntity* second = AddAs<aiTrainCarriageEntity>(aiEntityType_TrainCarriage);
    locomotive->linkPlacementID = first->m_placementID;
    first->linkPlacementID = second->m_placementID;
    second->linkPlacementID = first->m_placementID;
    Build();
    twLogCapture log;
    EXPECT_EQ(locomotive->LinkTrain(), 3);
    EXPECT_EQ(locomotive->m_nextCarriage, first);
    EXPECT_EQ(first->m_nextCarriage, second);
    EXPECT_EQ(second->m_nextCarriage, nullptr);
    EXPECT_EQ(second->m_previousCarriage, first);
    EXPECT_NE(log.Text().find("loops back into the train"), std::string::npos);
}

// Speed moves back one car per update, whereas a stop reaches the whole train within a single
// update.
TEST_F(GroundEntityTest, CarriagesStopWithTheirLocomotive)
{
    aiTrainLocomotiveEntity* locomotive = AddAs<aiTrainLocomotiveEntity>(aiEntityType_TrainLocomotive);
    aiTrainCarriageEntity* first = AddAs<aiTrainCarriageEntity>(aiEntityType_TrainCarriage);
    aiTrainCarriageEntity* second = AddAs<aiTrainCarriageEntity>(aiEntityType_TrainCarriage);
    locomotive->linkPlacementID = first->m_placementID;
    first->linkPlacementID = second->m_placementID;
    Build();
    ASSERT_EQ(locomotive->LinkTrain(), 3);
    ASSERT_NE(locomotive->GetRailFollower(), nullptr);
    // The states are forced by hand, since this train has no rail to couple on.
    locomotive->GetRailFollower()->state = aiRailFollowerState_Driving;
    first->GetRailFollower()->state = aiRailFollowerState_Coupled;
    second->GetRailFollower()->state = aiRailFollowerState_Coupled;
    locomotive->GetRailFollower()->speed = 12.0f;
    locomotive->UpdateTrain();
    // Coupled cars take the driving values of the car in front, from the back: the last car
    // gets them a frame later.
    EXPECT_EQ(second->GetRailFollower()->state, aiRailFollowerState_Coupled);
    EXPECT_EQ(first->GetRailFollower()->speed, 12.0f);
    // The cars are handled from the back, so second copied the speed of first while that was still
    // 0; only then did first receive 12.
    EXPECT_EQ(second->GetRailFollower()->speed, 0.0f);
    locomotive->UpdateTrain();
    EXPECT_EQ(second->GetRailFollower()->speed, 12.0f);

    locomotive->GetRailFollower()->state = aiRailFollowerState_Stopped;
    locomotive->UpdateTrain();
    EXPECT_EQ(first->GetRailFollower()->state, aiRailFollowerState_Stopped);
    EXPECT_EQ(second->GetRailFollower()->state, aiRailFollowerState_Stopped);
}

// The first update has a pending request but no hook named on the entity, so the script must not
// be called. The second, with a hook name set, must call it with the placement and node ids.
TEST_F(GroundEntityTest, ALocomotiveWithoutAWaypointHookAsksForItsSegmentSilently)
{
    aiTrainLocomotiveEntity* locomotive = AddAs<aiTrainLocomotiveEntity>(aiEntityType_TrainLocomotive);
    Build();
    aiRailFollower* follower = locomotive->GetRailFollower();
    ASSERT_NE(follower, nullptr);
    follower->state = aiRailFollowerState_Driving;
    // A pending request: the update answers it with a queued segment, takes one from the first
    // counter and sets the request back to 0.
    follower->request = 1;
    follower->requestCounters[0] = 2;
    follower->requestCounters[1] = 2;
    // The locomotive's visit-waypoint hook notes what its bridge is given.
    luaScriptEnvironment& lua = *luaScriptEnvironment::CreateInstance(-1);
    aiScriptManager& scripts = *aiScriptManager::GetInstance();
    scripts.AllocateScripts(1, "");
    // The hook only writes its arguments to a script global, and Seen reads them back; until the
    // hook has run it returns 'none'.
    const int32_t hook = scripts.AddScript("function On_VisitWaypoint_Bridge(e, node) seen = e .. ' ' .. node end\n"
                                           "function Seen() return seen or 'none' end\n",
                                           "(0)OnVisitWaypoint");
    scripts.SetEntityHookScript(aiScriptHook_VisitWaypoint, locomotive->GetId(), hook);
    ASSERT_TRUE(lua.RunScript(scripts.GetScript(hook)));
    // Returns a different text when the call itself fails, so a script error cannot be taken for a
    // hook that was not called.
    const auto seen = [&lua]() {
        const char* text = nullptr;
        return lua.CallFunction("Seen", ">s", &text) ? std::string(text) : std::string("failed");
    };
    locomotive->UpdateTrain();
    EXPECT_EQ(seen(), "none");
    // No rail found: the pushed segment carries -1 in its ids.
    EXPECT_EQ(follower->queued.railId, -1);
    EXPECT_EQ(follower->requestCounters[0], 1);
    EXPECT_EQ(follower->request, 0);

    locomotive->onVisitWaypoint = "OnBridge";
    follower->request = 1;
    // Read before the update, as the follower may move on to another node during it.
    const int32_t node = follower->nodeId;
    locomotive->UpdateTrain();
    EXPECT_EQ(seen(), std::to_string(locomotive->GetPlacementID()) + " " + std::to_string(node));
    // The scripts are dropped before the script environment they run in is destroyed.
    scripts.Initialise(nullptr);
    luaScriptEnvironment::DestroyInstance();
}

// A vehicle's model matrix is its instance's; a destroyed vehicle shows its wreck once its explosion
// delay has run out, a carriage in the frame its damage reaches 1.
TEST_F(GroundEntityTest, VehicleInstancesTakeTheEntityStateAndAWreckWaitsForTheExplosionDelay)
{
    // Trains have no actor in the fixture, so this test supplies one. It lives on this test's
    // stack, which is why the carriage has to give its instance back before the end.
    gfxSwarmActorTrain trains{2};
    gfxSwarmRegistry trainRegistry;
    trainRegistry.SetActor(kProperties, &trains);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Train, &trainRegistry);
    aiVehicleEntity* tank = AddAs<aiVehicleEntity>(aiEntityType_ComplexVehicle);
    aiTrainCarriageEntity* carriage = AddAs<aiTrainCarriageEntity>(aiEntityType_TrainCarriage);
    tank->position = maVector3D(5.0f, 1.0f, -3.0f);
    Build();
    for (aiEntity* entity : {static_cast<aiEntity*>(tank), static_cast<aiEntity*>(carriage)})
    {
        entity->AllocateModelInstance();
        m_manager->ActivateEntity(entity->GetId());
    }
    // The bridge goes through the active list, so the newly activated entities have to be in it
    // before the first update.
    m_manager->GetActiveList().Refresh();
    const gfxSwarmVehicleInstance* tankInstance = m_vehicles.GetInstance(aiModelInstance_Get(*tank));
    const gfxSwarmVehicleInstance* carriageInstance = trains.GetInstance(aiModelInstance_Get(*carriage));
    ASSERT_NE(tankInstance, nullptr);
    ASSERT_NE(carriageInstance, nullptr);
    const maMatrix4x4 world = tank->GetWorldMatrix();
    const maMatrix4x4 model = tank->GetModelMatrix();
    EXPECT_EQ(std::memcmp(&model, &world, sizeof(model)), 0) << "placed when it takes its instance";

    // Both destroyed (their health gone, not yet dying).
    tank->currentHealth = 0.0f;
    carriage->currentHealth = 0.0f;
    // With frames of 0.1 s the delay falls from 0.15 to 0.05 in the first frame and runs out in
    // the second, which gives the tank's damage values 0, 1, 1.
    tank->m_explosionDelay = 0.15f;
    aiSwarmActorBridge bridge(*m_manager);
    // Checks the starting point: the tank is accepted by the active list and not yet dead, so its
    // damage below can come only from the lost health and the delay.
    ASSERT_TRUE(m_manager->GetActiveList().Accepts(tank));
    ASSERT_FALSE(tank->IsDead());
    std::vector<float> tankDamage;
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        bridge.UpdateSwarmActors(false, 0.1f);
        tankDamage.push_back(tankInstance->damage);
        EXPECT_EQ(carriageInstance->damage, 1.0f) << frame;
    }
    EXPECT_EQ(tankDamage, (std::vector<float>{0.0f, 1.0f, 1.0f}));
    // The remaining time stops at exactly 0 and does not go on to -0.05.
    EXPECT_EQ(tank->m_explosionDelay, 0.0f);
    const maMatrix4x4 carriageWorld = carriage->GetWorldMatrix();
    EXPECT_EQ(std::memcmp(&carriageInstance->matrix, &carriageWorld, sizeof(carriageWorld)), 0);
    // Released, the wrecks keep their place and damage: they stay drawn.
    const maMatrix4x4 tankPlace = tankInstance->matrix;
    tank->DeallocateModelInstance();
    EXPECT_EQ(tankInstance->damage, 1.0f);
    EXPECT_EQ(std::memcmp(&tankInstance->matrix, &tankPlace, sizeof(tankPlace)), 0);
    // The carriage gives its instance back while this test's train actor lives.
    carriage->DeallocateModelInstance();
    EXPECT_EQ(carriageInstance->damage, 1.0f);
}

// ---------------------------------------------------------------------------
// Searchlights

TEST_F(GroundEntityTest, ADyingSearchlightReleasesItsConedTargetAndKeepsItsInstance)
{
    // A bomber counts the searchlights that hold it. A light that dies while holding one must give
    // its count back, or the bomber would stay coned by a wreck.
    aiSpotlightEntity* light = AddAs<aiSpotlightEntity>(aiEntityType_Spotlight);
    aiEntity* bomber = AddEntity(aiEntityType_ComplexAIAircraft);
    Build();
    m_manager->ActivateEntity(light->GetId());
    m_manager->ActivateEntity(bomber->GetId());
    ASSERT_NE(light->GetSpotlightState(), nullptr);
    EXPECT_EQ(light->GetSpotlightState()->state, aiSpotlightState_Searching);

    aiEntityModify::GainConedTarget(light->GetId(), bomber->GetId());
    // Together with GainConedTarget this builds both halves of the link, the count at the bomber
    // and the target at the light, without running the search.
    light->GetSpotlightState()->state = aiSpotlightState_Coning;
    light->GetSpotlightState()->conedTarget = bomber->GetId();
    const uint8_t* knowledge = static_cast<const uint8_t*>(aiEntity_GetKnowledgeData(*bomber));
    ASSERT_NE(knowledge, nullptr);
    int32_t coned = 0;
    // Reads the count out of the raw knowledge block; memcpy avoids any demand on its type or
    // alignment.
    std::memcpy(&coned, knowledge + 604, 4);
    ASSERT_EQ(coned, 1);

    aiEntityModify::BeginDying(light->GetId(), Dying(*light));
    std::memcpy(&coned, knowledge + 604, 4);
    EXPECT_EQ(coned, 0);
    EXPECT_EQ(light->GetSpotlightState()->state, aiSpotlightState_Off);
    const int32_t instance = aiModelInstance_Get(*light);
    ASSERT_NE(instance, -1);
    EXPECT_EQ(m_spotlights.GetInstance(instance)->damage, 1.0f) << "drawn broken: its wreck";

    // Its death raises nothing and keeps the instance.
    ClearEvents();
    // The release and the switch to the broken look happened when dying began, so the death itself
    // has nothing left to report.
    light->OnDead(light->GetId());
    EXPECT_TRUE(DispatchedTypes().empty());
    EXPECT_EQ(aiModelInstance_Get(*light), instance);
}

// ---------------------------------------------------------------------------
// Flak guns and muzzle flashes

TEST_F(GroundEntityTest, FlakGunsNeedAFlakWeaponPoint)
{
    // Takes the place of the fixture's vehicle actor for this test, so the gun finds an actor
    // whose weapon points can be edited.
    gfxSwarmFlakActor flak(2);
    m_vehicleRegistry.SetActor(kProperties, &flak);
    AddAs<aiFlakGunEntity>(aiEntityType_FlakGun);
    // The death test runs Build in a child process, so the failed attempt leaves the entities here
    // untouched and Build can be called again. The text is a regular expression, hence the escaped
    // brackets.
    EXPECT_DEATH(Build(), "aiFlakGunEntity \\[eID=0 pID=0\\] has no weapon point");

    // Now a weapon point exists, but its weapon is a machine gun, so Build must fail on the
    // weapon's type instead.
    flak.weaponPoints.push_back("mg42");
    wsTestWeapons weapons;
    weapons.Add("mg42", wsWeaponType_MachineGun);
    weapons.Add("flak88", wsWeaponType_Flak);
    weapons.CreateSystem();
    EXPECT_DEATH(Build(), "Non 'wsWeaponType_Flak' weapon \\[mg42\\] used by aiFlakGunEntity");

    flak.weaponPoints[0] = "flak88";
    Build();
    // Fetched from the list because the pointer returned by AddAs was not kept.
    auto* gun = static_cast<aiFlakGunEntity*>(m_entities[0].get());
    EXPECT_EQ(gun->m_weaponGroupHandle, 0);
    ASSERT_NE(gun->GetSelectedWeaponGroup(), nullptr);
    EXPECT_EQ(gun->GetSelectedWeaponGroup()->GetEntityId(), gun->GetId());
    EXPECT_EQ(gun->GetSelectedWeaponGroup()->GetFlag(), 1);
    EXPECT_EQ(gun->GetWeaponPointCount(0), 1);

    // Aiming turns at most pi/4 per second.
    gun->AimAt(1.0f, maVector3D(100.0f, 0.0f, 0.0f));
    // The target lies along +X, a quarter turn from the starting direction, so with one second per
    // call the gun needs two calls.
    EXPECT_NEAR(gun->m_aimYaw, 3.14159265f / 4.0f, 1e-5f);
    gun->AimAt(1.0f, maVector3D(100.0f, 0.0f, 0.0f));
    EXPECT_NEAR(gun->m_aimYaw, 3.14159265f / 2.0f, 1e-5f);
    const maMatrix4x4 barrel = gun->GetWeaponPointTransform(0, 0);
    // Row 2 of the matrix is the forward axis; an x part of 1 means the barrel itself points at
    // the target, not just the stored yaw.
    EXPECT_NEAR(barrel.m[2][0], 1.0f, 1e-5f);
    // The manager is released while the local flak actor and the weapons it may still use are
    // alive.
    m_manager.reset();
}

// A restart needs both the right type and the right name, so one event fails on the name and
// another on the type. Events of type 0 go to the sound handler instead.
TEST(MuzzleFlash, RestartsAtItsLoopPointAndPassesSoundEventsOn)
{
    aiVehicle_MuzzleFlashHandler handler;
    // This handler is shared with the rest of the program, so the test compares with the counts at
    // its start and does not expect them to begin at 0.
    const soStandardSolvaneEffectEventHandler& sound = soSound_GetEffectHandler();
    const uint32_t soundEvents = sound.soundEventCount;
    const uint32_t finished = sound.finishedCount;
    slEffectInstance effect;
    const auto event = [](int32_t type, const char* text) {
        return slEffectScheduleEvent{crString(text), type, -1, 0.0f};
    };
    const auto restarting = [&effect] { return (effect.GetFlags() & slEffectInstanceFlag_RestartRequested) != 0; };
    const slEffectScheduleEvent other = event(2, "Other"), loop = event(2, "LoopPoint"), wrongType = event(1, "LoopPoint");
    handler.OnEffectEvent(&effect, &other);
    EXPECT_FALSE(restarting());
    handler.OnEffectEvent(&effect, &wrongType);
    EXPECT_FALSE(restarting());
    handler.OnEffectEvent(&effect, &loop);
    EXPECT_TRUE(restarting());
    // The three events so far, loop point included, must not have reached the sound handler.
    EXPECT_EQ(sound.soundEventCount, soundEvents);
    const slEffectScheduleEvent sound0 = event(0, "");
    handler.OnEffectEvent(&effect, &sound0);
    EXPECT_EQ(sound.soundEventCount, soundEvents + 1);
    // The end of the effect is passed on as well, counted apart from the sound events.
    handler.OnEffectFinished(&effect);
    EXPECT_EQ(sound.finishedCount, finished + 1);
}
