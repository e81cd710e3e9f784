// The look modules' updates (planar and three-axis rotation rates, rotation and rate over time,
// alpha over time, texture frames over time) over 4 M particles, each beside a plain scalar loop
// doing the same arithmetic (compiled without vectorisation), and a STREAM-like triad over arrays
// of 48 MB in the same run. Items are particles; bytes are the channel bytes a routine reads and
// writes, so an update's bytes per second read against the triad's bandwidth. The super emitter:
// sub-emitters created (pool cell, particle group, job registration) and moved per second, 512
// particles' worth at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_triad.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/SL_ParticleModuleSuperEmitter.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "SL_EffectPrototype.h"
#include "Utility/UTL_Random.h"

// Times the look modules' static UpdateRange routines against hand-written scalar loops, then the
// super emitter through a small two-emitter effect. The look benchmarks share one set of channel
// arrays, built on the first Data() call and changed in place, so values carry over from one
// benchmark to the next. A look benchmark takes that reference before its loop, calls one routine
// per iteration and reports through Count. Firework holds the effect for the super emitter; a
// Create must be followed by Clear before the next Create.
#define BENCH_SCALAR __attribute__((optimize("no-tree-vectorize")))

namespace
{
constexpr uint32_t kParticles = 4u << 20;
constexpr float kStep = 1.0f / 60.0f;

// One array per channel, with multi-component channels interleaved: particle i has its angles at 3
// * i to 3 * i + 2 and its alpha at 4 * i + 3. The float arrays come to 14 floats, or 56 bytes,
// per particle.
struct LookChannels
{
    // Filling the arrays here touches their memory before a timed loop runs, so first-touch page
    // faults stay out of the figures.
    LookChannels()
        : rotations(kParticles), rates(kParticles), angles(3 * size_t(kParticles)), rates3(3 * size_t(kParticles)),
          colours(4 * size_t(kParticles)), ages(kParticles), randoms(kParticles), frames(kParticles)
    {
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            rotations[i] = float(i % 628) * 0.01f;
            // Rates run from -5 to 4.95, so rotations move both ways under repeated updates.
            rates[i] = float(i % 200) * 0.05f - 5.0f;
            for (uint32_t k = 0; k < 3; ++k)
            {
                angles[3 * i + k] = float((i + k) % 628) * 0.01f;
                rates3[3 * i + k] = float((i * 3 + k) % 200) * 0.05f - 5.0f;
            }
            for (uint32_t k = 0; k < 4; ++k)
                colours[4 * i + k] = 1.0f;
            // Ages stay below 1 (996/997 at most) and are 0 once every 997 particles. 997 and 1009
            // share no factor, so an age and random pair repeats only after 997 * 1009 = 1,005,973
            // particles.
            ages[i] = float(i % 997) / 997.0f;
            randoms[i] = float(i % 1009) / 1009.0f;
        }
    }
    std::vector<float> rotations, rates, angles, rates3, colours, ages, randoms;
    std::vector<slParticleTextureFrame> frames;
};

// The static is built on the first call. Callers take the reference ahead of their timing loop,
// which keeps the fill out of the measurement whichever benchmark runs first.
LookChannels& Data()
{
    static LookChannels channels;
    return channels;
}

// Call it after the loop, when iterations() holds the final count. The 64-bit product matters: at
// 12 bytes a particle one iteration is 50,331,648 bytes, and 43 iterations already pass the 32-bit
// signed range.
void Count(benchmark::State& state, int64_t bytesPerParticle)
{
    state.SetItemsProcessed(state.iterations() * int64_t(kParticles));
    state.SetBytesProcessed(state.iterations() * int64_t(kParticles) * bytesPerParticle);
}

// AddPoint takes the value first and the time second, so Keys(1, 6) is 1 at time 0 and 6 at time
// 1.
slEvaluator<float> Keys(float a, float b)
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(slEvaluatorMethod_Keys);
    curve.AddPoint(a, 0.0f);
    curve.AddPoint(b, 1.0f);
    return curve;
}

// Works on a flat run of floats, so n counts components rather than particles; the three-axis
// benchmark passes three per particle.
BENCH_SCALAR void PlainAdvance(float* values, const float* rates, uint32_t n, float dt)
{
    for (uint32_t i = 0; i < n; ++i)
        values[i] = dt * rates[i] + values[i];
}

// Keys (a at 0, b at 1) at t, as a plain loop would write them out.
BENCH_SCALAR float PlainKeys(float a, float b, float t)
{
    // Outside the two keys the curve holds its end value. With the ages used here this branch is
    // taken at age 0 and the one for t >= 1 is not reached.
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    return a + (b - a) * t;
}

// Evaluates the lower and upper curves at the particle's age and blends them by its random. At age
// 0.5 and random 0.5 the curves give 1.5 and 3.5, and the value is 2.5. The old value is
// overwritten, not advanced.
BENCH_SCALAR void PlainOverTime(float* values, const float* ages, const float* randoms, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // The key values 0, 3 and 1, 6 repeat those given to the module's properties in
        // BM_RotationOverTimeUpdate; change both together or the pair no longer does the same
        // work.
        const float lo = PlainKeys(0.0f, 3.0f, ages[i]);
        values[i] = lo + (PlainKeys(1.0f, 6.0f, ages[i]) - lo) * randoms[i];
    }
}

// Alpha is 1 - age * age, so age 0.5 gives 0.75; the colour's first three floats are left alone.
BENCH_SCALAR void PlainAlpha(float* colours, const float* ages, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float a = 1.0f - ages[i] * ages[i];
        // The negated test also sends a NaN to 1, which a plain a > 1 test would let through.
        if (!(a < 1.0f))
            a = 1.0f;
        colours[4 * i + 3] = a < 0.0f ? 0.0f : a;
    }
}

BENCH_SCALAR void PlainFrames(slParticleTextureFrame* frames, const float* ages, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // The added 0.5 rounds to the nearest cell, and the modulo folds the top half cell back:
        // from age 0.96875 on the sum reaches 16 and the particle shows cell 0 again.
        const int32_t cell = int32_t(double(ages[i]) * 16.0 + 0.5) % 16;
        const int32_t r = cell / 4, c = cell % 4;
        frames[i] = {uint8_t(c * 63), uint8_t(r * 63), uint8_t((c + 1) * 63), uint8_t((r + 1) * 63)};
    }
}

void BM_RotationRateUpdate(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        slParticleModuleRotationRate::UpdateRange(c.rotations.data(), c.rates.data(), kParticles, kStep);
        // Makes the compiler treat the written arrays as observed, so it cannot drop or merge the
        // stores of successive iterations.
        benchmark::ClobberMemory();
    }
    // 12 bytes: the rotation read and written, and the rate read.
    Count(state, 12);
}
BENCHMARK(BM_RotationRateUpdate)->Unit(benchmark::kMillisecond);

void BM_RotationRatePlain(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        PlainAdvance(c.rotations.data(), c.rates.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, 12);
}
BENCHMARK(BM_RotationRatePlain)->Unit(benchmark::kMillisecond);

void BM_RotationRate3DUpdate(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        slParticleModuleRotationRate3D::UpdateRange(c.angles.data(), c.rates3.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    // Three axes at 12 bytes each.
    Count(state, 36);
}
BENCHMARK(BM_RotationRate3DUpdate)->Unit(benchmark::kMillisecond);

void BM_RotationRate3DPlain(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        // Three times kParticles is 12,582,912 floats, well inside the uint32_t count.
        PlainAdvance(c.angles.data(), c.rates3.data(), 3 * kParticles, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, 36);
}
BENCHMARK(BM_RotationRate3DPlain)->Unit(benchmark::kMillisecond);

void BM_RotationOverTimeUpdate(benchmark::State& state)
{
    LookChannels& c = Data();
    slParticleModuleRotationOverTimeProperties props;
    // The upper curve stays above the lower at every age, from 1 over 0 to 6 over 3, so the random
    // has a real range to blend across.
    props.RotationOverTimeMax = Keys(1.0f, 6.0f);
    props.RotationOverTimeMin = Keys(0.0f, 3.0f);
    for (auto _ : state)
    {
        slParticleModuleRotationOverTime::UpdateRange(props, c.rotations.data(), c.ages.data(), c.randoms.data(),
                                                      kParticles);
        benchmark::ClobberMemory();
    }
    Count(state, 16);
}
BENCHMARK(BM_RotationOverTimeUpdate)->Unit(benchmark::kMillisecond);

void BM_RotationOverTimePlain(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        PlainOverTime(c.rotations.data(), c.ages.data(), c.randoms.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Count(state, 16);
}
BENCHMARK(BM_RotationOverTimePlain)->Unit(benchmark::kMillisecond);

void BM_RotationRateOverTimeUpdate(benchmark::State& state)
{
    LookChannels& c = Data();
    slParticleModuleRotationRateOverTimeProperties props;
    props.RotationRateOverTimeMax = Keys(1.0f, 6.0f);
    props.RotationRateOverTimeMin = Keys(0.0f, 3.0f);
    for (auto _ : state)
    {
        slParticleModuleRotationRateOverTime::UpdateRange(props, c.rotations.data(), c.rates.data(), c.ages.data(),
                                                          c.randoms.data(), kParticles, kStep);
        benchmark::ClobberMemory();
    }
    Count(state, 24);
}
BENCHMARK(BM_RotationRateOverTimeUpdate)->Unit(benchmark::kMillisecond);

// The properties keep their constructed values, while PlainAlpha has its curve written into the
// loop. The pair is comparable only as long as those defaults describe 1 - age * age.
void BM_AlphaOverTimeUpdate(benchmark::State& state)
{
    LookChannels& c = Data();
    slParticleModuleAlphaOverTimeProperties props;
    for (auto _ : state)
    {
        slParticleModuleAlphaOverTime::UpdateRange(props, c.colours.data(), c.ages.data(), c.randoms.data(),
                                                   kParticles);
        benchmark::ClobberMemory();
    }
    Count(state, 12);
}
BENCHMARK(BM_AlphaOverTimeUpdate)->Unit(benchmark::kMillisecond);

void BM_AlphaOverTimePlain(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        PlainAlpha(c.colours.data(), c.ages.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Count(state, 12);
}
BENCHMARK(BM_AlphaOverTimePlain)->Unit(benchmark::kMillisecond);

// As with alpha, the properties are left as constructed and PlainFrames fixes a 4 by 4 sheet of 16
// cells, so a change of defaults must be carried over there.
void BM_TextureFrameOverTimeUpdate(benchmark::State& state)
{
    LookChannels& c = Data();
    slParticleModuleTextureFrameOverTimeProperties props;
    for (auto _ : state)
    {
        slParticleModuleTextureFrameOverTime::UpdateRange(props, c.ages.data(), c.frames.data(), kParticles, false);
        benchmark::ClobberMemory();
    }
    // 8 bytes: a float age read and a frame of four bytes written.
    Count(state, 8);
}
BENCHMARK(BM_TextureFrameOverTimeUpdate)->Unit(benchmark::kMillisecond);

void BM_TextureFrameOverTimePlain(benchmark::State& state)
{
    LookChannels& c = Data();
    for (auto _ : state)
    {
        PlainFrames(c.frames.data(), c.ages.data(), kParticles);
        benchmark::ClobberMemory();
    }
    Count(state, 8);
}
BENCHMARK(BM_TextureFrameOverTimePlain)->Unit(benchmark::kMillisecond);

// a = b + s c over three arrays of 12 M floats (48 MB each).
void BM_StreamTriad(benchmark::State& state)
{
    BenchStreamTriad(state, 3 * size_t(kParticles));
}
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);
}  // namespace

namespace
{
constexpr uint32_t kShells = 512;

// An effect whose first emitter's particles each carry an instance of the second, and one
// instance of the first with its particles in place.
struct Firework
{
    // Order matters: the modules are started before emitters are made from class ids, the emitters
    // join the effect before it is prepared, and the instance is created from the prepared
    // emitter.
    Firework()
    {
        // With one sub-emitter per particle, at most 513 emitter instances live at once: the
        // shells' own and 512 carried ones.
        factory.SetInstanceCapacity(1024);
        slParticleModules_Startup();
        effect.SetName("firework");
        shells = MakeEmitter(kShells, {0, 1, 26});
        auto* stars = MakeEmitter(4, {0, 1});
        effect.AddComponent(shells);
        effect.AddComponent(stars);
        // MakeEmitter does not hand back the modules it creates, so the super emitter is looked up
        // by type. The id list for shells has to yield one, because super is used straight after.
        for (int32_t m = 0; m < shells->GetModuleCount(); ++m)
            if (auto* found = dynamic_cast<slParticleModuleSuperEmitter*>(shells->GetModule(m)))
                super = found;
        // Index 1 is the stars emitter, the second added to the effect; swapping the AddComponent
        // calls would make the shells refer to themselves.
        super->SetEmitterIndex(1);
        utlRandom random;
        // A fixed seed prepares the effect from the same random sequence in both super emitter
        // benchmarks.
        utlRandom_Seed(&random, 666);
        effect.PrepareComponents(&random);
        instance = static_cast<slParticleEmitterInstance*>(shells->CreateComponentInstance(nullptr, nullptr));
        // The particles are allocated directly, without a spawn pass, so Create runs the super
        // emitter module and no other.
        instance->GetGroup().Allocate(kShells);
    }
    // The instance goes before the modules are shut down, since its particles belong to an emitter
    // built from them.
    ~Firework()
    {
        shells->DestroyComponentInstance(instance);
        slParticleModules_Shutdown();
    }
    static slParticleEmitterPrototype* MakeEmitter(int32_t capacity, std::initializer_list<int32_t> modules)
    {
        auto* emitter = new slParticleEmitterPrototype();
        emitter->SetParticleDataType(slParticleDataType_Sprite);
        emitter->maxParticles = capacity;
        emitter->required.duration = -1.0f;
        emitter->required.spawnRateMin = slEvaluator<float>::Constant(10.0f);
        emitter->required.spawnRateMax = slEvaluator<float>::Constant(10.0f);
        for (int32_t id : modules)
            slCreateParticleModuleByClassID(emitter, uint32_t(id));
        // Finalise comes last, once the data type, capacity, required values and modules are in
        // place.
        emitter->Finalise();
        return emitter;
    }
    // Every particle marked, then given its sub-emitter.
    void Create()
    {
        super->Spawn(instance, &instance->GetGroup(), kStep, 0, kShells, maMatrix4x4_Identity, still);
        super->Update(instance, &instance->GetGroup(), kStep, 0, kShells, nullptr, maMatrix4x4_Identity);
    }
    // Every sub-emitter stopped, finished and freed.
    void Clear()
    {
        // Kill must come first, and the two sub-emitter passes then retire what it stopped.
        // Skipping this between rounds would start the next Create on particles that still carry a
        // sub-emitter.
        super->Kill(instance, &instance->GetGroup(), 0, kShells);
        instance->PostUpdateSubEmitters(kStep);
        instance->UpdateSubEmitters(0.0f);
    }

    // Declared ahead of effect so that it is built first and, as members are destroyed in reverse,
    // outlives it.
    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> factory;
    slEffectPrototype effect{nullptr};
    slParticleEmitterPrototype* shells = nullptr;
    slParticleModuleSuperEmitter* super = nullptr;
    slParticleEmitterInstance* instance = nullptr;
    const float still[3] = {0.0f, 0.0f, 0.0f};
};
}  // namespace

void BM_SuperEmitterCreate(benchmark::State& state)
{
    Firework firework;
    for (auto _ : state)
    {
        firework.Create();
        // Clearing is needed before the next round but is not the work measured, so the clock
        // stops for it. Handling 512 particles per iteration spreads the cost of pausing and
        // resuming.
        state.PauseTiming();
        firework.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kShells));
}
BENCHMARK(BM_SuperEmitterCreate)->Unit(benchmark::kMicrosecond);

// Create runs once before the loop, so the timed Update finds sub-emitters already in place and
// measures moving them. They are cleared after the loop, before the destructor destroys the
// instance that carries them.
void BM_SuperEmitterMove(benchmark::State& state)
{
    Firework firework;
    firework.Create();
    for (auto _ : state)
    {
        firework.super->Update(firework.instance, &firework.instance->GetGroup(), kStep, 0, kShells, nullptr,
                               maMatrix4x4_Identity);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kShells));
    firework.Clear();
}
BENCHMARK(BM_SuperEmitterMove)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
