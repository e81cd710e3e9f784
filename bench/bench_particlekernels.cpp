// The particle update kernels' hot steps: particles per second of each batch on the portable,
// SSE2 and AVX2 paths over 10^6 particles (channels far beyond the last-level cache), the
// Velocity kernel through the job system on 1, 2, 4 and 8 workers (jobs of 3200 particles, two
// groups each), and a STREAM-like triad over the same bytes in the same run: bytes per second of
// each batch read against the triad's bandwidth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleJobKernels.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/SL_ParticleModuleDrift.h"
#include "Particles/Modules/SL_ParticleModuleGravity.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/SL_ParticleModuleVelocity.h"
#include "System/SL_EffectComponentInstance.h"
#include "bench_jobsystem.h"
#include "bench_triad.h"

namespace
{
// Feeds large float arrays to the particle modules' UpdateRange functions and reports particles
// and bytes per second. The kernel benchmarks share one shape: SelectPath picks the instruction
// set from the argument, the arrays are filled, the loop updates them in place, and Finish turns
// the iterations into rates. BM_VelocityJobs instead cuts the same Velocity work into jobs, filled
// once and kicked in each iteration. BM_StreamTriad gives the memory bandwidth to hold the byte
// rates against.
constexpr uint32_t kParticles = 1000000;
constexpr float kDt = 1.0f / 60.0f;

// Runs the benchmark on the path of its first argument (0 portable, 1 SSE2, 2 AVX2).
bool SelectPath(benchmark::State& state)
{
    // A path the CPU cannot run is refused, and the caller must then return without entering its
    // loop. BM_VelocityJobs does not come through here, as its argument is a worker count.
    if (!slParticleBatch_SetPath(slParticleBatchPath(state.range(0))))
    {
        state.SkipWithError("the CPU lacks this path");
        return false;
    }
    state.SetLabel(slParticleBatch_PathName(slParticleBatchPath(state.range(0))));
    return true;
}

// Bytes count each float read and each float written, so a channel updated in place counts twice.
// The caller must pass a figure that matches its kernel, or the comparison with the triad is off.
void Finish(benchmark::State& state, uint32_t bytesPerParticle)
{
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
    state.SetBytesProcessed(state.iterations() * int64_t(kParticles) * bytesPerParticle);
}

void BM_Lifetime(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    std::vector<float> ages(kParticles, 0.0f), inverse(kParticles, 0.25f);
    for (auto _ : state)
    {
        slParticleModuleLifetime::UpdateRange(ages.data(), inverse.data(), kParticles, kDt);
        // The arrays are never read afterwards; this makes the compiler treat the stores as seen,
        // so it cannot drop them.
        benchmark::ClobberMemory();
    }
    // Three floats of 4 bytes: age read, inverse lifetime read, age written.
    Finish(state, 12);
}

void BM_Velocity(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    std::vector<float> positions(3 * kParticles, 0.0f), velocities(3 * kParticles, 1.0f);
    for (auto _ : state)
    {
        slParticleModuleVelocity::UpdateRange(positions.data(), velocities.data(), kParticles, kDt);
        benchmark::ClobberMemory();
    }
    // Position read, velocity read and position written, 12 bytes each: 36 MB per iteration for a
    // million particles.
    Finish(state, 36);
}

void BM_Acceleration(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    slParticleModuleAccelerationProperties props;
    props.SetDefaults();
    std::vector<float> velocities(3 * kParticles, 1.0f);
    for (auto _ : state)
    {
        slParticleModuleAcceleration::UpdateRange(props, maMatrix4x4_Identity, velocities.data(), kParticles, kDt);
        benchmark::ClobberMemory();
    }
    // Only the velocity channel streams, 12 bytes in and 12 out; the properties and the matrix are
    // the same for the whole range.
    Finish(state, 24);
}

void BM_Gravity(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    slParticleModuleGravityProperties props;
    props.SetDefaults();
    std::vector<float> velocities(3 * kParticles, 1.0f);
    for (auto _ : state)
    {
        slParticleModuleGravity::UpdateRange(props, velocities.data(), kParticles, kDt);
        benchmark::ClobberMemory();
    }
    Finish(state, 24);
}

void BM_RotationRate(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    std::vector<float> rotations(kParticles, 0.0f), rates(kParticles, 2.0f);
    for (auto _ : state)
    {
        slParticleModuleRotationRate::UpdateRange(rotations.data(), rates.data(), kParticles, kDt);
        benchmark::ClobberMemory();
    }
    Finish(state, 12);
}

void BM_RotationRate3D(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    std::vector<float> angles(3 * kParticles, 0.0f), rates(3 * kParticles, 2.0f);
    for (auto _ : state)
    {
        slParticleModuleRotationRate3D::UpdateRange(angles.data(), rates.data(), kParticles, kDt);
        benchmark::ClobberMemory();
    }
    Finish(state, 36);
}

void BM_DriftDamping(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    slParticleModuleDriftProperties props;
    props.SetDefaults();
    // Set after SetDefaults, which would otherwise replace it.
    props.DriftRate = -0.5f;
    std::vector<float> velocities(3 * kParticles, 1.0f);
    for (auto _ : state)
    {
        slParticleModuleDrift::UpdateRange(props, velocities.data(), 0, kParticles, kDt, 0);
        benchmark::ClobberMemory();
    }
    Finish(state, 24);
}

void BM_TileableVolume(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    slParticleModuleTileableVolumeProperties props;
    props.SetDefaults();
    props.VolumeDimensions = maVector3D(4.0f, 2.0f, 3.0f);
    std::vector<float> positions(3 * kParticles);
    // Values run from -10 to 96 * 0.37 - 10 = 25.52, so many start outside the 4 x 2 x 3 volume.
    // As 97 is not a multiple of 3, each axis gets the full spread. The positions are not
    // refilled, so later iterations start from the results of earlier ones.
    for (uint32_t i = 0; i < 3 * kParticles; ++i)
        positions[i] = float(i % 97) * 0.37f - 10.0f;
    for (auto _ : state)
    {
        slParticleModuleTileableVolume::UpdateRange(props, maMatrix4x4_Identity, positions.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Finish(state, 24);
}

// The Velocity kernel through the job system: one batch of jobs of two groups each.
void BM_VelocityJobs(benchmark::State& state)
{
    // Declared before the batch so that the workers outlive it.
    ScopedJobSystem jobs(int(state.range(0)));
    slParticleJobKernels_Register();
    constexpr uint32_t kPerGroup = 1600;
    // Rounds up: 1,000,000 / 3200 = 312.5 gives 313 jobs, the last with only its first group in
    // use.
    const uint32_t jobCount = (kParticles + 2 * kPerGroup - 1) / (2 * kPerGroup);
    std::vector<float> positions(3 * kParticles, 0.0f), velocities(3 * kParticles, 1.0f);
    // The jobs keep the address of this local, so it has to outlive the last wait; the time step
    // reaches the kernel through it.
    slEffectComponentJobView view = {};
    view.lastTimeStep = kDt;
    const uint32_t mask = 0x3;
    JobBatch batch("ParticleKernelBench", 0, 0, 4, 1);
    JobList* list = batch.AddJobList(jobCount, slParticleJob_TemporaryBytes);
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        Job* job = list->AddJob(JobType_Get(5));
        slParticleJobData_Reserve(job);
        for (uint32_t g = 0; g < 2; ++g)
        {
            const uint32_t first = (2 * j + g) * kPerGroup;
            // The test comes first because kParticles - first is unsigned and would wrap. In job
            // 312, group 0 starts at 998,400 and gets the last 1600 particles; group 1 would start
            // at 1,000,000 and gets -1.
            const int32_t count = first >= kParticles ? -1 : int32_t(std::min(kPerGroup, kParticles - first));
            // Written for an unused group too, so that the job finds the -1; the group's other
            // words are then left alone.
            Job_SetWord(job->parameterArea, slParticleJobWord_Count + g, uint32_t(count));
            if (count < 0)
                continue;
            Job_SetWord(job->parameterArea, slParticleJobWord_Mask + g, mask);
            slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_JobState + g, &view);
            slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_Properties + g, &view);
            for (uint32_t c = 0; c < 2; ++c)
            {
                // Three floats per particle: job 1, group 0 starts at particle 3200, float 9600.
                // Groups never overlap, so the jobs need no locking among themselves.
                float* channel = (c == 0 ? positions.data() : velocities.data()) + 3 * size_t(first);
                // Each group has four pointer slots, so group 0 fills slots 0 and 1 and group 1
                // fills 4 and 5. Input and output are the same address, which makes the update in
                // place.
                slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_Input + 4 * g + c, channel);
                slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_Output + 4 * g + c, channel);
            }
        }
    }
    for (auto _ : state)
    {
        // The loop adds no jobs, so only the kick, the work and the wait are timed, and each
        // iteration depends on the batch still holding its jobs after the wait.
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
    Finish(state, 36);
}

void BM_StreamTriad(benchmark::State& state)
{
    // The same number of elements as one three-component channel.
    BenchStreamTriad(state, 3 * size_t(kParticles));
}
}  // namespace

// DenseRange(0, 2) runs the arguments 0, 1 and 2, one for each path in SelectPath.
BENCHMARK(BM_Lifetime)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Velocity)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Acceleration)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gravity)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationRate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationRate3D)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriftDamping)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileableVolume)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Wall time again, because the kernels run on the workers and not on the thread that waits.
BENCHMARK(BM_VelocityJobs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
