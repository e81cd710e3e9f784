/*
 * Steps the intercept, wingman, ace-kill, bomb-drop and crash goals against known targets and
 * hand-written answers. Both suite names stand for the same fixture, which holds the aircraft, its
 * knowledge, the action queue and the controls. Step runs one call and returns its result, and the
 * calls posted during that step can then be counted. Goals that ask for weapon or target data post
 * a query and keep its handle; the test answers that handle before the next step, so the order of
 * Step and Answer decides what a goal sees.
 */
#include "AI/Decisions/AI_BombingGoals.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Decisions/AI_InterceptGoals.h"
#include "AI/World/AI_EntityModify.h"
#include "AI_AttackGoalTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
using InterceptGoals = twAttackGoalTest;
using BombingGoals = twAttackGoalTest;
} // namespace

TEST_F(InterceptGoals, AShipIsApproachedToThePointAThousandMetresShort)
{
    struct Case
    {
        int32_t entityType;
        int32_t expectedAction;
    };
    const Case cases[] = {
        {aiEntityType_Ship, aiActionType_FlyToPosition},
        {aiEntityType_FlakGun, aiActionType_FlyToPosition},
        {aiEntityType_ComplexAIAircraft, aiActionType_AttainTrajectory},
        {aiEntityType_PlayerAircraft, aiActionType_AttainTrajectory},
    };
    for (const Case& c : cases)
    {
        // The queue belongs to the fixture and outlives one round; clearing it makes the count of
        // 1 and slot 0 belong to the current target type.
        aiActionQueue_Clear(queue);
        KnowTarget(State(maVector3D(3000.0f, 0.0f, 4000.0f)), c.entityType);
        aiGoal_InterceptTarget goal;
        aiGoal_InterceptTarget_Init(goal, kTargetId, 100.0f);
        EXPECT_EQ(Step([&] { return aiGoal_InterceptTarget_Update(goal, physics, knowledge, queue, controls, 0.1f); }),
                  0);
        EXPECT_EQ(CountCalls(aiQueryMethod_SetKnowledgeTarget), 1);
        ASSERT_EQ(queue.GetCount(), 1) << c.entityType;
        // Ships and flak guns get a point to fly to, aircraft an AttainTrajectory action.
        EXPECT_EQ(queue.m_slots[0].m_update, c.expectedAction) << c.entityType;
        if (c.expectedAction == aiActionType_FlyToPosition)
        {
            // 1000 m from the target toward the aircraft (at the origin), at the aircraft's height.
            EXPECT_NEAR(FrontFlyTo().target.x, 2400.0f, 0.01f);
            EXPECT_NEAR(FrontFlyTo().target.z, 3200.0f, 0.01f);
            EXPECT_FLOAT_EQ(FrontFlyTo().target.y, 1000.0f);
            EXPECT_FLOAT_EQ(FrontFlyTo().speed, 100.0f);
        }
    }
}

TEST_F(InterceptGoals, InvalidTargetLogsAndFinishes)
{
    twLogCapture log;
    aiGoal_InterceptTarget goal;
    aiGoal_InterceptTarget_Init(goal, -1, 100.0f);
    // The id is rejected on the first update, which ends the goal before anything is queued.
    EXPECT_EQ(Step([&] { return aiGoal_InterceptTarget_Update(goal, physics, knowledge, queue, controls, 0.1f); }), 1);
    EXPECT_NE(log.Text().find("Intercept Target has invalid EntityID -1!"), std::string::npos);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(InterceptGoals, WingmanIsEvilUntilItsWeaponAnswerArrives)
{
    aiGoal_WingmanIntercept goal;
    // Step hands back the result of what it runs, so the lambda adds a 0 after Init.
    Step([&] { aiGoal_WingmanIntercept_Init(goal, kOwnId, kTargetId, 3); return 0; });
    ASSERT_EQ(CountCalls(aiEntityManagerProc_GetWeaponSpec), 1);
    EXPECT_EQ(calls[0].words, (std::vector<int32_t>{kOwnId, 16}));
    // The target is known from the start, so the missing weapon answer is the only thing that
    // holds the goal back in the loop below.
    KnowTarget(State(maVector3D(0.0f, 1000.0f, 300.0f)), aiEntityType_ComplexAIAircraft);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Step([&] { return aiGoal_WingmanIntercept_Update(goal, physics, knowledge, queue, controls, 0.1f); }),
                  0);
        EXPECT_STREQ(aiDebug_GetGoalName(kOwnId), "WingmanIntercept(Evil)");
        EXPECT_TRUE(queue.IsEmpty());
    }
    Answer(goal.weaponQuery, Weapon(1, 500));
    EXPECT_EQ(Step([&] { return aiGoal_WingmanIntercept_Update(goal, physics, knowledge, queue, controls, 0.1f); }), 0);
    EXPECT_STREQ(aiDebug_GetGoalName(kOwnId), "WingmanIntercept");
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.m_slots[0].m_update, aiActionType_AttainTrajectory);
    EXPECT_NE(controls.controlFlags & 0x10u, 0u); // 300 m dead ahead: guns
    // A known target with no health left ends the goal, although its action is still queued.
    knowledge.hostileTarget.targetHealth = 0.0f;
    EXPECT_EQ(Step([&] { return aiGoal_WingmanIntercept_Update(goal, physics, knowledge, queue, controls, 0.1f); }), 1);
    Step([&] { aiGoal_WingmanIntercept_End(goal); return 0; });
    EXPECT_EQ(goal.weaponQuery, ivResult_None);
}

TEST_F(InterceptGoals, AceKillStartsOnceAStepAfterThreeHundredMetresAndEndsAfterASecond)
{
    aiGoal_ScriptedAceKill goal;
    Step([&] { aiGoal_ScriptedAceKill_Init(goal, kOwnId, kTargetId, 90.0f, 4, 5); return 0; });
    EXPECT_EQ(CountCalls(aiEntityModify::Id_SetKnowledgeFlags), 1);
    auto update = [&] { return aiGoal_ScriptedAceKill_Update(goal, physics, knowledge, queue, controls, 0.25f); };
    // Without this first step there would be no query handle for the loop to answer.
    Step(update); // posts the target query
    int32_t starts = 0;
    int32_t startStep = -1;
    int32_t withinStep = -1;
    int32_t result = 0;
    int32_t step = 0;
    // Closes in by 50 a step down to 100. The sixth step after the first is at exactly 300, which
    // does not yet count; 250 on the next one does. The limit of 40 steps stops the loop if the
    // goal never ends.
    for (float z = 600.0f; step < 40 && result == 0; ++step, z -= 50.0f)
    {
        const float distance = std::max(z, 100.0f);
        Answer(goal.targetQuery, State(maVector3D(0.0f, 1000.0f, distance)));
        result = Step(update);
        if (distance < 300.0f && withinStep < 0)
            withinStep = step;
        const int32_t posted = CountCalls(aiEntityManagerProc_StartAceKill);
        if (posted > 0 && startStep < 0)
            startStep = step;
        // Calls are counted for each step separately, so the sum shows that the kill is started
        // once and not again on the following steps.
        starts += posted;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(startStep, withinStep + 1);
    // Finishes once more than one second (four steps of 0.25 s ... five) has passed.
    EXPECT_EQ(step - 1 - startStep, 5);
    Step([&] { aiGoal_ScriptedAceKill_End(goal); return 0; });
    // The knowledge flags set by Init stay set until End clears them, so the two calls belong
    // together.
    EXPECT_EQ(CountCalls(aiEntityModify::Id_ClearKnowledgeFlags), 1);
}

TEST_F(BombingGoals, DropBombsWithNoExtraIntervalDropsUntilOutOfBombs)
{
    aiGoal_DropBombs goal;
    aiGoal_DropBombs_Init(goal, 0.0f);
    auto update = [&] { return aiGoal_DropBombs_Update(goal, physics, knowledge, queue, controls, 0.05f); };
    int32_t drops = 0;
    float time = 0.0f;
    float lastDrop = 0.0f;
    std::vector<float> gaps;
    int32_t result = 0;
    for (int step = 0; step < 200 && result == 0; ++step)
    {
        // Cleared before each update, so a drop bit found afterwards was set by this step and is
        // not counted twice.
        controls.controlFlags = 0;
        result = Step(update);
        time += 0.05f;
        // Plays the weapon's part and reports what is left of five bombs. The drop is counted
        // further down, so the answer given in a drop's own step still shows the load before it.
        if (goal.weaponQuery != ivResult_None && result == 0)
            Answer(goal.weaponQuery, Weapon(4, drops < 5 ? 5 - drops : 0));
        if ((controls.controlFlags & 0x20u) != 0)
        {
            if (drops > 0)
                gaps.push_back(time - lastDrop);
            lastDrop = time;
            ++drops;
        }
    }
    // Ended by the report of 0 bombs, and not by the 200 steps running out.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drops, 5);
    for (float gap : gaps)
        EXPECT_NEAR(gap, 0.3f, 0.11f); // 0.15 s and a step, counted on every other step
}

TEST_F(BombingGoals, CrashIntoEndsWhenItsFlightEndsOrTheTargetDies)
{
    aiGoal_CrashInto goal;
    aiGoal_CrashInto_Init(goal, kTargetId);
    auto update = [&] { return aiGoal_CrashInto_Update(goal, physics, knowledge, queue, controls, 0.1f); };
    const aiTargetRecord target = State(maVector3D(0.0f, 900.0f, 2000.0f), 50.0f);
    Step(update);
    // The goal advances by stages as its queries are answered; three answers bring it to stage 3
    // with its flight queued.
    for (int i = 0; i < 3; ++i)
    {
        Answer(goal.targetQuery, target);
        EXPECT_EQ(Step(update), 0);
    }
    ASSERT_EQ(goal.stage, 3);
    ASSERT_EQ(queue.GetCount(), 1);
    Answer(goal.targetQuery, target);
    EXPECT_EQ(Step(update), 0);
    // Ahead: full speed toward a point 2d + 100 m ahead of the target.
    const float d = std::sqrt(2000.0f * 2000.0f + 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(FrontFlyTo().speed, 120.0f);
    EXPECT_NEAR(FrontFlyTo().target.z, 2000.0f + 2.0f * d + 100.0f, 0.5f);
    // Behind the nose: slow.
    Answer(goal.targetQuery, State(maVector3D(0.0f, 900.0f, -500.0f), 50.0f));
    EXPECT_EQ(Step(update), 0);
    EXPECT_FLOAT_EQ(FrontFlyTo().speed, 40.0f);
    // The flight ends: finished.
    aiActionQueue_Clear(queue);
    // A living target is reported once more, so that only the empty queue can end the goal.
    Answer(goal.targetQuery, target);
    EXPECT_EQ(Step(update), 1);
    // A destroyed target finishes at once.
    Step([&] { aiGoal_CrashInto_End(goal); return 0; });
    aiGoal_CrashInto_Init(goal, kTargetId);
    Step(update);
    Answer(goal.targetQuery, State(maVector3D(0.0f, 900.0f, 2000.0f), 0.0f, 0.0f));
    // One answer without health is enough; the goal does not go through its stages first.
    EXPECT_EQ(Step(update), 1);
    Step([&] { aiGoal_CrashInto_End(goal); return 0; });
}
