// Half conversion of vertex data: the library's packer against the F16C instruction.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>
#include <vector>

#include "PM_VertexPacking.h"

namespace
{
// Times two float-to-half conversions over the same 4096 inputs, one value at a time, so the
// library call can be set against a single hardware instruction.
constexpr size_t kValues = 4096;

std::vector<float> Inputs()
{
    std::vector<float> values(kValues);
    // Evenly spaced from -8 up to but not including 8, in steps of 1/256; index 2048 gives 0.
    for (size_t i = 0; i < kValues; ++i)
        values[i] = -8.0f + 16.0f * float(i) / float(kValues);
    return values;
}

// The attribute enables F16C for this function alone, so the CPU must have it; the 0 selects
// rounding to nearest.
__attribute__((target("f16c"))) uint16_t PeerHalf(float x)
{
    return uint16_t(_cvtss_sh(x, 0));
}

void BM_HalfOurs(benchmark::State& state)
{
    const std::vector<float> in = Inputs();
    std::vector<uint16_t> out(kValues);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kValues; ++i)
            out[i] = pmHalf_FromFloat(in[i]);
        // Exposing the buffer and clobbering memory keeps the stores from being optimised away.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}
BENCHMARK(BM_HalfOurs);

void BM_HalfPeerF16C(benchmark::State& state)
{
    const std::vector<float> in = Inputs();
    std::vector<uint16_t> out(kValues);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kValues; ++i)
            out[i] = PeerHalf(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}
BENCHMARK(BM_HalfPeerF16C);
}  // namespace

BENCHMARK_MAIN();
