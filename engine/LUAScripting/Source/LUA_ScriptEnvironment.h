#pragma once
// A Lua 5.1 script environment limited to the base (with coroutines), table, string and
// math libraries. Nothing is loaded from files: dofile and loadfile are gone, and every
// text handed to the compiler is refused when it is a precompiled (binary) chunk.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct lua_State;

// A native function bound into a script: reads its arguments with luaArgs and answers
// the count of results it pushed.
typedef int (*luaNativeFunction)(lua_State* state);

class luaScriptEnvironment
{
public:
    // Script memory is allocated from the pool of that index.
    explicit luaScriptEnvironment(int32_t poolIndex);
    ~luaScriptEnvironment();

    // The size of the compiled form of the source; false (with the line and message
    // kept) when it does not compile.
    bool GetCompiledSize(const char* source, size_t length, size_t* size);
    // Compiles into a buffer of GetCompiledSize's size.
    bool Compile(const char* source, size_t length, void* buffer, size_t size);
    // Runs code made by Compile; false with the line and message kept on failure.
    bool Run(const void* compiled, size_t size);
    // Loads a source chunk under a name and calls it without arguments.
    bool RunSource(const char* source, size_t length, const char* chunkName);
    // Calls a global function with arguments of the types given one letter each: 'i' int32_t,
    // 'd' double, 's' text, 'b' bool (passed as int). False, with the message kept, when the
    // global is not a function, a type letter is unknown or the call fails.
    bool CallFunction(const char* name, const char* types, ...);
    bool CallFunctionV(const char* name, const char* types, va_list arguments);

    int32_t GetErrorLine() const { return m_errorLine; }
    const char* GetErrorMessage() const { return m_errorMessage; }
    lua_State* GetState() const { return m_state; }
    int32_t GetPoolIndex() const { return m_poolIndex; }

    static constexpr size_t kMessageSize = 512;

private:
    luaScriptEnvironment(const luaScriptEnvironment&) = delete;
    luaScriptEnvironment& operator=(const luaScriptEnvironment&) = delete;

    void SetError(const char* text);

    lua_State* m_state;
    int32_t m_poolIndex;
    int32_t m_errorLine;
    char m_errorMessage[kMessageSize];
};

// Loads source text as a chunk, refusing binary chunks (the result is that of
// luaL_loadbuffer: 0 and the function on the stack, else an error code and a message).
int luaScriptEnvironment_LoadSource(lua_State* state, const char* source, size_t length, const char* chunkName);

// Binds a native function under a name in the table at index (LUA_GLOBALSINDEX, -10002,
// for globals; tableName, when not empty, names a table inside it, made when missing).
// Calls with another argument count than expectedArguments raise
// "Expected %d parameter(s), received %d\n".
void luaScriptEnvironment_RegisterFunction(luaScriptEnvironment* environment, const char* tableName,
                                           const char* name, luaNativeFunction function,
                                           int32_t expectedArguments, int32_t index);

// Argument helpers for native functions (arguments count from 1).
namespace luaArgs
{
int32_t GetCount(lua_State* state);
const char* GetString(lua_State* state, int32_t index);
int32_t GetInteger(lua_State* state, int32_t index);
double GetNumber(lua_State* state, int32_t index);
bool GetBoolean(lua_State* state, int32_t index);
void PushBoolean(lua_State* state, bool value);
void PushNumber(lua_State* state, double value);
void PushString(lua_State* state, const char* text);
void PushNil(lua_State* state);
// The text of a stack slot (null when it is not a string or number); pops slots.
const char* ToString(lua_State* state, int32_t index);
void Pop(lua_State* state, int32_t count);
// Calls the function on top of the stack without arguments or results; false leaves the
// error value on the stack.
bool ProtectedCall(lua_State* state);
// Raises a script error with a printf-style message; does not return.
[[noreturn]] void Error(lua_State* state, const char* format, ...) __attribute__((format(printf, 2, 3)));
} // namespace luaArgs
