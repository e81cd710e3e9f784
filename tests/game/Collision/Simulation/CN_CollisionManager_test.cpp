/*
 * Drives the collision manager through ground, water, city, entity contact and hit test cases and
 * checks the damage records, poses and actor flags that come out. The fixture sets up the
 * singletons, a test adds entities, and Build then wraps them in an entity manager, gives them
 * collision models and creates the collision manager last. Damage reaches a RecordingEntity, which
 * stores the record, so a test reads amounts and flags straight from its list. Most tests walk a
 * table of cases over the same entities, so health, state flags and cooldowns have to be put back
 * between rows wherever an earlier row would change the next one. Singletons and static hooks
 * outlive a test, which is why TearDown undoes them in a fixed order.
 */
#include "Collision/Simulation/CN_CollisionManager.h"

#include "CN_CollisionTestSupport.h"

#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "Cityscape/SL_CityScape.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/ME_LevelTransform.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "PHY_Actor.h"
#include "PHY_Scene.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"
#include "PHY_VectorOps.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265f;

// An entity that records the damage it is dealt instead of going through the life cycle: health
// falls by the amount and reaching 0 makes it dying.
class RecordingEntity : public aiEntity
{
public:
    // The record is stored before the health moves, so a hit of 0 still shows up in the list. The
    // dying bit is only ever set here, never cleared: a test that reuses the entity must reset
    // both m_stateFlags and currentHealth.
    void TakeDamage(const evEvent_DamageEffect& damage) override
    {
        damages.push_back(damage);
        currentHealth -= damage.m_amount;
        if (currentHealth <= 0.0f)
            m_stateFlags |= aiEntityFlag_Dying;
    }
    bool IsInvulnerable() const override { return invulnerable; }
    aiUnitType GetUnitType() const override { return unit; }
    bool IsOnGround() const override { return onGround; }
    void OnActivate() override {}
    void OnDeactivate() override {}

    std::vector<evEvent_DamageEffect> damages;
    // These fields back the overrides above, so a test can switch the answer between two calls
    // without touching the entity's real state.
    bool invulnerable = false;
    aiUnitType unit = aiUnitType_Fighter;
    bool onGround = false;
};

// A building that stands for a managed placement area (or not), activated without its model.
class ManagedBuilding : public aiBuildingEntity
{
public:
    void OnActivate() override {}
    void OnDeactivate() override {}
};

// Tests fill this by position, as in Add({type, maxHealth, position, team, unit}), so the order of
// the fields matters. An empty Add({}) gives an Axis fighter with 1000 health at height 100, well
// clear of the ground.
struct EntitySpec
{
    aiEntityType type = aiEntityType_SimpleAIAircraft;
    float maxHealth = 1000.0f;
    maVector3D position{20.0f, 100.0f, 20.0f};
    aiTeam team = aiTeam_Axis;
    aiUnitType unit = aiUnitType_Fighter;
};

// Nose pitched down by the angle (degrees) from level flight along +z.
maQuaternion PitchedDown(float degrees)
{
    maQuaternion q;
    // A positive turn about +x carries +z towards -y: at 90 degrees the forward vector (0, 0, 1)
    // becomes (0, -1, 0), straight down.
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{degrees * kPi / 180.0f, maVector3D(1.0f, 0.0f, 0.0f)});
    return q;
}

// The nose is the z axis of the orientation. Tests compare this vector before and after a
// collision to measure the turn.
maVector3D ForwardOf(const maQuaternion& q)
{
    maVector3D f;
    maQuaternion_GetZAxis(&f, q);
    return f;
}

// A flat terrain at height 0 over [0, 40] x [0, 40].
slTerrainHeightGrid FlatGround()
{
    slTerrainHeightGrid grid;
    grid.cellsX = grid.cellsZ = 4;
    grid.cellSize = 10.0f;
    // Heights sit on the cell corners, so 4 x 4 cells need 5 x 5 = 25 values.
    grid.heights.assign(25, 0.0f);
    return grid;
}

// A city of one structure that every segment strikes.
class OneBlockCity : public slCityScape
{
public:
    float GetTallestStructureTop() const override { return 60.0f; }
    float GetHighestCellTop() const override { return 80.0f; }
    bool IntersectSegment(const maVector3D& start, const maVector3D& end, float& fraction,
                          slCityScapeHit* hit) const override
    {
        // The fraction is both input and output: it holds the nearest hit so far, and this city
        // only answers when its own hit at 0.5 is nearer. A caller that starts at 1 and carries
        // the fraction through several segments therefore gets one hit, from the first segment.
        if (!strike || fraction <= 0.5f)
            return false;
        fraction = 0.5f;
        hit->placementId = 7;
        // The city block test expects these two numbers back as the block key of the raised event.
        hit->id = {3, 5};
        hit->point = phyMul(phyAdd(start, end), 0.5f);
        return true;
    }
    slCityScapePlacement* GetPlacement(int32_t id) const override
    {
        // Only the id that IntersectSegment reports resolves to the placement; other ids give
        // null. The cast lets the const interface hand out the placement that the tests edit
        // between calls.
        return id == 7 ? const_cast<slCityScapePlacement*>(&placement) : nullptr;
    }

    bool strike = true;
    slCityScapePlacement placement{};
};

// Owns the entities, buildings, prototypes and entity manager of one test and holds plain pointers
// to the singletons. A test adds its entities first, calls Build once, and only then uses
// collision, which is null before that.
class CollisionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        phyRegisterShapeTests();
        // With the identity as level transform, level and world coordinates are the same, so the
        // positions in the tests can be read directly.
        meGameState_GetLevelTransform() = maMatrix4x4_Identity;
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 8;
        state = meGameState::CreateInstance();
        // No entity has id -1, so there is no local player until a test names one.
        state->SetPlayerEntityId(-1);
        static meDifficulty difficulty;
        // The state is handed the record's address, so the record is static to stay valid after
        // SetUp returns. A static also keeps its values from one test to the next, hence the fresh
        // assignment before the fields are set.
        difficulty = meDifficulty();
        // The difficulty angles count from level flight, while contact angles count level flight
        // as 90. So 45 here means 90 + 45 = 135.
        difficulty.GroundCollisionAngleAboveAndDie = 45.0f;      // dies from 135 degrees
        difficulty.GroundCollisionAngleBelowAndNoDamage = 10.0f; // harmless up to 100
        difficulty.GroundCollisionBounceBackAngle = 10.0f;
        // On the same scale water kills from 90 + 30 = 120 degrees and is harmless up to 95, so a
        // dive of 40 degrees is fatal on water but not on ground.
        difficulty.WaterCollisionAngleAboveAndDie = 30.0f;
        difficulty.WaterCollisionAngleBelowAndNoDamage = 5.0f;
        difficulty.PlaneCollisionModifer = 1.0f;
        state->SetDifficultyRecord(&difficulty);
        statistics = state->GetStatisticsCollector();
        scenes = twPhysicsSceneManager::CreateInstance();
        // The scene manager is given a pointer to this grid, so it lives in the fixture rather
        // than on the stack of SetUp.
        ground = FlatGround();
        scenes->SetTerrain(&ground, 0, 0, 0);
        ngTimeManager::SetNetworkTime(0.0f);
        // The settings object must be in the database before a collision manager is created;
        // creation without it is fatal, as the last test shows.
        settings = database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
    }

    // Tears down from users to what they use: the collision manager, then the models, the entity
    // manager, the entities, the prototypes and finally the scene. Changing the order would leave
    // a later step working through pointers to destroyed objects. A test that never calls Build
    // has no collision manager here, so DestroyInstance is also called with nothing to destroy.
    void TearDown() override
    {
        cnCollisionManager::DestroyInstance();
        std::vector<aiEntity*> all;
        for (const auto& entity : entities)
            all.push_back(entity.get());
        for (const auto& building : buildings)
            all.push_back(building.get());
        for (aiEntity* entity : all)
        {
            if (cnCollisionModel* model = entity->GetCollisionModel())
            {
                // Release comes before delete, and both happen while the physics scene still
                // exists. The entity's pointer is then cleared so that its own destruction finds
                // no model.
                model->Release();
                delete model;
                entity->m_collisionModel = nullptr;
            }
        }
        // The entity manager was built over raw entity pointers, so it goes before the entities
        // do.
        manager.reset();
        entities.clear();
        buildings.clear();
        for (cnCollisionModelPrototype* prototype : prototypes)
            delete prototype;
        aiNetworkObjectManager::DestroyInstance();
        twPhysicsSceneManager::DestroyInstance();
        meGameState::DestroyInstance();
        // The city of a test is a local object, so its address must not stay registered for the
        // next test.
        gfxEnvironment_SetCityScape(nullptr);
        // The speed range function is static and survives DestroyInstance; left set, it would
        // scale the ground damage in later tests.
        cnCollisionManager::SetSpeedRangeFunction(nullptr);
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }

    // The id is the number of entities added so far, so the first gets 0, the second 1. Some cases
    // rely on that, such as the crosshair row that ignores id 0.
    RecordingEntity* Add(const EntitySpec& spec)
    {
        auto entity = std::make_unique<RecordingEntity>();
        entity->type = spec.type;
        entity->entityID = uint32_t(entities.size());
        entity->m_placementID = int32_t(entities.size());
        entity->maxHealth = spec.maxHealth;
        entity->currentHealth = spec.maxHealth;
        entity->team = spec.team;
        entity->unit = spec.unit;
        entity->position = spec.position;
        entity->SetStatus(aiPlacementStatus_Active);
        entities.push_back(std::move(entity));
        // Each entity has its own heap allocation, so this pointer stays valid when the vector
        // grows with later calls.
        return entities.back().get();
    }

    ManagedBuilding* AddBuilding(const maVector3D& position, bool managed)
    {
        auto building = std::make_unique<ManagedBuilding>();
        building->type = aiEntityType_Building;
        // Building ids continue after the entities, so add the entities first. With two entities
        // the first building gets id 2; a building added before any entity would take id 0, and
        // the next entity would take 0 as well.
        building->entityID = uint32_t(entities.size() + buildings.size());
        building->maxHealth = building->currentHealth = 100.0f;
        building->team = aiTeam_Axis;
        building->position = position;
        building->ManagedPlacementArea = managed;
        building->SetStatus(aiPlacementStatus_Active);
        buildings.push_back(std::move(building));
        return buildings.back().get();
    }

    // Builds the entity manager over the added entities, activates them and gives each a 2 x 2 x 2
    // collision model at its placement.
    void Build()
    {
        aiEntityManagerMission mission;
        // Entities first, then buildings: this is the order in which the ids were given out, so
        // each entity's place in the mission list equals its id.
        std::vector<aiEntity*> all;
        for (const auto& entity : entities)
            all.push_back(entity.get());
        for (const auto& building : buildings)
            all.push_back(building.get());
        for (aiEntity* entity : all)
        {
            mission.entities.push_back(entity);
            // The per-type counts are kept in step with the list, as the mission carries both.
            ++mission.typeCounts[entity->type];
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
        manager->GetActiveList().Refresh();
        for (aiEntity* entity : all)
        {
            // Half size 1 around the origin makes the expected numbers easy to derive: a model at
            // height 0.5 reaches down to -0.5, and one at z = 50 has its near face at 49.
            const maAlignedBox bounds = {maVector3D(-1.0f, -1.0f, -1.0f), maVector3D(1.0f, 1.0f, 1.0f)};
            // Models are initialised with a pointer to their prototype, so the prototypes are
            // collected here and deleted only after the models are gone.
            prototypes.push_back(cnCollisionModelPrototype::CreateFromBounds(bounds, 500.0f, maVector3D(4, 4, 8)));
            cnCollisionModel::Params params;
            params.entityId = entity->GetId();
            params.entityType = entity->type;
            auto* model = new cnCollisionModel;
            model->Init(params, prototypes.back(), entity->position, entity->orientation);
            entity->m_collisionModel = model;
            // Activation gives an entity with a model the tree node of its id.
            entity->m_occupancyId = uint16_t(entity->GetId());
            // Runs after the model is attached, because Place moves the model as well and does not
            // check for a missing one.
            Place(*entity, entity->position, entity->orientation);
        }
        // Created last, when the scene, the settings and the entities' models are all in place. A
        // test that wants a city in the manager's cached heights has to register it before
        // creation.
        collision = cnCollisionManager::CreateInstance();
    }

    // Moves an entity in every place that stores its pose: the physics trajectory if it has one,
    // the entity's own fields, the collision model and the occupancy tree. Skip one and the parts
    // disagree, for example a hit test that searches the tree at the old position. The model's
    // velocity is set to zero, so a test that needs speed must set it afterwards.
    void Place(aiEntity& entity, const maVector3D& position, const maQuaternion& orientation)
    {
        if (aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity)))
        {
            physics->m_trajectory.m_position = position;
            physics->m_trajectory.m_orientation = orientation;
        }
        entity.position = position;
        entity.orientation = orientation;
        entity.GetCollisionModel()->SetTransform(position, orientation, maVector3D(0.0f, 0.0f, 0.0f));
        // Spatial searches see the occupancy tree as the frame's second update last wrote it.
        manager->RewriteOccupancyTree();
    }

    maVector3D PositionOf(const aiEntity& entity) const { return entity.GetPosition(); }
    maQuaternion OrientationOf(const aiEntity& entity) const { return entity.GetOrientation(); }

    // The default terrain top of 50 lies above the heights the ground tests use (0.5 and 0.75), so
    // those planes count as low enough to be tested against the terrain.
    void Collide(aiEntity& entity, float terrainTop = 50.0f)
    {
        collision->CollideWithWorld(&entity, entity.GetCollisionModel()->GetActor(), nullptr, terrainTop);
    }

    cnTestDatabase database;
    cnCollisionSettings* settings = nullptr;
    meGameState* state = nullptr;
    meStatisticsCollector* statistics = nullptr;
    twPhysicsSceneManager* scenes = nullptr;
    cnCollisionManager* collision = nullptr;
    slTerrainHeightGrid ground;
    std::vector<std::unique_ptr<RecordingEntity>> entities;
    std::vector<std::unique_ptr<ManagedBuilding>> buildings; // after the entities in id order
    std::vector<cnCollisionModelPrototype*> prototypes;
    std::unique_ptr<aiEntityManager> manager;
};
} // namespace

// ---- Pure rules

TEST(CollisionRules, BounceAxisIsForwardCrossUpWithASafeFallback)
{
    struct Case
    {
        const char* what;
        maVector3D forward;
        maVector3D right;
        maVector3D axis;
    };
    // The axis is the normalised forward x up: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0). At 45 degrees
    // the product has length 0.707, so the unit result shows the normalising. Straight up or down
    // the product is zero and the negated right axis takes over, and with no right axis either the
    // result is (-1, 0, 0).
    const Case cases[] = {
        {"level along +z", {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}},
        {"level along +x", {1, 0, 0}, {0, 0, -1}, {0, 0, 1}},
        {"diving at 45", {0, -0.70710677f, 0.70710677f}, {1, 0, 0}, {-1, 0, 0}},
        {"straight up", {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}},
        {"straight down", {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
        {"straight down, no right axis", {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const maVector3D axis = cnCollisionManager::BounceAxis(c.forward, c.right);
        EXPECT_NEAR(axis.x, c.axis.x, 1e-5f) << c.what;
        EXPECT_NEAR(axis.y, c.axis.y, 1e-5f) << c.what;
        EXPECT_NEAR(axis.z, c.axis.z, 1e-5f) << c.what;
    }
    // Within a hair of vertical the axis stays a finite unit vector.
    const maVector3D nearly = cnCollisionManager::BounceAxis(maVector3D(1e-6f, -1.0f, 0.0f), maVector3D(0, 0, 1));
    // Forward x up is about (0, 0, 1e-6) here, while the fallback would point along -z. The test
    // leaves open which of the two is chosen and only demands a finite unit vector.
    EXPECT_TRUE(std::isfinite(nearly.x) && std::isfinite(nearly.y) && std::isfinite(nearly.z));
    EXPECT_NEAR(phyLength(nearly), 1.0f, 1e-5f);
}

// The inputs are unsigned, so 100 - 300 would wrap to 4294967096 if subtracted directly. The
// expected 0 covers that case as well as a total of 0.
TEST(CollisionRules, StructureHealthLeftIsFlooredAtZero)
{
    struct Case
    {
        uint32_t total, taken;
        float left;
    };
    const Case cases[] = {{65535, 0, 65535.0f}, {1000, 400, 600.0f}, {100, 100, 0.0f}, {100, 300, 0.0f}, {0, 1, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(cnCollisionManager::RemainingStructureHealth(c.total, c.taken), c.left) << c.total << " " << c.taken;
}

// ---- Construction

TEST_F(CollisionManagerTest, AttachesToTheScenesContactsAndDetachesAtTheEnd)
{
    Build();
    EXPECT_TRUE(collision->IsAttachedToContacts());
    // No city is registered yet, so both cached heights stay at 0.
    EXPECT_EQ(collision->GetCityTallest(), 0.0f);
    EXPECT_EQ(collision->GetCityTop(), 0.0f);
    EXPECT_EQ(collision->GetSettings(), settings);
    cnCollisionManager::DestroyInstance();
    // An empty signal shows that the manager removed its own listener and that nothing else in the
    // fixture had attached one.
    EXPECT_EQ(scenes->GetScene()->GetContactSignal().head, nullptr);

    OneBlockCity city;
    gfxEnvironment_SetCityScape(&city);
    // The city is registered before creation, since the heights are expected right after
    // CreateInstance without a further call.
    collision = cnCollisionManager::CreateInstance();
    EXPECT_EQ(collision->GetCityTallest(), 60.0f);
    EXPECT_EQ(collision->GetCityTop(), 80.0f);
}

// ---- Ground and water

TEST_F(CollisionManagerTest, GroundDamageRisesWithTheAngleAndNeverFallsBelowTen)
{
    RecordingEntity* plane = Add({});
    Build();
    // Die angle 135: damage = max health x (angle - 90) / 45 x speed factor, at least 10; at
    // full damage the entity is killed instead (max health + 1).
    struct Case
    {
        float maxHealth;
        float angle;
        float speed; // within the range 50 .. 150; -1: no speed range
        float damage;
        bool killed;
    };
    // At 95 degrees 1000 x 5 / 45 = 111.1. At 90 and 80 the formula gives zero or less, and 20
    // health at 101 gives 20 x 11 / 45 = 4.9, so all three end at the minimum of 10. Speed 100 in
    // the range 50 to 150 is a factor of 0.5 and halves 500 to 250; speed 50 is a factor of 0 and
    // falls back to 10. The die angle itself already kills.
    const Case cases[] = {
        {1000, 90, -1, 10, false},    {1000, 95, -1, 111.1f, false}, {1000, 112.5f, -1, 500, false},
        {1000, 120, -1, 666.7f, false}, {1000, 80, -1, 10, false},   {20, 101, -1, 10, false},
        {1000, 112.5f, 100, 250, false}, {1000, 120, 150, 666.7f, false}, {1000, 120, 50, 10, false},
        {1000, 135, -1, 1001, true},  {1000, 170, -1, 1001, true},
    };
    // Static, because a lambda without captures can read these, and only such a lambda converts to
    // a plain function pointer.
    static float s_speedMin = 50.0f, s_speedMax = 150.0f;
    for (const Case& c : cases)
    {
        plane->damages.clear();
        plane->m_stateFlags = 0;
        plane->maxHealth = plane->currentHealth = c.maxHealth;
        // The unary plus turns the lambda into a function pointer, which gives the conditional a
        // common type with nullptr.
        cnCollisionManager::SetSpeedRangeFunction(
            c.speed < 0.0f ? nullptr : +[](const aiEntity&, float* minimum, float* maximum) {
                *minimum = s_speedMin;
                *maximum = s_speedMax;
                return true;
            });
        if (aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*plane)))
            physics->m_trajectory.m_speed = c.speed;
        collision->ApplyGroundDamage(plane, evDamageFlag_Ground, c.angle, 135.0f, 1.0f, 1.0f);
        ASSERT_EQ(plane->damages.size(), 1u) << c.angle;
        const evEvent_DamageEffect& d = plane->damages[0];
        EXPECT_NEAR(d.m_amount, c.damage, 0.1f) << c.angle << " " << c.speed;
        EXPECT_EQ(d.m_flags, evDamageFlags_GroundImpact) << c.angle;
        // The ground is no entity, so the source is -1, and the first hit location of -1 marks an
        // empty list.
        EXPECT_EQ(d.m_source, -1);
        EXPECT_EQ(d.m_target, plane->GetId());
        EXPECT_EQ(d.m_hitLocations[0], -1);
        // The entity dies through its own bookkeeping: 1000 - 1001 is below 0. The row with 20
        // health survives its 10 points.
        EXPECT_EQ(plane->IsDying(), c.killed) << c.angle;
    }
    // Water contacts carry the water bit.
    plane->damages.clear();
    plane->m_stateFlags = 0;
    plane->currentHealth = plane->maxHealth = 1000.0f;
    cnCollisionManager::SetSpeedRangeFunction(nullptr);
    // Same angle and limits as the 500 damage row, so the flags are the only thing that should
    // differ.
    collision->ApplyGroundDamage(plane, evDamageFlag_Water, 112.5f, 135.0f, 1.0f, 1.0f);
    ASSERT_EQ(plane->damages.size(), 1u);
    EXPECT_EQ(plane->damages[0].m_flags, evDamageFlags_WaterImpact);
}

// The contact angle is 90 plus the pitch. At 5 degrees it is 95, inside the harmless range; at 20
// it is 110 and 1000 x 20 / 45 = 444.4; at 30 it is 666.7. Lift and turn are expected in all three
// rows, so the response does not depend on damage being dealt.
TEST_F(CollisionManagerTest, GrazingTheGroundDamagesLiftsAndTurnsTheNoseUp)
{
    RecordingEntity* plane = Add({});
    Build();
    struct Case
    {
        float pitchDown; // degrees below level: the contact angle is 90 + this
        float damage;    // 0: none
    };
    // Harmless up to 100 degrees, fatal from 135.
    const Case cases[] = {{5.0f, 0.0f}, {20.0f, 444.4f}, {30.0f, 666.7f}};
    for (const Case& c : cases)
    {
        plane->damages.clear();
        plane->m_stateFlags = 0;
        plane->currentHealth = plane->maxHealth = 1000.0f;
        const maQuaternion q = PitchedDown(c.pitchDown);
        // Half a unit into the ground (the box is 2 x 2 x 2), before the pitch.
        Place(*plane, maVector3D(20.0f, 0.5f, 20.0f), q);
        Collide(*plane);
        if (c.damage == 0.0f)
            EXPECT_TRUE(plane->damages.empty()) << c.pitchDown;
        else
        {
            ASSERT_EQ(plane->damages.size(), 1u) << c.pitchDown;
            EXPECT_NEAR(plane->damages[0].m_amount, c.damage, 0.5f) << c.pitchDown;
            EXPECT_EQ(plane->damages[0].m_flags, evDamageFlags_GroundImpact);
        }
        // Turned nose up by the bounce angle, and lifted.
        const maVector3D before = ForwardOf(q);
        const maVector3D after = ForwardOf(OrientationOf(*plane));
        // Rounding can push the dot product of two unit vectors slightly above 1, where acos
        // returns NaN, so it is clamped first.
        EXPECT_NEAR(std::acos(std::clamp(phyDot(before, after), -1.0f, 1.0f)) * 180.0f / kPi, 10.0f, 0.05f)
            << c.pitchDown;
        // The angle alone has no sign; the higher y proves that the turn went up and not further
        // down.
        EXPECT_GT(after.y, before.y) << c.pitchDown;
        EXPECT_GT(PositionOf(*plane).y, 0.5f) << c.pitchDown;
        // Still kinematic: a ground contact moves the pose directly and does not hand the actor to
        // the physics, unlike a contact between two entities.
        EXPECT_TRUE(plane->GetCollisionModel()->GetActor()->GetFlags() & phyActorFlags_Kinematic);
    }
}

TEST_F(CollisionManagerTest, TheLiftIsTheDepthOfTheDeepestCorner)
{
    static meDifficulty difficulty;
    // Starts from the current record so the damage angles stay as SetUp chose them, and only the
    // bounce is removed. With a turn in play the corners would move and the height would no longer
    // show the lift alone.
    difficulty = meDifficulty_GetCurrent();
    difficulty.GroundCollisionBounceBackAngle = 0.0f;
    state->SetDifficultyRecord(&difficulty);
    RecordingEntity* plane = Add({});
    Build();
    struct Case
    {
        float y;
        float lifted;
    };
    // Level box of half size 1: y 0.5 reaches 0.5 into the ground, 0.75 reaches 0.25.
    const Case cases[] = {{0.5f, 1.0f}, {0.75f, 1.0f}};
    // Both rows must end at height 1, where the bottom of the box just touches the ground: 0.5 +
    // 0.5 and 0.75 + 0.25.
    for (const Case& c : cases)
    {
        Place(*plane, maVector3D(20.0f, c.y, 20.0f), maQuaternion_Identity);
        Collide(*plane);
        EXPECT_NEAR(PositionOf(*plane).y, c.lifted, 0.05f) << c.y;
        EXPECT_TRUE(plane->damages.empty()); // level flight: 90 degrees, harmless
    }
}

// A fatal contact deals max health + 1 once and leaves the nose where it was; a contact that is
// survived turns it. Checking the turn in each row tells a kill from a bounce even where no damage
// is recorded.
TEST_F(CollisionManagerTest, DivesAtTheDieAngleKillWithTheSurfacesFlags)
{
    gfxLevelWater water;
    // The sea lies at height 0, level with the ground, so the same height of 0.5 reaches into
    // either surface. The terrain grid ends at 40, so (200, 200) is over water only.
    water.SetSea(true, 0.0f);
    RecordingEntity* plane = Add({});
    Build();
    // Needs the collision manager, so it can only follow Build.
    collision->SetupWater(&water);
    struct Case
    {
        const char* what;
        maVector3D position; // over the terrain grid, or over the sea beside it
        float pitchDown;
        bool invulnerable;
        bool remote;
        bool networkGame;
        uint32_t flags; // 0: no damage record
        bool turned;
    };
    // The first row is exactly 135 degrees and dies, so the limit is inclusive. On water 130 is
    // past 120, while 93 is below 95 and only bounces. Invulnerable and remote planes meet the
    // ground at 150 degrees, take no damage and are still turned. In a network game a plane
    // simulated here dies even at 91 degrees, far inside the range that is harmless otherwise.
    const Case cases[] = {
        {"ground at the die angle", {20, 0.5f, 20}, 45, false, false, false, evDamageFlags_GroundImpact, false},
        {"ground straight down", {20, 0.5f, 20}, 90, false, false, false, evDamageFlags_GroundImpact, false},
        {"water beyond its die angle", {200, 0.5f, 200}, 40, false, false, false, evDamageFlags_WaterImpact, false},
        {"water grazing is harmless", {200, 0.5f, 200}, 3, false, false, false, 0, true},
        {"invulnerable", {20, 0.5f, 20}, 60, true, false, false, 0, true},
        {"remote", {20, 0.5f, 20}, 60, false, true, false, 0, true},
        {"network game, simulated here", {20, 0.5f, 20}, 1, false, false, true, evDamageFlags_GroundImpact, false},
    };
    for (const Case& c : cases)
    {
        plane->damages.clear();
        plane->m_stateFlags = 0;
        plane->invulnerable = c.invulnerable;
        plane->currentHealth = plane->maxHealth = 1000.0f;
        auto& physics = *static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*plane));
        // Assigned rather than combined, so a row after the remote one starts without the flag.
        physics.m_networkFlags = c.remote ? aiPhysicsNetworkFlag_Remote : uint16_t(0);
        // A remote plane whose owner's state arrived at network time 0 (now).
        aiNetworkObjectManager::DestroyInstance();
        // Network objects exist only in the remote row and are rebuilt from nothing each time, so
        // their state cannot leak into the row after it.
        if (c.remote)
        {
            aiNetworkObjectManager& objects = *aiNetworkObjectManager::CreateInstance(uint32_t(entities.size()));
            objects.CreateNetworkObjects(false, plane->GetId(), *plane);
            objects.GetPhysicsObject(plane->GetId())->m_hasState = true;
        }
        state->SetNetworkGame(c.networkGame);
        const maQuaternion q = PitchedDown(c.pitchDown);
        Place(*plane, c.position, q);
        Collide(*plane);
        if (c.flags == 0)
            EXPECT_TRUE(plane->damages.empty()) << c.what;
        else
        {
            ASSERT_EQ(plane->damages.size(), 1u) << c.what;
            EXPECT_EQ(plane->damages[0].m_flags, c.flags) << c.what;
            EXPECT_EQ(plane->damages[0].m_amount, 1001.0f) << c.what;
        }
        // The dot product is 1 for an unchanged nose. A 10 degree turn lowers it by about 0.015,
        // far above the tolerance of 1e-4.
        const bool turned = std::fabs(phyDot(ForwardOf(q), ForwardOf(OrientationOf(*plane))) - 1.0f) > 1e-4f;
        EXPECT_EQ(turned, c.turned) << c.what;
    }
    state->SetNetworkGame(false);
}

TEST_F(CollisionManagerTest, WhoCollidesWithTheWorld)
{
    RecordingEntity* flying = Add({aiEntityType_ComplexAIAircraft});
    RecordingEntity* taxiing = Add({aiEntityType_ComplexAIAircraft});
    RecordingEntity* player = Add({aiEntityType_PlayerAircraft});
    RecordingEntity* building = Add({aiEntityType_Building});
    RecordingEntity* dying = Add({aiEntityType_DyingAircraft});
    RecordingEntity* dead = Add({aiEntityType_SimpleAIAircraft});
    Build();
    taxiing->onGround = true;
    player->onGround = true;
    dead->m_stateFlags |= aiEntityFlag_Dead;
    struct Case
    {
        const aiEntity* entity;
        bool ground, city;
    };
    // Standing on the ground rules out ground contact for both aircraft, but the player can still
    // strike the city. An entity of the dying aircraft type still collides with both, while the
    // dead flag ends both whatever the type.
    const Case cases[] = {{flying, true, true},  {taxiing, false, false}, {player, false, true},
                          {building, false, false}, {dying, true, true},  {dead, false, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(cnCollisionManager::MayCollideWithGround(*c.entity), c.ground) << c.entity->GetId();
        EXPECT_EQ(cnCollisionManager::MayCollideWithCity(*c.entity), c.city) << c.entity->GetId();
    }
}

// ---- City blocks

TEST_F(CollisionManagerTest, CityBlocksDealWhatHealthTheStructureHasLeft)
{
    RecordingEntity* plane = Add({});
    RecordingEntity* truck = Add({aiEntityType_ComplexVehicle});
    Build();
    OneBlockCity city;
    slCityScapeStructure structure;
    // This total is the fallback: the placement's own total is used when it is not 0.
    structure.TotalHealth = 65535;
    city.placement.SetStructure(&structure);
    struct Case
    {
        uint16_t ownTotal; // 0: the structure's
        uint16_t taken;
        float damage;
    };
    // The rows give 65535 - 0, 1000 - 250 = 750, and 100 - 300 floored at 0. The last one still
    // expects a damage record, with an amount of 0.
    const Case cases[] = {{0, 0, 65535.0f}, {1000, 250, 750.0f}, {100, 300, 0.0f}};
    for (const Case& c : cases)
    {
        plane->damages.clear();
        city.placement.SetTotalHealth(c.ownTotal);
        city.placement.SetDamageTaken(c.taken);
        // Health and flags are not reset here, so the plane is dying from the first row on (1000 -
        // 65535). The later rows therefore also show that this call still deals damage to a dying
        // plane.
        collision->CollideWithCityscape(&city, plane, plane->GetCollisionModel()->GetWorldMatrix());
        ASSERT_EQ(plane->damages.size(), 1u);
        EXPECT_EQ(plane->damages[0].m_amount, c.damage) << c.ownTotal << " " << c.taken;
        EXPECT_EQ(plane->damages[0].m_flags, evDamageFlags_GroundImpact);
        EXPECT_EQ(plane->damages[0].m_source, -1);
    }
    // The block's event names the placement by its cell and entry, with its total health.
    evEventManager* events = evEventManager::CreateInstance();
    // Static so that the listener, a lambda without captures, can reach it; cleared because it
    // would keep its contents if the test ran again in the same process.
    static std::vector<evEvent_CityscapeDamage> s_raised;
    s_raised.clear();
    events->AddCityscapeDamageListener(
        [](const void* payload) { s_raised.push_back(*static_cast<const evEvent_CityscapeDamage*>(payload)); });
    city.placement.SetTotalHealth(1000);
    collision->CollideWithCityscape(&city, plane, plane->GetCollisionModel()->GetWorldMatrix());
    // The event goes through a queue, so it has to be dispatched before the list is read.
    events->DispatchEvents();
    ASSERT_EQ(s_raised.size(), 1u);
    EXPECT_EQ(s_raised[0].blockKey[0], 3);
    EXPECT_EQ(s_raised[0].blockKey[1], 5);
    // The last row set the damage taken to 300, yet the event is expected to carry the full total
    // of 1000 and not the health that is left.
    EXPECT_EQ(s_raised[0].damagePoints, 1000);
    evEventManager::DestroyInstance();
    // Only aircraft, and nothing when no segment strikes.
    collision->CollideWithCityscape(&city, truck, truck->GetCollisionModel()->GetWorldMatrix());
    EXPECT_TRUE(truck->damages.empty());
    plane->damages.clear();
    city.strike = false;
    collision->CollideWithCityscape(&city, plane, plane->GetCollisionModel()->GetWorldMatrix());
    EXPECT_TRUE(plane->damages.empty());
}

// ---- Contacts between entities

TEST_F(CollisionManagerTest, ContactDamageFollowsTheSpeedAndTheCooldown)
{
    RecordingEntity* target = Add({aiEntityType_SimpleAIAircraft, 200.0f});
    RecordingEntity* other = Add({aiEntityType_SimpleAIAircraft, 200.0f, {40, 100, 20}});
    Build();
    struct Case
    {
        float speed;
        float damage;
    };
    // Damage is max health x speed / 50, capped at max health: 200 x 25 / 50 = 100, and speed 100
    // gives 200 instead of 400. Speed 0 still produces a record and starts the cooldown.
    const Case cases[] = {{50, 200}, {25, 100}, {12.5f, 50}, {100, 200}, {0, 0}};
    for (const Case& c : cases)
    {
        target->damages.clear();
        target->m_stateFlags = 0;
        target->currentHealth = 1000.0f; // survives every row
        // A negative cooldown counts as run out. Without this the second row would deal nothing,
        // because the first one leaves the cooldown at 2.
        target->GetCollisionModel()->SetDamageCooldown(-1.0f);
        collision->ApplyContactDamage(target, other, nullptr, c.speed);
        ASSERT_EQ(target->damages.size(), 1u) << c.speed;
        const evEvent_DamageEffect& d = target->damages[0];
        EXPECT_NEAR(d.m_amount, c.damage, 1e-3f) << c.speed;
        EXPECT_EQ(d.m_flags, evDamageFlags_EntityContact);
        EXPECT_EQ(d.m_source, other->GetId());
        EXPECT_EQ(d.m_direction.z, -1.0f);
        EXPECT_EQ(d.m_hitLocations[0], -1);
        EXPECT_EQ(target->GetCollisionModel()->GetDamageCooldown(), 2.0f);
        // Within the cooldown a second contact deals nothing.
        collision->ApplyContactDamage(target, other, nullptr, c.speed);
        EXPECT_EQ(target->damages.size(), 1u) << c.speed;
    }
}

TEST_F(CollisionManagerTest, ContactsWithObjectsKillAndTheHitLocationTakesAFifth)
{
    RecordingEntity* plane = Add({aiEntityType_SimpleAIAircraft, 200.0f});
    RecordingEntity* ship = Add({aiEntityType_Ship, 5000.0f, {40, 0, 20}});
    RecordingEntity* flak = Add({aiEntityType_FlakGun, 300.0f, {20, 0, 40}});
    RecordingEntity* landmark = Add({aiEntityType_LandMark, 300.0f, {0, 0, 40}});
    Build();
    struct Case
    {
        RecordingEntity* target;
        RecordingEntity* other;
        bool killed;
    };
    // The speed of 1 would give only 200 x 1 / 50 = 4 points by the usual rule, so max health + 1
    // shows that contacts with a ship or a flak gun ignore speed. The landmark takes nothing.
    const Case cases[] = {{plane, ship, true}, {flak, plane, true}, {landmark, plane, false}};
    for (const Case& c : cases)
    {
        c.target->damages.clear();
        collision->ApplyContactDamage(c.target, c.other, nullptr, 1.0f);
        if (!c.killed)
        {
            EXPECT_TRUE(c.target->damages.empty());
            continue;
        }
        ASSERT_EQ(c.target->damages.size(), 1u);
        EXPECT_EQ(c.target->damages[0].m_flags, evDamageFlags_GroundImpact);
        EXPECT_EQ(c.target->damages[0].m_amount, c.target->maxHealth + 1.0f);
        EXPECT_EQ(c.target->damages[0].m_source, c.other->GetId());
    }

    // A contact on a hit location gives it a fifth of the damage, at its centre.
    cnCollisionModel* model = plane->GetCollisionModel();
    ASSERT_GT(model->GetHitLocationCount(), 0);
    plane->damages.clear();
    // The ship has just killed this plane, so its flags, health and cooldown are put back before
    // the next contact.
    plane->m_stateFlags = 0;
    plane->currentHealth = 1000.0f;
    model->SetDamageCooldown(-1.0f);
    // Added after Build, so it has no collision model and is unknown to the entity manager. It
    // only serves as the other side of the contact, which needs its id and type.
    RecordingEntity* rammer = Add({aiEntityType_SimpleAIAircraft, 200.0f});
    collision->ApplyContactDamage(plane, rammer, model->GetHitLocation(0), 25.0f);
    ASSERT_EQ(plane->damages.size(), 1u);
    const evEvent_DamageEffect& d = plane->damages[0];
    // 200 x 25 / 50 = 100 for the entity, and a fifth of that, 20, for hit location 0. The -1 in
    // the next slot ends the list.
    EXPECT_NEAR(d.m_amount, 100.0f, 1e-3f);
    EXPECT_EQ(d.m_hitLocations[0], 0);
    EXPECT_NEAR(d.m_hitLocationDamages[0], 20.0f, 1e-3f);
    EXPECT_EQ(d.m_hitLocations[1], -1);
}

TEST_F(CollisionManagerTest, APlayerRammingABomberToDeathCountsIt)
{
    RecordingEntity* player = Add({aiEntityType_PlayerAircraft, 500.0f});
    RecordingEntity* bomber = Add({aiEntityType_SimpleAIAircraft, 100.0f, {40, 100, 20}, aiTeam_Axis, aiUnitType_Bomber});
    Build();
    state->SetPlayerEntityId(player->GetId());
    struct Case
    {
        const char* what;
        aiUnitType unit;
        float speed;
        bool network;
        float counted;
    };
    // At speed 10 the bomber loses 100 x 10 / 50 = 20 and lives. At speed 50 it loses exactly its
    // 100 health, and 0 left counts as dying. Fighter-bombers count as bombers here, fighters do
    // not.
    const Case cases[] = {
        {"bomber survives", aiUnitType_Bomber, 10.0f, false, 0.0f},
        {"bomber dies", aiUnitType_Bomber, 50.0f, false, 1.0f},
        {"fighter-bomber dies", aiUnitType_FighterBomber, 50.0f, false, 1.0f},
        {"fighter dies", aiUnitType_Fighter, 50.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The counter adds up over contacts, so each row starts from a new record for the player.
        statistics->ResetAll();
        statistics->CreateEntityRecord(player->GetId());
        bomber->unit = c.unit;
        bomber->m_stateFlags = 0;
        bomber->currentHealth = bomber->maxHealth;
        bomber->GetCollisionModel()->SetDamageCooldown(-1.0f);
        collision->ApplyContactDamage(bomber, player, nullptr, c.speed);
        EXPECT_EQ(statistics->GetStatistic(player->GetId(), meStatistic_BombersRammedKills), c.counted) << c.what;
        // A rammed-down entity stops colliding.
        EXPECT_EQ((bomber->GetCollisionModel()->GetActor()->GetFlags() & phyActorFlags_NoCollision) != 0,
                  bomber->IsDeadOrDying())
            << c.what;
        // The collision manager sets this flag on a kill and nothing in the test clears it
        // otherwise, so the following row would start with an actor that no longer collides.
        bomber->GetCollisionModel()->GetActor()->body.properties.flags &= ~uint32_t(phyActorFlags_NoCollision);
    }
}

TEST_F(CollisionManagerTest, ThePlayersContactDamageTakesItsModifiers)
{
    RecordingEntity* player = Add({aiEntityType_PlayerAircraft, 400.0f});
    RecordingEntity* fighter = Add({aiEntityType_SimpleAIAircraft, 100.0f, {40, 100, 20}});
    Build();
    state->SetPlayerEntityId(player->GetId());
    static meDifficulty difficulty;
    difficulty = meDifficulty_GetCurrent();
    difficulty.PlaneCollisionModifer = 0.5f;
    state->SetDifficultyRecord(&difficulty);
    struct Case
    {
        aiUnitType otherUnit;
        uint32_t cheats;
        float damage; // -1: none
    };
    // The base is 400 x 50 / 50 = 400. The difficulty modifier of 0.5 makes it 200, and a fighter
    // on the other side halves that again to 100. The cheat suppresses the record altogether.
    // Starting at 400 health, the player still has 100 after both hits, so no reset is needed.
    const Case cases[] = {{aiUnitType_Bomber, 0, 200.0f},
                          {aiUnitType_Fighter, 0, 100.0f},
                          {aiUnitType_Bomber, 1u << meCheat_NoCollisionDamage, -1.0f}};
    for (const Case& c : cases)
    {
        player->damages.clear();
        player->GetCollisionModel()->SetDamageCooldown(-1.0f);
        fighter->unit = c.otherUnit;
        state->SetCheats(c.cheats);
        collision->ApplyContactDamage(player, fighter, nullptr, 50.0f);
        if (c.damage < 0.0f)
            EXPECT_TRUE(player->damages.empty());
        else
        {
            ASSERT_EQ(player->damages.size(), 1u);
            EXPECT_NEAR(player->damages[0].m_amount, c.damage, 1e-3f);
        }
    }
    // Cheats are kept in the game state, so they are switched off again once the rows are done.
    state->SetCheats(0);
}

TEST_F(CollisionManagerTest, AContactFromTheSceneDamagesBothAndHandsThemToThePhysics)
{
    RecordingEntity* a = Add({aiEntityType_SimpleAIAircraft, 1000.0f, {20, 100, 20}});
    RecordingEntity* b = Add({aiEntityType_ComplexAIAircraft, 1000.0f, {21, 100, 20}});
    Build();
    cnCollisionModel* modelA = a->GetCollisionModel();
    cnCollisionModel* modelB = b->GetCollisionModel();
    // The two planes fly the same way at 30 and 5, so the speed that counts is the difference of
    // 25 and not the sum.
    modelA->SetTransform(maVector3D(20, 100, 20), maQuaternion_Identity, maVector3D(0, 0, 30));
    modelB->SetTransform(maVector3D(21, 100, 20), maQuaternion_Identity, maVector3D(0, 0, 5));
    modelA->Update(0.0f, maVector3D(20, 100, 20), maQuaternion_Identity, maVector3D(0, 0, 30), true);
    modelB->Update(0.0f, maVector3D(21, 100, 20), maQuaternion_Identity, maVector3D(0, 0, 5), true);
    phyContact contact{modelA->GetActor()->shape, modelB->GetActor()->shape, maVector3D(1, 0, 0),
                       maVector3D(20.5f, 100, 20), 0.1f};
    phyContactNotification note{0, &contact};
    // The notification is sent by hand instead of stepping the scene, so the test reaches the
    // manager through its attached listener with a contact it fully controls.
    scenes->GetScene()->GetContactSignal().Emit(&note);
    // |30 - 5| = 25: half the maximum health each.
    ASSERT_EQ(a->damages.size(), 1u);
    ASSERT_EQ(b->damages.size(), 1u);
    EXPECT_NEAR(a->damages[0].m_amount, 500.0f, 1e-2f);
    EXPECT_NEAR(b->damages[0].m_amount, 500.0f, 1e-2f);
    EXPECT_EQ(a->damages[0].m_source, b->GetId());
    EXPECT_EQ(b->damages[0].m_source, a->GetId());
    // Both were pushed apart along the line between them.
    EXPECT_FALSE(modelA->GetActor()->GetFlags() & phyActorFlags_Kinematic);
    EXPECT_FALSE(modelB->GetActor()->GetFlags() & phyActorFlags_Kinematic);
    // Plane a sits at x = 20 and b at x = 21, so a is pushed towards -x and b towards +x. The
    // bounds allow a force between roughly 800 and 1200 rather than one exact value.
    EXPECT_LT(modelA->GetActor()->body.force.x, -799.0f);
    EXPECT_GT(modelB->GetActor()->body.force.x, 799.0f);
    EXPECT_LE(std::fabs(modelA->GetActor()->body.force.x), 1200.0f);

    // A disabled actor, or a building on either side, ends the contact before anything happens.
    a->damages.clear();
    // Both cooldowns were started by the first contact. They are cleared so that the missing
    // damage can only be due to the disabled actor.
    modelA->SetDamageCooldown(-1.0f);
    modelB->SetDamageCooldown(-1.0f);
    modelB->GetActor()->body.properties.flags |= phyActorFlags_Disabled;
    scenes->GetScene()->GetContactSignal().Emit(&note);
    EXPECT_TRUE(a->damages.empty());
}

// ---- Hit tests

TEST_F(CollisionManagerTest, TheCrosshairNamesTheNearerEntityInAnyVisitOrder)
{
    // Two entities on the aim line along +z; the entity ids decide the visit order.
    RecordingEntity* first = Add({aiEntityType_SimpleAIAircraft, 100.0f, {20, 100, 100}});
    RecordingEntity* second = Add({aiEntityType_SimpleAIAircraft, 100.0f, {20, 100, 50}});
    Build();
    struct Case
    {
        float firstZ, secondZ;
        int32_t ignored;
        const RecordingEntity* named;
        float hitZ;
    };
    // A box at z = 50 is entered at 49, and 49 / 200 gives a fraction of 0.245. The first two rows
    // swap the positions while the ids stay, so a search that simply kept the first or last entity
    // visited would fail one of them. In the third row id 0 is passed over and the far box is hit
    // at 99.
    const Case cases[] = {
        {100, 50, -1, second, 49},
        {50, 100, -1, first, 49},
        {50, 100, 0, second, 99}, // the nearer one ignored
    };
    for (const Case& c : cases)
    {
        Place(*first, maVector3D(20, 100, c.firstZ), maQuaternion_Identity);
        Place(*second, maVector3D(20, 100, c.secondZ), maQuaternion_Identity);
        cnHitTestResult result;
        cnHitTest test;
        test.start = maVector3D(20, 100, 0);
        test.end = maVector3D(20, 100, 200);
        // The fraction is the search limit on entry and the hit on return, so it must start at 1
        // to cover the whole segment.
        test.t = 1.0f;
        test.testType = cnHitTestType_BoundingVolume;
        test.ignoredEntity = c.ignored;
        test.inflationTeamMask = 0;
        test.result = &result;
        ASSERT_TRUE(collision->CrosshairHitTest(test));
        EXPECT_EQ(result.entityId, c.named->GetId()) << c.firstZ;
        EXPECT_NEAR(result.hitPoint.z, c.hitZ, 0.01f) << c.firstZ;
        EXPECT_NEAR(test.t, c.hitZ / 200.0f, 1e-4f);

        cnHitTestResult debugResult;
        // The previous search shortened the fraction to its own hit; without the reset this one
        // would look no further than that point.
        test.t = 1.0f;
        test.result = &debugResult;
        EXPECT_TRUE(collision->DebugHitTest(test));
    }

    // Filters: neutral entities need the admit bit; the team mask; a miss.
    first->team = aiTeam_Neutral;
    second->team = aiTeam_Neutral;
    cnHitTestResult result;
    cnHitTest test;
    test.start = maVector3D(20, 100, 0);
    test.end = maVector3D(20, 100, 200);
    test.result = &result;
    EXPECT_FALSE(collision->CrosshairHitTest(test));
    test.options = cnHitTestOption_AdmitNeutral;
    EXPECT_TRUE(collision->CrosshairHitTest(test));
    // A fresh result and a full fraction separate the next checks from the hit just found. The two
    // searches that follow must leave the id at its initial -1, which the end of the test relies
    // on.
    result = cnHitTestResult();
    test.t = 1.0f;
    // The neutral bit is still admitted here, so it is the team mask alone that rejects both
    // entities.
    test.teamMask = 1u << aiTeam_Allies;
    EXPECT_FALSE(collision->CrosshairHitTest(test));
    test.teamMask = 0xFFFFFFFFu;
    // The segment now runs along x at z = 0, while the boxes start at z = 49 and 99. The mask is
    // open again, so this is a miss by geometry and not by a filter.
    test.end = maVector3D(200, 100, 0);
    EXPECT_FALSE(collision->CrosshairHitTest(test));
    EXPECT_EQ(result.entityId, -1);
}

TEST_F(CollisionManagerTest, TheCrosshairCanSkipPlainBuildings)
{
    RecordingEntity* plain = Add({aiEntityType_Building, 100.0f, {20, 100, 30}});
    RecordingEntity* far = Add({aiEntityType_SimpleAIAircraft, 100.0f, {20, 100, 150}});
    ManagedBuilding* managed = AddBuilding({20, 100, 90}, false);
    Build();
    struct Case
    {
        bool skipPlain;
        bool managedArea;
        const aiEntity* named;
    };
    // Seen from the start the order is plain at 30, managed at 90 and the aircraft at 150.
    // Skipping plain buildings passes over the first, and over the second too unless its area is
    // managed, so the answer moves from 30 to 150 and then back to 90.
    const Case cases[] = {{false, false, plain}, {true, false, far}, {true, true, managed}};
    for (const Case& c : cases)
    {
        managed->ManagedPlacementArea = c.managedArea;
        cnHitTestResult result;
        cnHitTest test;
        test.start = maVector3D(20, 100, 0);
        test.end = maVector3D(20, 100, 200);
        test.options = c.skipPlain ? cnHitTestOption_SkipPlainBuildings : 0;
        test.result = &result;
        ASSERT_TRUE(collision->CrosshairHitTest(test));
        EXPECT_EQ(result.entityId, c.named->GetId()) << c.skipPlain << c.managedArea;
    }
}

TEST_F(CollisionManagerTest, UpdateRunsTheWorldCollisionAndTheStep)
{
    RecordingEntity* low = Add({aiEntityType_SimpleAIAircraft, 1000.0f, {20, 0.5f, 20}});
    RecordingEntity* high = Add({aiEntityType_SimpleAIAircraft, 1000.0f, {20, 500, 20}});
    Build();
    // A 60 degree dive is a contact angle of 150, past the fatal 135. Both planes get the same
    // pose, so height alone decides which one is hit.
    Place(*low, maVector3D(20, 0.5f, 20), PitchedDown(60.0f));
    Place(*high, maVector3D(20, 500, 20), PitchedDown(60.0f));
    // Built after the last Place, so that the tree holds the poses used by the update.
    scenes->BuildActorTree();
    collision->Update(1.0f / 30.0f);
    ASSERT_EQ(low->damages.size(), 1u);
    EXPECT_EQ(low->damages[0].m_flags, evDamageFlags_GroundImpact);
    EXPECT_TRUE(high->damages.empty());
    // The local player's aircraft is left to the entity update.
    state->SetPlayerEntityId(low->GetId());
    low->damages.clear();
    low->m_stateFlags = 0;
    collision->Update(1.0f / 30.0f);
    EXPECT_TRUE(low->damages.empty());
}

TEST_F(CollisionManagerTest, MissingSettingsAreFatal)
{
    // Taken out of its folder before it is deleted, so the database does not keep a pointer to
    // freed memory.
    database.Folder("global/ai")->RemoveObject(settings);
    delete settings;
    settings = nullptr;
    // The statement runs in a child process, so this process never gets a collision manager, and
    // the text has to match what the child prints as it dies.
    EXPECT_DEATH(cnCollisionManager::CreateInstance(), "Failed to load database CollisionSettings");
}
