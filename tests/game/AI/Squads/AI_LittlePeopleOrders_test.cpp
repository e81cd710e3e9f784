/*
 * Follows a group's orders from the action queue to its movement. A move action at the front makes
 * the curve step plan two Bezier segments and advance the group along them, while the action's own
 * update reports when the target is close enough; the caller then pops it. The curve functions are
 * also tested alone on simple segments. The remaining tests run the physics and logic steps, which
 * set flag bits from the state and change the state on messages or a finished jump.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI_LittlePeopleTestSupport.h"

namespace
{
constexpr float kLittlePeopleOrdersDt = 0.1f;

// Runs the curve and the front action until it finishes (or the frame limit).
int RunMove(twInfantryRecords& group, int limit)
{
    // Moves first and checks arrival afterwards, so the result belongs to the pose just reached.
    // Frames count from 1, which keeps success positive and apart from the -1 for running out of
    // frames.
    for (int frame = 1; frame <= limit; ++frame)
    {
        aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
        aiAction* front = group.Queue().GetFront();
        if (front == nullptr)
            return frame;
        if (aiAction_LittlePeopleMoveToPosition_Update(*front, group.physics.m_common) != 0)
        {
            // The update reports the end but leaves the action in the queue; it is popped here so
            // that the next one can come to the front.
            aiActionQueue_Pop(group.Queue());
            return frame;
        }
    }
    return -1;
}
} // namespace

TEST(LittlePeopleOrders, MoveToPositionSetUpUsesTheGroupRadius)
{
    twInfantryRecords group(1, 3.0f);
    aiAction* action = aiActionQueue_Push(group.Queue());
    aiAction_LittlePeopleMoveToPosition_Init(action, maVector3D(1.0f, 2.0f, 3.0f), &group.physics);
    EXPECT_EQ(action->m_update, aiActionType_LittlePeopleMoveToPosition);
    const auto& move = action->As<aiAction_LittlePeopleMoveToPosition>();
    // The stored value is twice the squared radius, 2 * 3 * 3 = 18, so the distance can be
    // compared without a square root.
    EXPECT_FLOAT_EQ(move.arrivalRadiusSq, 18.0f);
    EXPECT_FLOAT_EQ(move.target.z, 3.0f);
    EXPECT_GE(move.speed, 0.0f);
}

TEST(LittlePeopleOrders, StraightAheadRunsAlongTheHeadingAndArrivesWithinRootTwoRadii)
{
    twInfantryRecords group(1, 2.0f);
    group.PushMove(maVector3D(0.0f, 0.0f, 20.0f), 5.0f);
    // The first call both plans the curve and takes one step along it, so the curve and the new
    // position can be checked together.
    aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
    // The run-up ends r ahead of the group, the bend to the target is a straight line.
    EXPECT_FLOAT_EQ(group.physics.m_curve[0][3].z, 2.0f);
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 4; ++p)
            EXPECT_FLOAT_EQ(group.physics.m_curve[s][p].x, 0.0f);
    EXPECT_EQ(group.physics.m_moveMode, aiLittlePeopleMoveMode_Curve);
    EXPECT_NEAR(group.Position().z, 0.5f, 0.05f); // one first-order step of speed x dt

    // Read before the run so that the later comparison proves progress beyond the first step.
    float lastZ = group.Position().z;
    const int frames = RunMove(group, 200);
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(group.Position().x, 0.0f, 1e-4f);
    EXPECT_GT(group.Position().z, lastZ);
    const float dz = 20.0f - group.Position().z;
    // Finished on the first frame within sqrt(2) r of the target.
    EXPECT_LT(dz, std::sqrt(8.0f));
    // With steps of 0.5 m the group cannot be much further in than one step past the radius. The
    // extra 0.01 allows for curve steps that are not exact.
    EXPECT_GT(dz, std::sqrt(8.0f) - 0.51f);
}

// The curve starts along the current heading wherever the target lies, so the first step goes
// forward even though the target is 20 m behind.
TEST(LittlePeopleOrders, ATargetBehindLeavesForwardFirst)
{
    twInfantryRecords group(1, 2.0f);
    group.PushMove(maVector3D(0.0f, 0.0f, -20.0f), 5.0f);
    aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
    EXPECT_GT(group.Position().z, 0.0f);
    ASSERT_GT(RunMove(group, 400), 0);
}

TEST(LittlePeopleOrders, SameTargetKeepsTheCurveAndANewOneReplansFromThePose)
{
    twInfantryRecords group(1, 2.0f);
    aiAction& action = group.PushMove(maVector3D(10.0f, 0.0f, 20.0f), 5.0f);
    for (int i = 0; i < 10; ++i)
        aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
    // By now the group has moved about 5 m. A curve planned again from here would have another
    // control point, so an unchanged one shows that the old plan is still in use.
    const maVector3D kept = group.physics.m_curve[1][1];
    aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
    EXPECT_EQ(group.physics.m_curve[1][1].x, kept.x);
    EXPECT_EQ(group.physics.m_curve[1][1].z, kept.z);

    // Pose and heading are read before the next call, because that call plans from them and then
    // moves the group.
    const maVector3D pose = group.Position();
    maVector3D heading;
    maQuaternion_GetZAxis(&heading, group.physics.m_common.m_trajectory.m_orientation);
    // The target is changed inside the queued action, so the new plan must be triggered by the
    // target itself and not by a new action.
    action.As<aiAction_LittlePeopleMoveToPosition>().target = maVector3D(-10.0f, 0.0f, 30.0f);
    aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
    EXPECT_NEAR(group.physics.m_curve[0][3].x, pose.x + 2.0f * heading.x, 1e-4f);
    EXPECT_NEAR(group.physics.m_curve[0][3].z, pose.z + 2.0f * heading.z, 1e-4f);
    EXPECT_FLOAT_EQ(group.physics.m_curve[1][3].x, -10.0f);
    // Re-planning starts from where the group stood: one step, no jump.
    EXPECT_NEAR(maVector3D::Distance(pose, group.Position()), 0.5f, 0.05f);
}

TEST(LittlePeopleOrders, AnotherActionAtTheFrontStopsTheCurve)
{
    twInfantryRecords group;
    // Curve mode is set by hand, as if a move had been under way when the other action came to the
    // front.
    group.physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
    aiAction* other = aiActionQueue_Push(group.Queue());
    other->m_update = aiActionType_DriveToPosition;
    aiLittlePeopleGroup_MoveOnCurve(group.physics, group.logic, kLittlePeopleOrdersDt);
    EXPECT_EQ(group.physics.m_moveMode, aiLittlePeopleMoveMode_None);
    EXPECT_FLOAT_EQ(group.Position().z, 0.0f);
}

// A step turns distance into curve parameter by dividing by the tangent's length, so a zero
// tangent needs another measure.
TEST(LittlePeopleOrders, CurveStepsNeverStallOnAZeroTangent)
{
    struct Case
    {
        const char* name;
        maVector3D points[4];
        float expectedT;
    };
    const Case cases[] = {
        // A control point on the start: no tangent at t = 0, the chord (9 m) gives the step.
        {"control point on the start", {{0, 0, 0}, {0, 0, 0}, {0, 0, 9}, {0, 0, 9}}, 1.0f / 9.0f},
        // A segment of no length at all ends at once instead of dividing by zero.
        {"no length", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The follower functions take segments as rows of four points, so a single segment still
        // needs the outer dimension.
        const maVector3D segment[1][4] = {{c.points[0], c.points[1], c.points[2], c.points[3]}};
        aiLittlePeopleCurveFollower follower = {0.0f, 0};
        aiLittlePeopleCurve_Advance(segment, 1, follower, 1.0f);
        EXPECT_NEAR(follower.t, c.expectedT, 1e-5f) << c.name;
        EXPECT_FALSE(std::isnan(follower.t)) << c.name;
    }
}

TEST(LittlePeopleOrders, CurveDistanceMovesCarryAcrossSegmentsAndClampAtTheEnds)
{
    const maVector3D line[2][4] = {{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}},
                                   {{0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}}};
    aiLittlePeopleCurveFollower follower = {0.5f, 0};
    // Both segments are 3 m long with evenly spaced points, so parameter and distance are
    // proportional. Starting 1.5 m in and adding 3 gives 4.5, which is halfway along the second
    // segment.
    aiLittlePeopleCurve_MoveByDistance(line, 2, follower, 3.0f);
    EXPECT_EQ(follower.segment, 1);
    EXPECT_NEAR(follower.t, 0.5f, 0.005f);
    // Far more than the distance behind the follower; it must stop at the start and not run to a
    // negative segment.
    aiLittlePeopleCurve_MoveByDistance(line, 2, follower, -100.0f);
    EXPECT_EQ(follower.segment, 0);
    EXPECT_FLOAT_EQ(follower.t, 0.0f);
}

TEST(LittlePeopleOrders, PhysicsStepSetsTheIndividualBitsByState)
{
    struct Case
    {
        int32_t state;
        uint32_t frozen;
        uint32_t expectedBits;
    };
    const Case cases[] = {
        {aiLittlePeopleState_Idle, 0, 0},          {aiLittlePeopleState_FollowPath, 0, 0},
        {aiLittlePeopleState_Jumping, 0, 0x18},    {aiLittlePeopleState_Scattered, 0, 0x18},
        {aiLittlePeopleState_Regrouping, 0, 0x18}, {aiLittlePeopleState_Firing, 0, 0x18},
        {aiLittlePeopleState_Expiring, 0, 0x18},   {aiLittlePeopleState_Idle, 1, 0x18},
    };
    for (const Case& c : cases)
    {
        twInfantryRecords group;
        group.logic.m_state = c.state;
        // Starts with the five low bits set, so the rows that expect 0 prove that the two bits are
        // cleared. The mask 0x18 in the check leaves the other three out.
        group.physics.m_groupFlags = 0x1F;
        group.physics.m_common.m_physicsFlags = c.frozen;
        aiLittlePeopleGroup_PhysicsStep(&group.physics, &group.logic);
        EXPECT_EQ(group.physics.m_groupFlags & 0x18u, c.expectedBits) << "state " << c.state;
    }
}

TEST(LittlePeopleOrders, ScatterMessageEmptiesTheQueueAndScatters)
{
    twInfantryRecords group;
    group.PushMove(maVector3D(0.0f, 0.0f, 20.0f), 5.0f);
    group.logic.m_state = aiLittlePeopleState_FollowWaypoints;
    aiKnowledgeComplex knowledge;
    // Zeroed first so that the remaining slots hold no stray values. The message goes into slot 2,
    // which means the step has to look past the first slots to find it.
    std::memset(&knowledge, 0, sizeof(knowledge));
    knowledge.messages.slots[2].type = aiLittlePeopleMessage_Scatter;
    knowledge.messages.slots[2].senderId = 900;

    group.physics.m_groupFlags = 0; // logic off: nothing happens
    aiLittlePeopleGroup_LogicStep(&group.logic, &knowledge, &group.physics);
    EXPECT_EQ(group.logic.m_state, aiLittlePeopleState_FollowWaypoints);
    EXPECT_EQ(group.Queue().GetCount(), 1);

    // The same message is still in place and nothing but the flags has changed, so the different
    // outcome comes from them.
    group.physics.m_groupFlags = 0x07;
    aiLittlePeopleGroup_LogicStep(&group.logic, &knowledge, &group.physics);
    EXPECT_EQ(group.logic.m_state, aiLittlePeopleState_Scattered);
    EXPECT_TRUE(group.Queue().IsEmpty());
}

TEST(LittlePeopleOrders, AFinishedJumpTakesTheNextState)
{
    twInfantryRecords group;
    aiKnowledgeComplex knowledge;
    std::memset(&knowledge, 0, sizeof(knowledge));
    group.logic.m_state = aiLittlePeopleState_Jumping;
    group.logic.m_nextState = aiLittlePeopleState_Regrouping;
    // People are still marked as moving throughout; the change of state waits for the jump flag
    // set below.
    group.logic.m_peopleMoving = 3;
    aiLittlePeopleGroup_LogicStep(&group.logic, &knowledge, &group.physics);
    EXPECT_EQ(group.logic.m_state, aiLittlePeopleState_Jumping);
    group.logic.m_jumpDone = true;
    aiLittlePeopleGroup_LogicStep(&group.logic, &knowledge, &group.physics);
    EXPECT_EQ(group.logic.m_state, aiLittlePeopleState_Regrouping);
}

TEST(LittlePeopleOrders, MoveToPositionFinishesInsideTheArrivalRadius)
{
    twInfantryRecords group(1, 1.0f);
    // From 1.5 m the squared distance is 2.25, still outside 2. At z = 0.2 it is 1.3 * 1.3 = 1.69,
    // which is inside.
    aiAction& action = group.PushMove(maVector3D(0.0f, 0.0f, 1.5f), 1.0f); // radius^2 2
    EXPECT_EQ(aiAction_LittlePeopleMoveToPosition_Update(action, group.physics.m_common), 0);
    group.physics.m_common.m_trajectory.m_position.z = 0.2f;
    EXPECT_EQ(aiAction_LittlePeopleMoveToPosition_Update(action, group.physics.m_common), 1);
}
