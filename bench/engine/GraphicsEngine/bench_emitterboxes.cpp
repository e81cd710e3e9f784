// Emitter bounding boxes: 1,000 emitters of 1,000 particles each (half of them with sizes)
// bounded by the bounding-box job list on 1, 2, 4 ... workers, against one thread running the
// same loop and against oneTBB's parallel_for over the emitters on as many threads.
// Items are emitter boxes. The job list runs with the waiting thread only waiting: n workers are
// n threads running jobs, as oneTBB's n.
#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <random>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Particles/System/SL_ParticleEmitterBoundingBoxJob.h"
#include "bench_jobsystem.h"
#include "bench_threads.h"

namespace
{
constexpr int kEmitters = 1000;
constexpr int kParticles = 1000;

struct EmitterSet
{
    std::vector<float> positions;
    std::vector<float> sizes;
    std::vector<float> references;
    std::vector<slParticleEmitterBoundsData> emitters;

    EmitterSet() : positions(size_t(kEmitters) * kParticles * 3), sizes(positions.size()), references(kEmitters * 3)
    {
        std::mt19937 random(1000);
        std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
        for (float& v : positions)
            v = coordinate(random);
        for (float& v : sizes)
            v = coordinate(random) * 0.01f;
        for (float& v : references)
            v = coordinate(random);
        emitters.resize(kEmitters);
        for (int i = 0; i < kEmitters; ++i)
        {
            const size_t first = size_t(i) * kParticles * 3;
            emitters[size_t(i)] = {0, kParticles, &positions[first], &sizes[first], i % 2, &references[size_t(i) * 3],
                                   maAlignedBox_Empty};
        }
    }
};

void WorkerArgs(benchmark::internal::Benchmark* b)
{
    twBench_ThreadArgs(b);
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void BM_EmitterBoxesOneThread(benchmark::State& state)
{
    EmitterSet set;
    for (auto _ : state)
    {
        for (slParticleEmitterBoundsData& emitter : set.emitters)
            slParticleEmitter_GenerateBoundingBox(&emitter);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_EmitterBoxesOneThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EmitterBoxesJobList(benchmark::State& state)
{
    ScopedJobSystem system(static_cast<int>(state.range(0)), false);
    EmitterSet set;
    JobBatch batch("ParticleEmitterBoundingBoxes", 0, 0, 4, 0);
    slParticleEmitterBoundingBoxJobs_AddList(&batch, set.emitters.data(), kEmitters);
    for (auto _ : state)
    {
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
    state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_EmitterBoxesJobList)->Apply(WorkerArgs);

void BM_EmitterBoxesTbbParallelFor(benchmark::State& state)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)));
    EmitterSet set;
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, kEmitters), [&](const tbb::blocked_range<int>& range) {
            for (int i = range.begin(); i != range.end(); ++i)
                slParticleEmitter_GenerateBoundingBox(&set.emitters[size_t(i)]);
        });
    }
    state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_EmitterBoxesTbbParallelFor)->Apply(WorkerArgs);
}  // namespace

BENCHMARK_MAIN();
