#pragma once
// What the attack, intercept, ground-attack and bombing goals share: vector sums, the target
// query kept in flight, the attack token, speed rules and the published flight values. Job side
// only; included by those goals' sources.

#include <cstdint>

#include "AI/Decisions/AI_Action.h"
#include "AI/Squads/AI_Query.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Maths/MA_VectorValue.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "AI/Squads/AI_QueryRecords.h"

struct aiKnowledgeComplex;
struct wsWeaponSpecResult;

namespace aiGoalSupport
{
using maVectorOps::Add;
using maVectorOps::Sub;
inline maVector3D Mul(float s, const maVector3D& v) { return maVector3D(v.x * s, v.y * s, v.z * s); }
using maVectorOps::Dot;
inline float LengthSquared(const maVector3D& v) { return Dot(v, v); }
// The unit vector, or zero for a (near) zero one.
maVector3D Unit(const maVector3D& v);

// The answer's pose.
maVector3D Position(const aiTargetRecord& state);
maQuaternion Orientation(const aiTargetRecord& state);
maVector3D ForwardAxis(const aiTargetRecord& state);
maVector3D UpAxis(const aiTargetRecord& state);
maVector3D RightAxis(const aiTargetRecord& state);
// Forward axis times speed.
maVector3D Velocity(const aiTargetRecord& state);
maVector3D OwnForward(const aiFlightPhysics& physics);
maVector3D OwnRight(const aiFlightPhysics& physics);

// The properties row and control settings of the published constants.
const aiFlightPhysicsRow& Properties(const aiFlightPhysics& physics);
aiControlSettings Settings();
// 1, or the published assisted scale (constant 13 slow, 14 fast) when the aircraft has the
// assisted-physics flags; a scale of 0 in the table counts as 1.
float SlowScale(const aiFlightPhysics& physics);
float FastScale(const aiFlightPhysics& physics);

// Speed rule: above 1 absolute, 0 to 1 a fraction from MinAirSpeed to MaxAirSpeed, below 0
// the default fraction.
float ResolveSpeed(const aiFlightPhysicsRow& properties, float speed, float defaultFraction);
// The fire bits' view of the controls record (its first two words).
aiControls& FireControls(aiFlightControls& controls);
// The goal union's bytes as a goal's record.
template <typename T> T& GoalRecord(uint8_t* raw) { return *reinterpret_cast<T*>(raw); }

// Target query kept in flight: the answer of the handle (copied) and the query posted again;
// false (and a query posted when none is in flight) while there is no answer.
bool ReadTargetState(ivResult& query, int32_t target, aiTargetRecord* state);
// Weapon-state query of a group (16 primary, 32 selected).
ivResult PostWeaponQuery(int32_t ownId, int32_t effect);
const wsWeaponSpecResult* WeaponAnswer(ivResult query);

// Attack token: 0 held, 1 refused, 2 waiting. Requests one while the state is "not held".
int32_t AttackToken(ivResult& request, int32_t& state, int32_t ownId, int32_t target);
// Releases the request and gives a held token back.
void ReleaseAttackToken(ivResult& request, int32_t& state, int32_t ownId, int32_t target);

// Queue helpers: the pushed slot (null when full).
aiAction* PushFlyTo(aiActionQueue& queue, const maVector3D& point, float speed, bool groundAvoidance, bool reach);
aiAction* PushLevelOut(aiActionQueue& queue, float scale, float speed, bool keepUpright);
aiAction* PushPursuit(aiActionQueue& queue, const aiKnowledgeTarget& target, const maVector3D& offset,
                      float distance, int32_t flag, float speed, float factor0, float factor1);
// Moves the front FlyToPosition's point; false when the front is no FlyToPosition.
bool SteerFrontFlyTo(aiActionQueue& queue, const maVector3D& point);

// Query-manager and entity-manager notices.
void NoteTarget(int32_t ownId, int32_t target);
} // namespace aiGoalSupport

// Developer page: the goal name each entity reports this step (text pointers only).
void aiDebug_SetGoalName(int32_t entityId, const char* name);
void aiDebug_PushGoalName(int32_t entityId, const char* name);
// The last name set or pushed for the entity; "" for none or an id out of the table.
const char* aiDebug_GetGoalName(int32_t entityId);
