// The mission's script manager: its compiled-script table, the master scripts, the start of
// the scripts and the per-frame update with events, delayed evaluations and waiting scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>
#include <lua.h>
#include <sys/stat.h>
#include <vector>

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI_MissionTestSupport.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "FileIO/FI_TestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "SC_ScriptCheck.h"
#include "TW_TestSupport.h"

namespace
{
// The repository's data folder, beside the build folder (build/<kind>).
std::string DataDir()
{
    return twBinaryDir() + "/../../data";
}

// The Lua callbacks receive nothing but a lua_State, so they share this function-local static list
// with the tests. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& ScriptManagerRecorded()
{
    static std::vector<std::string> recorded;
    return recorded;
}

// Record(text): what the scripts did, in order.
int ScriptRecord(lua_State* state)
{
    const char* text = luaScript_CheckString(state, 1);
    ScriptManagerRecorded().emplace_back(text);
    return 0;
}

// _FireEvent(name) and ResumeIn(name, delay, description), as the mission functions give them.
int ScriptFireEvent(lua_State* state)
{
    const char* name = luaScript_CheckString(state, 1);
    // The script gets LogEvent's answer unchanged: the event's index in the next frame's buffer,
    // or -1 when the event was refused. The push's return value tells Lua how many results the
    // callback leaves.
    return luaScript_PushInteger(state, aiScriptManager::GetInstance()->LogEvent(name));
}

int ScriptResumeIn(lua_State* state)
{
    const char* name = luaScript_CheckString(state, 1);
    double delay = luaScript_CheckNumber(state, 2);
    const char* description = luaScript_CheckString(state, 3);
    // A delay within a ten-thousandth of zero becomes 0.00001, so the due time lies just after the
    // current clock and not on it. A wait of 0 asked at time 2.0 is then due at 2.00001 and stays
    // asleep in a frame that doesn't move the clock.
    if (delay > -0.0001 && delay < 0.0001)
        delay = 0.00001;
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // Due times are absolute mission times, so the relative delay is added to the clock at the
    // moment of the call.
    scripts->AddWaitingScript(name, scripts->GetMissionTime() + delay, description);
    return luaScript_PushBoolean(state, true);
}

int ScriptDelayEvaluation(lua_State* state)
{
    const char* name = luaScript_CheckString(state, 1);
    const double delay = luaScript_CheckNumber(state, 2);
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // A zero delay is not nudged here as it is in ResumeIn. The due time then equals the current
    // clock, and since evaluations fire strictly after their time, the entry still waits until the
    // clock moves.
    scripts->AddDelayedEvaluation(name, scripts->GetMissionTime() + delay);
    return luaScript_PushBoolean(state, true);
}

// SetUp installs this as the function binder. The functions go in as globals, so the script texts
// in these tests can call them by plain name. They have to be bound before StartScripts, because
// the start already calls Lua functions that use Record.
void ScriptManagerBindTestFunctions(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Record", &ScriptRecord, luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "_FireEvent", &ScriptFireEvent, luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "ResumeIn", &ScriptResumeIn, luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "DelayEvaluation", &ScriptDelayEvaluation,
                                          luaScript_GlobalsIndex);
}

// The Lua side the native update calls, recording each call.
const char* const kRecordingMaster = "--[[*900*]]\n"
                                     "function ResumeFunction(name) Record('resume ' .. name) end\n"
                                     "function ClearTableOfFunctions() Record('clear') end\n"
                                     "function UpdateScriptEnvironment() end\n"
                                     "function PushArgumentsForEvent(i, source) Record('push ' .. i .. ' ' .. source) end\n"
                                     "function SwapEventArgsBuffers() Record('swap') end\n";
} // namespace

// Gives each test a fresh message list, Lua environment and mission, and drives the mission's
// script manager through them. Most tests hand their Lua texts to StartWith, step the clock with
// Frame, and then compare what the scripts recorded or what was reported on screen. TearDown takes
// the objects down in the reverse order of SetUp, the mission before the Lua environment its
// scripts run in.
class aiScriptManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptManagerRecorded().clear();
        dsDebugMessage::CreateInstance();
        luaScriptEnvironment::CreateInstance(-1);
        // The binder has to be in place before a test calls BindAllFunctions, otherwise Record and
        // the other test functions would be unknown to the scripts.
        luaScriptEnvironment_SetFunctionBinder(&ScriptManagerBindTestFunctions);
        aiMission::CreateInstance();
    }

    void TearDown() override
    {
        aiMission::DestroyInstance();
        aiScriptManager_DestroyEnvironment();
        // The binder is set through a free function and not on the environment object, so it is
        // reset here explicitly. The mission tests further down run in the same program and must
        // not get the test versions of these functions.
        luaScriptEnvironment_SetFunctionBinder(nullptr);
        dsDebugMessage::DestroyInstance();
    }

    // Reports reach the screen list only in a development run.
    twScopedEnvironment m_environment{{"tests", "-serve"}};

    aiScriptManager& Scripts() { return aiMission::GetInstance()->GetScriptManager(); }
    luaScriptEnvironment& Lua() { return *luaScriptEnvironment::GetInstance(); }

    // Compiles the texts as the mission's scripts, binds and runs them.
    void StartWith(const std::vector<std::string>& texts)
    {
        // The table is sized for exactly these texts, and each must land at its own position. Two
        // texts with the same marker would share one record, and the index check below would fail.
        Scripts().AllocateScripts(uint32_t(texts.size()), "");
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(Scripts().AddScript(texts[i].c_str(), ("script" + std::to_string(i)).c_str()), int32_t(i));
        Lua().BindAllFunctions();
        // Running the chunks defines their functions, and the start then hands the queued start
        // events to Lua. With a recording script that already leaves "push" and "swap" entries, so
        // the list is emptied afterwards and tests see only what they cause themselves.
        Scripts().StartScripts();
        ScriptManagerRecorded().clear();
    }

    // Stepping goes through the mission, which moves the mission clock and then updates the script
    // manager. Frame(0.0f) therefore runs an update with the clock standing still.
    void Frame(float seconds) { aiMission::GetInstance()->Update(seconds); }

    bool Reported(const std::string& text) const
    {
        // The text may stand anywhere in a line, and older lines still in the list count too. A
        // negative check thus covers earlier frames as well as the last one.
        for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
            if (std::string(line.c_str()).find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(aiScriptManagerTest, ScriptsAreSharedByNameOrByMarker)
{
    Scripts().AllocateScripts(8, "");
    // Eight texts plus one record for the restore script give nine. Without a starting-level
    // script no record is set aside for it, and its index stays -1.
    EXPECT_EQ(Scripts().GetCompiledCapacity(), 9u);
    EXPECT_EQ(Scripts().GetStartingLevelScript(), -1);
    struct Case
    {
        const char* text;
        const char* name;
        int32_t index;
    };
    // The rows run in order against one table, so each expected index depends on the rows before
    // it. The first "(1)OnDying" with text takes record 0, and the two rows after it return 0
    // although their texts differ: the name decides and the later text is ignored. With a marker
    // it is the number that decides, so "(3)OnSpawned" gets record 1 from "(2)OnDying".
    const Case cases[] = {
        {"", "(1)OnDying", -1},                                   // empty: no script
        {"x = 1", "(1)OnDying", 0},                               // compiled
        {"x = 2", "(1)OnDying", 0},                               // same name: the first one
        {"x = 3", "levels\\m\\(1)OnDying", 0},                    // the name's last component counts
        {"--[[*7*]] y = 1", "(2)OnDying", 1},                     // a marker
        {"--[[*7*]] y = 2 -- other text", "(3)OnSpawned", 1},     // the same marker: shared
        {"--[[*8*]] y = 3", "(4)OnSpawned", 2},                   // another marker
        {"--[[*7 ]] y = 4", "(5)OnSpawned", 3},                   // no closing '*': no id
        {"y = 5", "(6)OnSpawned", 4},                             // no marker, new name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scripts().AddScript(c.text, c.name), c.index) << c.name;
    // Nine rows leave five records, 0 to 4. Index 5 is therefore one past the end and gives null,
    // just as -1 does.
    EXPECT_EQ(Scripts().GetCompiledCount(), 5u);
    EXPECT_STREQ(Scripts().GetScript(0)->name, "(1)OnDying");
    // The id is the number inside the marker, and -1 stands for a script without a complete
    // marker.
    EXPECT_EQ(Scripts().GetScript(1)->scriptId, 7);
    EXPECT_EQ(Scripts().GetScript(3)->scriptId, -1);
    EXPECT_EQ(Scripts().GetScript(5), nullptr);
    EXPECT_EQ(Scripts().GetScript(-1), nullptr);
}

TEST_F(aiScriptManagerTest, TheStartingLevelScriptTakesTheFirstRecord)
{
    Scripts().AllocateScripts(2, "started = true");
    // Two texts, the restore record and the starting-level script make four. The last of these is
    // compiled during the allocation itself, so it holds record 0 before any AddScript call.
    EXPECT_EQ(Scripts().GetCompiledCapacity(), 4u);
    EXPECT_EQ(Scripts().GetStartingLevelScript(), 0);
    EXPECT_STREQ(Scripts().GetScript(0)->name, "StartingLevelScript");
}

using aiScriptManagerDeathTest = aiScriptManagerTest;

TEST_F(aiScriptManagerTest, AFullTableLeavesTheNextScriptsOutWithOneError)
{
    // Two texts and the restore record: the fourth script has no record.
    Scripts().AllocateScripts(2, "");
    EXPECT_EQ(Scripts().AddScript("a = 1", "a"), 0);
    EXPECT_EQ(Scripts().AddScript("b = 1", "b"), 1);
    EXPECT_EQ(Scripts().AddScript("c = 1", "c"), 2);
    // Capturing starts after the table is full, so the log holds only what the two refused scripts
    // cause. Both get -1, but the second one adds no further error.
    twLogCapture log;
    EXPECT_EQ(Scripts().AddScript("d = 1", "d"), -1);
    EXPECT_EQ(Scripts().AddScript("e = 1", "e"), -1);
    EXPECT_EQ(twCountOf(log.Text(), "Number of scripts read does not equal the number computed"), 1) << log.Text();
    EXPECT_EQ(Scripts().GetCompiledCount(), 3u);
    // Known names still resolve on a full table.
    EXPECT_EQ(Scripts().AddScript("a = 2", "a"), 0);
}

// A script that does not compile is kept as the environment's failure, naming it: the mission
// loader refuses the mission on it.
TEST_F(aiScriptManagerTest, AScriptThatDoesNotCompileRefusesTheMissionNamingIt)
{
    Scripts().AllocateScripts(1, "");
    // The return value is not looked at. The failure stays with the environment, where a caller
    // can find it after all scripts have been added.
    Scripts().AddScript("function (", "(12)OnDying");
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    ASSERT_NE(environment, nullptr);
    ASSERT_TRUE(environment->HasFailed());
    EXPECT_NE(std::string(environment->GetFailure()).find("(12)OnDying"), std::string::npos)
        << environment->GetFailure();
    environment->ClearFailure();
}

TEST_F(aiScriptManagerTest, TheFirstFrameQueuesTheStartEvents)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{"tests", "-serve"}, {"StartingLevel", "OpeningCutscene"}},
        {{"tests", "-serve", "-skip_opening_cutscene"}, {"StartingLevel"}},
    };
    for (const Case& c : cases)
    {
        // These arguments replace the fixture's for one pass of the loop. They have to be set
        // before the manager is constructed, because the constructor reads them to choose its
        // start events.
        twScopedEnvironment environment(c.arguments);
        // This manager is separate from the mission's own, and no method is called before the
        // events are counted: construction alone queues them.
        aiScriptManager scripts;
        ASSERT_EQ(scripts.GetCurrentEventCount(), int32_t(c.events.size()));
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_STREQ(scripts.GetCurrentEvent(int32_t(i)), c.events[i].c_str());
        EXPECT_STREQ(scripts.GetCurrentEvent(int32_t(c.events.size())), "");
    }
}

// The live-edit object: "aiScriptRTUHelper" in the object tree's "RTUHelper" folder while the
// manager lives, gone with it; without the folder it is kept by the manager only.
TEST_F(aiScriptManagerTest, TheLiveEditObjectLivesInTheRTUHelperFolderWithTheManager)
{
    dbObjectManager* objects = dbObjectManager::Instance();
    ASSERT_NE(objects->GetRootFolder(), nullptr);
    // The folder must be absent at first, or the block below would not exercise a manager without
    // one.
    ASSERT_EQ(objects->GetRootFolder()->FindFolder("RTUHelper"), nullptr);
    {
        aiScriptManager scripts; // no folder: nothing attached, nothing reported
    }
    dbFolder* folder = objects->CreateFolder("RTUHelper");
    // The folder is attached before the next manager is built, since the manager looks for it on
    // construction. The mission's manager was made in SetUp, before the folder existed, so the
    // helper found below belongs to the local one.
    objects->GetRootFolder()->AddSubFolder(folder);
    {
        aiScriptManager scripts;
        // The pointer is good only inside this block, because the helper is removed when the
        // manager goes out of scope.
        const dbNamedObject* helper = folder->FindObject("aiScriptRTUHelper");
        ASSERT_NE(helper, nullptr);
        EXPECT_STREQ(helper->GetObjectType()->GetTypeName(), "aiScriptRTUHelper");
        EXPECT_TRUE(helper->IsValid());
    }
    EXPECT_EQ(folder->FindObject("aiScriptRTUHelper"), nullptr);
    // The folder is unlinked before it is deleted, so the tree never holds a dangling pointer. It
    // also leaves the tree as this test expects to find it at its start.
    objects->GetRootFolder()->RemoveSubFolder(folder);
    delete folder;
}

TEST_F(aiScriptManagerTest, StartHandsTheStartEventsToLua)
{
    // The steps of StartWith are written out here because that helper clears the record, and the
    // record of the start is what this test checks.
    Scripts().AllocateScripts(1, "");
    Scripts().AddScript(kRecordingMaster, "recording");
    Lua().BindAllFunctions();
    Scripts().StartScripts();
    const size_t events = size_t(Scripts().GetCurrentEventCount());
    // One "push" per start event and a single "swap" after them. With the fixture's arguments
    // there are two start events, so the list is "push 0 -1", "push 1 -1", "swap". The events
    // remain current after the start and go out in the first frame.
    ASSERT_EQ(ScriptManagerRecorded().size(), events + 1);
    EXPECT_EQ(ScriptManagerRecorded()[0], "push 0 -1");
    EXPECT_EQ(ScriptManagerRecorded()[events - 1], "push " + std::to_string(events - 1) + " -1");
    EXPECT_EQ(ScriptManagerRecorded().back(), "swap");
}

TEST_F(aiScriptManagerTest, EventsArriveAtTheNextFrameAndUnheardOnesAreReported)
{
    StartWith({kRecordingMaster});
    Frame(0.1f);
    // The start events went out in the first frame; nothing listens to them.
    EXPECT_TRUE(Reported("WARNING: Event <StartingLevel> was not received by anything!"));
    EXPECT_EQ(Scripts().GetCurrentEventCount(), 0);

    // Events live in two buffers. LogEvent appends to the next one and returns the position there,
    // 0 and then 1, while the current buffer stays empty until an update swaps them.
    EXPECT_EQ(Scripts().LogEvent("BridgeDown"), 0);
    EXPECT_EQ(Scripts().LogEvent("akTRAINING_active"), 1);
    EXPECT_EQ(Scripts().GetCurrentEventCount(), 0);
    EXPECT_EQ(Scripts().GetNextEventCount(), 2);
    // The update that follows makes them current; the one after delivers them.
    Frame(0.1f);
    EXPECT_FALSE(Reported("<BridgeDown>"));
    EXPECT_EQ(Scripts().GetCurrentEventCount(), 2);
    EXPECT_STREQ(Scripts().GetCurrentEvent(0), "BridgeDown");
    Frame(0.1f);
    EXPECT_TRUE(Reported("<BridgeDown>"));
    // Both events went out in the same frame and nothing listened to either, yet only "BridgeDown"
    // is reported. The report for unheard events leaves this name out.
    EXPECT_FALSE(Reported("akTRAINING_active"));
    EXPECT_EQ(Scripts().GetCurrentEventCount(), 0);
}

// A name that does not fit is never logged cut: native callers get the refusal the script
// function gives.
TEST_F(aiScriptManagerTest, EventNamesPastSixtyThreeCharactersAreRefused)
{
    // Sixty-three characters is the last length that fits. One more gives -1 and a report that
    // states the actual length, 64.
    const std::string longest(63, 'e');
    EXPECT_EQ(Scripts().LogEvent(longest.c_str()), 0);
    EXPECT_EQ(std::string(Scripts().GetNextEvent(0)), longest);
    EXPECT_EQ(Scripts().LogEvent((longest + "e").c_str()), -1);
    EXPECT_TRUE(Reported("event names are at most 63 characters, this one has 64"));
}

// Past fifty events a frame the rest are dropped: one report for a run of frames that overflow,
// and again after a frame that did not.
TEST_F(aiScriptManagerTest, EventsPastFiftyAFrameAreDroppedAndReportedOncePerOverflow)
{
    const auto fill = [this] {
        // Expecting index i also proves that the buffer was empty at the start, so each later fill
        // checks that the frame before it took the logged events away.
        for (int32_t i = 0; i < aiScriptManager::kMaxEvents; ++i)
            ASSERT_EQ(Scripts().LogEvent("E"), i);
    };
    const auto reports = [] {
        int count = 0;
        // This counts over the whole message list, so the expected totals add up: 1 after the
        // first overflow, still 1 after the second, 2 after the third.
        for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
            count += std::string(line.c_str()).find("Event log is full") != std::string::npos ? 1 : 0;
        return count;
    };
    StartWith({"function Nothing() end"});
    fill();
    EXPECT_EQ(Scripts().LogEvent("F"), -1);
    // "G" is dropped like "F" but silently, since this overflow has already been reported.
    EXPECT_EQ(Scripts().LogEvent("G"), -1);
    EXPECT_EQ(reports(), 1);
    EXPECT_TRUE(Reported("Event log is full.  There are already 50 events in the buffer! 'F' dropped"));
    Frame(0.1f);
    fill();
    EXPECT_EQ(Scripts().LogEvent("H"), -1);
    EXPECT_EQ(reports(), 1) << "the overflow goes on: no new report";
    Frame(0.1f);
    // The frame before this one still closes an overflow, that of "H". Only this one ends with no
    // drop behind it, which allows "I" to be reported again.
    Frame(0.1f); // a frame without a drop
    fill();
    EXPECT_EQ(Scripts().LogEvent("I"), -1);
    EXPECT_EQ(reports(), 2);
}

TEST_F(aiScriptManagerTest, ScriptsFireEventsThroughTheMasterScripts)
{
    StartWith({"function Fire() Record('index ' .. _FireEvent('Boom')) end"});
    ASSERT_TRUE(Lua().CallFunction("Fire", ""));
    ASSERT_TRUE(Lua().CallFunction("Fire", ""));
    // No frame runs between the two calls, so both events join the same buffer and the second gets
    // index 1, even though the names are equal.
    EXPECT_EQ(ScriptManagerRecorded(), (std::vector<std::string>{"index 0", "index 1"}));
}

TEST_F(aiScriptManagerTest, DelayedEvaluationsFireStrictlyAfterTheirTime)
{
    StartWith({"function Later() Record('later') end function Again() DelayEvaluation('Later', 0) end"});
    const double now = Scripts().GetMissionTime();
    // The test depends on the clock hitting due times exactly. Steps of 0.5 and 0.25 are exact in
    // binary floating point, so 0.5 + 0.25 + 0.25 is exactly 1.0, while a step such as 0.1f would
    // land beside the due time.
    Scripts().AddDelayedEvaluation("Later", now + 1.0);
    Scripts().AddDelayedEvaluation("Missing", now + 0.5);
    EXPECT_EQ(Scripts().GetDelayedCount(), 2);

    Frame(0.5f); // the clock is exactly at the missing function's time: not yet
    EXPECT_EQ(Scripts().GetDelayedCount(), 2);
    Frame(0.25f); // a missing function frees its slot quietly
    EXPECT_EQ(Scripts().GetDelayedCount(), 1);
    EXPECT_TRUE(ScriptManagerRecorded().empty());
    Frame(0.25f); // exactly due: still waits
    EXPECT_TRUE(ScriptManagerRecorded().empty());
    // The clock is now at about 1.01, past the due time of 1.0, and the function runs once. The
    // longer frame after it shows that the slot was freed and the call is not repeated.
    Frame(0.01f);
    EXPECT_EQ(ScriptManagerRecorded(), (std::vector<std::string>{"later"}));
    EXPECT_EQ(Scripts().GetDelayedCount(), 0);
    Frame(1.0f);
    EXPECT_EQ(ScriptManagerRecorded().size(), 1u);

    // One queued from inside a call waits for a later frame.
    ASSERT_TRUE(Lua().CallFunction("Again", ""));
    EXPECT_EQ(Scripts().GetDelayedCount(), 1);
    // The new entry takes slot 0, the lowest one free. "Later" held that slot until it fired, and
    // slot 1 was given up by the missing function.
    EXPECT_FALSE(Scripts().GetDelayedEvaluation(1).active);
    EXPECT_TRUE(Scripts().GetDelayedEvaluation(0).active);
}

TEST_F(aiScriptManagerTest, DelayedEvaluationsPastFiftyAreDroppedAndReportedUntilASlotFrees)
{
    StartWith({"function F() end"});
    const auto reports = [] {
        int count = 0;
        for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
            count += std::string(line.c_str()).find("Too many delay evaluations") != std::string::npos ? 1 : 0;
        return count;
    };
    const double now = Scripts().GetMissionTime();
    // One entry is due early and the other 49 far in the future, so the one-second frame below
    // frees exactly one of the 50 slots.
    Scripts().AddDelayedEvaluation("F", now + 0.5);
    for (int32_t i = 1; i < aiScriptManager::kMaxDelayedEvaluations; ++i)
        Scripts().AddDelayedEvaluation("F", now + 10.0);
    Scripts().AddDelayedEvaluation("Dropped", now + 1.0);
    Scripts().AddDelayedEvaluation("Dropped", now + 1.0);
    EXPECT_EQ(Scripts().GetDelayedCount(), aiScriptManager::kMaxDelayedEvaluations);
    EXPECT_EQ(reports(), 1);
    EXPECT_TRUE(Reported("Too many delay evaluations.  There are already 50 in the buffer! 'Dropped' dropped"));
    Frame(1.0f); // the first one fires and frees its slot
    EXPECT_EQ(Scripts().GetDelayedCount(), aiScriptManager::kMaxDelayedEvaluations - 1);
    Scripts().AddDelayedEvaluation("F", now + 10.0);
    // The line before filled the freed slot, so this entry is dropped again. Because an entry was
    // accepted in between, the drop gets a new report, unlike the second "Dropped" above.
    Scripts().AddDelayedEvaluation("Again", now + 10.0);
    EXPECT_EQ(reports(), 2);
}

TEST_F(aiScriptManagerTest, AZeroWaitResumesOnlyOnceTheClockHasMoved)
{
    StartWith({kRecordingMaster, "function Sleep() ResumeIn('sleeper', 0, 'sleeping') end"});
    ASSERT_TRUE(Lua().CallFunction("Sleep", ""));
    ASSERT_EQ(Scripts().GetWaitingCount(), 1);
    // The due time is the clock plus the nudge from ResumeIn. The tolerance only allows for
    // rounding in the addition and is far smaller than the nudge itself.
    EXPECT_NEAR(Scripts().GetWaitingScript(0).dueTime, Scripts().GetMissionTime() + 0.00001, 1e-12);
    Frame(0.0f);
    // An empty record shows more than the missing resume: although the start events went out in
    // this frame, the Lua push and swap functions were not called, as no new event had been
    // logged.
    EXPECT_TRUE(ScriptManagerRecorded().empty());
    Frame(0.02f);
    EXPECT_EQ(ScriptManagerRecorded(), (std::vector<std::string>{"resume sleeper"}));
    EXPECT_EQ(Scripts().GetWaitingCount(), 0);
}

TEST_F(aiScriptManagerTest, TooManyWaitingScriptsDropTheNewOneAndListTheOthers)
{
    twLogCapture log;
    // No frame runs in this test, so the clock stays at 0 and none of these entries comes due. The
    // list runs from "wait0" to "wait49", fifty in all.
    for (int32_t i = 0; i < aiScriptManager::kMaxWaitingScripts; ++i)
        Scripts().AddWaitingScript(("w" + std::to_string(i)).c_str(), 2.5, ("wait" + std::to_string(i)).c_str());
    Scripts().AddWaitingScript("late", 3.0, "late one");
    EXPECT_EQ(Scripts().GetWaitingCount(), aiScriptManager::kMaxWaitingScripts);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Too many waiting scripts.  Time 0.00"), std::string::npos);
    EXPECT_NE(text.find("wait0(2.50)\n"), std::string::npos);
    EXPECT_NE(text.find("wait49(2.50)\n"), std::string::npos);
    // The new script is refused before the list is written, so its description must not appear.
    // Each listed line gives a script's description and its due time with two decimals.
    EXPECT_EQ(text.find("late one"), std::string::npos);
    EXPECT_TRUE(Reported("Too many waiting scripts."));
}

TEST_F(aiScriptManagerTest, TheHundredFirstIdleFrameClearsTheFunctionsOnce)
{
    StartWith({kRecordingMaster});
    auto clears = [] {
        int count = 0;
        for (const std::string& call : ScriptManagerRecorded())
            count += call == "clear";
        return count;
    };
    // A frame with no script waiting counts as idle. The clear comes with frame 101 and not 100,
    // and the counter is not reset by it: it goes on to 102, so the clear happens once per idle
    // stretch.
    for (int frame = 1; frame <= 100; ++frame)
        Frame(0.01f);
    EXPECT_EQ(clears(), 0);
    Frame(0.01f); // the 101st
    EXPECT_EQ(clears(), 1);
    Frame(0.01f);
    EXPECT_EQ(clears(), 1);
    EXPECT_EQ(Scripts().GetIdleFrameCount(), 102);

    // A waiting script starts a new idle stretch.
    Scripts().AddWaitingScript("w", Scripts().GetMissionTime() + 0.005, "w");
    // The clock doesn't move, so the script is still waiting when the frame counts, and the idle
    // counter falls back to 0.
    Frame(0.0f);
    EXPECT_EQ(Scripts().GetIdleFrameCount(), 0);
    // The first of these frames passes the due time and resumes the script. It must already count
    // as idle for the second clear to come within 101 frames, so waiting scripts are handled
    // before idle frames are counted.
    for (int frame = 1; frame <= 101; ++frame)
        Frame(0.01f);
    EXPECT_EQ(clears(), 2);
}

TEST_F(aiScriptManagerTest, GarbageIsCollectedEveryThirtyChecks)
{
    // Without a Lua pool the estimate is 0: only the countdown paces the collections.
    EXPECT_EQ(Scripts().GetMemoryCheckCountdown(), 0);
    // The countdown starts at 0, so the first check collects at once and sets it to 30. The 29
    // checks after it bring it to 1, and the next full check collects again: collections fall on
    // checks 1 and 31.
    Scripts().CheckLuaMemory(false);
    EXPECT_EQ(Scripts().GetMemoryCheckCountdown(), 30);
    for (int32_t check = 0; check < 29; ++check)
        Scripts().CheckLuaMemory(false);
    EXPECT_EQ(Scripts().GetMemoryCheckCountdown(), 1);
    // The urgent-only check neither collects nor counts.
    Scripts().CheckLuaMemory(true);
    EXPECT_EQ(Scripts().GetMemoryCheckCountdown(), 1);
    Scripts().CheckLuaMemory(false);
    EXPECT_EQ(Scripts().GetMemoryCheckCountdown(), 30);
    EXPECT_FALSE(Scripts().HasPoolWarning());
}

TEST_F(aiScriptManagerTest, LookUpsOfUnknownPlacementsAreNull)
{
    EXPECT_EQ(Scripts().FindScripter(350), nullptr);
    EXPECT_EQ(Scripts().FindTimer(360), nullptr);
    EXPECT_EQ(Scripts().FindSpawner(352), nullptr);
    EXPECT_EQ(Scripts().GetPlayerObjective(0), nullptr);
    // Starting from -1 shows that the call really writes both values. Without limits the range it
    // gives is the widest one, from 0 to FLT_MAX.
    float lower = -1.0f;
    float upper = -1.0f;
    Scripts().GetTurnaroundLimits(&lower, &upper);
    EXPECT_EQ(lower, 0.0f);
    EXPECT_EQ(upper, FLT_MAX);
    EXPECT_EQ(aiScriptManager::GetPlacementId(-1), -1);
    EXPECT_EQ(aiScriptManager::GetEntityIndex(12345), -1);
}

// ---------------------------------------------------------------------------
// The master scripts of the data, read through the file system as the game reads them.

class aiMasterScriptsTest : public aiScriptManagerTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, so the Lua environment exists before a test asks for the
        // master scripts to be compiled.
        aiScriptManagerTest::SetUp();
        mkdir("scripts", 0755);
        for (const char* name : {"master.lua", "cutscenecameras.lua", "save.lua", "networkmaster.lua"})
        {
            const std::string text = twReadFile(DataDir() + "/scripts/" + name);
            // A fatal failure in SetUp makes the test framework skip the test body, so an empty
            // script stops here with its file name and doesn't surface later as a missing
            // function.
            ASSERT_FALSE(text.empty()) << name;
            // Binary mode keeps the text byte for byte, with no line-end conversion.
            std::FILE* file = std::fopen((std::string("scripts/") + name).c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }

    // Members are constructed before SetUp runs and destroyed after TearDown, in reverse order.
    // The directory is thus ready before the scripts are written and outlasts the file system
    // declared after it.
    twScopedTempDir dir;
    fiTestSystem files;
};

TEST_F(aiMasterScriptsTest, TheMasterScriptsCompileFromTheirFilesOutsideANetworkGame)
{
    aiScriptManager::CompileMasterScripts();
    for (auto which : {aiScriptManager::MasterScript_Master, aiScriptManager::MasterScript_CutsceneCameras,
                       aiScriptManager::MasterScript_CheckpointSave})
    {
        const luaCompiledScript* record = aiScriptManager::GetMasterScript(which);
        ASSERT_NE(record, nullptr) << which;
        EXPECT_GT(record->size, 0u);
        // Master scripts carry the id -2, which sets them apart from mission scripts with a marker
        // number and from those without one, which have -1.
        EXPECT_EQ(record->scriptId, -2);
    }
    // SetUp writes networkmaster.lua as well, so the null record comes from there being no network
    // game and not from an absent file.
    EXPECT_EQ(aiScriptManager::GetMasterScript(aiScriptManager::MasterScript_NetworkMaster), nullptr);
    EXPECT_STREQ(aiScriptManager::GetMasterScript(aiScriptManager::MasterScript_Master)->name, "master.lua");
}

TEST_F(aiMasterScriptsTest, WaitingScriptsResumeThroughTheMasterScripts)
{
    // The master scripts are compiled before StartWith, as its StartScripts call is what runs them
    // together with the mission's texts.
    aiScriptManager::CompileMasterScripts();
    // The mission's own ResumeFunction loses against the master scripts' one.
    StartWith({"function ResumeFunction() Record('mission') end\n"
               "function Begin() StartScript(function(name) Record('before') Wait(name, 0.5, 'half') "
               "Record('after') end) end"});
    ASSERT_TRUE(Lua().CallFunction("Begin", ""));
    EXPECT_EQ(ScriptManagerRecorded(), (std::vector<std::string>{"before"}));
    // Wait suspends the function after "before" and registers one waiting script, due half a
    // second later. The clock reads 0.25 after the first frame and 0.75 after the second, so only
    // the second one resumes it.
    EXPECT_EQ(Scripts().GetWaitingCount(), 1);
    Frame(0.25f);
    EXPECT_EQ(ScriptManagerRecorded().size(), 1u);
    Frame(0.5f);
    // Had the mission's own ResumeFunction been called, the list would hold "mission" in place of
    // "after".
    EXPECT_EQ(ScriptManagerRecorded(), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(Scripts().GetWaitingCount(), 0);
}

TEST_F(aiMasterScriptsTest, EventArgumentsFollowTheirEventsToTheNextFrame)
{
    aiScriptManager::CompileMasterScripts();
    StartWith({"function Fire() FireEvent('Hit', 7, 'wing') end\n"
               "function Show(i) Record(tostring(GetEventArgument(i, 1)) .. ' ' .. tostring(GetEventArgument(i, 2)) "
               ".. ' ' .. MarshalEventArguments(i)) end"});
    // Taking the start events out of the way first makes "Hit" the only current event below, at
    // index 0.
    Frame(0.1f); // the start events
    ASSERT_TRUE(Lua().CallFunction("Fire", ""));
    Frame(0.1f);
    ASSERT_EQ(Scripts().GetCurrentEventCount(), 1);
    ASSERT_TRUE(Lua().CallFunction("Show", "i", 0));
    // Event arguments are counted from 1 while events are counted from 0. The marshalled form
    // joins the same two arguments with a comma and puts the string in quotes: 7,"wing".
    EXPECT_EQ(ScriptManagerRecorded(), (std::vector<std::string>{"7 wing 7,\"wing\""}));
}

// ---------------------------------------------------------------------------
// The script check of the data build.

TEST(aiScriptCheck, CompilesGoodScriptsAndNamesBrokenOnes)
{
    struct Case
    {
        const char* text;
        bool compiles;
    };
    // The last text begins with the signature of a precompiled Lua chunk and is not source, so the
    // check has to turn it down as well.
    const Case cases[] = {
        {"function On_Dying_Bridge(a, b, c) end", true},
        {"", true},
        {"function On_Dying_Bridge(", false},
        {"\x1BLua\x51", false},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(scScript_Compile("(1)OnDying", c.text, std::string(c.text).size(), &error), c.compiles) << c.text;
        // An error text is present exactly when the compile failed, so callers may rely on either
        // sign.
        EXPECT_EQ(error.empty(), c.compiles) << error;
    }
    EXPECT_TRUE(scScript_IsScriptElement("StartingLevelScript"));
    EXPECT_TRUE(scScript_IsScriptElement("On_SquadDying"));
    // The numbered names end at a single digit: "Script9" is a script element and "Script10" is
    // not. For attributes, starting with "on" is not enough, as "one" shows.
    EXPECT_TRUE(scScript_IsScriptElement("Script9"));
    EXPECT_FALSE(scScript_IsScriptElement("Script10"));
    EXPECT_FALSE(scScript_IsScriptElement("PlacementID"));
    EXPECT_TRUE(scScript_IsScriptAttribute("onGunsOverheat"));
    EXPECT_FALSE(scScript_IsScriptAttribute("one"));
}

TEST(aiScriptCheck, MissionFilesAreCheckedScriptByScript)
{
    twScopedTempDir dir;
    struct Case
    {
        const char* name;
        const char* text;
        int32_t count;
        const char* error;
    };
    // The count is the number of scripts found, here the starting-level script and the timer's
    // trigger, and a single failure makes it -1. Scripts may be element texts, attribute values
    // named by the name/value pair, or a whole .lua file. In "broken.xml" the script text is
    // incomplete too, but the error is about the markup, since a file that can't be parsed has no
    // scripts to check.
    const Case cases[] = {
        {"good.xml",
         "<Mission><MissionInfo><StartingLevelScript>x = 1</StartingLevelScript></MissionInfo>"
         "<Placements><AITimer><On_Trigger>function On_Trigger_Bridge() end</On_Trigger></AITimer></Placements>"
         "</Mission>",
         2, ""},
        {"entity.xml",
         "<dbNamedObject name=\"p\"><dbAttribute name=\"onDying\" value=\"function f( end\" />"
         "<dbAttribute name=\"team\" value=\"Allies\" /></dbNamedObject>",
         -1, "onDying"},
        {"broken.xml", "<Mission><On_Update>x = </On_Update>", -1, "not well-formed"},
        {"bad.lua", "local = 1", -1, "bad.lua"},
    };
    for (const Case& c : cases)
    {
        std::FILE* file = std::fopen(c.name, "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        std::fclose(file);
        std::string errors;
        EXPECT_EQ(scScript_CheckFile(c.name, &errors), c.count) << c.name;
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
    std::string errors;
    // A file that can't be opened gives the same -1 as one with errors, so it never passes for a
    // file with no scripts.
    EXPECT_EQ(scScript_CheckFile("missing.lua", &errors), -1);
}

TEST(aiScriptCheck, EveryScriptOfTheDataCompiles)
{
    for (const char* name : {"/scripts/master.lua", "/scripts/cutscenecameras.lua", "/scripts/save.lua",
                             "/scripts/networkmaster.lua", "/missions/test_mission/test_mission.xml"})
    {
        std::string errors;
        // The result must be above 0, so a file in which no script is found fails here as well as
        // one that doesn't compile.
        EXPECT_GT(scScript_CheckFile((DataDir() + name).c_str(), &errors), 0) << name << errors;
    }
}

// ---------------------------------------------------------------------------
// The demo test mission as the build packs it: every script it holds compiles into the table.


class aiScriptManagerMissionTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        // No function binder is installed here, so these tests run without the recording functions
        // of the first fixture.
        luaScriptEnvironment::CreateInstance(-1);
        aiMission::CreateInstance();
    }

    void TearDown() override
    {
        // The mission goes before the Lua environment, and the base fixture is taken down last
        // because the mission was set up from its data.
        aiMission::DestroyInstance();
        aiScriptManager_DestroyEnvironment();
        twMissionFixture::TearDown();
    }
};

TEST_F(aiScriptManagerMissionTest, TheTestMissionCompilesEveryScriptOnce)
{
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    aiMission::GetInstance()->Initialise(spec);
    const aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    // Its texts, the restore record and the starting-level script.
    EXPECT_EQ(scripts.GetCompiledCapacity(), spec->GetReferencedScriptCount() + 2);
    EXPECT_EQ(scripts.GetStartingLevelScript(), 0);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < scripts.GetCompiledCount(); ++i)
        names.emplace_back(aiMission::GetInstance()->GetScriptManager().GetScript(int32_t(i))->name);
    // The entities' hooks, the squads', then the scripted objects' in their kinds' order.
    ASSERT_GE(names.size(), 4u);
    // Record order follows the order of compilation, with the starting-level script in front
    // because it is compiled when the table is allocated.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"StartingLevelScript", "(100)OnDying", "(101)OnSpawned", "(300)OnDying"}));
    for (const char* name : {"Timer(360)OnTrigger", "Timer(360)OnWarn", "Counter(361)OnIncrement",
                             "ProximityDetector(380)OnEnterOuter", "ProximityDetector(380)OnExitOuter",
                             "ProximityDetector(380)OnEnterInner", "BattleConductor(330)On_Complete",
                             "PlayerObjective(370)OnActivate", "PlayerObjective(370)OnSuccess"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Every text at most once: the table keeps its last record for the restore script.
    EXPECT_LE(scripts.GetCompiledCount(), scripts.GetCompiledCapacity() - 1);

    // The demo's counter, timer and detector as their placements give them.
    aiScriptManager& objects = aiMission::GetInstance()->GetScriptManager();
    ASSERT_NE(objects.FindTimer(360), nullptr);
    EXPECT_EQ(objects.FindTimer(360)->type, aiTimerType_Continuous);
    EXPECT_EQ(objects.FindTimer(360)->warnTime, 25.0f);
    ASSERT_NE(objects.FindCounter(361), nullptr);
    EXPECT_TRUE(objects.FindCounter(361)->GetActive());
    const aiProximityDetector* detector = objects.FindProximityDetector(380);
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->shape, aiDetectorShape_Cylinder);
    EXPECT_EQ(detector->GetCount(), 3u);
    EXPECT_EQ(detector->outerDistance, 1500.0f);
}

// The start of a mission in its order: the environment with its master scripts read through the
// file system, the mission's scripts compiled, the script functions bound, every chunk run, and
// the start events at the first frame.
TEST_F(aiScriptManagerMissionTest, AMissionStartsItsScriptsInOrder)
{
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    // SetUp already made a mission and an environment. Both are removed, mission first, so that
    // the real start sequence creates them again.
    aiMission::DestroyInstance();
    luaScriptEnvironment::DestroyInstance();
    mkdir("scripts", 0755);
    for (const char* name : {"master.lua", "cutscenecameras.lua", "save.lua", "networkmaster.lua"})
        WriteText((std::string("scripts/") + name).c_str(), twReadFile(DataDir() + "/scripts/" + name));

    // Creating the environment reads and compiles the master scripts, so their files have to be
    // written before this call.
    ASSERT_TRUE(aiScriptManager_CreateEnvironment());
    ASSERT_NE(aiScriptManager::GetMasterScript(aiScriptManager::MasterScript_Master), nullptr);
    aiMission::CreateInstance();
    aiScriptManager_StartMission(spec);
    aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    // Texts that share a name or a marker take one record between them, so the count may stay
    // below the limit, but the restore script's record must remain free.
    EXPECT_LE(scripts.GetCompiledCount(), scripts.GetCompiledCapacity() - 1);
    // The two start events are still current after the start, since no frame has delivered them
    // yet.
    EXPECT_EQ(scripts.GetCurrentEventCount(), 2);

    // The script functions are bound and the starting-level script has run.
    luaScriptEnvironment& lua = *luaScriptEnvironment::GetInstance();
    // The calls succeed only if the functions exist as globals. Their results don't matter here;
    // -1 merely serves as an argument.
    EXPECT_TRUE(lua.CallFunction("Entity_IsActive", "i", -1));
    EXPECT_TRUE(lua.CallFunction("GetElapsedTime", ""));
    lua_State* state = lua.GetState();
    lua_getglobal(state, "MissionVars");
    // The check must stop the test if this is not a table, because lua_getfield on a nil value
    // raises a Lua error, and no protected call is active here to catch it.
    ASSERT_TRUE(lua_istable(state, -1));
    lua_getfield(state, -1, "started");
    EXPECT_TRUE(lua_toboolean(state, -1));
    // Two values were pushed, the table and its field, and both are popped so the shared Lua stack
    // is as it was before the frame below.
    lua_pop(state, 2);

    // The first frame hands out "StartingLevel" and "OpeningCutscene"; nothing waits for the next.
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    EXPECT_EQ(scripts.GetCurrentEventCount(), 0);
}
