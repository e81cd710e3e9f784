// The cloud intersection cache: one frame of pair queries (mostly hits, as perception asks the
// same pairs frame after frame) against a std::unordered_map keyed by the ordered pair with the
// same frame stamps and lifetime. The cloud query itself answers at once, so both measure the
// table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AI/World/AI_CloudIntersectionCache.h"
#include "Clouds/SL_Clouds.h"

namespace
{
constexpr int32_t kEntities = 1000;
constexpr int32_t kQueriesPerFrame = 800;

float ClearClouds(const maVector3D&, const maVector3D&, void*)
{
    return 0.0f;
}

// Pairs of a small squad watching each other plus scattered pairs, asked every frame.
std::vector<std::pair<int32_t, int32_t>> Queries()
{
    std::vector<std::pair<int32_t, int32_t>> queries;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < kQueriesPerFrame; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const int32_t a = int32_t((seed >> 8) % kEntities);
        seed = seed * 1664525u + 1013904223u;
        const int32_t b = int32_t((seed >> 8) % kEntities);
        queries.emplace_back(a, b);
    }
    return queries;
}

void BM_aiCloudIntersectionCache_Frame(benchmark::State& state)
{
    slClouds_SetOcclusionQuery(&ClearClouds, nullptr);
    const auto queries = Queries();
    aiCloudIntersectionCache cache(kEntities);
    float sum = 0.0f;
    int64_t misses = 0;
    for (auto _ : state)
    {
        for (const auto& query : queries)
            sum += cache.GetOcclusion(query.first, query.second);
        misses += cache.GetMisses();
        cache.NextFrame();
    }
    state.counters["misses_per_frame"] = double(misses) / double(state.iterations());
    state.counters["table_full"] = double(cache.GetTableFullCount());
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueriesPerFrame);
    slClouds_SetOcclusionQuery(nullptr, nullptr);
}
BENCHMARK(BM_aiCloudIntersectionCache_Frame);

void BM_UnorderedMap_Frame(benchmark::State& state)
{
    const auto queries = Queries();
    struct Value
    {
        float value;
        int32_t stamp;
    };
    std::unordered_map<uint64_t, Value> table;
    table.reserve(size_t(kEntities) * 2);
    const int32_t lifetime = 10;
    int32_t frame = 2 * lifetime + 1;
    float sum = 0.0f;
    const maVector3D origin(0.0f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        for (const auto& query : queries)
        {
            if (query.first == query.second)
                continue;
            const uint32_t k1 = uint32_t(query.first > query.second ? query.first : query.second);
            const uint32_t k2 = uint32_t(query.first > query.second ? query.second : query.first);
            Value& entry = table[(uint64_t(k1) << 32) | k2];
            if (frame - lifetime < entry.stamp)
            {
                sum += entry.value;
                continue;
            }
            entry.value = ClearClouds(origin, origin, nullptr);
            entry.stamp = int32_t(k2 % uint32_t(lifetime / 2)) + frame;
            sum += entry.value;
        }
        ++frame;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueriesPerFrame);
}
BENCHMARK(BM_UnorderedMap_Frame);
} // namespace

BENCHMARK_MAIN();
