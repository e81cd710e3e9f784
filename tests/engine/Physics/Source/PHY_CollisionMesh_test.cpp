/*
 * Exercises phyCollisionMesh from raw geometry to answers: the removal of bad triangles, the split
 * into quad-tree leaves, and the walks that collect triangle indices for a point, a box or a
 * segment. Most cases shape a surface with Grid, pass it to Build and walk the resulting tree into
 * a list of fixed capacity. Lists that overflow feed drop counters shared between meshes, which
 * the fixture clears before and after each test.
 */
#include "PHY_CollisionMesh.h"
#include "PHY_ShapeTests.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
struct Geometry
{
    std::vector<float> positions;
    std::vector<uint16_t> triangles;
};

// An n x n grid of quads (two triangles each) over [0, size]^2, heights from the function.
template <typename Height>
Geometry Grid(int n, float size, Height height)
{
    // Vertex (i, j) gets index j * (n + 1) + i, and the second loop relies on that row order. A
    // grid has (n + 1)^2 vertices and 2 * n * n triangles, so n = 4 gives 25 and 32. Indices are
    // 16 bits wide, which caps n at 255, and n must be at least 1 because it is a divisor.
    Geometry g;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const float x = size * i / n, z = size * j / n;
            g.positions.insert(g.positions.end(), {x, height(x, z), z});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            // Both halves wind so that the cross product of their first two edges points up. With
            // n = 2 the first quad has a = 0, b = 1, c = 3, d = 4 and yields 0, 3, 1 and 1, 3, 4.
            g.triangles.insert(g.triangles.end(), {a, c, b, b, c, d});
        }
    return g;
}

std::unique_ptr<phyCollisionMesh> Build(const Geometry& g)
{
    auto mesh = std::make_unique<phyCollisionMesh>();
    mesh->BuildFromGeometry(g.positions.data(), uint32_t(g.positions.size() / 3), g.triangles.data(),
                            uint32_t(g.triangles.size() / 3), 2, 0.0f);
    // The tree sorts the triangles that BuildFromGeometry stored, so this has to come second.
    mesh->BuildQuadTree();
    return mesh;
}

auto Flat = [](float, float) { return 0.0f; };

class CollisionMeshTest : public ::testing::Test
{
protected:
    void SetUp() override { phyDrops_ResetForRun(); }
    void TearDown() override { phyDrops_ResetForRun(); }
};

TEST_F(CollisionMeshTest, SmallMeshIsOneLeafAndLargerOnesSplit)
{
    auto small = Build(Grid(2, 4.0f, Flat));  // 8 triangles
    ASSERT_NE(small->root, nullptr);
    for (phyQuadTreeNode* child : small->root->children)
        EXPECT_EQ(child, nullptr);
    EXPECT_EQ(small->root->triangles.size(), 8u);

    // Past the capacity of one leaf the root keeps no triangles itself and passes them to four
    // children. An even share of 32 would be 8 each.
    auto sixteen = Build(Grid(4, 4.0f, [](float x, float z) { return x * 0.1f + z * 0.2f; }));  // 32 triangles
    int children = 0;
    for (phyQuadTreeNode* child : sixteen->root->children)
        if (child != nullptr)
        {
            ++children;
            EXPECT_EQ(child->parent, sixteen->root);
            EXPECT_EQ(child->depth, 1);
            EXPECT_LE(child->triangles.size(), 16u);
        }
    EXPECT_EQ(children, 4);
    EXPECT_TRUE(sixteen->root->triangles.empty());
    EXPECT_GT(sixteen->GetMemoryUsage(), 32 * sizeof(phyMeshTriangle));
}

TEST_F(CollisionMeshTest, BuildRemovesDegenerateTrianglesAndGrowsBounds)
{
    const float p[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const uint16_t t[] = {0, 1, 2, 0, 0, 3, 1, 3, 2, 3, 3, 3, 2, 1, 1};
    phyCollisionMesh mesh;
    mesh.BuildFromGeometry(p, 4, t, 5, 3, 0.0f);
    // Any repeated index makes a triangle degenerate, so 0 0 3, 3 3 3 and 2 1 1 go. The two
    // survivors keep their order and move up to indices 0 and 1.
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[0].index[2], 2);
    EXPECT_EQ(mesh.triangles[1].index[0], 1);
    EXPECT_EQ(mesh.triangles[1].index[1], 3);
    // Bounds are padded by 0.1 on each side, but gridStep below comes from the unpadded extent:
    // the padded 1.2 over 2 steps would give 0.6.
    EXPECT_FLOAT_EQ(mesh.bounds.min.x, -0.1f);
    EXPECT_FLOAT_EQ(mesh.bounds.max.z, 1.1f);
    EXPECT_FLOAT_EQ(mesh.gridStep.x, 0.5f);  // extent 1 over (3 - 1) steps
    EXPECT_FLOAT_EQ(mesh.gridStep.y, 0.5f);  // flat: 1 over 2
}

TEST_F(CollisionMeshTest, PointOnTheQuadrantBorderGoesToChildZero)
{
    auto mesh = Build(Grid(8, 8.0f, Flat));
    const float midX = (mesh->root->box.min.x + mesh->root->box.max.x) * 0.5f;
    TriangleIndexList list(64);
    phyQuadTreeNode* node = mesh->WalkQuadTree(midX, 1.0f, &list, nullptr);
    ASSERT_NE(node, nullptr);
    phyQuadTreeNode* up = node;
    // Climbs to the ancestor directly under the root. This needs a node below the root, which
    // holds because 128 triangles force a split.
    while (up->parent != mesh->root)
        up = up->parent;
    EXPECT_EQ(up, mesh->root->children[0]);
    EXPECT_GT(list.count, 0u);
    // Outside the root's region: no node and nothing listed.
    TriangleIndexList none(8);
    EXPECT_EQ(mesh->WalkQuadTree(-5.0f, 1.0f, &none, nullptr), nullptr);
    EXPECT_EQ(none.count, 0u);
    // A start node deep in one corner still answers the opposite corner.
    list.count = 0;
    phyQuadTreeNode* far = mesh->WalkQuadTree(7.9f, 7.9f, &list, node);
    ASSERT_NE(far, nullptr);
    EXPECT_GE(far->box.max.x, 7.9f);
    EXPECT_GE(far->box.max.z, 7.9f);
}

TEST_F(CollisionMeshTest, BoxCoveringALeafAppendsItOncePerQuadrant)
{
    auto mesh = Build(Grid(2, 4.0f, Flat));  // one leaf of 8
    TriangleIndexVector128 out;
    EXPECT_EQ(mesh->WalkQuadTreeDown(mesh->bounds, &out, nullptr), mesh->root);
    // The walk handles a leaf once for each quadrant the box touches, so 8 triangles in 4
    // quadrants give 32 entries. Users of the list must expect duplicates.
    EXPECT_EQ(out.count, 32u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::count(out.indices, out.indices + out.count, i), 4);
    // A box in quadrant 0 alone lists the leaf once.
    TriangleIndexVector64 one;
    mesh->WalkQuadTreeDown(maAlignedBox{{0.1f, -1, 0.1f}, {0.5f, 1, 0.5f}}, &one, nullptr);
    EXPECT_EQ(one.count, 8u);
}

TEST_F(CollisionMeshTest, FullVectorsDropAndWarnOncePerStep)
{
    twLogCapture log;
    auto mesh = Build(Grid(2, 4.0f, Flat));
    TriangleIndexVector128 big;
    for (int walk = 0; walk < 4; ++walk)
        mesh->WalkQuadTreeDown(mesh->bounds, &big, nullptr);
    // Each walk appends 32 entries, so four fill the 128 exactly and nothing is dropped yet.
    EXPECT_EQ(big.count, 128u);
    EXPECT_EQ(phyDrops_Get(phyDrop_MeshBoxVector), 0u);
    mesh->WalkQuadTreeDown(mesh->bounds, &big, nullptr);  // the 129th index on
    EXPECT_EQ(phyDrops_Get(phyDrop_MeshBoxVector), 32u);
    TriangleIndexVector64 small;
    for (int walk = 0; walk < 3; ++walk)
        mesh->WalkQuadTreeDown(mesh->bounds, &small, nullptr);
    // The small vector was offered 3 * 32 = 96 entries for 64 places and dropped 32, yet stays
    // silent: both vector sizes share one warning per step, already spent by the large one.
    EXPECT_EQ(twCountOf(log.Text(), "no free entries"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "WalkQuadTreeDown (TriangleIndexVector128) no free entries"), 1);

    // Ending the step reports the sum, 32 + 32 = 64, and lets the warning fire again. The small
    // vector is still full, so the next walk triggers it under that vector's own name.
    phyDrops_EndStep();
    EXPECT_EQ(twCountOf(log.Text(), "mesh box walk vector full: 64 entries dropped"), 1);
    mesh->WalkQuadTreeDown(mesh->bounds, &small, nullptr);
    EXPECT_EQ(twCountOf(log.Text(), "WalkQuadTreeDown (TriangleIndexVector64) no free entries"), 1);

    // The point walk's list is its own.
    TriangleIndexList list(3);
    mesh->WalkQuadTree(1.0f, 1.0f, &list, nullptr);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(twCountOf(log.Text(), "WalkQuadTree (TriangleIndexList) no free entries"), 1);
}

// No walk misses a triangle that a scan of all triangles finds.
TEST_F(CollisionMeshTest, WalksFindEverythingABruteForceScanFinds)
{
    // The fixed seed makes a failure repeatable. The largest mesh has 900 triangles and 2700
    // separate vertices, well within 16-bit indices.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int meshIndex = 0; meshIndex < 4; ++meshIndex)
    {
        Geometry g;
        const int count = 300 + meshIndex * 200;
        for (int t = 0; t < count; ++t)
        {
            const float x = unit(random) * 100, z = unit(random) * 100, y = unit(random) * 10;
            for (int v = 0; v < 3; ++v)
            {
                g.positions.insert(g.positions.end(),
                                   {x + unit(random) * 6 - 3, y + unit(random) * 2, z + unit(random) * 6 - 3});
                g.triangles.push_back(uint16_t(t * 3 + v));
            }
        }
        auto mesh = Build(g);
        phyQuadTreeNode* hint = nullptr;
        for (int query = 0; query < 200; ++query)
        {
            const maVector3D c(unit(random) * 100, unit(random) * 12, unit(random) * 100);
            const float r = 0.5f + unit(random) * 2;
            const maAlignedBox box{{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
            TriangleIndexVector128 out;
            // Each box walk starts from the node the previous one returned, usually somewhere
            // unrelated, so a walk that failed to climb out of its start node would miss
            // triangles.
            hint = mesh->WalkQuadTreeDown(box, &out, hint);
            // A full vector may have dropped entries, so a missing index would prove nothing about
            // the walk.
            if (out.count < 128)
            {
                for (uint32_t t = 0; t < mesh->triangles.size(); ++t)
                {
                    if (mesh->TriangleOverlapsBox(t, box))
                    {
                        EXPECT_NE(std::find(out.indices, out.indices + out.count, t), out.indices + out.count)
                            << "box walk missed " << t;
                    }
                }
            }

            TriangleIndexList points(4096);
            mesh->WalkQuadTree(c.x, c.z, &points, nullptr);
            // Mesh heights lie between 0 and 12, so this vertical segment crosses the whole mesh
            // at c.x, c.z. The checks run one way: a walk may list extra triangles but may not
            // omit one that is hit.
            const maVector3D low(c.x, -100.0f, c.z), high(c.x, 100.0f, c.z);
            const maVector3D end(c.x + unit(random) * 20 - 10, c.y, c.z + unit(random) * 20 - 10);
            TriangleIndexList crossed(4096);
            mesh->WalkQuadTreeDownForLineIntersection(c, end, &crossed, nullptr);
            for (uint32_t t = 0; t < mesh->triangles.size(); ++t)
            {
                maVector3D v[3];
                mesh->GetTriangleVertices(t, v);
                if (maSegment_IntersectTriangle(nullptr, nullptr, low, high, v[0], v[1], v[2]))
                {
                    EXPECT_TRUE(points.Contains(t)) << "point walk missed " << t;
                }
                if (maSegment_IntersectTriangle(nullptr, nullptr, c, end, v[0], v[1], v[2]))
                {
                    EXPECT_TRUE(crossed.Contains(t)) << "segment walk missed " << t;
                }
            }
        }
    }
}

TEST_F(CollisionMeshTest, HeightAndLineQueries)
{
    // The surface is a plane, so interpolation inside any triangle must reproduce the formula: 0.5
    // * 3.3 + 0.25 * 6.1 = 3.175.
    auto mesh = Build(Grid(8, 8.0f, [](float x, float z) { return 0.5f * x + 0.25f * z; }));
    float height = 0.0f;
    int32_t triangle = -1;
    phyQuadTreeNode* start = nullptr;
    ASSERT_TRUE(mesh->GetHeightAt(3.3f, 6.1f, &height, &start, &triangle));
    EXPECT_NEAR(height, 0.5f * 3.3f + 0.25f * 6.1f, 1e-4f);
    EXPECT_GE(triangle, 0);
    EXPECT_NE(start, nullptr);
    EXPECT_FALSE(mesh->GetHeightAt(30.0f, 1.0f, &height, nullptr, nullptr));
    // A miss overwrites the earlier height with -10000, so callers must test the return value
    // before using it.
    EXPECT_EQ(height, -10000.0f);

    maVector3D hit, normal;
    // x = z = 2.5 lies on the diagonal shared by two triangles, so the line must not slip between
    // them. The expected height is 1.875; the second line stops at 40, far above it.
    ASSERT_TRUE(mesh->IntersectLine(maVector3D(2.5f, 50, 2.5f), maVector3D(2.5f, -50, 2.5f), &hit, nullptr, &normal));
    EXPECT_NEAR(hit.y, 0.5f * 2.5f + 0.25f * 2.5f, 1e-4f);
    EXPECT_NEAR(maVector3D::Length(normal), 1.0f, 1e-5f);
    EXPECT_FALSE(mesh->IntersectLine(maVector3D(2.5f, 50, 2.5f), maVector3D(2.5f, 40, 2.5f), &hit, nullptr, nullptr));

    // A mesh that was never built has no root, and its queries must report a miss.
    phyCollisionMesh empty;
    TriangleIndexList list(4);
    EXPECT_EQ(empty.WalkQuadTree(0, 0, &list, nullptr), nullptr);
    EXPECT_FALSE(empty.GetHeightAt(0, 0, &height, nullptr, nullptr));
}
}  // namespace
