/*
 * Drives the ground strafing goal and the target list goal through their stages, one update at a
 * time, on the attack goal fixture. A goal posts a request and stores its handle; nothing arrives
 * until the test answers that handle, and the following update reads the answer and moves on. An
 * update gives 0 while the goal runs, 1 when it is done and 2 when it fails. The strafing tests
 * share a fixed opening of target, token, weapon choice and weapon check, so a change to that
 * order affects nearly all of them.
 */
#include <cfloat>

#include "AI/Mission/AI_Enumerations.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Combat/AI_StrafeGroundTarget.h"
#include "AI/Decisions/AI_TargetListGoal.h"
#include "AI_AttackGoalTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
class StrafeGroundTarget : public twAttackGoalTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the goal and target are built on what it prepares.
        twAttackGoalTest::SetUp();
        aiGoal_StrafeGroundTarget_Init(goal, kOwnId, kTargetId, 0.0f, 0.0f, 0.0f, -1.0f);
        target = State(maVector3D(0.0f, 0.0f, 3000.0f), 0.0f, 1.0f, aiEntityType_ComplexVehicle);
    }
    void TearDown() override
    {
        // The goal is ended through Step while the base fixture still stands. The lambda returns 0
        // only because Step hands back its callable's result.
        Step([&] { aiGoal_StrafeGroundTarget_End(goal); return 0; });
        twAttackGoalTest::TearDown();
    }

    int32_t Update()
    {
        return Step([&] { return aiGoal_StrafeGroundTarget_Update(goal, physics, knowledge, queue, controls, 0.1f); });
    }
    // One update with the target answered (and the token granted when asked for).
    int32_t Next()
    {
        // Handles that are not pending are skipped, so this can be called at any stage. Weapon
        // choices and weapon queries are not answered here; a test must answer those itself first.
        if (goal.targetQuery != ivResult_None)
            Answer(goal.targetQuery, target);
        if (goal.tokenRequest != ivResult_None)
            Answer(goal.tokenRequest, uint8_t(1));
        return Update();
    }
    // Up to the secondary-weapon check with the weapon answered.
    int32_t ToWeaponCheck(const wsWeaponSpecResult& secondary, uint8_t chosen = 1)
    {
        Update();                               // target query
        Next();                                 // token request
        Next();                                 // weapon choice asked
        EXPECT_NE(goal.weaponChoiceRequest, ivResult_None);
        Answer(goal.weaponChoiceRequest, chosen);
        Next();                                 // choice read, weapon query posted
        EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_CheckBombs);
        Answer(goal.weaponQuery, secondary);
        // This update reads the secondary weapon's answer, so its result is the outcome of the
        // check itself.
        return Next();
    }

    aiGoal_StrafeGroundTarget goal;
    aiTargetRecord target;
};
} // namespace

TEST_F(StrafeGroundTarget, NoWeaponsAndNoGunAmmunitionFailsOnTheFirstCheck)
{
    twLogCapture log;
    // Nothing chosen and an empty secondary do not fail the goal yet: it falls back to the guns,
    // and only their empty answer gives 2.
    EXPECT_EQ(ToWeaponCheck(Weapon(0, 0), 0), 0);
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_CheckGuns);
    // Must be fatal, because calls.back() on an empty list is undefined.
    ASSERT_EQ(CountCalls(aiEntityManagerProc_GetWeaponSpec), 1);
    EXPECT_EQ(calls.back().words, (std::vector<int32_t>{kOwnId, 16}));
    Answer(goal.weaponQuery, Weapon(1, 0));
    EXPECT_EQ(Next(), 2);
    EXPECT_NE(log.Text().find("[eID=7] Attack ground target failed - no weapons with ammo available, log a bug!"),
              std::string::npos);
    // The token was granted on the way to the weapon check, so this shows that failing gives it
    // up.
    EXPECT_EQ(goal.tokenState, aiAttackTokenState_NotHeld);
}

TEST_F(StrafeGroundTarget, BombersAndFighterBombersNeverDiveBomb)
{
    struct Case
    {
        int32_t unitType;
        int32_t mode;
    };
    const Case cases[] = {
        {aiUnitType_Fighter, aiStrafeAttackMode_DiveBombing},
        {aiUnitType_DiveBomber, aiStrafeAttackMode_DiveBombing},
        {aiUnitType_Bomber, aiStrafeAttackMode_LevelBombing},
        {aiUnitType_FighterBomber, aiStrafeAttackMode_LevelBombing},
    };
    for (const Case& c : cases)
    {
        // The cases share one goal, so each ends the last run and empties the action queue before
        // starting again.
        Step([&] { aiGoal_StrafeGroundTarget_End(goal); return 0; });
        aiActionQueue_Clear(queue);
        aiGoal_StrafeGroundTarget_Init(goal, kOwnId, kTargetId, 0.0f, 0.0f, 0.0f, -1.0f);
        // Set after Init and before the weapon check, where the attack mode is picked from it.
        Row().UnitType = c.unitType;
        EXPECT_EQ(ToWeaponCheck(Weapon(4, 4)), 0);
        EXPECT_EQ(goal.attackMode, c.mode) << c.unitType;
        EXPECT_EQ(goal.weaponMask, 32);
        EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_LineUp); // no approach offset
        if (c.mode == aiStrafeAttackMode_DiveBombing)
        {
            EXPECT_FLOAT_EQ(goal.approachDistance, 1500.0f);
            EXPECT_FLOAT_EQ(goal.runSpeed, 120.0f);
            // Only a lower bound is checked for the height, while distance and speed are exact.
            EXPECT_GE(goal.attackHeight, 800.0f);
        }
    }
}

TEST_F(StrafeGroundTarget, LevelBombingRangeWithoutAReleaseIntervalIsNoRange)
{
    Row().UnitType = aiUnitType_Bomber;
    struct Case
    {
        // 80 x 4 x 0.5 is 160, which over 0.5 gives 320. An interval of zero would make the
        // division infinite, so the range has to come out as 0.
        float interval;
        float range;
    };
    // Resolved speed 80 (the middle of the band) x 4 bombs x 0.5 / interval.
    const Case cases[] = {{0.5f, 320.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Step([&] { aiGoal_StrafeGroundTarget_End(goal); return 0; });
        aiGoal_StrafeGroundTarget_Init(goal, kOwnId, kTargetId, 0.0f, 0.0f, 0.0f, -1.0f);
        ToWeaponCheck(Weapon(4, 4, 0.0f, c.interval));
        EXPECT_EQ(goal.attackMode, aiStrafeAttackMode_LevelBombing);
        EXPECT_FLOAT_EQ(goal.runSpeed, 80.0f);
        EXPECT_TRUE(std::isfinite(goal.firingRange));
        EXPECT_FLOAT_EQ(goal.firingRange, c.range) << c.interval;
    }
}

TEST_F(StrafeGroundTarget, MovingTargetsAreLedAtMostOneAndAHalfSeconds)
{
    struct Case
    {
        int32_t type;
        float projectileSpeed;
        float targetSpeed;
        // Lead is target speed times flight time. 3162 m at 100 m/s is 31.6 s, cut to 1.5 s, so 20
        // x 1.5 = 30 m; at 10000 m/s it is 0.316 s, about 6.3 m. Type 5 is not held to that limit:
        // three seconds are added, so 3.316 s gives about 66.3 m.
        float lead; // metres along the target's nose
    };
    // The target is 3000 m away (with the aircraft at 1000 m up: 3162 m).
    const float distance = std::sqrt(3000.0f * 3000.0f + 1000.0f * 1000.0f);
    const Case cases[] = {
        {1, 100.0f, 20.0f, 30.0f},                          // 31.6 s clamped to 1.5 s
        {1, 10000.0f, 20.0f, 20.0f * distance / 10000.0f},  // under the limit
        {1, 0.0f, 20.0f, 0.0f},                             // no projectile speed: no lead
        {5, 10000.0f, 20.0f, 20.0f * (distance / 10000.0f + 3.0f)},
        {5, 0.0f, 20.0f, 60.0f},                            // type 5: three seconds at least
        {1, 100.0f, 0.0f, 0.0f},                            // standing still
    };
    for (const Case& c : cases)
    {
        const aiTargetRecord moving = State(maVector3D(0.0f, 0.0f, 3000.0f), c.targetSpeed);
        const wsWeaponSpecResult weapon = Weapon(c.type, 10, c.projectileSpeed);
        const maVector3D aim = aiStrafeGroundTarget_AimPoint(physics, moving, &weapon);
        EXPECT_NEAR(aim.z - 3000.0f, c.lead, 0.01f) << c.type << " " << c.projectileSpeed;
        EXPECT_TRUE(std::isfinite(aim.z));
    }
    // Without a weapon there is no flight time, so even a moving target is aimed at where it
    // stands.
    const maVector3D none = aiStrafeGroundTarget_AimPoint(physics, State(maVector3D(0.0f, 0.0f, 3000.0f), 20.0f), nullptr);
    EXPECT_FLOAT_EQ(none.z, 3000.0f);
}

TEST_F(StrafeGroundTarget, AnApproachOffsetIsFlownFirstAtTheAttackHeight)
{
    // Called directly, without the earlier stages. With no offset there is nothing to fly to
    // first: the queue stays empty and the best miss is reset for the new run.
    aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_LineUp);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FLOAT_EQ(goal.bestMiss, FLT_MAX);

    goal.approachOffset[0] = 400.0f;
    goal.approachOffset[2] = -300.0f;
    // Both flags are set to show that only the per-run one is cleared; the weapon choice must
    // outlast the run.
    goal.weaponFlags = aiStrafeWeaponFlag_FiredThisRun | aiStrafeWeaponFlag_SecondaryChoice;
    aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, &target);
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_Approach);
    EXPECT_EQ(goal.weaponFlags, aiStrafeWeaponFlag_SecondaryChoice);
    EXPECT_FLOAT_EQ(FrontFlyTo().target.x, 400.0f);
    EXPECT_FLOAT_EQ(FrontFlyTo().target.y, 150.0f);
    // The offset is added to the target's position: 3000 - 300 = 2700.
    EXPECT_FLOAT_EQ(FrontFlyTo().target.z, 2700.0f);

    // With no target to measure from, the goal goes back to finding it.
    aiGoal_StrafeGroundTarget_PlanApproach(goal, queue, nullptr);
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_LocateTarget);
}

TEST_F(StrafeGroundTarget, EveryPullOutStartsAgainAtTheWeaponChoice)
{
    EXPECT_EQ(ToWeaponCheck(Weapon(0, 0), 0), 0);
    // Type 1 with 300 rounds: the gun answer that lets the goal go on where an empty one would
    // fail it.
    Answer(goal.weaponQuery, Weapon(1, 300, 800.0f));
    Next();                                              // guns: line up at once
    ASSERT_EQ(goal.stage, aiStrafeGroundTargetStage_LineUp);
    EXPECT_EQ(goal.attackMode, aiStrafeAttackMode_GunsOrRockets);
    Next();
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_Attack);
    EXPECT_EQ(queue.GetCount(), 3);                      // level out, turn, level out
    // Emptying the queue stands for the aircraft having flown its actions; the goal then takes the
    // next stage. The second clearing below does the same for the pull-out.
    aiActionQueue_Clear(queue);
    Next();
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_PullOut);
    aiActionQueue_Clear(queue);
    Next();                                              // run over: pull out
    // The cycle closes here: the pull-out flight is queued and the weapon is chosen afresh, not
    // kept from the last run.
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_SelectSecondaryWeapon);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_FLOAT_EQ(FrontFlyTo().target.y, 150.0f);      // the attack height above the target
    EXPECT_FLOAT_EQ(FrontFlyTo().speed, 40.0f);          // the slow speed
}

TEST_F(StrafeGroundTarget, InvalidStageLogsAndRuns)
{
    twLogCapture log;
    // Two updates first, so the target has been asked for and answered before the stage is
    // overwritten.
    Update();
    Next();
    goal.stage = 42;
    // An unknown stage is logged but does not end the goal.
    EXPECT_EQ(Next(), 0);
    EXPECT_NE(log.Text().find("Invalid goal stage 42 in aiGoal_StrafeGroundTarget_Update()"), std::string::npos);
    EXPECT_STREQ(aiGoal_StrafeGroundTarget_StageName(42), "");
    EXPECT_STREQ(aiGoal_StrafeGroundTarget_StageName(14), "aiStrafeGroundTargetStage_LevelBombRun");
}

namespace
{
class TargetList : public twAttackGoalTest
{
protected:
    int32_t Update()
    {
        return Step([&] {
            return aiGoal_AttackOrDefendTargetList_Update(goal, logic, physics, knowledge, queue, controls, 0.1f);
        });
    }
    void TearDown() override
    {
        Step([&] { aiGoal_AttackOrDefendTargetList_End(goal); return 0; });
        twAttackGoalTest::TearDown();
    }

    aiLogicHead logic{aiLogicProperties_NoIndex, kOwnId};
    // Held as the goal union holds it: raw bytes.
    alignas(aiGoal_AttackOrDefendTargetList) uint8_t m_storage[sizeof(aiGoal_AttackOrDefendTargetList)] = {};
    // No constructor runs on these bytes, so the fields are zero until Init fills them. The
    // tear-down ends the goal in every case, so each test has to call Init.
    aiGoal_AttackOrDefendTargetList& goal = *reinterpret_cast<aiGoal_AttackOrDefendTargetList*>(m_storage);
};
} // namespace

TEST_F(TargetList, AListWhoseMembersAllDiedEndsAtTheNextAnsweredAliveCheck)
{
    aiGoal_AttackOrDefendTargetList_Init(goal, 3, false, -1.0f);
    EXPECT_EQ(Update(), 0);
    // The first update posts both requests together: a target to pick and a count of live members.
    EXPECT_EQ(CountCalls(aiQueryMethod_FindNearestUntargetedInList), 1);
    EXPECT_EQ(CountCalls(aiEntityManagerProc_GetListLiveCount), 1);
    EXPECT_STREQ(aiDebug_GetGoalName(kOwnId), "AttackOrDefendTargetList(no target)");
    Answer(goal.pickQuery, int32_t(kTargetId));
    Answer(goal.aliveQuery, int32_t(2));
    EXPECT_EQ(Update(), 0); // engaging; two alive
    EXPECT_EQ(goal.engagePending, 0);
    // An answered count is consumed and its handle cleared, and the next update asks again. The
    // goal can therefore end only on a fresh count, here the 0 that gives 1.
    EXPECT_EQ(goal.aliveQuery, ivResult_None);
    EXPECT_EQ(Update(), 0); // a new count asked for
    ASSERT_NE(goal.aliveQuery, ivResult_None);
    Answer(goal.aliveQuery, int32_t(0));
    EXPECT_EQ(Update(), 1);
}

TEST_F(TargetList, NoTargetToPickFailsAndDefendModeAsksForAttackers)
{
    // The true selects defend mode, which looks for whoever harasses the list and not for the
    // nearest untargeted member.
    aiGoal_AttackOrDefendTargetList_Init(goal, 3, true, -1.0f);
    EXPECT_EQ(Update(), 0);
    EXPECT_EQ(CountCalls(aiQueryMethod_FindNearestHarassingInList), 1);
    EXPECT_EQ(Update(), 0); // still waiting: keeps reporting
    // The two names differ only in letter case: "no target" while the pick is unanswered, "No
    // Target" once the answer was -1.
    EXPECT_STREQ(aiDebug_GetGoalName(kOwnId), "AttackOrDefendTargetList(no target)");
    // Nobody harasses the list yet: the defender circles instead of giving up...
    Answer(goal.pickQuery, int32_t(-1));
    EXPECT_EQ(Update(), 0);
    EXPECT_STREQ(aiDebug_GetGoalName(kOwnId), "AttackOrDefendTargetList(No Target)");
    EXPECT_EQ(goal.pickQuery, ivResult_None);
    // Fatal, because the front action is read next.
    ASSERT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.GetFront()->m_update, aiActionType_HoldingPattern);
    // ...and asks again a few frames later.
    for (int32_t frame = 0; frame < 30 && goal.pickQuery == ivResult_None; ++frame)
        EXPECT_EQ(Update(), 0);
    // The loop stops as soon as a new query is posted. The exact delay is left open, but it must
    // come within 30 updates.
    EXPECT_NE(goal.pickQuery, ivResult_None);
    EXPECT_EQ(goal.currentTarget, -1);
}

TEST_F(TargetList, NoTargetToPickEndsAnAttack)
{
    aiGoal_AttackOrDefendTargetList_Init(goal, 3, false, -1.0f);
    EXPECT_EQ(Update(), 0);
    Answer(goal.pickQuery, int32_t(-1));
    // The same -1 that leaves a defender circling makes an attacker fail at once.
    EXPECT_EQ(Update(), 2);
    EXPECT_STREQ(aiDebug_GetGoalName(kOwnId), "AttackOrDefendTargetList(No Target)");
}

TEST_F(StrafeGroundTarget, AShipIsAskedForATorpedoFirst)
{
    // Changed before the first update, so that the first target answer already describes a ship.
    target.entityType = aiEntityType_Ship;
    Update();
    Next();
    Next();
    ASSERT_EQ(CountCalls(aiEntityManagerProc_SelectWeaponGroup5), 1);
    Answer(goal.weaponChoiceRequest, uint8_t(1));
    Next();
    EXPECT_EQ(goal.weaponFlags & aiStrafeWeaponFlag_TorpedoChoice, aiStrafeWeaponFlag_TorpedoChoice);
    EXPECT_EQ(goal.stage, aiStrafeGroundTargetStage_CheckBombs);
}

TEST_F(StrafeGroundTarget, ATorpedoIsReleasedAtMostOncePerRun)
{
    // Level bombing with a torpedo, 1000 m above the target: the release test keeps its miss.
    goal.attackMode = aiStrafeAttackMode_LevelBombing;
    goal.weaponMask = 32;
    // Two torpedoes are left, so in the second attempt it is the fired flag and not the ammunition
    // that holds the release back.
    wsWeaponSpecResult torpedo = Weapon(7, 2);
    torpedo.gravity = 9.8f;
    aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, &torpedo, controls);
    EXPECT_LT(goal.bestMiss, FLT_MAX); // tested

    // Reset so that a second release test, if one ran, would show as a smaller miss.
    goal.bestMiss = FLT_MAX;
    goal.weaponFlags |= aiStrafeWeaponFlag_FiredThisRun;
    controls.controlFlags = 0;
    EXPECT_FALSE(aiGoal_StrafeGroundTarget_Fire(goal, physics, &target, &torpedo, controls));
    EXPECT_EQ(goal.bestMiss, FLT_MAX); // not even tested
    EXPECT_EQ(controls.controlFlags, 0u);
    // A missing target also gives false, so callers may pass null when the target query has no
    // answer.
    EXPECT_FALSE(aiGoal_StrafeGroundTarget_Fire(goal, physics, nullptr, &torpedo, controls));
}
