// The "Statistics" table as the statistics behaviour builds it at its node's activation: the old
// table removed, the table made and its 75 records of name and whole value filled from the local
// player's statistics, against a plain loop that formats the same 75 names and values into fixed
// text arrays ("over_plain_loop", the ratio of the same run). Microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "FrontEnd/Screens/FE_StatisticsBehaviour.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"

namespace
{
double g_plainSeconds = 0.0;

struct StatisticsBench
{
    StatisticsBench()
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        meGameState* state = meGameState::CreateInstance();
        meStatisticsCollector& collector = *state->GetStatisticsCollector();
        collector.BeginMissionRecords(nullptr);
        collector.CreateEntityRecord(4);
        collector.RegisterLocalPlayer(4, 1);
        for (int32_t id = 0; id < meStatistic_StoredCount; ++id)
            collector.AddToLocalPlayerStatistic(id, float(id) * 1.7f);
    }
};

StatisticsBench& Bench()
{
    static StatisticsBench bench;
    return bench;
}

template <typename Build>
double RunBuilds(benchmark::State& state, Build build)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        build();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return state.iterations() > 0 ? seconds / double(state.iterations()) : 0.0;
}

void BM_PlainLoop(benchmark::State& state)
{
    Bench();
    struct Row
    {
        char name[muloStatisticsBehaviour::kTextBytes];
        char value[muloStatisticsBehaviour::kTextBytes];
    };
    std::vector<Row> rows;
    const meStatisticsCollector& collector = *meGameState::GetStatistics();
    g_plainSeconds = RunBuilds(state, [&] {
        rows.clear();
        rows.resize(meStatistic_Count);
        for (int32_t id = 0; id < meStatistic_Count; ++id)
        {
            std::snprintf(rows[size_t(id)].name, sizeof(rows[0].name), "%s", meStatisticsDatabase::GetStatisticName(id));
            std::snprintf(rows[size_t(id)].value, sizeof(rows[0].value), "%i",
                          muloStatistics_WholeValue(collector.GetLocalPlayerStatistic(id)));
        }
        benchmark::DoNotOptimize(rows.data());
    });
}

void BM_StatisticsTable(benchmark::State& state)
{
    Bench();
    const double seconds = RunBuilds(state, [] { muloStatistics_BuildTable(); });
    if (g_plainSeconds > 0.0)
        state.counters["over_plain_loop"] = seconds / g_plainSeconds;
}
} // namespace

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StatisticsTable)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
