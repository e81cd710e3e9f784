#include "LUAScripting/LUA_ScriptEnvironment.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Every precompiled chunk starts with this signature.
constexpr char kBinarySignature[] = "\x1bLua";

bool IsBinaryChunk(const char* source, size_t length)
{
    return length > 0 && source[0] == kBinarySignature[0];
}

// Script memory comes from the environment's pool (its index is the user pointer).
void* Allocate(void* user, void* block, size_t, size_t newSize)
{
    const int32_t pool = int32_t(reinterpret_cast<intptr_t>(user));
    if (newSize == 0)
    {
        if (block)
            mem_Free(block);
        return nullptr;
    }
    return mem_ReallocateFromPool(pool, block, newSize, 0);
}

// loadstring (text [, chunk name]) without binary chunks.
int SafeLoadString(lua_State* state)
{
    size_t length = 0;
    const char* source = luaL_checklstring(state, 1, &length);
    const char* chunkName = luaL_optstring(state, 2, source);
    if (luaScriptEnvironment_LoadSource(state, source, length, chunkName) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// load (function [, chunk name]): the pieces are joined first, then compiled as text.
int SafeLoad(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(state, 2, "=(load)");
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for (;;)
    {
        lua_pushvalue(state, 1);
        lua_call(state, 0, 1);
        if (lua_isnil(state, -1))
        {
            lua_pop(state, 1);
            break;
        }
        if (!lua_isstring(state, -1))
            return luaL_error(state, "reader function must return a string");
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* source = lua_tolstring(state, -1, &length);
    if (luaScriptEnvironment_LoadSource(state, source, length, chunkName) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

void OpenLibrary(lua_State* state, lua_CFunction open, const char* name)
{
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

struct DumpSize
{
    size_t size;
};

int CountWriter(lua_State*, const void*, size_t size, void* user)
{
    static_cast<DumpSize*>(user)->size += size;
    return 0;
}

struct DumpTarget
{
    char* buffer;
    size_t capacity;
    size_t used;
};

int BufferWriter(lua_State*, const void* data, size_t size, void* user)
{
    DumpTarget* target = static_cast<DumpTarget*>(user);
    if (size > target->capacity - target->used)
        return 1;
    memcpy(target->buffer + target->used, data, size);
    target->used += size;
    return 0;
}

// The native function of a binding: upvalue 1 the function, upvalue 2 the argument count.
int CallBound(lua_State* state)
{
    luaNativeFunction function = reinterpret_cast<luaNativeFunction>(lua_touserdata(state, lua_upvalueindex(1)));
    const int expected = int(lua_tointeger(state, lua_upvalueindex(2)));
    const int received = lua_gettop(state);
    if (expected != received)
        return luaL_error(state, "Expected %d parameter(s), received %d\n", expected, received);
    return function(state);
}
} // namespace

int luaScriptEnvironment_LoadSource(lua_State* state, const char* source, size_t length, const char* chunkName)
{
    if (IsBinaryChunk(source, length))
    {
        lua_pushfstring(state, "%s: binary chunks are not accepted", chunkName ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(state, source, length, chunkName);
}

luaScriptEnvironment::luaScriptEnvironment(int32_t poolIndex)
    : m_state(lua_newstate(Allocate, reinterpret_cast<void*>(intptr_t(poolIndex)))), m_poolIndex(poolIndex), m_errorLine(0), m_errorMessage()
{
    if (m_state == nullptr)
    {
        crLog_Error("Could not create a script state");
        return;
    }
    OpenLibrary(m_state, luaopen_base, "");
    OpenLibrary(m_state, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(m_state, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(m_state, luaopen_math, LUA_MATHLIBNAME);
    // Nothing reads files behind the engine's file system.
    lua_pushnil(m_state);
    lua_setglobal(m_state, "dofile");
    lua_pushnil(m_state);
    lua_setglobal(m_state, "loadfile");
    lua_pushnil(m_state);
    lua_setglobal(m_state, "require");
    lua_pushnil(m_state);
    lua_setglobal(m_state, "module");
    lua_pushcfunction(m_state, SafeLoadString);
    lua_setglobal(m_state, "loadstring");
    lua_pushcfunction(m_state, SafeLoad);
    lua_setglobal(m_state, "load");
    // string.dump makes binary chunks that nothing here may load.
    lua_getglobal(m_state, LUA_STRLIBNAME);
    lua_pushnil(m_state);
    lua_setfield(m_state, -2, "dump");
    lua_pop(m_state, 1);
}

luaScriptEnvironment::~luaScriptEnvironment()
{
    if (m_state)
        lua_close(m_state);
}

void luaScriptEnvironment::SetError(const char* text)
{
    // Messages read "chunk:line: text"; the line is split off.
    m_errorLine = 0;
    const char* message = text ? text : "unknown error";
    const char* colon = strchr(message, ':');
    if (colon)
    {
        char* end = nullptr;
        long line = strtol(colon + 1, &end, 10);
        if (end != colon + 1 && *end == ':')
        {
            m_errorLine = int32_t(line);
            message = end + 1;
            while (*message == ' ')
                ++message;
        }
    }
    crCStr_Copy(m_errorMessage, message, sizeof(m_errorMessage));
}

bool luaScriptEnvironment::GetCompiledSize(const char* source, size_t length, size_t* size)
{
    *size = 0;
    if (!m_state)
        return false;
    if (luaScriptEnvironment_LoadSource(m_state, source, length, "script") != 0)
    {
        SetError(lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
        return false;
    }
    DumpSize count = {0};
    lua_dump(m_state, CountWriter, &count);
    lua_pop(m_state, 1);
    *size = count.size;
    return true;
}

bool luaScriptEnvironment::Compile(const char* source, size_t length, void* buffer, size_t size)
{
    if (!m_state)
        return false;
    if (luaScriptEnvironment_LoadSource(m_state, source, length, "script") != 0)
    {
        SetError(lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
        return false;
    }
    DumpTarget target = {static_cast<char*>(buffer), size, 0};
    const int result = lua_dump(m_state, BufferWriter, &target);
    lua_pop(m_state, 1);
    if (result != 0)
    {
        SetError("compiled code does not fit its buffer");
        return false;
    }
    return true;
}

bool luaScriptEnvironment::Run(const void* compiled, size_t size)
{
    if (!m_state)
        return false;
    // Only code compiled by this environment comes here.
    if (luaL_loadbuffer(m_state, static_cast<const char*>(compiled), size, "script") != 0 ||
        lua_pcall(m_state, 0, 0, 0) != 0)
    {
        SetError(lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

bool luaScriptEnvironment::RunSource(const char* source, size_t length, const char* chunkName)
{
    if (!m_state)
        return false;
    if (luaScriptEnvironment_LoadSource(m_state, source, length, chunkName) != 0 ||
        lua_pcall(m_state, 0, 0, 0) != 0)
    {
        SetError(lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

bool luaScriptEnvironment::CallFunction(const char* name, const char* types, ...)
{
    va_list arguments;
    va_start(arguments, types);
    const bool called = CallFunctionV(name, types, arguments);
    va_end(arguments);
    return called;
}

bool luaScriptEnvironment::CallFunctionV(const char* name, const char* types, va_list arguments)
{
    if (m_state == nullptr || name == nullptr)
        return false;
    const int top = lua_gettop(m_state);
    lua_getglobal(m_state, name);
    if (!lua_isfunction(m_state, -1))
    {
        lua_settop(m_state, top);
        char text[kMessageSize];
        std::snprintf(text, sizeof(text), "'%s' is not a script function", name);
        SetError(text);
        return false;
    }
    int count = 0;
    for (const char* type = types != nullptr ? types : ""; *type != '\0'; ++type, ++count)
    {
        switch (*type)
        {
        case 'i':
        case 'b':
            lua_pushinteger(m_state, va_arg(arguments, int));
            break;
        case 'd':
            lua_pushnumber(m_state, va_arg(arguments, double));
            break;
        case 's':
        {
            const char* text = va_arg(arguments, const char*);
            lua_pushstring(m_state, text != nullptr ? text : "");
            break;
        }
        default:
        {
            lua_settop(m_state, top);
            char text[kMessageSize];
            std::snprintf(text, sizeof(text), "unknown argument type '%c' calling '%s'", *type, name);
            SetError(text);
            return false;
        }
        }
    }
    if (lua_pcall(m_state, count, 0, 0) != 0)
    {
        SetError(lua_tostring(m_state, -1));
        lua_settop(m_state, top);
        return false;
    }
    lua_settop(m_state, top);
    return true;
}

void luaScriptEnvironment_RegisterFunction(luaScriptEnvironment* environment, const char* tableName,
                                           const char* name, luaNativeFunction function,
                                           int32_t expectedArguments, int32_t index)
{
    lua_State* state = environment ? environment->GetState() : nullptr;
    if (!state || !name || !function)
        return;
    lua_pushvalue(state, index);
    if (tableName && tableName[0])
    {
        lua_getfield(state, -1, tableName);
        if (!lua_istable(state, -1))
        {
            lua_pop(state, 1);
            lua_newtable(state);
            lua_pushvalue(state, -1);
            lua_setfield(state, -3, tableName);
        }
        lua_remove(state, -2);
    }
    lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
    lua_pushinteger(state, expectedArguments);
    lua_pushcclosure(state, CallBound, 2);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

namespace luaArgs
{
int32_t GetCount(lua_State* state) { return lua_gettop(state); }
const char* GetString(lua_State* state, int32_t index) { return luaL_checkstring(state, index); }
int32_t GetInteger(lua_State* state, int32_t index) { return int32_t(luaL_checkinteger(state, index)); }
double GetNumber(lua_State* state, int32_t index) { return luaL_checknumber(state, index); }
bool GetBoolean(lua_State* state, int32_t index) { return lua_toboolean(state, index) != 0; }
void PushBoolean(lua_State* state, bool value) { lua_pushboolean(state, value ? 1 : 0); }
void PushNumber(lua_State* state, double value) { lua_pushnumber(state, value); }
void PushString(lua_State* state, const char* text) { lua_pushstring(state, text); }
void PushNil(lua_State* state) { lua_pushnil(state); }
const char* ToString(lua_State* state, int32_t index) { return lua_tostring(state, index); }
void Pop(lua_State* state, int32_t count) { lua_pop(state, count); }
bool ProtectedCall(lua_State* state) { return lua_pcall(state, 0, 0, 0) == 0; }

void Error(lua_State* state, const char* format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    luaL_where(state, 1);
    lua_pushstring(state, message);
    lua_concat(state, 2);
    lua_error(state);
    abort(); // lua_error does not return
}
} // namespace luaArgs
