/*
 * Owns the squad array and answers lookups as if no squad exists: null for pointers, -1 for ids
 * and indices, false for activation. Both constructors ignore their argument and register the
 * manager under the same name. Deaths, finished objectives and waypoint choices change nothing.
 */
#include "AI/AI_SquadManager.h"

aiSquadManager::aiSquadManager(const aiMissionSpec*) : aiRecordedManager("aiSquadManager") {}
aiSquadManager::aiSquadManager(uint32_t) : aiRecordedManager("aiSquadManager") {}
// The array form of delete means m_squads must come from new[]; a null pointer is also fine.
aiSquadManager::~aiSquadManager() { delete[] m_squads; }
int32_t aiSquadManager::GetSquadIndexById(int32_t) const { return -1; }
aiSquad* aiSquadManager::GetSquadById(int32_t) const { return nullptr; }
aiSquad* aiSquadManager::FindSquadOfEntity(int32_t) const { return nullptr; }
int32_t aiSquadManager::FindSquadIdOfEntity(int32_t) const { return -1; }
aiVehicleSquad* aiSquadManager::FindVehicleSquadById(int32_t) const { return nullptr; }
aiVehicleSquad* aiSquadManager::FindVehicleSquadOfEntity(int32_t) const { return nullptr; }
aiSquad* aiSquadManager::FindSquadOwnedByPlayer(int32_t) const { return nullptr; }
bool aiSquadManager::ActivateSquadById(int32_t, bool) { return false; }
bool aiSquadManager::DeactivateSquadById(int32_t) { return false; }
void aiSquadManager::OnEntityBeginDying(int32_t) {}
void aiSquadManager::OnEntityFinishedObjective(const aiObjectiveFinishedRecord&) {}
void aiSquadManager::OnEntityChoseNextWaypoint(int32_t, int32_t) {}
// The time step is unused; the call is only noted by name, once per update.
void aiSquadManager::Update(float) { aiStandInCalls_Add("aiSquadManager:Update"); }
bool aiSquadManager::Serialise(utlSerializer&) { return false; }
