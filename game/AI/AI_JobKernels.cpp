/*
 * Holds the job tables that pair each kernel with its name, the routine table in use, and the
 * seeds of the per-entity generators. The routine table is reached through one file-wide pointer,
 * which the setter swaps and the getter dereferences. The kernels themselves have empty bodies and
 * do not consult that table.
 */
#include "AI/AI_JobKernels.h"

namespace
{
// Value-initialised, so each routine pointer in it is null; test an entry before calling through
// it.
const aiKernelRoutines k_standIns = {};
const aiKernelRoutines* s_routines = &k_standIns;
} // namespace

// Rows are picked by aiEntityJobKind, so their order must follow that enum.
const JobType aiEntityJobTable[aiEntityJob_Count] = {
    {AI_FlightPhysicsJob, "AI_FlightPhysicsJob"},       {AI_KnowledgeUpdateJob, "AI_KnowledgeUpdateJob"},
    {AI_PrioritiesUpdateJob, "AI_PrioritiesUpdateJob"}, {AI_ObjectivesUpdateJob, "AI_ObjectivesUpdateJob"},
    {AI_PlanUpdateJob, "AI_PlanUpdateJob"},             {AI_TurretUpdateJob, "AI_TurretUpdateJob"},
};
const JobType aiSwarmActorJobTable[aiSwarmActorJob_Count] = {
    {AI_UpdateSwarmActorPlaneJob, "AI_UpdateSwarmActorPlaneJob"},
    {AI_UpdateSwarmActorTurretsJob, "AI_UpdateSwarmActorTurretsJob"},
    {AI_UpdateSwarmActorShipJob, "AI_UpdateSwarmActorShipJob"},
};
const JobType cnCollisionJobTable[1] = {{CN_UpdateCollisionModelsJob, "CN_UpdateCollisionModelsJob"}};
const JobType aiAvoidanceJobTable[1] = {{AI_AvoidanceJob, "AI_AvoidanceJob"}};
const JobType aiQueryJobTable[1] = {{AI_FindEntityJob, "AI_FindEntityJob"}};

const aiKernelRoutines& aiJobKernels_GetRoutines() { return *s_routines; }
// Keeps the pointer and copies nothing: the caller's table must outlive its use here. Null selects
// the default table, which keeps the dereference in the getter valid.
void aiJobKernels_SetRoutines(const aiKernelRoutines* routines) { s_routines = routines != nullptr ? routines : &k_standIns; }
uint64_t aiJobKernels_GetStandInCalls(int32_t) { return 0; }
void aiJobKernels_ResetStandInCalls() {}
uint32_t aiJobKernels_EntitySeed(uint32_t entityId, uint32_t frame, bool objectives)
{
    // Unsigned arithmetic wraps. Entity 4 in frame 10 gives 50, or 40 for objectives; frame 0
    // gives 0 for every entity.
    return (objectives ? entityId : entityId + 1) * frame;
}
uint32_t aiJobKernels_TurretSeed(uint32_t entityId, uint32_t ordinal, uint32_t frame)
{
    // The multiplier is odd, so different ordinals give different seeds for the same entity and
    // frame.
    return aiJobKernels_EntitySeed(entityId, frame, false) ^ (ordinal * 0x9E3779B9u);
}

void AI_FlightPhysicsJob(const JobKernelArgs*) {}
void AI_KnowledgeUpdateJob(const JobKernelArgs*) {}
void AI_PrioritiesUpdateJob(const JobKernelArgs*) {}
void AI_ObjectivesUpdateJob(const JobKernelArgs*) {}
void AI_PlanUpdateJob(const JobKernelArgs*) {}
void AI_TurretUpdateJob(const JobKernelArgs*) {}
void CN_UpdateCollisionModelsJob(const JobKernelArgs*) {}
void AI_AvoidanceJob(const JobKernelArgs*) {}
void AI_UpdateSwarmActorPlaneJob(const JobKernelArgs*) {}
void AI_UpdateSwarmActorTurretsJob(const JobKernelArgs*) {}
void AI_UpdateSwarmActorShipJob(const JobKernelArgs*) {}
void AI_FindEntityJob(const JobKernelArgs*) {}
