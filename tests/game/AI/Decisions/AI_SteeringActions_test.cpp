/*
 * Each test poses a simulated aircraft, initialises one steering action and steps it with
 * aiAction_Update, then compares the returned result (0 while running, 1 once ended) and the
 * controls it wrote. Actions that need a target or waypoint post a query inside an ivInvokeScope,
 * and the test plays the other side by sending an answer to the query's handle before the next
 * update. Those tests therefore build a result registry, a results buffer and a pipe first, and
 * free them after the scope has closed. The aircraft does not move between updates unless a test
 * poses it anew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AI/Squads/AI_Query.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI_ActionTestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
constexpr float k_steeringPi = 3.14159265f;

// Has a dead band of 1e-4, so rounding noise on an axis that should be idle counts as zero:
// 0.00005 gives 0, 0.001 gives 1.
float Sign(float value)
{
    return value > 1e-4f ? 1.0f : (value < -1e-4f ? -1.0f : 0.0f);
}
} // namespace

TEST(aiSteeringActions, FlyToPositionArrivalAndSpeed)
{
    // The first three offsets lie 14 m and about 13.5 m away (10 and 9 combined) and end the
    // action with or without the reach check, so arrival by distance does not depend on that flag.
    const struct
    {
        maVector3D offset;  // from the aircraft (level, nose +Z, 80 m/s)
        bool reachCheck;
        int32_t result;
        // Read only for cases that keep running. The 70 of the last case is the mean of the 40
        // minimum and the asked 100.
        float speed;        // the speed the throttle asks for
    } cases[] = {
        {{0.0f, 0.0f, 14.0f}, true, 1, 0.0f},
        {{0.0f, 0.0f, 14.0f}, false, 1, 0.0f},
        {{10.0f, 0.0f, -9.0f}, false, 1, 0.0f},
        // Straight behind, inside the turning circle (160 m across at 80 m/s).
        {{0.0f, 0.0f, -100.0f}, true, 1, 0.0f},
        // Straight behind without the check: the minimum speed.
        {{0.0f, 0.0f, -300.0f}, false, 0, 40.0f},
        // Straight ahead: the asked speed.
        {{0.0f, 0.0f, 2000.0f}, true, 0, 100.0f},
        // Half a radian off: halfway between.
        {{2000.0f * std::sin(0.5f), 0.0f, 2000.0f * std::cos(0.5f)}, true, 0, 70.0f},
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aiAction action;
        maVector3D target;
        maVector3D::Add(&target, aircraft.physics.m_common.m_trajectory.m_position, c.offset);
        aiAction_FlyToPosition_Init(action, target, 100.0f, true, c.reachCheck);
        // A marker value: a case that ends must leave the throttle as it found it.
        aircraft.controls.throttle = 9.0f;
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), c.result) << c.offset.x << " " << c.offset.z;
        if (c.result == 1)
        {
            EXPECT_EQ(aircraft.controls.throttle, 9.0f);
            continue;
        }
        // The throttle is compared through aiControl_Throttle for the same aircraft state, so the
        // table can be written in speeds and not in throttle settings.
        EXPECT_NEAR(aircraft.controls.throttle, aiControl_Throttle(aircraft.physics.m_common, c.speed), 1e-4f)
            << c.offset.x << " " << c.offset.z;
        EXPECT_EQ(aircraft.controls.m_guideGain, 0.0f);
    }
}

// The control fields do not match the table's column names: controls.yaw carries the roll command
// and controls.roll the rudder command. Keep that mapping in mind when adding a case.
TEST(aiSteeringActions, FlyToPositionSteersWithItsControllers)
{
    const struct
    {
        maVector3D offset;
        float roll;     // sign of the roll command
        float pitch;    // sign of the pitch command
        float rudder;   // sign of the rudder command
    } cases[] = {
        {{800.0f, 0.0f, 800.0f}, 1.0f, 0.0f, -1.0f},
        {{-800.0f, 0.0f, 800.0f}, -1.0f, 0.0f, 1.0f},
        {{0.0f, 500.0f, 1000.0f}, 0.0f, -1.0f, 0.0f},
        {{0.0f, -500.0f, 1000.0f}, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aiAction action;
        maVector3D target;
        maVector3D::Add(&target, aircraft.physics.m_common.m_trajectory.m_position, c.offset);
        aiAction_FlyToPosition_Init(action, target, 100.0f, false);
        ASSERT_EQ(aiAction_Update(action, aircraft.Context()), 0);
        const aiAction_FlyToPosition& fly = action.As<aiAction_FlyToPosition>();
        // Ordered as the columns are: roll command, pitch command, rudder command. A point to the
        // right wants positive roll and negative rudder, and a point above wants negative pitch.
        const float sign[3] = {Sign(aircraft.controls.yaw), Sign(aircraft.controls.pitch),
                               Sign(aircraft.controls.roll)};
        EXPECT_EQ(sign[0], c.roll) << c.offset.x << " " << c.offset.y;
        EXPECT_EQ(sign[1], c.pitch) << c.offset.x << " " << c.offset.y;
        EXPECT_EQ(sign[2], c.rudder) << c.offset.x << " " << c.offset.y;
        // Half of the clamped output on the first step; the whole output kept for the next.
        EXPECT_FLOAT_EQ(aircraft.controls.yaw, 0.5f * fly.previousRoll);
        EXPECT_FLOAT_EQ(aircraft.controls.pitch, 0.5f * fly.previousPitch);
        // One update on a fresh action must feed the heading controller exactly one sample.
        EXPECT_EQ(fly.heading.m_sampleCount, 1);
        EXPECT_EQ(fly.bank.Kp, 5.0f);
        EXPECT_EQ(fly.heading.Kd, 0.025f);
    }
}

TEST(aiSteeringActions, TurnToTarget)
{
    // No target: ends at once in the entity modes.
    {
        twActionAircraft aircraft;
        aiAction action;
        aiAction_TurnToTarget_Init(action, -1, 0.5f, 1.0f, 90.0f);
        // The clean-up kind is set by Init even without a target, so destroying the action is
        // handled the same way in either case.
        EXPECT_EQ(action.m_destruct, aiActionCleanUp_TargetQuery);
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 1);
        aiAction_TurnToTarget_InitWithLead(action, -1, 0.5f, 1.0f, 90.0f, 3.0f);
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 1);
    }
    const struct
    {
        // Up to 120 degrees the wanted bank grows with the bearing: 90 / 120 x 1.2 = 0.9 rad, and
        // divided by half pi that is a roll command of about 0.573. At 162 degrees the whole 1.2
        // is used, giving about 0.764 to the left.
        float bearing;      // of the point, radians right of the nose
        // In the last case 1.2 rad is about 68.8 degrees, past the 60.75 degree threshold, so the
        // action pulls. In the case before, 1.0 rad is about 57.3 degrees and pitch stays zero.
        float bank;         // the aircraft's
        float roll;
        float pitch;
        int32_t result;
    } cases[] = {
        {0.1f, 0.0f, 0.0f, 0.0f, 1},                                   // on course
        {0.5f * k_steeringPi, 0.0f, (0.75f * 1.2f) / (0.5f * k_steeringPi), 0.0f, 0},  // 90 of 120 degrees of the bank
        {-k_steeringPi * 0.9f, 0.0f, -1.2f / (0.5f * k_steeringPi), 0.0f, 0},          // beyond 120 degrees: the whole bank
        {0.5f * k_steeringPi, 1.0f, 0.0f, 0.0f, 0},                            // bank reached (0.9 <= 1.0)
        {k_steeringPi * 0.8f, 1.2f, 0.0f, -0.5f, 0},                           // reached beyond 60.75 degrees: pull
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aircraft.Pose(0.0f, c.bank);
        aiAction action;
        // Sine goes to x and cosine to z because the nose points along +Z; a positive bearing is
        // thus to the right.
        const maVector3D point(1000.0f * std::sin(c.bearing), 3000.0f, 1000.0f * std::cos(c.bearing));
        aiAction_TurnToTarget_InitPoint(action, point, 0.5f, 1.2f, 90.0f);
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), c.result) << c.bearing << " " << c.bank;
        if (c.result != 0)
            continue;
        // The roll command is again read from controls.yaw.
        EXPECT_NEAR(aircraft.controls.yaw, c.roll, 1e-4f) << c.bearing << " " << c.bank;
        EXPECT_NEAR(aircraft.controls.pitch, c.pitch, 1e-4f) << c.bearing << " " << c.bank;
    }

    // A time limit ends it when it runs out.
    twActionAircraft aircraft;
    aiAction action;
    aiAction_TurnToTarget_InitPoint(action, maVector3D(1000.0f, 3000.0f, 0.0f), 0.5f, 1.2f, 90.0f);
    // Written after Init, which takes no time limit here. The point stays 90 degrees off, so only
    // the limit can end the action: 0.25 is under 0.4, and 0.5 after the second step is over it.
    action.As<aiAction_TurnToTarget>().timeLimit = 0.4f;
    EXPECT_EQ(aiAction_Update(action, aircraft.Context(0.25f)), 0);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context(0.25f)), 1);
}

TEST(aiSteeringActions, TurnToTargetReadsTheTargetsState)
{
    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 1);
    ivResultsBuffer* results = ivResultsBuffer_Create(&registry, 8, 64);
    vnPipe pipe;
    vnPipe_Create(&pipe, 512);
    {
        ivInvokeScope scope(results);
        // Queries for the query manager land in this pipe's buffer, which lets the test see by the
        // byte count that one was posted.
        scope.Bind(ivInvokeTarget_QueryManager, {pipe.buffer, pipe.capacity});
        twActionAircraft aircraft;
        aiAction action;
        aiAction_TurnToTarget_Init(action, 21, 0.5f, 1.2f, 90.0f);
        // The first step posts the query.
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
        // Copied out because the action replaces its handle when it posts again; the answer must
        // go to the handle that was current.
        const ivResult first = action.As<aiAction_TurnToTarget>().query;
        ASSERT_NE(first, ivResult_None);
        EXPECT_GT(scope.GetBytesWritten(ivInvokeTarget_QueryManager), 0u);
        // No answer yet: nothing but ground avoidance.
        aircraft.controls.yaw = 0.25f;
        // The marker 0.25 surviving the update shows that a waiting action does not write the roll
        // command.
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
        EXPECT_EQ(aircraft.controls.yaw, 0.25f);

        // A live target well to the right: bank toward it, post again.
        aiTargetRecord answer = {};
        answer.position[0] = 1000.0f;
        answer.position[1] = 3000.0f;
        answer.orientation[0] = 1.0f;
        answer.health = 1.0f;
        answer.entityId = 21;
        ivResult_Send(&registry, first, &answer, sizeof(answer));
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
        EXPECT_GT(aircraft.controls.yaw, 0.0f);
        const ivResult second = action.As<aiAction_TurnToTarget>().query;
        EXPECT_NE(second, ivResult_None);

        // A destroyed target ends it; the clean-up releases the handle.
        answer.health = 0.0f;
        ivResult_Send(&registry, second, &answer, sizeof(answer));
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 1);
        aiAction_Destruct(action);
        EXPECT_EQ(action.As<aiAction_TurnToTarget>().query, ivResult_None);
    }
    vnPipe_Destroy(&pipe);
    // The loop reads the registry's own table of buffers, so it must run before the database is
    // freed.
    for (uint32_t i = 0; i < registry.count; ++i)
        ivResultsBuffer_Free(registry.buffers[i]);
    ivResultDatabase_Free(&registry);
}

TEST(aiSteeringActions, FollowPathSteeringFadesOutWithSpeed)
{
    aiFlightPhysicsRow row = {};
    row.TaxiingRotation = 0.8f;
    const struct
    {
        float speed;
        // Full up to 26 m/s, then falling in a straight line to zero at 50: at 38 it is (50 - 38)
        // / (50 - 26) = half of 0.8. At 90 it stays zero and does not go negative.
        float limit;
    } cases[] = {{0.0f, 0.8f}, {26.0f, 0.8f}, {38.0f, 0.4f}, {50.0f, 0.0f}, {90.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(aiAction_FollowPath_SteeringLimit(row, c.speed), c.limit) << c.speed;

    // From 50 m/s the guide keeps the aircraft's own heading.
    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 1);
    ivResultsBuffer* results = ivResultsBuffer_Create(&registry, 8, 64);
    vnPipe pipe;
    vnPipe_Create(&pipe, 512);
    {
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTarget_QueryManager, {pipe.buffer, pipe.capacity});
        // One speed below the fade and one exactly at its end, where no steering is left.
        for (float speed : {10.0f, 50.0f})
        {
            twActionAircraft aircraft;
            aircraft.physics.m_common.m_trajectory.m_speed = speed;
            aiAction action;
            aiAction_FollowPath_Init(action, aiFollowPathKind_Taxi, 60.0f, 4, false);
            EXPECT_EQ(action.As<aiAction_FollowPath>().gear, 1.0f);
            EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
            EXPECT_EQ(aircraft.controls.m_groundValues[0], 0.0f) << "the kind's end value while waiting";
            aiWaypointPositionAnswer answer = {};
            answer.waypointId = -1;
            // 45 degrees off the nose, so a guide that followed the waypoint would clearly differ
            // from the aircraft's heading.
            answer.position[0] = 200.0f;
            answer.position[1] = 0.0f;
            answer.position[2] = 200.0f;
            ivResult_Send(&registry, action.As<aiAction_FollowPath>().query, &answer, sizeof(answer));
            EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
            EXPECT_EQ(aircraft.controls.throttle, 1.0f);
            EXPECT_FLOAT_EQ(aircraft.controls.m_guideGain, 4.0f);
            const maQuaternion& own = aircraft.physics.m_common.m_trajectory.m_orientation;
            const maQuaternion& guide = aircraft.controls.m_guideOrientation;
            // The absolute value is needed because a quaternion and its negative are the same
            // rotation. The threshold counts a turn of more than about half a degree.
            const bool turned = std::fabs(maQuaternion_Dot(own, guide)) < 0.99999f;
            EXPECT_EQ(turned, speed < 50.0f) << speed;
            aiAction_Destruct(action);
        }
    }
    vnPipe_Destroy(&pipe);
    for (uint32_t i = 0; i < registry.count; ++i)
        ivResultsBuffer_Free(registry.buffers[i]);
    ivResultDatabase_Free(&registry);
}

TEST(aiSteeringActions, DiveBombRollsInvertedFirst)
{
    twActionAircraft aircraft;
    aiAction action;
    aiAction_DiveBomb_Init(action, maVector3D(0.0f, 0.0f, 1500.0f));
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    // A reference into the action's storage, so the phase check after the second update sees the
    // new value.
    const aiAction_DiveBomb& bomb = action.As<aiAction_DiveBomb>();
    EXPECT_EQ(bomb.phase, 0);
    // The 1500 m length is divided out and only the unit direction is kept.
    EXPECT_FLOAT_EQ(bomb.direction.z, 1.0f);
    EXPECT_EQ(aircraft.controls.throttle, -1.0f);
    EXPECT_EQ(aircraft.controls.yaw, 1.0f);
    // Just short of fully inverted, which is close enough to leave the flip phase; exact equality
    // is not required.
    aircraft.Pose(0.0f, k_steeringPi - 0.001f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(bomb.phase, 1);

    EXPECT_STREQ(aiAction_DiveBomb_GetPhaseName(0), "DiveBombing(Flip)");
    EXPECT_STREQ(aiAction_DiveBomb_GetPhaseName(2), "DiveBombing(Roll)");
    EXPECT_STREQ(aiAction_DiveBomb_GetPhaseName(3), "DiveBombing(Unknown)");
    EXPECT_STREQ(aiAction_FollowPath_GetKindName(0), "takeoff");
    EXPECT_STREQ(aiAction_FollowPath_GetKindName(3), "fly");
}
