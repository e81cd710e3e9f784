/*
 * Presents a crew manager without crew: counts are zero, lookups return null, and the update and
 * animation calls do nothing.
 */
#include "AI/AI_CrewManager.h"

aiCrewManager::aiCrewManager() : aiRecordedManager("aiCrewManager") {}
// The entity list is not read, so a manager built from it equals a default one.
aiCrewManager::aiCrewManager(const std::vector<aiEntity*>&) : aiRecordedManager("aiCrewManager") {}
aiCrewManager::~aiCrewManager() {}
uint32_t aiCrewManager::GetPilotCount(int32_t) const { return 0; }
uint32_t aiCrewManager::GetGunnerCount(int32_t) const { return 0; }
aiCrewRecord* aiCrewManager::GetPilot(int32_t, int32_t) { return nullptr; }
aiCrewRecord* aiCrewManager::GetGunner(int32_t, int32_t) { return nullptr; }
// Count is written before the null return, so a caller that loops up to count does not touch the
// pointer.
aiCrewRecord* aiCrewManager::GetPilots(int32_t, uint32_t& count) { count = 0; return nullptr; }
aiCrewRecord* aiCrewManager::GetGunners(int32_t, uint32_t& count) { count = 0; return nullptr; }
aiCrewRecord* aiCrewManager::FindNearestPilot(int32_t, const maVector3D&) { return nullptr; }
aiCrewRecord* aiCrewManager::FindNearestGunner(int32_t, const maVector3D&) { return nullptr; }
void aiCrewManager::UpdatePilot(aiCrewRecord&, float) {}
void aiCrewManager::UpdateGunner(aiCrewRecord&, float) {}
void aiCrewManager::PlayPilotAnimation(int32_t, int32_t, int32_t, float, bool) {}
void aiCrewManager::PlayGunnerAnimation(int32_t, int32_t, int32_t, float, bool) {}
void aiCrewManager::RestorePilotAnimation(int32_t, int32_t) {}
void aiCrewManager::RestoreGunnerAnimation(int32_t, int32_t) {}
// The result is -1, which is no valid index, so test it before indexing.
int32_t aiCrewManager::AircraftIndex(int32_t) const { return -1; }
bool aiCrewManager::CanPlay(int32_t) { return false; }
