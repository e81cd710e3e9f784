/*
 * Steps the evade manoeuvre logic and, above it, the evasive-action goal that decides from the
 * threat table whether to evade at all. The first fixture gives the ordinary, smoke and damage
 * manoeuvre lists one action each, of different types, so the type at the front of the queue tells
 * which list was chosen. A test alternates an update with popping the front action, since a new
 * choice is made once the queue is empty. The second fixture adds the asynchronous part: a step
 * asks where the threat is, the test answers, and the next step acts on the answer.
 */
#include <gtest/gtest.h>

#include "AI_FightTestSupport.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Combat/AI_Evasion.h"
#include "AI/Squads/AI_Query.h"

namespace
{
namespace m = aiEntityModify;

class EvasionTest : public ::testing::Test
{
protected:
    EvasionTest() : random(5)
    {
        loop = manoeuvres.Add("Loop", aiMissionActionType_Loop);
        roll = manoeuvres.Add("SmokeRoll", aiMissionActionType_Climb);
        dive = manoeuvres.Add("DamageDive", aiMissionActionType_SidewaysDive);
        me.properties.Maneuvers = {twFightManoeuvres::Ordered({loop})};
        me.properties.EvasionReaction.SmokeReaction.Maneuvers = {twFightManoeuvres::Ordered({roll})};
        me.properties.EvasionReaction.DamageReaction.Maneuvers = {twFightManoeuvres::Ordered({dive})};
        // At 300 the target is close enough to keep the evasion going; the tests use 1500 for a
        // target that is too far.
        me.PlaceTarget(0.0f, 3000.0f, -300.0f); // behind
    }

    int32_t Step(aiEvade& evade, bool useDistance = true, float dt = 0.1f)
    {
        return aiEvade_Update(evade, me.physics, me.knowledge, me.queue, me.controls, dt, me.properties, useDistance);
    }
    // Runs the queue's front action off.
    void Finish() { aiActionQueue_Pop(me.queue); }
    // Empties the whole queue, where Finish removes one action. Loops that reuse the aircraft need
    // it so that no action is left over from the pass before.
    void Drain() { aiActionQueue_Clear(me.queue); }

    twFightPipes pipes;
    twFightRandom random;
    twFightManoeuvres manoeuvres;
    twFightAircraft me;
    aiMissionAction* loop = nullptr;
    aiMissionAction* roll = nullptr;
    aiMissionAction* dive = nullptr;
};

TEST_F(EvasionTest, EndRestoresFlag64AsItWasAtSetUp)
{
    for (const bool wasSet : {false, true})
    {
        SCOPED_TRACE(wasSet);
        // Must be set before Init, which notes the state of bit 0x40 for End to restore.
        me.physics.m_flightFlags = wasSet ? 0x40 : 0;
        aiEvade evade;
        aiEvade_Init(evade, &me.properties, me.physics, me.knowledge.hostileTarget, twFightAircraft::k_self);
        std::vector<twPostedCall> calls = pipes.Take(ivInvokeTarget_EntityModify);
        ASSERT_EQ(calls.size(), 1u);
        // Init posts the clear whether or not the bit was set; only the call made by End depends
        // on the earlier state.
        EXPECT_EQ(calls[0].procedure, m::Id_ClearFlightFlags);
        EXPECT_EQ(calls[0].Half(), 0x40);
        aiEvade_End(evade);
        calls = pipes.Take(ivInvokeTarget_EntityModify);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].procedure, wasSet ? m::Id_SetFlightFlags : m::Id_ClearFlightFlags);
        EXPECT_EQ(calls[0].Half(), 0x40);
        EXPECT_EQ(calls[0].Int(0), twFightAircraft::k_self);
    }
}

TEST_F(EvasionTest, UpdateResultsAndTheFirstLevelOut)
{
    aiEvade evade;
    aiEvade_Init(evade, &me.properties, me.physics, me.knowledge.hostileTarget, twFightAircraft::k_self);
    // First update: a level-out, then the first evasion sequence once the queue is empty.
    EXPECT_EQ(Step(evade), 0);
    EXPECT_EQ(me.FrontType(), aiActionType_LevelOut);
    // The level-out does not count as a manoeuvre, so the flag stays 0 until the first sequence is
    // chosen.
    EXPECT_EQ(evade.manoeuvreStarted, 0);
    Finish();
    EXPECT_EQ(Step(evade), 0);
    EXPECT_EQ(me.FrontType(), aiActionType_Loop);
    EXPECT_EQ(evade.manoeuvreStarted, 1);
    EXPECT_STREQ(aiGoalLabels_Current().goal, "Loop");
    EXPECT_STREQ(aiGoalLabels_Current().state, "Evade");

    // Beyond the evasive distance: done, unless the distance test is off or an ace kill runs.
    me.PlaceTarget(0.0f, 3000.0f, -1500.0f);
    EXPECT_EQ(Step(evade), 1);
    // Same place, 1500 behind: without the distance test the evasion goes on.
    EXPECT_EQ(Step(evade, false), 0);
    me.knowledge.knowledgeFlags = aiKnowledgeFlag_Evading;
    EXPECT_EQ(Step(evade), 0);
    me.knowledge.knowledgeFlags = 0;
    // Dead target: 1; another hostile target: 2.
    me.knowledge.hostileTarget.targetHealth = 0.0f;
    // The target is still out of range, so the distance test is switched off to make sure the 1
    // comes from its health.
    EXPECT_EQ(Step(evade, false), 1);
    // Revived first, so that the 2 below is due to the changed id alone.
    me.knowledge.hostileTarget.targetHealth = 1.0f;
    me.knowledge.hostileTarget.targetId = 99;
    EXPECT_EQ(Step(evade, false), 2);
}

TEST_F(EvasionTest, SmokeReactsOncePerEdgeAndNeverWithDoReactOff)
{
    for (const bool doReact : {false, true})
    {
        SCOPED_TRACE(doReact);
        me.properties.EvasionReaction.SmokeReaction.DoReact = doReact;
        Drain();
        me.SetHealth(100, false);
        aiEvade evade;
        aiEvade_Init(evade, &me.properties, me.physics, me.knowledge.hostileTarget, twFightAircraft::k_self);
        // The first step sees no smoke and queues the level-out. Both must be out of the way: the
        // smoke that follows is then a change, and the queue is empty for the reaction.
        Step(evade);
        Finish();
        me.SetHealth(100, true);
        Step(evade);
        if (!doReact)
        {
            EXPECT_EQ(evade.reaction.reactionState, aiEvasionReactionState_None);
            // With DoReact off the smoke is ignored and the ordinary list supplies the next
            // action.
            EXPECT_EQ(me.FrontType(), aiActionType_Loop);
            continue;
        }
        EXPECT_EQ(evade.reaction.reactionState, aiEvasionReactionState_Smoke);
        EXPECT_EQ(me.FrontType(), aiActionType_Climb);
        EXPECT_STREQ(aiGoalLabels_Current().state, "Evade(Reacting)");
        EXPECT_STREQ(aiGoalLabels_Current().goal, "SmokeRoll");
        // The follower reports the one-pass sequence finished with its next choice (the wrap
        // back to its first action): the reaction is over once that has flown.
        Finish();
        Step(evade);
        // The single action is thus queued twice for one reaction, and the state is back to None
        // while the second one is still at the front.
        EXPECT_EQ(me.FrontType(), aiActionType_Climb);
        EXPECT_EQ(evade.reaction.reactionState, aiEvasionReactionState_None);
        Finish();
        // Still smoking: ordinary evasion, no second reaction.
        for (int32_t i = 0; i < 3; ++i)
        {
            Step(evade);
            EXPECT_EQ(me.FrontType(), aiActionType_Loop);
            Finish();
        }
        // Stops, starts again: reacts again.
        me.SetHealth(100, false);
        // This step has to see the smoke gone; without it the next smoke would be no new edge and
        // would bring no reaction.
        Step(evade);
        Finish();
        me.SetHealth(100, true);
        Step(evade);
        EXPECT_EQ(me.FrontType(), aiActionType_Climb);
        me.SetHealth(100, false);
    }
}

TEST_F(EvasionTest, DamageAtTheToleratedRateNeverReacts)
{
    aiDamageEvasionReactionParameters& damage = me.properties.EvasionReaction.DamageReaction;
    // Tolerated is 0.2 of the health in 1.0 s, which is 2 percent per 0.1 s step. A loss of 2 is
    // exactly at the limit and does not react, 1 is below it, and 5 amounts to 0.5 a second and
    // does.
    damage.FractionToDamage = 0.2f;
    damage.TimeTakenToDamage = 1.0f;
    const struct
    {
        uint32_t lossPerStep; // percent per 0.1 s step
        bool reacts;
    } cases[] = {{2, false}, {1, false}, {5, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lossPerStep);
        Drain();
        me.SetHealth(100);
        aiEvade evade;
        aiEvade_Init(evade, &me.properties, me.physics, me.knowledge.hostileTarget, twFightAircraft::k_self);
        bool reacted = false;
        // Fifteen steps are 1.5 s, longer than the 1.0 s of the setting. At 5 percent a step the
        // health ends at 25, so the aircraft stays alive and the unsigned subtraction stays above
        // zero.
        for (uint32_t step = 1; step <= 15; ++step)
        {
            me.SetHealth(100 - c.lossPerStep * step);
            Step(evade);
            // Remembered across steps, because the dive may come at any step and is popped
            // straight after.
            reacted = reacted || me.FrontType() == aiActionType_SidewaysDive;
            if (!me.queue.IsEmpty())
                Finish();
        }
        EXPECT_EQ(reacted, c.reacts);
    }
}

TEST_F(EvasionTest, AceKillReactionRunsWhileTheSequenceIsAimedAtTheEntity)
{
    aiMissionAction* jink = manoeuvres.Add("Jink", aiMissionActionType_Roll);
    me.properties.EvasionReaction.AceKillReaction.Maneuvers = {twFightManoeuvres::Ordered({jink})};
    aiEvade evade;
    aiEvade_Init(evade, &me.properties, me.physics, me.knowledge.hostileTarget, twFightAircraft::k_self);
    // Set before the first update, so the ace kill sequence comes at once, without the level-out
    // that otherwise opens an evasion.
    me.knowledge.knowledgeFlags = aiKnowledgeFlag_Evading;
    EXPECT_EQ(Step(evade), 0);
    EXPECT_EQ(me.FrontType(), aiActionType_Roll);
    EXPECT_STREQ(aiGoalLabels_Current().goal, "Jink");
}

// The pre-step against its threat table, with the threat answers of the query service.
class EvasiveActionTest : public EvasionTest
{
protected:
    EvasiveActionTest()
    {
        // The base constructor has already placed the aircraft, its target and the manoeuvre
        // lists; only the goal's own record and limits are added here.
        aiGoal_EvasiveAction_Init(record);
        me.properties.EvasiveConeAngle = 30.0f;
        // Threats with an age of 1 or 2 count as fresh under this limit, one of 45 does not.
        me.properties.ThreatKnowledgeTime = 30.0f;
    }
    // Hides the base fixture's Step, so a plain Step() here runs the whole goal. It returns 1 when
    // nothing has to be evaded and 0 while the goal keeps control.
    int32_t Step()
    {
        return aiGoal_EvasiveAction_Update(record, me.properties, twFightAircraft::k_self, me.physics, me.knowledge,
                                           me.queue, me.controls, 0.1f);
    }
    // Answers the pending threat question with the entity at the position.
    void AnswerThreat(int32_t id, float x, float y, float z, float health = 1.0f)
    {
        // A step must have asked first. On failure the assertion leaves only this helper, and the
        // test itself runs on.
        ASSERT_NE(record.threatRequest, ivResult_None);
        aiTargetRecord answer = {};
        answer.entityId = id;
        answer.position[0] = x;
        answer.position[1] = y;
        answer.position[2] = z;
        answer.health = health;
        pipes.Answer(record.threatRequest, &answer, sizeof(answer));
    }

    aiGoal_EvasiveAction record;
};

TEST_F(EvasiveActionTest, NoFreshThreatPassesToTheGoal)
{
    EXPECT_EQ(Step(), 1);
    me.knowledge.threats[0] = {21, 45.0f}; // too old
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(record.evasionState, aiEvasiveActionState_Idle);
    // A stale threat is dropped by its age alone, without a question to the query service.
    EXPECT_EQ(record.threatRequest, ivResult_None);
}

TEST_F(EvasiveActionTest, AThreatBehindThatIsTheHostileTargetStartsTheEvasion)
{
    // Slot 2, with the slots before it unused: a gap in the table must not end the search.
    me.knowledge.threats[2] = {21, 1.0f};
    EXPECT_EQ(Step(), 0);
    // The position is not known yet, so the first step can only ask and wait; the evasion starts
    // with the answer.
    EXPECT_EQ(record.evasionState, aiEvasiveActionState_Threatened);
    AnswerThreat(21, 0.0f, 3000.0f, -300.0f);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(record.evasionState, aiEvasiveActionState_Evading);
    EXPECT_EQ(me.FrontType(), aiActionType_LevelOut);
    EXPECT_STREQ(aiGoalLabels_Current().outer, "EvasiveAction");
    const std::vector<twPostedCall> targeting = twFightPipes::Only(pipes.Take(ivInvokeTarget_QueryManager), 0x111018);
    ASSERT_EQ(targeting.size(), 1u);
    EXPECT_EQ(targeting[0].Int(1), 21);
    // No answer this frame: not known to be hostile, the evasion ends.
    EXPECT_EQ(Step(), 0);
    // The step that ends the evasion still returns 0, although the state is already Idle.
    EXPECT_EQ(record.evasionState, aiEvasiveActionState_Idle);
}

TEST_F(EvasiveActionTest, AThreatAheadOrFarNeverStartsIt)
{
    // Straight ahead, ahead and to the side, and behind but 2000 away. All use the hostile
    // target's id, so only the position can prevent the evasion.
    const struct
    {
        float x, z;
    } places[] = {{0.0f, 300.0f}, {100.0f, 300.0f}, {0.0f, -2000.0f}};
    for (const auto& place : places)
    {
        SCOPED_TRACE(place.z);
        aiGoal_EvasiveAction_Init(record);
        me.knowledge.threats[0] = {21, 1.0f};
        for (int32_t frame = 0; frame < 4; ++frame)
        {
            const int32_t result = Step();
            EXPECT_NE(record.evasionState, aiEvasiveActionState_Evading);
            // The first step has no answer to judge by, so its result is left open; from the
            // second on the threat is rejected and the goal passes.
            if (frame > 0)
            {
                EXPECT_EQ(result, 1);
            }
            // Answered after every step, since each step puts a new question.
            AnswerThreat(21, place.x, 3000.0f, place.z);
        }
        EXPECT_TRUE(me.queue.IsEmpty());
        aiGoal_EvasiveAction_End(record);
    }
}

TEST_F(EvasiveActionTest, AThreatThatIsNotTheHostileTargetOnlyThreatens)
{
    // Placed exactly where entity 21 sets off the evasion. Only the id differs, and that keeps the
    // state at Threatened with nothing queued.
    me.knowledge.threats[0] = {33, 1.0f};
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        EXPECT_EQ(Step(), 0);
        EXPECT_EQ(record.evasionState, aiEvasiveActionState_Threatened);
        AnswerThreat(33, 0.0f, 3000.0f, -300.0f);
    }
    EXPECT_TRUE(me.queue.IsEmpty());
}

TEST_F(EvasiveActionTest, ADeadThreatIsForgotten)
{
    me.knowledge.threats[0] = {21, 1.0f};
    Step();
    // Discards what has been posted so far, so that the count below covers the step that learns of
    // the death.
    pipes.Take(ivInvokeTarget_EntityModify);
    AnswerThreat(21, 0.0f, 3000.0f, -300.0f, 0.0f);
    EXPECT_EQ(Step(), 1);
    const std::vector<twPostedCall> forget =
        twFightPipes::Only(pipes.Take(ivInvokeTarget_EntityModify), m::Id_RemoveAttacker);
    ASSERT_EQ(forget.size(), 1u);
    EXPECT_EQ(forget[0].Int(0), twFightAircraft::k_self);
    EXPECT_EQ(forget[0].Int(1), 21);
}

TEST_F(EvasiveActionTest, APlayerHostileTargetMustBeAFreshThreat)
{
    me.knowledge.hostileTarget.targetEntityType = 2;
    // Against the default target type the same lone threat 33 gives 0 and Threatened. With type 2
    // it is not enough: the hostile target itself, 21, has to be in the table.
    me.knowledge.threats[0] = {33, 1.0f};
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(record.evasionState, aiEvasiveActionState_Idle);
    me.knowledge.threats[1] = {21, 2.0f};
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(record.evasionState, aiEvasiveActionState_Threatened);
}
} // namespace
