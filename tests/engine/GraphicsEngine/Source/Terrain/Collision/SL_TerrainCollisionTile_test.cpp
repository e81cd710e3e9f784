/*
 * Checks collision tiles at two scales: a hand-filled tile of two triangles, whose answers can be
 * worked out on paper, and a 40 by 40 cell grid built from heights, compared with its samples and
 * with a scan of one tile's triangles. The hand-filled tile must be put together in order, block,
 * vertices, then triangles, because the triangle bounds are computed from vertices already stored
 * in it. Tests then query it by point, sphere and segment. The drop counters outlive a single
 * test, so the one that reads them resets them before and after.
 */
#include "PHY_ShapeTests.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainCollisionTile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Stores the indices first, then reads the corners back through the tile, so the vertices they
// name must already be in place. The bounding sphere sits on the mean of the corners and reaches
// the farthest one: for (0,1,0), (1,1,0), (0,1,1) the centre is (1/3, 1, 1/3) and the squared
// radius 5/9.
void SetTriangle(slTerrainCollisionTile& tile, uint16_t index, uint16_t a, uint16_t b, uint16_t c)
{
    slTerrainCollisionTriangle& t = tile.GetTriangles()[index];
    t.vertices[0] = a;
    t.vertices[1] = b;
    t.vertices[2] = c;
    maVector3D v[3];
    tile.GetTriangleVertices(index, v);
    for (int k = 0; k < 3; ++k)
        t.centre[k] = ((&v[0].x)[k] + (&v[1].x)[k] + (&v[2].x)[k]) / 3.0f;
    float r = 0.0f;
    for (const maVector3D& p : v)
        r = std::max(r, (p.x - t.centre[0]) * (p.x - t.centre[0]) + (p.y - t.centre[1]) * (p.y - t.centre[1]) +
                            (p.z - t.centre[2]) * (p.z - t.centre[2]));
    // The small margin keeps rounding from leaving the farthest corner just outside its own
    // sphere.
    t.radiusSquared = r + 1e-4f;
}

// One leaf (node 0) holding two triangles over the unit square that share the diagonal edge
// but lie at different heights: triangle 0 at y = 1, triangle 1 at y = 2.
void MakeSteppedTile(slTerrainCollisionTile& tile)
{
    ASSERT_TRUE(tile.Initialise(1, 2, 6, maAlignedBox{{0, 0, 0}, {1, 2, 1}}));
    tile.SetFirstLeaf(1);
    // The ends of the diagonal appear twice, at y = 1 and y = 2, since one shared vertex could not
    // carry both heights.
    const slTerrainCollisionVertex v[6] = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 2, 0}, {0, 2, 1}, {1, 2, 1}};
    std::copy(v, v + 6, tile.GetVertices());
    SetTriangle(tile, 0, 0, 1, 2);
    // The order 3, 5, 4 gives this triangle the same winding as triangle 0; 3, 4, 5 would turn it
    // over.
    SetTriangle(tile, 1, 3, 5, 4);
    slTerrainCollisionNode& root = tile.GetNodes()[0];
    root.centre[0] = 0.5f;
    root.centre[1] = 1.5f;
    root.centre[2] = 0.5f;
    // Radius 2 holds both triangles with room to spare: the farthest corner is sqrt(0.75) from the
    // centre.
    root.radiusSquared = 4.0f;
    // The children of a leaf are triangle indices, and their order decides which triangle answers
    // on the shared edge.
    root.children[0] = 0;
    root.children[1] = 1;
}

TEST(TerrainCollisionTile, LayoutAndBlock)
{
    slTerrainCollisionTile tile;
    ASSERT_TRUE(tile.Initialise(3, 2, 4, maAlignedBox_Empty));
    // The arrays follow one another in memory: 3 nodes of 20 bytes make 60, then 2 triangles of 24
    // bytes make 48. A change in either struct's size shows up here.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(tile.GetTriangles()) - reinterpret_cast<uint8_t*>(tile.GetNodes()), 60);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(tile.GetVertices()) - reinterpret_cast<uint8_t*>(tile.GetTriangles()), 48);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tile.GetNodes()[i].radiusSquared, 0.0f);
    EXPECT_EQ(tile.GetFirstLeaf(), 0);
    EXPECT_TRUE(tile.IsInternal(0));
    tile.SetFirstLeaf(2);
    EXPECT_TRUE(tile.IsInternal(1));
    EXPECT_FALSE(tile.IsInternal(2));
    // The top bit is set, so a signed 16-bit attribute would come back negative and fail the
    // comparison.
    tile.SetTriangleAttribute(1, 0xBEEF);
    EXPECT_EQ(tile.GetTriangleAttribute(1), 0xBEEF);
}

TEST(TerrainCollisionTile, SharedEdgeTakesTheFirstTriangleOfTheLeaf)
{
    slTerrainCollisionTile tile;
    MakeSteppedTile(tile);
    float height = 0.0f;
    int32_t triangle = -1;
    // x + z = 1 puts this point on the diagonal, where both triangles hold it; at (0.9, 0.9) the
    // sum is 1.8 and only triangle 1 does.
    ASSERT_TRUE(tile.GetHeight(0.5f, 0.5f, &height, &triangle));
    EXPECT_FLOAT_EQ(height, 1.0f);
    EXPECT_EQ(triangle, 0);
    ASSERT_TRUE(tile.GetHeight(0.9f, 0.9f, &height, &triangle));
    EXPECT_FLOAT_EQ(height, 2.0f);
    EXPECT_EQ(triangle, 1);
    EXPECT_FALSE(tile.GetHeight(1.01f, 0.5f, &height, &triangle));
}

TEST(TerrainCollisionTile, NoVertexReadsAsOrigin)
{
    slTerrainCollisionTile tile;
    MakeSteppedTile(tile);
    // Vertex 0 lies at y = 1, so reading y = 0 below shows that the marker gives the origin and
    // not the first vertex.
    tile.GetTriangles()[1].vertices[2] = slTerrainCollisionTile::NoVertex;
    maVector3D v[3];
    tile.GetTriangleVertices(1, v);
    EXPECT_EQ(v[2].x, 0.0f);
    EXPECT_EQ(v[2].y, 0.0f);
    EXPECT_EQ(v[2].z, 0.0f);
    EXPECT_EQ(v[0].y, 2.0f);
}

TEST(TerrainCollisionTile, SphereQueryStopsAtItsCapacity)
{
    phyDrops_ResetForRun();
    slTerrainCollisionTile tile;
    MakeSteppedTile(tile);
    uint16_t out[4] = {9, 9, 9, 9};
    uint32_t count = 0;
    // Both triangles touch the sphere but only one fits: the query still returns true, leaves
    // out[1] alone and counts one drop.
    EXPECT_TRUE(tile.CollectTrianglesInSphere(maVector3D(0.5f, 1.5f, 0.5f), 1.0f, out, 1, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(phyDrops_Get(phyDrop_TileSphereQuery), 1u);
    EXPECT_TRUE(tile.CollectTrianglesInSphere(maVector3D(0.5f, 1.5f, 0.5f), 1.0f, out, 4, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(tile.CollectTrianglesInSphere(maVector3D(5, 5, 5), 1.0f, out, 4, &count));
    EXPECT_EQ(count, 0u);
    phyDrops_ResetForRun();
}

TEST(TerrainCollisionTile, SegmentReportsTheNearestHit)
{
    slTerrainCollisionTile tile;
    MakeSteppedTile(tile);
    // Lift triangle 1 so that a slanted segment crosses both.
    maVector3D hit, direction;
    float distanceSquared = 0.0f;
    int32_t triangle = -1;
    const maVector3D start(0.2f, 5.0f, 0.2f), end(0.8f, -1.0f, 0.8f);
    // The segment falls 6 in y while x and z rise 0.6, so y = 2 comes halfway, 0.3 along x and z
    // from the start. The squared distance is therefore 0.09 + 0.09 + 9 = 9.18, measured from the
    // start in world units, not as a fraction of the segment.
    ASSERT_TRUE(tile.IntersectSegment(start, end, &hit, &distanceSquared, &triangle, &direction));
    // Triangle 1 (y = 2) lies over x + z >= 1 and is met first, at y = 2 where x = z = 0.5.
    EXPECT_EQ(triangle, 1);
    EXPECT_NEAR(hit.y, 2.0f, 1e-5f);
    const float length = std::sqrt(0.6f * 0.6f * 2 + 36.0f);
    EXPECT_NEAR(direction.x, 0.6f / length, 1e-5f);
    EXPECT_NEAR(direction.y, -6.0f / length, 1e-5f);
    EXPECT_NEAR(distanceSquared, (0.3f * 0.3f * 2 + 9.0f), 1e-4f);
    // The triangle and direction outputs are optional, and a miss sets the distance to the largest
    // float.
    EXPECT_FALSE(tile.IntersectSegment(maVector3D(3, 5, 3), maVector3D(3, -5, 3), &hit, &distanceSquared, nullptr,
                                       nullptr));
    EXPECT_EQ(distanceSquared, maFloatMax);
}

// A grid built from heights answers like the height function, and the tile queries find
// everything a brute-force scan of the tile's triangles finds.
TEST(TerrainCollisionGrid, BuiltGridAgreesWithBruteForce)
{
    const int cells = 40;
    std::vector<float> heights;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            heights.push_back(std::sin(i * 0.3f) * 3.0f + std::cos(j * 0.2f) * 2.0f);
    slTerrainCollision terrain;
    ASSERT_TRUE(terrain.BuildFromHeights(heights.data(), cells, cells, -20.0f, -20.0f, 1.0f, 16));
    // 40 cells in tiles of 16 need three tiles a side, the last one only 8 cells wide.
    EXPECT_EQ(terrain.GetTileColumns(), 3);
    EXPECT_EQ(terrain.GetTileRows(), 3);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    for (int q = 0; q < 500; ++q)
    {
        const float x = coordinate(random), z = coordinate(random);
        float height = 0.0f;
        ASSERT_TRUE(terrain.GetHeight(x, z, &height)) << x << " " << z;
        // Within the cell the height lies between the corner samples.
        const int i = std::min(cells - 1, int(x + 20.0f)), j = std::min(cells - 1, int(z + 20.0f));
        const float corners[4] = {heights[j * (cells + 1) + i], heights[j * (cells + 1) + i + 1],
                                  heights[(j + 1) * (cells + 1) + i], heights[(j + 1) * (cells + 1) + i + 1]};
        EXPECT_GE(height, *std::min_element(corners, corners + 4) - 1e-4f);
        EXPECT_LE(height, *std::max_element(corners, corners + 4) + 1e-4f);
        // A vertical segment hits at that height.
        maVector3D hit;
        ASSERT_TRUE(terrain.IntersectSegment(maVector3D(x, 50, z), maVector3D(x, -50, z), &hit));
        EXPECT_NEAR(hit.y, height, 1e-3f);

        // Sphere query against a scan of the tile.
        const slTerrainCollisionTile* tile = terrain.GetTile(1, 1);
        // Tile (1, 1) spans -4 to 12 in x and z, while centres range from -12 to 12, so some
        // spheres miss it.
        const maVector3D centre(coordinate(random) * 0.6f, coordinate(random) * 0.2f, coordinate(random) * 0.6f);
        const float radius = 0.5f + std::abs(coordinate(random)) * 0.1f;
        uint16_t found[2048];
        uint32_t count = 0;
        tile->CollectTrianglesInSphere(centre, radius, found, 2048, &count);
        // The query first asks that the sphere reach the tile's bounds, which hold every triangle.
        const maAlignedBox& b = tile->GetBounds();
        // Gap between centre and box along one axis, zero when inside: with a lower bound of -4, a
        // centre at -6 gives 2.
        const float gx = std::max({b.min.x - centre.x, 0.0f, centre.x - b.max.x});
        const float gy = std::max({b.min.y - centre.y, 0.0f, centre.y - b.max.y});
        const float gz = std::max({b.min.z - centre.z, 0.0f, centre.z - b.max.z});
        if (gx * gx + gy * gy + gz * gz > radius * radius)
            continue;
        for (uint32_t t = 0; t < tile->GetTriangleCount(); ++t)
        {
            const slTerrainCollisionTriangle& tri = tile->GetTriangles()[t];
            const float dx = tri.centre[0] - centre.x, dy = tri.centre[1] - centre.y, dz = tri.centre[2] - centre.z;
            // Two spheres touch when their centres are no farther apart than the sum of the radii.
            // Only omissions fail the test; extra triangles in the result are not checked.
            const float reach = radius + std::sqrt(tri.radiusSquared);
            if (reach * reach >= dx * dx + dy * dy + dz * dz)
            {
                EXPECT_NE(std::find(found, found + count, t), found + count) << "sphere query missed " << t;
            }
        }
    }
    float height;
    EXPECT_FALSE(terrain.GetHeight(25.0f, 0.0f, &height));
    maVector3D above;
    // This segment ends at y = 40, far above ground that never exceeds 5.
    EXPECT_FALSE(terrain.IntersectSegment(maVector3D(0, 50, 0), maVector3D(1, 40, 1), &above));
}

TEST(TerrainCollisionGrid, RefusesBadGrids)
{
    slTerrainCollision terrain;
    const float h[4] = {0, 0, 0, 0};
    // These refusals spoil one argument at a time: null heights, no cells, zero cell size, too
    // many cells per tile. The same object must still accept a good grid afterwards.
    EXPECT_FALSE(terrain.BuildFromHeights(nullptr, 1, 1, 0, 0, 1, 1));
    EXPECT_FALSE(terrain.BuildFromHeights(h, 0, 1, 0, 0, 1, 1));
    EXPECT_FALSE(terrain.BuildFromHeights(h, 1, 1, 0, 0, 0, 1));
    EXPECT_FALSE(terrain.BuildFromHeights(h, 1, 1, 0, 0, 1, slTerrainCollision::MaxCellsPerTile + 1));
    ASSERT_TRUE(terrain.BuildFromHeights(h, 1, 1, 0, 0, 1, 1));
    // Starts away from the expected 0, so an output left unwritten would be noticed.
    float height = 5.0f;
    EXPECT_TRUE(terrain.GetHeight(0.5f, 0.5f, &height));
    EXPECT_EQ(height, 0.0f);
}
}  // namespace
