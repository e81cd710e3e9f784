#include "LUAScripting/LUA_ScriptEnvironment.h"

#include <gtest/gtest.h>

TEST(LuaScriptEngine, StartsWithAnEmptyErrorRecord)
{
    LuaScriptEngine engine(0);
    EXPECT_EQ(engine.GetErrorLine(), 0);
}
