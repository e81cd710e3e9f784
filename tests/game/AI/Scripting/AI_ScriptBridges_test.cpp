// Game events reaching mission scripts through their bridges: entity hooks with placement ids
// and damage flag letters, hook switches, clones, waypoints, squads, scripter events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_RouteTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

namespace
{
std::vector<std::string>& Recorded()
{
    return twScriptRecorded();
}

// The answer goes into the script manager's static chosen waypoint and not back to the script,
// hence 0 as the number of Lua results. The entity argument is checked and then ignored.
int ScriptSetNextWaypoint(lua_State* state)
{
    luaScript_CheckInteger(state, 1);
    aiScriptManager::SetChosenWaypoint(luaScript_CheckInteger(state, 2));
    return 0;
}

int ScriptMarshal(lua_State* state)
{
    return luaScript_PushString(state, ("args of " + std::to_string(luaScript_CheckInteger(state, 1))).c_str());
}

void BindTestFunctions(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "Entity_SetNextWaypoint", &ScriptSetNextWaypoint,
                                          luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "MarshalEventArguments", &ScriptMarshal, luaScript_GlobalsIndex);
}

std::vector<evEvent_ScriptMessage>& Messages()
{
    static std::vector<evEvent_ScriptMessage> messages;
    return messages;
}

// Copies the message, since the tests look at it after DispatchEvents has returned. The cast
// relies on this function being registered for evEventType_ScriptMessage alone.
void RecordMessage(const void* payload)
{
    Messages().push_back(*static_cast<const evEvent_ScriptMessage*>(payload));
}

// A bridge that records its name and arguments: "<name> a b c".
std::string RecordingBridge(const char* bridge, int32_t arguments)
{
    // RecordingBridge("FireEvent", 1) gives: function FireEvent(a0) Record('FireEvent' .. ' ' ..
    // tostring(a0)) end. The tostring lets nil through, which a plain concatenation would reject.
    // An empty argument still adds its blank, hence the trailing space in some expected texts. The
    // final newline allows two of these texts to be joined into one script.
    std::string parameters, concat;
    for (int32_t i = 0; i < arguments; ++i)
    {
        parameters += (i ? ", a" : "a") + std::to_string(i);
        concat += " .. ' ' .. tostring(a" + std::to_string(i) + ")";
    }
    return std::string("function ") + bridge + "(" + parameters + ") Record('" + bridge + "'" + concat + ") end\n";
}
} // namespace

// Three vehicles with placement ids 100, 101, 102 and the Lua environment with a recorder.
class aiScriptBridgesTest : public LifeCycleTest
{
protected:
    struct Hook
    {
        aiScriptHook hook;
        int32_t entity;
        std::string text;
    };

    void SetUp() override
    {
        LifeCycleTest::SetUp();
        Recorded().clear();
        Messages().clear();
        evEventManager::GetInstance()->AddListener(evEventType_ScriptMessage, &RecordMessage);
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&BindTestFunctions);
        // Entity id 0, 1 or 2 gets placement id 100, 101 or 102, so a recorded text shows at once
        // which of the two ids a bridge was given.
        for (int32_t i = 0; i < 3; ++i)
            AddEntity(aiEntityType_ComplexVehicle)->m_placementID = 100 + i;
        Build();
    }

    // The script manager is reached through its singleton, so it is dealt with before the base
    // class tears down. The Lua environment is destroyed after that, so it still exists during the
    // base teardown, and the binder is cleared so that it does not carry over to later tests.
    void TearDown() override
    {
        Scripts().Initialise(nullptr);
        LifeCycleTest::TearDown();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }

    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }

    // Compiles the texts (entity hooks, then the extra scripts, whose indices are returned) and
    // binds the functions.
    std::vector<int32_t> Start(const std::vector<Hook>& hooks, const std::vector<std::string>& extra = {})
    {
        // Reserves one script for each text, so hooks and extras are counted together, and this
        // has to come before the first AddScript.
        Scripts().AllocateScripts(uint32_t(hooks.size() + extra.size()), "");
        for (const Hook& hook : hooks)
            Scripts().SetEntityHookScript(hook.hook, hook.entity,
                                          Scripts().AddScript(hook.text.c_str(), ("hook" + hook.text).c_str()));
        std::vector<int32_t> indices;
        for (const std::string& text : extra)
            indices.push_back(Scripts().AddScript(text.c_str(), ("extra" + text).c_str()));
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
        return indices;
    }
};

TEST(aiScriptBridges, DamageFlagLettersComeFromTheFirstTwoBits)
{
    struct Case
    {
        uint32_t flags;
        const char* letters;
    };
    // The letters have a fixed order, A before C. The ground impact value contains the collision
    // bit and so gives C, while the projectile ace kill bit has no letter: together with the ace
    // kill bit the result is still A.
    for (const Case& c : {Case{0, ""}, Case{evDamageFlag_AceKill, "A"}, Case{evDamageFlag_Collision, "C"},
                          Case{evDamageFlag_AceKill | evDamageFlag_Collision, "AC"},
                          Case{evDamageFlags_GroundImpact, "C"},
                          Case{evDamageFlag_AceKill | evDamageFlag_ProjectileAceKill, "A"}})
        EXPECT_STREQ(aiScriptManager_DamageFlagLetters(c.flags), c.letters) << c.flags;
}

TEST_F(aiScriptBridgesTest, DamageAndDeathReachTheBridgesWithPlacementIdsAndLetters)
{
    Start({{aiScriptHook_Damaged, 0, RecordingBridge("On_Damaged_Bridge", 4)},
           {aiScriptHook_Dying, 0, RecordingBridge("On_Dying_Bridge", 3)}});
    aiEntity& entity = *m_manager->GetEntity(0);
    evEvent_DamageEffect hit(1, 0, 30.0f);
    hit.m_weaponType = 2;
    entity.TakeDamage(hit);
    // A collision with no entity as its source kills it.
    evEvent_DamageEffect crash(-1, 0, 500.0f);
    crash.m_flags = evDamageFlags_GroundImpact;
    entity.TakeDamage(crash);
    // The values are the victim, the source, the weapon type (for damage only) and the letters. A
    // source of -1 is passed on as -1, since it has no placement id. The fatal hit fires the
    // damage hook before the dying hook.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_Damaged_Bridge 100 101 2 ", "On_Damaged_Bridge 100 -1 0 C",
                                                    "On_Dying_Bridge 100 -1 C"}));
}

TEST_F(aiScriptBridgesTest, SwitchesStopAndRestoreAHook)
{
    Start({{aiScriptHook_Spawned, 1, RecordingBridge("On_Spawned_Bridge", 1)},
           {aiScriptHook_Takeoff, 1, ""}});
    aiEntity& entity = *m_manager->GetEntity(1);
    // Spawning an active entity fires the hook again.
    entity.Spawn();
    EXPECT_TRUE(Scripts().SetHookEnabled(aiScriptHook_Spawned, 1, false));
    entity.Spawn();
    EXPECT_TRUE(Scripts().SetHookEnabled(aiScriptHook_Spawned, 1, true));
    entity.Spawn();
    // Three spawns leave two records: the one made while the hook was off is dropped, not kept for
    // later. Switching the hook on again brings its script back without adding it anew.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_Spawned_Bridge 101", "On_Spawned_Bridge 101"}));

    // A hook without a script may be switched on; it still runs nothing.
    EXPECT_FALSE(Scripts().GetHookEntry(aiScriptHook_Takeoff, 1)->enabled);
    EXPECT_TRUE(Scripts().SetHookEnabled(aiScriptHook_Takeoff, 1, true));
    Scripts().On_Takeoff(1);
    EXPECT_EQ(Recorded().size(), 2u);
    // Entities outside the tables have no entry.
    EXPECT_FALSE(Scripts().SetHookEnabled(aiScriptHook_Spawned, 7, true));
    EXPECT_FALSE(Scripts().SetHookEnabled(aiScriptHook_Spawned, -1, true));
    Scripts().On_Spawned(-1);
    Scripts().On_Spawned(99);
    EXPECT_EQ(Recorded().size(), 2u);
}

TEST_F(aiScriptBridgesTest, ACloneFiresItsPrototypesHooksWithItsOwnPlacementId)
{
    Start({{aiScriptHook_Dying, 0, RecordingBridge("On_Dying_Bridge", 3)},
           {aiScriptHook_Respawn, 0, RecordingBridge("On_Respawn_Bridge", 2)},
           {aiScriptHook_Dying, 2, ""}});
    aiEntity& clone = *m_manager->GetEntity(2);
    clone.CloneFromPrototype(*m_manager->GetEntity(0));
    // The clone takes over the script index but remains the owner of its entry. Its hooks then
    // report the clone itself, so the texts below start with 102 and not with the prototype's 100.
    EXPECT_EQ(Scripts().GetHookEntry(aiScriptHook_Dying, 2)->script,
              Scripts().GetHookEntry(aiScriptHook_Dying, 0)->script);
    EXPECT_EQ(Scripts().GetHookEntry(aiScriptHook_Dying, 2)->owner, 2);
    EXPECT_TRUE(clone.Kill(""));
    clone.FinaliseRespawn(evEvent_EntityRespawn{2, 0, {}, 352});
    // The respawn hook was set up for entity 0 alone, so its line shows that cloning also brings
    // hooks the clone was not given. The 352 of the respawn event reaches the script unchanged.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_Dying_Bridge 102 -1 ", "On_Respawn_Bridge 102 352"}));
}

TEST_F(aiScriptBridgesTest, ChooseWaypointAnswersThroughTheChosenWaypoint)
{
    Start({{aiScriptHook_ChooseWaypoint, 0,
            "function On_ChooseWaypoint_Bridge(e, w) Entity_SetNextWaypoint(e, w + 10) end"},
           {aiScriptHook_ChooseWaypoint, 1, "function On_ChooseWaypoint_Bridge(e, w) end"}});
    // The script gets 40 and chooses 40 + 10 = 50, which the call picks up and returns. The chosen
    // waypoint is -1 again afterwards; otherwise the next hook that chooses nothing would return
    // the old 50.
    EXPECT_EQ(Scripts().On_ChooseWaypoint(0, 40), 50);
    EXPECT_EQ(aiScriptManager::GetChosenWaypoint(), -1);
    // No answer, a switched-off hook, no hook at all: -1.
    EXPECT_EQ(Scripts().On_ChooseWaypoint(1, 40), -1);
    Scripts().SetHookEnabled(aiScriptHook_ChooseWaypoint, 0, false);
    EXPECT_EQ(Scripts().On_ChooseWaypoint(0, 40), -1);
    EXPECT_EQ(Scripts().On_ChooseWaypoint(2, 40), -1);
}

TEST_F(aiScriptBridgesTest, AVisitRunsTheEntitysHookThenTheWaypointsScript)
{
    const std::vector<int32_t> extra =
        Start({{aiScriptHook_VisitWaypoint, 0, RecordingBridge("On_VisitWaypoint_Bridge", 2)}},
              {RecordingBridge("On_Visited_Bridge", 1), RecordingBridge("On_SquadDying_Bridge", 1)});
    // Only waypoint 700 has a visit script and only squad 300 a dying script. 301 is registered
    // with index -1, which stands for no script, and 302 is not registered; both stay silent.
    Scripts().AddWaypointVisitScript(700, extra[0]);
    Scripts().AddSquadDyingScript(300, extra[1]);
    Scripts().AddSquadDyingScript(301, -1);
    Scripts().On_VisitWaypoint(0, 700);
    Scripts().On_VisitWaypoint(1, 700);
    Scripts().On_VisitWaypoint(0, 701);
    EXPECT_TRUE(Scripts().SetWaypointVisitEnabled(700, false));
    EXPECT_FALSE(Scripts().SetWaypointVisitEnabled(701, true));
    Scripts().On_VisitWaypoint(1, 700);
    aiMission::GetInstance()->OnSquadDying(300);
    aiMission::GetInstance()->OnSquadDying(301);
    aiMission::GetInstance()->OnSquadDying(302);
    // No recycler 310: the squad keeps its script.
    Scripts().UseRecyclerDyingScript(300, 310);
    aiMission::GetInstance()->OnSquadDying(300);
    // Entity 0 at 700 runs its hook and then the waypoint's script. Entity 1 has no hook, so only
    // the waypoint's script runs, and 701 has no script, so only the hook does. The visit after
    // 700 was switched off adds nothing. Squad 300 appears twice because the missing recycler left
    // its script in place.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_VisitWaypoint_Bridge 100 700", "On_Visited_Bridge 100",
                                                    "On_Visited_Bridge 101", "On_VisitWaypoint_Bridge 100 701",
                                                    "On_SquadDying_Bridge 300", "On_SquadDying_Bridge 300"}));
}

// A job reports a visited waypoint through the entity manager's pipe; replayed on the main
// thread it reaches the entity's visit hook and the waypoint's own script.
TEST_F(aiScriptBridgesTest, AVisitedWaypointFromAJobReachesTheBridges)
{
    const std::vector<int32_t> extra =
        Start({{aiScriptHook_VisitWaypoint, 1, RecordingBridge("On_VisitWaypoint_Bridge", 2)}},
              {RecordingBridge("On_Visited_Bridge", 1)});
    Scripts().AddWaypointVisitScript(702, extra[0]);
    vnPipe pipe;
    vnPipe_Create(&pipe, 256);
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityManager, {pipe.buffer, pipe.capacity});
        // This call needs no waypoint record: the test sets no current map, and 702 still reaches
        // both scripts.
        aiEntityManagerInvoke::VisitedValue(1, 702);
    }
    const aiReplayCounts counts = aiReplayEntityManagerPipe(&pipe);
    vnPipe_Destroy(&pipe);
    EXPECT_EQ(1, counts.handled);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_VisitWaypoint_Bridge 101 702", "On_Visited_Bridge 101"}));
}

// A job's waypoint visit (the travel goals' call) names the waypoint by placement id: the
// mission's waypoint record is looked up and both bridges run; a waypoint the mission lacks
// runs nothing.
TEST_F(aiScriptBridgesTest, AVisitOfAMissionWaypointFromAJobReachesTheBridges)
{
    const std::vector<int32_t> extra =
        Start({{aiScriptHook_VisitWaypoint, 1, RecordingBridge("On_VisitWaypoint_Bridge", 2)}},
              {RecordingBridge("On_Visited_Bridge", 1)});
    Scripts().AddWaypointVisitScript(703, extra[0]);
    aiWaypointMap map;
    const aiWaypoint waypoints[] = {twMakeWaypoint(0, 703, maVector3D(0, 0, 0)),
                                    twMakeWaypoint(1, 704, maVector3D(0, 0, 500))};
    map.SetWaypoints(waypoints, 2);
    // The replay looks waypoints up in the current map, so the map must be set until the replay is
    // over. It is cleared afterwards because it is a local of this test.
    aiWaypointMap::SetCurrent(&map);
    vnPipe pipe;
    vnPipe_Create(&pipe, 512);
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityManager, {pipe.buffer, pipe.capacity});
        aiEntityManagerInvoke::VisitWaypoint(1, 703);          // both bridges
        aiEntityManagerInvoke::VisitWaypointEventOnly(1, 704); // 704 has no script of its own
        aiEntityManagerInvoke::WaypointProgress(1, 704);       // the squads only
        aiEntityManagerInvoke::VisitWaypoint(1, 999);          // not a waypoint of the mission
    }
    twLogCapture log;
    const aiReplayCounts counts = aiReplayEntityManagerPipe(&pipe);
    vnPipe_Destroy(&pipe);
    aiWaypointMap::SetCurrent(nullptr);
    // The visit to 999 counts as handled as well: the call found its receiver, and the unknown
    // waypoint is a matter for the log. Unhandled would mean that nobody took the record.
    EXPECT_EQ(4, counts.handled);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_VisitWaypoint_Bridge 101 703", "On_Visited_Bridge 101",
                                                    "On_VisitWaypoint_Bridge 101 704"}));
    EXPECT_NE(log.Text().find("placementID: 999"), std::string::npos);
}

// The next-waypoint notice and a visit reach the squad of the entity: here a squad with no
// objective, which says so.
TEST_F(aiScriptBridgesTest, WaypointNoticesFromAJobReachTheEntitysSquad)
{
    Start({}, {});
    aiWaypointMap map;
    const aiWaypoint waypoints[] = {twMakeWaypoint(0, 705, maVector3D(0, 0, 0))};
    map.SetWaypoints(waypoints, 1);
    aiWaypointMap::SetCurrent(&map);
    // Makes way for a manager with a single squad, whose only member is entity 1. The reference to
    // that squad is valid until the manager is destroyed again below.
    aiSquadManager::DestroyInstance();
    aiSquad& squad = *aiSquadManager::CreateInstance(1u)->GetSquadByIndex(0);
    squad.m_squadId = 300;
    const int32_t members[] = {1};
    squad.SetMembers(members, 1);
    vnPipe pipe;
    vnPipe_Create(&pipe, 256);
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityManager, {pipe.buffer, pipe.capacity});
        aiEntityManagerInvoke::WaypointProgress(1, 705);
        aiEntityManagerInvoke::VisitWaypoint(1, 705);
        aiEntityManagerInvoke::VisitWaypointEventOnly(1, 705); // the scripts only
        aiEntityManagerInvoke::WaypointProgress(0, 705);       // in no squad: nobody to tell
    }
    twLogCapture log;
    aiReplayEntityManagerPipe(&pipe);
    vnPipe_Destroy(&pipe);
    aiWaypointMap::SetCurrent(nullptr);
    aiSquadManager::DestroyInstance();
    // Entity 1 causes one report by its progress notice and one by its visit. The event-only visit
    // passes the squad by and entity 0 belongs to none, so four calls give two reports.
    EXPECT_EQ(twCountOf(log.Text(), "invalid m_currentObjectiveType"), 2);
}

TEST_F(aiScriptBridgesTest, MasterFunctionsHearFlaresAndAceKillEvents)
{
    const std::vector<int32_t> master =
        Start({}, {RecordingBridge("On_FlareLanded_Bridge", 4) + RecordingBridge("FireEvent", 1)});
    // These functions belong to no entity hook. The script is run once to define both of them as
    // globals, so that the game can then call them by name.
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->RunScript(Scripts().GetScript(master[0])));
    twLogCapture log;
    aiMission::GetInstance()->OnFlareLanded(1, maVector3D(1.5f, 2.0f, -3.0f));
    Scripts().FireScriptEvent("AKTraining_Active");
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{"On_FlareLanded_Bridge 101 1.5 2 -3", "FireEvent AKTraining_Active"}));
    EXPECT_EQ(twCountOf(log.Text(), "Ace Kill Event: [AKTraining_Active]"), 1);
}

TEST_F(aiScriptBridgesTest, ScriptersTakeTheirEventsInAnyLetterCaseAndReplicateThem)
{
    const std::vector<int32_t> scripts =
        Start({}, {RecordingBridge("On_Event_Bridge", 1), RecordingBridge("On_Event_Network_Bridge", 1)});
    aiScripter scripter;
    scripter.placementId = 350;
    scripter.state = 1;
    scripter.eventCount = 2;
    scripter.events[0] = {crString("BridgeDown"), scripts[0]};
    // The same name in other letters and without a script: it matches the event but runs nothing.
    // That is why two messages can go out while On_Event_Bridge is recorded only once.
    scripter.events[1] = {crString("bridgedown"), -1};
    scripter.replicateTo = 351;
    struct Case
    {
        const char* name;
        bool network;
        int32_t replicateTo;
        bool received;
        size_t messages;
    };
    const Case cases[] = {
        {"BRIDGEDOWN", false, 351, true, 0}, // single player: nothing sent
        {"BridgeDown", true, 351, true, 2},  // both entries match: one message each
        {"BridgeDown", true, 350, true, 0},  // replicating to itself sends nothing
        {"BridgeUp", true, 351, false, 0},
    };
    for (const Case& c : cases)
    {
        Recorded().clear();
        Messages().clear();
        meGameState::GetInstance()->SetNetworkGame(c.network);
        scripter.replicateTo = c.replicateTo;
        EXPECT_EQ(Scripts().OnScripterEvent(scripter, c.name, 7), c.received) << c.name;
        // Messages wait in the event queue and reach RecordMessage on dispatch. Without this step
        // the list would still be empty when its size is compared.
        evEventManager::GetInstance()->DispatchEvents();
        EXPECT_EQ(Recorded(), c.received ? std::vector<std::string>{"On_Event_Bridge 7"} : std::vector<std::string>{})
            << c.name;
        ASSERT_EQ(Messages().size(), c.messages) << c.name;
        // A message keeps the name as the caller spelled it, not as the matching entry does, and
        // carries the text that MarshalEventArguments made of the 7.
        for (const evEvent_ScriptMessage& message : Messages())
        {
            EXPECT_EQ(message.targetId, 351);
            EXPECT_STREQ(message.eventName, c.name);
            EXPECT_STREQ(message.arguments, "args of 7");
        }
    }

    // A name longer than the message holds is reported, not cut.
    Messages().clear();
    // The network game is still on from the last case. With a target other than the scripter
    // itself, this event therefore gets as far as the attempt to send it.
    scripter.replicateTo = 351;
    const std::string longName(64, 'x');
    scripter.events[1] = {crString(longName.c_str()), -1};
    // True in spite of the failed send: the result tells that an entry matched, not that a message
    // went out.
    EXPECT_TRUE(Scripts().OnScripterEvent(scripter, longName.c_str(), 3));
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Reported("not sent"));

    // A network listener ignores local events and hears the network's.
    Recorded().clear();
    scripter.networkListener = true;
    // The first entry now runs the network bridge, which receives the marshalled arguments as one
    // string, "1,2", and not as separate values.
    scripter.events[0].script = scripts[1];
    EXPECT_FALSE(Scripts().OnScripterEvent(scripter, "BridgeDown", 1));
    EXPECT_TRUE(Scripts().OnScripterNetworkEvent(scripter, "bridgeDOWN", "1,2"));
    EXPECT_EQ(Recorded(), std::vector<std::string>{"On_Event_Network_Bridge 1,2"});
    scripter.networkListener = false;
    // The two kinds exclude each other: with networkListener off, a network event is refused even
    // though the name matches an entry.
    EXPECT_FALSE(Scripts().OnScripterNetworkEvent(scripter, "BridgeDown", ""));
    // The game state is a singleton shared with other tests, so it goes back to single player.
    meGameState::GetInstance()->SetNetworkGame(false);
}
