// The particle update kernels' hot steps: particles per second of each batch on the portable,
// SSE2 and AVX2 paths over 10^6 particles (channels far beyond the last-level cache), the
// Velocity kernel through the job system on 1, 2, 4 and 8 workers (jobs of 3200 particles, two
// groups each), and a STREAM-like triad over the same bytes in the same run: bytes per second of
// each batch read against the triad's bandwidth. The whole batch runs every update kernel's
// routine in turn over one set of channels of 10^5 and 10^6 particles on each path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Jobs/SL_ParticleJobKernels.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAccelerationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttractionOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverVelocity.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"
#include "System/SL_EffectComponentInstance.h"
#include "bench_jobsystem.h"
#include "bench_triad.h"

namespace
{
// At three floats per particle a channel holds 3,000,000 floats, or 12 MB. Products such as 4 *
// kParticles still fit in 32 unsigned bits.
constexpr uint32_t kParticles = 1000000;
constexpr float kDt = 1.0f / 60.0f;

// Runs the benchmark on the path of its first argument (0 portable, 1 SSE2, 2 AVX2).
bool SelectPath(benchmark::State& state)
{
    // The path is chosen before the caller builds its channels, so an unsupported one costs no
    // allocation. A false return obliges the caller to leave without entering its timed loop.
    if (!slParticleBatch_SetPath(slParticleBatchPath(state.range(0))))
    {
        // Marks just this row as failed; the other benchmarks of the program still run.
        state.SkipWithError("the CPU lacks this path");
        return false;
    }
    state.SetLabel(slParticleBatch_PathName(slParticleBatchPath(state.range(0))));
    return true;
}

// bytesPerParticle counts the bytes read plus the bytes written, so that the rate can be set
// beside the triad's. For Velocity that is 12 bytes of positions in, 12 of velocities in and 12 of
// positions out, which makes 36. It has to be kept in step by hand with the channels a kernel
// touches.
void Finish(benchmark::State& state, uint32_t bytesPerParticle)
{
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
    // The product is formed in 64 bits: at 36 bytes per particle one iteration counts 36,000,000
    // bytes, so 120 iterations would already overflow 32 bits.
    state.SetBytesProcessed(state.iterations() * int64_t(kParticles) * bytesPerParticle);
}

// The pattern of the single-kernel benchmarks: choose the path, build the channels outside the
// timed loop, then time UpdateRange alone. Channels are not reset between iterations, so each one
// starts from the values the last one left.
void BM_Lifetime(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    std::vector<float> ages(kParticles, 0.0f), inverse(kParticles, 0.25f);
    for (auto _ : state)
    {
        slParticleModuleLifetime::UpdateRange(ages.data(), inverse.data(), kParticles, kDt);
        // Makes the compiler assume that all memory may be read here, so the kernel's stores
        // cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    // Ages are read and written and inverse is read: three floats, 12 bytes.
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
    Finish(state, 36);
}

// Only velocities are streamed, 12 bytes in and 12 out, hence the 24 given to Finish. The property
// block and the matrix are single objects whose size does not grow with the particles.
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

// One float of rotation and one of rate per particle, against three of each in BM_RotationRate3D;
// the byte counts of 12 and 36 follow the same ratio.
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
    // Set after SetDefaults, which could otherwise overwrite it.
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
    // Sides of 4, 2 and 3 are far shorter than the spread of the starting positions, so most
    // particles begin outside the volume wherever it lies.
    props.VolumeDimensions = maVector3D(4.0f, 2.0f, 3.0f);
    std::vector<float> positions(3 * kParticles);
    // Values run from -10 to 96 * 0.37 - 10 = 25.52. As 97 is not a multiple of 3, each axis meets
    // all 97 values, and the pattern repeats after 97 particles.
    for (uint32_t i = 0; i < 3 * kParticles; ++i)
        positions[i] = float(i % 97) * 0.37f - 10.0f;
    for (auto _ : state)
    {
        slParticleModuleTileableVolume::UpdateRange(props, maMatrix4x4_Identity, positions.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Finish(state, 24);
}

void BM_PointAttraction(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    slParticleModulePointAttractionProperties props;
    props.SetDefaults();
    props.CoordinateSpace = 1;
    props.Strength = 4.0f;
    std::vector<float> positions(3 * kParticles), velocities(3 * kParticles, 0.0f);
    // Coordinates run from -20 to 88 * 0.5 - 20 = 24 in steps of 0.5, so particles lie on both
    // sides of the origin on each axis and at many distances from it.
    for (uint32_t i = 0; i < 3 * kParticles; ++i)
        positions[i] = float(i % 89) * 0.5f - 20.0f;
    for (auto _ : state)
    {
        slParticleModulePointAttraction::UpdateRange(props, maMatrix4x4_Identity, positions.data(), velocities.data(),
                                                     kParticles, kDt);
        benchmark::ClobberMemory();
    }
    Finish(state, 36);
}

// The curve blend under the over-time modules: alpha towards its Max curve.
void BM_AlphaOverTime(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    slParticleModuleAlphaOverTimeProperties props;
    props.SetDefaults();
    // Gives Max the same curve as Min, so both ends of the blend hold equal values at any age.
    props.AlphaOverTimeMax = props.AlphaOverTimeMin;
    std::vector<float> colours(4 * kParticles, 1.0f), ages(kParticles), randoms(kParticles);
    // Ages cover 0 to 0.99 and randoms 0 to 36/37, both below 1. The periods 100 and 37 share no
    // factor, so a pair of values recurs only after 3,700 particles.
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        ages[i] = float(i % 100) * 0.01f;
        randoms[i] = float(i % 37) / 37.0f;
    }
    for (auto _ : state)
    {
        slParticleModuleAlphaOverTime::UpdateRange(props, colours.data(), ages.data(), randoms.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Finish(state, 16);
}

// Every update kernel's routine in turn over one set of channels (default properties, over-time
// curves from their defaults): the particle system's batch without the job frame.
struct WholeBatch
{
    // Sizes the channels for n particles: three floats for vectors, four for colours, one for
    // scalars. The multiplications are done in size_t. Positions, ages and randoms start as zeros
    // and are filled in the body.
    explicit WholeBatch(uint32_t n)
        : count(n), positions(3 * size_t(n)), velocities(3 * size_t(n), 1.0f), colours(4 * size_t(n), 1.0f),
          sizes(3 * size_t(n), 1.0f), ages(n), inverse(n, 0.5f), randoms(n), rotations(n, 0.0f), rates(n, 1.0f),
          angles(3 * size_t(n), 0.0f), rates3D(3 * size_t(n), 1.0f), normals(n), frames(n)
    {
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = float(i % 89) * 0.5f - 20.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            ages[i] = float(i % 100) * 0.01f;
            randoms[i] = float(i % 37) / 37.0f;
        }
        // Every property block gets its defaults here, once, before Run hands it to a kernel; the
        // few fields that differ are set after their own SetDefaults.
        acceleration.SetDefaults();
        accelerationOverTime.SetDefaults();
        alpha.SetDefaults();
        colour.SetDefaults();
        drift.SetDefaults();
        drift.DriftRate = -0.5f;
        gravity.SetDefaults();
        line.SetDefaults();
        normalsGen.SetDefaults();
        point.SetDefaults();
        pointOverTime.SetDefaults();
        rotation.SetDefaults();
        rotationRate.SetDefaults();
        size.SetDefaults();
        sizeOverVelocity.SetDefaults();
        frame.SetDefaults();
        volume.SetDefaults();
        // The starting positions span 44 units, from -20 to 24, on each axis. That is a little
        // more than the side of 40, so some particles must start outside the volume, but far fewer
        // than in BM_TileableVolume.
        volume.VolumeDimensions = maVector3D(40.0f, 40.0f, 40.0f);
        velocityOverTime.SetDefaults();
    }

    // One step of the fixed number of particles; none is added or removed. The kernels share
    // channels, so their order decides the values each one sees, and a changed order is a
    // different workload.
    void Run()
    {
        const maMatrix4x4& world = maMatrix4x4_Identity;
        // Ages advance first, so the over-time kernels below read this step's ages.
        slParticleModuleLifetime::UpdateRange(ages.data(), inverse.data(), count, kDt);
        // Positions move before the kernels that change velocities, so a velocity changed in this
        // Run reaches the positions in the next one.
        slParticleModuleVelocity::UpdateRange(positions.data(), velocities.data(), count, kDt);
        slParticleModuleVelocityOverTime::UpdateRange(velocityOverTime, velocities.data(), ages.data(), randoms.data(),
                                                      count);
        slParticleModuleAcceleration::UpdateRange(acceleration, world, velocities.data(), count, kDt);
        slParticleModuleAccelerationOverTime::UpdateRange(accelerationOverTime, world, velocities.data(), ages.data(),
                                                          count, kDt);
        slParticleModuleDrift::UpdateRange(drift, velocities.data(), 0, count, kDt, 0);
        slParticleModuleGravity::UpdateRange(gravity, velocities.data(), count, kDt);
        slParticleModulePointAttraction::UpdateRange(point, world, positions.data(), velocities.data(), count, kDt);
        slParticleModulePointAttractionOverTime::UpdateRange(pointOverTime, world, positions.data(), velocities.data(),
                                                             ages.data(), count, kDt, false);
        slParticleModuleLineAttraction::UpdateRange(line, world, positions.data(), velocities.data(), count, kDt);
        // The plane has its normal along +Y and a distance of 0. The call also receives rates3D,
        // and comes before RotationRate3D uses those rates.
        slParticleModuleCollisionPlane::UpdateRange(maPlane{maVector3D(0.0f, 1.0f, 0.0f), 0.0f}, 0.5f, positions.data(),
                                                    velocities.data(), rates3D.data(), count);
        slParticleModuleTileableVolume::UpdateRange(volume, world, positions.data(), count);
        // This and the next two kernels work on the same rotations channel, each starting from
        // what the one before left there.
        slParticleModuleRotationRate::UpdateRange(rotations.data(), rates.data(), count, kDt);
        slParticleModuleRotationOverTime::UpdateRange(rotation, rotations.data(), ages.data(), randoms.data(), count);
        slParticleModuleRotationRateOverTime::UpdateRange(rotationRate, rotations.data(), rates.data(), ages.data(),
                                                          randoms.data(), count, kDt);
        slParticleModuleRotationRate3D::UpdateRange(angles.data(), rates3D.data(), count, kDt);
        slParticleModuleSizeOverTime::UpdateRange(size, sizes.data(), ages.data(), randoms.data(), count);
        slParticleModuleSizeOverVelocity::UpdateRange(sizeOverVelocity, velocities.data(), sizes.data(), count);
        slParticleModuleAlphaOverTime::UpdateRange(alpha, colours.data(), ages.data(), randoms.data(), count, true);
        slParticleModuleColorOverTime::UpdateRange(colour, colours.data(), ages.data(), randoms.data(), count, true);
        slParticleModuleTextureFrameOverTime::UpdateRange(frame, ages.data(), frames.data(), count, true);
        // The cast views the packed velocity floats as vectors, so maVector3D must be exactly
        // three floats with no padding; otherwise count elements would run past the 3 * count
        // floats.
        slParticleModuleNormalsGen::UpdateRange(normalsGen, normals.data(),
                                                reinterpret_cast<const maVector3D*>(velocities.data()), count);
    }

    // count must equal the n the vectors were sized with, because the kernels get bare pointers
    // and have no other bound.
    uint32_t count;
    std::vector<float> positions, velocities, colours, sizes, ages, inverse, randoms, rotations, rates, angles, rates3D;
    std::vector<maVector3D> normals;
    std::vector<slParticleTextureFrame> frames;
    slParticleModuleAccelerationProperties acceleration;
    slParticleModuleAccelerationOverTimeProperties accelerationOverTime;
    slParticleModuleAlphaOverTimeProperties alpha;
    slParticleModuleColorOverTimeProperties colour;
    slParticleModuleDriftProperties drift;
    slParticleModuleGravityProperties gravity;
    slParticleModuleLineAttractionProperties line;
    slParticleModuleNormalsGenProperties normalsGen;
    slParticleModulePointAttractionProperties point;
    slParticleModulePointAttractionOverTimeProperties pointOverTime;
    slParticleModuleRotationOverTimeProperties rotation;
    slParticleModuleRotationRateOverTimeProperties rotationRate;
    slParticleModuleSizeOverTimeProperties size;
    slParticleModuleSizeOverVelocityProperties sizeOverVelocity;
    slParticleModuleTextureFrameOverTimeProperties frame;
    slParticleModuleTileableVolumeProperties volume;
    slParticleModuleVelocityOverTimeProperties velocityOverTime;
};

// Arguments: path, particles.
void BM_WholeBatch(benchmark::State& state)
{
    if (!SelectPath(state))
        return;
    // Built anew for each row and outside the timing, so every path starts from the same channel
    // values.
    WholeBatch batch(uint32_t(state.range(1)));
    for (auto _ : state)
    {
        batch.Run();
        benchmark::ClobberMemory();
    }
    // Finish is not used because it assumes kParticles, which would be wrong for the row of
    // 100,000. An item is one particle taken through all the kernels of Run.
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

// The Velocity kernel through the job system: one batch of jobs of two groups each.
void BM_VelocityJobs(benchmark::State& state)
{
    // The argument is the number of workers here, not a path. The job system is declared first and
    // so destroyed last, after the batch and the channels its jobs point into.
    ScopedJobSystem jobs(int(state.range(0)));
    slParticleJobKernels_Register();
    constexpr uint32_t kPerGroup = 1600;
    // Rounds up so that a remainder gets its own job: (1,000,000 + 3,199) / 3,200 = 313. The first
    // 312 jobs cover 998,400 particles and the last one takes the other 1,600.
    const uint32_t jobCount = (kParticles + 2 * kPerGroup - 1) / (2 * kPerGroup);
    std::vector<float> positions(3 * kParticles, 0.0f), velocities(3 * kParticles, 1.0f);
    // The jobs keep the address of this local, so it has to live until the last wait returns.
    slEffectComponentJobView view = {};
    view.lastTimeStep = kDt;
    const uint32_t mask = 0x3;
    JobBatch batch("ParticleKernelBench", 0, 0, 4, 1);
    // One list with room for exactly the jobCount jobs that the loop adds.
    JobList* list = batch.AddJobList(jobCount, slParticleJob_TemporaryBytes);
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        Job* job = list->AddJob(JobType_Get(5));
        slParticleJobData_Reserve(job);
        for (uint32_t g = 0; g < 2; ++g)
        {
            // Groups are numbered across jobs: job 1, group 1 is group 3 and starts at particle
            // 4,800.
            const uint32_t first = (2 * j + g) * kPerGroup;
            // A count of -1 marks an absent group. In job 312, group 0 starts at 998,400 and gets
            // 1,600 particles, while group 1 starts at 1,000,000 and gets -1. The comparison comes
            // before the subtraction because kParticles - first is unsigned and would wrap if
            // first were larger.
            const int32_t count = first >= kParticles ? -1 : int32_t(std::min(kPerGroup, kParticles - first));
            // Written for an absent group as well, where -1 is stored as 0xFFFFFFFF; the group's
            // other words are then skipped.
            Job_SetWord(job->parameterArea, slParticleJobWord_Count + g, uint32_t(count));
            if (count < 0)
                continue;
            Job_SetWord(job->parameterArea, slParticleJobWord_Mask + g, mask);
            slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_JobState + g, &view);
            slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_Properties + g, &view);
            for (uint32_t c = 0; c < 2; ++c)
            {
                // Three floats per particle: the group starting at particle 4,800 begins at float
                // 14,400. Groups do not overlap, so the jobs can run in any order and at the same
                // time.
                float* channel = (c == 0 ? positions.data() : velocities.data()) + 3 * size_t(first);
                // Each group has four consecutive channel indices, of which two are filled: group
                // 1, channel 1 uses index 5. Input and output get the same address, so the update
                // is done in place.
                slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_Input + 4 * g + c, channel);
                slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_Output + 4 * g + c, channel);
            }
        }
    }
    // The jobs were built once above and the same batch is kicked again each time, so the timing
    // covers the kick, the run and the wait but not the building. The wait must finish before the
    // next kick, as both runs write the same channels.
    for (auto _ : state)
    {
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
    // The same 36 bytes as BM_Velocity, so the two benchmarks' rates compare directly.
    Finish(state, 36);
}

void BM_StreamTriad(benchmark::State& state)
{
    // 3,000,000 elements, the length of one three-component channel.
    BenchStreamTriad(state, 3 * size_t(kParticles));
}
}  // namespace

// DenseRange(0, 2) gives one row for each path number 0, 1 and 2, which SelectPath reads as its
// argument.
BENCHMARK(BM_Lifetime)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Velocity)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Acceleration)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gravity)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationRate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationRate3D)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriftDamping)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileableVolume)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointAttraction)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaOverTime)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Each path is combined with each particle count, giving six rows; the first list becomes range(0)
// and the second range(1).
BENCHMARK(BM_WholeBatch)->ArgsProduct({{0, 1, 2}, {100000, 1000000}})->Unit(benchmark::kMillisecond);
// Wall time is needed because the kernels run on worker threads: the CPU time of the benchmark's
// own thread would leave their work out and inflate the rates.
BENCHMARK(BM_VelocityJobs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
