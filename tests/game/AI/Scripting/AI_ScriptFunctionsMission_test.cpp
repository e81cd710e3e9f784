/*
 * Drives the mission family of script functions through a real Lua engine and checks both the
 * answer a script gets and the state left behind in the game's managers. Each call is handed over
 * as Lua text and its result is compared as text, so expected values are written the way Eval
 * prints them. Refused calls are checked through the on-screen report list and through captured
 * log text. One fixture builds a single-player mission; a second derives from it and turns that
 * mission into a network game with two occupied player slots. The managers are shared singletons,
 * so SetUp must create them before a script runs and TearDown must empty or destroy them before
 * the next test.
 */
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI_NetworkTestSupport.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "TW_MatchLobby.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_LuaTestCalls.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "TW_TestSupport.h"
#include "Metagame/Simulation/ME_Difficulty.h"

// A mission of four entities (0 the player's aircraft, 1 an AI aircraft, 2 a building, 3 a
// vehicle; placement ids 100 + index) with the profile, statistics, network variables, event
// queue and on-screen report list the mission functions talk to, and a script engine with the
// function table bound.
class aiScriptMissionFunctions : public EntityManagerTest
{
protected:
    // The order matters: managers first, then the entities with their ids, then Build, then the
    // statistics records, and the script engine last, so whatever a bound function reaches exists
    // before a script can call it.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        dsDebugMessage::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        aiNetworkGameVariables::CreateInstance();
        evEventManager::CreateInstance();
        evEventManager::GetInstance()->AddListener(evEventType_StatisticChange, &OnStatisticChange);
        // The list is a static that outlives a single test; without this, a test that counts
        // changes would also count those of the test before it.
        StatisticChanges().clear();
        aiNetwork_ClearPlayers();
        Add({aiEntityType_PlayerAircraft});
        Add({aiEntityType_ComplexAIAircraft});
        // Has to be a real aiBuildingEntity because the crosshair test casts it back to that type.
        // Its entityID 2 is also its position in m_entities, and the statistics records below use
        // that position as the entity id.
        auto building = std::make_unique<aiBuildingEntity>();
        building->type = aiEntityType_Building;
        building->entityID = 2;
        building->SetStatus(aiPlacementStatus_Active);
        m_entities.push_back(std::move(building));
        Add({aiEntityType_ComplexVehicle});
        // Scripts address an entity by placement id while the C++ side uses its index: 101 in a
        // Lua call is entity 1 in GetStatistic, GetEntity and the statistic events.
        for (size_t i = 0; i < m_entities.size(); ++i)
            m_entities[i]->m_placementID = int32_t(100 + i);
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
        // Every entity has its statistics; the player's aircraft owns the local slot.
        meStatisticsCollector& statistics = *meGameState::GetStatistics();
        statistics.ResetAll();
        for (size_t i = 0; i < m_entities.size(); ++i)
            statistics.CreateEntityRecord(int32_t(i));
        statistics.RegisterLocalPlayer(0, 1);
        m_engine = std::make_unique<LuaScriptEngine>();
        m_lua = m_engine->GetState();
        // Each entry of the function table has to be bound. A fatal failure in SetUp makes the
        // test framework skip the test body, so no test runs with a partly filled engine.
        ASSERT_EQ(size_t(aiScriptFunctions_RegisterAll(m_engine.get())), aiScriptFunctions_GetCount());
    }
    // The engine goes first, while the objects its bound functions reach still exist; the managers
    // created in SetUp go last, after the base fixture has taken down the entities and the
    // mission.
    void TearDown() override
    {
        m_engine.reset();
        // The collector is emptied, not destroyed, so records and totals would otherwise carry
        // over into the next test.
        meGameState::GetStatistics()->ResetAll();
        EntityManagerTest::TearDown();
        aiNetwork_ClearPlayers();
        evEventManager::DestroyInstance();
        aiNetworkGameVariables::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        dsDebugMessage::DestroyInstance();
    }

    // Runs the text as a chunk; a failure leaves its message in m_error.
    bool RunChunk(const std::string& code) { return twLuaRunChunk(m_engine.get(), code, m_error); }
    // Runs the text as a chunk; false with the message printed when it fails.
    bool Run(const std::string& code) { return twLuaRun(m_engine.get(), code); }
    // The value of a Lua expression, as text: numbers as %.9g, other values through tostring;
    // "<error>" when the expression raises an error.
    std::string Eval(const std::string& expression) { return twLuaEvalValue(m_engine.get(), expression, &m_error); }
    // The message of the error the code raises; empty when it runs.
    std::string ErrorOf(const std::string& code) { return RunChunk(code) ? std::string() : m_error; }
    static std::vector<std::string> Reports() { return twScriptReports(); }
    static std::string LastReport() { return twScriptLastReport(); }
    // A static because the listener below is a plain function without a fixture object; it
    // therefore needs a place it can reach without one.
    static std::vector<evEvent_StatisticChange>& StatisticChanges()
    {
        static std::vector<evEvent_StatisticChange> changes;
        return changes;
    }
    // Called while events are dispatched, not when they are raised. It stores a copy, so tests can
    // read the change after the dispatch has ended.
    static void OnStatisticChange(const void* payload)
    {
        StatisticChanges().push_back(*static_cast<const evEvent_StatisticChange*>(payload));
    }
    static mePlayerProfile& Profile() { return *mePlayerProfileManager::GetInstance()->GetProfile(); }

    // As the first member it is in place before SetUp runs and is destroyed after TearDown and
    // after the members below it, which go in reverse order of declaration.
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    std::unique_ptr<LuaScriptEngine> m_engine;
    lua_State* m_lua = nullptr;
    // Holds the message of a chunk or expression that failed. ErrorOf reads it only after RunChunk
    // has returned false, so an older message is not mistaken for a new one.
    std::string m_error;
};

TEST_F(aiScriptMissionFunctions, TheFamilyHasItsFiftyTwoFunctions)
{
    // Adding a function to the family or moving one out of it means changing this number too.
    EXPECT_EQ(aiScriptFunctions_GetMissionFamily().size(), 52u);
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetMissionFamily())
        EXPECT_EQ(entry.family, aiScriptFamily_Mission) << entry.name;
    // The mission no longer binds functions of its own.
    ASSERT_NE(aiScriptFunctions_Find("Mission_Complete"), nullptr);
    // The argument count is enforced when a script calls: later tests pass one argument here and
    // two to ResumeIn and expect "Expected 0" and "Expected 3" in the error text.
    EXPECT_EQ(aiScriptFunctions_Find("GetElapsedTime")->argumentCount, 0);
    EXPECT_EQ(aiScriptFunctions_Find("ResumeIn")->argumentCount, 3);
}

// Mission rules land in the running mission's settings; a new mission starts from the defaults.
TEST_F(aiScriptMissionFunctions, MissionRulesAreKeptForTheRunningMission)
{
    // The two literals join into a single chunk; Lua needs no separator between call statements.
    // Two of the rules checked again at the end are set here to the opposite of their defaults, so
    // the reset can be seen.
    ASSERT_TRUE(Run("Mission_SetTakeoffHeight(120.5) Mission_DisableMissionCompleteScreen(true) "
                    "Mission_PlayerDeathEndsMission(true) Mission_DoPlayerDeathEffect(false)"));
    const meMissionSettings& settings = meGameState::GetInstance()->GetMissionSettings();
    EXPECT_FLOAT_EQ(settings.takeoffHeight, 120.5f);
    EXPECT_TRUE(settings.missionCompleteScreenDisabled);
    EXPECT_TRUE(settings.playerDeathEndsMission);
    EXPECT_FALSE(settings.playerDeathEffect);
    // The setter hands nothing back, which Eval shows as nil. Functions such as Mission_Complete
    // answer true instead, so the two kinds are not interchangeable in a script's condition.
    EXPECT_EQ(Eval("Mission_SetTakeoffHeight(1)"), "nil");
    // A Boolean rule given a number is the kind error; the setting stays.
    EXPECT_NE(ErrorOf("Mission_PlayerDeathEndsMission(0)").find("boolean expected"), std::string::npos);
    EXPECT_TRUE(meGameState::GetInstance()->GetMissionSettings().playerDeathEndsMission);

    // The old manager has to go before Build makes the next one. The settings are then fetched
    // anew from the game state: the death rule went true and is false again, the death effect went
    // false and is true again.
    m_manager.reset();
    Build();
    EXPECT_FALSE(meGameState::GetInstance()->GetMissionSettings().playerDeathEndsMission);
    EXPECT_TRUE(meGameState::GetInstance()->GetMissionSettings().playerDeathEffect);
}

TEST_F(aiScriptMissionFunctions, CompleteOnceAndNeverWhileThePlayerIsGoingDown)
{
    // With the player's aircraft dead or dying the call still answers true but the mission keeps
    // running. A script can't tell from the result whether the mission was completed; only the
    // status shows it.
    m_entities[0]->m_stateFlags |= aiEntityFlag_DeadOrDying;
    EXPECT_EQ(Eval("Mission_Complete()"), "true");
    EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Running);

    m_entities[0]->m_stateFlags &= ~aiEntityFlag_DeadOrDying;
    // Capturing starts after the ignored call, so the counts below belong to the two calls that
    // follow: the first completes the mission, the second finds it completed and logs nothing
    // more.
    twLogCapture log;
    EXPECT_EQ(Eval("Mission_Complete()"), "true");
    EXPECT_EQ(Eval("Mission_Complete()"), "true");
    EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Completed);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Complete!\n"), 1);
    // The profile is told once; with no current mission (no meta values here) it refuses the
    // empty name.
    EXPECT_EQ(twCountOf(log.Text(), "SetMissionCompleted() called with an empty missionName"), 1);
    EXPECT_TRUE(Profile().GetMissionRecords().empty());
}

TEST_F(aiScriptMissionFunctions, FailedNamesTheReasonOrNothing)
{
    twLogCapture log;
    // A key no string table has gives an empty reason.
    EXPECT_EQ(Eval("Mission_Failed('NO_SUCH_KEY')"), "true");
    EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Failed);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed\n"), 1);
    // A second failure changes nothing and still answers true. The next search leaves out the line
    // end, so a repeated line that went on with a reason would be counted as well.
    EXPECT_EQ(Eval("Mission_Failed('NO_SUCH_KEY')"), "true");
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed"), 1);
}

TEST_F(aiScriptMissionFunctions, ElapsedTimeIsTheMissionClockInSinglePrecision)
{
    // 0.1f is really about 0.1000000015, so two updates add up to 0.200000003 at nine digits. A
    // clock kept and returned as a double 0.2 would print 0.2 and fail the comparison.
    aiMission::GetInstance()->Update(0.1f);
    aiMission::GetInstance()->Update(0.1f);
    EXPECT_EQ(Eval("GetElapsedTime()"), "0.200000003");
    // A surplus argument is an error here, although Lua itself lets a C function ignore extra
    // arguments.
    EXPECT_NE(ErrorOf("GetElapsedTime(1)").find("Expected 0 parameter(s), received 1\n"), std::string::npos);
}

// Checkpoint text: a sizing pass reserves, the writing pass fills; a piece past the reserve is
// refused whole and reported.
TEST_F(aiScriptMissionFunctions, CheckpointTextIsNeverCut)
{
    EXPECT_EQ(Eval("CheckpointWrite('x = 1', false)"), "true"); // no checkpoint manager: nothing
    meCheckpointManager::CreateInstance();
    meCheckpointManager& checkpoints = *meCheckpointManager::GetInstance();
    // With true as the second argument only the size is added up: "a = 1" and its line end are 6
    // bytes, "b = 22" and its line end are 7, which makes the 13 checked below, and no text is
    // stored yet. The doubled backslash leaves the newline escape for Lua to translate.
    ASSERT_TRUE(Run("CheckpointWrite('a = 1\\n', true) CheckpointWrite('b = 22\\n', true)"));
    EXPECT_EQ(checkpoints.GetLuaReservedSize(), 13u);
    EXPECT_EQ(checkpoints.GetLuaText(), "");
    // The writing pass repeats the same pieces with false and fills the 13 bytes exactly, leaving
    // no room for another piece.
    ASSERT_TRUE(Run("CheckpointWrite('a = 1\\n', false) CheckpointWrite('b = 22\\n', false)"));
    EXPECT_EQ(checkpoints.GetLuaText(), "a = 1\nb = 22\n");

    twLogCapture log;
    // Six more bytes would need 19 of the 13 reserved. The script is still told true; the refusal
    // shows only in the report, the log and IsLuaTextComplete.
    EXPECT_EQ(Eval("CheckpointWrite('c = 3\\n', false)"), "true");
    EXPECT_EQ(checkpoints.GetLuaText(), "a = 1\nb = 22\n");
    EXPECT_EQ(LastReport(), "<script> CheckpointWrite() - 6 bytes do not fit the 13 reserved (13 written)\n\n");
    // The report list logs what it shows; the error log has its own line.
    EXPECT_EQ(twCountOf(log.Text(), "do not fit"), 2);
    // A piece that would fit after a refused one is refused too: the text keeps no hole.
    EXPECT_FALSE(checkpoints.IsLuaTextComplete());
    // Zero bytes would fit anywhere, so this refusal can only come from the earlier one, which
    // stays in force for later pieces.
    EXPECT_FALSE(checkpoints.AppendLuaText("", 0));
    EXPECT_EQ(checkpoints.GetLuaText(), "a = 1\nb = 22\n");
    // Resetting the image lifts the refusal, and the text counts as complete again.
    checkpoints.ResetImage();
    EXPECT_TRUE(checkpoints.IsLuaTextComplete());

    ASSERT_TRUE(Run("CheckpointLUAFinished()"));
    EXPECT_EQ(checkpoints.GetState(), meCheckpointState_ScriptsFinished);
}

// The same request ends in one of two states, depending on the ace kill manager. Without a
// checkpoint manager the call has nothing to ask but still runs without an error.
TEST_F(aiScriptMissionFunctions, TriggerCheckpointWaitsForTheAceKillMode)
{
    ASSERT_TRUE(Run("_TriggerCheckpoint('Saved')")); // no checkpoint manager: nothing requested
    meCheckpointManager::CreateInstance();
    ASSERT_TRUE(Run("_TriggerCheckpoint('Saved')"));
    EXPECT_EQ(meCheckpointManager::GetInstance()->GetState(), meCheckpointState_Requested);
    EXPECT_EQ(meCheckpointManager::GetInstance()->GetLastRequestKind(), 0);

    // With this manager present and its state at 2, the new request moves the checkpoint state
    // from Requested to RequestedAceKill.
    aiAceKillZoneManager::CreateInstance()->state = 2;
    ASSERT_TRUE(Run("_TriggerCheckpoint('Saved')"));
    EXPECT_EQ(meCheckpointManager::GetInstance()->GetState(), meCheckpointState_RequestedAceKill);
    // Destroyed here because the fixture's own TearDown does not do it; left in state 2, it could
    // steer the checkpoint requests of later tests.
    aiAceKillZoneManager::DestroyInstance();
}

TEST_F(aiScriptMissionFunctions, MessagesGoToTheScriptChannel)
{
    twLogCapture log;
    EXPECT_EQ(Eval("ErrorMessage('tank lost')"), "true");
    // ErrorMessage puts its marker in front of the text and _LogMessage passes the text on
    // unmarked; that prefix is what sets the two apart in the report list.
    EXPECT_EQ(LastReport(), "<script> <ERROR>:tank lost\n\n");
    // Once from the report list, once as the information line.
    EXPECT_EQ(twCountOf(log.Text(), "tank lost\n"), 2);
    EXPECT_EQ(Eval("_LogMessage('wave 2')"), "true");
    EXPECT_EQ(LastReport(), "<script> wave 2\n\n");
    // Numbers are Strings too.
    EXPECT_EQ(Eval("_LogMessage(42)"), "true");
    EXPECT_EQ(LastReport(), "<script> 42\n\n");
}

TEST_F(aiScriptMissionFunctions, DifficultyNamesAndSettings)
{
    // An id without a name of its own, such as 7, is answered as Normal and is not an error.
    const struct
    {
        int32_t difficulty;
        const char* name;
    } levels[] = {{0, "Normal"}, {1, "Intermediate"}, {2, "Hard"}, {3, "Multiplayer"}, {7, "Normal"}};
    for (const auto& level : levels)
    {
        Profile().SetDifficulty(level.difficulty);
        EXPECT_EQ(Eval("CurrentDifficulty_GetLevel()"), level.name) << level.difficulty;
    }

    // Static, so the address given to SetDifficultyRecord stays valid after the test body has
    // ended.
    static meDifficulty difficulty;
    // A static keeps its values when the test is repeated in the same process, so it starts again
    // from the defaults here.
    difficulty = meDifficulty();
    // 1.5 and 0.25 are exact in binary, so they come back from Lua as the short texts compared at
    // the end.
    difficulty.ExtraAttackTokensOnPlayer = 3;
    difficulty.PlayerMaxHealthMultiplier = 1.5f;
    difficulty.DamageToPlayerMultiplier = 0.25f;
    // The size of the rate decides, not its sign: -2 counts as recharging, while 0.00000001 is
    // close enough to zero to count as none.
    const struct
    {
        float rate;
        const char* recharges;
    } rates[] = {{10.0f, "1"}, {-2.0f, "1"}, {0.0f, "0"}, {1.0e-8f, "0"}};
    for (const auto& rate : rates)
    {
        difficulty.PlayerHealthRechargeRate = rate.rate;
        meGameState::GetInstance()->SetDifficultyRecord(&difficulty);
        EXPECT_EQ(Eval("CurrentDifficulty_DoesPlayerHealthRecharge()"), rate.recharges) << rate.rate;
    }
    // A number, not a Boolean: 0 is true in Lua.
    EXPECT_EQ(Eval("CurrentDifficulty_DoesPlayerHealthRecharge() and 'yes' or 'no'"), "yes");
    EXPECT_EQ(Eval("CurrentDifficulty_GetExtraAttackTokensOnPlayer()"), "3");
    EXPECT_EQ(Eval("CurrentDifficulty_GetPlayerMaxHealthMultiplier()"), "1.5");
    EXPECT_EQ(Eval("CurrentDifficulty_GetDamageToPlayerMultiplier()"), "0.25");
}

TEST_F(aiScriptMissionFunctions, ProfileRewardsAndInvertedY)
{
    EXPECT_EQ(Eval("CurrentProfile_HasPlaneBeenRewarded('Spitfire')"), "false");
    // The same name twice and then an empty one leave a single entry in the profile: a repeat adds
    // nothing and an empty name is not kept. The lookup below is case-sensitive, so 'spitfire' is
    // not found.
    ASSERT_TRUE(Run("CurrentProfile_SetPlaneRewarded('Spitfire') CurrentProfile_SetPlaneRewarded('Spitfire') "
                    "CurrentProfile_SetPlaneRewarded('')"));
    EXPECT_EQ(Eval("CurrentProfile_HasPlaneBeenRewarded('Spitfire')"), "true");
    EXPECT_EQ(Eval("CurrentProfile_HasPlaneBeenRewarded('spitfire')"), "false");
    EXPECT_EQ(Profile().GetRewardedPlanes(), std::vector<std::string>{"Spitfire"});

    EXPECT_EQ(Eval("Training_IsYAxisInverted()"), "false");
    Profile().SetYAxisInverted(true);
    EXPECT_EQ(Eval("Training_IsYAxisInverted()"), "true");
    // The function returns nothing for a valid number. 'five' can't be converted to one, so the
    // call raises Lua's bad-argument error before any reward is touched.
    EXPECT_EQ(Eval("Reward_UnlockReward(5)"), "nil");
    EXPECT_NE(ErrorOf("Reward_UnlockReward('five')").find("bad argument #1"), std::string::npos);
}

// Statistic ids 0 to 61 only: 62 and negative ids are reported, with 0 as the result.
TEST_F(aiScriptMissionFunctions, StatisticsOfEntitiesAndThePlayer)
{
    // An increment answers with the new total, not with the amount added: 2.5 first, then 2.5 + 1
    // = 3.5. Id 61 is the last one accepted.
    EXPECT_EQ(Eval("_Statistics_IncrementForEntity(101, 61, 2.5)"), "2.5");
    EXPECT_EQ(Eval("_Statistics_IncrementForEntity(101, 61, 1)"), "3.5");
    EXPECT_FLOAT_EQ(meGameState::GetStatistics()->GetStatistic(1, 61), 3.5f);
    EXPECT_EQ(Eval("Statistics_GetForEntity(101, 61)"), "3.5");
    // Adding through the local player and reading through placement id 100 must give the same 4,
    // since both lead to one record.
    EXPECT_EQ(Eval("_Statistics_IncrementForLocalPlayer(0, 4)"), "4");
    EXPECT_EQ(Eval("Statistics_GetForLocalPlayer(0)"), "4");
    // The local player's slot is its aircraft's record.
    EXPECT_EQ(Eval("Statistics_GetForEntity(100, 0)"), "4");

    // Each call answers 0, which a script can't tell from a real total of 0, so the report is what
    // marks the fault. The texts are compared in full: amounts appear with six decimals, and the
    // name printed may differ from the one called, with the leading underscore left out for
    // instance.
    const struct
    {
        const char* call;
        const char* report;
    } faults[] = {
        {"_Statistics_IncrementForEntity(101, 62, 1)",
         "<script> Statistics_IncrementForEntity(101, 62, 1.000000) - Stat ID is not valid!\n"},
        {"_Statistics_IncrementForEntity(101, -1, 1)",
         "<script> Statistics_IncrementForEntity(101, -1, 1.000000) - Stat ID is not valid!\n"},
        {"_Statistics_IncrementForEntity(999, 3, 1)",
         "<script> Statistics_IncrementForEntity(999, 3, 1.000000) - Entity not found!\n"},
        {"_Statistics_IncrementForLocalPlayer(62, 2)",
         "<script> Statistics_IncrementForLocalPlayer(62, 2.000000) - Stat ID is not valid!\n"},
        {"Statistics_GetForEntity(101, 62)", "<script> Statistics_GetForEntity(101, 62) - Stat ID is not valid!\n"},
        {"Statistics_GetForEntity(-1, 1)", "<script> Statistics_GetForEntity(-1, 1) - Entity not found!\n"},
        {"Statistics_GetForLocalPlayer(-5)", "<script> Statistics_GetForLocalPlayer(-5) - Stat ID is not valid!\n"},
        {"Statistics_GetResourceLevelsForEntity(7)",
         "<script> Statistics_GetResourcePointsLevelForEntity(7) - Entity not found!\n"},
    };
    for (const auto& fault : faults)
    {
        EXPECT_EQ(Eval(fault.call), "0") << fault.call;
        EXPECT_EQ(LastReport(), fault.report) << fault.call;
    }
    // The retired function only reports: it returns no value, and statistic 1 of entity 1 is still
    // 0 afterwards.
    EXPECT_EQ(Eval("_Statistics_IncrementForEntityAndBroadcast(101, 1, 1)"), "nil");
    EXPECT_EQ(LastReport(),
              "<script> Statistics_IncrementForEntityAndBroadcast is deprecated and should no longer be used.\n");
    EXPECT_FLOAT_EQ(meGameState::GetStatistics()->GetStatistic(1, 1), 0.0f);
}

// Levels are the leading thresholds the resource points (statistic 70) reach; spending n
// levels raises a statistic change of id 13 with the n-th threshold.
TEST_F(aiScriptMissionFunctions, ResourceLevelsAreCountedAndSpent)
{
    meStatisticsCollector& statistics = *meGameState::GetStatistics();
    // A level counts once its threshold is reached exactly: 9.9 points give none, 10 give one, 49
    // pass 10 and 25 and give two. Beyond the last threshold the number stays at three, even with
    // 500 points.
    statistics.SetLevelThresholds({10.0f, 25.0f, 50.0f});
    const struct
    {
        float points;
        const char* levels;
    } cases[] = {{0.0f, "0"}, {9.9f, "0"}, {10.0f, "1"}, {49.0f, "2"}, {50.0f, "3"}, {500.0f, "3"}};
    // AddToStatistic adds to the total, so each round adds only the difference from the previous
    // one: going from 10 to 49 points adds 39.
    float had = 0.0f;
    for (const auto& test : cases)
    {
        statistics.AddToStatistic(3, meStatistic_ResourcePointsAwarded, test.points - had);
        had = test.points;
        EXPECT_EQ(Eval("Statistics_GetResourceLevelsForEntity(103)"), test.levels) << test.points;
    }

    // Takes the total from 500 down to 30 by adding -470. That reaches 10 and 25 but not 50, so
    // two levels are available.
    statistics.AddToStatistic(3, meStatistic_ResourcePointsAwarded, 30.0f - had);
    // Spending both raises one change with the value 25, the second threshold, and not 10 + 25 =
    // 35.
    ASSERT_TRUE(Run("Statistics_SpendResourceLevelsForEntity(103, 2)"));
    // The change waits in the event queue until this call; before it the listener has seen
    // nothing.
    evEventManager::GetInstance()->DispatchEvents();
    ASSERT_EQ(StatisticChanges().size(), 1u);
    EXPECT_EQ(StatisticChanges()[0].ownerId, 3);
    EXPECT_EQ(StatisticChanges()[0].statisticId, 13);
    EXPECT_FLOAT_EQ(StatisticChanges()[0].value, 25.0f);
    EXPECT_EQ(StatisticChanges()[0].mode, 0);

    // With 30 points a request for three exceeds the two levels reached. Each refusal runs as an
    // ordinary call that does not raise a Lua error, so the script goes on.
    const struct
    {
        const char* call;
        const char* report;
    } refused[] = {
        {"Statistics_SpendResourceLevelsForEntity(103, 3)",
         "<script> Statistics_SpendResourceLevelsForEntity(103, 3) - Can't spend more levels than are available!\n"},
        {"Statistics_SpendResourceLevelsForEntity(103, 0)",
         "<script> Statistics_SpendResourceLevelsForEntity(103, 0) - Can't spend negative or zero levels!\n"},
        {"Statistics_SpendResourceLevelsForEntity(103, -2)",
         "<script> Statistics_SpendResourceLevelsForEntity(103, -2) - Can't spend negative or zero levels!\n"},
        {"Statistics_SpendResourceLevelsForEntity(5, 1)",
         "<script> Statistics_SpendResourceLevelsForEntity(5, 1) - Entity not found!\n"},
    };
    for (const auto& call : refused)
    {
        ASSERT_TRUE(Run(call.call));
        EXPECT_EQ(LastReport(), call.report) << call.call;
    }
    // Dispatching once more shows that the refused calls queued nothing: the single change from
    // before is still the only one.
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_EQ(StatisticChanges().size(), 1u);
}

// Outside a network game each question still gets an answer, but they differ in what they report:
// asking for the host or for an entity's player index leaves a report, asking for the entity of a
// player index does not.
TEST_F(aiScriptMissionFunctions, SinglePlayerGamesAreNoNetworkMatch)
{
    EXPECT_EQ(Eval("Network_IsHost()"), "false");
    EXPECT_EQ(LastReport(), "<script> Network_IsHost() - game is not a network game!\n\n");
    // The report from the host question must go first, or the check for an empty list below would
    // fail on it.
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_EQ(Eval("Network_GetEntityForPlayerIndex(1)"), "-1");
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Eval("Network_GetPlayerIndexForEntity(100)"), "-1");
    EXPECT_EQ(LastReport(),
              "<script> Network_GetPlayerIndexForEntity(100) - no such entity, or not a network game\n\n");
    // Every entity is controlled here.
    EXPECT_EQ(Eval("Network_IsEntityLocallyControlled(101)"), "true");
    EXPECT_EQ(Eval("Network_IsEntityLocallyControlled(99)"), "false");
    EXPECT_EQ(LastReport(), "<script> Network_IsEntityLocallyControlled(99) - no such entity\n\n");
}

// The same mission as a network game. Entity 0 sits in player slot 0 and entity 1 in slot 3, with
// a gap between them, so a mix-up of entity ids and slots shows in the results. Entity 3 starts
// without a slot.
class aiScriptNetworkFunctions : public aiScriptMissionFunctions
{
protected:
    void SetUp() override
    {
        aiScriptMissionFunctions::SetUp();
        meGameState::GetInstance()->SetNetworkGame(true);
        m_slots = std::make_unique<twNetworkSlots>();
        // The arguments are the entity id and then its slot; Release takes the slot.
        m_slots->Set(0, 0);
        m_slots->Set(1, 3);
    }
    void TearDown() override
    {
        // The slots are given back before the base fixture clears the players and destroys the
        // network variables.
        m_slots.reset();
        aiScriptMissionFunctions::TearDown();
    }
    std::unique_ptr<twNetworkSlots> m_slots;
};

TEST_F(aiScriptNetworkFunctions, PlayerIndicesCountFromOne)
{
    EXPECT_EQ(Eval("Network_IsHost()"), "false");
    aiNetwork_SetHost(true);
    EXPECT_EQ(Eval("Network_IsHost()"), "true");
    EXPECT_TRUE(Reports().empty());

    // The index a script sees is the slot plus one: entity 1 in slot 3 is player 4.
    EXPECT_EQ(Eval("Network_GetPlayerIndexForEntity(100)"), "1");
    EXPECT_EQ(Eval("Network_GetPlayerIndexForEntity(101)"), "4");
    EXPECT_EQ(Eval("Network_GetPlayerIndexForEntity(103)"), "-1"); // no player's
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Eval("Network_GetEntityForPlayerIndex(1)"), "100");
    EXPECT_EQ(Eval("Network_GetEntityForPlayerIndex(4)"), "101");
    // Seen as slots these are -1, 1, 16 and -2: the second is in range but empty, the others lie
    // outside 0 to 15. All four answer -1 with the same report.
    for (const char* player : {"0", "2", "17", "-1"})
    {
        EXPECT_EQ(Eval(std::string("Network_GetEntityForPlayerIndex(") + player + ")"), "-1") << player;
        EXPECT_EQ(LastReport(), std::string("<script> Network_GetEntityForPlayerIndex(") + player +
                                    ") - no such player index, or invalid player entity\n\n");
    }
    // Entity 1 is simulated by another machine.
    static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*m_manager->GetEntity(1)))->m_networkFlags = aiPhysicsNetworkFlag_Remote;
    // Control follows the flag on the physics data and not the player slot: both aircraft have a
    // slot, but only the one marked remote is refused.
    EXPECT_EQ(Eval("Network_IsEntityLocallyControlled(101)"), "false");
    EXPECT_EQ(Eval("Network_IsEntityLocallyControlled(100)"), "true");
}

// The leader is 0-based, by the statistics' kills, the lowest slot on a tie, 16 without players;
// suicides count only in a deathmatch's sudden death. The progress follows the mode.
TEST_F(aiScriptNetworkFunctions, KillsLeaderAndProgress)
{
    meStatisticsCollector& statistics = *meGameState::GetStatistics();
    // Drops the records made by the fixture, so the players registered next, each with slot,
    // entity and team, are the only ones that can lead.
    statistics.ResetAll();
    statistics.RegisterPlayer(0, 0, aiTeam_Allies);
    statistics.RegisterPlayer(3, 1, aiTeam_Axis);
    EXPECT_EQ(Eval("Network_GetLeadingKillsPlayer()"), "0");
    statistics.AddToPlayerStatistic(3, meStatistic_Kills, 4.0f);
    EXPECT_EQ(Eval("Network_GetLeadingKillsPlayer()"), "3");
    // Slot 0 catches up to 4 kills each and takes the lead back, because a tie goes to the lower
    // slot.
    statistics.AddToPlayerStatistic(0, meStatistic_Kills, 4.0f);
    EXPECT_EQ(Eval("Network_GetLeadingKillsPlayer()"), "0");
    statistics.AddToPlayerStatistic(0, meStatistic_Suicides, 1.0f);
    EXPECT_EQ(Eval("Network_GetLeadingKillsPlayer()"), "0") << "suicides do not count outside sudden death";
    // Once sudden death is on, the one suicide of slot 0 counts against it and breaks the 4 to 4
    // tie in favour of slot 3.
    aiNetwork_GetSettings().suddenDeath = true;
    EXPECT_EQ(Eval("Network_GetLeadingKillsPlayer()"), "3");
    aiNetwork_GetSettings().suddenDeath = false;
    // The kills stay in the statistics, so the 16 that follows shows that only occupied slots can
    // lead.
    aiNetwork_ClearPlayers();
    m_slots->Release(0);
    m_slots->Release(3);
    EXPECT_EQ(Eval("Network_GetLeadingKillsPlayer()"), "16");

    m_slots->Set(3, 2);
    statistics.RegisterPlayer(2, 3, aiTeam_Allies);
    statistics.AddToPlayerStatistic(2, meStatistic_Kills, 5.0f);
    twMatchLobby match;
    // Match properties hold the number of the chosen option, not the value itself: option 2 stands
    // for 10 kills, so 5 kills are 50 percent.
    match.Set("IDS_kill_limit", 2); // 10 kills
    EXPECT_EQ(Eval("Network_GetPlayerKillPercentageCompleted(2)"), "50");
    EXPECT_EQ(Eval("Network_GetPlayerKillPercentageCompleted(3)"), "0") << "an inactive slot";
    match.Set("IDS_game_mode", 2);
    // In this mode progress is the same for all: 1 round of 5 is 20 percent, even when asked for
    // slot 3, which nobody occupies.
    aiNetwork_GetSettings().roundNumber = 1;
    match.Set("IDS_rounds", 2); // 5 rounds
    EXPECT_EQ(Eval("Network_GetPlayerKillPercentageCompleted(3)"), "20") << "the rounds played";
    match.Set("IDS_game_mode", 4);
    EXPECT_EQ(Eval("Network_GetPlayerKillPercentageCompleted(2)"), "0");
    match.Set("IDS_game_mode", 0);
    // Without a limit there is nothing to take a percentage of, so the answer is 0 although slot 2
    // has 5 kills.
    match.Set("IDS_kill_limit", 0); // no limit
    EXPECT_EQ(Eval("Network_GetPlayerKillPercentageCompleted(2)"), "0");
    // This function takes the slot itself, counted from 0, so 16 is the first number out of range.
    // Network_GetEntityForPlayerIndex counts from 1, and there 16 would be the last slot.
    for (const char* slot : {"16", "-1"})
    {
        EXPECT_EQ(Eval(std::string("Network_GetPlayerKillPercentageCompleted(") + slot + ")"), "0");
        EXPECT_EQ(LastReport(), std::string("<script> Network_GetPlayerKillPercentageCompleted(") + slot +
                                    ") - no such player slot\n\n");
    }
}

// The limit questions answer crosswise, as the mission scripts read them: "Network_IsTimeLimited"
// from the kill limit, "Network_IsKillsLimited" from the time limit; a match without a time
// limit has 0 % elapsed.
TEST_F(aiScriptNetworkFunctions, TimeAndKillLimits)
{
    aiNetworkGameHooks hooks;
    // Fixes the match clock at 150 seconds, so the percentages below depend on the limits alone.
    hooks.matchTime = [] { return 150.0f; };
    aiNetwork_SetGameHooks(hooks);
    // A controller that already exists is used as it is and left alone at the end; only one
    // created here is destroyed here.
    const bool ownsController = aiNetworkController::GetInstance() == nullptr;
    if (ownsController)
        aiNetworkController::CreateInstance();
    // The time limit is the option's five-minute steps plus the survivor respawn time.
    const struct
    {
        int32_t timeOption; // -1: no property
        // Added only when the time option itself sets a limit: option 0 with 300 seconds still has
        // none, and 0 percent has elapsed.
        float survivorTime;
        int32_t killOption; // -1: no property
        const char* killsLimited; // the time limit is set
        const char* timeLimited;  // the kill limit is set
        // 150 seconds against the limit: option 2 is 600 seconds and gives 25, option 1 is 300 and
        // gives 50, option 1 with 300 survivor seconds is 600 and gives 25 again.
        const char* percentage;
    } cases[] = {
        {-1, 0.0f, -1, "false", "false", "0"},   {2, 0.0f, -1, "true", "false", "25"},
        {-1, 0.0f, 3, "false", "true", "0"},     {0, 300.0f, 3, "false", "true", "0"},
        {1, 0.0f, 9, "true", "false", "50"},     {1, 300.0f, 0, "true", "true", "25"},
    };
    for (const auto& test : cases)
    {
        // A new lobby for each case, so a property that is not set is really absent and does not
        // keep the value of the case before.
        twMatchLobby match;
        aiNetworkController::GetInstance()->SetRespawnTimes(8.0f, test.survivorTime);
        if (test.timeOption >= 0)
            match.Set("IDS_time_limit", test.timeOption);
        if (test.killOption >= 0)
            match.Set("IDS_kill_limit", test.killOption);
        const std::string label = std::to_string(test.timeOption) + "/" + std::to_string(test.killOption);
        EXPECT_EQ(Eval("Network_IsTimeLimited()"), test.timeLimited) << label;
        EXPECT_EQ(Eval("Network_IsKillsLimited()"), test.killsLimited) << label;
        EXPECT_EQ(Eval("Network_GetPercentageTimeElapsed()"), test.percentage) << label;
    }
    if (ownsController)
        aiNetworkController::DestroyInstance();
    // The hooks are global; an empty set is put back so that later tests do not run on the fixed
    // clock.
    aiNetwork_SetGameHooks(aiNetworkGameHooks());
    meGameState::GetInstance()->SetGameMode(5);
    EXPECT_EQ(Eval("Network_GetGameMode()"), "5");
    // A key without a text gives an empty string, not the key and not an error.
    EXPECT_EQ(Eval("Network_GetLocalisedString('NO_SUCH_KEY')"), "");
}

TEST_F(aiScriptMissionFunctions, PlatformAndTestFunctions)
{
    // Whole-number parameters drop the fraction towards zero: -2.9 becomes -2, where rounding down
    // would give -3. Text holding a number is accepted as that number.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"System_IsWindows()", "true"},   {"System_IsPS3()", "false"},         {"System_Is360()", "false"},
        {"TestScript(2.9)", "2"},         {"TestScript(-2.9)", "-2"},          {"TestScript('7')", "7"},
        {"TestScriptF(0.5)", "0.5"},      {"TestScriptS('anything')", "true"}, {"TestScriptS(3)", "true"},
        {"EnvironmentPhaseInNextStage()", "nil"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Eval(test.call), test.result) << test.call;
    // Values without a 32-bit integer form raise an error and are not bent into one: a Boolean,
    // the not-a-number result of 0/0, and 4294967296, which is 2 to the power of 32 and would wrap
    // to 0.
    EXPECT_EQ(Eval("TestScript(true)"), "<error>");
    EXPECT_EQ(Eval("TestScript(0/0)"), "<error>");
    EXPECT_EQ(Eval("TestScript(4294967296)"), "<error>");
}

TEST_F(aiScriptMissionFunctions, OnlyBuildingsBecomeCrosshairTargets)
{
    ASSERT_TRUE(Run("DebugBox_MakeCrosshairTargetable(102)"));
    EXPECT_TRUE(static_cast<aiBuildingEntity*>(m_entities[2].get())->m_crosshairTargetable);
    EXPECT_TRUE(Reports().empty());
    // 101 exists but is an aircraft, -1 and 55 belong to no entity; all three get the same report,
    // and the script carries on.
    for (const char* id : {"101", "-1", "55"})
    {
        ASSERT_TRUE(Run(std::string("DebugBox_MakeCrosshairTargetable(") + id + ")"));
        EXPECT_EQ(LastReport(), std::string("<script> DebugBox_MakeCrosshairTargetable() - Failed to find a building "
                                            "entity [pID=") +
                                    id + "]\n\n");
    }
}

using aiScriptMissionFunctionsDeathTest = aiScriptMissionFunctions;

// A function kept for old scripts reports its call and answers its default: a script's call never
// ends the game.
TEST_F(aiScriptMissionFunctions, AFunctionThatMustNotBeCalledIsReported)
{
    EXPECT_EQ(Eval("CurrentDifficulty_GetMaxCheckpointHealthRefill()"), "1");
    // Only the core of the text is searched for, so its prefix and line ends are left open; the
    // full report is printed when the search fails.
    EXPECT_NE(LastReport().find("Why are you calling CurrentDifficulty_GetMaxCheckpointHealthRefill()?"),
              std::string::npos)
        << LastReport();
}

// A script's call never ends the game: before a mission started the difficulty getters are
// reported and answer the defaults.
TEST_F(aiScriptMissionFunctions, DifficultyBeforeTheMissionStartedIsReportedAndAnswersTheDefault)
{
    const meDifficulty defaults;
    // Without a game state there is no difficulty record to read, which is the situation before a
    // mission. The defaults were taken from a fresh record that does not depend on it.
    meGameState::DestroyInstance();
    const struct
    {
        const char* function;
        // The decimal defaults pass through Lua once, so both sides are printed alike: to_string
        // writes a value of 1.5 as 1.500000, and Lua turns that back into 1.5.
        std::string answer;
    } cases[] = {
        {"CurrentDifficulty_GetDamageToPlayerMultiplier", Eval("tostring(" + std::to_string(defaults.DamageToPlayerMultiplier) + ")")},
        {"CurrentDifficulty_GetPlayerMaxHealthMultiplier", Eval("tostring(" + std::to_string(defaults.PlayerMaxHealthMultiplier) + ")")},
        {"CurrentDifficulty_GetExtraAttackTokensOnPlayer", std::to_string(defaults.ExtraAttackTokensOnPlayer)},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(Eval(std::string(test.function) + "()"), test.answer) << test.function;
        EXPECT_EQ(LastReport(), "<script> " + std::string(test.function) +
                                    "() - Attempted to access game difficulty settings before mission started\n\n");
    }
    // Created again because the fixture's TearDown still goes through the game state to reset the
    // statistics.
    meGameState::CreateInstance();
}

// Delayed calls and waiting scripts are due at mission time + delay; a wait of (nearly)
// nothing becomes 0.00001 s.
TEST_F(aiScriptMissionFunctions, DelayedCallsAndWaitsAreDueAfterTheirDelay)
{
    // A clock at 2 seconds separates a due time from a plain delay: 2 + 1.5 gives the 3.5 checked
    // below.
    aiMission::GetInstance()->Update(2.0f);
    const aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    EXPECT_EQ(Eval("DelayEvaluation('Later', 1.5)"), "true");
    // Stops the test on a wrong count, since the next lines read entry 0.
    ASSERT_EQ(scripts.GetDelayedCount(), 1);
    EXPECT_STREQ(scripts.GetDelayedEvaluation(0).functionName.c_str(), "Later");
    EXPECT_DOUBLE_EQ(scripts.GetDelayedEvaluation(0).dueTime, 3.5);

    // Delays from -0.00005 to 0.0001 are near enough to zero to become 0.00001, hence 2.00001. A
    // delay of -1 is not near zero and is kept, which makes the script due at 1.0, a time already
    // past.
    const struct
    {
        const char* delay;
        double due;
    } waits[] = {{"0", 2.00001}, {"0.0001", 2.00001}, {"-0.00005", 2.00001}, {"0.25", 2.25}, {"-1", 1.0}};
    int32_t slot = 0;
    for (const auto& wait : waits)
    {
        EXPECT_EQ(Eval(std::string("ResumeIn('wait', ") + wait.delay + ", 'patrol loop')"), "true");
        // Each wait takes the next free slot, so the counter follows the order of the calls, from
        // 0 to 4.
        const aiScriptWaitingScript& waiting = scripts.GetWaitingScript(slot++);
        EXPECT_TRUE(waiting.active) << wait.delay;
        EXPECT_NEAR(waiting.dueTime, wait.due, 1e-9) << wait.delay;
        EXPECT_STREQ(waiting.description.c_str(), "patrol loop");
    }
    EXPECT_EQ(scripts.GetWaitingCount(), 5);
    // A call with a missing argument is stopped before anything is stored, so the count stays at
    // five.
    EXPECT_NE(ErrorOf("ResumeIn('wait', 1)").find("Expected 3 parameter(s), received 2\n"), std::string::npos);
    EXPECT_EQ(scripts.GetWaitingCount(), 5);
}

// Events of one frame are numbered 0, 1, 2 ...; a name longer than 63 characters is refused
// whole.
TEST_F(aiScriptMissionFunctions, FiredEventsAreNumberedAndNeverCut)
{
    const aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    EXPECT_EQ(Eval("_FireEvent('BridgeDown')"), "0");
    EXPECT_EQ(Eval("_FireEvent('TanksArrive')"), "1");
    // Exactly at the limit of 63 and accepted whole; one more character makes 64, and the name is
    // refused instead of shortened.
    const std::string longest(63, 'e');
    EXPECT_EQ(Eval("_FireEvent('" + longest + "')"), "2");
    EXPECT_STREQ(scripts.GetNextEvent(2), longest.c_str());
    EXPECT_EQ(Eval("_FireEvent('" + longest + "x')"), "-1");
    // The report quotes only the first 40 characters of the refused name, followed by dots.
    EXPECT_EQ(LastReport(), "<script> _FireEvent(" + std::string(40, 'e') +
                                "...) - event names are at most 63 characters, this one has 64\n\n");
    // The refused name used up no number; the three accepted events keep the positions that were
    // returned to the script.
    EXPECT_EQ(scripts.GetNextEventCount(), 3);
    EXPECT_STREQ(scripts.GetNextEvent(0), "BridgeDown");

    ASSERT_TRUE(Run("TestDumpofState()"));
    EXPECT_TRUE(scripts.dumpState);
    // The text given to the call is kept by the script manager as the name of the pending event;
    // this test creates no checkpoint manager for it.
    ASSERT_TRUE(Run("_TriggerCheckpoint('CheckpointReached')"));
    EXPECT_STREQ(scripts.GetPendingCheckpointEvent(), "CheckpointReached");
}

TEST_F(aiScriptMissionFunctions, EventsPastFiftyAFrameAreDroppedWithOneReport)
{
    // The assert inside the loop checks each returned number, so the buffer is known to hold
    // events 0 to 49 before the next one is tried.
    ASSERT_TRUE(Run("for i = 0, 49 do assert(_FireEvent('e' .. i) == i) end"));
    EXPECT_EQ(Eval("_FireEvent('one too many')"), "-1");
    EXPECT_EQ(LastReport(),
              "<script> Event log is full.  There are already 50 events in the buffer! 'one too many' dropped\n\n");
    // This event is dropped with -1 as well, but the last report still names the earlier one, so a
    // script that fires in a loop can't flood the list.
    EXPECT_EQ(Eval("_FireEvent('and another')"), "-1");
    EXPECT_EQ(LastReport().find("and another"), std::string::npos) << "one report for the frame";
    EXPECT_EQ(aiMission::GetInstance()->GetScriptManager().GetNextEventCount(), 50);
}
