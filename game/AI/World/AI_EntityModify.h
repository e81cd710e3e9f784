#pragma once
// Operations that change an entity named by its id. The main thread calls them directly; jobs
// queue them as remote calls that the main thread replays (ids 1 to 19, in the order below).
// Every operation checks the id: one that names no entity, or an entity without the component
// the operation changes, is logged (source AI_EntityModify) and changes nothing.

#include <cstdint>

#include "Maths/MA_Vector.h"

struct evEvent_EntityDying;

namespace aiEntityModify
{
// Remote-call ids of the operations (the job pipes address them by these).
enum Id : uint32_t
{
    Id_Jolt = 0x0EE00001,
    Id_SetPosition,
    Id_PointAt,
    Id_SetPhysicsStateBits,
    Id_BeginDying,
    Id_ClearFlightFlags,
    Id_SetFlightFlags,
    Id_ClearKnowledgeFlags,
    Id_SetKnowledgeFlags,
    Id_RecordAttacker,
    Id_RemoveAttacker,
    Id_SendEscortFormationMove,
    Id_SendEscortSlotMove,
    Id_SetMinimumSpeedOverride,
    Id_DropHeldToken,
    Id_DropTokenHolder,
    Id_GainConedTarget,
    Id_LoseConedTarget,
    Id_SetDogfightValue,
};

// New random jolt vectors of the aircraft's flight physics, scaled by strength.
void Jolt(int32_t entity, float strength);
void SetPosition(int32_t entity, const maVector3D& position, bool settle);
// Turns the entity to face the point (up (0, 1, 0)); nothing when the point is its position.
void PointAt(int32_t entity, const maVector3D& point);
// ORs the bits into the Physics state word.
void SetPhysicsStateBits(int32_t entity, uint32_t bits);
// Starts the entity's death; a no-op for a dead or dying entity.
void BeginDying(int32_t entity, const evEvent_EntityDying& dying);
void ClearFlightFlags(int32_t entity, uint16_t bits);
void SetFlightFlags(int32_t entity, uint16_t bits);
void ClearKnowledgeFlags(int32_t entity, uint32_t bits);
void SetKnowledgeFlags(int32_t entity, uint32_t bits);
// Records the attacker with value 0 in the Knowledge attacker table.
void RecordAttacker(int32_t entity, int32_t attacker);
void RemoveAttacker(int32_t entity, int32_t attacker);
void SendEscortFormationMove(int32_t entity, int32_t squadId, const maVector3D& offset);
void SendEscortSlotMove(int32_t entity, int32_t squadId, int32_t escortSlot);
// -1 when other is -1, else the other entity's minimum speed x factor.
void SetMinimumSpeedOverride(int32_t entity, int32_t other, float factor);
void DropHeldToken(int32_t entity, int32_t tokenKind, int32_t target);
void DropTokenHolder(int32_t entity, int32_t tokenKind, int32_t holder);
void GainConedTarget(int32_t searchlight, int32_t target);
void LoseConedTarget(int32_t searchlight, int32_t target);
void SetDogfightValue(int32_t entity, float value);
} // namespace aiEntityModify
