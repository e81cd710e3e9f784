#pragma once
// Actions of computer-controlled vehicles: one manoeuvre or steering task held by value in the
// logic component's queue of four. Once per plan step the front action writes the entity's
// controls; when it reports it has finished the caller pops it and the next one starts on the
// following step. Actions are plain fixed-size records: no allocation on push, pop or clear.

#include <cstdint>

#include "AI/Flight/AI_Control.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiKnowledgeComplex;
struct aiVehicleControls;

// Values of aiAction::m_update.
enum aiActionType : int32_t
{
    aiActionType_None = 0,
    aiActionType_HoldingPattern = 1,
    aiActionType_LevelTurn = 2,
    aiActionType_AttainTrajectory = 3,
    aiActionType_SidewaysDive = 4,
    aiActionType_UpsideDownDive = 5,
    aiActionType_Climb = 6,
    aiActionType_Dive = 7,
    aiActionType_TurnToTarget = 8,
    aiActionType_LevelOut = 9,
    aiActionType_FlyToPosition = 10,
    aiActionType_Roll = 11,
    aiActionType_Loop = 12,
    aiActionType_Immelman = 13,
    aiActionType_FollowPath = 14,
    aiActionType_DiveBomb = 15,
    aiActionType_DriveToPosition = 16,
    aiActionType_LittlePeopleMoveToPosition = 17,
    aiActionType_DriveAlongPath = 18,
    aiActionType_LittlePeopleMoveAlongPath = 19,
    aiActionType_Count = 20,
};

// Values of aiAction::m_destruct.
enum aiActionCleanUp : int32_t
{
    aiActionCleanUp_None = 0,
    aiActionCleanUp_TargetQuery = 8,      // releases the target query handle
    aiActionCleanUp_WaypointQuery = 14,   // releases the waypoint query handle when one is held
    aiActionCleanUp_SegmentQuery = 18,    // releases the curve-segment query handle
    aiActionCleanUp_RestorePhysicsFlag = 21, // sets or clears physics flag 0x40 of restoreEntity
};

constexpr uint32_t aiAction_ParameterBytes = 360;
constexpr uint32_t aiAction_RestorePhysicsMask = 0x40;

struct aiAction
{
    int32_t m_update;          // aiActionType
    int32_t m_destruct;        // aiActionCleanUp
    uint8_t restoreFlagSet;    // clean-up 21: 1 sets the flag again, 0 clears it
    uint8_t m_unused[3];
    int32_t restoreEntity;     // clean-up 21: the entity
    alignas(4) uint8_t m_parameters[aiAction_ParameterBytes]; // the type's own record

    // The parameters as the type's record (each type's header static_asserts its size).
    template <typename T> T& As() { return *reinterpret_cast<T*>(m_parameters); }
    template <typename T> const T& As() const { return *reinterpret_cast<const T*>(m_parameters); }
};
static_assert(sizeof(aiAction) == 376);

constexpr int32_t aiActionQueue_Capacity = 4;

struct aiActionQueue
{
    int32_t last = -1;         // index of the last queued action, -1 when empty
    aiAction m_slots[aiActionQueue_Capacity]; // slot 0 is the front

    bool IsEmpty() const { return last < 0; }
    int32_t GetCount() const { return last + 1; }
    aiAction* GetFront() { return last >= 0 ? &m_slots[0] : nullptr; }
};

// An empty queue.
void aiActionQueue_Init(aiActionQueue& queue);
// The new slot (clean-up 0, restoreFlagSet 0, restoreEntity -1) for a set-up to fill, or null
// when four actions are queued (the queue is left unchanged).
aiAction* aiActionQueue_Push(aiActionQueue& queue);
// Runs the front action's clean-up and moves the others forward. Nothing on an empty queue.
void aiActionQueue_Pop(aiActionQueue& queue);
// Runs the clean-up of every queued action and empties the queue.
void aiActionQueue_Clear(aiActionQueue& queue);

// What an update reads and writes: the aircraft's records, its type's flight properties, its
// ground data and the step. Filled by the plan step from the job's records. Queries an action
// holds (TurnToTarget, FollowPath) are posted on the thread's bound query pipe and read from
// its current results buffer.
struct aiActionContext
{
    int32_t entityId;
    const aiFlightPhysics* physics;
    const aiFlightPhysicsRow* properties;
    const aiAvoidanceData* ground;
    aiFlightControls* controls;
    aiControlSettings settings;
    float timeStep;            // seconds
    // Pursuit and surface-vehicle actions (null when the caller has none): the knowledge record
    // with the target records, the small dataflow constants, and for vehicles and ships the
    // physics head (path driving writes its pose) and the vehicle controls.
    const aiKnowledgeComplex* knowledge = nullptr;
    const uint32_t* constants = nullptr;
    aiPhysics* surfacePhysics = nullptr;
    aiVehicleControls* vehicleControls = nullptr;
};

// Runs the update of m_update: 0 running, 1 finished. An unknown type logs
// "Illegal value %d for aiAction::m_update" and returns 1 so the action is dropped.
int32_t aiAction_Update(aiAction& action, const aiActionContext& context);
// The clean-up of m_destruct; unknown kinds only log.
void aiAction_Destruct(aiAction& action);

// "Internal error (this value shouldn't appear)" for 0 and values out of range, else the type's name.
const char* aiAction_GetTypeName(int32_t type);
// The developer page's line for a queue's front action ("Empty Plan (no action)" when empty).
const char* aiActionQueue_GetFrontName(const aiActionQueue& queue);
