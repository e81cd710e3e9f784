/*
 * Checks what a burst does to its surroundings: the effect shown, the damage records that entities
 * receive and the blast handed to the city. Bursts come from projectiles run through the pool,
 * from direct calls of wsAreaOfEffect_Apply, or from a SphereDamageTestVisitor given one occupancy
 * record by hand, which isolates a single target. The fixture places recording entities with
 * collision models, and their taken lists hold the results. It also sets global state, such as the
 * area-effect world and the placement counts, which TearDown has to put back.
 */
#include "WS_ProjectileTestSupport.h"

#include <cmath>
#include <vector>

#include "../Collision/CN_CollisionTestSupport.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"

TEST(wsRecentExplosionList, NearAndRecentBurstsShowOneEffect)
{
    // The cases run in order on one list, so earlier bursts decide later ones. A distance of
    // exactly 7 still counts as near. The last burst is only 1 from the first, but that one is 4 s
    // old by then and no longer holds it back.
    struct Case
    {
        const char* what;
        float time;
        maVector3D position;
        bool added;
    } cases[] = {
        {"first burst", 0.0f, maVector3D(0.0f, 0.0f, 0.0f), true},
        {"5 apart within 2 s", 2.0f, maVector3D(5.0f, 0.0f, 0.0f), false},
        {"exactly 7 apart", 2.0f, maVector3D(0.0f, 7.0f, 0.0f), false},
        {"8 apart", 2.0f, maVector3D(0.0f, 0.0f, 8.0f), true},
        {"near, but 4 s later", 4.0f, maVector3D(1.0f, 0.0f, 0.0f), true},
    };
    wsRecentExplosionList list;
    for (const Case& c : cases)
        EXPECT_EQ(list.TryAdd(c.time, c.position), c.added) << c.what;
}

TEST(wsRecentExplosionList, TheEleventhDropsTheOldest)
{
    wsRecentExplosionList list;
    // Places 100 apart are never near each other, so all eleven are accepted and only the limit of
    // ten can remove one. That is the burst at x 0, which leaves x 100 as the oldest.
    for (int32_t i = 0; i < 11; ++i)
        ASSERT_TRUE(list.TryAdd(0.1f * float(i), maVector3D(100.0f * float(i), 0.0f, 0.0f))) << i;
    EXPECT_EQ(list.GetCount(), 10);
    EXPECT_EQ(list.GetPosition(0).x, 100.0f);
    // The oldest place shows its effect again; the second oldest still does not.
    EXPECT_FALSE(list.TryAdd(1.2f, maVector3D(100.0f, 0.0f, 0.0f)));
    // The burst at x 0 is only 1.2 s old, so it is accepted just because its entry was dropped.
    // This check has to come after the one above: a successful add to the full list drops its
    // oldest entry, the one at x 100.
    EXPECT_TRUE(list.TryAdd(1.2f, maVector3D(0.0f, 0.0f, 0.0f)));
}

namespace
{
// Game time for the area-effect world, read through Clock. It outlives a test, so SetUp sets it
// back to 0.
float s_clock = 0.0f;
float Clock()
{
    return s_clock;
}

// Entities: 0 an Axis bomber (the source), 1 and 2 Allied vehicles with collision models,
// 3 the player.
class wsAreaTest : public wsProjectileTest
{
protected:
    // Recorders come first, since their order fixes the ids 0 to 3 used as plain numbers
    // throughout the tests. Models are then placed and attached, and positions copied, before
    // Build and the occupancy tree see the entities.
    void SetUp() override
    {
        wsProjectileTest::SetUp();
        // The placement counts are global, so they are cleared here before use and again in
        // TearDown.
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
        source = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Axis);
        first = AddRecorder(aiEntityType_ComplexVehicle, aiTeam_Allies);
        second = AddRecorder(aiEntityType_ComplexVehicle, aiTeam_Allies);
        player = AddRecorder(aiEntityType_PlayerAircraft, aiTeam_Allies);
        prototype.reset(cnTest_BuildPrototype({{"COL_Hull", maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0u, 0.0f}},
                                              maMatrix4x4_Identity));
        Place(models[0], 1, maVector3D(0.0f, 0.0f, 0.0f));
        Place(models[1], 2, maVector3D(0.0f, 0.0f, 30.0f));
        Place(models[2], 3, maVector3D(0.0f, 0.0f, -30.0f));
        first->m_collisionModel = &models[0];
        second->m_collisionModel = &models[1];
        player->m_collisionModel = &models[2];
        // Entity 0, the source, has no model, so model i belongs to entity i + 1.
        for (int32_t i = 0; i < 3; ++i)
            m_entities[size_t(i) + 1]->position = models[i].GetPosition();
        Build();
        // Activation gives each entity with a model the tree node of its id; area searches walk
        // the occupancy tree, which a frame's second update writes.
        m_manager->ActivateInitialEntities();
        m_manager->RewriteOccupancyTree();
        meGameState::GetInstance()->SetPlayerEntityId(3);
        s_clock = 0.0f;
        wsProjectileWorld world;
        world.gameTime = Clock;
        pool->SetWorld(world);
        // Passes the pool's world and not the local one, which ends with this method.
        wsAreaOfEffect_SetWorld(&pool->GetWorld());
    }
    // Takes things down in order of use: entities let go of their models, the manager goes, the
    // models are released, and only then the prototype they were initialised from. The area-effect
    // world is cleared before the base class tears down.
    void TearDown() override
    {
        first->m_collisionModel = nullptr;
        second->m_collisionModel = nullptr;
        player->m_collisionModel = nullptr;
        m_manager.reset();
        for (cnCollisionModel& model : models)
            model.Release();
        prototype.reset();
        wsAreaOfEffect_SetWorld(nullptr);
        twPhysicsSceneManager::DestroyInstance();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        wsProjectileTest::TearDown();
    }
    void Place(cnCollisionModel& model, int32_t id, const maVector3D& position)
    {
        cnCollisionModel::Params params;
        params.entityType = aiEntityType_ComplexVehicle;
        params.entityId = id;
        model.Init(params, prototype.get(), position, maQuaternion_Identity);
    }
    // The three models share one prototype, so this radius serves for any of them.
    float Radius() const { return models[0].GetScaledRadius(); }

    std::unique_ptr<cnCollisionModelPrototype> prototype;
    cnCollisionModel models[3];
    wsRecordingEntity* source = nullptr;
    wsRecordingEntity* first = nullptr;
    wsRecordingEntity* second = nullptr;
    wsRecordingEntity* player = nullptr;
};
} // namespace

TEST_F(wsAreaTest, TwoBombsFiveApartShowOneEffectAndBothDamage)
{
    SetTargets({Item(1, aiEntityType_ComplexVehicle, aiTeam_Allies, maVector3D(0.0f, 0.0f, 0.0f), Radius())},
               maVector3D(1.0f, 1.0f, 1.0f));
    wsWeaponSpec bomb = wsTest_Spec(wsWeaponType_Bomb);
    bomb.ExplosionDamageRadius = 20.0f;
    bomb.ExplosiveDamage = 100.0f;
    // The second bomb goes off 5 from the first and 1 s later on the clock, inside both the
    // distance of 7 and the 2 s of the recent list.
    for (float x : {2.0f, 7.0f})
    {
        wsProjectile* p = Launch(0, bomb, maVector3D(x, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f),
                                 wsProjectileFlag_Fused);
        ASSERT_NE(p, nullptr);
        p->fuseDistance = 1.0f;
        Frame(0.5f);
        s_clock += 1.0f;
    }
    EXPECT_EQ(wsAreaOfEffect_GetCounts().shown[wsWeaponType_Bomb], 1u);
    // Sharing one effect does not share the damage: each bomb leaves its own record, in the order
    // of the bursts.
    ASSERT_EQ(first->taken.size(), 2u);
    for (const evEvent_DamageEffect& record : first->taken)
    {
        EXPECT_GT(record.m_amount, 0.0f);
        EXPECT_EQ(record.m_source, 0);
        EXPECT_EQ(record.m_weaponType, wsWeaponType_Bomb);
    }
    // The nearer burst (2 from the centre) did more.
    EXPECT_GT(first->taken[0].m_amount, first->taken[1].m_amount);
    // The ended events are queued, so they are dispatched before the recorder is read.
    events->DispatchEvents();
    ASSERT_EQ(wsEndedEvents::Get().size(), 2u);
    EXPECT_EQ(wsEndedEvents::Get()[0].reason, wsProjectileDeath_Exploded);
}

TEST_F(wsAreaTest, LingeringBlastUsesItsBoxsBoundingSphere)
{
    // A box of 20 x 20 x 20 about the first vehicle: the sphere's radius is half the diagonal.
    const maAlignedBox box = {maVector3D(-10.0f, -10.0f, -10.0f), maVector3D(10.0f, 10.0f, 10.0f)};
    // Half the diagonal of a cube with half side 10: sqrt(100 + 100 + 100) = 17.32.
    const float radius = std::sqrt(300.0f);
    // An enemy was damaged.
    EXPECT_TRUE(wsAreaOfEffect_Apply(maVector3D(500.0f, 0.0f, 0.0f), FLT_MAX, 50.0f, 0.0f, 0, wsWeaponType_BattleCannon,
                                      0, false, true, nullptr, -1, &box));
    ASSERT_EQ(first->taken.size(), 1u);
    // The box replaces both the centre at x 500 and the unlimited radius. The first vehicle stands
    // at the box's centre and takes the full 50, while the second, at z 30, is not reached.
    EXPECT_FLOAT_EQ(first->taken[0].m_amount, 50.0f);
    EXPECT_TRUE(second->taken.empty()) << "outside the box";

    // Built by hand with the same arguments, so that the sphere derived from the box can be read.
    SphereDamageTestVisitor visitor(maVector3D(500.0f, 0.0f, 0.0f), FLT_MAX, 50.0f, 0.0f, 0,
                                    wsWeaponType_BattleCannon, 0, -1, &box);
    EXPECT_FLOAT_EQ(visitor.sphere.radius, radius);
    EXPECT_EQ(visitor.sphere.centre.x, 0.0f);
    // A target whose nearest reach is at the sphere's edge takes nothing.
    models[1].SetTransform(maVector3D(0.0f, 0.0f, radius + Radius()), maQuaternion_Identity,
                           maVector3D(0.0f, 0.0f, 0.0f));
    // Made after the move, so the record is taken from the vehicle with its model in the new
    // place.
    aiEntityOccupancyData edge = aiQueryManager::MakeOccupancy(*second);
    visitor.Visit(&edge);
    // Accepts either no record at all or one whose amount is practically zero.
    for (const evEvent_DamageEffect& record : second->taken)
        EXPECT_NEAR(record.m_amount, 0.0f, 1e-3f);
}

TEST_F(wsAreaTest, SparedTargetIsSkippedAndTheVisitGoesOn)
{
    // The player is 30 away and the radius is 100, so only the flag can spare him.
    SphereDamageTestVisitor visitor(maVector3D(0.0f, 0.0f, 0.0f), 100.0f, 50.0f, 0.0f, 0, wsWeaponType_Flak,
                                    wsProjectileFlag_SparePlayerAircraft, -1, nullptr);
    aiEntityOccupancyData spared = aiQueryManager::MakeOccupancy(*player);
    aiEntityOccupancyData next = aiQueryManager::MakeOccupancy(*first);
    // A non-zero result lets the search go on. Returning 0 for a spared target would cut off the
    // entities after it.
    EXPECT_NE(visitor.Visit(&spared), 0);
    EXPECT_NE(visitor.Visit(&next), 0);
    EXPECT_TRUE(player->taken.empty());
    EXPECT_EQ(first->taken.size(), 1u);
    // The source is Axis and the vehicle Allied, so the hit counts for the other team.
    EXPECT_EQ(visitor.hitOtherTeam, 1);

    // Through the query as well: every entity after the spared one is still visited.
    wsAreaOfEffect_Apply(maVector3D(0.0f, 0.0f, 0.0f), FLT_MAX, 1.0f, 0.0f, 0, wsWeaponType_Flak,
                         wsProjectileFlag_SparePlayerAircraft, false, true, nullptr, -1, nullptr);
    EXPECT_TRUE(player->taken.empty());
}

TEST_F(wsAreaTest, ZeroRadiusOrMissingSourceDamagesNothing)
{
    // The target sits right at the burst's centre, so distance cannot be what spares it. Only ids
    // 0 to 3 exist, which makes 99 unknown.
    struct Case
    {
        const char* what;
        float radius;
        int32_t source;
    } cases[] = {{"zero radius", 0.0f, 0}, {"no source", 10.0f, -1}, {"unknown source", 10.0f, 99}};
    for (const Case& c : cases)
    {
        SphereDamageTestVisitor visitor(maVector3D(0.0f, 0.0f, 0.0f), c.radius, 50.0f, 0.0f, c.source,
                                        wsWeaponType_Rocket, 0, -1, nullptr);
        aiEntityOccupancyData target = aiQueryManager::MakeOccupancy(*first);
        EXPECT_NE(visitor.Visit(&target), 0) << c.what;
        // The list is not cleared between cases, so a record from one case would fail the
        // following ones too.
        EXPECT_TRUE(first->taken.empty()) << c.what;
    }
}

TEST_F(wsAreaTest, RemoteBurstsShowOnlyAndVisitorsTouch)
{
    EXPECT_TRUE(wsAreaOfEffect_Apply(maVector3D(0.0f, 0.0f, 0.0f), 10.0f, 50.0f, 0.0f, 0, wsWeaponType_Rocket,
                                     wsProjectileFlag_RemoteFired, false, true, nullptr, -1, nullptr));
    EXPECT_EQ(wsAreaOfEffect_GetCounts().shown[wsWeaponType_Rocket], 1u);
    // Checked before the visitor runs, because that adds a record to the same list.
    EXPECT_TRUE(first->taken.empty());
    SphereDamageTestVisitor visitor(maVector3D(0.0f, 0.0f, 0.0f), 10.0f, 50.0f, 0.0f, 0, wsWeaponType_Rocket,
                                    wsProjectileFlag_RemoteFired, -1, nullptr);
    aiEntityOccupancyData target = aiQueryManager::MakeOccupancy(*first);
    visitor.Visit(&target);
    ASSERT_EQ(first->taken.size(), 1u);
    // A remote burst replaces the 50 with a tiny amount that is not zero: the target still gets a
    // record of the touch, with next to no damage.
    EXPECT_FLOAT_EQ(first->taken[0].m_amount, 0.0001f);
}

namespace
{
struct wsCityBlast
{
    maVector3D centre;
    float radius;
    evEvent_DamageEffect record;
};
// Filled by the handler below with copies, so the records can be read after the burst is over. It
// outlives the test and is cleared before use.
std::vector<wsCityBlast> s_cityBlasts;
void wsRecordCityBlast(const maVector3D& centre, float radius, const evEvent_DamageEffect& record)
{
    s_cityBlasts.push_back({centre, radius, record});
}
} // namespace

// A burst hands the level's city its sphere and a copy of its record (a lingering blast the
// sphere around its box); a remote burst, or a level without a city, hands nothing.
TEST_F(wsAreaTest, TheCityTakesTheBurstsSphereAndRecord)
{
    gfxPlacedCityScape city;
    gfxEnvironment_SetCityScape(&city);
    gfxEnvironment_SetSphereDamage(&wsRecordCityBlast);
    s_cityBlasts.clear();
    wsAreaOfEffect_Apply(maVector3D(5.0f, 1.0f, 2.0f), 20.0f, 100.0f, 0.0f, 0, wsWeaponType_Bomb, 0, true, false,
                         nullptr, -1, nullptr);
    ASSERT_EQ(s_cityBlasts.size(), 1u);
    EXPECT_EQ(s_cityBlasts[0].centre.x, 5.0f);
    EXPECT_EQ(s_cityBlasts[0].centre.z, 2.0f);
    EXPECT_EQ(s_cityBlasts[0].radius, 20.0f);
    EXPECT_EQ(s_cityBlasts[0].record.m_amount, 100.0f);
    EXPECT_EQ(s_cityBlasts[0].record.m_weaponType, wsWeaponType_Bomb);
    EXPECT_EQ(s_cityBlasts[0].record.m_source, 0);

    const maAlignedBox box = {maVector3D(-10.0f, -10.0f, -10.0f), maVector3D(10.0f, 10.0f, 10.0f)};
    wsAreaOfEffect_Apply(maVector3D(500.0f, 0.0f, 0.0f), FLT_MAX, 5.0f, 0.0f, 0, wsWeaponType_BattleCannon, 0, false,
                         true, nullptr, -1, &box);
    ASSERT_EQ(s_cityBlasts.size(), 2u);
    // The city gets the sphere around the box: centre 0 instead of 500 and radius 17.32 instead of
    // FLT_MAX.
    EXPECT_EQ(s_cityBlasts[1].centre.x, 0.0f);
    EXPECT_FLOAT_EQ(s_cityBlasts[1].radius, std::sqrt(300.0f));
    EXPECT_EQ(s_cityBlasts[1].record.m_amount, 5.0f);

    wsAreaOfEffect_Apply(maVector3D(0.0f, 0.0f, 0.0f), 20.0f, 100.0f, 0.0f, 0, wsWeaponType_Rocket,
                         wsProjectileFlag_RemoteFired, false, false, nullptr, -1, nullptr);
    // Takes away the city but leaves the handler in place, so the unchanged count of 2 shows that
    // a missing city alone stops the hand-over. The city is a local object, so the environment
    // must let go of it before the test returns.
    gfxEnvironment_SetCityScape(nullptr);
    wsAreaOfEffect_Apply(maVector3D(0.0f, 0.0f, 0.0f), 20.0f, 100.0f, 0.0f, 0, wsWeaponType_Rocket, 0, false, false,
                         nullptr, -1, nullptr);
    EXPECT_EQ(s_cityBlasts.size(), 2u);
    gfxEnvironment_SetSphereDamage(nullptr);
}
