/*
 * Answers priority queries with constants: parsing ignores its text, no slot is selected, and the
 * evaluation and objective steps leave their arguments unchanged.
 */
#include "AI/AI_Priorities.h"

int32_t aiPriority_ParseType(const char*) { return 0; }
int32_t aiPriority_ParseTarget(const char*) { return 0; }
int32_t aiPriority_ParseEscortType(const char*) { return 3; }
void aiPriority_LoadTable(const aiMissionSpec&) {}
void aiPriority_ReleaseTable() {}
// Null for each index, so a caller must check before passing the record on by reference.
const aiPriorityRecord* aiPriority_GetRecord(int32_t) { return nullptr; }
void aiPriority_Evaluate(aiPrioritySlot&, const aiPhysics&, const aiPriorityRecord&) {}
void aiPriority_EvaluateAll() {}
int32_t aiPriority_SelectSlot(const aiLogicComplex&, const aiKnowledgeComplex&) { return -1; }
void aiPriority_StartObjective(aiLogicComplex&, const aiKnowledgeComplex&, const aiPhysics&) {}
void aiPriority_StartObjectiveNow(aiLogicComplex&, const aiKnowledgeComplex&, const aiPhysics&) {}
// Returns 2 without writing the vector, so the caller's value stays as it was.
int32_t aiPriority_StayNearTest(const aiPhysics&, const aiKnowledgeComplex&, maVector3D*) { return 2; }
void aiPriorities_Update(aiLogicComplex&, aiKnowledgeComplex&, aiPhysics&, aiFlightControls&) {}
void aiPriorities_KernelRoutine(const aiKernelEntityCall&) {}
void aiPriorities_ResetControls(aiFlightControls&) {}
