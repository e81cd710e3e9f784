/*
 * Drives the holding, forced-manoeuvre and stay-near goals one update at a time and checks what
 * they leave in the action queue and which queries and entity changes they send. Each goal test
 * builds a twGoalRig, fills in the knowledge the goal reads, initialises the goal and then calls
 * its Update with a context taken from the rig. An Update result of 0 means the goal goes on, 1
 * that it has ended. Nothing flies the queued actions, so a test clears the queue, answers a
 * request or moves the aircraft by hand to reach the next stage. The last test calls the steering
 * functions directly, with no goal or queue.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_EntityUpdate.h"
#include "AI/Decisions/AI_HoldingGoals.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI_GoalTestSupport.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// Does not check that slot 0 is filled, so a test asserts the queue count before its first use.
// The result refers into the queue and follows whatever slot 0 holds now; a position needed for a
// later comparison has to be copied out.
const aiAction_FlyToPosition& FlyTo(const twGoalRig& rig)
{
    return rig.queue.m_slots[0].As<aiAction_FlyToPosition>();
}

// Level, nose +Z at the origin, 3000 up; 80 m/s.
constexpr float k_height = 3000.0f;
} // namespace

TEST(aiHoldingGoals, HoldingPatternIgnoresATargetItDoesNotKnow)
{
    twGoalRig rig;
    rig.Target(true, 40, maVector3D(0.0f, k_height, 2000.0f));
    aiGoal_HoldingPatternAtDistance holding;
    // The order names 41 while the rig knows only 40, one id off, so a lookup that took any known
    // target would queue an action here.
    aiGoal_HoldingPatternAtDistance_InitOrder(holding, rig.aircraft.physics, 41, 1400.0f, -1.0f);
    aiGoalContext context = rig.Context();
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    EXPECT_TRUE(rig.queue.IsEmpty());
    // A speed of -1 asks for the default, which Update fills in once it has found the target.
    // Still finding -1 shows that it returned before that step.
    EXPECT_EQ(holding.speed, -1.0f);
    EXPECT_TRUE(rig.Calls(0).empty());
}

TEST(aiHoldingGoals, HoldingPatternFliesToTheCircleCrossingNearerTheNose)
{
    twGoalRig rig;
    rig.SetConstant(aiUpdateConstant_GroundClearance, 200.0f);
    // The target ahead and to the right: the circles of 1400 round it and 150 round the
    // aircraft cross at bearings of about +87 and -63 degrees; the left one is nearer the nose.
    rig.Target(true, 40, maVector3D(300.0f, 500.0f, 1400.0f));
    aiGoal_HoldingPatternAtDistance holding;
    aiGoal_HoldingPatternAtDistance_InitOrder(holding, rig.aircraft.physics, 40, 1400.0f, -1.0f);
    aiGoalContext context = rig.Context();
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    EXPECT_EQ(holding.speed, 80.0f); // the middle of 40..120
    ASSERT_EQ(rig.queue.GetCount(), 1);
    const maVector3D goal = FlyTo(rig).target;
    EXPECT_NEAR(std::hypot(goal.x, goal.z), 150.0f, 1e-2f);
    EXPECT_NEAR(std::hypot(goal.x - 300.0f, goal.z - 1400.0f), 1400.0f, 1e-2f);
    // The target is about 1432 away at a bearing of 12 degrees. With radii 150 and 1400 the
    // circles cross about 75 degrees to either side of that line, and 12 - 75 gives the -63
    // degrees, about -1.096 radians, checked here.
    EXPECT_NEAR(std::atan2(goal.x, goal.z), -1.096f, 1e-2f);
    // The target sits below the floor (ground 0 + 200).
    EXPECT_EQ(goal.y, 500.0f);
    EXPECT_EQ(FlyTo(rig).speed, 80.0f);
    EXPECT_EQ(FlyTo(rig).reachCheck, 0);
    // The goal remembers the point it queued, because the next updates decide by the distance from
    // it whether to replace the action.
    EXPECT_EQ(holding.lastGoal[0], goal.x);
    // The first argument of Last selects the receiver: 0 goes with aiQueryMethod ids, 1 with
    // aiEntityModify ids.
    EXPECT_TRUE(rig.Last(0, aiQueryMethod_SetKnowledgeTarget));
    EXPECT_TRUE(rig.Last(1, aiEntityModify::Id_ClearFlightFlags));

    // A point within 30 of the last one keeps the queued action; a farther one replaces it.
    rig.knowledge.hostileTarget.sample[0] = 310.0f;
    // Moving the target 10 sideways shifts the crossing by only about 3, well under the limit of
    // 30.
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    EXPECT_EQ(FlyTo(rig).target.x, goal.x);
    rig.knowledge.hostileTarget.sample[0] = 900.0f;
    // At x = 900 the target is about 1664 away, more than 1400 + 150, so the circles no longer
    // meet. The goal becomes the nearest point of the large circle, some 264 away towards the
    // target, and the old action is replaced rather than joined by a second one.
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    ASSERT_EQ(rig.queue.GetCount(), 1);
    EXPECT_NE(FlyTo(rig).target.x, goal.x);
}

// At 5000 from the target the circles of 1400 and 150 cannot cross, so the goal lies on the
// straight line to the target, 5000 - 1400 = 3600 from the aircraft. Speed then depends on whether
// the target is ahead or behind.
TEST(aiHoldingGoals, HoldingPatternOutOfReachHeadsForTheNearestCirclePoint)
{
    const struct
    {
        maVector3D target;
        float speed;   // ahead: the maximum, behind: the minimum (scaled while assisted)
        uint16_t flags;
    } cases[] = {
        {maVector3D(0.0f, k_height, 5000.0f), 120.0f, 0},
        {maVector3D(0.0f, k_height, -5000.0f), 40.0f, 0},
        {maVector3D(0.0f, k_height, 5000.0f), 240.0f, aiFlightFlag_AssistedPhysics},
        {maVector3D(0.0f, k_height, -5000.0f), 20.0f, aiFlightFlag_AssistedSpeedOnly},
    };
    for (const auto& c : cases)
    {
        twGoalRig rig;
        rig.SetConstant(aiFlightConstant_AssistedMinSpeedScalar, 0.5f);
        rig.SetConstant(aiFlightConstant_AssistedMaxSpeedMultiplier, 2.0f);
        rig.aircraft.physics.m_flightFlags = c.flags;
        // Stored as the friendly target this time, where the tests above use the hostile one: an
        // ordered id is found in either place.
        rig.Target(false, 40, c.target);
        aiGoal_HoldingPatternAtDistance holding;
        // The ordered 0.5 turns up in none of the expected speeds, since out of reach the speed
        // limits are used instead.
        aiGoal_HoldingPatternAtDistance_InitOrder(holding, rig.aircraft.physics, 40, 1400.0f, 0.5f);
        aiGoalContext context = rig.Context();
        EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
        ASSERT_EQ(rig.queue.GetCount(), 1);
        EXPECT_NEAR(FlyTo(rig).target.z, c.target.z > 0.0f ? 3600.0f : -3600.0f, 1e-2f);
        // The range is 40 to 120. The multiplier of 2 makes the maximum 240 and the scalar of 0.5
        // makes the minimum 20; one row uses each assisted flag.
        EXPECT_EQ(FlyTo(rig).speed, c.speed) << c.target.z << " " << c.flags;
    }
}

TEST(aiHoldingGoals, DefaultHoldingPatternKeepsStationAtAClockPositionBesideThePlayer)
{
    twGoalRig rig;
    aiGoal_HoldingPatternAtDistance holding;
    // The default form gets no target id. It asks for the player to be made known and keeps -1
    // until an update finds the player among the known targets.
    aiGoal_HoldingPatternAtDistance_InitDefault(holding, rig.aircraft.physics, 500.0f, -1.0f);
    EXPECT_EQ(holding.clockMode, 1);
    EXPECT_EQ(holding.targetId, -1);
    const auto tell = rig.Last(0, aiQueryMethod_SetKnowledgeTargetToPlayer);
    ASSERT_TRUE(tell);
    EXPECT_EQ(tell->Int(0), 7);
    aiGoalContext context = rig.Context();
    // No player known yet: nothing.
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    EXPECT_EQ(holding.clockRequest, ivResult_None);

    // The player (entity type 2) as the friendly target, heading +X: adopted, clock asked.
    aiKnowledgeTarget& player = rig.Target(false, 1, maVector3D(0.0f, k_height, 1000.0f), 2);
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn needs sqrt(0.5)
    // in both the Y and the W part.
    const float half = std::sqrt(0.5f);
    player.sample[4] = half; // a quarter turn about Y: nose along +X
    player.sample[6] = half;
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    EXPECT_EQ(holding.targetId, 1);
    // The sector is given by a later answer, so this update only keeps the request handle and
    // queues nothing.
    ASSERT_NE(holding.clockRequest, ivResult_None);
    const auto allocate = rig.Last(0, aiQueryMethod_AllocateApproachSector);
    ASSERT_TRUE(allocate);
    EXPECT_EQ(allocate->payload.size(), 4u);
    EXPECT_EQ(allocate->Int(0), 1); // the player's sectors
    EXPECT_TRUE(rig.queue.IsEmpty());

    // 3 o'clock, above: 500 m to the player's right (world -Z) and 100 up.
    rig.Answer(holding.clockRequest, aiApproachSector{3, 1});
    EXPECT_EQ(aiGoal_HoldingPatternAtDistance_Update(holding, context), 0);
    ASSERT_EQ(rig.queue.GetCount(), 1);
    // The player is at z = 1000 with its nose along +X, which puts its right side along -Z: 3
    // o'clock at 500 gives z = 1000 - 500 and leaves x at 0.
    EXPECT_NEAR(FlyTo(rig).target.x, 0.0f, 1e-2f);
    EXPECT_NEAR(FlyTo(rig).target.z, 500.0f, 1e-2f);
    EXPECT_NEAR(FlyTo(rig).target.y, k_height + 100.0f, 1e-2f);
    // Nearly straight ahead of the aircraft: nearly full speed.
    EXPECT_NEAR(FlyTo(rig).speed, 40.0f + 80.0f * 500.0f / std::sqrt(500.0f * 500.0f + 100.0f * 100.0f), 1e-3f);
    EXPECT_TRUE(rig.Last(1, aiEntityModify::Id_SetFlightFlags));

    // The end hands the position back and clears the station-keeping flag.
    aiGoal_HoldingPatternAtDistance_End(holding);
    EXPECT_EQ(holding.clockRequest, ivResult_None);
    const auto release = rig.Last(0, aiQueryMethod_ReleaseApproachSector);
    ASSERT_TRUE(release);
    // The release repeats the player's id and both values of the granted sector, so the goal has
    // to keep the answer until its end.
    EXPECT_EQ(release->Int(0), 1);
    EXPECT_EQ(release->Int(1), 3);
    EXPECT_EQ(release->Int(2), 1);
}

// The first update queues the whole plan at once: a level-out, the manoeuvre and another
// level-out. Type 0 has no manoeuvre and gets a single level-out rather than two.
TEST(aiHoldingGoals, ForceManoeuvreQueuesTheManoeuvreBetweenLevelOuts)
{
    const struct
    {
        int32_t type;
        int32_t middle;   // action type of the manoeuvre, 0: none
    } cases[] = {
        {0, 0},
        {1, aiActionType_LevelTurn},
        {2, aiActionType_SidewaysDive},
        {3, aiActionType_UpsideDownDive},
        {4, aiActionType_Climb},
        {5, aiActionType_Roll},
        {6, aiActionType_Loop},
        {7, aiActionType_Immelman},
    };
    utlRandom random;
    // A fixed seed gives every run the same random numbers.
    utlRandom_Initialise(&random, 5);
    utlRandom* previous = utlRandom_SetCurrent(&random);
    for (const auto& c : cases)
    {
        twGoalRig rig;
        aiGoal_ForceManoeuvre forced;
        aiGoal_ForceManoeuvre_Init(forced, c.type, 1, -1.0f);
        aiGoalContext context = rig.Context();
        EXPECT_EQ(aiGoal_ForceManoeuvre_Update(forced, context), 0);
        ASSERT_EQ(rig.queue.GetCount(), c.middle == 0 ? 1 : 3) << c.type;
        EXPECT_EQ(rig.queue.m_slots[0].m_update, aiActionType_LevelOut);
        // The pilot's CombatSpeed (defaults: 80).
        EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_LevelOut>().speed, 80.0f);
        if (c.middle != 0)
        {
            EXPECT_EQ(rig.queue.m_slots[1].m_update, c.middle) << c.type;
            EXPECT_EQ(rig.queue.m_slots[2].m_update, aiActionType_LevelOut);
        }
        // The plan is made only once. While actions remain the goal just waits, and it ends on the
        // first update that finds the queue empty; the clear below stands in for flying them.
        EXPECT_EQ(aiGoal_ForceManoeuvre_Update(forced, context), 0);
        aiActionQueue_Clear(rig.queue);
        EXPECT_EQ(aiGoal_ForceManoeuvre_Update(forced, context), 1);
    }
    utlRandom_SetCurrent(previous);
}

TEST(aiHoldingGoals, ForceManoeuvreOfAnUnknownTypeLogsAndEnds)
{
    twGoalRig rig;
    twLogCapture log;
    aiGoal_ForceManoeuvre forced;
    aiGoal_ForceManoeuvre_Init(forced, 9, 0, 100.0f);
    aiGoalContext context = rig.Context();
    // The bad type still counts as a plan made: this update logs and returns 0, and the next one
    // ends the goal because nothing was queued.
    EXPECT_EQ(aiGoal_ForceManoeuvre_Update(forced, context), 0);
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_TRUE(twGoalRig::Logged(log.Text(), "Invalid MissionActionType 9!\n")) << log.Text();
    EXPECT_EQ(aiGoal_ForceManoeuvre_Update(forced, context), 1);
}

TEST(aiHoldingGoals, StayNearFliesBackToTheZoneCentre)
{
    const struct
    {
        float ratio;
        float speed;
        // Up to 1 the ratio runs between minimum and maximum, 40 + 0.5 * 80 = 80. Above 1 it
        // multiplies the maximum, 120 * 1.5 = 180, and only then is the flight flag set; exactly
        // 1.0 still does without it.
        bool setsFlag;
    } cases[] = {{1.5f, 180.0f, true}, {0.5f, 80.0f, false}, {1.0f, 120.0f, false}};
    for (const auto& c : cases)
    {
        twGoalRig rig;
        aiLogicProperties properties;
        properties.StayNearPrioritiesSpeedRatio = c.ratio;
        rig.logic = &properties;
        // One strategic zone round (5000, 3000, 0), 1000 inside, 2000 outside.
        aiPrioritySlot& slot = rig.knowledge.prioritySlots[0];
        slot.priorityIndex = 0;
        slot.slotState = aiPrioritySlotState_Possible;
        slot.strategicValue = 1;
        slot.centre[0] = 5000.0f;
        slot.centre[1] = 3000.0f;
        slot.innerDistance = 1000.0f;
        slot.outerDistance = 2000.0f;
        slot.slotFlags = aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown;
        // An action left from earlier, there to show that Init empties the queue before the goal
        // makes its own plan.
        aiAction_LevelOut_Init(*aiActionQueue_Push(rig.queue), 1.0f, 10.0f);
        aiGoal_StayNearPriorities stay;
        aiGoalContext context = rig.Context();
        aiGoal_StayNearPriorities_Init(stay, context);
        EXPECT_TRUE(rig.queue.IsEmpty());
        EXPECT_EQ(rig.aircraft.controls.controlFlags2 & 0x3u, 0x3u);
        EXPECT_EQ(bool(rig.Last(1, aiEntityModify::Id_SetFlightFlags)), c.setsFlag);
        EXPECT_EQ(aiGoal_StayNearPriorities_Update(stay, context), 0);
        ASSERT_EQ(rig.queue.GetCount(), 1);
        EXPECT_EQ(FlyTo(rig).target.x, 5000.0f);
        EXPECT_EQ(FlyTo(rig).speed, c.speed) << c.ratio;
        // Every second the plan is made again.
        for (int32_t step = 0; step < 3; ++step)
            aiGoal_StayNearPriorities_Update(stay, context);
        EXPECT_EQ(stay.timer, 0.0f);
        // Back inside: done, the flag goes unless it was set before.
        rig.aircraft.physics.m_common.m_trajectory.m_position = maVector3D(4500.0f, 3000.0f, 0.0f);
        // The aircraft is now 500 from the centre, within the inner distance of 1000, so the goal
        // ends and drops its flight action.
        EXPECT_EQ(aiGoal_StayNearPriorities_Update(stay, context), 1);
        EXPECT_TRUE(rig.queue.IsEmpty());
        // The clear is also sent for the ratios 0.5 and 1.0, where Init set nothing: it depends on
        // the flag's state before the goal, not on the ratio.
        EXPECT_TRUE(rig.Last(1, aiEntityModify::Id_ClearFlightFlags));
    }
}

TEST(aiHoldingGoals, StayNearWithoutAStrategicSlotEndsAtOnceKeepingASetFlag)
{
    twGoalRig rig;
    rig.aircraft.physics.m_flightFlags = aiFlightFlag_AssistedSpeedOnly;
    aiGoal_StayNearPriorities stay;
    aiGoalContext context = rig.Context();
    aiGoal_StayNearPriorities_Init(stay, context);
    // Init notes that the flag was already on, and the ending update therefore leaves it alone.
    EXPECT_EQ(stay.savedFlag128, 1);
    EXPECT_EQ(stay.speedRatio, 1.0f);
    EXPECT_EQ(aiGoal_StayNearPriorities_Update(stay, context), 1);
    EXPECT_FALSE(rig.Last(1, aiEntityModify::Id_ClearFlightFlags));
}

TEST(aiHoldingGoals, SteeringTowardsAPoint)
{
    twActionAircraft aircraft;
    const struct
    {
        maVector3D offset;
        int32_t pitchSign;
        int32_t yawSign;
        int32_t rollSign;
    } cases[] = {
        {maVector3D(0.0f, 0.0f, 1000.0f), 0, 0, 0},
        {maVector3D(0.0f, 500.0f, 1000.0f), 1, 0, 0},
        {maVector3D(1000.0f, 0.0f, 1000.0f), 0, 1, -1},
        {maVector3D(-1000.0f, 0.0f, 1000.0f), 0, -1, 1},
    };
    // Reduces a steering value to its direction; anything within 1e-5 of zero counts as no input,
    // so rounding does not fail the rows that expect 0.
    auto sign = [](float v) { return v > 1e-5f ? 1 : (v < -1e-5f ? -1 : 0); };
    for (const auto& c : cases)
    {
        aiSteerState state = {};
        maVector3D point;
        // Offsets are added to the aircraft's own position, so each row reads as a direction seen
        // from level flight along +Z.
        maVector3D::Add(&point, aircraft.physics.m_common.m_trajectory.m_position, c.offset);
        aiSteer_TowardsPoint(state, aircraft.physics, point, 0.5f);
        // A point above gives positive pitch. One to the right gives positive yaw but negative
        // roll, and one to the left reverses both.
        EXPECT_EQ(sign(state.pitch), c.pitchSign) << c.offset.x << " " << c.offset.y;
        EXPECT_EQ(sign(state.yaw), c.yawSign) << c.offset.x;
        EXPECT_EQ(sign(state.roll), c.rollSign) << c.offset.x;
    }
    // Straight right, wings level: yaw error a quarter turn, roll error clamped to 1.
    aiSteerState state = {};
    maVector3D point;
    maVector3D::Add(&point, aircraft.physics.m_common.m_trajectory.m_position, maVector3D(1000.0f, 0.0f, 0.0f));
    aiSteer_TowardsPoint(state, aircraft.physics, point, 1.0f);
    EXPECT_NEAR(state.yaw, 1.5707964f, 1e-4f);
    EXPECT_NEAR(state.roll, -1.0f, 1e-5f);

    maVector3D ahead;
    aiSteer_PointAhead(aircraft.physics, &ahead);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    // The point is 80 ahead, one second of flight at 80 m/s, and 5000 above the aircraft's height.
    EXPECT_NEAR(ahead.y, k_height + 5000.0f, 1e-2f);
    EXPECT_NEAR(ahead.z, 80.0f, 1e-3f);
}
