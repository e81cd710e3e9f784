/*
 * Drives the head-on, below and power attack goals one update at a time and checks their stage,
 * their return value, the actions they leave in the queue and the calls they post. A goal works
 * through asynchronous answers: one update posts a query, the test answers its handle, and a later
 * update reads the answer. Tests therefore alternate Step, which runs an update and records its
 * calls, with Answer, which fills in a result. An attack also needs a token, so most tests start
 * with RunWithToken, which carries a goal through both requests before the behaviour under test
 * begins.
 */
#include "AI/Decisions/AI_AirAttackGoals.h"

#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI_AttackGoalTestSupport.h"

namespace
{
class AirAttackGoals : public twAttackGoalTest
{
protected:
    // Runs updates of the goal until its target query and token are answered; the target state
    // is answered at every step.
    template <typename Goal, typename Update>
    int32_t RunWithToken(Goal& goal, const aiTargetRecord& target, Update update, uint8_t grant = 1)
    {
        int32_t result = Step([&] { return update(goal); }); // posts the target query
        Answer(goal.attack.targetQuery, target);
        result = Step([&] { return update(goal); });         // reads it, requests the token
        // A goal that has already ended is not taken further: it may have no token request, and
        // Answer fails on an empty handle.
        if (result != 0)
            return result;
        // The target handle is answered again because the goal asks for fresh target state with
        // each update; Answer's check on the handle also proves that it did.
        Answer(goal.attack.targetQuery, target);
        Answer(goal.attack.tokenRequest, grant);
        return Step([&] { return update(goal); });
    }

    // One update of 0.1 s with the given target state. It needs a target query still open from the
    // update before, so it can only follow RunWithToken or another Next.
    int32_t Next(aiGoal_HeadOnAttackTarget& goal, const aiTargetRecord& target)
    {
        Answer(goal.attack.targetQuery, target);
        return Step([&] { return aiGoal_HeadOnAttackTarget_Update(goal, physics, knowledge, queue, controls, 0.1f); });
    }

    int32_t Next(aiGoal_PowerAttackTarget& goal, const aiTargetRecord& target)
    {
        Answer(goal.attack.targetQuery, target);
        return Step([&] { return aiGoal_PowerAttackTarget_Update(goal, physics, knowledge, queue, controls, 0.1f); });
    }
};

// The fixture's members are protected, so a test body has to pass them in. The lambda keeps
// references to them and must not outlive the fixture.
auto HeadOnUpdate(twAttackGoalTest* test, aiFlightPhysics& physics, aiKnowledgeComplex& knowledge,
                  aiActionQueue& queue, aiFlightControls& controls)
{
    (void)test;
    return [&](aiGoal_HeadOnAttackTarget& goal) {
        return aiGoal_HeadOnAttackTarget_Update(goal, physics, knowledge, queue, controls, 0.1f);
    };
}
} // namespace

TEST_F(AirAttackGoals, AttackSpeedAndStandOffFollowTheSpeedBand)
{
    struct Case
    {
        float min, max, speed, attackSpeed, standOff;
    };
    // The fraction is the speed's place in the band, and the stand-off is 500 + 250 * fraction. A
    // negative speed picks the default 0.375: 40 + 0.375 * 80 = 70. A speed of 0.5 is itself a
    // fraction and gives 80. For 200 the place is 160 / 80 = 2, clamped to 1, so the distance is
    // 750 while the speed stays 200.
    const Case cases[] = {
        {40.0f, 120.0f, -1.0f, 70.0f, 250.0f * 0.375f + 500.0f}, // default fraction
        {40.0f, 120.0f, 0.5f, 80.0f, 625.0f},
        {40.0f, 120.0f, 200.0f, 200.0f, 750.0f},                 // absolute, fraction clamped to 1
        {40.0f, 120.0f, 30.0f, 30.0f, 500.0f},                   // below the band, clamped to 0
        {80.0f, 80.005f, 100.0f, 100.0f, 625.0f},                // no band: fraction 0.5
    };
    for (const Case& c : cases)
    {
        // A copy, so the cases never touch the row that is published to the goals.
        aiFlightPhysicsRow row = Row();
        row.MinAirSpeed = c.min;
        row.MaxAirSpeed = c.max;
        const float attackSpeed = aiGoal_AttackSpeed(row, c.speed);
        EXPECT_FLOAT_EQ(attackSpeed, c.attackSpeed) << c.speed;
        EXPECT_FLOAT_EQ(aiGoal_StandOffDistance(row, attackSpeed), c.standOff) << c.speed;
    }
}

TEST_F(AirAttackGoals, SetUpsLeaveTheTokenNotHeldAndPostTheirQueries)
{
    aiGoal_BelowAttackTarget below;
    aiGoal_PowerAttackTarget power;
    // Both starts share one Step, so the single weapon query counted below shows that only the
    // below attack asks for its weapon at the start. The lambda returns 0 because Step stores the
    // result of what it runs.
    Step([&] {
        aiGoal_BelowAttackTarget_Start(below, physics, kTargetId, -1.0f);
        aiGoal_PowerAttackTarget_Start(power, physics, kTargetId, -1.0f);
        return 0;
    });
    EXPECT_EQ(below.attack.tokenState, aiAttackTokenState_NotHeld);
    EXPECT_EQ(below.attack.stage, 0);
    EXPECT_NE(below.attack.weaponQuery, ivResult_None);
    EXPECT_EQ(power.attack.stage, 3);
    // Neither side 0 nor side 1: the side is chosen in a later update, once the target's state is
    // known.
    EXPECT_EQ(power.side, 2);
    EXPECT_EQ(power.attack.weaponQuery, ivResult_None);
    ASSERT_EQ(CountCalls(aiEntityManagerProc_GetWeaponSpec), 1);
    EXPECT_EQ(calls[0].words, (std::vector<int32_t>{kOwnId, 32}));
    Step([&] { aiGoal_BelowAttackTarget_End(below); return 0; });
    Step([&] { aiGoal_PowerAttackTarget_End(power); return 0; });
}

TEST_F(AirAttackGoals, RefusedTokenEndsWithTwoAndDeadTargetWithOne)
{
    const aiTargetRecord alive = State(maVector3D(0.0f, 1000.0f, 1000.0f));
    {
        aiGoal_HeadOnAttackTarget goal;
        Step([&] { aiGoal_HeadOnAttackTarget_Start(goal, physics, kTargetId, -1.0f); return 0; });
        // A grant of 0 is the refusal. The goal reads it in the third update and returns 2, which
        // keeps it apart from the 1 for a dead target.
        EXPECT_EQ(RunWithToken(goal, alive, HeadOnUpdate(this, physics, knowledge, queue, controls), 0), 2);
        EXPECT_EQ(goal.attack.tokenRequest, ivResult_None);
        // Step clears the calls at its start, so this looks at the last update only, the one that
        // read the refusal.
        EXPECT_EQ(CountCalls(aiTokenProc_ReleaseAttack), 0); // nothing held, nothing given back
        EXPECT_TRUE(queue.IsEmpty());
        Step([&] { aiGoal_HeadOnAttackTarget_End(goal); return 0; });
    }
    {
        aiGoal_HeadOnAttackTarget goal;
        Step([&] { aiGoal_HeadOnAttackTarget_Start(goal, physics, kTargetId, -1.0f); return 0; });
        EXPECT_EQ(RunWithToken(goal, alive, HeadOnUpdate(this, physics, knowledge, queue, controls)), 0);
        EXPECT_EQ(goal.attack.tokenState, aiAttackTokenState_Held);
        // The target dies: the held token goes back.
        EXPECT_EQ(Next(goal, State(maVector3D(0.0f, 1000.0f, 1000.0f), 0.0f, 0.0f)), 1);
        // Counted in the same update that saw health 0, so the token goes back at once and does
        // not wait for End.
        ASSERT_EQ(CountCalls(aiTokenProc_ReleaseAttack), 1);
        EXPECT_EQ(goal.attack.tokenState, aiAttackTokenState_NotHeld);
        Step([&] { aiGoal_HeadOnAttackTarget_End(goal); return 0; });
    }
}

TEST_F(AirAttackGoals, HeadOnFollowsAt250MetresAndBreaksBehindAndAboveAt199)
{
    aiGoal_HeadOnAttackTarget goal;
    Step([&] { aiGoal_HeadOnAttackTarget_Start(goal, physics, kTargetId, -1.0f); return 0; });
    const aiTargetRecord far = State(maVector3D(0.0f, 1000.0f, 3000.0f));
    ASSERT_EQ(RunWithToken(goal, far, HeadOnUpdate(this, physics, knowledge, queue, controls)), 0);
    // Jumps straight to the approach stage. The fly-to pushed below aims at the origin, so a
    // target z of 250 afterwards can only come from the update steering the queued action.
    goal.attack.stage = 3;
    aiActionQueue_Clear(queue);
    aiActionQueue_Push(queue);
    aiAction_FlyToPosition_Init(queue.m_slots[0], maVector3D(0.0f, 0.0f, 0.0f), 50.0f, false);

    const aiTargetRecord at250 = State(maVector3D(0.0f, 1000.0f, 250.0f));
    EXPECT_EQ(Next(goal, at250), 0);
    EXPECT_EQ(goal.attack.stage, 3);
    EXPECT_FLOAT_EQ(FrontFlyTo().target.z, 250.0f);

    // The attacker is still at the origin's x and z, so the target's z is also the distance. The
    // break-off point is 199 - 100 = 99, because the target's nose points along +Z.
    const aiTargetRecord at199 = State(maVector3D(0.0f, 1000.0f, 199.0f));
    EXPECT_EQ(Next(goal, at199), 0);
    EXPECT_EQ(goal.attack.stage, 4);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_FLOAT_EQ(FrontFlyTo().target.z, 99.0f);   // 100 m behind along its nose
    EXPECT_FLOAT_EQ(FrontFlyTo().target.y, 1050.0f); // 50 m above
    Step([&] { aiGoal_HeadOnAttackTarget_End(goal); return 0; });
    // End must give the query handle back, since an update leaves a new target query open behind
    // it.
    EXPECT_EQ(goal.attack.targetQuery, ivResult_None);
}

TEST_F(AirAttackGoals, PowerAttackAlternatesItsSideAfterEveryDiveThrough)
{
    aiGoal_PowerAttackTarget goal;
    Step([&] { aiGoal_PowerAttackTarget_Start(goal, physics, kTargetId, -1.0f); return 0; });
    // The attacker is on the target's right: side 0.
    physics.m_common.m_trajectory.m_position = maVector3D(500.0f, 1000.0f, 0.0f);
    const aiTargetRecord target = State(maVector3D(0.0f, 1000.0f, 2000.0f), 60.0f);
    ASSERT_EQ(RunWithToken(goal, target, [&](aiGoal_PowerAttackTarget& g) {
                  return aiGoal_PowerAttackTarget_Update(g, physics, knowledge, queue, controls, 0.1f);
              }),
              0);
    EXPECT_EQ(goal.side, 0);
    EXPECT_EQ(goal.attack.stage, 0); // stage 3 cleared the queue and climbs
    std::vector<int32_t> sides;
    // One round is climb (0), attack (1), dive through (2) and back to climb. An empty queue tells
    // the goal that its current action is done, hence the clears before the first and third
    // updates.
    for (int run = 0; run < 3; ++run)
    {
        aiActionQueue_Clear(queue);
        Next(goal, target);                        // climb done: attack
        ASSERT_EQ(goal.attack.stage, 1);
        // 50 m short of the target at z 2000, inside the 100 m that starts the dive.
        physics.m_common.m_trajectory.m_position = maVector3D(0.0f, 1000.0f, 1950.0f);
        Next(goal, target);                        // within 100 m: dive through
        ASSERT_EQ(goal.attack.stage, 2);
        aiActionQueue_Clear(queue);
        Next(goal, target);                        // dive done: switch sides, climb
        ASSERT_EQ(goal.attack.stage, 0);
        sides.push_back(goal.side);
        // Back on the target's right, about 2060 m away. If the side were measured again from here
        // it would return to 0 before each switch; the expected 1, 0, 1 shows that it is only
        // toggled.
        physics.m_common.m_trajectory.m_position = maVector3D(500.0f, 1000.0f, 0.0f);
    }
    EXPECT_EQ(sides, (std::vector<int32_t>{1, 0, 1}));
    Step([&] { aiGoal_PowerAttackTarget_End(goal); return 0; });
}

TEST_F(AirAttackGoals, BelowAttackNeverFliesUnderTargetSpeedPlusTwenty)
{
    struct Case
    {
        float targetSpeed;
        float expected;
    };
    // Attack speed 70 (default fraction): 70 / 1.5 = 46.7.
    const Case cases[] = {{100.0f, 120.0f}, {10.0f, 70.0f / 1.5f}, {26.7f, 46.7f}};
    // The expected speed is the larger of target speed + 20 and 46.7. At 100 that is 120; at 10
    // the sum is only 30, so 46.7 wins; at 26.7 the two nearly meet.
    for (const Case& c : cases)
    {
        aiActionQueue_Clear(queue);
        aiGoal_BelowAttackTarget goal;
        Step([&] { aiGoal_BelowAttackTarget_Start(goal, physics, kTargetId, -1.0f); return 0; });
        const aiTargetRecord target = State(maVector3D(0.0f, 1200.0f, 800.0f), c.targetSpeed);
        KnowTarget(target, 1);
        ASSERT_EQ(RunWithToken(goal, target, [&](aiGoal_BelowAttackTarget& g) {
                      return aiGoal_BelowAttackTarget_Update(g, physics, knowledge, queue, controls, 0.1f);
                  }),
                  0);
        ASSERT_EQ(goal.attack.stage, 1); // pursuit below and behind pushed
        EXPECT_EQ(queue.m_slots[0].m_update, aiActionType_AttainTrajectory);
        // Emptying the queue marks the pursuit as finished, which lets the next update go on to
        // the level-out.
        aiActionQueue_Clear(queue);
        Answer(goal.attack.targetQuery, target);
        Step([&] { return aiGoal_BelowAttackTarget_Update(goal, physics, knowledge, queue, controls, 0.1f); });
        ASSERT_EQ(goal.attack.stage, 2);
        ASSERT_EQ(queue.m_slots[0].m_update, aiActionType_LevelOut);
        const float speed = queue.m_slots[0].As<aiAction_LevelOut>().speed;
        EXPECT_NEAR(speed, c.expected, 0.05f) << c.targetSpeed;
        // Tighter than the check above: for 26.7, a speed of 46.667 would pass within 0.05 but
        // fails here against 46.699.
        EXPECT_GE(speed, c.targetSpeed + 20.0f - 1e-3f);
        Step([&] { aiGoal_BelowAttackTarget_End(goal); return 0; });
    }
}
