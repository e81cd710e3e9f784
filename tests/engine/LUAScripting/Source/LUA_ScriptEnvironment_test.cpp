/*
 * Drives the Lua engine, and the environment that wraps it, with real script text and compares
 * results, error fields, log lines and stack heights with exact values. The helpers in the first
 * unnamed namespace run or compile text, read a global back as a string, and supply C functions
 * for scripts to call. Tests of the bare engine follow, then tests of the environment, whose
 * fixture counts hook calls in file-level variables and resets them before each test. The limit
 * and panic tests build their own engines. Compiling replaces the engine's state, so globals and
 * registered functions must be set up after the last compile a test makes.
 */
#include "LUAScripting/LUA_ScriptEnvironment.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

namespace
{
// Collects fatal errors instead of stopping the program.
class FatalCapture
{
public:
    // The handler is registered with this object's address, so the object must stay where it was
    // built. The destructor sets the handler back to null and not to an earlier one, so a second
    // capture nested inside the first would switch the outer one off.
    FatalCapture() { crDebug_SetFatalErrorHandler(Record, this); }
    ~FatalCapture() { crDebug_SetFatalErrorHandler(nullptr, nullptr); }
    std::vector<std::string> messages;

private:
    static void Record(const char* format, va_list arguments, void* user)
    {
        // A longer message is cut to 2047 characters, because vsnprintf keeps the last byte for
        // the terminator.
        char text[2048];
        vsnprintf(text, sizeof(text), format, arguments);
        static_cast<FatalCapture*>(user)->messages.emplace_back(text);
    }
};

// The name "test" given here is the one that comes back in script errors as [string "test"]:line:,
// which some tests compare word for word. The length leaves out the terminating zero.
bool RunText(LuaScriptEngine& engine, const char* text)
{
    return engine.RunChunk("test", text, uint32_t(strlen(text)));
}

// Numbers come back in Lua's own text form and booleans as "true" or "false". Anything else, a
// table or a function included, reads as "<nil>", so that answer alone does not prove that the
// global is unset.
std::string Global(LuaScriptEngine& engine, const char* name)
{
    lua_State* state = engine.GetState();
    lua_getglobal(state, name);
    const char* text = lua_tostring(state, -1);
    // The text is copied into a std::string before the pop, since Lua may free the characters once
    // the value is off the stack.
    std::string result = text ? text : (lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false") : "<nil>");
    lua_pop(state, 1);
    return result;
}

// Works in two passes: the first asks for the size of the image, the second compiles again into a
// buffer of exactly that size. An empty vector means that one of the passes failed. Either way,
// globals set before the call are lost.
std::vector<uint8_t> CompileText(LuaScriptEngine& engine, const char* text, const char* name = "chunk")
{
    uint32_t size = 0;
    if (!engine.GetCompiledSize(name, text, true, &size))
        return {};
    std::vector<uint8_t> image(size);
    if (!engine.Compile(name, text, true, image.data(), size))
        return {};
    return image;
}

int Add(lua_State* state)
{
    // The count is checked before the arguments are read, so a wrong call is reported by its count
    // and not as a bad argument. The check helpers raise a Lua error and do not return when they
    // refuse.
    luaScript_CheckArgumentCount(state, 2);
    const double a = luaScript_CheckNumber(state, 1);
    const double b = luaScript_CheckNumber(state, 2);
    return luaScript_PushNumber(state, a + b);
}

// Takes no notice of its arguments, which lets a test tell it from Add: Add() with nothing passed
// raises an error, while this gives 42.
int Answer(lua_State* state) { return luaScript_PushInteger(state, 42); }

// Echo(kind, value) checks the value with the helper of that kind and gives it back.
int Echo(lua_State* state)
{
    luaScript_CheckArgumentCount(state, 2);
    const char* kind = luaScript_CheckString(state, 1);
    // Only the first character chooses the helper. Any letter other than b, i or d, and an empty
    // kind too, falls to the string case.
    switch (kind[0])
    {
    case 'b':
        return luaScript_PushBoolean(state, luaScript_CheckBoolean(state, 2));
    case 'i':
        return luaScript_PushInteger(state, luaScript_CheckInteger(state, 2));
    case 'd':
        return luaScript_PushNumber(state, luaScript_CheckNumber(state, 2));
    default:
        return luaScript_PushString(state, luaScript_CheckString(state, 2));
    }
}

// googletest builds a new fixture object for each test, so each one starts with its own engine and
// sees no globals from another.
class LuaScriptEngineTest : public ::testing::Test
{
protected:
    LuaScriptEngine engine{-1};
};
} // namespace

// ---------------------------------------------------------------------------
// The state

TEST_F(LuaScriptEngineTest, OpensOnlyTheFourLibrariesAndNoFileLoading)
{
    // Each piece proves one library: 7 from string and math, "ab" from table, then "function"
    // twice for coroutine and the base library.
    ASSERT_TRUE(RunText(engine, "r = string.format('%d', math.floor(7.5)) .. table.concat({'a','b'}) .. "
                                "type(coroutine.create) .. type(pcall)"));
    EXPECT_EQ(Global(engine, "r"), "7abfunctionfunction");
    // An unset global reads as nil without an error, so eight missing names join into eight times
    // "nil". Only string.dump needs its table to exist.
    ASSERT_TRUE(RunText(engine, "r = tostring(dofile) .. tostring(loadfile) .. tostring(require) .. tostring(io) .. "
                                "tostring(os) .. tostring(package) .. tostring(debug) .. tostring(string.dump)"));
    EXPECT_EQ(Global(engine, "r"), "nilnilnilnilnilnilnilnil");
}

TEST_F(LuaScriptEngineTest, RefusesBinaryTextInEveryCompileAndInLoadAndLoadString)
{
    // The lengths are given because the text holds zero bytes, which would end a plain C string
    // early. The compile calls take no length, so what they can see through c_str() ends at the
    // first zero, just after the Lua signature and the Q.
    const std::string binary = std::string("\x1bLua", 4) + std::string("Q\0\1\4\10\4\10\0", 8);
    // Starting at 99 shows that the failed call itself writes the 0.
    uint32_t size = 99;
    EXPECT_FALSE(engine.GetCompiledSize("bin", binary.c_str(), true, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(engine.IsLoadError());
    EXPECT_NE(strstr(engine.GetErrorMessage(), "binary"), nullptr);
    uint8_t buffer[64];
    EXPECT_FALSE(engine.Compile("bin", binary.c_str(), true, buffer, sizeof(buffer)));

    // Lua's \27 is a decimal escape for the byte 0x1b that opens a binary chunk. loadstring and
    // load report a refusal as nil plus a message and raise nothing, so the script goes on to its
    // next line. A reader function given to load ends the text by returning nil: the three parts
    // join to "return 40 + 2", and the fourth call finds no part.
    ASSERT_TRUE(RunText(engine, "local f, e = loadstring('\\27Lua fake'); a = tostring(f) .. ':' .. tostring(e ~= nil)\n"
                                "local n = 0\n"
                                "local g, e2 = load(function() n = n + 1; if n == 1 then return '\\27Lua' end end)\n"
                                "b = tostring(g) .. ':' .. tostring(e2 ~= nil)\n"
                                "c = loadstring('return 1 + 2')()\n"
                                "local parts = {'return ', '40', ' + 2'}\n"
                                "local i = 0\n"
                                "d = load(function() i = i + 1; return parts[i] end)()"));
    EXPECT_EQ(Global(engine, "a"), "nil:true");
    EXPECT_EQ(Global(engine, "b"), "nil:true");
    EXPECT_EQ(Global(engine, "c"), "3");
    EXPECT_EQ(Global(engine, "d"), "42");
}

// Binary images run only when this process's Compile made them: a valid dump made any
// other way, or a compiled image changed by one byte, is refused before it loads.
TEST_F(LuaScriptEngineTest, RunsOnlyImagesItsOwnCompileProduced)
{
    // The script counts its own runs, so a count still at 1 at the end proves that none of the
    // refused images ran.
    std::vector<uint8_t> image = CompileText(engine, "ran = (ran or 0) + 1");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image[0], 0x1b);
    ASSERT_TRUE(engine.RunChunk("own", image.data(), uint32_t(image.size())));
    EXPECT_EQ(Global(engine, "ran"), "1");

    // The same bytes dumped straight from the library.
    lua_State* raw = luaL_newstate();
    // This chunk would set ran to 100, so a foreign image that got through would show in the
    // global.
    ASSERT_EQ(luaL_loadstring(raw, "ran = 100"), 0);
    std::vector<uint8_t> foreign;
    // lua_dump hands the image over in several pieces, so the writer appends each one. Returning 0
    // tells Lua to go on.
    lua_dump(
        raw,
        [](lua_State*, const void* data, size_t size, void* user) {
            auto* out = static_cast<std::vector<uint8_t>*>(user);
            out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            return 0;
        },
        &foreign);
    lua_close(raw);
    const int top = lua_gettop(engine.GetState());
    EXPECT_FALSE(engine.RunChunk("foreign", foreign.data(), uint32_t(foreign.size())));
    EXPECT_TRUE(engine.IsLoadError());
    EXPECT_NE(strstr(engine.GetErrorMessage(), "not compiled by this process"), nullptr);
    EXPECT_EQ(Global(engine, "ran"), "1");

    std::vector<uint8_t> changed = image;
    // Flips a single bit in the middle, so the length and the opening signature stay as they were
    // and only the content can give the change away.
    changed[changed.size() / 2] ^= 0x40;
    EXPECT_FALSE(engine.RunChunk("changed", changed.data(), uint32_t(changed.size())));
    // The cut image is the opposite case: its bytes are unchanged but the last three are gone.
    std::vector<uint8_t> cut(image.begin(), image.end() - 3);
    EXPECT_FALSE(engine.RunChunk("cut", cut.data(), uint32_t(cut.size())));
    EXPECT_EQ(lua_gettop(engine.GetState()), top);
    EXPECT_EQ(Global(engine, "ran"), "1");
}

TEST_F(LuaScriptEngineTest, CompilingReplacesTheStateAndRunningTwiceRedefines)
{
    ASSERT_TRUE(RunText(engine, "kept = 1"));
    // The function is registered before any compile so that the checks below can show that a
    // compile drops C functions as well as script globals.
    ASSERT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", "Answer", Answer, luaScript_GlobalsIndex), 1);
    std::vector<uint8_t> first = CompileText(engine, "function Which() return 'first' end");
    EXPECT_EQ(Global(engine, "kept"), "<nil>");
    EXPECT_EQ(Global(engine, "Answer"), "<nil>");
    std::vector<uint8_t> second = CompileText(engine, "function Which() return 'second' end");
    // The first image was made before the second compile replaced the state again, and it still
    // runs: an image does not depend on the state that was in use when it was made.
    ASSERT_TRUE(engine.RunChunk("1", first.data(), uint32_t(first.size())));
    ASSERT_TRUE(engine.RunChunk("2", second.data(), uint32_t(second.size())));
    const char* which = nullptr;
    ASSERT_TRUE(engine.CallFunction("Which", ">s", &which));
    EXPECT_STREQ(which, "second");
    // Running the older image again puts its definition back, so the last run decides, not the
    // last compile.
    ASSERT_TRUE(engine.RunChunk("1", first.data(), uint32_t(first.size())));
    ASSERT_TRUE(engine.CallFunction("Which", ">s", &which));
    EXPECT_STREQ(which, "first");
}

// A chunk run again runs in the globals, even after one run swapped its environment.
TEST_F(LuaScriptEngineTest, ARunAgainStartsInTheGlobals)
{
    // The first run swaps its own environment for an empty table, so hidden lands there and not in
    // the globals. If the next run kept that table, it would find neither runs nor setfenv in it
    // and would fail, and the global count would stay at 1.
    std::vector<uint8_t> image =
        CompileText(engine, "runs = (runs or 0) + 1\nif runs == 1 then setfenv(1, {}) ; hidden = true end");
    for (int run = 0; run < 3; ++run)
        ASSERT_TRUE(engine.RunChunk("env", image.data(), uint32_t(image.size()))) << engine.GetErrorMessage();
    EXPECT_EQ(Global(engine, "runs"), "3");
    EXPECT_EQ(Global(engine, "hidden"), "<nil>");
}

TEST_F(LuaScriptEngineTest, CompileFailuresKeepLineMessageAndSource)
{
    // The 5 must be overwritten: a failed size query reports 0, so a caller cannot go on to
    // allocate from an old value.
    uint32_t size = 5;
    EXPECT_FALSE(engine.GetCompiledSize("broken", "x = 1\ny = = 2\n", true, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(engine.GetErrorLine(), 2);
    EXPECT_EQ(engine.GetErrorStatus(), LUA_ERRSYNTAX);
    EXPECT_NE(strstr(engine.GetErrorMessage(), "unexpected symbol"), nullptr);
    EXPECT_STREQ(engine.GetErrorSource(), "broken");

    // An output buffer one byte short is refused, not overrun.
    ASSERT_TRUE(engine.GetCompiledSize("ok", "a = 1", true, &size));
    // The size passed to Compile is the room in the buffer, so it is lowered together with the
    // vector.
    std::vector<uint8_t> small(size - 1);
    EXPECT_FALSE(engine.Compile("ok", "a = 1", true, small.data(), size - 1));
    EXPECT_FALSE(engine.Compile("ok", "a = 1", true, nullptr, size));

    // Names beyond 255 characters are cut in the error fields.
    const std::string longName(400, 'n');
    // A lone "(" does not compile, which fills the error fields. The 400-character name itself is
    // accepted and only its stored copies are shortened.
    EXPECT_FALSE(engine.GetCompiledSize(longName.c_str(), "(", true, &size));
    EXPECT_EQ(strlen(engine.GetErrorSource()), 255u);
    EXPECT_EQ(strlen(engine.GetChunkName()), 255u);
}

TEST_F(LuaScriptEngineTest, RunFailuresKeepTheLineOfTheScript)
{
    // A script error while running is told from a load error by IsLoadError. The nil local b is
    // added on the third line, and that line is the one reported.
    EXPECT_FALSE(RunText(engine, "local a = 1\nlocal b = nil\nc = a + b\n"));
    EXPECT_FALSE(engine.IsLoadError());
    EXPECT_EQ(engine.GetErrorStatus(), LUA_ERRRUN);
    EXPECT_EQ(engine.GetErrorLine(), 3);
    EXPECT_NE(strstr(engine.GetErrorMessage(), "arithmetic"), nullptr);
    EXPECT_FALSE(RunText(engine, "\n\nerror('stop here')"));
    EXPECT_EQ(engine.GetErrorLine(), 3);
    EXPECT_NE(strstr(engine.GetErrorMessage(), "stop here"), nullptr);
    // An error value that is a table has no text, so the message is empty and not left over from
    // the failure before.
    EXPECT_FALSE(RunText(engine, "error({})"));
    EXPECT_STREQ(engine.GetErrorMessage(), "");
    // None of the three failed runs may leave its error value behind, or the stack would grow with
    // each failure.
    EXPECT_EQ(lua_gettop(engine.GetState()), 0);
}

// ---------------------------------------------------------------------------
// Calls by name

namespace
{
const char kFunctions[] = "function Describe(n) return 'n=' .. n end\n"
                          "function Sum(i, a, b, c) got = {i, a, b, c}; return i + a + b + c end\n"
                          "function Nothing() called = (called or 0) + 1 end\n"
                          "function Give(v) return v end\n"
                          "function GiveText() return '12' end\n"
                          "function GiveNaN() return 0/0 end\n"
                          "function Fail() error('boom') end\n"
                          "function Flags(a, b) return a == true and b == false end\n"
                          "function Many(...) return select('#', ...) end\n"
                          "function Pair() return 7, 'seven' end\n"
                          "notAFunction = 5\n";
}

TEST_F(LuaScriptEngineTest, CallsByNameWithEachCode)
{
    ASSERT_TRUE(RunText(engine, kFunctions));
    const int top = lua_gettop(engine.GetState());

    const char* text = nullptr;
    // The codes before '>' describe arguments and those after it results: i is a 32-bit integer, d
    // a double, b a boolean and s text. Arguments follow by value, then one pointer for each
    // result. The list is variadic, so the compiler does not check that the types match the codes.
    ASSERT_TRUE(engine.CallFunction("Describe", "i>s", int32_t(9), &text));
    EXPECT_STREQ(text, "n=9");

    double sum = 0;
    ASSERT_TRUE(engine.CallFunction("Sum", "iddd>d", int32_t(1), 0.5, 0.25, 0.1, &sum));
    // Exact equality works because script and C++ add the same doubles in the same order. 0.1
    // would lose digits if it passed through a float, and both this check and the one on got[4]
    // would then fail.
    EXPECT_EQ(sum, 1 + 0.5 + 0.25 + 0.1); // doubles stay doubles
    ASSERT_TRUE(RunText(engine, "assert(got[4] == 0.1)"));

    // An empty code string and a null one both mean no arguments and no results. The count of 2
    // shows that both calls ran.
    ASSERT_TRUE(engine.CallFunction("Nothing", ""));
    ASSERT_TRUE(engine.CallFunction("Nothing", nullptr));
    EXPECT_EQ(Global(engine, "called"), "2");

    bool flag = false;
    // The integers 1 and 0 must arrive as real Lua booleans, since in Lua 1 == true is false and
    // Flags would then return false.
    ASSERT_TRUE(engine.CallFunction("Flags", "bb>b", 1, 0, &flag));
    EXPECT_TRUE(flag);

    int32_t number = 0;
    ASSERT_TRUE(engine.CallFunction("GiveText", ">i", &number));
    EXPECT_EQ(number, 12);
    // Several results are stored in the order of their codes: 7 goes to number and 'seven' to
    // text.
    ASSERT_TRUE(engine.CallFunction("Pair", ">is", &number, &text));
    EXPECT_EQ(number, 7);
    EXPECT_STREQ(text, "seven");
    ASSERT_TRUE(engine.CallFunction("Give", "s>s", "caf\xc3\xa9", &text));
    EXPECT_STREQ(text, "caf\xc3\xa9");
    EXPECT_EQ(lua_gettop(engine.GetState()), top);
}

// "i" results: numbers (or numeric text) truncated toward zero, within 32 bits.
TEST_F(LuaScriptEngineTest, IntegerResultsTruncateAndRefuseWhatDoesNotFit)
{
    ASSERT_TRUE(RunText(engine, kFunctions));
    struct Case
    {
        const char* value;
        bool accepted;
        int32_t expected;
    };
    // The limits are tested after truncation: 2147483647.9 becomes 2147483647 and fits, while
    // 2147483648 is one too many. Infinity and NaN have no integer value and are refused. Text
    // counts if it reads as a number, so '7' passes and 'x' does not, and true is not taken as 1.
    const Case cases[] = {
        {"2.9", true, 2},        {"-2.9", true, -2},          {"'7'", true, 7},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN}, {"2147483647.9", true, 2147483647},
        {"2147483648", false, 0}, {"-2147483649", false, 0},   {"1e300", false, 0},
        {"1/0", false, 0},       {"0/0", false, 0},           {"true", false, 0},
        {"nil", false, 0},       {"'x'", false, 0},           {"{}", false, 0},
    };
    for (const Case& c : cases)
    {
        // The value is pasted into Lua source, so each entry is a Lua expression: 1/0 is worked
        // out by the script, and '7' with its quotes is a string.
        const std::string define = std::string("function Value() return ") + c.value + " end";
        ASSERT_TRUE(RunText(engine, define.c_str()));
        // -77 is no expected result, so finding it unchanged after a refusal proves that the
        // caller's variable was not written.
        int32_t result = -77;
        const int top = lua_gettop(engine.GetState());
        EXPECT_EQ(engine.CallFunction("Value", ">i", &result), c.accepted) << c.value;
        EXPECT_EQ(lua_gettop(engine.GetState()), top);
        if (c.accepted)
            EXPECT_EQ(result, c.expected) << c.value;
        else
        {
            EXPECT_EQ(result, -77) << c.value;
            EXPECT_STREQ(engine.GetErrorMessage(),
                         "Error calling script function: Value, return type specified does not match actual return!\n");
        }
    }
}

TEST_F(LuaScriptEngineTest, FailedCallsReportAndLeaveTheStackAsFound)
{
    ASSERT_TRUE(RunText(engine, kFunctions));
    lua_State* state = engine.GetState();
    lua_pushinteger(state, 3); // something of the caller's on the stack
    const int top = lua_gettop(state);
    struct Case
    {
        const char* name;
        const char* types;
        const char* message;
    };
    // The order of the checks shows in these rows. A missing function is reported before its codes
    // are looked at, and a bad code, even among the results, is found before the call. Only ">b"
    // gets as far as running Nothing, which returns no boolean, so called ends at 1. NaN is
    // accepted for d, although i refuses it.
    const Case cases[] = {
        {"Missing", "", "Error calling script function: Missing, The function does not exist!\n"},
        {"notAFunction", "i", "Error calling script function: notAFunction, The function does not exist!\n"},
        {"Nothing", "x", "Error calling script function: Nothing, parameter type not understood (x)\n"},
        {"Nothing", ">q", "Error calling script function: Nothing, parameter type not understood (q)\n"},
        {"Nothing", ">i>i", "Error calling script function: Nothing, parameter type not understood (>)\n"},
        {"Nothing", ">b", "Error calling script function: Nothing, return type specified does not match actual return!\n"},
        {"GiveNaN", ">d", nullptr},
    };
    for (const Case& c : cases)
    {
        double a = 0, b = 0; // room for any result kind
        const bool called = engine.CallFunction(c.name, c.types, &a, &b);
        EXPECT_EQ(lua_gettop(state), top) << c.name << c.types;
        if (!c.message)
        {
            EXPECT_TRUE(called);
            continue;
        }
        EXPECT_FALSE(called) << c.name << c.types;
        EXPECT_STREQ(engine.GetErrorMessage(), c.message);
        // These failures belong to the call and not to a line of script, so the line is 0.
        EXPECT_EQ(engine.GetErrorStatus(), 2);
        EXPECT_EQ(engine.GetErrorLine(), 0);
    }
    // A code that is not understood stops the call before the function runs.
    EXPECT_EQ(Global(engine, "called"), "1");

    EXPECT_FALSE(engine.CallFunction("Fail", ""));
    // The script's own message, with its chunk name and line, is placed after the function name,
    // and "!" is added at the end.
    EXPECT_STREQ(engine.GetErrorMessage(), "Error calling script function: Fail, [string \"test\"]:7: boom!\n");
    EXPECT_EQ(lua_gettop(state), top);

    // Arguments past what the stack can hold: the caller already fills most of it.
    ASSERT_TRUE(lua_checkstack(state, 7990));
    // lua_pushnil does not grow the stack, so the room has to be reserved with lua_checkstack
    // first. With the caller's value 7991 slots are in use, and the 16 arguments no longer fit.
    for (int slot = 0; slot < 7990; ++slot)
        lua_pushnil(state);
    EXPECT_FALSE(engine.CallFunction("Many", "iiiiiiiiiiiiiiii", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_STREQ(engine.GetErrorMessage(), "Error calling script function: Many, too many arguments supplied!\n");
    // The refused call must take back whatever it had pushed and leave the caller's 7990 nils
    // alone. They are dropped only by lua_settop below.
    EXPECT_EQ(lua_gettop(state), top + 7990);
    lua_settop(state, top);

    // A name longer than 255 characters is cut in the message.
    const std::string longName(300, 'f');
    EXPECT_FALSE(engine.CallFunction(longName.c_str(), ""));
    // The limit holds for the whole message, the fixed words around the name included.
    EXPECT_EQ(strlen(engine.GetErrorMessage()), 255u);
    EXPECT_EQ(lua_gettop(state), top);
    lua_pop(state, 1);
}

// A text result stays readable until the next call, garbage collections included.
TEST_F(LuaScriptEngineTest, TextResultsSurviveACollection)
{
    ASSERT_TRUE(RunText(engine, "function Make(n) return string.rep('ab', n) .. 'end' end"));
    const char* text = nullptr;
    // 1000 times "ab" and then "end" makes 2003 characters. The last five, from offset 1998, are
    // the final "ab" and "end", which read "abend".
    ASSERT_TRUE(engine.CallFunction("Make", "i>s", 1000, &text));
    lua_gc(engine.GetState(), LUA_GCCOLLECT, 0);
    // Makes many new strings between the two collections, so that memory freed too early would
    // probably be filled with other bytes and the comparison would fail.
    ASSERT_TRUE(RunText(engine, "for i = 1, 1000 do local t = {string.rep('x', i)} end"));
    lua_gc(engine.GetState(), LUA_GCCOLLECT, 0);
    ASSERT_EQ(strlen(text), 2003u);
    EXPECT_EQ(std::string(text + 1998), "abend");
}

// ---------------------------------------------------------------------------
// Registration and argument helpers

TEST_F(LuaScriptEngineTest, RegistersGlobalsAndFunctionsInTables)
{
    // A result of 0 is a refusal, here for a null engine and for an empty or null function name,
    // and 1 means registered. An empty table name puts the function straight into the globals.
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(nullptr, "", "Add", Add, luaScript_GlobalsIndex), 0);
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", "", Add, luaScript_GlobalsIndex), 0);
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", nullptr, Add, luaScript_GlobalsIndex), 0);
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", "Add", Add, luaScript_GlobalsIndex), 1);
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "Maths", "Add", Add, luaScript_GlobalsIndex), 1);
    // The table already exists by now, so the second function is added to it, and the script below
    // can still call Maths.Add.
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "Maths", "Answer", Answer, luaScript_GlobalsIndex), 1);
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "Hidden", "Answer", Answer, luaScript_RegistryIndex), 1);
    ASSERT_TRUE(RunText(engine, "count = 5"));
    // The global count is a number and not a table, so nothing is registered and the result is the
    // Lua type of the value in the way. The script below still reads 5 from it.
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "count", "Add", Add, luaScript_GlobalsIndex), LUA_TNUMBER);
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "Maths", "Add", Add, 3), 0);
    ASSERT_TRUE(RunText(engine, "r = Add(1, 2) .. ':' .. Maths.Add(3, 4) .. ':' .. Maths.Answer() .. ':' .. count"))
        << engine.GetErrorMessage();
    EXPECT_EQ(Global(engine, "r"), "3:7:42:5");

    lua_State* state = engine.GetState();
    lua_getfield(state, LUA_REGISTRYINDEX, "Hidden");
    ASSERT_TRUE(lua_istable(state, -1));
    // The table's __index field is the table itself, so it can serve as a metatable whose
    // functions are found as methods.
    lua_getfield(state, -1, "__index");
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
    lua_pop(state, 2);

    // A second registration replaces the first.
    EXPECT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", "Add", Answer, luaScript_GlobalsIndex), 1);
    // Called without arguments the old Add would raise its count error, so 42 proves that the name
    // now leads to Answer.
    ASSERT_TRUE(RunText(engine, "r = Add()"));
    EXPECT_EQ(Global(engine, "r"), "42");
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(LuaScriptEngineTest, ArgumentHelpersCheckCountAndKind)
{
    ASSERT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", "Echo", Echo, luaScript_GlobalsIndex), 1);
    ASSERT_EQ(luaScriptEnvironment_RegisterFunction(&engine, "", "Add", Add, luaScript_GlobalsIndex), 1);
    struct Case
    {
        const char* call;
        const char* result; // null: an error containing the text in error
        const char* error;
    };
    // The rows fix the order of the checks. Echo('s') fails on the count, but Echo('s', nil)
    // passes it, because an explicit nil is an argument, and then fails on its kind. NaN and 1/0
    // are of type number, so they get the 32-bit message and not "number expected". The text limit
    // applies to the first argument as well, before its letter is looked at.
    const Case cases[] = {
        {"Echo('b', true)", "true", nullptr},
        {"Echo('b', false)", "false", nullptr},
        {"Echo('b', 1)", nullptr, "bad argument #2 to 'Echo' (boolean expected, got number)"},
        {"Echo('b', nil)", nullptr, "bad argument #2 to 'Echo' (boolean expected, got nil)"},
        {"Echo('i', 2.9)", "2", nullptr},
        {"Echo('i', -2.9)", "-2", nullptr},
        {"Echo('i', '7')", "7", nullptr},
        {"Echo('i', 2147483647)", "2147483647", nullptr},
        {"Echo('i', 2147483648)", nullptr, "bad argument #2 to 'Echo' (32-bit integer expected, got number)"},
        {"Echo('i', -2147483649)", nullptr, "(32-bit integer expected, got number)"},
        {"Echo('i', 0/0)", nullptr, "(32-bit integer expected, got number)"},
        {"Echo('i', 1/0)", nullptr, "(32-bit integer expected, got number)"},
        {"Echo('i', true)", nullptr, "bad argument #2 to 'Echo' (number expected, got boolean)"},
        {"Echo('i', 'x')", nullptr, "(number expected, got string)"},
        {"Echo('d', '0.5')", "0.5", nullptr},
        {"Echo('d', {})", nullptr, "(number expected, got table)"},
        {"Echo('s', 12)", "12", nullptr},
        {"Echo('s', nil)", nullptr, "(string expected, got nil)"},
        // The longest text an engine string holds, and one character more.
        {"#Echo('s', string.rep('x', 65534))", "65534", nullptr},
        {"Echo('s', string.rep('x', 65535))", nullptr,
         "bad argument #2 to 'Echo' (a text of 65535 characters, more than the 65534 an engine string holds)"},
        {"Echo(string.rep('s', 100000), 1)", nullptr, "bad argument #1 to 'Echo' (a text of 100000 characters"},
        {"Echo('s')", nullptr, "Expected 2 parameter(s), received 1\n"},
        {"Add(1, 2, 3)", nullptr, "Expected 2 parameter(s), received 3\n"},
        {"Add()", nullptr, "Expected 2 parameter(s), received 0\n"},
    };
    for (const Case& c : cases)
    {
        // tostring turns any result into text, so one comparison serves all rows. After a failed
        // call r still holds the value of an earlier row, so it is read only when a result is
        // expected.
        const std::string text = std::string("r = tostring(") + c.call + ")";
        const bool ran = RunText(engine, text.c_str());
        EXPECT_EQ(ran, c.result != nullptr) << c.call << ": " << engine.GetErrorMessage();
        if (c.result)
            EXPECT_EQ(Global(engine, "r"), c.result) << c.call;
        else
            EXPECT_NE(strstr(engine.GetErrorMessage(), c.error), nullptr) << c.call << ": " << engine.GetErrorMessage();
    }
    EXPECT_EQ(lua_gettop(engine.GetState()), 0);
}

// ---------------------------------------------------------------------------
// The environment

namespace
{
int s_before = 0;
int s_after = 0;
int s_depth = 0;
int s_deepest = 0;
// The two hooks keep a running depth. Before raises it and notes the deepest level reached, and
// After lowers it, so a test can tell nested pairs from pairs that run one after another.
void Before()
{
    ++s_before;
    s_deepest = std::max(s_deepest, ++s_depth);
}
void After()
{
    ++s_after;
    --s_depth;
}

int s_binds = 0;
// Called by the environment with its engine when functions are bound. The count shows how often
// that happens.
void Binder(LuaScriptEngine* engine)
{
    ++s_binds;
    luaScriptEnvironment_RegisterFunction(engine, "", "Answer", Answer, luaScript_GlobalsIndex);
}

class LuaScriptEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters outlive each test, so they are cleared before the hooks are installed and
        // can start to count.
        s_before = s_after = s_depth = s_deepest = s_binds = 0;
        environment = luaScriptEnvironment::CreateInstance();
        environment->SetHooks(Before, After);
    }
    void TearDown() override
    {
        // The binder is set without naming an environment, so it would stay in place for later
        // tests if it were not cleared here.
        luaScriptEnvironment_SetFunctionBinder(nullptr);
        luaScriptEnvironment::DestroyInstance();
        // Compared after the instance is gone, so a hook run during its destruction counts too.
        // Tests that clear the counters midway must clear both together, outside any pair, or this
        // check fails.
        EXPECT_EQ(s_before, s_after);
    }
    luaScriptEnvironment* environment = nullptr;
};
} // namespace

TEST_F(LuaScriptEnvironmentTest, CompilesRunsAndCallsThroughTheBridgePattern)
{
    luaCompiledScript script;
    // On success the script record holds an image of its own, which the test must release with
    // FreeScript.
    ASSERT_TRUE(environment->CompileScript("(12)OnDying", "function On_Dying_Bridge(id) last = id; return id * 2 end",
                                           &script, true));
    EXPECT_STREQ(script.name, "(12)OnDying");
    ASSERT_NE(script.image, nullptr);
    EXPECT_GT(script.size, 0u);
    EXPECT_EQ(script.scriptId, luaCompiledScript::kNoId);

    // The binder has to be set first, as BindAllFunctions is what calls it. Binding also comes
    // after compiling here, since a compile would throw the registered functions away.
    luaScriptEnvironment_SetFunctionBinder(Binder);
    environment->BindAllFunctions();
    EXPECT_TRUE(environment->AreFunctionsBound());
    EXPECT_EQ(s_binds, 1);

    int32_t doubled = 0;
    s_before = s_after = s_deepest = 0;
    ASSERT_TRUE(environment->RunScriptAndCall(&script, "On_Dying_Bridge", "i>i", 21, &doubled));
    EXPECT_EQ(doubled, 42);
    // The call ran its own pair of hooks inside those of RunScript's caller.
    EXPECT_EQ(s_before, 3);
    // Three pairs with a depth of two mean that at least two of them ran side by side. Fully
    // nested, they would reach a depth of three.
    EXPECT_EQ(s_deepest, 2);
    int32_t answer = 0;
    ASSERT_TRUE(environment->CallFunction("Answer", ">i", &answer));
    EXPECT_EQ(answer, 42);

    // A failed call still runs the after hook.
    s_before = s_after = 0;
    EXPECT_FALSE(environment->CallFunction("Missing", ""));
    EXPECT_EQ(s_before, 1);
    EXPECT_EQ(s_after, 1);
    EXPECT_NE(strstr(environment->GetErrorMessage(), "does not exist"), nullptr);

    const size_t used = environment->GetMemoryUsed();
    EXPECT_GT(used, 1000u);
    lua_State* state = environment->GetState();
    // Lua reports its memory in two parts, whole kilobytes and the bytes left over: 37 and 512,
    // for example, would be 37 * 1024 + 512 = 38400 bytes.
    EXPECT_EQ(used, size_t(lua_gc(state, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(state, LUA_GCCOUNTB, 0)));
    environment->CollectGarbage();

    // A reset drops the bound C functions and the functions defined by scripts alike, so both must
    // be set up again before the next call.
    environment->Reset();
    EXPECT_FALSE(environment->CallFunction("Answer", ">i", &answer));
    EXPECT_FALSE(environment->CallFunction("On_Dying_Bridge", "i>i", 1, &answer));

    environment->FreeScript(&script);
    EXPECT_EQ(script.image, nullptr);
    EXPECT_EQ(script.size, 0u);
    // Freeing an already emptied record is allowed, so a caller need not remember whether it has
    // done so.
    environment->FreeScript(&script);
}

// Taking the lines also removes them from the capture, so a second call returns only what was
// logged in between. The lines are joined with nothing added between them.
std::string Joined(twLogCapture& log)
{
    std::string logged;
    for (const std::string& line : log.Take())
        logged += line;
    return logged;
}

// A script that does not compile is an error line naming it, kept as the environment's
// failure (the mission loader refuses the mission on it); the process goes on.
TEST_F(LuaScriptEnvironmentTest, AScriptThatDoesNotCompileIsRefusedAndNamed)
{
    // Turns a fatal error into an entry in a list, so that the test can assert that none was
    // raised.
    FatalCapture fatal;
    twLogCapture log;
    luaCompiledScript script;
    EXPECT_FALSE(environment->HasFailed());
    EXPECT_FALSE(environment->CompileScript("(12)OnDying", "function On_Dying_Bridge()\n  x = = 1\nend", &script, true));
    EXPECT_TRUE(fatal.messages.empty());
    ASSERT_TRUE(environment->HasFailed());
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(std::string(environment->GetFailure()).rfind("LuaScriptEngine::GetCompiledSize() failed file '(12)OnDying' line 2: ", 0), 0u)
        << environment->GetFailure();
    // The failure is kept as a single line, without a line break at the end.
    EXPECT_EQ(std::string(environment->GetFailure()).find('\n'), std::string::npos);
    EXPECT_NE(Joined(log).find("failed file '(12)OnDying' line 2"), std::string::npos);
    EXPECT_EQ(script.image, nullptr);
    EXPECT_EQ(script.size, 0u);
    // The first failure is the one kept.
    EXPECT_FALSE(environment->CompileScript("other", "(", &script, true));
    EXPECT_NE(std::string(environment->GetFailure()).find("(12)OnDying"), std::string::npos);
    environment->ClearFailure();
    EXPECT_FALSE(environment->HasFailed());
}

// A chunk that fails when run (a top-level error, a stack overflow) is an error line and a failure.
TEST_F(LuaScriptEnvironmentTest, AChunkThatFailsWhenRunIsRefused)
{
    FatalCapture fatal;
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Each text compiles without error, so the failure can only come from the run. In the second,
    // 1 + f() has work left after the inner call, so each level needs a stack frame and the stack
    // runs out.
    const Case cases[] = {
        {"local t = nil\nt.x = 1", "line 2: "},
        {"local function f() return 1 + f() end\nf()", "stack overflow"},
        {"error('told to fail')", "told to fail"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        // The environment keeps the first failure until it is cleared, so without this the second
        // case would be checked against the message of the first.
        environment->ClearFailure();
        luaCompiledScript script;
        ASSERT_TRUE(environment->CompileScript("runs", test.text, &script, false));
        twLogCapture log;
        EXPECT_FALSE(environment->RunScript(&script));
        ASSERT_TRUE(environment->HasFailed());
        EXPECT_EQ(std::string(environment->GetFailure()).rfind("Error running script '<unnamed script>' line ", 0), 0u);
        EXPECT_NE(std::string(environment->GetFailure()).find(test.message), std::string::npos) << environment->GetFailure();
        // The name given at compile time appears at the end of the message, while the quoted name
        // at its start reads '<unnamed script>'.
        EXPECT_NE(std::string(environment->GetFailure()).find("(script 'runs')"), std::string::npos);
        EXPECT_NE(Joined(log).find("Error running script '<unnamed script>'"), std::string::npos);
        environment->FreeScript(&script);
    }
    EXPECT_TRUE(fatal.messages.empty());
}

// An event function that raises an error fails its call with the script's message in the log;
// a missing function stays quiet; the state stays usable.
TEST_F(LuaScriptEnvironmentTest, AnEventFunctionErrorIsLoggedWithItsMessage)
{
    luaCompiledScript script;
    ASSERT_TRUE(environment->CompileScript("events", "function Broken() error('the wing fell off') end\n"
                                                     "function Fine() return 7 end", &script, false));
    ASSERT_TRUE(environment->RunScript(&script));
    twLogCapture log;
    EXPECT_FALSE(environment->CallFunction("Broken", ""));
    const std::string logged = Joined(log);
    EXPECT_NE(logged.find("Error calling script function: Broken, "), std::string::npos) << logged;
    // The function stands on the first line of its chunk, hence :1:. The closing "!" comes from
    // the engine and not from the script.
    EXPECT_NE(logged.find(":1: the wing fell off!"), std::string::npos) << logged;
    EXPECT_FALSE(environment->CallFunction("Missing", ""));
    // The log was emptied just above, so an empty text here shows that the call to the missing
    // function logged nothing.
    EXPECT_EQ(Joined(log), "");
    int32_t answer = 0;
    EXPECT_TRUE(environment->CallFunction("Fine", ">i", &answer));
    EXPECT_EQ(answer, 7);
    // An error in a called function fails that call only. Unlike a chunk that fails when run, it
    // is not kept as the environment's failure.
    EXPECT_FALSE(environment->HasFailed());
    environment->FreeScript(&script);
}

// Scripts that never end are stopped by the instruction limit as script errors: a loop, a
// coroutine resumed for ever, errors swallowed by pcall, and a backtracking pattern (which runs
// in the string library, outside the count hook, and is charged up front).
TEST(LuaScriptEngineLimits, EndlessScriptsAreStoppedAsScriptErrors)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* message;
    };
    // "return f()" is a tail call and uses no stack, so only the instruction limit can end it. The
    // pcall row needs the error to be raised again after the limit is reached, or the outer loop
    // would swallow each one and go on. In "inside coroutine" resume returns the error as a value,
    // and error(e) raises it again for the engine to see.
    const Case cases[] = {
        {"loop", "while true do end", "instructions (an endless loop?)"},
        {"recursion", "local function f() return f() end f()", "instructions (an endless loop?)"},
        {"coroutine", "local co = coroutine.wrap(function() while true do coroutine.yield() end end)\n"
                      "while true do co() end", "instructions (an endless loop?)"},
        {"inside coroutine", "local co = coroutine.create(function() while true do end end)\n"
                             "local ok, e = coroutine.resume(co) error(e)", "instructions (an endless loop?)"},
        {"pcall", "while true do pcall(function() while true do end end) end", "instructions (an endless loop?)"},
        {"pattern", "local s = string.rep('a', 100000)\nreturn s:find('.-.-.-.-.-.-.-b')", "pattern too complex"},
        {"gsub", "local s = string.rep('a', 50000)\nreturn s:gsub('a*a*a*b', '')", "pattern too complex"},
        {"gmatch", "for x in string.rep('a', 60000):gmatch('(.-)(.-)(.-)b') do end", "pattern too complex"},
    };
    // One engine serves all rows, so each stopped script must also leave the state fit for the
    // next one.
    LuaScriptEngine engine(-1);
    engine.SetInstructionLimit(5000000);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(RunText(engine, test.text));
        EXPECT_NE(std::string(engine.GetErrorMessage()).find(test.message), std::string::npos) << engine.GetErrorMessage();
        // Each run has a budget of its own: an ordinary script runs after a stopped one.
        EXPECT_TRUE(RunText(engine, "local n = 0 for i = 1, 100000 do n = n + i end ok = n"));
        // The sum of 1 to 100000 is 100000 * 100001 / 2 = 5000050000, which proves that the loop
        // ran to its end within the limit.
        EXPECT_EQ(Global(engine, "ok"), "5000050000");
    }
    // Patterns an ordinary mission uses are not refused.
    EXPECT_TRUE(RunText(engine, "local s = string.rep('name,', 200)\nlocal n = 0\n"
                                "for w in s:gmatch('([^,]+)') do n = n + 1 end\n"
                                "words = n .. ' ' .. (('  x  '):gsub('^%s*(.-)%s*$', '%1')) .. ' ' .. ('a.b'):find('.', 1, true)"));
    EXPECT_EQ(Global(engine, "words"), "200 x 2");
    // Calls by name have the same limit.
    ASSERT_TRUE(RunText(engine, "function Spin() while true do end end"));
    EXPECT_FALSE(engine.CallFunction("Spin", ""));
    EXPECT_TRUE(engine.DidCallRaise());
    EXPECT_NE(std::string(engine.GetErrorMessage()).find("instructions"), std::string::npos);
}

// The interrupt check stops a running script (a quit request while a script never returns).
TEST(LuaScriptEngineLimits, TheInterruptCheckStopsARunningScript)
{
    // The variable is static so that the lambda can use it without a capture. It is set to 0 again
    // on the next line in case the test runs more than once in one process.
    static int s_calls = 0;
    s_calls = 0;
    // Answers no three times and yes from the fourth call on, so the script has to be asked
    // repeatedly before it stops.
    luaScriptEngine_SetInterruptCheck([] { return ++s_calls > 3; });
    LuaScriptEngine engine(-1);
    // With the limit set to 0 the loop must be ended by the interrupt check, as the message below
    // confirms.
    engine.SetInstructionLimit(0);
    EXPECT_FALSE(RunText(engine, "while true do end"));
    // The check is shared by all engines and would go on answering yes, so it is removed before
    // anything else can run a script.
    luaScriptEngine_SetInterruptCheck(nullptr);
    EXPECT_NE(std::string(engine.GetErrorMessage()).find("script interrupted"), std::string::npos)
        << engine.GetErrorMessage();
}

// A script that allocates without end gets "not enough memory" at the cap; the state is usable
// after the garbage is collected, and what it holds is counted back to zero when it closes.
TEST(LuaScriptEngineLimits, AllocatingWithoutEndStopsAtTheMemoryLimit)
{
    LuaScriptEngine engine(-1);
    // 8 << 20 is 8388608 bytes, or 8 MiB.
    engine.SetMemoryLimit(size_t(8) << 20);
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"table", "local t = {} local i = 0 while true do i = i + 1 t[i] = {i} end"},
        {"string", "local s = 'x' while true do s = s .. s end"},
        {"rep", "return string.rep('x', 100000000)"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(RunText(engine, test.text));
        EXPECT_NE(std::string(engine.GetErrorMessage()).find("not enough memory"), std::string::npos)
            << engine.GetErrorMessage();
        EXPECT_LE(engine.GetMemoryHeld(), size_t(8) << 20);
        // What the stopped script had built is now garbage but still counts towards the limit, so
        // it is collected before the next script needs memory.
        lua_gc(engine.GetState(), LUA_GCCOLLECT, 0);
        EXPECT_TRUE(RunText(engine, "small = #string.rep('y', 1000)"));
        EXPECT_EQ(Global(engine, "small"), "1000");
    }
    // The engine object outlives its state, so the count can still be read after closing. Anything
    // above 0 would be memory that was not given back.
    engine.Close();
    EXPECT_EQ(engine.GetMemoryHeld(), 0u);
}

TEST_F(LuaScriptEnvironmentTest, CutsLongNamesInTheRecord)
{
    luaCompiledScript script;
    const std::string longName(300, 'n');
    // A name of 300 characters does not make the compile fail. Only the copy in the record is cut.
    ASSERT_TRUE(environment->CompileScript(longName.c_str(), "a = 1", &script, true));
    EXPECT_EQ(strlen(script.name), 255u);
    environment->FreeScript(&script);
}

TEST_F(LuaScriptEnvironmentTest, CompilesFilesThroughTheFileSystem)
{
    twScopedTempDir directory;
    const std::string path = directory.Path() + "/master.lua";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("function Master() return 'master' end", file);
    fclose(file);
    const std::string binaryPath = directory.Path() + "/binary.lua";
    file = fopen(binaryPath.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("\x1bLuaQ", file);
    fclose(file);

    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    fiSystem_Startup(&options);
    luaCompiledScript script;
    twLogCapture log;
    // The missing file fails the call but leaves no failure behind: the first failure is the one
    // kept, and the next one read below names binary.lua.
    EXPECT_FALSE(environment->CompileScriptFromFile((directory.Path() + "/absent.lua").c_str(), &script, false));
    EXPECT_EQ(script.image, nullptr);
    ASSERT_TRUE(environment->CompileScriptFromFile(path.c_str(), &script, false));
    // The record keeps the file name without its directory.
    EXPECT_STREQ(script.name, "master.lua");
    EXPECT_EQ(script.scriptId, luaCompiledScript::kFromFile);
    {
        // A binary file does not compile: a failure naming the file.
        luaCompiledScript binary;
        EXPECT_FALSE(environment->CompileScriptFromFile(binaryPath.c_str(), &binary, false));
        const std::string failure = environment->GetFailure();
        // The line is 0 because the text is refused for its first byte, before any line is parsed.
        EXPECT_NE(failure.find("binary.lua' line 0: "), std::string::npos) << failure;
        EXPECT_NE(failure.find("binary chunks are not accepted"), std::string::npos);
        EXPECT_EQ(binary.image, nullptr);
        environment->ClearFailure();
    }
    const char* text = nullptr;
    ASSERT_TRUE(environment->RunScriptAndCall(&script, "Master", ">s", &text));
    EXPECT_STREQ(text, "master");

    // After binding, compiling a file is reported but goes ahead.
    environment->BindAllFunctions();
    // Throws away the lines logged so far, so that the warning looked for below must come from the
    // next compile.
    log.Take();
    luaCompiledScript again;
    EXPECT_TRUE(environment->CompileScriptFromFile(path.c_str(), &again, true));
    std::string logged;
    for (const std::string& line : log.Take())
        logged += line;
    EXPECT_NE(logged.find("Trying to compile a script after luaScriptEnvironment::BindAllFunctions() has been called."),
              std::string::npos);
    environment->FreeScript(&again);
    environment->FreeScript(&script);
    fiSystem_Shutdown();
}

// An error outside every protected call ends the program.
TEST(LuaScriptEngineDeathTest, PanicIsFatal)
{
    // googletest runs the block in a child process and matches the text against its error output.
    // lua_call, unlike lua_pcall, has nothing to return an error to, so calling nil ends in Lua's
    // panic function. The engine is made inside the block, so the parent process has none to clean
    // up.
    EXPECT_DEATH(
        {
            LuaScriptEngine engine(-1);
            lua_State* state = engine.GetState();
            lua_pushnil(state);
            lua_call(state, 0, 0); // calling nil, unprotected
        },
        "Unprotected error in a script");
}
