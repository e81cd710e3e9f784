// A button's 20-instruction script run per event: the clip action matched, its run queued and
// performed through the UI executor (the frame context, the executor's run with its profiling
// scope and the machine), against Lua 5.1 calling a function of the same work per event and
// against the machine's own run of the same code without the UI around it. Items are events.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_Program.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Resources/QLN_Sprite.h"

namespace
{
// r0 = 7; r1 = r0 * 3 + 1; when r1 == 22 push and drop a text; read r1 back.
const char k_script[] = "PUSH SINTEGER 7\n"
                        "STORETOREGISTER 0\n"
                        "POP\n"
                        "PUSH REGISTER 0\n"
                        "PUSH SINTEGER 3\n"
                        "MULTIPLY\n"
                        "PUSH SINTEGER 1\n"
                        "ADD\n"
                        "STORETOREGISTER 1\n"
                        "POP\n"
                        "PUSH REGISTER 1\n"
                        "PUSH SINTEGER 22\n"
                        "COMPARE\n"
                        "NOT\n"
                        "JUMPIF 55\n"
                        "PUSH STRING released\n"
                        "POP\n"
                        "PUSH REGISTER 1\n"
                        "POP\n"
                        "END\n";

const char k_lua[] = "function OnRelease() local a = 7 local b = a * 3 + 1 "
                     "if b == 22 then local s = 'released' end local c = b end";

// The frame context a stage would give (no "this").
using ButtonContext = qlnFrameCounter;

struct World
{
    World()
    {
        pdrScriptObjectPropertyPool::CreateInstance(256);
        heap = std::make_unique<memGarbageCollectedPool>(buffer, sizeof(buffer), 64);
        qlnExecutor::CreateInstance(heap.get());
        const pdrAssembly assembly = qlnExecutor::GetInstance()->Assemble(k_script);
        if (!assembly.ok)
            std::abort();
        code = assembly.bytes;
        auto* action = new qlnClipAction;
        action->m_conditions = {{qlnClipEvent_Release, qlnKeyCode_None}};
        auto* command = new qlnPindrelCommand;
        command->SetCode(code);
        action->m_command = command;
        actions.m_actions.push_back(action);
    }
    ~World()
    {
        actions.Clear();
        qlnExecutor::DestroyInstance();
        heap.reset();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }
    alignas(8) uint8_t buffer[8192];
    std::unique_ptr<memGarbageCollectedPool> heap;
    std::vector<uint8_t> code;
    qlnClipActionList actions;
};

void BM_ButtonScriptPerEvent_Executor(benchmark::State& state)
{
    World world;
    if (world.code.size() < 20)
        state.SkipWithError("the script did not assemble");
    for (auto _ : state)
    {
        ButtonContext context;
        if (!world.actions.CheckEvent(context, qlnClipEvent_Release, qlnKeyCode_None))
            state.SkipWithError("no action matched");
        context.PerformActions();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ButtonScriptPerEvent_Executor);

// The same code run by the machine alone (the cost the UI adds is the difference).
void BM_ButtonScriptPerEvent_MachineOnly(benchmark::State& state)
{
    World world;
    pdrProgram program(world.code.data(), uint32_t(world.code.size()));
    pdrVirtualMachine& machine = qlnExecutor::GetInstance()->GetMachine();
    for (auto _ : state)
    {
        if (machine.RunCode(&program, nullptr, pdrOperand()) != pdrStatus_Finished)
            state.SkipWithError("the script did not finish");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ButtonScriptPerEvent_MachineOnly);

void BM_ButtonScriptPerEvent_Lua(benchmark::State& state)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, k_lua) != 0)
        state.SkipWithError(lua_tostring(lua, -1));
    for (auto _ : state)
    {
        lua_getglobal(lua, "OnRelease");
        if (lua_pcall(lua, 0, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ButtonScriptPerEvent_Lua);
}  // namespace

BENCHMARK_MAIN();
