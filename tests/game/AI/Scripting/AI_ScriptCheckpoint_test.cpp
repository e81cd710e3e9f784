// The script state in checkpoints: the wait for scripts at rest with its reports, the
// player's death, the pending event, the record round trip, refused records and restores.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "UTL_Serializer.h"

namespace
{
// Returns a reference to the one shared list of recorded strings. It outlives a single test, which
// is why SetUp clears it before any script can run.
std::vector<std::string>& ScriptCheckpointRecorded()
{
    return twScriptRecorded();
}

// SetUp installs this as the binder before it calls BindAllFunctions, so that Record is a global
// by the time a script calls it.
void ScriptCheckpointBindTestFunctions(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
}

// Lua looks up the global Record when FireEvent is called, not when it is defined, so this text
// compiles and runs whether or not Record is bound yet.
const char* const kFireEvent = "function FireEvent(name) Record('fire ' .. name) end\n";
} // namespace

// The player (entity 0) and two vehicles, two compiled hook scripts, a checkpoint manager.
class aiScriptCheckpointTest : public LifeCycleTest
{
protected:
    // The order matters: the Lua environment and its binder exist before scripts are added, the
    // entities exist before hooks name them by id, and the functions are bound before the first
    // script runs.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        ScriptCheckpointRecorded().clear();
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&ScriptCheckpointBindTestFunctions);
        AddEntity(aiEntityType_PlayerAircraft);
        AddEntity(aiEntityType_ComplexVehicle);
        AddEntity(aiEntityType_ComplexVehicle);
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
        meCheckpointManager::CreateInstance();
        aiCutsceneManager::CreateInstance();
        // Two slots make 0 and 1 the valid script indices. The bad-record test relies on this when
        // it writes 2 as the first index past the table.
        Scripts().AllocateScripts(2, "");
        m_fire = Scripts().AddScript(kFireEvent, "fire");
        m_other = Scripts().AddScript("x = 1", "other");
        Scripts().SetEntityHookScript(aiScriptHook_Dying, 1, m_fire);
        Scripts().SetEntityHookScript(aiScriptHook_GunsOverheat, 2, m_other);
        Lua().BindAllFunctions();
        // Compiling the chunk defines nothing. It has to run once so that FireEvent exists in the
        // Lua state for the tests that fire events.
        ASSERT_TRUE(Lua().RunScript(Scripts().GetScript(m_fire)));
    }

    // The script manager lets go of its state before the Lua environment is destroyed. The binder
    // is a global setting, so it is reset last to keep it out of later tests.
    void TearDown() override
    {
        Scripts().Initialise(nullptr);
        aiCutsceneManager::DestroyInstance();
        LifeCycleTest::TearDown();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }

    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }
    static luaScriptEnvironment& Lua() { return *luaScriptEnvironment::GetInstance(); }
    static meCheckpointManager& Checkpoints() { return *meCheckpointManager::GetInstance(); }

    // Serialise runs twice over the same state: the sizer measures, then the saver writes into a
    // buffer of exactly that size. Both passes must visit the same fields, or the saver would run
    // out of room and HasFailed would show it.
    static std::vector<uint8_t> Save()
    {
        utlSerialSizer sizer;
        aiMission::GetInstance()->Serialise(sizer);
        std::vector<uint8_t> bytes(sizer.GetSize());
        utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
        EXPECT_TRUE(aiMission::GetInstance()->Serialise(saver));
        EXPECT_FALSE(saver.HasFailed());
        return bytes;
    }

    // Goes through the same Serialise call as Save, with a loader in place of the saver. The
    // result is handed back unchecked because some tests expect a refusal.
    static bool Load(const std::vector<uint8_t>& bytes)
    {
        utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
        return aiMission::GetInstance()->Serialise(loader);
    }

    // The waits (seconds) at which the reports holding the text came, stepping 0.5 s.
    std::vector<float> ReportWaits(const char* text, float until)
    {
        std::vector<float> waits;
        // Reports returns the whole list each time, so this index skips what earlier steps have
        // already looked at. It relies on nobody clearing the list during the loop.
        size_t seen = 0;
        // The caller must have requested a checkpoint and left something that holds it up. Without
        // a request the wait stays at zero and the loop would not end. Steps of 0.5 are exact in a
        // float, so the waits can be compared for equality.
        while (Scripts().GetCheckpointWait() < until)
        {
            EXPECT_FALSE(Scripts().UpdateCheckpoint(0.5f));
            const std::vector<std::string> reports = Reports();
            for (; seen < reports.size(); ++seen)
                if (reports[seen].find(text) != std::string::npos)
                    waits.push_back(Scripts().GetCheckpointWait());
        }
        return waits;
    }

    // The indices AddScript returned; -1 stands for no script.
    int32_t m_fire = -1;
    int32_t m_other = -1;
};

TEST_F(aiScriptCheckpointTest, ACutsceneKeepsTheCheckpointWaitingWithReportsThatSpreadOut)
{
    aiCutsceneManager::GetInstance()->running = true;
    Checkpoints().SetState(meCheckpointState_Requested);
    // The gaps between reports are 2, 2, 4, 8, 16 and 16 seconds: they double up to 16 and then
    // stay there, so 34 is followed by 50 and not by 66.
    EXPECT_EQ(ReportWaits("Checkpoint waiting for aiCutsceneManager to deactivate.", 50.0f),
              (std::vector<float>{2.0f, 4.0f, 6.0f, 10.0f, 18.0f, 34.0f, 50.0f}));
    EXPECT_TRUE(Reported("Has been waiting 34 seconds\n"));
    aiCutsceneManager::GetInstance()->running = false;
    // With the cutscene over, the next update saves and returns true. Its own 0.5 s is not
    // counted: the wait stood at 50.0 when the loop ended, and the report says 50.0.
    EXPECT_TRUE(Scripts().UpdateCheckpoint(0.5f));
    EXPECT_EQ(Checkpoints().GetState(), meCheckpointState_ScriptsSaving);
    EXPECT_TRUE(Reported("Checkpoint finally saved after being delayed for 50.0 seconds\n"));
    // No longer requested: the bookkeeping starts again.
    EXPECT_FALSE(Scripts().UpdateCheckpoint(0.5f));
    // The state is now ScriptsSaving and no longer Requested, which is what sets the wait back to
    // zero.
    EXPECT_EQ(Scripts().GetCheckpointWait(), 0.0f);
}

TEST_F(aiScriptCheckpointTest, WaitingScriptsAndDelayedCallsAreCountedInTheReports)
{
    // One thing that holds the checkpoint, either a waiting script or a delayed call, and how long
    // it does so. An empty report means that none may appear; the last field tells whether the
    // closing "finally saved" line is due.
    struct Case
    {
        bool waiting;
        float wait;
        const char* report;
        bool finally;
    };
    // The first report comes at 2 seconds, which takes four updates of 0.5. The last case stops
    // after three, at 1.5, so it saves without any report, the closing one included.
    const Case cases[] = {
        {true, 2.0f, "Checkpoint waiting for 1 lua script(s). Has been waiting 2 seconds\n", true},
        {false, 2.0f, "Checkpoint waiting for 1 delayed evaluation(s). Has been waiting 2 seconds\n", true},
        {true, 1.5f, "", false},
    };
    for (const Case& c : cases)
    {
        dsDebugMessage::GetInstance()->Clear();
        // UpdateCheckpoint does not move the mission time. The due time of one second therefore
        // stays ahead even while the checkpoint wait grows to two.
        const double due = aiMission::GetInstance()->GetMissionTime() + 1.0;
        if (c.waiting)
            Scripts().AddWaitingScript("sleeper", due, "sleeping");
        else
            Scripts().AddDelayedEvaluation("Later", due);
        Checkpoints().SetState(meCheckpointState_Requested);
        for (float wait = 0.0f; wait < c.wait; wait += 0.5f)
            EXPECT_FALSE(Scripts().UpdateCheckpoint(0.5f));
        EXPECT_EQ(Reports().empty(), c.report[0] == '\0') << c.report;
        if (c.report[0] != '\0')
        {
            EXPECT_TRUE(Reported(c.report)) << c.report;
        }
        // The script resumes (or the call is made) when its time has passed; the same update
        // then saves.
        aiMission::GetInstance()->Update(2.0f);
        EXPECT_EQ(Checkpoints().GetState(), meCheckpointState_ScriptsSaving) << c.report;
        EXPECT_EQ(Reported("Checkpoint finally saved"), c.finally) << c.report;
        // Going idle and updating once resets the wait, so that the next case counts from zero.
        Checkpoints().SetState(meCheckpointState_Idle);
        Scripts().UpdateCheckpoint(0.5f);
    }
}

TEST_F(aiScriptCheckpointTest, ThePendingEventIsFiredOnceWhenSaving)
{
    Scripts().SetPendingCheckpointEvent("BridgeSaved");
    // A reserved size and some old text are put in place so that the checks below can see the save
    // clear both.
    Checkpoints().SetLuaReservedSize(10);
    ASSERT_TRUE(Checkpoints().AppendLuaText("old", 3));
    Checkpoints().SetState(meCheckpointState_Requested);
    // Nothing holds the checkpoint, so the first update after the request already saves.
    EXPECT_TRUE(Scripts().UpdateCheckpoint(1.0f / 30.0f));
    EXPECT_EQ(ScriptCheckpointRecorded(), std::vector<std::string>{"fire BridgeSaved"});
    EXPECT_STREQ(Scripts().GetPendingCheckpointEvent(), "");
    EXPECT_EQ(Checkpoints().GetLuaText(), "");
    EXPECT_EQ(Checkpoints().GetLuaReservedSize(), 0u);
    // The second update finds neither a request nor a pending event, so the recorded list must not
    // grow.
    EXPECT_FALSE(Scripts().UpdateCheckpoint(1.0f / 30.0f));
    EXPECT_EQ(ScriptCheckpointRecorded().size(), 1u);
}

TEST_F(aiScriptCheckpointTest, ThePlayersDeathCancelsTheCheckpoint)
{
    // Entity 0 is the player by SetUp's SetPlayerEntityId. Setting the flag directly avoids
    // running a real death.
    m_manager->GetEntity(0)->m_stateFlags |= aiEntityFlag_Dying;
    Checkpoints().SetState(meCheckpointState_Requested);
    twLogCapture log;
    EXPECT_FALSE(Scripts().UpdateCheckpoint(0.5f));
    // The request is dropped, not postponed: the state returns to Idle, so a later update would
    // not pick it up again.
    EXPECT_EQ(Checkpoints().GetState(), meCheckpointState_Idle);
    EXPECT_EQ(twCountOf(log.Text(), "Player was dying when lua tried to checkpoint the game.  Stopped checkpoint process, "
                                    "did not clear previous checkpoint.\n"),
              1);
}

TEST_F(aiScriptCheckpointTest, TheRecordRoundTripsByteEqual)
{
    // Both hooks are moved away from what SetUp left, one off and one on, so the record has to
    // carry values that a fresh fixture would not have.
    Scripts().SetHookEnabled(aiScriptHook_Dying, 1, false);
    Scripts().SetHookEnabled(aiScriptHook_Takeoff, 2, true);
    EXPECT_EQ(Scripts().LogEvent("First"), 0);
    EXPECT_EQ(Scripts().LogEvent("Second"), 1);
    const std::vector<uint8_t> saved = Save();

    Scripts().SetHookEnabled(aiScriptHook_Dying, 1, true);
    Scripts().SetEntityHookScript(aiScriptHook_GunsOverheat, 2, -1);
    aiMission::GetInstance()->Update(1.0f);
    // Shows that the changes above reach the record. Without it the equality after loading could
    // hold even if loading did nothing.
    EXPECT_NE(Save(), saved);
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Save(), saved);
    EXPECT_FALSE(Scripts().GetHookEntry(aiScriptHook_Dying, 1)->enabled);
    EXPECT_EQ(Scripts().GetHookEntry(aiScriptHook_GunsOverheat, 2)->script, m_other);
    EXPECT_EQ(Scripts().GetNextEventCount(), 2);
    EXPECT_STREQ(Scripts().GetNextEvent(1), "Second");
}

TEST_F(aiScriptCheckpointTest, ABadRecordIsRefusedAndReplacesNothing)
{
    const std::vector<uint8_t> good = Save();
    // Offsets: the mission's 28 bytes, then ten hook tables of a count and three 5-byte entries.
    constexpr size_t kHooks = 28;
    // A table is 4 + 3 * 5 = 19 bytes, an entry being a 4-byte script index and a 1-byte enabled
    // flag. The objects thus start at 28 + 190 = 218 and, after twelve 4-byte values, the current
    // events at 266. A change to the record's layout must be followed here.
    constexpr size_t kTable = 4 + 3 * 5;
    constexpr size_t kObjects = kHooks + 10 * kTable;
    constexpr size_t kCurrentEvents = kObjects + 12 * 4;
    // A case either shortens the good record to size or overwrites bytes at offset, so each
    // refusal has a single cause.
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        size_t size;
    };
    const auto Int = [](int32_t value) {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    // The cut inside a hook table keeps 38 bytes: the mission's 28, a count of 4, one entry of 5
    // and one byte of the second. A hook count of 4 is one more than the three entities, and 64
    // letters fill the event name with no room for its terminator.
    const Case cases[] = {
        {"empty", 0, {}, 0},
        {"cut in the mission's fields", 0, {}, 20},
        {"cut in a hook table", 0, {}, kHooks + 10},
        {"cut in the events", 0, {}, kCurrentEvents + 100},
        {"cut before the last byte", 0, {}, good.size() - 1},
        {"hook count too large", kHooks, Int(4), good.size()},
        {"hook count negative", kHooks, Int(-1), good.size()},
        {"hook count huge", kHooks, Int(0x7fffffff), good.size()},
        {"script index past the table", kHooks + 4, Int(2), good.size()},
        {"script index below -1", kHooks + 4, Int(-2), good.size()},
        {"enabled neither 0 nor 1", kHooks + 8, {2}, good.size()},
        {"object count", kObjects + 8, Int(1), good.size()},
        {"event count 51", kCurrentEvents, Int(51), good.size()},
        {"event count -1", kCurrentEvents, Int(-1), good.size()},
        {"unterminated event name", kCurrentEvents + 4, std::vector<uint8_t>(64, 'x'), good.size()},
        {"pool warning 2", good.size() - 1, {2}, good.size()},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad(good.begin(), good.begin() + std::min(c.size, good.size()));
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.offset);
        // Time and a hook are changed so that the running state differs from the good record. A
        // load that copied some fields before refusing would then show up in the comparison.
        aiMission::GetInstance()->Update(3.0f);
        Scripts().SetHookEnabled(aiScriptHook_Dying, 1, false);
        const std::vector<uint8_t> before = Save();
        twLogCapture log;
        EXPECT_FALSE(Load(bad)) << c.what;
        EXPECT_EQ(Save(), before) << c.what;
        EXPECT_NE(log.Text().find("refused"), std::string::npos) << c.what;
        Scripts().SetHookEnabled(aiScriptHook_Dying, 1, true);
    }
}

// The record is taken at 5 seconds and the mission then goes on to 10, so the mission time alone
// tells whether a restore took place.
TEST_F(aiScriptCheckpointTest, ARestoreRunsRestoreLuaTwiceAfterChecking)
{
    aiMission::GetInstance()->Update(5.0f);
    const std::vector<uint8_t> record = Save();
    // The global runs goes up by one each time the chunk is run, and Runs hands the count to the
    // test.
    const std::string text = "runs = (runs or 0) + 1\nfunction Runs() return runs end\n" + std::string(kFireEvent);
    aiMission::GetInstance()->Update(5.0f);

    // Refused: text that does not compile, a binary chunk, a record of another size.
    const std::string broken = "function (";
    // Lua marks a precompiled chunk by the escape byte 0x1b followed by "Lua". The hex escape ends
    // before the L, which is not a hex digit.
    const std::string binary = "\x1bLua";
    std::vector<uint8_t> longer = record;
    longer.push_back(0);
    twLogCapture log;
    EXPECT_FALSE(aiScriptManager_RestoreCheckpoint(*aiMission::GetInstance(), record.data(), uint32_t(record.size()),
                                                   broken.c_str(), broken.size()));
    EXPECT_NE(log.Text().find("\"Restore.lua\" does not compile"), std::string::npos);
    EXPECT_FALSE(aiScriptManager_RestoreCheckpoint(*aiMission::GetInstance(), record.data(), uint32_t(record.size()),
                                                   binary.c_str(), binary.size()));
    EXPECT_FALSE(aiScriptManager_RestoreCheckpoint(*aiMission::GetInstance(), longer.data(), uint32_t(longer.size()),
                                                   text.c_str(), text.size()));
    // After three refusals the time is still 10 and no restore script is set, so both the text and
    // the record are checked before either is applied.
    EXPECT_EQ(aiMission::GetInstance()->GetMissionTime(), 10.0);
    EXPECT_EQ(Scripts().GetRestoreScript(), -1);
    // The running state kept its functions.
    EXPECT_TRUE(Lua().CallFunction("FireEvent", "s", "still"));

    ASSERT_TRUE(aiScriptManager_RestoreCheckpoint(*aiMission::GetInstance(), record.data(), uint32_t(record.size()),
                                                  text.c_str(), text.size()));
    EXPECT_EQ(aiMission::GetInstance()->GetMissionTime(), 5.0);
    EXPECT_NE(Scripts().GetRestoreScript(), -1);
    EXPECT_TRUE(Lua().AreFunctionsBound());
    int32_t runs = 0;
    ASSERT_TRUE(Lua().CallFunction("Runs", ">i", &runs)) << Lua().GetErrorMessage();
    // The first run turns nil into 1 and the second makes it 2, so both runs share the same
    // globals. A single run would give 1.
    EXPECT_EQ(runs, 2);
}
