/*
 * Tests the dogfight from its single geometric decisions up to the running state machine. The
 * plain tests call functions that depend on their arguments alone. The fixture starts a fight,
 * advances it one update at a time and reads the calls the fight posts to other systems from
 * recording pipes; requests such as tokens stay open until the test answers them, and the next
 * update acts on the answer. Several tests write the state directly into the record to begin in
 * the middle of a fight.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AI_FightTestSupport.h"
#include "AI/Combat/AI_Dogfight.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventTypes.h"
#include "Maths/MA_Scalar.h"

namespace
{
namespace m = aiEntityModify;

TEST(aiDogfightGeometry, TestsOfTheFight)
{
    aiPhysicsState own = {};
    own.m_position = maVector3D(0.0f, 1000.0f, 0.0f);
    own.m_orientation = maQuaternion_Identity;
    own.m_speed = 100.0f;
    twFightAircraft fight; // for its target record
    aiKnowledgeTarget& target = fight.knowledge.hostileTarget;
    // The aspect is the cosine between the own nose and the direction to the target: for (300,
    // 100) it is 100 / sqrt(100000) = 0.316. The heading dot compares the two noses, 1 for the
    // same way and -1 for opposite ways. The last row differs from the tail threat row only in
    // distance, which isolates the range limits.
    const struct
    {
        float x, z, heading; // target place and heading (radians from +Z)
        float aspect, headingDot;
        bool tailThreat, headOnPass, closePass;
    } cases[] = {
        // Ahead, flying away: aspect 1, same heading.
        {0.0f, 200.0f, 0.0f, 1.0f, 1.0f, false, false, true},
        // Behind, flying at us: a tail threat.
        {0.0f, -200.0f, 0.0f, -1.0f, 1.0f, true, false, true},
        // Ahead, coming head on and abeam: head-on pass only when the aspect is low.
        {300.0f, 100.0f, maPi, 0.31622776f, -1.0f, false, true, true},
        // Far behind: no threat beyond the range, no close pass.
        {0.0f, -2000.0f, 0.0f, -1.0f, 1.0f, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        fight.PlaceTarget(c.x, 1000.0f, c.z);
        fight.SetTargetHeading(c.heading);
        EXPECT_NEAR(aiDogfight_Aspect(own, target), c.aspect, 1e-5f);
        EXPECT_NEAR(aiDogfight_HeadingDot(own, target), c.headingDot, 1e-5f);
        EXPECT_EQ(aiDogfight_TailThreat(own, target, 1000.0f), c.tailThreat);
        // The head-on row lies 316 units away, inside this range of 400.
        EXPECT_EQ(aiDogfight_HeadOnPass(own, target, 400.0f), c.headOnPass);
        EXPECT_EQ(aiDogfight_ClosePass(own, target), c.closePass);
    }
    // Pursuit speed: combat speed on top of the target, the minimum speed from 1000 away.
    fight.PlaceTarget(0.0f, 1000.0f, 0.0f);
    // Between the two distances the speed falls linearly: at 500 it is 90 - 40 * 0.5 = 70. Beyond
    // 1000 it stays at the minimum and drops no further.
    EXPECT_FLOAT_EQ(aiDogfight_PursuitSpeed(own, target, 90.0f, 50.0f), 90.0f);
    fight.PlaceTarget(0.0f, 1000.0f, 500.0f);
    EXPECT_FLOAT_EQ(aiDogfight_PursuitSpeed(own, target, 90.0f, 50.0f), 70.0f);
    fight.PlaceTarget(0.0f, 1000.0f, 5000.0f);
    EXPECT_FLOAT_EQ(aiDogfight_PursuitSpeed(own, target, 90.0f, 50.0f), 50.0f);
}

TEST(aiDogfightSearch, ManoeuvreChoice)
{
    const struct
    {
        int32_t level;
        // Squared, so 1e6 means 1000 units. The row with 490000 is exactly 700 units and must
        // still be refused.
        float distanceSquared, aspect;
        bool targetNotLower;
        // Matters when the target is lower: the dive is chosen at 2000, but at 500 the choice
        // falls back to the Immelmann.
        float altitude;
        int32_t manoeuvre;
    } cases[] = {
        {aiExperienceLevel_Ace, 1e6f, -0.5f, true, 2000.0f, aiMissionActionType_Immelmann},
        {aiExperienceLevel_Ace, 1e6f, -0.5f, false, 2000.0f, aiMissionActionType_UpsideDownDive},
        {aiExperienceLevel_Ace, 1e6f, -0.5f, false, 500.0f, aiMissionActionType_Immelmann},
        {-1, 1e6f, -0.5f, true, 2000.0f, aiMissionActionType_Immelmann},
        // Rookies never choose one; nor within 700 units, nor with the target not behind.
        {aiExperienceLevel_Rookie, 1e6f, -0.5f, true, 2000.0f, aiMissionActionType_None},
        {aiExperienceLevel_RookieMinus, 1e6f, -0.5f, true, 2000.0f, aiMissionActionType_None},
        {aiExperienceLevel_Boss, 490000.0f, -0.5f, true, 2000.0f, aiMissionActionType_None},
        {aiExperienceLevel_Boss, 1e6f, 0.0f, true, 2000.0f, aiMissionActionType_None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aiDogfightSearch_Manoeuvre(c.level, c.distanceSquared, c.aspect, c.targetNotLower, c.altitude),
                  c.manoeuvre)
            << c.level << " " << c.altitude;
    EXPECT_STREQ(aiDogfight_GetStateName(aiDogfightState_Attack), "Dogfight (attack)");
    EXPECT_STREQ(aiDogfight_GetStateName(aiDogfightState_SpecialAttack), "Dogfight (specialAttack)");
    // A number outside the known states still gets a printable name.
    EXPECT_STREQ(aiDogfight_GetStateName(9), "Dogfight (unknown state)");
}

// Holds a fight that has already started when a test body begins. Calls posted by the start are
// therefore waiting in the pipes, and a test that counts calls has to take those first or filter
// them out.
class DogfightTest : public ::testing::Test
{
protected:
    DogfightTest() : random(11)
    {
        aiDogfight_Start(record, &me.properties, me.physics, me.knowledge.hostileTarget, twFightAircraft::k_self);
    }
    // Also runs after a test that ended the fight itself, so ending the same record twice must
    // work. The members still exist while this body runs, so the calls it posts have somewhere to
    // go.
    ~DogfightTest() override { aiDogfight_End(record); }

    // One frame of the fight. The result is 0 while it goes on, 1 when the target has died and 2
    // when the target has changed.
    int32_t Step(float dt = 0.1f)
    {
        return aiDogfight_Update(record, me.physics, me.knowledge, me.queue, me.controls, dt, me.properties);
    }
    // Takes everything waiting for the token system and keeps one procedure. The other calls are
    // gone afterwards, so a test that needs two procedures from the same frame must take once and
    // filter twice.
    std::vector<twPostedCall> Tokens(uint32_t procedure)
    {
        return twFightPipes::Only(pipes.Take(ivInvokeTarget_TokenSystem), procedure);
    }

    // The order of these members matters: the pipes are built first and destroyed last, so they
    // are there for every call the record causes.
    twFightPipes pipes;
    twFightRandom random;
    twFightAircraft me;
    aiDogfight record;
};

TEST_F(DogfightTest, StartAsksForTheWeaponsAndSuppressesEvasion)
{
    EXPECT_EQ(record.state, aiDogfightState_Evade);
    EXPECT_EQ(record.pursueRange, -1.0f);
    EXPECT_EQ(record.targetId, twFightAircraft::k_target);
    const std::vector<twPostedCall> specs =
        twFightPipes::Only(pipes.Take(ivInvokeTarget_EntityManager), aiEntityManagerProc_GetWeaponSpec);
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].Int(1), aiWeaponEffect_Primary);
    EXPECT_EQ(specs[1].Int(1), aiWeaponEffect_Selected);
    // The request carries a result handle, so the specification can be delivered later.
    EXPECT_NE(specs[0].result, ivResult_None);
    const std::vector<twPostedCall> flags =
        twFightPipes::Only(pipes.Take(ivInvokeTarget_EntityModify), m::Id_SetKnowledgeFlags);
    ASSERT_EQ(flags.size(), 1u);
    // The same knowledge flag that the end of the fight must clear again.
    EXPECT_EQ(flags[0].Int(1), 0x20);
    // The target changed: 2; it died: 1.
    me.knowledge.hostileTarget.targetId = 5;
    EXPECT_EQ(Step(), 2);
    // The id goes back first, so that the death is the only thing left to report.
    me.knowledge.hostileTarget.targetId = twFightAircraft::k_target;
    me.knowledge.hostileTarget.targetHealth = 0.0f;
    EXPECT_EQ(Step(), 1);
}

TEST_F(DogfightTest, ARefusedAttackTokenKeepsEvadingAndIsAskedForEveryFrame)
{
    // Target ahead: the dogfight wants to attack.
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        Step();
        EXPECT_EQ(record.state, aiDogfightState_Evade);
        const std::vector<twPostedCall> asks = Tokens(aiTokenProc_ReserveAttack);
        ASSERT_EQ(asks.size(), 1u);
        EXPECT_EQ(asks[0].Int(0), twFightAircraft::k_self);
        EXPECT_EQ(asks[0].Int(1), twFightAircraft::k_target);
        // Answering 0 refuses the request. The next update reads the refusal and asks again, which
        // gives exactly one request per frame.
        pipes.AnswerInt(record.attackTokenRequest, 0);
    }
    // Granted: attack, and the defend token goes back.
    Step();
    // The grant arrives after the update that asked, so the state changes only in the following
    // one.
    pipes.AnswerInt(record.attackTokenRequest, 1);
    Step();
    EXPECT_EQ(record.state, aiDogfightState_Attack);
    EXPECT_EQ(Tokens(aiTokenProc_ReleaseDefend).size(), 1u);
    EXPECT_STREQ(aiGoalLabels_Current().state, "Dogfight (attack)");
}

TEST_F(DogfightTest, SearchAsksForTheAttackTokenUntilItIsGranted)
{
    // Skips the way into the search; the token requests must work from this state alone.
    record.state = aiDogfightState_Search;
    me.properties.ExpLevel = aiExperienceLevel_Rookie;
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        Step();
        EXPECT_EQ(record.state, aiDogfightState_Search);
        EXPECT_EQ(Tokens(aiTokenProc_ReserveAttack).size(), 1u);
        pipes.AnswerInt(record.attackTokenRequest, 0);
    }
    // A Rookie's search flies no manoeuvre: level out and turn to the target.
    EXPECT_EQ(record.dogfightFlags & aiDogfightFlag_SearchManoeuvre, 0u);
    EXPECT_EQ(me.FrontType(), aiActionType_LevelOut);
    // The queue runs from the front, so the wings are levelled before the turn begins.
    EXPECT_EQ(me.queue.GetCount(), 2);
    EXPECT_EQ(me.queue.m_slots[1].m_update, aiActionType_TurnToTarget);
    // A threat on the tail with a defend token: evade.
    me.PlaceTarget(0.0f, 3000.0f, -200.0f);
    // This update only requests the defend token. The switch to evading needs the grant below and
    // one more update.
    Step();
    const std::vector<twPostedCall> defend = Tokens(aiTokenProc_RequestDefend);
    ASSERT_EQ(defend.size(), 1u);
    pipes.AnswerInt(record.defendTokenRequest, 1);
    Step();
    EXPECT_EQ(record.state, aiDogfightState_Evade);
}

TEST_F(DogfightTest, OnThePlayerFlag128IsSetBeyondGunRangeAndClearedInside)
{
    me.knowledge.hostileTarget.targetEntityType = 2;
    record.state = aiDogfightState_Attack;
    record.pursuing = 1;
    // The flight flag is 0x80, and 0x480 is 0x400 with it already set. Each row expects a call
    // only when the flag has to change: at 1000 units it is set if missing, at 200 cleared if
    // present, and otherwise left alone.
    const struct
    {
        float distance;
        uint16_t flagsNow;
        int32_t sets, clears;
    } cases[] = {
        {1000.0f, 0x400, 1, 0},
        {1000.0f, 0x480, 0, 0},
        {200.0f, 0x480, 0, 1},
        {200.0f, 0x400, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        me.physics.m_flightFlags = c.flagsNow;
        me.PlaceTarget(0.0f, 3000.0f, c.distance);
        // Each row starts with something in the action queue, whatever the row before it left
        // there.
        if (me.queue.IsEmpty())
            aiAction_LevelOut_Init(*aiActionQueue_Push(me.queue), 1.0f, 80.0f);
        // Drops calls from the start or the previous row, which would otherwise be counted for
        // this one.
        pipes.Take(ivInvokeTarget_EntityModify);
        Step();
        int32_t sets = 0;
        int32_t clears = 0;
        for (const twPostedCall& call : pipes.Take(ivInvokeTarget_EntityModify))
        {
            // Other flight flags may change in the same frame, so calls whose mask lacks 0x80 do
            // not count.
            if ((call.Half() & 0x80) == 0)
                continue;
            sets += call.procedure == m::Id_SetFlightFlags ? 1 : 0;
            clears += call.procedure == m::Id_ClearFlightFlags ? 1 : 0;
        }
        EXPECT_EQ(sets, c.sets);
        EXPECT_EQ(clears, c.clears);
    }
}

TEST_F(DogfightTest, TheCloseFightEventIsRaisedOncePerRun)
{
    record.state = aiDogfightState_Attack;
    // The target is placed at 400 units, inside this range, so the condition holds in all four
    // frames. A single event then shows that the flag checked at the end suppresses repeats.
    record.pursueRange = 600.0f;
    me.PlaceTarget(0.0f, 3000.0f, 400.0f);
    pipes.TakeEvents();
    for (int32_t frame = 0; frame < 4; ++frame)
        EXPECT_EQ(Step(), 0);
    const std::vector<twPostedCall> events = pipes.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].procedure, evEventPipeIdBase + 27);
    EXPECT_EQ(events[0].Int(0), twFightAircraft::k_self);
    EXPECT_EQ(events[0].Int(1), twFightAircraft::k_target);
    EXPECT_NE(record.dogfightFlags & aiDogfightFlag_CloseFightRaised, 0u);
}

TEST_F(DogfightTest, BreakingFliesItsManoeuvreThenSearches)
{
    record.state = aiDogfightState_Breaking;
    me.properties.BreakAttackDuration = 0.3f;
    // Three steps of 0.1 s use up the 0.3 s set above. The manoeuvre is chosen at random, so
    // either type is accepted at the front, with the levelling out queued behind it.
    Step(0.1f);
    EXPECT_TRUE(me.FrontType() == aiActionType_SidewaysDive || me.FrontType() == aiActionType_Climb);
    EXPECT_EQ(me.queue.m_slots[1].m_update, aiActionType_LevelOut);
    EXPECT_STREQ(aiGoalLabels_Current().state, "Dogfight (breaking)");
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(record.state, aiDogfightState_Search);
}

TEST_F(DogfightTest, EvasionKnowledgeFlagSendsEveryFightingStateToEvade)
{
    // The states are written into the same record one after another, so each must reach evasion
    // without a fresh start.
    for (const int32_t state : {aiDogfightState_Attack, aiDogfightState_Search, aiDogfightState_SpecialAttack})
    {
        SCOPED_TRACE(state);
        record.state = state;
        me.knowledge.knowledgeFlags = aiKnowledgeFlag_Evading;
        Step();
        EXPECT_EQ(record.state, aiDogfightState_Evade);
        EXPECT_STREQ(aiGoalLabels_Current().state, "Evade");
        me.knowledge.knowledgeFlags = 0;
    }
}

TEST_F(DogfightTest, EndGivesBackTokensAndFlags)
{
    // Discards what the start posted, so that the calls counted below come from the end alone.
    pipes.Take(ivInvokeTarget_TokenSystem);
    pipes.Take(ivInvokeTarget_EntityModify);
    aiDogfight_End(record);
    const std::vector<twPostedCall> tokens = pipes.Take(ivInvokeTarget_TokenSystem);
    EXPECT_EQ(twFightPipes::Only(tokens, aiTokenProc_ReleaseAttack).size(), 1u);
    EXPECT_EQ(twFightPipes::Only(tokens, aiTokenProc_ReleaseDefend).size(), 1u);
    const std::vector<twPostedCall> modify = pipes.Take(ivInvokeTarget_EntityModify);
    bool clearedFlight = false;
    bool clearedKnowledge = false;
    for (const twPostedCall& call : modify)
    {
        // All three flight flags go in a single call: 0x4C0 is 0x400, 0x80 and 0x40 together.
        clearedFlight = clearedFlight || (call.procedure == m::Id_ClearFlightFlags && call.Half() == 0x4C0);
        clearedKnowledge = clearedKnowledge || (call.procedure == m::Id_ClearKnowledgeFlags && call.Int(1) == 0x20);
    }
    EXPECT_TRUE(clearedFlight);
    EXPECT_TRUE(clearedKnowledge);
    // The handles are reset too, so the second end in the fixture's destructor finds no weapon
    // request left in the record.
    EXPECT_EQ(record.primaryWeaponSpec, ivResult_None);
    EXPECT_EQ(record.secondaryWeaponSpec, ivResult_None);
}
} // namespace
