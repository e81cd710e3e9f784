// The plane cull job (cull, rank by distance, back to instance order) against a plain sphere test
// of the same instances without sorting, both in jobs of 128 instances on one and four workers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Graphics/GFX_JobKernels.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Job/JOB_Wait.h"
#include "Maths/MA_Geometry.h"

namespace
{
// Builds one set of plane instances cut into chunks, then times two kernels over those chunks, as
// jobs on worker threads or by direct calls. The instance count seeds the random placement, so
// runs of equal size work on equal data. The chunks hold raw pointers into the scene's own
// vectors, which must keep their size and place while a kernel can run. Both kernels read the same
// chunk parameters; the sphere test writes one byte per instance to a separate array.
struct PlaneScene
{
    explicit PlaneScene(uint32_t count)
    {
        std::mt19937 random(count);
        std::uniform_real_distribution<float> spread(-2000.0f, 2000.0f);
        std::uniform_real_distribution<float> ahead(-500.0f, 4000.0f);
        maMatrix4x4 projection;
        maMatrix4x4_MakePerspectiveFov(&projection, 1.0f, 1.0f, 10000.0f);
        // Made from the projection alone, with no camera transform, so the positions below count
        // as camera space.
        maFrustum frustum;
        maFrustum_FromMatrix(&frustum, projection);
        for (uint32_t i = 0; i < count; ++i)
        {
            maMatrix4x4 m = maMatrix4x4_Identity;
            m.m[3][0] = spread(random);
            m.m[3][1] = spread(random) * 0.1f;
            m.m[3][2] = ahead(random);
            matrices.push_back(m);
            scales.push_back(1.0f);
            // One instance in ten is off: 0, 10 and so on up to 120 in the first 128, which leaves
            // 115 enabled.
            enabled.push_back(i % 10 != 0 ? 1 : 0);
        }
        // Sized before the chunks are built, because the loop below stores addresses inside
        // results; a later resize could leave them dangling.
        results.resize(count);
        visible.resize(count);
        for (uint32_t first = 0; first < count; first += gfxPlaneCull_ChunkSize)
        {
            gfxPlaneCullParameters p;
            p.matrices = matrices.data() + first;
            p.scales = scales.data() + first;
            p.enabled = enabled.data() + first;
            p.frustum = frustum;
            p.sphere[3] = 12.0f;
            p.results = results.data() + first;
            // The last chunk takes what is left: with chunks of 128, a count of 300 gives 128, 128
            // and 44.
            p.count = std::min(gfxPlaneCull_ChunkSize, count - first);
            p.fieldOfViewDegrees = 57;
            chunks.push_back(p);
        }
    }
    std::vector<maMatrix4x4> matrices;
    std::vector<float> scales;
    std::vector<uint8_t> enabled;
    std::vector<gfxCullRecord> results;
    std::vector<uint8_t> visible;
    std::vector<gfxPlaneCullParameters> chunks;
};

// The peer: each enabled instance's sphere against the frustum, a flag out, nothing ranked.
void SphereTestKernel(const JobKernelArgs* args)
{
    const auto* p = static_cast<const gfxPlaneCullParameters*>(args->GetPointer(0));
    auto* out = static_cast<uint8_t*>(args->GetPointer(1));
    for (uint32_t i = 0; i < p->count; ++i)
    {
        const maMatrix4x4& m = p->matrices[i];
        // The centre is the matrix's translation; of the chunk's sphere only the radius is read,
        // scaled per instance.
        const maBoundingSphere sphere{maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]), p->sphere[3] * p->scales[i]};
        // A disabled instance gets 0 without a frustum test. Each byte up to count is rewritten,
        // so no flag survives from an earlier iteration.
        out[i] = p->enabled[i] != 0 && maFrustum_IntersectsSphere(p->frustum, sphere) ? 1 : 0;
    }
}
const JobType kSphereTestJob = {SphereTestKernel, "SphereTestJob"};

void RunJobs(benchmark::State& state, bool cull)
{
    const uint32_t count = uint32_t(state.range(0));
    jobManagerSettings settings;
    settings.workerThreadCount = int32_t(state.range(1));
    jobManager* manager = jobManager::CreateInstance(settings);
    manager->Start();
    PlaneScene scene(count);
    // Sized once before the loop, because AddJob is handed the address of each element.
    std::vector<JobHandle> handles(scene.chunks.size());
    for (auto _ : state)
    {
        for (size_t k = 0; k < scene.chunks.size(); ++k)
        {
            Job* job = manager->AddJob(cull ? &gfxPlaneCullJobType : &kSphereTestJob, &handles[k]);
            job->SetPointer(0, &scene.chunks[k]);
            // Each job gets its own stretch of the flags, chunk 3 from byte 384 on, so sphere test
            // jobs running together never write the same byte.
            job->SetPointer(1, scene.visible.data() + k * gfxPlaneCull_ChunkSize);
            manager->KickJob(job);
        }
        // The next iteration reuses the same handles, chunks and outputs, so each job must have
        // finished first.
        for (JobHandle& handle : handles)
            handle.Wait();
        benchmark::DoNotOptimize(scene.results.data());
        benchmark::DoNotOptimize(scene.visible.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    // Stopped while the scene and handles still exist; the next run then creates a manager with
    // its own worker count.
    manager->Stop();
    jobManager::DestroyInstance();
}

void BM_PlaneCullJob(benchmark::State& state)
{
    RunJobs(state, true);
}
void BM_SphereTestJob(benchmark::State& state)
{
    RunJobs(state, false);
}

// The kernels alone on the calling thread, chunk after chunk: the work without the job system.
void BM_PlaneCullDirect(benchmark::State& state)
{
    PlaneScene scene(uint32_t(state.range(0)));
    for (auto _ : state)
    {
        for (const gfxPlaneCullParameters& chunk : scene.chunks)
            gfxPlaneCull_Run(chunk);
        benchmark::DoNotOptimize(scene.results.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
void BM_SphereTestDirect(benchmark::State& state)
{
    PlaneScene scene(uint32_t(state.range(0)));
    for (auto _ : state)
    {
        for (size_t k = 0; k < scene.chunks.size(); ++k)
        {
            // A parameter area filled by hand lets the kernel run unchanged outside a job.
            // Clearing and filling it for each chunk is part of the measured time.
            alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
            Job_SetPointer(area, 0, &scene.chunks[k]);
            Job_SetPointer(area, 1, scene.visible.data() + k * gfxPlaneCull_ChunkSize);
            const JobKernelArgs args{area, nullptr, nullptr, 0};
            SphereTestKernel(&args);
        }
        benchmark::DoNotOptimize(scene.visible.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlaneCullDirect)->Arg(128)->Arg(4096);
BENCHMARK(BM_SphereTestDirect)->Arg(128)->Arg(4096);

// The order within Args matters: RunJobs reads the count from range(0) and the workers from
// range(1).
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int workers : {1, 4})
        for (int count : {128, 512, 1024, 4096})
            b->Args({count, workers});
}
// Wall time is needed because the work happens on worker threads, which the calling thread's CPU
// time would leave out.
BENCHMARK(BM_PlaneCullJob)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_SphereTestJob)->Apply(Sizes)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
