// Script calls. A Lua loop calling a bound native function (argument count and kind checks
// through the environment's helpers) against the same loop with a bare Lua C function and
// against the direct C++ call; a bridge (the hook's chunk run again, then its function
// called by name) against a plain call by name.
#include <benchmark/benchmark.h>

#include <cstring>

extern "C" {
#include <lua.h>
}

#include "LUAScripting/LUA_ScriptEnvironment.h"

namespace
{
constexpr int32_t kCalls = 1000;

int BoundAdd(lua_State* state)
{
    luaScript_CheckArgumentCount(state, 2);
    const double a = luaScript_CheckNumber(state, 1);
    const double b = luaScript_CheckNumber(state, 2);
    return luaScript_PushNumber(state, a + b);
}

// The library's own minimum: no checks at all.
int BareAdd(lua_State* state)
{
    lua_pushnumber(state, lua_tonumber(state, 1) + lua_tonumber(state, 2));
    return 1;
}

__attribute__((noinline)) double DirectAdd(double a, double b)
{
    benchmark::ClobberMemory();
    return a + b;
}

const char kLoop[] = "function Loop(n) local s = 0 for i = 1, n do s = Add(s, i) end return s end";

void RunLoop(benchmark::State& state, luaNativeFunction add)
{
    luaScriptEnvironment environment(-1);
    luaCompiledScript script;
    environment.CompileScript("loop", kLoop, &script, true);
    luaScriptEnvironment_RegisterFunction(environment.GetEngine(), "", "Add", add, luaScript_GlobalsIndex);
    environment.RunScript(&script);
    double sum = 0;
    for (auto _ : state)
    {
        if (!environment.CallFunction("Loop", "i>d", kCalls, &sum))
            state.SkipWithError(environment.GetErrorMessage());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    environment.FreeScript(&script);
}

void BM_BoundCall_LuaLoopHelpers(benchmark::State& state) { RunLoop(state, BoundAdd); }
void BM_BoundCall_LuaLoopBare(benchmark::State& state) { RunLoop(state, BareAdd); }

void BM_BoundCall_DirectCpp(benchmark::State& state)
{
    for (auto _ : state)
    {
        double sum = 0;
        for (int32_t i = 1; i <= kCalls; ++i)
            sum = DirectAdd(sum, double(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// A hook script of the usual size: a bridge and a few helpers it defines each run.
const char kHook[] = "local function Report(id, text) lastReport = text .. id end\n"
                     "local function Bonus(id) return id % 7 end\n"
                     "function On_Dying_Bridge(id)\n"
                     "  deaths = (deaths or 0) + 1\n"
                     "  if id < 0 then Report(id, 'none ') end\n"
                     "  return deaths + Bonus(id)\n"
                     "end\n";

void BM_Bridge_RunScriptAndCall(benchmark::State& state)
{
    luaScriptEnvironment environment(-1);
    luaCompiledScript script;
    environment.CompileScript("(12)OnDying", kHook, &script, true);
    int32_t result = 0;
    for (auto _ : state)
    {
        if (!environment.RunScriptAndCall(&script, "On_Dying_Bridge", "i>i", 12, &result))
            state.SkipWithError(environment.GetErrorMessage());
        benchmark::DoNotOptimize(result);
    }
    state.counters["image bytes"] = double(script.size);
    environment.FreeScript(&script);
}

void BM_Bridge_CallByName(benchmark::State& state)
{
    luaScriptEnvironment environment(-1);
    luaCompiledScript script;
    environment.CompileScript("(12)OnDying", kHook, &script, true);
    environment.RunScript(&script);
    int32_t result = 0;
    for (auto _ : state)
    {
        if (!environment.CallFunction("On_Dying_Bridge", "i>i", 12, &result))
            state.SkipWithError(environment.GetErrorMessage());
        benchmark::DoNotOptimize(result);
    }
    environment.FreeScript(&script);
}
// The instruction limit's count hook (called every thousand instructions) against the same
// arithmetic loop with no hook at all (no limit, no interrupt check).
const char kSpin[] = "function Spin(n) local s = 0 for i = 1, n do s = s + i * 0.5 end return s end";
constexpr int32_t kSpinSteps = 100000;

void RunSpin(benchmark::State& state, uint64_t limit)
{
    luaScriptEnvironment environment(-1);
    environment.GetEngine()->SetInstructionLimit(limit);
    luaCompiledScript script;
    environment.CompileScript("spin", kSpin, &script, true);
    environment.RunScript(&script);
    double sum = 0;
    for (auto _ : state)
    {
        if (!environment.CallFunction("Spin", "i>d", kSpinSteps, &sum))
            state.SkipWithError(environment.GetErrorMessage());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSpinSteps);
    environment.FreeScript(&script);
}

void BM_InstructionLimit_Hooked(benchmark::State& state) { RunSpin(state, LuaScriptEngine::kDefaultInstructionLimit); }
void BM_InstructionLimit_NoHook(benchmark::State& state) { RunSpin(state, 0); }
} // namespace

BENCHMARK(BM_InstructionLimit_NoHook);
BENCHMARK(BM_InstructionLimit_Hooked);

BENCHMARK(BM_BoundCall_DirectCpp);
BENCHMARK(BM_BoundCall_LuaLoopBare);
BENCHMARK(BM_BoundCall_LuaLoopHelpers);
BENCHMARK(BM_Bridge_CallByName);
BENCHMARK(BM_Bridge_RunScriptAndCall);

BENCHMARK_MAIN();
