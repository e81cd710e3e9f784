/*
 * Checks what a projectile hit deals to its target, from the falloff with distance to the damage
 * record the entity receives. The tests skip flight: they build a projectile that already names
 * its shooter, its target and the distance flown, then pass it to wsProjectile_DamageAtRange or to
 * the pool's ApplyEntityDamage. Recording entities keep what they were dealt, and the checks read
 * amounts, flags and hit-location values from those lists. Token level and cutscene state reach
 * the pool through two callbacks that read file-level variables, set before a hit is applied.
 */
#include "WS_ProjectileTestSupport.h"

#include "../Collision/CN_CollisionTestSupport.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/TW_PhysicsSceneManager.h"

namespace
{
// The callbacks handed to the pool carry no fixture pointer, so their answers live here. SetUp
// puts both back to neutral, because a value left by one test would change the damage in the next.
float s_tokenLevel = 0.0f;
bool s_cutscene = false;
float TokenLevel(const aiEntity&)
{
    return s_tokenLevel;
}
bool Cutscene()
{
    return s_cutscene;
}

// Entities: 0 an Axis fighter, 1 an Allied fighter, 2 an Axis fighter, 3 the player (Allies),
// 4 an Allied fighter with a collision model of one hit location (a wing).
class wsDamageTest : public wsProjectileTest
{
protected:
    // Ids follow the order of the AddRecorder calls, so the model's entityId 4 and the player id 3
    // depend on that order. The physics scene manager is created before the model is initialised
    // and destroyed after its release.
    void SetUp() override
    {
        wsProjectileTest::SetUp();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
        axis = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Axis, 200.0f);
        allied = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Allies, 200.0f);
        axisFriend = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Axis, 200.0f);
        player = AddRecorder(aiEntityType_PlayerAircraft, aiTeam_Allies, 100.0f);
        winged = AddRecorder(aiEntityType_ComplexAIAircraft, aiTeam_Allies, 200.0f);
        prototype.reset(cnTest_BuildPrototype({{"COL_Wing", maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0u, 0.0f}},
                                              maMatrix4x4_Identity));
        cnCollisionModel::Params params;
        params.entityType = aiEntityType_ComplexAIAircraft;
        params.entityId = 4;
        model.Init(params, prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
        winged->m_collisionModel = &model;
        Build();
        meGameState::GetInstance()->SetPlayerEntityId(3);
        s_tokenLevel = 0.0f;
        s_cutscene = false;
        wsProjectileWorld world;
        world.tokenLevel = TokenLevel;
        world.cutsceneActive = Cutscene;
        pool->SetWorld(world);
        spec = wsTest_Spec(wsWeaponType_MachineGun, 10.0f, 300.0f, 2000.0f);
        spec.DamageStartFalloffDistance = 100.0f;
        spec.HitZoneDamage = 4.0f;
    }
    void TearDown() override
    {
        // The entity points at a model owned by the fixture, so the link is cut before the model
        // is released; the model goes before the prototype it was built from.
        winged->m_collisionModel = nullptr;
        m_manager.reset();
        model.Release();
        prototype.reset();
        twPhysicsSceneManager::DestroyInstance();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        wsProjectileTest::TearDown();
    }
    // A shot of source struck target at distance travelled d.
    wsProjectile Shot(int32_t source, int32_t target, float d, uint32_t flags = 0)
    {
        wsProjectile p;
        p.Reset();
        p.spec = &spec;
        p.flags = wsProjectileFlag_Active | flags;
        p.sourceEntity = uint16_t(source);
        p.hitEntity = uint16_t(target);
        // -1 stands for no particular hit location; the wing test overwrites it with the
        // location's index.
        p.hitBoxValue = -1;
        p.distanceTravelled = d;
        p.previousPosition = maVector3D(0.0f, 0.0f, -1.0f);
        p.position = maVector3D(0.0f, 0.0f, 0.0f);
        return p;
    }

    std::unique_ptr<cnCollisionModelPrototype> prototype;
    cnCollisionModel model;
    wsWeaponSpec spec;
    wsRecordingEntity* axis = nullptr;
    wsRecordingEntity* allied = nullptr;
    wsRecordingEntity* axisFriend = nullptr;
    wsRecordingEntity* player = nullptr;
    wsRecordingEntity* winged = nullptr;
};
} // namespace

// Full damage holds up to 100, then falls in a straight line to nothing at 300. At 250 the share
// left is (300 - 250) / (300 - 100) = 0.25, so 10 becomes 2.5. Zone damage shrinks by the same
// factor, which keeps the ratio of 4 to 10.
TEST_F(wsDamageTest, RangeFalloff)
{
    struct Case
    {
        float distance;
        float health;
    } cases[] = {{0.0f, 10.0f}, {100.0f, 10.0f}, {200.0f, 5.0f}, {250.0f, 2.5f}, {300.0f, 0.0f}, {400.0f, 0.0f}};
    for (const Case& c : cases)
    {
        const wsProjectile p = Shot(0, 1, c.distance);
        const wsProjectileDamage d = wsProjectile_DamageAtRange(nullptr, p, 1.0f);
        EXPECT_FLOAT_EQ(d.health, c.health) << c.distance;
        EXPECT_FLOAT_EQ(d.zone, c.health * 0.4f) << c.distance;
    }
    // The boost of the shot scales an aircraft target that is not taxiing.
    wsProjectile boosted = Shot(0, 1, 0.0f);
    boosted.damageScale = 2.0f;
    aiAircraftEntity plane;
    // In flight 10 x 1.5 x 2 = 30; taxiing drops the factor 2 and leaves 15.
    EXPECT_FLOAT_EQ(wsProjectile_DamageAtRange(&plane, boosted, 1.5f).health, 30.0f);
    plane.IsTaxiing = true;
    EXPECT_FLOAT_EQ(wsProjectile_DamageAtRange(&plane, boosted, 1.5f).health, 15.0f);
    EXPECT_FLOAT_EQ(wsProjectile_DamageAtRange(allied, boosted, 1.5f).health, 15.0f);
}

// At 0.5 an AI's hit on an enemy deals 10 x (1 + 0.5) = 15, while at 1.5 it deals the target's
// whole health of 200. The player's exemption follows the PlayerFired flag and not the shooter's
// id, since that row also has entity 0 as its source.
TEST_F(wsDamageTest, TokenLevelForcesKillsOfEnemies)
{
    struct Case
    {
        const char* what;
        float level;
        int32_t source;
        int32_t target;
        uint32_t flags;
        float amount;
        uint32_t damageFlags;
    } cases[] = {
        {"AI bullet, enemy at 1.5: killed", 1.5f, 0, 1, 0, 200.0f, 0x101},
        {"player's bullet at 1.5: normal", 1.5f, 0, 1, wsProjectileFlag_PlayerFired, 10.0f, 0},
        {"friend at 0.5: not multiplied", 0.5f, 0, 2, 0, 10.0f, 0},
        {"enemy at 0.5: multiplied", 0.5f, 0, 1, 0, 15.0f, 0},
        {"dive release is marked", 0.0f, 0, 1, wsProjectileFlag_DiveRelease, 10.0f, 0x40},
    };
    for (const Case& c : cases)
    {
        s_tokenLevel = c.level;
        wsRecordingEntity* target = static_cast<wsRecordingEntity*>(m_entities[size_t(c.target)].get());
        target->taken.clear();
        wsProjectile p = Shot(c.source, c.target, 0.0f, c.flags);
        pool->ApplyEntityDamage(p);
        ASSERT_EQ(target->taken.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(target->taken[0].m_amount, c.amount) << c.what;
        EXPECT_EQ(target->taken[0].m_flags, c.damageFlags) << c.what;
        EXPECT_EQ(target->taken[0].m_source, c.source) << c.what;
        EXPECT_EQ(target->taken[0].m_target, c.target) << c.what;
    }
}

TEST_F(wsDamageTest, WingHitDoesNoHealthDamageWhileTheWingLives)
{
    // The rule depends on a wing that exists and has health, so both are settled before the shot.
    ASSERT_NE(model.GetHitLocation(0), nullptr);
    ASSERT_GT(model.GetHitLocation(0)->GetTemplateHealth(), 0.0f);
    wsProjectile p = Shot(0, 4, 0.0f);
    // Box value 0 picks the wing: its 4 points of zone damage go to that location and the 10 of
    // health damage are dropped.
    p.hitBoxValue = 0;
    pool->ApplyEntityDamage(p);
    ASSERT_EQ(winged->taken.size(), 1u);
    EXPECT_EQ(winged->taken[0].m_amount, 0.0f);
    EXPECT_EQ(winged->taken[0].m_hitLocations[0], 0);
    EXPECT_FLOAT_EQ(winged->taken[0].m_hitLocationDamages[0], 4.0f);
    // Direction back along the flight path, in the target's frame.
    EXPECT_FLOAT_EQ(winged->taken[0].m_direction.z, -1.0f);
}

TEST_F(wsDamageTest, HalfChanceOnPlayerLandsAboutHalfTheTime)
{
    int32_t landed = 0;
    for (int32_t i = 0; i < 1000; ++i)
    {
        wsProjectile p = Shot(0, 3, 0.0f, wsProjectileFlag_HalfChanceOnPlayer);
        pool->ApplyEntityDamage(p);
    }
    landed = int32_t(player->taken.size());
    // A thousand even chances average 500 with a standard deviation of about 16, so these bounds
    // lie nearly four deviations out and a fair draw rarely leaves them.
    EXPECT_GT(landed, 440);
    EXPECT_LT(landed, 560);
    // Without the mark and without protection every hit lands; hit-location damage scales to
    // the player's health.
    player->taken.clear();
    wsProjectile p = Shot(0, 3, 0.0f);
    pool->ApplyEntityDamage(p);
    ASSERT_EQ(player->taken.size(), 1u);
    EXPECT_FLOAT_EQ(player->taken[0].m_hitLocationDamages[0], 4.0f * 50.0f / 100.0f);
}

// Such a hit still produces one damage record, but with amounts of practically nothing. The last
// row turns the cutscene on again after a row without it.
TEST_F(wsDamageTest, CutsceneAndRemoteHitsOnlyTouch)
{
    struct Case
    {
        bool cutscene;
        uint32_t flags;
    } cases[] = {{true, 0}, {false, wsProjectileFlag_RemoteFired}, {true, 0}};
    s_tokenLevel = 0.0f;
    for (const Case& c : cases)
    {
        s_cutscene = c.cutscene;
        allied->taken.clear();
        wsProjectile p = Shot(0, 1, 0.0f, c.flags);
        pool->ApplyEntityDamage(p);
        ASSERT_EQ(allied->taken.size(), 1u);
        EXPECT_LE(allied->taken[0].m_amount, 0.0001f);
        EXPECT_LE(allied->taken[0].m_hitLocationDamages[0], 0.0001f);
    }
}
