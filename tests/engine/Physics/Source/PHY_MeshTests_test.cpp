/*
 * Single shapes are put against a terrain tile or a triangle mesh, and the answers are checked
 * against depths worked out by hand. Terrain calls give back one depth and one triangle, while
 * mesh calls append contacts to m_buffer, so it is cleared between counts. A depth below the
 * surface is negative. SetUp builds the flat terrain for each test, and MakeTwoLevelTile and
 * TwoTriangleMesh make geometry small enough to trace. A body that is moved needs
 * UpdateWorldMatrix before the next call.
 */
#include "PHY_CollisionMesh.h"
#include "PHY_MeshTests.h"
#include "PHY_TestSupport.h"
#include "Terrain/Collision/SL_TerrainCollision.h"

#include <algorithm>
#include <vector>

namespace
{
class ShapeAgainstGeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        phyRegisterShapeTests();
        phyDrops_ResetForRun();
        // Flat terrain at y = 0 over [0, 16]^2, one tile.
        std::vector<float> heights(17 * 17, 0.0f);
        // 17 heights a side make 16 cells, and 16 cells per tile make one tile, so GetTile(0, 0)
        // covers the whole terrain.
        ASSERT_TRUE(m_terrain.BuildFromHeights(heights.data(), 16, 16, 0.0f, 0.0f, 1.0f, 16));
        m_tile = m_terrain.GetTile(0, 0);
        ASSERT_NE(m_tile, nullptr);
    }

    slTerrainCollision m_terrain;
    // Points into m_terrain, so it is valid only as long as that object is.
    const slTerrainCollisionTile* m_tile = nullptr;
    phyContactBuffer m_buffer;
};

TEST_F(ShapeAgainstGeometryTest, BoxAgainstTerrainDepthAndTriangle)
{
    struct Case
    {
        const char* what;
        float bottom;  // y of the box's lower face
        bool touches;
        float depth;
        bool hasTriangle;
    };
    // The second case lies in a margin: a face 0.005 above the ground still counts as touching,
    // but has no penetration to report, so depth is 0 and the triangle -1. At 0.02 the margin is
    // passed.
    const Case cases[] = {
        {"0.2 under", -0.2f, true, -0.2f, true},
        {"0.005 above", 0.005f, true, 0.0f, false},
        {"0.02 above", 0.02f, false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto box = phyTest_MakeBox(maVector3D(1, 1, 1), maVector3D(5.3f, c.bottom + 0.5f, 5.6f));
        float depth = 99.0f;
        int32_t triangle = 99;
        EXPECT_EQ(box->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, true, &depth, &triangle), c.touches);
        EXPECT_NEAR(depth, c.depth, 1e-5f);
        if (c.hasTriangle)
        {
            ASSERT_GE(triangle, 0);
            // The triangle lies under one of the lower corners.
            maVector3D v[3];
            m_tile->GetTriangleVertices(uint32_t(triangle), v);
            const float minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
            EXPECT_LE(minX, 5.8f);
            EXPECT_GE(maxX, 4.8f);
        }
        else
            EXPECT_EQ(triangle, -1);
        // Through the grid: the normal of a flat terrain is straight up.
        // Through the grid, which skips shapes whose bottom is above the terrain's highest point;
        // the normal of a flat terrain is straight up.
        maVector3D normal(0, 0, 0);
        // The box at 0.005 touches when the tile is asked directly but not here, since its bottom
        // is above the terrain's highest point, 0.
        const bool below = c.touches && c.bottom < 0.0f;
        EXPECT_EQ(m_terrain.CollideShape(box->shape, true, &depth, &normal), below);
        if (below)
            PHY_EXPECT_VEC(normal, 0.0f, 1.0f, 0.0f, 1e-6f);
    }
}

// Two triangles side by side in one leaf: triangle 0 over x in [0, 1] at y = 0, triangle 1 over
// x in [1, 2] at y = 0.3.
void MakeTwoLevelTile(slTerrainCollisionTile& tile)
{
    ASSERT_TRUE(tile.Initialise(1, 2, 6, maAlignedBox{{0, 0, 0}, {2, 0.3f, 1}}));
    tile.SetFirstLeaf(1);
    const slTerrainCollisionVertex v[6] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}, {2, 0.3f, 0}, {1, 0.3f, 0.5f}, {2, 0.3f, 1}};
    std::copy(v, v + 6, tile.GetVertices());
    // The triangles share no vertices, which gives the sharp step from y = 0 to 0.3 at x = 1.
    for (uint16_t t = 0; t < 2; ++t)
    {
        slTerrainCollisionTriangle& tri = tile.GetTriangles()[t];
        tri.vertices[0] = uint16_t(t * 3);
        tri.vertices[1] = uint16_t(t * 3 + 1);
        tri.vertices[2] = uint16_t(t * 3 + 2);
        // The spheres must enclose what they stand for, or a walk could skip geometry that is
        // touched. The farthest vertex of either triangle is at a squared distance of 0.5225 from
        // its centre, within 1; for the root it is 1.2725, within 4.
        tri.centre[0] = t == 0 ? 0.5f : 1.5f;
        tri.centre[1] = 0.15f;
        tri.centre[2] = 0.5f;
        tri.radiusSquared = 1.0f;
    }
    slTerrainCollisionNode& root = tile.GetNodes()[0];
    root.centre[0] = 1.0f;
    root.centre[1] = 0.15f;
    root.centre[2] = 0.5f;
    root.radiusSquared = 4.0f;
    root.children[0] = 0;
    root.children[1] = 1;
}

TEST_F(ShapeAgainstGeometryTest, WithoutAllHitsTheFirstTouchingTriangleDecides)
{
    slTerrainCollisionTile tile;
    MakeTwoLevelTile(tile);
    // Lower face at y = -0.05, corners at x = 0.2 (over triangle 0) and x = 1.8 (over triangle 1).
    auto box = phyTest_MakeBox(maVector3D(1.6f, 0.5f, 0.2f), maVector3D(1.0f, 0.2f, 0.5f));
    float first = 0.0f, all = 0.0f;
    int32_t firstTriangle = -1, allTriangle = -1;
    // Triangle 0 is 0.05 above the lower face and triangle 1 is 0.35 above it. With false the walk
    // ends at the first touch, so the answer depends on the order of the triangles; with true the
    // deepest one wins.
    ASSERT_TRUE(phyCollideShapeWithTerrain(&tile, maMatrix4x4_Identity, box->shape, false, &first, &firstTriangle));
    ASSERT_TRUE(phyCollideShapeWithTerrain(&tile, maMatrix4x4_Identity, box->shape, true, &all, &allTriangle));
    EXPECT_NEAR(first, -0.05f, 1e-5f);
    EXPECT_EQ(firstTriangle, 0);
    EXPECT_NEAR(all, -0.35f, 1e-5f);
    EXPECT_EQ(allTriangle, 1);
    // Missing pieces answer false with the outputs as initialised.
    float depth = 5.0f;
    int32_t triangle = 5;
    EXPECT_FALSE(phyCollideShapeWithTerrain(nullptr, maMatrix4x4_Identity, box->shape, true, &depth, &triangle));
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(triangle, -1);
    // The plane never touches terrain.
    phyShapePlane::Descriptor plane;
    auto ground = phyTest_MakeActor(plane, maVector3D(0, 0, 0));
    EXPECT_FALSE(ground->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, true, &depth, &triangle));
}

TEST_F(ShapeAgainstGeometryTest, SpheresAndCylindersAgainstTerrain)
{
    phyShapeSphere::Descriptor sphere;
    sphere.radius = 1.0f;
    auto low = phyTest_MakeActor(sphere, maVector3D(4.3f, 0.9f, 4.4f));
    auto high = phyTest_MakeActor(sphere, maVector3D(4.3f, 1.2f, 4.4f));
    float depth = 3.0f;
    int32_t triangle = 3;
    EXPECT_TRUE(low->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, false, &depth, &triangle));
    // For a sphere the terrain call reports just that it touches: depth and triangle become 0,
    // although the sphere reaches 0.1 under the ground.
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(triangle, 0);
    EXPECT_FALSE(high->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, false, &depth, &triangle));

    phyShapeCylinder::Descriptor cylinder;
    cylinder.radius = 0.5f;
    cylinder.height = 4.0f;
    maQuaternion upright;
    maQuaternion_FromAxisAngle(&upright, maRotationAboutAxis{maPi / 2, maVector3D(0, 0, 1)});
    // The end of the axis is at 2.3 - 2 = 0.3, above the ground, yet this counts as touching, as
    // it is within the radius of 0.5. At y = 2.6 further down, the end is at 0.6 and out of reach.
    auto standing = phyTest_MakeActor(cylinder, maVector3D(6.2f, 2.3f, 6.7f), upright);  // lower end at 0.3
    auto resting = phyTest_MakeActor(cylinder, maVector3D(6.2f, 0.4f, 6.7f));            // lying along x
    EXPECT_TRUE(standing->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, true, &depth, &triangle));
    EXPECT_TRUE(resting->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, true, &depth, &triangle));
    standing->body.position = maVector3D(6.2f, 2.6f, 6.7f);
    standing->body.UpdateWorldMatrix();
    EXPECT_FALSE(standing->shape->CollideWithTerrain(m_tile, maMatrix4x4_Identity, true, &depth, &triangle));
}

// One large triangle pair as a mesh (a single leaf covering [0, 20]^2).
std::unique_ptr<phyCollisionMesh> TwoTriangleMesh()
{
    auto mesh = std::make_unique<phyCollisionMesh>();
    const float p[] = {0, 0, 0, 20, 0, 0, 0, 0, 20, 20, 0, 20};
    // Both triangles are wound so that their normals point up: for 0, 2, 1 the edges (0, 0, 20)
    // and (20, 0, 0) have the cross product (0, 400, 0).
    const uint16_t t[] = {0, 2, 1, 1, 2, 3};
    mesh->BuildFromGeometry(p, 4, t, 2, 2, 0.0f);
    mesh->BuildQuadTree();
    return mesh;
}

TEST_F(ShapeAgainstGeometryTest, BoxRestingJustAboveAMeshGivesFourContacts)
{
    auto mesh = TwoTriangleMesh();
    // The lower face is at 0.505 - 0.5 = 0.005. Its four corners lie over the mesh and give the
    // four contacts, whose positive depth is a gap.
    auto box = phyTest_MakeBox(maVector3D(1, 1, 1), maVector3D(3.0f, 0.505f, 4.0f));  // in quadrant 0 only
    maMatrix4x4 meshToWorld = maMatrix4x4_Identity;
    // The box is placed in the mesh's own space, and the matrix is applied to the results: it
    // lifts the contact points by 100, from 0.005 to 100.005.
    meshToWorld.m[3][1] = 100.0f;
    ASSERT_TRUE(box->shape->CollideWithMesh(mesh.get(), meshToWorld, &m_buffer));
    ASSERT_EQ(m_buffer.count, 4u);
    for (uint32_t i = 0; i < m_buffer.count; ++i)
    {
        const phyContact& c = m_buffer.contacts[i];
        EXPECT_EQ(c.shapeA, box->shape);
        EXPECT_EQ(c.shapeB, nullptr);
        EXPECT_NEAR(c.depth, 0.005f, 1e-5f);
        PHY_EXPECT_VEC(c.normal, 0.0f, 1.0f, 0.0f, 1e-6f);
        EXPECT_NEAR(c.point.y, 100.005f, 1e-4f);  // carried into world space
    }

    // Straddling the middle of the leaf: listed for two quadrants, so twice the contacts.
    m_buffer.Clear();
    // The box now spans x 9.5 to 10.5, across the leaf's middle at 10, while z stays on one side:
    // two quadrants times four contacts.
    box->body.position = maVector3D(10.0f, 0.505f, 4.0f);
    box->body.UpdateWorldMatrix();
    ASSERT_TRUE(box->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));
    EXPECT_EQ(m_buffer.count, 8u);

    // Far from the mesh: no walk at all.
    m_buffer.Clear();
    box->body.position = maVector3D(40.0f, 0.505f, 4.0f);
    box->body.UpdateWorldMatrix();
    EXPECT_FALSE(box->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));
    EXPECT_FALSE(phyCollideShapeWithMesh(nullptr, maMatrix4x4_Identity, box->shape, &m_buffer));
}

TEST_F(ShapeAgainstGeometryTest, LargeBoxNearAMeshIsNotRejectedByTheBoundsTest)
{
    // A cube of side 4 standing on a corner (reach 2 * sqrt(3), about 3.46), its centre 3.3 above
    // the mesh and 3.2 from the mesh bounds: the lowest corner is 0.16 under the mesh.
    auto mesh = TwoTriangleMesh();
    maQuaternion aboutZ, aboutX, q;
    // The first turn stands the cube on an edge, the second tilts it by about 35.26 degrees to
    // bring a corner straight down, where the reach is longest.
    maQuaternion_FromAxisAngle(&aboutZ, maRotationAboutAxis{maPi / 4, maVector3D(0, 0, 1)});
    maQuaternion_FromAxisAngle(&aboutX, maRotationAboutAxis{std::atan(1.0f / std::sqrt(2.0f)), maVector3D(1, 0, 0)});
    maQuaternion_Multiply(&q, aboutX, aboutZ);
    auto box = phyTest_MakeBox(maVector3D(4, 4, 4), maVector3D(10.0f, 3.3f, 10.0f), q);
    maVector3D min, max;
    box->shape->GetWorldBounds(&min, &max);
    // If no corner were under the mesh, the check after it would prove nothing, so this is
    // asserted first.
    ASSERT_LT(min.y, 0.0f);
    EXPECT_TRUE(box->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));
}

TEST_F(ShapeAgainstGeometryTest, SpheresAndCylindersAgainstAMesh)
{
    auto mesh = TwoTriangleMesh();
    phyShapeSphere::Descriptor sphere;
    sphere.radius = 1.0f;
    auto ball = phyTest_MakeActor(sphere, maVector3D(5.0f, 0.8f, 5.0f));
    ASSERT_TRUE(ball->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));
    // 0.8 - 1.0 = -0.2: unlike the terrain call, the mesh call gives a sphere its real depth.
    EXPECT_NEAR(m_buffer.contacts[0].depth, -0.2f, 1e-5f);
    EXPECT_EQ(m_buffer.contacts[0].shapeB, nullptr);
    ball->body.position = maVector3D(5.0f, 1.5f, 5.0f);
    ball->body.UpdateWorldMatrix();
    m_buffer.Clear();
    EXPECT_FALSE(ball->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));

    phyShapeCylinder::Descriptor cylinder;
    cylinder.radius = 0.5f;
    cylinder.height = 4.0f;
    auto rod = phyTest_MakeActor(cylinder, maVector3D(5.0f, 0.3f, 5.0f));
    EXPECT_TRUE(rod->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));
    phyShapePlane::Descriptor plane;
    auto ground = phyTest_MakeActor(plane, maVector3D(0, 0, 0));
    EXPECT_FALSE(ground->shape->CollideWithMesh(mesh.get(), maMatrix4x4_Identity, &m_buffer));
}
}  // namespace
