// Attribute access by path against direct member access; type look-up by name
// against std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database/DB_Registration.h"

namespace
{
// Measures what reaching an object's members through registered names costs beside plain C++
// access, and how the registry finds a type beside a hash map and a linear walk. The attribute
// benchmarks come in pairs that do the same job on one shared aircraft: the direct one also
// formats or parses text where the path one does, so the difference is the cost of the path. The
// look-up benchmarks share one list of names and step through it in the same way.
struct bnWaypoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class bnAircraft : public dbNamedObject
{
    // Goes with the DB_REGISTER_CLASS block below. The benchmarks name members in strings such as
    // "Waypoints[2].x", so renaming one means changing its DB_ATTRIBUTE line and those strings as
    // well.
    DB_DECLARE_CLASS(bnAircraft);
    int Ammunition = 250;
    float Speed = 120.0f;
    float Altitude = 900.0f;
    float Fuel = 0.75f;
    int Squadron = 3;
    crString Callsign;
    dbVector<bnWaypoint> Waypoints;
};
}  // namespace

DB_REGISTER_STRUCT(bnWaypoint)
{
    DB_ATTRIBUTE(x);
    DB_ATTRIBUTE(y);
    DB_ATTRIBUTE(z);
}

DB_REGISTER_CLASS(bnAircraft, dbNamedObject)
{
    DB_ATTRIBUTE(Ammunition);
    DB_ATTRIBUTE(Speed);
    DB_ATTRIBUTE(Altitude);
    DB_ATTRIBUTE(Fuel);
    DB_ATTRIBUTE(Squadron);
    DB_ATTRIBUTE(Callsign);
    DB_ATTRIBUTE(Waypoints);
}

namespace
{
// The types are resolved before the aircraft is used. All benchmarks get the same static object,
// so a value written by one is still there for the next. Four waypoints make index 2 valid in the
// paths.
bnAircraft* bn_MakeAircraft()
{
    dbTypeManager::Instance()->ResolveAll();
    static bnAircraft aircraft;
    aircraft.Waypoints.resize(4);
    return &aircraft;
}

// --- get and set of a nested float --------------------------------------------------

void BM_Direct_GetFloat(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    for (auto _ : state)
    {
        // Makes the compiler assume the pointer may have changed, so the member is read again in
        // each iteration.
        benchmark::DoNotOptimize(aircraft);
        char text[64];
        std::snprintf(text, sizeof(text), "%.3f", double(aircraft->Waypoints[2].x));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Direct_GetFloat);

void BM_Path_GetFloat(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    for (auto _ : state)
    {
        char text[64];
        aircraft->GetAttributeText("Waypoints[2].x", text, sizeof(text));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Path_GetFloat);

void BM_Direct_SetFloat(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    const char* text = "12.5";
    for (auto _ : state)
    {
        // Hides the constant text from the optimiser, which could otherwise do the conversion once
        // or at compile time.
        benchmark::DoNotOptimize(text);
        aircraft->Waypoints[2].x = std::strtof(text, nullptr);
        benchmark::DoNotOptimize(aircraft->Waypoints[2].x);
    }
}
BENCHMARK(BM_Direct_SetFloat);

void BM_Path_SetFloat(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(aircraft->SetAttributeText("Waypoints[2].x", "12.5"));
    }
}
BENCHMARK(BM_Path_SetFloat);

// --- address of a member (no text) ---------------------------------------------------

void BM_Direct_Address(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(aircraft);
        int* address = &aircraft->Squadron;
        benchmark::DoNotOptimize(*address);
    }
}
BENCHMARK(BM_Direct_Address);

void BM_Path_Address(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    dbObjectType* type = bnAircraft::GetStaticObjectType();
    for (auto _ : state)
    {
        // The address comes back untyped, so the cast has to match the declared type of Squadron,
        // which is int.
        int* address = static_cast<int*>(type->GetAttributeAddress(aircraft, "Squadron"));
        benchmark::DoNotOptimize(*address);
    }
}
BENCHMARK(BM_Path_Address);

void BM_Direct_SetInt(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    const char* text = "175";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(text);
        aircraft->Ammunition = int(std::strtol(text, nullptr, 10));
        benchmark::DoNotOptimize(aircraft->Ammunition);
    }
}
BENCHMARK(BM_Direct_SetInt);

void BM_Path_SetInt(benchmark::State& state)
{
    bnAircraft* aircraft = bn_MakeAircraft();
    for (auto _ : state)
        benchmark::DoNotOptimize(aircraft->SetAttributeText("Ammunition", "175"));
}
BENCHMARK(BM_Path_SetInt);

// --- type look-up by name --------------------------------------------------------------

constexpr int kTypeCount = 400;

const std::vector<std::string>& bn_TypeNames()
{
    static std::vector<std::string> names;
    // The types are created on the first call only; later benchmarks reuse the list and do not
    // register the names again. It stores the name each type reports, which can differ from the
    // text passed in with its "class " prefix.
    if (names.empty())
    {
        dbTypeManager* manager = dbTypeManager::Instance();
        for (int i = 0; i < kTypeCount; ++i)
        {
            char name[64];
            std::snprintf(name, sizeof(name), "class aiBenchType%03d", i);
            dbObjectType* type = manager->CreateObjectType(manager->GetTypeInfo(name, 16), nullptr, false);
            names.push_back(type->GetTypeName());
        }
    }
    return names;
}

void BM_Registry_FindObjectType(benchmark::State& state)
{
    const std::vector<std::string>& names = bn_TypeNames();
    dbTypeManager* manager = dbTypeManager::Instance();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager->FindObjectType(names[i].c_str()));
        // 7 and 400 have no common factor, so all 400 names come up before one repeats, and
        // neighbours in the list are not asked for in a row.
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_Registry_FindObjectType);

void BM_UnorderedMap_Find(benchmark::State& state)
{
    const std::vector<std::string>& names = bn_TypeNames();
    dbTypeManager* manager = dbTypeManager::Instance();
    // The keys are views into the strings of the static list, which stays unchanged once filled,
    // so they remain valid for the life of the map.
    std::unordered_map<std::string_view, dbObjectType*> map;
    for (const std::string& name : names)
        map.emplace(name, manager->FindObjectType(name.c_str()));
    size_t i = 0;
    for (auto _ : state)
    {
        // Same input as the registry: a zero-terminated name.
        auto found = map.find(std::string_view(names[i].c_str()));
        benchmark::DoNotOptimize(found);
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_UnorderedMap_Find);

// A linear walk with string comparisons, as a registry without an index would do.
void BM_LinearWalk_Find(benchmark::State& state)
{
    const std::vector<std::string>& names = bn_TypeNames();
    dbTypeManager* manager = dbTypeManager::Instance();
    // Collected after bn_TypeNames has run, so the 400 types are included. The walk also passes
    // other registered types, and costs up to two comparisons for each type before the match.
    std::vector<dbObjectType*> types;
    for (size_t t = 0; t < manager->GetObjectTypeCount(); ++t)
        types.push_back(manager->GetObjectType(t));
    size_t i = 0;
    for (auto _ : state)
    {
        const char* name = names[i].c_str();
        dbObjectType* found = nullptr;
        for (dbObjectType* type : types)
        {
            if (std::strcmp(type->GetTypeName(), name) == 0 || std::strcmp(type->GetDisplayName(), name) == 0)
            {
                found = type;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_LinearWalk_Find);
}  // namespace

BENCHMARK_MAIN();
