// Scene benchmarks, as pairs in one run:
// - push, sort and render of 1,024 points through a far-to-near sorted render phase against the
//   same keys sorted with std::sort and called in a plain loop;
// - the effect-instance visibility job (instance-camera tests per second), on the calling thread
//   and as a batch on two workers, against a plain loop of the same frustum tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Job/JOB_Batch.h"
#include "SL_EffectInstanceJob.h"
#include "SL_Scene.h"
#include "SL_SortedRenderPhase.h"
#include "bench_jobsystem.h"

namespace
{
constexpr int kPoints = 1024;
constexpr uint32_t kInstances = 4096;

// The fixed seed gives both phase benchmarks the same points in the same push order. The shift of
// 600 puts z between 100 and 1100, so every point lies in front of the near plane below.
std::vector<maVector3D> MakePoints()
{
    std::mt19937 random(1024);
    std::uniform_real_distribution<float> d(-500.0f, 500.0f);
    std::vector<maVector3D> points(kPoints);
    for (maVector3D& p : points)
        p = maVector3D(d(random), d(random), d(random) + 600.0f);
    return points;
}

// The user pointer has to be the address of an int64_t, because the cast is unchecked. The count
// keeps the callbacks from being optimised away.
void CountDraw(void* user, int32_t)
{
    ++*static_cast<int64_t*>(user);
}

// The plane z = 1 facing +z: with distance as n.p + d, a point at z = 600 gets the key 599.
const maPlane kNearPlane = {{0.0f, 0.0f, 1.0f}, -1.0f};

void BM_Phase_PushSortRender_Tarnwing(benchmark::State& state)
{
    const std::vector<maVector3D> points = MakePoints();
    slSortedRenderPhase phase;
    phase.Init(kPoints, slSortMode_FarToNear);
    // Slot 4 holds the plane that the std::sort version measures its keys from; the other five
    // stay zero.
    maPlane planes[6] = {};
    planes[4] = kNearPlane;
    phase.SetView(planes, maVector3D(0.0f, 0.0f, 0.0f));
    int64_t drawn = 0;
    for (auto _ : state)
    {
        // The phase was initialised for kPoints entries, exactly what one iteration pushes, so the
        // previous pass has to be emptied first.
        phase.Clear();
        for (int i = 0; i < kPoints; ++i)
            phase.PushPoint(CountDraw, &drawn, i, points[size_t(i)]);
        // There is no separate sort call: ordering is part of the push and render work, so its
        // cost falls inside the timed loop.
        phase.Render();
    }
    benchmark::DoNotOptimize(drawn);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_Phase_PushSortRender_Tarnwing);

void BM_Phase_PushSortRender_StdSort(benchmark::State& state)
{
    const std::vector<maVector3D> points = MakePoints();
    struct Item
    {
        float key;
        slSortedRenderCallback callback;
        void* user;
        int32_t argument;
    };
    std::vector<Item> items;
    // Reserved before timing, and clear() keeps the capacity, so the loop measures no allocation.
    items.reserve(kPoints);
    int64_t drawn = 0;
    for (auto _ : state)
    {
        items.clear();
        for (int i = 0; i < kPoints; ++i)
            items.push_back(Item{maPlane_DistanceToPoint(points[size_t(i)], kNearPlane), CountDraw, &drawn, i});
        // Descending keys put the farthest point first, as far-to-near does. Equal keys may come
        // out in either order, which the draw count does not notice.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key > b.key; });
        for (const Item& item : items)
            item.callback(item.user, item.argument);
    }
    benchmark::DoNotOptimize(drawn);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_Phase_PushSortRender_StdSort);

// Input shared by the three visibility benchmarks. The seed is fixed, so each one builds identical
// boxes and cameras and their rates can be compared.
struct VisibilityData
{
    std::vector<slEffectInstanceVisibilityInput> instances;
    std::vector<maAlignedBox> boxes;
    std::vector<slEffectInstanceView> views;
    std::vector<slEffectInstanceVisibility> results;

    VisibilityData()
    {
        std::mt19937 random(108);
        std::uniform_real_distribution<float> d(-4000.0f, 4000.0f);
        std::uniform_real_distribution<float> e(1.0f, 40.0f);
        instances.resize(kInstances);
        boxes.resize(kInstances);
        results.resize(kInstances);
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            // Scaling y by 0.05 flattens the cloud to 200 either side of zero, while x and z
            // spread over 4000 either side.
            const maVector3D p(d(random), d(random) * 0.05f, d(random));
            const float r = e(random);
            boxes[i] = {{p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r}};
            // The last field is the box index, here the instance's own number; the plain loop
            // looks its box up through it.
            instances[i] = slEffectInstanceVisibilityInput{1, {}, p, int32_t(i)};
        }
        const maVector3D positions[4] = {{0, 20, -3000}, {1000, 50, 0}, {-2000, 10, 2000}, {0, 500, 0}};
        for (int c = 0; c < 4; ++c)
        {
            // Yaws of 0, 1.3, 2.6 and 3.9 radians turn the four cameras about the y axis, so they
            // face different parts of the field.
            const float yaw = float(c) * 1.3f;
            maMatrix4x4 m = maMatrix4x4_Identity;
            m.m[0][0] = std::cos(yaw);
            m.m[0][2] = -std::sin(yaw);
            m.m[2][0] = std::sin(yaw);
            m.m[2][2] = std::cos(yaw);
            maMatrix4x4_SetAxis(&m, 3, positions[c], 1.0f);
            maProjection projection;
            projection.kind = maProjectionKind_Perspective;
            maProjection_FromFieldOfView(&projection, maFieldOfView{1.2f, 1.7777778f, 1.0f, 20000.0f});
            slEffectInstanceView view;
            slScene_FrustumPlanes(view.frustum.planes, m, projection);
            view.position = positions[c];
            views.push_back(view);
        }
    }
    // Instance-camera pairs per pass, 4096 x 4 = 16384, counted whether or not a loop stops early
    // for a box.
    int64_t Tests() const { return int64_t(kInstances) * int64_t(views.size()); }
};

void BM_Visibility_Kernel(benchmark::State& state)
{
    VisibilityData d;
    for (auto _ : state)
    {
        slEffectInstance_UpdateVisibility(d.instances.data(), kInstances, d.views.data(), uint32_t(d.views.size()),
                                          d.boxes.data(), d.results.data(), 90);
        // The results are only stored, never read, so the barrier makes the compiler treat those
        // writes as needed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * d.Tests());
}
BENCHMARK(BM_Visibility_Kernel);

void BM_Visibility_JobTwoWorkers(benchmark::State& state)
{
    VisibilityData d;
    // Declared after the data, so it is destroyed first and the arrays outlive the workers.
    // Starting the workers stays outside the timing.
    ScopedJobSystem system(2);
    constexpr uint32_t kJobs = 8;
    for (auto _ : state)
    {
        JobBatch batch("EffectVisibility", kJobs, 0, 128, 1);
        for (uint32_t j = 0; j < kJobs; ++j)
        {
            // Multiplying before dividing makes neighbouring ranges meet exactly: job 0 takes 0 to
            // 511 and job 7 takes 3584 to 4095, with no instance skipped or given twice.
            const uint32_t first = kInstances * j / kJobs, last = kInstances * (j + 1) / kJobs;
            slEffectInstanceUpdateJob_Fill(batch.AddJob(&slEffectInstanceUpdateJob_Type), d.instances.data(), first,
                                           last - first, d.views.data(), uint32_t(d.views.size()), d.boxes.data(),
                                           d.results.data(), 90);
        }
        batch.Kick();
        // The batch is a local that ends with this iteration, and the next pass fills the same
        // results, so the jobs must be finished here.
        batch.WaitForAllJobsToFinish(true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * d.Tests());
}
// Wall time is used because CPU time of the calling thread would leave out what the workers do.
BENCHMARK(BM_Visibility_JobTwoWorkers)->UseRealTime();

// The same enlarged boxes and frustum tests in a plain loop (until one camera sees the box): no
// cut-off, no distances.
void BM_Visibility_PlainLoop(benchmark::State& state)
{
    VisibilityData d;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            // A copy, since growing the shared box in place would enlarge it by another 10 on
            // every pass.
            maAlignedBox box = d.boxes[size_t(d.instances[i].boxIndex)];
            maAlignedBox_Grow(&box, 10.0f);
            uint8_t visible = 0;
            for (const slEffectInstanceView& view : d.views)
                if (visible == 0 && maFrustum_IntersectsBox(view.frustum, box))
                    visible = 1;
            d.results[i].visible = visible;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * d.Tests());
}
BENCHMARK(BM_Visibility_PlainLoop);
} // namespace

BENCHMARK_MAIN();
