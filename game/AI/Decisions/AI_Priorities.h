#pragma once
// Priorities: the standing tasks of the mission data (hold an area, attack or defend a list,
// escort a squad, stay inside a zone). Every entity has four priority slots in its knowledge
// record; the main thread evaluates them each frame and the priorities job picks the first
// ready slot and starts its objective, unless orders rule the entity (current slot -2).

#include <cstdint>

#include "AI/Decisions/AI_PriorityRecord.h"
#include "Maths/MA_Vector.h"

struct aiLogicComplex;
struct aiKnowledgeComplex;
struct aiPrioritySlot;
struct aiPhysics;
struct aiFlightControls;
struct aiFlightPhysics;
struct aiKernelEntityCall;
class aiMissionSpec;

// The logic record's current slot while orders rule, and with no slot.
constexpr int32_t aiPrioritySlot_Forced = -2;
constexpr int32_t aiPrioritySlot_None = -1;

// Publishes the mission's priority records as large constant 60 (the records stay the mission's)
// and withdraws them again.
void aiPriority_LoadTable(const aiMissionSpec& mission);
void aiPriority_ReleaseTable();
// The record of a priority index from the published table; null (never a read past the table)
// for an index outside it.
const aiPriorityRecord* aiPriority_GetRecord(int32_t priorityIndex);

// Main thread: state, strategic value, centre and distances of one slot (the physics record's
// entity is left out of its own attack test).
void aiPriority_Evaluate(aiPrioritySlot& slot, const aiPhysics& physics, const aiPriorityRecord& record);
// Main thread: every used slot of every active entity with a complex knowledge record.
void aiPriority_EvaluateAll();

// The first slot (0..3) with a priority, a valid record and state 2; -1 when none.
int32_t aiPriority_SelectSlot(const aiLogicComplex& logic, const aiKnowledgeComplex& knowledge);
// Starts the objective of the current slot's priority (job side: escorts go as entity-modify
// requests; Now: the main thread calls the escort operations directly).
void aiPriority_StartObjective(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge,
                               const aiFlightPhysics& physics);
void aiPriority_StartObjectiveNow(aiLogicComplex& logic, const aiKnowledgeComplex& knowledge,
                                  const aiFlightPhysics& physics);

// Over the possible or ready slots of strategic value 1: 2 inside the smallest inner distance of
// their average centre, 1 inside the smallest outer one, 0 outside (or outside the height band
// of small constants 48..49); 2 with no such slot. centre (may be null) gets the average.
int32_t aiPriority_StayNearTest(const aiPhysics& physics, const aiKnowledgeComplex& knowledge, maVector3D* centre);

// The priorities job routine of one complex AI aircraft: orders, controls reset, slot choice.
void aiPriorities_Update(aiLogicComplex& logic, aiKnowledgeComplex& knowledge, aiFlightPhysics& physics,
                         aiFlightControls& controls);
// The kernel form (records Logic, Knowledge, Physics, Controls).
void aiPriorities_KernelRoutine(const aiKernelEntityCall& call);
