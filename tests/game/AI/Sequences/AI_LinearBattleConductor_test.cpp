// Battle conductors: the planned-loss fitness of each group, the attack-token steps of the
// members, the completion bridge once per arming, the battle report and the checkpoint row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Sequences/AI_LinearBattleConductor.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/State/ME_StatisticsCollector.h"

// Fitness is time / battleTime * (members - survivors) - (members - living). In the first row half
// of the 6 planned losses are due and 2 have happened: 3 - 2 = 1. In the fourth, 1.5 - 5 = -3.5. A
// positive result means the group has lost fewer than planned.
TEST(aiLinearBattleConductor, FitnessIsThePlannedLossesMinusTheLossesSoFar)
{
    struct Case
    {
        float time, battleTime;
        int32_t members, survivors, living;
        float fitness;
    };
    const Case cases[] = {
        {30.0f, 60.0f, 10, 4, 8, 1.0f},
        {0.0f, 60.0f, 10, 4, 10, 0.0f},
        {60.0f, 60.0f, 10, 4, 4, 0.0f},
        // More lost than planned.
        {15.0f, 60.0f, 10, 4, 5, -3.5f},
        // A battle time of 0 counts every planned loss.
        {0.0f, 0.0f, 10, 4, 8, 4.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(aiLinearBattleConductor::GroupFitness(c.time, c.battleTime, c.members, c.survivors, c.living),
                        c.fitness)
            << c.time << " " << c.battleTime << " " << c.living;
}

// The rows fit thresholds at 0.5 and 1.0, each counted as soon as the value reaches it. The step
// is the count for the new value minus the count for the old: 0.4 to 1.0 goes from none to two, so
// 2, while 1.2 to 1.5 has both on either side, so 0.
TEST(aiLinearBattleConductor, TokenStepsCountTheThresholdsCrossed)
{
    struct Case
    {
        float from, to;
        int32_t step;
    };
    for (const Case& c : {Case{0.4f, 1.0f, 2}, Case{1.0f, 0.4f, -2}, Case{0.4f, 0.6f, 1}, Case{0.6f, 0.4f, -1},
                          Case{0.5f, 0.5f, 0}, Case{1.2f, 1.5f, 0}, Case{-1.0f, 0.5f, 1}, Case{0.99f, 1.0f, 1}})
        EXPECT_EQ(aiBattleConductor::FitnessStep(c.from, c.to), c.step) << c.from << " -> " << c.to;
    // Without a shot the accuracy is 1, which avoids dividing by zero; otherwise it is hits over
    // shots, 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(aiBattleConductor_Accuracy(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(aiBattleConductor_Accuracy(8.0f, 2.0f), 0.25f);
}

// Ten Allies fighters (list 1, ids 0-9) against two Axis fighters (list 2, ids 10-11).
class aiBattleConductorTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        // The recorded script calls are kept globally, so those of an earlier test have to be
        // dropped.
        twScriptRecorded().clear();
        luaScriptEnvironment::CreateInstance(-1);
        // The binder is set before Start calls BindAllFunctions, which needs it to make Record
        // known to the scripts.
        luaScriptEnvironment_SetFunctionBinder(&Bind);
        for (int32_t i = 0; i < 12; ++i)
        {
            aiEntity* entity = AddEntity(aiEntityType_ComplexAIAircraft);
            entity->team = i < 10 ? aiTeam_Allies : aiTeam_Axis;
            // Starting from 3 tokens leaves room for a step of 2 either way: the tests expect 5, 4
            // and 1.
            entity->attackTokensOnMe = 3;
        }
        AddList(1, "0,1,2,3,4,5,6,7,8,9");
        AddList(2, "10,11");
        Build();
        m_manager->ActivateInitialEntities();
        // The lists are marked dirty once the entities are active and then refreshed, so that the
        // first update works with current members.
        for (int32_t id : {1, 2})
            m_manager->GetEntityList(id)->MarkDirty();
        RefreshLists();
        // Statistics are global as well; they are emptied, and each entity gets a record before a
        // test adds shots to it.
        meGameState::GetStatistics()->ResetAll();
        for (int32_t id = 0; id < int32_t(m_entities.size()); ++id)
            meGameState::GetStatistics()->CreateEntityRecord(id);
    }
    // The conductors are dropped first, while the entities and the script environment they work
    // with still exist. The binder is cleared last, so that no later test inherits it.
    void TearDown() override
    {
        Scripts().Initialise(nullptr);
        meGameState::GetStatistics()->ResetAll();
        LifeCycleTest::TearDown();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }
    // Gives the completion script a global function through which it can report its arguments back
    // to the test.
    static void Bind(LuaScriptEngine* engine)
    {
        luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
    }
    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }

    // Sets up conductor 330 with 4 survivors planned out of 10 and 1 out of 2, so 6 and 1 planned
    // losses. The returned reference belongs to the script manager and is good until TearDown
    // resets it.
    aiLinearBattleConductor& Start(bool active, const char* onComplete = "", float battleTime = 60.0f)
    {
        aiLinearBattleConductorPlacement placement;
        placement.m_placementID = 330;
        placement.m_status = active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive;
        placement.BattleTime = battleTime;
        placement.GroupOne = 1;
        placement.GroupTwo = 2;
        placement.GroupOneSurvivors = 4;
        placement.GroupTwoSurvivors = 1;
        placement.On_Complete = crString(onComplete);
        Scripts().AllocateScripts(1, "");
        Scripts().CreateBattleConductors({&placement});
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
        return *Scripts().FindBattleConductor(330);
    }

    // The refresh belongs to the kill: it brings the lists up to date before the conductor next
    // counts the living.
    void Kill(int32_t id)
    {
        EXPECT_TRUE(m_manager->GetEntity(id)->Kill(""));
        RefreshLists();
    }
    void RefreshLists()
    {
        m_manager->GetEntityList(1)->UpdateBounds();
        m_manager->GetEntityList(2)->UpdateBounds();
    }
    // The result is dereferenced unchecked, so it suits only entities with complex knowledge, such
    // as the aircraft made in SetUp.
    aiKnowledgeComplex& Knowledge(int32_t id) { return *aiKnowledge_GetComplex(*m_manager->GetEntity(id)); }
    uint32_t TokenMaximum(int32_t id) { return aiTokens_OfEntity(id)->maximum[aiTokenType_Attack]; }
};

TEST_F(aiBattleConductorTest, TwoLossesAtHalfTimeGiveFitnessOneAndTwoMoreTokens)
{
    aiLinearBattleConductor& conductor = Start(true);
    Kill(0);
    Kill(1);
    // From 0.4 to 1.0 both thresholds are crossed, so the survivors go from 3 to 5 tokens.
    for (int32_t id = 2; id < 10; ++id)
        Knowledge(id).battleFitness = 0.4f;
    // The update adds its second first and then computes: at 30 of 60 s, 3 losses are due and 2
    // have happened.
    conductor.SetCurrentTime(29.0f);
    conductor.Update(1.0f);
    EXPECT_FLOAT_EQ(conductor.GetCurrentTime(), 30.0f);
    EXPECT_FLOAT_EQ(conductor.GetEntityFitness(5), 1.0f);
    for (int32_t id = 2; id < 10; ++id)
    {
        EXPECT_FLOAT_EQ(Knowledge(id).battleFitness, 1.0f) << id;
        EXPECT_EQ(TokenMaximum(id), 5u) << id;
    }
    // The dead are left alone.
    EXPECT_EQ(Knowledge(0).battleFitness, 0.0f);

    // Group two: 2 members, 1 survivor planned, none lost at half time: 0.5.
    EXPECT_FLOAT_EQ(conductor.GetEntityFitness(10), 0.5f);
    // Its fitness rises from 0 to 0.5 and so reaches one threshold: 3 + 1 = 4.
    EXPECT_EQ(TokenMaximum(10), 4u);
}

// The limit applies to the entity's value only. With both Axis fighters dead at time 0 the group
// stands at 0 - 2 = -2, while each member is given -1.
TEST_F(aiBattleConductorTest, FitnessNeverGoesBelowMinusOneAndStrangersAreReported)
{
    aiLinearBattleConductor& conductor = Start(true);
    Kill(10);
    Kill(11);
    conductor.Update(0.0f);
    // The group index counts from 0, so 1 means the second group.
    EXPECT_FLOAT_EQ(conductor.GetGroupFitness(1), -2.0f);
    EXPECT_FLOAT_EQ(conductor.GetEntityFitness(10), -1.0f);
    EXPECT_FLOAT_EQ(conductor.GetEntityFitness(99), 0.0f);
    EXPECT_TRUE(Reported("Attempting to get Entity Fitness on entity(99) who is not part of battle!"));
}

// The completion and the report are armed separately: a new time arms the completion again, but
// the report stays written.
TEST_F(aiBattleConductorTest, CompletionRunsOncePerArmingAndTheReportOnce)
{
    aiLinearBattleConductor& conductor =
        Start(true, "function On_Complete_Bridge(id, one, two) Record(id .. ' ' .. one .. ' ' .. two) end", 10.0f);
    // Statistic 25 feeds the shots fired and 26 the shots hit in the report. Only entity 0 has
    // any, so the totals and the Allies figures are the same and Axis shows the accuracy for no
    // shots.
    meGameState::GetStatistics()->AddToStatistic(0, 25, 8.0f);
    meGameState::GetStatistics()->AddToStatistic(0, 26, 2.0f);
    Kill(3);
    twLogCapture log;
    // 6 s is short of the 10 s battle; the second update reaches 12 and completes it, and the
    // third must not do so again.
    conductor.Update(6.0f);
    EXPECT_TRUE(twScriptRecorded().empty());
    conductor.Update(6.0f);
    conductor.Update(6.0f);
    // The time stays at the battle time; the bridge ran once with the living counts.
    EXPECT_FLOAT_EQ(conductor.GetCurrentTime(), 10.0f);
    // Conductor id, then the living of each group: 10 - 1 killed = 9, and 2.
    EXPECT_EQ(twScriptRecorded(), (std::vector<std::string>{"330 9 2"}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Battle over.\nShots Fired: 8.00\nShots Hit:2.00\nAccuracy:0.25\nAllies:\n Shots Fired:8.00"),
              std::string::npos);
    EXPECT_NE(text.find("Axis:\n Shots Fired:0.00\n Shots Hit:0.00\n Accuracy:1.00"), std::string::npos);

    // Setting the time again re-arms the completion; the report is not written again.
    conductor.SetCurrentTime(0.0f);
    conductor.Update(11.0f);
    EXPECT_EQ(twScriptRecorded().size(), 2u);
    size_t reports = 0;
    // Each search starts one character after the last hit, so every report in the log is counted
    // once.
    for (size_t at = log.Text().find("Battle over."); at != std::string::npos;
         at = log.Text().find("Battle over.", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u);
}

// Pausing stops the clock only. Nobody has died, so the fitness is 0.5 * 6 - 0 = 3, which also
// shows that it is not capped at 1.
TEST_F(aiBattleConductorTest, APausedConductorStillHandsOutFitness)
{
    aiLinearBattleConductor& conductor = Start(true);
    conductor.SetCurrentTime(30.0f);
    conductor.SetPaused(true);
    conductor.Update(5.0f);
    EXPECT_FLOAT_EQ(conductor.GetCurrentTime(), 30.0f);
    // Three planned losses, none so far.
    EXPECT_FLOAT_EQ(Knowledge(4).battleFitness, 3.0f);
    // However far above 1 the fitness lies, there are only two thresholds to cross: 3 + 2 = 5.
    EXPECT_EQ(TokenMaximum(4), 5u);
}

// The reset goes through the same token steps as an update: from 1.0 to 0 both thresholds are
// lost, so 3 - 2 = 1. On an active conductor the call returns false and reports it.
TEST_F(aiBattleConductorTest, ResettingFitnessOnlyWhileInactive)
{
    aiLinearBattleConductor& conductor = Start(false);
    for (int32_t id = 0; id < 12; ++id)
        Knowledge(id).battleFitness = 1.0f;
    EXPECT_TRUE(conductor.ResetFitness());
    EXPECT_EQ(Knowledge(7).battleFitness, 0.0f);
    EXPECT_EQ(TokenMaximum(7), 1u);
    conductor.SetActive(true);
    EXPECT_FALSE(conductor.ResetFitness());
    EXPECT_TRUE(Reported("BattleConductor_ResetFitness(330) - conductor was Active"));
}

// No list 77 exists. That is reported, but the activation still goes on for the group that does
// exist.
TEST_F(aiBattleConductorTest, ActivationGivesPrioritiesAndAMissingGroupIsReported)
{
    aiLinearBattleConductorPlacement placement;
    placement.m_placementID = 331;
    placement.GroupOne = 1;
    placement.GroupTwo = 77;
    placement.PrioritySlot = 1;
    Scripts().AllocateScripts(0, "");
    Scripts().CreateBattleConductors({&placement});
    aiLinearBattleConductor& conductor = *Scripts().FindBattleConductor(331);
    // A value the activation does not produce, so that its -1 can be seen.
    for (int32_t id = 0; id < 10; ++id)
        Knowledge(id).prioritySlots[1].priorityIndex = 5;
    // A time other than 0, to show that activation starts the battle from the beginning.
    conductor.SetCurrentTime(20.0f);
    conductor.SetActive(true);
    // No priority of that key in the mission: index -1, as every scripted assignment sets it.
    EXPECT_EQ(Knowledge(3).prioritySlots[1].priorityIndex, -1);
    EXPECT_EQ(Knowledge(3).prioritySlots[1].slotState, 1);
    EXPECT_EQ(Knowledge(3).prioritySlots[1].strategicValue, 2);
    EXPECT_EQ(conductor.GetCurrentTime(), 0.0f);
    EXPECT_TRUE(Reported("BattleConductor(331) has no entities"));
    // Setting it active again does not activate again.
    Knowledge(3).prioritySlots[1].priorityIndex = 5;
    // SetActive acts only on a change of state: the 5 put back above would turn into -1 if the
    // priorities were given again.
    conductor.SetActive(true);
    EXPECT_EQ(Knowledge(3).prioritySlots[1].priorityIndex, 5);
}

TEST_F(aiBattleConductorTest, TheCheckpointRowKeepsStateTimeAndSurvivors)
{
    aiLinearBattleConductor& conductor = Start(true);
    conductor.SetCurrentTime(12.5f);
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    conductor.SaveCheckpoint(out);
    // The announced size must equal what is really written.
    ASSERT_EQ(bytes.size(), conductor.GetCheckpointSize());
    // State, time and the first group's survivors are moved away from the saved values, so the
    // load has something to restore.
    conductor.SetActive(false);
    conductor.SetCurrentTime(40.0f);
    conductor.groupOneSurvivors = 0;
    // The check returns null when the row is accepted and leaves the loading to a separate call.
    EXPECT_EQ(conductor.CheckCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size()))), nullptr);
    conductor.LoadCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(conductor.state, 1);
    EXPECT_FLOAT_EQ(conductor.GetCurrentTime(), 12.5f);
    EXPECT_EQ(conductor.groupOneSurvivors, 4);
    EXPECT_EQ(conductor.groupTwoSurvivors, 1);

    // A state other than 0 or 1, or a time that is not a number, is refused.
    std::vector<uint8_t> bad = bytes;
    // The state is at the start of the row and the time at byte 4.
    bad[0] = 2;
    EXPECT_NE(conductor.CheckCheckpoint(aiCheckpointReader(bad.data(), uint32_t(bad.size()))), nullptr);
    bad = bytes;
    // The bit pattern of a quiet NaN. The row was copied afresh just before, so the state is valid
    // again and the time alone causes the refusal.
    const uint32_t nan = 0x7FC00000u;
    std::memcpy(&bad[4], &nan, 4);
    EXPECT_NE(conductor.CheckCheckpoint(aiCheckpointReader(bad.data(), uint32_t(bad.size()))), nullptr);
}
