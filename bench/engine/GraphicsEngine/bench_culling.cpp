// The culling kernels against plain peers. Terrain: the tiles of a 256 x 256 grid culled and
// sorted by the cull-and-sort kernel (two dot products a plane) against an eight-corner test
// with std::sort over the same scan. Cityscape: placements culled by the cull kernel against a
// plain loop doing the same work (each placement's sphere against the six planes one at a time,
// then its level, fade and depth range into the same outputs), and against a STREAM-like triad
// over as many bytes as the kernel reads (a bandwidth floor, not the same work); the placements
// of an entry lie in one cell, as the cityscape manager cuts them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Maths/MA_Projection.h"
#include "SL_CityScapeCullJobs.h"
#include "SL_FrustumBox.h"
#include "SL_TerrainJobs.h"

namespace
{
constexpr uint32_t kGrid = 256;
// The grid is 2560 units on a side, which puts its middle at 1280 on x and z.
constexpr float kTile = 10.0f;

// Holds six floats for a tile, the minimum x, y, z and then the maximum, stored row by row. The
// tile at row 2, column 3 starts at float (2 * 256 + 3) * 6 = 3090 and spans x 30 to 40 and z 20
// to 30.
struct TerrainScene
{
    TerrainScene() : boxes(size_t(kGrid) * kGrid * 6)
    {
        // The fixed seed matters because the two terrain benchmarks each build their own scene:
        // the heights, and so the visible tiles, come out the same.
        std::mt19937 random(256);
        std::uniform_real_distribution<float> height(0.0f, 100.0f);
        for (uint32_t row = 0; row < kGrid; ++row)
            for (uint32_t column = 0; column < kGrid; ++column)
            {
                float* box = &boxes[(size_t(row) * kGrid + column) * 6];
                const float b[6] = {column * kTile, 0.0f, row * kTile, (column + 1) * kTile, height(random),
                                    (row + 1) * kTile};
                std::copy(b, b + 6, box);
            }
        // From the middle of the grid, 50 up, looking along +z; fewer than 1024 tiles in view,
        // so both sides scan the whole grid.
        view = maMatrix4x4_Identity;
        // A view matrix moves the world opposite to the camera, so the camera position (1280, 50,
        // 1280) goes in negated.
        view.m[3][0] = -1280.0f;
        view.m[3][1] = -50.0f;
        view.m[3][2] = -1280.0f;
        maMatrix4x4 projection, viewProjection;
        // A narrow view: 0.3 radians is about 212 units wide at the far distance of 700. Seen from
        // above, that wedge covers the area of about 740 tiles, which leaves room below the limit
        // of 1024 for the tiles cut by its edges.
        maMatrix4x4_MakePerspectiveFov(&projection, 0.3f, 1.0f, 700.0f);
        maMatrix4x4_Multiply(&viewProjection, projection, view);
        maFrustum_FromMatrix(&frustum, viewProjection);
        params = slTerrainCullPassParams{kGrid, kGrid, 1, 0, {0, 0, 0}};
    }

    std::vector<float> boxes;
    maMatrix4x4 view;
    maFrustum frustum;
    slTerrainCullPassParams params;
};

// The peer: every corner against every plane, then std::sort.
uint32_t EightCornerCullAndSort(const TerrainScene& scene, std::vector<slTerrainSortEntry>& entries, uint16_t* ids)
{
    // Clearing keeps the capacity the caller reserved, so the timed passes do not allocate.
    entries.clear();
    const float* m = &scene.view.m[0][0];
    // Columns are the outer loop although the boxes are stored by row. The limit is tested in both
    // loops, so the scan stops at once when the list is full and ids is not written past
    // slTerrainCull_MaxTiles.
    for (uint32_t column = 0; column < kGrid && entries.size() < slTerrainCull_MaxTiles; ++column)
        for (uint32_t row = 0; row < kGrid && entries.size() < slTerrainCull_MaxTiles; ++row)
        {
            const float* box = &scene.boxes[(size_t(row) * kGrid + column) * 6];
            bool outside = false;
            for (const maPlane& plane : scene.frustum.planes)
            {
                int behind = 0;
                for (int corner = 0; corner < 8; ++corner)
                {
                    // The bits of the corner number choose minimum or maximum on x, y and z.
                    // Corner 5, binary 101, takes the maximum x, the minimum y and the maximum z.
                    const maVector3D p(box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]);
                    behind += maPlane_DistanceToPoint(p, plane) < 0.0f ? 1 : 0;
                }
                // A box is dropped only when its eight corners are behind the same plane. A corner
                // exactly on the plane counts as in front, and a box that is outside the frustum
                // but crosses the planes near an edge is kept.
                if (behind == 8)
                {
                    outside = true;
                    break;
                }
            }
            if (outside)
                continue;
            // The sort key is the view depth of the box centre, not of its nearest corner.
            entries.push_back({slTerrain_TileId(column, row),
                               slView_Depth(m, (box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f,
                                            (box[2] + box[5]) * 0.5f)});
        }
    // Nearest tile first; tiles of equal depth may come in either order.
    std::sort(entries.begin(), entries.end(),
              [](const slTerrainSortEntry& a, const slTerrainSortEntry& b) { return a.depth < b.depth; });
    for (size_t i = 0; i < entries.size(); ++i)
        ids[i] = entries[i].tileId;
    return uint32_t(entries.size());
}

void BM_TerrainCullAndSort(benchmark::State& state)
{
    // Static, because the library may call a benchmark function several times while it looks for
    // an iteration count, and the scene need be built just once.
    static const TerrainScene scene;
    alignas(16) uint8_t area[Job_ParameterAreaSize];
    alignas(16) static uint8_t scratch[slTerrainCull_ScratchSize];
    Job job;
    job.Init(nullptr, nullptr, area, area + sizeof(area));
    slTerrainCullOutput output{};
    // The job is filled with the addresses of enable and output, so both have to live until the
    // last kernel call.
    const uint8_t enable = 1;
    slTerrainCullAndSortJob_Fill(&job, &scene.params, scene.boxes.data(), scene.frustum.planes, &scene.view, &enable,
                                 &output);
    // The kernel is called directly on this thread with the filled parameter area and a scratch
    // buffer; the job itself is not queued anywhere.
    JobKernelArgs args{area, nullptr, scratch, 2};
    for (auto _ : state)
    {
        SL_TerrainCullAndSortJob(&args);
        benchmark::DoNotOptimize(output.count);
    }
    // At the limit a scan may have stopped early and with no tiles there is nothing to sort, so
    // the rates would no longer describe the whole grid. Such a run is reported as an error.
    if (output.count == 0 || output.count >= slTerrainCull_MaxTiles)
        state.SkipWithError("the view must hold some but fewer than 1024 tiles");
    state.counters["visible"] = double(output.count);
    // Items are the tiles scanned, 65,536 in a pass, and not the tiles kept; the peer counts the
    // same way.
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
}

void BM_TerrainEightCornerStdSort(benchmark::State& state)
{
    static const TerrainScene scene;
    std::vector<slTerrainSortEntry> entries;
    // Reserved up to the limit before timing, so adding entries does not allocate.
    entries.reserve(slTerrainCull_MaxTiles);
    std::vector<uint16_t> ids(slTerrainCull_MaxTiles);
    uint32_t count = 0;
    for (auto _ : state)
    {
        count = EightCornerCullAndSort(scene, entries, ids.data());
        benchmark::DoNotOptimize(count);
    }
    state.counters["visible"] = double(count);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
}

// 192 cull jobs of six full entries: the most one view queues.
constexpr uint32_t kCullJobs = 192;
// 192 * 6 * 64 is 73,728 placements, cut into 1,152 entries of 64.
constexpr uint32_t kPlacements = kCullJobs * 6 * 64;

// The scene owns the inputs, the outputs and a filled parameter area for each job. The jobs are
// filled with addresses inside these members, so after construction the vectors must not be
// resized and the scene must not be copied or moved. Element j of outputs, ranges and counters
// belongs to job j.
struct CityScene
{
    // The vectors get their final size here, before the constructor takes addresses into them.
    CityScene() : placements(kPlacements), infos(16), outputs(kCullJobs), ranges(kCullJobs), counters(kCullJobs)
    {
        // The kernel and the plain loop each use a scene of their own; the fixed seed makes the
        // two equal.
        std::mt19937 random(161);
        std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f), unit(0.0f, 1.0f);
        // As the manager cuts them: an entry holds the placements of one cell, 100 units across.
        for (size_t entry = 0; entry < kPlacements / 64; ++entry)
        {
            // One corner is drawn for an entry and its 64 placements are spread over 100 units
            // from there, so they are near each other as in a real cell.
            const float x = coordinate(random), z = coordinate(random);
            for (size_t i = entry * 64; i < entry * 64 + 64; ++i)
            {
                slCityScapePlacement& p = placements[i];
                p = slCityScapePlacement{};
                p.position = maVector3D(x + 100.0f * unit(random), unit(random) * 20.0f, z + 100.0f * unit(random));
                // The index is below 16, the size of infos, so it can be used to look up the
                // structure's cull data directly.
                p.structureIndex = uint8_t(random() % infos.size());
            }
        }
        for (slCityScapeStructureCullInfo& info : infos)
        {
            info = slCityScapeStructureCullInfo{};
            info.sphereOffset = maVector3D(0.0f, 10.0f, 0.0f);
            // Radii run from 5 to 35, and the sphere centre is raised 10 above the placement.
            info.sphereRadius = 5.0f + 30.0f * unit(random);
            // Three rising distances divide the depth into four levels, 0 to 3. The level choice
            // and the fade depend on this rising order.
            info.lodDistances[0] = 200.0f;
            info.lodDistances[1] = 400.0f;
            info.lodDistances[2] = 800.0f;
        }
        // A camera at the origin looking along +z: about a fifth of the placements in view.
        maMatrix4x4 projection, viewProjection;
        maMatrix4x4_MakePerspectiveFov(&projection, 1.2f, 1.0f, 1500.0f);
        view.records[0].view = maMatrix4x4_Identity;
        view.records[0].projection = projection;
        maMatrix4x4_Multiply(&viewProjection, projection, view.records[0].view);
        maFrustum frustum;
        maFrustum_FromMatrix(&frustum, viewProjection);
        // The record carries its own copy of the planes; the frustum is a local and ends with the
        // constructor.
        std::copy(frustum.planes, frustum.planes + 6, view.records[0].planes);
        // The view record and these parameters are complete before the loop below hands their
        // addresses to the jobs.
        params = slCityScapeCullViewParams{};
        params.kind = slCityScapeCullView_Camera;
        params.flags = slCityScapeCullView_TestFrustum;
        params.distanceScale = 1.0f;
        // Also the far end of the last level's fade, which runs from 800 to 1200.
        params.farDistance = 1200.0f;
        params.shadowRange = 1225.0f;
        for (uint32_t j = 0; j < kCullJobs; ++j)
        {
            uint8_t* area = areas[j];
            // The job and the entry list are temporary. What remains for the kernel is the
            // parameter area, and that is what the benchmarks pass to it.
            Job job;
            job.Init(nullptr, nullptr, area, area + Job_ParameterAreaSize);
            slCityScapeCullJobEntry entries[6];
            for (uint32_t k = 0; k < 6; ++k)
                entries[k] = {&placements[(j * 6 + k) * 64], 64, false};
            slCityscapeCullJob_Fill(&job, infos.data(), &params, &view, entries, 6, &ranges[j], &counters[j],
                                    &outputs[j]);
        }
    }

    std::vector<slCityScapePlacement> placements;
    std::vector<slCityScapeStructureCullInfo> infos;
    std::vector<slCityScapeCullOutput> outputs;
    std::vector<slCityScapeDepthRange> ranges;
    std::vector<slCityScapeCullCounters> counters;
    slCityScapeCullView view{};
    slCityScapeCullViewParams params;
    alignas(16) uint8_t areas[kCullJobs][Job_ParameterAreaSize];
};

void BM_CityscapeCull(benchmark::State& state)
{
    // Made once on the heap and kept until the program ends, so repeated calls of this function
    // reuse the filled jobs.
    static CityScene* scene = new CityScene();
    for (auto _ : state)
    {
        // One iteration runs the 192 jobs one after another on this thread, so the rate is that of
        // a single core.
        for (uint32_t j = 0; j < kCullJobs; ++j)
        {
            JobKernelArgs args{scene->areas[j], nullptr, nullptr, 2};
            SL_CityscapeCullJob(&args);
        }
        benchmark::DoNotOptimize(scene->outputs.data());
    }
    uint32_t kept = 0;
    for (const slCityScapeCullCounters& c : scene->counters)
        kept += c.counters[slCityScapeCullCounter_ViewKept];
    // The share of placements that passed the frustum test, from 0 to 1; the plain loop reports
    // the same figure.
    state.counters["kept"] = double(kept) / kPlacements;
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}

// The camera view's cull written plainly: one placement after another, the planes one at a time
// with an early out (a sphere on or behind a plane is out, as in the kernel), the same outputs.
void PlainCityscapeCull(const CityScene& scene, std::vector<slCityScapeCullOutput>& outputs,
                        std::vector<slCityScapeDepthRange>& ranges, std::vector<slCityScapeCullCounters>& counters)
{
    const slCityScapeCullViewParams& params = scene.params;
    const slCityScapeCullViewRecord& record = scene.view.records[0];
    const float* view = &record.view.m[0][0];
    for (uint32_t job = 0; job < kCullJobs; ++job)
    {
        slCityScapeCullOutput& output = outputs[job];
        slCityScapeDepthRange& range = ranges[job];
        slCityScapeCullCounters& counter = counters[job];
        // The range and the counters accumulate over a job, so they are reset first. Otherwise
        // they would grow with each timed pass and no longer equal the kernel's single run in
        // SameCull.
        range.Reset();
        counter.Reset();
        for (uint32_t k = 0; k < 6; ++k)
            for (uint32_t j = 0; j < 64; ++j)
            {
                const slCityScapePlacement& placement = scene.placements[(job * 6 + k) * 64 + j];
                const slCityScapeStructureCullInfo& info = scene.infos[placement.structureIndex];
                maBoundingSphere sphere;
                // A plain sum is enough for the centre, with no rotation or scale applied.
                maVector3D::Add(&sphere.centre, placement.position, info.sphereOffset);
                sphere.radius = info.sphereRadius;
                ++counter.counters[slCityScapeCullCounter_ViewTested];
                bool in = true;
                for (const maPlane& plane : record.planes)
                    if (maPlane_DistanceToPoint(sphere.centre, plane) + sphere.radius <= 0.0f)
                    {
                        in = false;
                        break;
                    }
                if (!in)
                {
                    // Only the visibility is written for a culled placement. Its level and fade
                    // keep whatever was there before, so readers must look at the visibility
                    // first.
                    output.visibility[k][j] = 0;
                    continue;
                }
                ++counter.counters[slCityScapeCullCounter_ViewKept];
                const float depth = slView_Depth(view, sphere.centre.x, sphere.centre.y, sphere.centre.z);
                const float s = depth * params.distanceScale;
                const float* t = info.lodDistances;
                // The comparisons are strict, so a depth of exactly 400 is still level 1, while
                // 500 is level 2.
                const uint32_t level = s > t[2] ? 3u : s > t[1] ? 2u : s > t[0] ? 1u : 0u;
                output.lod[k][j] = uint8_t(level);
                // The fade tells how far the depth has come through its level's span, which starts
                // at 0 for level 0 and ends at the far distance for level 3.
                const float lower = level == 0 ? 0.0f : t[level - 1];
                const float upper = level < 3 ? t[level] : params.farDistance;
                float f = 1.0f;
                // Guards the division when a span is empty or reversed; the fade then stays at 1.
                // A depth past the far distance is clamped to 1 as well.
                if (upper > lower)
                    f = std::clamp((s - lower) / (upper - lower), 0.0f, 1.0f);
                // The low 14 bits hold the fraction and the top two the level; 16383 is the
                // largest 14-bit value, so the fraction cannot spill into the level. Depth 500 is
                // level 2 and a quarter of the way from 400 to 800, which gives 4095 + 32768 =
                // 36863.
                output.fade[k][j] = uint16_t(uint32_t(f * 16383.0f) | (level << 14));
                // The near side of the sphere decides, not its centre: at depth 1250 with radius
                // 30 it is at 1220, inside the shadow range of 1225, and the sphere widens the
                // depth range.
                if (std::max(depth - sphere.radius, 0.0f) < params.shadowRange)
                    range.AddSphere(sphere, record.view);
                output.visibility[k][j] = 1;
            }
    }
}

// Whether the plain loop's outputs are the kernel's, placement by placement.
bool SameCull(const CityScene& scene, const std::vector<slCityScapeCullOutput>& outputs,
              const std::vector<slCityScapeDepthRange>& ranges, const std::vector<slCityScapeCullCounters>& counters)
{
    for (uint32_t job = 0; job < kCullJobs; ++job)
    {
        // Ranges and counters are compared byte by byte, so the floats must agree bit for bit and
        // not just closely. The plain loop therefore has to keep the kernel's arithmetic.
        if (std::memcmp(&ranges[job], &scene.ranges[job], sizeof(slCityScapeDepthRange)) != 0 ||
            std::memcmp(&counters[job], &scene.counters[job], sizeof(slCityScapeCullCounters)) != 0)
            return false;
        const slCityScapeCullOutput &a = outputs[job], &b = scene.outputs[job];
        for (uint32_t k = 0; k < 6; ++k)
            for (uint32_t j = 0; j < 64; ++j)
            {
                if (a.visibility[k][j] != b.visibility[k][j])
                    return false;
                // Level and fade are compared only for visible placements, because a culled slot
                // leaves them unset.
                if (a.visibility[k][j] != 0 && (a.lod[k][j] != b.lod[k][j] || a.fade[k][j] != b.fade[k][j]))
                    return false;
            }
    }
    return true;
}

void BM_CityscapePlainCull(benchmark::State& state)
{
    static CityScene* scene = new CityScene();
    // The plain loop writes to its own outputs, so the kernel's results in the scene stay separate
    // for the comparison.
    std::vector<slCityScapeCullOutput> outputs(kCullJobs);
    std::vector<slCityScapeDepthRange> ranges(kCullJobs);
    std::vector<slCityScapeCullCounters> counters(kCullJobs);
    for (auto _ : state)
    {
        PlainCityscapeCull(*scene, outputs, ranges, counters);
        benchmark::DoNotOptimize(outputs.data());
        // Makes the compiler treat the written outputs as read, so it cannot skip the stores of
        // one pass because the next overwrites them.
        benchmark::ClobberMemory();
    }
    // The kernel's answers for the same scene, to hold the two to the same work.
    for (uint32_t j = 0; j < kCullJobs; ++j)
    {
        JobKernelArgs args{scene->areas[j], nullptr, nullptr, 2};
        SL_CityscapeCullJob(&args);
    }
    // A mismatch marks the benchmark as failed, since a speed ratio between two different results
    // would mean nothing.
    if (!SameCull(*scene, outputs, ranges, counters))
        state.SkipWithError("the plain loop's outputs are not the kernel's");
    uint32_t kept = 0;
    for (const slCityScapeCullCounters& c : counters)
        kept += c.counters[slCityScapeCullCounter_ViewKept];
    state.counters["kept"] = double(kept) / kPlacements;
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}

// a = b + s c over arrays whose two inputs together are the placement records' bytes.
void BM_TriadOverPlacementBytes(benchmark::State& state)
{
    // The placement bytes are halved between b and c, so reading both inputs reads as many bytes
    // as the placement array holds. The writes to a come on top.
    const size_t floats = kPlacements * sizeof(slCityScapePlacement) / sizeof(float) / 2;
    // The constant inputs make each result 1 + 3 * 2 = 7. Filling the arrays also touches their
    // memory before timing starts.
    std::vector<float> a(floats), b(floats, 1.0f), c(floats, 2.0f);
    const float s = 3.0f;
    for (auto _ : state)
    {
        float* out = a.data();
        const float* x = b.data();
        const float* y = c.data();
        for (size_t i = 0; i < floats; ++i)
            out[i] = x[i] + s * y[i];
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    // Items are placements and not floats, so the rate can be set directly beside those of the two
    // culls.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlacements);
}

BENCHMARK(BM_TerrainCullAndSort);
BENCHMARK(BM_TerrainEightCornerStdSort);
BENCHMARK(BM_CityscapeCull);
BENCHMARK(BM_CityscapePlainCull);
BENCHMARK(BM_TriadOverPlacementBytes);
} // namespace

BENCHMARK_MAIN();
