// The contrails' vertex build: 200 full trails (50 points each, 20,800 vertices) a frame, built
// by four jobs on the job system's workers, by one thread, and against a plain memcpy of the
// same output bytes (the floor any build of this buffer must pay).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Graphics/Effects/GFX_TrailManager.h"
#include "Job/JOB_Manager.h"

namespace
{
// A manager with every trail of the pool full.
struct FullTrails
{
    FullTrails()
    {
        manager.Attributes.push_back(gfxTrailAttributes());
        manager.Startup();
        for (int32_t i = 0; i < gfxTrail_PoolSize; ++i)
        {
            const float start[3] = {float(i) * 3.0f, 500.0f + float(i % 7), 0.0f};
            gfxTrail* trail = manager.CreateTrail(0, start);
            for (int32_t s = 1; s <= 60; ++s)
            {
                trail->SetPosition(start[0] + 0.3f * float(s), start[1] + 0.2f * float(s % 5), start[2] + 6.0f * float(s));
                trail->Update(manager.Attributes[0], 0.01f);
            }
        }
    }
    ~FullTrails() { manager.Shutdown(); }
    gfxTrailManager manager;
};

const float kCamera[3] = {100.0f, 800.0f, -300.0f};

void BM_TrailsOneThread(benchmark::State& state)
{
    FullTrails trails;
    for (auto _ : state)
    {
        trails.manager.BuildVertexBuffer(kCamera);
        trails.manager.WaitForBuild();
        benchmark::DoNotOptimize(trails.manager.GetSectionVertexCount(3));
    }
    state.SetItemsProcessed(state.iterations() * gfxTrail_VertexCount);
}
BENCHMARK(BM_TrailsOneThread)->Unit(benchmark::kMicrosecond);

void BM_TrailsFourJobs(benchmark::State& state)
{
    jobManagerSettings settings;
    settings.workerThreadCount = 4;
    jobManager::CreateInstance(settings)->Start();
    {
        FullTrails trails;
        for (auto _ : state)
        {
            trails.manager.BuildVertexBuffer(kCamera);
            trails.manager.WaitForBuild();
            benchmark::DoNotOptimize(trails.manager.GetSectionVertexCount(3));
        }
    }
    jobManager::GetInstance()->Stop();
    jobManager::DestroyInstance();
    state.SetItemsProcessed(state.iterations() * gfxTrail_VertexCount);
}
BENCHMARK(BM_TrailsFourJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TrailsMemcpyPeer(benchmark::State& state)
{
    std::vector<gfxTrailVertex> from(gfxTrail_VertexCount), to(gfxTrail_VertexCount);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), sizeof(gfxTrailVertex) * from.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * gfxTrail_VertexCount);
}
BENCHMARK(BM_TrailsMemcpyPeer)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
