// Grid queries of the terrain collision: tile ranges, cached heights, and height, ray and shape
// queries checked against a scan of every triangle.

#include "PHY_Actor.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"
#include "Terrain/Collision/SL_TerrainCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kQueryCells = 24;  // 3 x 3 tiles of 8 cells of 2.0: tile size 16

class TerrainQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int j = 0; j <= kQueryCells; ++j)
            for (int i = 0; i <= kQueryCells; ++i)
                m_heights.push_back(4.0f * std::sin(float(i) * 0.45f) + 3.0f * std::cos(float(j) * 0.3f) +
                                    0.5f * float((i * 7 + j * 3) % 5));
        ASSERT_TRUE(m_terrain.BuildFromHeights(m_heights.data(), kQueryCells, kQueryCells, 0.0f, 0.0f, 2.0f, 8));
        for (int32_t row = 0; row < m_terrain.GetTileRows(); ++row)
            for (int32_t column = 0; column < m_terrain.GetTileColumns(); ++column)
                if (const slTerrainCollisionTile* tile = m_terrain.GetTile(column, row))
                    for (uint32_t t = 0; t < tile->GetTriangleCount(); ++t)
                    {
                        Scanned s;
                        tile->GetTriangleVertices(t, s.v);
                        m_all.push_back(s);
                    }
    }

    struct Scanned
    {
        maVector3D v[3];
    };

    // Every triangle whose x-z projection holds the point (edges included, with a little slack).
    std::vector<float> HeightsByScan(float x, float z) const
    {
        std::vector<float> out;
        for (const Scanned& s : m_all)
        {
            const maVector3D* v = s.v;
            const float area = (v[1].x - v[0].x) * (v[2].z - v[0].z) - (v[1].z - v[0].z) * (v[2].x - v[0].x);
            const float w0 = ((v[1].x - x) * (v[2].z - z) - (v[1].z - z) * (v[2].x - x)) / area;
            const float w1 = ((v[2].x - x) * (v[0].z - z) - (v[2].z - z) * (v[0].x - x)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 >= -1e-5f && w1 >= -1e-5f && w2 >= -1e-5f)
                out.push_back(w0 * v[0].y + w1 * v[1].y + w2 * v[2].y);
        }
        return out;
    }

    // Distance from the point to the nearest triangle (closest point on triangle, by parts).
    float DistanceByScan(const maVector3D& p) const
    {
        float best = std::numeric_limits<float>::max();
        for (const Scanned& s : m_all)
            best = std::min(best, PointTriangleDistance(p, s.v));
        return best;
    }

    static float Dot(const maVector3D& a, const maVector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static maVector3D Sub(const maVector3D& a, const maVector3D& b) { return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z); }

    static float SegmentDistance(const maVector3D& p, const maVector3D& a, const maVector3D& b)
    {
        const maVector3D ab = Sub(b, a);
        float t = Dot(Sub(p, a), ab) / Dot(ab, ab);
        t = std::clamp(t, 0.0f, 1.0f);
        const maVector3D q(a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t);
        return std::sqrt(Dot(Sub(p, q), Sub(p, q)));
    }

    static float PointTriangleDistance(const maVector3D& p, const maVector3D v[3])
    {
        const maVector3D e1 = Sub(v[1], v[0]), e2 = Sub(v[2], v[0]);
        maVector3D n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        const float length = std::sqrt(Dot(n, n));
        n = maVector3D(n.x / length, n.y / length, n.z / length);
        const float s = Dot(Sub(p, v[0]), n);
        const maVector3D q(p.x - n.x * s, p.y - n.y * s, p.z - n.z * s);
        // Inside when q lies on the same side of every edge.
        bool inside = true;
        for (int i = 0; i < 3; ++i)
        {
            const maVector3D edge = Sub(v[(i + 1) % 3], v[i]), toQ = Sub(q, v[i]);
            const maVector3D c(edge.y * toQ.z - edge.z * toQ.y, edge.z * toQ.x - edge.x * toQ.z,
                               edge.x * toQ.y - edge.y * toQ.x);
            if (Dot(c, n) < 0.0f)
                inside = false;
        }
        if (inside)
            return std::fabs(s);
        return std::min({SegmentDistance(p, v[0], v[1]), SegmentDistance(p, v[1], v[2]), SegmentDistance(p, v[2], v[0])});
    }

    std::vector<float> m_heights;
    std::vector<Scanned> m_all;
    slTerrainCollision m_terrain;
};

TEST_F(TerrainQuery, TileRangeGrowsTheBoxAndClampsIntoTheGrid)
{
    struct Case
    {
        const char* name;
        maAlignedBox box;
        bool result;
        slTerrainTileRange range;  // when result is true
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"inside one tile", {{20, 0, 20}, {21, 0, 21}}, true, {1, 1, 1, 1}},
        {"on a border: both tiles", {{16, 0, 32}, {16, 0, 32}}, true, {0, 1, 1, 2}},
        {"0.05 short of a border", {{15.95f, 0, 5}, {15.95f, 0, 5}}, true, {0, 0, 1, 0}},
        {"0.2 short of a border", {{15.8f, 0, 5}, {15.8f, 0, 5}}, true, {0, 0, 0, 0}},
        {"just inside the low edge", {{-0.05f, 0, -0.05f}, {-0.05f, 0, -0.05f}}, true, {0, 0, 0, 0}},
        {"wider than the grid", {{-500, 0, -500}, {500, 0, 500}}, true, {0, 0, 2, 2}},
        {"wholly below x", {{-50, 0, 5}, {-1, 0, 5}}, false, {}},
        {"wholly below z", {{5, 0, -50}, {5, 0, -1}}, false, {}},
        {"wholly beyond x", {{48.2f, 0, 5}, {60, 0, 5}}, false, {}},
        {"wholly beyond z", {{5, 0, 48.2f}, {5, 0, 60}}, false, {}},
        {"infinite", {{-inf, 0, 0}, {inf, 0, 1}}, false, {}},
        {"not a number", {{nan, 0, 0}, {1, 0, 1}}, false, {}},
        {"huge", {{0, 0, 0}, {3e30f, 0, 1}}, false, {}},
        {"huge negative", {{-3e38f, 0, 0}, {1, 0, 1}}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        maAlignedBox box = c.box;
        slTerrainTileRange range = {-7, -7, -7, -7};
        ASSERT_EQ(m_terrain.GetTileRange(&box, &range), c.result);
        if (c.result)
        {
            EXPECT_EQ(range.minColumn, c.range.minColumn);
            EXPECT_EQ(range.minRow, c.range.minRow);
            EXPECT_EQ(range.maxColumn, c.range.maxColumn);
            EXPECT_EQ(range.maxRow, c.range.maxRow);
        }
    }
    // The box itself is grown on every side.
    maAlignedBox box = {{1, 2, 3}, {4, 5, 6}};
    slTerrainTileRange range;
    ASSERT_TRUE(m_terrain.GetTileRange(&box, &range));
    EXPECT_FLOAT_EQ(box.min.x, 0.9f);
    EXPECT_FLOAT_EQ(box.min.y, 1.9f);
    EXPECT_FLOAT_EQ(box.min.z, 2.9f);
    EXPECT_FLOAT_EQ(box.max.x, 4.1f);
    EXPECT_FLOAT_EQ(box.max.y, 5.1f);
    EXPECT_FLOAT_EQ(box.max.z, 6.1f);
    // An empty grid covers nothing.
    slTerrainCollision empty;
    maAlignedBox any = {{0, 0, 0}, {1, 1, 1}};
    EXPECT_FALSE(empty.GetTileRange(&any, &range));
}

TEST_F(TerrainQuery, CacheFollowsTheObject)
{
    slTerrainCollisionCache cache;
    float height = 0.0f;
    // A first hit fills the cache with its tile and triangle.
    ASSERT_TRUE(m_terrain.GetHeight(20.3f, 21.1f, &height, &cache));
    EXPECT_EQ(cache.column, 1);
    EXPECT_EQ(cache.row, 1);
    ASSERT_GE(cache.triangle, 0);
    EXPECT_EQ(cache.onBaseTile, 1);
    const int32_t first = cache.triangle;

    // A small move within the triangle keeps it.
    float moved = 0.0f, plain = 0.0f;
    ASSERT_TRUE(m_terrain.GetHeight(20.35f, 21.12f, &moved, &cache));
    EXPECT_EQ(cache.triangle, first);
    ASSERT_TRUE(m_terrain.GetHeight(20.35f, 21.12f, &plain));
    EXPECT_FLOAT_EQ(moved, plain);

    // Leaving the triangle finds the next one; leaving the tile finds the next tile.
    ASSERT_TRUE(m_terrain.GetHeight(23.5f, 21.1f, &moved, &cache));
    EXPECT_EQ(cache.column, 1);
    EXPECT_NE(cache.triangle, first);
    ASSERT_TRUE(m_terrain.GetHeight(40.0f, 5.0f, &moved, &cache));
    EXPECT_EQ(cache.column, 2);
    EXPECT_EQ(cache.row, 0);
    ASSERT_TRUE(m_terrain.GetHeight(40.0f, 5.0f, &plain));
    EXPECT_FLOAT_EQ(moved, plain);

    // A cache that names no triangle searches its whole tile and records what it finds.
    cache.triangle = -1;
    ASSERT_TRUE(m_terrain.GetHeight(41.0f, 6.0f, &moved, &cache));
    EXPECT_GE(cache.triangle, 0);
    // A cache left on a finer tile comes back to the base tile with its triangle re-found.
    cache.onBaseTile = 0;
    cache.triangle = 9999;
    ASSERT_TRUE(m_terrain.GetHeight(41.0f, 6.0f, &moved, &cache));
    EXPECT_EQ(cache.onBaseTile, 1);
    EXPECT_GE(cache.triangle, 0);
    EXPECT_LT(cache.triangle, 9999);
    // A stale triangle index out of the tile's range is simply a miss, then a search.
    cache.triangle = 30000;
    ASSERT_TRUE(m_terrain.GetHeight(41.0f, 6.0f, &moved, &cache));
    EXPECT_LT(cache.triangle, 30000);

    // Outside the grid the cache becomes fresh.
    EXPECT_FALSE(m_terrain.GetHeight(-30.0f, 5.0f, &moved, &cache));
    EXPECT_EQ(cache.column, -1);
    EXPECT_EQ(cache.row, -1);
    EXPECT_EQ(cache.triangle, -1);
    EXPECT_EQ(cache.onBaseTile, 1);
}

TEST_F(TerrainQuery, CachedTileThatIsGoneAnswersFalseUntilTheCacheIsFresh)
{
    slTerrainCollisionCache cache;
    float height = 0.0f;
    ASSERT_TRUE(m_terrain.GetHeight(20.0f, 20.0f, &height, &cache));
    ASSERT_EQ(cache.column, 1);
    m_terrain.GetTileSlot(1, 1)->Free();
    // Even a point over a tile that still exists gets no answer while the cache names the hole.
    EXPECT_FALSE(m_terrain.GetHeight(5.0f, 5.0f, &height, &cache));
    EXPECT_EQ(cache.column, 1);
    EXPECT_EQ(cache.row, 1);
    EXPECT_TRUE(m_terrain.GetHeight(5.0f, 5.0f, &height));
    slTerrainCollisionCache fresh;
    EXPECT_TRUE(m_terrain.GetHeight(5.0f, 5.0f, &height, &fresh));
    EXPECT_FALSE(m_terrain.GetHeight(20.0f, 20.0f, &height, &fresh));
    EXPECT_EQ(fresh.column, -1);
}

TEST_F(TerrainQuery, BorderPointIsAnsweredByTheFirstTileInColumnThenRowOrder)
{
    // Grid vertices on tile borders (tiles are 8 cells of 2.0): the lowest column, then the
    // lowest row, of the tiles that share the point answers.
    struct Case
    {
        int i, j;  // vertex column and row
        int32_t column, row;
    } const cases[] = {{8, 3, 0, 0}, {3, 16, 0, 1}, {8, 16, 0, 1}, {16, 20, 1, 2}, {16, 16, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << c.i << ", " << c.j);
        slTerrainCollisionCache cache;
        float height = 0.0f;
        ASSERT_TRUE(m_terrain.GetHeight(float(c.i) * 2.0f, float(c.j) * 2.0f, &height, &cache));
        EXPECT_EQ(cache.column, c.column);
        EXPECT_EQ(cache.row, c.row);
        EXPECT_FLOAT_EQ(height, m_heights[size_t(c.j) * (kQueryCells + 1) + size_t(c.i)]);
    }
}

// Heights (with and without a cache carried along a random walk), downward rays and rays in
// random directions against a scan of every triangle.
TEST_F(TerrainQuery, HeightAndRayAgreeWithAScanOfEveryTriangle)
{
    std::mt19937 random(87);
    std::uniform_real_distribution<float> along(0.0f, float(kQueryCells) * 2.0f);
    std::uniform_real_distribution<float> step(-0.7f, 0.7f);
    slTerrainCollisionCache cache;
    float wx = 24.0f, wz = 24.0f;
    for (int q = 0; q < 400; ++q)
    {
        const float x = along(random), z = along(random);
        const std::vector<float> expected = HeightsByScan(x, z);
        ASSERT_FALSE(expected.empty());
        float height = 0.0f;
        ASSERT_TRUE(m_terrain.GetHeight(x, z, &height)) << x << ", " << z;
        float nearest = 1e9f;
        for (float e : expected)
            nearest = std::min(nearest, std::fabs(e - height));
        EXPECT_LT(nearest, 1e-3f) << x << ", " << z;

        wx = std::clamp(wx + step(random), 0.1f, 47.9f);
        wz = std::clamp(wz + step(random), 0.1f, 47.9f);
        float cached = 0.0f, plain = 0.0f;
        ASSERT_TRUE(m_terrain.GetHeight(wx, wz, &cached, &cache));
        ASSERT_TRUE(m_terrain.GetHeight(wx, wz, &plain));
        EXPECT_NEAR(cached, plain, 1e-4f) << wx << ", " << wz;

        // A segment from above to a random point below: the hit lies on the ground (within a
        // scanned triangle's plane under it) and nothing lies between start and hit.
        const maVector3D start(x, 30.0f, z);
        const maVector3D end(along(random), -30.0f, along(random));
        maVector3D hit;
        ASSERT_TRUE(m_terrain.IntersectSegment(start, end, &hit));
        const std::vector<float> under = HeightsByScan(hit.x, hit.z);
        float onGround = 1e9f;
        for (float e : under)
            onGround = std::min(onGround, std::fabs(e - hit.y));
        EXPECT_LT(onGround, 2e-3f);
        // Samples between the start and the hit stay above the ground.
        for (float f = 0.05f; f < 0.95f; f += 0.1f)
        {
            const float px = start.x + (hit.x - start.x) * f, py = start.y + (hit.y - start.y) * f,
                        pz = start.z + (hit.z - start.z) * f;
            for (float e : HeightsByScan(px, pz))
                EXPECT_GE(py, e - 1e-3f) << "the ray passed under the ground before its hit";
        }
    }
    maVector3D hit;
    EXPECT_FALSE(m_terrain.IntersectSegment(maVector3D(5, 40, 5), maVector3D(30, 20, 30), &hit));
}

TEST_F(TerrainQuery, SphereShapeAgreesWithAScanOfEveryTriangle)
{
    phyRegisterShapeTests();
    phyShapeSphere::Descriptor descriptor;
    descriptor.radius = 1.5f;
    phyActor actor;
    phyShapeSphere* sphere = new phyShapeSphere(descriptor);
    sphere->UpdateBoundingRadius();
    actor.SetShape(sphere);

    std::mt19937 random(1087);
    std::uniform_real_distribution<float> along(-3.0f, float(kQueryCells) * 2.0f + 3.0f);
    std::uniform_real_distribution<float> up(-8.0f, 12.0f);
    int hits = 0, misses = 0;
    for (int q = 0; q < 600; ++q)
    {
        const maVector3D centre(along(random), up(random), along(random));
        actor.body.position = centre;
        const float distance = DistanceByScan(centre);
        // Leave out the thin shell where rounding may decide either way.
        if (std::fabs(distance - descriptor.radius) < 1e-3f)
            continue;
        const bool expected = distance < descriptor.radius;
        maVector3D normal(0, 0, 0);
        const bool got = m_terrain.CollideShape(sphere, false, nullptr, &normal);
        EXPECT_EQ(got, expected) << centre.x << ", " << centre.y << ", " << centre.z << " at " << distance;
        if (got)
        {
            ++hits;
            EXPECT_GT(normal.y, 0.0f);
            EXPECT_NEAR(std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z), 1.0f, 1e-4f);
        }
        else
            ++misses;
    }
    // The table exercises both answers.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
}
}  // namespace
