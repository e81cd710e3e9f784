// The script machine's dispatch loop against Lua 5.1 running the same loop: an arithmetic loop
// (registers), and the same loop keeping its sum in an object property (host get and set
// opcodes against a Lua table field). Items are loop iterations. Native calls: a loop of
// EXTERNAL calls with two arguments against the same native called directly from C++ (its
// argument list built each call) and against Lua calling a C function; items are calls.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"

namespace
{
constexpr int32_t kIterations = 10000;

void Emit(std::vector<uint8_t>& code, std::initializer_list<uint8_t> bytes)
{
    code.insert(code.end(), bytes);
}

// Writes six bytes: the opcode, the operand type and the value, low byte first. 10000 is 0x2710,
// so its bytes are 10 27 00 00 in hex. The cast to unsigned keeps the shifts well defined for
// negative values.
void EmitPushSInt(std::vector<uint8_t>& code, int32_t value)
{
    const uint32_t bits = uint32_t(value);
    Emit(code, {pdrOpcode_Push, pdrPush_SInteger, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)});
}

// r0 = n; r1 = 0; loop: r1 = r1 + r0 * 2 - 1 (or the property "sum" of "this"); r0 = r0 - 1; while r0.
std::vector<uint8_t> LoopCode(bool property)
{
    std::vector<uint8_t> code;
    EmitPushSInt(code, kIterations);
    // Storing leaves the value on the stack, so a pop has to follow to keep the stack level.
    Emit(code, {pdrOpcode_StoreToRegister, 0, pdrOpcode_Pop});
    EmitPushSInt(code, 0);
    Emit(code, {pdrOpcode_StoreToRegister, 1, pdrOpcode_Pop});
    // The loop's byte offset from the start of the code, 18 here: two six-byte pushes and two
    // three-byte stores come before it. Changing that prologue moves the target by itself.
    const uint16_t top = uint16_t(code.size());
    if (property)
        Emit(code, {pdrOpcode_FirstHost});
    else
        Emit(code, {pdrOpcode_Push, pdrPush_Register, 1});
    Emit(code, {pdrOpcode_Push, pdrPush_Register, 0});
    EmitPushSInt(code, 2);
    // The stack holds the sum, n and 2, so multiplying first gives sum + n * 2. The first register
    // pass computes 0 + 10000 * 2 - 1 = 19999, and the full loop ends at 10000 squared, which fits
    // 32 bits.
    Emit(code, {pdrOpcode_Multiply, pdrOpcode_Add});
    EmitPushSInt(code, 1);
    Emit(code, {pdrOpcode_Subtract});
    // The host opcode pops the value itself, so only the register form needs an explicit pop.
    if (property)
        Emit(code, {pdrOpcode_FirstHost + 1});
    else
        Emit(code, {pdrOpcode_StoreToRegister, 1, pdrOpcode_Pop});
    Emit(code, {pdrOpcode_Push, pdrPush_Register, 0});
    EmitPushSInt(code, 1);
    // No pop follows this store: the decremented counter stays on the stack as the condition
    // JumpIf consumes. The loop falls through to the end when it reaches zero.
    Emit(code, {pdrOpcode_Subtract, pdrOpcode_StoreToRegister, 0, pdrOpcode_JumpIf, uint8_t(top), uint8_t(top >> 8)});
    Emit(code, {pdrOpcode_End});
    return code;
}

// Built once, so the property handlers do not construct a name on every opcode.
const pdrString& SumName()
{
    static const pdrString name("sum");
    return name;
}

void RunMachine(benchmark::State& state, bool property)
{
    // The property pool must exist before any script object does. The inner block makes the
    // object, machine and heap go away before the pool is destroyed below.
    pdrScriptObjectPropertyPool::CreateInstance(256);
    {
        // 1024 eight-byte words are the 8192 bytes given to the pool; the element type provides
        // the alignment.
        std::unique_ptr<uint64_t[]> buffer(new uint64_t[1024]);
        memGarbageCollectedPool heap(buffer.get(), 8192, 64);
        pdrVirtualMachine machine(nullptr, 128, 32, 256);
        // The heap is declared before the machine, so it is destroyed after it and the pointer
        // stays valid throughout.
        machine.SetHeap(&heap);
        // 18 pushes this.sum, 19 pops a value into this.sum.
        machine.SetOpcodeHandler(pdrOpcode_FirstHost, [](pdrCallContext& context) {
            context.Push(context.GetThis().GetScriptObject()->GetProperty(SumName()));
        });
        machine.SetOpcodeHandler(pdrOpcode_FirstHost + 1, [](pdrCallContext& context) {
            context.GetThis().GetScriptObject()->SetProperty(SumName(), context.Pop());
        });
        const std::vector<uint8_t> code = LoopCode(property);
        pdrProgram program(code.data(), uint32_t(code.size()));
        pdrScriptObject object;
        // A second property beside the sum, mirrored by the field of the same name in the Lua
        // table.
        object.SetProperty("other", pdrOperand(int32_t(0)));
        object.SetProperty("sum", pdrOperand(int32_t(0)));
        const pdrOperand self(&object);
        for (auto _ : state)
        {
            if (machine.RunCode(&program, nullptr, self) != pdrStatus_Finished)
                state.SkipWithError("the loop did not finish");
        }
        benchmark::DoNotOptimize(object.GetProperty("sum").GetInt());
        state.SetItemsProcessed(state.iterations() * kIterations);
    }
    pdrScriptObjectPropertyPool::DestroyInstance();
}

// The source must define a global function Loop that takes the iteration count. A C function
// passed as add becomes the Lua global of that name.
void RunLua(benchmark::State& state, const char* source, lua_CFunction add = nullptr)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (add != nullptr)
        lua_register(lua, "add", add);
    if (luaL_dostring(lua, source) != 0)
    {
        // The message must be read before lua_close, which frees the string.
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    for (auto _ : state)
    {
        lua_getglobal(lua, "Loop");
        lua_pushinteger(lua, kIterations);
        // The call replaces the function and its argument with one value, the result or an error
        // message, so the single pop below balances the stack in both cases.
        if (lua_pcall(lua, 1, 1, 0) != 0)
            state.SkipWithError("the Lua loop failed");
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    state.SetItemsProcessed(state.iterations() * kIterations);
    lua_close(lua);
}

// Shared by both natives, so each call has a visible effect. One loop adds 50,005,000 for the
// counter and 10,000 for the ones.
int64_t g_nativeSum = 0;

bool NativeAdd(pdrArgumentList& arguments, pdrCallContext& context)
{
    // With a count other than two the sum is left untouched, and the native still returns true.
    if (!context.GetVirtualMachine()->Assert(arguments.GetCount() == 2, "Expected %d parameter(s), received %d\n", 2,
                                             int32_t(arguments.GetCount())))
        return true;
    g_nativeSum += arguments.Get(0).GetInt() + arguments.Get(1).GetInt();
    return true;
}

int LuaAdd(lua_State* lua)
{
    g_nativeSum += lua_tointeger(lua, 1) + lua_tointeger(lua, 2);
    // The number of Lua results; the loop calls add as a statement and expects none.
    return 0;
}

void BM_NativeCall_Machine(benchmark::State& state)
{
    pdrScriptObjectPropertyPool::CreateInstance(256);
    {
        pdrVirtualMachine machine(nullptr, 128, 32, 256);
        // The handle is written into the bytecode, so it must stay registered until the last run
        // is over.
        const uint32_t handle = pdrNative_Register(&NativeAdd);
        // r0 = n; loop: add(r0, 1); r0 = r0 - 1; while r0.
        std::vector<uint8_t> code;
        EmitPushSInt(code, kIterations);
        Emit(code, {pdrOpcode_StoreToRegister, 0, pdrOpcode_Pop});
        const uint16_t top = uint16_t(code.size());
        EmitPushSInt(code, 1);
        Emit(code, {pdrOpcode_Push, pdrPush_Register, 0});
        // The argument count goes on top of the arguments, which were pushed last first: 1, then
        // r0. The call opcode carries the handle as four bytes, low byte first.
        EmitPushSInt(code, 2);
        Emit(code, {pdrOpcode_Call, pdrCall_External, uint8_t(handle), uint8_t(handle >> 8), uint8_t(handle >> 16),
                    uint8_t(handle >> 24)});
        Emit(code, {pdrOpcode_Push, pdrPush_Register, 0});
        EmitPushSInt(code, 1);
        Emit(code, {pdrOpcode_Subtract, pdrOpcode_StoreToRegister, 0, pdrOpcode_JumpIf, uint8_t(top), uint8_t(top >> 8)});
        Emit(code, {pdrOpcode_End});
        pdrProgram program(code.data(), uint32_t(code.size()));
        for (auto _ : state)
        {
            if (machine.RunCode(&program, nullptr, pdrOperand()) != pdrStatus_Finished)
                state.SkipWithError("the loop did not finish");
        }
        benchmark::DoNotOptimize(g_nativeSum);
        state.SetItemsProcessed(state.iterations() * kIterations);
        pdrNative_Unregister(handle);
    }
    pdrScriptObjectPropertyPool::DestroyInstance();
}

void BM_NativeCall_Direct(benchmark::State& state)
{
    pdrScriptObjectPropertyPool::CreateInstance(256);
    {
        pdrVirtualMachine machine(nullptr, 128, 32, 256);
        // NativeAdd reaches the machine's Assert through its context, so even a direct call needs
        // a live machine behind it.
        pdrCallContext& context = *machine.GetCurrentContext();
        pdrNativeFunction function = &NativeAdd;
        // Hides the pointer's value from the optimiser, so the call stays indirect and is not
        // inlined.
        benchmark::DoNotOptimize(function);
        for (auto _ : state)
        {
            for (int32_t n = kIterations; n != 0; --n)
            {
                // A new list for each call, because Append accumulates: a reused one would hold
                // four arguments the second time and fail the count check.
                pdrArgumentList arguments;
                arguments.Append(pdrOperand(n));
                arguments.Append(pdrOperand(int32_t(1)));
                function(arguments, context);
            }
        }
        benchmark::DoNotOptimize(g_nativeSum);
        state.SetItemsProcessed(state.iterations() * kIterations);
    }
    pdrScriptObjectPropertyPool::DestroyInstance();
}

void BM_NativeCall_Lua(benchmark::State& state)
{
    RunLua(state, "function Loop(n) while n ~= 0 do add(n, 1) n = n - 1 end return 0 end", &LuaAdd);
}

void BM_ScriptLoop_Machine(benchmark::State& state) { RunMachine(state, false); }
void BM_ScriptLoop_Lua(benchmark::State& state)
{
    // The sum is a Lua local, held in a VM register, which matches r1 in the script version.
    RunLua(state, "function Loop(n) local s = 0 while n ~= 0 do s = s + n * 2 - 1 n = n - 1 end return s end");
}
void BM_ScriptPropertyLoop_Machine(benchmark::State& state) { RunMachine(state, true); }
void BM_ScriptPropertyLoop_Lua(benchmark::State& state)
{
    // The table is an upvalue of Loop, so each pass pays for one field read and one field write,
    // like the two host opcodes.
    RunLua(state, "local t = { other = 0, sum = 0 }\n"
                  "function Loop(n) t.sum = 0 while n ~= 0 do t.sum = t.sum + n * 2 - 1 n = n - 1 end return t.sum end");
}
}  // namespace

BENCHMARK(BM_ScriptLoop_Machine);
BENCHMARK(BM_ScriptLoop_Lua);
BENCHMARK(BM_ScriptPropertyLoop_Machine);
BENCHMARK(BM_ScriptPropertyLoop_Lua);
BENCHMARK(BM_NativeCall_Machine);
BENCHMARK(BM_NativeCall_Direct);
BENCHMARK(BM_NativeCall_Lua);
BENCHMARK_MAIN();
