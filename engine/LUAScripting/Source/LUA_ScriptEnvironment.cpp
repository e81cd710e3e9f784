#include "LUAScripting/LUA_ScriptEnvironment.h"

#include <cstdlib>

LuaScriptEngine::LuaScriptEngine(int32_t poolIndex) : m_poolIndex(poolIndex) {}
LuaScriptEngine::~LuaScriptEngine() {}
bool LuaScriptEngine::GetCompiledSize(const char*, const char*, bool, uint32_t* size)
{
    *size = 0;
    return false;
}
bool LuaScriptEngine::Compile(const char*, const char*, bool, void*, uint32_t) { return false; }
bool LuaScriptEngine::RunChunk(const char*, const void*, uint32_t) { return false; }
bool LuaScriptEngine::CallFunction(const char*, const char*, ...) { return false; }
bool LuaScriptEngine::CallFunctionV(const char*, const char*, va_list) { return false; }
void LuaScriptEngine::ResetState() {}
void LuaScriptEngine::Close() {}
void LuaScriptEngine::SetErrorText(const char*) {}
int LuaScriptEngine::AddDumpSize(size_t) { return 0; }
int LuaScriptEngine::WriteDump(const void*, size_t) { return 0; }
void LuaScriptEngine::ClearError() {}
void LuaScriptEngine::SetChunkName(const char*) {}
void LuaScriptEngine::SetFailure(int32_t, const char*) {}
bool LuaScriptEngine::LoadText(const char*, const char*) { return false; }

luaScriptEnvironment::luaScriptEnvironment(int32_t poolIndex) : m_engine(new LuaScriptEngine(poolIndex)) {}
luaScriptEnvironment::~luaScriptEnvironment() { delete m_engine; }
void luaScriptEnvironment::SetHooks(luaScriptHook beforeCall, luaScriptHook afterCall)
{
    m_beforeCall = beforeCall;
    m_afterCall = afterCall;
}
bool luaScriptEnvironment::CompileScript(const char*, const char*, luaCompiledScript*, bool) { return false; }
bool luaScriptEnvironment::CompileScriptFromFile(const char*, luaCompiledScript*, bool) { return false; }
bool luaScriptEnvironment::RunScript(const luaCompiledScript*) { return false; }
bool luaScriptEnvironment::RunScriptAndCall(const luaCompiledScript*, const char*, const char*, ...) { return false; }
bool luaScriptEnvironment::RunScriptAndCallV(const luaCompiledScript*, const char*, const char*, va_list) { return false; }
bool luaScriptEnvironment::CallFunction(const char*, const char*, ...) { return false; }
bool luaScriptEnvironment::CallFunctionV(const char*, const char*, va_list) { return false; }
void luaScriptEnvironment::FreeScript(luaCompiledScript*) {}
void luaScriptEnvironment::CollectGarbage() {}
void luaScriptEnvironment::Reset() {}
size_t luaScriptEnvironment::GetMemoryUsed() const { return 0; }
void luaScriptEnvironment::BindAllFunctions() { m_functionsBound = true; }
lua_State* luaScriptEnvironment::GetState() const { return nullptr; }
int32_t luaScriptEnvironment::GetErrorLine() const { return 0; }
const char* luaScriptEnvironment::GetErrorMessage() const { return ""; }

void luaScriptEnvironment_SetFunctionBinder(luaFunctionBinder) {}
luaFunctionBinder luaScriptEnvironment_GetFunctionBinder() { return nullptr; }
int32_t luaScriptEnvironment_RegisterFunction(LuaScriptEngine*, const char*, const char*, luaNativeFunction, int32_t)
{
    return 0;
}

int luaScript_PushBoolean(lua_State*, bool) { return 1; }
int luaScript_PushInteger(lua_State*, int32_t) { return 1; }
int luaScript_PushString(lua_State*, const char*) { return 1; }
int luaScript_PushNumber(lua_State*, double) { return 1; }
bool luaScript_CheckBoolean(lua_State*, int32_t) { return false; }
int32_t luaScript_CheckInteger(lua_State*, int32_t) { return 0; }
const char* luaScript_CheckString(lua_State*, int32_t) { return ""; }
double luaScript_CheckNumber(lua_State*, int32_t) { return 0.0; }
int32_t luaScript_GetArgumentCount(lua_State*) { return 0; }
void luaScript_CheckArgumentCount(lua_State*, int32_t) {}
void luaScript_Error(lua_State*, const char*, ...) { abort(); }
