// Damage hot paths, once per hit: the damage factor lookup (a scan of at most 30 rules with a
// membership scan of both lists) against a hash map of every covered (attacker, victim) pair,
// and the explosion spread (the 8 nearest of up to 128 hit locations) against a full sort.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AI/Damage/AI_DamageFactors.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/World/AI_EntityList.h"

namespace
{
constexpr int32_t kRules = 30;
constexpr int32_t kMembers = 8;

// Builds the same rules twice, once in the manager and once as a hash map. Attackers run from 1000
// to 1239 and victims from 5000 to 5239 with no id in two rules, so the 30 rules give 30 x 8 x 8 =
// 1,920 distinct pairs and no emplace meets a duplicate.
struct Rules
{
    Rules()
    {
        aiDamageFactorManager::CreateInstance();
        manager = aiDamageFactorManager::GetInstance();
        manager->SetCheckNewLists(false);
        for (int32_t r = 0; r < kRules; ++r)
        {
            std::string attackers, victims;
            for (int32_t m = 0; m < kMembers; ++m)
            {
                attackers += std::to_string(1000 + r * kMembers + m) + ",";
                victims += std::to_string(5000 + r * kMembers + m) + ",";
            }
            // Rule r takes the list ids 2r and 2r + 1, which are also the positions in the vector.
            // The vector keeps the lists alive as long as the rules.
            lists.push_back(std::make_unique<aiEntityList>(2 * r, attackers.c_str()));
            lists.push_back(std::make_unique<aiEntityList>(2 * r + 1, victims.c_str()));
            manager->SetDamageFactor(lists[size_t(2 * r)].get(), lists[size_t(2 * r + 1)].get(), 0.5f + float(r));
            for (int32_t a = 0; a < kMembers; ++a)
                for (int32_t v = 0; v < kMembers; ++v)
                {
                    // Attacker in the high half, victim in the low half. The lookup in the hash
                    // benchmark must build its key the same way.
                    const uint64_t key = (uint64_t(uint32_t(1000 + r * kMembers + a)) << 32) |
                                         uint32_t(5000 + r * kMembers + v);
                    pairs.emplace(key, 0.5f + float(r));
                }
        }
    }
    aiDamageFactorManager* manager = nullptr;
    std::vector<std::unique_ptr<aiEntityList>> lists;
    std::unordered_map<uint64_t, float> pairs;
};

Rules& GetRules()
{
    static Rules rules;
    return rules;
}

// Hits alternate between a pair of the last rule and a pair no rule covers: the scan's worst cases.
const int32_t kSources[2] = {1000 + (kRules - 1) * kMembers + 3, 42};
// Index 0 is attacker 1235 against victim 5237, both in rule 29 with the factor 29.5. Index 1 is
// 42 against 43, which appear in no list.
const int32_t kTargets[2] = {5000 + (kRules - 1) * kMembers + 5, 43};

void BM_DamageFactorRuleScan(benchmark::State& state)
{
    Rules& rules = GetRules();
    uint32_t i = 0;
    for (auto _ : state)
    {
        // The low bit of the counter switches between the covered and the uncovered pair on each
        // iteration.
        benchmark::DoNotOptimize(rules.manager->FindFactor(kSources[i & 1], kTargets[i & 1]));
        ++i;
    }
}
BENCHMARK(BM_DamageFactorRuleScan);

void BM_DamageFactorHashBaseline(benchmark::State& state)
{
    Rules& rules = GetRules();
    uint32_t i = 0;
    for (auto _ : state)
    {
        const uint64_t key = (uint64_t(uint32_t(kSources[i & 1])) << 32) | uint32_t(kTargets[i & 1]);
        const auto found = rules.pairs.find(key);
        // A pair without a rule counts as factor 1, which leaves damage unchanged.
        benchmark::DoNotOptimize(found != rules.pairs.end() ? found->second : 1.0f);
        ++i;
    }
}
BENCHMARK(BM_DamageFactorHashBaseline);

// Hit locations with made-up squared distances. The fixed seed gives both spread benchmarks the
// same candidates for the same count.
struct Candidates
{
    explicit Candidates(int32_t count) : ids(size_t(count)), squared(size_t(count))
    {
        uint32_t seed = 77;
        for (int32_t i = 0; i < count; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            ids[size_t(i)] = i;
            // The upper 24 bits of the seed fit a float exactly and give a distance from 0 up to,
            // but not including, 20, the radius both benchmarks use.
            const float d = float(seed >> 8) / float(1u << 24) * 20.0f;
            squared[size_t(i)] = d * d;
        }
    }
    std::vector<int32_t> ids;
    std::vector<float> squared;
};

void BM_SphereSpreadNearest8(benchmark::State& state)
{
    const Candidates candidates(int32_t(state.range(0)));
    evEvent_DamageEffect record;
    for (auto _ : state)
    {
        // The last three arguments match the baseline's numbers: radius 20, with damage falling
        // from 100 at the centre to 10 at the edge.
        benchmark::DoNotOptimize(FillDamageFromCandidates(record, candidates.ids.data(), candidates.squared.data(),
                                                          int32_t(candidates.ids.size()), 20.0f, 100.0f, 10.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SphereSpreadNearest8)->Arg(10)->Arg(128);

// The same result through a full std::sort of every candidate.
void BM_SphereSpreadFullSortBaseline(benchmark::State& state)
{
    const Candidates candidates(int32_t(state.range(0)));
    evEvent_DamageEffect record;
    // Allocated once outside the loop, so the baseline is not charged for memory.
    std::vector<std::pair<float, int32_t>> sorted(candidates.ids.size());
    for (auto _ : state)
    {
        // Refilled on every pass, because the sort leaves the array ordered and a second sort of
        // it would measure a different case.
        for (size_t i = 0; i < sorted.size(); ++i)
            sorted[i] = {std::sqrt(candidates.squared[i]), candidates.ids[i]};
        // Pairs order by distance and then by id, so equal distances still give a fixed order.
        std::sort(sorted.begin(), sorted.end());
        const size_t n = std::min<size_t>(sorted.size(), evDamage_PairCount);
        for (size_t i = 0; i < n; ++i)
        {
            record.m_hitLocations[i] = sorted[i].second;
            // Linear falloff over the radius: a distance of 5 is a quarter of 20 and gives 100 -
            // 22.5 = 77.5. The clamp holds anything beyond the radius at 10.
            record.m_hitLocationDamages[i] = 100.0f + std::clamp(sorted[i].first / 20.0f, 0.0f, 1.0f) * -90.0f;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SphereSpreadFullSortBaseline)->Arg(10)->Arg(128);
}  // namespace

BENCHMARK_MAIN();
