/*
 * Leaves squad driving without effect: placing members, following waypoints and reacting to member
 * events issue no orders and store nothing.
 */
#include "AI/AI_VehicleSquad.h"

void aiVehicleSquad::PlaceMembers() {}
void aiVehicleSquad::FollowWaypoints(int32_t, bool, float) {}
void aiVehicleSquad::OnLeaderNextWaypoint(int32_t) {}
void aiVehicleSquad::OnMemberBeginDying(int32_t) {}
void aiVehicleSquad::OnMemberFinishedObjective(const aiObjectiveFinishedRecord&) {}
void aiVehicleSquad::Update(float) {}
void aiVehicleSquad::DriveToOffset(aiEntity*, aiEntity*, const maVector3D&, bool) {}
void aiVehicleSquad::SendToLeader(int32_t, int32_t) const {}
// Null for any index, so test the result before use.
aiEntity* aiVehicleSquad::GetMemberEntity(uint32_t) const { return nullptr; }
