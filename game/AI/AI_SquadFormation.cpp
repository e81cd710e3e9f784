/*
 * Answers the formation queries with fixed zero values and sends no orders.
 */
#include "AI/AI_Squad.h"

void aiSquad::SendFormationOrders(int32_t, float) {}
maQuaternion aiSquad::GetFormationOrientation() const { return maQuaternion(0.0f, 0.0f, 0.0f, 0.0f); }
maVector3D aiSquad::GetFormationPositionWorldSpace(int32_t) const { return maVector3D(0.0f, 0.0f, 0.0f); }
float aiSquad::LeaderSpacing() const { return 0.0f; }
// The member, target and flag are ignored, so each escort gets the same zero vector and the slots
// do not spread out.
maVector3D aiSquad::GetEscortPosition(int32_t, const maVector3D&, bool) const { return maVector3D(0.0f, 0.0f, 0.0f); }
maVector3D aiSquad::GetEscortSlotOffset(int32_t, int32_t) const { return maVector3D(0.0f, 0.0f, 0.0f); }
