// Attribute access on objects of types read from type files (values kept by name) against the
// same access on a compiled class (values at offsets), and the keyed look-up alone against
// std::unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "Database/DB_ProxyType.h"
#include "Database/DB_Registration.h"

namespace
{
// Carries the same attribute names and value types as the type bp_Object builds at run time, so
// both objects can be driven by the same calls.
class bpAircraft : public dbNamedObject
{
    DB_DECLARE_CLASS(bpAircraft);
    int Ammunition = 250;
    float Speed = 120.0f;
    float Altitude = 900.0f;
    float Fuel = 0.75f;
    int Squadron = 3;
    crString Callsign;
};
}  // namespace

DB_REGISTER_CLASS(bpAircraft, dbNamedObject)
{
    DB_ATTRIBUTE(Ammunition);
    DB_ATTRIBUTE(Speed);
    DB_ATTRIBUTE(Altitude);
    DB_ATTRIBUTE(Fuel);
    DB_ATTRIBUTE(Squadron);
    DB_ATTRIBUTE(Callsign);
}

namespace
{
// The first call builds both objects, whichever one is asked for. The benchmarks call it before
// their loops, so type creation is not timed.
dbNamedObject* bp_Object(bool proxy)
{
    static dbNamedObject* compiled = nullptr;
    static dbNamedObject* proxied = nullptr;
    if (compiled == nullptr)
    {
        dbTypeManager* types = dbTypeManager::Instance();
        dbObjectType* type = dbProxy_CreateObjectType(types, "bpProxyAircraft", 0, nullptr, "dbNamedObject");
        // Names are grouped by value type, so the order differs from the compiled class. The
        // benchmarks reach attributes by name, which makes the order irrelevant to them.
        for (const char* name : {"Ammunition", "Squadron"})
            type->AddAttribute(name, types->GetTypeInfoOf<int>(), 0, nullptr);
        for (const char* name : {"Speed", "Altitude", "Fuel"})
            type->AddAttribute(name, types->GetTypeInfoOf<float>(), 0, nullptr);
        type->AddAttribute("Callsign", types->GetTypeInfoOf<crString>(), 0, nullptr);
        // Comes after the last attribute is added and before the first object of the type is
        // created.
        types->ResolveAll();
        compiled = types->CreateObject("bpAircraft", "compiled");
        proxied = types->CreateObject("bpProxyAircraft", "proxied");
        // Both objects get equal values for the attributes the benchmarks read, Speed and Callsign
        // among them.
        for (dbNamedObject* object : {compiled, proxied})
        {
            object->SetAttributeText("Ammunition", "250");
            object->SetAttributeText("Speed", "120");
            object->SetAttributeText("Callsign", "Red Two");
        }
    }
    return proxy ? proxied : compiled;
}

void BM_GetFloat(benchmark::State& state)
{
    dbNamedObject* object = bp_Object(state.range(0) != 0);
    // The attribute is looked up once outside the loop, so only the value access through GetFloat
    // is measured.
    dbAttributeType* speed = object->GetObjectType()->FindAttribute("Speed");
    float value = 0.0f;
    for (auto _ : state)
    {
        speed->GetFloat(object->GetData(), &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetFloat)->ArgName("proxy")->Arg(0)->Arg(1);

// The keyed look-up a proxy value costs, in a hash map.
void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<std::string, float> values = {{"Ammunition", 250.0f}, {"Speed", 120.0f}, {"Altitude", 900.0f},
                                                     {"Fuel", 0.75f},        {"Squadron", 3.0f}, {"Callsign", 0.0f}};
    // The key is built ahead of the loop, so no string construction is counted, only hashing and
    // comparing.
    const std::string key = "Speed";
    for (auto _ : state)
    {
        // The result is used without comparing it to end(), which holds because "Speed" is among
        // the entries above.
        auto found = values.find(key);
        benchmark::DoNotOptimize(found->second);
    }
}
BENCHMARK(BM_UnorderedMapFind);

// Unlike BM_GetFloat, each iteration passes the attribute's name and a text value, so finding the
// attribute and converting the text are part of the cost.
void BM_SetAttributeText(benchmark::State& state)
{
    dbNamedObject* object = bp_Object(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(object->SetAttributeText("Speed", "130.5"));
}
BENCHMARK(BM_SetAttributeText)->ArgName("proxy")->Arg(0)->Arg(1);

void BM_GetAttributeText(benchmark::State& state)
{
    dbNamedObject* object = bp_Object(state.range(0) != 0);
    // "Red Two" needs 8 bytes with its terminator, so the text fits with room to spare.
    char text[64];
    for (auto _ : state)
    {
        object->GetAttributeText("Callsign", text, sizeof(text));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GetAttributeText)->ArgName("proxy")->Arg(0)->Arg(1);
}  // namespace

BENCHMARK_MAIN();
