#pragma once
// Logic of computer-controlled ground vehicles and ships: no priorities, no objectives, one plan
// callback per entity and frame. It takes movement orders from the entity's messages (drive
// along waypoints, ride a movement path), runs the follower the order started, runs the front
// action of the action queue and, for simple vehicles, aims up to five turrets.

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_DrivingActions.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/Decisions/AI_TravelGoals.h"
#include "AI/Flight/AI_VehiclePhysics.h"

class aiEntityPlacement;
struct aiKnowledgeComplex;

// Movement orders (entity message types).
constexpr int32_t aiEntityMessageType_FollowWaypoints = 26;
constexpr int32_t aiEntityMessageType_FollowMovementPath = 27;

enum aiVehicleMovementMode : int32_t
{
    aiVehicleMovementMode_None = 0,
    aiVehicleMovementMode_Waypoints = 1,
    aiVehicleMovementMode_Path = 2,
    aiVehicleMovementMode_Queue = 3,   // set by squads: run the queue until it is empty
};

// The head of the logic record: the layout of the complex aircraft's logic record, of which
// only propertiesIndex, entityId and actionQueue are used here.
struct aiLogicVehicleHead
{
    uint32_t propertiesIndex;  // logic-properties archive index
    int32_t entityId;
    aiActionQueue actionQueue;
    int32_t currentSlot;       // -1
    uint8_t objective[aiComponentSize_aiLogicComplex - 16 - sizeof(aiActionQueue)]; // zeroed
    int32_t objectiveStatus;
};
static_assert(sizeof(aiLogicVehicleHead) == aiComponentSize_aiLogicComplex);

// Logic record of ComplexVehicle and Ship entities.
struct aiLogicVehicle
{
    aiLogicVehicleHead head;
    int32_t movementMode;      // aiVehicleMovementMode
    int32_t orderId;           // the order that started the movement, -1 none
    aiGoal_FollowWaypoints waypointFollower;
    aiFollowPath pathFollower;
};
static_assert(sizeof(aiLogicVehicle) == aiComponentSize_aiLogicVehicle);

enum aiTurretAimMode : int32_t
{
    aiTurretAimMode_Angles = 0,
    aiTurretAimMode_Point = 1,
    aiTurretAimMode_Entity = 2,
};

// How one turret of a simple vehicle is aimed; set by the turret script calls.
struct aiTurretAim
{
    union
    {
        float yaw;             // mode 0: radians, in the vehicle's frame
        float x;               // mode 1
        int32_t targetId;      // mode 2: -1 none
    } a;
    union
    {
        float pitch;           // mode 0
        float y;               // mode 1
        ivResult query;        // mode 2: the entity-state query, 0 none asked
    } b;
    float c;                   // mode 1: z
    int32_t mode;              // aiTurretAimMode
};
static_assert(sizeof(aiTurretAim) == 16);

struct aiLogicSimpleVehicle
{
    aiLogicVehicle vehicle;
    aiTurretAim turrets[aiSimpleVehicle_MaxTurrets];
};
static_assert(sizeof(aiLogicSimpleVehicle) == aiComponentSize_aiLogicSimpleVehicle);

// Component initialisers: properties index from the entity's logic properties name, its id,
// no slot, no objective, empty queue, no order, mode 0. The simple vehicle's turrets are held
// at yaw 0, pitch 0 (c is left as it was).
void aiLogicVehicle_Initialise(aiLogicVehicle& logic, const aiEntityPlacement& entity);
void aiLogicSimpleVehicle_Initialise(aiLogicSimpleVehicle& logic, const aiEntityPlacement& entity);
// The same from plain values (tests, tools).
void aiLogicVehicle_Reset(aiLogicVehicle& logic, uint32_t propertiesIndex, int32_t entityId);
// The Logic initialiser of ComplexVehicle, Ship and SimpleVehicle; null for other types.
aiComponentInitFunction aiVehicleLogic_GetComponentInit(int32_t entityType);

// The turret script calls' effect: turret 0-4, or -1 for all five. False for another index.
bool aiLogicSimpleVehicle_AimAngles(aiLogicSimpleVehicle& logic, int32_t turret, float pitch, float yaw);
bool aiLogicSimpleVehicle_AimAtPosition(aiLogicSimpleVehicle& logic, int32_t turret, const maVector3D& position);
bool aiLogicSimpleVehicle_AimAtEntity(aiLogicSimpleVehicle& logic, int32_t turret, int32_t targetId);

// The drives the surface followers queue, one per point: DriveToPosition with ground-vehicle or
// ship turning limits.
void aiVehicleLogic_DriveSetUp(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool first);
void aiVehicleLogic_ShipDriveSetUp(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool first);

// The plan step shared by the callbacks: orders, the follower with the set-up given, the front
// action. physics is the vehicle's head (path rides write its pose). Returns the result of the
// last step run (the front action's, else 0).
int32_t aiVehicleLogic_Update(aiLogicVehicle& logic, const aiKnowledgeComplex& knowledge, aiPhysics& physics,
                              aiVehicleControls& controls, aiPathActionSetUp setUp, float dt);
// The orders among the held messages: type 26 starts the waypoint follower, 27 the path
// follower; a later message replaces what an earlier one set up.
void aiVehicleLogic_TakeOrders(aiLogicVehicle& logic, const aiKnowledgeComplex& knowledge, const aiPhysics& physics);
// A follower's end: reports (entity id, order id, result) to the entity manager as a finished
// order and stops the movement.
void aiVehicleLogic_FinishMovement(aiLogicVehicle& logic, int32_t result);
// The step's time: the entity's local time step at its position.
float aiVehicleLogic_TimeStep(const aiPhysics& physics);

// The per-entity callbacks (logic group of the AI program).
void aiVehicleLogic_UpdateComplexVehicle(aiLogicVehicle* logic, const aiKnowledgeComplex* knowledge,
                                         aiVehiclePhysics* physics, aiVehicleControls* controls);
void aiVehicleLogic_UpdateShip(aiLogicVehicle* logic, const aiKnowledgeComplex* knowledge, aiShipPhysics* physics,
                               aiVehicleControls* controls);
void aiVehicleLogic_UpdateSimpleVehicle(aiLogicSimpleVehicle* logic, const aiKnowledgeComplex* knowledge,
                                        aiSimpleVehiclePhysics* physics, aiSimpleVehicleControls* controls);
// The turret step of a simple vehicle (after the plan step).
void aiVehicleLogic_AimTurrets(aiLogicSimpleVehicle& logic, const aiSimpleVehiclePhysics& physics,
                               aiSimpleVehicleControls& controls);

// Registers the three callbacks in the callback table's logic entries; idempotent.
void aiVehicleLogic_RegisterCallbacks();
void aiVehicleLogic_UnregisterCallbacks();
