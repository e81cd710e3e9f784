/*
 * Leaves the swarm scheduling without work: the per-list functions return 0, building, kicking and
 * waiting on batches return at once, and the update calls do not touch the entity they are given.
 * The constructor's manager is the one thing a bridge takes in.
 */
#include "AI/AI_SwarmActorBridge.h"

#include "AI/AI_EntityManager.h"

int32_t aiSwarm_JobsPerList(const int32_t*, int32_t) { return 0; }
int32_t aiSwarm_TurretsPerList(int32_t, int32_t) { return 0; }
int32_t aiSwarm_PhysicsPerList(int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0; }
// Both crew steps return -1 and leave the query unwritten, so a caller has just the return value
// to go by.
int32_t aiCrew_StepPilot(int32_t, bool, bool, float, aiCrewQuery&) { return -1; }
int32_t aiCrew_StepGunner(int32_t, aiCrewQuery&) { return -1; }
void aiSwarmBridge_SetHooks(const aiSwarmBridgeHooks*) {}
uint64_t aiSwarmBridge_GetStandInCalls(int32_t) { return 0; }

aiSwarmActorBridge::aiSwarmActorBridge(aiEntityManager& manager) : m_manager(manager) {}
aiSwarmActorBridge::~aiSwarmActorBridge() = default;
void aiSwarmActorBridge::BuildSwarmActorBatches() {}
void aiSwarmActorBridge::KickSwarmActorBatches() {}
void aiSwarmActorBridge::WaitSwarmActorBatches() {}
void aiSwarmActorBridge::WaitPlanesBatch() {}
void aiSwarmActorBridge::WaitShipsBatch() {}
void aiSwarmActorBridge::WaitVehiclesBatch() {}
void aiSwarmActorBridge::UpdateSwarmActors(bool, float) {}
void aiSwarmActorBridge::SetPlaneScaling(bool) {}
void aiSwarmActorBridge::UpdateAircraft(aiEntity&, bool, float) {}
void aiSwarmActorBridge::UpdateGroundEntity(aiEntity&, bool, float) {}
