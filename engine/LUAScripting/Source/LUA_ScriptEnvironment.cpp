/*
 * Compiles Lua text to binary images, runs them in a limited interpreter and calls script
 * functions with typed C arguments. LuaScriptEngine owns the lua_State together with the
 * instruction and memory budgets and the last error; luaScriptEnvironment wraps it, bracketing the
 * work with caller-supplied hooks and logging failures. Compiling resets the interpreter, so
 * scripts are compiled first, native functions bound next, and images run after that. A compiled
 * image is entered in a process-wide digest table, and a binary image that is not in the table is
 * refused. Callbacks from the library find their engine through a registry entry, which coroutines
 * of the state share.
 */
#include "LUAScripting/LUA_ScriptEnvironment.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "Memory/MEM_PoolTable.h"
#include "String/CR_String.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

// RegisterFunction compares its container index with the library's macros, so the constants that
// callers pass must have the same values.
static_assert(luaScript_RegistryIndex == LUA_REGISTRYINDEX && luaScript_GlobalsIndex == LUA_GLOBALSINDEX,
              "the container indices are the library's pseudo-indices");

namespace
{
// Registry key of the engine pointer, a light userdata that EngineOf reads back.
constexpr char kEngineKey[] = "__lse";
// Registry key of the message handler that RunChunk pushes below its chunk.
constexpr char kHandlerKey[] = "__lse_handler";
// Registry key of the table that keeps the text results of a call alive.
constexpr char kResultsKey[] = "__lse_results";
// Registry key of the table from image digest to loaded chunk.
constexpr char kChunksKey[] = "__lse_chunks";
constexpr char kUnnamedScript[] = "<unnamed script>";

// Every precompiled chunk starts with this byte (the library tests only it).
constexpr char kBinaryMark = '\x1b';

// The size is tested first, so empty input is never read and counts as text.
bool IsBinary(const void* data, size_t size)
{
    return size > 0 && static_cast<const char*>(data)[0] == kBinaryMark;
}

// ---------------------------------------------------------------------------
// The digests of every image this process dumped. A binary image is loaded only when its
// digest is here; the digest is keyed with a secret of the process, so images from
// outside cannot be made to match.

class ImageRegistry
{
public:
    // False when the table is full (the image could never run).
    bool Add(const void* image, size_t size)
    {
        // The lock has to be taken before Digest, which creates the process key on first use.
        std::lock_guard<std::mutex> lock(m_lock);
        const uint64_t digest = Digest(image, size);
        // A known image returns before the capacity test, so compiling the same script again
        // succeeds on a full table and takes no second slot.
        if (Find(digest))
            return true;
        // At most 49152 of the 65536 slots are filled. The free quarter keeps the probe chains
        // short and guarantees that the probing loops end.
        if (m_count >= kCapacity / 4 * 3)
            return false;
        // The mask picks the low 16 bits and also wraps the probe: digest 0x1FFFF starts at slot
        // 0xFFFF, and if that is taken the next slot tried is 0.
        size_t slot = digest & (kCapacity - 1);
        while (m_slots[slot] != 0)
            slot = (slot + 1) & (kCapacity - 1);
        m_slots[slot] = digest;
        ++m_count;
        return true;
    }

    // The digest of the image when this process compiled it, else 0.
    uint64_t Find(const void* image, size_t size)
    {
        // Engines share this one table, so an image compiled by one engine can be run by another.
        std::lock_guard<std::mutex> lock(m_lock);
        const uint64_t digest = Digest(image, size);
        return Find(digest) ? digest : 0;
    }

private:
    // Must stay a power of two, because the slot arithmetic masks with kCapacity - 1.
    static constexpr size_t kCapacity = size_t(1) << 16;

    // Expects the caller to hold m_lock. Entries are never removed, so reaching a free slot proves
    // that the digest is absent.
    bool Find(uint64_t digest) const
    {
        for (size_t slot = digest & (kCapacity - 1);; slot = (slot + 1) & (kCapacity - 1))
        {
            if (m_slots[slot] == digest)
                return true;
            if (m_slots[slot] == 0)
                return false;
        }
    }

    // The bit count must lie between 1 and 63: a shift by 64 is undefined in C++.
    static uint64_t Rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

    // One SipHash round over the four state words. Later lines read words that earlier ones
    // changed, so reordering them changes the digest.
    static void Round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
    {
        v0 += v1;
        v1 = Rotate(v1, 13);
        v1 ^= v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotate(v1, 17);
        v1 ^= v2;
        v2 = Rotate(v2, 32);
    }

    // Fills the key once. A second key would make the digests already stored unmatchable.
    void MakeKey()
    {
        uint8_t bytes[16] = {};
        size_t got = 0;
        while (got < sizeof(bytes))
        {
            // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the
            // loop continues from what it has; other failures are reported as fatal.
            const ssize_t read = getrandom(bytes + got, sizeof(bytes) - got, 0);
            if (read > 0)
                got += size_t(read);
            else if (!(read < 0 && errno == EINTR))
            {
                crDebug_FatalError("No random bytes for the script image key\n");
                break;
            }
        }
        memcpy(m_key, bytes, sizeof(m_key));
        m_keyMade = true;
    }

    // SipHash-2-4 of the bytes under the process key; never 0 (0 marks a free slot).
    uint64_t Digest(const void* data, size_t size)
    {
        // The key is made on the first digest, under the lock that both public methods hold.
        if (!m_keyMade)
            MakeKey();
        uint64_t v0 = 0x736f6d6570736575ull ^ m_key[0];
        uint64_t v1 = 0x646f72616e646f6dull ^ m_key[1];
        uint64_t v2 = 0x6c7967656e657261ull ^ m_key[0];
        uint64_t v3 = 0x7465646279746573ull ^ m_key[1];
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Rounds down to whole 8-byte words: a size of 21 gives 16, which leaves 5 bytes for the
        // last word.
        const size_t whole = size & ~size_t(7);
        for (size_t at = 0; at < whole; at += 8)
        {
            uint64_t word;
            // Copied rather than read through a cast pointer, since the image may be unaligned.
            // The word is in host byte order, which suffices because digests are compared only
            // within this process.
            memcpy(&word, bytes + at, 8);
            v3 ^= word;
            Round(v0, v1, v2, v3);
            Round(v0, v1, v2, v3);
            v0 ^= word;
        }
        // The last word carries the low byte of the size on top and the remaining bytes below it.
        // For 21 bytes the top byte is 21 and bytes 16 to 20 go to shifts 0 to 32; with at most 7
        // remaining bytes the top is never touched.
        uint64_t last = uint64_t(size) << 56;
        for (size_t at = whole; at < size; ++at)
            last |= uint64_t(bytes[at]) << (8 * (at - whole));
        v3 ^= last;
        Round(v0, v1, v2, v3);
        Round(v0, v1, v2, v3);
        v0 ^= last;
        // Marks the start of finalisation, which takes four rounds where each word took two.
        v2 ^= 0xff;
        for (int round = 0; round < 4; ++round)
            Round(v0, v1, v2, v3);
        const uint64_t digest = v0 ^ v1 ^ v2 ^ v3;
        // A digest of 0 would look like a free slot and like the "not found" answer of the public
        // Find, so it becomes 1.
        return digest != 0 ? digest : 1;
    }

    // Guards the key, the count and the slots.
    std::mutex m_lock;
    uint64_t m_key[2] = {};
    bool m_keyMade = false;
    // Number of filled slots, compared with the three-quarter limit in Add.
    size_t m_count = 0;
    // Open-addressed table of digests, 0 meaning free. It takes 512 KiB, too much for an object on
    // a thread's stack.
    uint64_t m_slots[kCapacity] = {};
};

// Static storage, outside every pool: it lives as long as the process.
ImageRegistry& Images()
{
    // Built on the first call; C++ makes that initialisation safe when several threads arrive
    // together.
    static ImageRegistry registry;
    return registry;
}

// ---------------------------------------------------------------------------
// State set-up.

LuaScriptEngine* EngineOf(lua_State* state)
{
    // Leaves the stack as it was. The result is null when the registry has no engine entry, which
    // is why callers test it.
    lua_getfield(state, LUA_REGISTRYINDEX, kEngineKey);
    LuaScriptEngine* engine = static_cast<LuaScriptEngine*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return engine;
}

// The library's allocation callback. The engine arrives as the user pointer, because lua_newstate
// allocates before there is a registry to look it up in.
void* Allocate(void* user, void* block, size_t oldSize, size_t newSize)
{
    return static_cast<LuaScriptEngine*>(user)->Reallocate(block, oldSize, newSize);
}

// One check for the whole process, consulted by the count hook of whichever engine is running.
luaInterruptCheck s_interruptCheck = nullptr;

// The state passed in is the thread being executed, possibly a coroutine, so the engine is looked
// up rather than assumed from its main state.
void CountHook(lua_State* state, lua_Debug*)
{
    if (LuaScriptEngine* engine = EngineOf(state))
        engine->OnCountHook(state);
}

// ---------------------------------------------------------------------------
// Pattern matching runs inside the string library, where the count hook never fires: each
// call is charged up front with a bound of its work (start positions times the ways the
// subject can be split among the pattern's repeated items), so that a backtracking pattern
// over a long subject is refused instead of running for hours.

double PatternCost(size_t subjectLength, const char* pattern, size_t patternLength, bool plain)
{
    // A match can also start at the end of the subject, hence the extra one: 9 characters give 10
    // start positions.
    const double n = double(subjectLength) + 1.0;
    if (plain)
        return n;
    // Counts the items followed by a quantifier: the pattern a*b-c has two.
    int repeats = 0;
    for (size_t at = 0; at < patternLength;)
    {
        const char c = pattern[at];
        size_t item = 1;
        if (c == '%' && at + 1 < patternLength)
        {
            const char kind = pattern[at + 1];
            // The balanced match %bxy is four characters long, its two delimiters included.
            if (kind == 'b')
                item = 4;
            else if (kind == 'f' && at + 2 < patternLength && pattern[at + 2] == '[')
            {
                // The set of a frontier item is skipped as a whole. For %f[%w] the scan starts at
                // 3, jumps over the escaped pair to 5, finds the bracket there and yields an item
                // of 6 characters.
                size_t end = at + 3;
                while (end < patternLength && pattern[end] != ']')
                    end += pattern[end] == '%' ? 2 : 1;
                item = end + 1 - at;
            }
            else
                item = 2;
        }
        else if (c == '[')
        {
            size_t end = at + 1;
            // A caret right after the bracket negates the set, and a closing bracket in first
            // place is a member, not the end: the set []a] is one item of 4 characters.
            if (end < patternLength && pattern[end] == '^')
                ++end;
            if (end < patternLength && pattern[end] == ']')
                ++end;
            // A percent sign takes the next character with it, so an escaped bracket does not end
            // the set. In an unclosed set the index may pass the pattern's end, which the bound
            // checks below tolerate.
            while (end < patternLength && pattern[end] != ']')
                end += pattern[end] == '%' ? 2 : 1;
            item = end + 1 - at;
        }
        at += item;
        // A quantifier belongs to the item just skipped. Stepping over it here keeps it from being
        // read as a literal item on the next pass.
        if (at < patternLength && (pattern[at] == '*' || pattern[at] == '+' || pattern[at] == '-' ||
                                   pattern[at] == '?'))
        {
            ++repeats;
            ++at;
        }
    }
    // n start positions times C(n + repeats, repeats) splits, capped well past any budget.
    double cost = n;
    // Builds the binomial factor by factor. With n = 10 and two repeats the cost goes 10, 10 * 11
    // / 1 = 110, 110 * 12 / 2 = 660, which equals 10 * C(12, 2).
    for (int k = 1; k <= repeats && cost < 1e30; ++k)
        cost = cost * (n + k) / k;
    return cost;
}

// The string library's find, match, gmatch and gsub behind the charge; the library's own
// function is the closure's upvalue.
int ChargedPatternCall(lua_State* state)
{
    size_t subjectLength = 0;
    size_t patternLength = 0;
    luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    const bool plain = lua_toboolean(state, 4) != 0 && lua_type(state, 3) != LUA_TFUNCTION &&
                       lua_type(state, 3) != LUA_TTABLE && lua_type(state, 3) != LUA_TSTRING;
    const double cost = PatternCost(subjectLength, pattern, patternLength, plain);
    LuaScriptEngine* engine = EngineOf(state);
    // Converting a double beyond the range of uint64_t is undefined, so huge costs are charged as
    // UINT64_MAX. Without an instruction limit the charge is accepted whatever its size.
    if (engine && !engine->ChargeInstructions(cost >= 1.8e19 ? UINT64_MAX : uint64_t(cost)))
        return luaL_error(state, "pattern too complex for a subject of %d characters", int(subjectLength));
    // The library's function goes below the arguments. With two arguments the stack then holds
    // three values and the call passes 2.
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    // The call replaced function and arguments by its results, so the stack height is the number
    // of results to return.
    return lua_gettop(state);
}

// Needs the string library to be open. Methods on strings, as in text:find(...), are covered too,
// because the string metatable looks them up in this same table.
void ChargePatternFunctions(lua_State* state)
{
    lua_getfield(state, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    for (const char* name : {"find", "match", "gmatch", "gsub"})
    {
        lua_getfield(state, -1, name);
        // Takes the library function off the stack and stores it as the wrapper's upvalue, so
        // replacing the table field does not lose it.
        lua_pushcclosure(state, ChargedPatternCall, 1);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);
}

// Reached by errors raised outside a protected call. Should it return, the library ends the
// process.
int Panic(lua_State* state)
{
    const char* text = lua_tostring(state, -1);
    crDebug_FatalError("Unprotected error in a script: %s\n", text ? text : "(no message)");
    return 0;
}

// "chunk:12: text" -> "text" with the line 12; a text without a location is kept whole
// (line 0). The record keeps line, source and message apart.
const char* SplitLocation(const char* text, int32_t* line)
{
    *line = 0;
    if (!text)
        return "";
    for (const char* colon = strchr(text, ':'); colon; colon = strchr(colon + 1, ':'))
    {
        // Without this test strtol would also accept blanks and signs before the number.
        if (colon[1] < '0' || colon[1] > '9')
            continue;
        char* end = nullptr;
        const long number = strtol(colon + 1, &end, 10);
        if (*end == ':' && number > 0 && number < 0x7fffffff)
        {
            *line = int32_t(number);
            // The result points into the caller's text and is valid only as long as that text is.
            return end[1] == ' ' ? end + 2 : end + 1;
        }
    }
    return text;
}

// The message handler of chunk runs: keeps the error text and the line of the nearest
// script function up the call stack.
int MessageHandler(lua_State* state)
{
    // Runs at the point of the error, before the stack is unwound, so the failing frames can still
    // be inspected.
    if (LuaScriptEngine* engine = EngineOf(state))
    {
        int32_t line = 0;
        engine->SetErrorText(SplitLocation(lua_tostring(state, 1), &line));
        lua_Debug record;
        // Level 0 is this handler, hence the start at 1. The walk is skipped when the message
        // already gave a line, and native functions are passed over because their current line is
        // -1.
        for (int level = 1; line == 0 && lua_getstack(state, level, &record); ++level)
        {
            if (lua_getinfo(state, "l", &record) && record.currentline > 0)
            {
                line = record.currentline;
                break;
            }
        }
        engine->SetErrorLine(line);
    }
    // Hands the original error value on unchanged as the result of the protected call.
    lua_settop(state, 1);
    return 1;
}

// Leaves a message on the stack and returns a status, just as a failed luaL_loadbuffer does, so
// callers treat both alike.
int RefuseBinary(lua_State* state, const char* chunkName)
{
    lua_pushfstring(state, "%s: binary chunks are not accepted", chunkName ? chunkName : "?");
    return LUA_ERRSYNTAX;
}

// Loads text as a chunk; binary chunks are refused.
int LoadSource(lua_State* state, const char* source, size_t length, const char* chunkName)
{
    if (IsBinary(source, length))
        return RefuseBinary(state, chunkName);
    return luaL_loadbuffer(state, source, length, chunkName);
}

// Expects the chunk or the error message on top. Scripts receive the function, or nil followed by
// the message, as from the library's own loaders.
int LoadResult(lua_State* state, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// loadstring (text [, chunk name]) without binary chunks.
int SafeLoadString(lua_State* state)
{
    // The length travels with the text, so embedded zero bytes do not cut it short.
    size_t length = 0;
    const char* source = luaL_checklstring(state, 1, &length);
    // Without a name the text itself names the chunk, the convention of the library's loadstring.
    const char* chunkName = luaL_optstring(state, 2, source);
    return LoadResult(state, LoadSource(state, source, length, chunkName));
}

// load (function [, chunk name]): the pieces are joined first, then compiled as text.
int SafeLoad(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(state, 2, "=(load)");
    // Fixes the layout with the reader at index 1. The buffer may keep partial pieces on the stack
    // above it, so the slots below must not move.
    lua_settop(state, 2);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for (;;)
    {
        lua_pushvalue(state, 1);
        // Asks for exactly one result, so a reader that returns nothing yields nil and ends the
        // input.
        lua_call(state, 0, 1);
        if (lua_isnil(state, -1))
        {
            lua_pop(state, 1);
            break;
        }
        // Numbers pass as well, since the library converts them to text.
        if (!lua_isstring(state, -1))
            return luaL_error(state, "reader function must return a string");
        luaL_addvalue(&buffer);
    }
    // The joined string stays on the stack while it is compiled, which keeps the source pointer
    // valid. Testing the whole text means that its first byte decides, however the pieces were
    // cut.
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* source = lua_tolstring(state, -1, &length);
    return LoadResult(state, LoadSource(state, source, length, chunkName));
}

// Library openers expect to be called as Lua functions with their name as argument. The call is
// unprotected, so an error in it goes to Panic.
void OpenLibrary(lua_State* state, lua_CFunction open, const char* name)
{
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

// A null function removes the global; that is how the file readers are taken away.
void SetGlobal(lua_State* state, const char* name, lua_CFunction function)
{
    if (function)
        lua_pushcfunction(state, function);
    else
        lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

// Measures without storing. A result other than 0, also given when no engine is found, makes
// lua_dump stop.
int CountWriter(lua_State* state, const void*, size_t size, void*)
{
    LuaScriptEngine* engine = EngineOf(state);
    return engine ? engine->AddDumpSize(size) : 1;
}

// Passes each piece of the dump to the engine, which appends it to the output buffer.
int BufferWriter(lua_State* state, const void* data, size_t size, void*)
{
    LuaScriptEngine* engine = EngineOf(state);
    return engine ? engine->WriteDump(data, size) : 1;
}

constexpr char kReturnMismatch[] = "return type specified does not match actual return!";
} // namespace

// ---------------------------------------------------------------------------
// LuaScriptEngine

LuaScriptEngine::LuaScriptEngine(int32_t poolIndex) : m_poolIndex(poolIndex)
{
    // State creation can fail and leave m_state null, so loading, running and calling test for
    // that.
    ResetState();
}

LuaScriptEngine::~LuaScriptEngine()
{
    Close();
}

// Closing frees the state's blocks through Reallocate, so the engine and its pool must still
// exist. Clearing the pointer makes a second call harmless.
void LuaScriptEngine::Close()
{
    if (m_state)
        lua_close(m_state);
    m_state = nullptr;
}

// Discards everything in the old interpreter: globals, bound functions, loaded chunks and text
// results. The instruction and memory limits are engine fields that this leaves alone, so they
// carry over.
void LuaScriptEngine::ResetState()
{
    Close();
    m_state = lua_newstate(Allocate, this);
    if (!m_state)
    {
        crDebug_FatalError("Could not create a script state\n");
        return;
    }
    // Set before the libraries are opened, because those calls run unprotected.
    lua_atpanic(m_state, Panic);
    // Must be in place before any script runs: the hook, the pattern wrappers, the message handler
    // and the dump writers all find the engine through this entry.
    lua_pushlightuserdata(m_state, this);
    lua_setfield(m_state, LUA_REGISTRYINDEX, kEngineKey);
    // These four are the only libraries opened, so scripts have no io, os, package or debug
    // tables.
    OpenLibrary(m_state, luaopen_base, "");
    OpenLibrary(m_state, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(m_state, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(m_state, luaopen_table, LUA_TABLIBNAME);
    // Scripts read no files, and text is the only thing they compile.
    SetGlobal(m_state, "dofile", nullptr);
    SetGlobal(m_state, "loadfile", nullptr);
    // Has to follow the base library, which would otherwise put its own loaders over these.
    SetGlobal(m_state, "loadstring", SafeLoadString);
    SetGlobal(m_state, "load", SafeLoad);
    // With string.dump gone a script cannot turn its functions into binary chunks.
    lua_getfield(m_state, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    lua_pushnil(m_state);
    lua_setfield(m_state, -2, "dump");
    lua_pop(m_state, 1);
    ChargePatternFunctions(m_state);
    InstallHook();
    // The message handler sits in the registry; each run pushes it below its chunk, so
    // that runs nested inside native functions find it too.
    lua_pushcfunction(m_state, MessageHandler);
    lua_setfield(m_state, LUA_REGISTRYINDEX, kHandlerKey);
    // Images already loaded into this state, by digest: running one again skips the load.
    lua_newtable(m_state);
    lua_setfield(m_state, LUA_REGISTRYINDEX, kChunksKey);
    // No handler is on the new stack yet; RunChunk sets the index for its own run.
    m_handlerIndex = 0;
    ClearError();
}

// Only stores the check. A hook that is already counting sees it at its next call; an engine
// without a hook installs one at its next outermost run or reset.
void luaScriptEngine_SetInterruptCheck(luaInterruptCheck check)
{
    s_interruptCheck = check;
}

// Also serves to put the normal interval back on the main state after a stopped run left the hook
// firing on every instruction.
void LuaScriptEngine::InstallHook()
{
    if (!m_state)
        return;
    // Without a limit and without an interrupt check there is nothing to count.
    if (m_instructionLimit == 0 && !s_interruptCheck)
        lua_sethook(m_state, nullptr, 0, 0);
    else
        lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookInterval);
}

// Zero means unlimited. The hook is not touched here, so an engine that was not counting starts to
// do so at its next outermost run.
void LuaScriptEngine::SetInstructionLimit(uint64_t limit)
{
    m_instructionLimit = limit;
}

// Reserves work in advance; a refusal leaves the count unchanged.
bool LuaScriptEngine::ChargeInstructions(uint64_t count)
{
    if (m_instructionLimit == 0)
        return true;
    // The hook can push the count beyond the limit, and the minimum keeps the subtraction from
    // wrapping. With a limit of 1000 and 1200 used, nothing remains and any positive charge is
    // refused.
    if (count > m_instructionLimit - std::min(m_instructionsUsed, m_instructionLimit))
        return false;
    m_instructionsUsed += count;
    return true;
}

void LuaScriptEngine::OnCountHook(lua_State* state)
{
    // The thread's own interval is what has just elapsed: normally kHookInterval, but 1 once the
    // run has been stopped.
    const int interval = lua_gethookcount(state);
    m_instructionsUsed += uint64_t(interval > 0 ? interval : kHookInterval);
    const bool interrupted = s_interruptCheck && s_interruptCheck();
    const bool exhausted = m_instructionLimit != 0 && m_instructionsUsed > m_instructionLimit;
    if (!interrupted && !exhausted)
    {
        // A coroutine has hook settings of its own, which BeginRun does not reset. One that
        // survived a stopped run gets its normal interval back here.
        if (interval != kHookInterval)
            lua_sethook(state, CountHook, LUA_MASKCOUNT, kHookInterval);
        return;
    }
    // From now on every instruction raises again, so that a script that catches the error
    // (pcall, a coroutine) is stopped in its own frame as well.
    lua_sethook(state, CountHook, LUA_MASKCOUNT, 1);
    // luaL_error does not return, so an interruption takes precedence over an exhausted budget.
    if (interrupted)
        luaL_error(state, "script interrupted: the game is quitting");
    luaL_error(state, "script stopped after %d million instructions (an endless loop?)",
               int(m_instructionLimit / 1000000));
}

// Follows the library's allocator contract: size 0 frees and returns null, while null for any
// other size means failure and leaves the old block valid.
void* LuaScriptEngine::Reallocate(void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        if (block)
        {
            mem_Free(block);
            // Clamped so that the unsigned counter cannot wrap below zero.
            m_memoryHeld -= std::min(oldSize, m_memoryHeld);
        }
        return nullptr;
    }
    // The old size counts only when there is a block. Shrinking skips the limit test below, since
    // the library relies on it to succeed. With a limit of 1000 and 950 held, growing a block from
    // 100 to 160 needs 60 where 50 remain and is refused.
    const size_t held = block ? oldSize : 0;
    // Growing past the limit fails: the library raises "not enough memory".
    if (m_memoryLimit != 0 && newSize > held && newSize - held > m_memoryLimit - std::min(m_memoryHeld, m_memoryLimit))
        return nullptr;
    // A negative pool index selects the general allocator instead of a fixed pool.
    void* moved = m_poolIndex < 0 ? mem_Reallocate(block, newSize) : mem_ReallocateFromPool(m_poolIndex, block, newSize, 0);
    // Counted only on success, as a failed reallocation keeps the old block. Growing a block from
    // 100 to 160 takes a total of 500 to 560.
    if (moved)
        m_memoryHeld = m_memoryHeld - std::min(held, m_memoryHeld) + newSize;
    return moved;
}

// An outermost run or call starts a fresh instruction budget; nested ones share it.
void LuaScriptEngine::BeginRun()
{
    // A native function may run another chunk or call while a script is active. Resetting the
    // count there would give a looping script a new budget each time.
    if (m_runDepth++ == 0)
    {
        m_instructionsUsed = 0;
        InstallHook();
    }
}

void LuaScriptEngine::EndRun()
{
    // Callers place only a lua_pcall between BeginRun and this, so a script error cannot skip it.
    if (m_runDepth > 0)
        --m_runDepth;
}

// RunChunk takes an empty message after a failure as the sign that the handler recorded nothing,
// so stale text must be gone before a run.
void LuaScriptEngine::ClearError()
{
    m_errorLine = 0;
    m_errorStatus = 0;
    m_errorMessage[0] = '\0';
    m_errorSource[0] = '\0';
    m_loadError = false;
}

// Sets the error source as well, so it has to come after ClearError, which empties that field.
void LuaScriptEngine::SetChunkName(const char* name)
{
    crCStr_Copy(m_chunkName, name ? name : "", sizeof(m_chunkName));
    crCStr_Copy(m_errorSource, m_chunkName, sizeof(m_errorSource));
}

// Copies the text, because it usually belongs to a Lua string that the caller is about to pop.
void LuaScriptEngine::SetErrorText(const char* text)
{
    crCStr_Copy(m_errorMessage, text ? text : "", sizeof(m_errorMessage));
}

void LuaScriptEngine::SetFailure(int32_t status, const char* message)
{
    m_errorStatus = status;
    // Splits a leading location off: for "menu:12: text" the line becomes 12 and the message
    // "text".
    SetErrorText(SplitLocation(message, &m_errorLine));
}

int LuaScriptEngine::AddDumpSize(size_t size)
{
    // Written as a subtraction so that the test itself cannot overflow; a total beyond 32 bits
    // stops the dump.
    if (size > UINT32_MAX - m_dumpSize)
        return 1;
    m_dumpSize += uint32_t(size);
    return 0;
}

int LuaScriptEngine::WriteDump(const void* data, size_t size)
{
    // The offset never exceeds the capacity, so the difference cannot wrap. A piece that does not
    // fit is not written in part.
    if (!m_dumpOutput || size > m_dumpCapacity - m_dumpOffset)
    {
        m_dumpOverflow = true;
        return 1;
    }
    memcpy(m_dumpOutput + m_dumpOffset, data, size);
    m_dumpOffset += uint32_t(size);
    return 0;
}

// On success the compiled function is left on the stack and the caller must pop it. The reset at
// the start means that loading text always wipes the current interpreter.
bool LuaScriptEngine::LoadText(const char* name, const char* text)
{
    ResetState();
    if (!m_state)
        return false;
    SetChunkName(name);
    // Null text compiles as an empty chunk.
    const char* source = text ? text : "";
    const int status = LoadSource(m_state, source, strlen(source), m_chunkName);
    if (status == 0)
        return true;
    // The message is copied before the pop releases the string it comes from.
    SetFailure(status, lua_tostring(m_state, -1));
    m_loadError = true;
    lua_pop(m_state, 1);
    return false;
}

bool LuaScriptEngine::GetCompiledSize(const char* name, const char* text, bool, uint32_t* size)
{
    // The writer adds up the pieces of a dump, so the sum has to start from zero each time.
    m_dumpSize = 0;
    if (size)
        *size = 0;
    if (!LoadText(name, text))
        return false;
    const int result = lua_dump(m_state, CountWriter, nullptr);
    lua_pop(m_state, 1);
    if (result != 0)
    {
        SetFailure(LUA_ERRMEM, "the compiled script is too large");
        return false;
    }
    if (size)
        *size = m_dumpSize;
    return true;
}

bool LuaScriptEngine::Compile(const char* name, const char* text, bool, void* output, uint32_t capacity)
{
    if (!LoadText(name, text))
        return false;
    // WriteDump works on these fields, which describe the caller's buffer for the length of one
    // dump.
    m_dumpOutput = static_cast<uint8_t*>(output);
    m_dumpCapacity = output ? capacity : 0;
    m_dumpOffset = 0;
    m_dumpOverflow = false;
    const int result = lua_dump(m_state, BufferWriter, nullptr);
    lua_pop(m_state, 1);
    // The buffer belongs to the caller, so the engine must not keep the pointer after the dump.
    m_dumpOutput = nullptr;
    if (result != 0 || m_dumpOverflow)
    {
        SetFailure(LUA_ERRMEM, "the compiled script does not fit its buffer");
        return false;
    }
    // The digest covers exactly the bytes written and their number. RunChunk must therefore be
    // given the same size, not that of a larger buffer.
    if (!Images().Add(output, m_dumpOffset))
    {
        SetFailure(LUA_ERRMEM, "too many compiled script images in this process");
        return false;
    }
    return true;
}

bool LuaScriptEngine::RunChunk(const char* chunkName, const void* image, uint32_t size)
{
    if (!m_state)
        return false;
    ClearError();
    SetChunkName(chunkName);
    // Remembered so that each exit below restores the stack, which may hold a native function's
    // values when runs are nested.
    const int top = lua_gettop(m_state);
    lua_getfield(m_state, LUA_REGISTRYINDEX, kHandlerKey);
    // An absolute index, because the position relative to the top changes when the chunk is
    // pushed. A nested run may overwrite the field: lua_pcall has already received its value.
    m_handlerIndex = lua_gettop(m_state);
    const char* bytes = static_cast<const char*>(image ? image : "");
    int status = LoadImage(bytes, size);
    if (status != 0)
    {
        // Copies the message before the stack is cut back.
        SetFailure(status, lua_tostring(m_state, -1));
        m_loadError = true;
        lua_settop(m_state, top);
        return false;
    }
    BeginRun();
    status = lua_pcall(m_state, 0, 0, m_handlerIndex);
    EndRun();
    if (status != 0)
    {
        // The handler has normally stored line and message by now; only the status is still to be
        // recorded.
        m_errorStatus = status;
        // Errors the handler did not see (out of memory) keep the library's text.
        if (m_errorMessage[0] == '\0')
            SetFailure(status, lua_tostring(m_state, -1));
        lua_settop(m_state, top);
        return false;
    }
    lua_settop(m_state, top);
    return true;
}

// Pushes exactly one value, the chunk on status 0 and otherwise an error message. Text is compiled
// directly, while binary data must have a digest in the table.
int LuaScriptEngine::LoadImage(const char* bytes, uint32_t size)
{
    if (!IsBinary(bytes, size))
        return luaL_loadbuffer(m_state, bytes, size, m_chunkName);
    const uint64_t digest = Images().Find(bytes, size);
    if (digest == 0)
    {
        lua_pushfstring(m_state, "%s: binary image not compiled by this process", m_chunkName);
        return LUA_ERRSYNTAX;
    }
    lua_getfield(m_state, LUA_REGISTRYINDEX, kChunksKey);
    // The digest serves as a light userdata key. A Lua number is a double and could not hold all
    // 64 bits exactly.
    lua_pushlightuserdata(m_state, reinterpret_cast<void*>(uintptr_t(digest)));
    lua_rawget(m_state, -2);
    if (lua_isfunction(m_state, -1))
    {
        // The chunk runs again in the globals, whatever a previous run set as its environment.
        lua_remove(m_state, -2);
        lua_pushvalue(m_state, LUA_GLOBALSINDEX);
        lua_setfenv(m_state, -2);
        return 0;
    }
    lua_pop(m_state, 1);
    const int status = luaL_loadbuffer(m_state, bytes, size, m_chunkName);
    if (status == 0)
    {
        // With the chunk table, chunk, key and a copy of the chunk on the stack, index -4 is the
        // table; storing takes key and copy off again.
        lua_pushlightuserdata(m_state, reinterpret_cast<void*>(uintptr_t(digest)));
        lua_pushvalue(m_state, -2);
        lua_rawset(m_state, -4);
    }
    // Removes the chunk table and leaves the chunk or the error message on top.
    lua_remove(m_state, -2);
    return status;
}

bool LuaScriptEngine::CallFunction(const char* name, const char* types, ...)
{
    va_list values;
    va_start(values, types);
    const bool called = CallFunctionV(name, types, values);
    va_end(values);
    return called;
}

void LuaScriptEngine::SetCallFailure(const char* name, const char* format, ...)
{
    // The detail is formatted apart first, so that the function name can be put in front of it.
    char detail[kTextSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(detail, sizeof(detail), format, arguments);
    va_end(arguments);
    char text[kTextSize * 2];
    snprintf(text, sizeof(text), "Error calling script function: %s, %s\n", name, detail);
    m_errorStatus = LUA_ERRRUN;
    // The location, if there is one, stays inside the message text here; no line is split off.
    m_errorLine = 0;
    m_loadError = false;
    crCStr_Copy(m_errorSource, m_chunkName, sizeof(m_errorSource));
    SetErrorText(text);
}

// The list holds the argument values followed by pointers for the results, in the order of the
// codes. CallFunction("Add", "ii>i", 2, 3, &sum) counts two arguments and one result and writes
// sum through an int32_t pointer.
bool LuaScriptEngine::CallFunctionV(const char* name, const char* types, va_list values)
{
    if (!m_state)
        return false;
    const char* functionName = name ? name : "";
    const char* codes = types ? types : "";
    const int top = lua_gettop(m_state);
    // Becomes true only when the function itself raises, which lets the environment tell that from
    // a missing function or a wrong type.
    m_callRaised = false;

    // The codes are checked before anything runs: a call whose results cannot be read
    // is not made.
    int arguments = 0;
    int results = 0;
    bool anyText = false;
    const char* resultCodes = nullptr;
    for (const char* code = codes; *code; ++code)
    {
        // Only the first > separates arguments from results; a second one falls through and is
        // rejected as an unknown code.
        if (*code == '>' && !resultCodes)
        {
            resultCodes = code + 1;
            continue;
        }
        if (*code != 'b' && *code != 'i' && *code != 'd' && *code != 's')
        {
            SetCallFailure(functionName, "parameter type not understood (%c)", *code);
            return false;
        }
        ++(resultCodes ? results : arguments);
        anyText |= resultCodes && *code == 's';
    }

    // The raw look-up avoids metamethods on the globals table, which would run script code outside
    // the protected call.
    lua_pushstring(m_state, functionName);
    lua_rawget(m_state, LUA_GLOBALSINDEX);
    if (!lua_isfunction(m_state, -1))
    {
        lua_settop(m_state, top);
        SetCallFailure(functionName, "The function does not exist!");
        return false;
    }
    for (int argument = 0; argument < arguments; ++argument)
    {
        switch (codes[argument])
        {
        case 'b':
            // A bool passed through variable arguments is promoted to int, so it must be read as
            // one.
            lua_pushboolean(m_state, va_arg(values, int) != 0);
            break;
        case 'i':
            lua_pushinteger(m_state, lua_Integer(int32_t(va_arg(values, int))));
            break;
        case 'd':
            lua_pushnumber(m_state, va_arg(values, double));
            break;
        default:
        {
            const char* text = va_arg(values, const char*);
            lua_pushstring(m_state, text ? text : "");
            break;
        }
        }
        // Reserves the slot for the value that the next pass, or the call, will push.
        if (!lua_checkstack(m_state, 1))
        {
            lua_settop(m_state, top);
            SetCallFailure(functionName, "too many arguments supplied!");
            return false;
        }
    }

    BeginRun();
    // Exactly the requested number of results comes back: missing ones are nil and extra ones are
    // dropped. That fixes their positions from top + 1 on.
    const int callStatus = lua_pcall(m_state, arguments, results, 0);
    EndRun();
    if (callStatus != 0)
    {
        const char* error = lua_tostring(m_state, -1);
        // The text belongs to the error value on the stack, so it is copied before the stack is
        // cut.
        SetCallFailure(functionName, "%s!", error ? error : "(error object is not a string)");
        m_callRaised = true;
        lua_settop(m_state, top);
        return false;
    }

    // Text results stay reachable from the registry, so valid, until the next call.
    const int first = top + 1;
    if (anyText)
    {
        // The table stays on top through the loop below. Putting it in the registry replaces the
        // table of an earlier call, whose text pointers may then become invalid.
        lua_createtable(m_state, results, 0);
        lua_pushvalue(m_state, -1);
        lua_setfield(m_state, LUA_REGISTRYINDEX, kResultsKey);
    }
    for (int result = 0; result < results; ++result)
    {
        const int at = first + result;
        const int kind = lua_type(m_state, at);
        bool matches = true;
        switch (resultCodes[result])
        {
        case 'b':
            // Only true booleans match; nil or a number is a mismatch, not false or true.
            matches = kind == LUA_TBOOLEAN;
            if (matches)
                *va_arg(values, bool*) = lua_toboolean(m_state, at) != 0;
            break;
        case 'i':
        {
            // Only numbers that truncate into 32 bits are integers; NaN is none.
            const double whole = std::trunc(lua_isnumber(m_state, at) ? lua_tonumber(m_state, at) : NAN);
            // The range is tested after truncation: 2147483647.9 is accepted as 2147483647, while
            // 2147483648 is refused.
            matches = whole >= -2147483648.0 && whole <= 2147483647.0;
            if (matches)
                *va_arg(values, int32_t*) = int32_t(whole);
            break;
        }
        case 'd':
            matches = lua_isnumber(m_state, at) != 0;
            if (matches)
                *va_arg(values, double*) = lua_tonumber(m_state, at);
            break;
        default:
            matches = kind == LUA_TSTRING || kind == LUA_TNUMBER;
            if (matches)
            {
                // Converts a number into a string in its stack slot, so it must come before the
                // copy that is stored in the table.
                const char* text = lua_tostring(m_state, at);
                lua_pushvalue(m_state, at);
                lua_rawseti(m_state, -2, result + 1);
                *va_arg(values, const char**) = text;
            }
            break;
        }
        if (!matches)
        {
            // Results before the mismatch have already been written, so after a false return the
            // caller cannot assume that its outputs are untouched.
            SetCallFailure(functionName, "%s", kReturnMismatch);
            lua_settop(m_state, top);
            return false;
        }
    }
    lua_settop(m_state, top);
    return true;
}

// ---------------------------------------------------------------------------
// luaScriptEnvironment

// Runs the before-call hook now and the after-call hook when the operation ends, however
// it ends.
class luaScriptHookScope
{
public:
    // Scopes nest when one operation calls another, as RunScriptAndCallV does, so the hooks must
    // cope with a second before-call ahead of the first after-call.
    explicit luaScriptHookScope(const luaScriptEnvironment* environment) : m_after(environment->m_afterCall)
    {
        if (environment->m_beforeCall)
            environment->m_beforeCall();
    }
    ~luaScriptHookScope()
    {
        if (m_after)
            m_after();
    }

private:
    // A copy, so that SetHooks during the operation cannot pair one before-call hook with a
    // different after-call hook.
    luaScriptHook m_after;
};

namespace
{
// Shared by all environments; BindAllFunctions hands it the engine to register into.
luaFunctionBinder s_binder = nullptr;
}

luaScriptEnvironment::luaScriptEnvironment(int32_t poolIndex) : m_engine(new LuaScriptEngine(poolIndex)) {}

luaScriptEnvironment::~luaScriptEnvironment()
{
    // Closing the interpreter frees its memory, so the engine is deleted between the hooks.
    luaScriptHookScope scope(this);
    delete m_engine;
}

void luaScriptEnvironment::SetHooks(luaScriptHook beforeCall, luaScriptHook afterCall)
{
    m_beforeCall = beforeCall;
    m_afterCall = afterCall;
}

lua_State* luaScriptEnvironment::GetState() const { return m_engine->GetState(); }
int32_t luaScriptEnvironment::GetErrorLine() const { return m_engine->GetErrorLine(); }
const char* luaScriptEnvironment::GetErrorMessage() const { return m_engine->GetErrorMessage(); }

// Compiles twice, once to measure and once into a buffer of that size, so both passes need the
// same name and text. Each pass resets the interpreter, and bound functions and globals are gone
// afterwards.
bool luaScriptEnvironment::CompileScript(const char* name, const char* text, luaCompiledScript* record, bool inLuaPool)
{
    const char* scriptName = name ? name : "";
    if (!record)
    {
        crLog_Error("No record to compile script '%s' into\n", scriptName);
        return false;
    }
    uint32_t size = 0;
    bool compiled;
    {
        // The inner block ends the scope before the image is allocated, so the hooks do not
        // enclose an allocation meant for the caller's pool.
        luaScriptHookScope scope(this);
        compiled = m_engine->GetCompiledSize(scriptName, text, true, &size);
    }
    uint8_t* image = nullptr;
    if (compiled)
    {
        // Inside the hooks the image lands in the Lua pool; outside, in the caller's.
        if (inLuaPool)
        {
            luaScriptHookScope scope(this);
            image = static_cast<uint8_t*>(mem_Allocate(size));
        }
        else
            image = static_cast<uint8_t*>(mem_Allocate(size));
        if (!image)
        {
            RecordFailure("No memory for the compiled script '%s' (%u bytes)\n", scriptName, unsigned(size));
            return false;
        }
        luaScriptHookScope scope(this);
        compiled = m_engine->Compile(scriptName, text, true, image, size);
    }
    if (!compiled)
    {
        // The image is null when the measuring pass failed already.
        if (image)
            mem_Free(image);
        RecordFailure("LuaScriptEngine::GetCompiledSize() failed file '%s' line %d: %s\n", scriptName,
                      int(m_engine->GetErrorLine()), m_engine->GetErrorMessage());
        return false;
    }
    // The record owns the image from here on, until FreeScript. An image it held before is
    // overwritten without being freed, so release a used record first.
    record->image = image;
    record->size = size;
    crCStr_Copy(record->name, scriptName, sizeof(record->name));
    return true;
}

bool luaScriptEnvironment::CompileScriptFromFile(const char* path, luaCompiledScript* record, bool inLuaPool)
{
    // The text is read in the caller's pool; CompileScript brackets the compilation itself
    // (and leaves an image meant for the caller's pool outside the hooks).
    if (m_functionsBound)
        crLog_Error("Trying to compile a script after luaScriptEnvironment::BindAllFunctions() has been called.");
    const char* filePath = path ? path : "";
    int32_t creation = 0, kind = 0;
    fiParseModeText("rb", &creation, &kind);
    // A null record opens no file and shares the failure path below.
    fiHandle* handle = record ? fiOpen(filePath, creation, kind) : nullptr;
    if (!handle)
    {
        crLog_Error("Failed to create script from file [%s]", filePath);
        return false;
    }
    const uint64_t length = fiGetSize(handle);
    // One extra byte is for the terminator; files of 4 GiB or more are refused.
    char* text = length < UINT32_MAX ? static_cast<char*>(mem_Allocate(size_t(length) + 1)) : nullptr;
    const size_t got = text ? fiRead(handle, text, size_t(length)) : 0;
    fiClose(handle);
    if (!text)
    {
        crLog_Error("Failed to create script from file [%s]", filePath);
        return false;
    }
    // Terminated after the bytes actually read, which may be fewer than the file size.
    text[got] = '\0';
    const bool compiled = CompileScript(filePath, text, record, inLuaPool);
    mem_Free(text);
    if (!compiled)
        return false;
    // CompileScript stored the whole path as the name. Here it is cut to what follows the last
    // slash of either kind: scripts/ui/menu.lua becomes menu.lua.
    const char* last = filePath;
    for (const char* at = filePath; *at; ++at)
        if (*at == '\\' || *at == '/')
            last = at + 1;
    crCStr_Copy(record->name, last, sizeof(record->name));
    record->scriptId = luaCompiledScript::kFromFile;
    return true;
}

bool luaScriptEnvironment::RunScript(const luaCompiledScript* record)
{
    luaScriptHookScope scope(this);
    if (!record || !record->image)
    {
        crLog_Error("Error running script '%s': it has no compiled image\n", record ? record->name : kUnnamedScript);
        return false;
    }
    // The image is left as it is, so a record can be run repeatedly.
    if (m_engine->RunChunk(kUnnamedScript, record->image, record->size))
        return true;
    // The record's name says which script it was; the chunk itself runs unnamed.
    RecordFailure("Error running script '%s' line %d: %s (script '%s')\n", kUnnamedScript, int(m_engine->GetErrorLine()),
                  m_engine->GetErrorMessage(), record->name);
    return false;
}

bool luaScriptEnvironment::RunScriptAndCall(const luaCompiledScript* record, const char* name, const char* types, ...)
{
    va_list values;
    va_start(values, types);
    const bool called = RunScriptAndCallV(record, name, types, values);
    va_end(values);
    return called;
}

bool luaScriptEnvironment::RunScriptAndCallV(const luaCompiledScript* record, const char* name, const char* types,
                                             va_list values)
{
    // Holds the hooks around both steps; the two calls below open scopes of their own inside it.
    luaScriptHookScope scope(this);
    // When the script fails the function is not called and the values stay unread.
    if (!RunScript(record))
        return false;
    return CallFunctionV(name, types, values);
}

bool luaScriptEnvironment::CallFunction(const char* name, const char* types, ...)
{
    va_list values;
    va_start(values, types);
    const bool called = CallFunctionV(name, types, values);
    va_end(values);
    return called;
}

bool luaScriptEnvironment::CallFunctionV(const char* name, const char* types, va_list values)
{
    luaScriptHookScope scope(this);
    if (m_engine->CallFunctionV(name, types, values))
        return true;
    // A function that raised an error is the script's fault: its message is kept in the log.
    // A missing function is an answer its callers expect, and stays quiet.
    if (m_engine->DidCallRaise())
        crLog_Error("%s", m_engine->GetErrorMessage());
    return false;
}

// Logs every failure but keeps the text of the first one only, so later errors that follow from it
// do not hide it.
void luaScriptEnvironment::RecordFailure(const char* format, ...)
{
    char text[sizeof(m_failure)];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    crLog_Error("%s", text);
    if (m_failure[0] == '\0')
    {
        crCStr_Copy(m_failure, text, sizeof(m_failure));
        // One line: the record is quoted in a single error line.
        if (char* end = strchr(m_failure, '\n'))
            *end = '\0';
    }
}

// The interpreter builds its own functions from an image, so a chunk loaded from it keeps working.
// Freeing a record twice is harmless because the image pointer is cleared.
void luaScriptEnvironment::FreeScript(luaCompiledScript* record)
{
    luaScriptHookScope scope(this);
    if (!record)
        return;
    if (record->image)
        mem_Free(record->image);
    record->image = nullptr;
    record->size = 0;
}

void luaScriptEnvironment::CollectGarbage()
{
    luaScriptHookScope scope(this);
    if (lua_State* state = m_engine->GetState())
        lua_gc(state, LUA_GCCOLLECT, 0);
}

// Functions bound earlier vanish with the old state; BindAllFunctions has to run again before
// scripts can use them.
void luaScriptEnvironment::Reset()
{
    luaScriptHookScope scope(this);
    m_engine->ResetState();
}

size_t luaScriptEnvironment::GetMemoryUsed() const
{
    lua_State* state = m_engine->GetState();
    if (!state)
        return 0;
    // The library reports whole kilobytes and the remaining bytes separately: 3 and 200 make 3272.
    return size_t(lua_gc(state, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(state, LUA_GCCOUNTB, 0));
}

void luaScriptEnvironment::BindAllFunctions()
{
    luaScriptHookScope scope(this);
    if (s_binder)
        s_binder(m_engine);
    // From now on CompileScriptFromFile logs an error, since compiling resets the state and would
    // drop the bindings.
    m_functionsBound = true;
}

void luaScriptEnvironment_SetFunctionBinder(luaFunctionBinder binder) { s_binder = binder; }
luaFunctionBinder luaScriptEnvironment_GetFunctionBinder() { return s_binder; }

int32_t luaScriptEnvironment_RegisterFunction(LuaScriptEngine* engine, const char* tableName, const char* name,
                                              luaNativeFunction function, int32_t containerIndex)
{
    lua_State* state = engine ? engine->GetState() : nullptr;
    if (!state || !name || !name[0] || !function)
        return 0;
    // Without a table name the function becomes a plain global and the container index is ignored.
    if (!tableName || !tableName[0])
    {
        lua_pushstring(state, name);
        lua_pushcfunction(state, function);
        lua_rawset(state, LUA_GLOBALSINDEX);
        return 1;
    }
    // Only the two pseudo-indices are accepted: an ordinary relative index would point elsewhere
    // after the pushes below.
    if (containerIndex != LUA_GLOBALSINDEX && containerIndex != LUA_REGISTRYINDEX)
    {
        crLog_Error("Script function %s.%s: %d is not a container\n", tableName, name, int(containerIndex));
        return 0;
    }
    lua_pushstring(state, tableName);
    lua_rawget(state, containerIndex);
    const int kind = lua_type(state, -1);
    if (kind == LUA_TNIL)
    {
        lua_pop(state, 1);
        lua_newtable(state);
        // A table in the registry can serve as a metatable; pointing __index at itself lets
        // objects that use it find its functions as methods.
        if (containerIndex == LUA_REGISTRYINDEX)
        {
            lua_pushvalue(state, -1);
            lua_setfield(state, -2, "__index");
        }
        // Stores a second reference and keeps the table on top, the same layout as when it already
        // existed. Functions with one table name thus gather in one table.
        lua_pushstring(state, tableName);
        lua_pushvalue(state, -2);
        lua_rawset(state, containerIndex);
    }
    else if (kind != LUA_TTABLE)
    {
        lua_pop(state, 1);
        return kind;
    }
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    lua_rawset(state, -3);
    lua_pop(state, 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Argument and result helpers

int luaScript_PushBoolean(lua_State* state, bool value)
{
    // The helpers return 1, the number of results pushed, so that a native function can end by
    // returning the helper's value.
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

int luaScript_PushInteger(lua_State* state, int32_t value)
{
    lua_pushinteger(state, lua_Integer(value));
    return 1;
}

int luaScript_PushString(lua_State* state, const char* text)
{
    // Null text is pushed as an empty string, so scripts do not receive nil here.
    lua_pushstring(state, text ? text : "");
    return 1;
}

int luaScript_PushNumber(lua_State* state, double value)
{
    lua_pushnumber(state, value);
    return 1;
}

bool luaScript_CheckBoolean(lua_State* state, int32_t index)
{
    // Insists on a real boolean; the usual truth rules, where nil is false and 0 is true, do not
    // apply.
    luaL_checktype(state, index, LUA_TBOOLEAN);
    return lua_toboolean(state, index) != 0;
}

int32_t luaScript_CheckInteger(lua_State* state, int32_t index)
{
    // Drops the fraction towards zero, as for call results: -7.9 becomes -7.
    const double whole = std::trunc(luaL_checknumber(state, index));
    // Written as a negation so that NaN, for which both comparisons are false, raises the error
    // too.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        luaL_typerror(state, index, "32-bit integer");
    return int32_t(whole);
}

const char* luaScript_CheckString(lua_State* state, int32_t index)
{
    size_t length = 0;
    // The pointer refers to the argument's own string and stays valid while that value is on the
    // stack.
    const char* text = luaL_checklstring(state, index, &length);
    if (length > crString::kMaxCharacters)
    {
        char why[128];
        snprintf(why, sizeof(why), "a text of %zu characters, more than the %u an engine string holds", length,
                 unsigned(crString::kMaxCharacters));
        luaL_argerror(state, index, why);
    }
    return text;
}

double luaScript_CheckNumber(lua_State* state, int32_t index)
{
    return luaL_checknumber(state, index);
}

int32_t luaScript_GetArgumentCount(lua_State* state)
{
    return lua_gettop(state);
}

void luaScript_CheckArgumentCount(lua_State* state, int32_t expected)
{
    // A nil that is passed explicitly counts as a parameter.
    const int received = lua_gettop(state);
    if (received != expected)
        luaL_error(state, "Expected %d parameter(s), received %d\n", int(expected), received);
}

void luaScript_Error(lua_State* state, const char* format, ...)
{
    // Longer messages are cut to 1023 characters.
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    // Level 1 is the caller of the running native function, so a script's chunk and line go in
    // front, in the form that SplitLocation takes apart.
    luaL_where(state, 1);
    // Pushed as plain text, so a percent sign in the finished message is not formatted a second
    // time.
    lua_pushstring(state, message);
    lua_concat(state, 2);
    lua_error(state);
    abort(); // lua_error does not return
}
