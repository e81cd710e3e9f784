#pragma once
// A live mission (the life-cycle fixture) with a script engine that has the function table bound:
// tests call the script functions as a mission script would and read back the answers.

extern "C" {
#include <lua.h>
}

#include <memory>
#include <string>

#include "AI/AI_ScriptFunctions.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

class ScriptFunctionsTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        m_engine = std::make_unique<LuaScriptEngine>();
        m_lua = m_engine->GetState();
        ASSERT_EQ(size_t(aiScriptFunctions_RegisterAll(m_engine.get())), aiScriptFunctions_GetCount());
    }
    void TearDown() override
    {
        m_engine.reset();
        LifeCycleTest::TearDown();
    }

    // Runs the text as a chunk; a failure leaves its message in m_error.
    bool RunChunk(const std::string& code)
    {
        const bool ran = m_engine->RunChunk("test", code.c_str(), uint32_t(code.size()));
        m_error = ran ? "" : m_engine->GetErrorMessage();
        return ran;
    }
    // Runs the text; a failure fails the test with its message.
    bool Run(const std::string& code)
    {
        const bool ran = RunChunk(code);
        if (!ran)
            ADD_FAILURE() << code << ": " << m_error;
        return ran;
    }
    // The value of a Lua expression as text (numbers as %.9g, several values joined by
    // commas); "<error>" when it raises an error.
    std::string Eval(const std::string& expression)
    {
        const std::string code =
            "local t = {" + expression +
            "}\nlocal parts = {}\nfor i = 1, table.maxn(t) do local v = t[i]\n"
            "if type(v) == 'number' then parts[i] = string.format('%.9g', v) else parts[i] = tostring(v) end end\n"
            "__result = table.concat(parts, ',')";
        if (!RunChunk(code))
            return "<error>";
        lua_getglobal(m_lua, "__result");
        const std::string value = lua_tostring(m_lua, -1) != nullptr ? lua_tostring(m_lua, -1) : "";
        lua_pop(m_lua, 1);
        return value;
    }
    // The message of the error the code raises; empty when it runs.
    std::string ErrorOf(const std::string& code) { return RunChunk(code) ? std::string() : m_error; }
    static std::string LastReport()
    {
        const std::vector<std::string> lines = Reports();
        return lines.empty() ? std::string() : lines.back();
    }

    std::unique_ptr<LuaScriptEngine> m_engine;
    lua_State* m_lua = nullptr;
    std::string m_error;
};
