// The velocity-driven and field particle modules' batch routines over 4 M particles (channel sets of 48 MB,
// beyond the caches each core can hold), each beside a plain scalar loop doing the same
// arithmetic (compiled without vectorisation), and a STREAM-like triad over arrays of the same
// size in the same run. Items are particles; bytes are the channel bytes a routine reads and
// writes, so the batch's bytes per second read against the triad's bandwidth. The velocity spawn
// (a table entry per particle, turned by the emitter and the emitter's velocity added) runs over
// 1 M new particles against a plain loop of the same draws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_triad.h"
#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAccelerationOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Utility/UTL_Random.h"

// Times the motion modules' static batch routines, plain scalar counterparts and the velocity
// module's spawn. The update benchmarks work in place on one shared Channels object, so positions
// and velocities drift from iteration to iteration and from one benchmark to the next. Module
// inputs are set before the loop, and the plain versions work out transformed points, vectors and
// per-step factors there too, leaving the per-particle work inside. A pair agrees only while the
// constants in the plain version match the module's properties, including those left at their
// defaults. The spawn benchmarks use SpawnWorld, which installs its own random generator while it
// lives.
#define BENCH_SCALAR __attribute__((optimize("no-tree-vectorize")))

namespace
{
constexpr uint32_t kParticles = 4u << 20;
// 1,048,576 particles, a quarter of the update set; the spawn benchmarks write them into a
// particle group of their own, not into Channels.
constexpr uint32_t kSpawned = 1u << 20;
constexpr float kStep = 1.0f / 60.0f;

// Positions and velocities are interleaved x, y, z, so particle i starts at 3 * i. In all 8
// floats, or 32 bytes, are kept per particle.
struct Channels
{
    Channels() : positions(3 * size_t(kParticles)), velocities(3 * size_t(kParticles)), ages(kParticles), randoms(kParticles)
    {
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            for (uint32_t k = 0; k < 3; ++k)
            {
                // Coordinates start between 0 and 9.99, at least 100 above the plane that the
                // collision benchmarks use.
                positions[3 * i + k] = float((i * 7 + k) % 1000) * 0.01f;
                // Components start between -5 and 4.95. The k * 5 offset keeps the three
                // components of a particle different, so no particle starts at rest and the
                // zero-length case of PlainVelocityOverTime is not met at first.
                velocities[3 * i + k] = float((i * 13 + k * 5) % 200) * 0.05f - 5.0f;
            }
            ages[i] = float(i % 997) / 997.0f;
            randoms[i] = float(i % 1009) / 1009.0f;
        }
    }
    std::vector<float> positions, velocities, ages, randoms;
};

// Built on the first call, which the benchmarks make before their loop, so the fill is not timed.
Channels& Data()
{
    static Channels channels;
    return channels;
}

// A quarter turn about z plus a shift of 5 along x: the x axis goes to y and the y axis to -x. The
// vector (0, -9.8, 0) becomes (9.8, 0, 0), and the origin as a point becomes (5, 0, 0). The plain
// versions rely on both results.
maMatrix4x4 Turned()
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[0][0] = 0.0f;
    m.m[0][1] = 1.0f;
    m.m[1][0] = -1.0f;
    m.m[1][1] = 0.0f;
    m.m[3][0] = 5.0f;
    return m;
}

// Takes the particle count as an argument because updates and spawns handle different numbers. The
// products are 64-bit, since 60 iterations at 36 bytes over 4 M particles exceed 32 bits.
void Count(benchmark::State& state, uint32_t particles, int64_t bytesPerParticle)
{
    state.SetItemsProcessed(state.iterations() * int64_t(particles));
    state.SetBytesProcessed(state.iterations() * int64_t(particles) * bytesPerParticle);
}

// --- the batch routines ---

void BM_VelocityBatch(benchmark::State& state)
{
    Channels& c = Data();
    for (auto _ : state)
    {
        slParticleModuleVelocity::UpdateRange(c.positions.data(), c.velocities.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    // 36 bytes: position read and written (24) and velocity read (12).
    Count(state, kParticles, 36);
}
BENCHMARK(BM_VelocityBatch)->Unit(benchmark::kMillisecond);

void BM_AccelerationBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleAccelerationProperties props;
    props.SetDefaults();
    // Set after SetDefaults so that a default cannot replace it. PlainAcceleration's counterpart,
    // BM_AccelerationPlain, turns its vector by the same world matrix.
    props.CoordinateSpace = 0;
    const maMatrix4x4 world = Turned();
    for (auto _ : state)
    {
        slParticleModuleAcceleration::UpdateRange(props, world, c.velocities.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_AccelerationBatch)->Unit(benchmark::kMillisecond);

void BM_GravityBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleGravityProperties props;
    props.SetDefaults();
    for (auto _ : state)
    {
        slParticleModuleGravity::UpdateRange(props, c.velocities.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    // The whole velocity is counted although the plain version changes y alone: particles are 12
    // bytes apart, so walking the y values still pulls the full velocity stream through the
    // caches.
    Count(state, kParticles, 24);
}
BENCHMARK(BM_GravityBatch)->Unit(benchmark::kMillisecond);

void BM_DriftDampingBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleDriftProperties props;
    // In the plain version this rate becomes a factor of 1 - 0.001 / 60, about 0.9999833 per
    // iteration. Being so close to 1, it keeps velocities from shrinking towards denormals over
    // many iterations.
    props.DriftRate = -0.001f;
    for (auto _ : state)
    {
        slParticleModuleDrift::UpdateRange(props, c.velocities.data(), 0, kParticles, kStep, 0);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_DriftDampingBatch)->Unit(benchmark::kMillisecond);

void BM_DriftJitterBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleDriftProperties props;
    props.DriftRate = 0.001f;
    uint32_t seed = 0;
    for (auto _ : state)
    {
        // The seed goes up before each call, so iterations use 1, 2, 3 and so on, as in
        // BM_DriftJitterPlain.
        slParticleModuleDrift::UpdateRange(props, c.velocities.data(), 0, kParticles, kStep, ++seed);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_DriftJitterBatch)->Unit(benchmark::kMillisecond);

void BM_VelocityOverTimeBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleVelocityOverTimeProperties props;
    props.SetDefaults();
    // Only the upper curve is set here; the lower keeps its default, which
    // BM_VelocityOverTimePlain writes out as 1.
    props.VelocityOverTimeMax = slEvaluator<float>::Constant(4.0f);
    for (auto _ : state)
    {
        slParticleModuleVelocityOverTime::UpdateRange(props, c.velocities.data(), c.ages.data(), c.randoms.data(),
                                                      kParticles);
        benchmark::ClobberMemory();
    }
    // 32 bytes: velocity read and written (24), plus the age and the random.
    Count(state, kParticles, 32);
}
BENCHMARK(BM_VelocityOverTimeBatch)->Unit(benchmark::kMillisecond);

void BM_AccelerationOverTimeBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleAccelerationOverTimeProperties props;
    props.SetDefaults();
    props.CoordinateSpace = 0;
    const maMatrix4x4 world = Turned();
    for (auto _ : state)
    {
        slParticleModuleAccelerationOverTime::UpdateRange(props, world, c.velocities.data(), c.ages.data(), kParticles,
                                                          kStep);
        benchmark::ClobberMemory();
    }
    // 28 bytes: velocity read and written (24), plus the age.
    Count(state, kParticles, 28);
}
BENCHMARK(BM_AccelerationOverTimeBatch)->Unit(benchmark::kMillisecond);

void BM_PointAttractionBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModulePointAttractionProperties props;
    props.SetDefaults();
    // A weak pull, so that velocities change little however many iterations the run takes.
    props.Strength = 0.01f;
    const maMatrix4x4 world = Turned();
    for (auto _ : state)
    {
        slParticleModulePointAttraction::UpdateRange(props, world, c.positions.data(), c.velocities.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    // 36 bytes: position read (12) and velocity read and written (24).
    Count(state, kParticles, 36);
}
BENCHMARK(BM_PointAttractionBatch)->Unit(benchmark::kMillisecond);

void BM_LineAttractionBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleLineAttractionProperties props;
    props.SetDefaults();
    props.Strength = 0.01f;
    const maMatrix4x4 world = Turned();
    for (auto _ : state)
    {
        slParticleModuleLineAttraction::UpdateRange(props, world, c.positions.data(), c.velocities.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 36);
}
BENCHMARK(BM_LineAttractionBatch)->Unit(benchmark::kMillisecond);

// No particle touches the plane (y = -100): one plane test per particle.
void BM_CollisionPlaneBatch(benchmark::State& state)
{
    Channels& c = Data();
    // With this normal the signed distance is y + 100, so a particle hits when its y is -100 or
    // lower.
    const maPlane plane = {maVector3D(0.0f, 1.0f, 0.0f), 100.0f};
    for (auto _ : state)
    {
        slParticleModuleCollisionPlane::UpdateRange(plane, 0.6f, c.positions.data(), c.velocities.data(), nullptr,
                                                    kParticles);
        benchmark::ClobberMemory();
    }
    // Just the 12 bytes of position are counted, as velocity is not needed until a particle hits.
    Count(state, kParticles, 12);
}
BENCHMARK(BM_CollisionPlaneBatch)->Unit(benchmark::kMillisecond);

void BM_TileableVolumeBatch(benchmark::State& state)
{
    Channels& c = Data();
    slParticleModuleTileableVolumeProperties props;
    props.SetDefaults();
    const maMatrix4x4 world = Turned();
    for (auto _ : state)
    {
        slParticleModuleTileableVolume::UpdateRange(props, world, c.positions.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_TileableVolumeBatch)->Unit(benchmark::kMillisecond);

// --- plain scalar loops of the same arithmetic ---

BENCH_SCALAR void PlainVelocity(float* p, const float* v, uint32_t n, float dt)
{
    // One flat loop over 3 * n components, since the same formula holds on every axis.
    for (uint32_t k = 0; k < 3 * n; ++k)
        p[k] = p[k] + v[k] * dt;
}

// dv is the velocity change for one step, already turned and multiplied by the time step by the
// caller.
BENCH_SCALAR void PlainAdd(float* v, uint32_t n, const float* dv)
{
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t k = 0; k < 3; ++k)
            v[3 * i + k] = v[3 * i + k] + dv[k];
}

// g is the speed lost in one step, not an acceleration; the caller has multiplied in the time
// step.
BENCH_SCALAR void PlainGravity(float* v, uint32_t n, float g)
{
    for (uint32_t i = 0; i < n; ++i)
        v[3 * i + 1] = v[3 * i + 1] - g;
}

BENCH_SCALAR void PlainScale(float* v, uint32_t n, float f)
{
    for (uint32_t k = 0; k < 3 * n; ++k)
        v[k] = v[k] * f;
}

BENCH_SCALAR void PlainJitter(float* v, uint32_t n, float r, uint32_t seed)
{
    // Each kick is hashed from the seed, the particle index and the axis, so the loop carries no
    // generator state and a particle's kick does not depend on the ones before it.
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t axis = 0; axis < 3; ++axis)
            v[3 * i + axis] = v[3 * i + axis] + slParticleBatch_Kick(slParticleBatch_Hash(seed, i, axis), -r, r);
}

// Keeps the direction of a velocity and replaces its speed by a blend of the two curves. With
// curves of 1 and 4 and a random of 0.5 the speed becomes 2.5, so (3, 0, 4), of length 5, is
// scaled by about 0.5 to (1.5, 0, 2).
BENCH_SCALAR void PlainVelocityOverTime(float* v, const float* ages, const float* randoms, uint32_t n,
                                        const slEvaluator<float>& lo, const slEvaluator<float>& hi)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float* p = v + 3 * i;
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // A particle at rest has no direction to keep, and the division below would give
        // infinities or NaNs.
        if (length == 0.0f)
            continue;
        const float m = lo.Evaluate(ages[i]);
        const float value = m + (hi.Evaluate(ages[i]) - m) * randoms[i];
        // The small addend keeps a target speed of 0 from wiping out the velocity: a tiny vector
        // remains, and the next update can still read a direction from it.
        const float k = (value + 1.1920929e-7f) / length;
        p[0] = p[0] * k;
        p[1] = p[1] * k;
        p[2] = p[2] * k;
    }
}

// Evaluates the curve and turns the result for every particle, because the acceleration depends on
// the particle's own age; nothing can be worked out once ahead of the loop as in
// BM_AccelerationPlain.
BENCH_SCALAR void PlainAccelerationOverTime(float* v, const float* ages, uint32_t n, const slEvaluator<maVector3D>& curve,
                                            const maMatrix4x4& m, float dt)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        maVector3D a = curve.Evaluate(ages[i]);
        maMatrix4x4_TransformVector(&a, m, a);
        v[3 * i] = a.x * dt + v[3 * i];
        v[3 * i + 1] = a.y * dt + v[3 * i + 1];
        v[3 * i + 2] = a.z * dt + v[3 * i + 2];
    }
}

// Adds a pull of size l / distance towards the point, where l is strength times step. With l = 1
// and an offset of (2, 0, 0), s is 4 and k is 0.25, so 0.5 is added along x.
BENCH_SCALAR void PlainPointAttraction(const float* p, float* v, uint32_t n, const maVector3D& point, float l)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const float dx = point.x - p[3 * i], dy = point.y - p[3 * i + 1], dz = point.z - p[3 * i + 2];
        const float s = dx * dx + dy * dy + dz * dz;
        // Requiring s > l keeps k below 1, so near the point the pull cannot exceed the offset
        // itself. The second test matters for a negative l, where a particle exactly on the point
        // would pass the first and divide by zero.
        if (s > l && s != 0.0f)
        {
            const float k = l / s;
            v[3 * i] += dx * k;
            v[3 * i + 1] += dy * k;
            v[3 * i + 2] += dz * k;
        }
    }
}

// Pulls towards the nearest point of a segment with a strength that hardly depends on distance. u
// must have unit length, otherwise t is not a distance along the line and cannot be compared with
// length.
BENCH_SCALAR void PlainLineAttraction(const float* p, float* v, uint32_t n, const maVector3D& start, const maVector3D& u,
                                      float length, float s)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const float t0 = u.x * (p[3 * i] - start.x) + u.y * (p[3 * i + 1] - start.y) + u.z * (p[3 * i + 2] - start.z);
        // Clamping keeps the target on the segment. For a start at the origin, u = (1, 0, 0) and
        // length 2, a particle at (3, 1, 0) has t0 = 3, is clamped to 2 and gets the offset (-1,
        // -1, 0).
        const float t = t0 < 0.0f ? 0.0f : (t0 > length ? length : t0);
        const float dx = start.x + u.x * t - p[3 * i], dy = start.y + u.y * t - p[3 * i + 1],
                    dz = start.z + u.z * t - p[3 * i + 2];
        // Dividing by the distance makes the added velocity about s long; the small addend avoids
        // a division by zero for a particle lying on the line.
        const float k = s / (std::sqrt(dx * dx + dy * dy + dz * dz) + 1.1920929e-7f);
        v[3 * i] += dx * k;
        v[3 * i + 1] += dy * k;
        v[3 * i + 2] += dz * k;
    }
}

// On a hit, moves the particle back onto the plane, mirrors its velocity and scales the result by
// b. For the plane y = 0, y = -0.5, velocity (1, -2, 0) and b = 0.6, y becomes 0 and the velocity
// (0.6, 1.2, 0).
BENCH_SCALAR void PlainCollisionPlane(float* p, float* v, uint32_t n, const maPlane& plane, float b)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const float d = plane.normal.x * p[3 * i] + plane.normal.y * p[3 * i + 1] + plane.normal.z * p[3 * i + 2] + plane.d;
        // Written as a negated test so that a NaN distance counts as no hit and the particle is
        // left alone.
        if (!(d <= 0.0f))
            continue;
        // Indexing from normal.x relies on x, y and z lying next to each other as floats. d is
        // zero or negative here, so subtracting it moves the particle along the normal.
        for (uint32_t k = 0; k < 3; ++k)
            p[3 * i + k] -= d * (&plane.normal.x)[k];
        const float dv = plane.normal.x * v[3 * i] + plane.normal.y * v[3 * i + 1] + plane.normal.z * v[3 * i + 2];
        for (uint32_t k = 0; k < 3; ++k)
            v[3 * i + k] = (v[3 * i + k] - (dv + dv) * (&plane.normal.x)[k]) * b;
    }
}

// Wraps each component into the box that starts at e and is dim long; dim must not be zero. For p
// = -3, e = 5 and dim = 100, d is -8, the floor is -1 and the result is 5 + 92 = 97.
BENCH_SCALAR void PlainTileable(float* p, uint32_t n, const float* e, const float* dim)
{
    for (uint32_t k = 0; k < 3 * n; ++k)
    {
        const float d = p[k] - e[k % 3];
        // floor rather than truncation: for a particle below the box truncation would give 0 here
        // and leave it outside.
        p[k] = e[k % 3] + (d - std::floor(d / dim[k % 3]) * dim[k % 3]);
    }
}

void BM_PointAttractionPlain(benchmark::State& state)
{
    Channels& c = Data();
    maVector3D point;
    // Gives (5, 0, 0), worked out once outside the timing. The local origin stands for the default
    // point of the module's properties.
    maMatrix4x4_TransformPoint(&point, Turned(), maVector3D(0.0f, 0.0f, 0.0f));
    for (auto _ : state)
    {
        PlainPointAttraction(c.positions.data(), c.velocities.data(), kParticles, point, 0.01f * kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 36);
}
BENCHMARK(BM_PointAttractionPlain)->Unit(benchmark::kMillisecond);

void BM_LineAttractionPlain(benchmark::State& state)
{
    Channels& c = Data();
    maVector3D start, end;
    maMatrix4x4_TransformPoint(&start, Turned(), maVector3D(-1.0f, 0.0f, 0.0f));
    maMatrix4x4_TransformPoint(&end, Turned(), maVector3D(1.0f, 0.0f, 0.0f));
    // The ends become (5, -1, 0) and (5, 1, 0), 2 apart, so halving the difference gives the unit
    // vector (0, 1, 0). The 0.5 and the length of 2 passed below both depend on these end points.
    const maVector3D u(0.5f * (end.x - start.x), 0.5f * (end.y - start.y), 0.5f * (end.z - start.z));
    for (auto _ : state)
    {
        PlainLineAttraction(c.positions.data(), c.velocities.data(), kParticles, start, u, 2.0f, 0.01f * kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 36);
}
BENCHMARK(BM_LineAttractionPlain)->Unit(benchmark::kMillisecond);

void BM_CollisionPlanePlain(benchmark::State& state)
{
    Channels& c = Data();
    // Plane and bounce factor repeat those of BM_CollisionPlaneBatch, so here too the loop is
    // expected to stop at the distance test.
    const maPlane plane = {maVector3D(0.0f, 1.0f, 0.0f), 100.0f};
    for (auto _ : state)
    {
        PlainCollisionPlane(c.positions.data(), c.velocities.data(), kParticles, plane, 0.6f);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 12);
}
BENCHMARK(BM_CollisionPlanePlain)->Unit(benchmark::kMillisecond);

void BM_TileableVolumePlain(benchmark::State& state)
{
    Channels& c = Data();
    // e is the shift held in Turned(), whose rotation plays no part here, so x wraps from 5 to 105
    // and y and z from 0 to 100.
    const float e[3] = {5.0f, 0.0f, 0.0f}, dim[3] = {100.0f, 100.0f, 100.0f};
    for (auto _ : state)
    {
        PlainTileable(c.positions.data(), kParticles, e, dim);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_TileableVolumePlain)->Unit(benchmark::kMillisecond);

void BM_VelocityPlain(benchmark::State& state)
{
    Channels& c = Data();
    for (auto _ : state)
    {
        PlainVelocity(c.positions.data(), c.velocities.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 36);
}
BENCHMARK(BM_VelocityPlain)->Unit(benchmark::kMillisecond);

void BM_AccelerationPlain(benchmark::State& state)
{
    Channels& c = Data();
    maVector3D a;
    maMatrix4x4_TransformVector(&a, Turned(), maVector3D(0.0f, -9.8f, 0.0f));
    // About (0.163, 0, 0) per step, since the turn carries the downward vector onto x. It is
    // computed before the loop, which leaves plain additions to be timed.
    const float dv[3] = {a.x * kStep, a.y * kStep, a.z * kStep};
    for (auto _ : state)
    {
        PlainAdd(c.velocities.data(), kParticles, dv);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_AccelerationPlain)->Unit(benchmark::kMillisecond);

void BM_GravityPlain(benchmark::State& state)
{
    Channels& c = Data();
    for (auto _ : state)
    {
        PlainGravity(c.velocities.data(), kParticles, 9.8f * kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_GravityPlain)->Unit(benchmark::kMillisecond);

void BM_DriftDampingPlain(benchmark::State& state)
{
    Channels& c = Data();
    for (auto _ : state)
    {
        PlainScale(c.velocities.data(), kParticles, -0.001f * kStep + 1.0f);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_DriftDampingPlain)->Unit(benchmark::kMillisecond);

void BM_DriftJitterPlain(benchmark::State& state)
{
    Channels& c = Data();
    uint32_t seed = 0;
    for (auto _ : state)
    {
        PlainJitter(c.velocities.data(), kParticles, 0.001f, ++seed);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 24);
}
BENCHMARK(BM_DriftJitterPlain)->Unit(benchmark::kMillisecond);

void BM_VelocityOverTimePlain(benchmark::State& state)
{
    Channels& c = Data();
    // The curves are constant, yet PlainVelocityOverTime evaluates them for each particle, so the
    // cost of the calls is part of the figure.
    const slEvaluator<float> lo = slEvaluator<float>::Constant(1.0f), hi = slEvaluator<float>::Constant(4.0f);
    for (auto _ : state)
    {
        PlainVelocityOverTime(c.velocities.data(), c.ages.data(), c.randoms.data(), kParticles, lo, hi);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 32);
}
BENCHMARK(BM_VelocityOverTimePlain)->Unit(benchmark::kMillisecond);

void BM_AccelerationOverTimePlain(benchmark::State& state)
{
    Channels& c = Data();
    const slEvaluator<maVector3D> curve = slEvaluator<maVector3D>::Constant(maVector3D(0.0f, -9.8f, 0.0f));
    const maMatrix4x4 world = Turned();
    for (auto _ : state)
    {
        PlainAccelerationOverTime(c.velocities.data(), c.ages.data(), kParticles, curve, world, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, kParticles, 28);
}
BENCHMARK(BM_AccelerationOverTimePlain)->Unit(benchmark::kMillisecond);

// --- the velocity spawn ---

struct SpawnWorld
{
    // Init comes before Allocate, and the volume is chosen before Prepare, which is given the
    // generator for the velocity table. That generator is separate from random, so the spawn draws
    // start from seed 1 however many numbers Prepare uses.
    SpawnWorld()
    {
        // The mask has bits 0 and 1 set; BM_VelocitySpawnPlain writes through element index 1 of
        // this group.
        group.Init(0x3, kSpawned);
        group.Allocate(kSpawned);
        module.SetVelocityVolume(slParticleModuleVelocity::Cone);
        utlRandom g;
        utlRandom_Seed(&g, 666);
        module.Prepare(&g);
        utlRandom_Seed(&random, 1);
        // Registers the address of a member, so a SpawnWorld must stay where it was built; a copy
        // would not be the current generator.
        previous = slParticleRandom_SetCurrent(&random);
    }
    // Puts the earlier generator back, as the current one would otherwise point into a destroyed
    // object.
    ~SpawnWorld() { slParticleRandom_SetCurrent(previous); }
    slParticleGroup group;
    slParticleModuleVelocity module;
    utlRandom random;
    utlRandom* previous;
};

void BM_VelocitySpawn(benchmark::State& state)
{
    SpawnWorld w;
    const maMatrix4x4 world = Turned();
    const float velocity[3] = {0.0f, 0.0f, 10.0f};
    for (auto _ : state)
    {
        // Every iteration rewrites the same 1 M particles while the random sequence runs on, so
        // successive iterations draw different table entries.
        slParticleModuleVelocity::SpawnParticles(&w.module, nullptr, &w.group, kStep, 0, kSpawned, world, velocity);
        benchmark::ClobberMemory();
    }
    // 12 bytes: the velocity written. The table lookups are not counted.
    Count(state, kSpawned, 12);
}
BENCHMARK(BM_VelocitySpawn)->Unit(benchmark::kMillisecond);

// Turns a randomly drawn table entry by the matrix and then adds the emitter's velocity, which is
// therefore taken in world space and not turned. The index goes up to 511, so table needs at least
// 512 entries.
BENCH_SCALAR void PlainSpawn(maVector3D* out, uint32_t n, const maVector4D* table, utlRandom* g, const maMatrix4x4& m,
                             const float* velocity)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const maVector4D& e = table[utlRandom_UIntUpTo(g, 511)];
        maVector3D v;
        maMatrix4x4_TransformVector(&v, m, maVector3D(e.x, e.y, e.z));
        out[i] = maVector3D(v.x + velocity[0], v.y + velocity[1], v.z + velocity[2]);
    }
}

void BM_VelocitySpawnPlain(benchmark::State& state)
{
    SpawnWorld w;
    const maMatrix4x4 world = Turned();
    const float velocity[3] = {0.0f, 0.0f, 10.0f};
    // Treats the channel as a packed array of maVector3D, starting at particle 0.
    auto* out = static_cast<maVector3D*>(w.group.GetElement(1, 0));
    for (auto _ : state)
    {
        // Draws straight from w.random, the generator SpawnWorld has also made current, so both
        // spawn benchmarks begin from the same seed.
        PlainSpawn(out, kSpawned, w.module.GetVelocityTable(), &w.random, world, velocity);
        benchmark::ClobberMemory();
    }
    Count(state, kSpawned, 12);
}
BENCHMARK(BM_VelocitySpawnPlain)->Unit(benchmark::kMillisecond);

// a = b + s c over three arrays of 12 M floats (48 MB each).
void BM_StreamTriad(benchmark::State& state)
{
    // The same 12,582,912 floats as a position or velocity array holds.
    BenchStreamTriad(state, 3 * size_t(kParticles));
}
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);
}  // namespace

// Benchmarks run in the order they were registered unless told otherwise, so a later one sees
// channels already changed by earlier ones; with a filter a benchmark may start from the initial
// fill instead.
BENCHMARK_MAIN();
