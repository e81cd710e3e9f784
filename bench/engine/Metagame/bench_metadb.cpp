// Record tables against a std::unordered_map of structs: finding a record by its key text
// and reading its fields. The table scans its slots in order (tables are small and keep the
// order records were added in); the map hashes the key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "Database/FW_Table.h"

namespace
{
struct Player
{
    char m_name[32];
    int32_t m_score;
    float m_speed;
};

std::string NameOf(int i)
{
    char name[32];
    std::snprintf(name, sizeof(name), "player_%04d", i);
    return name;
}

fwDataDefinition PlayerDefinition()
{
    fwDataDefinition definition;
    definition.AddField(crString("Name"), fwFieldType(fwFieldType_String), 32, true, true, crString());
    definition.AddField(crString("Score"), fwFieldType(fwFieldType_Integer), 4, false, false, crString());
    definition.AddField(crString("Speed"), fwFieldType(fwFieldType_Float), 4, false, false, crString());
    return definition;
}

void Fill(fwTable& table, std::unordered_map<std::string, Player>& map, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string name = NameOf(i);
        fwRecordItem item = table.AddRecord();
        item.SetFieldFromString(0u, name.c_str());
        item.SetInt(1u, i);
        item.SetFloat(2u, float(i) * 0.5f);
        Player player{};
        std::snprintf(player.m_name, sizeof(player.m_name), "%s", name.c_str());
        player.m_score = i;
        player.m_speed = float(i) * 0.5f;
        map.emplace(name, player);
    }
}

// Finds one of four records spread over the table per iteration and reads a field of it.
template <class Find>
void FindByKey(benchmark::State& state, Find find)
{
    const int count = int(state.range(0));
    fwTable table(crString("Players"), PlayerDefinition());
    std::unordered_map<std::string, Player> map;
    Fill(table, map, count);
    const std::string keys[4] = {NameOf(0), NameOf(count / 3), NameOf(2 * count / 3), NameOf(count - 1)};
    int k = 0;
    int64_t sum = 0;
    for (auto _ : state)
        sum += find(table, map, keys[k++ & 3].c_str());
    benchmark::DoNotOptimize(sum);
}

void BM_fwTable_FindRecord(benchmark::State& state)
{
    FindByKey(state, [](fwTable& table, const std::unordered_map<std::string, Player>&, const char* key) {
        return table.FindRecord(key).GetInt(1u);
    });
}

void BM_unorderedMap_Find(benchmark::State& state)
{
    // The lookup starts from a text, as the table's does.
    FindByKey(state, [](fwTable&, const std::unordered_map<std::string, Player>& map, const char* key) {
        return map.find(std::string(key))->second.m_score;
    });
}

// Reads two fields of one record of 64 per iteration: through the table's record item or
// straight from the struct.
template <class Read>
void ReadRecordFields(benchmark::State& state, Read read)
{
    fwTable table(crString("Players"), PlayerDefinition());
    std::unordered_map<std::string, Player> map;
    Fill(table, map, 64);
    const fwRecordItem item = table.GetRecordAt(17);
    const Player* player = &map.find(NameOf(17))->second;
    double sum = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(item);
        benchmark::DoNotOptimize(player);
        sum += read(item, *player);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_fwRecordItem_ReadFields(benchmark::State& state)
{
    ReadRecordFields(state, [](const fwRecordItem& item, const Player&) { return item.GetInt(1u) + item.GetFloat(2u); });
}

void BM_fwRecordItem_ReadFieldsByName(benchmark::State& state)
{
    ReadRecordFields(state,
                     [](const fwRecordItem& item, const Player&) { return item.GetInt("Score") + item.GetFloat("Speed"); });
}

void BM_struct_ReadFields(benchmark::State& state)
{
    ReadRecordFields(state, [](const fwRecordItem&, const Player& player) { return player.m_score + player.m_speed; });
}
}

BENCHMARK(BM_fwTable_FindRecord)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_unorderedMap_Find)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_fwRecordItem_ReadFields);
BENCHMARK(BM_fwRecordItem_ReadFieldsByName);
BENCHMARK(BM_struct_ReadFields);
BENCHMARK_MAIN();
