#pragma once
// A native function for script tests: Record(text) notes what the scripts did, in order.

#include <string>
#include <vector>

#include "LUAScripting/LUA_ScriptEnvironment.h"

inline std::vector<std::string>& twScriptRecorded()
{
    static std::vector<std::string> recorded;
    return recorded;
}

inline int twScriptRecord(lua_State* state)
{
    twScriptRecorded().emplace_back(luaScript_CheckString(state, 1));
    return 0;
}
