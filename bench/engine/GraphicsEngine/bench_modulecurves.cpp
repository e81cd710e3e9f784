// Particle module curves and checks. EvaluateArray of each method over 10^6 particle ages against
// a loop of single evaluations of the same curve, and (for the constant curve, whose work is only
// moving data) against a STREAM-like triad over as many floats: the ratio to the triad says how
// far the curve is from the memory bound. The emitter compatibility test (factory lookups by
// name on an emitter of six modules) against a lookup in a precomputed table of held classes.
// Items are ages (curves) or class ids checked.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "Particles/Modules/SL_ModuleDefinition.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"

namespace
{
constexpr uint32_t kAges = 1000000;

const std::vector<float>& Ages()
{
    static const std::vector<float> ages = [] {
        std::vector<float> a(kAges);
        std::mt19937 random(1000);
        std::uniform_real_distribution<float> age(0.0f, 1.0f);
        for (float& v : a)
            v = age(random);
        return a;
    }();
    return ages;
}

// 0 constant, 1 a polynomial of eight terms, 2 eight keys.
slEvaluator<float> Curve(int64_t method)
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(int32_t(method));
    for (int i = 0; i < (method == 0 ? 1 : 8); ++i)
        curve.AddPoint(float(i % 3) - 0.5f, float(i) / 7.0f);
    return curve;
}

void BM_EvaluateArray(benchmark::State& state)
{
    const slEvaluator<float> curve = Curve(state.range(0));
    std::vector<float> out(kAges);
    for (auto _ : state)
    {
        curve.EvaluateArray(Ages().data(), out.data(), kAges, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAges);
}
BENCHMARK(BM_EvaluateArray)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_EvaluateLoop(benchmark::State& state)
{
    const slEvaluator<float> curve = Curve(state.range(0));
    std::vector<float> out(kAges);
    for (auto _ : state)
    {
        const float* ages = Ages().data();
        for (uint32_t i = 0; i < kAges; ++i)
            out[i] = curve.Evaluate(ages[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAges);
}
BENCHMARK(BM_EvaluateLoop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// a = b + s * c over 10^6 floats.
void BM_StreamTriad(benchmark::State& state)
{
    std::vector<float> a(kAges), c(kAges, 0.5f);
    const float* b = Ages().data();
    const float s = 3.0f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kAges; ++i)
            a[i] = b[i] + s * c[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAges);
}
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMicrosecond);

#define BENCH_MODULE_PROPERTY(P) P(crFloat32, Amount, 1.0f)
SL_MODULE_PROPERTY_BLOCK(BenchModuleProperties, BENCH_MODULE_PROPERTY)
template <int32_t Id>
class BenchModule : public slParticleModuleT<BenchModule<Id>, Id, BenchModuleProperties>
{
};

// A sprite emitter holding Location, Lifetime, Size, Color, Velocity and Gravity.
struct BenchEmitter
{
    BenchEmitter()
    {
        slParticleModuleTypeFactories_Startup<BenchModule>(
            std::make_integer_sequence<int32_t, slParticleModule_ClassCount>());
        for (uint32_t id : {0u, 1u, 2u, 5u, 7u, 27u})
            slCreateParticleModuleByClassID(&emitter, id);
        emitter.SetParticleDataType(slParticleDataType_Sprite);
    }
    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> factory;
    slParticleEmitterPrototype emitter;
};

BenchEmitter& Emitter()
{
    static BenchEmitter emitter;
    return emitter;
}

void BM_CompatibilityTest(benchmark::State& state)
{
    const slParticleEmitterPrototype& emitter = Emitter().emitter;
    crString text;
    for (auto _ : state)
        for (uint32_t id = 0; id < uint32_t(slParticleModule_ClassCount); ++id)
            benchmark::DoNotOptimize(slParticleModuleCheckEmitterCompatibility(text, &emitter, id));
    state.SetItemsProcessed(state.iterations() * slParticleModule_ClassCount);
}
BENCHMARK(BM_CompatibilityTest);

// The same verdicts from a mask of held classes and per-class exclusion and requirement masks.
void BM_CompatibilityTableLookup(benchmark::State& state)
{
    const slParticleEmitterPrototype& emitter = Emitter().emitter;
    uint32_t held = 0;
    for (int32_t id = 0; id < slParticleModule_ClassCount; ++id)
        held |= slParticleModuleEmitterHoldsClass(&emitter, id) ? 1u << id : 0u;
    uint32_t excludedBy[slParticleModule_ClassCount] = {};
    uint32_t needs[slParticleModule_ClassCount] = {};
    for (int32_t id = 0; id < slParticleModule_ClassCount; ++id)
    {
        for (int32_t holder = 0; holder < slParticleModule_ClassCount; ++holder)
            excludedBy[id] |= (slParticleModuleRows[holder].excludes >> id & 1u) << holder;
        for (int32_t r : slParticleModuleRows[id].required)
            needs[id] |= r >= 0 ? 1u << r : 0u;
    }
    const uint32_t flags = emitter.GetModuleSupportFlags();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(held);
        for (uint32_t id = 0; id < uint32_t(slParticleModule_ClassCount); ++id)
            benchmark::DoNotOptimize((flags & slParticleModuleRows[id].emitterFlag) != 0 &&
                                     (excludedBy[id] & held) == 0 && (needs[id] & ~held) == 0);
    }
    state.SetItemsProcessed(state.iterations() * slParticleModule_ClassCount);
}
BENCHMARK(BM_CompatibilityTableLookup);
}  // namespace

BENCHMARK_MAIN();
