/*
 * Checks the surface-vehicle actions: driving to a point, and riding a movement path's curve.
 * Driving to a point is tested through the steering and throttle it writes, whereas riding a path
 * places the vehicle directly, so those tests look at its position. A ride first asks for its
 * segment and then waits, so the tests update once, answer the handle through QueryBench and
 * update again. The last test covers the segment numbers themselves, which pack a path and a
 * direction into one integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AI/Flight/AI_Control.h"
#include "AI/Decisions/AI_DrivingActions.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_Query.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
// Stands at the origin with its nose along +Z, so a point's z is the distance ahead and its x the
// distance to the right.
aiPhysics Vehicle(float speed)
{
    aiPhysics physics;
    std::memset(&physics, 0, sizeof(physics));
    physics.m_entityId = 4;
    physics.m_trajectory.m_orientation = maQuaternion_Identity;
    physics.m_trajectory.m_speed = speed;
    return physics;
}

// Angle from +Z towards +X in radians: 0 when facing +Z and pi / 2 when facing +X.
float Heading(const maQuaternion& q)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, q);
    return std::atan2(nose.x, nose.z);
}

// A results buffer and a query pipe bound for the test's scope.
struct QueryBench
{
    ivResultDatabase registry;
    ivResultsBuffer* results;
    vnPipe pipe;

    QueryBench()
    {
        ivResultDatabase_Initialise(&registry, 1);
        results = ivResultsBuffer_Create(&registry, 8, 132);
        vnPipe_Create(&pipe, 1024);
    }
    // Frees the buffers the registry lists, not just the one made above. A scope that uses the
    // bench must be gone by then, so tests declare the scope after the bench or in an inner block.
    ~QueryBench()
    {
        vnPipe_Destroy(&pipe);
        for (uint32_t i = 0; i < registry.count; ++i)
            ivResultsBuffer_Free(registry.buffers[i]);
        ivResultDatabase_Free(&registry);
    }

    // The movement path answer: a curve through the four points, or no path.
    void Answer(ivResult handle, const float* points, bool known = true)
    {
        // When the path is not known, the default-constructed record goes out unchanged, and that
        // is how the reader learns there is no path.
        aiMovementPath answer;
        if (known)
        {
            answer.ID = 1;
            answer.StartWaypointID = 10;
            answer.EndWaypointID = 11;
            // Pointers in curve order, so the loop can fill the four points from a flat array;
            // point i begins at points[3 * i].
            maVector3D* spline[4] = {&answer.Spline.start, &answer.Spline.control1, &answer.Spline.control2,
                                     &answer.Spline.end};
            for (int32_t i = 0; i < 4; ++i)
                *spline[i] = maVector3D(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
        }
        ivResult_Send(&registry, handle, &answer, sizeof(answer));
    }
};

// The context only points at the physics and controls. They must outlive it, and what an action
// changes through it is visible in the caller's own variables.
aiActionContext SurfaceContext(aiPhysics& physics, aiVehicleControls& controls, float dt)
{
    aiActionContext context = {};
    context.timeStep = dt;
    context.surfacePhysics = &physics;
    context.vehicleControls = &controls;
    return context;
}
} // namespace

TEST(aiDrivingActions, DriveToPositionSetUp)
{
    aiAction action;
    aiAction_DriveToPosition_Init(action, maVector3D(1.0f, 2.0f, 3.0f), 12.0f);
    const aiAction_DriveToPosition& drive = action.As<aiAction_DriveToPosition>();
    EXPECT_EQ(action.m_update, aiActionType_DriveToPosition);
    EXPECT_EQ(drive.arrivalRadiusSq, 1.0f);
    EXPECT_EQ(drive.speed, 12.0f);
    EXPECT_EQ(drive.slowDown, 0);
    EXPECT_EQ(drive.isShip, 0);
    EXPECT_EQ(drive.headingController.Kp, 5.0f);
    EXPECT_EQ(drive.headingController.Ki, 1.0f);
    EXPECT_EQ(drive.spareController.Kd, 0.5f);
    EXPECT_EQ(drive.headingController.m_sampleCount, 0);
    aiAction_DriveToPosition_InitShip(action, maVector3D(1.0f, 2.0f, 3.0f), 12.0f);
    EXPECT_EQ(action.As<aiAction_DriveToPosition>().isShip, 1);
    // Has to come after the set-up call, because Init puts slowDown back to 0.
    aiAction_DriveToPosition_SetSlowDown(action, true);
    EXPECT_EQ(action.As<aiAction_DriveToPosition>().slowDown, 1);
}

TEST(aiDrivingActions, DriveToPositionArrival)
{
    // Turning diameter 20 (a turning circle of radius 10).
    const struct
    {
        const char* name;
        maVector3D point;
        float diameter;
        bool arrived;
    } cases[] = {
        {"inside the arrival radius", maVector3D(0.5f, 3.0f, 0.5f), 20.0f, true},
        {"far ahead", maVector3D(0.0f, 0.0f, 50.0f), 20.0f, false},
        {"ahead inside the circle", maVector3D(0.0f, 0.0f, 5.0f), 20.0f, false},
        {"behind inside the circle", maVector3D(0.0f, 0.0f, -5.0f), 20.0f, true},
        {"beside inside the circle", maVector3D(8.0f, 0.0f, 0.0f), 20.0f, true},
        {"behind outside the circle", maVector3D(0.0f, 0.0f, -25.0f), 20.0f, false},
        // A turning circle smaller than the arrival radius still arrives inside that radius.
        {"tiny circle, inside the radius", maVector3D(0.0f, 0.0f, 0.8f), 0.5f, true},
        {"no circle", maVector3D(0.0f, 0.0f, -5.0f), 0.0f, false},
    };
    // The first point has a squared ground distance of 0.25 + 0.25 = 0.5, under arrivalRadiusSq 1,
    // and its height of 3 does not keep the drive from ending. The point 5 m ahead can still be
    // driven to, so being inside the circle does not end it, while the points behind and beside
    // do. With diameter 0 the circle plays no part.
    for (const auto& c : cases)
    {
        aiAction action;
        aiAction_DriveToPosition_Init(action, c.point, 10.0f);
        aiPhysics physics = Vehicle(5.0f);
        aiVehicleControls controls = {};
        // Starts at a non-zero value, so the 0 expected on arrival must have been written by the
        // step.
        controls.steering = 0.7f;
        EXPECT_EQ(aiAction_DriveToPosition_Step(action, physics, controls, c.diameter, 0.1f), c.arrived ? 1 : 0)
            << c.name;
        if (c.arrived)
        {
            EXPECT_EQ(controls.steering, 0.0f) << c.name;
            // Compared with the control function's own result for a wanted speed of 0, so this
            // checks which speed is asked for and not how the throttle is worked out.
            EXPECT_EQ(controls.throttle, aiControl_Throttle(physics, 0.0f)) << c.name;
        }
    }
}

TEST(aiDrivingActions, DriveToPositionSteersAndSlowsDown)
{
    const struct
    {
        const char* name;
        maVector3D point;
        float speed;
        bool slowDown;
        float steering;
        float wanted;
    } cases[] = {
        {"ahead at full speed", maVector3D(0.0f, 0.0f, 100.0f), 8.0f, false, 0.0f, 15.0f},
        {"to the right", maVector3D(100.0f, 0.0f, 100.0f), 8.0f, false, 0.25f * 3.14159265f, 15.0f},
        {"to the left", maVector3D(-100.0f, 0.0f, 100.0f), 8.0f, false, -0.25f * 3.14159265f, 15.0f},
        // 8 m/s, 3 m out: the throttle asks for 3.
        {"slow down near", maVector3D(0.0f, 0.0f, 3.0f), 8.0f, true, 0.0f, 3.0f},
        {"slow down far", maVector3D(0.0f, 0.0f, 30.0f), 8.0f, true, 0.0f, 15.0f},
        {"near without slow down", maVector3D(0.0f, 0.0f, 3.0f), 8.0f, false, 0.0f, 15.0f},
    };
    // The expected steering is the angle to the point: for (100, 100) it is atan2(100, 100) = pi /
    // 4, positive to the right. With slow-down on, the wanted speed is 3 at 3 m but stays at the
    // drive's own 15 at 30 m, so it only ever lowers the speed.
    for (const auto& c : cases)
    {
        aiAction action;
        aiAction_DriveToPosition_Init(action, c.point, 15.0f);
        aiAction_DriveToPosition_SetSlowDown(action, c.slowDown);
        aiPhysics physics = Vehicle(c.speed);
        aiVehicleControls controls = {};
        // No turning circle, so only the arrival radius ends the drive.
        ASSERT_EQ(aiAction_DriveToPosition_Step(action, physics, controls, 0.0f, 0.1f), 0) << c.name;
        EXPECT_NEAR(controls.steering, c.steering, 1e-5f) << c.name;
        EXPECT_EQ(controls.throttle, aiControl_Throttle(physics, c.wanted)) << c.name;
        // One sample per step: the heading controller must be fed even when the point lies
        // straight ahead and the error is 0.
        EXPECT_EQ(action.As<aiAction_DriveToPosition>().headingController.m_sampleCount, 1) << c.name;
    }
}

TEST(aiDrivingActions, DriveToPositionWithoutRecordsEnds)
{
    aiAction action;
    aiAction_DriveToPosition_Init(action, maVector3D(0.0f, 0.0f, 100.0f), 15.0f);
    // All pointers are null here. The action reports that it has ended, so a queue is not left
    // holding a drive that can never move.
    aiActionContext context = {};
    EXPECT_EQ(aiAction_Update(action, context), 1);
}

TEST(aiDrivingActions, CurveStep)
{
    // A straight segment 30 m along +X with evenly spaced control points: |B'| = 30.
    const float straight[12] = {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0};
    // The position is taken at the t passed in, and nextT is where the following step will start.
    // The vehicle covers 6 * 0.5 = 3 m, and 3 / 30 adds 0.1 to t.
    aiCurveStep step = aiCurve_Step(straight, 0.5f, 6.0f, 0.5f);
    EXPECT_NEAR(step.position.x, 15.0f, 1e-4f);
    EXPECT_NEAR(step.nextT, 0.5f + 3.0f / 30.0f, 1e-6f);
    EXPECT_TRUE(step.hasHeading);
    EXPECT_NEAR(Heading(step.orientation), 0.5f * 3.14159265f, 1e-5f);

    // A control point on the start: B'(0) = 0. The ride goes by the chord instead of standing.
    const float pinned[12] = {0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 40};
    // The chord from start to end is 40 m, so 10 m moves t by 0.25. Dividing by the zero
    // derivative would give no usable step, and without the chord the ride could never leave the
    // start.
    step = aiCurve_Step(pinned, 0.0f, 10.0f, 1.0f);
    EXPECT_NEAR(step.nextT, 10.0f / 40.0f, 1e-6f);
    EXPECT_TRUE(step.hasHeading);
    EXPECT_NEAR(Heading(step.orientation), 0.0f, 1e-5f);

    // A segment of no length ends at once and leaves the heading alone.
    const float point[12] = {5, 1, 5, 5, 1, 5, 5, 1, 5, 5, 1, 5};
    // Both the derivative and the chord are 0, so there is no direction to face. Setting nextT to
    // 1 ends the ride instead of repeating the same point for good.
    step = aiCurve_Step(point, 0.0f, 10.0f, 1.0f);
    EXPECT_FALSE(step.hasHeading);
    EXPECT_EQ(step.nextT, 1.0f);
}

TEST(aiDrivingActions, DriveAlongPathRidesItsSegment)
{
    QueryBench bench;
    const float points[12] = {0, 0, 0, 0, 0, 10, 0, 0, 20, 0, 0, 30};
    {
        ivInvokeScope scope(bench.results);
        scope.Bind(ivInvokeTarget_QueryManager, {bench.pipe.buffer, bench.pipe.capacity});
        aiAction action;
        aiAction_DriveAlongPath_Init(action, 6, 15.0f);
        EXPECT_EQ(action.m_update, aiActionType_DriveAlongPath);
        EXPECT_EQ(action.m_destruct, aiActionCleanUp_SegmentQuery);
        aiPhysics physics = Vehicle(0.0f);
        // Off the path on purpose: x remains 3 while the ride waits for its answer and becomes 0
        // once the vehicle is placed on the curve.
        physics.m_trajectory.m_position = maVector3D(3.0f, 0.0f, -7.0f);
        aiVehicleControls controls = {};
        const aiActionContext context = SurfaceContext(physics, controls, 1.0f);

        // The first step asks for the segment.
        EXPECT_EQ(aiAction_Update(action, context), 0);
        const ivResult handle = action.As<aiAction_DriveAlongPath>().segmentResult;
        ASSERT_NE(handle, ivResult_None);
        EXPECT_GT(scope.GetBytesWritten(ivInvokeTarget_QueryManager), 0u);
        // Not answered yet: the vehicle stays where it is.
        EXPECT_EQ(aiAction_Update(action, context), 0);
        EXPECT_EQ(physics.m_trajectory.m_position.x, 3.0f);

        bench.Answer(handle, points);
        int32_t steps = 0;
        // The limit of 10 keeps a ride that never ends from hanging the test. The update runs
        // first in the condition, so the call that ends the ride is not counted in steps.
        while (aiAction_Update(action, context) == 0 && steps < 10)
        {
            ++steps;
            EXPECT_EQ(physics.m_trajectory.m_position.x, 0.0f);
            // A step places the vehicle at the current t and then advances t by 15 / 30 = 0.5, so
            // the position lags one step behind. After the first step t is 0.5 and z is 0; after
            // the second t is 1 and z is 15, where the vehicle still stands when the ride ends.
            EXPECT_NEAR(physics.m_trajectory.m_position.z, 30.0f * action.As<aiAction_DriveAlongPath>().t - 15.0f, 1e-3f);
        }
        // t: 0, 0.5, 1 placed; the step after reaching 1 ends it.
        EXPECT_EQ(steps, 2);
        EXPECT_NEAR(physics.m_trajectory.m_position.z, 15.0f, 1e-3f);
        EXPECT_EQ(controls.throttle, 0.0f);

        // The clean-up releases the handle.
        aiAction_Destruct(action);
        // The action's storage can still be read after the clean-up, which resets the handle so
        // that it does not name a released result.
        EXPECT_EQ(action.As<aiAction_DriveAlongPath>().segmentResult, ivResult_None);
    }
}

TEST(aiDrivingActions, DriveAlongPathEdgeCases)
{
    QueryBench bench;
    const float points[12] = {0, 0, 0, 0, 0, 10, 0, 0, 20, 0, 0, 30};
    ivInvokeScope scope(bench.results);
    scope.Bind(ivInvokeTarget_QueryManager, {bench.pipe.buffer, bench.pipe.capacity});
    aiPhysics physics = Vehicle(0.0f);
    aiVehicleControls controls = {};
    const aiActionContext context = SurfaceContext(physics, controls, 1.0f);

    // Speed 0 never finishes.
    aiAction still;
    aiAction_DriveAlongPath_Init(still, 2, 0.0f);
    EXPECT_EQ(aiAction_Update(still, context), 0);
    bench.Answer(still.As<aiAction_DriveAlongPath>().segmentResult, points);
    // With speed 0, t never grows, so the action must keep returning 0 and stay at the start of
    // the curve.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(aiAction_Update(still, context), 0);
    EXPECT_EQ(still.As<aiAction_DriveAlongPath>().t, 0.0f);

    // An unknown segment ends the ride without moving the vehicle to the origin.
    physics.m_trajectory.m_position = maVector3D(50.0f, 1.0f, 50.0f);
    aiAction unknown;
    aiAction_DriveAlongPath_Init(unknown, 99, 5.0f);
    EXPECT_EQ(aiAction_Update(unknown, context), 0);
    // The points are ignored for an unknown path. Segment 99 stands for path 49 ridden from its
    // end.
    bench.Answer(unknown.As<aiAction_DriveAlongPath>().segmentResult, points, false);
    EXPECT_EQ(aiAction_Update(unknown, context), 1);
    EXPECT_EQ(physics.m_trajectory.m_position.x, 50.0f);

    // Clearing a queue releases both handles.
    aiActionQueue queue;
    // The queue receives copies that carry the same handles as still and unknown. Clearing it runs
    // the copies' clean-up, and the originals are not destructed as well, so each handle is
    // released once.
    aiActionQueue_Init(queue);
    *aiActionQueue_Push(queue) = still;
    *aiActionQueue_Push(queue) = unknown;
    aiActionQueue_Clear(queue);
    // The originals still hold the old handle values, and looking them up must now find nothing.
    EXPECT_EQ(ivResult_GetData(still.As<aiAction_DriveAlongPath>().segmentResult), nullptr);
    EXPECT_EQ(ivResult_GetData(unknown.As<aiAction_DriveAlongPath>().segmentResult), nullptr);
}

TEST(aiDrivingActions, SegmentsNameAMovementPathAndTheWayItIsRidden)
{
    // A segment is twice the path number, plus 1 when ridden from its end. A negative path has no
    // segment, and neither does 0x40000000, since doubling it no longer fits in a signed 32-bit
    // integer.
    EXPECT_EQ(aiPathSegment_Make(3, false), 6);
    EXPECT_EQ(aiPathSegment_Make(3, true), 7);
    EXPECT_EQ(aiPathSegment_Make(-1, true), aiPathSegment_None);
    EXPECT_EQ(aiPathSegment_Make(0x40000000, false), aiPathSegment_None);

    QueryBench bench;
    const float points[12] = {0, 0, 0, 0, 0, 10, 0, 0, 20, 0, 0, 30};
    ivInvokeScope scope(bench.results);
    scope.Bind(ivInvokeTarget_QueryManager, {bench.pipe.buffer, bench.pipe.capacity});
    // Segment 7: path 3 from its end; segment -1 asks nothing and has nothing to ride.
    ivResult handle = aiPathSegment_Ask(7);
    ASSERT_NE(handle, ivResult_None);
    EXPECT_EQ(aiPathSegment_Ask(aiPathSegment_None), ivResult_None);
    // Reads the same memory the scope writes to, so the reader has to be told how many bytes are
    // there before it can read any.
    vnReceivePipe reader = {bench.pipe.buffer, bench.pipe.capacity, 0};
    vnPipe_SetCount(&reader, scope.GetBytesWritten(ivInvokeTarget_QueryManager));
    // Method, argument size in bytes, result handle, then the single argument. That argument is
    // path 3 and not segment 7: the direction is never sent and is applied when the answer is
    // read.
    uint32_t words[4] = {};
    vnReceivePipe_Read(&reader, words, sizeof(words));
    EXPECT_EQ(words[0], uint32_t(aiQueryMethod_GetMovementPath));
    EXPECT_EQ(words[1], 4u);
    EXPECT_EQ(words[2], handle);
    EXPECT_EQ(words[3], 3u);

    float ridden[12] = {};
    // Starts as true, so the false expected at the end has to come from the read itself.
    bool known = true;
    EXPECT_FALSE(aiPathSegment_Read(handle, 7, ridden, &known)) << "not answered yet";
    bench.Answer(handle, points);
    ASSERT_TRUE(aiPathSegment_Read(handle, 7, ridden, &known));
    EXPECT_TRUE(known);
    // Only the z values differ between the points. Ridden from the end, 0, 10, 20, 30 becomes 30,
    // 20, 10, 0, with the two control points swapped as well as the ends.
    EXPECT_EQ(ridden[2], 30.0f);
    EXPECT_EQ(ridden[5], 20.0f);
    EXPECT_EQ(ridden[11], 0.0f);
    // The same answer read as segment 6 comes out in its stored order, so reading leaves the
    // result unchanged and can be repeated.
    ASSERT_TRUE(aiPathSegment_Read(handle, 6, ridden, &known));
    EXPECT_EQ(ridden[2], 0.0f);
    EXPECT_EQ(ridden[11], 30.0f);
    // With no segment there is nothing to wait for: the read reports completion at once with known
    // false, where an open query would return false.
    ASSERT_TRUE(aiPathSegment_Read(ivResult_None, aiPathSegment_None, ridden, &known));
    EXPECT_FALSE(known);
    ivResult_Release(&handle);
}
