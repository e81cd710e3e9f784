#pragma once
// The mission script functions: one table of native functions, kept as families (one file per
// family), that the script environment's binder registers as Lua globals, and the helpers every
// binding is built from.
//
// A binding checks its argument count, reads its arguments in order with the check of their kind,
// calls one game operation and pushes its results. A wrong count or kind raises a Lua error before
// the game is touched. Lua errors unwind by longjmp through these frames: a binding reads every
// argument before it makes anything with a destructor, and the operation it calls is entered only
// after the last read.
//
// Most bindings need no code of their own: aiScriptEntry<&Operation>("Name", family) makes the
// entry of an operation whose parameters are int32_t (Integer), float (Number), const char*
// (String) or bool (Boolean) and whose result is void, bool, int32_t, float, const char* or
// maVector3D (three Numbers); the argument count is that of the parameters.

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Maths/MA_Vector.h"

struct lua_State;
class LuaScriptEngine;
class aiEntity;

typedef int (*aiScriptNative)(lua_State* state);

// The families of the table, in registration order.
enum aiScriptFamily : int32_t
{
    aiScriptFamily_Entity = 0,          // state, health, damage, position, teams, event scripts
    aiScriptFamily_EntityControl,       // forced behaviour, movement, weapons, turrets, vehicles
    aiScriptFamily_Squad,               // squads, wingmen, little people, searchlights, teams
    aiScriptFamily_Player,              // player, ace kill, camera
    aiScriptFamily_Hud,                 // HUD, health bars, resource meters, messages
    aiScriptFamily_Cutscene,            // cutscenes, effects, world
    aiScriptFamily_Mission,             // mission, game state, script control
    aiScriptFamily_ScriptedObject,      // timers, counters, objectives ... containment fields
    aiScriptFamily_Sound,               // voice-over, music, sound, rumble
    aiScriptFamily_Count,
};

struct aiScriptFunctionEntry
{
    const char* name;
    aiScriptNative function;
    int32_t argumentCount;
    aiScriptFamily family;
};

// ---- The families (each defined in its own file) ----
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetEntityFamily();         // AI_ScriptFunctionsEntity.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetTurretFamily();         // AI_ScriptFunctionsTurrets.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetBehaviourFamily();      // AI_ScriptFunctionsBehaviour.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetMissionFamily();        // AI_ScriptFunctionsMission.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetSquadFamily();          // AI_ScriptFunctionsSquad.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetScriptedObjectFamily(); // AI_ScriptFunctionsObjects.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetCutsceneFamily();       // AI_ScriptFunctionsCutscene.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetHudFamily();            // AI_ScriptFunctionsHud.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetWorldFamily();          // AI_ScriptFunctionsWorld.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetPlayerFamily();         // AI_ScriptFunctionsPlayer.cpp
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetSoundFamily();          // AI_ScriptFunctionsSound.cpp
// The sound family sits with the sound, above the simulation: the sound registers it at start-up
// (last in the table); until then the table has no sound family.
using aiScriptFamilyAccessor = std::span<const aiScriptFunctionEntry> (*)();
void aiScriptFunctions_SetSoundFamily(aiScriptFamilyAccessor family);

// ---- The whole table ----
// Every family, in family order then row order.
size_t aiScriptFunctions_GetCount();
// The index-th entry of the whole table; null past the end.
const aiScriptFunctionEntry* aiScriptFunctions_GetEntry(size_t index);
// The entry of that name; null for none.
const aiScriptFunctionEntry* aiScriptFunctions_Find(const char* name);
// Registers every entry of the table, in table order, as a global of the engine's Lua state.
// Returns the number registered.
int32_t aiScriptFunctions_RegisterAll(LuaScriptEngine* engine);
// The same into a bare Lua state (one not made by an engine).
int32_t aiScriptFunctions_RegisterAll(lua_State* state);
// Makes the table the script environment's binder (what BindAllFunctions registers).
void aiScriptFunctions_InstallBinder();

// ---- Argument reading (each raises a Lua error and does not return on a wrong kind) ----
// "Expected %d parameter(s), received %d\n" when the count differs.
void aiScriptArgs_CheckCount(lua_State* state, int32_t expected);
// A number or a numeric string, truncated toward zero; NaN or a value outside 32 bits raises
// the kind error ("32-bit integer expected, got ...").
int32_t aiScriptArgs_Integer(lua_State* state, int32_t index);
// A number or a numeric string, as single precision.
float aiScriptArgs_Number(lua_State* state, int32_t index);
// A string or a number (as its text); valid while the call runs.
const char* aiScriptArgs_String(lua_State* state, int32_t index);
// Only true or false; anything else, 0 and 1 included, raises the kind error.
bool aiScriptArgs_Boolean(lua_State* state, int32_t index);

// ---- Results (each returns the number of values pushed) ----
int32_t aiScriptResults_Boolean(lua_State* state, bool value);
int32_t aiScriptResults_Integer(lua_State* state, int32_t value);
int32_t aiScriptResults_Number(lua_State* state, float value);
int32_t aiScriptResults_String(lua_State* state, const char* text);
// x, y, z.
int32_t aiScriptResults_Vector(lua_State* state, const maVector3D& value);

// ---- Helpers of the operations ----
// The first entity in table order with that placement id; null for -1, for an id no entity has
// and for an entity without an entity id.
aiEntity* aiScript_FindEntity(int32_t placementId);
// The same; when there is none, the message (printf-style) is reported on channel "script".
aiEntity* aiScript_FindEntityOrReport(int32_t placementId, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// "true" or "false".
inline const char* aiScript_BoolText(bool value) { return value ? "true" : "false"; }
// A position text: up to three decimal numbers separated by commas (x, y, z); a missing component
// takes the default's, an empty or null text the whole default. At most 255 characters are read.
maVector3D aiScript_ParsePosition(const char* text, const maVector3D& defaults);

// ---- Bindings made from an operation's signature ----
namespace aiScriptBindingDetail
{
template <typename T> struct Reader;
template <> struct Reader<int32_t>
{
    static int32_t Read(lua_State* s, int32_t i) { return aiScriptArgs_Integer(s, i); }
};
template <> struct Reader<float>
{
    static float Read(lua_State* s, int32_t i) { return aiScriptArgs_Number(s, i); }
};
template <> struct Reader<const char*>
{
    static const char* Read(lua_State* s, int32_t i) { return aiScriptArgs_String(s, i); }
};
template <> struct Reader<bool>
{
    static bool Read(lua_State* s, int32_t i) { return aiScriptArgs_Boolean(s, i); }
};

inline int32_t Push(lua_State* s, bool v) { return aiScriptResults_Boolean(s, v); }
inline int32_t Push(lua_State* s, int32_t v) { return aiScriptResults_Integer(s, v); }
inline int32_t Push(lua_State* s, float v) { return aiScriptResults_Number(s, v); }
inline int32_t Push(lua_State* s, const char* v) { return aiScriptResults_String(s, v); }
inline int32_t Push(lua_State* s, const maVector3D& v) { return aiScriptResults_Vector(s, v); }

template <auto Operation> struct Binding;
template <typename Result, typename... Args, Result (*Operation)(Args...)> struct Binding<Operation>
{
    static constexpr int32_t kArgumentCount = int32_t(sizeof...(Args));

    template <size_t... I> static int Call(lua_State* state, std::index_sequence<I...>)
    {
        aiScriptArgs_CheckCount(state, kArgumentCount);
        // Braced initialisation reads the arguments first to last; all are trivially destructible.
        const std::tuple<std::decay_t<Args>...> values{Reader<std::decay_t<Args>>::Read(state, int32_t(I) + 1)...};
        if constexpr (std::is_void_v<Result>)
        {
            Operation(std::get<I>(values)...);
            return 0;
        }
        else
            return Push(state, Operation(std::get<I>(values)...));
    }
    static int Native(lua_State* state) { return Call(state, std::index_sequence_for<Args...>{}); }
};
} // namespace aiScriptBindingDetail

template <auto Operation> constexpr aiScriptFunctionEntry aiScriptEntry(const char* name, aiScriptFamily family)
{
    using B = aiScriptBindingDetail::Binding<Operation>;
    return aiScriptFunctionEntry{name, &B::Native, B::kArgumentCount, family};
}
