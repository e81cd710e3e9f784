// The mission script functions as one table: its size and families, argument counts and kinds
// as scripts see them, "not found" reports with each function's default, and the entity
// functions' effects on a small mission of plain entities.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "AI/Mission/AI_Mission.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"

namespace
{
// A script engine of its own with the whole table bound as globals.
class ScriptState
{
public:
    // Registering in the constructor means a chunk can call the script functions as soon as the
    // object exists. The bindings live in the engine's current Lua state, so they are lost if that
    // state is replaced.
    ScriptState() { aiScriptFunctions_RegisterAll(&m_engine); }
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // Runs the chunk; its results as text joined by ",", or "error: <message>".
    std::string Run(const std::string& chunk)
    {
        lua_State* const state = m_engine.GetState();
        // Results are whatever lies above this height, and both exits set the stack back to it, so
        // one Run leaves nothing behind for the next.
        const int top = lua_gettop(state);
        // The || skips the call when the chunk does not compile. A failed load and a failed call
        // both leave their message on top of the stack, so one branch serves for both. LUA_MULTRET
        // keeps every result of the chunk instead of a fixed number.
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0)
        {
            // The text is copied into a std::string before the stack is cut back, because Lua may
            // free the string once it is no longer on the stack.
            std::string message = std::string("error: ") + lua_tostring(state, -1);
            lua_settop(state, top);
            return message;
        }
        std::string results;
        // The body pushes and pops the same amount, so lua_gettop gives the same value at each
        // test of the loop. A chunk without results skips the loop and gives "".
        for (int i = top + 1; i <= lua_gettop(state); ++i)
        {
            if (i > top + 1)
                results += ",";
            // Lua's own tostring is called because lua_tostring gives null for booleans and nil,
            // while this gives "true" or "nil". It works on a pushed copy, so the result at index
            // i stays as it is.
            lua_getglobal(state, "tostring");
            lua_pushvalue(state, i);
            lua_call(state, 1, 1);
            results += lua_tostring(state, -1);
            lua_pop(state, 1);
        }
        lua_settop(state, top);
        return results;
    }
    // "return <expression>".
    std::string Eval(const std::string& expression) { return Run("return " + expression); }
    // The state is asked from the engine on every call and not stored, since compiling a script
    // through the engine replaces it and a kept pointer would go stale.
    lua_State* Get() const { return m_engine.GetState(); }

    LuaScriptEngine* Engine() { return &m_engine; }

private:
    LuaScriptEngine m_engine;
};

// Entities 0..7 (placement id = entity id): plain buildings-to-be of the four teams.
class aiScriptFunctionsTest : public LifeCycleTest
{
protected:
    // The entities are only added here and the mission is built later by Start, so a test can
    // still change them in between, as the test with two equal placement ids does.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        // Health is 10 * (i + 1) and the team is i % 4, so entity 5 has health 60 and team 1. The
        // health differs for each entity, which lets a test tell from the health alone which
        // entity a script call reached.
        for (int32_t i = 0; i < 8; ++i)
            AddEntity(aiEntityType_Building, 10.0f * float(i + 1))->team = aiTeam(i % 4);
    }
    // The pointer is dereferenced without a check, so the id has to be one of the mission's
    // entities and the mission has to be built already.
    aiEntity& Entity(int32_t id) { return *m_manager->GetEntity(id); }
    // Builds the mission with every entity active.
    void Start()
    {
        // Build comes first because the loop takes its count from the manager and activates by
        // entity id.
        Build();
        for (int32_t i = 0; i < m_manager->GetEntityCount(); ++i)
            m_manager->ActivateEntity(i);
    }

    // GoogleTest makes a new fixture object for every test, so globals set by one test's chunks do
    // not reach another test.
    ScriptState m_script;
};

// A chunk calling the function with count arguments, all 0.
std::string CallWith(const char* name, int32_t count)
{
    // For example, ("Entity_SetHealth", 2) gives "Entity_SetHealth(0,0)", and a count of 0 gives
    // empty brackets. There is no "return" in front, so any results of the call are dropped.
    std::string call = std::string(name) + "(";
    for (int32_t i = 0; i < count; ++i)
        call += i == 0 ? "0" : ",0";
    return call + ")";
}
} // namespace

// ---------------------------------------------------------------------------
// The table

TEST(aiScriptFunctionTable, FamiliesAreCompleteAndNamesUnique)
{
    // The whole table is the families one after another, each of its fixed size.
    using Family = std::span<const aiScriptFunctionEntry> (*)();
    // Plain function pointers let the eleven family getters stand in one table beside their
    // expected sizes. Adding or removing a script function means changing its family's number here
    // and the total of 470 below.
    const struct
    {
        Family family;
        size_t size;
    } families[] = {
        {&aiScriptFunctions_GetEntityFamily, 61},    {&aiScriptFunctions_GetTurretFamily, 7},
        {&aiScriptFunctions_GetBehaviourFamily, 50}, {&aiScriptFunctions_GetSquadFamily, 37},
        {&aiScriptFunctions_GetPlayerFamily, 60},    {&aiScriptFunctions_GetHudFamily, 63},
        {&aiScriptFunctions_GetMissionFamily, 52},   {&aiScriptFunctions_GetScriptedObjectFamily, 42},
        {&aiScriptFunctions_GetCutsceneFamily, 32},  {&aiScriptFunctions_GetWorldFamily, 44},
        {&aiScriptFunctions_GetSoundFamily, 22},
    };
    // The total is summed from the sizes the families report, not from the expected column, so it
    // can be compared with both 470 and the count of the whole table.
    size_t total = 0;
    for (const auto& row : families)
    {
        EXPECT_EQ(row.family().size(), row.size);
        total += row.family().size();
    }
    EXPECT_EQ(total, 470u);
    // This one is an ASSERT because total is the index limit of the loop below. With 470 entries
    // the valid indices are 0 to 469, and index 470 has to give null.
    ASSERT_EQ(aiScriptFunctions_GetCount(), total);
    EXPECT_EQ(aiScriptFunctions_GetEntry(total), nullptr);

    // Names have to be unique because each becomes a Lua global: a second entry of the same name
    // would replace the first. insert reports false in its second member when the name is already
    // in the set.
    std::set<std::string> names;
    for (size_t i = 0; i < total; ++i)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(i);
        // These two checks stop the test at once, since the lines after them read through the
        // entry.
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->function, nullptr) << entry->name;
        EXPECT_TRUE(names.insert(entry->name).second) << "twice: " << entry->name;
        EXPECT_GE(entry->argumentCount, 0);
        EXPECT_LE(entry->argumentCount, 8);
        // Find has to return the very entry of the table, compared by address, and not merely one
        // with the same name.
        EXPECT_EQ(aiScriptFunctions_Find(entry->name), entry);
    }
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetEntityFamily())
        EXPECT_EQ(entry.family, aiScriptFamily_Entity) << entry.name;
    // The tag differs in wording from the getter here: the turret rows are expected to carry
    // aiScriptFamily_EntityControl.
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetTurretFamily())
        EXPECT_EQ(entry.family, aiScriptFamily_EntityControl) << entry.name;
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetMissionFamily())
        EXPECT_EQ(entry.family, aiScriptFamily_Mission) << entry.name;
    EXPECT_EQ(aiScriptFunctions_Find("ContainmentField_SetActive")->family, aiScriptFamily_ScriptedObject);
    EXPECT_EQ(aiScriptFunctions_Find("NoSuchFunction"), nullptr);
    // A null name is valid input for Find and counts as a name that does not exist.
    EXPECT_EQ(aiScriptFunctions_Find(nullptr), nullptr);
}

// The argument counts of a sample of rows, with the kinds that make them up.
TEST(aiScriptFunctionTable, ArgumentCountsFollowTheRows)
{
    // The counts are what a script has to pass, so a function that returns several values still
    // lists only its inputs: Positionable_GetUp takes 2, the id and the switch for placements. A
    // leading underscore is part of the name that scripts see.
    const struct
    {
        const char* name;
        int32_t count;
    } rows[] = {
        {"Entity_Activate", 1},           {"Entity_SetUnitTypeActive", 2},  {"_Entity_Kill", 2},
        {"Entity_DealDamage", 3},         {"Entity_SetDamageFactor", 3},    {"_Entity_DetachChunks", 4},
        {"Entity_AceKill", 4},            {"_Entity_GetNodePosition", 3},   {"Positionable_GetUp", 2},
        {"_Entity_SetPosition", 3},       {"GetFirstPlayer", 0},            {"SetAIvAICollisionsEnabled", 1},
        {"Waypoint_SetVisitedScript", 2}, {"Entity_SetNextWaypoint", 2},    {"ContainmentField_SetActive", 2},
    };
    for (const auto& row : rows)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_Find(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->argumentCount, row.count) << row.name;
    }
}

// The test goes through the life of the bindings: refused null targets, loss of the bindings with
// the old state, registering into the new state, and registering a second time over existing
// globals.
TEST(aiScriptFunctionTable, RegisterAllBindsEveryEntryAsAGlobalFunction)
{
    ScriptState script;
    // The casts choose between the engine and the lua_State overload; a bare nullptr would fit
    // both and not compile. With nothing to bind into, both return 0 bound functions.
    EXPECT_EQ(aiScriptFunctions_RegisterAll(static_cast<LuaScriptEngine*>(nullptr)), 0);
    EXPECT_EQ(aiScriptFunctions_RegisterAll(static_cast<lua_State*>(nullptr)), 0);
    // Everything goes: compiling replaced the state.
    uint32_t size = 0;
    ASSERT_TRUE(script.Engine()->GetCompiledSize("x", "y = 1", false, &size));
    // The state is fetched again after the compile, as the old pointer no longer belongs to the
    // engine. A global that was never set reads as nil.
    lua_getglobal(script.Engine()->GetState(), "Entity_GetHealth");
    EXPECT_TRUE(lua_isnil(script.Engine()->GetState(), -1));
    lua_pop(script.Engine()->GetState(), 1);
    EXPECT_EQ(aiScriptFunctions_RegisterAll(script.Engine()), int32_t(aiScriptFunctions_GetCount()));
    for (size_t i = 0; i < aiScriptFunctions_GetCount(); ++i)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(i);
        lua_getglobal(script.Get(), entry->name);
        // lua_tocfunction gives the C function behind the value, or null for anything else, so a
        // missing global fails here just like one bound to another entry's function.
        EXPECT_EQ(lua_tocfunction(script.Get(), -1), entry->function) << entry->name;
        // Without this pop the loop would pile up 470 values, far more than the 20 free stack
        // slots Lua guarantees to C code.
        lua_pop(script.Get(), 1);
    }
    // Registering again replaces the bindings.
    EXPECT_EQ(aiScriptFunctions_RegisterAll(script.Engine()), int32_t(aiScriptFunctions_GetCount()));
}

// The game's binder: BindAllFunctions registers the table, again after every new state.
TEST(aiScriptFunctionTable, TheEnvironmentBindsTheTable)
{
    // The binder has to be installed before BindAllFunctions runs, because the environment gets to
    // the table through it.
    aiScriptFunctions_InstallBinder();
    luaScriptEnvironment* environment = luaScriptEnvironment::CreateInstance(-1);
    // The second pass shows that the functions can be bound again into the state that Reset left
    // without them.
    for (int pass = 0; pass < 2; ++pass)
    {
        environment->BindAllFunctions();
        EXPECT_TRUE(environment->AreFunctionsBound());
        for (const char* name : {"Entity_GetHealth", "_Entity_Kill", "ContainmentField_SetActive"})
        {
            lua_getglobal(environment->GetState(), name);
            EXPECT_EQ(lua_tocfunction(environment->GetState(), -1), aiScriptFunctions_Find(name)->function) << name;
            lua_pop(environment->GetState(), 1);
        }
        environment->Reset();
        lua_getglobal(environment->GetState(), "Entity_GetHealth");
        EXPECT_TRUE(lua_isnil(environment->GetState(), -1));
        lua_pop(environment->GetState(), 1);
    }
    // The instance and the binder are both global to the process, so they are taken down here to
    // keep them from reaching later tests.
    luaScriptEnvironment::DestroyInstance();
    luaScriptEnvironment_SetFunctionBinder(nullptr);
}

// One argument too many or too few: the count error, and nothing is called (no manager is asked,
// no report is made).
TEST_F(aiScriptFunctionsTest, EveryFunctionChecksItsArgumentCount)
{
    // The mission is running with entity 0 alive, so a call that slipped past the count check with
    // its zeros could really act on something.
    Start();
    for (size_t i = 0; i < aiScriptFunctions_GetCount(); ++i)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(i);
        const std::string more = m_script.Run(CallWith(entry->name, entry->argumentCount + 1));
        // The message is searched for and not compared whole, because Lua puts the chunk's name
        // and line in front of it. Entity_SetHealth takes 2, so it is called with three zeros and
        // has to say "Expected 2 parameter(s), received 3".
        EXPECT_NE(more.find("Expected " + std::to_string(entry->argumentCount) + " parameter(s), received " +
                            std::to_string(entry->argumentCount + 1) + "\n"),
                  std::string::npos)
            << entry->name << ": " << more;
        // A function without parameters cannot be called with fewer, so it is tested with one too
        // many only. The zeros are the wrong kind for boolean parameters, yet the count error is
        // still expected, so the count has to be checked before the kinds.
        if (entry->argumentCount > 0)
        {
            const std::string fewer = m_script.Run(CallWith(entry->name, entry->argumentCount - 1));
            EXPECT_NE(fewer.find("Expected " + std::to_string(entry->argumentCount) + " parameter(s), received " +
                                 std::to_string(entry->argumentCount - 1) + "\n"),
                      std::string::npos)
                << entry->name << ": " << fewer;
        }
    }
    EXPECT_TRUE(Reports().empty());
    // The error carries the calling line.
    EXPECT_EQ(m_script.Run("Entity_GetHealth()"),
              "error: [string \"Entity_GetHealth()\"]:1: Expected 1 parameter(s), received 0\n");
}

// ---------------------------------------------------------------------------
// Argument kinds

TEST_F(aiScriptFunctionsTest, IntegersTruncateAndAcceptNumericText)
{
    // Fractions are cut toward zero, not rounded down: 2.9 reads entity 2 with health 30, and -0.5
    // reads entity 0 with health 10. -2.9 becomes -2, which is no entity, so the default of -100
    // comes back along with a report.
    Start();
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(2.9)"), "30");
    EXPECT_EQ(m_script.Eval("Entity_GetHealth('7')"), "80");
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(' 7 ')"), "80");
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(-0.5)"), "10");
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(-2.9)"), "-100");
    EXPECT_TRUE(Reported("Entity_GetHealth(-2) - entity not found\n"));
}

// A Lua number has to fit a 32-bit integer before it is used as an id. Converting a NaN or an
// out-of-range value in C++ is undefined, so these have to end as an argument error and not reach
// the lookup.
TEST_F(aiScriptFunctionsTest, IntegersBeyond32BitsOrNaNAreTheKindError)
{
    Start();
    const char* kindError = "bad argument #1 to 'Entity_GetHealth' (32-bit integer expected, got number)";
    // 2^31 is one above the largest 32-bit integer and -2^31 - 1 is one below the smallest. The
    // others are a NaN, both infinities and a huge finite number.
    for (const char* argument : {"2^31", "-2^31 - 1", "0/0", "1/0", "-1/0", "1e300"})
        EXPECT_NE(m_script.Eval(std::string("Entity_GetHealth(") + argument + ")").find(kindError), std::string::npos)
            << argument;
    // The two limits themselves are accepted as ids. They get as far as the lookup, match no
    // entity and give the not-found default of -100 instead of an error.
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(2^31 - 1)"), "-100");
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(-2^31)"), "-100");
    // Text that is no number fails with a different wording: "number expected" is about the type,
    // while "32-bit integer expected" is about the range.
    EXPECT_NE(m_script.Eval("Entity_GetHealth('seven')")
                  .find("bad argument #1 to 'Entity_GetHealth' (number expected, got string)"),
              std::string::npos);
    EXPECT_NE(m_script.Eval("Entity_GetHealth(nil)").find("(number expected, got nil)"), std::string::npos);
}

// Lua's usual truth rules are not applied. In Lua 0 counts as true and nil as false, so a lenient
// reading would let a script switch a flag by mistake.
TEST_F(aiScriptFunctionsTest, BooleansAreOnlyTrueOrFalse)
{
    Start();
    for (const char* argument : {"1", "0", "'true'", "nil", "{}"})
    {
        const std::string result = m_script.Run(std::string("Entity_SetInvulnerable(3, ") + argument + ")");
        // The searched text stops after "got " because the type named there changes with the
        // argument.
        EXPECT_NE(result.find("bad argument #2 to 'Entity_SetInvulnerable' (boolean expected, got "), std::string::npos)
            << argument << ": " << result;
        // A refused call must leave the flag alone; entity 3 starts without it, so any write of
        // true would show up here.
        EXPECT_EQ(Entity(3).m_stateFlags & aiEntityFlag_Invulnerable, 0u) << argument;
    }
    EXPECT_EQ(m_script.Run("Entity_SetInvulnerable(3, true)"), "");
    EXPECT_NE(Entity(3).m_stateFlags & aiEntityFlag_Invulnerable, 0u);
    EXPECT_EQ(m_script.Run("Entity_SetInvulnerable(3, false)"), "");
    EXPECT_EQ(Entity(3).m_stateFlags & aiEntityFlag_Invulnerable, 0u);
}

// Arguments are read first to last: a bad first argument is reported before a bad second one,
// and an argument error leaves the game untouched.
TEST_F(aiScriptFunctionsTest, ArgumentsAreReadInOrderBeforeAnythingIsCalled)
{
    Start();
    // Both arguments are bad and the message names the first. In the next call the first is good,
    // so the second is named, and entity 1 still has its starting health of 20.
    EXPECT_NE(m_script.Run("Entity_SetHealth('x', 'y')").find("bad argument #1"), std::string::npos);
    EXPECT_NE(m_script.Run("Entity_SetHealth(1, 'y')").find("bad argument #2 to 'Entity_SetHealth'"),
              std::string::npos);
    EXPECT_EQ(Entity(1).currentHealth, 20.0f);
    EXPECT_EQ(m_script.Run("Entity_SetHealth(1, '12.5')"), "");
    EXPECT_EQ(Entity(1).currentHealth, 12.5f);
    // A number is accepted where a String is read.
    EXPECT_EQ(m_script.Eval("_Entity_Kill(99, 5)"), "false");
    EXPECT_TRUE(Reported("Entity_Kill(99) - entity not found\n"));
    EXPECT_NE(m_script.Eval("_Entity_Kill(99, nil)").find("(string expected, got nil)"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Not found: the report on channel "script" and the row's default

TEST_F(aiScriptFunctionsTest, UnknownEntitiesAreReportedWithEachDefault)
{
    Start();
    // The result column is the joined text from Run, so "" stands for no result as well as for an
    // empty string. Where a function gives a position or direction the default reads "0,0,0".
    // Entity_GetTeam gives 4, one past the four teams 0 to 3.
    const struct
    {
        const char* call;
        const char* result;
        const char* report; // null: no report
    } rows[] = {
        {"Entity_Activate(99)", "false", "ActivateEntity(99) - Entity not found\n"},
        {"Entity_Spawn(99)", "false", "SpawnEntity(99) - Entity not found\n"},
        {"Entity_Deactivate(-1)", "false", "DeactivateEntity(-1) - Entity not found\n"},
        {"Entity_IsActive(99)", "false", "Entity_IsActive(99) - Entity not found\n"},
        {"Entity_IsDead(99)", "false", "Entity_IsDead(99) - Entity not found\n"},
        {"_Entity_Kill(-1, '')", "false", "Entity_Kill(-1) - entity not found\n"},
        {"Entity_Respawn(99)", "", "Entity_Respawn(99) - entity not found\n"},
        {"Entity_KilledViaAceKill(99)", "false", "Entity_KilledViaAceKill(99) - Entity not found\n"},
        {"Entity_GetHealth(99)", "-100", "Entity_GetHealth(99) - entity not found\n"},
        {"Entity_GetHealthFraction(99)", "-1", "Entity_GetHealthFraction(99) - entity not found\n"},
        {"Entity_SetHealth(99, 1.5)", "", "Entity_SetHealth(99,1.500000) - entity not found\n"},
        {"Entity_SetDamageScale(99, 2)", "", "Entity_SetDamageScale(99,2.000000) - entity not found\n"},
        {"Entity_DealDamage(98, 99, 5)", "false", "Entity_DealDamage(98, 99, 5.000000) - dealer(98) not found\n"},
        {"Entity_DealDamage(1, 99, 5)", "false", "Entity_DealDamage(1, 99, 5.000000) - dealer(99) not found\n"},
        {"Entity_DamageZone(99, 0)", "", "Entity_DamageZone(99, 0) - entity not found\n"},
        {"Entity_DamageZone(2, 3)", "", "Entity_DamageZone(2, 3) - hit location 3 not found (max is 1)\n"},
        {"Entity_DamageZone(2, -1)", "", "Entity_DamageZone(2, -1) - hit location -1 not found (max is 1)\n"},
        {"Entity_SetDamageFactor(5, 6, 2)", "",
         "Entity_SetDamageFactor(5,6,2.000000) - invalid EntityList ID was passed into function"},
        {"Entity_SetInvulnerable(99, true)", "", "Entity_SetInvulnerable(99) - entity not found\n"},
        {"Entity_SetInvulnerableToAceKill(99, true)", "", "Entity_SetInvulnerableToAceKill(99) - entity not found\n"},
        {"Entity_IgnoreInvulnerable(99)", "", "Entity_IgnoreInvulnerable(99) - entity not found\n"},
        {"Entity_EnableHitTestScaling(99, true)", "", "Entity_EnableHitTestScaling(99) - Invalid id."},
        {"Entity_GetHitLocationCount(99)", "0", "Entity_GetHitLocationCount(99) - entity not found\n"},
        {"Entity_GetHitLocationName(99, 0)", "", "Entity_GetHitLocationName(99) - entity not found\n"},
        {"Entity_AceKillZoneCount(99, 3)", "0", "Entity_AceKillZoneCount(99, 3) - entity not found\n"},
        {"Entity_AceKill(99, 1, 0, 0)", "false", "Entity_AceKill(99) - target entity not found\n"},
        {"Positionable_GetPosition(99, false)", "0,0,0", "Positionable_GetPosition(99) - positionable not found\n"},
        {"Positionable_GetForward(99, true)", "0,0,0", "Positionable_GetForward(99) - positionable not found\n"},
        {"Positionable_GetLeft(99, false)", "0,0,0", "Positionable_GetLeft(99) - positionable not found\n"},
        {"Positionable_GetUp(99, false)", "0,0,0", "Positionable_GetUp(99) - positionable not found\n"},
        {"_Entity_SetPosition(99, '1,2,3', true)", "", "_Entity_SetPosition(99, 1,2,3) - entity not found\n"},
        {"_Entity_PointAt(99, '1,2')", "", "_Entity_PointAt(99, 1,2) - entity not found\n"},
        {"Entity_GetMaxSpeed(99)", "0", "Entity_GetMaxSpeed(99) - Entity not found\n"},
        {"Entity_GetAltitude(99)", "0", "Entity_GetAltitude(99) - Entity 99 doesn't exist\n"},
        {"Entity_GetAltitudePrecise(99)", "0", "Entity_GetAltitudePrecise(99) - Entity 99 doesn't exist\n"},
        {"Entity_GetTeam(99)", "4", "Entity_GetTeam(99) - Entity not found!"},
        {"Entity_ChangeTeam(99, 1)", "", "Entity_ChangeTeam(99, 1) - entity not found\n"},
        {"Entity_GetUnitType(99)", "0", "Entity_GetUnitType(99) - Entity not found!"},
        {"GetEnemyCount(99)", "-1", "GetEnemyCount(99) - Entity not found, returning -1\n"},
        {"Entity_SetCollisionEnabled(99, true)", "", "Entity_SetCollisionEnabled(99, 1) - entity not found\n"},
        {"Entity_CollisionUpdateOnly(99, false)", "", "Entity_CollisionUpdateOnly(99, 0) - entity not found\n"},
        {"Entity_SetDyingScript(99, true)", "", "Entity_SetDyingScript(99, true) - no such entity\n"},
        {"Entity_SetDamagedScript(99, false)", "", "Entity_SetDamagedScript(99, false) - no such entity\n"},
        {"Entity_SetSpawnedScript(99, true)", "", "Entity_SetSpawnedScript(99, true) - no such entity\n"},
        {"Entity_SetTakeoffScript(99, true)", "", "Entity_SetTakeoffScript(99, true) - no such entity\n"},
        {"Entity_SetVisitWaypointScript(99, true)", "", "Entity_SetVisitWaypointScript(99, true) - no such entity\n"},
        {"Entity_SetChooseWaypointScript(-1, true)", "",
         "Entity_SetChooseWaypointScript(-1, true) - no such entity\n"},
        {"Waypoint_SetVisitedScript(-1, false)", "", "Waypoint_SetVisitedScript(-1, false) - no such waypoint\n"},
        {"Entity_SetNextWaypoint(99, 4)", "", "Entity_SetNextWaypoint(99, 4) - no such entity\n"},
        {"ContainmentField_SetActive(12345, true)", "", "ContainmentField_SetActive(12345, 1) - field not found\n"},
        // Aircraft-only functions say nothing about an entity that is missing or no aircraft.
        {"Entity_GetSpeed(99)", "0", nullptr},
        {"Entity_OnGround(99)", "false", nullptr},
        {"Entity_DetachChunk(2, 1, true)", "false", nullptr},
        {"_Entity_DetachChunks(99, 1, '', 1)", "false", nullptr},
        {"_Entity_StartPlaneDeathMotion(2, 2, 1)", "false", nullptr},
        {"Entity_StartCodeDrivenDeathEffect(2, 1, '')", "false", nullptr},
        {"Entity_StartDataDrivenDeathEffect(99, 'Fire', '1,2,3')", "false", nullptr},
        {"Entity_GetFatalDamagePosition(99)", "0,0,0", nullptr},
        {"Entity_HitLocationPosition(99, 'Cockpit')", "0,0,0", nullptr},
        {"Entity_GetAKTargetPosition(2, 0)", "0,0,0", nullptr},
        {"_Entity_GetNodePosition(2, 'Body', 1)", "0,0,0", nullptr},
    };
    for (const auto& row : rows)
    {
        // Reports add up over calls, so they are cleared before each row; otherwise the count and
        // the first report would belong to earlier rows.
        dsDebugMessage::GetInstance()->Clear();
        EXPECT_EQ(m_script.Eval(row.call), row.result) << row.call;
        if (row.report == nullptr)
            EXPECT_TRUE(Reports().empty()) << row.call << ": " << (Reports().empty() ? "" : Reports()[0]);
        else
        {
            // Exactly one report is required. This also holds for a call with two unknown ids:
            // Entity_DealDamage(98, 99, 5) stops at the missing dealer and does not mention 99. It
            // is an ASSERT because the next check reads element 0.
            ASSERT_EQ(Reports().size(), 1u) << row.call;
            // Shown as "<channel> message\n".
            EXPECT_EQ(Reports()[0], std::string("<script> ") + row.report + "\n") << row.call;
        }
    }
    // Nothing changed.
    for (int32_t i = 0; i < 8; ++i)
    {
        // Several rows name real entities with another argument wrong, such as
        // Entity_DamageZone(2, 3). This loop shows that those calls did not touch the entity they
        // found.
        EXPECT_EQ(Entity(i).currentHealth, 10.0f * float(i + 1));
        EXPECT_EQ(Entity(i).m_stateFlags, 0u);
        EXPECT_TRUE(Entity(i).IsActive());
    }
}

// Entity_RespawnAtSpawner looks up both names before giving up, so one call gives two reports, the
// entity first. Id 5 is a real entity but no spawner. In the Entity_AceKill call entity 1 exists,
// so only the killer 98 is reported.
TEST_F(aiScriptFunctionsTest, TwoMissingNamesGiveTwoReports)
{
    Start();
    EXPECT_EQ(m_script.Run("Entity_RespawnAtSpawner(99, 5)"), "");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"<script> Entity_RespawnAtSpawner(99, 5) - entity not found\n\n",
                                                   "<script> Entity_RespawnAtSpawner(99, 5) - spawner not found\n\n"}));
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_EQ(m_script.Run("Entity_AceKill(1, 98, 0, 0)"), "");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"<script> Entity_AceKill(98) - killer entity not found\n\n"}));
    dsDebugMessage::GetInstance()->Clear();
    // The script goes on after a report.
    EXPECT_EQ(m_script.Run("local h = Entity_GetHealth(99) return h, Entity_GetHealth(0)"), "-100,10");
}

// ---------------------------------------------------------------------------
// Effects on the mission

TEST_F(aiScriptFunctionsTest, HealthAndFlags)
{
    // Health is a plain value here and the fraction is health over the maximum of 100: 25 gives
    // 0.25.
    Start();
    EXPECT_EQ(m_script.Run("Entity_SetHealth(4, 25) Entity_SetDamageScale(4, 0.5)"), "");
    EXPECT_EQ(Entity(4).currentHealth, 25.0f);
    EXPECT_EQ(Entity(4).damageScale, 0.5f);
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(4), Entity_GetHealthFraction(4)"), "25,0.25");
    // Not clamped.
    EXPECT_EQ(m_script.Eval("Entity_SetHealth(4, 150) or Entity_GetHealthFraction(4)"), "1.5");
    // Setting 0 starts no death.
    EXPECT_EQ(m_script.Eval("Entity_SetHealth(4, 0) or Entity_IsDead(4)"), "false");
    EXPECT_FALSE(Entity(4).IsDeadOrDying());

    EXPECT_EQ(m_script.Run("Entity_SetInvulnerableToAceKill(5, true) Entity_IgnoreInvulnerable(5)"), "");
    // The flags are compared as a whole, so the two calls must have set their own bits and no
    // others. Clearing one of them afterwards has to leave the other in place.
    EXPECT_EQ(Entity(5).m_stateFlags, aiEntityFlag_InvulnerableToAceKill | aiEntityFlag_IgnoreInvulnerableOnce);
    EXPECT_EQ(m_script.Run("Entity_SetInvulnerableToAceKill(5, false)"), "");
    EXPECT_EQ(Entity(5).m_stateFlags, aiEntityFlag_IgnoreInvulnerableOnce);
    // true clears the switched-off flag, false sets it.
    EXPECT_EQ(m_script.Run("Entity_EnableHitTestScaling(6, false)"), "");
    EXPECT_NE(Entity(6).m_stateFlags & aiEntityFlag_HitTestScalingDisabled, 0u);
    EXPECT_EQ(m_script.Run("Entity_EnableHitTestScaling(6, true)"), "");
    EXPECT_EQ(Entity(6).m_stateFlags & aiEntityFlag_HitTestScalingDisabled, 0u);
    // The building's one hit location (its debug box) is destroyed.
    EXPECT_EQ(m_script.Eval("Entity_GetHitLocationCount(2)"), "1");
    EXPECT_EQ(m_script.Run("Entity_DamageZone(2, 0)"), "");
    const cnHitLocation* location = Entity(2).GetCollisionModel()->GetHitLocation(0);
    EXPECT_EQ(location->GetHealth(), 0.0f);
    EXPECT_NE(location->GetState() & cnHitLocationState_Damaged, 0);
    // The flag is set by hand, so the query is tested without playing out an ace kill. Entity 5
    // has another flag set at this point and still has to answer false.
    Entity(6).m_stateFlags |= aiEntityFlag_KilledViaAceKill;
    EXPECT_EQ(m_script.Eval("Entity_KilledViaAceKill(6), Entity_KilledViaAceKill(5)"), "true,false");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptFunctionsTest, ActivationAndUnitTypes)
{
    Start();
    // The calls run from left to right: the first Deactivate changes the entity and gives true,
    // IsActive then gives false, and the second Deactivate has nothing left to change and gives
    // false. Such a false comes without being a missing entity.
    EXPECT_EQ(m_script.Eval("Entity_Deactivate(2), Entity_IsActive(2), Entity_Deactivate(2)"), "true,false,false");
    EXPECT_EQ(m_script.Eval("Entity_Activate(2), Entity_IsActive(2)"), "true,true");
    EXPECT_EQ(m_script.Eval("Entity_Spawn(2)"), "false");
    // Plain entities have the unknown unit type (0).
    EXPECT_EQ(m_script.Eval("Entity_GetUnitType(3)"), "0");
    // The first argument is a unit type, not an entity id, so type 0 switches off all eight
    // entities at once. Type 5 fits none of them, and the call after it leaves entity 0 inactive.
    EXPECT_EQ(m_script.Run("Entity_SetUnitTypeActive(0, false)"), "");
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_FALSE(Entity(i).IsActive()) << i;
    EXPECT_EQ(m_script.Run("Entity_SetUnitTypeActive(5, true)"), "");
    EXPECT_FALSE(Entity(0).IsActive());
    EXPECT_EQ(m_script.Run("Entity_SetUnitTypeActive(0, true)"), "");
    EXPECT_TRUE(Entity(7).IsActive());
}

TEST_F(aiScriptFunctionsTest, KillAndDamage)
{
    Start();
    EXPECT_EQ(m_script.Eval("_Entity_Kill(1, '')"), "true");
    EXPECT_TRUE(Entity(1).IsDeadOrDying());
    // Dying is not dead yet.
    EXPECT_EQ(m_script.Eval("Entity_IsDead(1)"), Entity(1).IsDead() ? "true" : "false");
    EXPECT_FALSE(Reported("begin dying was called"));

    // The first id is the dealer and the second the one that is hit: entity 3 goes from 40 to 25.
    EXPECT_EQ(m_script.Eval("Entity_DealDamage(0, 3, 15)"), "true");
    EXPECT_EQ(Entity(3).currentHealth, 25.0f);
}

TEST_F(aiScriptFunctionsTest, TeamsAndPlayer)
{
    Start();
    aiMission* mission = aiMission::GetInstance();
    ASSERT_NE(mission, nullptr);
    // The counts are set to known values so that the sums below do not depend on what building the
    // mission left in them.
    for (int32_t& count : mission->aliveCounts)
        count = 2;
    // Entity 5 is in team 1 and two teams of 2 count as its enemies, which gives 4. Changing team
    // moves one from team 1 to team 2, leaving 1 and 3, so its enemies are then 1 + 2 = 3.
    EXPECT_EQ(m_script.Eval("Entity_GetTeam(5), GetEnemyCount(5)"), "1,4");
    EXPECT_EQ(m_script.Run("Entity_ChangeTeam(5, 2)"), "");
    EXPECT_EQ(Entity(5).team, aiTeam_Axis);
    EXPECT_EQ(mission->aliveCounts[1], 1);
    EXPECT_EQ(mission->aliveCounts[2], 3);
    EXPECT_EQ(m_script.Eval("GetEnemyCount(5)"), "3");
    // A team outside the four is refused.
    EXPECT_EQ(m_script.Run("Entity_ChangeTeam(5, 7)"), "");
    EXPECT_TRUE(Reported("Entity_ChangeTeam(5, 7) - invalid team\n"));
    EXPECT_EQ(Entity(5).team, aiTeam_Axis);

    // -1 is the answer as long as no player entity id has been set.
    EXPECT_EQ(m_script.Eval("GetFirstPlayer()"), "-1");
    meGameState::GetInstance()->SetPlayerEntityId(6);
    EXPECT_EQ(m_script.Eval("GetFirstPlayer()"), "6");

    // The order matters: false is accepted silently, true is reported, and the check for silence
    // has to come first because the report would contain the same function name.
    EXPECT_EQ(m_script.Run("SetAIvAICollisionsEnabled(false)"), "");
    EXPECT_FALSE(Reported("SetAIvAICollisionsEnabled"));
    EXPECT_EQ(m_script.Run("SetAIvAICollisionsEnabled(true)"), "");
    EXPECT_TRUE(Reported("SetAIvAICollisionsEnabled(true) no longer supported - AIvsAI collision staying OFF"));
}

TEST_F(aiScriptFunctionsTest, PositionsAndDirections)
{
    Start();
    // The text leaves out z, and the position read back has 0 there.
    EXPECT_EQ(m_script.Run("_Entity_SetPosition(3, '10,20', false)"), "");
    EXPECT_EQ(m_script.Eval("Positionable_GetPosition(3, false)"), "10,20,0");
    // The three directions show the axes of an entity that has not been turned: z is forward, y is
    // up and left is -x, so right is +x.
    EXPECT_EQ(m_script.Eval("Positionable_GetForward(3, false)"), "0,0,1");
    EXPECT_EQ(m_script.Eval("Positionable_GetLeft(3, false)"), "-1,0,0");
    EXPECT_EQ(m_script.Eval("Positionable_GetUp(3, false)"), "0,1,0");
    // Placements only: the entity does not count.
    EXPECT_EQ(m_script.Eval("Positionable_GetPosition(3, true)"), "0,0,0");
    // The 0,0,0 above is the not-found default, as this report shows; the entity itself is still
    // at 10,20,0.
    EXPECT_TRUE(Reported("Positionable_GetPosition(3) - positionable not found\n"));
    // A plain entity that exists gives -1, while an unknown id gives 0, so the two cases can be
    // told apart.
    EXPECT_EQ(m_script.Eval("Entity_GetMaxSpeed(3)"), "-1");
}

TEST_F(aiScriptFunctionsTest, SwitchesAndTheChosenWaypoint)
{
    Start();
    ASSERT_NE(aiScriptManager::GetInstance(), nullptr);
    // The calls mix true and false because, for an entity that exists, either value has to pass
    // without a result or a report.
    for (const char* call : {"Entity_SetDyingScript(1, false)", "Entity_SetDamagedScript(1, true)",
                             "Entity_SetSpawnedScript(1, true)", "Entity_SetTakeoffScript(1, false)",
                             "Entity_SetVisitWaypointScript(1, true)", "Entity_SetChooseWaypointScript(1, false)"})
        EXPECT_EQ(m_script.Run(call), "") << call;
    EXPECT_TRUE(Reports().empty());
    // The chosen waypoint is static and could still hold a value from elsewhere, so it is set to
    // -1 first; the 17 below can then only come from the script call.
    aiScriptManager::SetChosenWaypoint(-1);
    EXPECT_EQ(m_script.Run("Entity_SetNextWaypoint(2, 17)"), "");
    EXPECT_EQ(aiScriptManager::GetChosenWaypoint(), 17);
    // An unknown entity must not change the choice, so 17 stays and 18 is dropped. The last line
    // puts -1 back for the tests that follow.
    EXPECT_EQ(m_script.Run("Entity_SetNextWaypoint(99, 18)"), "");
    EXPECT_EQ(aiScriptManager::GetChosenWaypoint(), 17);
    aiScriptManager::SetChosenWaypoint(-1);
}

TEST_F(aiScriptFunctionsTest, TheFirstEntityWithAPlacementIdIsUsed)
{
    // Script ids are placement ids, which this fixture normally keeps equal to the entity ids.
    // Entities 4 and 5 now share id 4, and the lookup takes the first: health 50, not 60. The
    // write goes to entity 4 as well and leaves entity 5 alone.
    m_entities[5]->m_placementID = 4;
    Start();
    EXPECT_EQ(m_script.Eval("Entity_GetHealth(4)"), "50");
    EXPECT_EQ(m_script.Run("Entity_SetHealth(4, 1)"), "");
    EXPECT_EQ(Entity(4).currentHealth, 1.0f);
    EXPECT_EQ(Entity(5).currentHealth, 60.0f);
}

// ---------------------------------------------------------------------------
// Position texts

TEST(aiScriptPositionText, ComponentsFallBackToTheDefault)
{
    // The three defaults differ from each other, so a result shows which component fell back and
    // that it took its own default and not a neighbour's.
    const maVector3D defaults(7.0f, 8.0f, 9.0f);
    // Each component is judged on its own: ",5" keeps the place of the empty x and still reads y,
    // and "nan,inf,3" drops two components but keeps the third. Components that are not finite
    // count as unreadable, and a fourth one is ignored.
    const struct
    {
        const char* text;
        maVector3D expected;
    } rows[] = {
        {"1,2,3", maVector3D(1.0f, 2.0f, 3.0f)},
        {"1.5, -2", maVector3D(1.5f, -2.0f, 9.0f)},
        {"", defaults},
        {nullptr, defaults},
        {",5", maVector3D(7.0f, 5.0f, 9.0f)},
        {"4", maVector3D(4.0f, 8.0f, 9.0f)},
        {"a,b,c", defaults},
        {"nan,inf,3", maVector3D(7.0f, 8.0f, 3.0f)},
        {"1,2,3,4", maVector3D(1.0f, 2.0f, 3.0f)},
    };
    for (const auto& row : rows)
    {
        const maVector3D v = aiScript_ParsePosition(row.text, defaults);
        // Exact comparison works because values such as 1.5 and -2 can be held in a float without
        // rounding.
        EXPECT_EQ(v.x, row.expected.x) << (row.text ? row.text : "null");
        EXPECT_EQ(v.y, row.expected.y) << (row.text ? row.text : "null");
        EXPECT_EQ(v.z, row.expected.z) << (row.text ? row.text : "null");
    }
    const maVector3D zero(0.0f, 0.0f, 0.0f);
    // The fallback is whatever the caller passes: a missing z is 0 here, while the table above
    // gives 9 for it.
    const maVector3D two = aiScript_ParsePosition("1,2", zero);
    EXPECT_EQ(two.z, 0.0f);
    // Only the first 255 characters are read: a component past them is not.
    std::string text = "1,2," + std::string(300, ' ') + "5";
    // The 5 comes after 4 + 300 characters, well past the limit of 255. What is read of the third
    // component is just spaces, so z takes its default of 9.
    EXPECT_EQ(aiScript_ParsePosition(text.c_str(), defaults).z, 9.0f);
}
