// Typical movie scripts through the UI player's script executor against Lua 5.1 running the same
// script on tables of the same shape. Each script is written as the Flash action records a movie
// carries (a constant pool of its names first, as Flash compilers emit it) and translated into the
// UI byte code as a movie's scripts are; it runs on a clip object of the script heap (its parent
// the movie-clip methods), and each run is followed by the heap's compaction, as a frame of the
// UI host ends with one. The Lua side calls a function of the same work with the clip's table (its
// metatable's __index the clip methods). Items are script runs.
//   /0 members  panel.title.text = panel.title.label; panel.gauge.value = panel.gauge.value + 1;
//               if (panel.visible) panel.gauge.alpha = 100;
//   /1 calls    setScore(score, 10); panel.title.setText("Fuel"); var r = clamp(score); stop();
//               (a published global, a clip's native method, a function of the movie, a clip method)
//   /2 strings  var s = "Score: " + score + " / " + total; panel.title.text = s + "!";
//   /3 loop     var sum = 0; for (var i = 0; i < 50; i++) sum = sum + i; total = sum;
//   /4 children for (var i = 0; i < 8; i++) this["item" + i].alpha = i * 10;
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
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
#include "UI/Core/QLN_ActionTranslator.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Sprite.h"

namespace
{
// Flash action records: a code byte and, for codes of 0x80 and above, a 16-bit length and the data.
class ActionWriter
{
public:
    ActionWriter& Op(uint8_t code)
    {
        m_bytes.push_back(code);
        return *this;
    }
    ActionWriter& Pool(std::initializer_list<const char*> names)
    {
        // The record starts with the number of names as a little-endian 16-bit value, followed by
        // the names with their terminating zeros. The order of the names gives the index that Name
        // uses later.
        std::vector<uint8_t> data = {uint8_t(names.size()), uint8_t(names.size() >> 8)};
        for (const char* name : names)
        {
            m_pool.push_back(name);
            data.insert(data.end(), name, name + std::strlen(name) + 1);
        }
        return Record(0x88, data);
    }
    // A name of the pool (PUSH constant8), or a text pushed inline when the pool lacks it.
    ActionWriter& Name(const char* name)
    {
        // The index is written as one byte, so a pool can serve at most 256 names. Pool has to be
        // called before the names are used, or they are pushed inline.
        for (size_t i = 0; i < m_pool.size(); ++i)
            if (std::strcmp(m_pool[i], name) == 0)
                return Record(0x96, {8, uint8_t(i)});
        std::vector<uint8_t> data = {0};
        data.insert(data.end(), name, name + std::strlen(name) + 1);
        return Record(0x96, data);
    }
    ActionWriter& Int(int32_t value)
    {
        const uint32_t bits = uint32_t(value);
        // Type byte 7 marks a 32-bit integer, low byte first: Int(100) becomes 96 05 00 07 64 00
        // 00 00.
        return Record(0x96, {7, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)});
    }
    ActionWriter& GetVariable(const char* name) { return Name(name).Op(0x1C); }
    // The object must already be on the stack, which is why these calls are chained after the
    // expression that yields it.
    ActionWriter& GetMember(const char* name) { return Name(name).Op(0x4E); }
    // A forward branch (Jump 0x99 or If 0x9D) to a label placed later.
    ActionWriter& Branch(uint8_t code, const std::string& label)
    {
        // The target is not known yet, so two zero bytes hold its place and their position is
        // noted for Code to fill in.
        Record(code, {0, 0});
        m_fixups.push_back({m_bytes.size() - 2, label});
        return *this;
    }
    // A branch back to a label placed earlier.
    ActionWriter& BranchBack(uint8_t code, const std::string& label)
    {
        // Offsets count from the end of the branch record, which takes 5 bytes: code, two of
        // length and two of offset. With the label at 40 and the branch starting at 90, the offset
        // is 40 - 95 = -55, stored as C9 FF.
        const int32_t offset = int32_t(m_labels.at(label)) - int32_t(m_bytes.size() + 5);
        return Record(code, {uint8_t(offset), uint8_t(offset >> 8)});
    }
    ActionWriter& Label(const std::string& label)
    {
        m_labels[label] = m_bytes.size();
        return *this;
    }
    // DefineFunction: the header; the body is what follows until EndFunction.
    ActionWriter& Function(const char* name, std::initializer_list<const char*> parameters)
    {
        std::vector<uint8_t> data(name, name + std::strlen(name) + 1);
        data.push_back(uint8_t(parameters.size()));
        data.push_back(0);
        for (const char* parameter : parameters)
            data.insert(data.end(), parameter, parameter + std::strlen(parameter) + 1);
        // Two zero bytes stand for the body's size, which is known only when EndFunction is
        // reached.
        data.push_back(0);
        data.push_back(0);
        Record(0x9B, data);
        // Remembers where the size bytes are. There is a single such position, so one function
        // must be ended before another begins.
        m_functionSize = m_bytes.size() - 2;
        return *this;
    }
    ActionWriter& EndFunction()
    {
        // The body starts right after the size bytes. For clamp the header record takes 15 bytes,
        // the size sits at 13, and the 39 bytes that follow are written there as 27 00.
        const size_t size = m_bytes.size() - (m_functionSize + 2);
        m_bytes[m_functionSize] = uint8_t(size);
        m_bytes[m_functionSize + 1] = uint8_t(size >> 8);
        return *this;
    }
    std::vector<uint8_t> Code()
    {
        // All labels are placed by now; one that was never placed makes the lookup throw. In clamp
        // the offset bytes are at 35 and the label low at 46, so the offset is 46 - 37 = 9, the
        // length of the skipped return.
        for (const auto& [slot, label] : m_fixups)
        {
            const int32_t offset = int32_t(m_labels.at(label)) - int32_t(slot + 2);
            m_bytes[slot] = uint8_t(offset);
            m_bytes[slot + 1] = uint8_t(offset >> 8);
        }
        std::vector<uint8_t> code;
        // An action stream that does not translate gives empty code, which the benchmark tests for
        // before it runs.
        if (!qlnTranslateActionStream(m_bytes.data(), uint32_t(m_bytes.size()), code))
            code.clear();
        return code;
    }

private:
    // Writes the layout of the long records: code, length with the low byte first, then the data.
    // The length covers the data only and must fit 16 bits.
    ActionWriter& Record(uint8_t code, const std::vector<uint8_t>& data)
    {
        m_bytes.push_back(code);
        m_bytes.push_back(uint8_t(data.size()));
        m_bytes.push_back(uint8_t(data.size() >> 8));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }

    std::vector<uint8_t> m_bytes;
    // Holds the callers' pointers, not copies, so the names must outlive the writer; the scripts
    // pass string literals.
    std::vector<const char*> m_pool;
    std::map<std::string, size_t> m_labels;
    std::vector<std::pair<size_t, std::string>> m_fixups;
    size_t m_functionSize = 0;
};

// kIf and kJump carry an offset and go through Branch or BranchBack. The others are single bytes
// written with Op.
constexpr uint8_t kAdd2 = 0x47, kLess2 = 0x48, kNot = 0x12, kIf = 0x9D, kJump = 0x99, kPop = 0x17,
                  kSetVariable = 0x1D, kSetMember = 0x4F, kDefineLocal = 0x3C, kIncrement = 0x50,
                  kCallFunction = 0x3D, kCallMethod = 0x52, kReturn = 0x3E, kMultiply = 0x0C, kStop = 0x07,
                  kGreater = 0x67;

std::vector<uint8_t> MembersScript()
{
    ActionWriter w;
    w.Pool({"panel", "title", "text", "label", "gauge", "value", "visible", "alpha"});
    // A member assignment pushes the object, the name and then the value. The value here is itself
    // a chain of member reads, and only the final kSetMember uses up all three.
    w.GetVariable("panel").GetMember("title").Name("text");
    w.GetVariable("panel").GetMember("title").GetMember("label").Op(kSetMember);
    w.GetVariable("panel").GetMember("gauge").Name("value");
    w.GetVariable("panel").GetMember("gauge").GetMember("value").Int(1).Op(kAdd2).Op(kSetMember);
    // kIf jumps when the value is true, so the condition is negated to skip the body when it is
    // false. The loops and clamp use the same pattern.
    w.GetVariable("panel").GetMember("visible").Op(kNot).Branch(kIf, "end");
    w.GetVariable("panel").GetMember("gauge").Name("alpha").Int(100).Op(kSetMember);
    w.Label("end");
    return w.Code();
}

std::vector<uint8_t> CallsScript()
{
    ActionWriter w;
    w.Pool({"setScore", "score", "panel", "title", "setText", "Fuel", "r", "clamp"});
    // Arguments are pushed last first, then their count, then the function's name. The result is
    // not wanted, so it is popped to leave the stack balanced.
    w.Int(10).GetVariable("score").Int(2).Name("setScore").Op(kCallFunction).Op(kPop);
    // A method call also needs its object, pushed between the argument count and the method's
    // name.
    w.Name("Fuel").Int(1).GetVariable("panel").GetMember("title").Name("setText").Op(kCallMethod).Op(kPop);
    // The name r goes on the stack before the call, so that the result ends up above it as
    // kDefineLocal expects.
    w.Name("r").GetVariable("score").Int(1).Name("clamp").Op(kCallFunction).Op(kDefineLocal);
    w.Op(kStop);
    return w.Code();
}

// Run once on the clip before the calls: the movie's function clamp(v) { if (v > 100) return 100; return v; }.
std::vector<uint8_t> DefineClampScript()
{
    ActionWriter w;
    w.Function("clamp", {"v"});
    // No pool is declared in this script, so each name is pushed inline. A value of 42 is not
    // above 100, takes the jump to low and is returned unchanged.
    w.GetVariable("v").Int(100).Op(kGreater).Op(kNot).Branch(kIf, "low");
    w.Int(100).Op(kReturn);
    w.Label("low");
    w.GetVariable("v").Op(kReturn);
    w.EndFunction();
    return w.Code();
}

std::vector<uint8_t> StringsScript()
{
    ActionWriter w;
    w.Pool({"s", "Score: ", "score", " / ", "total", "panel", "title", "text", "!"});
    // Joins from left to right, so the first operand is already text and the numbers are appended
    // to it: "Score: 42", then "Score: 42 / ", then "Score: 42 / 7".
    w.Name("s").Name("Score: ").GetVariable("score").Op(kAdd2).Name(" / ").Op(kAdd2).GetVariable("total").Op(kAdd2);
    w.Op(kDefineLocal);
    w.GetVariable("panel").GetMember("title").Name("text").GetVariable("s").Name("!").Op(kAdd2).Op(kSetMember);
    return w.Code();
}

std::vector<uint8_t> LoopScript()
{
    ActionWriter w;
    w.Pool({"sum", "i", "total"});
    w.Name("sum").Int(0).Op(kDefineLocal);
    w.Name("i").Int(0).Op(kDefineLocal);
    w.Label("test");
    // The test stands at the top: when i reaches 50 the branch leaves for end, otherwise the body
    // runs and jumps back to test.
    w.GetVariable("i").Int(50).Op(kLess2).Op(kNot).Branch(kIf, "end");
    // The name is pushed first and the new value computed above it, the order kSetVariable needs.
    w.Name("sum").GetVariable("sum").GetVariable("i").Op(kAdd2).Op(kSetVariable);
    w.Name("i").GetVariable("i").Op(kIncrement).Op(kSetVariable);
    w.BranchBack(kJump, "test");
    w.Label("end");
    w.Name("total").GetVariable("sum").Op(kSetVariable);
    return w.Code();
}

std::vector<uint8_t> ChildrenScript()
{
    ActionWriter w;
    w.Pool({"i", "this", "item", "alpha"});
    w.Name("i").Int(0).Op(kDefineLocal);
    w.Label("test");
    w.GetVariable("i").Int(8).Op(kLess2).Op(kNot).Branch(kIf, "end");
    // The member name is computed on the stack: for i = 7 it is "item7", looked up on this. The
    // object found then stays there for the assignment on the next line.
    w.GetVariable("this").Name("item").GetVariable("i").Op(kAdd2).Op(0x4E);
    w.Name("alpha").GetVariable("i").Int(10).Op(kMultiply).Op(kSetMember);
    w.Name("i").GetVariable("i").Op(kIncrement).Op(kSetVariable);
    w.BranchBack(kJump, "test");
    w.Label("end");
    return w.Code();
}

// make_clip builds the same tree with the same starting values as MovieWorld, so a change to one
// has to be made to the other. It reads the global setText when it is called, so that function
// must be registered by then.
const char k_luaScripts[] = R"(
local methods = {}
function methods.stop(self) self._playing = false end
function methods.clamp(self, v) if v > 100 then return 100 end return v end
local function clip(t) return setmetatable(t, {__index = methods}) end
function make_clip()
    local c = clip({score = 42, total = 7, _playing = true})
    c.panel = clip({visible = true})
    c.panel.title = clip({text = "", label = "Fuel", setText = setText})
    c.panel.gauge = clip({value = 0, alpha = 0})
    for i = 0, 7 do c["item" .. i] = clip({alpha = 0}) end
    return c
end
function members(self)
    self.panel.title.text = self.panel.title.label
    self.panel.gauge.value = self.panel.gauge.value + 1
    if self.panel.visible then self.panel.gauge.alpha = 100 end
end
function calls(self)
    setScore(self.score, 10)
    self.panel.title:setText("Fuel")
    local r = self:clamp(self.score)
    self:stop()
end
function strings(self)
    local s = "Score: " .. self.score .. " / " .. self.total
    self.panel.title.text = s .. "!"
end
function loop(self)
    local sum = 0
    for i = 0, 49 do sum = sum + i end
    self.total = sum
end
function children(self)
    for i = 0, 7 do self["item" .. i].alpha = i * 10 end
end
)";

// The order must match the cases of ScriptCode and CheckRuns, because one index selects the
// script, its check, the Lua function and the label.
const char* const k_luaNames[] = {"members", "calls", "strings", "loop", "children"};

// Checks its argument count as the movie's native does, so that both sides pay for the test.
int LuaSetScore(lua_State* lua)
{
    if (lua_gettop(lua) != 2)
        return luaL_error(lua, "setScore expects 2 arguments");
    lua_pushnumber(lua, lua_tonumber(lua, 1) + lua_tonumber(lua, 2));
    return 1;
}

int LuaSetText(lua_State* lua)
{
    // Two arguments, not one, because the colon call passes the clip itself first. The native
    // movie method gets its object from the call context instead.
    if (lua_gettop(lua) != 2)
        return luaL_error(lua, "setText expects 2 arguments");
    lua_pushvalue(lua, 2);
    lua_setfield(lua, 1, "text");
    return 0;
}

// The natives the movie calls: a published global and a clip's method (each counts its calls).
uint64_t g_nativeCalls = 0;

bool NativeSetScore(pdrArgumentList& arguments, pdrCallContext& context)
{
    // A call with the wrong number of arguments returns before it is counted, so CheckRuns notices
    // it through the total.
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 2))
        return true;
    ++g_nativeCalls;
    context.SetReturnValue(pdrOperand(arguments.Get(0).GetInt() + arguments.Get(1).GetInt()));
    return true;
}

bool NativeSetText(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return true;
    ++g_nativeCalls;
    // The object the method was called on comes from the context; without one nothing is stored,
    // though the call is counted.
    if (pdrScriptObject* self = context.GetThis().GetScriptObject())
        self->SetProperty("text", arguments.Get(0));
    return true;
}

// Holds all that a movie script needs to run: the shared engine instances, the script heap and a
// tree of clips under one root. Construction follows the dependencies, with the executor created
// on the finished heap and the clips after that. One instance is made for each benchmark run, so
// the scripts start from the same values each time.
struct MovieWorld
{
    MovieWorld()
    {
        pdrScriptObjectPropertyPool::CreateInstance(8192);
        qlnGlobalObjects::CreateInstance();
        heap = std::make_unique<memGarbageCollectedPool>(memory.get(), kHeapBytes, 4096);
        qlnExecutor::CreateInstance(heap.get());
        qlnInstallMethodInvokers();
        // The heap enters the language's table once, as the UI host does at start-up.
        pdrOperand first;
        pdrScriptObject::CreateInHeap(heap.get(), first);
        // Published as a global, so scripts find it by name without an object; setText below is a
        // property of the title clip alone.
        qlnAddGlobalMethod("setScore", pdrOperand(&setScore));

        clip = NewClip();
        pdrScriptObject* self = clip.GetScriptObject();
        // These values decide the expected results: 42 stays below clamp's limit, and together
        // they give the text "Score: 42 / 7".
        self->SetProperty("score", pdrOperand(int32_t(42)));
        self->SetProperty("total", pdrOperand(int32_t(7)));
        const pdrOperand panel = NewClip();
        self->SetProperty("panel", panel);
        panel.GetScriptObject()->SetProperty("visible", pdrOperand(true));
        const pdrOperand title = NewClip();
        panel.GetScriptObject()->SetProperty("title", title);
        title.GetScriptObject()->SetProperty("text", pdrOperand(""));
        title.GetScriptObject()->SetProperty("label", pdrOperand("Fuel"));
        title.GetScriptObject()->SetProperty("setText", pdrOperand(&setText));
        const pdrOperand gauge = NewClip();
        panel.GetScriptObject()->SetProperty("gauge", gauge);
        gauge.GetScriptObject()->SetProperty("value", pdrOperand(int32_t(0)));
        gauge.GetScriptObject()->SetProperty("alpha", pdrOperand(int32_t(0)));
        static const char* const items[] = {"item0", "item1", "item2", "item3", "item4", "item5", "item6", "item7"};
        for (const char* item : items)
        {
            const pdrOperand child = NewClip();
            child.GetScriptObject()->SetProperty("alpha", pdrOperand(int32_t(0)));
            self->SetProperty(item, child);
        }
        // The command stays: the function and its property name live in its code.
        define.SetCode(DefineClampScript());
        // Runs the definition on the root clip, where CallsScript later finds clamp by name.
        qlnExecutor::GetInstance()->Execute(define, clip);
    }
    // Undoes the construction in reverse. The root clip is let go before the last compaction, and
    // the heap is gone before the global objects and the property pool that its objects use.
    ~MovieWorld()
    {
        clip = pdrOperand();
        qlnExecutor::DestroyInstance();
        heap->Compact();
        heap.reset();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }
    pdrOperand NewClip()
    {
        pdrOperand object;
        pdrScriptObject::CreateInHeap(heap.get(), object);
        // The parent supplies the movie-clip methods, as the metatable does on the Lua side.
        object.GetScriptObject()->SetParent(&qlnGlobalObjects::GetInstance()->GetMovieClipMethods());
        return object;
    }

    // 0x30000 is 196608 bytes, or 24576 words of 8 bytes; allocating words gives the heap 8-byte
    // alignment.
    static constexpr uint32_t kHeapBytes = 0x30000;
    std::unique_ptr<uint64_t[]> memory{new uint64_t[kHeapBytes / 8]};
    std::unique_ptr<memGarbageCollectedPool> heap;
    // The operands are made from the addresses of these two members, which stay valid until the
    // destructor's body has finished with the engine instances.
    pdrNativeMethod setScore{nullptr, nullptr, &NativeSetScore};
    pdrNativeMethod setText{nullptr, nullptr, &NativeSetText};
    qlnPindrelCommand define;
    pdrOperand clip;
};

std::vector<uint8_t> ScriptCode(int64_t index)
{
    switch (index)
    {
    case 0:
        return MembersScript();
    case 1:
        return CallsScript();
    case 2:
        return StringsScript();
    case 3:
        return LoopScript();
    default:
        return ChildrenScript();
    }
}

// Follows the names one object at a time. If a step is not an object, the value becomes an empty
// operand and stays so for the rest of the path, so a missing member does not dereference null.
pdrOperand Member(const pdrOperand& object, std::initializer_list<const char*> path)
{
    pdrOperand value = object;
    for (const char* name : path)
        value = value.GetScriptObject() != nullptr ? value.GetScriptObject()->GetProperty(name) : pdrOperand();
    return value;
}

// What the runs must have left on the clip; an error text, or null.
const char* CheckRuns(int64_t index, const MovieWorld& world, uint64_t runs)
{
    const pdrOperand& clip = world.clip;
    switch (index)
    {
    case 0:
        // The gauge starts at 0 and gains 1 per run, so after 1000 runs it must read 1000; this
        // catches runs that reported success without doing the work.
        if (Member(clip, {"panel", "gauge", "value"}).GetUInt() != uint32_t(runs) ||
            Member(clip, {"panel", "gauge", "alpha"}).GetInt() != 100 ||
            std::strcmp(Member(clip, {"panel", "title", "text"}).GetString(), "Fuel") != 0)
            return "the members were not set";
        return nullptr;
    case 1:
        if (Member(clip, {"clamp"}).GetType() != pdrType_Method)
            return "the movie's function was not defined";
        // Each run calls setScore once and setText once, so 1000 runs must count 2000 calls.
        return g_nativeCalls == 2 * runs ? nullptr : "the natives were not called";
    case 2:
        return std::strcmp(Member(clip, {"panel", "title", "text"}).GetString(), "Score: 42 / 7!") == 0
                   ? nullptr
                   : "the text was not built";
    case 3:
        // The sum of 0 to 49 is 49 * 50 / 2 = 1225. The clip starts with a total of 7, so the
        // check fails if the script never stores its result.
        return Member(clip, {"total"}).GetInt() == 1225 ? nullptr : "the loop did not sum";
    default:
        return Member(clip, {"item7", "alpha"}).GetInt() == 70 ? nullptr : "the children were not set";
    }
}

void BM_MovieScript_Executor(benchmark::State& state)
{
    // The library may call this function several times with different iteration counts, so the
    // counter has to restart to match the runs of this call.
    g_nativeCalls = 0;
    MovieWorld world;
    // Declared after the world, so it is destroyed before the world takes down the executor and
    // the heap.
    qlnPindrelCommand command;
    // Writing and translating the script happens once, before the loop; only execution and
    // compaction are timed.
    command.SetCode(ScriptCode(state.range(0)));
    if (command.GetCode().empty())
        state.SkipWithError("the script did not translate");
    qlnExecutor& executor = *qlnExecutor::GetInstance();
    for (auto _ : state)
    {
        if (executor.Execute(command, world.clip) != pdrStatus_Finished)
        {
            state.SkipWithError("the script did not finish");
            break;
        }
        // Clears up what the run left on the heap, so that garbage does not build up over the
        // iterations.
        world.heap->Compact();
    }
    if (const char* error = CheckRuns(state.range(0), world, state.iterations()))
        state.SkipWithError(error);
    state.SetLabel(k_luaNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieScript_Executor)->DenseRange(0, 4);

void BM_MovieScript_Lua(benchmark::State& state)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    // Both natives are registered before make_clip is called, since it copies the global setText
    // into the title's table.
    lua_register(lua, "setScore", &LuaSetScore);
    lua_register(lua, "setText", &LuaSetText);
    if (luaL_dostring(lua, k_luaScripts) != 0)
        state.SkipWithError(lua_tostring(lua, -1));
    lua_getglobal(lua, "make_clip");
    lua_call(lua, 0, 1);
    // The registry reference keeps the clip from being collected and lets the loop fetch it by
    // number.
    const int clip = luaL_ref(lua, LUA_REGISTRYINDEX);
    const char* name = k_luaNames[state.range(0)];
    for (auto _ : state)
    {
        lua_getglobal(lua, name);
        lua_rawgeti(lua, LUA_REGISTRYINDEX, clip);
        // Takes one argument and asks for no results, so the stack is back at its earlier height
        // after each successful run.
        if (lua_pcall(lua, 1, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    luaL_unref(lua, LUA_REGISTRYINDEX, clip);
    lua_close(lua);
    state.SetLabel(name);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieScript_Lua)->DenseRange(0, 4);
}  // namespace

BENCHMARK_MAIN();
