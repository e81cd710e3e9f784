/*
 * Turns movement orders and turret aim settings into control values for complex vehicles, simple
 * vehicles and ships. An intake callback puts the frame's messages into the knowledge record; the
 * logic callback reads orders from there, runs the matching follower on the action queue and then
 * updates the action at its head. Simple vehicles also steer their turrets afterwards. The logic
 * record holds query handles that live across frames, so they have to be released before a new
 * order or target overwrites them. Callbacks are registered through untyped pointers, so the
 * declared streams must agree with the parameters.
 */
#include "AI/Flight/AI_VehicleLogic.h"

#include <cmath>
#include <cstring>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Flight/AI_VectorHelpers.h"
#include "PHY_VectorOps.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// The finished-order report: the same record as an aircraft objective's.
struct OrderReport
{
    // The report is sent as raw bytes with its size, so the order and width of these fields are
    // part of the message.
    int32_t entityId;
    int32_t orderId;
    int32_t result;
};

// Logic entries of the callback table (group 4).
constexpr uint32_t kEntryComplexVehicle = 23;
constexpr uint32_t kEntrySimpleVehicle = 24;
constexpr uint32_t kEntryShip = 26;
// Message intake entries of the same types (group 3).
constexpr uint32_t kIntakeEntries[] = {6, 7, 10};

void ReleaseHandle(ivResult& handle)
{
    // An empty handle is skipped, so callers need not know whether a query is in flight.
    if (handle != ivResult_None)
        ivResult_Release(&handle);
}

// Drops the running follower's queries (a new order replaces it without a report).
void StopFollowers(aiLogicVehicle& logic)
{
    // Both followers are ended whatever the movement mode, so it does not matter which one was
    // running.
    ReleaseHandle(logic.waypointFollower.waypointQuery);
    aiFollowPath_End(logic.pathFollower);
}

// The waypoint chain from the start waypoint, or the nearest one that passes the filter.
void StartWaypoints(aiLogicVehicle& logic, const aiPhysics& physics, int32_t startWaypoint, int32_t filter, float speed)
{
    aiGoal_FollowWaypoints& follower = logic.waypointFollower;
    // This wipes the query handle too, so StopFollowers has to run first or a query in flight
    // would be lost.
    std::memset(&follower, 0, sizeof(follower));
    follower.entityId = logic.head.entityId;
    // Minus one stands for no waypoint; the zero left by the memset would read as an id.
    follower.currentWaypoint = -1;
    follower.nextWaypoint = startWaypoint;
    follower.lastWaypoint = -1;
    follower.stage = 0;
    follower.speed = speed;
    // A start of -1 searches from the vehicle's position and applies the filter. With a given
    // start the filter plays no part. Either way only a query handle is stored, and its answer is
    // picked up later.
    follower.waypointQuery = startWaypoint == -1
                                 ? aiQueryInvoke::FindNearestWaypoint(physics.m_trajectory.m_position, filter)
                                 : aiQueryInvoke::ChooseNextWaypoint(follower.entityId, startWaypoint, 0);
}

} // namespace

void aiVehicleLogic_TakeOrders(aiLogicVehicle& logic, const aiKnowledgeComplex& knowledge, const aiPhysics& physics)
{
    // Slots are taken in order, so the last order of a frame wins: waypoints in slot 0 and a path
    // in slot 3 leave the vehicle on the path, and the first order ends without a report. Messages
    // of other types are ignored.
    for (const aiEntityMessage& message : knowledge.messages.slots)
    {
        if (message.type == aiEntityMessageType_FollowWaypoints)
        {
            StopFollowers(logic);
            // The order reuses the general message fields: senderId is the start waypoint or -1,
            // integer0 the filter and value0 the speed.
            StartWaypoints(logic, physics, message.senderId, message.integer0, message.value0);
            logic.movementMode = aiVehicleMovementMode_Waypoints;
            // Kept so that aiVehicleLogic_FinishMovement can name the order in its report.
            logic.orderId = message.otherId;
        }
        else if (message.type == aiEntityMessageType_FollowMovementPath)
        {
            StopFollowers(logic);
            aiFollowPath_Init(logic.pathFollower, message.senderId, message.value0, physics.m_trajectory.m_position);
            logic.movementMode = aiVehicleMovementMode_Path;
            logic.orderId = message.otherId;
        }
    }
}

void aiVehicleLogic_FinishMovement(aiLogicVehicle& logic, int32_t result)
{
    // Only a finished movement is reported; a replaced one goes through StopFollowers alone.
    // Actions still in the queue are not touched here.
    const OrderReport report = {logic.head.entityId, logic.orderId, result};
    aiEntityManagerInvoke::ObjectiveFinished(&report, sizeof(report));
    StopFollowers(logic);
    logic.movementMode = aiVehicleMovementMode_None;
}

namespace
{
void SetUpDrive(aiAction& action, const aiWaypointPositionAnswer& point, bool ship, float speed)
{
    const maVector3D position(point.position[0], point.position[1], point.position[2]);
    if (ship)
        aiAction_DriveToPosition_InitShip(action, position, speed);
    else
        aiAction_DriveToPosition_Init(action, position, speed);
}

float VehicleLogicSign(float difference)
{
    // Gives 1, -1 or 0, and 0 for NaN as well, since both comparisons fail.
    return difference > 0.0f ? 1.0f : (difference < 0.0f ? -1.0f : 0.0f);
}

// Pitch and yaw toward a still point in the vehicle's own frame (a projectile this fast needs
// no lead).
void AimAt(const aiPhysicsState& vehicle, const maVector3D& point, float& pitch, float& yaw)
{
    // The inverse is built by negating the vector part, so the orientation has to be a unit
    // quaternion.
    const maVector3D local = aiVector_ToLocal(vehicle.m_orientation, phySub(point, vehicle.m_position));
    // Radians, 0 along the nose and positive toward +X: a local point (10, 0, 10) gives a yaw of
    // 45 degrees.
    yaw = std::atan2(local.x, local.z);
    // Height against horizontal distance, so pitch does not depend on yaw and stays within 90
    // degrees up or down: local (3, 5, 4) has 5 up over 5 along, or 45 degrees.
    pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
}

// The message intake of vehicles and ships: this frame's messages into the knowledge record.
void TakeMessages(const aiPhysics*, aiEntityMessageQueue* incoming, aiKnowledgeComplex* knowledge)
{
    // The unnamed physics parameter is unused but keeps its place, because the table's streams are
    // matched to the parameters by position.
    aiKnowledge_UpdateMessages(knowledge->messages, *incoming);
}

// The stream order here is the parameter order of the three update callbacks: logic, knowledge,
// physics, controls. The callback has lost its type by this point, so the compiler cannot notice a
// mismatch.
aiCallbackSignature Signature(dfFunction callback, const char* logic, const char* physics, const char* controls)
{
    aiCallbackSignature signature = {};
    signature.callback = callback;
    signature.streamCount = 4;
    const int32_t components[4] = {aiEntityComponentType_Logic, aiEntityComponentType_Knowledge,
                                   aiEntityComponentType_Physics, aiEntityComponentType_Controls};
    const char* layouts[4] = {logic, "aiKnowledgeComplex", physics, controls};
    for (uint32_t s = 0; s < 4; ++s)
    {
        signature.components[s] = components[s];
        signature.layouts[s] = aiComponentDataClass_Register(layouts[s]);
    }
    return signature;
}
} // namespace

// ---------------------------------------------------------------------------
// Records

void aiLogicVehicle_Reset(aiLogicVehicle& logic, uint32_t propertiesIndex, int32_t entityId)
{
    // For a new record, or one without live queries: the handles are cleared here, not released.
    std::memset(static_cast<void*>(&logic), 0, sizeof(logic));
    logic.head.propertiesIndex = propertiesIndex;
    logic.head.entityId = entityId;
    // Initialised after the memset, which would undo it.
    aiActionQueue_Init(logic.head.actionQueue);
    logic.head.currentSlot = -1;
    logic.movementMode = aiVehicleMovementMode_None;
    logic.orderId = -1;
    // As with the waypoint ids in StartWaypoints, -1 means none, so zero is not enough for these
    // and the path fields.
    logic.waypointFollower.currentWaypoint = -1;
    logic.waypointFollower.nextWaypoint = -1;
    logic.waypointFollower.lastWaypoint = -1;
    logic.pathFollower.pathIndex = -1;
    logic.pathFollower.startWaypoint = -1;
}

void aiLogicVehicle_Initialise(aiLogicVehicle& logic, const aiEntityPlacement& entity)
{
    const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
    // An entity without a properties name, or a missing archive, gets aiLogicProperties_NoIndex
    // instead of a lookup.
    const uint32_t index = archive != nullptr && !entity.logicPropertiesID.empty()
                               ? archive->FindIndexByName(entity.logicPropertiesID.c_str())
                               : aiLogicProperties_NoIndex;
    aiLogicVehicle_Reset(logic, index, int32_t(entity.entityID));
}

void aiLogicSimpleVehicle_Initialise(aiLogicSimpleVehicle& logic, const aiEntityPlacement& entity)
{
    aiLogicVehicle_Initialise(logic.vehicle, entity);
    // The vehicle reset clears only the vehicle part, so the turrets need a start of their own:
    // all five in Angles mode at 0, straight ahead.
    aiLogicSimpleVehicle_AimAngles(logic, -1, 0.0f, 0.0f);
}

namespace
{
// The turret records a script call names: one, or all five for -1; false for another index.
template <class Set>
bool ForTurrets(aiLogicSimpleVehicle& logic, int32_t turret, Set set)
{
    if (turret == -1)
    {
        for (aiTurretAim& aim : logic.turrets)
            set(aim);
        return true;
    }
    if (turret < 0 || turret >= int32_t(aiSimpleVehicle_MaxTurrets))
        return false;
    set(logic.turrets[turret]);
    return true;
}
} // namespace

bool aiLogicSimpleVehicle_AimAngles(aiLogicSimpleVehicle& logic, int32_t turret, float pitch, float yaw)
{
    return ForTurrets(logic, turret, [&](aiTurretAim& aim) {
        aim.a.yaw = yaw;
        aim.b.pitch = pitch;
        // The mode tells aiVehicleLogic_AimTurrets which of the aim values to read, so it is set
        // together with them.
        aim.mode = aiTurretAimMode_Angles;
    });
}

bool aiLogicSimpleVehicle_AimAtPosition(aiLogicSimpleVehicle& logic, int32_t turret, const maVector3D& position)
{
    return ForTurrets(logic, turret, [&](aiTurretAim& aim) {
        aim.a.x = position.x;
        aim.b.y = position.y;
        aim.c = position.z;
        aim.mode = aiTurretAimMode_Point;
    });
}

bool aiLogicSimpleVehicle_AimAtEntity(aiLogicSimpleVehicle& logic, int32_t turret, int32_t targetId)
{
    return ForTurrets(logic, turret, [&](aiTurretAim& aim) {
        // A query in flight for the former target answers the wrong entity.
        if (aim.mode == aiTurretAimMode_Entity)
            ReleaseHandle(aim.b.query);
        aim.a.targetId = targetId;
        // With no query set, the next aiVehicleLogic_AimTurrets asks for the new target's record.
        aim.b.query = ivResult_None;
        aim.mode = aiTurretAimMode_Entity;
    });
}

aiComponentInitFunction aiVehicleLogic_GetComponentInit(int32_t entityType)
{
    // Ships share the complex vehicle's record; a simple vehicle's is longer, with the turret
    // aims. Null tells the caller that the type has no logic record here.
    switch (entityType)
    {
    case aiEntityType_ComplexVehicle:
    case aiEntityType_Ship: return aiComponent_InitialiseRecord<aiLogicVehicle, aiLogicVehicle_Initialise>;
    case aiEntityType_SimpleVehicle: return aiComponent_InitialiseRecord<aiLogicSimpleVehicle, aiLogicSimpleVehicle_Initialise>;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// The plan step

void aiVehicleLogic_DriveSetUp(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool)
{
    // This and the ship version give SetUpDrive the signature the followers expect; the flag is
    // not used.
    SetUpDrive(action, point, false, speed);
}

void aiVehicleLogic_ShipDriveSetUp(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool)
{
    SetUpDrive(action, point, true, speed);
}

float aiVehicleLogic_TimeStep(const aiPhysics& physics)
{
    return aiSurfacePhysics_LocalTimeStep(physics);
}

int32_t aiVehicleLogic_Update(aiLogicVehicle& logic, const aiKnowledgeComplex& knowledge, aiPhysics& physics,
                              aiVehicleControls& controls, aiPathActionSetUp setUp, float dt)
{
    // Orders come first, so a new one already drives the vehicle in this frame.
    aiVehicleLogic_TakeOrders(logic, knowledge, physics);

    aiActionQueue& queue = logic.head.actionQueue;
    int32_t result = 0;
    switch (logic.movementMode)
    {
    case aiVehicleMovementMode_Waypoints:
        // The follower works on the action queue and returns 0 while the order is still running;
        // any other result ends the order and goes into the report.
        result = aiFollowWaypoints_UpdateVehicle(logic.waypointFollower, queue, setUp);
        if (result != 0)
            aiVehicleLogic_FinishMovement(logic, result);
        break;
    case aiVehicleMovementMode_Path:
        result = aiFollowPath_Update(logic.pathFollower, logic.head.entityId, physics.m_trajectory.m_position, queue,
                                     setUp);
        if (result != 0)
            aiVehicleLogic_FinishMovement(logic, result);
        break;
    case aiVehicleMovementMode_Queue:
        // This mode has no follower and no order to report. It runs what is in the queue, and once
        // that is empty the idle branch takes over from the next frame.
        if (queue.IsEmpty())
        {
            logic.movementMode = aiVehicleMovementMode_None;
            return 0;
        }
        break;
    default:
        // Written every idle frame, so the last action's throttle and steering do not stay in
        // force. An action still in the queue runs afterwards and may overwrite them.
        controls.throttle = aiControl_Throttle(physics, 0.0f);
        controls.steering = 0.0f;
        break;
    }

    // With no action to run, the caller gets the follower's result, or 0 when there was no
    // follower.
    if (queue.IsEmpty())
        return result;
    aiActionContext context = {};
    context.entityId = logic.head.entityId;
    context.timeStep = dt;
    context.knowledge = &knowledge;
    // Null until the data flow constants are initialised, so actions can see a context without
    // them.
    context.constants = dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr;
    context.surfacePhysics = &physics;
    context.vehicleControls = &controls;
    // Only the head action runs in a frame. Its result replaces the follower's, which was already
    // dealt with above.
    result = aiAction_Update(queue.m_slots[0], context);
    // 1 means the action is finished: it leaves the queue, and the next one starts in the
    // following frame.
    if (result == 1)
        aiActionQueue_Pop(queue);
    return result;
}

// ---------------------------------------------------------------------------
// Turrets

void aiVehicleLogic_AimTurrets(aiLogicSimpleVehicle& logic, const aiSimpleVehiclePhysics& physics,
                               aiSimpleVehicleControls& controls)
{
    const aiPhysicsState& vehicle = physics.m_vehicle.m_common.m_trajectory;
    // The wanted angles carry over from one turret to the next.
    float yaw = 0.0f;
    float pitch = 0.0f;
    for (uint32_t i = 0; i < aiSimpleVehicle_MaxTurrets; ++i)
    {
        const aiVehicleTurretSlot& slot = physics.m_turrets[i];
        // An empty slot gets no controls and leaves the carried angles alone: with turret 0 at yaw
        // 0.5 and slot 1 empty, a turret 2 still waiting for its target uses 0.5.
        if (slot.row == -1)
            continue;
        aiTurretAim& aim = logic.turrets[i];
        if (aim.mode == aiTurretAimMode_Angles)
        {
            yaw = aim.a.yaw;
            pitch = aim.b.pitch;
        }
        else if (aim.mode == aiTurretAimMode_Point)
            AimAt(vehicle, maVector3D(aim.a.x, aim.b.y, aim.c), pitch, yaw);
        else if (aim.mode == aiTurretAimMode_Entity && aim.a.targetId != -1)
        {
            // One query per turret is in flight at a time. The first pass only asks; later passes
            // find no data until the answer is there.
            if (aim.b.query == ivResult_None)
                aim.b.query = aiQueryInvoke::GetTargetRecord(aim.a.targetId);
            else if (const uint8_t* data = ivResult_GetData(aim.b.query))
            {
                float position[3];
                // The answer starts with the position as three floats. They are copied out because
                // the data belongs to the query, which is released below.
                std::memcpy(position, data, sizeof(position));
                AimAt(vehicle, maVector3D(position[0], position[1], position[2]), pitch, yaw);
                ivResult_Release(&aim.b.query);
                // Asked again at once so that the aim follows a moving target, behind by the time
                // a query takes.
                aim.b.query = aiQueryInvoke::GetTargetRecord(aim.a.targetId);
            }
        }
        // Only the direction to turn is passed on, not the size of the error: wanted 0.5 against a
        // current 0.3 gives 1, and equal angles give 0.
        controls.m_turrets[i].yaw = VehicleLogicSign(yaw - slot.yaw);
        controls.m_turrets[i].pitch = VehicleLogicSign(pitch - slot.pitch);
    }
}

// ---------------------------------------------------------------------------
// Callbacks

void aiVehicleLogic_UpdateComplexVehicle(aiLogicVehicle* logic, const aiKnowledgeComplex* knowledge,
                                         aiVehiclePhysics* physics, aiVehicleControls* controls)
{
    aiVehicleLogic_Update(*logic, *knowledge, physics->m_common, *controls, aiVehicleLogic_DriveSetUp,
                          aiVehicleLogic_TimeStep(physics->m_common));
}

void aiVehicleLogic_UpdateShip(aiLogicVehicle* logic, const aiKnowledgeComplex* knowledge, aiShipPhysics* physics,
                               aiVehicleControls* controls)
{
    aiVehicleLogic_Update(*logic, *knowledge, physics->m_common, *controls, aiVehicleLogic_ShipDriveSetUp,
                          aiVehicleLogic_TimeStep(physics->m_common));
}

void aiVehicleLogic_UpdateSimpleVehicle(aiLogicSimpleVehicle* logic, const aiKnowledgeComplex* knowledge,
                                        aiSimpleVehiclePhysics* physics, aiSimpleVehicleControls* controls)
{
    // A simple vehicle nests the complex vehicle's record, so the drive code runs on the inner
    // parts and only the turret step needs the whole.
    aiPhysics& head = physics->m_vehicle.m_common;
    aiVehicleLogic_Update(logic->vehicle, *knowledge, head, controls->m_vehicle, aiVehicleLogic_DriveSetUp,
                          aiVehicleLogic_TimeStep(head));
    aiVehicleLogic_AimTurrets(*logic, *physics, *controls);
}

void aiVehicleLogic_RegisterCallbacks()
{
    // Comes before any signature is built, since those refer to the record layouts by name.
    aiComponentDataClass_RegisterAll();
    // Orders reach the logic through the intake; entries with a routine of their own keep it.
    for (uint32_t entry : kIntakeEntries)
    {
        if (aiExecuteTable_HasCallback(entry))
            continue;
        aiStreamSpec streams[4];
        // The streams are read from the table's own entry, so the intake signature fits it without
        // repeating the layouts here.
        const uint32_t count = aiExecuteTable_GetStreams(entry, streams);
        aiCallbackSignature signature = {};
        signature.callback = reinterpret_cast<dfFunction>(&TakeMessages);
        signature.streamCount = count;
        for (uint32_t s = 0; s < count; ++s)
        {
            signature.components[s] = streams[s].component;
            signature.layouts[s] = streams[s].layout;
        }
        aiExecuteTable_SetCallback(entry, signature);
    }
    // The names must follow the callback's parameters: logic, physics and controls, with the
    // knowledge layout added by Signature.
    aiExecuteTable_SetCallback(kEntryComplexVehicle,
                               Signature(reinterpret_cast<dfFunction>(&aiVehicleLogic_UpdateComplexVehicle),
                                         "aiLogicVehicle", "aiVehiclePhysics", "aiVehicleControls"));
    aiExecuteTable_SetCallback(kEntrySimpleVehicle,
                               Signature(reinterpret_cast<dfFunction>(&aiVehicleLogic_UpdateSimpleVehicle),
                                         "aiLogicSimpleVehicle", "aiSimpleVehiclePhysics", "aiSimpleVehicleControls"));
    aiExecuteTable_SetCallback(kEntryShip, Signature(reinterpret_cast<dfFunction>(&aiVehicleLogic_UpdateShip),
                                                     "aiLogicVehicle", "aiShipPhysics", "aiVehicleControls"));
}

void aiVehicleLogic_UnregisterCallbacks()
{
    // The three logic entries are cleared whoever set them.
    for (uint32_t entry : {kEntryComplexVehicle, kEntrySimpleVehicle, kEntryShip})
        aiExecuteTable_SetCallback(entry, {});
    for (uint32_t entry : kIntakeEntries)
        if (aiExecuteTable_GetCallback(entry) == reinterpret_cast<dfFunction>(&TakeMessages))
            aiExecuteTable_SetCallback(entry, {});
}
