// The memory-bandwidth peer of the batch benchmarks: a = b + s c over three streams of n floats.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline void BenchStreamTriad(benchmark::State& state, size_t n)
{
    std::vector<float> a(n), b(n, 1.0f), c(n, 0.5f);
    const float s = 3.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            a[i] = b[i] + s * c[i];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n * 12));
}
