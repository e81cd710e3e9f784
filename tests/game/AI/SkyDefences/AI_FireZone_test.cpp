#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "AI/SkyDefences/AI_FireZone.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Metagame/ME_LevelTransform.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "TW_TestSupport.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"

namespace
{
// A city of buildings along the x axis at the given distances from the origin.
class FireZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxEnvironment_SetCityScape(&m_city);
        gfxFires_Startup();
    }
    void TearDown() override
    {
        gfxEnvironment_SetCityScape(nullptr);
        gfxFires_Shutdown();
    }
    static int32_t BurningCount() { return gfxFires_PoolSize - gfxFires_GetFreeCount(); }

    void AddBuildings(const std::vector<float>& distances)
    {
        for (float d : distances)
            m_city.AddPlacement(maVector3D(d, 0.0f, 0.0f));
    }
    // d_i = 2.5 i + 1 for i = 0 .. count-1.
    void AddEvenlySpaced(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_city.AddPlacement(maVector3D(2.5f * float(i) + 1.0f, 0.0f, 0.0f));
    }
    static aiFireZonePlacement Placement(float maxRadius, float initialProgress = 0.0f,
                                         maVector3D centre = maVector3D(0.0f, 0.0f, 0.0f))
    {
        aiFireZonePlacement placement;
        placement.position = centre;
        placement.MaxRadius = maxRadius;
        placement.InitialProgress = initialProgress;
        return placement;
    }
    // Indices of the burning buildings, by size.
    static std::set<int32_t> Burning(const aiFireZone& zone, int32_t size)
    {
        std::set<int32_t> burning;
        const auto& buildings = zone.GetBuildings();
        for (size_t i = 0; i < buildings.size(); ++i)
            if (buildings[i].fire != -1 && buildings[i].size == size)
                burning.insert(int32_t(i));
        return burning;
    }
    static int32_t Fires(const aiFireZone& zone)
    {
        int32_t count = 0;
        for (const aiFireZoneBuilding& building : zone.GetBuildings())
            count += building.fire != -1 ? 1 : 0;
        return count;
    }

    gfxPlacedCityScape m_city;
};

TEST_F(FireZoneTest, CollectsTheBuildingsInItsRadiusNearestFirst)
{
    AddBuildings({150.0f, 10.0f, 250.0f, 200.0f, 90.0f});
    aiFireZone zone;
    zone.InitFromPlacement(Placement(200.0f));
    const auto& buildings = zone.GetBuildings();
    ASSERT_EQ(buildings.size(), 4u);
    const float expected[] = {10.0f, 90.0f, 150.0f, 200.0f};
    for (size_t i = 0; i < buildings.size(); ++i)
    {
        EXPECT_FLOAT_EQ(buildings[i].distance, expected[i]);
        EXPECT_EQ(buildings[i].fire, -1);
        EXPECT_EQ(buildings[i].size, aiFireSize_None);
    }
    EXPECT_EQ(zone.GetFireCount(), 0);
}

TEST_F(FireZoneTest, FullProgressBurnsLargeEveryTwentiethInsideAndSmallNearTheFront)
{
    AddEvenlySpaced(80); // 1 .. 198.5
    aiFireZone zone;
    zone.InitFromPlacement(Placement(200.0f));
    zone.SetProgress(1.0f);
    // Deep line 175: indices 0..69 lie inside it, 70..79 between it and the front.
    EXPECT_EQ(Burning(zone, aiFireSize_Large), (std::set<int32_t>{0, 20, 40, 60}));
    std::set<int32_t> small;
    for (int32_t i = 70; i < 80; ++i)
        small.insert(i);
    EXPECT_EQ(Burning(zone, aiFireSize_Small), small);
    EXPECT_EQ(zone.GetFireCount(), 14);
    EXPECT_EQ(BurningCount(), 14);
    EXPECT_FLOAT_EQ(zone.GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(zone.GetCurrentRadius(), 200.0f);
    EXPECT_LE(zone.GetBurningRadius(), 200.0f);
}

TEST_F(FireZoneTest, NeverMoreThanTwentyOneFires)
{
    // Forty buildings between the deep line and the front, all wanting small fires.
    std::vector<float> distances;
    for (int32_t i = 0; i < 40; ++i)
        distances.push_back(176.0f + 0.5f * float(i));
    AddBuildings(distances);
    aiFireZone zone;
    zone.InitFromPlacement(Placement(200.0f));
    zone.SetProgress(1.0f);
    EXPECT_EQ(zone.GetFireCount(), aiFireZone::kMaxFires);
    EXPECT_EQ(Fires(zone), aiFireZone::kMaxFires);
    // The first 21 in distance order burn; the rest wait.
    EXPECT_EQ(Burning(zone, aiFireSize_Small).size(), 21u);
    EXPECT_EQ(*Burning(zone, aiFireSize_Small).rbegin(), 20);
}

TEST_F(FireZoneTest, RecedingFrontPutsOutFiresAndLeavesSmallOnesOnEverySecondBuilding)
{
    AddEvenlySpaced(80);
    aiFireZone zone;
    zone.InitFromPlacement(Placement(200.0f, 1.0f));
    zone.SetProgress(0.5f);
    // Front 100, deep line 75: indices 30..39 lie between them; beyond 100 (index 40 on) nothing
    // burns; inside 75 the large fires stay.
    EXPECT_EQ(Burning(zone, aiFireSize_Large), (std::set<int32_t>{0, 20}));
    EXPECT_EQ(Burning(zone, aiFireSize_Small), (std::set<int32_t>{30, 32, 34, 36, 38}));
    EXPECT_EQ(zone.GetFireCount(), 7);
    EXPECT_EQ(BurningCount(), 7);
}

TEST_F(FireZoneTest, RecedingFrontTurnsLargeFiresNearItIntoSmallOnes)
{
    // Index 0 burns large deep inside at full progress; at 0.3 (front 12, deep line -13) it lies
    // between the deep line and the front and, being an even index, gets a small fire instead;
    // index 2 lies beyond the new front and goes out.
    AddBuildings({5.0f, 6.0f, 30.0f});
    aiFireZone zone;
    zone.InitFromPlacement(Placement(40.0f, 1.0f));
    ASSERT_EQ(zone.GetBuildings()[0].size, aiFireSize_Large);
    zone.SetProgress(0.3f);
    EXPECT_EQ(zone.GetBuildings()[0].size, aiFireSize_Small);
    EXPECT_EQ(zone.GetBuildings()[2].fire, -1);
}

TEST_F(FireZoneTest, ChangesWithinTheToleranceDoNothing)
{
    AddEvenlySpaced(80);
    aiFireZone zone;
    zone.InitFromPlacement(Placement(200.0f, 0.5f));
    const std::set<int32_t> large = Burning(zone, aiFireSize_Large);
    const std::set<int32_t> small = Burning(zone, aiFireSize_Small);
    for (float p : {0.5f, 0.50009f, 0.49991f})
    {
        zone.SetProgress(p);
        EXPECT_FLOAT_EQ(zone.GetProgress(), 0.5f) << p;
        EXPECT_EQ(Burning(zone, aiFireSize_Large), large) << p;
        EXPECT_EQ(Burning(zone, aiFireSize_Small), small) << p;
    }
    // Outside [0, 1] the progress is clamped.
    zone.SetProgress(7.0f);
    EXPECT_FLOAT_EQ(zone.GetProgress(), 1.0f);
    zone.SetProgress(-3.0f);
    EXPECT_FLOAT_EQ(zone.GetProgress(), 0.0f);
    EXPECT_EQ(zone.GetFireCount(), 0);
    EXPECT_EQ(BurningCount(), 0);
}

TEST_F(FireZoneTest, FireCentreFollowsTheBurningBuildings)
{
    AddBuildings({10.0f, 30.0f});
    aiFireZone zone;
    zone.InitFromPlacement(Placement(40.0f));
    zone.SetProgress(1.0f); // front 40, deep line 15: index 0 large, index 1 small
    ASSERT_EQ(zone.GetFireCount(), 2);
    EXPECT_NEAR(zone.GetFireCentre().x, 20.0f, 1e-4f);
    zone.SetProgress(0.5f); // front 20: index 1 goes out
    ASSERT_EQ(zone.GetFireCount(), 1);
    EXPECT_NEAR(zone.GetFireCentre().x, 10.0f, 1e-4f);
    zone.SetProgress(0.0f);
    EXPECT_EQ(zone.GetFireCount(), 0);
}

TEST_F(FireZoneTest, CheckpointRestoresTheProgressAndRelightsTheFires)
{
    AddEvenlySpaced(80);
    aiFireZonePlacement placement = Placement(200.0f);
    std::vector<uint8_t> bytes;
    std::set<int32_t> large;
    std::set<int32_t> small;
    {
        aiFireZone zone;
        zone.InitFromPlacement(placement);
        zone.SetActive(true);
        zone.SetProgress(0.7f);
        large = Burning(zone, aiFireSize_Large);
        small = Burning(zone, aiFireSize_Small);
        aiCheckpointWriter out(bytes);
        zone.SaveCheckpoint(out);
        ASSERT_EQ(bytes.size(), zone.GetCheckpointSize());
    }
    // The zone's destructor put its fires out.
    EXPECT_EQ(BurningCount(), 0);

    aiFireZone restored;
    restored.InitFromPlacement(placement);
    ASSERT_EQ(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size()))), nullptr);
    restored.LoadCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(restored.state, 1);
    EXPECT_FLOAT_EQ(restored.GetProgress(), 0.7f);
    EXPECT_EQ(Burning(restored, aiFireSize_Large), large);
    EXPECT_EQ(Burning(restored, aiFireSize_Small), small);
}

TEST_F(FireZoneTest, CheckpointFieldsThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const auto record = [](int32_t state, float progress) {
        std::vector<uint8_t> bytes;
        aiCheckpointWriter out(bytes);
        out.WriteInt(state);
        out.WriteFloat(progress);
        return bytes;
    };
    const Case cases[] = {
        {"short", {1, 0, 0, 0}},
        {"state 2", record(2, 0.5f)},
        {"negative state", record(-1, 0.5f)},
        {"progress above 1", record(1, 1.5f)},
        {"progress not a number", record(1, std::numeric_limits<float>::quiet_NaN())},
    };
    aiFireZone zone;
    zone.InitFromPlacement(Placement(10.0f));
    for (const Case& c : cases)
        EXPECT_NE(zone.CheckCheckpoint(aiCheckpointReader(c.bytes.data(), uint32_t(c.bytes.size()))), nullptr)
            << c.name;
}

TEST_F(FireZoneTest, OnlyFiresThatStartedAreCounted)
{
    // Every fire index taken: the zone's fires are refused.
    std::vector<int32_t> taken;
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
        taken.push_back(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1));
    ASSERT_EQ(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1), -1);
    AddEvenlySpaced(80);
    aiFireZone zone;
    zone.InitFromPlacement(Placement(200.0f));
    zone.SetProgress(1.0f);
    EXPECT_EQ(zone.GetFireCount(), 0);
    EXPECT_EQ(Fires(zone), 0);
    // Once slots are free again the next change lights fires.
    for (int32_t fire : taken)
        gfxFires_StopFire(fire);
    zone.SetProgress(0.9f);
    EXPECT_GT(zone.GetFireCount(), 0);
    EXPECT_EQ(zone.GetFireCount(), Fires(zone));
}

TEST_F(FireZoneTest, AZoneAwayFromTheCityChangesNothing)
{
    AddEvenlySpaced(10);
    aiFireZone zone;
    zone.InitFromPlacement(Placement(100.0f, 0.0f, maVector3D(5000.0f, 0.0f, 5000.0f)));
    EXPECT_TRUE(zone.GetBuildings().empty());
    zone.SetProgress(1.0f);
    EXPECT_EQ(zone.GetFireCount(), 0);
    EXPECT_EQ(BurningCount(), 0);
    EXPECT_FLOAT_EQ(zone.GetBurningRadius(), 0.0f);
}

TEST(FireZoneSettingsTest, DefaultsWithoutARecordAndProportionsBelowOneCountAsOne)
{
    const aiFireZoneSettings defaults = aiFireZoneSettings_From(nullptr);
    EXPECT_FLOAT_EQ(defaults.smallDepth, 25.0f);
    EXPECT_EQ(defaults.smallProportion, 2);
    EXPECT_EQ(defaults.largeProportion, 20);

    struct Case
    {
        int32_t medium;
        int32_t xxLarge;
        int32_t smallExpected;
        int32_t largeExpected;
    };
    const Case cases[] = {{0, 0, 1, 1}, {-4, -1, 1, 1}, {3, 7, 3, 7}, {1, 1, 1, 1}};
    for (const Case& c : cases)
    {
        aiFireZoneParameters parameters;
        parameters.Inner_Border_1_Small = 40.0f;
        parameters.Proportion_2_Medium = c.medium;
        parameters.Proportion_5_XXLarge = c.xxLarge;
        const aiFireZoneSettings settings = aiFireZoneSettings_From(&parameters);
        EXPECT_FLOAT_EQ(settings.smallDepth, 40.0f);
        EXPECT_EQ(settings.smallProportion, c.smallExpected) << c.medium;
        EXPECT_EQ(settings.largeProportion, c.largeExpected) << c.xxLarge;
    }
}

TEST_F(FireZoneTest, AProportionOfOneBurnsEveryBuildingDeepInside)
{
    AddEvenlySpaced(20); // 1 .. 48.5
    aiFireZone zone;
    aiFireZoneSettings settings;
    settings.largeProportion = 1;
    zone.SetSettings(settings);
    zone.InitFromPlacement(Placement(200.0f));
    zone.SetProgress(1.0f);
    // Every building lies inside the deep line: all burn large, up to the limit.
    EXPECT_EQ(Burning(zone, aiFireSize_Large).size(), 20u);
}

// A level whose ground stands 40 m up: a flat grid over [-50, 50] on both axes, its houses on it.
// The physics scene exists from the start, as in a mission load; its terrain collision comes later.
class FireZoneGroundTest : public FireZoneTest
{
protected:
    static constexpr float kGround = 40.0f;

    void SetUp() override
    {
        FireZoneTest::SetUp();
        meGameState_GetLevelTransform() = maMatrix4x4_Identity;
        m_scene = twPhysicsSceneManager::CreateInstance();
        for (float d : {5.0f, 15.0f, 30.0f})
            m_city.AddPlacement(maVector3D(d, kGround, 0.0f));
    }
    void TearDown() override
    {
        twPhysicsSceneManager::DestroyInstance();
        FireZoneTest::TearDown();
    }
    void LoadTerrain()
    {
        slTerrainHeightGrid grid;
        grid.cellsX = grid.cellsZ = 4;
        grid.cellSize = 25.0f;
        grid.originX = grid.originZ = -50.0f;
        grid.heights.assign(25, kGround);
        m_scene->SetTerrain(&grid, 0, 0, 0);
    }

    twPhysicsSceneManager* m_scene = nullptr;
};

// Made before the terrain has loaded, the zone waits: it has no buildings and keeps the progress
// it is given (scripts and checkpoints read it back). Once the terrain under it is there it
// stands on the ground and finds the houses its radius reaches up there, then burns them with the
// last progress kept. Standing at height 0 it would have found none within 20 m.
TEST_F(FireZoneGroundTest, WaitsForTheTerrainThenBurnsTheRaisedHousesInItsRadius)
{
    aiFireZone zone;
    zone.InitFromPlacement(Placement(20.0f, 0.3f));
    EXPECT_FALSE(zone.IsGrounded());
    EXPECT_FALSE(zone.Ground(false));
    EXPECT_TRUE(zone.GetBuildings().empty());
    EXPECT_FLOAT_EQ(zone.GetProgress(), 0.3f);
    zone.SetProgress(1.5f);
    EXPECT_FLOAT_EQ(zone.GetProgress(), 1.0f);
    EXPECT_EQ(BurningCount(), 0);

    LoadTerrain();
    ASSERT_TRUE(zone.Ground(false));
    EXPECT_TRUE(zone.IsGrounded());
    EXPECT_FLOAT_EQ(zone.GetCentre().y, kGround);
    ASSERT_EQ(zone.GetBuildings().size(), 2u);
    EXPECT_FLOAT_EQ(zone.GetBuildings()[0].distance, 5.0f);
    EXPECT_FLOAT_EQ(zone.GetBuildings()[1].distance, 15.0f);
    EXPECT_FLOAT_EQ(zone.GetProgress(), 1.0f);
    // Front 20, deep line -5: both houses burn small.
    EXPECT_EQ(Burning(zone, aiFireSize_Small), (std::set<int32_t>{0, 1}));
    EXPECT_EQ(BurningCount(), 2);
    // Grounding again changes nothing.
    EXPECT_TRUE(zone.Ground(true));
    EXPECT_EQ(zone.GetBuildings().size(), 2u);
    EXPECT_EQ(BurningCount(), 2);
}

// Where to ground and when, by what is loaded under the centre: with the terrain already there
// (a restart, or a level whose collision loads at once) the zone stands on it at once; off the
// terrain's grid it waits until forced (the end of the load), then takes the query's answer.
TEST_F(FireZoneGroundTest, GroundsAtOnceOnLoadedTerrainAndOffItOnlyWhenForced)
{
    struct Case
    {
        const char* name;
        bool terrain;
        maVector3D centre;
        bool groundedAtInit;
        bool groundedUnforced;
        float height;
        size_t buildings;
    };
    const Case cases[] = {
        {"terrain loaded", true, maVector3D(0.0f, 0.0f, 0.0f), true, true, kGround, 2},
        {"off the grid", true, maVector3D(200.0f, 0.0f, 0.0f), false, false, 0.0f, 0},
        {"no terrain", false, maVector3D(0.0f, 0.0f, 0.0f), false, false, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.terrain)
            LoadTerrain();
        else
            m_scene->SetTerrain(nullptr, 0, 0, 0);
        aiFireZone zone;
        zone.InitFromPlacement(Placement(20.0f, 1.0f, c.centre));
        EXPECT_EQ(zone.IsGrounded(), c.groundedAtInit);
        EXPECT_EQ(zone.Ground(false), c.groundedUnforced);
        EXPECT_TRUE(zone.Ground(true));
        EXPECT_FLOAT_EQ(zone.GetCentre().y, c.height);
        EXPECT_EQ(zone.GetBuildings().size(), c.buildings);
        EXPECT_EQ(zone.GetFireCount(), int32_t(c.buildings));
    }
}
} // namespace
