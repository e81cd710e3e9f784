/*
 * Connects the game's script functions to Lua. The argument readers check and convert values from
 * the Lua stack and raise a Lua error on a bad one; the result writers push values and return how
 * many they pushed, as Lua expects of a C function. The functions themselves sit in family tables
 * that are counted, searched and registered as one list in a fixed order. Installing the binder
 * hands the script environment a callback that registers the whole list in an engine's state.
 */
#include "AI/AI_ScriptFunctions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "AI/AI_ContainmentField.h"
#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Utility/CR_CStr.h"

// ---------------------------------------------------------------------------
// Argument reading

void aiScriptArgs_CheckCount(lua_State* state, int32_t expected)
{
    // The stack top equals the number of arguments only while nothing else has been pushed, so
    // this check belongs first. Extra arguments fail as well as missing ones, and luaL_error does
    // not return.
    const int received = lua_gettop(state);
    if (received != expected)
        luaL_error(state, "Expected %d parameter(s), received %d\n", int(expected), received);
}

// Fractions are cut towards zero, so -2.7 gives -2. The range is checked as a double before the
// cast, because casting a value such as 2147483648 to int32_t is undefined.
int32_t aiScriptArgs_Integer(lua_State* state, int32_t index)
{
    const double value = std::trunc(double(luaL_checknumber(state, index)));
    // NaN fails both comparisons.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        luaL_typerror(state, index, "integer");
    return int32_t(value);
}

float aiScriptArgs_Number(lua_State* state, int32_t index) { return float(luaL_checknumber(state, index)); }

// The text belongs to Lua and stays valid only while its value is on the stack; copy it to keep it
// longer.
const char* aiScriptArgs_String(lua_State* state, int32_t index) { return luaL_checkstring(state, index); }

bool aiScriptArgs_Boolean(lua_State* state, int32_t index)
{
    // Stricter than lua_toboolean alone, which would take the number 0 as true and nil as false.
    if (lua_type(state, index) != LUA_TBOOLEAN)
        luaL_typerror(state, index, lua_typename(state, LUA_TBOOLEAN));
    return lua_toboolean(state, index) != 0;
}

// ---------------------------------------------------------------------------
// Results

int32_t aiScriptResults_Boolean(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

int32_t aiScriptResults_Integer(lua_State* state, int32_t value)
{
    lua_pushnumber(state, lua_Number(value));
    return 1;
}

int32_t aiScriptResults_Number(lua_State* state, float value)
{
    lua_pushnumber(state, lua_Number(value));
    return 1;
}

int32_t aiScriptResults_String(lua_State* state, const char* text)
{
    // Null becomes an empty string, because lua_pushstring would push nil for it.
    lua_pushstring(state, text != nullptr ? text : "");
    return 1;
}

int32_t aiScriptResults_Vector(lua_State* state, const maVector3D& value)
{
    lua_pushnumber(state, lua_Number(value.x));
    lua_pushnumber(state, lua_Number(value.y));
    lua_pushnumber(state, lua_Number(value.z));
    // Three separate numbers, not a table: the script receives them as x, y, z.
    return 3;
}

// ---------------------------------------------------------------------------
// Helpers of the operations

aiEntity* aiScript_FindEntity(int32_t placementId)
{
    if (placementId == -1)
        return nullptr;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    // An entity whose own id is -1 counts as not found, so callers get either null or one with an
    // id.
    return entity != nullptr && entity->GetId() != -1 ? entity : nullptr;
}

// Reads "x,y,z" text in which any component may be left out. With defaults (1, 2, 3), "10,,30"
// gives (10, 2, 30) and "10" gives (10, 2, 3).
maVector3D aiScript_ParsePosition(const char* text, const maVector3D& defaults)
{
    maVector3D result = defaults;
    if (text == nullptr || text[0] == '\0')
        return result;
    char buffer[256];
    crCStr_Copy(buffer, text, sizeof(buffer));
    // A text with components parsed: the ones it lacks are those of the default.
    float* components[3] = {&result.x, &result.y, &result.z};
    const char* cursor = buffer;
    for (int component = 0; component < 3; ++component)
    {
        char* end = nullptr;
        const double value = std::strtod(cursor, &end);
        // Where no number starts, strtod leaves end at cursor and the default stays. Infinities
        // and NaN, which strtod also accepts, are refused.
        if (end != cursor && std::isfinite(value))
            *components[component] = float(value);
        // Searches from the start of the component, not from end, so trailing text such as a unit
        // is passed over.
        const char* comma = std::strchr(cursor, ',');
        if (comma == nullptr)
            break;
        cursor = comma + 1;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Scripted objects (only the containment field lives here so far)

namespace
{
void ContainmentFieldSetActive(int32_t field, bool active) { aiContainmentField_SetActive(field, active ? 1 : 0); }

constexpr aiScriptFunctionEntry kScriptedObjectFamily[] = {
    aiScriptEntry<&ContainmentFieldSetActive>("ContainmentField_SetActive", aiScriptFamily_ScriptedObject),
};

using FamilyAccessor = std::span<const aiScriptFunctionEntry> (*)();
// Registration order.
constexpr FamilyAccessor kFamilies[] = {
    &aiScriptFunctions_GetEntityFamily,
    &aiScriptFunctions_GetMissionFamily,
    &aiScriptFunctions_GetScriptedObjectFamily,
};
} // namespace

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetScriptedObjectFamily() { return kScriptedObjectFamily; }

// ---------------------------------------------------------------------------
// The whole table

size_t aiScriptFunctions_GetCount()
{
    // The accessors are called each time instead of keeping their spans, so the tables are fetched
    // when needed.
    size_t count = 0;
    for (FamilyAccessor family : kFamilies)
        count += family().size();
    return count;
}

const aiScriptFunctionEntry* aiScriptFunctions_GetEntry(size_t index)
{
    for (FamilyAccessor family : kFamilies)
    {
        const std::span<const aiScriptFunctionEntry> entries = family();
        if (index < entries.size())
            return &entries[index];
        // Makes the index relative to the next family. If the first held 3 entries, index 5 would
        // become 2, the third entry of the second.
        index -= entries.size();
    }
    return nullptr;
}

const aiScriptFunctionEntry* aiScriptFunctions_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The first match in registration order wins, whereas RegisterAll leaves the last function of
    // a repeated name as the global. Names should therefore be unique across families.
    for (FamilyAccessor family : kFamilies)
        for (const aiScriptFunctionEntry& entry : family())
            if (std::strcmp(entry.name, name) == 0)
                return &entry;
    return nullptr;
}

int32_t aiScriptFunctions_RegisterAll(lua_State* state)
{
    if (state == nullptr)
        return 0;
    int32_t registered = 0;
    for (FamilyAccessor family : kFamilies)
        for (const aiScriptFunctionEntry& entry : family())
        {
            lua_pushcfunction(state, entry.function);
            // Pops the function just pushed, so the Lua stack ends as it began; a global that
            // already has this name is replaced.
            lua_setglobal(state, entry.name);
            ++registered;
        }
    return registered;
}

namespace
{
void BindTable(LuaScriptEngine* engine)
{
    if (engine != nullptr)
        aiScriptFunctions_RegisterAll(engine->GetState());
}
} // namespace

// Registers nothing by itself: the functions appear in a Lua state once the script environment
// calls the binder with its engine.
void aiScriptFunctions_InstallBinder() { luaScriptEnvironment_SetFunctionBinder(&BindTable); }
