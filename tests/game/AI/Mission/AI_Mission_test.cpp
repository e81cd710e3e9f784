/*
 * Drives the mission singleton through its outcomes and checks what each one leaves behind in the
 * log, the meta values, the profile, the rewards, the HUD, speech and the game state. The main
 * fixture builds a small world around the mission, and its tests call the mission directly,
 * through Lua scripts, through a replayed pipe or through the in-game flow. Much of the state read
 * back lives in other singletons that outlast a mission, so tests that recreate the mission reset
 * that state or compare against counts taken beforehand. The remaining tests load a written
 * database to check the team counts and create the mission through its database type.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Mission/AI_Mission.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_MissionTestSupport.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/RMB_RumbleEffect.h"
#include "Input/RMB_Rumbler.h"
#include "Input/TW_InputManager.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "Metagame/InGame/ME_InGameFlow.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_PlayerManager.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "TW_LeaderboardRows.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Sound/SO_SpeechManager.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

// A mission of four entities (the player, an Allied and an Axis aircraft, a Hostile vehicle)
// with the meta values, the profile, the HUD, speech and rewards it reports to.
class aiMissionTest : public EntityManagerTest
{
protected:
    // The base fixture comes first, then the singletons the mission reports to, and Build runs
    // last, once the entities and the player's id are set.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        // This is the name the completion tests find again in the profile record and in the reward
        // manager.
        fwMetaValues::GetInstance()->SetMetaValue("feCurrentMission", "bridges");
        mePlayerProfileManager::CreateInstance(0);
        meRewardManager::CreateInstance();
        gfxHUDManager::CreateInstance();
        soSpeechManager::CreateInstance();
        // The order matters because tests address entities by index: 0 is the player, 1 the other
        // Allied aircraft, 2 the Axis aircraft that is given a placement id, and 3 the Hostile
        // vehicle.
        Add({aiEntityType_PlayerAircraft})->team = aiTeam_Allies;
        Add({aiEntityType_ComplexAIAircraft})->team = aiTeam_Allies;
        Add({aiEntityType_ComplexAIAircraft})->team = aiTeam_Axis;
        Add({aiEntityType_ComplexVehicle})->team = aiTeam_Hostile;
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
    }
    // The base fixture is torn down first, while the singletons made here still exist; these then
    // go in the reverse of the order SetUp created them.
    void TearDown() override
    {
        EntityManagerTest::TearDown();
        soSpeechManager::DestroyInstance();
        gfxHUDManager::DestroyInstance();
        meRewardManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }

    // Looks the singleton up on every call, so a test may destroy and recreate the mission without
    // holding a stale reference.
    static aiMission& Mission() { return *aiMission::GetInstance(); }
    static std::string LastStatus() { return fwMetaValues::GetInstance()->GetMetaValue("feLastMissionStatus"); }
    // Returns the profile's own list rather than a copy, so each call shows the records as they
    // are at that moment.
    static const std::vector<mePlayerProfile::MissionRecord>& Completions()
    {
        return mePlayerProfileManager::GetInstance()->GetProfile()->GetMissionRecords();
    }
    static uint32_t RewardedCompletions() { return meRewardManager::GetInstance()->GetMissionCompletionCount(); }

    twScopedEnvironment m_environment{{"tests"}};
};

// The first Complete leaves the status Completed, and the second finds it so and does nothing: one
// log line, one profile record and one reward, despite the different argument.
TEST_F(aiMissionTest, CompleteRunsOnce)
{
    mePlayerProfileManager::GetInstance()->GetProfile()->SetDifficulty(2);
    twLogCapture log;
    Mission().Complete(1);
    Mission().Complete(0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Complete!\n"), 1);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].name, "bridges");
    // The array has a slot per difficulty and only the one played is marked: difficulty 2 sets the
    // third slot.
    EXPECT_EQ(Completions()[0].completed, (std::array<uint8_t, 3>{0, 0, 1}));
    EXPECT_EQ(RewardedCompletions(), 1u);
    EXPECT_EQ(meRewardManager::GetInstance()->GetLastCompletedMission(), "bridges");
    EXPECT_EQ(meRewardManager::GetInstance()->GetLastCompletedDifficulty(), 2);
    EXPECT_EQ(LastStatus(), "Complete");
    EXPECT_EQ(meGameState::GetInstance()->GetMissionEndState(), aiMissionEndState_Completed);
    EXPECT_FALSE(meGameState::GetStatistics()->AreLeaderboardRowsWritten()) << "no leaderboard outside network games";
}

// Completing a mission must silence the controller in use, so the port is made active and the
// effect started before Complete is called.
TEST_F(aiMissionTest, CompleteStopsTheActivePortsRumble)
{
    twInputManager::CreateInstance();
    twInputManager::GetInstance()->ApplyInputSignals(ctlInputSignals());
    rmbRumbler* rumbler = twInputManager::GetInstance()->GetRumbler();
    ASSERT_NE(rumbler, nullptr);
    rmbRumbleEffect effect;
    meGameState_SetActiveControllerPort(0);
    ASSERT_EQ(rumbler->Play(&effect, 1.0f), 0);
    Mission().Complete(0);
    EXPECT_FALSE(rumbler->IsPlaying(&effect, 0));
    // The active port is global state, so it goes back to none before the input manager is
    // destroyed.
    meGameState_SetActiveControllerPort(-1);
    twInputManager::DestroyInstance();
}

// With the player's entity flagged as dying, a single-player Complete is refused outright: the
// status stays Running and nothing is logged, recorded or written to the meta value.
TEST_F(aiMissionTest, APlayerGoingDownKeepsASinglePlayerMissionRunning)
{
    m_manager->GetEntity(0)->m_stateFlags |= aiEntityFlag_Dying;
    twLogCapture log;
    Mission().Complete(1);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Running);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Complete"), 0);
    EXPECT_TRUE(Completions().empty());
    EXPECT_EQ(LastStatus(), "");

    // In a network game the same call completes, with no profile record.
    meGameState::GetInstance()->SetNetworkGame(true);
    // The dying flag is still set here; only the network flag has changed, and that is enough to
    // let the completion through.
    Mission().Complete(0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
    EXPECT_TRUE(Completions().empty());

    Mission().Fail("again");
    Mission().Complete(0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
    meGameState::GetInstance()->SetNetworkGame(false);
}

// A network game's end outside the local network, completed or failed (once its end's wait is
// over), hands the leaderboard manager a row per active player, once per game however often it
// ends; a local-network game writes none.
TEST_F(aiMissionTest, ANetworkGamesEndWritesItsLeaderboardRowsOutsideTheLocalNetwork)
{
    meGameState* state = meGameState::GetInstance();
    meStatisticsCollector* statistics = state->GetStatisticsCollector();
    statistics->RegisterPlayer(0, 0, 1);
    statistics->AddToPlayerStatistic(0, meStatistic_Kills, 2.0f);
    // The 64-bit id carries two numbers that the row reports separately: the low half, 2, becomes
    // the player key and the high half, 3, the player value.
    ngPlayerManager::CreateInstance()->AddPlayer(0, 0x0000000300000002ull, 0, "pilot");
    ngUiLeaderboardManager::CreateInstance();
    // Stands in for the real online check so that rows are handed over; it is cleared at the end
    // because it is set statically and would outlast this test.
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    twLeaderboardRowsSeen seen;
    state->SetNetworkGame(true);
    // Four passes: completed and failed, each on the local network first and then online. Only the
    // two online passes add a row.
    for (const bool failed : {false, true})
        for (const bool lan : {true, false})
        {
            SCOPED_TRACE(std::string(lan ? "local network" : "online") + (failed ? ", failed" : ", completed"));
            // A new mission starts out Running, but the end state and the rows-written flag belong
            // to the game state and its statistics, so they are reset by hand. With the flag left
            // set, the second online pass would write no row.
            aiMission::DestroyInstance();
            aiMission::CreateInstance();
            state->SetMissionEndState(0);
            state->NetworkLANMode = lan;
            statistics->SetLeaderboardRowsWritten(false);
            // The seen rows pile up over the passes, so each pass is measured from the count
            // before it: the first online pass goes from 0 to 1, the second from 1 to 2.
            const size_t before = seen.Rows().size();
            if (failed)
            {
                // Its rows wait for the statistics' sync, as a completed match's do.
                Mission().Fail("out of time");
                EXPECT_EQ(seen.Rows().size(), before);
                // Ten seconds is the point at which the wait ends even though the statistics have
                // not synchronised, which is what the false says.
                EXPECT_TRUE(meInGameFlow_UpdateNetworkEnd(10.0, false));
                ASSERT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
            }
            else
            {
                Mission().Complete(0);
                ASSERT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
            }
            // Ending the same game again must add no row, whatever these calls do to the status.
            Mission().Fail("again");
            Mission().Complete(0);
            const auto& rows = seen.Rows();
            ASSERT_EQ(rows.size(), before + (lan ? 0u : 1u));
            if (!lan)
            {
                EXPECT_EQ(rows.back().playerKey, 2);
                EXPECT_EQ(rows.back().playerValue, 3);
                ASSERT_EQ(rows.back().values.size(), 32u);
                // The two kills added to the statistics above come out in the first of the row's
                // 32 values.
                EXPECT_EQ(rows.back().values[0], 2.0f);
            }
        }
    // These settings live outside the mission, so they are put back before the managers go and the
    // statistics are cleared.
    state->SetMissionEndState(0);
    state->NetworkLANMode = false;
    state->SetNetworkGame(false);
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
    ngUiLeaderboardManager::DestroyInstance();
    ngPlayerManager::DestroyInstance();
    statistics->ResetAll();
}

// An empty reason and a null one give the same line, without the trailing dash; only real text is
// appended. Every failure also sends one "failed" flow signal, stops speech once and updates the
// objective message once.
TEST_F(aiMissionTest, FailLogsTheReason)
{
    struct Case
    {
        const char* reason;
        const char* line;
    };
    gfxHUDManager::GetInstance()->AddElement("ObjectiveMessage");
    for (const Case& c : {Case{"", "Mission Status - Mission Failed\n"}, Case{nullptr, "Mission Status - Mission Failed\n"},
                          Case{"You cheated!", "Mission Status - Mission Failed - You cheated!\n"}})
    {
        aiMission::DestroyInstance();
        aiMission::CreateInstance();
        // The game state and the speech manager outlive the recreated mission, so their counters
        // keep rising and each pass expects exactly one more than it started with.
        const uint32_t signals = meGameState::GetInstance()->GetFlowSignalCount();
        const uint32_t stops = soSpeechManager::GetInstance()->GetStopAllCount();
        twLogCapture log;
        Mission().Fail(c.reason);
        const std::vector<std::string> lines = log.Take();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.line), std::string::npos) << lines.back();
        EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
        EXPECT_EQ(meGameState::GetInstance()->GetFlowSignalCount(), signals + 1);
        EXPECT_STREQ(meGameState::GetInstance()->GetLastFlowSignal(), "failed");
        EXPECT_EQ(soSpeechManager::GetInstance()->GetStopAllCount(), stops + 1);
        EXPECT_EQ(LastStatus(), "Failed");
        // The element's updates and the speech stops both start at zero and rise by one per
        // failure, so one number serves for both: 1, 2 and 3 over the three passes.
        EXPECT_EQ(gfxHUDManager::GetInstance()->FindElement("ObjectiveMessage")->GetUpdateCount(), stops + 1);
    }
}

TEST_F(aiMissionTest, AFailedNetworkMissionEndsTheMatchAndASinglePlayerOneWaitsForItsPause)
{
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network" : "single player");
        aiMission::DestroyInstance();
        aiMission::CreateInstance();
        meGameState* state = meGameState::GetInstance();
        // Clears the end state a previous pass may have left, since recreating the mission does
        // not touch the game state.
        state->SetMissionEndState(0);
        state->SetNetworkGame(network);
        const uint32_t signals = state->GetFlowSignalCount();
        Mission().Fail("out of time");
        // The network match ends as a completed one does (no failure pause to wait in).
        EXPECT_EQ(Mission().GetStatus(), network ? aiMissionStatus_NetworkEnded : aiMissionStatus_Failed);
        // The status alone reads as an ended match, so the mission remembers separately that it
        // was lost. That is why the wait below finishes as Failed, where an ordinary match
        // finishes as Completed.
        EXPECT_EQ(Mission().HasNetworkMatchFailed(), network);
        // Only the single-player failure sends a flow signal; the network one goes through the end
        // state instead.
        EXPECT_EQ(state->GetFlowSignalCount(), signals + (network ? 0u : 1u));
        EXPECT_EQ(state->GetMissionEndState(), network ? aiMissionEndState_NetworkEnded : 0);
        EXPECT_EQ(LastStatus(), "Failed");
        if (network)
        {
            // Its end's wait over, the match is left failed.
            EXPECT_TRUE(meInGameFlow_UpdateNetworkEnd(10.0, false));
            EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
            EXPECT_EQ(state->GetMissionEndState(), aiMissionEndState_Left);
            EXPECT_EQ(LastStatus(), "Failed");
        }
    }
    meGameState::GetInstance()->SetMissionEndState(0);
    meGameState::GetInstance()->SetNetworkGame(false);
}

// BeginFail sets the status and the meta value but writes no failure line and sends no flow
// signal. Because the status is then already Failed, a later Fail returns without doing either.
TEST_F(aiMissionTest, FailAfterBeginFailDoesNothing)
{
    meGameState::GetInstance()->SetSoundEnabled(false);
    twLogCapture log;
    Mission().BeginFail();
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
    EXPECT_EQ(LastStatus(), "Failed");
    EXPECT_EQ(soSpeechManager::GetInstance()->GetStopAllCount(), 0u);
    Mission().Fail("late");
    EXPECT_EQ(twCountOf(log.Text(), "Mission Failed"), 0);
    EXPECT_EQ(meGameState::GetInstance()->GetFlowSignalCount(), 0u);

    // Each outcome checks only its own status.
    Mission().Complete(0);
    // A failed mission can still be completed, and a completed one can still be ended as a network
    // game, because each call refuses only when its own status is already set.
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
    Mission().EndNetworkGame();
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_NetworkEnded);
    EXPECT_EQ(meGameState::GetInstance()->GetMissionEndState(), aiMissionEndState_NetworkEnded);
}

// The first call finds the mission Running and logs the line; the second finds it ended and stays
// quiet. Complete then adds its own status line, and the last call, coming from Completed, adds
// none, which makes two lines in all.
TEST_F(aiMissionTest, AMatchItsRulesEndSaysSoOnceAndOnlyWhileRunning)
{
    twLogCapture log;
    ASSERT_EQ(Mission().GetStatus(), aiMissionStatus_Running);
    Mission().EndNetworkGame();
    Mission().EndNetworkGame();
    // A completed mission's network end adds no status of its own.
    Mission().Complete(0);
    Mission().EndNetworkGame();
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Ended - the match is over\n"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - "), 2);
}

TEST_F(aiMissionTest, LivingCountsFollowDeathsRespawnsAndMoves)
{
    // The counts are set by hand so that the arithmetic below does not depend on the fixture's
    // entities.
    Mission().aliveCounts[aiTeam_Allies] = 2;
    Mission().aliveCounts[aiTeam_Axis] = 1;
    Mission().aliveCounts[aiTeam_Hostile] = 1;
    Mission().OnEntityDying(1, aiTeam_Allies);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Allies), 1);
    Mission().OnEntityRespawned(1, aiTeam_Allies);
    Mission().OnEntityRespawned(5, 4);
    // One death and one respawn bring the Allies from 2 to 1 and back to 2; the respawn reported
    // for team 4 does not change their count.
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Allies), 2);
    // A move takes one from the old team and gives it to the new one, so Axis goes from 1 to 0 and
    // Neutral from 0 to 1.
    Mission().MoveEntityBetweenTeams(aiTeam_Axis, aiTeam_Neutral);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Axis), 0);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Neutral), 1);

    // Neutral 1, Allies 2, Axis 4, Hostile 1; Hostile counts for everyone, itself included.
    Mission().aliveCounts[aiTeam_Axis] = 4;
    struct Case
    {
        aiTeam team;
        int32_t enemies;
    };
    // Allies face Axis 4 plus Hostile 1, making 5; Axis face 2 plus 1, making 3; Neutral face only
    // the Hostile 1; Hostile face all four teams, 1 + 2 + 4 + 1, making 8. Neutrals are enemies to
    // Hostile alone.
    for (const Case& c : {Case{aiTeam_Neutral, 1}, Case{aiTeam_Allies, 5}, Case{aiTeam_Axis, 3}, Case{aiTeam_Hostile, 8}})
        EXPECT_EQ(Mission().CountLivingEnemies(c.team), c.enemies) << c.team;
}

// 216000 steps of a sixtieth of a second make one hour. A float total would round at every step,
// and by this size the errors would add up to far more than the 0.01 allowed.
TEST_F(aiMissionTest, ClockKeepsDoublePrecision)
{
    for (int32_t step = 0; step < 216000; ++step)
        Mission().Update(1.0f / 60.0f);
    EXPECT_NEAR(Mission().GetMissionTime(), 3600.0, 0.01);
}

TEST_F(aiMissionTest, SerialiseRestoresStatusClockAndCounts)
{
    Mission().Update(2.5f);
    Mission().aliveCounts[aiTeam_Axis] = 7;
    // A negative count has to survive the round trip as well, so the value must be stored signed
    // and not clamped.
    Mission().aliveCounts[aiTeam_Hostile] = -1;
    Mission().BeginFail();
    // One Serialise method serves for sizing, saving and loading, so the size measured here is
    // exactly what the buffer must hold and the fields are read in the order they were written.
    utlSerialSizer sizer;
    Mission().Serialise(sizer);
    // The script-state record of a mission without hook tables or objects: ten and twelve
    // empty counts, two event buffers, the memory accounting.
    EXPECT_EQ(sizer.GetSize(), 4u + 8u + 16u + (10u + 12u) * 4u + 2u * (4u + 3200u) + 17u);
    std::vector<uint8_t> buffer(sizer.GetSize());
    utlSerialSaver saver(buffer.data(), uint32_t(buffer.size()));
    Mission().Serialise(saver);
    EXPECT_FALSE(saver.HasFailed());

    // Moves the clock, the status and a count away from the saved values, so the checks below pass
    // only if loading overwrites them.
    Mission().Update(10.0f);
    Mission().Complete(0);
    Mission().aliveCounts[aiTeam_Axis] = 0;
    utlSerialLoader loader(buffer.data(), uint32_t(buffer.size()));
    Mission().Serialise(loader);
    EXPECT_FALSE(loader.HasFailed());
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
    // Exact comparison works because 2.5 has an exact binary form.
    EXPECT_EQ(Mission().GetMissionTime(), 2.5);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Axis), 7);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Hostile), -1);
}

TEST_F(aiMissionTest, ScriptCallsCarryPlacementIds)
{
    // Scripts know entities by placement id, not by index, so index 2 must reach them as 77.
    m_entities[2]->m_placementID = 77;
    LuaScriptEngine& engine = *luaScriptEnvironment::CreateInstance(-1)->GetEngine();
    const char* script = "calls = {}\n"
                         "function On_FlareLanded_Bridge(id, x, y, z)\n"
                         "  calls[#calls + 1] = string.format('flare %d %g %g %g', id, x, y, z) end\n"
                         "function On_ObjectiveFinished(id, a, b)\n"
                         "  calls[#calls + 1] = string.format('objective %d %d %d', id, a, b) end\n"
                         "function Calls() return table.concat(calls, ';') end\n";
    ASSERT_TRUE(engine.RunChunk("calls", script, uint32_t(std::strlen(script)))) << engine.GetErrorMessage();
    Mission().OnFlareLanded(2, maVector3D(1.5f, -2.0f, 300.25f));
    // Neither -1 nor 999 names an entity here, and the script is still called for both, with -1 as
    // the id.
    Mission().OnFlareLanded(-1, maVector3D(0.0f, 0.0f, 0.0f));
    Mission().OnFlareLanded(999, maVector3D(0.0f, 0.0f, 0.0f));
    Mission().OnObjectiveFinished(2, 4, 5);
    // A job's report of a finished order reaches the mission when its pipe is replayed; a
    // record of another size is only noted.
    vnPipe pipe;
    vnPipe_Create(&pipe, 256);
    {
        // The inner block limits the binding to the two calls, which are written into the pipe;
        // nothing reaches the script until the replay below.
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityManager, {pipe.buffer, pipe.capacity});
        const int32_t record[3] = {2, 6, 7};
        aiEntityManagerInvoke::ObjectiveFinished(record, sizeof(record));
        // Passes 8 bytes where a full record has 12. It still counts as a record and as handled,
        // but makes no script call, so only one objective comes from the pipe.
        aiEntityManagerInvoke::ObjectiveFinished(record, 8);
    }
    const aiReplayCounts counts = aiReplayEntityManagerPipe(&pipe);
    vnPipe_Destroy(&pipe);
    EXPECT_EQ(counts.records, 2);
    EXPECT_EQ(counts.handled, 2);
    const char* calls = nullptr;
    ASSERT_TRUE(engine.CallFunction("Calls", ">s", &calls)) << engine.GetErrorMessage();
    // Five calls in the order made: three flares, the direct objective and the replayed one.
    EXPECT_STREQ(calls, "flare 77 1.5 -2 300.25;flare -1 0 0 0;flare -1 0 0 0;objective 77 4 5;objective 77 6 7");
    luaScriptEnvironment::DestroyInstance();
}

// The script environment sees the same arguments, and the script functions reach the mission.
TEST_F(aiMissionTest, ScriptsCompleteFailAndReadTheClock)
{
    dbObjectManager* objects = dbObjectManager::Instance();
    crStringTableManager::CreateInstance()->SetFolder(objects->GetRootFolder()->CreateFolderPath("stringtables_test"));
    crStringTable* table = new crStringTable();
    table->SetName("mission");
    // The script passes this key to Mission_Failed, and the log must show the text it stands for.
    table->AddEntry("FAIL_BRIDGE", "The bridge was lost");
    ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));

    luaScriptEnvironment& environment = *luaScriptEnvironment::CreateInstance(0);
    const char* script = "function On_FlareLanded_Bridge(id, x, y, z) flare = {id, x, y, z} end\n"
                         "function Run() elapsed = GetElapsedTime(); failed = Mission_Failed('FAIL_BRIDGE') end\n";
    luaCompiledScript compiled;
    ASSERT_TRUE(environment.CompileScript("mission", script, &compiled, false));
    // Lua looks up global functions when they are called, so these have to be registered before
    // Run is called. The functions the script defines stay usable after the compiled script is
    // freed.
    aiScriptFunctions_RegisterAll(environment.GetEngine());
    ASSERT_TRUE(environment.RunScript(&compiled));
    environment.FreeScript(&compiled);
    LuaScriptEngine& engine = *environment.GetEngine();

    Mission().OnFlareLanded(-1, maVector3D(1.0f, 2.0f, 3.0f));
    const char* check = "assert(flare[1] == -1 and flare[2] == 1 and flare[3] == 2 and flare[4] == 3)";
    EXPECT_TRUE(engine.RunChunk("check", check, uint32_t(std::strlen(check)))) << engine.GetErrorMessage();

    // A quarter of a second is exact in binary, so the script can compare the elapsed time with
    // ==.
    Mission().Update(0.25f);
    twLogCapture log;
    EXPECT_TRUE(environment.CallFunction("Run", ""));
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed - The bridge was lost\n"), 1);
    const char* result = "assert(failed == true and elapsed == 0.25)";
    EXPECT_TRUE(engine.RunChunk("result", result, uint32_t(std::strlen(result)))) << engine.GetErrorMessage();

    const char* complete = "done = Mission_Complete()";
    EXPECT_TRUE(engine.RunChunk("complete", complete, uint32_t(std::strlen(complete))));
    // The script's completion goes through although the mission had already failed, and it earns
    // the usual single record and reward.
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(RewardedCompletions(), 1u);

    luaScriptEnvironment::DestroyInstance();
    crStringTableManager::DestroyInstance();
    // The table's folder was created under the shared root folder, so the object manager is
    // emptied for the tests that follow.
    objects->Clear();
}

// Initialise counts the living entities of the spec's entity placements by team.
class aiMissionInitialiseTest : public twMissionFixture
{
};

// Four placements give one Allied, two Axis and one Hostile entity, so the Allies have 2 + 1 = 3
// living enemies.
TEST_F(aiMissionInitialiseTest, CountsTheEntityPlacementsByTeam)
{
    const std::vector<twMissionActor> actors = {{gfxSwarmActorType_Plane, "Spitfire", 1}};
    WriteDatabase({{100, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0},
                   {101, 1, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 0},
                   {102, 2, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 0},
                   {103, 3, aiEntityType_SimpleAIAircraft, aiTeam_Hostile, 0}},
                  &actors);
    ASSERT_NE(LoadMission("", ""), nullptr);
    aiMission::CreateInstance();
    // A stale count is planted first: Initialise must start again from zero, not add to what is
    // there.
    aiMission::GetInstance()->aliveCounts[aiTeam_Neutral] = 9;
    aiMission::GetInstance()->Initialise(spec);
    const aiMission& mission = *aiMission::GetInstance();
    EXPECT_EQ(mission.GetLivingCount(aiTeam_Neutral), 0);
    EXPECT_EQ(mission.GetLivingCount(aiTeam_Allies), 1);
    EXPECT_EQ(mission.GetLivingCount(aiTeam_Axis), 2);
    EXPECT_EQ(mission.GetLivingCount(aiTeam_Hostile), 1);
    EXPECT_EQ(mission.CountLivingEnemies(aiTeam_Allies), 3);
    EXPECT_TRUE(aiMission::GetInstance()->GetScriptManager().IsInitialised());
    aiMission::DestroyInstance();
}

// The database type "aiMission" makes and deletes the singleton.
TEST(aiMissionType, CreatesAndDestroysTheSingleton)
{
    dbObjectType* type = aiMission::GetStaticObjectType();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetTypeName(), "aiMission");
    EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject");
    ASSERT_NE(type->GetCreateFunction(), nullptr);
    // The create function returns the singleton itself, so destroying that object through the type
    // also clears the instance, and no separate DestroyInstance is needed.
    dbNamedObject* made = type->GetCreateFunction()(type, nullptr, nullptr);
    EXPECT_EQ(made, static_cast<dbNamedObject*>(aiMission::GetInstance()));
    type->DestroyInstance(made, false);
    EXPECT_EQ(aiMission::GetInstance(), nullptr);
}

TEST_F(aiMissionTest, TheInGameFlowFailsAndEndsNetworkGames)
{
    // Other signals leave the mission running; the player's death and a failure fail it.
    meInGameFlow_OnMissionEndSignal("continue");
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Running);
    meInGameFlow_OnMissionEndSignal("death");
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
    meInGameFlow_OnMissionEndSignal("failed");
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
    // The flow is reacting to a signal here, so failing the mission this way must not send another
    // one.
    EXPECT_EQ(meGameState::GetInstance()->GetFlowSignalCount(), 0u);

    meGameState::GetInstance()->SetNetworkGame(true);
    // No match has been ended yet, so even a long, synchronised wait finishes nothing.
    EXPECT_FALSE(meInGameFlow_UpdateNetworkEnd(60.0, true));
    Mission().EndNetworkGame();
    struct Case
    {
        double seconds;
        bool synchronised;
        bool completes;
    };
    // A synchronised match completes from 2 seconds on, an unsynchronised one only from 10. The
    // cases sit on both sides of each limit: 1.9 and 9.9 keep waiting, 2.0 and 10.0 complete.
    for (const Case& c : {Case{1.9, true, false}, Case{9.9, false, false}, Case{2.0, true, true}, Case{10.0, false, true}})
    {
        // Puts the match back into its ended status after a pass that completed it, so the last
        // case waits from the same point as the others.
        Mission().EndNetworkGame();
        EXPECT_EQ(meInGameFlow_UpdateNetworkEnd(c.seconds, c.synchronised), c.completes) << c.seconds;
        EXPECT_EQ(Mission().GetStatus() == aiMissionStatus_Completed, c.completes) << c.seconds;
        // The end state is restored as well, since a pass that completes may have moved it on.
        meGameState::GetInstance()->SetMissionEndState(aiMissionEndState_NetworkEnded);
    }
}
