#include "LUAScripting/LUA_ScriptEnvironment.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

namespace
{
bool RunText(luaScriptEnvironment& environment, const std::string& text)
{
    size_t size = 0;
    if (!environment.GetCompiledSize(text.data(), text.size(), &size))
        return false;
    std::vector<char> buffer(size);
    if (!environment.Compile(text.data(), text.size(), buffer.data(), buffer.size()))
        return false;
    return environment.Run(buffer.data(), buffer.size());
}

std::string GlobalString(luaScriptEnvironment& environment, const char* name)
{
    lua_getglobal(environment.GetState(), name);
    const char* text = lua_tostring(environment.GetState(), -1);
    std::string result = text ? text : "<nil>";
    lua_pop(environment.GetState(), 1);
    return result;
}

int Add(lua_State* state)
{
    luaArgs::PushNumber(state, luaArgs::GetNumber(state, 1) + luaArgs::GetNumber(state, 2));
    return 1;
}

int Fail(lua_State* state)
{
    luaArgs::Error(state, "bad value %d", luaArgs::GetInteger(state, 1));
}
} // namespace

TEST(LuaScriptEnvironment, CompilesAndRunsSourceWithTheFourLibraries)
{
    luaScriptEnvironment environment(0);
    ASSERT_TRUE(RunText(environment,
                        "r = string.format('%d', math.floor(7.5)) .. table.concat({'a','b'}) .. type(coroutine.create)"));
    EXPECT_EQ(GlobalString(environment, "r"), "7abfunction");
}

TEST(LuaScriptEnvironment, OffersNoFileLoadingOrSystemLibraries)
{
    luaScriptEnvironment environment(0);
    ASSERT_TRUE(RunText(environment,
                        "r = tostring(dofile) .. tostring(loadfile) .. tostring(require) .. tostring(io) .. "
                        "tostring(os) .. tostring(package) .. tostring(debug) .. tostring(string.dump)"));
    EXPECT_EQ(GlobalString(environment, "r"), "nilnilnilnilnilnilnilnil");
}

TEST(LuaScriptEnvironment, RefusesBinaryChunksEverywhereTextIsCompiled)
{
    luaScriptEnvironment environment(0);
    const std::string binary = std::string("\x1bLua", 4) + "Q\x00\x01\x04";
    size_t size = 99;
    EXPECT_FALSE(environment.GetCompiledSize(binary.data(), binary.size(), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_NE(strstr(environment.GetErrorMessage(), "binary"), nullptr);
    EXPECT_FALSE(environment.RunSource(binary.data(), binary.size(), "chunk"));

    ASSERT_TRUE(RunText(environment,
                        "local f, e = loadstring('\\27Lua fake') ; a = tostring(f) .. ':' .. tostring(e ~= nil)\n"
                        "local n = 0\n"
                        "local g, e2 = load(function() n = n + 1; if n == 1 then return '\\27Lua' end end)\n"
                        "b = tostring(g) .. ':' .. tostring(e2 ~= nil)\n"
                        "c = loadstring('return 1 + 2')()"));
    EXPECT_EQ(GlobalString(environment, "a"), "nil:true");
    EXPECT_EQ(GlobalString(environment, "b"), "nil:true");
    EXPECT_EQ(GlobalString(environment, "c"), "3");
}

TEST(LuaScriptEnvironment, ReportsLineAndMessageOfSyntaxAndRuntimeErrors)
{
    struct Case
    {
        const char* text;
        int32_t line;
        const char* messagePart;
    };
    const Case cases[] = {
        {"x = 1\nx = = 2\n", 2, "unexpected symbol"},
        {"x = 1\n\nerror('boom')\n", 3, "boom"},
        {"local t = nil\nlocal y = t.field\n", 2, "attempt to index"},
    };
    for (const Case& c : cases)
    {
        luaScriptEnvironment environment(0);
        EXPECT_FALSE(RunText(environment, c.text)) << c.text;
        EXPECT_EQ(environment.GetErrorLine(), c.line) << c.text;
        EXPECT_NE(strstr(environment.GetErrorMessage(), c.messagePart), nullptr) << environment.GetErrorMessage();
    }
}

TEST(LuaScriptEnvironment, BoundFunctionsCheckTheirArgumentCount)
{
    luaScriptEnvironment environment(0);
    luaScriptEnvironment_RegisterFunction(&environment, "", "Add", Add, 2, LUA_GLOBALSINDEX);
    luaScriptEnvironment_RegisterFunction(&environment, "", "Fail", Fail, 1, LUA_GLOBALSINDEX);
    luaScriptEnvironment_RegisterFunction(&environment, "lib", "Add", Add, 2, LUA_GLOBALSINDEX);
    ASSERT_TRUE(RunText(environment, "r = Add(2, 3) + lib.Add(1, 1)"));
    EXPECT_EQ(GlobalString(environment, "r"), "7");

    EXPECT_FALSE(RunText(environment, "\nAdd(1)"));
    EXPECT_EQ(environment.GetErrorLine(), 2);
    EXPECT_STREQ(environment.GetErrorMessage(), "Expected 2 parameter(s), received 1\n");

    EXPECT_FALSE(RunText(environment, "Fail(4)"));
    EXPECT_STREQ(environment.GetErrorMessage(), "bad value 4");

    // Errors end only the script: the state keeps working.
    ASSERT_TRUE(RunText(environment, "r = Add(1, 2)"));
    EXPECT_EQ(GlobalString(environment, "r"), "3");
}

TEST(LuaScriptEnvironment, CallFunctionPassesTypedArguments)
{
    luaScriptEnvironment environment(0);
    ASSERT_TRUE(RunText(environment, "function F(i, d, s, b) r = string.format('%d %.17g %s %d', i, d, s, b) end"));
    EXPECT_TRUE(environment.CallFunction("F", "idsb", -7, 0.1, "text", 1));
    EXPECT_EQ(GlobalString(environment, "r"), "-7 0.10000000000000001 text 1");

    // Failures leave the stack as it was and keep a message.
    lua_State* state = environment.GetState();
    const int top = lua_gettop(state);
    EXPECT_FALSE(environment.CallFunction("Missing", "i", 1));
    EXPECT_NE(std::string(environment.GetErrorMessage()).find("Missing"), std::string::npos);
    EXPECT_FALSE(environment.CallFunction("F", "ix", 1, 2));
    EXPECT_NE(std::string(environment.GetErrorMessage()).find("'x'"), std::string::npos);
    ASSERT_TRUE(RunText(environment, "function G() error('boom') end"));
    EXPECT_FALSE(environment.CallFunction("G", ""));
    EXPECT_NE(std::string(environment.GetErrorMessage()).find("boom"), std::string::npos);
    EXPECT_EQ(lua_gettop(state), top);
}
