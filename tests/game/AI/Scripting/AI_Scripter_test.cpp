// Scripters and spawners: event entries from the placement fields and their script names, the
// network-listener flag, spawn scripts and spawn lists on events, respawn points by team.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "AI_TestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

namespace
{
void BindRecorder(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
}

// A bridge of one argument that records "<bridge> <argument>".
std::string Bridge(const char* bridge)
{
    // Lua raises an error when nil is joined to a string; tostring turns it into text, so a bridge
    // called without its argument still records a line. Bridge("On_Spawn_Bridge") called with 4
    // records "On_Spawn_Bridge 4".
    return std::string("function ") + bridge + "(a) Record('" + bridge + " ' .. tostring(a)) end\n";
}
} // namespace

// Four vehicles (placement ids 100..103); 1 and 2 start inactive. The Lua environment records.
class aiScripterTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        twScriptRecorded().clear();
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&BindRecorder);
        for (int32_t i = 0; i < 4; ++i)
        {
            // The last value is the active flag. Entities 1 and 2 start inactive so that a spawn
            // list has something to switch on, and the placement id is set before Build runs.
            aiEntity* entity = Add({aiEntityType_ComplexVehicle, 100.0f, i != 1 && i != 2});
            entity->m_placementID = 100 + i;
        }
        Build();
        Scripts().AllocateScripts(40, "");
    }
    void TearDown() override
    {
        // The order is not simply SetUp reversed: the Lua environment was made after the base
        // fixture but is also destroyed after it, so it is still there while the base class tears
        // down.
        Scripts().Initialise(nullptr);
        LifeCycleTest::TearDown();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }
    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }
    static std::string ScriptName(int32_t index)
    {
        const luaCompiledScript* script = Scripts().GetScript(index);
        // An index without a script becomes a readable text, so the tests can compare names
        // without handling null.
        return script != nullptr ? script->name : "<none>";
    }
    // Called once the scripts have been added, so that the bridge functions they define are there
    // to be bound.
    static void Bind() { luaScriptEnvironment::GetInstance()->BindAllFunctions(); }
};

TEST_F(aiScripterTest, EntriesFollowTheFieldsThatHaveAnEvent)
{
    struct Case
    {
        const char* what;
        const char* tag;
        std::string children;
        std::vector<std::string> entries; // "event=script name" in entry order
        std::string update;               // name of the update script
        bool listener;
        const char* logged; // expected in the log, "" for none
    };
    // An entry is made for a field that has an event, whether or not it has a script. A script
    // without an event makes no entry and is reported instead. On_Update yields a script for the
    // scripter but none for the scripted spawner in the second row.
    const Case cases[] = {
        {"field 2 only", "AIScripter",
         aiTestChild("PlacementID", "7") + aiTestChild("Script2", "x = 1") + aiTestChild("Event2", "Go"),
         {"Go=Scripter(7)OnEvent2"}, "<none>", false, ""},
        {"scripted spawner", "AISpawner2",
         aiTestChild("PlacementID", "8") + aiTestChild("On_Update", "u = 1") + aiTestChild("Script0", "x = 2") +
             aiTestChild("Event0", "A") + aiTestChild("IsNetworkListener", "True"),
         {"A=Spawner(8)OnEvent0"}, "<none>", true, ""},
        {"update, script without an event", "AIScripter",
         aiTestChild("PlacementID", "9") + aiTestChild("On_Update", "u = 2") + aiTestChild("Script1", "y = 1") +
             aiTestChild("IsNetworkListener", "true"),
         {}, "Scripter(9)OnUpdate", false,
         "Scripter 9 has a script <y = 1> in field Script1, but is not listening for any event to fire it!"},
        {"replicated event without a script", "AIScripter",
         aiTestChild("PlacementID", "10") + aiTestChild("ReplicateTo", "12") + aiTestChild("Event3", "Rep") +
             aiTestChild("Script4", "z = 1") + aiTestChild("Event4", "Both"),
         {"Rep=<none>", "Both=Scripter(10)OnEvent4"}, "<none>", false, ""},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement(c.tag, c.children));
        const aiScripterPlacement placement(xml.Element());
        twLogCapture log;
        // The rows add to one manager, so each needs its own placement id: scripts are shared by
        // name, and the look-ups at the end go by id.
        const aiScripter& scripter = Scripts().AddScripter(placement);
        std::vector<std::string> entries;
        // Entries are packed from index 0, while the script name keeps the field's number: the
        // first row fills only field 2, and its entry 0 runs "Scripter(7)OnEvent2".
        for (int32_t i = 0; i < scripter.eventCount; ++i)
            entries.push_back(std::string(scripter.events[i].eventName.c_str()) + "=" +
                              ScriptName(scripter.events[i].script));
        EXPECT_EQ(entries, c.entries) << c.what;
        EXPECT_EQ(ScriptName(scripter.updateScript), c.update) << c.what;
        EXPECT_EQ(scripter.networkListener, c.listener) << c.what;
        EXPECT_EQ(scripter.state, 1) << c.what;
        // Rows with an empty text skip the log check.
        if (c.logged[0] != '\0')
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what;
        }
    }
    // The kinds keep their own tables.
    EXPECT_NE(Scripts().FindScripter(7), nullptr);
    // Id 8 exists, but as a scripted spawner, so the scripter look-up must miss it.
    EXPECT_EQ(Scripts().FindScripter(8), nullptr);
    EXPECT_NE(Scripts().FindScriptedSpawner(8), nullptr);
}

TEST_F(aiScripterTest, AnEventRunsTheSpawnScriptAndActivatesItsLists)
{
    aiTestXml xml(aiTestElement(
        "AISpawner", aiTestChild("PlacementID", "20") + aiTestChild("SpawnOn", "Wave") +
                         aiTestChild("On_Spawn", Bridge("On_Spawn_Bridge")) + aiTestChild("Event0", "wave") +
                         aiTestChild("SpawnList0", "1,,2") + aiTestChild("Event1", "Other") +
                         aiTestChild("SpawnList1", "3")));
    const aiSpawnerPlacement placement(xml.Element());
    aiSpawner& spawner = Scripts().AddSpawner(placement);
    // The hook is set for entity 1 alone. Entity 2 is activated by the same list but records
    // nothing, which is why only one "On_Spawned_Bridge" line is expected below.
    Scripts().SetEntityHookScript(aiScriptHook_Spawned, 1,
                                  Scripts().AddScript(Bridge("On_Spawned_Bridge").c_str(), "spawned"));
    Bind();
    EXPECT_EQ(ScriptName(spawner.spawnScript), "Spawner(20)OnSpawn");
    // The list holds entity indices, not placement ids; the empty item between the commas is
    // dropped.
    EXPECT_EQ(spawner.spawnLists[0], (std::vector<int32_t>{1, 2}));

    // Any letter case; the spawn script first, then the list in order.
    EXPECT_TRUE(spawner.OnEvent(Scripts(), "WAVE", 4));
    // The 4 is the argument given to OnEvent, passed on to the spawn script. The 101 is the
    // placement id of entity 1, not its index.
    EXPECT_EQ(twScriptRecorded(), (std::vector<std::string>{"On_Spawn_Bridge 4", "On_Spawned_Bridge 101"}));
    EXPECT_TRUE(m_manager->GetEntity(1)->IsActive());
    EXPECT_TRUE(m_manager->GetEntity(2)->IsActive());
    EXPECT_FALSE(spawner.OnEvent(Scripts(), "Nothing", 0));
    // An empty event name of the spawner never matches.
    EXPECT_FALSE(spawner.OnEvent(Scripts(), "", 0));

    // Delivered by the frame update: the spawner takes the event, nothing is reported.
    twScriptRecorded().clear();
    // "other" matches Event1 but not SpawnOn, so the spawn script stays silent. Its list names
    // entity 3, which is already active and has no hook, so nothing is recorded.
    ASSERT_EQ(Scripts().LogEvent("other"), 0);
    Scripts().Update(0.0f);
    // The event is handed out in the second update, not the first. Clearing the messages in
    // between leaves only what that delivery reports.
    dsDebugMessage::GetInstance()->Clear();
    Scripts().Update(0.0f);
    EXPECT_FALSE(Reported("was not received"));
    EXPECT_TRUE(twScriptRecorded().empty());
}

TEST_F(aiScripterTest, RespawnPointsAreTheirTeamsPlayerSpawners)
{
    struct Case
    {
        bool playerSpawner;
        const char* teams;
        std::vector<bool> valid; // teams 0..3
        bool warns;
    };
    // Without the player-spawner flag the team list does not count at all. With the flag and an
    // empty list the point belongs to team 3 only, not to every team. The unknown name "allies"
    // falls to team 0.
    const Case cases[] = {
        {false, "", {false, false, false, false}, false},
        {false, "Allies", {false, false, false, false}, false},
        {true, "", {false, false, false, true}, false},
        {true, "Allies,2", {false, true, true, false}, false},
        {true, "allies", {true, false, false, false}, true},
    };
    for (const Case& c : cases)
    {
        aiSpawnerPlacement placement;
        placement.IsPlayerSpawner = c.playerSpawner;
        placement.ValidForTeams = crString(c.teams);
        twLogCapture log;
        aiSpawner spawner;
        // The spawner is a local object outside the manager's tables; the manager is passed in
        // only for the call.
        spawner.InitFromPlacement(placement, Scripts());
        for (int32_t team = 0; team < 4; ++team)
            EXPECT_EQ(spawner.IsValidForTeam(team), c.valid[size_t(team)]) << c.teams << " team " << team;
        // The search is for 'allies' in lower case, so the row "Allies,2" expects no match here
        // even though its number is warned about too.
        EXPECT_EQ(log.Text().find("Unknown Team 'allies'") != std::string::npos, c.warns) << c.teams;
    }
}
