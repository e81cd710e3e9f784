#pragma once
// Runs Lua text on a script engine as the script-function tests do, and reads back the answers
// and the reports the scripts leave.

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

// Runs the text as a chunk named "test"; a failure leaves its message in error.
inline bool twLuaRunChunk(LuaScriptEngine* engine, const std::string& code, std::string& error)
{
    const bool ran = engine->RunChunk("test", code.c_str(), uint32_t(code.size()));
    error = ran ? "" : engine->GetErrorMessage();
    return ran;
}

// The message of the error the code raises; empty when it runs.
inline std::string twLuaErrorOf(LuaScriptEngine* engine, const std::string& code)
{
    std::string error;
    return twLuaRunChunk(engine, code, error) ? std::string() : error;
}

// Runs the text; a failure fails the test with its message.
inline bool twLuaRun(LuaScriptEngine* engine, const std::string& code)
{
    std::string error;
    const bool ran = twLuaRunChunk(engine, code, error);
    if (!ran)
        ADD_FAILURE() << code << ": " << error;
    return ran;
}

// Runs code that leaves its answer in the global __result and reads it back; "<error>" when the
// code raises an error (its message goes to error when given).
inline std::string twLuaResultOf(LuaScriptEngine* engine, const std::string& code, std::string* error = nullptr)
{
    std::string message;
    const bool ran = twLuaRunChunk(engine, code, message);
    if (error != nullptr)
        *error = message;
    if (!ran)
        return "<error>";
    lua_State* lua = engine->GetState();
    lua_getglobal(lua, "__result");
    const std::string value = lua_tostring(lua, -1) != nullptr ? lua_tostring(lua, -1) : "";
    lua_pop(lua, 1);
    return value;
}

// The value of one Lua expression as text: numbers as %.9g, other values through tostring;
// "<error>" when it raises an error.
inline std::string twLuaEvalValue(LuaScriptEngine* engine, const std::string& expression,
                                  std::string* error = nullptr)
{
    return twLuaResultOf(engine,
                         "local v = " + expression +
                             "\nif type(v) == 'number' then __result = string.format('%.9g', v) "
                             "else __result = tostring(v) end",
                         error);
}

// Every result of an expression list or call as text, comma-separated (numbers as %.9g, other
// values through tostring, nil kept in place); "<error>" when it raises an error.
inline std::string twLuaEvalResults(LuaScriptEngine* engine, const std::string& call, std::string* error = nullptr)
{
    return twLuaResultOf(engine,
                         "local r = {" + call +
                             "}\nlocal t = {}\nfor i = 1, table.maxn(r) do local v = r[i] "
                             "if type(v) == 'number' then t[i] = string.format('%.9g', v) "
                             "else t[i] = tostring(v) end end\n__result = table.concat(t, ',')",
                         error);
}

// The on-screen report lines scripts have left, oldest first.
inline std::vector<std::string> twScriptReports()
{
    std::vector<std::string> lines;
    for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
        lines.emplace_back(line.c_str());
    return lines;
}

inline std::string twScriptLastReport()
{
    const std::vector<std::string> lines = twScriptReports();
    return lines.empty() ? std::string() : lines.back();
}
