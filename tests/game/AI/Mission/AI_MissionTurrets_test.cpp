// The demo mission "test_mission" as the build packs it, with the global database: the
// destroyer's fore cannon turret (which names its muzzle flash) and aft flak turret come from its
// load-out, the entity manager sizes and initialises its Turret records, and over the frames the
// flak turret searches, takes the enemy aircraft in range, turns onto it and wants to fire.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityOccupancy.h"
#include "Containers/UTL_AABBTree.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI_BoxCollisionTestSupport.h"
#include "AI_FlakGunTestSupport.h"
#include "AI_MissionTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Database/DB_BinaryFile.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
constexpr float kTurretStep = 1.0f / 30.0f;
constexpr int32_t kDestroyer = 10;
constexpr int32_t kWingman = 1;

// Hands the turret's requests to the query manager as the main thread's dispatcher does, and
// counts the searches with the time they were made.
class ForwardingPoster : public aiTurretPoster
{
public:
    explicit ForwardingPoster(aiQueryManager& queries) : m_queries(queries) {}
    void KeepTarget(int32_t entity, int32_t turret, int32_t target) override
    {
        m_queries.SetTurretTargetEntity(entity, turret, target);
        ++keeps;
    }
    void Search(const aiQuery& query, int32_t entity, int32_t turret) override
    {
        searchTimes.push_back(now);
        m_queries.SetTurretTargetFromQuery(query, entity, turret);
    }
    void SearchList(const aiQuery& query, int32_t entity, int32_t turret, int32_t list) override
    {
        searchTimes.push_back(now);
        m_queries.SetTurretTargetFromList(query, entity, turret, list, 1);
    }
    void KeepSharedTarget(int32_t, int32_t, int32_t) override {}
    void SearchShared(const aiQuery&, int32_t, int32_t) override {}
    void SearchSharedList(const aiQuery&, int32_t, int32_t, int32_t) override {}

    float now = 0.0f;
    int32_t keeps = 0;
    std::vector<float> searchTimes;

private:
    aiQueryManager& m_queries;
};

class aiMissionTurretsTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        m_box.Install();
    }
    void TearDown() override
    {
        m_box.Remove();
        twMissionFixture::TearDown();
    }

    // The built global database and the built mission; false when the data tree is missing.
    bool LoadData()
    {
        const std::string global = twBinaryDir() + "/data/stage/startup/gdata/database/global.db.w32";
        if (twReadFile(global).empty())
            return false;
        EXPECT_TRUE(dbSerialiser_LoadFile(types, objects, "/global", global.c_str(), dbByteOrder_Default, -1));
        return LoadBuiltMission("test_mission");
    }

    twBoxCollisionModel m_box;
};

TEST_F(aiMissionTurretsTest, TheDestroyersFlakTurretSearchesTakesTheEnemyInRangeAndFires)
{
    if (!LoadData())
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    // The lorry shares the flak gun's vehicle properties index: room for both.
    const aiEntityPlacement* flak = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("flakgun"));
    ASSERT_NE(flak, nullptr);
    twFlakGunSwarm vehicles(*flak, 2);
    meGameState::GetInstance()->SetPlayerEntityId(0);
    aiEntityManager manager(aiEntityManagerMission::FromSpec(*spec));

    // The archive holds the destroyer's cannon turret on the first fire point with the turrets'
    // muzzle flash, and its flak turret, converted to radians with its shell's speed.
    const aiTurretPropertiesArchive* archive = aiTurretPropertiesArchive::GetCurrent();
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->GetTurretCount("destroyer"), 2);
    // Other load-outs (the bomber's gunners) may come before it in the archive.
    const aiTurretLoadout* loadout = archive->FindLoadout("destroyer");
    ASSERT_NE(loadout, nullptr);
    const int32_t destroyerTurret = loadout->Turrets[1].archiveIndex;
    const aiTurretProperties* properties = aiTurretProperties_Get(destroyerTurret);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->weaponType, uint32_t(wsWeaponType_Flak));
    EXPECT_FLOAT_EQ(properties->projectileSpeed, 820.0f);
    EXPECT_NEAR(properties->yawRate, 60.0f * 0.017453292f, 1e-5f);
    EXPECT_STREQ(properties->MuzzleFlashEffectName.c_str(), "") << "flak shows its marker, not a barrel flash";
    int32_t rows[3] = {-5, -5, -5};
    ASSERT_EQ(archive->GetTurretRows("DESTROYER", rows, 1), 2u) << "the count, though one row fits";
    EXPECT_EQ(rows[0], loadout->Turrets[0].archiveIndex);
    EXPECT_EQ(rows[1], -5);
    ASSERT_EQ(archive->GetTurretRows("Destroyer", rows, 3), 2u);
    EXPECT_EQ(rows[1], destroyerTurret);
    EXPECT_EQ(rows[2], -5);
    EXPECT_EQ(archive->GetTurretRows("NoSuchModel", rows, 3), 0u);
    const aiTurretProperties* cannon = aiTurretProperties_Get(rows[0]);
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->weaponType, uint32_t(wsWeaponType_Cannon));
    EXPECT_EQ(cannon->FirePointIndex, 0);
    EXPECT_EQ(properties->FirePointIndex, 1);
    EXPECT_STREQ(cannon->MuzzleFlashEffectName.c_str(), "turret_muzzleflash");

    // The manager sized the ship's Turret component and initialised its record; nobody else has one.
    aiEntity* destroyer = manager.GetEntity(kDestroyer);
    ASSERT_NE(destroyer, nullptr);
    ASSERT_EQ(wsTurrets_Count(*destroyer), 2);
    aiTurret& turret = *wsTurrets_Get(*destroyer, 1);
    EXPECT_EQ(turret.entityId, kDestroyer);
    EXPECT_EQ(turret.turretIndex, 1);
    EXPECT_EQ(turret.propertiesIndex, destroyerTurret);
    EXPECT_NE(turret.flags & aiTurretFlag_Enabled, 0u);
    EXPECT_EQ(turret.ceilingHeight, 2000.0f);
    EXPECT_EQ(turret.target.entityId, -1);
    for (int32_t id = 0; id < manager.GetEntityCount(); ++id)
    {
        if (id != kDestroyer && manager.GetEntity(id) != nullptr)
        {
            EXPECT_EQ(wsTurrets_Count(*manager.GetEntity(id)), 0) << id;
        }
    }

    // An Allied fighter 600 m off the destroyer's beam at 300 m; the rest far away.
    manager.ActivateInitialEntities();
    const maVector3D at = destroyer->GetPosition();
    manager.GetEntity(kWingman)->SetPosition(maVector3D(at.x + 600.0f, 300.0f, at.z), false);
    manager.RewriteOccupancyTree();
    // Without the plane registry the aircraft answer unit type 0 and have no health: the fighter
    // gets the Fighter unit type and the health its plane properties give in the game.
    manager.GetEntity(kWingman)->currentHealth = 100.0f;
    auto* record = static_cast<aiEntityOccupancyData*>(utlAlignedBoxTree_GetUserData(manager.GetOccupancyTree(), kWingman));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_entityId, kWingman);
    record->unitType = 1;

    ForwardingPoster poster(*aiQueryManager::GetInstance());
    aiTurretFrameInput input = {};
    input.dt = kTurretStep;
    input.entityWorld = destroyer->GetWorldMatrix();
    input.entityVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    input.localPlayer = 0;
    float firstFire = -1.0f;
    for (int32_t frame = 1; frame <= 150; ++frame)
    {
        poster.now = float(frame) * kTurretStep;
        input.turretClock = aiTurrets_AdvanceClock(kTurretStep, 1.0f);
        AI_TurretUpdate(turret, *properties, input, poster);
        if (firstFire < 0.0f && (turret.flags & aiTurretFlag_WantsToFire) != 0)
            firstFire = poster.now;
    }
    // Entity 10's turret 1 searches once its stagger of 0.1 s has run out, finds the fighter and
    // keeps it from then on: one search only.
    ASSERT_EQ(poster.searchTimes.size(), 1u);
    EXPECT_GT(poster.searchTimes.front(), 0.1f - kTurretStep);
    EXPECT_LE(poster.searchTimes.front(), 0.1f + kTurretStep);
    EXPECT_EQ(turret.target.entityId, kWingman);
    EXPECT_GT(poster.keeps, 100);
    // It fires from the frame after, and has turned at 60 degrees a second onto the fighter:
    // 90 degrees to the right, atan(300 / 600) upwards.
    EXPECT_GT(firstFire, poster.searchTimes.front());
    EXPECT_LE(firstFire, poster.searchTimes.front() + 2.0f * kTurretStep);
    EXPECT_NE(turret.flags & aiTurretFlag_WantsToFire, 0u);
    EXPECT_NEAR(turret.yaw, 1.5707963f, 0.02f);
    EXPECT_NEAR(turret.pitch, -std::atan(0.5f), 0.02f);
}
} // namespace
