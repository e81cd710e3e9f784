/*
 * Drives the vehicle logic without a running game: orders go in as messages in the knowledge
 * record, controls come out, and calls to other systems land in pipes that the test can read. An
 * order sets a movement mode, the mode or the action queue yields a drive, and the drive becomes
 * throttle and steering. A bench holds the records for the tests that run whole updates, while the
 * turret tests set up the smaller vehicle by hand. Calls are caught only while an invoke scope is
 * alive and the target is bound to a pipe.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/Flight/AI_Control.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
// A ground vehicle (entity 12) with its logic, knowledge and controls, and the pipes its calls
// go into.
struct VehicleBench
{
    // The logic reads the knowledge and the physics head and writes the controls. The physics is
    // not stepped here, so the vehicle keeps its place and speed however many updates run.
    aiLogicVehicle logic;
    aiKnowledgeComplex knowledge;
    aiVehiclePhysics physics;
    aiVehicleControls controls;
    ivResultDatabase registry;
    ivResultsBuffer* results;
    vnPipe queries;
    vnPipe manager;

    VehicleBench()
    {
        // Properties index 0, entity 12. The physics record below must carry the same entity id.
        aiLogicVehicle_Reset(logic, 0, 12);
        std::memset(&knowledge, 0, sizeof(knowledge));
        std::memset(&physics, 0, sizeof(physics));
        physics.m_common.m_entityId = 12;
        physics.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
        // A moving vehicle is needed for the braking tests: from speed 6 a wanted speed of 0 asks
        // for full negative throttle.
        physics.m_common.m_trajectory.m_speed = 6.0f;
        controls = {};
        // The result buffer is created inside this registry and is released through its list, so
        // the results pointer must not be freed separately.
        ivResultDatabase_Initialise(&registry, 1);
        results = ivResultsBuffer_Create(&registry, 16, 132);
        vnPipe_Create(&queries, 2048);
        vnPipe_Create(&manager, 1024);
    }
    ~VehicleBench()
    {
        vnPipe_Destroy(&queries);
        vnPipe_Destroy(&manager);
        // The buffers go before the registry, because the loop reads the list that the registry
        // owns.
        for (uint32_t i = 0; i < registry.count; ++i)
            ivResultsBuffer_Free(registry.buffers[i]);
        ivResultDatabase_Free(&registry);
    }

    void Message(int32_t slot, int32_t type, int32_t start, int32_t order, float speed, int32_t filter)
    {
        // How the fields are used shows in the order tests: the sender field carries the starting
        // waypoint and the other id carries the order number.
        aiEntityMessage& message = knowledge.messages.slots[slot];
        std::memset(&message, 0, sizeof(message));
        message.type = type;
        message.senderId = start;
        message.otherId = order;
        message.value0 = speed;
        message.integer0 = filter;
    }

    int32_t Update(float dt = 0.1f)
    {
        // In these tests the result is 1 for the update in which the queued drive ends, and 0
        // otherwise.
        return aiVehicleLogic_Update(logic, knowledge, physics.m_common, controls, aiVehicleLogic_DriveSetUp, dt);
    }
};

// The finished-order records in a pipe: {entity, order, result} each.
std::vector<std::array<int32_t, 3>> Reports(vnPipe& pipe, uint32_t bytes)
{
    std::vector<std::array<int32_t, 3>> reports;
    // The records were written straight into the pipe's memory, so the pipe has to be told how
    // many bytes are in it before it can be opened for reading.
    vnPipe_SetCount(&pipe, bytes);
    vnPipe_Open(&pipe);
    uint32_t code = 0, size = 0, value = 0;
    while (vnReceivePipe_ReadCommand(&pipe, &code, &size, &value))
    {
        std::array<int32_t, 3> record = {};
        // The size is checked with the code, so a read can neither overrun the array nor leave
        // part of it unset. Anything else is skipped by its own size, which keeps the next read at
        // the start of a command.
        if (code == aiEntityManagerProc_ObjectiveFinished && size == sizeof(record))
        {
            vnReceivePipe_Read(&pipe, record.data(), sizeof(record));
            reports.push_back(record);
        }
        else
            vnReceivePipe_Skip(&pipe, size);
    }
    return reports;
}
} // namespace

TEST(aiVehicleLogic, RecordsKeepTheirComponentSizes)
{
    EXPECT_EQ(sizeof(aiLogicVehicle), size_t(aiComponentSize_aiLogicVehicle));
    EXPECT_EQ(sizeof(aiLogicSimpleVehicle), size_t(aiComponentSize_aiLogicSimpleVehicle));
    aiLogicVehicle logic;
    // The two arguments differ, so an index and an id stored the wrong way round would be noticed.
    aiLogicVehicle_Reset(logic, 3, 12);
    EXPECT_EQ(logic.head.propertiesIndex, 3u);
    EXPECT_EQ(logic.head.entityId, 12);
    EXPECT_TRUE(logic.head.actionQueue.IsEmpty());
    EXPECT_EQ(logic.head.currentSlot, -1);
    EXPECT_EQ(logic.movementMode, aiVehicleMovementMode_None);
    EXPECT_EQ(logic.orderId, -1);
    EXPECT_NE(aiVehicleLogic_GetComponentInit(aiEntityType_ComplexVehicle), nullptr);
    EXPECT_NE(aiVehicleLogic_GetComponentInit(aiEntityType_Ship), nullptr);
    EXPECT_NE(aiVehicleLogic_GetComponentInit(aiEntityType_SimpleVehicle), nullptr);
    // A building does not drive, so there is no component to initialise and the result is null.
    EXPECT_EQ(aiVehicleLogic_GetComponentInit(aiEntityType_Building), nullptr);
}

TEST(aiVehicleLogic, NoOrderBrakesWithSteeringZero)
{
    VehicleBench bench;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Set to other values before each update, to show that the controls are written every
        // frame and not just left at zero.
        bench.controls.steering = 0.4f;
        bench.controls.throttle = 1.0f;
        EXPECT_EQ(bench.Update(), 0);
        EXPECT_EQ(bench.controls.steering, 0.0f);
        EXPECT_EQ(bench.controls.throttle, aiControl_Throttle(bench.physics.m_common, 0.0f));
        EXPECT_EQ(bench.controls.throttle, -1.0f);
    }
}

TEST(aiVehicleLogic, LaterOrderOfAFrameReplacesTheEarlier)
{
    VehicleBench bench;
    ivInvokeScope scope(bench.results);
    // Taking a waypoint order sends out a query, which needs a bound pipe to go into.
    scope.Bind(ivInvokeTarget_QueryManager, {bench.queries.buffer, bench.queries.capacity});
    const struct
    {
        const char* name;
        int32_t first, second;
        int32_t mode;
    } cases[] = {
        {"26 then 27", aiEntityMessageType_FollowWaypoints, aiEntityMessageType_FollowMovementPath,
         aiVehicleMovementMode_Path},
        {"27 then 26", aiEntityMessageType_FollowMovementPath, aiEntityMessageType_FollowWaypoints,
         aiVehicleMovementMode_Waypoints},
    };
    for (const auto& c : cases)
    {
        // Mode, order and messages are cleared so that the second case cannot pass on what the
        // first one left behind.
        aiLogicVehicle_Reset(bench.logic, 0, 12);
        std::memset(&bench.knowledge.messages, 0, sizeof(bench.knowledge.messages));
        bench.Message(0, c.first, 40, 7, 5.0f, 0);
        // Its order id of 99 must not appear in the logic, although it stands between the two real
        // orders.
        bench.Message(1, 3, 0, 99, 0.0f, 0); // not a movement order
        // Different in start, order, speed and filter from the first message, so a mixture of the
        // two would show.
        bench.Message(2, c.second, 41, 8, 9.0f, 2);
        aiVehicleLogic_TakeOrders(bench.logic, bench.knowledge, bench.physics.m_common);
        EXPECT_EQ(bench.logic.movementMode, c.mode) << c.name;
        EXPECT_EQ(bench.logic.orderId, 8) << c.name;
        // The follower's fields are checked only for the order that uses waypoints.
        if (c.mode == aiVehicleMovementMode_Waypoints)
        {
            EXPECT_EQ(bench.logic.waypointFollower.nextWaypoint, 41) << c.name;
            EXPECT_EQ(bench.logic.waypointFollower.speed, 9.0f) << c.name;
            // A query id other than none shows that the position of the waypoint has already been
            // asked for.
            EXPECT_NE(bench.logic.waypointFollower.waypointQuery, ivResult_None) << c.name;
        }
    }
}

TEST(aiVehicleLogic, FinishedFollowerReportsOnceThenBrakes)
{
    VehicleBench bench;
    ivInvokeScope scope(bench.results);
    scope.Bind(ivInvokeTarget_EntityManager, {bench.manager.buffer, bench.manager.capacity});
    bench.logic.movementMode = aiVehicleMovementMode_Waypoints;
    bench.logic.orderId = 17;
    // Queued before the movement is finished, to show that finishing an order does not throw away
    // actions that are still waiting.
    aiAction* drive = aiActionQueue_Push(bench.logic.head.actionQueue);
    aiAction_DriveToPosition_Init(*drive, maVector3D(0.0f, 0.0f, 200.0f), 10.0f);

    aiVehicleLogic_FinishMovement(bench.logic, 1);
    EXPECT_EQ(bench.logic.movementMode, aiVehicleMovementMode_None);
    // The queued drive still runs.
    EXPECT_EQ(bench.Update(), 0);
    // The throttle aims at the 10 of the queued drive, not at the 0 of a vehicle without orders.
    EXPECT_EQ(bench.controls.throttle, aiControl_Throttle(bench.physics.m_common, 10.0f));
    // A second update gives a repeated report the chance to appear; the count of one below rules
    // it out.
    EXPECT_EQ(bench.Update(), 0);
    // The scope knows how many bytes went to the manager, and the reader needs that number.
    const auto reports = Reports(bench.manager, scope.GetBytesWritten(ivInvokeTarget_EntityManager));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], 12);
    EXPECT_EQ(reports[0][1], 17);
    EXPECT_EQ(reports[0][2], 1);
    // Once the queue has drained it brakes.
    aiActionQueue_Clear(bench.logic.head.actionQueue);
    EXPECT_EQ(bench.Update(), 0);
    EXPECT_EQ(bench.controls.throttle, -1.0f);
    EXPECT_EQ(bench.controls.steering, 0.0f);
}

TEST(aiVehicleLogic, QueuedDriveRunsOutThenTheModeEnds)
{
    VehicleBench bench;
    // This mode has no follower of its own and lasts as long as there are actions in the queue.
    bench.logic.movementMode = aiVehicleMovementMode_Queue;
    aiAction* drive = aiActionQueue_Push(bench.logic.head.actionQueue);
    // A point within the arrival radius: the drive ends on its first step.
    aiAction_DriveToPosition_Init(*drive, maVector3D(0.5f, 0.0f, 0.5f), 10.0f);
    // The point is about 0.71 away. The drive ends here and leaves the queue empty, but the mode
    // stays: the empty queue is only noticed at the start of the next update.
    EXPECT_EQ(bench.Update(), 1);
    EXPECT_TRUE(bench.logic.head.actionQueue.IsEmpty());
    EXPECT_EQ(bench.logic.movementMode, aiVehicleMovementMode_Queue);
    EXPECT_EQ(bench.Update(), 0);
    EXPECT_EQ(bench.logic.movementMode, aiVehicleMovementMode_None);
}

TEST(aiVehicleLogic, DriveSetUpsFromWaypointAnswers)
{
    aiWaypointPositionAnswer point = {};
    point.position[0] = 4.0f;
    point.position[2] = -3.0f;
    aiAction action;
    // The answer's position and the given speed go into the action, and the ship flag stays 0.
    aiVehicleLogic_DriveSetUp(action, point, 7.0f, true);
    EXPECT_EQ(action.m_update, aiActionType_DriveToPosition);
    EXPECT_EQ(action.As<aiAction_DriveToPosition>().point[0], 4.0f);
    EXPECT_EQ(action.As<aiAction_DriveToPosition>().speed, 7.0f);
    EXPECT_EQ(action.As<aiAction_DriveToPosition>().isShip, 0);
    // The same action is set up again over the old one. The ship form makes the same kind of drive
    // and differs in the flag.
    aiVehicleLogic_ShipDriveSetUp(action, point, 7.0f, false);
    EXPECT_EQ(action.As<aiAction_DriveToPosition>().isShip, 1);
}

TEST(aiVehicleLogic, TurretScriptCalls)
{
    aiLogicSimpleVehicle logic;
    // The cast to void tells the compiler that filling a class object with raw bytes is intended.
    std::memset(static_cast<void*>(&logic), 0, sizeof(logic));
    // A marker value: aiming by angles must leave it alone, whereas aiming at a point overwrites
    // it.
    for (aiTurretAim& aim : logic.turrets)
        aim.c = 9.0f;
    // Index -1 addresses all turrets at once. Pitch comes before yaw in the arguments, so 0.2 is
    // the pitch and 0.7 the yaw.
    EXPECT_TRUE(aiLogicSimpleVehicle_AimAngles(logic, -1, 0.2f, 0.7f));
    for (const aiTurretAim& aim : logic.turrets)
    {
        EXPECT_EQ(aim.mode, aiTurretAimMode_Angles);
        EXPECT_EQ(aim.a.yaw, 0.7f);
        EXPECT_EQ(aim.b.pitch, 0.2f);
        EXPECT_EQ(aim.c, 9.0f);
    }
    EXPECT_TRUE(aiLogicSimpleVehicle_AimAtPosition(logic, 3, maVector3D(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(logic.turrets[3].mode, aiTurretAimMode_Point);
    EXPECT_EQ(logic.turrets[3].c, 3.0f);
    EXPECT_TRUE(aiLogicSimpleVehicle_AimAtEntity(logic, 4, 33));
    EXPECT_EQ(logic.turrets[4].a.targetId, 33);
    // No query goes out at this point; that is left to the turret step.
    EXPECT_EQ(logic.turrets[4].b.query, ivResult_None);
    // Valid indices run from -1 to 4, so these are the nearest bad values on both sides.
    for (int32_t bad : {5, -2})
        EXPECT_FALSE(aiLogicSimpleVehicle_AimAngles(logic, bad, 0.0f, 0.0f));
}

TEST(aiVehicleLogic, TurretStepCarriesTheWantedAnglesOver)
{
    aiLogicSimpleVehicle logic;
    std::memset(static_cast<void*>(&logic), 0, sizeof(logic));
    aiSimpleVehiclePhysics physics;
    std::memset(&physics, 0, sizeof(physics));
    physics.m_vehicle.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
    // A row of 0 or more means that a turret is mounted, and -1 means none.
    for (aiVehicleTurretSlot& slot : physics.m_turrets)
        slot.row = 0;
    aiSimpleVehicleControls controls = {};

    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 1);
    ivResultsBuffer* results = ivResultsBuffer_Create(&registry, 8, 132);
    vnPipe pipe;
    vnPipe_Create(&pipe, 1024);
    {
        // The scope sits in its own block so that it closes before the pipe and the buffers it
        // writes to are released.
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTarget_QueryManager, {pipe.buffer, pipe.capacity});
        // Turret 0: no turret. 1: angles (yaw 0.5, pitch -0.2). 2: an entity, not answered yet.
        // 3: a point up and to the left. 4: angles at its current pose.
        physics.m_turrets[0].row = -1;
        aiLogicSimpleVehicle_AimAngles(logic, 1, -0.2f, 0.5f);
        aiLogicSimpleVehicle_AimAtEntity(logic, 2, 40);
        aiLogicSimpleVehicle_AimAtPosition(logic, 3, maVector3D(-10.0f, 10.0f, 0.0f));
        aiLogicSimpleVehicle_AimAngles(logic, 4, 0.1f, 0.3f);
        physics.m_turrets[4].yaw = 0.3f;
        physics.m_turrets[4].pitch = 0.1f;
        // A marker for the slot without a turret, whose controls must not even be zeroed.
        controls.m_turrets[0].yaw = 0.25f;

        aiVehicleLogic_AimTurrets(logic, physics, controls);
        EXPECT_EQ(controls.m_turrets[0].yaw, 0.25f); // skipped entirely
        // The outputs are directions, not angles. From a pose of 0, a wanted yaw of 0.5 gives 1
        // and a wanted pitch of -0.2 gives -1.
        EXPECT_EQ(controls.m_turrets[1].yaw, 1.0f);
        EXPECT_EQ(controls.m_turrets[1].pitch, -1.0f);
        // Turret 2 follows turret 1's wanted angles while its query is out.
        EXPECT_EQ(controls.m_turrets[2].yaw, 1.0f);
        EXPECT_EQ(controls.m_turrets[2].pitch, -1.0f);
        // Kept because the answer has to be sent to exactly this query.
        const ivResult query = logic.turrets[2].b.query;
        ASSERT_NE(query, ivResult_None);
        EXPECT_EQ(controls.m_turrets[3].yaw, -1.0f);
        EXPECT_EQ(controls.m_turrets[3].pitch, 1.0f);
        // The wanted angles equal the present pose, so there is nothing left to turn.
        EXPECT_EQ(controls.m_turrets[4].yaw, 0.0f);
        EXPECT_EQ(controls.m_turrets[4].pitch, 0.0f);

        // The answer puts the target behind to the right and below: aimed, asked again.
        aiTargetRecord answer = {};
        answer.position[0] = 5.0f;
        answer.position[1] = -5.0f;
        answer.position[2] = -1.0f;
        ivResult_Send(&registry, query, &answer, sizeof(answer));
        aiVehicleLogic_AimTurrets(logic, physics, controls);
        EXPECT_EQ(controls.m_turrets[2].yaw, 1.0f);
        EXPECT_EQ(controls.m_turrets[2].pitch, -1.0f);
        // Reading the answer uses up the query, and a new one is sent in the same step to keep
        // following the target.
        EXPECT_NE(logic.turrets[2].b.query, ivResult_None);
        // Turned past the 0.5 wanted by turret 1, so that falling back on that turret now has to
        // give -1.
        physics.m_turrets[2].yaw = 3.0f;
        aiVehicleLogic_AimTurrets(logic, physics, controls);
        // No new answer: the turret before it (1) gives the angles again.
        EXPECT_EQ(controls.m_turrets[2].yaw, -1.0f);
    }
    vnPipe_Destroy(&pipe);
    for (uint32_t i = 0; i < registry.count; ++i)
        ivResultsBuffer_Free(registry.buffers[i]);
    ivResultDatabase_Free(&registry);
}

TEST(aiVehicleLogic, CallbacksAreRegisteredInTheLogicEntries)
{
    aiVehicleLogic_RegisterCallbacks();
    EXPECT_EQ(aiExecuteTable_GetCallback(23), reinterpret_cast<dfFunction>(&aiVehicleLogic_UpdateComplexVehicle));
    EXPECT_EQ(aiExecuteTable_GetCallback(24), reinterpret_cast<dfFunction>(&aiVehicleLogic_UpdateSimpleVehicle));
    EXPECT_EQ(aiExecuteTable_GetCallback(26), reinterpret_cast<dfFunction>(&aiVehicleLogic_UpdateShip));
    // For these entries the test asks only whether something is registered, not which function it
    // is.
    for (uint32_t intake : {6u, 7u, 10u})
        EXPECT_TRUE(aiExecuteTable_HasCallback(intake)) << intake;
    // The table is shared by the whole program, so the entries are taken out again, and the loop
    // below checks all six.
    aiVehicleLogic_UnregisterCallbacks();
    for (uint32_t entry : {6u, 7u, 10u, 23u, 24u, 26u})
        EXPECT_FALSE(aiExecuteTable_HasCallback(entry)) << entry;
}
