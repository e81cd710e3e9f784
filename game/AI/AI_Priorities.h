#pragma once
// Priorities: the standing tasks of the mission data (hold an area, attack or defend a list,
// escort a squad, stay inside a zone). Every entity has four priority slots in its knowledge
// record; the main thread evaluates them each frame and the priorities job picks the first
// ready slot and starts its objective, unless orders rule the entity (current slot -2).

#include <cstdint>

#include "Maths/MA_Vector.h"

struct aiLogicComplex;
struct aiKnowledgeComplex;
struct aiPrioritySlot;
struct aiPhysics;
struct aiFlightControls;
struct aiKernelEntityCall;
class aiMissionSpec;

enum aiPriorityType : int32_t
{
    aiPriorityType_Invalid = 0,
    aiPriorityType_Hold = 1,
    aiPriorityType_Attack = 2,
    aiPriorityType_Defend = 3,
    aiPriorityType_Escort = 4,
    aiPriorityType_Containment = 5,
    aiPriorityType_Invalid6 = 6,
};

enum aiPriorityTarget : int32_t
{
    aiPriorityTarget_Invalid = 0,
    aiPriorityTarget_EntityList = 1,
    aiPriorityTarget_Squad = 2,
    aiPriorityTarget_WaypointStart = 3,
    aiPriorityTarget_WaypointEnd = 4,
    aiPriorityTarget_Anchor = 5,
    aiPriorityTarget_Entity = 6,
};

enum aiEscortType : int32_t
{
    aiEscortType_Offset = 1,
    aiEscortType_Join = 2,
    aiEscortType_None = 3,
};

// The logic record's current slot while orders rule, and with no slot.
constexpr int32_t aiPrioritySlot_Forced = -2;
constexpr int32_t aiPrioritySlot_None = -1;

// One priority placement (48 bytes; the table of large constant 60, indexed by priority index).
struct aiPriorityRecord
{
    int32_t placementId;        // -1: invalid record
    int32_t type;               // aiPriorityType
    int32_t targetType;         // aiPriorityTarget
    int32_t escortType;         // aiEscortType
    union
    {
        float escortOffset[3];  // escort type 1
        int32_t escortIndex;    // escort type 2 (first word); -1 otherwise
    };
    int32_t strategicValue;
    float zoneInner;
    float zoneOuter;
    float speed;
    int32_t target;             // list, squad, waypoint, anchor or placement id by targetType
};
static_assert(sizeof(aiPriorityRecord) == 48);

constexpr uint32_t aiPriorityLargeConstant_Table = 60;

// Exact names give their values; other text is read as a leading decimal number (0 without
// one) with the "Unknown ..." warning. Escort types: "Offset" 1, "Join" 2, anything else 3.
int32_t aiPriority_ParseType(const char* text);
int32_t aiPriority_ParseTarget(const char* text);
int32_t aiPriority_ParseEscortType(const char* text);

// Publishes the mission's priority records as large constant 60 (the records stay the mission's)
// and withdraws them again.
void aiPriority_LoadTable(const aiMissionSpec& mission);
void aiPriority_ReleaseTable();
// The record of a priority index from the published table; null (never a read past the table)
// for an index outside it.
const aiPriorityRecord* aiPriority_GetRecord(int32_t priorityIndex);

// Main thread: state, strategic value, centre and distances of one slot (entityId: the slot's
// entity, left out of its own attack test).
void aiPriority_Evaluate(aiPrioritySlot& slot, const aiPhysics& physics, const aiPriorityRecord& record);
// Main thread: every used slot of every active entity with a complex knowledge record.
void aiPriority_EvaluateAll();

// The first slot (0..3) with a priority, a valid record and state 2; -1 when none.
int32_t aiPriority_SelectSlot(const aiLogicComplex& logic, const aiKnowledgeComplex& knowledge);
// Starts the objective of the current slot's priority (job side: escorts go as entity-modify
// requests; Now: the main thread calls the escort operations directly).
void aiPriority_StartObjective(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge, const aiPhysics& physics);
void aiPriority_StartObjectiveNow(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge,
                                  const aiPhysics& physics);

// Over the possible or ready slots of strategic value 1: 2 inside the smallest inner distance of
// their average centre, 1 inside the smallest outer one, 0 outside (or outside the height band
// of small constants 48..49); 2 with no such slot. centre (may be null) gets the average.
int32_t aiPriority_StayNearTest(const aiPhysics& physics, const aiKnowledgeComplex& knowledge, maVector3D* centre);

// The priorities job routine of one complex AI aircraft: orders, controls reset, slot choice.
void aiPriorities_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiPhysics& physics,
                         aiFlightControls& controls);
// The kernel form (records Logic, Knowledge, Physics, Controls).
void aiPriorities_KernelRoutine(const aiKernelEntityCall& call);
// Step 3 of the update: clears the controls, keeping the ground-steer bits as the flight model
// reads them.
void aiPriorities_ResetControls(aiFlightControls& controls);
