/*
 * Drives the physics scene manager through its whole life: sizing and releasing the scene, then
 * answering height, ray and shape queries against terrain that is either handed over as a grid or
 * loaded by level name. The tests share process-wide state, namely the level transform, the
 * placement counts and two singleton managers, and the fixture resets it around every test. Order
 * matters in the bodies: counts are written before the manager is created, and the level transform
 * before SetTerrain. Ground heights also need the collision manager, since that is where the water
 * is set up.
 */
#include "Collision/TW_PhysicsSceneManager.h"

#include "AI/Mission/AI_PlacementCounts.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionSettings.h"
#include "CN_CollisionTestSupport.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/ME_LevelTransform.h"
#include "PHY_Actor.h"
#include "PHY_Scene.h"
#include "PHY_Shape.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// A 4 x 4 grid of 10-unit cells from (0, 0): heights rise 1 per unit of x (0 .. 40).
slTerrainHeightGrid Slope()
{
    slTerrainHeightGrid grid;
    grid.cellsX = grid.cellsZ = 4;
    grid.cellSize = 10.0f;
    // Four cells need five samples a side, so both loops include 4 and push 25 heights in all.
    // Every row of j gets 0, 10, 20, 30, 40.
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            grid.heights.push_back(float(i) * 10.0f);
    return grid;
}

// A flat grid at height h over [0, 40] x [0, 40].
slTerrainHeightGrid Flat(float h)
{
    // Borrows the slope's layout, so only the 25 samples differ and the two grids can never
    // disagree in size.
    slTerrainHeightGrid grid = Slope();
    for (float& v : grid.heights)
        v = h;
    return grid;
}

class SceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These globals outlive a test. A lift or a count left by an earlier one would shift the
        // heights or the actor limit expected here.
        meGameState_GetLevelTransform() = maMatrix4x4_Identity;
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        // The settings record is in place before a test body can create the collision manager.
        database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
    }
    void TearDown() override
    {
        // Runs after the body's local grids and water have been destroyed, so neither manager's
        // destructor may read through pointers to them. It also runs for tests that made no
        // collision manager, so DestroyInstance has to accept that there is none.
        cnCollisionManager::DestroyInstance();
        twPhysicsSceneManager::DestroyInstance();
        meGameState_GetLevelTransform() = maMatrix4x4_Identity;
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so it outlives
    // both managers.
    cnTestDatabase database;
};

std::string DataFolder()
{
    // getenv gives null when the variable is unset, and a std::string must not be built from null;
    // the working directory stands in then.
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data/levels";
}
} // namespace

TEST_F(SceneManagerTest, SceneIsSizedForEveryPlacementButAnchors)
{
    // A reference to the global itself, so the counts below are already there when CreateInstance
    // sizes the scene.
    aiPlacementCounts& counts = aiMissionSpec_GetPlacementCounts();
    counts.counts[0] = 5;
    counts.counts[4] = 7;
    counts.counts[13] = 2;
    counts.counts[16] = 100; // anchors get no actor
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    ASSERT_NE(manager->GetScene(), nullptr);
    const phySceneDesc& desc = manager->GetScene()->GetDesc();
    // 5 + 7 + 2 = 14. Counting index 16 as well would give 114.
    EXPECT_EQ(desc.maxActors, 14u);
    EXPECT_EQ(desc.leafUserDataSize, 88u);
    EXPECT_EQ(desc.sweepTime, 0.0f);
    EXPECT_EQ(desc.gravity.y, -9.8f);
    EXPECT_TRUE(desc.flag);
    EXPECT_EQ(manager->GetWorld()->GetScenes().size(), 1u);
    manager->BuildActorTree();
    EXPECT_TRUE(manager->GetScene()->IsSealed());
}

TEST_F(SceneManagerTest, DestroyRecreateAndDestroyAgainReleaseOnce)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    // Both pointers must read null afterwards, because the following calls rely on that to tell
    // that there is no world.
    manager->DestroyScene();
    EXPECT_EQ(manager->GetScene(), nullptr);
    EXPECT_EQ(manager->GetWorld(), nullptr);
    manager->BuildActorTree(); // nothing to build
    // Covers the start from nothing; the next call covers the replacement of a live scene.
    manager->RecreateScene();
    ASSERT_NE(manager->GetScene(), nullptr);
    manager->RecreateScene();   // an existing world is released first
    ASSERT_NE(manager->GetScene(), nullptr);
    manager->DestroyScene();
    // The destructor (TearDown) must not release the deleted world again: the sanitizer build
    // catches a second delete.
}

TEST_F(SceneManagerTest, WithoutTerrainQueriesDegrade)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    // The point's own y is 99, so a result of 0 also shows that the query does not fall back on
    // the height passed in.
    EXPECT_EQ(manager->GetTerrainHeight(maVector3D(12, 99, -3), nullptr), 0.0f);
    EXPECT_EQ(manager->GetGroundHeight(maVector3D(12, 99, -3), nullptr), 0.0f);
    EXPECT_EQ(manager->GetTerrainMaxHeight(), 0.0f);
    // The ray crosses y = 0, so a miss shows that absent terrain is not treated as a ground plane
    // at 0, even though the height queries return 0.
    cnCollisionRay ray{maVector3D(0, 10, 0), maVector3D(0, -10, 0), 1.0f};
    EXPECT_FALSE(manager->RayTest(ray));
    EXPECT_EQ(ray.fraction, 1.0f);
    phyActor actor;
    phyShapeBox::Descriptor box;
    box.extents = maVector3D(1, 1, 1);
    actor.SetShape(phyShape_CreateFromDescriptor(box));
    // Null is accepted for both the depth and the normal when the caller wants only the yes or no.
    EXPECT_FALSE(manager->CollideWithTerrain(actor.shape, true, nullptr, nullptr));
}

TEST_F(SceneManagerTest, TerrainHeightsFollowTheLevelTransform)
{
    struct Case
    {
        float lift;
        maVector3D point;
        float expected;
    };
    // The slope's height equals x, so 15 + 25 = 40 and 32.5 - 5 = 27.5; the latter lies between
    // two samples and so checks the interpolation as well. The y of 100 in the second point has no
    // effect.
    const Case cases[] = {
        {0.0f, maVector3D(15, 0, 5), 15.0f},
        {25.0f, maVector3D(15, 100, 5), 40.0f}, // local height plus the vertical translation
        {-5.0f, maVector3D(32.5f, 0, 20), 27.5f},
        {0.0f, maVector3D(-5, 0, 5), 0.0f},     // off the terrain: the failed query gives 0
    };
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const slTerrainHeightGrid grid = Slope();
    for (const Case& c : cases)
    {
        // Row 3 of the matrix holds the translation. It is written before SetTerrain, and the grid
        // is handed over again for each case so that the new lift takes effect.
        meGameState_GetLevelTransform().m[3][1] = c.lift;
        manager->SetTerrain(&grid, 0, 0, 0);
        EXPECT_FALSE(manager->IsTerrainLoadedFromFile());
        EXPECT_NEAR(manager->GetTerrainHeight(c.point, nullptr), c.expected, 1e-4f) << c.lift;
    }
}

TEST_F(SceneManagerTest, RaysOnlyEverLowerTheirFraction)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const slTerrainHeightGrid grid = Flat(10.0f);
    manager->SetTerrain(&grid, 0, 0, 0);
    struct Case
    {
        // The limit the ray starts with. A hit counts only if it is strictly nearer: the terrain
        // is met at (30 - 10) / 40 = 0.5, so a limit of 0.5 or 0.3 gives a miss and stays as it
        // was, while 1 or FLT_MAX is lowered to 0.5.
        float fraction;
        bool hit;
        float after;
    };
    // From y 30 to y -10 over the flat terrain at 10: parameter 0.5.
    const Case cases[] = {{1.0f, true, 0.5f}, {FLT_MAX, true, 0.5f}, {0.5f, false, 0.5f}, {0.3f, false, 0.3f}};
    for (const Case& c : cases)
    {
        cnCollisionRay ray{maVector3D(20, 30, 20), maVector3D(20, -10, 20), c.fraction};
        EXPECT_EQ(manager->RayTest(ray), c.hit) << c.fraction;
        EXPECT_NEAR(ray.fraction, c.after, 1e-5f);
    }
    cnCollisionRay ray{maVector3D(20, 30, 20), maVector3D(20, -10, 20), 1.0f};
    ASSERT_TRUE(manager->RayTest(ray));
    // The hit point follows from the fraction the test wrote back: 30 - 0.5 * 40 = 10.
    const maVector3D hit = ray.GetHitPoint();
    EXPECT_NEAR(hit.y, 10.0f, 1e-4f);
    // Lifted by the level transform, the hit moves with it.
    meGameState_GetLevelTransform().m[3][1] = 10.0f;
    // Handed over again after the transform changed. The surface is now at 20, so the hit comes at
    // (30 - 20) / 40 = 0.25.
    manager->SetTerrain(&grid, 0, 0, 0);
    cnCollisionRay lifted{maVector3D(20, 30, 20), maVector3D(20, -10, 20), 1.0f};
    ASSERT_TRUE(manager->RayTest(lifted));
    EXPECT_NEAR(lifted.fraction, 0.25f, 1e-5f);
}

TEST_F(SceneManagerTest, GroundHeightCountsWaterBelowTheTopOnly)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const slTerrainHeightGrid grid = Slope();
    manager->SetTerrain(&grid, 0, 0, 0);
    // Before the collision manager exists: the terrain alone.
    EXPECT_NEAR(manager->GetGroundHeight(maVector3D(5, 0, 5), nullptr), 5.0f, 1e-4f);

    cnCollisionManager* collision = cnCollisionManager::CreateInstance();
    gfxLevelWater water;
    auto* lake = new gfxWaterBody;
    lake->height = 12.0f;
    // The lake covers x 0 to 20 over the full depth of the grid. Its shape gets the same height as
    // its body, so the two agree on 12.
    lake->shapes.push_back(
        new cnWaterCollisionShape(gfxWaterPolygon({{0, 0}, {20, 0}, {20, 40}, {0, 40}}), lake->height));
    water.AddWaterBody(lake);
    // The sea at 2 lies under the lake. At x = 1 it is above the terrain too, yet the answer there
    // must be the lake's 12.
    water.SetSea(true, 2.0f);
    collision->SetupWater(&water);
    struct Case
    {
        maVector3D p;
        // The highest surface at the point: at x = 5 the lake's 12 beats the terrain's 5, at x =
        // 15 the terrain's 15 beats the lake, and at x = 30 there is no lake.
        float ground;
    };
    const Case cases[] = {
        {maVector3D(30, 0, 5), 30.0f}, // terrain above the water top
        {maVector3D(5, 0, 5), 12.0f},  // over the lake
        {maVector3D(1, 0, 5), 12.0f},
        {maVector3D(15, 0, 5), 15.0f}, // terrain above the lake there
    };
    for (const Case& c : cases)
        EXPECT_NEAR(manager->GetGroundHeight(c.p, nullptr), c.ground, 1e-4f) << c.p.x;
}

TEST_F(SceneManagerTest, GroundHeightNearSkipsTheQueryHighAbove)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const slTerrainHeightGrid grid = Slope();
    manager->SetTerrain(&grid, 0, 0, 0);
    EXPECT_EQ(manager->GetTerrainMaxHeight(), 40.0f);
    // The cut-off is the terrain's maximum plus the margin, 40 + 50 = 90, and only points strictly
    // above it skip the query. They get the maximum, 40, which is an upper bound and not the
    // ground under the point, which is 5 here.
    EXPECT_EQ(manager->GetGroundHeightNear(maVector3D(5, 91, 5), 50.0f, nullptr), 40.0f);
    EXPECT_NEAR(manager->GetGroundHeightNear(maVector3D(5, 90, 5), 50.0f, nullptr), 5.0f, 1e-4f); // at the margin
    EXPECT_NEAR(manager->GetGroundHeightNear(maVector3D(5, 20, 5), 50.0f, nullptr), 5.0f, 1e-4f);
}

TEST_F(SceneManagerTest, CollideWithTerrainPutsTheBodyBack)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    // An offset in x as well as y makes terrain space differ from world space, so a body left in
    // the wrong space would show up in the checks below.
    meGameState_GetLevelTransform().m[3][0] = 3.0f;
    meGameState_GetLevelTransform().m[3][1] = -2.0f;
    const slTerrainHeightGrid grid = Flat(10.0f);
    manager->SetTerrain(&grid, 0, 0, 0);
    phyActor actor;
    actor.body.properties.flags = phyActorFlags_Kinematic;
    phyShapeBox::Descriptor box;
    box.extents = maVector3D(2, 2, 2);
    actor.SetShape(phyShape_CreateFromDescriptor(box));
    actor.shape->UpdateBoundingRadius();
    // A turn about the vertical axis leaves the box's downward reach at 1, so the expected depth
    // stays simple, while an orientation that was not restored would be noticed.
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{0.3f, maVector3D(0, 1, 0)});
    struct Case
    {
        float y;
        bool hit;
    };
    // World terrain height 8: a box of half size 1 at 8.5 reaches 0.5 below it.
    const Case cases[] = {{8.5f, true}, {12.0f, false}};
    for (const Case& c : cases)
    {
        actor.body.position = maVector3D(20, c.y, 20);
        actor.body.orientation = q;
        // The matrix has to be refreshed after position and orientation are written, since the
        // copy taken next is what the restored matrix is compared with.
        actor.body.UpdateWorldMatrix();
        const maMatrix4x4 before = actor.body.worldMatrix;
        // Starts positive, so a hit that failed to write the depth could not pass for the negative
        // value expected.
        float depth = 1.0f;
        maVector3D normal(0, 0, 0);
        EXPECT_EQ(manager->CollideWithTerrain(actor.shape, true, &depth, &normal), c.hit) << c.y;
        EXPECT_EQ(actor.body.position.x, 20.0f);
        EXPECT_EQ(actor.body.position.y, c.y);
        EXPECT_EQ(actor.body.position.z, 20.0f);
        // A quaternion and its negation are the same rotation, so signs are dropped before
        // comparing.
        EXPECT_NEAR(std::fabs(actor.body.orientation.w), std::fabs(q.w), 1e-6f);
        EXPECT_NEAR(std::fabs(actor.body.orientation.y), std::fabs(q.y), 1e-6f);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(actor.body.worldMatrix.m[r][k], before.m[r][k], 1e-5f);
        if (c.hit)
        {
            // Penetration is negative: the box's underside is at 8.5 - 1 = 7.5 and the terrain at
            // 8, which gives -0.5.
            EXPECT_NEAR(depth, -0.5f, 0.05f);
            EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
        }
    }

    // Through the collision manager's box tests (ground, not water).
    cnCollisionManager* collision = cnCollisionManager::CreateInstance();
    maMatrix4x4 world = maMatrix4x4_Identity;
    world.m[3][0] = 20.0f;
    world.m[3][1] = 8.5f;
    world.m[3][2] = 20.0f;
    float depth = 1.0f;
    maVector3D normal(0, 0, 0);
    EXPECT_TRUE(collision->TestBox(world, maVector3D(1, 1, 1), false, 2.0f, true, &depth, &normal));
    EXPECT_LE(depth, 0.0f);
    world.m[3][1] = 30.0f;
    EXPECT_FALSE(collision->TestBox(world, maVector3D(1, 1, 1), false, 2.0f, true, nullptr, nullptr));
    // The last case left the box at 12, clear of the terrain, so it is moved back into contact and
    // its matrix refreshed.
    actor.body.position = maVector3D(20, 8.5f, 20);
    actor.body.UpdateWorldMatrix();
    EXPECT_TRUE(collision->TestActorBox(actor.shape->AsBox(), false, 1.0f, true, nullptr, nullptr));
}

TEST_F(SceneManagerTest, LoadsTheDemoLevelsTerrainByName)
{
    // The terrain files the data build made from the level's height grid.
    slTerrainCollisionLoader_SetDataFolder((twBinaryDir() + "/data/levels").c_str());
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const twTerrainDescription demo{16, 64, 500.0f};
    manager->LoadTerrain(&demo, "demo");
    ASSERT_NE(manager->GetTerrainCollision(), nullptr);
    EXPECT_TRUE(manager->IsTerrainLoadedFromFile());
    EXPECT_GT(manager->GetTerrainMaxHeight(), 30.0f);
    // The lake's basin lies below its surface; the west shore below the sea.
    EXPECT_LT(manager->GetTerrainHeight(maVector3D(600, 0, 600), nullptr), 35.0f);
    EXPECT_LT(manager->GetTerrainHeight(maVector3D(-3950, 0, 0), nullptr), 0.0f);

    // The demo's water file and an ocean at 0.
    gfxLevelWater water;
    // The water files sit in a sibling of the levels folder, hence the step up.
    std::ifstream file(DataFolder() + "/../wads/waterbodies/demo_exportedwaterbodies.xml");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_TRUE(water.LoadBuffer(text.str().data(), text.str().size(), "demo_exportedwaterbodies.xml"));
    water.SetSea(true, 0.0f);
    cnCollisionManager::CreateInstance()->SetupWater(&water);
    // The terrain here was just shown to be below 35, so this height can only come from the lake's
    // surface.
    EXPECT_NEAR(manager->GetGroundHeight(maVector3D(600, 0, 600), nullptr), 35.0f, 1e-4f);
    EXPECT_NEAR(manager->GetGroundHeight(maVector3D(-3950, 0, 0), nullptr), 0.0f, 1e-4f);

    // Terrain that came from a file is dropped here, so a null pointer in the cases below cannot
    // be confused with a leftover.
    manager->UnloadTerrain();
    EXPECT_EQ(manager->GetTerrainCollision(), nullptr);

    struct Bad
    {
        twTerrainDescription description;
        const char* level;
    };
    // Each entry departs from the working call in a single respect. A description that disagrees
    // with the file is refused outright, and no terrain is left in place.
    const Bad bad[] = {
        {{16, 64, 100.0f}, "demo"},    // cell size differs
        {{16, 16, 500.0f}, "demo"},    // counts differ
        {{16, 64, 500.0f}, "../demo"}, // not a level name
        {{16, 64, 500.0f}, "missing"},
    };
    for (const Bad& b : bad)
    {
        // A fresh capture for each case, so an error logged by an earlier one cannot satisfy the
        // check.
        twLogCapture log;
        manager->LoadTerrain(&b.description, b.level);
        EXPECT_EQ(manager->GetTerrainCollision(), nullptr) << b.level;
        EXPECT_NE(log.Text().find("ERROR"), std::string::npos) << b.level;
    }
    manager->LoadTerrain(nullptr, "demo");
    EXPECT_EQ(manager->GetTerrainCollision(), nullptr);
    // The folder is a global that the fixture does not reset, so the test puts it back for those
    // that follow.
    slTerrainCollisionLoader_SetDataFolder("data/levels");
}

// The demo's terrain streams its hi-res collision around the two points the game gives each
// step: there the ground is the tool's finer sampling, elsewhere the level's own tiles.
TEST_F(SceneManagerTest, TheDemoGroundIsTheHiResGroundAroundTheStreamedPoints)
{
    slTerrainCollisionLoader_SetDataFolder((twBinaryDir() + "/data/levels").c_str());
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const twTerrainDescription demo{16, 64, 500.0f};
    manager->LoadTerrain(&demo, "demo");
    ASSERT_NE(manager->GetTerrainCollision(), nullptr);
    ASSERT_NE(manager->GetTerrainCollision()->GetHiResLoader(), nullptr);
    slTerrainHeightGrid grid;
    ASSERT_TRUE(grid.LoadFile((std::string(std::getenv("TW_SOURCE_DIR")) + "/data/levels/demo/terrain.txt").c_str()));
    // The reference: the entire grid refined by 8 at once, where the manager refines only around
    // the streamed points.
    std::unique_ptr<slTerrainCollision> fine(slTerrainCollision_CreateFromGrid(grid.Refined(8), 8));
    ASSERT_NE(fine, nullptr);
    const auto fineHeight = [&](const maVector3D& p) {
        float height = 0.0f;
        // A non-fatal check, because the fatal ASSERT forms need a function returning void and
        // this lambda returns the height.
        EXPECT_TRUE(fine->GetHeight(p.x, p.z, &height));
        return height;
    };

    const maVector3D player(130.0f, 900.0f, -470.0f), ahead(-1210.0f, 900.0f, 1330.0f), elsewhere(1410.0f, 0.0f, 1390.0f);
    // Both heights are read before any streaming, so they come from the level's own tiles.
    const float before = manager->GetTerrainHeight(player, nullptr);
    const float untouched = manager->GetTerrainHeight(elsewhere, nullptr);
    manager->UpdateHiResTerrain(player, ahead);
    // Compared exactly, not within a tolerance: streamed ground must give the very same height as
    // the reference.
    EXPECT_EQ(manager->GetTerrainHeight(player, nullptr), fineHeight(player));
    // Makes sure the point was well chosen. If coarse and fine ground agreed here, the check above
    // would prove nothing.
    EXPECT_NE(manager->GetTerrainHeight(player, nullptr), before);
    EXPECT_EQ(manager->GetTerrainHeight(ahead, nullptr), fineHeight(ahead));
    EXPECT_EQ(manager->GetTerrainHeight(elsewhere, nullptr), untouched);
    // The same points again change nothing; moving on lets the old chunks go.
    manager->UpdateHiResTerrain(player, ahead);
    EXPECT_EQ(manager->GetTerrainHeight(player, nullptr), fineHeight(player));
    // The two points may coincide.
    manager->UpdateHiResTerrain(elsewhere, elsewhere);
    EXPECT_EQ(manager->GetTerrainHeight(elsewhere, nullptr), fineHeight(elsewhere));
    manager->UnloadTerrain();
    slTerrainCollisionLoader_SetDataFolder("data/levels");
}

TEST_F(SceneManagerTest, HandedOverTerrainStaysAfterUnload)
{
    twPhysicsSceneManager* manager = twPhysicsSceneManager::CreateInstance();
    const slTerrainHeightGrid grid = Slope();
    manager->SetTerrain(&grid, 64, 4, 0);
    // Unlike terrain loaded by name, a grid given through SetTerrain survives this call; only
    // passing null to SetTerrain removes it.
    manager->UnloadTerrain();
    EXPECT_NE(manager->GetTerrainCollision(), nullptr);
    manager->SetTerrain(nullptr, 0, 0, 0);
    EXPECT_EQ(manager->GetTerrainCollision(), nullptr);
}
