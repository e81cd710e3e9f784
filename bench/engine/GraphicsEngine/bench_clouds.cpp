// Clouds: one frame of a tiled population (view, visibility, wrap and sort on 9 tiles, queueing
// of 100 clouds); the back-to-front sort of a full particle group (16,384 particles: keys, sort
// and index writing) against std::sort on the same 8-byte records; opacity queries per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "SL_SortedRenderPhase.h"
#include "PM_Viewport.h"

namespace
{
// A linear congruential generator that wraps modulo 2^32. The low bits of such a generator repeat
// after very short cycles, so the lowest eight are dropped.
uint32_t CloudBenchNext(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
}

// Uses 16 bits of the draw, so both ends can be reached: 0 gives low and 65535 gives high. Over 0
// to 8000 the steps are about 0.12.
float CloudBenchUniform(uint32_t* seed, float low, float high)
{
    return low + (high - low) * float(CloudBenchNext(seed) & 0xFFFF) / 65535.0f;
}

// 100 clouds over 8 km x 8 km, each a 600 m box with 24 metaballs and one group of 64 particles.
slCloudsPopulation* CloudBenchPopulation(bool withGroups)
{
    // Both callers get the same 100 clouds for the same flag, because the seed is fixed inside.
    // Groups are given to their cloud and clouds to the population, and the callers destroy just
    // the population.
    slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
    slCloudsPopulation* population = slCloudsPopulation::Create(parameters);
    population->Initialise();
    population->SetTileIndefinitely(true);
    uint32_t seed = 99;
    for (int i = 0; i < 100; ++i)
    {
        slCloud* cloud = slCloud::Create();
        slCloudShape& shape = cloud->GetShape();
        slCloudVolume v = slCloudVolume::MakeDefault();
        v.size = maVector3D(600, 300, 600);
        // Must agree with the number of points handed to SetPoints below, which is also 24.
        v.pointCount = 24;
        v.metaballWeight = 0.05f;
        v.metaballRadiusSq = 150.0f * 150.0f;
        v.particleBounds = {maVector3D(-300, -150, -300), maVector3D(300, 150, 300)};
        shape.AppendVolume(v);
        std::vector<maVector3D> balls(24);
        for (maVector3D& b : balls)
            b = maVector3D(CloudBenchUniform(&seed, -250, 250), CloudBenchUniform(&seed, -100, 100),
                           CloudBenchUniform(&seed, -250, 250));
        shape.SetPoints(balls.data(), 24);
        // The bounds are updated once the volume and its points are in place, and before the group
        // below copies them.
        shape.UpdateBounds();
        if (withGroups)
        {
            slCloudParticleGroup* group = slCloudParticleGroup::Create();
            group->AllocateLocal(64, 64 * 112);
            // The 64 particles sit on the 24 metaball centres in turn, so the first 16 centres get
            // three particles and the other 8 get two.
            for (uint32_t p = 0; p < 64; ++p)
                group->GetPositions()[p] = balls[p % 24];
            group->Bounds() = shape.GetBounds();
            cloud->AddGroup(group);
        }
        maMatrix4x4 world;
        maMatrix4x4_MakeTranslation(&world, maVector3D(CloudBenchUniform(&seed, 0, 8000), 1500,
                                                       CloudBenchUniform(&seed, 0, 8000)));
        cloud->SetWorldTransform(world);
        population->AddCloud(cloud);
    }
    return population;
}

void BM_CloudsPopulation_FrameOf100CloudsOn9Tiles(benchmark::State& state)
{
    // The matrix stack is started before the population exists and shut down after it is gone. In
    // between, the device resources are created before the first frame and released before the
    // population is destroyed.
    pmMatrixStack_Startup(16);
    slCloudsPopulation* population = CloudBenchPopulation(true);
    population->CreateDeviceResources();
    slSortedRenderPhase phase;
    // Room to spare: one entry for each of the 100 groups on each of 9 tiles would be 900.
    phase.Init(2048, slSortMode_FarToNear);
    maPlane planes[6];
    // With a zero normal the distance is the same for any point, so these planes do not depend on
    // where a cloud is. Only planes[0] is replaced in the loop, and it does the culling.
    for (maPlane& p : planes)
        p = maPlane{maVector3D(0, 0, 0), 1.0f};
    const maProjection projection = {0, -1, 1, -1, 1, 1, 20000};
    float angle = 0.0f;
    for (auto _ : state)
    {
        // The camera flies and turns: clouds wrap and some re-sort every frame.
        angle += 0.02f;
        const float dx = std::sin(angle), dz = std::cos(angle);
        // Camera-to-world rows: right, up, forward and position. At angle 0 the camera is at x =
        // 4000 looking along +z; a quarter turn later it is at x = 7000 looking along +x. A full
        // turn takes about 314 frames.
        const maMatrix4x4 camera = {{{dz, 0, -dx, 0}, {0, 1, 0, 0}, {dx, 0, dz, 0}, {4000 + 3000 * dx, 1500, 4000, 1}}};
        // The plane passes through the camera and faces the view direction, so it parts what lies
        // ahead from what lies behind.
        maPlane_FromNormalAndPoint(&planes[0], maVector3D(dx, 0, dz), maVector3D(camera.m[3][0], 1500, 4000));
        // The phase is emptied first, or entries of earlier frames would pile up, and it gets the
        // new view before the clouds are queued into it.
        phase.Clear();
        phase.SetView(planes, maVector3D(camera.m[3][0], 1500, 4000));
        population->PrepareFrame(camera, 20000.0f, planes, projection, &phase, true);
        benchmark::DoNotOptimize(phase.GetCount());
    }
    // The phase is not cleared after the last frame, so this is the count of that one frame and
    // not an average.
    state.counters["queued"] = double(phase.GetCount());
    population->ReleaseDeviceResources();
    slCloudsPopulation::Destroy(population);
    pmMatrixStack_Shutdown();
}
BENCHMARK(BM_CloudsPopulation_FrameOf100CloudsOn9Tiles);

std::vector<maVector3D> CloudBenchParticles()
{
    std::vector<maVector3D> positions(slCloudParticleGroup_MaxParticles);
    // The fixed seed gives both sort benchmarks the same particles.
    uint32_t seed = 7;
    for (maVector3D& p : positions)
        p = maVector3D(CloudBenchUniform(&seed, -500, 500), CloudBenchUniform(&seed, -200, 200),
                       CloudBenchUniform(&seed, -500, 500));
    return positions;
}

// The view plane turns a little every sort, as it does between re-sorts in flight.
maPlane CloudBenchPlane(int i)
{
    // The angle goes from 0 to 5.85 radians in 40 steps, nearly a full turn, and then starts
    // again. The normal is slightly longer than 1, which scales the keys alike and leaves their
    // order unchanged.
    const float a = 0.15f * float(i % 40);
    return maPlane{maVector3D(std::sin(a), 0.1f, std::cos(a)), 0.0f};
}

void BM_CloudParticleGroup_Sort16384(benchmark::State& state)
{
    const std::vector<maVector3D> positions = CloudBenchParticles();
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    group->AllocateLocal(slCloudParticleGroup_MaxParticles, slCloudParticleGroup_MaxParticles * 112);
    // The positions are in place before the video objects are created and the first sort runs.
    std::copy(positions.begin(), positions.end(), group->GetPositions());
    group->CreateVideoObjects();
    int i = 0;
    for (auto _ : state)
        group->Sort(CloudBenchPlane(i++));
    state.SetItemsProcessed(int64_t(state.iterations()) * slCloudParticleGroup_MaxParticles);
    slCloudParticleGroup::Destroy(group);
}
BENCHMARK(BM_CloudParticleGroup_Sort16384);

// The peer: the same keys into the same records, sorted by std::sort (no index writing).
void BM_StdSort_Sort16384(benchmark::State& state)
{
    const std::vector<maVector3D> positions = CloudBenchParticles();
    std::vector<slCloudSortRecord> records(positions.size());
    int i = 0;
    for (auto _ : state)
    {
        const maPlane plane = CloudBenchPlane(i++);
        // The records are rebuilt in index order on each pass, so std::sort does not start from
        // its own sorted result. An index fits in 16 bits because the group holds 16,384
        // particles.
        for (size_t p = 0; p < positions.size(); ++p)
            records[p] = {uint16_t(p), 0, maPlane_DistanceToPoint(positions[p], plane)};
        // The larger distance goes first, which gives back-to-front order.
        std::sort(records.begin(), records.end(),
                  [](const slCloudSortRecord& a, const slCloudSortRecord& b) { return a.key > b.key; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(positions.size()));
}
BENCHMARK(BM_StdSort_Sort16384);

void BM_CloudsPopulation_OpacityQuery(benchmark::State& state)
{
    // The clouds are made without particle groups, and no device resources or matrix stack are set
    // up for these queries.
    slCloudsPopulation* population = CloudBenchPopulation(false);
    uint32_t seed = 5;
    std::vector<maVector3D> ends(512);
    for (maVector3D& e : ends)
        e = maVector3D(CloudBenchUniform(&seed, 0, 8000), CloudBenchUniform(&seed, 0, 3000),
                       CloudBenchUniform(&seed, 0, 8000));
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        // Line of sight between two aircraft about 2 km apart.
        const maVector3D& a = ends[i % ends.size()];
        // The offset (1500, 300, -1200) is about 1,944 long. The second end may leave the 8 km
        // square, where the tiled population carries on.
        const maVector3D b(a.x + 1500.0f, a.y + 300.0f, a.z - 1200.0f);
        sum += population->OpacityThroughLine(a, b);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()));
    slCloudsPopulation::Destroy(population);
}
BENCHMARK(BM_CloudsPopulation_OpacityQuery);
}  // namespace

BENCHMARK_MAIN();
