#pragma once
// The host of Lua 5.1 scripts: an engine that owns one Lua state and the record of its
// last error, the process-wide environment that compiles script texts into byte-code
// images, runs them and calls global Lua functions by name, and the helpers native
// functions use to read their arguments and push their results.
//
// Only the base (with coroutines), string, math and table libraries are open. Nothing is
// read from files by scripts: dofile and loadfile are gone, load and loadstring refuse
// binary chunks, and a binary image is run only when this process compiled it.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Utility/CR_Singleton.h"

struct lua_State;

// A native function bound into scripts: checks and reads its arguments with the
// luaScript_Check* helpers and answers the count of results it pushed.
typedef int (*luaNativeFunction)(lua_State* state);

// Stack pseudo-indices of the two containers functions can be registered in.
constexpr int32_t luaScript_RegistryIndex = -10000;
constexpr int32_t luaScript_GlobalsIndex = -10002;

// One compiled script; owned by whoever compiled it, never by the environment.
struct luaCompiledScript
{
    static constexpr size_t kNameSize = 256;
    static constexpr int32_t kNoId = -1;
    static constexpr int32_t kFromFile = -2;

    uint8_t* image = nullptr;  // Lua byte code of the chunk
    uint32_t size = 0;         // bytes in the image
    char name[kNameSize] = {}; // at most 255 characters
    int32_t scriptId = kNoId;  // set by the script manager
};

// Asked every few thousand script instructions: true stops the running script with a script
// error (a quit request must end a script that never returns).
typedef bool (*luaInterruptCheck)();

// One Lua state and the record of its last error.
class LuaScriptEngine
{
public:
    static constexpr size_t kTextSize = 256;
    // Instructions one outermost run or call may execute before it is stopped (0: no limit).
    static constexpr uint64_t kDefaultInstructionLimit = 200000000;
    // Bytes the state may hold (0: no limit).
    static constexpr size_t kDefaultMemoryLimit = size_t(256) << 20;
    // The instruction count between two looks at the limit and the interrupt check.
    static constexpr int kHookInterval = 1000;

    // Script memory comes from the pool of that index (-1: the calling thread's current pool).
    explicit LuaScriptEngine(int32_t poolIndex = -1);
    ~LuaScriptEngine();

    // The two passes of a compilation. Each first replaces the state by a fresh one, then
    // loads the zero-terminated text as a chunk under the name. False when the text does not
    // load (the error record says why) or is a binary chunk. The strip flag asks for images
    // without debug information; this library's public dump keeps it, so images carry it.
    bool GetCompiledSize(const char* name, const char* text, bool strip, uint32_t* size);
    // Writes the image into output; false also when it does not fit capacity bytes.
    bool Compile(const char* name, const char* text, bool strip, void* output, uint32_t capacity);

    // Loads and runs an image made by Compile in this process (or source text) as a chunk
    // under the name; false on failure with the error record filled in. Other binary
    // images are refused.
    bool RunChunk(const char* chunkName, const void* image, uint32_t size);

    // Calls a global Lua function. The type string holds one code per argument, then
    // optionally '>' and one code per result: 'b' bool (int32_t value, bool* result),
    // 'i' int32_t (int32_t* result), 'd' double (double* result), 's' text
    // (const char** result, valid until the next call). The stack is left as found; a
    // failure fills the error record (status 2, line 0) and writes no log.
    bool CallFunction(const char* name, const char* types, ...);
    bool CallFunctionV(const char* name, const char* types, va_list values);

    // Replaces the state by a fresh one; every global is gone.
    void ResetState();
    // Closes the state (the engine is unusable until ResetState).
    void Close();

    lua_State* GetState() const { return m_state; }
    int32_t GetPoolIndex() const { return m_poolIndex; }

    // Limits of every outermost run or call; they hold for the states made after as well.
    void SetInstructionLimit(uint64_t limit);
    uint64_t GetInstructionLimit() const { return m_instructionLimit; }
    void SetMemoryLimit(size_t bytes) { m_memoryLimit = bytes; }
    size_t GetMemoryLimit() const { return m_memoryLimit; }
    // Bytes the state holds now, as its allocator counts them.
    size_t GetMemoryHeld() const { return m_memoryHeld; }
    // Instructions the current (or last) outermost run or call has executed, in steps of the
    // hook interval.
    uint64_t GetInstructionsUsed() const { return m_instructionsUsed; }
    // Charges work done outside the virtual machine (pattern matching) to the running budget;
    // false when it does not fit (the caller raises the error).
    bool ChargeInstructions(uint64_t count);
    // Used by the allocator and the count hook.
    void* Reallocate(void* block, size_t oldSize, size_t newSize);
    void OnCountHook(lua_State* state);
    int32_t GetHandlerIndex() const { return m_handlerIndex; }
    const char* GetChunkName() const { return m_chunkName; }
    int32_t GetErrorLine() const { return m_errorLine; }
    int32_t GetErrorStatus() const { return m_errorStatus; }
    const char* GetErrorMessage() const { return m_errorMessage; }
    const char* GetErrorSource() const { return m_errorSource; }
    // The last failure happened while loading (not running) a chunk.
    bool IsLoadError() const { return m_loadError; }
    // The last call by name failed because the function raised an error (not because it was
    // missing or its types did not match).
    bool DidCallRaise() const { return m_callRaised; }

    // Used by the message handler and the dump writers.
    void SetErrorText(const char* text);
    void SetErrorLine(int32_t line) { m_errorLine = line; }
    int AddDumpSize(size_t size);
    int WriteDump(const void* data, size_t size);

private:
    LuaScriptEngine(const LuaScriptEngine&) = delete;
    LuaScriptEngine& operator=(const LuaScriptEngine&) = delete;

    void ClearError();
    void InstallHook();
    void BeginRun();
    void EndRun();
    void SetChunkName(const char* name);
    void SetFailure(int32_t status, const char* message);
    void SetCallFailure(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool LoadText(const char* name, const char* text);
    int LoadImage(const char* bytes, uint32_t size);

    lua_State* m_state = nullptr;
    int32_t m_poolIndex = -1;
    int32_t m_handlerIndex = 0;
    char m_chunkName[kTextSize] = {};
    int32_t m_errorLine = 0;
    int32_t m_errorStatus = 0;
    char m_errorMessage[kTextSize] = {};
    char m_errorSource[kTextSize] = {};
    uint32_t m_dumpSize = 0;
    uint32_t m_dumpOffset = 0;
    uint8_t* m_dumpOutput = nullptr;
    uint32_t m_dumpCapacity = 0;
    bool m_dumpOverflow = false;
    bool m_loadError = false;
    bool m_callRaised = false;
    uint64_t m_instructionLimit = kDefaultInstructionLimit;
    uint64_t m_instructionsUsed = 0;
    int32_t m_runDepth = 0;
    size_t m_memoryLimit = kDefaultMemoryLimit;
    size_t m_memoryHeld = 0;
};

// The check every engine's hook asks (null: none); the game sets it.
void luaScriptEngine_SetInterruptCheck(luaInterruptCheck check);

// Called on entry and on exit of every environment operation (the mission loader pushes
// and pops the Lua memory pool with them).
typedef void (*luaScriptHook)();
// Registers the mission script functions into an engine's state; the game sets it.
typedef void (*luaFunctionBinder)(LuaScriptEngine* engine);

// The mission's one Lua environment.
class luaScriptEnvironment : public crSingleton<luaScriptEnvironment>
{
public:
    // Script memory comes from the pool of that index (-1: the current pool of each call).
    explicit luaScriptEnvironment(int32_t poolIndex = -1);
    ~luaScriptEnvironment() override;

    void SetHooks(luaScriptHook beforeCall, luaScriptHook afterCall);

    // Compiles the text under the name into the record; a text that does not compile is an
    // error line naming the script, kept as the environment's failure, and false. The image is allocated in the Lua pool (inside the
    // hooks) when inLuaPool is set, else in the caller's current pool.
    bool CompileScript(const char* name, const char* text, luaCompiledScript* record, bool inLuaPool);
    // Reads the file through the engine's file system and compiles it; false (record
    // untouched) when it cannot be opened. The record's name is the file name.
    bool CompileScriptFromFile(const char* path, luaCompiledScript* record, bool inLuaPool);
    // Runs the record's image as a chunk; a failing chunk is an error line, kept as the
    // environment's failure, and false.
    bool RunScript(const luaCompiledScript* record);
    // RunScript, then CallFunction with the rest.
    bool RunScriptAndCall(const luaCompiledScript* record, const char* name, const char* types, ...);
    bool RunScriptAndCallV(const luaCompiledScript* record, const char* name, const char* types, va_list values);
    // The call by name of LuaScriptEngine::CallFunction; a function that raised an error (not
    // a missing one) is also logged with the script's message.
    bool CallFunction(const char* name, const char* types, ...);
    bool CallFunctionV(const char* name, const char* types, va_list values);
    // Frees the record's image and clears its pointer and size.
    void FreeScript(luaCompiledScript* record);
    void CollectGarbage();
    // A fresh state: every global, chunk result and registered function is gone.
    void Reset();
    // Bytes in use by the state.
    size_t GetMemoryUsed() const;
    // Registers the mission script functions (the binder the game set) and sets the flag.
    void BindAllFunctions();
    bool AreFunctionsBound() const { return m_functionsBound; }
    void ClearFunctionsBound() { m_functionsBound = false; }

    // The first script that did not compile or whose chunk failed since the last clear: the
    // mission loader refuses the mission on it.
    bool HasFailed() const { return m_failure[0] != '\0'; }
    const char* GetFailure() const { return m_failure; }
    void ClearFailure() { m_failure[0] = '\0'; }

    LuaScriptEngine* GetEngine() const { return m_engine; }
    lua_State* GetState() const;
    int32_t GetErrorLine() const;
    const char* GetErrorMessage() const;

private:
    friend class luaScriptHookScope;

    luaScriptEnvironment(const luaScriptEnvironment&) = delete;
    luaScriptEnvironment& operator=(const luaScriptEnvironment&) = delete;

    void RecordFailure(const char* format, ...) __attribute__((format(printf, 2, 3)));

    LuaScriptEngine* m_engine;
    char m_failure[LuaScriptEngine::kTextSize * 2] = {};
    luaScriptHook m_beforeCall = nullptr;
    luaScriptHook m_afterCall = nullptr;
    bool m_functionsBound = false;
};

// The binder luaScriptEnvironment::BindAllFunctions calls (null: none).
void luaScriptEnvironment_SetFunctionBinder(luaFunctionBinder binder);
luaFunctionBinder luaScriptEnvironment_GetFunctionBinder();

// Registers a native function (no upvalues). An empty table name makes it a global; else
// it goes into the table of that name inside the container at containerIndex
// (luaScript_GlobalsIndex or luaScript_RegistryIndex), made when missing (a new table in
// the registry is its own "__index"). Returns 0 when nothing was registered (no engine, an
// empty name, or a table name naming another kind of value: then that value's Lua type
// code), else 1.
int32_t luaScriptEnvironment_RegisterFunction(LuaScriptEngine* engine, const char* tableName, const char* name,
                                              luaNativeFunction function, int32_t containerIndex);

// Argument and result helpers of native functions (arguments count from 1). The Check
// helpers raise the standard Lua argument error on a wrong kind: they longjmp, so call
// them before making any object with a destructor.
int luaScript_PushBoolean(lua_State* state, bool value);
int luaScript_PushInteger(lua_State* state, int32_t value);
int luaScript_PushString(lua_State* state, const char* text);
int luaScript_PushNumber(lua_State* state, double value);
// Only a Lua boolean.
bool luaScript_CheckBoolean(lua_State* state, int32_t index);
// A number, or a string that converts to one, truncated toward zero; NaN or a value
// outside 32 bits is the kind error.
int32_t luaScript_CheckInteger(lua_State* state, int32_t index);
// A string, or a number (converted to its text). A text longer than an engine string can hold
// (crString's 65534 characters) is an argument error naming the function, since what the game
// receives may become one.
const char* luaScript_CheckString(lua_State* state, int32_t index);
// A number, or a string that converts to one.
double luaScript_CheckNumber(lua_State* state, int32_t index);
int32_t luaScript_GetArgumentCount(lua_State* state);
// Raises "Expected %d parameter(s), received %d\n" when the count differs.
void luaScript_CheckArgumentCount(lua_State* state, int32_t expected);
// Raises a script error with a printf-style message, prefixed with the calling script line.
[[noreturn]] void luaScript_Error(lua_State* state, const char* format, ...) __attribute__((format(printf, 2, 3)));
