/*
 * Exercises the engage-target goal in two layers: the choice of mode as a plain function over a
 * table, then the goal record driven through init, update and end. The fixture's constructor has
 * already run the init, so each fixture test starts with a live record and with the init's calls
 * waiting in the pipes. Tests change what the aircraft knows about its target, step the goal, then
 * read the record, the labels, the action queue and the posted calls.
 */
#include <gtest/gtest.h>

#include "AI_FightTestSupport.h"
#include "AI/Combat/AI_EngageTarget.h"
#include "AI/World/AI_EntityModify.h"

namespace
{
namespace m = aiEntityModify;

// The ground attack flag outranks the target's type: a bomber met by a night fighter gives
// BelowAttack, but Strafe once flagged. Experience matters only in the bomber against fighter
// rows, where -1 still gives PowerAttack and 9 gives None.
TEST(aiEngageTarget, ModeByTargetKindAndExperience)
{
    const int32_t fighter = 1, bomber = 4, nightFighter = 14;
    const struct
    {
        int32_t targetUnitType;
        bool groundAttack;
        int32_t attackerUnitType;
        int32_t level;
        int32_t mode;
    } cases[] = {
        {bomber, false, fighter, aiExperienceLevel_Veteran, aiEngageMode_HeadOn},
        {bomber, false, fighter, aiExperienceLevel_Boss, aiEngageMode_HeadOn},
        {bomber, false, fighter, aiExperienceLevel_Pilot, aiEngageMode_PowerAttack},
        {bomber, false, fighter, aiExperienceLevel_RookieMinus, aiEngageMode_PowerAttack},
        {bomber, false, fighter, -1, aiEngageMode_PowerAttack},
        {bomber, false, fighter, 9, aiEngageMode_None},
        {bomber, false, nightFighter, aiExperienceLevel_Boss, aiEngageMode_BelowAttack},
        {bomber, false, nightFighter, aiExperienceLevel_Rookie, aiEngageMode_BelowAttack},
        {bomber, false, nightFighter, -1, aiEngageMode_BelowAttack},
        {fighter, false, fighter, aiExperienceLevel_Ace, aiEngageMode_Dogfight},
        {0, false, fighter, aiExperienceLevel_Ace, aiEngageMode_Dogfight},
        {nightFighter, false, fighter, aiExperienceLevel_Ace, aiEngageMode_Dogfight},
        // Flagged for ground attack: strafed, aircraft or not.
        {fighter, true, fighter, aiExperienceLevel_Ace, aiEngageMode_Strafe},
        {bomber, true, nightFighter, aiExperienceLevel_Ace, aiEngageMode_Strafe},
        {12, false, fighter, aiExperienceLevel_Ace, aiEngageMode_Strafe},
        {13, false, fighter, aiExperienceLevel_Ace, aiEngageMode_Strafe},
        {15, false, fighter, aiExperienceLevel_Ace, aiEngageMode_None},
        {-3, false, fighter, aiExperienceLevel_Ace, aiEngageMode_None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aiEngageTarget_ChooseMode(c.targetUnitType, c.groundAttack, c.attackerUnitType, c.level), c.mode)
            << c.targetUnitType << " " << c.groundAttack << " " << c.attackerUnitType << " " << c.level;
}

class EngageTargetTest : public ::testing::Test
{
protected:
    EngageTargetTest() : random(3)
    {
        // Init posts the engaging flag itself, before any update, so a test that wants to see that
        // call must look before it takes the entity-modify calls for something else.
        aiGoal_EngageTarget_Init(record, twFightAircraft::k_self, twFightAircraft::k_target, 0.5f);
    }
    // Advances the goal by 0.1 s. A result of 0 means the goal goes on, 1 that it is done.
    int32_t Step()
    {
        return aiGoal_EngageTarget_Update(record, &me.properties, me.physics, me.knowledge, me.queue, me.controls,
                                          0.1f);
    }
    // Taking the calls empties that pipe, calls of other procedures included, so a second check
    // sees only what was posted after the first.
    bool Posted(uint32_t procedure, uint32_t bits)
    {
        for (const twPostedCall& call : twFightPipes::Only(pipes.Take(ivInvokeTarget_EntityModify), procedure))
            if (uint32_t(call.Int(1)) == bits)
                return true;
        return false;
    }

    twFightPipes pipes;
    twFightRandom random;
    twFightAircraft me;
    // Held in bytes as in the Logic component table.
    alignas(aiGoal_EngageTarget) uint8_t storage[sizeof(aiGoal_EngageTarget)] = {};
    // No constructor runs for the record: it starts as zero bytes, and Init has to write whatever
    // must not be zero.
    aiGoal_EngageTarget& record = *reinterpret_cast<aiGoal_EngageTarget*>(storage);
};

TEST_F(EngageTargetTest, EndingWithoutAModeStillClearsTheEngagingFlag)
{
    EXPECT_TRUE(Posted(m::Id_SetKnowledgeFlags, 0x80));
    EXPECT_EQ(record.mode, aiEngageMode_None);
    // No update has run, so the flag must be cleared by End itself and not by the end of some
    // mode.
    aiGoal_EngageTarget_End(record);
    EXPECT_TRUE(Posted(m::Id_ClearKnowledgeFlags, 0x80));
}

TEST_F(EngageTargetTest, TargetingAndDeadTarget)
{
    // The record wants k_target but the aircraft knows no target yet, so the step asks for it and
    // leaves the mode unchosen.
    me.knowledge.hostileTarget.targetId = -1;
    EXPECT_EQ(Step(), 0);
    EXPECT_STREQ(aiGoalLabels_Current().goal, "EngageTarget(targeting)");
    const std::vector<twPostedCall> targeting = twFightPipes::Only(pipes.Take(ivInvokeTarget_QueryManager), 0x111018);
    ASSERT_EQ(targeting.size(), 1u);
    EXPECT_EQ(targeting[0].Int(0), twFightAircraft::k_self);
    EXPECT_EQ(targeting[0].Int(1), twFightAircraft::k_target);
    EXPECT_EQ(record.mode, aiEngageMode_None);

    me.knowledge.hostileTarget.targetId = twFightAircraft::k_target;
    me.knowledge.hostileTarget.targetHealth = 0.0f;
    EXPECT_EQ(Step(), 1);
    EXPECT_STREQ(aiGoalLabels_Current().goal, "EngageTarget(Dead)");
}

TEST_F(EngageTargetTest, AFighterIsDogfightedAndTheStrafeEndsWhenTheGroundFlagClears)
{
    me.knowledge.hostileTarget.groundAttackFlag = 1;
    Step();
    EXPECT_EQ(record.mode, aiEngageMode_Strafe);
    EXPECT_EQ(record.restart, 0);
    EXPECT_STREQ(aiGoalLabels_Current().outer, "EngageTarget");
    // One step both leaves the strafe and sets up the dogfight: the goal reports 0, and the
    // dogfight part already holds the target's id.
    me.knowledge.hostileTarget.groundAttackFlag = 0;
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(record.mode, aiEngageMode_Dogfight);
    EXPECT_EQ(record.dogfight.targetId, twFightAircraft::k_target);
    EXPECT_EQ(record.dogfight.state, aiDogfightState_Evade);
    aiGoal_EngageTarget_End(record);
}

TEST_F(EngageTargetTest, AModeThatFitsNothingRunsNothing)
{
    me.knowledge.hostileTarget.targetUnitType = 20;
    // The result is 0, not 1: a target type without a mode leaves the goal running with nothing
    // queued.
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(record.mode, aiEngageMode_None);
    EXPECT_TRUE(me.queue.IsEmpty());
}
} // namespace
