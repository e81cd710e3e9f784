/*
 * Joins families of script functions into one table and registers them as Lua globals, next to the
 * helpers that read arguments, push results, find entities and parse positions. Counting,
 * indexing, searching and registering walk the same list of family accessors in the same order.
 * The sound family comes through a pointer set at run time and is empty until then, so it must be
 * set before registration to be included. The installed binder lets the script environment have
 * the whole table registered in an engine.
 */
#include "AI/Scripting/AI_ScriptFunctions.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Utility/CR_CStr.h"

// ---------------------------------------------------------------------------
// Arguments and results: the environment's checks and pushes

void aiScriptArgs_CheckCount(lua_State* state, int32_t expected) { luaScript_CheckArgumentCount(state, expected); }
int32_t aiScriptArgs_Integer(lua_State* state, int32_t index) { return luaScript_CheckInteger(state, index); }
float aiScriptArgs_Number(lua_State* state, int32_t index) { return float(luaScript_CheckNumber(state, index)); }
const char* aiScriptArgs_String(lua_State* state, int32_t index) { return luaScript_CheckString(state, index); }
bool aiScriptArgs_Boolean(lua_State* state, int32_t index) { return luaScript_CheckBoolean(state, index); }

int32_t aiScriptResults_Boolean(lua_State* state, bool value) { return luaScript_PushBoolean(state, value); }
int32_t aiScriptResults_Integer(lua_State* state, int32_t value) { return luaScript_PushInteger(state, value); }
int32_t aiScriptResults_Number(lua_State* state, float value) { return luaScript_PushNumber(state, double(value)); }
int32_t aiScriptResults_String(lua_State* state, const char* text)
{
    // A null text reaches the script as an empty string, so string operations on the result still
    // work.
    return luaScript_PushString(state, text != nullptr ? text : "");
}
int32_t aiScriptResults_Vector(lua_State* state, const maVector3D& value)
{
    return aiScriptResults_Number(state, value.x) + aiScriptResults_Number(state, value.y) +
           aiScriptResults_Number(state, value.z);
}

// ---------------------------------------------------------------------------
// Helpers of the operations

aiEntity* aiScript_FindEntity(int32_t placementId)
{
    // -1 stands for no entity and is answered without a search.
    if (placementId == -1)
        return nullptr;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    // An entity whose own id is -1 counts as not found, so callers need to test for null only.
    return entity != nullptr && entity->GetId() != -1 ? entity : nullptr;
}

// The format and its arguments follow printf and are used only when the entity is missing. Reports
// longer than 511 characters are cut.
aiEntity* aiScript_FindEntityOrReport(int32_t placementId, const char* format, ...)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        // The finished text goes through its own format, so a percent sign in it is not read as a
        // conversion.
        dsReportError("script", "%s", text);
    }
    return entity;
}

// Components are separated by commas, and one that is absent or unreadable keeps its default. With
// defaults 1, 2, 3 the text "5,,7" gives 5, 2, 7, and "5" gives 5, 2, 3.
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
        // strtod also accepts "inf" and "nan"; those keep the default as well.
        if (end != cursor && std::isfinite(value))
            *components[component] = float(value);
        // Searched from the start of the component, so text behind a number is skipped: "5m,6"
        // gives 5 and 6.
        const char* comma = std::strchr(cursor, ',');
        if (comma == nullptr)
            break;
        cursor = comma + 1;
    }
    return result;
}

namespace
{
using FamilyAccessor = aiScriptFamilyAccessor;
FamilyAccessor s_soundFamily = nullptr;

std::span<const aiScriptFunctionEntry> RegisteredSoundFamily()
{
    // An empty span lets the loops over the families run without a special case.
    return s_soundFamily != nullptr ? s_soundFamily() : std::span<const aiScriptFunctionEntry>();
}

// Registration order.
constexpr FamilyAccessor kFamilies[] = {
    &aiScriptFunctions_GetEntityFamily,
    &aiScriptFunctions_GetTurretFamily,
    &aiScriptFunctions_GetBehaviourFamily,
    &aiScriptFunctions_GetSquadFamily,
    &aiScriptFunctions_GetPlayerFamily,
    &aiScriptFunctions_GetMissionFamily,
    &aiScriptFunctions_GetScriptedObjectFamily,
    &aiScriptFunctions_GetHudFamily,
    &aiScriptFunctions_GetCutsceneFamily,
    &aiScriptFunctions_GetWorldFamily,
    &RegisteredSoundFamily,
};
} // namespace

void aiScriptFunctions_SetSoundFamily(aiScriptFamilyAccessor family)
{
    s_soundFamily = family;
}

// ---------------------------------------------------------------------------
// The whole table

size_t aiScriptFunctions_GetCount()
{
    size_t count = 0;
    for (FamilyAccessor family : kFamilies)
        count += family().size();
    return count;
}

// The index runs through all families as one list. With families of 3 and 4 entries, index 5
// becomes 2 after the first and picks the third entry of the second. An index past the end gives
// null.
const aiScriptFunctionEntry* aiScriptFunctions_GetEntry(size_t index)
{
    for (FamilyAccessor family : kFamilies)
    {
        const std::span<const aiScriptFunctionEntry> entries = family();
        if (index < entries.size())
            return &entries[index];
        index -= entries.size();
    }
    return nullptr;
}

// The comparison is exact, case included, and the first match in registration order is returned.
const aiScriptFunctionEntry* aiScriptFunctions_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (FamilyAccessor family : kFamilies)
        for (const aiScriptFunctionEntry& entry : family())
            if (std::strcmp(entry.name, name) == 0)
                return &entry;
    return nullptr;
}

// Counts only the registrations that report success, so the result can be lower than
// aiScriptFunctions_GetCount.
int32_t aiScriptFunctions_RegisterAll(LuaScriptEngine* engine)
{
    int32_t registered = 0;
    for (FamilyAccessor family : kFamilies)
        for (const aiScriptFunctionEntry& entry : family())
            registered += luaScriptEnvironment_RegisterFunction(engine, "", entry.name, entry.function,
                                                                luaScript_GlobalsIndex) != 0
                              ? 1
                              : 0;
    return registered;
}

// For a bare Lua state without an engine. lua_setglobal returns no result, so every entry is
// counted.
int32_t aiScriptFunctions_RegisterAll(lua_State* state)
{
    if (state == nullptr)
        return 0;
    int32_t registered = 0;
    for (FamilyAccessor family : kFamilies)
        for (const aiScriptFunctionEntry& entry : family())
        {
            lua_pushcfunction(state, entry.function);
            lua_setglobal(state, entry.name);
            ++registered;
        }
    return registered;
}

namespace
{
// Gives the binder a function without a result; the count of registered functions is dropped.
void BindTable(LuaScriptEngine* engine) { aiScriptFunctions_RegisterAll(engine); }
} // namespace

// Only stores the callback; registration happens when the environment calls it.
void aiScriptFunctions_InstallBinder() { luaScriptEnvironment_SetFunctionBinder(&BindTable); }
