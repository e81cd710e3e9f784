/*
 * Checks the goals that take an aircraft from place to place: take-off, formation, breaking away,
 * straight flight, waypoint chains, path following and the travel objective that joins several of
 * them. The tests set up a goal on a twGoalRig, then alternate its update with answers to the
 * questions it has sent. A pending question is held in one of the goal's query fields, and
 * ivResult_None means that none is out. Updates return 0 while running, 1 when done and 2 on
 * failure. Goals put actions into the rig's queue, and a test pops or clears it to stand for
 * actions that have run. In Last and Calls, 0 selects queries, 1 entity changes and 2 entity
 * manager calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AI/World/AI_EntityModify.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryRecords.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI/Decisions/AI_TravelGoals.h"
#include "AI/Decisions/AI_TravelObjective.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI_GoalTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// A path sequence of n movement paths: path k (index 40 + k) joins points k and k + 1.
aiPathSequence Sequence(int32_t n)
{
    // n paths join n + 1 points, so a chain of three points needs Sequence(2). A count of 0 is the
    // answer for no path found.
    aiPathSequence sequence = {};
    for (int32_t k = 0; k < n; ++k)
        sequence.paths[k] = 40 + k;
    sequence.count = uint32_t(n);
    return sequence;
}

// The movement path from one waypoint to another as the mission stores it: from its end to
// its start when flipped.
aiMovementPath Leg(int32_t from, int32_t to, const maVector3D& toPosition, bool flipped = false)
{
    // The position goes to whichever end holds the waypoint headed for. Leg(5, 6, p, true) is
    // stored from 6 to 5 with p as its start, so the code reading it has to compare waypoint ids
    // and cannot rely on the stored direction.
    aiMovementPath leg;
    leg.ID = 1;
    leg.StartWaypointID = uint32_t(flipped ? to : from);
    leg.EndWaypointID = uint32_t(flipped ? from : to);
    (flipped ? leg.Spline.start : leg.Spline.end) = toPosition;
    return leg;
}

// A waypoint answer: the asked waypoint's position and the waypoint chosen after it.
aiWaypointPositionAnswer Waypoint(int32_t successor, const maVector3D& position)
{
    return {{position.x, position.y, position.z}, successor};
}

// Runs the take-off goal, answering each movement path it asks for with the leg between the
// chain's points, until it has queued every point or the queue is full.
void FeedTakeoff(twGoalRig& rig, aiGoal_Takeoff& takeoff, aiGoalContext& context, const std::vector<int32_t>& points)
{
    // The cap of 64 keeps a goal that neither finishes nor fills the queue from hanging the run.
    for (int32_t step = 0; step < 64 && takeoff.taxiQueued == 0; ++step)
    {
        // The goal holds both its nearest-waypoint question and its movement-path questions in
        // nearestQuery; a pathIndex above 0 tells that a path is being asked for.
        if (takeoff.nearestQuery != ivResult_None && takeoff.pathIndex > 0)
        {
            const auto asked = rig.Last(0, aiQueryMethod_GetMovementPath);
            // A failed ASSERT leaves this helper but not the test that called it.
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->Int(0), 40 + takeoff.pathIndex - 1);
            // Index k is the point being fetched, reached from point k - 1 by path k - 1. With
            // points 11, 12, 13, index 1 asks for path 40 and gets the leg from 11 to 12. The
            // points must therefore hold one entry more than the sequence has paths.
            const int32_t k = takeoff.pathIndex;
            // Odd legs are stored flipped, so a chain of two or more legs covers both directions.
            rig.Answer(takeoff.nearestQuery, Leg(points[k - 1], points[k], maVector3D(0, 0, 0), (k & 1) != 0));
        }
        // An update that neither queues an action nor leaves a question out can do nothing more
        // until the queue is popped.
        const int32_t queued = rig.queue.GetCount();
        EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 0);
        if (rig.queue.GetCount() == queued && takeoff.nearestQuery == ivResult_None)
            break; // full
    }
}
} // namespace

TEST(aiTravelGoals, TakeoffWithoutATaxiWaypointFails)
{
    twGoalRig rig;
    twLogCapture log;
    aiGoal_Takeoff takeoff;
    // With -1 for the waypoint, the set-up itself asks for the nearest taxi waypoint.
    aiGoal_Takeoff_Init(takeoff, rig.aircraft.physics, -1, false, 10.0f, 60.0f, 40.0f);
    ASSERT_NE(takeoff.nearestQuery, ivResult_None);
    const auto request = rig.Last(0, aiQueryMethod_FindNearestWaypoint);
    ASSERT_TRUE(request);
    // Four words of 4 bytes, the filter being the last.
    EXPECT_EQ(request->payload.size(), 16u);
    EXPECT_EQ(request->Int(3), aiTakeoff_TaxiWaypointFilter);
    aiGoalContext context = rig.Context();
    // Waits for the answer.
    EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 0);
    // -1 is the answer when no waypoint matches. It fails the goal, drops the question and logs a
    // message with the aircraft's id, 7, in brackets.
    rig.Answer(takeoff.nearestQuery, int32_t(-1));
    EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 2);
    EXPECT_TRUE(twGoalRig::Logged(log.Text(), "Taxi/Takeoff(7) failed - couldn't find a valid waypoint to taxi\n")) << log.Text();
    EXPECT_EQ(takeoff.nearestQuery, ivResult_None);
}

TEST(aiTravelGoals, TakeoffQueuesThePathWithItsKindsAndSpeeds)
{
    // Speeds go by the distance from the end of the path: the last point takes the first speed
    // argument (10), the one before it the third (40) and earlier ones the second (60), so four
    // points give 60, 60, 40, 10. A taxi-only run uses the first for every point, and its last
    // point keeps kind 2 where a take-off ends with kind 0.
    const struct
    {
        bool taxiOnly;
        std::vector<int32_t> points;
        std::vector<int32_t> kinds;
        std::vector<float> speeds;
    } cases[] = {
        {false, {11, 12, 13}, {2, 2, 0}, {60.0f, 40.0f, 10.0f}},
        {false, {11, 12}, {2, 0}, {40.0f, 10.0f}},
        {false, {11, 12, 13, 14}, {2, 2, 2, 0}, {60.0f, 60.0f, 40.0f, 10.0f}},
        {true, {11, 12, 13}, {2, 2, 2}, {10.0f, 10.0f, 10.0f}},
    };
    for (const auto& c : cases)
    {
        twGoalRig rig;
        aiGoal_Takeoff takeoff;
        aiGoal_Takeoff_Init(takeoff, rig.aircraft.physics, 11, c.taxiOnly, 10.0f, 60.0f, 40.0f);
        // A given start waypoint needs no nearest search, so the first update goes straight to
        // asking for the path.
        EXPECT_EQ(takeoff.nearestQuery, ivResult_None);
        aiGoalContext context = rig.Context();
        EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 0);
        const auto request = rig.Last(0, aiQueryMethod_CompletePathSequence);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Int(0), 11);
        EXPECT_EQ(request->Int(1), c.taxiOnly ? aiWaypointHint_TaxiEnd : aiWaypointHint_Takeoff);
        rig.Answer(takeoff.pathQuery, Sequence(int32_t(c.points.size()) - 1));
        FeedTakeoff(rig, takeoff, context, c.points);
        ASSERT_EQ(rig.queue.GetCount(), int32_t(c.kinds.size()));
        for (size_t i = 0; i < c.kinds.size(); ++i)
        {
            const aiAction& action = rig.queue.m_slots[i];
            EXPECT_EQ(action.m_update, aiActionType_FollowPath);
            EXPECT_EQ(action.As<aiAction_FollowPath>().kind, c.kinds[i]) << i;
            EXPECT_EQ(action.As<aiAction_FollowPath>().speed, c.speeds[i]) << i;
            // The ids in the cases run on from 11, so the slot number gives the expected waypoint.
            EXPECT_EQ(action.As<aiAction_FollowPath>().waypoint, 11 + int32_t(i));
        }
        // taxiQueued says that the last point has been queued; done waits until the queue has
        // emptied, and the result then stays 1.
        EXPECT_EQ(takeoff.taxiQueued, 1);
        EXPECT_EQ(takeoff.pathQuery, ivResult_None);
        // Done once the queue has run.
        EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 0);
        aiActionQueue_Clear(rig.queue);
        EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 1);
        EXPECT_EQ(takeoff.done, 1);
        EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 1);
    }
}

TEST(aiTravelGoals, TakeoffPathLongerThanTheQueueIsFedAsItEmpties)
{
    twGoalRig rig;
    aiGoal_Takeoff takeoff;
    aiGoal_Takeoff_Init(takeoff, rig.aircraft.physics, 1, false, 10.0f, 60.0f, 40.0f);
    aiGoalContext context = rig.Context();
    aiGoal_Takeoff_Update(takeoff, context);
    const std::vector<int32_t> points = {1, 2, 3, 4, 5, 6};
    // Five paths make six points against four queue slots, so two points have to wait.
    rig.Answer(takeoff.pathQuery, Sequence(5));
    FeedTakeoff(rig, takeoff, context, points);
    EXPECT_EQ(rig.queue.GetCount(), 4);
    EXPECT_EQ(takeoff.taxiQueued, 0);
    EXPECT_EQ(rig.queue.m_slots[3].As<aiAction_FollowPath>().waypoint, 4);
    // Popping moves the remaining actions forward: points 3 and 4 end up in slots 0 and 1, which
    // leaves slots 2 and 3 for points 5 and 6.
    aiActionQueue_Pop(rig.queue);
    aiActionQueue_Pop(rig.queue);
    FeedTakeoff(rig, takeoff, context, points);
    ASSERT_EQ(rig.queue.GetCount(), 4);
    EXPECT_EQ(rig.queue.m_slots[3].As<aiAction_FollowPath>().waypoint, 6);
    EXPECT_EQ(rig.queue.m_slots[3].As<aiAction_FollowPath>().kind, aiFollowPathKind_TakeOff);
    // Point 5 is the last but one, so it gets 40 although it was queued in the second round.
    EXPECT_EQ(rig.queue.m_slots[2].As<aiAction_FollowPath>().speed, 40.0f);
    EXPECT_EQ(takeoff.taxiQueued, 1);
}

TEST(aiTravelGoals, TakeoffWithNoPathToTheEndFails)
{
    for (const bool taxiOnly : {false, true})
    {
        twGoalRig rig;
        twLogCapture log;
        aiGoal_Takeoff takeoff;
        aiGoal_Takeoff_Init(takeoff, rig.aircraft.physics, 42, taxiOnly, 10.0f, 60.0f, 40.0f);
        aiGoalContext context = rig.Context();
        aiGoal_Takeoff_Update(takeoff, context);
        // An empty sequence counts as a failure, and the message names the kind of path end that
        // was asked for.
        rig.Answer(takeoff.pathQuery, Sequence(0));
        EXPECT_EQ(aiGoal_Takeoff_Update(takeoff, context), 2);
        EXPECT_TRUE(twGoalRig::Logged(log.Text(), std::string("Taxi/Takeoff(7) failed - from initial waypoint of 42, couldn't find a valid "
                                          "path that ended with ") +
                                  (taxiOnly ? "TaxiEnd" : "Takeoff") + "\n")) << log.Text();
        EXPECT_EQ(takeoff.pathQuery, ivResult_None);
    }
}

TEST(aiTravelGoals, TakeoffGateOpensForAirborneAircraft)
{
    twGoalRig rig;
    aiTakeoffGate gate;
    // The rig's aircraft starts off the ground, so the set-up leaves the gate open at once.
    aiTakeoffGate_Init(gate, rig.aircraft.physics, rig.aircraft.row);
    EXPECT_EQ(gate.takeoffDone, 1);
    aiGoalContext context = rig.Context();
    EXPECT_EQ(aiTakeoffGate_Update(gate, context), 1);
    // This has to be checked before the parked set-up below, which does send a question.
    EXPECT_TRUE(rig.Calls(0).empty());

    // Parked: Takeoff from the nearest taxi waypoint at the gate's speeds.
    rig.aircraft.physics.m_flightFlags |= aiFlightFlag_OnGround;
    aiTakeoffGate_Init(gate, rig.aircraft.physics, rig.aircraft.row);
    EXPECT_EQ(gate.takeoffDone, 0);
    EXPECT_EQ(gate.takeoff.waypointId, -1);
    EXPECT_NE(gate.takeoff.nearestQuery, ivResult_None);
    EXPECT_EQ(gate.takeoff.takeoffRunSpeed, rig.aircraft.row.MinAirSpeed);
    EXPECT_EQ(gate.takeoff.climbOutSpeed, 60.0f);
    EXPECT_GT(gate.takeoff.taxiSpeed, 0.0f);
    EXPECT_EQ(aiTakeoffGate_Update(gate, context), 0);
    // Ended while the take-off still waits for its waypoint, so the gate's end has to drop the
    // question held inside it.
    aiTakeoffGate_End(gate);
    EXPECT_EQ(gate.takeoff.nearestQuery, ivResult_None);
}

TEST(aiTravelGoals, FormationPursuesTheLeaderAndLeavesWhenHurt)
{
    twGoalRig rig;
    rig.Target(false, 30, maVector3D(0.0f, 3000.0f, 200.0f));
    aiGoal_FlyInFormation formation;
    // Aircraft 7 flies in slot 4 behind leader 30, and the slot number decides whether it leaves
    // when hurt. The set-up also sends a minimum speed override that names the leader.
    aiGoal_FlyInFormation_Init(formation, 7, 30, 4, maVector3D(20.0f, 0.0f, -30.0f));
    const auto speedMatch = rig.Last(1, aiEntityModify::Id_SetMinimumSpeedOverride);
    ASSERT_TRUE(speedMatch);
    EXPECT_EQ(speedMatch->Int(0), 7);
    EXPECT_EQ(speedMatch->Int(1), 30);
    // Steps of 1 s make the 30 s move take thirty updates.
    aiGoalContext context = rig.Context(1.0f);

    // Healthy: the slot is held.
    rig.aircraft.physics.m_common.m_entityWord = 100u << aiPhysicsState_HealthShift;
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
    ASSERT_EQ(rig.queue.GetCount(), 1);
    const aiAction_AttainTrajectory& pursuit = rig.queue.m_slots[0].As<aiAction_AttainTrajectory>();
    EXPECT_EQ(rig.queue.m_slots[0].m_update, aiActionType_AttainTrajectory);
    EXPECT_EQ(pursuit.targetId, 30);
    EXPECT_EQ(pursuit.range, 70.0f);
    EXPECT_EQ(pursuit.offset[0], 20.0f);
    EXPECT_EQ(pursuit.offset[2], -30.0f);
    EXPECT_EQ(formation.stage, 0);
    EXPECT_TRUE(rig.Last(0, aiQueryMethod_SetKnowledgeTarget));
    // While an action runs nothing more is queued.
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
    EXPECT_EQ(rig.queue.GetCount(), 1);

    // Below half health: peel away 50 down and 200 back over 30 s along a smooth step.
    rig.aircraft.physics.m_common.m_entityWord = 40u << aiPhysicsState_HealthShift;
    // Nothing is queued while an action is waiting, so the queue is cleared before each step whose
    // new offset is to be read.
    aiActionQueue_Clear(rig.queue);
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
    EXPECT_EQ(formation.stage, 1);
    // The end point of the move is fixed as it begins: 0 - 50 = -50 in height and -30 - 200 = -230
    // along the leader's path.
    EXPECT_EQ(formation.movingOffset[1], -50.0f);
    EXPECT_EQ(formation.movingOffset[2], -230.0f);
    float previous = -30.0f;
    for (int32_t second = 1; second <= 30; ++second)
    {
        aiActionQueue_Clear(rig.queue);
        EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
        // u is the share of the 30 s gone by, and g eases it in and out. After 15 s both are 0.5
        // and the offset is -30 - 100 = -130; after 10 s g is about 0.26, which gives about -82.
        const float u = float(second) / 30.0f;
        const float g = 3.0f * u * u - 2.0f * u * u * u;
        const float z = rig.queue.m_slots[0].As<aiAction_AttainTrajectory>().offset[2];
        EXPECT_NEAR(z, -30.0f - 200.0f * g, 1e-3f) << second;
        // The slot must not come forward again at any step of the move.
        EXPECT_LE(z, previous);
        previous = z;
    }
    // In stage 2 the shifted slot is kept, and the goal runs on behind the leader.
    EXPECT_EQ(formation.stage, 2);
    aiActionQueue_Clear(rig.queue);
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_AttainTrajectory>().offset[1], -50.0f);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_AttainTrajectory>().offset[2], -230.0f);

    // A dead leader ends the goal; the end drops the speed match.
    rig.knowledge.friendlyTarget.targetHealth = 0.0f;
    // The goal ends although a pursuit is still queued.
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 1);
    aiGoal_FlyInFormation_End(formation);
    // -1 in place of the leader's id takes the speed override off.
    const auto released = rig.Last(1, aiEntityModify::Id_SetMinimumSpeedOverride);
    EXPECT_EQ(released->Int(1), -1);
}

TEST(aiTravelGoals, FormationSlotsOtherThanFourStayWhenHurt)
{
    twGoalRig rig;
    // The leader sits in the hostile record here, so the lookup has to cover both records.
    rig.Target(true, 30, maVector3D(0.0f, 3000.0f, 200.0f));
    aiGoal_FlyInFormation formation;
    aiGoal_FlyInFormation_Init(formation, 7, 30, 3, maVector3D(20.0f, 0.0f, -30.0f));
    rig.aircraft.physics.m_common.m_entityWord = 0x2u; // a damage bit
    aiGoalContext context = rig.Context();
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
    EXPECT_EQ(formation.stage, 0);
    // An unknown leader: nothing is queued.
    aiActionQueue_Clear(rig.queue);
    rig.knowledge.hostileTarget.targetId = 31;
    // A leader missing from both records leaves the goal running with nothing queued, unlike a
    // dead one, which ends it.
    EXPECT_EQ(aiGoal_FlyInFormation_Update(formation, context), 0);
    EXPECT_TRUE(rig.queue.IsEmpty());
}

TEST(aiTravelGoals, BreakFormationEndsWhenBothActionsHaveRun)
{
    for (const bool side : {false, true})
    {
        twGoalRig rig;
        // An action left from before, which the goal must throw out. It was set up with 1 and 10,
        // so the 70 found in slot 1 below shows that the level-out there is a new one.
        aiAction_LevelOut_Init(*aiActionQueue_Push(rig.queue), 1.0f, 10.0f);
        aiGoal_BreakFormation breaking;
        aiGoal_BreakFormation_Init(breaking, side);
        aiGoalContext context = rig.Context();
        EXPECT_EQ(aiGoal_BreakFormation_Update(breaking, context), 0);
        ASSERT_EQ(rig.queue.GetCount(), 2);
        EXPECT_EQ(rig.queue.m_slots[0].m_update, aiActionType_LevelTurn);
        // 70 degrees in radians; the side picks the sign, positive for true.
        EXPECT_NEAR(std::fabs(rig.queue.m_slots[0].As<aiAction_LevelTurn>().bankAngle), 1.2217306f, 1e-6f);
        EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_LevelTurn>().bankAngle > 0.0f, side);
        EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_LevelTurn>().speed, 70.0f);
        EXPECT_EQ(rig.queue.m_slots[1].m_update, aiActionType_LevelOut);
        EXPECT_EQ(rig.queue.m_slots[1].As<aiAction_LevelOut>().speed, 70.0f);
        aiActionQueue_Pop(rig.queue);
        // One of the two actions is still queued, so the goal is not done yet.
        EXPECT_EQ(aiGoal_BreakFormation_Update(breaking, context), 0);
        aiActionQueue_Pop(rig.queue);
        EXPECT_EQ(aiGoal_BreakFormation_Update(breaking, context), 1);
    }
}

TEST(aiTravelGoals, FlyStraightResolvesItsSpeedOnce)
{
    // The speed can be given in three ways. A negative value takes the default of 40, halved to 20
    // by the constant under either assisted flag. A small value counts as a share of the speed
    // range from 40 up, so 0 gives 40 and 0.5 gives 80. 150 is used as it stands.
    const struct
    {
        float speed;
        uint16_t flags;
        float expected;
    } cases[] = {
        {-1.0f, 0, 40.0f},
        {-1.0f, aiFlightFlag_AssistedPhysics, 20.0f},
        {-1.0f, aiFlightFlag_AssistedSpeedOnly, 20.0f},
        {0.5f, 0, 80.0f},
        {0.0f, 0, 40.0f},
        {150.0f, 0, 150.0f},
    };
    for (const auto& c : cases)
    {
        twGoalRig rig;
        rig.SetConstant(aiFlightConstant_AssistedMinSpeedScalar, 0.5f);
        rig.aircraft.physics.m_flightFlags = c.flags;
        aiGoal_FlyStraight straight;
        aiGoal_FlyStraight_Init(straight, c.speed);
        aiGoalContext context = rig.Context();
        // Repeating shows that the speed is worked out a single time: scaling the stored result on
        // each step would give 20, 10 and 5.
        for (int32_t step = 0; step < 3; ++step)
        {
            EXPECT_EQ(aiGoal_FlyStraight_Update(straight, context), 0);
            ASSERT_EQ(rig.queue.GetCount(), 1);
            EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_LevelOut>().speed, c.expected) << c.speed;
            aiActionQueue_Clear(rig.queue);
        }
        // Three steps of 0.25 s, a value that is exact in binary, so the sum can be compared
        // without a tolerance.
        EXPECT_EQ(straight.time, 0.75f);
    }
}

TEST(aiTravelGoals, FollowWaypointsFliesTheChainAndReportsEachWaypoint)
{
    twGoalRig rig;
    aiGoal_FollowWaypoints follow;
    // Starts from the nearest waypoint (-1), ends after 102 and, with -1 as its speed, flies at
    // 60.
    aiGoal_FollowWaypoints_Init(follow, rig.aircraft.physics, rig.aircraft.row, -1, 102, -1.0f);
    EXPECT_EQ(follow.speed, 60.0f);
    const auto flags = rig.Last(1, aiEntityModify::Id_SetFlightFlags);
    ASSERT_TRUE(flags);
    aiGoalContext context = rig.Context();

    // The nearest waypoint first, then that waypoint with the one chosen after it.
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    rig.Answer(follow.waypointQuery, int32_t(100));
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    EXPECT_TRUE(rig.queue.IsEmpty());
    const auto choice = rig.Last(0, aiQueryMethod_ChooseNextWaypoint);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Int(0), 7);
    EXPECT_EQ(choice->Int(1), 100);
    EXPECT_EQ(choice->Int(2), 0);
    // One answer carries both the position of waypoint 100 and the waypoint to take after it.
    rig.Answer(follow.waypointQuery, Waypoint(101, maVector3D(0.0f, 3000.0f, 1000.0f)));
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    ASSERT_EQ(rig.queue.GetCount(), 1);
    EXPECT_EQ(rig.queue.m_slots[0].m_update, aiActionType_FlyToPosition);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_FlyToPosition>().reachCheck, 1);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_FlyToPosition>().speed, 60.0f);
    EXPECT_EQ(follow.stage, 1);
    EXPECT_EQ(follow.currentWaypoint, 100);
    EXPECT_EQ(follow.nextWaypoint, 101);
    const auto heading = rig.Last(2, aiEntityManagerProc_WaypointProgress);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->Int(1), 100);

    // The waypoint moves: so does the queued point.
    EXPECT_EQ(rig.Last(0, aiQueryMethod_GetWaypointPosition)->Int(0), 100);
    // This answer is used for its position. Its successor of -1 does not cut the chain short,
    // which goes on below.
    rig.Answer(follow.waypointQuery, Waypoint(-1, maVector3D(50.0f, 3000.0f, 1000.0f)));
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_FlyToPosition>().target.x, 50.0f);

    // Reached: reported, then the next one.
    aiActionQueue_Clear(rig.queue);
    // The empty queue is what tells the goal that the point has been reached.
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    const auto visit = rig.Last(2, aiEntityManagerProc_VisitWaypoint);
    ASSERT_TRUE(visit);
    EXPECT_EQ(visit->Int(1), 100);
    EXPECT_EQ(follow.stage, 0);
    rig.Answer(follow.waypointQuery, Waypoint(102, maVector3D(0.0f, 3000.0f, 2000.0f)));
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    aiActionQueue_Clear(rig.queue);
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    // The last waypoint (102) ends the chain after it.
    rig.Answer(follow.waypointQuery, Waypoint(103, maVector3D(0.0f, 3000.0f, 3000.0f)));
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    EXPECT_EQ(follow.currentWaypoint, 102);
    // The answer offered 103 as the successor, but the end waypoint overrides it.
    EXPECT_EQ(follow.nextWaypoint, -1);
    aiActionQueue_Clear(rig.queue);
    // Past the last waypoint nothing more is asked.
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    EXPECT_EQ(follow.waypointQuery, ivResult_None);
    // The result turns to 1 on the third update after the queue has emptied, so the goal has to be
    // stepped beyond its last visit.
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 0);
    EXPECT_EQ(aiGoal_FollowWaypoints_Update(follow, context), 1);
    aiGoal_FollowWaypoints_End(follow);
    EXPECT_EQ(follow.waypointQuery, ivResult_None);
    EXPECT_TRUE(rig.Last(1, aiEntityModify::Id_ClearKnowledgeFlags));
}

TEST(aiTravelGoals, FollowPathQueuesPointsAsTheyAreReached)
{
    twGoalRig rig;
    twLogCapture log;
    aiFollowPath path;
    // The traveller stays at the origin throughout; the answers move the point instead.
    const maVector3D position(0.0f, 0.0f, 0.0f);
    aiFollowPath_Init(path, 5, 12.0f, position);
    EXPECT_EQ(path.nearestQuery, ivResult_None);
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 0);
    const auto request = rig.Last(0, aiQueryMethod_CompletePathSequence);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Int(0), 5);
    EXPECT_EQ(request->Int(1), aiWaypointHint_PathEnd);
    rig.Answer(path.pathQuery, Sequence(1));
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 0);
    EXPECT_EQ(rig.Last(0, aiQueryMethod_GetWaypointPosition)->Int(0), 5);
    rig.Answer(path.targetQuery, Waypoint(-1, maVector3D(100.0f, 0.0f, 0.0f)));
    // The update that queues the action also asks for the point's position again, so there is a
    // question for the next answer to go to.
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 0);
    ASSERT_EQ(rig.queue.GetCount(), 1);
    EXPECT_EQ(rig.queue.m_slots[0].m_update, aiActionType_FollowPath);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_FollowPath>().kind, aiFollowPathKind_Fly);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_FollowPath>().speed, 12.0f);
    EXPECT_EQ(rig.queue.m_slots[0].As<aiAction_FollowPath>().waypoint, 5);
    // Far from the point with its action queued: nothing more.
    rig.Answer(path.targetQuery, Waypoint(-1, maVector3D(100.0f, 0.0f, 0.0f)));
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 0);
    EXPECT_EQ(rig.queue.GetCount(), 1);
    // Within 5 m: reached, the next point is asked for and queued behind.
    rig.Answer(path.targetQuery, Waypoint(-1, maVector3D(3.0f, 0.0f, 3.0f)));
    // The distance is the root of 9 + 9, about 4.24 and under the limit of 5, so the point counts
    // as reached while its action is still queued.
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 0);
    EXPECT_EQ(rig.Last(2, aiEntityManagerProc_VisitWaypoint)->Int(1), 5);
    // The next point is the far end of the sequence's first movement path, stored either way.
    EXPECT_EQ(rig.Last(0, aiQueryMethod_GetMovementPath)->Int(0), 40);
    rig.Answer(path.targetQuery, Leg(5, 6, maVector3D(200.0f, 0.0f, 0.0f), true));
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 0);
    EXPECT_EQ(rig.queue.GetCount(), 2);
    EXPECT_EQ(rig.queue.m_slots[1].As<aiAction_FollowPath>().waypoint, 6);
    // The last point reached with the queue run out: finished, reported once.
    aiActionQueue_Clear(rig.queue);
    // The last point is still 200 away, so the finish comes from the empty queue and not from the
    // distance.
    rig.Answer(path.targetQuery, Leg(5, 6, maVector3D(200.0f, 0.0f, 0.0f)));
    EXPECT_EQ(aiFollowPath_Update(path, 7, position, rig.queue, aiPathActionSetUp_Aircraft), 1);
    // The last point goes out through the event-only call, where point 5 went through the ordinary
    // visit.
    const auto finished = rig.Last(2, aiEntityManagerProc_VisitWaypointEventOnly);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->Int(0), 7);
    EXPECT_EQ(finished->Int(1), 6);
    aiFollowPath_End(path);
    EXPECT_TRUE(log.Text().empty());
}

TEST(aiTravelGoals, FollowPathFailures)
{
    {
        // Each failure gets its own rig and log, so that a request or message from one cannot
        // satisfy the checks of the other.
        twGoalRig rig;
        twLogCapture log;
        aiFollowPath path;
        aiFollowPath_Init(path, -1, 12.0f, maVector3D(0.0f, 0.0f, 0.0f));
        ASSERT_NE(path.nearestQuery, ivResult_None);
        rig.Answer(path.nearestQuery, int32_t(-1));
        // The id 9 comes in with the update and not with the set-up, and the message shows it.
        EXPECT_EQ(aiFollowPath_Update(path, 9, maVector3D(0.0f, 0.0f, 0.0f), rig.queue, aiPathActionSetUp_Aircraft), 2);
        EXPECT_TRUE(twGoalRig::Logged(log.Text(), "FollowPath(9) failed - couldn't find a valid waypoint\n")) << log.Text();
        aiFollowPath_End(path);
    }
    {
        twGoalRig rig;
        twLogCapture log;
        aiFollowPath path;
        aiFollowPath_Init(path, 4, 12.0f, maVector3D(0.0f, 0.0f, 0.0f));
        aiFollowPath_Update(path, 9, maVector3D(0.0f, 0.0f, 0.0f), rig.queue, aiPathActionSetUp_Aircraft);
        rig.Answer(path.pathQuery, Sequence(0));
        EXPECT_EQ(aiFollowPath_Update(path, 9, maVector3D(0.0f, 0.0f, 0.0f), rig.queue, aiPathActionSetUp_Aircraft), 2);
        EXPECT_TRUE(twGoalRig::Logged(log.Text(), "FollowPath(9) failed - from initial waypoint of 4, couldn't find a valid movement path!\n")) << log.Text();
        // The end is called after a failure as well and must leave no path question open.
        aiFollowPath_End(path);
        EXPECT_EQ(path.pathQuery, ivResult_None);
    }
}

TEST(aiTravelGoals, TravelObjectiveChoosesItsModeFromTheNearestWaypoint)
{
    for (const bool followPath : {false, true})
    {
        twGoalRig rig;
        aiTravelObjective travel;
        // With -1 as the destination, the objective has to find the nearest waypoint before it can
        // pick a mode.
        aiTravelObjective_Start(travel, rig.aircraft.physics, rig.aircraft.row, -1, followPath, -1.0f);
        EXPECT_EQ(travel.m_update, aiObjectiveKind_Travel);
        EXPECT_EQ(travel.takeoffGate.takeoffDone, 1);
        aiGoalContext context = rig.Context();
        // A leftover action, which must be gone once the mode is chosen so that the new goal
        // starts with an empty queue.
        aiAction_LevelOut_Init(*aiActionQueue_Push(rig.queue), 1.0f, 10.0f);
        EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
        ASSERT_NE(travel.positionQuery, ivResult_None);
        // No answer has come yet, so this update just waits.
        EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
        rig.Answer(travel.positionQuery, int32_t(77));
        EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
        EXPECT_TRUE(rig.queue.IsEmpty());
        EXPECT_EQ(travel.mode, followPath ? aiTravelMode_FollowPath : aiTravelMode_FollowWaypoints);
        if (followPath)
            EXPECT_EQ(travel.path.startWaypoint, 77);
        else
            EXPECT_EQ(travel.waypoints.nextWaypoint, 77);
        aiTravelObjective_End(travel);
        EXPECT_EQ(travel.mode, aiTravelMode_None);
    }
    // No waypoint at all: failed.
    twGoalRig rig;
    aiTravelObjective travel;
    aiTravelObjective_Start(travel, rig.aircraft.physics, rig.aircraft.row, -1, false, -1.0f);
    aiGoalContext context = rig.Context();
    aiTravelObjective_Update(travel, context);
    // Without a nearest waypoint there is nothing to travel to, so -1 fails the objective
    // whichever mode was wanted.
    rig.Answer(travel.positionQuery, int32_t(-1));
    EXPECT_EQ(aiTravelObjective_Update(travel, context), 2);
}

TEST(aiTravelGoals, ParkedTravellerTakesOffFirst)
{
    twGoalRig rig;
    rig.aircraft.physics.m_flightFlags |= aiFlightFlag_OnGround;
    aiTravelObjective travel;
    // 12 is the destination, while the take-off starts from whichever taxi waypoint is nearest.
    aiTravelObjective_Start(travel, rig.aircraft.physics, rig.aircraft.row, 12, false, -1.0f);
    EXPECT_EQ(travel.takeoffGate.takeoffDone, 0);
    aiGoalContext context = rig.Context();
    // The start has already sent this question, so it can be answered before the first update.
    rig.Answer(travel.takeoffGate.takeoff.nearestQuery, int32_t(3));
    EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
    EXPECT_EQ(travel.mode, aiTravelMode_None);
    rig.Answer(travel.takeoffGate.takeoff.pathQuery, Sequence(1));
    EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
    // The same field now holds the question for the movement path from 3 to 4.
    rig.Answer(travel.takeoffGate.takeoff.nearestQuery, Leg(3, 4, maVector3D(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
    // The single path has two points, and both are queued in this step.
    EXPECT_EQ(rig.queue.GetCount(), 2);
    aiActionQueue_Clear(rig.queue);
    // This update finds the take-off done and goes straight on to the waypoint goal, returning 0
    // and not the take-off's own 1. The destination is known, so no nearest search comes in
    // between.
    EXPECT_EQ(aiTravelObjective_Update(travel, context), 0);
    EXPECT_EQ(travel.mode, aiTravelMode_FollowWaypoints);
    EXPECT_EQ(travel.waypoints.nextWaypoint, 12);
    aiTravelObjective_End(travel);
}
