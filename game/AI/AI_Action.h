#pragma once
// Actions of computer-controlled vehicles: one manoeuvre or steering task held by value in the
// logic component's queue of four. Once per plan step the front action writes the entity's
// controls; when it reports it has finished the caller pops it and the next one starts on the
// following step. Actions are plain fixed-size records: no allocation on push, pop or clear.

#include <cstdint>

#include "systemsproxy/Invoke/IV_Results.h"

struct aiFlightPhysics;
struct aiFlightPhysicsRow;
struct aiFlightControls;
struct aiPhysicsState;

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
    int32_t last;              // index of the last queued action, -1 when empty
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

// What an update reads and writes: the aircraft's records, its type's flight properties, the
// height of the ground below it and the step. Filled by the plan step from the job's records.
struct aiActionContext
{
    int32_t entityId;
    const aiFlightPhysics* physics;
    const aiFlightPhysicsRow* properties;
    aiFlightControls* controls;
    float timeStep;            // seconds
    float groundHeight;        // height of the ground below the aircraft (world Y)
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

// ---------------------------------------------------------------------------
// The queries some actions hold (target entity state, waypoint, curve segment). The owner of
// the query manager registers a source; without one, posting gives ivResult_None and reading
// finds nothing. A source is called from the jobs of many entities at once.

// An entity's state as an entity-state query answers it.
struct aiActionTargetState
{
    float position[3];
    float speed;
    float orientation[4];      // w, x, y, z
    float health;              // 0 or below: destroyed
};

class aiActionQuerySource
{
public:
    virtual ~aiActionQuerySource() = default;
    // Posts an entity-state query for the entity; the handle, or ivResult_None.
    virtual ivResult PostEntityState(int32_t entity) = 0;
    // Posts a waypoint query; the handle, or ivResult_None.
    virtual ivResult PostWaypoint(int32_t waypoint) = 0;
    // The entity-state answer once it has arrived.
    virtual bool ReadEntityState(ivResult handle, aiActionTargetState& state) = 0;
    // The waypoint position once it has arrived.
    virtual bool ReadWaypoint(ivResult handle, float position[3]) = 0;
    virtual void Release(ivResult handle) = 0;
};
void aiAction_SetQuerySource(aiActionQuerySource* source);
aiActionQuerySource* aiAction_GetQuerySource();
