// Terrain collision queries against a scan of every triangle: heights under random points (and
// with a per-object cache along a slow walk) and downward rays over a 128 x 128-cell terrain in
// 8 x 8 tiles. Compare the rates of each pair.

#include "Terrain/Collision/SL_TerrainCollision.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int32_t kCells = 128;
constexpr float kCellSize = 10.0f;

// Built once, on the first call, which the benchmarks make before their timed loops. 128 cells a
// side need 129 x 129 height samples, stored row by row with i along the row. The heights stay
// within 65 of zero (40 + 25), so segments from y = 200 to -200 cross the whole surface.
const slTerrainCollision& Terrain()
{
    static std::unique_ptr<slTerrainCollision> terrain = [] {
        std::vector<float> heights(size_t(kCells + 1) * size_t(kCells + 1));
        for (int32_t j = 0; j <= kCells; ++j)
            for (int32_t i = 0; i <= kCells; ++i)
                heights[size_t(j) * (kCells + 1) + size_t(i)] =
                    40.0f * std::sin(float(i) * 0.11f) + 25.0f * std::cos(float(j) * 0.07f);
        auto t = std::make_unique<slTerrainCollision>();
        t->BuildFromHeights(heights.data(), kCells, kCells, 0.0f, 0.0f, kCellSize, 16);
        return t;
    }();
    return *terrain;
}

struct Triangle
{
    maVector3D a, b, c;
};

// Copies every tile's triangles into one flat array, so the brute-force scans pay for the triangle
// tests alone and not for fetching vertices through tiles. Missing tiles are skipped.
const std::vector<Triangle>& AllTriangles()
{
    static std::vector<Triangle> all = [] {
        std::vector<Triangle> out;
        const slTerrainCollision& t = Terrain();
        for (int32_t row = 0; row < t.GetTileRows(); ++row)
            for (int32_t column = 0; column < t.GetTileColumns(); ++column)
                if (const slTerrainCollisionTile* tile = t.GetTile(column, row))
                    for (uint32_t k = 0; k < tile->GetTriangleCount(); ++k)
                    {
                        maVector3D v[3];
                        tile->GetTriangleVertices(k, v);
                        out.push_back({v[0], v[1], v[2]});
                    }
        return out;
    }();
    return all;
}

// Both members of each pair ask about the same points, thanks to the fixed seed. They cover the
// full terrain, 0 to 1280 on x and z; y is left at 0 because callers supply their own heights.
std::vector<maVector3D> Points(size_t count)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> along(0.0f, float(kCells) * kCellSize);
    std::vector<maVector3D> points(count);
    for (maVector3D& p : points)
        p = maVector3D(along(random), 0.0f, along(random));
    return points;
}

// The downward segment from (x, 200, z) to (x, -200, z) against one triangle: the hit's y.
bool VerticalHit(const Triangle& t, float x, float z, float* y)
{
    // Twice the signed area of the triangle seen from above. It is zero for a triangle standing
    // edge-on, which counts as a miss and avoids the division.
    const float d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
    if (d == 0.0f)
        return false;
    // Barycentric weights in the xz plane; dividing by the signed area makes the winding
    // irrelevant. With a (0, 0), b (10, 0) and c (0, 10), d is 100 and the point (2, 3) gives u =
    // 0.5, v = 0.2, w = 0.3.
    const float u = ((t.b.z - t.c.z) * (x - t.c.x) + (t.c.x - t.b.x) * (z - t.c.z)) / d;
    const float v = ((t.c.z - t.a.z) * (x - t.c.x) + (t.a.x - t.c.x) * (z - t.c.z)) / d;
    const float w = 1.0f - u - v;
    // Zero weights pass, so a point on a shared edge hits both triangles. On a miss y is left
    // untouched.
    if (u < 0.0f || v < 0.0f || w < 0.0f)
        return false;
    *y = u * t.a.y + v * t.b.y + w * t.c.y;
    return true;
}

void BM_TerrainHeight(benchmark::State& state)
{
    const slTerrainCollision& terrain = Terrain();
    const std::vector<maVector3D> points = Points(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        // The mask wraps the index and works only because the point count is a power of two, 1024.
        const maVector3D& p = points[i++ & 1023];
        float h = 0.0f;
        benchmark::DoNotOptimize(terrain.GetHeight(p.x, p.z, &h));
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainHeight);

// A slowly moving object (0.5 per step over cells of 10) carrying its cache.
std::vector<maVector3D> Walk(size_t count)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> turn(-0.3f, 0.3f);
    std::vector<maVector3D> points(count);
    float x = 300.0f, z = 300.0f, heading = 0.0f;
    const float limit = float(kCells) * kCellSize - 1.0f;
    for (maVector3D& p : points)
    {
        // The heading drifts by at most 0.3 radians a step, so the path bends gently; crossing a
        // cell takes about 20 steps or more.
        heading += turn(random);
        // Clamping each axis separately lets the object slide along a border instead of leaving
        // the terrain.
        x = std::clamp(x + 0.5f * std::cos(heading), 1.0f, limit);
        z = std::clamp(z + 0.5f * std::sin(heading), 1.0f, limit);
        p = maVector3D(x, 0.0f, z);
    }
    return points;
}

void BM_TerrainHeightCachedWalk(benchmark::State& state)
{
    const slTerrainCollision& terrain = Terrain();
    const std::vector<maVector3D> points = Walk(4096);
    // Lives outside the loop so that each query can start from what the previous one left. When
    // the index wraps after 4096 steps, the walk jumps back to its start.
    slTerrainCollisionCache cache;
    size_t i = 0;
    for (auto _ : state)
    {
        const maVector3D& p = points[i++ & 4095];
        float h = 0.0f;
        // With argument 0 the same walk runs without a cache, which gives the baseline for
        // argument 1.
        benchmark::DoNotOptimize(terrain.GetHeight(p.x, p.z, &h, state.range(0) != 0 ? &cache : nullptr));
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainHeightCachedWalk)->ArgName("cache")->Arg(0)->Arg(1);

void BM_TerrainHeightBruteForce(benchmark::State& state)
{
    // Fetched before the loop, so collecting the triangles is not timed.
    const std::vector<Triangle>& all = AllTriangles();
    const std::vector<maVector3D> points = Points(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        const maVector3D& p = points[i++ & 1023];
        float h = 0.0f;
        // A height field has one height at each point, so the first triangle that contains it
        // settles the answer and the scan can stop.
        for (const Triangle& t : all)
            if (VerticalHit(t, p.x, p.z, &h))
                break;
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainHeightBruteForce);

void BM_TerrainRay(benchmark::State& state)
{
    const slTerrainCollision& terrain = Terrain();
    const std::vector<maVector3D> points = Points(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        const maVector3D& p = points[i++ & 1023];
        maVector3D hit;
        benchmark::DoNotOptimize(
            terrain.IntersectSegment(maVector3D(p.x, 200.0f, p.z), maVector3D(p.x, -200.0f, p.z), &hit));
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainRay);

void BM_TerrainRayBruteForce(benchmark::State& state)
{
    const std::vector<Triangle>& all = AllTriangles();
    const std::vector<maVector3D> points = Points(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        const maVector3D& p = points[i++ & 1023];
        // Every triangle is tested against the same vertical segment: the highest hit is the nearest.
        float best = -1e30f, y = 0.0f;
        // y still holds an older hit after a miss, so it may be compared only once VerticalHit has
        // returned true. The scan has no early exit and visits the whole list.
        for (const Triangle& t : all)
            if (VerticalHit(t, p.x, p.z, &y) && y > best)
                best = y;
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainRayBruteForce);
}  // namespace

BENCHMARK_MAIN();
