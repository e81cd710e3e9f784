#pragma once
// A script engine with the function table bound, and the check of a family against its rows:
// each row names a function, the kinds of its arguments ('i' Integer, 'n' Number, 's' String,
// 'b' Boolean) and its result count.

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "AI/Scripting/AI_ScriptFunctions.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "AI_LuaTestCalls.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

struct twScriptRow
{
    const char* name;
    const char* arguments;
    int32_t results;
};

class twScriptRunner
{
public:
    twScriptRunner()
    {
        m_engine = std::make_unique<LuaScriptEngine>();
        EXPECT_EQ(size_t(aiScriptFunctions_RegisterAll(m_engine.get())), aiScriptFunctions_GetCount());
    }

    // The error message, empty when the code ran.
    std::string ErrorOf(const std::string& code) { return twLuaErrorOf(m_engine.get(), code); }
    bool Run(const std::string& code) { return twLuaRun(m_engine.get(), code); }
    // A Lua expression's value as text: numbers as %.9g, others through tostring.
    std::string Eval(const std::string& expression) { return twLuaEvalValue(m_engine.get(), expression); }

private:
    std::unique_ptr<LuaScriptEngine> m_engine;
};

// A call of the function with valid values of the kinds, one place replaced by a value of
// another kind (none when wrong is -1).
inline std::string twScriptCall(const twScriptRow& row, int32_t wrong)
{
    std::string call = std::string(row.name) + "(";
    for (int32_t i = 0; row.arguments[i] != '\0'; ++i)
    {
        if (i > 0)
            call += ", ";
        const char kind = row.arguments[i];
        if (i == wrong)
            call += kind == 'b' ? "1" : "{}";
        else
            call += kind == 'b' ? "false" : kind == 's' ? "\"\"" : kind == 'n' ? "0.5" : "0";
    }
    return call + ")";
}

// Every entry of the family has its row and every row its entry; each takes exactly its
// arguments, refuses a value of another kind in every place with the argument error before
// anything happens, and returns its results.
inline void twCheckFamilyRows(twScriptRunner& script, std::span<const aiScriptFunctionEntry> family,
                              std::span<const twScriptRow> rows, aiScriptFamily kind)
{
    std::set<std::string> names;
    for (const aiScriptFunctionEntry& entry : family)
    {
        names.insert(entry.name);
        EXPECT_EQ(entry.family, kind) << entry.name;
    }
    EXPECT_EQ(names.size(), family.size());
    EXPECT_EQ(rows.size(), family.size());
    for (const twScriptRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(names.count(row.name), 1u);
        const aiScriptFunctionEntry* entry = aiScriptFunctions_Find(row.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->argumentCount, int32_t(std::strlen(row.arguments)));
        for (int32_t place = 0; row.arguments[place] != '\0'; ++place)
        {
            dsDebugMessage::GetInstance()->Clear();
            const std::string error = script.ErrorOf(twScriptCall(row, place));
            EXPECT_NE(error.find("bad argument #" + std::to_string(place + 1) + " to '" + row.name + "'"),
                      std::string::npos)
                << error;
            EXPECT_TRUE(twScriptReports().empty());
        }
        EXPECT_EQ(script.Eval("select('#', " + twScriptCall(row, -1) + ")"), std::to_string(row.results));
    }
}
