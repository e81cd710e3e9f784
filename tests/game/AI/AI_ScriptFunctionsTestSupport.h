#pragma once
// A live mission (the life-cycle fixture) with a script engine that has the function table bound:
// tests call the script functions as a mission script would and read back the answers.

extern "C" {
#include <lua.h>
}

#include <cstring>
#include <memory>
#include <string>

#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_LuaTestCalls.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

// One row of a family's binding table: the function and its argument kinds in order ('i'
// Integer, 'f' Number, 's' String, 'b' Boolean).
struct ScriptFunctionRow
{
    const char* name;
    const char* kinds;
};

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
    bool RunChunk(const std::string& code) { return twLuaRunChunk(m_engine.get(), code, m_error); }
    // Runs the text; a failure fails the test with its message.
    bool Run(const std::string& code) { return twLuaRun(m_engine.get(), code); }
    // Every value of a Lua expression list as text, several joined by commas; "<error>" when it
    // raises an error.
    std::string Eval(const std::string& expression) { return twLuaEvalResults(m_engine.get(), expression, &m_error); }
    // The message of the error the code raises; empty when it runs.
    std::string ErrorOf(const std::string& code) { return RunChunk(code) ? std::string() : m_error; }
    static std::string LastReport() { return twScriptLastReport(); }

    // The binding rules every row keeps: it is registered in the family with the row's argument
    // count; one argument too few or too many raises "Expected %d parameter(s), received %d\n"; an
    // argument of a wrong kind (a table; for a Boolean also the number 1) raises the Lua argument
    // error that names its place and the function. The game is never reached (every raise happens
    // before the operation).
    void ExpectBindingRules(aiScriptFamily family, const ScriptFunctionRow* rows, size_t count)
    {
        auto valid = [](char kind) -> std::string {
            switch (kind)
            {
            case 'i': return "0";
            case 'f': return "0.5";
            case 's': return "'text'";
            default: return "false";
            }
        };
        for (size_t r = 0; r < count; ++r)
        {
            const ScriptFunctionRow& row = rows[r];
            const std::string name = row.name;
            const aiScriptFunctionEntry* entry = aiScriptFunctions_Find(row.name);
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->family, family) << name;
            const int32_t arguments = int32_t(std::strlen(row.kinds));
            EXPECT_EQ(entry->argumentCount, arguments) << name;

            std::string args;
            for (int32_t i = 0; i < arguments; ++i)
                args += (i > 0 ? ", " : "") + valid(row.kinds[i]);
            const std::string more = name + "(" + args + (arguments > 0 ? ", " : "") + "1)";
            EXPECT_EQ(ErrorOf(more), "Expected " + std::to_string(arguments) + " parameter(s), received " +
                                                       std::to_string(arguments + 1) + "\n")
                << more;
            if (arguments > 0)
            {
                std::string fewer;
                for (int32_t i = 0; i + 1 < arguments; ++i)
                    fewer += (i > 0 ? ", " : "") + valid(row.kinds[i]);
                EXPECT_EQ(ErrorOf(name + "(" + fewer + ")"),
                          "Expected " + std::to_string(arguments) + " parameter(s), received " +
                              std::to_string(arguments - 1) + "\n")
                    << name;
            }
            for (int32_t bad = 0; bad < arguments; ++bad)
            {
                for (const char* wrong : {"{}", "1"})
                {
                    if (std::string(wrong) == "1" && row.kinds[bad] != 'b')
                        continue;
                    std::string call = name + "(";
                    for (int32_t i = 0; i < arguments; ++i)
                        call += (i > 0 ? ", " : "") + (i == bad ? std::string(wrong) : valid(row.kinds[i]));
                    call += ")";
                    const std::string error = ErrorOf(call);
                    EXPECT_NE(error.find("bad argument #" + std::to_string(bad + 1) + " to '" + name + "'"),
                              std::string::npos)
                        << call << ": " << error;
                }
            }
        }
    }

    std::unique_ptr<LuaScriptEngine> m_engine;
    lua_State* m_lua = nullptr;
    std::string m_error;
};
