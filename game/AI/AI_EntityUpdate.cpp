// The per-frame entity update of the entity manager.
#include "AI/AI_EntityUpdate.h"

#include "AI/AI_EntityManager.h"

// The frame's update steps and job builders do nothing, and buffered building damage is not kept.
// Job counts are zero and job ranges empty.
void aiEntityManager::Update1(float) {}
void aiEntityManager::Update2(float) {}
void aiEntityManager::UpdateNonJobbedAI(float, float) {}
void aiEntityManager::UpdateAircraftControlFlags() {}
void aiEntityManager::UpdateBufferedBuildingDamage() {}
void aiEntityManager::UpdateFlakBatteries(float) {}
void aiEntityManager::AddEntitiesUpdateJobs(JobBatch&) {}
void aiEntityManager::AddCollisionToActorJobs(JobBatch&) {}
void aiEntityManager::AddAvoidanceJobs(JobBatch&) {}
void aiEntityManager::OnSimulationBatchKicked() {}
void aiEntityManager::BufferBuildingDamage(int32_t, const evEvent_DamageEffect&) {}
// The time step is ignored: a clock of 12.5 comes back as 12.5.
float aiUpdate_AdvanceClock(float clock, float) { return clock; }
// A fixed 16 whatever the arguments, so it can be used as a divisor.
int32_t aiUpdate_CollisionEntitiesPerJob(int32_t, int32_t, uint32_t) { return 16; }
int32_t aiUpdate_AvoidanceEntitiesPerJob(int32_t, int32_t, int32_t) { return 16; }
int32_t aiUpdate_JobCount(int32_t, int32_t) { return 0; }
// The empty range agrees with the job count of zero.
aiUpdateJobRange aiUpdate_JobRange(int32_t, int32_t, int32_t) { return {0, 0}; }
void aiUpdate_SetOperationEmitter(aiUpdateOperationEmitter, void*) {}
void aiUpdate_EmitOperation(int32_t, vnPipe*) {}
uint32_t aiUpdate_ProgramOverheadBytes() { return 0; }
