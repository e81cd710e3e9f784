/*
 * Checks the collision manager's water queries (heights, ray clipping and shape tests) against a
 * small level whose surfaces are known, so that each expected value can be worked out by hand. A
 * test fills the level water with a sea, bodies and rivers, then passes it to SetupWater, which
 * builds the shapes and the grid behind the queries. Queries made before that, or after passing
 * null, have to behave as if there were no water. The manager is a single instance, created before
 * each test and destroyed after it, so no water carries over between tests.
 */
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionSettings.h"
#include "CN_CollisionTestSupport.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"

#include "PHY_Actor.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

namespace
{
// Each piece becomes a collision shape of its own, and all of them share the body's one height. A
// river of two squares therefore counts as two shapes in the manager.
gfxWaterBody* Body(const char* name, float height, std::initializer_list<std::vector<gfxWaterPoint>> pieces)
{
    auto* body = new gfxWaterBody;
    body->name = name;
    body->height = height;
    for (const auto& piece : pieces)
        body->shapes.push_back(new cnWaterCollisionShape(gfxWaterPolygon(piece), height));
    return body;
}

// Corners go round the rectangle in order, as a polygon outline needs; swapping two of them would
// make the edges cross. The coordinates are x and z, as the height is kept apart from the outline.
std::vector<gfxWaterPoint> Square(float x0, float z0, float x1, float z1)
{
    return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
}

class WaterTest : public ::testing::Test
{
protected:
    // The settings object is put in the database before the manager is created, so it is already
    // there for the manager to find.
    void SetUp() override
    {
        phyRegisterShapeTests();
        database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
        manager = cnCollisionManager::CreateInstance();
    }
    // Runs before the fixture's members are destroyed, so the database and the level water are
    // still alive while the manager is taken down.
    void TearDown() override { cnCollisionManager::DestroyInstance(); }

    cnTestDatabase database;

    // Sea at 0; a lake at 30 over [1000, 2000]; a higher pond at 40 inside it over [1400, 1600];
    // a river at 10 far to the west (grows the grid).
    void SetupLevel()
    {
        water.SetSea(true, 0.0f);
        water.AddWaterBody(Body("lake", 30.0f, {Square(1000, 1000, 2000, 2000)}));
        water.AddWaterBody(Body("pond", 40.0f, {Square(1400, 1400, 1600, 1600)}));
        water.AddRiver(Body("river", 10.0f, {Square(-5000, -100, -3000, 100), Square(-3000, -100, -2000, 100)}));
        manager->SetupWater(&water);
    }

    cnCollisionManager* manager = nullptr;
    gfxLevelWater water;
};

// The position is written straight into the body, so the world matrix has to be refreshed by hand
// before the actor is tested. The bounding radius can be updated only once the shape is set.
std::unique_ptr<phyActor> BoxActor(const maVector3D& position, const maVector3D& extents)
{
    auto actor = std::make_unique<phyActor>();
    phyShapeBox::Descriptor d;
    d.extents = extents;
    actor->SetShape(phyShape_CreateFromDescriptor(d));
    actor->body.position = position;
    actor->body.UpdateWorldMatrix();
    actor->shape->UpdateBoundingRadius();
    return actor;
}
} // namespace

TEST_F(WaterTest, ALevelWithoutWaterHasNone)
{
    // 123 is a marker: a failed lookup must leave the caller's value alone, which is checked after
    // both calls.
    float h = 123.0f;
    EXPECT_FALSE(manager->GetWaterHeight(maVector3D(0, 0, 0), &h));
    // Without water the top is the lowest float, so any ordinary point counts as above it.
    EXPECT_EQ(manager->GetWaterTop(), -FLT_MAX);
    manager->SetupWater(nullptr);
    EXPECT_FALSE(manager->GetWaterHeight(maVector3D(0, 0, 0), &h));
    EXPECT_EQ(h, 123.0f);
    EXPECT_EQ(manager->GetWaterTop(), -FLT_MAX);
    EXPECT_FALSE(manager->IsUnderWater(maVector3D(0, -1000, 0)));
    // With no water to compare, the floor passed in comes back unchanged.
    EXPECT_EQ(manager->GetWaterHeightAbove(maVector3D(0, 0, 0), -50.0f), -50.0f);
    cnWaterSegment down{maVector3D(0, 10, 0), maVector3D(0, -10, 0), 1.0f};
    EXPECT_FALSE(manager->ClipRayToWater(down));
}

TEST_F(WaterTest, HeightsTakeTheHighestSurfaceUnderThePoint)
{
    SetupLevel();
    EXPECT_EQ(manager->GetWaterTop(), 40.0f);
    // Lake 1, pond 1 and river 2 make 4. The sea adds no shape.
    EXPECT_EQ(manager->GetWaterShapeCount(), 4u);
    struct Case
    {
        maVector3D p;
        float height;
        float above200; // GetWaterHeightAbove with floor 20
    };
    // The points lie at y 0, below the lake and the pond, and still get their heights, so the
    // lookup goes by x and z alone. The last column is the larger of the height and the floor of
    // 20: the river's 10 gives 20, the lake's 30 stays 30.
    const Case cases[] = {
        {maVector3D(0, 0, 0), 0.0f, 20.0f},
        {maVector3D(1200, 0, 1200), 30.0f, 30.0f},
        {maVector3D(1500, 0, 1500), 40.0f, 40.0f},   // overlapping bodies: the higher wins
        {maVector3D(-4000, 0, 0), 10.0f, 20.0f},
        {maVector3D(1000, 0, 1500), 0.0f, 20.0f},    // on the lake's edge: outside it
    };
    for (const Case& c : cases)
    {
        float h = -1.0f;
        EXPECT_TRUE(manager->GetWaterHeight(c.p, &h));
        EXPECT_EQ(h, c.height) << c.p.x << "," << c.p.z;
        EXPECT_EQ(manager->GetWaterHeightAbove(c.p, 20.0f), c.above200);
    }
    EXPECT_TRUE(manager->IsUnderWater(maVector3D(0, -1, 0)));
    EXPECT_FALSE(manager->IsUnderWater(maVector3D(0, 1, 0)));
    // The same y of 35 is under the pond at 40 but above the lake at 30, so the answer depends on
    // the surface over that point and not on the water top.
    EXPECT_TRUE(manager->IsUnderWater(maVector3D(1500, 35, 1500)));
    EXPECT_FALSE(manager->IsUnderWater(maVector3D(1200, 35, 1200)));
}

TEST_F(WaterTest, WithoutSeaOnlyTheBodiesCount)
{
    water.AddWaterBody(Body("lake", 30.0f, {Square(1000, 1000, 2000, 2000)}));
    manager->SetupWater(&water);
    float h;
    EXPECT_FALSE(manager->GetWaterHeight(maVector3D(0, 0, 0), &h));
    EXPECT_TRUE(manager->GetWaterHeight(maVector3D(1500, 0, 1500), &h));
    EXPECT_EQ(h, 30.0f);
    // Without a sea, a low point outside every body is dry however deep it lies.
    EXPECT_FALSE(manager->IsUnderWater(maVector3D(0, -100, 0)));
}

TEST_F(WaterTest, RaysAreClippedToTheFirstWater)
{
    SetupLevel();
    struct Case
    {
        maVector3D start, end;
        bool clipped;
        float t;
    };
    // t is the fraction of the segment before the surface. From 50 down to -50 is 100 units: the
    // pond at 40 is met after 10, so 0.1, and the lake at 30 after 20, so 0.2. From 20 down to 0
    // the river at 10 gives 0.5, ahead of the sea at the very end.
    const Case cases[] = {
        {maVector3D(0, 100, 0), maVector3D(0, 50, 0), false, 1.0f},          // both above the top
        {maVector3D(0, 10, 0), maVector3D(0, -10, 0), true, 0.5f},           // the sea
        {maVector3D(1500, 50, 1500), maVector3D(1500, -50, 1500), true, 0.1f}, // the pond first
        {maVector3D(1200, 50, 1200), maVector3D(1200, -50, 1200), true, 0.2f},
        {maVector3D(-4000, 20, 0), maVector3D(-4000, 0, 0), true, 0.5f},     // the river
    };
    for (const Case& c : cases)
    {
        // t starts at 1, the whole segment, and has to stay there when nothing is clipped.
        cnWaterSegment segment{c.start, c.end, 1.0f};
        EXPECT_EQ(manager->ClipRayToWater(segment), c.clipped) << c.start.x;
        EXPECT_NEAR(segment.t, c.t, 1e-6f);
    }
}

TEST_F(WaterTest, ShapesReachIntoWater)
{
    SetupLevel();
    struct Case
    {
        maVector3D position;
        bool wet;
    };
    // An extent of 2 is the full edge, so the box reaches 1 unit from its centre. At y 39.5 its
    // bottom is at 38.5, below the pond's 40; at 41.5 it is at 40.5 and dry. At x 2002 it starts
    // at 2001, just past the lake's edge at 2000.
    const Case cases[] = {
        {maVector3D(1500, 39.5f, 1500), true},   // pond
        {maVector3D(1500, 41.5f, 1500), false},  // above everything
        {maVector3D(1200, 29.5f, 1200), true},   // lake
        {maVector3D(1200, 31.5f, 1200), false},
        {maVector3D(2002, 29.5f, 1500), false},  // beside the lake, above the sea
        {maVector3D(0, 0.5f, 0), true},          // sea
        {maVector3D(0, 1.5f, 0), false},
    };
    for (const Case& c : cases)
    {
        auto actor = BoxActor(c.position, maVector3D(2, 2, 2));
        EXPECT_EQ(manager->TestShapeAgainstWater(actor->shape), c.wet) << c.position.x << "," << c.position.y;
        // The same place as the actor's, written as a matrix: the translation sits in row 3.
        maMatrix4x4 world = maMatrix4x4_Identity;
        world.m[3][0] = c.position.x;
        world.m[3][1] = c.position.y;
        world.m[3][2] = c.position.z;
        // Size 1 with 2.0 here, and the actor's own size 2 box with 1.0 below, must both agree
        // with the shape test above.
        EXPECT_EQ(manager->TestBox(world, maVector3D(1, 1, 1), true, 2.0f, false, nullptr, nullptr), c.wet);
        EXPECT_EQ(manager->TestActorBox(actor->shape->AsBox(), true, 1.0f, false, nullptr, nullptr), c.wet);
    }
}

TEST_F(WaterTest, SettingUpTwiceRebuilds)
{
    SetupLevel();
    const size_t shapes = manager->GetWaterShapeCount();
    const cnWaterGrid* first = manager->GetWaterGrid();
    (void)first;
    manager->SetupWater(&water);
    EXPECT_EQ(manager->GetWaterShapeCount(), shapes);
    float h;
    EXPECT_TRUE(manager->GetWaterHeight(maVector3D(1500, 0, 1500), &h));
    EXPECT_EQ(h, 40.0f);
    int visits = 0;
    manager->GetWaterGrid()->VisitCellAt(1500, 1500, [](cnWaterCollisionShape*, void* n) { ++*static_cast<int*>(n); },
                                         &visits);
    // The lake and the pond both cover this point, so its cell holds 2 shapes. Had the second
    // set-up added to the first, the visit would count 4.
    EXPECT_EQ(visits, 2);
}

TEST_F(WaterTest, WaterBeyondTheExtentLimitIsRefused)
{
    // The limit has to be set before SetupWater, which applies it while building. The first body
    // reaches x 1e9, far beyond 50000, and the lake ends at 2000.
    manager->SetWaterExtentLimit(50000.0f);
    water.AddWaterBody(Body("bad", 99.0f, {Square(0, 0, 1e9f, 10)}));
    water.AddWaterBody(Body("lake", 30.0f, {Square(1000, 1000, 2000, 2000)}));
    twLogCapture log;
    manager->SetupWater(&water);
    EXPECT_NE(log.Text().find("ERROR"), std::string::npos);
    EXPECT_EQ(manager->GetWaterShapeCount(), 1u);
    EXPECT_EQ(manager->GetWaterTop(), 30.0f); // the refused body raises nothing
    // The grid is sized from the accepted water only. Stretching it to the refused body would take
    // a vast number of columns.
    EXPECT_LT(manager->GetWaterGrid()->GetColumnCount(), 10);
}
