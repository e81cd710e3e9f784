// The particle heap's allocate-and-free pairs against mimalloc (mi_malloc / mi_free): the same
// sequence of sizes from 2 KB to 40 KB, 64 blocks held at a time, freed oldest first. The ratio
// of the two rows is the comparison (ours / mimalloc).
#include <mimalloc.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Particles/System/SL_ParticleHeap.h"

namespace
{
constexpr int32_t kBenchHeapHeld = 64;

// Sizes spread over 2 KB to 40 KB by a fixed linear congruential sequence.
std::vector<uint32_t> benchHeap_Sizes()
{
    std::vector<uint32_t> sizes(4096);
    uint32_t x = 12345u;
    for (uint32_t& size : sizes)
    {
        x = x * 1664525u + 1013904223u;
        size = 2048u + (x >> 8) % (40960u - 2048u);
    }
    return sizes;
}

template <class Allocate, class Free>
void benchHeap_Pairs(benchmark::State& state, Allocate allocate, Free release)
{
    const std::vector<uint32_t> sizes = benchHeap_Sizes();
    std::vector<void*> held(kBenchHeapHeld, nullptr);
    size_t next = 0;
    int64_t pairs = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < 256; ++i)
        {
            void*& slot = held[next % kBenchHeapHeld];
            release(slot);
            slot = allocate(sizes[next % sizes.size()]);
            benchmark::DoNotOptimize(slot);
            ++next;
        }
        pairs += 256;
    }
    for (void*& slot : held)
    {
        release(slot);
        slot = nullptr;
    }
    state.SetItemsProcessed(pairs);
}

void BM_ParticleHeap(benchmark::State& state)
{
    slParticleHeap heap(6291456u);
    benchHeap_Pairs(
        state, [&heap](uint32_t size) { return heap.Allocate(size, 16); }, [&heap](void* p) { heap.Free(p); });
}

void BM_Mimalloc(benchmark::State& state)
{
    benchHeap_Pairs(
        state, [](uint32_t size) { return mi_malloc_aligned(size, 16); }, [](void* p) { mi_free(p); });
}

BENCHMARK(BM_ParticleHeap);
BENCHMARK(BM_Mimalloc);
}  // namespace

BENCHMARK_MAIN();
